// NonGenericList and NonGenericDictionary: .NET collections of untyped
// elements, served to Python by the interop list and collection members.
#pragma once

#include "gen/interop/image/non_generic_dictionary_base.hpp"
#include "gen/interop/image/non_generic_list_base.hpp"

#include <utility>
#include <vector>

namespace vemora::interop::api {

// A list of its own elements (a copy of what it was made from).
class NonGenericListModel : public gen::NonGenericListBase, public IList {
public:
    NonGenericListModel() = default;
    explicit NonGenericListModel(std::vector<ObjectRef> items) : items_(std::move(items)) {}

    std::int32_t count() const override { return items_.count(); }
    ObjectRef get(std::int32_t index) const override { return items_.get(index); }
    void set(std::int32_t index, const ObjectRef& value) override { items_.set(index, value); }
    std::int32_t add(const ObjectRef& value) override { return items_.add(value); }
    void insert(std::int32_t index, const ObjectRef& value) override { items_.insert(index, value); }
    void remove_at(std::int32_t index) override { items_.remove_at(index); }
    void clear() override { items_.clear(); }
    ObjectRef get_enumerator() override { return index_enumerator(shared_from_this()); }

private:
    ArrayList items_;
};

// Entries in the order they were added; keys compare as .NET objects do
// (boxed values by value). Enumerating it gives its keys, so that its
// length, membership and iteration read as a Python dict's do.
class NonGenericDictionaryModel : public gen::NonGenericDictionaryBase, public ICollection {
public:
    std::int32_t count() const override { return static_cast<std::int32_t>(entries_.size()); }
    ObjectRef get_enumerator() override;

    void add_entry(const ObjectRef& key, const ObjectRef& value);
    void remove_entry(const ObjectRef& key);
    void clear_entries() { entries_.clear(); }
    std::vector<ObjectRef> keys() const;
    std::vector<ObjectRef> values() const;

private:
    std::vector<std::pair<ObjectRef, ObjectRef>> entries_;
};

}  // namespace vemora::interop::api
