// The interop collection, list, array and array-list wrappers, and the
// argument converters of the non-generic collection parameters. Their
// elements are untyped: values cross as variants, elements come back as
// the Python objects that .NET built.
#include "proxies.hpp"
#include "sequence.hpp"
#include "wrappers.hpp"

namespace {

struct VariantElem {
    using Elem = VariantArg;
    static void preset(VariantArg& v) { v = VariantArg{0, 0, nullptr}; }
    static int convert(PyObject* object, VariantArg* out) { return fn_conv_py_variant_to_clr_variant(object, out); }
};

// A collection: counted, searched and enumerated; no indexer.
struct ICollectionPolicy : VariantElem {
    static constexpr bool kFixedSize = true, kByEnumeration = true, kEnsureCapacity = false, kLowestContiguous = false;
    static const PyHost_ph_ICol& p() { return PyHost_ph_ICol::get_instance(); }
    static int32_t length(void* h) { return p().m_SqLength(h); }
    static int32_t contains(void* h, const VariantArg& v) { return p().m_SqContains(h, &v); }
    static int32_t count_of(void* h, const VariantArg& v) { return p().m_CountOf(h, &v); }
};

// The members the four list-like proxies share, for one of them. The
// length comes from `Length` (the collection proxy for lists).
template <class Proxy, class Length, bool Fixed, bool ArrayListRules>
struct ListPolicy : VariantElem {
    static constexpr bool kFixedSize = Fixed, kByEnumeration = false, kEnsureCapacity = ArrayListRules,
                          kLowestContiguous = ArrayListRules;
    static const Proxy& p() { return Proxy::get_instance(); }
    static int32_t length(void* h) { return Length::get_instance().m_SqLength(h); }
    static int get_item(void* h, int32_t i, PyObject** out) {
        int32_t code = p().m_SqGetItem(h, i, out);
        if (code == 0 && !*out) return fn_missing_element(), -1;
        return code;
    }
    static PyObject* get_nocheck(void* h, int32_t i) {
        PyObject* item = p().m_SqGetItemNoCheck(h, i);
        if (item && PyErr_Occurred()) Py_CLEAR(item);
        return item;
    }
    static int32_t set_item(void* h, int32_t i, const VariantArg& v) { return p().m_SqSetItem(h, i, &v); }
    static void set_nocheck(void* h, int32_t i, const VariantArg& v) { p().m_SqSetItemNoCheck(h, i, &v); }
    static int32_t mp_set_items(void* h, const VariantArg* source, int32_t start, int32_t count, int32_t step) {
        return p().m_MpSetItems(h, source, start, count, step);
    }
    static int32_t contains(void* h, const VariantArg& v) { return p().m_SqContains(h, &v); }
    static int32_t count_of(void* h, const VariantArg& v) { return p().m_CountOf(h, &v); }
    static int32_t index_by(void* h, bool has_start, int32_t start, bool has_stop, int32_t stop, const VariantArg& v) {
        return p().m_IndexBy(h, has_start, start, has_stop, stop, &v);
    }
    static void sort(void* h, int descending) { p().m_Sort(h, descending); }
    static void reverse(void* h) { p().m_Reverse(h); }
    static void add(void* h, const VariantArg& v) { p().m_Add(h, &v); }
    static void insert(void* h, int32_t i, const VariantArg& v) { p().m_Insert(h, i, &v); }
    static int32_t remove(void* h, const VariantArg& v) { return p().m_Remove(h, &v); }
    static int32_t remove_at(void* h, int32_t i) { return p().m_RemoveAt(h, i); }
    static int pop(void* h, int32_t has_index, int32_t i, PyObject** out) {
        int32_t code = p().m_Pop(h, has_index, i, out);
        if (code == 0 && !*out) return fn_missing_element(), -1;
        return code;
    }
    static void clear(void* h) { p().m_Clear(h); }
    static int32_t inplace_concat(void* h, const VariantArg* source) { return p().m_SqInplaceConcat(h, source); }
    static void inplace_repeat(void* h, int32_t n) { p().m_SqInplaceRepeat(h, n); }
    static void mp_remove(void* h, int32_t start, int32_t count, int32_t step) {
        p().m_MpRemoveItems(h, start, count, step);
    }
    static void ensure_capacity(void* h, int32_t n) { p().m_EnsureCapacity(h, n); }
};

using ICol = PyShSeq<ICollectionPolicy>;
using IList = PyShSeq<ListPolicy<PyHost_ph_IList, PyHost_ph_ICol, false, false>>;
using Array = PyShSeq<ListPolicy<PyHost_ph_Array, PyHost_ph_Array, true, false>>;
using ArrList = PyShSeq<ListPolicy<PyHost_ph_ArrList, PyHost_ph_ArrList, false, true>>;

}  // namespace

// ------------------------------------------------------------- collection

Py_ssize_t wrpPye_bltp_icol_sq_length(PyObject* self) {
    return ICol::sq_length(self);
}
PyObject* wrpPye_bltp_icol_length(PyObject* self, void* closure) {
    return ICol::length_property(self, closure);
}
int wrpPye_bltp_icol_sq_contains(PyObject* self, PyObject* value) {
    return ICol::sq_contains(self, value);
}
PyObject* wrpPye_bltp_icol_contains(PyObject* self, PyObject* value) {
    return ICol::contains(self, value);
}
PyObject* wrpPye_bltp_icol_count(PyObject* self, PyObject* value) {
    return ICol::count(self, value);
}
PyObject* wrpPye_bltp_icol_sq_concat(PyObject* self, PyObject* other) {
    return ICol::sq_concat(self, other);
}
PyObject* wrpPye_bltp_icol_sq_repeat(PyObject* self, Py_ssize_t n) {
    return ICol::sq_repeat(self, n);
}
PyObject* wrpPye_bltp_icol_copy(PyObject* self, PyObject* unused) {
    return ICol::copy(self, unused);
}

// ------------------------------------------------------------------- list

PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t i) {
    return IList::sq_item(self, i);
}
int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t i, PyObject* v) {
    return IList::sq_ass_item(self, i, v);
}
PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key) {
    return IList::mp_subscript(self, key);
}
int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) {
    return IList::mp_ass_subscript(self, key, value);
}
PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* other) {
    return IList::sq_concat(self, other);
}
PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t n) {
    return IList::sq_repeat(self, n);
}
PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* other) {
    return IList::sq_inplace_concat(self, other);
}
PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t n) {
    return IList::sq_inplace_repeat(self, n);
}
int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* value) {
    return IList::sq_contains(self, value);
}
PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* value) {
    return IList::contains(self, value);
}
PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* value) {
    return IList::count(self, value);
}
PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject* unused) {
    return IList::copy(self, unused);
}
PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* value) {
    return IList::append(self, value);
}
PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args) {
    return IList::insert(self, args);
}
PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* other) {
    return IList::extend(self, other);
}
PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* value) {
    return IList::remove(self, value);
}
PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args) {
    return IList::pop(self, args);
}
PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject* unused) {
    return IList::clear(self, unused);
}
PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args) {
    return IList::index(self, args);
}
PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject* unused) {
    return IList::reverse(self, unused);
}
PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
    return IList::sort(self, args, kwargs);
}

// ------------------------------------------------------ array, array list

// The slots and methods of the two class-like sequence types, all from one
// policy each.
#define VEMORA_SEQUENCE_FUNCTIONS(prefix, Seq)                                   \
    Py_ssize_t prefix##_sq_length(PyObject* self) {                              \
        return Seq::sq_length(self);                                             \
    }                                                                            \
    PyObject* prefix##_length(PyObject* self, void* closure) {                   \
        return Seq::length_property(self, closure);                              \
    }                                                                            \
    PyObject* prefix##_sq_concat(PyObject* self, PyObject* other) {              \
        return Seq::sq_concat(self, other);                                      \
    }                                                                            \
    PyObject* prefix##_sq_repeat(PyObject* self, Py_ssize_t n) {                 \
        return Seq::sq_repeat(self, n);                                          \
    }                                                                            \
    PyObject* prefix##_sq_item(PyObject* self, Py_ssize_t i) {                   \
        return Seq::sq_item(self, i);                                            \
    }                                                                            \
    int prefix##_sq_ssitem(PyObject* self, Py_ssize_t i, PyObject* v) {          \
        return Seq::sq_ass_item(self, i, v);                                     \
    }                                                                            \
    int prefix##_sq_contains(PyObject* self, PyObject* value) {                  \
        return Seq::sq_contains(self, value);                                    \
    }                                                                            \
    PyObject* prefix##_mp_subscript(PyObject* self, PyObject* key) {             \
        return Seq::mp_subscript(self, key);                                     \
    }                                                                            \
    int prefix##_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) { \
        return Seq::mp_ass_subscript(self, key, value);                          \
    }                                                                            \
    PyObject* prefix##_index(PyObject* self, PyObject* args) {                   \
        return Seq::index(self, args);                                           \
    }                                                                            \
    PyObject* prefix##_count(PyObject* self, PyObject* value) {                  \
        return Seq::count(self, value);                                          \
    }                                                                            \
    PyObject* prefix##_sort(PyObject* self, PyObject* args, PyObject* kwargs) {  \
        return Seq::sort(self, args, kwargs);                                    \
    }                                                                            \
    PyObject* prefix##_reverse(PyObject* self, PyObject* unused) {               \
        return Seq::reverse(self, unused);                                       \
    }                                                                            \
    PyObject* prefix##_copy(PyObject* self, PyObject* unused) {                  \
        return Seq::copy(self, unused);                                          \
    }                                                                            \
    PyObject* prefix##_contains(PyObject* self, PyObject* value) {               \
        return Seq::contains(self, value);                                       \
    }

VEMORA_SEQUENCE_FUNCTIONS(wrpPye_bltp_array, Array)
VEMORA_SEQUENCE_FUNCTIONS(wrpPye_bltp_arrlist, ArrList)
#undef VEMORA_SEQUENCE_FUNCTIONS

PyObject* wrpPye_bltp_arrlist_sq_inplace_concat(PyObject* self, PyObject* other) {
    return ArrList::sq_inplace_concat(self, other);
}
PyObject* wrpPye_bltp_arrlist_sq_inplace_repeat(PyObject* self, Py_ssize_t n) {
    return ArrList::sq_inplace_repeat(self, n);
}
PyObject* wrpPye_bltp_arrlist_extend(PyObject* self, PyObject* other) {
    return ArrList::extend(self, other);
}
PyObject* wrpPye_bltp_arrlist_append(PyObject* self, PyObject* value) {
    return ArrList::append(self, value);
}
PyObject* wrpPye_bltp_arrlist_insert(PyObject* self, PyObject* args) {
    return ArrList::insert(self, args);
}
PyObject* wrpPye_bltp_arrlist_remove(PyObject* self, PyObject* value) {
    return ArrList::remove(self, value);
}
PyObject* wrpPye_bltp_arrlist_pop(PyObject* self, PyObject* args) {
    return ArrList::pop(self, args);
}
PyObject* wrpPye_bltp_arrlist_clear(PyObject* self, PyObject* unused) {
    return ArrList::clear(self, unused);
}

// ------------------------------------------------- collection arguments

namespace {

struct CollectionTarget {
    PyTypeObject* type;
    bool exact;      // the own-type step takes exactly the type (interfaces)
    bool interface;  // interface step; assignability asks with the record
    bool (*invalidate)();
    int32_t (*assignable_record)(const VariantArg*);
    int32_t (*assignable_handle)(void*);
    bool any_sized_iterable;  // ICollection: every sized iterable is a list (tag 2)
    const char* message;
};

int refuse(PyObject* object, const CollectionTarget& t) {
    PyErr_Format(PyExc_TypeError, t.message, Py_TYPE(object)->tp_name);
    return 0;
}

int convert(PyObject* object, VariantArg* out, const CollectionTarget& t) {
    out->reserved = 0;
    if (object == Py_None) {
        out->tag = variant_tags::ColHandle;
        out->value = nullptr;
        return 1;
    }
    PyTypeObject* type = Py_TYPE(object);
    if (t.exact ? type == t.type : (type == t.type || PyType_IsSubtype(type, t.type))) {
        out->tag = variant_tags::ColHandle;
        out->value = fn_handle_of(object);
        return 1;
    }
    int kind;
    if (t.interface && fn_is_this_module_clr_instance(object, &kind) &&
        fn_contains_additional_ifc_markattr(object, t.type)) {
        out->tag = kind;
        out->value = fn_handle_of(object);
        return 1;
    }
    // Class-like targets take reference wrappers only; a value wrapper is
    // refused below like any other object.
    bool foreign =
        t.interface ? fn_is_instance_has_host_markattr(object, &kind) : fn_is_refobj_has_host_markattr(object);
    if (foreign) {
        if (!t.interface) kind = variant_tags::ColHandle;
        if (t.invalidate()) return 0;
        out->tag = kind;
        out->value = fn_handle_of(object);
        int32_t ok = t.interface ? t.assignable_record(out) : t.assignable_handle(out->value);
        // An answer given while .NET reported an error is no answer.
        if (PyErr_Occurred()) return 0;
        if (ok) return 1;
        return refuse(object, t);
    }
    if (t.any_sized_iterable) {
        if (PyShlObject_HasLength(object) && PyShlObject_HasIter(object)) {
            out->tag = variant_tags::ColPyObject;
            out->value = object;
            return 1;
        }
        return refuse(object, t);
    }
    if (PyList_Check(object)) {
        out->tag = variant_tags::ColPyObject;
        out->value = object;
        return 1;
    }
    if (PySequence_Check(object) && type->tp_as_sequence->sq_length) {
        out->tag = variant_tags::ColPySequence;
        out->value = object;
        return 1;
    }
    return refuse(object, t);
}

template <const PyHostState& (*State)()>
bool invalidate() {
    return fn_raise_host_state(State());
}

}  // namespace

int wrpPye_conv_py_to_clr_icollection(PyObject* object, VariantArg* out) {
    static const CollectionTarget t{
        &wrpPye_tyds_IColWrapper,
        true,
        true,
        invalidate<wrpPye_uafn_icol_get_aggregate_host_state>,
        [](const VariantArg* v) { return PyHost_ph_ICol::get_instance().m_btp_IsAssignable(v); },
        nullptr,
        true,
        "can't build List value from '%s'"};
    return convert(object, out, t);
}

int wrpPye_conv_py_to_clr_ilist(PyObject* object, VariantArg* out) {
    static const CollectionTarget t{
        &wrpPye_tyds_IListWrapper,
        true,
        true,
        invalidate<wrpPye_uafn_ilist_get_aggregate_host_state>,
        [](const VariantArg* v) { return PyHost_ph_IList::get_instance().m_btp_IsAssignable(v); },
        nullptr,
        false,
        "can't build List value from '%s'"};
    return convert(object, out, t);
}

int wrpPye_conv_py_to_clr_array(PyObject* object, VariantArg* out) {
    static const CollectionTarget t{&wrpPye_tyds_ArrayWrapper,
                                    false,
                                    false,
                                    invalidate<wrpPye_aufn_array_get_aggregate_host_state>,
                                    nullptr,
                                    [](void* h) { return PyHost_ph_Array::get_instance().m_btp_IsAssignable(h); },
                                    false,
                                    "can't build Array value from '%s'"};
    return convert(object, out, t);
}

int wrpPye_conv_py_to_clr_arrlist(PyObject* object, VariantArg* out) {
    static const CollectionTarget t{&wrpPye_tyds_ArrListWrapper,
                                    false,
                                    false,
                                    invalidate<wrpPye_uafn_arrlist_get_aggregate_host_state>,
                                    nullptr,
                                    [](void* h) { return PyHost_ph_ArrList::get_instance().m_btp_IsAssignable(h); },
                                    false,
                                    "can't build ArrayList value from '%s'"};
    return convert(object, out, t);
}

int wrpPye_conv_py_to_clr_colbase(PyObject* object, VariantArg* out) {
    static const CollectionTarget t{&wrpPye_tyds_ColBaseWrapper,
                                    false,
                                    false,
                                    invalidate<wrpPye_uafn_colbase_get_aggregate_host_state>,
                                    nullptr,
                                    [](void* h) { return PyHost_ph_ColBase::get_instance().m_btp_IsAssignable(h); },
                                    false,
                                    "can't build CollectionBase value from '%s'"};
    return convert(object, out, t);
}

int wrpPye_conv_py_to_clr_rocolbase(PyObject* object, VariantArg* out) {
    static const CollectionTarget t{&wrpPye_tyds_RoColBaseWrapper,
                                    false,
                                    false,
                                    invalidate<wrpPye_uafn_rocolbase_get_aggregate_host_state>,
                                    nullptr,
                                    [](void* h) { return PyHost_ph_RoColBase::get_instance().m_btp_IsAssignable(h); },
                                    false,
                                    "can't build ReadOnlyCollectionBase value from '%s'"};
    return convert(object, out, t);
}
