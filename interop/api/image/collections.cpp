#include "gen/interop/image/non_generic_dictionary_model.hpp"
#include "gen/interop/image/non_generic_list_model.hpp"
#include "vemora/interop/exports.hpp"
#include "vemora/interop/guard.hpp"

#include <algorithm>

namespace vemora::interop::api {

// ----------------------------------------------------------- NonGenericList

std::shared_ptr<NonGenericList> NonGenericList::ctor_000_NonGenericList(const std::shared_ptr<IList>& list) {
    // The elements are read now: a Python list handed in stays the
    // caller's, and later changes to either do not reach the other.
    std::vector<ObjectRef> items;
    if (list) items = elements_of(*list);
    return std::make_shared<NonGenericList>(std::move(items));
}

// ----------------------------------------------------- NonGenericDictionary

namespace {

auto find_key(std::vector<std::pair<ObjectRef, ObjectRef>>& entries, const ObjectRef& key) {
    return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return object_equals(e.first, key); });
}

void require_key(const ObjectRef& key) {
    if (!key) throw engine::ArgumentNullException("Key cannot be null. (Parameter 'key')");
}

}  // namespace

ObjectRef NonGenericDictionaryModel::get_enumerator() {
    // Over the keys as they are now.
    auto snapshot = std::make_shared<ArrayList>(keys());
    return snapshot->get_enumerator();
}

void NonGenericDictionaryModel::add_entry(const ObjectRef& key, const ObjectRef& value) {
    require_key(key);
    if (find_key(entries_, key) != entries_.end())
        throw engine::ArgumentException("An item with the same key has already been added. Key: " +
                                        utf16_to_utf8(key->to_string()));
    entries_.emplace_back(key, value);
}

void NonGenericDictionaryModel::remove_entry(const ObjectRef& key) {
    require_key(key);
    auto it = find_key(entries_, key);
    if (it != entries_.end()) entries_.erase(it);
}

std::vector<ObjectRef> NonGenericDictionaryModel::keys() const {
    std::vector<ObjectRef> out;
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

std::vector<ObjectRef> NonGenericDictionaryModel::values() const {
    std::vector<ObjectRef> out;
    for (const auto& e : entries_) out.push_back(e.second);
    return out;
}

void NonGenericDictionary::call_000_Remove(const ObjectRef& key) {
    remove_entry(key);
}

void NonGenericDictionary::call_000_Add(const ObjectRef& key, const ObjectRef& value) {
    add_entry(key, value);
}

void NonGenericDictionary::call_000_Clear() {
    clear_entries();
}

bool NonGenericDictionary::get_IsFixedSize() {
    return false;
}

bool NonGenericDictionary::get_IsReadOnly() {
    return false;
}

// Copies: what they hold is the dictionary's at the time of the call.
ObjectRef NonGenericDictionary::get_Keys() {
    return std::make_shared<ArrayList>(keys());
}

ObjectRef NonGenericDictionary::get_Values() {
    return std::make_shared<ArrayList>(values());
}

}  // namespace vemora::interop::api

namespace vemora::interop {
namespace {

// For the tests: a dictionary of the given keys and values (two lists of
// equal length), which no member of the library returns yet.
PyRef DictionaryFrom(const VariantArg* keys, const VariantArg* values) {
    return guarded<PyRef>(nullptr, [&] {
        std::shared_ptr<IList> k = list_arg(keys), v = list_arg(values);
        if (!k || !v || k->count() != v->count())
            throw engine::ArgumentException("Keys and values must be two lists of one length.");
        auto dictionary = std::make_shared<api::NonGenericDictionary>();
        for (std::int32_t i = 0; i < k->count(); ++i) dictionary->add_entry(k->get(i), v->get(i));
        return variant_result(dictionary);
    });
}

const MemberExport kNonGenericTestingMembers[] = {{"DictionaryFrom", export_fn(&DictionaryFrom)}};
const TypeExport kNonGenericTestingExport{"Vemora.Drelon.Testing.NonGeneric", kNonGenericTestingMembers,
                                          std::size(kNonGenericTestingMembers)};
const TypeExportRegistrar kNonGenericTestingRegistrar(kNonGenericTestingExport);

}  // namespace
}  // namespace vemora::interop
