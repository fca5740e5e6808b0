// The iterator, collection, object-list, object-sequence and raw-I/O
// callback tables: .NET reads Python lists, sequences and binary streams
// through them. Their order and sizes are a contract with the interop
// assembly.
//
// Codes: 0 success, -1 failure with a Python error pending, -2 an index
// error (IndexError pending), unless an entry says otherwise. An object
// argument named `item` is a reference .NET hands over: it is consumed on
// every path.
#include "../identifiers.hpp"
#include "sequence.hpp"
#include "wrappers.hpp"

#include <climits>
#include <iterator>

namespace {

template <class F>
void* entry(F* f) {
    return reinterpret_cast<void*>(f);
}

int32_t int32_length(Py_ssize_t n) {
    if (n < 0) return -1;
    if (n > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the value of 'length' (%zi) is out of the INT32 range", n);
        return -1;
    }
    return static_cast<int32_t>(n);
}

int32_t index_error_or_failure() {
    return PyErr_ExceptionMatches(PyExc_IndexError) ? callback_status::IndexError : callback_status::Failed;
}

// ---------------------------------------------------------------- iterator

// 0 the next item (its reference in *owner), 1 exhausted, 2 failure.
int32_t fn_clbk_iter_next(PyObject* iterator, PyObject** owner, VariantArg* out) {
    PyObject* item = PyIter_Next(iterator);
    if (!item) return PyErr_Occurred() ? callback_status::NextFailed : callback_status::NextEnd;
    if (!fn_conv_py_variant_to_clr_variant(item, out)) {
        Py_DECREF(item);
        return callback_status::NextFailed;
    }
    *owner = item;
    return callback_status::NextItem;
}

// -------------------------------------------------------------- collection

int32_t fn_clbk_ucol_list_length(PyObject* list) {
    return int32_length(PyList_Size(list));
}
int64_t fn_clbk_ucol_list_longlength(PyObject* list) {
    return PyList_Size(list);
}

int32_t fn_clbk_ucol_remove_at(PyObject* object, int32_t index) {
    PyShRef i(PyLong_FromLong(index));
    if (!i) return -1;
    PyShRef r(PyObject_CallMethodObjArgs(object, PyWrpIdList_Pop, i.get(), nullptr));
    return r ? 0 : index_error_or_failure();
}

int32_t fn_clbk_ucol_clear(PyObject* object) {
    PyShRef r(PyObject_CallMethodObjArgs(object, PyWrpIdList_Clear, nullptr));
    return r ? 0 : -1;
}

int32_t fn_clbk_ucol_sequence_length(PyObject* sequence) {
    return int32_length(PySequence_Size(sequence));
}
int64_t fn_clbk_ucol_sequence_longlength(PyObject* sequence) {
    return PySequence_Size(sequence);
}

PyObject* fn_clbk_ucol_get_enumerator(PyObject* object) {
    PyObject* iterator = PyObject_GetIter(object);
    if (!iterator && PyErr_Occurred()) return nullptr;
    if (iterator) {
        iternextfunc next = Py_TYPE(iterator)->tp_iternext;
        if (next && next != &_PyObject_NextNotImplemented) return iterator;
        Py_DECREF(iterator);
    }
    PyErr_Format(PyExc_TypeError, "No iterator in '%s'", Py_TYPE(object)->tp_name);
    return nullptr;
}

int32_t fn_clbk_ucol_object_length(PyObject* object) {
    return int32_length(PyObject_Length(object));
}

// A new list of n empty places that .NET fills with set_fast_item.
PyObject** fn_clbk_ucol_create_fast_longlist(int64_t n, PyObject** list) {
    if (n < 0 || n > PY_SSIZE_T_MAX) {
        PyErr_Format(PyExc_ValueError, "invalid list size %lld", static_cast<long long>(n));
        return nullptr;
    }
    PyObject* made = PyList_New(static_cast<Py_ssize_t>(n));
    if (!made) return nullptr;
    *list = made;
    PyListObject* l = reinterpret_cast<PyListObject*>(made);
    // An empty list has no slots; any non-null place serves, none is written.
    return l->ob_item ? l->ob_item : reinterpret_cast<PyObject**>(&l->ob_item);
}

PyObject** fn_clbk_ucol_create_fast_list(int32_t n, PyObject** list) {
    return fn_clbk_ucol_create_fast_longlist(n, list);
}

// The UTF-16 code units of a str, in a bytes object that .NET releases
// after copying them.
int32_t fn_clbk_ucol_get_unicode_bytes(PyObject* str, PyObject** holder, int32_t* count, const void** units) {
    if (!PyUnicode_Check(str)) {
        PyErr_Format(PyExc_TypeError, "can't build Char from '%s'", Py_TYPE(str)->tp_name);
        return 0;
    }
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(str) < 0) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
        return 0;
    }
#endif
    PyObject* bytes = PyUnicode_AsUTF16String(str);  // native order after a byte-order mark
    if (!bytes) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "cannot convert unicode object to byte string");
        return 0;
    }
    if (!PyBytes_Check(bytes)) {
        PyErr_Format(PyExc_TypeError, "converted string must be bytes-like object, not '%s'", Py_TYPE(bytes)->tp_name);
        Py_DECREF(bytes);
        return 0;
    }
    Py_ssize_t units_count = (PyBytes_GET_SIZE(bytes) - 2) / 2;
    if (units_count > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the value of 'length' (%zi) is out of the INT32 range", units_count);
        Py_DECREF(bytes);
        return 0;
    }
    *holder = bytes;
    *count = static_cast<int32_t>(units_count);
    *units = PyBytes_AS_STRING(bytes) + 2;
    return 1;
}

// ------------------------------------------------------------- object list

int32_t fn_clbk_olist_get_item(PyObject* list, int32_t index, VariantArg* out) {
    PyObject* item = PyList_GetItem(list, index);  // borrowed; no wrap of negative indices
    if (!item) return index_error_or_failure();
    return fn_conv_py_variant_to_clr_variant(item, out) ? 0 : -1;
}

int32_t fn_clbk_olist_set_item(PyObject* list, int32_t index, PyObject* item) {
    if (PyList_SetItem(list, index, item) < 0) return index_error_or_failure();  // steals on every path
    return 0;
}

int32_t fn_clbk_olist_add(PyObject* list, PyObject* item) {
    PyShRef owned(item);
    if (PyList_Append(list, item) < 0) return -1;
    return int32_length(PyList_GET_SIZE(list));
}

int32_t fn_clbk_olist_insert(PyObject* list, int32_t index, PyObject* item) {
    PyShRef owned(item);
    if (PyList_Insert(list, index, item) < 0) return index_error_or_failure();
    return 0;
}

int32_t fn_clbk_olist_remove(PyObject* list, PyObject* item) {
    PyShRef owned(item);
    PyShRef r(PyObject_CallMethodObjArgs(list, PyWrpIdList_Remove, item, nullptr));
    return r ? 0 : -1;
}

// The position that the list's own "index" finds; -1 absent (its
// ValueError only means that), `failure` otherwise.
int32_t list_index(PyObject* list, PyObject* item, int32_t failure) {
    PyShRef owned(item);
    PyShRef r(PyObject_CallMethodObjArgs(list, PyWrpIdList_Index, item, nullptr));
    if (!r) {
        if (!PyErr_ExceptionMatches(PyExc_ValueError)) return failure;
        PyErr_Clear();
        return -1;
    }
    Py_ssize_t position;
    if (!fn_conv_py_obj_to_ssize_t(r.get(), &position)) return failure;
    if (position < 0 || position > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", position);
        return failure;
    }
    return static_cast<int32_t>(position);
}

int32_t fn_clbk_olist_contains(PyObject* list, PyObject* item) {
    int32_t r = list_index(list, item, callback_status::AnswerFailed);
    return r == callback_status::AnswerFailed ? callback_status::Failed : r >= 0 ? 1 : 0;
}

int32_t fn_clbk_olist_index_of(PyObject* list, PyObject* item) {
    return list_index(list, item, callback_status::AnswerFailed);
}

void fn_clbk_olist_set_fast_item(PyObject** slots, int32_t index, PyObject* item) {
    slots[index] = item;
}

PyObject* fn_clbk_olist_write_clr_ilist(void* handle) {
    return fn_py_clr_type_generic_new(handle, &wrpPye_tyds_IListWrapper);
}
PyObject* fn_clbk_olist_write_clr_arrlist(void* handle) {
    return fn_py_clr_type_generic_new(handle, &wrpPye_tyds_ArrListWrapper);
}
PyObject* fn_clbk_olist_write_clr_array(void* handle) {
    return fn_py_clr_type_generic_new(handle, &wrpPye_tyds_ArrayWrapper);
}

// --------------------------------------------------------- object sequence

// The item's new reference passes with the variant. For a wrapper the
// variant carries its handle and nothing carries the reference; the
// interop layer reads untyped sequences through the object element reader,
// which hands the reference back.
int32_t fn_clbk_oseq_get_item(PyObject* sequence, int32_t index, VariantArg* out) {
    PyObject* item = PySequence_GetItem(sequence, index);
    if (!item) return index_error_or_failure();
    if (!fn_conv_py_variant_to_clr_variant(item, out)) {
        Py_DECREF(item);
        return -1;
    }
    return 0;
}

// The position of the first element equal to item: -1 absent, -2 failed.
// The membership scan rereads the length at every step.
Py_ssize_t sequence_find(PyObject* sequence, PyObject* item, bool reread) {
    Py_ssize_t length = PySequence_Size(sequence);
    for (Py_ssize_t i = 0;; ++i) {
        if (length < 0) return -2;
        if (i >= length) return -1;
        PyShRef element(PySequence_GetItem(sequence, i));
        if (!element) {
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_IndexError, "item is null");
            return -2;
        }
        int equal = PyObject_RichCompareBool(element.get(), item, Py_EQ);
        if (equal < 0) return -2;
        if (equal) return i;
        if (reread) length = PySequence_Size(sequence);
    }
}

int32_t fn_clbk_oseq_contains(PyObject* sequence, PyObject* item) {
    PyShRef owned(item);
    Py_ssize_t r = sequence_find(sequence, item, true);
    return r == -2 ? -1 : r >= 0 ? 1 : 0;
}

int32_t fn_clbk_oseq_index_of(PyObject* sequence, PyObject* item) {
    PyShRef owned(item);
    Py_ssize_t r = sequence_find(sequence, item, false);
    if (r > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", r);
        return -2;
    }
    return static_cast<int32_t>(r);
}

// ------------------------------------------------------------------ raw I/O

// Calls a method of the stream with .NET's memory for the duration of the
// call: a memoryview over a buffer view of it, as io hands buffers to raw
// streams. Both are ended when the method returns, so a view the stream
// keeps can no longer reach the memory; a buffer it still exports then
// fails the call. A count it answers must lie within the buffer.
PyObject* call_with_view(PyObject* stream, PyObject* method, void* data, int32_t length, bool readonly) {
    PyShRef view(fn_create_shlbuffer_view(data, length, readonly));
    if (!view) return nullptr;
    PyShRef lent(PyMemoryView_FromObject(view.get()));
    if (!lent) return nullptr;
    PyObject* result = PyObject_CallMethodObjArgs(stream, method, lent.get(), nullptr);
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyShRef released(PyObject_CallMethod(lent.get(), "release", nullptr));
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    if (!fn_detach_shlbuffer_view(view.get()) && result) {
        Py_CLEAR(result);
        PyErr_Format(PyExc_BufferError, "%U() kept a buffer of the memory lent to it for the call", method);
    }
    return result;
}

// The byte count answered by write or readinto: None is 0; anything that
// is no count within 0 .. length is refused.
int32_t answered_count(PyObject* result, PyObject* method, int32_t length) {
    if (result == Py_None) return 0;
    int32_t n;
    if (!fn_conv_py_long_to_clr_int32(result, &n)) return -1;
    if (n < 0 || n > length) {
        PyErr_Format(PyExc_OSError, "%U() returned %d, outside 0 to %d", method, n, length);
        return -1;
    }
    return n;
}

int32_t fn_clbk_rawio_write(PyObject* stream, const void* data, int32_t length) {
    PyShRef r(call_with_view(stream, PyWrpIdRawIo_Write, const_cast<void*>(data), length, true));
    return r ? answered_count(r.get(), PyWrpIdRawIo_Write, length) : -1;
}

int32_t fn_clbk_rawio_write_byte(PyObject* stream, int32_t byte) {
    uint8_t b = static_cast<uint8_t>(byte & 0xFF);
    return fn_clbk_rawio_write(stream, &b, 1);
}

int32_t fn_clbk_rawio_read(PyObject* stream, void* data, int32_t length) {
    PyShRef r(call_with_view(stream, PyWrpIdRawIo_ReadInto, data, length, false));
    return r ? answered_count(r.get(), PyWrpIdRawIo_ReadInto, length) : -1;
}

// The byte, -1 at the end, -2 on failure.
int32_t fn_clbk_rawio_readbyte(PyObject* stream) {
    uint8_t b = 0;
    PyShRef r(call_with_view(stream, PyWrpIdRawIo_ReadInto, &b, 1, false));
    if (!r) return -2;
    if (r.get() == Py_None) {
        PyErr_SetString(PyExc_OSError, "no bytes are available for reading");
        return -2;
    }
    int32_t n = answered_count(r.get(), PyWrpIdRawIo_ReadInto, 1);
    if (n < 0) return -2;
    return n == 0 ? -1 : b;
}

// A stream position answered by seek or tell: negative ones are refused,
// as .NET reads any negative answer as a failure.
int64_t answered_position(PyObject* result, PyObject* method) {
    int64_t v;
    if (!fn_conv_py_long_to_clr_int64(result, &v)) return -1;
    if (v < 0) {
        PyErr_Format(PyExc_OSError, "%U() returned a negative position (%lld)", method, static_cast<long long>(v));
        return -1;
    }
    return v;
}

int64_t call_int64(PyObject* stream, PyObject* method, PyObject* arg1 = nullptr, PyObject* arg2 = nullptr) {
    PyShRef r(PyObject_CallMethodObjArgs(stream, method, arg1, arg2, nullptr));
    return r ? answered_position(r.get(), method) : -1;
}

int64_t fn_clbk_rawio_seek(PyObject* stream, int64_t offset, int32_t origin) {
    PyShRef o(PyLong_FromLongLong(offset));
    PyShRef w(PyLong_FromLong(origin));
    if (!o || !w) return -1;
    return call_int64(stream, PyWrpIdRawIo_Seek, o.get(), w.get());
}

// The position never stays beyond the new end.
int32_t fn_clbk_rawio_truncate(PyObject* stream, int64_t length) {
    PyShRef size(PyLong_FromLongLong(length));
    if (!size) return -1;
    PyShRef r(PyObject_CallMethodObjArgs(stream, PyWrpIdRawIo_Truncate, size.get(), nullptr));
    if (!r) return -1;
    PyShRef position(PyObject_CallMethodObjArgs(stream, PyWrpIdRawIo_Tell, nullptr));
    int64_t at;
    if (!position || !fn_conv_py_long_to_clr_int64(position.get(), &at)) {
        PyErr_Clear();
        return 0;
    }
    if (at >= 0 && length >= 0 && length < at) {
        PyShRef zero(PyLong_FromLong(0));
        PyShRef moved(zero ? PyObject_CallMethodObjArgs(stream, PyWrpIdRawIo_Seek, size.get(), zero.get(), nullptr)
                           : nullptr);
        if (!moved) PyErr_Clear();
    }
    return 0;
}

int32_t fn_clbk_rawio_flush(PyObject* stream) {
    PyShRef r(PyObject_CallMethodObjArgs(stream, PyWrpIdRawIo_Flush, nullptr));
    return r ? 0 : -1;
}

// Leaves the error state as it found it: a failing close is reported as
// unraisable.
void fn_clbk_rawio_close(PyObject* stream) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyShRef r(PyObject_CallMethodObjArgs(stream, PyWrpIdRawIo_Close, nullptr));
    if (!r) PyErr_WriteUnraisable(stream);
    PyErr_Restore(type, value, traceback);
}

// 1 closed, 0 open, -1 with the chained TypeError.
int closed_state(PyObject* stream) {
    PyShRef closed(PyObject_GetAttr(stream, PyWrpIdRawIo_Closed));
    bool is_closed;
    if (!closed || !fn_conv_py_bool_to_clr_bool(closed.get(), &is_closed)) {
        PyShlErr_ChainFormat(PyExc_TypeError, "An error occurred while checking if the stream is closed");
        return -1;
    }
    return is_closed ? 1 : 0;
}

// 1 or 0 from a method that must answer exactly a bool; -1 on failure.
int32_t call_bool(PyObject* stream, PyObject* method) {
    PyShRef r(PyObject_CallMethodObjArgs(stream, method, nullptr));
    bool b;
    if (!r || !fn_conv_py_bool_to_clr_bool(r.get(), &b)) return -1;
    return b ? 1 : 0;
}

int32_t capability(PyObject* stream, PyObject* method) {
    int closed = closed_state(stream);
    if (closed < 0) return -1;
    return closed ? 0 : call_bool(stream, method);
}

int32_t fn_clbk_rawio_readable(PyObject* stream) {
    return capability(stream, PyWrpIdRawIo_Readable);
}
int32_t fn_clbk_rawio_writable(PyObject* stream) {
    return capability(stream, PyWrpIdRawIo_Writable);
}
int32_t fn_clbk_rawio_seekable(PyObject* stream) {
    return capability(stream, PyWrpIdRawIo_Seekable);
}

int64_t fn_clbk_rawio_tell(PyObject* stream) {
    return call_int64(stream, PyWrpIdRawIo_Tell);
}

// The length; -1 failure, -2 not seekable, -3 closed. The position is
// back where it was.
int64_t fn_clbk_rawio_length(PyObject* stream) {
    const char* failed = "While calculating the length of the stream, an error occurred.";
    int closed = closed_state(stream);
    if (closed < 0) return callback_status::Failed;
    if (closed) return callback_status::Closed;
    int32_t seekable = call_bool(stream, PyWrpIdRawIo_Seekable);
    if (seekable < 0) {
        PyShlErr_ChainFormat(PyExc_TypeError, failed);
        return -1;
    }
    if (!seekable) return callback_status::NotSeekable;
    PyShRef zero(PyLong_FromLong(0)), one(PyLong_FromLong(1)), two(PyLong_FromLong(2));
    if (!zero || !one || !two) return -1;
    PyShRef current(PyObject_CallMethodObjArgs(stream, PyWrpIdRawIo_Seek, zero.get(), one.get(), nullptr));
    PyShRef end(current ? PyObject_CallMethodObjArgs(stream, PyWrpIdRawIo_Seek, zero.get(), two.get(), nullptr)
                        : nullptr);
    PyShRef back(end ? PyObject_CallMethodObjArgs(stream, PyWrpIdRawIo_Seek, current.get(), nullptr) : nullptr);
    int64_t length;
    if (!back || !fn_conv_py_long_to_clr_int64(end.get(), &length)) {
        PyShlErr_ChainFormat(PyExc_TypeError, failed);
        return -1;
    }
    if (length < 0) {
        PyErr_Format(PyExc_OSError, "%U() returned a negative position (%lld)", PyWrpIdRawIo_Seek,
                     static_cast<long long>(length));
        return -1;
    }
    return length;
}

}  // namespace

extern void* const m_py_iter_callbacks[] = {entry(PYSH_LOCKED(fn_clbk_iter_next))};

extern void* const m_py_ucol_callbacks[] = {
    entry(PYSH_LOCKED(fn_clbk_ucol_list_length)),       entry(PYSH_LOCKED(fn_clbk_ucol_list_longlength)),
    entry(PYSH_LOCKED(fn_clbk_ucol_remove_at)),         entry(PYSH_LOCKED(fn_clbk_ucol_clear)),
    entry(PYSH_LOCKED(fn_clbk_ucol_sequence_length)),   entry(PYSH_LOCKED(fn_clbk_ucol_sequence_longlength)),
    entry(PYSH_LOCKED(fn_clbk_ucol_get_enumerator)),    entry(PYSH_LOCKED(fn_clbk_ucol_object_length)),
    entry(PYSH_LOCKED(fn_clbk_ucol_create_fast_list)),  entry(PYSH_LOCKED(fn_clbk_ucol_create_fast_longlist)),
    entry(PYSH_LOCKED(fn_clbk_ucol_get_unicode_bytes)),
};

extern void* const m_py_olist_callbacks[] = {
    entry(PYSH_LOCKED(fn_clbk_olist_get_item)),
    entry(PYSH_LOCKED(fn_clbk_olist_set_item)),
    entry(PYSH_LOCKED(fn_clbk_olist_add)),
    entry(PYSH_LOCKED(fn_clbk_olist_insert)),
    entry(PYSH_LOCKED(fn_clbk_olist_remove)),
    entry(PYSH_LOCKED(fn_clbk_olist_contains)),
    entry(PYSH_LOCKED(fn_clbk_olist_index_of)),
    entry(PYSH_LOCKED(fn_clbk_olist_set_fast_item)),
    entry(PYSH_LOCKED(fn_clbk_olist_write_clr_ilist)),
    entry(PYSH_LOCKED(fn_clbk_olist_write_clr_arrlist)),
    entry(PYSH_LOCKED(fn_clbk_olist_write_clr_array)),
};

extern void* const m_py_oseq_callbacks[] = {
    entry(PYSH_LOCKED(fn_clbk_oseq_get_item)),
    entry(PYSH_LOCKED(fn_clbk_oseq_contains)),
    entry(PYSH_LOCKED(fn_clbk_oseq_index_of)),
};

extern void* const m_py_rawio_callbacks[] = {
    entry(PYSH_LOCKED(fn_clbk_rawio_write)),    entry(PYSH_LOCKED(fn_clbk_rawio_write_byte)),
    entry(PYSH_LOCKED(fn_clbk_rawio_read)),     entry(PYSH_LOCKED(fn_clbk_rawio_readbyte)),
    entry(PYSH_LOCKED(fn_clbk_rawio_seek)),     entry(PYSH_LOCKED(fn_clbk_rawio_truncate)),
    entry(PYSH_LOCKED(fn_clbk_rawio_flush)),    entry(PYSH_LOCKED(fn_clbk_rawio_close)),
    entry(PYSH_LOCKED(fn_clbk_rawio_readable)), entry(PYSH_LOCKED(fn_clbk_rawio_writable)),
    entry(PYSH_LOCKED(fn_clbk_rawio_seekable)), entry(PYSH_LOCKED(fn_clbk_rawio_tell)),
    entry(PYSH_LOCKED(fn_clbk_rawio_length)),
};

static_assert(std::size(m_py_iter_callbacks) == callback_tables::kIterEntries);
static_assert(std::size(m_py_ucol_callbacks) == callback_tables::kCollectionEntries);
static_assert(std::size(m_py_olist_callbacks) == callback_tables::kObjectListEntries);
static_assert(std::size(m_py_oseq_callbacks) == callback_tables::kObjectSequenceEntries);
static_assert(std::size(m_py_rawio_callbacks) == callback_tables::kRawIoEntries);
