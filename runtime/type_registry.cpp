#include "type_registry.hpp"

#include "services.hpp"

#include <memory>

PyWrpTypesMap& PyWrpTypesMap::get_instance() {
    static PyWrpTypesMap instance;
    return instance;
}

PyWrpTypesMap::PyWrpTypesMap() : names_(10), strict_(10), weak_(10) {
    names_.max_load_factor(1.0f);
}

void PyWrpTypesMap::add(const std::u16string& name, PyTypeObject* type) {
    names_[name] = type;
}

bool PyWrpTypesMap::find(const std::u16string& name, PyTypeObject*& type) const {
    auto it = names_.find(name);
    if (it == names_.end()) return false;
    type = it->second;
    return true;
}

bool PyWrpTypesMap::find(int64_t identity, PyTypeObject*& type) {
    std::lock_guard<std::mutex> lock(strict_mutex_);
    auto it = strict_.find(identity);
    if (it == strict_.end()) return false;
    type = it->second;
    return true;
}

void PyWrpTypesMap::add(int64_t identity, PyTypeObject* type) {
    std::lock_guard<std::mutex> lock(strict_mutex_);
    strict_[identity] = type;
}

bool PyWrpTypesMap::find_weak(int64_t identity, PyTypeObject*& type) {
    std::lock_guard<std::mutex> lock(weak_mutex_);
    auto it = weak_.find(identity);
    if (it == weak_.end()) return false;
    type = it->second;
    return true;
}

void PyWrpTypesMap::add_weak(int64_t identity, PyTypeObject* type) {
    std::lock_guard<std::mutex> lock(weak_mutex_);
    weak_[identity] = type;
}

void PyWrpTypesMap::reserve(std::size_t count) {
    names_.reserve(count);
    std::lock_guard<std::mutex> lock(strict_mutex_);
    strict_.reserve(count);
}

namespace {

// The registered type of the handle's run-time name, or null.
PyTypeObject* lookup_by_name(PyWrpTypesMap& map, void* handle) {
    std::unique_ptr<std::u16string> name(ExchangeHost::get_instance().get_type_name(handle));
    PyTypeObject* type = nullptr;
    if (name && map.find(*name, type)) return type;
    return nullptr;
}

}  // namespace

PyTypeObject* get_py_type_object_by_obj(void* handle, int64_t identity) {
    PyWrpTypesMap& map = PyWrpTypesMap::get_instance();
    PyTypeObject* type = nullptr;
    if (map.find(identity, type)) return type;
    type = lookup_by_name(map, handle);
    if (type) map.add(identity, type);
    return type;
}

PyTypeObject* fn_weak_type_lookup(void* handle, int64_t identity) {
    PyWrpTypesMap& map = PyWrpTypesMap::get_instance();
    PyTypeObject* type = nullptr;
    if (map.find_weak(identity, type)) return type;
    type = lookup_by_name(map, handle);
    map.add_weak(identity, type);
    return type;
}
