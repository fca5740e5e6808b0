#include "common/foreign_handle.h"

#include <cstdint>
#include <dlfcn.h>

namespace vemora::siblings {
namespace {

constexpr const char* kWrapperLibraries[] = {"libvemora.clrbridge.so", "libvemora.clrbridge.debug.so"};
constexpr char kAssembly[] = "Pontexa.Vemora.PSD";

using CreateDelegate = int32_t (*)(const char* assembly, const char* type_key, const char* member_key,
                                   void** delegate);
using FreeInstance = void (*)(void* handle);
using ToStringOfObj = int32_t (*)(void* handle, PyObject** text);

struct Member {
    const char* type_key;
    const char* member_key;
};

constexpr Member kFreeInstance{"Vemora.Drelon.Interop.ExchangeHost", "FreeInstance"};
constexpr Member kToStringOfObj{"Vemora.Drelon.Interop.ObjectHost", "ToStringOfObj"};
constexpr Member kGetStateOfObj{"Vemora.Sketra.Interop.DrawingHost", "GetStateOfObj"};

// The binder of the wrapper library when the library is loaded; never loads it.
CreateDelegate find_create_delegate() {
    for (const char* library : kWrapperLibraries) {
        if (void* loaded = dlopen(library, RTLD_NOW | RTLD_NOLOAD)) {
            if (void* symbol = dlsym(loaded, "coreclr_wrap_create_delegate")) {
                return reinterpret_cast<CreateDelegate>(symbol);
            }
        }
    }
    return nullptr;
}

void* bind(const Member& member) {
    CreateDelegate create_delegate = find_create_delegate();
    if (!create_delegate) {
        PyErr_Format(PyExc_RuntimeError,
                     "cannot bind '%s.%s': the wrapper library %s is not loaded in this process "
                     "(import vemora.psd first)",
                     member.type_key, member.member_key, kWrapperLibraries[0]);
        return nullptr;
    }
    void* delegate = nullptr;
    const int32_t error = create_delegate(kAssembly, member.type_key, member.member_key, &delegate);
    if (error != 0 || !delegate) {
        PyErr_Format(PyExc_RuntimeError,
                     "While initializing the host for the '%s (Assembly=%s)' type, an error occurred - "
                     "Method '%s' not found (error=%d)",
                     member.type_key, kAssembly, member.member_key, static_cast<int>(error));
        return nullptr;
    }
    return delegate;
}

// A member bound on first use and kept for the life of the process, as the
// platform's delegates are. A failed binding is tried again next time: the
// wrapper library may have been loaded since.
template <class Function>
class LazyDelegate {
public:
    explicit constexpr LazyDelegate(const Member& member) : member_(member) {}

    Function get() {
        if (!function_) {
            function_ = reinterpret_cast<Function>(bind(member_));
        }
        return function_;
    }

private:
    const Member& member_;
    Function function_ = nullptr;
};

LazyDelegate<FreeInstance> free_instance{kFreeInstance};
LazyDelegate<ToStringOfObj> to_string_of_obj{kToStringOfObj};
LazyDelegate<ToStringOfObj> get_state_of_obj{kGetStateOfObj};

HandleObject* as_holder(PyObject* self) { return reinterpret_cast<HandleObject*>(self); }

void holder_dealloc(PyObject* self) {
    {
        ErrorStash stash;
        // Bound when the holder was made, so this cannot fail to bind.
        free_instance.get()(as_holder(self)->handle);
        if (PyErr_Occurred()) {
            // The holder itself is half gone: name its type instead.
            PyErr_WriteUnraisable(reinterpret_cast<PyObject*>(Py_TYPE(self)));
        }
    }
    Py_TYPE(self)->tp_free(self);
}

// The str a text member of a platform service gives for the holder's
// object: "the <service> gave no <what> for a <type> object" when it gives
// none, TypeError when it gives anything but a str.
PyObject* service_text(ToStringOfObj member, PyObject* self, const char* service, const char* what) {
    if (!member) {
        return nullptr;
    }
    PyObject* text = nullptr;
    if (member(as_holder(self)->handle, &text) != 1 || !text) {
        if (!PyErr_Occurred()) {
            PyErr_Format(PyExc_RuntimeError, "the %s gave no %s for a %s object", service, what,
                         Py_TYPE(self)->tp_name);
        }
        return nullptr;
    }
    if (!PyUnicode_Check(text)) {
        PyErr_Format(PyExc_TypeError, "the %s gave a %s object as the %s of a %s object", service,
                     Py_TYPE(text)->tp_name, what, Py_TYPE(self)->tp_name);
        Py_DECREF(text);
        return nullptr;
    }
    return text;
}

PyObject* holder_str(PyObject* self) { return service_text(to_string_of_obj.get(), self, "object service", "text"); }

// The object's own text where the object service gives one; a repr that
// raises would break every traceback that shows the holder.
PyObject* holder_repr(PyObject* self) {
    PyRef text{holder_str(self)};
    if (!text) {
        PyErr_Clear();
        return PyUnicode_FromFormat("<%s object at %p>", Py_TYPE(self)->tp_name, static_cast<void*>(self));
    }
    return PyUnicode_FromFormat("<%s: %U>", Py_TYPE(self)->tp_name, text.get());
}

}  // namespace

PyTypeObject handle_type(const char* name, const char* doc, PyTypeObject* base) {
    PyTypeObject type = static_type(name, sizeof(HandleObject), doc);
    type.tp_base = base;
    type.tp_dealloc = holder_dealloc;
    type.tp_repr = holder_repr;
    type.tp_str = holder_str;
    return type;
}

PyObject* object_state(PyObject* holder) {
    PyRef text{service_text(get_state_of_obj.get(), holder, "drawing service", "state")};
    if (!text) {
        return nullptr;
    }
    // The state is a literal of plain values: nothing in it is evaluated.
    PyRef ast{PyImport_ImportModule("ast")};
    if (!ast) {
        return nullptr;
    }
    PyRef state{PyObject_CallMethod(ast.get(), "literal_eval", "O", text.get())};
    if (state && !PyDict_Check(state.get())) {
        PyErr_Format(PyExc_TypeError, "the drawing service gave a %s object as the state of a %s object",
                     Py_TYPE(state.get())->tp_name, Py_TYPE(holder)->tp_name);
        return nullptr;
    }
    return state.release();
}

PyObject* wrap_handle(PyTypeObject* type, void* handle) {
    if (!handle) {
        Py_RETURN_NONE;
    }
    FreeInstance release = free_instance.get();
    if (!release) {
        return nullptr;
    }
    HandleObject* holder = PyObject_New(HandleObject, type);
    if (!holder) {
        return nullptr;  // the handle stays the caller's
    }
    holder->handle = handle;
    return reinterpret_cast<PyObject*>(holder);
}

int lend_handle(PyObject* object, PyTypeObject* type, void** handle) {
    if (object == Py_None) {
        *handle = nullptr;
        return 1;
    }
    if (transfer_handle(object, type, handle)) {
        return 1;
    }
    PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", short_name(type), Py_TYPE(object)->tp_name);
    return 0;
}

int transfer_handle(PyObject* object, PyTypeObject* type, void** handle) {
    if (!PyObject_TypeCheck(object, type)) {
        return 0;
    }
    *handle = as_holder(object)->handle;
    return 1;
}

}  // namespace vemora::siblings
