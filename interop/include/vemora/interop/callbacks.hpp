// The module's callbacks, as handed over at host start. The interop layer
// keeps them exactly as given and calls them only on the thread that is
// inside a call from Python.
#pragma once

#include "vemora/interop/records.hpp"

#include <cstdint>
#include <string_view>

namespace vemora::interop {

struct ModuleCallbacks {
    void (*exception)(PyRef type_name, PyRef message) = nullptr;  // takes both references
    std::int32_t (*catch_and_clear)(PyRef* text, PyStringArg* view) = nullptr;
    void* (*u16_builder)(const char16_t* data, std::int32_t count) = nullptr;  // new std::u16string
    PyRef (*str_builder)(const char16_t* data, std::int32_t count) = nullptr;
    PyRef (*unraisable_str_builder)(const char16_t* data, std::int32_t count) = nullptr;
    PyRef (*bytes_builder)(const std::uint8_t* data, std::int32_t count) = nullptr;
    void* const* object_api = nullptr;      // None, incref, decref
    void* const* static_tables = nullptr;   // nine tables
    void* const* generic_tables = nullptr;  // one table per element kind
    bool services_ready = false;
};

ModuleCallbacks& module_callbacks();

// Object-API table: entries 0..2.
PyRef py_none();
void py_incref(PyRef object);
void py_decref(PyRef object);

// A Python str made from UTF-16 or UTF-8 text, or null with a Python error
// pending (the caller then reports a failure of its own).
PyRef make_py_str(std::u16string_view text);
PyRef make_py_str_utf8(std::string_view text);

}  // namespace vemora::interop
