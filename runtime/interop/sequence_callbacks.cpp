// The iterator, collection, object-list, object-sequence and raw-I/O
// callback tables: .NET reads Python lists, sequences and binary streams
// through them.
#include "../pysh.hpp"

extern void* const m_py_iter_callbacks[1] = {};
extern void* const m_py_ucol_callbacks[11] = {};
extern void* const m_py_olist_callbacks[11] = {};
extern void* const m_py_oseq_callbacks[3] = {};
extern void* const m_py_rawio_callbacks[13] = {};
