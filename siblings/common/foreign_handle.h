// Thin Python holders of foreign handles. A handle is an opaque pointer
// owned by the interop layer of the platform; its holder releases it through
// the exchange service and asks the object service for its text. Both are
// reached through the platform's wrapper library, which vemora.psd loads
// into the process before any handle exists; the two members are bound from
// it on first use.
#pragma once

#include "common/python_support.h"

namespace vemora::siblings {

struct HandleObject {
    PyObject_HEAD
    void* handle;  // owned; never null in a live holder
};

// A holder type: no Python constructor, str() is the object's own text,
// repr() "<name: text>"; base may be another holder type.
PyTypeObject handle_type(const char* name, const char* doc, PyTypeObject* base = nullptr);

// A new holder of the type that takes over the handle, None for a null
// handle; on failure the handle stays the caller's, to release. Raises
// RuntimeError when the handle could not be released later
// (the wrapper library is not loaded or lacks the release member).
PyObject* wrap_handle(PyTypeObject* type, void* handle);

// The values the holder's object was made with, as a new dict, which the
// platform's drawing service gives for the drawing objects it makes.
PyObject* object_state(PyObject* holder);

// Lends the handle of an instance of the type (a null handle for None) to
// a call; anything else raises TypeError "can't build <Name> value from".
int lend_handle(PyObject* object, PyTypeObject* type, void** handle);

// As lend_handle, but answers 0 without raising for anything that is not
// an instance of the type.
int transfer_handle(PyObject* object, PyTypeObject* type, void** handle);

// The capsule element forms of the three functions for one static type.
template <PyTypeObject& Type>
PyObject* handle_to_python(void* handle) {
    return wrap_handle(&Type, handle);
}

template <PyTypeObject& Type>
int python_to_handle(PyObject* object, void* handle) {
    return lend_handle(object, &Type, static_cast<void**>(handle));
}

template <PyTypeObject& Type>
int python_to_handle_transfer(PyObject* object, void** handle) {
    return transfer_handle(object, &Type, handle);
}

}  // namespace vemora::siblings
