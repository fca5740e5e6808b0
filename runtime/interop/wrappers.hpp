// The interop wrappers of vemora.psd._drelon._interop: .NET disposables,
// enumerators, enumerables, collections, lists, arrays and streams, and
// what generated types use of them.
#pragma once

#include "../pysh.hpp"
#include "../records.hpp"
#include "../wrapper.hpp"

#include <string>

extern PyTypeObject wrpPye_tyds_IDisposableWrapper;
extern PyTypeObject wrpPye_tyds_IterWrapper;
extern PyTypeObject wrpPye_tyds_IterableWrapper;
extern PyTypeObject wrpPye_tyds_IColWrapper;
extern PyTypeObject wrpPye_tyds_IListWrapper;
extern PyTypeObject wrpPye_tyds_RoColBaseWrapper;
extern PyTypeObject wrpPye_tyds_ColBaseWrapper;
extern PyTypeObject wrpPye_tyds_ArrayWrapper;
extern PyTypeObject wrpPye_tyds_ArrListWrapper;
extern PyTypeObject wrpPye_tyds_ShlBufferView;
extern PyTypeObject wrpPye_tyds_StreamWrapper;

// Validity of each wrapper type: true (and the text copied) when not usable.
bool wrpPye_bltp_idisposable_is_not_valid(std::string* msg);
bool wrpPye_bltp_iter_is_not_valid(std::string* msg);
bool wrpPye_bltp_iterable_is_not_valid(std::string* msg);
bool wrpPye_bltp_icollection_is_not_valid(std::string* msg);
bool wrpPye_bltp_ilist_is_not_valid(std::string* msg);
bool wrpPye_bltp_array_is_not_valid(std::string* msg);
bool wrpPye_bltp_arrlist_is_not_valid(std::string* msg);
bool wrpPye_bltp_colbase_is_not_valid(std::string* msg);
bool wrpPye_bltp_rocolbase_is_not_valid(std::string* msg);
bool wrpPye_bltp_stream_is_not_valid(std::string* msg);

// Slots shared with generated types.
PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_iterable_iter(PyObject* self);
PyObject* wrpPye_bltp_iter_iter(PyObject* self);
PyObject* wrpPye_bltp_iter_iternext(PyObject* self);

// The collection services, also the slots and methods of generated
// collection classes.
Py_ssize_t wrpPye_bltp_icol_sq_length(PyObject* self);
PyObject* wrpPye_bltp_icol_length(PyObject* self, void* closure);
int wrpPye_bltp_icol_sq_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_icol_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_icol_count(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_icol_sq_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_icol_sq_repeat(PyObject* self, Py_ssize_t n);
PyObject* wrpPye_bltp_icol_copy(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t index);
int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value);
PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key);
int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value);
PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t n);
PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t n);
int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs);

// The array and array-list slots and methods.
#define VEMORA_DECLARE_SEQUENCE_FUNCTIONS(prefix)                               \
    Py_ssize_t prefix##_sq_length(PyObject* self);                              \
    PyObject* prefix##_length(PyObject* self, void* closure);                   \
    PyObject* prefix##_sq_concat(PyObject* self, PyObject* other);              \
    PyObject* prefix##_sq_repeat(PyObject* self, Py_ssize_t n);                 \
    PyObject* prefix##_sq_item(PyObject* self, Py_ssize_t index);               \
    int prefix##_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value);  \
    int prefix##_sq_contains(PyObject* self, PyObject* value);                  \
    PyObject* prefix##_mp_subscript(PyObject* self, PyObject* key);             \
    int prefix##_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value); \
    PyObject* prefix##_index(PyObject* self, PyObject* args);                   \
    PyObject* prefix##_count(PyObject* self, PyObject* value);                  \
    PyObject* prefix##_sort(PyObject* self, PyObject* args, PyObject* kwargs);  \
    PyObject* prefix##_reverse(PyObject* self, PyObject* unused);               \
    PyObject* prefix##_copy(PyObject* self, PyObject* unused);                  \
    PyObject* prefix##_contains(PyObject* self, PyObject* value);
VEMORA_DECLARE_SEQUENCE_FUNCTIONS(wrpPye_bltp_array)
VEMORA_DECLARE_SEQUENCE_FUNCTIONS(wrpPye_bltp_arrlist)
#undef VEMORA_DECLARE_SEQUENCE_FUNCTIONS
PyObject* wrpPye_bltp_arrlist_sq_inplace_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_arrlist_sq_inplace_repeat(PyObject* self, Py_ssize_t n);
PyObject* wrpPye_bltp_arrlist_extend(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_arrlist_append(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_arrlist_insert(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_arrlist_remove(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_arrlist_pop(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_arrlist_clear(PyObject* self, PyObject* unused);

// The stream wrapper: a .NET stream with a Python-side closed flag.
struct PyShStreamObject {
    PyClrObject base;
    int32_t closed;
};
void wrpPye_init_fields_stream(PyObject* self);

#define VEMORA_STREAM_METHODS(X)                                                                                \
    X(close)                                                                                                    \
    X(flush) X(readable) X(seekable) X(writable) X(tell) X(seek) X(truncate) X(write) X(writelines) X(readline) \
        X(readlines) X(readinto) X(read) X(readall) X(fileno) X(isatty) X(exit)
#define VEMORA_DECLARE_STREAM_METHOD(name) PyObject* wrpPye_bltp_stream_##name(PyObject* self, PyObject* args);
VEMORA_STREAM_METHODS(VEMORA_DECLARE_STREAM_METHOD)
#undef VEMORA_DECLARE_STREAM_METHOD
PyObject* wrpPye_bltp_stream_closed(PyObject* self, void* closure);
PyObject* wrpPye_bltp_stream_iter(PyObject* self);
PyObject* wrpPye_bltp_stream_iternext(PyObject* self);

// The buffer view that lends .NET memory to a Python stream for one
// raw-I/O callback.
struct PyShlBufferView {
    PyObject_HEAD void* data;  // owned by .NET; null once the lending call has returned
    Py_ssize_t length;
    int32_t readonly;
    int32_t exports;  // buffers handed out and not yet released
};
PyObject* fn_create_shlbuffer_view(void* data, Py_ssize_t length, int readonly);
// Ends the loan: the view no longer hands out its memory. False when a
// buffer exported during the call is still held.
bool fn_detach_shlbuffer_view(PyObject* view);
int wrpPye_blpt_shl_buffer_getbuffer(PyObject* view, Py_buffer* buffer, int flags);
void wrpPye_blpt_shl_buffer_releasebuffer(PyObject* view, Py_buffer* buffer);

// Argument converters.
int wrpPye_conv_py_to_clr_idisposable(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_iter(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_iterable(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_stream(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_icollection(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_ilist(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_array(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_arrlist(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_colbase(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_rocolbase(PyObject* object, VariantArg* out);
