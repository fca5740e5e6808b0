// The members of the typed collection types, "Vemora.Drelon.Generic.SiApi
// Array_<id>", "...Enumerator_<id>", "...Enumerable_<id>" and
// "...List_<id>", for one element type T. The generated code registers
// them per element identifier; elements cross in the native forms of
// ElementTraits<T>.
#pragma once

#include "vemora/interop/collections.hpp"
#include "vemora/interop/exports.hpp"
#include "vemora/interop/guard.hpp"
#include "vemora/interop/model.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace vemora::interop::generic {

template <class T>
struct Members {
    using Traits = ElementTraits<T>;
    using Arg = typename Traits::Arg;
    using Out = typename Traits::Out;
    // Interface elements and the sibling's value records are written
    // through the caller's pointer.
    static constexpr bool kOutPointer = [] {
        if constexpr (category_of<T>() == ElementCategory::Sibling)
            return Traits::kOutPointer;
        else
            return std::is_same_v<Out, PyObjectOutArg>;
    }();
    // "SqGetItemNoCheck" returns the element, or writes a record through a pointer.
    using NoCheck = std::conditional_t<kOutPointer, void (*)(void*, std::int32_t, Out*), Out (*)(void*, std::int32_t)>;

    static Sequence<T>& array_of(void* h) { return object_of<Array<T>>(h, Array<T>::array_type()); }
    static List<T>& list_of(void* h) { return object_of<List<T>>(h, List<T>::list_type()); }
    static Sequence<T>& list_sequence(void* h) { return list_of(h); }
    static const TypeInfo& array_type() { return Array<T>::array_type(); }
    static const TypeInfo& list_type() { return List<T>::list_type(); }
    static const TypeInfo& enumerable_type() { return enumerable_type_info(ElementName<T>::full_name()); }
    static const TypeInfo& enumerator_type() { return enumerator_type_info(ElementName<T>::full_name()); }

    // ------------------------------------------------ shared by both kinds

    template <Sequence<T>& (*Of)(void*)>
    struct Common {
        static std::int32_t SqLength(void* h) {
            return guarded<std::int32_t>(-1, [&] { return Of(h).count(); });
        }
        static std::int32_t SqContains(void* h, Arg v) {
            return guarded<std::int32_t>(0, [&] { return find(Of(h), Traits::from_arg(v), 0, SIZE_MAX) >= 0; });
        }
        static std::int32_t CountOf(void* h, Arg v) {
            return guarded<std::int32_t>(0, [&] {
                auto& items = Of(h).items;
                T value = Traits::from_arg(v);
                return static_cast<std::int32_t>(
                    std::count_if(items.begin(), items.end(), [&](const T& x) { return Traits::equals(x, value); }));
            });
        }
        static std::int32_t SqGetItem(void* h, std::int32_t i, Out* out) {
            return guarded<std::int32_t>(-1, [&] {
                Sequence<T>& s = Of(h);
                if (i < 0 || i >= s.count()) return 2;
                Traits::to_out(s.items[static_cast<std::size_t>(i)], out);
                return 0;
            });
        }
        static Out SqGetItemNoCheck(void* h, std::int32_t i) {
            return guarded<Out>(Out{}, [&] {
                Sequence<T>& s = Of(h);
                Out out{};
                Traits::to_out(s.items[s.checked(i)], &out);
                return out;
            });
        }
        static void SqGetItemNoCheckInto(void* h, std::int32_t i, Out* out) {
            guarded_void([&] {
                Sequence<T>& s = Of(h);
                Traits::to_out(s.items[s.checked(i)], out);
            });
        }
        static std::int32_t SqSetItem(void* h, std::int32_t i, Arg v) {
            return guarded<std::int32_t>(-1, [&] {
                Sequence<T>& s = Of(h);
                T value = Traits::from_arg(v);
                if (i < 0 || i >= s.count()) return 2;
                s.assign(static_cast<std::size_t>(i), std::move(value));
                return 0;
            });
        }
        static void SqSetItemNoChek(void* h, std::int32_t i, Arg v) {
            guarded_void([&] {
                Sequence<T>& s = Of(h);
                s.assign(s.checked(i), Traits::from_arg(v));
            });
        }
        // A .NET source of the same element type (or any untyped list of
        // matching length) is copied here; anything else is left to the
        // module's element-by-element path.
        static std::int32_t MpSetItems(void* h, const VariantArg* source, std::int32_t start, std::int32_t count,
                                       std::int32_t step) {
            return guarded<std::int32_t>(0, [&] {
                Sequence<T>& s = Of(h);
                std::optional<std::vector<T>> items = source_items(source);
                if (!items || items->size() != static_cast<std::size_t>(count)) return 0;
                for (std::int32_t k = 0; k < count; ++k)
                    s.assign(s.checked(std::int64_t{start} + std::int64_t{k} * step),
                             std::move((*items)[static_cast<std::size_t>(k)]));
                return 1;
            });
        }
        static void Reverse(void* h) {
            guarded_void([&] {
                Sequence<T>& s = Of(h);
                std::reverse(s.items.begin(), s.items.end());
                s.changed();
            });
        }
        static void Sort(void* h, std::int32_t descending) {
            guarded_void([&] { Of(h).sort(descending != 0); });
        }
        static std::int32_t IndexBy(void* h, std::int32_t has_start, std::int32_t start, std::int32_t has_stop,
                                    std::int32_t stop, Arg v) {
            return guarded<std::int32_t>(-1, [&] {
                Sequence<T>& s = Of(h);
                auto [from, to] = python_search_range(has_start, start, has_stop, stop, s.items.size());
                return find(s, Traits::from_arg(v), from, to);
            });
        }
    };

    static std::int32_t find(const Sequence<T>& s, const T& value, std::size_t from, std::size_t to) {
        to = std::min(to, s.items.size());
        for (std::size_t i = from; i < to; ++i)
            if (Traits::equals(s.items[i], value)) return static_cast<std::int32_t>(i);
        return -1;
    }

    // The elements of a .NET source record {kind, handle}, or nothing.
    static std::optional<std::vector<T>> source_items(const VariantArg* source) {
        if (!source || !source->value || source->tag != variant_tags::TypedRef) return std::nullopt;
        const ObjectRef& object = handle_target(source->value);
        if (auto* typed = dynamic_cast<const Sequence<T>*>(object.get())) return typed->items;  // a snapshot
        auto* enumerable = dynamic_cast<IEnumerable*>(object.get());
        if (!enumerable) return std::nullopt;
        std::vector<T> items;
        for (const ObjectRef& x : elements_of(*enumerable)) items.push_back(Traits::unbox(x));
        return items;
    }

    // ------------------------------------------------------- builtins

    template <const TypeInfo& (*Type)()>
    struct ClassBuiltins {
        static std::int32_t TypeOf(void** out) {
            return guarded<std::int32_t>(0, [&] { return builtins::type_of(Type(), out); });
        }
        static std::int32_t CastTo(const VariantArg* s, void** out) {
            return guarded<std::int32_t>(-1, [&] { return builtins::cast_to(Type(), s, out); });
        }
        static std::int32_t ReInterpretObj(void* h, void** out) {
            return guarded<std::int32_t>(0, [&] { return builtins::reinterpret(Type(), h, out); });
        }
        static std::int32_t CastAs(void* h, void** out) {
            return guarded<std::int32_t>(-1, [&] { return builtins::cast_as(Type(), h, out); });
        }
        static std::int32_t IsAssignable(void* h) {
            return guarded<std::int32_t>(0, [&] { return builtins::is_assignable(Type(), h); });
        }
    };

    template <const TypeInfo& (*Type)()>
    struct InterfaceBuiltins {
        static std::int32_t TypeOf(void** out) {
            return guarded<std::int32_t>(0, [&] { return builtins::type_of(Type(), out); });
        }
        static std::int32_t CastTo(const VariantArg* s, void** out) {
            return guarded<std::int32_t>(-1, [&] { return builtins::cast_to(Type(), s, out); });
        }
        static std::int32_t CastAs(const VariantArg* s, void** out) {
            return guarded<std::int32_t>(-1, [&] { return builtins::cast_as(Type(), s, out); });
        }
        static std::int32_t IsAssignable(const VariantArg* s) {
            return guarded<std::int32_t>(0, [&] { return builtins::is_assignable(Type(), s); });
        }
    };

    // --------------------------------------------------- enumeration

    static std::int32_t MoveNext(void* h, Out* out) {
        return guarded<std::int32_t>(-1, [&] {
            auto& e = object_of<Enumerator<T>>(h, enumerator_type());
            T current{};
            if (!e.next(current)) return 1;
            Traits::to_out(current, out);
            return 0;
        });
    }

    static std::int32_t GetEnumerator(void* h, PyObjectOutArg* out) {
        return guarded<std::int32_t>(-1, [&] {
            Object& object = deref_handle(h);
            auto* sequence = dynamic_cast<Sequence<T>*>(&object);
            if (!sequence) invalid_cast(enumerable_type(), object);
            enter_member(object);
            ObjectRef e = sequence->get_enumerator();
            out->type_identity = e->type().identity();
            out->handle = make_handle(std::move(e));
            return 0;
        });
    }

    // ------------------------------------------------------ typed lists

    static void Add(void* h, Arg v) {
        guarded_void([&] { list_of(h).push(Traits::from_arg(v)); });
    }
    static std::int32_t Remove(void* h, Arg v) {
        return guarded<std::int32_t>(0, [&] {
            List<T>& l = list_of(h);
            std::int32_t i = find(l, Traits::from_arg(v), 0, SIZE_MAX);
            if (i < 0) return 0;
            l.erase_at(static_cast<std::size_t>(i));
            return 1;
        });
    }
    static void Clear(void* h) {
        guarded_void([&] { list_of(h).clear(); });
    }
    static void Insert(void* h, std::int32_t i, Arg v) {
        guarded_void([&] {
            List<T>& l = list_of(h);
            T value = Traits::from_arg(v);
            l.insert_at(python_insert_index(i, l.items.size()), std::move(value));
        });
    }
    static std::int32_t RemoveAt(void* h, std::int32_t i) {
        return guarded<std::int32_t>(-1, [&] {
            List<T>& l = list_of(h);
            if (i < 0 || i >= l.count()) return 2;
            l.erase_at(static_cast<std::size_t>(i));
            return 0;
        });
    }
    // Without an index the last element goes, as list.pop() does.
    static std::int32_t Pop(void* h, std::int32_t has_index, std::int32_t i, Out* out) {
        return guarded<std::int32_t>(-1, [&] {
            List<T>& l = list_of(h);
            if (l.items.empty()) return 1;
            std::optional<std::size_t> at =
                has_index ? python_index(i, l.items.size()) : std::optional<std::size_t>(l.items.size() - 1);
            if (!at) return 2;
            Traits::to_out(l.items[*at], out);
            l.erase_at(*at);
            return 0;
        });
    }
    static std::int32_t SqInplaceConcat(void* h, const VariantArg* source) {
        return guarded<std::int32_t>(0, [&] {
            std::optional<std::vector<T>> items = source_items(source);
            if (!items) return 0;
            List<T>& l = list_of(h);
            for (T& x : *items) l.push(std::move(x));
            return 1;
        });
    }
    static void SqInplaceRepeat(void* h, std::int32_t n) {
        guarded_void([&] {
            List<T>& l = list_of(h);
            if (n <= 0) {
                l.clear();
                return;
            }
            std::vector<T> once = l.items;
            if (once.size() > static_cast<std::size_t>(INT32_MAX) / static_cast<std::size_t>(n))
                throw engine::OutOfMemoryException("A list holds at most 2147483647 elements.");
            for (std::int32_t k = 1; k < n; ++k) l.items.insert(l.items.end(), once.begin(), once.end());
            l.changed();
        });
    }
    static void MpRemoveItems(void* h, std::int32_t start, std::int32_t count, std::int32_t step) {
        guarded_void([&] {
            List<T>& l = list_of(h);
            for (std::size_t i : removal_positions(start, count, step, true, l.items.size())) l.erase_at(i);
        });
    }
    static void EnsureCapacity(void* h, std::int32_t count) {
        guarded_void([&] {
            List<T>& l = list_of(h);
            if (count > 0) l.items.reserve(l.items.size() + static_cast<std::size_t>(count));
        });
    }

    // ---------------------------------------------------------- tables

    using ArrayCommon = Common<array_of>;
    using ListCommon = Common<list_sequence>;
    using ArrayBuiltins = ClassBuiltins<array_type>;
    using ListBuiltins = ClassBuiltins<list_type>;
    using EnumerableBuiltins = InterfaceBuiltins<enumerable_type>;
    using EnumeratorBuiltins = InterfaceBuiltins<enumerator_type>;

    static NoCheck no_check() {
        if constexpr (kOutPointer)
            return &ArrayCommon::SqGetItemNoCheckInto;
        else
            return &ArrayCommon::SqGetItemNoCheck;
    }
    static NoCheck list_no_check() {
        if constexpr (kOutPointer)
            return &ListCommon::SqGetItemNoCheckInto;
        else
            return &ListCommon::SqGetItemNoCheck;
    }

    static std::pair<const MemberExport*, std::size_t> array_members() {
        static const MemberExport table[] = {
            {"SqLength", export_fn(&ArrayCommon::SqLength)},
            {"SqContains", export_fn(&ArrayCommon::SqContains)},
            {"SqGetItem", export_fn(&ArrayCommon::SqGetItem)},
            {"SqGetItemNoCheck", export_fn(no_check())},
            {"SqSetItem", export_fn(&ArrayCommon::SqSetItem)},
            {"SqSetItemNoChek", export_fn(&ArrayCommon::SqSetItemNoChek)},
            {"MpSetItems", export_fn(&ArrayCommon::MpSetItems)},
            {"Reverse", export_fn(&ArrayCommon::Reverse)},
            {"Sort", export_fn(&ArrayCommon::Sort)},
            {"IndexBy", export_fn(&ArrayCommon::IndexBy)},
            {"CountOf", export_fn(&ArrayCommon::CountOf)},
            {"btp_TypeOf", export_fn(&ArrayBuiltins::TypeOf)},
            {"btp_CastTo", export_fn(&ArrayBuiltins::CastTo)},
            {"btp_ReInterpretObj", export_fn(&ArrayBuiltins::ReInterpretObj)},
            {"btp_CastAs", export_fn(&ArrayBuiltins::CastAs)},
            {"btp_IsAssignable", export_fn(&ArrayBuiltins::IsAssignable)},
        };
        return {table, std::size(table)};
    }
    // The element types that only ever cross as array arguments.
    static std::pair<const MemberExport*, std::size_t> argument_array_members() {
        static const MemberExport table[] = {
            {"btp_IsAssignable", export_fn(&ArrayBuiltins::IsAssignable)},
        };
        return {table, std::size(table)};
    }
    static std::pair<const MemberExport*, std::size_t> enumerator_members() {
        static const MemberExport table[] = {
            {"MoveNext", export_fn(&MoveNext)},
            {"btp_TypeOf", export_fn(&EnumeratorBuiltins::TypeOf)},
            {"btp_CastTo", export_fn(&EnumeratorBuiltins::CastTo)},
            {"btp_CastAs", export_fn(&EnumeratorBuiltins::CastAs)},
            {"btp_IsAssignable", export_fn(&EnumeratorBuiltins::IsAssignable)},
        };
        return {table, std::size(table)};
    }
    static std::pair<const MemberExport*, std::size_t> enumerable_members() {
        static const MemberExport table[] = {
            {"GetEnumerator", export_fn(&GetEnumerator)},
            {"btp_TypeOf", export_fn(&EnumerableBuiltins::TypeOf)},
            {"btp_CastTo", export_fn(&EnumerableBuiltins::CastTo)},
            {"btp_CastAs", export_fn(&EnumerableBuiltins::CastAs)},
            {"btp_IsAssignable", export_fn(&EnumerableBuiltins::IsAssignable)},
        };
        return {table, std::size(table)};
    }
    static std::pair<const MemberExport*, std::size_t> list_members() {
        static const MemberExport table[] = {
            {"SqLength", export_fn(&ListCommon::SqLength)},
            {"Add", export_fn(&Add)},
            {"Remove", export_fn(&Remove)},
            {"Clear", export_fn(&Clear)},
            {"SqContains", export_fn(&ListCommon::SqContains)},
            {"SqGetItem", export_fn(&ListCommon::SqGetItem)},
            {"SqGetItemNoCheck", export_fn(list_no_check())},
            {"SqSetItem", export_fn(&ListCommon::SqSetItem)},
            {"SqSetItemNoChek", export_fn(&ListCommon::SqSetItemNoChek)},
            {"Insert", export_fn(&Insert)},
            {"RemoveAt", export_fn(&RemoveAt)},
            {"Pop", export_fn(&Pop)},
            {"SqInplaceConcat", export_fn(&SqInplaceConcat)},
            {"SqInplaceRepeat", export_fn(&SqInplaceRepeat)},
            {"MpSetItems", export_fn(&ListCommon::MpSetItems)},
            {"MpRemoveItems", export_fn(&MpRemoveItems)},
            {"Reverse", export_fn(&ListCommon::Reverse)},
            {"Sort", export_fn(&ListCommon::Sort)},
            {"IndexBy", export_fn(&ListCommon::IndexBy)},
            {"CountOf", export_fn(&ListCommon::CountOf)},
            {"EnsureCapacity", export_fn(&EnsureCapacity)},
            {"btp_TypeOf", export_fn(&ListBuiltins::TypeOf)},
            {"btp_CastTo", export_fn(&ListBuiltins::CastTo)},
            {"btp_ReInterpretObj", export_fn(&ListBuiltins::ReInterpretObj)},
            {"btp_CastAs", export_fn(&ListBuiltins::CastAs)},
            {"btp_IsAssignable", export_fn(&ListBuiltins::IsAssignable)},
        };
        return {table, std::size(table)};
    }
};

template <class T>
void* array_from_arg(const VariantArg* arg) {
    return guarded<void*>(nullptr, [&] { return class_result(array_arg<Array<T>>(arg)); });
}

// What the generated code registers for one element identifier.
enum ExportedTypes : unsigned {
    kArray = 1,
    kEnumerator = 2,
    kEnumerable = 4,
    kFullEnumerable = 8,
    kList = 16,
    kArgumentOnly = 32
};

// The type keys of one element identifier and their export tables.
class ElementExports {
public:
    template <class T>
    static ElementExports of(const char* element_id, unsigned types) {
        using M = Members<T>;
        ElementExports e(element_id);
        if (types & kArgumentOnly) e.add("SiApiArray_", M::argument_array_members());
        if (types & kArray) e.add("SiApiArray_", M::array_members());
        if (types & kEnumerator) e.add("SiApiEnumerator_", M::enumerator_members());
        // The enumerable of an element without a Python enumerable type
        // only lends its "GetEnumerator" (the first entry) to the array's
        // iteration.
        if (types & kFullEnumerable)
            e.add("SiApiEnumerable_", M::enumerable_members());
        else if (types & kEnumerable)
            e.add("SiApiEnumerable_", {M::enumerable_members().first, 1});
        if (types & kList) e.add("SiApiList_", M::list_members());
        return e;
    }
    // Registers the type keys; the object must live for the process.
    void register_all() const;

private:
    explicit ElementExports(const char* element_id) : element_id_(element_id) {}
    void add(const char* kind, std::pair<const MemberExport*, std::size_t> members);

    const char* element_id_;
    // Deques: the registered records point into them.
    std::deque<std::string> keys_;
    std::deque<TypeExport> types_;
};

}  // namespace vemora::interop::generic
