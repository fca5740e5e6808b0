"""Reading the capsules of the sibling modules as their C users do."""

import ctypes
import os

import vemora

_api = ctypes.pythonapi
_api.PyCapsule_GetName.restype = ctypes.c_char_p
_api.PyCapsule_GetName.argtypes = [ctypes.py_object]
_api.PyCapsule_GetPointer.restype = ctypes.c_void_p
_api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
_api.PyCapsule_Import.restype = ctypes.c_void_p
_api.PyCapsule_Import.argtypes = [ctypes.c_char_p, ctypes.c_int]

# The element types of vemora/siblings/capsules.h.
PY_TO_CLR = ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.py_object, ctypes.c_void_p)
CLR_TO_PY = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p)
ENUM_TO_PY = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_int32)
TRANSFER = ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.py_object, ctypes.POINTER(ctypes.c_void_p))
CAST_RESULT_NEW = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_int, ctypes.c_void_p)

CONVERTER_SLOTS = 3


# The records of vemora/sketra/records.h.
class ShlColorObject(ctypes.Structure):
    _fields_ = [("argb", ctypes.c_uint32)]


class ShlPointFObject(ctypes.Structure):
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float)]


class ShlRectangleObject(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int32) for name in ("x", "y", "width", "height")]


class ShlRectangleFObject(ctypes.Structure):
    _fields_ = [(name, ctypes.c_float) for name in ("x", "y", "width", "height")]


def capsule_name(capsule):
    return _api.PyCapsule_GetName(capsule).decode()


def import_capsule(name):
    """The capsule's pointer as the interpreter's capsule import finds it."""
    return _api.PyCapsule_Import(name.encode(), 0)


def elements(capsule, count=CONVERTER_SLOTS):
    """The first count function pointers of the capsule's array (None for null)."""
    pointer = _api.PyCapsule_GetPointer(capsule, capsule_name(capsule).encode())
    return list((ctypes.c_void_p * count).from_address(pointer))


def element(capsule, index, prototype):
    address = elements(capsule, index + 1)[index]
    if not address:
        raise AssertionError("element %d of %s is null" % (index, capsule_name(capsule)))
    return prototype(address)


def fake_clrbridge_path():
    """The test stand-in for the wrapper library; CTest names it, a manual
    run finds it in the build tree the package comes from."""
    path = os.environ.get("VEMORA_SIBLINGS_FAKE_CLRBRIDGE")
    if not path:
        build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(vemora.__file__)))))
        path = os.path.join(build, "tests", "siblings", "libvemora.clrbridge.so")
    return path


def load_fake_clrbridge():
    fake = ctypes.CDLL(fake_clrbridge_path(), mode=ctypes.RTLD_GLOBAL)
    fake.fake_clrbridge_released_count.restype = ctypes.c_int64
    fake.fake_clrbridge_last_released.restype = ctypes.c_void_p
    fake.fake_clrbridge_gives_text.argtypes = [ctypes.c_int]
    fake.fake_clrbridge_refuse.argtypes = [ctypes.c_char_p]
    return fake
