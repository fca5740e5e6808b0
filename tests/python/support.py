"""Helpers shared by the module's tests."""

import glob
import os
import shutil
import sys
import tempfile
import textwrap
import unittest

import outside
import vemora

BUILD_DIR = os.environ.get("VEMORA_BUILD_DIR", "")
# The platform the module loads: the one its package tree bundles.
PLATFORM_DIR = os.path.join(os.path.dirname(os.path.abspath(vemora.__file__)), "_platform")
RUNTIME_ROOT = os.path.join(PLATFORM_DIR, "runtime")
ASSEMBLY_ROOT = os.path.join(PLATFORM_DIR, "assemblies")
INTEROP_LIBRARY = os.path.join(ASSEMBLY_ROOT, "psd", "Pontexa.Vemora.PSD.so")

# The real documents: VEMORA_CORPUS, else the shared corpus beside the project.
CORPUS = os.environ.get("VEMORA_CORPUS") or os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared",
                                                         "corpus")


def temp_folder(test):
    """A new folder for the files of `test` (a TestCase), removed when the
    test ends, so that big files do not pile up for the whole run."""
    folder = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


def corpus_with_blocks(keys):
    """The corpus documents that hold a tagged block of one of `keys`."""
    out = []
    for path in sorted(glob.glob(os.path.join(CORPUS, "**", "*.ps[db]"), recursive=True)):
        with open(path, "rb") as f:
            data = f.read()
        if any((b"8BIM" + k) in data or (b"8B64" + k) in data for k in keys):
            out.append(path)
    return out


# Variables a child process must not inherit from the test run.
_HOST_VARIABLES = ("COREHOST_TRACE", "VEMORA_STANDIN_HIDE", "VEMORA_STANDIN_INIT_ERROR", "VEMORA_STANDIN_TRACE",
                   "NETCORE_WRAPPER_NETCORE_DIR_vemora", "NETCORE_WRAPPER_ASSEMBLY_DIR_vemora")


class Result(object):
    def __init__(self, returncode, stdout, stderr):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr


def run_python(code, **env):
    """Runs `code` in a fresh interpreter; keyword arguments set (a value
    of None unsets) environment variables of the child."""
    child_env = dict(os.environ)
    for name in _HOST_VARIABLES:
        child_env.pop(name, None)
    for name, value in env.items():
        if value is None:
            child_env.pop(name, None)
        else:
            child_env[name] = value
    code, out, err = outside.bounded([sys.executable, "-c", textwrap.dedent(code)], 120, env=child_env)
    return Result(code, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"))


# Code run in a child: imports vemora.psd and prints the error chain, one
# "type: message" line per link, following __cause__.
IMPORT_AND_REPORT = """
import sys
def report(e):
    while e is not None:
        print("%s: %s" % (type(e).__name__, e))
        if e.__cause__ is not None and e.__cause__ is not e.__context__:
            print("!cause and context differ")
        e = e.__cause__
try:
    import vemora.psd
    print("imported")
except ImportError as e:
    report(e)
"""


# A test case with a temporary folder of its own, removed after each test.
class TmpDir(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)
