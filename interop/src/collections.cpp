#include "vemora/interop/collections.hpp"

#include <map>
#include <mutex>
#include <unordered_map>

namespace vemora::interop {

using engine::ArgumentOutOfRangeException;
using engine::InvalidOperationException;
using engine::NotSupportedException;

const TypeInfo kIDisposableType("System.IDisposable", TypeInfo::Kind::Interface);
const TypeInfo kIEnumerableType("System.Collections.IEnumerable", TypeInfo::Kind::Interface);
const TypeInfo kIEnumeratorType("System.Collections.IEnumerator", TypeInfo::Kind::Interface);
const TypeInfo kICollectionType("System.Collections.ICollection", TypeInfo::Kind::Interface, nullptr,
                                {&kIEnumerableType});
const TypeInfo kIListType("System.Collections.IList", TypeInfo::Kind::Interface, nullptr, {&kICollectionType});
const TypeInfo kArrayType("System.Array", TypeInfo::Kind::Class, &kObjectType, {&kIListType});
const TypeInfo kArrayListType("System.Collections.ArrayList", TypeInfo::Kind::Class, &kObjectType, {&kIListType});
const TypeInfo kCollectionBaseType("System.Collections.CollectionBase", TypeInfo::Kind::Class, &kObjectType,
                                   {&kIListType});
const TypeInfo kReadOnlyCollectionBaseType("System.Collections.ReadOnlyCollectionBase", TypeInfo::Kind::Class,
                                           &kObjectType, {&kICollectionType});

namespace {

const TypeInfo kPyListType("Vemora.Drelon.Interop.PyList", TypeInfo::Kind::Class, &kObjectType, {&kIListType});
const TypeInfo kPySequenceType("Vemora.Drelon.Interop.PySequence", TypeInfo::Kind::Class, &kObjectType, {&kIListType});
const TypeInfo kPyIterableType("Vemora.Drelon.Interop.PyIterable", TypeInfo::Kind::Class, &kObjectType,
                               {&kIEnumerableType});
const TypeInfo kPyIteratorType("Vemora.Drelon.Interop.PyIterator", TypeInfo::Kind::Class, &kObjectType,
                               {&kIEnumeratorType, &kIDisposableType});
const TypeInfo kListEnumeratorType("Vemora.Drelon.Interop.ListEnumerator", TypeInfo::Kind::Class, &kObjectType,
                                   {&kIEnumeratorType, &kIDisposableType});

// One TypeInfo per constructed type name, made on first use and kept for
// the process (the names they point to live in the map's keys).
const TypeInfo& cached_type(const std::string& name, TypeInfo::Kind kind, const TypeInfo* base,
                            const TypeInfo* interface) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TypeInfo>> infos;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = infos.try_emplace(name).first;
    if (!it->second) {
        it->second = interface ? std::make_unique<TypeInfo>(it->first.c_str(), kind, base,
                                                            std::initializer_list<const TypeInfo*>{interface})
                               : std::make_unique<TypeInfo>(it->first.c_str(), kind, base);
    }
    return *it->second;
}

// Walks the indices of a list, failing when its count changed.
class IndexEnumerator final : public Object, public IEnumerator {
public:
    IndexEnumerator(ObjectRef owner, IList& list) : owner_(std::move(owner)), list_(&list), count_(list.count()) {}
    const TypeInfo& type() const override { return kListEnumeratorType; }
    bool move_next() override {
        if (list_->count() != count_)
            throw InvalidOperationException("Collection was modified; enumeration operation may not execute.");
        if (index_ + 1 >= count_) return false;
        current_ = list_->get(++index_);
        return true;
    }
    ObjectRef current() const override { return current_; }

private:
    ObjectRef owner_;
    IList* list_;
    std::int32_t count_;
    std::int32_t index_ = -1;
    ObjectRef current_;
};

// A Python iterator that .NET steps through the iterator callback.
class PyIteratorView final : public Object, public IEnumerator {
public:
    explicit PyIteratorView(PyRef owned_iterator) : iterator_(owned_iterator) {}
    const TypeInfo& type() const override { return kPyIteratorType; }
    Custody custody() const override { return Custody::Carrier; }
    bool move_next() override {
        auto next = static_entry<std::int32_t (*)(PyRef, PyRef*, VariantArg*)>(tables::Iter, tables::IterNext);
        PyRef owner = nullptr;
        VariantArg item{0, 0, nullptr};
        std::int32_t code = next(iterator_.get(), &owner, &item);
        if (code == callback_status::NextEnd) return false;
        if (code != callback_status::NextItem) throw_python_error();
        PyOwned keep(owner);  // the variant points into the item until converted
        current_ = variant_value(item);
        return true;
    }
    ObjectRef current() const override { return current_; }

private:
    PyOwned iterator_;
    ObjectRef current_;
};

std::int32_t checked_count(std::int64_t n) {
    if (n < 0) throw_python_error();
    return static_cast<std::int32_t>(n);
}

}  // namespace

const TypeInfo& array_type_info(const std::string& element) {
    const TypeInfo& enumerable = enumerable_type_info(element);
    return cached_type(element + "[]", TypeInfo::Kind::Class, &kArrayType, &enumerable);
}

const TypeInfo& list_type_info(const std::string& element) {
    const TypeInfo& enumerable = enumerable_type_info(element);
    static const TypeInfo kListBase("System.Collections.Generic.List`1", TypeInfo::Kind::Class, &kObjectType,
                                    {&kIListType});
    return cached_type("System.Collections.Generic.List`1[" + element + "]", TypeInfo::Kind::Class, &kListBase,
                       &enumerable);
}

const TypeInfo& enumerable_type_info(const std::string& element) {
    static const TypeInfo kGenericEnumerable("System.Collections.Generic.IEnumerable`1", TypeInfo::Kind::Interface,
                                             nullptr, {&kIEnumerableType});
    return cached_type("System.Collections.Generic.IEnumerable`1[" + element + "]", TypeInfo::Kind::Interface, nullptr,
                       &kGenericEnumerable);
}

const TypeInfo& enumerator_type_info(const std::string& element) {
    static const TypeInfo kGenericEnumerator("System.Collections.Generic.IEnumerator`1", TypeInfo::Kind::Interface,
                                             nullptr, {&kIEnumeratorType, &kIDisposableType});
    return cached_type("System.Collections.Generic.IEnumerator`1[" + element + "]", TypeInfo::Kind::Interface, nullptr,
                       &kGenericEnumerator);
}

const TypeInfo& enumerator_class_info(const std::string& element) {
    const TypeInfo& interface = enumerator_type_info(element);
    return cached_type("Vemora.Drelon.Interop.SequenceEnumerator`1[" + element + "]", TypeInfo::Kind::Class,
                       &kObjectType, &interface);
}

// ------------------------------------------------------------------ errors

void throw_index_out_of_range(std::int64_t index, std::int64_t count) {
    throw ArgumentOutOfRangeException(
        "Index was out of range. Must be non-negative and less than the size of the "
        "collection. (Parameter 'index', " +
        std::to_string(index) + " of " + std::to_string(count) + ")");
}

void throw_fixed_size() {
    throw NotSupportedException("Collection was of a fixed size.");
}
void throw_read_only() {
    throw NotSupportedException("Collection is read-only.");
}
void throw_no_order() {
    throw InvalidOperationException("Failed to compare two elements in the array.");
}

void throw_not_an_array(const Object& object, const TypeInfo& expected) {
    invalid_cast(expected, object);
}

// ---------------------------------------------------------------- IList

std::int32_t IList::index_of(const ObjectRef& value) const {
    std::int32_t n = count();
    for (std::int32_t i = 0; i < n; ++i)
        if (object_equals(get(i), value)) return i;
    return -1;
}

bool IList::remove(const ObjectRef& value) {
    std::int32_t i = index_of(value);
    if (i < 0) return false;
    remove_at(i);
    return true;
}

ObjectRef IList::index_enumerator(const ObjectRef& self) {
    auto* list = dynamic_cast<IList*>(self.get());
    return std::make_shared<IndexEnumerator>(self, *list);
}

std::vector<ObjectRef> elements_of(IEnumerable& enumerable) {
    ObjectRef e = enumerable.get_enumerator();
    auto* enumerator = dynamic_cast<IEnumerator*>(e.get());
    if (!enumerator) throw InvalidOperationException("GetEnumerator gave no enumerator.");
    std::vector<ObjectRef> out;
    while (enumerator->move_next()) out.push_back(enumerator->current());
    return out;
}

// ------------------------------------------------------- Python indices

std::optional<std::size_t> python_index(std::int64_t index, std::size_t count) {
    std::int64_t n = static_cast<std::int64_t>(count);
    if (index < 0) index += n;
    if (index < 0 || index >= n) return std::nullopt;
    return static_cast<std::size_t>(index);
}

std::size_t python_insert_index(std::int64_t index, std::size_t count) {
    std::int64_t n = static_cast<std::int64_t>(count);
    if (index < 0) index = std::max<std::int64_t>(index + n, 0);
    return static_cast<std::size_t>(std::min(index, n));
}

std::pair<std::size_t, std::size_t> python_search_range(bool has_start, std::int64_t start, bool has_stop,
                                                        std::int64_t stop, std::size_t count) {
    std::int64_t n = static_cast<std::int64_t>(count);
    auto clamp = [n](std::int64_t i) { return i < 0 ? std::max<std::int64_t>(i + n, 0) : std::min(i, n); };
    std::int64_t from = has_start ? clamp(start) : 0;
    std::int64_t to = has_stop ? clamp(stop) : n;
    return {static_cast<std::size_t>(from), static_cast<std::size_t>(std::max(from, to))};
}

std::vector<std::size_t> removal_positions(std::int32_t start, std::int32_t count, std::int32_t step,
                                           bool lowest_contiguous, std::size_t size) {
    if (count < 0 || step >= 0) throw engine::ArgumentException("A slice removal runs from its highest index down.");
    std::vector<std::size_t> positions;
    positions.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
        // The lowest index of a contiguous run stands for the run.
        std::int64_t i =
            lowest_contiguous && step == -1 ? std::int64_t{start} + count - 1 - k : std::int64_t{start} + k * step;
        if (i < 0 || static_cast<std::uint64_t>(i) >= size)
            throw_index_out_of_range(i, static_cast<std::int64_t>(size));
        positions.push_back(static_cast<std::size_t>(i));
    }
    return positions;
}

// ---------------------------------------------------------------- ArrayList

std::int32_t ArrayList::count() const {
    return static_cast<std::int32_t>(items.size());
}

ObjectRef ArrayList::get(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) throw_index_out_of_range(index, count());
    return items[static_cast<std::size_t>(index)];
}

void ArrayList::set(std::int32_t index, const ObjectRef& value) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) throw_index_out_of_range(index, count());
    items[static_cast<std::size_t>(index)] = value;
}

std::int32_t ArrayList::add(const ObjectRef& value) {
    if (items.size() >= static_cast<std::size_t>(INT32_MAX))
        throw engine::OutOfMemoryException("A list holds at most 2147483647 elements.");
    items.push_back(value);
    return count() - 1;
}

void ArrayList::insert(std::int32_t index, const ObjectRef& value) {
    if (index < 0 || static_cast<std::size_t>(index) > items.size()) throw_index_out_of_range(index, count());
    if (items.size() >= static_cast<std::size_t>(INT32_MAX))
        throw engine::OutOfMemoryException("A list holds at most 2147483647 elements.");
    items.insert(items.begin() + index, value);
}

void ArrayList::remove_at(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) throw_index_out_of_range(index, count());
    items.erase(items.begin() + index);
}

ObjectRef ReadOnlyCollectionBase::get_enumerator() {
    auto snapshot = std::make_shared<ArrayList>(items_);
    return snapshot->get_enumerator();
}

// ------------------------------------------------------------ Python views

const TypeInfo& PyListView::type() const {
    return kPyListType;
}

std::int32_t PyListView::count() const {
    auto length = static_entry<std::int32_t (*)(PyRef)>(tables::Collection, tables::ListLength);
    return checked_count(length(list_.get()));
}

ObjectRef PyListView::get(std::int32_t index) const {
    auto get_item =
        static_entry<std::int32_t (*)(PyRef, std::int32_t, VariantArg*)>(tables::ObjectList, tables::OListGetItem);
    VariantArg item{0, 0, nullptr};
    std::int32_t code = get_item(list_.get(), index, &item);
    if (code != 0) throw_python_error(code);
    return variant_value(item);  // the list keeps the item alive meanwhile
}

void PyListView::set(std::int32_t index, const ObjectRef& value) {
    auto set_item =
        static_entry<std::int32_t (*)(PyRef, std::int32_t, PyRef)>(tables::ObjectList, tables::OListSetItem);
    std::int32_t code = set_item(list_.get(), index, variant_result(value));
    if (code != 0) throw_python_error(code);
}

std::int32_t PyListView::add(const ObjectRef& value) {
    auto add_item = static_entry<std::int32_t (*)(PyRef, PyRef)>(tables::ObjectList, tables::OListAdd);
    std::int32_t length = add_item(list_.get(), variant_result(value));
    if (length < 0) throw_python_error();
    return length - 1;
}

void PyListView::insert(std::int32_t index, const ObjectRef& value) {
    auto insert_item =
        static_entry<std::int32_t (*)(PyRef, std::int32_t, PyRef)>(tables::ObjectList, tables::OListInsert);
    std::int32_t code = insert_item(list_.get(), index, variant_result(value));
    if (code != 0) throw_python_error(code);
}

void PyListView::remove_at(std::int32_t index) {
    auto remove = static_entry<std::int32_t (*)(PyRef, std::int32_t)>(tables::Collection, tables::RemoveAt);
    std::int32_t code = remove(list_.get(), index);
    if (code != 0) throw_python_error(code);
}

void PyListView::clear() {
    auto clear_list = static_entry<std::int32_t (*)(PyRef)>(tables::Collection, tables::Clear);
    if (clear_list(list_.get()) != 0) throw_python_error();
}

std::int32_t PyListView::index_of(const ObjectRef& value) const {
    auto index = static_entry<std::int32_t (*)(PyRef, PyRef)>(tables::ObjectList, tables::OListIndexOf);
    std::int32_t r = index(list_.get(), variant_result(value));
    if (r == callback_status::AnswerFailed) throw_python_error();
    return r;
}

const TypeInfo& PySequenceView::type() const {
    return kPySequenceType;
}

std::int32_t PySequenceView::count() const {
    auto length = static_entry<std::int32_t (*)(PyRef)>(tables::Collection, tables::SequenceLength);
    return checked_count(length(sequence_.get()));
}

// Through the object element reader, which hands back the item's reference
// (the object-sequence get_item callback has nowhere to put it for wrapper
// items).
ObjectRef PySequenceView::get(std::int32_t index) const {
    static const int position = reader_position("System.Object");
    void* table = element_reader(position + tables::kElementKinds);
    if (!table) throw NotSupportedException("The module reads no Python sequences of untyped elements.");
    auto read =
        reinterpret_cast<std::int32_t (*)(PyRef, std::int32_t, PyRef*, VariantArg*)>(*static_cast<void* const*>(table));
    PyRef item = nullptr;
    VariantArg value{0, 0, nullptr};
    std::int32_t code = read(sequence_.get(), index, &item, &value);
    if (code != 0) throw_python_error(code);
    PyOwned owned(item);
    return variant_value(value);
}

std::int32_t PySequenceView::index_of(const ObjectRef& value) const {
    auto index = static_entry<std::int32_t (*)(PyRef, PyRef)>(tables::ObjectSequence, tables::OSeqIndexOf);
    std::int32_t r = index(sequence_.get(), variant_result(value));
    if (r == callback_status::AnswerFailed) throw_python_error();
    return r;
}

const TypeInfo& PyIterableView::type() const {
    return kPyIterableType;
}

ObjectRef PyIterableView::get_enumerator() {
    auto get = static_entry<PyRef (*)(PyRef)>(tables::Collection, tables::GetEnumerator);
    PyRef iterator = get(iterable_.get());
    if (!iterator) throw_python_error();
    return std::make_shared<PyIteratorView>(iterator);
}

PyRef python_object_of(const Object& object) {
    if (auto* l = dynamic_cast<const PyListView*>(&object)) return l->object();
    if (auto* s = dynamic_cast<const PySequenceView*>(&object)) return s->object();
    if (auto* i = dynamic_cast<const PyIterableView*>(&object)) return i->object();
    return nullptr;
}

void collection_result(const ObjectRef& collection, PyCollectionArg* out) {
    *out = PyCollectionArg{result_kinds::Declared, nullptr, 0};
    if (!collection) return;
    if (PyRef python = python_object_of(*collection)) {
        // The module takes its own reference to the object it gets back.
        *out = PyCollectionArg{result_kinds::PythonObject, python, 0};
        return;
    }
    if (!dynamic_cast<const ICollection*>(collection.get()))
        throw engine::InvalidCastException(std::string("Unable to cast object of type '") +
                                           collection->type().full_name() +
                                           "' to type 'System.Collections.ICollection'.");
    out->type_identity = collection->type().identity();
    out->kind = result_kinds::RunTimeTyped;
    out->value = make_handle(collection);
}

namespace {

template <class I>
std::shared_ptr<I> handle_as(const VariantArg& arg, const TypeInfo& expected) {
    ObjectRef object = arg.tag == variant_tags::ColValue ? nullptr : handle_target(arg.value);
    if (arg.tag == variant_tags::ColValue) {
        const ObjectRef& value = handle_target(arg.value);
        auto* v = dynamic_cast<const ValueObject*>(value.get());
        object = v ? v->clone() : value;  // a boxed copy
    }
    if (!object) return nullptr;
    auto r = std::dynamic_pointer_cast<I>(object);
    if (!r) invalid_cast(expected, *object);
    return r;
}

[[noreturn]] void bad_kind(const VariantArg& arg) {
    throw engine::ArgumentException("A collection argument of kind " + std::to_string(arg.tag) + " is no collection.");
}

}  // namespace

std::shared_ptr<IList> list_arg(const VariantArg* arg) {
    if (!arg) return nullptr;
    switch (arg->tag) {
        case variant_tags::ColHandle:
        case variant_tags::ColValue:
            return handle_as<IList>(*arg, kIListType);
        case variant_tags::ColPyObject:
            return std::make_shared<PyListView>(arg->value);
        case variant_tags::ColPySequence:
            return std::make_shared<PySequenceView>(arg->value);
        default:
            bad_kind(*arg);
    }
}

// A collection of tag 2 is any sized iterable: a list is read as a list,
// anything else as a sequence when it has items, else by enumeration.
std::shared_ptr<ICollection> collection_arg(const VariantArg* arg) {
    if (!arg) return nullptr;
    switch (arg->tag) {
        case variant_tags::ColHandle:
        case variant_tags::ColValue:
            return handle_as<ICollection>(*arg, kICollectionType);
        case variant_tags::ColPyObject: {
            auto length = static_entry<std::int32_t (*)(PyRef)>(tables::Collection, tables::ObjectLength);
            // A sized iterable: counted by len(), enumerated through iter().
            class SizedIterable final : public Object, public ICollection {
            public:
                SizedIterable(PyRef object, std::int32_t (*length)(PyRef)) : items_(object), length_(length) {}
                const TypeInfo& type() const override { return kPyIterableType; }
                Custody custody() const override { return Custody::Carrier; }
                std::int32_t count() const override { return checked_count(length_(items_.object())); }
                ObjectRef get_enumerator() override { return items_.get_enumerator(); }

            private:
                PyIterableView items_;
                std::int32_t (*length_)(PyRef);
            };
            return std::make_shared<SizedIterable>(arg->value, length);
        }
        case variant_tags::ColPySequence:
            return std::make_shared<PySequenceView>(arg->value);
        default:
            bad_kind(*arg);
    }
}

std::shared_ptr<IEnumerable> enumerable_arg(const VariantArg* arg) {
    if (!arg) return nullptr;
    switch (arg->tag) {
        case variant_tags::ColHandle:
        case variant_tags::ColValue:
            return handle_as<IEnumerable>(*arg, kIEnumerableType);
        case variant_tags::ColPyObject:
            return std::make_shared<PyIterableView>(arg->value);
        case variant_tags::ColPySequence:
            return std::make_shared<PySequenceView>(arg->value);
        default:
            bad_kind(*arg);
    }
}

// ------------------------------------------------------------ element kinds

namespace {

struct KindRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, ElementKind> by_name;
    std::unordered_map<std::string, ElementKind> by_id;
};

KindRegistry& kinds() {
    static KindRegistry registry;
    return registry;
}

}  // namespace

void register_element_kind(const ElementKind& kind) {
    KindRegistry& r = kinds();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.by_name[kind.full_name] = kind;
    r.by_id[kind.element_id] = kind;
}

const ElementKind* element_kind_of(const std::string& element_id) {
    KindRegistry& r = kinds();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.by_id.find(element_id);
    return it == r.by_id.end() ? nullptr : &it->second;
}

int reader_position(const char* element_full_name) {
    KindRegistry& r = kinds();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.by_name.find(element_full_name);
    if (it == r.by_name.end() || it->second.reader_position < 0)
        throw NotSupportedException(std::string("Arrays of ") + element_full_name +
                                    " cannot be read from Python sequences.");
    return it->second.reader_position;
}

std::int32_t python_length(const VariantArg& arg) {
    int entry = arg.tag == variant_tags::ColPyObject ? tables::ListLength : tables::SequenceLength;
    auto length = static_entry<std::int32_t (*)(PyRef)>(tables::Collection, entry);
    return checked_count(length(arg.value));
}

}  // namespace vemora::interop
