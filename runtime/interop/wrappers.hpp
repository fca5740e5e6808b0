// The interop wrappers of vemora.psd._drelon._interop: .NET disposables,
// enumerators, enumerables, collections, lists, arrays and streams, and
// what generated types use of them.
#pragma once

#include "../pysh.hpp"
#include "../records.hpp"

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

// Argument converters.
int wrpPye_conv_py_to_clr_idisposable(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_iter(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_iterable(PyObject* object, VariantArg* out);
int wrpPye_conv_py_to_clr_stream(PyObject* object, VariantArg* out);
