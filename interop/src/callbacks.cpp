#include "vemora/interop/callbacks.hpp"

#include "vemora/interop/text.hpp"

namespace vemora::interop {

ModuleCallbacks& module_callbacks() {
    static ModuleCallbacks callbacks;
    return callbacks;
}

namespace {

template <class F>
F api_entry(int index) {
    void* const* table = module_callbacks().object_api;
    return table ? reinterpret_cast<F>(table[index]) : nullptr;
}

}  // namespace

PyRef py_none() {
    auto fn = api_entry<PyRef (*)()>(0);
    return fn ? fn() : nullptr;
}

void py_incref(PyRef object) {
    if (auto fn = api_entry<void (*)(PyRef)>(1)) fn(object);
}

void py_decref(PyRef object) {
    if (auto fn = api_entry<void (*)(PyRef)>(2)) fn(object);
}

PyRef make_py_str(std::u16string_view text) {
    auto build = module_callbacks().str_builder;
    return build ? build(text.data(), static_cast<std::int32_t>(text.size())) : nullptr;
}

PyRef make_py_str_utf8(std::string_view text) {
    return make_py_str(utf8_to_utf16(text));
}

}  // namespace vemora::interop
