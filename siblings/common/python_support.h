// Small pieces every sibling module is made of: owned references, static
// type objects, module attributes and capsules. Builds against the C API of
// CPython 3.6 to 3.12 alike.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vemora/siblings/capsules.h"

// Module entry points must stay visible although everything else is hidden;
// before 3.9 PyMODINIT_FUNC does not say so itself.
#define VEMORA_SIBLING_INIT(leaf) \
    extern "C" __attribute__((visibility("default"))) PyObject* PyInit_##leaf(void)

namespace vemora::siblings {

// One owned reference, released when it goes out of scope.
class PyRef {
public:
    PyRef() = default;
    explicit PyRef(PyObject* owned) : object_(owned) {}
    PyRef(const PyRef&) = delete;
    PyRef& operator=(const PyRef&) = delete;
    PyRef(PyRef&& other) noexcept : object_(other.release()) {}
    PyRef& operator=(PyRef&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~PyRef() { Py_XDECREF(object_); }

    PyObject* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    PyObject* release() {
        PyObject* object = object_;
        object_ = nullptr;
        return object;
    }
    void reset(PyObject* owned = nullptr) {
        PyObject* old = object_;
        object_ = owned;
        Py_XDECREF(old);
    }

private:
    PyObject* object_ = nullptr;
};

// Keeps a pending Python error aside for the scope's lifetime, so that code
// running in a deallocator cannot clobber or be confused by it.
class ErrorStash {
public:
    ErrorStash() { PyErr_Fetch(&type_, &value_, &traceback_); }
    ErrorStash(const ErrorStash&) = delete;
    ErrorStash& operator=(const ErrorStash&) = delete;
    ~ErrorStash() { PyErr_Restore(type_, value_, traceback_); }

private:
    PyObject* type_ = nullptr;
    PyObject* value_ = nullptr;
    PyObject* traceback_ = nullptr;
};

// The definition of a single-phase module of the family (no module state).
constexpr PyModuleDef module_definition(const char* name, const char* doc) {
    return {PyModuleDef_HEAD_INIT, name, doc, -1, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// A static type object with its header, name, size, default flags and doc
// set and every slot empty; the caller fills the slots before readying it.
PyTypeObject static_type(const char* name, Py_ssize_t basicsize, const char* doc);

// The last part of a dotted type name ("Matrix" for
// "vemora.sketra.drawing2d.Matrix").
const char* short_name(PyTypeObject* type);

// Stores a new reference in the module under the name; the reference is
// consumed whether or not the store succeeds. 0, or -1 with an error set.
int add_object(PyObject* module, const char* name, PyObject* owned);

// Readies the type and stores it in the module under its short name.
int add_type(PyObject* module, PyTypeObject* type);

// Stores a capsule over the table in the module under the last part of the
// capsule's name, which is its full import path and must be a literal.
int add_capsule(PyObject* module, const char* capsule_name, const VemoraCapsuleSlot* table);

// One capsule element; naming the element's type makes the compiler check
// the function against it.
// A type and its converter capsule, stored in modules[module].
struct TypeExport {
    int module;
    PyTypeObject* type;
    const char* capsule_name;
    const VemoraCapsuleSlot* table;
};

// Adds every type and its capsule to its module. 0, or -1 with an error set.
int add_exports(PyObject* const* modules, const TypeExport* exports, size_t count);

template <size_t Count>
int add_exports(PyObject* const* modules, const TypeExport (&exports)[Count]) {
    return add_exports(modules, exports, Count);
}

template <class Element>
VemoraCapsuleSlot capsule_slot(Element function) {
    return reinterpret_cast<VemoraCapsuleSlot>(function);
}

// One attribute of a type's getset table (the name and doc fields are not
// const before 3.7).
constexpr PyGetSetDef getset_entry(const char* name, getter get, setter set = nullptr, const char* doc = nullptr,
                                   void* closure = nullptr) {
    return {const_cast<char*>(name), get, set, const_cast<char*>(doc), closure};
}

inline constexpr PyGetSetDef kGetSetEnd{nullptr, nullptr, nullptr, nullptr, nullptr};

// A method-table function of any of the calling conventions; the detour
// through void (*)(void) is the documented way to say the cast is meant.
template <class Function>
PyCFunction as_cfunction(Function function) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(function));
}

// Rich comparison result for == and != from an equality answer; any other
// operator is not supported.
PyObject* equality_result(int op, bool equal);

}  // namespace vemora::siblings
