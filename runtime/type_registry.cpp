#include "type_registry.hpp"

#include "markers.hpp"
#include "services.hpp"
#include "wrapper.hpp"

#include <memory>

PyWrpTypesMap& PyWrpTypesMap::get_instance() {
    static PyWrpTypesMap instance;
    return instance;
}

PyWrpTypesMap::PyWrpTypesMap() : names_(10) { names_.max_load_factor(1.0f); }

void PyWrpTypesMap::add(const std::u16string& name, PyTypeObject* type) { names_[name] = type; }

bool PyWrpTypesMap::find(const std::u16string& name, PyTypeObject*& type) const {
    auto it = names_.find(name);
    if (it == names_.end()) return false;
    type = it->second;
    return true;
}

void PyWrpTypesMap::reserve(std::size_t count) {
    names_.reserve(count);
    strict_.reserve(count);
}

bool PyWrpTypesMap::IdentityCache::find(int64_t identity, PyTypeObject*& type) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(identity);
    if (it == map_.end()) return false;
    type = it->second;
    return true;
}

void PyWrpTypesMap::IdentityCache::add(int64_t identity, PyTypeObject* type) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_[identity] = type;
}

void PyWrpTypesMap::IdentityCache::reserve(std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_.reserve(count);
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

PyObject* fn_write_py_tpo(void* handle, int64_t identity) {
    PyTypeObject* type = get_py_type_object_by_obj(handle, identity);
    if (!type) {
        ExchangeHost::get_instance().free_instance(handle);
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "unknown wrapper type");
        return nullptr;
    }
    return fn_py_clr_type_generic_new(handle, type);
}

int32_t fn_try_write_py_tpo(void* handle, int64_t identity, PyObject** out) {
    PyTypeObject* type = get_py_type_object_by_obj(handle, identity);
    if (!type) {
        ExchangeHost::get_instance().free_instance(handle);
        return 0;
    }
    *out = fn_py_clr_type_generic_new(handle, type);
    return *out ? 1 : -1;
}

PyObject* fn_conv_clr_absobj_to_py_absobj(const PyCollectionArg& arg, PyTypeObject* declared) {
    if (!arg.value) Py_RETURN_NONE;
    if (arg.kind == result_kinds::PythonObject) {
        PyObject* object = static_cast<PyObject*>(arg.value);
        Py_INCREF(object);
        return object;
    }
    PyTypeObject* found = fn_weak_type_lookup(arg.value, arg.type_identity);
    return fn_py_clr_type_generic_new(arg.value, found ? found : declared);
}

PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(const PyCollectionArg& arg, PyTypeObject* declared) {
    if (!arg.value || arg.kind == result_kinds::PythonObject) return fn_conv_clr_absobj_to_py_absobj(arg, declared);
    return fn_conv_clr_ifcimpl_to_py_ifcimpl(PyObjectOutArg{arg.value, arg.type_identity}, declared);
}

PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl(const PyObjectOutArg& arg, PyTypeObject* declared) {
    if (!arg.handle) Py_RETURN_NONE;
    PyTypeObject* found = fn_weak_type_lookup(arg.handle, arg.type_identity);
    PyTypeObject* type = found && fn_contains_implicit_ifc_markattr(found, declared) ? found : declared;
    return fn_py_clr_type_generic_new(arg.handle, type);
}
