/*
 * Builds Python descriptors around C method and getter definitions, and the callable method
 * objects that those descriptors hand out. The PyShDescr_New functions store the owner type and a
 * borrowed definition. On attribute lookup the interpreter runs the descriptor's get function,
 * which returns a prepared method object, creates a new one bound to the instance, or runs the
 * getter of a static field. PyShCMethod_New picks the call path from the method flags and from
 * whether a self is present, so method_call can jump straight to the right argument checks. The
 * type objects are filled and readied on first use.
 */
#include "descriptors.hpp"

#include <structmember.h>
#include <cstdint>

PyTypeObject wrpPy_tyds_FFFFFFFF_MethodObjectType = fn_static_type_base();
PyTypeObject wrpPy_tyds_FFFFFFFF_StaticMethodDescrType = fn_static_type_base();
PyTypeObject wrpPy_tyds_FFFFFFFF_InstanceMethodDescrType = fn_static_type_base();
PyTypeObject wrpPy_tyds_FFFFFFFF_MixMethodDescrType = fn_static_type_base();
PyTypeObject wrpPy_tyds_FFFFFFFF_FieldDescrType = fn_static_type_base();

namespace {

using CallFn = PyObject* (*)(PyObject* method, PyObject* args, PyObject* kwargs);

// definition is a plain pointer that is never released here, so the table entry has to outlive
// every method object made from it. call is chosen once, in PyShCMethod_New, and must match self:
// the linked paths use the stored self, the unbound ones take it from the arguments.
struct PyShCMethodObject {
    PyObject_HEAD PyMethodDef* definition;
    PyObject* self;  // owned; null for unbound and static methods
    PyObject* weakreflist;
    PyTypeObject* owner;  // owned
    CallFn call;
};

// owner and method are owned and released by descr_dealloc; definition is not.
struct PyShStaticMethodDescrObject {
    PyObject_HEAD PyTypeObject* owner;
    PyMethodDef* definition;
    PyObject* method;  // prepared method object
};

struct PyShInstanceMethodDescrObject {
    PyObject_HEAD PyTypeObject* owner;
    PyMethodDef* definition;
};

struct PyShMixMethodDescrObject {
    PyObject_HEAD PyTypeObject* owner;
    PyObject* class_method;  // prepared from the class definition
    PyMethodDef* instance_definition;
};

struct PyShFieldDescrObject {
    PyObject_HEAD PyTypeObject* owner;
    PyGetSetDef* definition;
};

// Unchecked: it works because every struct above begins with PyObject_HEAD, and callers must pass
// an object of the matching type.
template <class T>
T* as(PyObject* o) {
    return reinterpret_cast<T*>(o);
}
PyObject* obj(void* p) {
    return static_cast<PyObject*>(p);
}

// ------------------------------------------------------------- call paths

bool refuse_keywords(PyMethodDef* def, PyObject* kwargs) {
    if (kwargs && PyDict_Check(kwargs) && PyDict_Size(kwargs) != 0) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", def->ml_name);
        return true;
    }
    return false;
}

// The varargs paths come here with neither flag set, so ml_meth is called with self, the tuple and
// the keyword dictionary, which may be null; a definition used this way needs a three-argument
// function. The cast goes through void (*)(void) because the two function types differ.
PyObject* call_function(PyMethodDef* def, PyObject* self, PyObject* args, PyObject* kwargs) {
    if (def->ml_flags & (METH_NOARGS | METH_O)) return def->ml_meth(self, args);
    return reinterpret_cast<PyCFunctionWithKeywords>(reinterpret_cast<void (*)(void)>(def->ml_meth))(self, args,
                                                                                                     kwargs);
}

PyObject* linked_noargs(PyObject* m, PyObject* args, PyObject* kwargs) {
    auto* me = as<PyShCMethodObject>(m);
    Py_ssize_t n = PyTuple_GET_SIZE(args);
    if (n != 0) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no arguments (%zd given)", me->definition->ml_name, n);
        return nullptr;
    }
    if (refuse_keywords(me->definition, kwargs)) return nullptr;
    // self is null for a static method, and the C function must expect that.
    return me->definition->ml_meth(me->self, nullptr);
}

PyObject* linked_one(PyObject* m, PyObject* args, PyObject* kwargs) {
    auto* me = as<PyShCMethodObject>(m);
    Py_ssize_t n = PyTuple_GET_SIZE(args);
    if (n != 1) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", me->definition->ml_name, n);
        return nullptr;
    }
    if (refuse_keywords(me->definition, kwargs)) return nullptr;
    return me->definition->ml_meth(me->self, PyTuple_GET_ITEM(args, 0));
}

PyObject* linked_varargs(PyObject* m, PyObject* args, PyObject* kwargs) {
    auto* me = as<PyShCMethodObject>(m);
    return call_function(me->definition, me->self, args, kwargs);
}

bool check_instance(PyMethodDef* def, PyTypeObject* owner, PyObject* object) {
    // Guards the C function, which receives self as a bare pointer: without this test, a call such
    // as T.m(5) would hand it an int.
    if (Py_TYPE(object) == owner || PyType_IsSubtype(Py_TYPE(object), owner)) return true;
    PyErr_Format(PyExc_TypeError, "descriptor '%s' for '%.100s' objects doesn't apply to a '%.100s' object",
                 def->ml_name, owner->tp_name, Py_TYPE(object)->tp_name);
    return false;
}

// The first positional argument of an unbound call, checked; null on error.
PyObject* unbound_self(PyShCMethodObject* me, PyObject* args) {
    // The length test must precede PyTuple_GET_ITEM, which has no bounds check. The result is
    // borrowed from args, which has to stay alive for the length of the call.
    if (PyTuple_GET_SIZE(args) < 1) {
        PyErr_Format(PyExc_TypeError, "unbound method %.200s() needs a 'self' argument", me->definition->ml_name);
        return nullptr;
    }
    PyObject* self = PyTuple_GET_ITEM(args, 0);
    return check_instance(me->definition, me->owner, self) ? self : nullptr;
}

PyObject* unbound_noargs(PyObject* m, PyObject* args, PyObject* kwargs) {
    auto* me = as<PyShCMethodObject>(m);
    PyObject* self = unbound_self(me, args);
    if (!self) return nullptr;
    Py_ssize_t n = PyTuple_GET_SIZE(args);
    // self counts in n but not in the message: T.m(x, 5) has n = 2 and reports 1 given.
    if (n != 1) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes no arguments (%zd given)", me->definition->ml_name, n - 1);
        return nullptr;
    }
    if (refuse_keywords(me->definition, kwargs)) return nullptr;
    return me->definition->ml_meth(self, nullptr);
}

PyObject* unbound_one(PyObject* m, PyObject* args, PyObject* kwargs) {
    auto* me = as<PyShCMethodObject>(m);
    PyObject* self = unbound_self(me, args);
    if (!self) return nullptr;
    Py_ssize_t n = PyTuple_GET_SIZE(args);
    if (n != 2) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", me->definition->ml_name,
                     n - 1);
        return nullptr;
    }
    if (refuse_keywords(me->definition, kwargs)) return nullptr;
    return me->definition->ml_meth(self, PyTuple_GET_ITEM(args, 1));
}

PyObject* unbound_varargs(PyObject* m, PyObject* args, PyObject* kwargs) {
    auto* me = as<PyShCMethodObject>(m);
    PyObject* self = unbound_self(me, args);
    if (!self) return nullptr;
    // The C function must not see self twice: (x, 1, 2) becomes self = x and rest = (1, 2).
    PyShRef rest(PyTuple_GetSlice(args, 1, PyTuple_GET_SIZE(args)));
    if (!rest) return nullptr;
    return call_function(me->definition, self, rest.get(), kwargs);
}

// ---------------------------------------------------------- method object

PyObject* method_call(PyObject* m, PyObject* args, PyObject* kwargs) {
    return as<PyShCMethodObject>(m)->call(m, args, kwargs);
}

void method_dealloc(PyObject* m) {
    auto* me = as<PyShCMethodObject>(m);
    // Untracked first, so that a collection started by the releases below cannot visit a
    // half-destroyed object. Weak references are cleared while the fields are still intact.
    PyObject_GC_UnTrack(m);
    if (me->weakreflist) PyObject_ClearWeakRefs(m);
    Py_XDECREF(me->owner);
    Py_XDECREF(me->self);
    PyObject_GC_Del(m);
}

int method_traverse(PyObject* m, visitproc visit, void* arg) {
    auto* me = as<PyShCMethodObject>(m);
    Py_VISIT(me->owner);
    Py_VISIT(me->self);
    return 0;
}

PyObject* method_repr(PyObject* m) {
    auto* me = as<PyShCMethodObject>(m);
    if (me->self)
        return PyUnicode_FromFormat("<extension method %s of %s object at %p>", me->definition->ml_name,
                                    Py_TYPE(me->self)->tp_name, me->self);
    return PyUnicode_FromFormat("<extension method %s of %s objects>", me->definition->ml_name, me->owner->tp_name);
}

// Object addresses are aligned, so their low four bits tend to be zero; the rotation moves them to
// the top, turning 0x1230 into 0x123. -1 is reserved for errors in tp_hash and becomes -2.
Py_hash_t rotated_hash(const void* p) {
    auto v = reinterpret_cast<uint64_t>(p);
    Py_hash_t h = static_cast<Py_hash_t>((v >> 4) | (v << 60));
    return h == -1 ? -2 : h;
}

Py_hash_t method_hash(PyObject* m) {
    auto* me = as<PyShCMethodObject>(m);
    Py_hash_t h = rotated_hash(me->self) ^ rotated_hash(reinterpret_cast<const void*>(me->definition->ml_meth));
    // The XOR can yield -1 from two valid hashes, for example 1 ^ -2, hence the second test. A
    // null self hashes to 0 and leaves the hash of the function.
    return h == -1 ? -2 : h;
}

PyObject* method_richcompare(PyObject* a, PyObject* b, int op) {
    if ((op != Py_EQ && op != Py_NE) || Py_TYPE(a) != &wrpPy_tyds_FFFFFFFF_MethodObjectType ||
        Py_TYPE(b) != &wrpPy_tyds_FFFFFFFF_MethodObjectType)
        Py_RETURN_NOTIMPLEMENTED;
    auto* ma = as<PyShCMethodObject>(a);
    auto* mb = as<PyShCMethodObject>(b);
    // Each lookup on an instance creates a new method object, so x.m == x.m has to compare self by
    // identity and the C function, the same two values that method_hash uses; equal objects thus
    // hash alike.
    bool equal = ma->self == mb->self && ma->definition->ml_meth == mb->definition->ml_meth;
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

PyObject* doc_of(const char* doc) {
    if (doc && *doc) return PyUnicode_FromString(doc);
    Py_RETURN_NONE;
}

PyObject* method_get_doc(PyObject* m, void*) {
    return doc_of(as<PyShCMethodObject>(m)->definition->ml_doc);
}

// ------------------------------------------------------------- descriptors

bool check_type_arg(const char* name, PyObject* type) {
    if (type && PyType_Check(type)) return true;
    PyErr_Format(PyExc_TypeError, "descriptor '%s' needs a type, not '%s', as arg 2", name,
                 type ? Py_TYPE(type)->tp_name : "NoneType");
    return false;
}

// The instance is ignored and each lookup returns the same prepared object, with a new reference
// for the caller.
PyObject* static_get(PyObject* d, PyObject*, PyObject* type) {
    auto* me = as<PyShStaticMethodDescrObject>(d);
    if (!check_type_arg(me->definition->ml_name, type)) return nullptr;
    Py_INCREF(me->method);
    return me->method;
}

PyObject* instance_get(PyObject* d, PyObject* object, PyObject* type) {
    auto* me = as<PyShInstanceMethodDescrObject>(d);
    // Lookup on the class gives a method without self, which takes the instance from its first
    // argument unless the definition has METH_STATIC. It keeps me->owner rather than type, so a
    // method found through a subclass still accepts any owner instance.
    if (!object || object == Py_None) {
        if (!check_type_arg(me->definition->ml_name, type)) return nullptr;
        return PyShCMethod_New(me->owner, me->definition, nullptr);
    }
    if (!check_instance(me->definition, me->owner, object)) return nullptr;
    return PyShCMethod_New(me->owner, me->definition, object);
}

// One name runs two C functions: the class definition when looked up on the class, the instance
// definition when looked up on an object.
PyObject* mixed_get(PyObject* d, PyObject* object, PyObject* type) {
    auto* me = as<PyShMixMethodDescrObject>(d);
    if (!object || object == Py_None) {
        if (!check_type_arg(me->instance_definition->ml_name, type)) return nullptr;
        Py_INCREF(me->class_method);
        return me->class_method;
    }
    if (!check_instance(me->instance_definition, me->owner, object)) return nullptr;
    return PyShCMethod_New(me->owner, me->instance_definition, object);
}

PyObject* field_get(PyObject* d, PyObject*, PyObject* type) {
    auto* me = as<PyShFieldDescrObject>(d);
    if (!check_type_arg(me->definition->name, type)) return nullptr;
    // Nothing is cached: the getter runs on every lookup, through the class or an instance, and
    // gets null for the object in both cases.
    return me->definition->get(nullptr, me->definition->closure);
}

// The requires expressions test at compile time whether T has the field, so a single template
// serves all four descriptor structs.
template <class T>
void descr_dealloc(PyObject* d) {
    PyObject_GC_UnTrack(d);
    auto* me = as<T>(d);
    Py_XDECREF(me->owner);
    if constexpr (requires { me->method; }) Py_XDECREF(me->method);
    if constexpr (requires { me->class_method; }) Py_XDECREF(me->class_method);
    PyObject_GC_Del(d);
}

// Visits the same fields that descr_dealloc releases; a new owned field has to be added to both.
template <class T>
int descr_traverse(PyObject* d, visitproc visit, void* arg) {
    auto* me = as<T>(d);
    Py_VISIT(me->owner);
    if constexpr (requires { me->method; }) Py_VISIT(me->method);
    if constexpr (requires { me->class_method; }) Py_VISIT(me->class_method);
    return 0;
}

PyObject* static_repr(PyObject* d) {
    auto* me = as<PyShStaticMethodDescrObject>(d);
    return PyUnicode_FromFormat("<method '%s' of '%s' objects>", me->definition->ml_name, me->owner->tp_name);
}
PyObject* instance_repr(PyObject* d) {
    auto* me = as<PyShInstanceMethodDescrObject>(d);
    return PyUnicode_FromFormat("<method '%s' of '%s' objects>", me->definition->ml_name, me->owner->tp_name);
}
PyObject* mixed_repr(PyObject* d) {
    auto* me = as<PyShMixMethodDescrObject>(d);
    return PyUnicode_FromFormat("<method '%s' of '%s' objects>", me->instance_definition->ml_name, me->owner->tp_name);
}
PyObject* field_repr(PyObject* d) {
    auto* me = as<PyShFieldDescrObject>(d);
    return PyUnicode_FromFormat("<attribute '%s' of '%s' objects>", me->definition->name, me->owner->tp_name);
}

PyObject* static_doc(PyObject* d, void*) {
    return doc_of(as<PyShStaticMethodDescrObject>(d)->definition->ml_doc);
}
PyObject* instance_doc(PyObject* d, void*) {
    return doc_of(as<PyShInstanceMethodDescrObject>(d)->definition->ml_doc);
}
PyObject* mixed_doc(PyObject* d, void*) {
    return doc_of(as<PyShMixMethodDescrObject>(d)->instance_definition->ml_doc);
}
PyObject* field_doc(PyObject* d, void*) {
    return doc_of(as<PyShFieldDescrObject>(d)->definition->doc);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyGetSetDef method_getset[] = {{const_cast<char*>("__doc__"), method_get_doc, nullptr, nullptr, nullptr}, {nullptr}};
PyGetSetDef static_getset[] = {{const_cast<char*>("__doc__"), static_doc, nullptr, nullptr, nullptr}, {nullptr}};
PyGetSetDef instance_getset[] = {{const_cast<char*>("__doc__"), instance_doc, nullptr, nullptr, nullptr}, {nullptr}};
PyGetSetDef mixed_getset[] = {{const_cast<char*>("__doc__"), mixed_doc, nullptr, nullptr, nullptr}, {nullptr}};
PyGetSetDef field_getset[] = {{const_cast<char*>("__doc__"), field_doc, nullptr, nullptr, nullptr}, {nullptr}};
#pragma GCC diagnostic pop

// Has to run before PyType_Ready, which reads these slots to complete the type. tp_basicsize must
// cover the whole of T, because the allocation in new_descr goes by it.
template <class T>
void setup_descr(PyTypeObject& t, const char* name, descrgetfunc get, reprfunc repr, PyGetSetDef* getset) {
    t.tp_name = name;
    t.tp_basicsize = sizeof(T);
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    t.tp_dealloc = descr_dealloc<T>;
    t.tp_traverse = descr_traverse<T>;
    t.tp_descr_get = get;
    t.tp_repr = repr;
    t.tp_getset = getset;
}

// Allocates a tracked descriptor holding a new reference to its owner.
template <class T>
T* new_descr(PyTypeObject& type, PyTypeObject* owner) {
    fn_setup_descriptor_types();
    if (PyType_Ready(&type) < 0) return nullptr;
    // The allocation leaves T's own fields unset and the object untracked. Callers fill the rest
    // and then call PyObject_GC_Track; tracking earlier would let the collector follow unset
    // pointers.
    T* d = PyObject_GC_New(T, &type);
    if (!d) return nullptr;
    Py_INCREF(owner);
    d->owner = owner;
    return d;
}

}  // namespace

void fn_setup_descriptor_types() {
    PyTypeObject& m = wrpPy_tyds_FFFFFFFF_MethodObjectType;
    // tp_name doubles as the mark that the five types are filled, so later calls return at once
    // and do not overwrite types that are already readied.
    if (m.tp_name) return;
    m.tp_name = "vemora.psd._MethodObjectType";
    m.tp_basicsize = sizeof(PyShCMethodObject);
    m.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    m.tp_dealloc = method_dealloc;
    m.tp_traverse = method_traverse;
    m.tp_call = method_call;
    m.tp_repr = method_repr;
    m.tp_hash = method_hash;
    m.tp_richcompare = method_richcompare;
    m.tp_weaklistoffset = offsetof(PyShCMethodObject, weakreflist);
    m.tp_getset = method_getset;
    setup_descr<PyShStaticMethodDescrObject>(wrpPy_tyds_FFFFFFFF_StaticMethodDescrType,
                                             "vemora.psd._StaticMethodDescrType", static_get, static_repr,
                                             static_getset);
    setup_descr<PyShInstanceMethodDescrObject>(wrpPy_tyds_FFFFFFFF_InstanceMethodDescrType,
                                               "vemora.psd._InstanceMethodDescrType", instance_get, instance_repr,
                                               instance_getset);
    setup_descr<PyShMixMethodDescrObject>(wrpPy_tyds_FFFFFFFF_MixMethodDescrType, "vemora.psd._MixMethodDescrType",
                                          mixed_get, mixed_repr, mixed_getset);
    setup_descr<PyShFieldDescrObject>(wrpPy_tyds_FFFFFFFF_FieldDescrType, "vemora.psd._FieldDescrType", field_get,
                                      field_repr, field_getset);
}

PyObject* PyShCMethod_New(PyTypeObject* owner, PyMethodDef* definition, PyObject* self) {
    fn_setup_descriptor_types();
    if (PyType_Ready(&wrpPy_tyds_FFFFFFFF_MethodObjectType) < 0) return nullptr;
    auto* me = PyObject_GC_New(PyShCMethodObject, &wrpPy_tyds_FFFFFFFF_MethodObjectType);
    if (!me) return nullptr;
    // A non-null self binds the method. With a null self, METH_STATIC decides: a METH_O |
    // METH_STATIC definition gets linked_one and takes f(5), while plain METH_O gets unbound_one
    // and takes f(x, 5).
    bool linked = self || (definition->ml_flags & METH_STATIC);
    int flags = definition->ml_flags;
    if (flags & METH_NOARGS)
        me->call = linked ? linked_noargs : unbound_noargs;
    else if (flags & METH_O)
        me->call = linked ? linked_one : unbound_one;
    else
        me->call = linked ? linked_varargs : unbound_varargs;
    me->definition = definition;
    Py_XINCREF(self);
    me->self = self;
    me->weakreflist = nullptr;
    Py_INCREF(owner);
    me->owner = owner;
    // Comes last: tracking makes the object visible to the collector, which would call
    // method_traverse on owner and self.
    PyObject_GC_Track(me);
    return obj(me);
}

PyObject* PyShDescr_NewStaticMethod(PyTypeObject* owner, PyMethodDef* definition) {
    auto* d = new_descr<PyShStaticMethodDescrObject>(wrpPy_tyds_FFFFFFFF_StaticMethodDescrType, owner);
    if (!d) return nullptr;
    d->definition = definition;
    d->method = PyShCMethod_New(owner, definition, nullptr);
    if (!d->method) {
        // The descriptor is not tracked yet and is freed directly, so the owner reference that
        // new_descr took has to be given back by hand.
        Py_DECREF(owner);
        PyObject_GC_Del(d);
        return nullptr;
    }
    PyObject_GC_Track(d);
    return obj(d);
}

PyObject* PyShDescr_NewInstanceMethod(PyTypeObject* owner, PyMethodDef* definition) {
    auto* d = new_descr<PyShInstanceMethodDescrObject>(wrpPy_tyds_FFFFFFFF_InstanceMethodDescrType, owner);
    if (!d) return nullptr;
    d->definition = definition;
    PyObject_GC_Track(d);
    return obj(d);
}

PyObject* PyShDescr_NewMixedMethod(PyTypeObject* owner, PyMethodDef* class_definition,
                                   PyMethodDef* instance_definition) {
    auto* d = new_descr<PyShMixMethodDescrObject>(wrpPy_tyds_FFFFFFFF_MixMethodDescrType, owner);
    if (!d) return nullptr;
    d->instance_definition = instance_definition;
    // Prepared without a self, so the class definition needs METH_STATIC to be called with its own
    // arguments alone; without that flag, a call on the class would demand an instance first.
    d->class_method = PyShCMethod_New(owner, class_definition, nullptr);
    if (!d->class_method) {
        Py_DECREF(owner);
        PyObject_GC_Del(d);
        return nullptr;
    }
    PyObject_GC_Track(d);
    return obj(d);
}

// definition->get must be set, as field_get calls it without a null test.
PyObject* PyShDescr_NewStaticField(PyTypeObject* owner, PyGetSetDef* definition) {
    auto* d = new_descr<PyShFieldDescrObject>(wrpPy_tyds_FFFFFFFF_FieldDescrType, owner);
    if (!d) return nullptr;
    d->definition = definition;
    PyObject_GC_Track(d);
    return obj(d);
}
