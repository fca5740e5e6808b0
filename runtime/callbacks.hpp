// Functions .NET calls into Python: errors, builders, the object API and
// the callback tables handed over at host start.
#pragma once

#include "convert.hpp"
#include "pysh.hpp"
#include "records.hpp"

// Error translation.
void on_clr_exception(PyObject* first, PyObject* second);
int32_t fn_catch_and_clear_py_error(PyObject** text, PyStringArg* view);
PyObject* fn_conv_clr_string_to_py_unraisable(const char16_t* data, int32_t count);

// Builders.
PyObject* fn_conv_clr_string_to_py_string(const char16_t* data, int32_t count);
PyObject* fn_conv_clr_string_to_py_string_value(const char16_t* data, int64_t count);
PyObject* fn_conv_clr_bytes_to_py_bytes(const uint8_t* data, int32_t count);
void* fn_create_u16_buffer(const char16_t* data, int32_t count);
PyObject* fn_conv_clr_char_to_py_string(uint16_t unit);

// Object API.
PyObject* fn_get_py_none();
void fn_xinc_ref(PyObject* object);
void fn_xdec_ref(PyObject* object);
extern void* const m_py_obj_api_callbacks[3];

// The per-element generic tables.
void* const* get_all_pygn_generic_callbacks();
