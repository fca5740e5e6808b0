"""The interop stand-in as the tests reach it through ctypes: the test-only
type "Vemora.Drelon.Testing.Collections", the count of live handles, and
wrappers made from handles it returns."""

import ctypes
import gc
import os

import vemora.mirvane
import vemora.psd as psd

from support import INTEROP_LIBRARY

interop = psd._drelon._interop
generic = psd._drelon._generic

# The assembly vemora.psd has loaded; the interpreter lock stays held in
# the calls, which call back into Python.
_library = ctypes.PyDLL(INTEROP_LIBRARY, mode=os.RTLD_NOLOAD | os.RTLD_NOW)
_library.vemora_standin_live_handles.restype = ctypes.c_size_t
_library.vemora_clr_assembly_resolve.restype = ctypes.c_int
_library.vemora_clr_assembly_resolve.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]


class VariantArg(ctypes.Structure):
    _fields_ = [("tag", ctypes.c_int32), ("reserved", ctypes.c_int32), ("value", ctypes.c_void_p)]


class CollectionArg(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_uint32), ("value", ctypes.c_void_p), ("type_identity", ctypes.c_int64)]


def live_handles():
    gc.collect()
    return _library.vemora_standin_live_handles()


def _member(name, restype, *argtypes):
    address = ctypes.c_void_p()
    rc = _library.vemora_clr_assembly_resolve(b"Vemora.Drelon.Testing.Collections", name.encode(),
                                              ctypes.byref(address))
    assert rc == 0, (name, rc)
    return ctypes.PYFUNCTYPE(restype, *argtypes)(address.value)


_V = ctypes.POINTER(VariantArg)
_array_from = _member("ArrayFrom", ctypes.c_void_p, ctypes.c_char_p, _V)
_arraylist_from = _member("ArrayListFrom", ctypes.c_void_p, _V)
_collection_from = _member("CollectionFrom", ctypes.c_void_p, _V)
_readonly_from = _member("ReadOnlyCollectionFrom", ctypes.c_void_p, _V)
_python_view = _member("PythonView", ctypes.c_void_p, _V)
_wrap = _member("Wrap", ctypes.py_object, ctypes.c_void_p, ctypes.c_int32)
_elements = _member("Elements", ctypes.py_object, _V)
code_units = _member("CodeUnits", ctypes.py_object, ctypes.py_object)
_variant = _member("Variant", ctypes.py_object, _V)
_memory_stream = _member("MemoryStream", ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32)
_file_stream = _member("FileStream", ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32)
_stream_bytes = _member("StreamBytes", ctypes.py_object, ctypes.c_void_p)
_stream_script = _member("StreamScript", ctypes.py_object, _V, ctypes.c_char_p)
_keep_stream = _member("KeepStream", ctypes.c_void_p, _V)
_echo_stream = _member("EchoStream", None, _V, ctypes.POINTER(CollectionArg))

# Element 1 of a handle-holder capsule makes a holder that owns the handle.
ctypes.pythonapi.PyCapsule_GetName.restype = ctypes.c_char_p
ctypes.pythonapi.PyCapsule_GetName.argtypes = [ctypes.py_object]
ctypes.pythonapi.PyCapsule_GetPointer.restype = ctypes.c_void_p
ctypes.pythonapi.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
_capsule = vemora.mirvane._C_APIT_Object
_slots = (ctypes.c_void_p * 2).from_address(
    ctypes.pythonapi.PyCapsule_GetPointer(_capsule, ctypes.pythonapi.PyCapsule_GetName(_capsule)))
_holder = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p)(_slots[1])


def arg(tag, obj):
    """A record that lends `obj` (which the caller keeps alive) to a call."""
    return VariantArg(tag, 0, id(obj))


def handle_arg(wrapper):
    """The record of a .NET wrapper: tag 0 and its handle."""
    return VariantArg(0, 0, _handle_of(wrapper))


def _handle_of(wrapper):
    # The handle sits right after the object header.
    return ctypes.c_void_p.from_address(id(wrapper) + ctypes.sizeof(ctypes.c_ssize_t) * 2).value


def as_type(handle, wrapper_type):
    """A wrapper of a class-like type over the object (made by the type's
    own _reinterpret_obj from a .NET Object holder)."""
    return wrapper_type._reinterpret_obj(_holder(handle))


def sequence_tag(source):
    return 2 if isinstance(source, list) else 3


def array(element_id, source):
    """A typed .NET array read from a Python list or sequence."""
    handle = _array_from(element_id.encode(), ctypes.byref(arg(sequence_tag(source), source)))
    return as_type(handle, getattr(generic, "_ArrayWrapper_" + element_id))


def array_list(source):
    return _wrap(_arraylist_from(ctypes.byref(arg(sequence_tag(source), source))), 1)


def untyped_array(element_id, source):
    """A typed array wrapped as the interop (untyped) array type."""
    handle = _array_from(element_id.encode(), ctypes.byref(arg(sequence_tag(source), source)))
    return _wrap(handle, 2)


def collection_base(source):
    return as_type(_collection_from(ctypes.byref(arg(sequence_tag(source), source))), interop._ColBaseWrapper)


def readonly_collection_base(source):
    return as_type(_readonly_from(ctypes.byref(arg(sequence_tag(source), source))), interop._RoColBaseWrapper)


def list_view(source):
    """An _IListWrapper of the live .NET view of a Python list (2) or other
    sequence (3)."""
    return _wrap(_python_view(ctypes.byref(arg(sequence_tag(source), source))), 0)


def elements(source, tag=None):
    """What .NET enumerates of a Python iterable, back as a Python list."""
    return _elements(ctypes.byref(arg(tag or sequence_tag(source), source)))


def elements_of(wrapper):
    return _elements(ctypes.byref(handle_arg(wrapper)))


def variant(tag, value):
    return _variant(ctypes.byref(arg(tag, value)))


def memory_stream(data=b"", writable=True):
    return as_type(_memory_stream(data, len(data), 1 if writable else 0), interop._StreamWrapper)


def file_stream(path, mode):
    """mode: 0 read, 1 create, 2 read and write."""
    return as_type(_file_stream(os.fsencode(path), mode), interop._StreamWrapper)


def stream_bytes(stream):
    return bytes(_stream_bytes(_handle_of(stream)))


def stream_script(stream, script):
    """Runs the operations of `script` on a Python stream (or a .NET stream
    wrapper) as the engine does; one answer word per operation."""
    record = handle_arg(stream) if isinstance(stream, interop._StreamWrapper) else arg(2, stream)
    return _stream_script(ctypes.byref(record), script.encode())


def kept_stream(python_stream):
    """A .NET stream object over a Python stream, as a _StreamWrapper."""
    return as_type(_keep_stream(ctypes.byref(arg(2, python_stream))), interop._StreamWrapper)


def echo_stream(stream):
    """The record a stream result of the same stream makes."""
    out = CollectionArg()
    record = handle_arg(stream) if isinstance(stream, interop._StreamWrapper) else arg(2, stream)
    _echo_stream(ctypes.byref(record), ctypes.byref(out))
    return out
