// The registry from .NET full type names and run-time type identities to
// the registered Python wrapper types.
#pragma once

#include "pysh.hpp"
#include "records.hpp"

#include <mutex>
#include <string>
#include <unordered_map>

class PyWrpTypesMap {
public:
    static PyWrpTypesMap& get_instance();

    void add(const std::u16string& name, PyTypeObject* type);
    bool find(const std::u16string& name, PyTypeObject*& type) const;
    // The strict identity cache: only successful lookups.
    bool find(int64_t identity, PyTypeObject*& type) { return strict_.find(identity, type); }
    void add(int64_t identity, PyTypeObject* type) { strict_.add(identity, type); }
    // The weak identity cache: lookups and remembered misses (null type).
    bool find_weak(int64_t identity, PyTypeObject*& type) { return weak_.find(identity, type); }
    void add_weak(int64_t identity, PyTypeObject* type) { weak_.add(identity, type); }
    void reserve(std::size_t count);

private:
    PyWrpTypesMap();

    // An identity cache; each call takes its own mutex.
    class IdentityCache {
    public:
        IdentityCache() : map_(10) {}
        bool find(int64_t identity, PyTypeObject*& type);
        void add(int64_t identity, PyTypeObject* type);
        void reserve(std::size_t count);

    private:
        std::unordered_map<int64_t, PyTypeObject*> map_;
        std::mutex mutex_;
    };

    std::unordered_map<std::u16string, PyTypeObject*> names_;
    IdentityCache strict_;
    IdentityCache weak_;
};

// The registered type of a handle's run-time class (strict lookup), or null.
PyTypeObject* get_py_type_object_by_obj(void* handle, int64_t identity);
// The registered type, or null remembered as a miss (weak lookup).
PyTypeObject* fn_weak_type_lookup(void* handle, int64_t identity);

// Entry 1 of the write table: a wrapper of the handle's registered type.
PyObject* fn_write_py_tpo(void* handle, int64_t identity);
// The type-object table: 1 with *out set, 0 when no type is registered,
// -1 with *out null and an error pending.
int32_t fn_try_write_py_tpo(void* handle, int64_t identity, PyObject** out);

PyObject* fn_conv_clr_absobj_to_py_absobj(const PyCollectionArg& arg, PyTypeObject* declared);
PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl(const PyObjectOutArg& arg, PyTypeObject* declared);
// An interface-typed collection result that a Python object handed to .NET
// may also satisfy (kind 2: that object itself).
PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(const PyCollectionArg& arg, PyTypeObject* declared);
