// vemora.baskel: BytesAsStream, a binary stream over bytes held in memory.
// vemora.psd hands it to .NET as a Python stream, which .NET then drives
// through readinto, write, seek, tell, truncate, flush, close, closed and
// the three capability questions. It behaves as io's in-memory streams do,
// except that truncating beyond the end extends the stream with zero
// bytes, as a file (and a .NET stream's SetLength) does.
#include "common/python_support.h"
#include "common/version.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace vemora::siblings {
namespace {

struct StreamObject {
    PyObject_HEAD
    std::vector<unsigned char> data;  // constructed in stream_new, destroyed in stream_dealloc
    Py_ssize_t position;              // may lie beyond the end; a write there fills the gap with zeros
    bool closed;
};
static_assert(std::is_standard_layout_v<StreamObject>);

StreamObject* as_stream(PyObject* self) { return reinterpret_cast<StreamObject*>(self); }

Py_ssize_t size_of(const StreamObject* stream) { return static_cast<Py_ssize_t>(stream->data.size()); }

bool check_open(StreamObject* stream) {
    if (stream->closed) {
        PyErr_SetString(PyExc_ValueError, "I/O operation on closed file.");
        return false;
    }
    return true;
}

// Sets the content size; new bytes are zero. False with MemoryError set.
bool resize(StreamObject* stream, Py_ssize_t size) {
    try {
        stream->data.resize(static_cast<size_t>(size));
        return true;
    } catch (const std::exception&) {
        PyErr_NoMemory();
        return false;
    }
}

// An optional size argument: None (or none given) keeps the default.
bool read_optional_size(PyObject* argument, Py_ssize_t* size) {
    if (!argument || argument == Py_None) {
        return true;
    }
    if (!PyIndex_Check(argument)) {
        PyErr_Format(PyExc_TypeError, "argument should be integer or None, not '%.200s'", Py_TYPE(argument)->tp_name);
        return false;
    }
    *size = PyNumber_AsSsize_t(argument, PyExc_OverflowError);
    return !(*size == -1 && PyErr_Occurred());
}

// One buffer view of a Python object, released with the scope.
class BufferView {
public:
    BufferView() = default;
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;
    ~BufferView() {
        if (held_) {
            PyBuffer_Release(&view_);
        }
    }

    bool acquire(PyObject* object, int flags) {
        held_ = PyObject_GetBuffer(object, &view_, flags) == 0;
        return held_;
    }
    unsigned char* data() { return static_cast<unsigned char*>(view_.buf); }
    Py_ssize_t size() const { return view_.len; }

private:
    Py_buffer view_{};
    bool held_ = false;
};

PyObject* stream_new(PyTypeObject* type, PyObject* args, PyObject* kwds) {
    static const char* keywords[] = {"initial_bytes", nullptr};
    PyObject* initial = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|O:BytesAsStream", const_cast<char**>(keywords), &initial)) {
        return nullptr;
    }
    BufferView content;
    if (initial && initial != Py_None && !content.acquire(initial, PyBUF_SIMPLE)) {
        return nullptr;
    }
    PyRef self{type->tp_alloc(type, 0)};
    if (!self) {
        return nullptr;
    }
    StreamObject* stream = as_stream(self.get());
    new (&stream->data) std::vector<unsigned char>();
    stream->position = 0;
    stream->closed = false;
    if (initial && initial != Py_None) {
        if (!resize(stream, content.size())) {
            return nullptr;
        }
        std::copy_n(content.data(), content.size(), stream->data.data());
    }
    return self.release();
}

void stream_dealloc(PyObject* self) {
    as_stream(self)->data.~vector();
    Py_TYPE(self)->tp_free(self);
}

// Bytes from the position on, at most limit of them (all when negative).
PyObject* take(StreamObject* stream, Py_ssize_t limit) {
    const Py_ssize_t available = std::max<Py_ssize_t>(size_of(stream) - stream->position, 0);
    const Py_ssize_t count = limit < 0 ? available : std::min(limit, available);
    PyObject* bytes = PyBytes_FromStringAndSize(
        count ? reinterpret_cast<const char*>(stream->data.data() + stream->position) : "", count);
    if (bytes) {
        stream->position += count;
    }
    return bytes;
}

PyObject* stream_read(PyObject* self, PyObject* args) {
    PyObject* argument = nullptr;
    Py_ssize_t size = -1;
    if (!PyArg_ParseTuple(args, "|O:read", &argument) || !read_optional_size(argument, &size) ||
        !check_open(as_stream(self))) {
        return nullptr;
    }
    return take(as_stream(self), size);
}

PyObject* stream_readinto(PyObject* self, PyObject* target) {
    StreamObject* stream = as_stream(self);
    if (!check_open(stream)) {
        return nullptr;
    }
    BufferView view;
    if (!view.acquire(target, PyBUF_WRITABLE)) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "readinto() argument must be read-write bytes-like object, not %.200s",
                     Py_TYPE(target)->tp_name);
        return nullptr;
    }
    const Py_ssize_t available = std::max<Py_ssize_t>(size_of(stream) - stream->position, 0);
    const Py_ssize_t count = std::min(view.size(), available);
    if (count > 0) {
        std::memcpy(view.data(), stream->data.data() + stream->position, static_cast<size_t>(count));
    }
    stream->position += count;
    return PyLong_FromSsize_t(count);
}

PyObject* stream_write(PyObject* self, PyObject* source) {
    StreamObject* stream = as_stream(self);
    BufferView view;
    if (!check_open(stream) || !view.acquire(source, PyBUF_SIMPLE)) {
        return nullptr;
    }
    const Py_ssize_t count = view.size();
    if (count == 0) {
        return PyLong_FromSsize_t(0);  // an empty write never extends the stream
    }
    if (count > PY_SSIZE_T_MAX - stream->position) {
        PyErr_SetString(PyExc_OverflowError, "new position too large");
        return nullptr;
    }
    const Py_ssize_t end = stream->position + count;
    if (end > size_of(stream) && !resize(stream, end)) {
        return nullptr;
    }
    std::memcpy(stream->data.data() + stream->position, view.data(), static_cast<size_t>(count));
    stream->position = end;
    return PyLong_FromSsize_t(count);
}

PyObject* stream_seek(PyObject* self, PyObject* args) {
    StreamObject* stream = as_stream(self);
    PyObject* offset_argument;
    int whence = 0;
    if (!PyArg_ParseTuple(args, "O|i:seek", &offset_argument, &whence)) {
        return nullptr;
    }
    if (!PyIndex_Check(offset_argument)) {
        PyErr_Format(PyExc_TypeError, "an integer is required, not '%.200s'", Py_TYPE(offset_argument)->tp_name);
        return nullptr;
    }
    Py_ssize_t offset = PyNumber_AsSsize_t(offset_argument, PyExc_OverflowError);
    if ((offset == -1 && PyErr_Occurred()) || !check_open(stream)) {
        return nullptr;
    }
    if (whence < 0 || whence > 2) {
        PyErr_Format(PyExc_ValueError, "invalid whence (%i, should be 0, 1 or 2)", whence);
        return nullptr;
    }
    if (whence == 0 && offset < 0) {
        PyErr_Format(PyExc_ValueError, "negative seek value %zd", offset);
        return nullptr;
    }
    if (whence != 0) {
        const Py_ssize_t base = whence == 1 ? stream->position : size_of(stream);
        if (offset > PY_SSIZE_T_MAX - base) {
            PyErr_SetString(PyExc_OverflowError, "new position too large");
            return nullptr;
        }
        offset = std::max<Py_ssize_t>(base + offset, 0);  // relative seeks stop at the start
    }
    stream->position = offset;
    return PyLong_FromSsize_t(offset);
}

PyObject* stream_tell(PyObject* self, PyObject*) {
    if (!check_open(as_stream(self))) {
        return nullptr;
    }
    return PyLong_FromSsize_t(as_stream(self)->position);
}

// Sets the size (the position by default) and leaves the position alone.
PyObject* stream_truncate(PyObject* self, PyObject* args) {
    StreamObject* stream = as_stream(self);
    PyObject* argument = nullptr;
    Py_ssize_t size = stream->position;
    if (!PyArg_ParseTuple(args, "|O:truncate", &argument) || !read_optional_size(argument, &size) ||
        !check_open(stream)) {
        return nullptr;
    }
    if (size < 0) {
        PyErr_Format(PyExc_ValueError, "negative size value %zd", size);
        return nullptr;
    }
    if (size != size_of(stream) && !resize(stream, size)) {
        return nullptr;
    }
    return PyLong_FromSsize_t(size);
}

PyObject* stream_flush(PyObject* self, PyObject*) {
    if (!check_open(as_stream(self))) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

// Frees the content; closing again does nothing.
PyObject* stream_close(PyObject* self, PyObject*) {
    StreamObject* stream = as_stream(self);
    stream->closed = true;
    std::vector<unsigned char>().swap(stream->data);
    Py_RETURN_NONE;
}

PyObject* stream_capable(PyObject* self, PyObject*) {
    if (!check_open(as_stream(self))) {
        return nullptr;
    }
    Py_RETURN_TRUE;
}

PyObject* stream_getvalue(PyObject* self, PyObject*) {
    StreamObject* stream = as_stream(self);
    if (!check_open(stream)) {
        return nullptr;
    }
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(stream->data.data()), size_of(stream));
}

PyObject* stream_enter(PyObject* self, PyObject*) {
    if (!check_open(as_stream(self))) {
        return nullptr;
    }
    Py_INCREF(self);
    return self;
}

PyObject* stream_exit(PyObject* self, PyObject*) { return stream_close(self, nullptr); }

PyObject* get_closed(PyObject* self, void*) { return PyBool_FromLong(as_stream(self)->closed); }

PyMethodDef stream_methods[] = {
    {"read", as_cfunction(stream_read), METH_VARARGS,
     "read(size=-1, /)\n--\n\nAt most size bytes from the position on; all of them when size is negative or None."},
    {"readinto", as_cfunction(stream_readinto), METH_O,
     "readinto(buffer, /)\n--\n\nFills the writable buffer from the position on; the number of bytes read."},
    {"write", as_cfunction(stream_write), METH_O,
     "write(data, /)\n--\n\nWrites the bytes-like data at the position; the number of bytes written."},
    {"seek", as_cfunction(stream_seek), METH_VARARGS,
     "seek(offset, whence=0, /)\n--\n\nMoves the position relative to the start (0), the position (1) or the end "
     "(2); the new position."},
    {"tell", as_cfunction(stream_tell), METH_NOARGS, "tell()\n--\n\nThe position."},
    {"truncate", as_cfunction(stream_truncate), METH_VARARGS,
     "truncate(size=None, /)\n--\n\nCuts or extends (with zero bytes) the stream to size, the position by "
     "default; the position stays. The new size."},
    {"flush", as_cfunction(stream_flush), METH_NOARGS, "flush()\n--\n\nDoes nothing: the bytes are in memory."},
    {"close", as_cfunction(stream_close), METH_NOARGS, "close()\n--\n\nFrees the content; later use raises."},
    {"readable", as_cfunction(stream_capable), METH_NOARGS, "readable()\n--\n\nTrue."},
    {"writable", as_cfunction(stream_capable), METH_NOARGS, "writable()\n--\n\nTrue."},
    {"seekable", as_cfunction(stream_capable), METH_NOARGS, "seekable()\n--\n\nTrue."},
    {"getvalue", as_cfunction(stream_getvalue), METH_NOARGS, "getvalue()\n--\n\nThe whole content as bytes."},
    {"__enter__", as_cfunction(stream_enter), METH_NOARGS, nullptr},
    {"__exit__", as_cfunction(stream_exit), METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef stream_getset[] = {
    getset_entry("closed", get_closed, nullptr, "True once the stream is closed."),
    kGetSetEnd,
};

PyTypeObject stream_type = [] {
    PyTypeObject type = static_type("vemora.baskel.BytesAsStream", sizeof(StreamObject),
                                    "BytesAsStream(initial_bytes=None)\n--\n\n"
                                    "A binary stream over bytes held in memory, starting with a copy of "
                                    "initial_bytes.");
    type.tp_new = stream_new;
    type.tp_dealloc = stream_dealloc;
    type.tp_methods = stream_methods;
    type.tp_getset = stream_getset;
    return type;
}();

PyTypeObject version = version_type("vemora.baskel._ModuleVersionType");

PyModuleDef baskel_module = module_definition("vemora.baskel", "Bytes-backed streams of the vemora family.");

}  // namespace
}  // namespace vemora::siblings

VEMORA_SIBLING_INIT(baskel) {
    using namespace vemora::siblings;
    PyRef module{create_module(&baskel_module, &version)};
    if (!module || add_type(module.get(), &stream_type) < 0) {
        return nullptr;
    }
    return module.release();
}
