// .NET collections as interop objects: the non-generic interfaces
// (IEnumerable, IEnumerator, ICollection, IList), ArrayList and the two
// collection bases, typed arrays and lists of engine values with their
// enumerators, live views of Python lists, sequences and iterables, and
// the array, list and enumerable arguments.
//
// Untyped elements are objects (boxed scalars and strings included);
// typed elements are model values: scalars, String, value models, enum
// values, and std::shared_ptr to classes, interfaces and inner arrays.
#pragma once

#include "vemora/interop/boxed.hpp"
#include "vemora/interop/enums.hpp"
#include "vemora/interop/model.hpp"
#include "vemora/interop/object.hpp"
#include "vemora/interop/python.hpp"
#include "vemora/interop/records.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vemora::interop {

// The object of a handle as a T (InvalidCastException naming `expected`),
// entered as the object the call is made on.
template <class T>
T& object_of(void* handle, const TypeInfo& expected) {
    Object& object = deref_handle(handle);
    auto* t = dynamic_cast<T*>(&object);
    if (!t) invalid_cast(expected, object);
    enter_member(object);
    return *t;
}

// ---------------------------------------------------- non-generic interfaces

extern const TypeInfo kIDisposableType;             // System.IDisposable
extern const TypeInfo kIEnumerableType;             // System.Collections.IEnumerable
extern const TypeInfo kIEnumeratorType;             // System.Collections.IEnumerator
extern const TypeInfo kICollectionType;             // System.Collections.ICollection
extern const TypeInfo kIListType;                   // System.Collections.IList
extern const TypeInfo kArrayType;                   // System.Array
extern const TypeInfo kArrayListType;               // System.Collections.ArrayList
extern const TypeInfo kCollectionBaseType;          // System.Collections.CollectionBase
extern const TypeInfo kReadOnlyCollectionBaseType;  // System.Collections.ReadOnlyCollectionBase

class IEnumerator {
public:
    virtual ~IEnumerator() = default;
    virtual bool move_next() = 0;
    virtual ObjectRef current() const = 0;
};

class IEnumerable {
public:
    virtual ~IEnumerable() = default;
    // An object that is an IEnumerator.
    virtual ObjectRef get_enumerator() = 0;
};

class ICollection : public virtual IEnumerable {
public:
    virtual std::int32_t count() const = 0;
};

// Indices are checked (ArgumentOutOfRangeException); contains, index_of
// and remove compare with object_equals.
class IList : public virtual ICollection {
public:
    virtual ObjectRef get(std::int32_t index) const = 0;
    virtual void set(std::int32_t index, const ObjectRef& value) = 0;
    virtual std::int32_t add(const ObjectRef& value) = 0;
    virtual void insert(std::int32_t index, const ObjectRef& value) = 0;
    virtual void remove_at(std::int32_t index) = 0;
    virtual void clear() = 0;
    virtual bool fixed_size() const { return false; }
    virtual std::int32_t index_of(const ObjectRef& value) const;
    bool contains(const ObjectRef& value) const { return index_of(value) >= 0; }
    bool remove(const ObjectRef& value);
    // Walks the indices of the list object `self`.
    static ObjectRef index_enumerator(const ObjectRef& self);
};

// The untyped elements of an enumerable, in order.
std::vector<ObjectRef> elements_of(IEnumerable& enumerable);

[[noreturn]] void throw_index_out_of_range(std::int64_t index, std::int64_t count);
[[noreturn]] void throw_fixed_size();
[[noreturn]] void throw_read_only();

// ------------------------------------------------ Python index semantics

// The .NET side answers positions the way Python lists do: a negative
// index counts from the end.
std::optional<std::size_t> python_index(std::int64_t index, std::size_t count);
// Insertion: negative indices count from the end, out-of-range ones clamp.
std::size_t python_insert_index(std::int64_t index, std::size_t count);
// The range list.index(v, start, stop) searches.
std::pair<std::size_t, std::size_t> python_search_range(bool has_start, std::int64_t start, bool has_stop,
                                                        std::int64_t stop, std::size_t count);
// The positions a slice deletion removes, from the highest down. With
// `lowest_contiguous` a step of -1 gives the lowest index of the run (the
// array-list and typed-list rule); otherwise start is the highest index.
std::vector<std::size_t> removal_positions(std::int32_t start, std::int32_t count, std::int32_t step,
                                           bool lowest_contiguous, std::size_t size);

// ----------------------------------------------------------- untyped lists

class ArrayList final : public Object, public IList {
public:
    ArrayList() = default;
    explicit ArrayList(std::vector<ObjectRef> items) : items(std::move(items)) {}
    const TypeInfo& type() const override { return kArrayListType; }
    Custody custody() const override { return Custody::Carrier; }
    std::int32_t count() const override;
    ObjectRef get(std::int32_t index) const override;
    void set(std::int32_t index, const ObjectRef& value) override;
    std::int32_t add(const ObjectRef& value) override;
    void insert(std::int32_t index, const ObjectRef& value) override;
    void remove_at(std::int32_t index) override;
    void clear() override { items.clear(); }
    ObjectRef get_enumerator() override { return index_enumerator(shared_from_this()); }
    void visit_carried(CarriedVisitor visit, void* context) const override {
        for (const ObjectRef& item : items)
            if (item) visit(context, *item);
    }
    std::vector<ObjectRef> items;
};

// Classes derived from CollectionBase keep their elements in an inner list.
class CollectionBase : public Object, public IList {
public:
    std::int32_t count() const override { return list_.count(); }
    ObjectRef get(std::int32_t index) const override { return list_.get(index); }
    void set(std::int32_t index, const ObjectRef& value) override { list_.set(index, value); }
    std::int32_t add(const ObjectRef& value) override { return list_.add(value); }
    void insert(std::int32_t index, const ObjectRef& value) override { list_.insert(index, value); }
    void remove_at(std::int32_t index) override { list_.remove_at(index); }
    void clear() override { list_.clear(); }
    ObjectRef get_enumerator() override { return index_enumerator(shared_from_this()); }

protected:
    ArrayList list_;
};

// Classes derived from ReadOnlyCollectionBase: counted and enumerated.
class ReadOnlyCollectionBase : public Object, public ICollection {
public:
    std::int32_t count() const override { return static_cast<std::int32_t>(items_.size()); }
    ObjectRef get_enumerator() override;

protected:
    std::vector<ObjectRef> items_;
};

// ------------------------------------------------------------ Python views

// A Python list handed to .NET (tag 2): read and changed in place through
// the object-list callbacks.
class PyListView final : public Object, public IList {
public:
    explicit PyListView(PyRef list) : list_(list) {}
    Custody custody() const override { return Custody::Carrier; }
    const TypeInfo& type() const override;
    PyRef object() const { return list_.get(); }
    std::int32_t count() const override;
    ObjectRef get(std::int32_t index) const override;
    void set(std::int32_t index, const ObjectRef& value) override;
    std::int32_t add(const ObjectRef& value) override;
    void insert(std::int32_t index, const ObjectRef& value) override;
    void remove_at(std::int32_t index) override;
    void clear() override;
    std::int32_t index_of(const ObjectRef& value) const override;
    ObjectRef get_enumerator() override { return index_enumerator(shared_from_this()); }

private:
    PyKeep list_;
};

// Any other Python sequence (tag 3): read-only, through the object element
// reader and the object-sequence callbacks.
class PySequenceView final : public Object, public IList {
public:
    explicit PySequenceView(PyRef sequence) : sequence_(sequence) {}
    Custody custody() const override { return Custody::Carrier; }
    const TypeInfo& type() const override;
    PyRef object() const { return sequence_.get(); }
    std::int32_t count() const override;
    ObjectRef get(std::int32_t index) const override;
    void set(std::int32_t, const ObjectRef&) override { throw_read_only(); }
    std::int32_t add(const ObjectRef&) override { throw_read_only(); }
    void insert(std::int32_t, const ObjectRef&) override { throw_read_only(); }
    void remove_at(std::int32_t) override { throw_read_only(); }
    void clear() override { throw_read_only(); }
    bool fixed_size() const override { return true; }
    std::int32_t index_of(const ObjectRef& value) const override;
    ObjectRef get_enumerator() override { return index_enumerator(shared_from_this()); }

private:
    PyKeep sequence_;
};

// A Python iterable (an enumerable argument of tag 2): each enumeration
// asks it for a new iterator.
class PyIterableView final : public Object, public IEnumerable {
public:
    explicit PyIterableView(PyRef iterable) : iterable_(iterable) {}
    Custody custody() const override { return Custody::Carrier; }
    const TypeInfo& type() const override;
    PyRef object() const { return iterable_.get(); }
    ObjectRef get_enumerator() override;

private:
    PyKeep iterable_;
};

// Collection arguments: tag 0 a .NET object, 1 a boxed value, 2 a Python
// list (for enumerables and collections: any iterable), 3 a Python
// sequence. Null for None.
std::shared_ptr<IList> list_arg(const VariantArg* arg);
std::shared_ptr<ICollection> collection_arg(const VariantArg* arg);
std::shared_ptr<IEnumerable> enumerable_arg(const VariantArg* arg);

// The Python object behind a view, or null.
PyRef python_object_of(const Object& object);

// A list or collection result: the Python object behind a view itself, any
// other object run-time typed; null for null.
void collection_result(const ObjectRef& collection, PyCollectionArg* out);

// ------------------------------------------------------------ typed arrays

template <class T>
class Array;
template <class T>
class List;

template <class T>
struct IsSharedPtr : std::false_type {};
template <class U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {
    using element = U;
};
template <class T>
struct IsArray : std::false_type {};
template <class U>
struct IsArray<Array<U>> : std::true_type {};

// The type of `T[]`, `List<T>` and their enumeration interfaces, made on
// first use and kept for the process.
const TypeInfo& array_type_info(const std::string& element_full_name);
const TypeInfo& list_type_info(const std::string& element_full_name);
const TypeInfo& enumerable_type_info(const std::string& element_full_name);
const TypeInfo& enumerator_type_info(const std::string& element_full_name);
const TypeInfo& enumerator_class_info(const std::string& element_full_name);

// Elements that belong to the sibling drawing module (its value records and
// its objects): a specialisation says how one crosses, as ElementTraits do,
// with its full name and whether a read writes through a pointer
// (vemora/interop/drawing_elements.hpp).
template <class T>
struct SiblingElement : std::false_type {};

// The element types' full names.
template <class T>
struct ElementName {
    static const char* full_name() {
        if constexpr (std::is_arithmetic_v<T>) {
            return scalar_type_info<T>().full_name();
        } else if constexpr (std::is_same_v<T, String>) {
            return "System.String";
        } else if constexpr (std::is_same_v<T, ObjectRef>) {
            return "System.Object";
        } else if constexpr (std::is_enum_v<T>) {
            return enum_info(T{}).type->full_name();  // found by argument-dependent lookup
        } else if constexpr (SiblingElement<T>::value) {
            return SiblingElement<T>::full_name();
        } else if constexpr (IsSharedPtr<T>::value) {
            using U = typename IsSharedPtr<T>::element;
            if constexpr (IsArray<U>::value)
                return U::array_type().full_name();
            else
                return U::type_info.full_name();
        } else {
            return T::type_info.full_name();
        }
    }
};

// The per-element registry the generated code fills: the reader position
// of each element type that the module reads from Python sequences.
struct ElementKind {
    const char* full_name;
    const char* element_id;
    int reader_position;  // -1: none
    // A new handle of an array of the element type read from an array
    // argument record (for the tests' export type).
    void* (*array_from_arg)(const VariantArg* arg);
};
void register_element_kind(const ElementKind& kind);
struct ElementKindRegistrar {
    explicit ElementKindRegistrar(const ElementKind& kind) { register_element_kind(kind); }
};
// The reader position of an element type: throws NotSupportedException
// when the module reads no Python sequences of it.
int reader_position(const char* element_full_name);
// The registered kind of an element identifier, or null.
const ElementKind* element_kind_of(const std::string& element_id);

// How one element type crosses: boxed as an untyped object, compared, and
// in its native forms (Arg: a delegate parameter; Holder: what an element
// reader writes; Out: an output slot).
enum class ElementCategory { Scalar, String, Object, Enum, Value, Reference, InnerArray, Sibling };

template <class T>
constexpr ElementCategory category_of() {
    if constexpr (std::is_arithmetic_v<T>)
        return ElementCategory::Scalar;
    else if constexpr (std::is_same_v<T, String>)
        return ElementCategory::String;
    else if constexpr (std::is_same_v<T, ObjectRef>)
        return ElementCategory::Object;
    else if constexpr (std::is_enum_v<T>)
        return ElementCategory::Enum;
    else if constexpr (SiblingElement<T>::value)
        return ElementCategory::Sibling;
    else if constexpr (IsSharedPtr<T>::value) {
        if constexpr (IsArray<typename IsSharedPtr<T>::element>::value)
            return ElementCategory::InnerArray;
        else
            return ElementCategory::Reference;
    } else {
        return ElementCategory::Value;
    }
}

template <class A>
std::shared_ptr<A> array_arg(const VariantArg* arg);

[[noreturn]] void throw_no_order();

template <class T, ElementCategory C = category_of<T>()>
struct ElementTraits;

template <class T>
struct ElementTraits<T, ElementCategory::Scalar> {
    using Arg = T;
    using Holder = T;
    using Out = T;
    static void preset(Holder& h) { h = T{}; }
    static T from_arg(Arg a) { return a; }
    static T from_holder(Holder& h) { return h; }
    static void to_out(const T& v, Out* out) { *out = v; }
    static ObjectRef box(const T& v) { return std::make_shared<Boxed<T>>(v); }
    static T unbox(const ObjectRef& o) {
        if (auto* b = dynamic_cast<const Boxed<T>*>(o.get())) return b->value;
        invalid_element(o);
    }
    static bool equals(const T& a, const T& b) {
        if constexpr (std::is_floating_point_v<T>)
            return a == b || (a != a && b != b);  // NaN equals NaN
        else
            return a == b;
    }
    static bool less(const T& a, const T& b) {
        if constexpr (std::is_floating_point_v<T>)
            return (a != a && b == b) || a < b;  // NaN first
        else
            return a < b;
    }
    [[noreturn]] static void invalid_element(const ObjectRef& o);
};

template <class T>
struct ElementTraits<T, ElementCategory::String> {
    using Arg = const PyStringArg*;
    using Holder = PyStringArg;
    using Out = PyRef;
    static void preset(Holder& h) { h = PyStringArg{-1, 0, nullptr}; }
    static T from_arg(Arg a) { return string_arg(a); }
    static T from_holder(Holder& h) { return string_arg(&h); }
    static void to_out(const T& v, Out* out) { *out = string_result(v); }
    static ObjectRef box(const T& v) { return v ? std::make_shared<BoxedString>(*v) : nullptr; }
    static T unbox(const ObjectRef& o);
    static bool equals(const T& a, const T& b) { return a == b; }
    static bool less(const T& a, const T& b) { return a < b; }  // null first, then by code points
};

template <class T>
struct ElementTraits<T, ElementCategory::Object> {
    using Arg = const VariantArg*;
    using Holder = VariantArg;
    using Out = PyRef;
    static void preset(Holder& h) { h = VariantArg{0, 0, nullptr}; }
    static T from_arg(Arg a) { return variant_arg(a); }
    static T from_holder(Holder& h) { return variant_value(h); }
    static void to_out(const T& v, Out* out) { *out = variant_result(v); }
    static ObjectRef box(const T& v) { return v; }
    static T unbox(const ObjectRef& o) { return o; }
    static bool equals(const T& a, const T& b) { return object_equals(a, b); }
    static bool less(const T& a, const T& b) { return object_compare(a, b) < 0; }
};

template <class T>
struct ElementTraits<T, ElementCategory::Enum> {
    using Underlying = std::underlying_type_t<T>;
    using Arg = Underlying;
    using Holder = Underlying;
    using Out = Underlying;
    static void preset(Holder& h) { h = 0; }
    static T from_arg(Arg a) { return static_cast<T>(a); }
    static T from_holder(Holder& h) { return static_cast<T>(h); }
    static void to_out(const T& v, Out* out) { *out = static_cast<Underlying>(v); }
    static ObjectRef box(const T& v) {
        return std::make_shared<EnumValue>(enum_info(T{}), static_cast<std::uint64_t>(static_cast<Underlying>(v)));
    }
    static T unbox(const ObjectRef& o) {
        auto* e = dynamic_cast<const EnumValue*>(o.get());
        if (!e || &e->info() != &enum_info(T{})) ElementTraits<Underlying>::invalid_element(o);
        return static_cast<T>(static_cast<Underlying>(e->value()));
    }
    static bool equals(const T& a, const T& b) { return a == b; }
    static bool less(const T& a, const T& b) { return static_cast<Underlying>(a) < static_cast<Underlying>(b); }
};

template <class T>
struct ElementTraits<T, ElementCategory::Value> {
    using Arg = const VariantArg*;
    using Holder = VariantArg;
    using Out = void*;
    static void preset(Holder& h) { h = VariantArg{0, 0, nullptr}; }
    static T from_arg(Arg a) { return value_arg<T>(a); }
    static T from_holder(Holder& h) { return value_arg<T>(&h); }
    static void to_out(const T& v, Out* out) { *out = make_handle(std::make_shared<T>(v)); }
    static ObjectRef box(const T& v) { return std::make_shared<T>(v); }
    static T unbox(const ObjectRef& o) {
        if (!o) throw engine::InvalidCastException("Null object cannot be converted to a value type.");
        if (auto* v = dynamic_cast<const T*>(o.get())) return *v;
        invalid_cast(T::type_info, *o);
    }
    static bool equals(const T& a, const T& b) { return a.equals(b); }
    static bool less(const T&, const T&) { throw_no_order(); }
};

template <class T>
struct ElementTraits<T, ElementCategory::Reference> {
    using U = typename IsSharedPtr<T>::element;
    static constexpr bool kInterface = !std::is_base_of_v<Object, U>;
    using Arg = std::conditional_t<kInterface, const VariantArg*, void*>;
    using Holder = std::conditional_t<kInterface, VariantArg, void*>;
    using Out = std::conditional_t<kInterface, PyObjectOutArg, void*>;
    static void preset(Holder& h) {
        if constexpr (kInterface)
            h = VariantArg{0, 0, nullptr};
        else
            h = nullptr;
    }
    static T from_arg(Arg a) {
        if constexpr (kInterface)
            return interface_arg<U>(a);
        else
            return class_arg<U>(a);
    }
    static T from_holder(Holder& h) {
        if constexpr (kInterface)
            return interface_arg<U>(&h);
        else
            return class_arg<U>(h);
    }
    static void to_out(const T& v, Out* out) {
        if constexpr (kInterface)
            interface_result(v, out);
        else
            *out = class_result(v);
    }
    static ObjectRef box(const T& v) { return std::dynamic_pointer_cast<Object>(v); }
    static T unbox(const ObjectRef& o) {
        if (!o) return nullptr;
        auto r = std::dynamic_pointer_cast<U>(o);
        if (!r) invalid_cast(U::type_info, *o);
        return r;
    }
    static bool equals(const T& a, const T& b) {
        if (a == b) return true;
        ObjectRef x = box(a), y = box(b);
        return x && y && x->equals(*y);
    }
    static bool less(const T&, const T&) { throw_no_order(); }
};

template <class T>
struct ElementTraits<T, ElementCategory::InnerArray> {
    using A = typename IsSharedPtr<T>::element;
    using Arg = const VariantArg*;
    using Holder = VariantArg;
    using Out = void*;
    static void preset(Holder& h) { h = VariantArg{0, 0, nullptr}; }
    static T from_arg(Arg a) { return array_arg<A>(a); }
    static T from_holder(Holder& h) { return array_arg<A>(&h); }
    static void to_out(const T& v, Out* out) { *out = class_result(v); }
    static ObjectRef box(const T& v) { return v; }
    static T unbox(const ObjectRef& o) {
        if (!o) return nullptr;
        auto r = std::dynamic_pointer_cast<A>(o);
        if (!r) invalid_cast(A::array_type(), *o);
        return r;
    }
    static bool equals(const T& a, const T& b) { return a == b; }  // arrays compare by reference
    static bool less(const T&, const T&) { throw_no_order(); }
};

template <class T>
struct ElementTraits<T, ElementCategory::Sibling> : SiblingElement<T> {};

template <class T>
[[noreturn]] void ElementTraits<T, ElementCategory::Scalar>::invalid_element(const ObjectRef& o) {
    if (!o) throw engine::InvalidCastException("Null object cannot be converted to a value type.");
    invalid_cast(scalar_type_info<T>(), *o);
}

template <class T>
T ElementTraits<T, ElementCategory::String>::unbox(const ObjectRef& o) {
    if (!o) return std::nullopt;
    if (auto* s = dynamic_cast<const BoxedString*>(o.get())) return s->value;
    invalid_cast(kStringType, *o);
}

// Gives `visit` each object that elements of type T are: class and
// interface references, untyped objects and nested arrays (null ones
// skipped); elements of other types carry none.
template <class T>
void visit_elements(const std::vector<T>& items, Object::CarriedVisitor visit, void* context) {
    constexpr ElementCategory category = category_of<T>();
    if constexpr (category == ElementCategory::Object || category == ElementCategory::InnerArray) {
        for (const T& item : items)
            if (item) visit(context, *item);
    } else if constexpr (category == ElementCategory::Reference) {
        for (const T& item : items) {
            if constexpr (ElementTraits<T>::kInterface) {
                if (auto* object = dynamic_cast<const Object*>(item.get())) visit(context, *object);
            } else if (item) {
                visit(context, *item);
            }
        }
    }
}

template <class T>
constexpr bool carries_objects() {
    constexpr ElementCategory category = category_of<T>();
    return category == ElementCategory::Object || category == ElementCategory::InnerArray ||
           category == ElementCategory::Reference;
}

// Typed storage with the untyped IList view that .NET gives every array
// and list. `version` changes with every change an enumerator must see.
template <class T>
class Sequence : public IList {
public:
    using element_type = T;
    using Traits = ElementTraits<T>;
    Sequence() = default;
    explicit Sequence(std::vector<T> items) : items(std::move(items)) {}

    std::int32_t count() const override { return static_cast<std::int32_t>(items.size()); }
    ObjectRef get(std::int32_t index) const override { return Traits::box(items[checked(index)]); }
    void set(std::int32_t index, const ObjectRef& value) override { assign(checked(index), Traits::unbox(value)); }
    std::int32_t index_of(const ObjectRef& value) const override {
        T v = Traits::unbox(value);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (Traits::equals(items[i], v)) return static_cast<std::int32_t>(i);
        return -1;
    }

    std::size_t checked(std::int64_t index) const {
        if (index < 0 || static_cast<std::uint64_t>(index) >= items.size())
            throw_index_out_of_range(index, static_cast<std::int64_t>(items.size()));
        return static_cast<std::size_t>(index);
    }
    virtual void assign(std::size_t index, T value) {
        items[index] = std::move(value);
        changed();
    }
    void changed() { ++version; }
    void sort(bool descending) {
        if (descending)
            std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return Traits::less(b, a); });
        else
            std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return Traits::less(a, b); });
        changed();
    }

    std::vector<T> items;
    std::uint64_t version = 0;
};

// The enumerator of a typed array or list: fails once the list changed.
template <class T>
class Enumerator final : public Object, public IEnumerator {
public:
    Enumerator(ObjectRef owner, Sequence<T>& source)
        : owner_(std::move(owner)), source_(&source), version_(source.version) {}
    const TypeInfo& type() const override { return enumerator_class_info(ElementName<T>::full_name()); }
    Custody custody() const override { return Custody::Carrier; }
    bool next(T& out) {
        if (source_->version != version_)
            throw engine::InvalidOperationException("Collection was modified; enumeration operation may not execute.");
        if (index_ >= source_->items.size()) return false;
        out = source_->items[index_++];
        return true;
    }
    bool move_next() override {
        T v{};
        if (!next(v)) return false;
        current_ = ElementTraits<T>::box(v);
        return true;
    }
    ObjectRef current() const override { return current_; }

private:
    ObjectRef owner_;  // keeps the source alive
    Sequence<T>* source_;
    std::uint64_t version_;
    std::size_t index_ = 0;
    ObjectRef current_;
};

// A .NET array of T: fixed length. Through IList, Clear resets every
// element and growing is refused, as .NET does.
template <class T>
class Array final : public Object, public Sequence<T> {
public:
    Array() = default;
    explicit Array(std::vector<T> items) : Sequence<T>(std::move(items)) {}
    static const TypeInfo& array_type() {
        static const TypeInfo& info = array_type_info(ElementName<T>::full_name());
        return info;
    }
    const TypeInfo& type() const override { return array_type(); }
    Custody custody() const override { return Custody::Carrier; }
    void visit_carried(CarriedVisitor visit, void* context) const override {
        visit_elements(this->items, visit, context);
    }
    ObjectRef get_enumerator() override { return std::make_shared<Enumerator<T>>(shared_from_this(), *this); }
    // Elements of an array change in place; its enumerators go on.
    void assign(std::size_t index, T value) override { this->items[index] = std::move(value); }
    std::int32_t add(const ObjectRef&) override { throw_fixed_size(); }
    void insert(std::int32_t, const ObjectRef&) override { throw_fixed_size(); }
    void remove_at(std::int32_t) override { throw_fixed_size(); }
    void clear() override { std::fill(this->items.begin(), this->items.end(), T{}); }
    bool fixed_size() const override { return true; }
};

// A .NET List<T>.
template <class T>
class List final : public Object, public Sequence<T> {
public:
    List() = default;
    explicit List(std::vector<T> items) : Sequence<T>(std::move(items)) {}
    static const TypeInfo& list_type() {
        static const TypeInfo& info = list_type_info(ElementName<T>::full_name());
        return info;
    }
    const TypeInfo& type() const override { return list_type(); }
    Custody custody() const override { return Custody::Carrier; }
    void visit_carried(CarriedVisitor visit, void* context) const override {
        visit_elements(this->items, visit, context);
    }
    ObjectRef get_enumerator() override { return std::make_shared<Enumerator<T>>(shared_from_this(), *this); }
    std::int32_t add(const ObjectRef& value) override {
        push(ElementTraits<T>::unbox(value));
        return this->count() - 1;
    }
    void insert(std::int32_t index, const ObjectRef& value) override {
        if (index < 0 || static_cast<std::size_t>(index) > this->items.size())
            throw_index_out_of_range(index, this->count());
        insert_at(static_cast<std::size_t>(index), ElementTraits<T>::unbox(value));
    }
    void remove_at(std::int32_t index) override { erase_at(this->checked(index)); }
    void clear() override {
        this->items.clear();
        this->changed();
    }
    void push(T value) {
        if (this->items.size() >= static_cast<std::size_t>(INT32_MAX))
            throw engine::OutOfMemoryException("A list holds at most 2147483647 elements.");
        this->items.push_back(std::move(value));
        this->changed();
    }
    void insert_at(std::size_t index, T value) {
        if (this->items.size() >= static_cast<std::size_t>(INT32_MAX))
            throw engine::OutOfMemoryException("A list holds at most 2147483647 elements.");
        this->items.insert(this->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
        this->changed();
    }
    void erase_at(std::size_t index) {
        this->items.erase(this->items.begin() + static_cast<std::ptrdiff_t>(index));
        this->changed();
    }
};

// --------------------------------------------------------- array arguments

[[noreturn]] void throw_not_an_array(const Object& object, const TypeInfo& expected);
std::int32_t python_length(const VariantArg& arg);

// An array argument: null; tag 0 a handle to an array of that type; tag 2
// a Python list and tag 3 a Python sequence, read during the call through
// the module's element readers (a sequence item is released once its
// element has been converted). The objects it carries are entered as the
// call's arguments (vemora/interop/document_guard.hpp): refused once their
// document is disposed, their documents locked for the call.
template <class A>
std::shared_ptr<A> array_arg(const VariantArg* arg) {
    static_assert(IsArray<A>::value, "array_arg reads arrays");
    if (!arg || (arg->tag == variant_tags::ColHandle && !arg->value)) return nullptr;
    if (arg->tag == variant_tags::ColHandle) {
        const ObjectRef& object = handle_target(arg->value);
        auto array = std::dynamic_pointer_cast<A>(object);
        if (!array) throw_not_an_array(*object, A::array_type());
        // Its elements are the call's arguments as much as the array is.
        if constexpr (carries_objects<typename A::element_type>()) enter_argument(*array);
        return array;
    }
    if (arg->tag != variant_tags::ColPyObject && arg->tag != variant_tags::ColPySequence)
        throw engine::ArgumentException("An array argument of kind " + std::to_string(arg->tag) + " is no array.");
    using T = typename A::element_type;
    using Traits = ElementTraits<T>;
    using Holder = typename Traits::Holder;
    static const int position = reader_position(ElementName<T>::full_name());
    bool list = arg->tag == variant_tags::ColPyObject;
    void* table = element_reader(list ? position : position + tables::kElementKinds);
    if (!table)
        throw engine::NotSupportedException(std::string("The module reads no Python sequences of ") +
                                            ElementName<T>::full_name() + ".");
    void* reader = *static_cast<void* const*>(table);
    std::int32_t n = python_length(*arg);
    auto array = std::make_shared<A>();
    array->items.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        Holder h;
        Traits::preset(h);
        if (list) {
            auto read = reinterpret_cast<std::int32_t (*)(PyRef, std::int32_t, Holder*)>(reader);
            std::int32_t code = read(arg->value, i, &h);
            if (code != 0) throw_python_error(code);
            array->items.push_back(Traits::from_holder(h));
        } else {
            auto read = reinterpret_cast<std::int32_t (*)(PyRef, std::int32_t, PyRef*, Holder*)>(reader);
            PyRef item = nullptr;
            std::int32_t code = read(arg->value, i, &item, &h);
            if (code != 0) throw_python_error(code);
            PyOwned owned(item);  // the element may point into it until converted
            array->items.push_back(Traits::from_holder(h));
        }
    }
    // References and nested arrays were entered as they were read; untyped
    // elements are read as values, which enter nothing.
    if constexpr (category_of<T>() == ElementCategory::Object) enter_argument(*array);
    return array;
}

// After the call: an array argument that came as a Python list gets the
// array's elements back into the list, item by item, through the module's
// list writer; any other argument is left alone.
template <class A>
void write_back_array_arg(const VariantArg* arg, const std::shared_ptr<A>& array) {
    if (!arg || arg->tag != variant_tags::ColPyObject || !array) return;
    using T = typename A::element_type;
    using Traits = ElementTraits<T>;
    static const int position = reader_position(ElementName<T>::full_name());
    void* table = element_reader(position);
    if (!table)
        throw engine::NotSupportedException(std::string("The module writes no Python lists of ") +
                                            ElementName<T>::full_name() + ".");
    auto write = reinterpret_cast<std::int32_t (*)(PyRef, std::int32_t, typename Traits::Out*)>(
        static_cast<void* const*>(table)[1]);
    for (std::size_t i = 0; i < array->items.size(); ++i) {
        typename Traits::Out out{};
        Traits::to_out(array->items[i], &out);
        std::int32_t code = write(arg->value, static_cast<std::int32_t>(i), &out);
        if (code != 0) throw_python_error(code);
    }
}

}  // namespace vemora::interop
