// The members of the untyped interop types: disposables, enumerators,
// enumerables, collections, lists, arrays, array lists and the two
// collection bases ("Vemora.Drelon.Interop.SiApi*"). Elements arrive as
// variants and go back as the Python objects the module's callbacks build.
//
// Positions answer as Python lists do where Python gives them unadjusted
// (insert, pop, index); the item members take positions the module has
// already made non-negative and answer code 2 for any outside the list.
#include "vemora/interop/collections.hpp"
#include "vemora/interop/exports.hpp"
#include "vemora/interop/guard.hpp"
#include "vemora/interop/model.hpp"

#include <algorithm>

namespace vemora::interop {
namespace {

using engine::NotSupportedException;

template <class I>
I& as(void* handle, const TypeInfo& expected) {
    return object_of<I>(handle, expected);
}

IList& list_of(void* h) {
    return as<IList>(h, kIListType);
}
IList& array_of(void* h) {
    Object& object = deref_handle(h);
    if (!kArrayType.is_assignable_from(object.type())) invalid_cast(kArrayType, object);
    return as<IList>(h, kArrayType);
}
ArrayList& arraylist_of(void* h) {
    return as<ArrayList>(h, kArrayListType);
}

bool in_range(IList& list, std::int32_t index) {
    return index >= 0 && index < list.count();
}

// ----------------------------------------------------- shared list members

std::int32_t sq_length(ICollection& c) {
    return c.count();
}

std::int32_t count_of(IEnumerable& e, const VariantArg* v) {
    ObjectRef value = variant_arg(v);
    std::vector<ObjectRef> items = elements_of(e);
    return static_cast<std::int32_t>(
        std::count_if(items.begin(), items.end(), [&](const ObjectRef& x) { return object_equals(x, value); }));
}

std::int32_t contains(IEnumerable& e, const VariantArg* v) {
    if (auto* list = dynamic_cast<IList*>(&e)) return list->contains(variant_arg(v)) ? 1 : 0;
    return count_of(e, v) > 0 ? 1 : 0;
}

std::int32_t get_item(IList& list, std::int32_t index, PyRef* out) {
    if (!in_range(list, index)) return 2;
    *out = variant_result(list.get(index));
    return 0;
}

std::int32_t set_item(IList& list, std::int32_t index, const VariantArg* v) {
    if (!in_range(list, index)) return 2;
    list.set(index, variant_arg(v));
    return 0;
}

std::int32_t remove_at(IList& list, std::int32_t index) {
    if (!in_range(list, index)) return 2;
    list.remove_at(index);
    return 0;
}

// Without an index the last element goes, as list.pop() does.
std::int32_t pop(IList& list, std::int32_t has_index, std::int32_t index, PyRef* out) {
    std::size_t n = static_cast<std::size_t>(list.count());
    if (n == 0) return 1;
    std::optional<std::size_t> at = has_index ? python_index(index, n) : std::optional<std::size_t>(n - 1);
    if (!at) return 2;
    auto i = static_cast<std::int32_t>(*at);
    ObjectRef value = list.get(i);
    list.remove_at(i);
    *out = variant_result(value);
    return 0;
}

void insert(IList& list, std::int32_t index, const VariantArg* v) {
    ObjectRef value = variant_arg(v);
    list.insert(static_cast<std::int32_t>(python_insert_index(index, static_cast<std::size_t>(list.count()))), value);
}

std::int32_t remove(IList& list, const VariantArg* v) {
    return list.remove(variant_arg(v)) ? 1 : 0;
}

// The source of a slice assignment or an extension: the elements of a .NET
// enumerable, or null when .NET leaves the source to the module.
std::optional<std::vector<ObjectRef>> source_elements(const VariantArg* source) {
    if (!source || !source->value) return std::nullopt;
    ObjectRef object = source->tag == variant_tags::TypedValue ? nullptr : handle_target(source->value);
    auto* enumerable = dynamic_cast<IEnumerable*>(object.get());
    if (!enumerable) return std::nullopt;
    return elements_of(*enumerable);  // a snapshot: the source may be the list itself
}

std::int32_t inplace_concat(IList& list, const VariantArg* source) {
    auto items = source_elements(source);
    if (!items) return 0;
    for (const ObjectRef& x : *items) list.add(x);
    return 1;
}

void inplace_repeat(IList& list, std::int32_t n) {
    if (n <= 0) {
        list.clear();
        return;
    }
    std::vector<ObjectRef> items;
    for (std::int32_t i = 0; i < list.count(); ++i) items.push_back(list.get(i));
    for (std::int32_t k = 1; k < n; ++k)
        for (const ObjectRef& x : items) list.add(x);
}

std::int32_t mp_set_items(IList& list, const VariantArg* source, std::int32_t start, std::int32_t count,
                          std::int32_t step) {
    auto items = source_elements(source);
    if (!items || items->size() != static_cast<std::size_t>(count)) return 0;
    for (std::int32_t k = 0; k < count; ++k) list.set(start + k * step, (*items)[static_cast<std::size_t>(k)]);
    return 1;
}

void mp_remove_items(IList& list, std::int32_t start, std::int32_t count, std::int32_t step, bool lowest_contiguous) {
    for (std::size_t i :
         removal_positions(start, count, step, lowest_contiguous, static_cast<std::size_t>(list.count())))
        list.remove_at(static_cast<std::int32_t>(i));
}

void reverse(IList& list) {
    for (std::int32_t i = 0, j = list.count() - 1; i < j; ++i, --j) {
        ObjectRef a = list.get(i);
        list.set(i, list.get(j));
        list.set(j, a);
    }
}

void sort(IList& list, std::int32_t descending) {
    std::vector<ObjectRef> items;
    for (std::int32_t i = 0; i < list.count(); ++i) items.push_back(list.get(i));
    std::stable_sort(items.begin(), items.end(), [descending](const ObjectRef& a, const ObjectRef& b) {
        return descending ? object_compare(b, a) < 0 : object_compare(a, b) < 0;
    });
    for (std::size_t i = 0; i < items.size(); ++i) list.set(static_cast<std::int32_t>(i), items[i]);
}

std::int32_t index_by(IList& list, std::int32_t has_start, std::int32_t start, std::int32_t has_stop, std::int32_t stop,
                      const VariantArg* v) {
    ObjectRef value = variant_arg(v);
    auto [from, to] = python_search_range(has_start, start, has_stop, stop, static_cast<std::size_t>(list.count()));
    for (std::size_t i = from; i < to; ++i)
        if (object_equals(list.get(static_cast<std::int32_t>(i)), value)) return static_cast<std::int32_t>(i);
    return -1;
}

// A .NET copy of a Python list, sequence or iterable.
void* copy_from_python(const std::shared_ptr<IEnumerable>& source) {
    return class_result(std::make_shared<ArrayList>(elements_of(*source)));
}
void* FromPyList(void* list) {
    return guarded<void*>(nullptr, [&] { return copy_from_python(std::make_shared<PyListView>(list)); });
}
void* FromPySequence(void* sequence) {
    return guarded<void*>(nullptr, [&] { return copy_from_python(std::make_shared<PySequenceView>(sequence)); });
}
void* FromPyIterable(void* iterable) {
    return guarded<void*>(nullptr, [&] { return copy_from_python(std::make_shared<PyIterableView>(iterable)); });
}
void* AbstractFromPython(void*) {
    return guarded<void*>(nullptr, []() -> void* {
        throw NotSupportedException("The collection base classes are abstract: no instance can be made of one.");
    });
}

// ------------------------------------------------------------- builtins

// Interface-like kinds take argument records; class-like kinds the
// reference handle and have btp_ReInterpretObj.
template <const TypeInfo& T>
struct InterfaceBuiltins {
    static std::int32_t IsAssignable(const VariantArg* s) {
        return guarded<std::int32_t>(0, [&] { return builtins::is_assignable(T, s); });
    }
    static std::int32_t TypeOf(void** out) {
        return guarded<std::int32_t>(0, [&] { return builtins::type_of(T, out); });
    }
    static std::int32_t CastTo(const VariantArg* s, void** out) {
        return guarded<std::int32_t>(-1, [&] { return builtins::cast_to(T, s, out); });
    }
    static std::int32_t CastAs(const VariantArg* s, void** out) {
        return guarded<std::int32_t>(-1, [&] { return builtins::cast_as(T, s, out); });
    }
};

template <const TypeInfo& T>
struct ClassBuiltins : InterfaceBuiltins<T> {
    static std::int32_t IsAssignable(void* h) {
        return guarded<std::int32_t>(0, [&] { return builtins::is_assignable(T, h); });
    }
    static std::int32_t ReInterpretObj(void* h, void** out) {
        return guarded<std::int32_t>(0, [&] { return builtins::reinterpret(T, h, out); });
    }
};

#define VEMORA_BUILTIN_EXPORTS(B)                                                             \
    {"btp_IsAssignable", export_fn(&B::IsAssignable)}, {"btp_TypeOf", export_fn(&B::TypeOf)}, \
        {"btp_CastTo", export_fn(&B::CastTo)}, {                                              \
        "btp_CastAs", export_fn(&B::CastAs)                                                   \
    }
#define VEMORA_CLASS_BUILTIN_EXPORTS(B)                     \
    VEMORA_BUILTIN_EXPORTS(B), {                            \
        "btp_ReInterpretObj", export_fn(&B::ReInterpretObj) \
    }

#define VEMORA_REGISTER(Name, key, members)                             \
    const TypeExport k##Name##Export{key, members, std::size(members)}; \
    const TypeExportRegistrar k##Name##Registrar(k##Name##Export);

// ---------------------------------------------- disposable and enumeration

const MemberExport kDisposableMembers[] = {VEMORA_BUILTIN_EXPORTS(InterfaceBuiltins<kIDisposableType>)};
VEMORA_REGISTER(Disposable, "Vemora.Drelon.Interop.SiApiDisposable", kDisposableMembers)

std::int32_t MoveNext(void* h, PyRef* out) {
    return guarded<std::int32_t>(-1, [&] {
        IEnumerator& e = as<IEnumerator>(h, kIEnumeratorType);
        if (!e.move_next()) return 1;
        *out = variant_result(e.current());
        return 0;
    });
}
const MemberExport kEnumeratorMembers[] = {{"MoveNext", export_fn(&MoveNext)},
                                           VEMORA_BUILTIN_EXPORTS(InterfaceBuiltins<kIEnumeratorType>)};
VEMORA_REGISTER(Enumerator, "Vemora.Drelon.Interop.SiApiEnumerator", kEnumeratorMembers)

std::int32_t GetEnumerator(void* h, PyObjectOutArg* out) {
    return guarded<std::int32_t>(-1, [&] {
        ObjectRef e = as<IEnumerable>(h, kIEnumerableType).get_enumerator();
        out->type_identity = e ? e->type().identity() : 0;
        out->handle = make_handle(std::move(e));
        return 0;
    });
}
const MemberExport kEnumerableMembers[] = {{"GetEnumerator", export_fn(&GetEnumerator)},
                                           {"CreateInstanceFromPyIterable", export_fn(&FromPyIterable)},
                                           VEMORA_BUILTIN_EXPORTS(InterfaceBuiltins<kIEnumerableType>)};
VEMORA_REGISTER(Enumerable, "Vemora.Drelon.Interop.SiApiEnumerable", kEnumerableMembers)

// ----------------------------------------------------------- collections

std::int32_t ColLength(void* h) {
    return guarded<std::int32_t>(-1, [&] { return sq_length(as<ICollection>(h, kICollectionType)); });
}
std::int32_t ColContains(void* h, const VariantArg* v) {
    return guarded<std::int32_t>(0, [&] { return contains(as<ICollection>(h, kICollectionType), v); });
}
std::int32_t ColCountOf(void* h, const VariantArg* v) {
    return guarded<std::int32_t>(0, [&] { return count_of(as<ICollection>(h, kICollectionType), v); });
}
const MemberExport kCollectionMembers[] = {{"SqLength", export_fn(&ColLength)},
                                           {"SqContains", export_fn(&ColContains)},
                                           {"CountOf", export_fn(&ColCountOf)},
                                           {"CreateInstanceFromPyList", export_fn(&FromPyList)},
                                           {"CreateInstanceFromPyIterable", export_fn(&FromPyIterable)},
                                           VEMORA_BUILTIN_EXPORTS(InterfaceBuiltins<kICollectionType>)};
VEMORA_REGISTER(Collection, "Vemora.Drelon.Interop.SiApiCntCollection", kCollectionMembers)

// The list members of one list kind, found on the handle by `Of`.
template <IList& (*Of)(void*), bool LowestContiguous>
struct ListMembers {
    static std::int32_t SqLength(void* h) {
        return guarded<std::int32_t>(-1, [&] { return Of(h).count(); });
    }
    static std::int32_t SqContains(void* h, const VariantArg* v) {
        return guarded<std::int32_t>(0, [&] { return contains(Of(h), v); });
    }
    static std::int32_t CountOf(void* h, const VariantArg* v) {
        return guarded<std::int32_t>(0, [&] { return count_of(Of(h), v); });
    }
    static std::int32_t SqGetItem(void* h, std::int32_t i, PyRef* out) {
        return guarded<std::int32_t>(-1, [&] { return get_item(Of(h), i, out); });
    }
    static PyRef SqGetItemNoCheck(void* h, std::int32_t i) {
        return guarded<PyRef>(nullptr, [&] { return variant_result(Of(h).get(i)); });
    }
    static std::int32_t SqSetItem(void* h, std::int32_t i, const VariantArg* v) {
        return guarded<std::int32_t>(-1, [&] { return set_item(Of(h), i, v); });
    }
    static void SqSetItemNoCheck(void* h, std::int32_t i, const VariantArg* v) {
        guarded_void([&] { Of(h).set(i, variant_arg(v)); });
    }
    static std::int32_t Add(void* h, const VariantArg* v) {
        return guarded<std::int32_t>(-1, [&] { return Of(h).add(variant_arg(v)); });
    }
    static void Insert(void* h, std::int32_t i, const VariantArg* v) {
        guarded_void([&] { insert(Of(h), i, v); });
    }
    static std::int32_t Remove(void* h, const VariantArg* v) {
        return guarded<std::int32_t>(0, [&] { return remove(Of(h), v); });
    }
    static std::int32_t RemoveAt(void* h, std::int32_t i) {
        return guarded<std::int32_t>(-1, [&] { return remove_at(Of(h), i); });
    }
    static std::int32_t Pop(void* h, std::int32_t has_index, std::int32_t i, PyRef* out) {
        return guarded<std::int32_t>(-1, [&] { return pop(Of(h), has_index, i, out); });
    }
    static void Clear(void* h) {
        guarded_void([&] { Of(h).clear(); });
    }
    static std::int32_t SqInplaceConcat(void* h, const VariantArg* source) {
        return guarded<std::int32_t>(0, [&] { return inplace_concat(Of(h), source); });
    }
    static void SqInplaceRepeat(void* h, std::int32_t n) {
        guarded_void([&] { inplace_repeat(Of(h), n); });
    }
    static std::int32_t MpSetItems(void* h, const VariantArg* source, std::int32_t start, std::int32_t count,
                                   std::int32_t step) {
        return guarded<std::int32_t>(0, [&] { return mp_set_items(Of(h), source, start, count, step); });
    }
    static void MpRemoveItems(void* h, std::int32_t start, std::int32_t count, std::int32_t step) {
        guarded_void([&] { mp_remove_items(Of(h), start, count, step, LowestContiguous); });
    }
    static void Reverse(void* h) {
        guarded_void([&] { reverse(Of(h)); });
    }
    static void Sort(void* h, std::int32_t descending) {
        guarded_void([&] { sort(Of(h), descending); });
    }
    static std::int32_t IndexBy(void* h, std::int32_t has_start, std::int32_t start, std::int32_t has_stop,
                                std::int32_t stop, const VariantArg* v) {
        return guarded<std::int32_t>(-1, [&] { return index_by(Of(h), has_start, start, has_stop, stop, v); });
    }
};

using IListMembers = ListMembers<list_of, false>;
const MemberExport kListMembers[] = {{"SqGetItem", export_fn(&IListMembers::SqGetItem)},
                                     {"SqGetItemNoCheck", export_fn(&IListMembers::SqGetItemNoCheck)},
                                     {"SqSetItem", export_fn(&IListMembers::SqSetItem)},
                                     {"SqSetItemNoCheck", export_fn(&IListMembers::SqSetItemNoCheck)},
                                     {"Add", export_fn(&IListMembers::Add)},
                                     {"Insert", export_fn(&IListMembers::Insert)},
                                     {"Remove", export_fn(&IListMembers::Remove)},
                                     {"RemoveAt", export_fn(&IListMembers::RemoveAt)},
                                     {"Pop", export_fn(&IListMembers::Pop)},
                                     {"Clear", export_fn(&IListMembers::Clear)},
                                     {"SqInplaceConcat", export_fn(&IListMembers::SqInplaceConcat)},
                                     {"SqInplaceRepeat", export_fn(&IListMembers::SqInplaceRepeat)},
                                     {"MpSetItems", export_fn(&IListMembers::MpSetItems)},
                                     {"MpRemoveItems", export_fn(&IListMembers::MpRemoveItems)},
                                     {"Reverse", export_fn(&IListMembers::Reverse)},
                                     {"Sort", export_fn(&IListMembers::Sort)},
                                     {"IndexBy", export_fn(&IListMembers::IndexBy)},
                                     {"SqContains", export_fn(&IListMembers::SqContains)},
                                     {"CountOf", export_fn(&IListMembers::CountOf)},
                                     {"CreateInstanceFromPyList", export_fn(&FromPyList)},
                                     {"CreateInstanceFromPySequence", export_fn(&FromPySequence)},
                                     VEMORA_BUILTIN_EXPORTS(InterfaceBuiltins<kIListType>)};
VEMORA_REGISTER(List, "Vemora.Drelon.Interop.SiApiCntList", kListMembers)

// Arrays and array lists: the same members, keyed "SqSetItemNoChek".
using ArrayMembers = ListMembers<array_of, false>;
const MemberExport kArrayMembers[] = {{"SqLength", export_fn(&ArrayMembers::SqLength)},
                                      {"SqContains", export_fn(&ArrayMembers::SqContains)},
                                      {"SqGetItem", export_fn(&ArrayMembers::SqGetItem)},
                                      {"SqGetItemNoCheck", export_fn(&ArrayMembers::SqGetItemNoCheck)},
                                      {"SqSetItem", export_fn(&ArrayMembers::SqSetItem)},
                                      {"SqSetItemNoChek", export_fn(&ArrayMembers::SqSetItemNoCheck)},
                                      {"MpSetItems", export_fn(&ArrayMembers::MpSetItems)},
                                      {"Reverse", export_fn(&ArrayMembers::Reverse)},
                                      {"Sort", export_fn(&ArrayMembers::Sort)},
                                      {"IndexBy", export_fn(&ArrayMembers::IndexBy)},
                                      {"CountOf", export_fn(&ArrayMembers::CountOf)},
                                      {"CreateInstanceFromPyList", export_fn(&FromPyList)},
                                      {"CreateInstanceFromPySequence", export_fn(&FromPySequence)},
                                      VEMORA_CLASS_BUILTIN_EXPORTS(ClassBuiltins<kArrayType>)};
VEMORA_REGISTER(Array, "Vemora.Drelon.Interop.SiApiArray", kArrayMembers)

IList& arraylist_list(void* h) {
    return arraylist_of(h);
}
using ArrayListMembers = ListMembers<arraylist_list, true>;
void EnsureCapacity(void* h, std::int32_t count) {
    guarded_void([&] {
        ArrayList& list = arraylist_of(h);
        if (count > 0) list.items.reserve(list.items.size() + static_cast<std::size_t>(count));
    });
}
const MemberExport kArrayListMembers[] = {{"SqLength", export_fn(&ArrayListMembers::SqLength)},
                                          {"Add", export_fn(&ArrayListMembers::Add)},
                                          {"Remove", export_fn(&ArrayListMembers::Remove)},
                                          {"Clear", export_fn(&ArrayListMembers::Clear)},
                                          {"SqContains", export_fn(&ArrayListMembers::SqContains)},
                                          {"SqGetItem", export_fn(&ArrayListMembers::SqGetItem)},
                                          {"SqGetItemNoCheck", export_fn(&ArrayListMembers::SqGetItemNoCheck)},
                                          {"SqSetItem", export_fn(&ArrayListMembers::SqSetItem)},
                                          {"SqSetItemNoChek", export_fn(&ArrayListMembers::SqSetItemNoCheck)},
                                          {"Insert", export_fn(&ArrayListMembers::Insert)},
                                          {"RemoveAt", export_fn(&ArrayListMembers::RemoveAt)},
                                          {"Pop", export_fn(&ArrayListMembers::Pop)},
                                          {"SqInplaceConcat", export_fn(&ArrayListMembers::SqInplaceConcat)},
                                          {"SqInplaceRepeat", export_fn(&ArrayListMembers::SqInplaceRepeat)},
                                          {"MpSetItems", export_fn(&ArrayListMembers::MpSetItems)},
                                          {"MpRemoveItems", export_fn(&ArrayListMembers::MpRemoveItems)},
                                          {"Reverse", export_fn(&ArrayListMembers::Reverse)},
                                          {"Sort", export_fn(&ArrayListMembers::Sort)},
                                          {"IndexBy", export_fn(&ArrayListMembers::IndexBy)},
                                          {"CountOf", export_fn(&ArrayListMembers::CountOf)},
                                          {"EnsureCapacity", export_fn(&EnsureCapacity)},
                                          {"CreateInstanceFromPyList", export_fn(&FromPyList)},
                                          {"CreateInstanceFromPySequence", export_fn(&FromPySequence)},
                                          VEMORA_CLASS_BUILTIN_EXPORTS(ClassBuiltins<kArrayListType>)};
VEMORA_REGISTER(ArrayList, "Vemora.Drelon.Interop.SiApiArrayList", kArrayListMembers)

const MemberExport kCollectionBaseMembers[] = {{"CreateInstanceFromPyList", export_fn(&AbstractFromPython)},
                                               {"CreateInstanceFromPySequence", export_fn(&AbstractFromPython)},
                                               VEMORA_CLASS_BUILTIN_EXPORTS(ClassBuiltins<kCollectionBaseType>)};
VEMORA_REGISTER(CollectionBase, "Vemora.Drelon.Interop.SiApiCollectionBase", kCollectionBaseMembers)

const MemberExport kReadOnlyCollectionBaseMembers[] = {
    {"CreateInstanceFromPyList", export_fn(&AbstractFromPython)},
    {"CreateInstanceFromPySequence", export_fn(&AbstractFromPython)},
    VEMORA_CLASS_BUILTIN_EXPORTS(ClassBuiltins<kReadOnlyCollectionBaseType>)};
VEMORA_REGISTER(ReadOnlyCollectionBase, "Vemora.Drelon.Interop.SiApiReadOnlyCollectionBase",
                kReadOnlyCollectionBaseMembers)

}  // namespace
}  // namespace vemora::interop
