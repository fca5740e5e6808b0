// The registry from .NET full type names and run-time type identities to
// the registered Python wrapper types.
#pragma once

#include "pysh.hpp"

#include <mutex>
#include <string>
#include <unordered_map>

class PyWrpTypesMap {
public:
    static PyWrpTypesMap& get_instance();

    void add(const std::u16string& name, PyTypeObject* type);
    bool find(const std::u16string& name, PyTypeObject*& type) const;
    // The strict identity cache: only successful lookups.
    bool find(int64_t identity, PyTypeObject*& type);
    void add(int64_t identity, PyTypeObject* type);
    // The weak identity cache: lookups and remembered misses (null type).
    bool find_weak(int64_t identity, PyTypeObject*& type);
    void add_weak(int64_t identity, PyTypeObject* type);
    void reserve(std::size_t count);

private:
    PyWrpTypesMap();

    std::unordered_map<std::u16string, PyTypeObject*> names_;
    std::unordered_map<int64_t, PyTypeObject*> strict_;
    std::unordered_map<int64_t, PyTypeObject*> weak_;
    std::mutex strict_mutex_;
    std::mutex weak_mutex_;
};

// The registered type of a handle's run-time class (strict lookup), or null.
PyTypeObject* get_py_type_object_by_obj(void* handle, int64_t identity);
// The registered type, or null remembered as a miss (weak lookup).
PyTypeObject* fn_weak_type_lookup(void* handle, int64_t identity);
