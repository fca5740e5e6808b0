// Descriptor structures over the engine's descriptor tree. A structure is a
// view of one node of a tree (an item of a descriptor, an element of a
// list, an entry of a reference, or a whole descriptor) that a root keeps
// alive: reading a structure reads the node, editing it edits the tree,
// and the owner of the tree (a resource's block) is written anew. A
// structure made by a constructor is the root of a tree of its own.
//
// For the other resources that hold descriptors:
//   - `descriptor_root(...)` makes the root over a block's descriptor: the
//     tree follows the block (edits made to the block elsewhere show) and
//     every edit through a structure re-encodes the block;
//   - `wrap_structure(root, node)` hands out the structure of a node, of
//     its concrete kind (so the casting builtins reach it);
//   - `wrap_children(root, node)` the array of a node's children.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/class_id_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/ios_type_structure_loader_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/os_type_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/os_type_structures_registry_base.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/descriptor_ref.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers {
class LayerResource;
}

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace edesc = engine::psd::descriptor;

class ClassIDModel : public gen::ClassIDBase {
public:
    using Engine = edesc::Identifier;
    ClassIDModel() = default;
    static std::shared_ptr<ClassID> of(edesc::Identifier id);
    const edesc::Identifier& identifier() const { return id_; }

protected:
    edesc::Identifier id_;
};

// The identifier of a ClassID argument; `name` is the parameter named in
// the error raised for null.
const edesc::Identifier& identifier_arg(const std::shared_ptr<ClassID>& id, const char* name);
// A ClassID result; null for none.
std::shared_ptr<ClassID> class_id_result(const std::optional<edesc::Identifier>& id);

// One structure on its own: the key name it is stored under (none for an
// element of a list, an entry of a reference, or a block's descriptor)
// and its value or reference entry.
struct StructureNode {
    std::optional<edesc::Identifier> key;
    std::variant<edesc::Value, edesc::ReferenceItem> body;
};

// A step from a node to one of its children.
struct NodeStep {
    enum class Kind : std::uint8_t {
        Item,     // an item of the node's descriptor (Objc, GlbO, ObAr)
        Element,  // an element of its list (VlLs)
        Entry,    // an entry of its reference (obj )
    };
    Kind kind;
    std::uint32_t index;
    friend bool operator==(const NodeStep&, const NodeStep&) = default;
};
// A node by its path from the root (empty: the root).
using NodeRef = std::vector<NodeStep>;

// A node found in its tree; the pointers stand until the tree changes.
struct NodeView {
    edesc::Identifier* key = nullptr;  // null where the node has no key name now
    bool keyed = false;                // an item, which must have one
    edesc::Value* value = nullptr;     // one of these two
    edesc::ReferenceItem* entry = nullptr;
};

// The root of a tree of structures: a tree of its own, or the tree over a
// descriptor that lives elsewhere (the engine's live reference to it),
// read anew when the descriptor changed elsewhere and written back on
// every edit through a structure.
class DescriptorRoot {
public:
    // A tree of its own (a structure made by a constructor).
    static std::shared_ptr<DescriptorRoot> of_node(StructureNode node);
    // A tree over a referenced descriptor; its root is that descriptor.
    static std::shared_ptr<DescriptorRoot> of_ref(engine::psd::Ref ref);
    // The root node, up to date with the descriptor it stands for.
    StructureNode& root();
    // The node at `path`; throws when the tree no longer has it.
    NodeView find(const NodeRef& path);
    // A structure edited the tree: the descriptor is written back.
    void changed();
    // Whether the tree stands for a descriptor that lives elsewhere.
    bool owned() const { return ref_ != nullptr; }

private:
    void sync();
    StructureNode root_;
    engine::psd::Ref ref_;
    edesc::Descriptor synced_;  // the referenced descriptor as last read or written
};

// The root over a descriptor that a holder keeps after `prefix` bytes, as
// the u32 version 16 and the body; the bytes before and after it stay as
// they are. `get` gives the holder's bytes now, `set` stores new ones.
std::shared_ptr<DescriptorRoot> descriptor_root(std::function<std::vector<std::uint8_t>()> get,
                                                std::function<void(std::vector<std::uint8_t>)> set, std::size_t prefix);
// The tree over the descriptor in a layer resource's block: `prefix` bytes
// of the block's data, then the u32 version 16 and the body (the bytes
// after it are kept). The tree holds the resource, so an edit reaches the
// block wherever the resource keeps it (the record's, while attached), and
// what the block shows is drawn anew.
std::shared_ptr<DescriptorRoot> block_descriptor_root(std::shared_ptr<layers::LayerResource> resource,
                                                      std::size_t prefix);
// A live reference to the descriptor a node of a tree holds (an object
// value): reads follow the tree, edits write its owner anew.
engine::psd::Ref node_ref(std::shared_ptr<DescriptorRoot> root, NodeRef path);

// The descriptor at the root of a tree over a referenced descriptor.
edesc::Descriptor& root_descriptor(DescriptorRoot& tree);

// The structure of a node, of its concrete kind.
std::shared_ptr<OSTypeStructure> wrap_structure(std::shared_ptr<DescriptorRoot> root, NodeRef node);
// The structures of a node's children: the items of its descriptor, the
// elements of its list or the entries of its reference.
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> wrap_children(std::shared_ptr<DescriptorRoot> root,
                                                                       const NodeRef& node);
// Copies of the nodes of a structure array argument (null: none).
std::vector<StructureNode> nodes_of(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& structures);
// The items of a descriptor made of a structure array argument: every
// structure must be a keyed value (null: none).
std::vector<edesc::Item> items_of(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& structures);

class OSTypeStructureModel : public gen::OSTypeStructureBase {
public:
    OSTypeStructureModel() = default;

    // Binds the structure to a node; it stands for a node of that node's
    // type (or reference form) from then on.
    void bind(std::shared_ptr<DescriptorRoot> root, NodeRef path);
    const std::shared_ptr<DescriptorRoot>& root() const { return root_; }
    const NodeRef& path() const { return path_; }
    // The node as it stands.
    NodeView node() const;
    // The node's value; throws when the node is a reference entry.
    edesc::Value& value() const;
    // The node's reference entry; throws when it is a value.
    edesc::ReferenceItem& entry() const;
    // A copy of the node.
    StructureNode copy() const;
    // Runs an edit of the node, then has the tree's owner written anew.
    template <class F>
    void edit(F&& f) {
        f(node());
        root_->changed();
    }

    // What every structure answers.
    std::int32_t type_key() const;
    std::int32_t byte_length() const;
    std::int32_t header_length() const;

private:
    std::shared_ptr<DescriptorRoot> root_;
    NodeRef path_;
    std::uint32_t kind_ = 0;
};

class OSTypeStructuresRegistryModel : public gen::OSTypeStructuresRegistryBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
