// The one template of the generic wrappers: for an element identifier, its
// host proxies, validity records, array, enumerator, enumerable and list
// types, the array argument converter and the element readers. The
// generated code instantiates it once per element identifier with a
// description of the element:
//
//   struct gn_A4A29720 {
//       static constexpr char kId[] = "A4A29720";
//       using Kind = gn::ScalarKind<...>;        // see kinds.hpp
//       static constexpr unsigned kTypes = ...;  // gn::TypeFlags
//       static constexpr PyTypeObject* kArrayType = ...;  // or null, and
//       ... kIterType, kIterableType, kListType
//   };
#pragma once

#include "../runtime/interop/interop_types.hpp"
#include "../runtime/interop/proxy_members.hpp"
#include "../runtime/interop/sequence.hpp"
#include "../runtime/interop/wrappers.hpp"
#include "../runtime/template.hpp"
#include "kinds.hpp"

#include <string>

namespace gn {

// Which Python types an element identifier has. kArray: the array and the
// enumerator types (and the full array proxy); otherwise the element only
// crosses as array arguments.
enum TypeFlags : unsigned { kArray = 1, kIterable = 2, kList = 4 };

// Out of line: inlined with a constant identifier, GCC 12 warns about a
// bounds overrun in std::string's copy that cannot happen.
[[gnu::noinline]] inline std::string generic_type_key(const char* prefix, const char* id) {
    return std::string(prefix) + id;
}

template <class S>
const char* type_key(const char* kind) {
    static const std::string array = generic_type_key("Vemora.Drelon.Generic.SiApiArray_", S::kId);
    static const std::string iter = generic_type_key("Vemora.Drelon.Generic.SiApiEnumerator_", S::kId);
    static const std::string iterable = generic_type_key("Vemora.Drelon.Generic.SiApiEnumerable_", S::kId);
    static const std::string list = generic_type_key("Vemora.Drelon.Generic.SiApiList_", S::kId);
    switch (kind[0]) {
        case 'A':
            return array.c_str();
        case 'E':
            return iter.c_str();
        case 'I':
            return iterable.c_str();
        default:
            return list.c_str();
    }
}

// ------------------------------------------------------------------ proxies

// The builtins of the interface-like proxies (enumerators, enumerables):
// the object to test or cast goes as a {kind, handle} record.
struct RecordBuiltins {
    int32_t (*m_btp_TypeOf)(void**) = nullptr;
    int32_t (*m_btp_CastTo)(const VariantArg*, void**) = nullptr;
    int32_t (*m_btp_CastAs)(const VariantArg*, void**) = nullptr;
    int32_t (*m_btp_IsAssignable)(const VariantArg*) = nullptr;
};

// The builtins of the class-like proxies (arrays, lists): the reference
// handle itself.
struct HandleBuiltins {
    int32_t (*m_btp_TypeOf)(void**) = nullptr;
    // CastTo takes the {kind, handle} record here too; ReInterpretObj, CastAs and IsAssignable
    // take the bare handle. That difference in signature is why Builtins fills separate fields for
    // the two families.
    int32_t (*m_btp_CastTo)(const VariantArg*, void**) = nullptr;
    int32_t (*m_btp_ReInterpretObj)(void*, void**) = nullptr;
    int32_t (*m_btp_CastAs)(void*, void**) = nullptr;
    int32_t (*m_btp_IsAssignable)(void*) = nullptr;
};

// One instance per element, made on the first get_instance call, whose constructor binds the
// function pointers below. Each pointer starts null and stays so if it is not bound, so callers
// check the validity state before they call through it.
template <class S>
class ArrayProxy final : public PyShHostProxy, public HandleBuiltins {
public:
    using K = typename S::Kind;
    using Pass = typename K::Pass;
    using Out = typename K::Out;
    using NoCheck = std::conditional_t<K::kOutPointer, void (*)(void*, int32_t, Out*), Out (*)(void*, int32_t)>;

    static const ArrayProxy& get_instance() {
        static const ArrayProxy instance;
        return instance;
    }

    int32_t (*m_SqLength)(void*) = nullptr;
    int32_t (*m_SqContains)(void*, Pass) = nullptr;
    int32_t (*m_SqGetItem)(void*, int32_t, Out*) = nullptr;
    // The signature follows K::kOutPointer: either the host writes the element through a last
    // pointer argument or it returns the element. ElementPolicy::get_nocheck must make the same
    // choice.
    NoCheck m_SqGetItemNoCheck = nullptr;
    int32_t (*m_SqSetItem)(void*, int32_t, Pass) = nullptr;
    void (*m_SqSetItemNoCheck)(void*, int32_t, Pass) = nullptr;
    int32_t (*m_MpSetItems)(void*, const VariantArg*, int32_t, int32_t, int32_t) = nullptr;
    void (*m_Reverse)(void*) = nullptr;
    void (*m_Sort)(void*, int32_t) = nullptr;
    // The four integers are has_start, start, has_stop and stop. The flags tell an omitted bound
    // from a bound of 0.
    int32_t (*m_IndexBy)(void*, int32_t, int32_t, int32_t, int32_t, Pass) = nullptr;
    int32_t (*m_CountOf)(void*, Pass) = nullptr;

private:
    ArrayProxy() : PyShHostProxy(type_key<S>("A")) {
        // An argument-only element needs no more than the assignability test that array_arg makes.
        // The other pointers stay null, so the array sequence and cast functions must not be used
        // for such an element.
        if (!(S::kTypes & kArray)) {
            bind({VEMORA_ASSIGNABLE_MEMBER});
            return;
        }
        // The macros stand side by side with no commas between them, so those before the last have
        // to bring their own trailing comma.
        bind({VEMORA_ARRAY_ACCESS_MEMBERS VEMORA_CLASS_CAST_MEMBERS VEMORA_ASSIGNABLE_MEMBER});
    }
};

// MoveNext advances and delivers the element in one host call, so no separate call for the current
// element exists. iter_next turns its result codes into Python's iterator protocol.
template <class S>
class IterProxy final : public PyShHostProxy, public RecordBuiltins {
public:
    using Out = typename S::Kind::Out;
    static const IterProxy& get_instance() {
        static const IterProxy instance;
        return instance;
    }
    // 0 an element in out, 1 the end, other: failure.
    int32_t (*m_MoveNext)(void*, Out*) = nullptr;

private:
    IterProxy() : PyShHostProxy(type_key<S>("E")) {
        bind({member("MoveNext", m_MoveNext), VEMORA_INTERFACE_CAST_MEMBERS VEMORA_ASSIGNABLE_MEMBER});
    }
};

// Without a Python enumerable type of its own an element's enumerable only
// lends "GetEnumerator" to the array's iteration.
template <class S>
class IterableProxy final : public PyShHostProxy, public RecordBuiltins {
public:
    static const IterableProxy& get_instance() {
        static const IterableProxy instance;
        return instance;
    }
    // A negative result is a failure, and the record may hold a handle even then; iterable_iter
    // releases it.
    int32_t (*m_GetEnumerator)(void*, PyObjectOutArg*) = nullptr;

private:
    IterableProxy() : PyShHostProxy(type_key<S>("I")) {
        // The cast pointers stay null in this case, and the proxy's validity rests on
        // GetEnumerator alone. Arrays and lists that depend on this proxy are therefore not held
        // back by cast members they don't need.
        if (!(S::kTypes & kIterable)) {
            bind({member("GetEnumerator", m_GetEnumerator)});
            return;
        }
        bind({member("GetEnumerator", m_GetEnumerator), VEMORA_INTERFACE_CAST_MEMBERS VEMORA_ASSIGNABLE_MEMBER});
    }
};

// Binds its full set of members without looking at S::kTypes, unlike ArrayProxy, so it should be
// instantiated just for elements that have a list type.
template <class S>
class ListProxy final : public PyShHostProxy, public HandleBuiltins {
public:
    using K = typename S::Kind;
    using Pass = typename K::Pass;
    using Out = typename K::Out;
    using NoCheck = typename ArrayProxy<S>::NoCheck;

    static const ListProxy& get_instance() {
        static const ListProxy instance;
        return instance;
    }

    int32_t (*m_SqLength)(void*) = nullptr;
    void (*m_Add)(void*, Pass) = nullptr;
    int32_t (*m_Remove)(void*, Pass) = nullptr;
    void (*m_Clear)(void*) = nullptr;
    int32_t (*m_SqContains)(void*, Pass) = nullptr;
    int32_t (*m_SqGetItem)(void*, int32_t, Out*) = nullptr;
    NoCheck m_SqGetItemNoCheck = nullptr;
    int32_t (*m_SqSetItem)(void*, int32_t, Pass) = nullptr;
    void (*m_SqSetItemNoCheck)(void*, int32_t, Pass) = nullptr;
    void (*m_Insert)(void*, int32_t, Pass) = nullptr;
    int32_t (*m_RemoveAt)(void*, int32_t) = nullptr;
    // Takes the handle, a flag saying whether an index was given, the index, and the place for the
    // removed element.
    int32_t (*m_Pop)(void*, int32_t, int32_t, Out*) = nullptr;
    int32_t (*m_SqInplaceConcat)(void*, const VariantArg*) = nullptr;
    void (*m_SqInplaceRepeat)(void*, int32_t) = nullptr;
    int32_t (*m_MpSetItems)(void*, const VariantArg*, int32_t, int32_t, int32_t) = nullptr;
    void (*m_MpRemoveItems)(void*, int32_t, int32_t, int32_t) = nullptr;
    void (*m_Reverse)(void*) = nullptr;
    void (*m_Sort)(void*, int32_t) = nullptr;
    int32_t (*m_IndexBy)(void*, int32_t, int32_t, int32_t, int32_t, Pass) = nullptr;
    int32_t (*m_CountOf)(void*, Pass) = nullptr;
    void (*m_EnsureCapacity)(void*, int32_t) = nullptr;

private:
    ListProxy() : PyShHostProxy(type_key<S>("L")) {
        bind({VEMORA_GROWABLE_LIST_MEMBERS VEMORA_CLASS_CAST_MEMBERS VEMORA_ASSIGNABLE_MEMBER});
    }
};

// ----------------------------------------------------------------- validity

template <class S>
bool proxy_not_valid(const PyShHostProxy& proxy, std::string* msg) {
    // msg may be null when the caller wants just the answer, and it is left untouched when the
    // proxy is valid.
    if (!proxy.is_not_valid()) return false;
    if (msg) *msg = proxy.error_msg();
    return true;
}

// Has the plain signature that fn_build_host_state takes in its list of dependencies. Calling it
// creates the enumerable proxy if nothing has used it yet.
template <class S>
bool iterable_is_not_valid(std::string* msg) {
    return proxy_not_valid<S>(IterableProxy<S>::get_instance(), msg);
}
template <class S>
bool iter_proxy_is_not_valid(std::string* msg) {
    return proxy_not_valid<S>(IterProxy<S>::get_instance(), msg);
}

// An array type stands on its own proxy, the interop array base and the
// element's enumerable; an argument-only element on its proxy alone.
template <class S>
const PyHostState& array_state() {
    // Built on the first call and reused afterwards. The array's dependencies mirror what
    // array_type uses: the array base type and, for iteration, the enumerable proxy.
    static const PyHostState state =
        S::kTypes & kArray ? fn_build_host_state(ArrayProxy<S>::get_instance(),
                                                 {wrpPye_bltp_array_is_not_valid, iterable_is_not_valid<S>})
                           : fn_build_host_state(ArrayProxy<S>::get_instance(), {});
    return state;
}
template <class S>
const PyHostState& iter_state() {
    // The disposable base is a dependency because iter_methods takes __enter__ and __exit__ from
    // it.
    static const PyHostState state =
        fn_build_host_state(IterProxy<S>::get_instance(), {wrpPye_bltp_idisposable_is_not_valid});
    return state;
}
template <class S>
const PyHostState& iterable_state() {
    static const PyHostState state = fn_build_host_state(IterableProxy<S>::get_instance(), {});
    return state;
}
template <class S>
const PyHostState& list_state() {
    // The enumerable is a dependency because list_type uses iterable_iter as its iteration slot.
    static const PyHostState state = fn_build_host_state(ListProxy<S>::get_instance(), {iterable_is_not_valid<S>});
    return state;
}

// With the state function as a template argument, each instantiation is an ordinary function
// without parameters, whose address can be stored in PyShBuiltins. On true the callers return
// failure at once, relying on the Python exception being set.
template <const PyHostState& (*State)()>
bool invalidate() {
    return fn_raise_host_state(State());
}

template <const PyHostState& (*State)()>
PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    // Checked before anything is allocated, so a type whose host side is unusable raises instead
    // of yielding an instance.
    if (invalidate<State>()) return nullptr;
    return PyType_GenericNew(type, args, kwargs);
}

// ----------------------------------------------------- element sequences

// How an array or list proxy's elements cross, for the sequence
// algorithms.
template <class S, class Proxy, bool Fixed>
struct ElementPolicy {
    using K = typename S::Kind;
    using Elem = typename K::Arg;
    // Fixed is true for arrays and false for lists. These constants are how PyShSeq learns which
    // behaviour it may use, so capacity is reserved for lists alone.
    static constexpr bool kFixedSize = Fixed, kByEnumeration = false, kEnsureCapacity = !Fixed,
                          kLowestContiguous = !Fixed;
    static const Proxy& p() { return Proxy::get_instance(); }
    static void preset(Elem& e) { K::preset(e); }
    static int convert(PyObject* o, Elem* e) { return K::convert(o, e); }

    // Turns a host element into a Python object and uses up o either way, so callers must not
    // discard it again. The host can return normally and still leave a Python error set; returning
    // an object then would break the rule that a result and an exception exclude each other.
    static PyObject* take(typename K::Out& o) {
        if (PyErr_Occurred()) {
            K::discard(o);
            return nullptr;
        }
        return K::result(o);
    }
    static int32_t length(void* h) { return p().m_SqLength(h); }
    // Returns 0 with a new object in out, the host's nonzero code if the call failed, or -1 if the
    // element could not be turned into a Python object.
    static int get_item(void* h, int32_t i, PyObject** out) {
        // Value initialisation gives discard a defined value to work on when the host fails before
        // writing anything.
        typename K::Out o{};
        int32_t code = p().m_SqGetItem(h, i, &o);
        if (code != 0) {
            K::discard(o);
            return code;
        }
        *out = take(o);
        return *out ? 0 : -1;
    }
    // The host returns no code here, so a pending Python error, which take looks for, is the one
    // sign of failure. Nothing in this function checks i.
    static PyObject* get_nocheck(void* h, int32_t i) {
        typename K::Out o{};
        if constexpr (K::kOutPointer)
            p().m_SqGetItemNoCheck(h, i, &o);
        else
            o = p().m_SqGetItemNoCheck(h, i);
        return take(o);
    }
    // e is taken by reference because what K::pass hands over may depend on it; it has to live
    // until the host call returns.
    static int32_t set_item(void* h, int32_t i, Elem& e) { return p().m_SqSetItem(h, i, K::pass(e)); }
    static void set_nocheck(void* h, int32_t i, Elem& e) { p().m_SqSetItemNoCheck(h, i, K::pass(e)); }
    static int32_t mp_set_items(void* h, const VariantArg* source, int32_t start, int32_t count, int32_t step) {
        return p().m_MpSetItems(h, source, start, count, step);
    }
    static int32_t contains(void* h, Elem& e) { return p().m_SqContains(h, K::pass(e)); }
    static int32_t count_of(void* h, Elem& e) { return p().m_CountOf(h, K::pass(e)); }
    static int32_t index_by(void* h, bool has_start, int32_t start, bool has_stop, int32_t stop, Elem& e) {
        return p().m_IndexBy(h, has_start, start, has_stop, stop, K::pass(e));
    }
    static void sort(void* h, int descending) { p().m_Sort(h, descending); }
    static void reverse(void* h) { p().m_Reverse(h); }
    // Lists only.
    static void add(void* h, Elem& e) { p().m_Add(h, K::pass(e)); }
    static void insert(void* h, int32_t i, Elem& e) { p().m_Insert(h, i, K::pass(e)); }
    static int32_t remove(void* h, Elem& e) { return p().m_Remove(h, K::pass(e)); }
    static int32_t remove_at(void* h, int32_t i) { return p().m_RemoveAt(h, i); }
    // Follows the same result contract as get_item. By the time take fails the host has already
    // removed the element, so a -1 does not mean that the list is unchanged.
    static int pop(void* h, int32_t has_index, int32_t i, PyObject** out) {
        typename K::Out o{};
        int32_t code = p().m_Pop(h, has_index, i, &o);
        if (code != 0) {
            K::discard(o);
            return code;
        }
        *out = take(o);
        return *out ? 0 : -1;
    }
    static void clear(void* h) { p().m_Clear(h); }
    static int32_t inplace_concat(void* h, const VariantArg* source) { return p().m_SqInplaceConcat(h, source); }
    static void inplace_repeat(void* h, int32_t n) { p().m_SqInplaceRepeat(h, n); }
    static void mp_remove(void* h, int32_t start, int32_t count, int32_t step) {
        p().m_MpRemoveItems(h, start, count, step);
    }
    static void ensure_capacity(void* h, int32_t n) { p().m_EnsureCapacity(h, n); }
};

template <class S>
using ArraySeq = PyShSeq<ElementPolicy<S, ArrayProxy<S>, true>>;
template <class S>
using ListSeq = PyShSeq<ElementPolicy<S, ListProxy<S>, false>>;

// --------------------------------------------------------------- iteration

// Every type with this slot holds the enumerable proxy in its validity;
// should "GetEnumerator" still be unbound, its text is raised.
template <class S>
PyObject* iterable_iter(PyObject* self) {
    const IterableProxy<S>& proxy = IterableProxy<S>::get_instance();
    if (!proxy.m_GetEnumerator) {
        PyErr_SetString(PyExc_TypeError, proxy.error_msg().c_str());
        return nullptr;
    }
    // Starts with a null handle, so the failure path below reads a defined value even if the host
    // wrote nothing.
    PyObjectOutArg out{nullptr, 0};
    int32_t rc = proxy.m_GetEnumerator(fn_handle_of(self), &out);
    // Just negative codes fail here, whereas the element calls treat a nonzero code as failure.
    // The handle is released because fn_result_interface, which would otherwise receive it, is not
    // reached.
    if (rc < 0) {
        release_handle(out.handle);
        fn_failed_code(rc, "");
        return nullptr;
    }
    return fn_result_interface(out, S::kIterType);
}

// Python requires an iterator's own iter slot to return the iterator itself. The caller owns the
// returned reference, hence the increment.
inline PyObject* iter_iter(PyObject* self) {
    Py_INCREF(self);
    return self;
}

template <class S>
PyObject* iter_next(PyObject* self) {
    using K = typename S::Kind;
    typename K::Out o{};
    int32_t rc = IterProxy<S>::get_instance().m_MoveNext(fn_handle_of(self), &o);
    // Reuses take for its check of pending errors. It does not touch the array proxy named in the
    // policy, so this also works when that proxy is not fully bound.
    if (rc == 0) return ElementPolicy<S, ArrayProxy<S>, true>::take(o);
    // Runs for the end of the iteration as well as for failures, since neither hands the element
    // to Python.
    K::discard(o);
    if (rc == 1) {
        PyErr_SetNone(PyExc_StopIteration);
        return nullptr;
    }
    fn_failed_code(rc, "");
    return nullptr;
}

// ---------------------------------------------------------------- builtins

// Arrays and lists answer as generated classes, enumerables and
// enumerators as generated interfaces; results are of the type itself.
template <class S, class Proxy, PyTypeObject* const* Type, const PyHostState& (*State)(), bool ClassLike>
struct Builtins {
    static const PyShBuiltins& get() {
        // Copies the proxy's pointers once. That is early enough, because get_instance returns
        // after the constructor has done its binding.
        static const PyShBuiltins b = [] {
            const Proxy& p = Proxy::get_instance();
            // The initialisers go by position and must follow the field order of PyShBuiltins. The
            // fields that depend on the family start null and are set by name below.
            PyShBuiltins r{*Type,   invalidate<State>, ClassLike, p.m_btp_TypeOf, p.m_btp_CastTo, nullptr,
                           nullptr, nullptr,           nullptr,   nullptr,        nullptr};
            // This must be a compile-time branch: RecordBuiltins has no m_btp_ReInterpretObj, and
            // its CastAs and IsAssignable have other signatures, so neither branch would compile
            // for the other family.
            if constexpr (ClassLike) {
                r.reinterpret = p.m_btp_ReInterpretObj;
                r.cast_as_handle = p.m_btp_CastAs;
                r.is_assignable_handle = p.m_btp_IsAssignable;
            } else {
                r.cast_as_variant = p.m_btp_CastAs;
                r.is_assignable_variant = p.m_btp_IsAssignable;
            }
            return r;
        }();
        return b;
    }
    static PyObject* type_of(PyObject*, PyObject*) { return fn_builtin_type_of(get()); }
    static PyObject* cast_to(PyObject*, PyObject* x) { return fn_builtin_cast_to(get(), x); }
    static PyObject* cast_as(PyObject*, PyObject* x) { return fn_builtin_cast_as(get(), x); }
    static PyObject* is_assignable(PyObject*, PyObject* x) { return fn_builtin_is_assignable(get(), x); }
    static PyObject* cast_from(PyObject*, PyObject*) { return fn_builtin_cast_stub(); }
    // Interface-like types have no host function for this, so the call goes to the refusing helper
    // with the Python type and never consults get().
    static PyObject* reinterpret_obj(PyObject*, PyObject* x) {
        if constexpr (ClassLike)
            return fn_builtin_reinterpret(get(), x);
        else
            return fn_builtin_reinterpret_refused(*Type, x);
    }
};

template <class S>
struct Types {
    // Builtins takes the address of one of these constants as a template argument, which needs an
    // object with static storage. The pointer held may be null for an element that lacks the type.
    static constexpr PyTypeObject* const kArray = S::kArrayType;
    static constexpr PyTypeObject* const kIter = S::kIterType;
    static constexpr PyTypeObject* const kIterable = S::kIterableType;
    static constexpr PyTypeObject* const kList = S::kListType;
};

template <class S>
using ArrayBuiltins = Builtins<S, ArrayProxy<S>, &Types<S>::kArray, array_state<S>, true>;
template <class S>
using IterBuiltins = Builtins<S, IterProxy<S>, &Types<S>::kIter, iter_state<S>, false>;
template <class S>
using IterableBuiltins = Builtins<S, IterableProxy<S>, &Types<S>::kIterable, iterable_state<S>, false>;
template <class S>
using ListBuiltins = Builtins<S, ListProxy<S>, &Types<S>::kList, list_state<S>, true>;

#define VEMORA_GN_M(name, function, flags) \
    { name, fn_method(function), flags, nullptr }
// _cast_from and get_type are the two entries without METH_STATIC, so they are called on an
// instance. The list ends without a comma, which the table using it must add.
#define VEMORA_GN_BUILTINS(B)                                                                                       \
    VEMORA_GN_M("_type_of", B::type_of, METH_NOARGS | METH_STATIC),                                                 \
        VEMORA_GN_M("_cast_to", B::cast_to, METH_O | METH_STATIC), VEMORA_GN_M("_cast_from", B::cast_from, METH_O), \
        VEMORA_GN_M("_reinterpret_obj", B::reinterpret_obj, METH_O | METH_STATIC),                                  \
        VEMORA_GN_M("_cast_as", B::cast_as, METH_O | METH_STATIC),                                                  \
        VEMORA_GN_M("_is_assignable", B::is_assignable, METH_O | METH_STATIC),                                      \
        VEMORA_GN_M("get_type", wrapClrObject_get_type, METH_NOARGS)
#define VEMORA_GN_SEARCH(Seq)                                                                           \
    VEMORA_GN_M("index", Seq::index, METH_VARARGS), VEMORA_GN_M("count", Seq::count, METH_O),           \
        VEMORA_GN_M("sort", Seq::sort, METH_VARARGS | METH_KEYWORDS),                                   \
        VEMORA_GN_M("reverse", Seq::reverse, METH_NOARGS), VEMORA_GN_M("copy", Seq::copy, METH_NOARGS), \
        VEMORA_GN_M("contains", Seq::contains, METH_O)

template <class S>
PyMethodDef* array_methods() {
    using Seq = ArraySeq<S>;
    // Static because a Python type keeps pointing at its method table instead of copying it. The
    // all-null entry marks the end, so new methods go before it.
    static PyMethodDef table[] = {
        VEMORA_GN_BUILTINS(ArrayBuiltins<S>), VEMORA_GN_SEARCH(Seq), {nullptr, nullptr, 0, nullptr}};
    return table;
}

template <class S>
PyMethodDef* iter_methods() {
    // The enter and exit entries let an enumerator be used in a with statement.
    static PyMethodDef table[] = {VEMORA_GN_BUILTINS(IterBuiltins<S>),
                                  VEMORA_GN_M("__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS),
                                  VEMORA_GN_M("__exit__", wrpPye_bltp_idisposable_exit, METH_VARARGS),
                                  {nullptr, nullptr, 0, nullptr}};
    return table;
}

template <class S>
PyMethodDef* iterable_methods() {
    static PyMethodDef table[] = {VEMORA_GN_BUILTINS(IterableBuiltins<S>), {nullptr, nullptr, 0, nullptr}};
    return table;
}

template <class S>
PyMethodDef* list_methods() {
    using Seq = ListSeq<S>;
    // The methods that change the length appear here and not in array_methods, matching the
    // list-only half of ElementPolicy.
    static PyMethodDef table[] = {VEMORA_GN_BUILTINS(ListBuiltins<S>),
                                  VEMORA_GN_M("extend", Seq::extend, METH_O),
                                  VEMORA_GN_M("append", Seq::append, METH_O),
                                  VEMORA_GN_M("insert", Seq::insert, METH_VARARGS),
                                  VEMORA_GN_M("remove", Seq::remove, METH_O),
                                  VEMORA_GN_M("pop", Seq::pop, METH_VARARGS),
                                  VEMORA_GN_M("clear", Seq::clear, METH_NOARGS),
                                  VEMORA_GN_SEARCH(Seq),
                                  {nullptr, nullptr, 0, nullptr}};
    return table;
}

#undef VEMORA_GN_SEARCH
#undef VEMORA_GN_BUILTINS
#undef VEMORA_GN_M

// ------------------------------------------------------------ type objects

template <class S>
PyTypeObject array_type(const char* name) {
    using Seq = ArraySeq<S>;
    // The fields go by position. The slot after iterable_iter is null because an array is iterable
    // but not itself an iterator. The name is passed on as a pointer, so it should be a string
    // that outlives the type.
    return fn_interop_type({name, 0, tp_new<array_state<S>>, iterable_iter<S>, nullptr, Seq::sequence_slots(),
                            Seq::mapping_slots(), Seq::properties(), array_methods<S>(), &wrpPye_tyds_ArrayWrapper});
}

template <class S>
PyTypeObject iter_type(const char* name) {
    // Fills both iteration slots, as Python expects of an iterator, and leaves out the sequence
    // and mapping slots.
    return fn_interop_type({name, 0, tp_new<iter_state<S>>, iter_iter, iter_next<S>, nullptr, nullptr, nullptr,
                            iter_methods<S>(), nullptr});
}

template <class S>
PyTypeObject iterable_type(const char* name) {
    return fn_interop_type({name, 0, tp_new<iterable_state<S>>, iterable_iter<S>, nullptr, nullptr, nullptr, nullptr,
                            iterable_methods<S>(), nullptr});
}

template <class S>
PyTypeObject list_type(const char* name) {
    using Seq = ListSeq<S>;
    return fn_interop_type({name, 0, tp_new<list_state<S>>, iterable_iter<S>, nullptr, Seq::sequence_slots(),
                            Seq::mapping_slots(), Seq::properties(), list_methods<S>(), nullptr});
}

// ------------------------------------------------------------- arguments

// An array argument: the .NET array of a wrapper, or the Python list or
// sequence itself, which .NET reads through the element readers during the
// call. Nothing is copied and no reference taken.
template <class S>
int array_arg(PyObject* object, VariantArg* out) {
    out->reserved = 0;
    // None travels as a null handle under the handle tag, which the host sees as a null array and
    // not as an empty one.
    if (object == Py_None) {
        out->tag = variant_tags::ColHandle;
        out->value = nullptr;
        return 1;
    }
    // An argument-only element may have a null kArrayType, which must not reach PyType_IsSubtype.
    // The direct comparison spares the common case that call.
    if constexpr (S::kArrayType != nullptr) {
        if (Py_TYPE(object) == S::kArrayType || PyType_IsSubtype(Py_TYPE(object), S::kArrayType)) {
            out->tag = variant_tags::ColHandle;
            out->value = fn_handle_of(object);
            return 1;
        }
    }
    void* h;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(object, &h)) {
        // IsAssignable may be unbound, so the state is checked before the pointer is called. An
        // object holding a .NET reference never falls through to the list and sequence branches:
        // if it is not assignable, it ends in the TypeError below and is not read item by item.
        if (invalidate<array_state<S>>()) return 0;
        int32_t ok = ArrayProxy<S>::get_instance().m_btp_IsAssignable(h);
        // An answer given while .NET reported an error is no answer.
        if (PyErr_Occurred()) return 0;
        if (ok) {
            out->tag = variant_tags::ColHandle;
            out->value = h;
            return 1;
        }
    } else if (PyList_Check(object)) {
        // Lists, including subclasses, get a tag of their own because list_reader can borrow their
        // items, while other sequences hand out new references.
        out->tag = variant_tags::ColPyObject;
        out->value = object;
        return 1;
    } else if (PySequence_Check(object) && Py_TYPE(object)->tp_as_sequence->sq_length) {
        // PySequence_Check does not ask for a length, so sq_length is tested separately. Tuples
        // and strings pass this test; whether their items fit the element shows when
        // sequence_reader converts them.
        out->tag = variant_tags::ColPySequence;
        out->value = object;
        return 1;
    }
    PyErr_Format(PyExc_TypeError, "can't build Array value from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}

// The list reader: borrows item `index` (no wrapping of negative indices)
// and converts it into `out`.
template <class S>
int32_t list_reader(PyObject* list, int32_t index, typename S::Kind::Arg* out) {
    // The reference stays with the list, so a converted value that points into the item is good
    // just as long as the list keeps that item.
    PyObject* item = PyList_GetItem(list, index);
    // An index past the end gets its own status, so the host can tell it from other errors. It can
    // arise when the list shrinks during the call.
    if (!item) return PyErr_ExceptionMatches(PyExc_IndexError) ? callback_status::IndexError : callback_status::Failed;
    return S::Kind::convert(item, out) ? 0 : -1;
}

// The list writer: item `index` of the list becomes the element `value`
// (an array argument given as a list gets the array's elements back).
template <class S>
int32_t list_writer(PyObject* list, int32_t index, typename S::Kind::Out* value) {
    // Makes a new reference from the host's element, or null if the conversion failed, in which
    // case the list keeps its old item.
    PyObject* item = S::Kind::result(*value);
    if (!item) return callback_status::Failed;
    if (PyList_SetItem(list, index, item) < 0)  // takes the item even when it fails
        return PyErr_ExceptionMatches(PyExc_IndexError) ? callback_status::IndexError : callback_status::Failed;
    return 0;
}

// The sequence reader: the converted value may point into the item, which
// .NET keeps (and releases) once it has the value.
template <class S>
int32_t sequence_reader(PyObject* sequence, int32_t index, PyObject** item_out, typename S::Kind::Arg* out) {
    // Returns a new reference, unlike the list call. Python adds the length to a negative index
    // here, so -1 would read the last item instead of failing.
    PyObject* item = PySequence_GetItem(sequence, index);
    if (!item) return PyErr_ExceptionMatches(PyExc_IndexError) ? callback_status::IndexError : callback_status::Failed;
    if (!S::Kind::convert(item, out)) {
        // On failure the item is released here and item_out is left unwritten, so the host has
        // nothing to release. On success the reference passes to the host through item_out.
        Py_DECREF(item);
        return -1;
    }
    *item_out = item;
    return 0;
}

// ---------------------------------------------------------- registration

// One generic type as the module initialiser registers it.
struct TypeEntry {
    PyTypeObject* type;
    const char* name;
    // Room for four interfaces at most; interface_count tells how many of the slots are in use.
    PyTypeObject* interfaces[4];  // the same set is stored as both markers
    int interface_count;
};

}  // namespace gn
