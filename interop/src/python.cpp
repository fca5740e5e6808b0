#include "vemora/interop/python.hpp"

#include "vemora/interop/text.hpp"

#include <optional>
#include <string>

namespace vemora::interop {

void* element_reader(int position) {
    void* const* tables = module_callbacks().generic_tables;
    if (!tables || position < 0 || position >= 2 * tables::kElementKinds) return nullptr;
    return tables[position];
}

namespace {

// The pending Python error as text, or nullopt when none is pending.
std::optional<std::string> take_python_error() {
    auto catch_and_clear = module_callbacks().catch_and_clear;
    if (!catch_and_clear) return std::string("a Python callback failed (no error callback is registered)");
    PyRef text = nullptr;
    PyStringArg view{-1, 0, nullptr};
    if (catch_and_clear(&text, &view) != 0) return std::nullopt;
    PyOwned owned(text);
    return view.length < 0 ? std::string() : string_arg_to_utf8(view);
}

}  // namespace

void throw_python_error(int code) {
    std::optional<std::string> text = take_python_error();
    std::string message = text ? *text : "A Python callback failed without reporting an error.";
    if (code == callback_status::IndexError) throw engine::IndexOutOfRangeException(message);
    throw PythonException(message);
}

void throw_if_python_error() {
    if (std::optional<std::string> text = take_python_error()) throw PythonException(*text);
}

}  // namespace vemora::interop
