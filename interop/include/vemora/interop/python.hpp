// The module's callback tables as the interop layer calls them: reading and
// writing Python values, driving Python lists, sequences, iterators and
// binary streams, and turning a failed callback into a .NET exception.
//
// Every function here runs on the thread that is inside a call from
// Python, with the interpreter lock held; the callbacks themselves keep no
// state.
#pragma once

#include "vemora/engine/error.hpp"
#include "vemora/interop/callbacks.hpp"
#include "vemora/interop/records.hpp"

#include <cstdint>
#include <string>

namespace vemora::interop {

// A Python error taken out of the interpreter as text (the formatted
// traceback) and thrown on as a .NET exception.
class PythonException : public engine::Exception {
public:
    using engine::Exception::Exception;
    const char* type_name() const noexcept override { return "Vemora.Drelon.Interop.PythonException"; }
};

// Entry `entry` of static table `table` as a function of type F; throws
// InvalidOperationException when the module handed over no such table.
template <class F>
F static_entry(int table, int entry) {
    void* const* tables = module_callbacks().static_tables;
    void* const* t = tables ? static_cast<void* const*>(tables[table]) : nullptr;
    void* f = t ? t[entry] : nullptr;
    if (!f) throw engine::InvalidOperationException("The module handed over no callback for this operation.");
    return reinterpret_cast<F>(f);
}

// The one-entry table at `position` of the per-element table, or null when
// the module has no reader there.
void* element_reader(int position);

// Takes the pending Python error out (through the module's catch-and-clear
// callback) and throws it as PythonException; an IndexError reported by
// its own code becomes IndexOutOfRangeException.
[[noreturn]] void throw_python_error(int code = callback_status::Failed);
// True when a Python error is pending (it is then thrown): for the
// callbacks whose answer cannot say that they failed.
void throw_if_python_error();

// One Python reference the interop layer keeps past a call: taken through
// the object-API table and dropped when the holder goes.
class PyKeep {
public:
    PyKeep() = default;
    explicit PyKeep(PyRef object) : object_(object) { py_incref(object_); }
    PyKeep(const PyKeep&) = delete;
    PyKeep& operator=(const PyKeep&) = delete;
    ~PyKeep() {
        if (object_) py_decref(object_);
    }
    PyRef get() const { return object_; }

private:
    PyRef object_ = nullptr;
};

// A new reference the interop layer got from a callback, released when
// the holder goes.
class PyOwned {
public:
    PyOwned() = default;
    explicit PyOwned(PyRef owned) : object_(owned) {}
    PyOwned(const PyOwned&) = delete;
    PyOwned& operator=(const PyOwned&) = delete;
    ~PyOwned() {
        if (object_) py_decref(object_);
    }
    PyRef get() const { return object_; }
    PyRef release() {
        PyRef o = object_;
        object_ = nullptr;
        return o;
    }

private:
    PyRef object_ = nullptr;
};

}  // namespace vemora::interop
