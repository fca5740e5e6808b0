// Interpreter helpers shared by the whole module.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <type_traits>

// The module entry point, exported whatever the interpreter's own macro
// does (before 3.9 it leaves visibility alone, and we build hidden).
#define VEMORA_PYINIT_FUNC extern "C" __attribute__((visibility("default"))) PyObject*

// A static type object with the interpreter's header for static objects;
// every other field is set by the type's setup code before it is readied.
inline PyTypeObject fn_static_type_base() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
#pragma GCC diagnostic pop
    return type;
}

// A module definition with the interpreter's header.
inline PyModuleDef fn_module_def(const char* name, PyMethodDef* methods) {
    return PyModuleDef{PyModuleDef_HEAD_INIT, name, nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr};
}

// Owns one reference; null-tolerant.
class PyShRef {
public:
    PyShRef() = default;
    explicit PyShRef(PyObject* owned) : p_(owned) {}
    PyShRef(const PyShRef&) = delete;
    PyShRef& operator=(const PyShRef&) = delete;
    PyShRef(PyShRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    PyShRef& operator=(PyShRef&& o) noexcept {
        if (this != &o) {
            Py_XDECREF(p_);
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    ~PyShRef() { Py_XDECREF(p_); }
    PyObject* get() const { return p_; }
    PyObject* release() {
        PyObject* p = p_;
        p_ = nullptr;
        return p;
    }
    void reset(PyObject* owned = nullptr) {
        Py_XDECREF(p_);
        p_ = owned;
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    PyObject* p_ = nullptr;
};

// The interpreter lock around a long .NET operation: a member marked
// blocking releases it for the time of the call, so other Python threads
// run meanwhile (one of them may interrupt the operation). Every callback
// .NET makes takes the lock back first, through PyShWithLock.
class PyShAllowThreads {
public:
    PyShAllowThreads() : state_(PyEval_SaveThread()) {}
    ~PyShAllowThreads() { PyEval_RestoreThread(state_); }
    PyShAllowThreads(const PyShAllowThreads&) = delete;
    PyShAllowThreads& operator=(const PyShAllowThreads&) = delete;

private:
    PyThreadState* state_;
};

// A callback entry that holds the interpreter lock while it runs: a no-op
// for a thread that holds it already, the lock taken back for one inside a
// blocking call (or for an engine thread).
template <auto F>
struct PyShWithLock;

template <class R, class... A, R (*F)(A...)>
struct PyShWithLock<F> {
    static R call(A... args) {
        PyGILState_STATE state = PyGILState_Ensure();
        if constexpr (std::is_void_v<R>) {
            F(args...);
            PyGILState_Release(state);
        } else {
            R result = F(args...);
            PyGILState_Release(state);
            return result;
        }
    }
};

#define PYSH_LOCKED(f) (&PyShWithLock<&f>::call)
