// .NET streams as Python binary streams, the buffer view that lends .NET
// memory to a Python stream for one call, and the stream argument
// converter.
#include "../identifiers.hpp"
#include "proxies.hpp"
#include "sequence.hpp"
#include "wrappers.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

PyShStreamObject* as_stream(PyObject* self) {
    return reinterpret_cast<PyShStreamObject*>(self);
}
// Calls through this proxy report a .NET failure as a pending Python error, not through their
// return value. Callers therefore test PyErr_Occurred() after each call that returns a value, and
// such a call must not start with an error already pending.
const PyHost_ph_Stream& proxy() {
    return PyHost_ph_Stream::get_instance();
}
void* handle(PyObject* self) {
    return fn_handle_of(self);
}

// Tests the flag on the Python object without asking .NET. It is 0 until close or exit sets it.
bool check_open(PyObject* self) {
    if (!as_stream(self)->closed) return true;
    PyErr_SetString(PyExc_ValueError, "I/O operation on closed stream");
    return false;
}

// The optional size or hint argument of read, readline, readlines and
// truncate: false with an error; *given tells whether one was given.
bool optional_size(PyObject* args, const char* name, Py_ssize_t* size, bool* given = nullptr) {
    // With no argument *size keeps the value the caller preset, which is -1 in read, readline and
    // readlines and means no limit. The conversion runs only when an argument is there.
    Py_ssize_t count = PyTuple_GET_SIZE(args);
    if (fn_check_args_count_out_of_range(count, name, 0, 1)) return false;
    if (given) *given = count == 1 && PyTuple_GET_ITEM(args, 0) != Py_None;
    return count == 0 || fn_conv_py_optional_to_ssize_t(args, size);
}

// "Read" into data[0..count): the count read, or -1 with the error.
Py_ssize_t read_into(PyObject* self, char* data, Py_ssize_t count) {
    // The count is narrowed to int32, so callers must pass at most INT32_MAX; they use chunk() or
    // test the size first.
    int32_t n = proxy().m_Read(handle(self), reinterpret_cast<uint8_t*>(data), static_cast<int32_t>(count));
    if (PyErr_Occurred()) return -1;
    // The count comes from a stream implementation that may be user code. An answer outside 0 to
    // count would push the callers' totals past their buffers, so it becomes an OSError.
    if (n < 0 || n > count) {
        PyErr_Format(PyExc_OSError, "the .NET stream read %d bytes into a buffer of %zd", n, count);
        return -1;
    }
    return n;
}

// The capacity after `total` bytes filled `capacity`: false when no
// bytes object can be larger.
bool grow(Py_ssize_t total, Py_ssize_t* capacity, Py_ssize_t maximum) {
    if (total == PY_SSIZE_T_MAX) {
        PyErr_SetString(PyExc_OverflowError, "unbounded read returned more bytes than a Python bytes buffer can hold");
        return false;
    }
    // Small buffers grow by a fixed step, middle ones triple, and large ones grow by an eighth but
    // at least 65536. An unbounded read that starts at 1024 goes to 5120, 9216, 27648, 82944 and
    // then 148480.
    Py_ssize_t add = total <= 8192 ? 4096 : total <= 65536 ? 2 * total : std::max<Py_ssize_t>(total / 8, 65536);
    // The comparison is made before adding, so the sum cannot overflow; it stops at PY_SSIZE_T_MAX
    // instead. The caller's maximum then caps it: a readline limit of 3000 turns 1024 into 3000,
    // not 5120.
    Py_ssize_t next = total > PY_SSIZE_T_MAX - add ? PY_SSIZE_T_MAX : total + add;
    *capacity = std::min(next, maximum);
    return true;
}

// The .NET calls take an int32 count, so larger amounts are split. With 5 GiB left, successive
// chunks are 2147483647, 2147483647 and 1073741826 bytes.
int32_t chunk(Py_ssize_t left) {
    return static_cast<int32_t>(std::min<Py_ssize_t>(left, INT32_MAX));
}

// Reads to the end, or `limit` bytes when it is not negative.
PyObject* fn_stream_read_bytes_impl(PyObject* self, Py_ssize_t limit) {
    // A bounded read allocates its full limit at once and so never needs to grow; an unbounded one
    // starts at 1024 and grows as it fills.
    Py_ssize_t capacity = limit < 0 ? 1024 : limit;
    Py_ssize_t maximum = limit < 0 ? PY_SSIZE_T_MAX : limit;
    PyObject* raw = PyBytes_FromStringAndSize(nullptr, capacity);
    if (!raw) return nullptr;
    PyShRef bytes(raw);
    Py_ssize_t total = 0;
    for (;;) {
        Py_ssize_t n = read_into(self, PyBytes_AS_STRING(bytes.get()) + total, chunk(capacity - total));
        if (n < 0) return nullptr;
        // A read of 0 bytes is the end of the stream. A short read is not, so the loop goes on
        // asking until it sees 0 or reaches the limit.
        if (n == 0) break;
        total += n;
        // A negative limit can never equal total, so this stops bounded reads only. It must come
        // before the capacity test, because there capacity equals the limit.
        if (total == limit) break;
        if (total == capacity) {
            if (!grow(total, &capacity, maximum)) return nullptr;
            // _PyBytes_Resize may move the object, and on failure it frees it and nulls the
            // pointer. The guard gives up its reference first, so it can neither keep a stale
            // pointer nor release the object twice.
            raw = bytes.release();
            if (_PyBytes_Resize(&raw, capacity) < 0) return nullptr;
            bytes.reset(raw);
        }
    }
    // Trims the unfilled tail, whose bytes were never initialised.
    if (total < capacity) {
        raw = bytes.release();
        if (_PyBytes_Resize(&raw, total) < 0) return nullptr;
        bytes.reset(raw);
    }
    return bytes.release();
}

// One line: reads ahead and seeks back over what follows the newline.
PyObject* fn_stream_read_line_impl(PyObject* self, Py_ssize_t limit) {
    bool unlimited = limit < 0 || limit == PY_SSIZE_T_MAX;
    Py_ssize_t maximum = unlimited ? PY_SSIZE_T_MAX : limit;
    // A line is usually short, so even a large limit starts with at most 1024 bytes and grows on
    // demand.
    Py_ssize_t capacity = unlimited ? 1024 : std::min<Py_ssize_t>(limit, 1024);
    PyObject* raw = PyBytes_FromStringAndSize(nullptr, capacity);
    if (!raw) return nullptr;
    PyShRef bytes(raw);
    Py_ssize_t total = 0, end;
    for (;;) {
        char* data = PyBytes_AS_STRING(bytes.get());
        Py_ssize_t n = read_into(self, data + total, chunk(capacity - total));
        if (n < 0) return nullptr;
        // At the end of the stream the bytes gathered so far are the line, without a newline. An
        // empty result therefore means the end, since an empty line still holds its newline;
        // readlines and iternext rely on this.
        if (n == 0) {
            end = total;
            break;
        }
        // Only the bytes just read are searched; earlier ones are known to hold no newline.
        if (auto* newline = static_cast<const char*>(std::memchr(data + total, '\n', static_cast<std::size_t>(n)))) {
            end = newline - data + 1;
            if (end < total + n) {
                // Moves back relative to the current position, so the next read starts right after
                // the newline. If the first read gives 100 bytes with the newline at index 9, end
                // is 10 and the seek is -90.
                proxy().m_Seek(handle(self), end - (total + n), 1);
                if (PyErr_Occurred()) return nullptr;
            }
            break;
        }
        total += n;
        if (total == limit) {
            end = total;
            break;
        }
        if (total == capacity) {
            if (!grow(total, &capacity, maximum)) return nullptr;
            raw = bytes.release();
            if (_PyBytes_Resize(&raw, capacity) < 0) return nullptr;
            bytes.reset(raw);
        }
    }
    raw = bytes.release();
    if (_PyBytes_Resize(&raw, end) < 0) return nullptr;
    return raw;
}

// Line reading reads past the line and seeks back.
bool check_seekable(PyObject* self) {
    bool seekable = proxy().m_CanSeek(handle(self));
    if (PyErr_Occurred()) {
        PyShlErr_ChainFormat(PyExc_TypeError,
                             "the operation supported only for seekable inner streams. an exception "
                             "was thrown during 'CanSeek' check");
        return false;
    }
    if (!seekable) {
        PyErr_SetString(PyExc_TypeError,
                        "the operation supported only for seekable inner streams. the inner stream is not seekable");
        return false;
    }
    return true;
}

// A contiguous buffer of `object`, or false with the TypeError the stream
// methods give (the acquired view is then released).
bool acquire(PyObject* object, Py_buffer* view, bool writable, const char* what, const char* contiguous) {
    // Whatever error the object's own buffer code raised is replaced by the TypeError built from
    // `what`. Both format strings must take exactly one %s, the type name.
    if (PyObject_GetBuffer(object, view, writable ? PyBUF_WRITABLE : PyBUF_SIMPLE) < 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, what, object == Py_None ? "None" : Py_TYPE(object)->tp_name);
        return false;
    }
    if (!PyBuffer_IsContiguous(view, 'C')) {
        // Releasing also clears view->obj, so the caller's BufferGuard does not release the view a
        // second time.
        PyBuffer_Release(view);
        PyErr_Format(PyExc_TypeError, contiguous, object == Py_None ? "None" : Py_TYPE(object)->tp_name);
        return false;
    }
    return true;
}

// Releases the buffer on every way out of write and readinto. The view starts zeroed and obj stays
// null when acquiring fails, so the destructor then does nothing.
struct BufferGuard {
    Py_buffer view{};
    ~BufferGuard() {
        if (view.obj) PyBuffer_Release(&view);
    }
};

// The .NET call is made while the argument is evaluated, so its error is already pending when this
// body tests for one.
PyObject* as_bool(bool value) {
    return PyErr_Occurred() ? nullptr : PyBool_FromLong(value);
}

}  // namespace

PyObject* wrpPye_bltp_stream_closed(PyObject* self, void*) {
    return PyBool_FromLong(as_stream(self)->closed != 0);
}

PyObject* wrpPye_bltp_stream_close(PyObject* self, PyObject*) {
    if (as_stream(self)->closed) Py_RETURN_NONE;
    proxy().m_Close(handle(self));
    // Set before the outcome is looked at, so a close that fails in .NET still marks the stream
    // closed and a second close returns None without calling .NET again.
    as_stream(self)->closed = 1;
    return fn_result_void();
}

PyObject* wrpPye_bltp_stream_flush(PyObject* self, PyObject*) {
    if (!check_open(self)) return nullptr;
    proxy().m_Flush(handle(self));
    return fn_result_void();
}

PyObject* wrpPye_bltp_stream_readable(PyObject* self, PyObject*) {
    return check_open(self) ? as_bool(proxy().m_CanRead(handle(self))) : nullptr;
}
PyObject* wrpPye_bltp_stream_seekable(PyObject* self, PyObject*) {
    return check_open(self) ? as_bool(proxy().m_CanSeek(handle(self))) : nullptr;
}
PyObject* wrpPye_bltp_stream_writable(PyObject* self, PyObject*) {
    return check_open(self) ? as_bool(proxy().m_CanWrite(handle(self))) : nullptr;
}

PyObject* wrpPye_bltp_stream_tell(PyObject* self, PyObject*) {
    if (!check_open(self)) return nullptr;
    int64_t position = proxy().m_Position(handle(self));
    return PyErr_Occurred() ? nullptr : PyLong_FromLongLong(position);
}

PyObject* wrpPye_bltp_stream_seek(PyObject* self, PyObject* args) {
    int64_t offset = 0;
    int whence = 0;
    if (!PyArg_ParseTuple(args, "O&|i:seek", fn_converter(&fn_conv_py_long_to_clr_int64), &offset, &whence))
        return nullptr;
    if (whence < 0 || whence > 2) {
        PyErr_Format(PyExc_ValueError, "invalid whence (%i, should be 0, 1 or 2)", whence);
        return nullptr;
    }
    // Only an absolute seek refuses a negative offset; from the current position or the end it is
    // a normal move backwards.
    if (whence == 0 && offset < 0) {
        PyErr_Format(PyExc_ValueError, "negative seek value %zd", static_cast<Py_ssize_t>(offset));
        return nullptr;
    }
    if (!check_open(self)) return nullptr;
    int64_t position = proxy().m_Seek(handle(self), offset, whence);
    return PyErr_Occurred() ? nullptr : PyLong_FromLongLong(position);
}

PyObject* wrpPye_bltp_stream_truncate(PyObject* self, PyObject* args) {
    Py_ssize_t count = PyTuple_GET_SIZE(args);
    if (fn_check_args_count_out_of_range(count, "truncate", 0, 1)) return nullptr;
    // With no size or None, at_position stays 1 and length stays 0. An explicit size clears the
    // flag, which keeps truncate(0) distinct from truncate().
    int32_t at_position = 1;
    int64_t length = 0;
    if (count == 1 && PyTuple_GET_ITEM(args, 0) != Py_None) {
        if (!fn_conv_py_long_to_clr_int64(PyTuple_GET_ITEM(args, 0), &length)) return nullptr;
        at_position = 0;
    }
    if (!check_open(self)) return nullptr;
    int64_t result = proxy().m_SetLength(handle(self), at_position, length);
    return PyErr_Occurred() ? nullptr : PyLong_FromLongLong(result);
}

PyObject* wrpPye_bltp_stream_write(PyObject* self, PyObject* data) {
    if (!check_open(self)) return nullptr;
    BufferGuard b;
    if (!acquire(data, &b.view, false, "write argument must be bytes-like object, not '%s'",
                 "write argument must be contiguous buffer, not '%s'"))
        return nullptr;
    const char* bytes = static_cast<const char*>(b.view.buf);
    Py_ssize_t written = 0;
    // The body runs at least once, so an empty buffer still reaches .NET as a write of 0 bytes.
    do {
        int32_t n = chunk(b.view.len - written);
        proxy().m_Write(handle(self), reinterpret_cast<const uint8_t*>(bytes + written), n);
        if (PyErr_Occurred()) return nullptr;
        written += n;
    } while (written < b.view.len);
    return PyLong_FromSsize_t(written);
}

PyObject* wrpPye_bltp_stream_writelines(PyObject* self, PyObject* lines) {
    if (!check_open(self)) return nullptr;
    PyShRef iterator(PyObject_GetIter(lines));
    if (!iterator) return nullptr;
    // A null from PyIter_Next means either the end or an error in the iterator; only the pending
    // error tells them apart.
    while (PyObject* raw = PyIter_Next(iterator.get())) {
        PyShRef line(raw);
        PyShRef r(wrpPye_bltp_stream_write(self, line.get()));
        if (!r) return nullptr;
    }
    return fn_result_void();
}

PyObject* wrpPye_bltp_stream_readline(PyObject* self, PyObject* args) {
    Py_ssize_t size = -1;
    if (!optional_size(args, "readline", &size)) return nullptr;
    if (!check_open(self) || !check_seekable(self)) return nullptr;
    return fn_stream_read_line_impl(self, size);
}

PyObject* wrpPye_bltp_stream_readlines(PyObject* self, PyObject* args) {
    Py_ssize_t hint = -1;
    if (!optional_size(args, "readlines", &hint)) return nullptr;
    if (!check_open(self) || !check_seekable(self)) return nullptr;
    PyShRef list(PyList_New(0));
    if (!list) return nullptr;
    // Without a positive hint, list.extend iterates this stream itself, so the lines come from
    // iter and iternext.
    if (hint < 1) {
        PyShRef r(PyObject_CallMethodObjArgs(list.get(), PyWrpIdList_Extend, self, nullptr));
        return r ? list.release() : nullptr;
    }
    Py_ssize_t total = 0;
    // The hint is tested between lines, so the last line is kept whole. With a hint of 10 and
    // 6-byte lines, two lines are returned, 12 bytes in all.
    while (total < hint) {
        PyShRef line(fn_stream_read_line_impl(self, -1));
        if (!line) return nullptr;
        Py_ssize_t n = PyObject_Length(line.get());
        if (n < 0) return nullptr;
        if (n == 0) break;
        if (PyList_Append(list.get(), line.get()) < 0) return nullptr;
        total += n;
    }
    return list.release();
}

PyObject* wrpPye_bltp_stream_readinto(PyObject* self, PyObject* target) {
    if (!check_open(self)) return nullptr;
    BufferGuard b;
    if (!acquire(target, &b.view, true, "readinto argument must be read-write bytes-like object, not '%s'",
                 "readinto argument must be read-write contiguous buffer, not '%s'"))
        return nullptr;
    char* data = static_cast<char*>(b.view.buf);
    Py_ssize_t total = 0;
    for (;;) {
        int32_t want = chunk(b.view.len - total);
        Py_ssize_t n = read_into(self, data + total, want);
        if (n < 0) return nullptr;
        total += n;
        // A short read ends the loop, so a second .NET read happens only when the buffer exceeds
        // INT32_MAX bytes and the previous chunk was filled.
        if (n < want || total >= b.view.len) break;
    }
    return PyLong_FromSsize_t(total);
}

PyObject* wrpPye_bltp_stream_read(PyObject* self, PyObject* args) {
    Py_ssize_t size = -1;
    if (!optional_size(args, "read", &size)) return nullptr;
    if (!check_open(self)) return nullptr;
    if (size < 0) return fn_stream_read_bytes_impl(self, -1);
    // Up to INT32_MAX a single .NET read is made and may return fewer bytes than asked. Larger
    // sizes need several chunks and loop until the size or the end is reached.
    if (size > INT32_MAX) return fn_stream_read_bytes_impl(self, size);
    PyObject* raw = PyBytes_FromStringAndSize(nullptr, size);
    if (!raw) return nullptr;
    Py_ssize_t n = read_into(self, PyBytes_AS_STRING(raw), size);
    // If the read failed, raw still owns the object; if the resize failed, raw is already null.
    // Py_XDECREF covers both.
    if (n < 0 || _PyBytes_Resize(&raw, n) < 0) {
        Py_XDECREF(raw);
        return nullptr;
    }
    return raw;
}

PyObject* wrpPye_bltp_stream_readall(PyObject* self, PyObject*) {
    return check_open(self) ? fn_stream_read_bytes_impl(self, -1) : nullptr;
}

PyObject* wrpPye_bltp_stream_fileno(PyObject*, PyObject*) {
    PyErr_SetString(PyExc_ValueError, "fileno method is not supported");
    return nullptr;
}

PyObject* wrpPye_bltp_stream_isatty(PyObject* self, PyObject*) {
    if (!check_open(self)) return nullptr;
    Py_RETURN_FALSE;
}

PyObject* wrpPye_bltp_stream_exit(PyObject* self, PyObject* args) {
    PyObject* r = wrpPye_bltp_idisposable_exit(self, args);
    // The flag is set even when the dispose call returned an error.
    as_stream(self)->closed = 1;
    return r;
}

PyObject* wrpPye_bltp_stream_iter(PyObject* self) {
    if (!check_open(self) || !check_seekable(self)) return nullptr;
    Py_INCREF(self);
    return self;
}

PyObject* wrpPye_bltp_stream_iternext(PyObject* self) {
    PyObject* line = fn_stream_read_line_impl(self, -1);
    if (line && PyBytes_GET_SIZE(line) == 0) Py_CLEAR(line);  // the end, without an error
    return line;
}

void wrpPye_init_fields_stream(PyObject* self) {
    as_stream(self)->closed = 0;
}

// ------------------------------------------------------------ buffer view

PyObject* fn_create_shlbuffer_view(void* data, Py_ssize_t length, int readonly) {
    // PyObject_New does not initialise the fields, so each is set here. The view borrows the
    // memory and never frees it.
    PyShlBufferView* view = PyObject_New(PyShlBufferView, &wrpPye_tyds_ShlBufferView);
    if (!view) return nullptr;
    view->data = data;
    view->length = length;
    view->readonly = readonly;
    view->exports = 0;
    return reinterpret_cast<PyObject*>(view);
}

// Clearing data stops new exports, but a buffer already handed out holds its own copy of the
// pointer. The answer is false while such exports exist, and call_with_view turns that into a
// BufferError.
bool fn_detach_shlbuffer_view(PyObject* object) {
    PyShlBufferView* view = reinterpret_cast<PyShlBufferView*>(object);
    view->data = nullptr;
    view->length = 0;
    return view->exports == 0;
}

int wrpPye_blpt_shl_buffer_getbuffer(PyObject* object, Py_buffer* buffer, int flags) {
    PyShlBufferView* view = reinterpret_cast<PyShlBufferView*>(object);
    if (!view->data) {
        // The call that lent the memory has returned; it may be reused.
        PyErr_SetString(PyExc_ValueError, "the memory of this buffer view was only lent for one call");
        buffer->obj = nullptr;
        return -1;
    }
    // On success this stores a reference to the view in buffer->obj, which keeps the view alive
    // while exported. It refuses a writable request on a read-only view.
    if (PyBuffer_FillInfo(buffer, object, view->data, view->length, view->readonly, flags) < 0) return -1;
    // Counted after success only, since a refused request is never followed by a release.
    ++view->exports;
    return 0;
}

void wrpPye_blpt_shl_buffer_releasebuffer(PyObject* object, Py_buffer*) {
    // PyBuffer_Release drops the reference in obj itself, so only the count changes here.
    --reinterpret_cast<PyShlBufferView*>(object)->exports;
}

// ------------------------------------------------------- stream arguments

int wrpPye_conv_py_to_clr_stream(PyObject* object, VariantArg* out) {
    out->reserved = 0;
    if (object == Py_None) {
        out->tag = variant_tags::ColHandle;
        out->value = nullptr;
        return 1;
    }
    if (Py_TYPE(object) == &wrpPye_tyds_StreamWrapper ||
        PyType_IsSubtype(Py_TYPE(object), &wrpPye_tyds_StreamWrapper)) {
        out->tag = variant_tags::ColHandle;
        out->value = fn_handle_of(object);
        return 1;
    }
    void* h;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(object, &h)) {
        if (fn_raise_host_state(wrpPye_uafn_stream_get_aggregate_host_state())) return 0;
        // A .NET object must be assignable to Stream. One that is not goes straight to the
        // TypeError at the end and is never tried as a Python stream.
        int32_t ok = proxy().m_btp_IsAssignable(h);
        if (PyErr_Occurred()) return 0;
        if (ok) {
            out->tag = variant_tags::ColHandle;
            out->value = h;
            return 1;
        }
    } else {
        static const struct {
            const char* module;
            const char* type;
        } kStreamTypes[] = {{"io", "RawIOBase"}, {"io", "BufferedIOBase"}, {"vemora.baskel", "BytesAsStream"}};
        // Instances of io.BytesIO pass as BufferedIOBase. Text streams such as io.StringIO derive
        // from neither io class listed here.
        for (const auto& t : kStreamTypes) {
            PyShRef type(PyShImport_ImportType(t.module, t.type));
            if (!type) return 0;
            int r = PyObject_IsInstance(object, type.get());
            if (r < 0) return 0;
            if (r) {
                // Borrowed for the call; .NET drives it through the raw-I/O callbacks.
                out->tag = variant_tags::ColPyObject;
                out->value = object;
                return 1;
            }
        }
    }
    PyErr_Format(PyExc_TypeError, "can't build Stream from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}
