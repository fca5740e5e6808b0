#include "vemora/engine/psd/descriptor_ref.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <map>
#include <mutex>

namespace vemora::engine::psd {

std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes) {
    while (bytes.size() % 4) bytes.push_back(0);
    return bytes;
}

void drop_padding(std::vector<std::uint8_t>& tail) {
    if (tail.size() < 4 && std::all_of(tail.begin(), tail.end(), [](std::uint8_t b) { return b == 0; })) tail.clear();
}

namespace {

descriptor::Identifier key_of(std::string_view key) {
    return key.size() == 4 ? descriptor::Identifier(key) : descriptor::Identifier::string(key);
}

class OwnRef : public DescriptorRef {
public:
    explicit OwnRef(descriptor::Descriptor d) : d_(std::move(d)) {}
    descriptor::Descriptor read() const override { return d_; }
    void edit(const std::function<void(descriptor::Descriptor&)>& change) override { change(d_); }

private:
    descriptor::Descriptor d_;
};

class ItemRef : public DescriptorRef {
public:
    ItemRef(Ref parent, std::string key, std::string class_id)
        : parent_(std::move(parent)), key_(std::move(key)), class_id_(std::move(class_id)) {}
    descriptor::Descriptor read() const override {
        const descriptor::Descriptor p = parent_->read();
        if (const descriptor::Descriptor* o = p.object(key_)) return *o;
        descriptor::Descriptor empty;
        empty.class_id = key_of(class_id_);
        return empty;
    }
    void edit(const std::function<void(descriptor::Descriptor&)>& change) override {
        parent_->edit([&](descriptor::Descriptor& p) {
            descriptor::Descriptor* o = p.object(key_);
            if (!o) {
                descriptor::Descriptor made;
                made.class_id = key_of(class_id_);
                o = p.set(key_of(key_), descriptor::Value::of_object(std::move(made))).object.get();
            }
            change(*o);
        });
    }

    std::shared_ptr<Document> document() const override { return parent_->document(); }
    void document_changed() override { parent_->document_changed(); }
    std::optional<std::int16_t> expansion_count() const override { return parent_->expansion_count(); }
    bool set_expansion_count(std::int16_t v) override { return parent_->set_expansion_count(v); }
    TaggedBlocks* layer_blocks() const override { return parent_->layer_blocks(); }

private:
    Ref parent_;
    std::string key_, class_id_;
};

class PresentItemRef : public DescriptorRef {
public:
    PresentItemRef(Ref parent, std::string key) : parent_(std::move(parent)), key_(std::move(key)) {}
    descriptor::Descriptor read() const override {
        descriptor::Descriptor p = parent_->read();
        return *item(p);
    }
    void edit(const std::function<void(descriptor::Descriptor&)>& change) override {
        parent_->edit([&](descriptor::Descriptor& p) { change(*item(p)); });
    }

    std::shared_ptr<Document> document() const override { return parent_->document(); }
    void document_changed() override { parent_->document_changed(); }
    TaggedBlocks* layer_blocks() const override { return parent_->layer_blocks(); }

private:
    descriptor::Descriptor* item(descriptor::Descriptor& p) const {
        descriptor::Descriptor* o = p.object(key_);
        if (!o)
            throw InvalidOperationException("The '" + key_ +
                                                    "' effect is no longer part of the layer's style.");
        return o;
    }
    Ref parent_;
    std::string key_;
};

class ListElementRef : public DescriptorRef {
public:
    ListElementRef(Ref parent, std::string key, std::size_t index)
        : parent_(std::move(parent)), key_(std::move(key)), index_(index) {}
    descriptor::Descriptor read() const override {
        const descriptor::Descriptor p = parent_->read();
        return *element(const_cast<descriptor::Descriptor&>(p));
    }
    void edit(const std::function<void(descriptor::Descriptor&)>& change) override {
        parent_->edit([&](descriptor::Descriptor& p) { change(*element(p)); });
    }

    std::shared_ptr<Document> document() const override { return parent_->document(); }
    void document_changed() override { parent_->document_changed(); }
    TaggedBlocks* layer_blocks() const override { return parent_->layer_blocks(); }

private:
    // A stop removed from its gradient leaves its views without an
    // element: they refuse rather than read a neighbour.
    descriptor::Descriptor* element(descriptor::Descriptor& p) const {
        descriptor::Value* list = p.find(key_);
        if (!list || list->type != descriptor::type::list || index_ >= list->list.size() || !list->list[index_].object)
            throw InvalidOperationException("The gradient stop is no longer part of its gradient.");
        return list->list[index_].object.get();
    }
    Ref parent_;
    std::string key_;
    std::size_t index_;
};

class BytesRef : public DescriptorRef {
public:
    BytesRef(std::function<std::vector<std::uint8_t>()> get, std::function<void(std::vector<std::uint8_t>)> set,
             std::size_t prefix)
        : get_(std::move(get)), set_(std::move(set)), prefix_(prefix) {}
    descriptor::Descriptor read() const override {
        const std::vector<std::uint8_t> bytes = get_();
        return descriptor::parse_versioned(body(bytes));
    }
    void edit(const std::function<void(descriptor::Descriptor&)>& change) override {
        const std::vector<std::uint8_t> bytes = get_();
        std::size_t used = 0;
        descriptor::Descriptor d = descriptor::parse_versioned(body(bytes), &used);
        change(d);
        std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(prefix_));
        const std::vector<std::uint8_t> written = descriptor::write_versioned(d);
        out.insert(out.end(), written.begin(), written.end());
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(prefix_ + used), bytes.end());
        set_(std::move(out));
    }

private:
    std::span<const std::uint8_t> body(const std::vector<std::uint8_t>& bytes) const {
        if (bytes.size() < prefix_) throw FormatException("The block ends before its descriptor.");
        return std::span(bytes).subspan(prefix_);
    }
    std::function<std::vector<std::uint8_t>()> get_;
    std::function<void(std::vector<std::uint8_t>)> set_;
    std::size_t prefix_;
};

class CodecRef : public DescriptorRef {
public:
    CodecRef(std::function<descriptor::Descriptor()> read, std::function<void(const descriptor::Descriptor&)> write)
        : read_(std::move(read)), write_(std::move(write)) {}
    descriptor::Descriptor read() const override { return read_(); }
    void edit(const std::function<void(descriptor::Descriptor&)>& change) override {
        descriptor::Descriptor d = read_();
        change(d);
        write_(d);
    }

private:
    std::function<descriptor::Descriptor()> read_;
    std::function<void(const descriptor::Descriptor&)> write_;
};

// The slots of the references to the elements of each list, by what the
// list's descriptor lives in and the list's key.
using SlotKey = std::pair<const void*, std::string>;
std::mutex slots_mutex;
std::map<SlotKey, std::vector<std::weak_ptr<ListSlot>>>& slot_lists() {
    static std::map<SlotKey, std::vector<std::weak_ptr<ListSlot>>> lists;
    return lists;
}

// The live slots of one list, after dropping those no reference holds;
// the caller holds the lock.
std::vector<std::shared_ptr<ListSlot>> slots_of(const Ref& parent, const std::string& key) {
    auto& lists = slot_lists();
    const auto found = lists.find({parent->owner(), key});
    if (found == lists.end()) return {};
    std::vector<std::shared_ptr<ListSlot>> out;
    std::vector<std::weak_ptr<ListSlot>> kept;
    for (const std::weak_ptr<ListSlot>& w : found->second)
        if (std::shared_ptr<ListSlot> slot = w.lock()) {
            out.push_back(slot);
            kept.push_back(w);
        }
    if (kept.empty())
        lists.erase(found);
    else
        found->second = std::move(kept);
    return out;
}

}  // namespace

ListSlotRef::ListSlotRef(Ref parent, std::string key, std::shared_ptr<ListSlot> slot)
    : parent_(std::move(parent)), key_(std::move(key)), slot_(std::move(slot)) {}

descriptor::Descriptor ListSlotRef::read() const {
    descriptor::Descriptor p = parent_->read();
    return *element(p);
}

void ListSlotRef::edit(const std::function<void(descriptor::Descriptor&)>& change) {
    parent_->edit([&](descriptor::Descriptor& p) { change(*element(p)); });
}

descriptor::Descriptor* ListSlotRef::element(descriptor::Descriptor& p) const {
    descriptor::Value* list = p.find(key_);
    const std::lock_guard<std::mutex> lock(slots_mutex);
    if (slot_->gone || !list || list->type != descriptor::type::list || slot_->index >= list->list.size() ||
        !list->list[slot_->index].object)
        throw InvalidOperationException("The effect is no longer part of the layer's style.");
    return list->list[slot_->index].object.get();
}

std::shared_ptr<ListSlotRef> list_slot_ref(Ref parent, std::string key, std::size_t index) {
    auto slot = std::make_shared<ListSlot>(ListSlot{index});
    {
        const std::lock_guard<std::mutex> lock(slots_mutex);
        slot_lists()[{parent->owner(), key}].push_back(slot);
    }
    return std::make_shared<ListSlotRef>(std::move(parent), std::move(key), std::move(slot));
}

void list_element_removed(const Ref& parent, const std::string& key, std::size_t index) {
    const std::lock_guard<std::mutex> lock(slots_mutex);
    for (const std::shared_ptr<ListSlot>& slot : slots_of(parent, key)) {
        if (slot->index == index)
            slot->gone = true;
        else if (slot->index > index)
            --slot->index;
    }
}

void list_reordered(const Ref& parent, const std::string& key,
                    const std::function<std::optional<std::size_t>(std::size_t)>& to) {
    const std::lock_guard<std::mutex> lock(slots_mutex);
    for (const std::shared_ptr<ListSlot>& slot : slots_of(parent, key)) {
        if (slot->gone) continue;
        if (const std::optional<std::size_t> i = to(slot->index))
            slot->index = *i;
        else
            slot->gone = true;
    }
}

void list_replaced(const Ref& parent, const std::string& key) {
    const std::lock_guard<std::mutex> lock(slots_mutex);
    for (const std::shared_ptr<ListSlot>& slot : slots_of(parent, key)) slot->gone = true;
}

Ref own_ref(descriptor::Descriptor d) {
    return std::make_shared<OwnRef>(std::move(d));
}
Ref item_ref(Ref parent, std::string key, std::string class_id) {
    return std::make_shared<ItemRef>(std::move(parent), std::move(key), std::move(class_id));
}
Ref present_item_ref(Ref parent, std::string key) {
    return std::make_shared<PresentItemRef>(std::move(parent), std::move(key));
}
Ref list_element_ref(Ref parent, std::string key, std::size_t index) {
    return std::make_shared<ListElementRef>(std::move(parent), std::move(key), index);
}
Ref bytes_ref(std::function<std::vector<std::uint8_t>()> get, std::function<void(std::vector<std::uint8_t>)> set,
              std::size_t prefix) {
    return std::make_shared<BytesRef>(std::move(get), std::move(set), prefix);
}
Ref codec_ref(std::function<descriptor::Descriptor()> read, std::function<void(const descriptor::Descriptor&)> write) {
    return std::make_shared<CodecRef>(std::move(read), std::move(write));
}
}  // namespace vemora::engine::psd
