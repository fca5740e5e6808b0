// A live reference to one descriptor of a document: an effect inside a
// layer's lfx2 block, a fill inside a fill block, a gradient inside either,
// a stop inside a gradient's list, or a descriptor of its own while it
// belongs to nothing. It reads the descriptor as it stands and writes each
// edit back at once, so the block, and what the compositor draws from it,
// never lag behind. Every live view of a record (the effects, fills and
// gradients of the object model) reads and edits through one.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vemora::engine::psd {

class Document;

class DescriptorRef {
public:
    virtual ~DescriptorRef() = default;
    // A copy of the descriptor as it stands.
    virtual descriptor::Descriptor read() const = 0;
    // Edits the descriptor where it lives and writes it back.
    virtual void edit(const std::function<void(descriptor::Descriptor&)>& change) = 0;
    // The document the descriptor belongs to, whose patterns it names;
    // null for a descriptor of no document.
    virtual std::shared_ptr<Document> document() const { return nullptr; }
    // Something of that document the descriptor refers to (a pattern)
    // changed: what shows the descriptor is drawn anew.
    virtual void document_changed() {}
    // The expansion count of the binary gradient record the descriptor
    // stands for (a gradient map's grdm record). A gradient kept as a
    // descriptor stores none: nullopt, and a set is refused (false).
    virtual std::optional<std::int16_t> expansion_count() const { return std::nullopt; }
    virtual bool set_expansion_count(std::int16_t) { return false; }
    // The tagged blocks of the layer record the descriptor lives in (its
    // other blocks, such as the legacy effects record); null when it lives
    // in no layer.
    virtual TaggedBlocks* layer_blocks() const { return nullptr; }
    // What the descriptor lives in, the same for every reference to it (a
    // layer, a timeline state); the reference itself where nothing else is.
    virtual const void* owner() const { return this; }
};
using Ref = std::shared_ptr<DescriptorRef>;

// A descriptor that belongs to nothing (a new fill, gradient or stop).
Ref own_ref(descriptor::Descriptor d);
// The object item `key` of the parent's descriptor, made (of `class_id`)
// on the first edit when absent.
Ref item_ref(Ref parent, std::string key, std::string class_id);
// The object item `key`, which must be there: a reference to an item that
// was removed (an effect taken off its layer) refuses to read or write.
Ref present_item_ref(Ref parent, std::string key);
// Element `index` of the list item `key` of the parent's descriptor.
Ref list_element_ref(Ref parent, std::string key, std::size_t index);

// Stored block bytes: a descriptor-bodied block padded with zeros to a
// multiple of four bytes, as Photoshop writes them.
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes);
// A tail of fewer than four zeros is padding of the bytes before it.
void drop_padding(std::vector<std::uint8_t>& tail);

}  // namespace vemora::engine::psd
