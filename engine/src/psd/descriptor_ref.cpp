/*
 * Provides handles onto descriptors that lie inside other descriptors. A nested handle holds its
 * parent handle and a key, or a key and an index, but no pointer into the data, so it looks its
 * item up anew on each read and edit. A read copies the parent's descriptor and picks the item
 * out; an edit runs inside the parent's edit, so a change reaches the handle at the root. The
 * handles differ in what a missing item means: ItemRef makes it, while PresentItemRef and
 * ListElementRef throw. Questions about the document and the layer's blocks pass up the chain.
 */
#include "vemora/engine/psd/descriptor_ref.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>

namespace vemora::engine::psd {

// Fills up with zeros to a multiple of four: 5 bytes become 8, while 8 bytes or none stay as they
// are.
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes) {
    while (bytes.size() % 4) bytes.push_back(0);
    return bytes;
}

// Clears the tail only as a whole and only when it can be mere padding: three zeros go, but four
// zeros, or a 0 followed by a 1, are kept in full.
void drop_padding(std::vector<std::uint8_t>& tail) {
    if (tail.size() < 4 && std::all_of(tail.begin(), tail.end(), [](std::uint8_t b) { return b == 0; })) tail.clear();
}

namespace {

// Length alone decides the form of the identifier.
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

// Tolerates a missing object. Reading then answers with an empty descriptor of the given class and
// leaves the parent untouched; only an edit adds the object.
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
                // The pointer has to come from the value now stored in the parent. The local
                // descriptor has been moved from, so a change made to it would be lost.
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

// For an item that must exist already: neither reading nor editing adds it, and both throw once it
// is gone.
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
        // The lookup takes a mutable descriptor because edit() needs one; here the element is only
        // copied out.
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
        // The index is checked against the list as it is now: with two stops left, index 2 throws.
        descriptor::Value* list = p.find(key_);
        if (!list || list->type != descriptor::type::list || index_ >= list->list.size() || !list->list[index_].object)
            throw InvalidOperationException("The gradient stop is no longer part of its gradient.");
        return list->list[index_].object.get();
    }
    Ref parent_;
    std::string key_;
    std::size_t index_;
};

}  // namespace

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
}  // namespace vemora::engine::psd
