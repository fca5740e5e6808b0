"""Outside programs as oracles: Pillow and psd-tools, under Debian's own
interpreter (the interpreters the module is built for have neither),
ImageMagick, Ghostscript, poppler, exiftool and the others.

They read what the engine wrote, which does not depend on the interpreter,
so they run under one interpreter only: VEMORA_OUTSIDE_CHECKS=0 (set by
CTest under the others) reports every program missing, and a check that
runs one anyway is skipped.

Written for every interpreter the tests run under (3.6 has no
capture_output or text in subprocess.run)."""

import json
import os
import shutil
import subprocess
import unittest

PILLOW_PYTHON = os.environ.get("VEMORA_PILLOW_PYTHON", "/usr/bin/python3")
CHECKS = os.environ.get("VEMORA_OUTSIDE_CHECKS", "1") != "0"
_OFF = "the outside checks run under another interpreter"


def have(program):
    """Whether `program` is installed and the outside checks run here."""
    return CHECKS and shutil.which(program) is not None


def run(argv, input=None, timeout=120):
    """Runs a program and gives its standard output (bytes); a failure is an
    AssertionError carrying what the program wrote to standard error."""
    if not CHECKS:
        raise unittest.SkipTest(_OFF)
    proc = subprocess.run([str(a) for a in argv], input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout)
    if proc.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (argv[0], proc.returncode,
                                                    proc.stderr.decode("utf-8", "replace")))
    return proc.stdout


def pillow(script, *args, input=None):
    """Runs `script` under Pillow's interpreter with `args` in sys.argv[1:]
    and `input` on its standard input; gives what it prints (bytes)."""
    return run([PILLOW_PYTHON, "-c", script] + list(args), input=input)


def pillow_json(script, *args, input=None):
    """The same, for a script that prints one JSON value (None when it
    prints nothing)."""
    out = pillow(script, *args, input=input)
    return json.loads(out.decode("utf-8")) if out.strip() else None


def _runs(argv):
    if not CHECKS:
        return False
    try:
        return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


HAVE_PILLOW = _runs([PILLOW_PYTHON, "-c", "import PIL"])
HAVE_MAGICK = have("convert") and _runs(["convert", "-version"])
# psd-tools reads documents under the same interpreter as Pillow.
HAVE_PSD_TOOLS = HAVE_PILLOW and _runs([PILLOW_PYTHON, "-c", "import psd_tools"])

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
