"""Outside programs as oracles: Pillow and psd-tools, under Debian's own
interpreter (the interpreters the module is built for have neither),
ImageMagick, Ghostscript, poppler, exiftool and the others.

The scripts run under Debian's interpreter live in oracles/, one folder
per test module (oracles/pillow/ for those several share), and are run by
name: oracle("smart_objects/psd_tools_warp", path). The oracles folder is
on their path, for what scripts of several folders import.

They read what the engine wrote, which does not depend on the interpreter,
so they run under one interpreter only: VEMORA_OUTSIDE_CHECKS=0 (set by
CTest under the others) reports every program missing, and a check that
runs one anyway is skipped.

Written for every interpreter the tests run under (3.6 has no
capture_output or text in subprocess.run)."""

import json
import os
import shutil
import signal
import subprocess
import unittest

PILLOW_PYTHON = os.environ.get("VEMORA_PILLOW_PYTHON", "/usr/bin/python3")
CHECKS = os.environ.get("VEMORA_OUTSIDE_CHECKS", "1") != "0"
_OFF = "the outside checks run under another interpreter"


def have(program):
    """Whether `program` is installed and the outside checks run here."""
    return CHECKS and shutil.which(program) is not None


def bounded(argv, timeout, input=None, stderr=subprocess.PIPE, **kwargs):
    """Runs a program with `input` (bytes; else an empty input) and gives
    (returncode, stdout, stderr) as bytes. Past `timeout` seconds it is
    killed with everything it started, which would otherwise keep its
    output open, and TimeoutExpired is raised. Any program, whether or not
    the outside checks run here."""
    proc = subprocess.Popen([str(a) for a in argv], stdin=subprocess.DEVNULL if input is None else subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=stderr, start_new_session=True, **kwargs)
    try:
        out, err = proc.communicate(input, timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise
    return proc.returncode, out, err


def run(argv, input=None, timeout=120, env=None):
    """Runs a program and gives its standard output (bytes); a failure is an
    AssertionError carrying what the program wrote to standard error."""
    if not CHECKS:
        raise unittest.SkipTest(_OFF)
    code, out, err = bounded(argv, timeout, input=input, env=env)
    if code != 0:
        raise AssertionError("%s failed (%d): %s" % (argv[0], code, err.decode("utf-8", "replace")))
    return out


ORACLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "oracles")


def oracle(name, *args, input=None, timeout=120):
    """Runs the oracle script oracles/<name>.py under Pillow's interpreter
    with `args` in sys.argv[1:] and `input` on its standard input; gives
    what it prints (bytes)."""
    return run([PILLOW_PYTHON, os.path.join(ORACLES, name + ".py")] + list(args), input=input, timeout=timeout,
               env=dict(os.environ, PYTHONPATH=ORACLES))


def oracle_json(name, *args, input=None, timeout=120):
    """The same, for a script that prints one JSON value (None when it
    prints nothing)."""
    out = oracle(name, *args, input=input, timeout=timeout)
    return json.loads(out.decode("utf-8")) if out.strip() else None


def oracle_with(name, **values):
    """Runs the oracle `name` with `values` bound as names of its own (its
    script starts `from bound import *`, oracles/bound.py); gives what it
    prints as JSON."""
    return oracle_json(name, json.dumps(values))


def samples(path, mode="RGBA"):
    """Width, height and the samples (bytes) of an image file as Pillow
    decodes them in `mode`."""
    head, _, data = oracle("pillow/samples", path, mode).partition(b"\n")
    w, h = (int(v) for v in head.split())
    return w, h, data


def _runs(argv):
    if not CHECKS:
        return False
    try:
        return bounded(argv, 60, stderr=subprocess.DEVNULL)[0] == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


HAVE_PILLOW = _runs([PILLOW_PYTHON, "-c", "import PIL"])
HAVE_MAGICK = have("convert") and _runs(["convert", "-version"])
# psd-tools reads documents under the same interpreter as Pillow.
HAVE_PSD_TOOLS = HAVE_PILLOW and _runs([PILLOW_PYTHON, "-c", "import psd_tools"])
# cairo draws the reference pictures of the drawing tests, under the same
# interpreter.
HAVE_CAIRO = HAVE_PILLOW and _runs([PILLOW_PYTHON, "-c", "import cairo"])

HAVE_GDCM = all(have(t) for t in ("gdcmimg", "gdcmconv", "gdcmraw"))


def gdcm_decode(jpeg_path, work_dir):
    """The samples of a JPEG file as GDCM decodes them (an implementation of
    its own): the stream is wrapped into DICOM, decompressed and its pixel
    data dumped. 16-bit samples are little-endian; DICOM pads the data to an
    even length."""
    wrapped = os.path.join(work_dir, "gdcm-wrapped.dcm")
    raw = os.path.join(work_dir, "gdcm-raw.dcm")
    out = os.path.join(work_dir, "gdcm-pixels.raw")
    run(["gdcmimg", jpeg_path, wrapped])
    run(["gdcmconv", "--raw", wrapped, raw])
    run(["gdcmraw", "-i", raw, "-o", out])
    with open(out, "rb") as f:
        return f.read()
