// The static callback tables handed to .NET at host start. Their order and
// sizes are a contract with the interop assembly.
#include "callbacks.hpp"
#include "convert.hpp"
#include "services.hpp"
#include "type_registry.hpp"

#include <iterator>

namespace {

// ------------------------------------------------------------------ read

int32_t fn_read_py_string(PyObject* object, PyStringArg* out) {
    return fn_conv_py_string_to_clr_string_value(object, out);
}

uint8_t fn_read_py_bool(PyObject* object) {
    int r = PyObject_IsTrue(object);
    // A failing truth test answers 0 and leaves its error pending for the
    // caller to see.
    return r == 1 ? 1 : 0;
}

int32_t fn_read_py_vers_long(PyObject* object, int64_t* out) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(object, &overflow);
    if (!(v == -1 && PyErr_Occurred()) && overflow == 0) {
        *out = v;
        return v >= INT32_MIN && v <= INT32_MAX ? 1 : 2;
    }
    PyErr_Clear();
    if (overflow > 0) {
        unsigned long long u = PyLong_AsUnsignedLongLong(object);
        if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
            *out = static_cast<int64_t>(u);
            return 3;
        }
        PyErr_Clear();
    }
    PyErr_Format(PyExc_TypeError, "can't build integer value from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}

uint8_t fn_read_py_double(PyObject* object, double* out) {
    double d = PyFloat_AsDouble(object);
    if (d == -1.0 && PyErr_Occurred()) return 0;
    *out = d;
    return 1;
}

int32_t fn_read_py_decimal(PyObject* object, uint32_t* out) {
    return fn_conv_py_decimal_to_clr_decimal(object, out);
}
int32_t fn_read_py_decimal_tuple(PyObject* object, uint32_t* out) {
    return fn_conv_py_decimal_tuple_to_clr_decimal(object, out);
}
void fn_read_py_guid(PyObject* object, uint8_t* out) {
    fn_conv_py_uuid_to_clr_guid_value(object, out);
}

// ----------------------------------------------------------------- write

PyObject* fn_write_py_bool(uint8_t value) {
    return PyBool_FromLong(value != 0);
}
PyObject* fn_write_py_long(int32_t value) {
    return PyLong_FromLong(value);
}
PyObject* fn_write_py_ulong(uint32_t value) {
    return PyLong_FromUnsignedLong(value);
}
PyObject* fn_write_py_longlong(int64_t value) {
    return PyLong_FromLongLong(value);
}
PyObject* fn_write_py_ulonglong(uint64_t value) {
    return PyLong_FromUnsignedLongLong(value);
}
PyObject* fn_write_py_double(double value) {
    return PyFloat_FromDouble(value);
}
PyObject* fn_write_py_decimal(uint32_t* value) {
    return fn_conv_clr_decimal_to_py_decimal(value);
}
PyObject* fn_write_py_date_time(const int64_t* value) {
    return fn_conv_clr_datetime_to_py_datetime(value);
}
PyObject* fn_write_py_date_time_offset(const int64_t* value) {
    return fn_conv_clr_datetimeoffset_to_py_datetime(value);
}
PyObject* fn_write_py_datetimedelta(int64_t ticks) {
    return fn_conv_clr_timespan_to_py_datetimedelta(ticks);
}
PyObject* fn_write_py_guid(const uint8_t* value) {
    return fn_conv_clr_guid_to_py_uuid(value);
}
PyObject* fn_write_py_char(uint16_t unit) {
    return fn_conv_clr_char_to_py_string(unit);
}

// ---------------------------------------------------------------- buffer

std::size_t fn_get_sizeof_py_byffer() {
    return sizeof(Py_buffer);
}

int32_t fn_create_py_byffer(Py_buffer* record) {
    *record = Py_buffer{};
    return 0;
}

int32_t fn_read_py_buffer_view(PyObject* object, Py_buffer* record, PyBytesArg* info) {
    return fn_read_py_buffer(object, record, info);
}

void fn_release_py_buffer(Py_buffer* record) {
    if (record->obj) PyBuffer_Release(record);
}

template <class F>
void* entry(F* f) {
    return reinterpret_cast<void*>(f);
}

void* const m_py_read_callbacks[] = {
    entry(PYSH_LOCKED(fn_read_py_string)),        entry(PYSH_LOCKED(fn_read_py_bool)),
    entry(PYSH_LOCKED(fn_read_py_vers_long)),     entry(PYSH_LOCKED(fn_read_py_double)),
    entry(PYSH_LOCKED(fn_read_py_decimal)),       entry(PYSH_LOCKED(fn_read_py_decimal_tuple)),
    entry(PYSH_LOCKED(fn_read_py_vers_datetime)), entry(PYSH_LOCKED(fn_read_py_vers_date)),
    entry(PYSH_LOCKED(fn_read_py_vers_time)),     entry(PYSH_LOCKED(fn_read_py_datetimedelta)),
    entry(PYSH_LOCKED(fn_read_py_guid)),
};

void* const m_py_write_callbacks[] = {
    entry(PYSH_LOCKED(fn_write_py_tpo)),           entry(PYSH_LOCKED(fn_write_py_bool)),
    entry(PYSH_LOCKED(fn_write_py_long)),          entry(PYSH_LOCKED(fn_write_py_ulong)),
    entry(PYSH_LOCKED(fn_write_py_longlong)),      entry(PYSH_LOCKED(fn_write_py_ulonglong)),
    entry(PYSH_LOCKED(fn_write_py_double)),        entry(PYSH_LOCKED(fn_write_py_decimal)),
    entry(PYSH_LOCKED(fn_write_py_date_time)),     entry(PYSH_LOCKED(fn_write_py_date_time_offset)),
    entry(PYSH_LOCKED(fn_write_py_datetimedelta)), entry(PYSH_LOCKED(fn_write_py_timezone)),
    entry(PYSH_LOCKED(fn_write_py_guid)),          entry(PYSH_LOCKED(fn_write_py_char)),
};

void* const m_py_buffer_callbacks[] = {
    entry(PYSH_LOCKED(fn_get_sizeof_py_byffer)),
    entry(PYSH_LOCKED(fn_create_py_byffer)),
    entry(PYSH_LOCKED(fn_read_py_buffer_view)),
    entry(PYSH_LOCKED(fn_release_py_buffer)),
};

void* const m_py_tpo_api_callbacks[] = {entry(PYSH_LOCKED(fn_try_write_py_tpo))};

}  // namespace

// The collection, sequence and raw-I/O tables.
extern void* const m_py_iter_callbacks[callback_tables::kIterEntries];
extern void* const m_py_ucol_callbacks[callback_tables::kCollectionEntries];
extern void* const m_py_olist_callbacks[callback_tables::kObjectListEntries];
extern void* const m_py_oseq_callbacks[callback_tables::kObjectSequenceEntries];
extern void* const m_py_rawio_callbacks[callback_tables::kRawIoEntries];

namespace {

void* const m_all_py_wrapper_callbacks[] = {
    const_cast<void**>(m_py_read_callbacks),   const_cast<void**>(m_py_write_callbacks),
    const_cast<void**>(m_py_buffer_callbacks), const_cast<void**>(m_py_tpo_api_callbacks),
    const_cast<void**>(m_py_iter_callbacks),   const_cast<void**>(m_py_ucol_callbacks),
    const_cast<void**>(m_py_olist_callbacks),  const_cast<void**>(m_py_oseq_callbacks),
    const_cast<void**>(m_py_rawio_callbacks),
};

static_assert(std::size(m_py_read_callbacks) == callback_tables::kReadEntries);
static_assert(std::size(m_py_write_callbacks) == callback_tables::kWriteEntries);
static_assert(std::size(m_py_buffer_callbacks) == callback_tables::kBufferEntries);
static_assert(std::size(m_py_tpo_api_callbacks) == callback_tables::kTypeObjectEntries);
static_assert(std::size(m_all_py_wrapper_callbacks) == callback_tables::kStaticTables);

}  // namespace

void* const* get_all_py_wrapper_callbacks() {
    return m_all_py_wrapper_callbacks;
}
