// Class identifiers, the roots of descriptor trees, the structure base and
// the registry of structure loaders.
#include "api/layerresources/structures.hpp"

#include "api/image/opener_list.hpp"
#include "api/image/registries.hpp"
#include "api/image/stream_container.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/class_id_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/os_type_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/os_type_structures_registry_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resource_model.hpp"
#include "vemora/engine/stream_container.hpp"

#include <algorithm>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace {

// Identifiers are bytes; Python sees each byte as the character of that
// code (so any identifier a file holds reads back as text).
std::string latin1_to_utf8(std::string_view bytes) {
    std::u16string wide;
    // The loop variable must be unsigned: byte 0xE9 becomes U+00E9, while a signed char would be
    // sign-extended to 0xFFE9.
    for (unsigned char c : bytes) wide.push_back(static_cast<char16_t>(c));
    return utf16_to_utf8(wide);
}

std::string utf8_to_latin1(std::string_view text, const char* name) {
    std::string out;
    // Works on UTF-16 units, so a character beyond U+FFFF arrives as two surrogates, both above
    // 0xFF, and is refused like any other that does not fit a byte.
    for (char16_t c : utf8_to_utf16(text)) {
        if (c > 0xFF)
            throw engine::ArgumentException(
                std::string("An identifier holds characters up to U+00FF only. (Parameter '") + name + "')");
        out.push_back(static_cast<char>(c));
    }
    return out;
}

edesc::Identifier code_identifier(std::uint32_t code) {
    edesc::Identifier id;
    // Takes the highest byte first: 0x556E7446 gives 55 6E 74 46, the text "UntF". The text has
    // four bytes even when some of them are zero.
    for (int s = 24; s >= 0; s -= 8) id.text.push_back(static_cast<char>((code >> s) & 0xFF));
    id.four_cc = true;
    return id;
}

edesc::Identifier identifier_of(std::string text, bool four_cc) {
    // The size is counted in bytes after any conversion from UTF-8, so "é" counts as one. Without
    // the flag, text of any length passes, four characters included.
    if (four_cc && text.size() != 4)
        throw engine::ArgumentException("A zero-length identifier is a four-character code; this one has " +
                                        std::to_string(text.size()) + " characters. (Parameter 'classId')");
    edesc::Identifier id;
    id.text = std::move(text);
    id.four_cc = four_cc;
    return id;
}

std::vector<std::uint8_t> bytes_of(const Bytes& b, const char* name) {
    // Only a null array is refused; an empty one goes on as an empty vector.
    if (b.is_null())
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return std::vector<std::uint8_t>(b.data, b.data + b.length);
}

}  // namespace

// ------------------------------------------------------------ ClassID

std::shared_ptr<ClassID> ClassIDModel::of(edesc::Identifier id) {
    auto c = std::make_shared<ClassID>();
    c->id_ = std::move(id);
    return c;
}

// The reference points into the ClassID itself, so it holds only while the caller keeps that
// object alive.
const edesc::Identifier& identifier_arg(const std::shared_ptr<ClassID>& id, const char* name) {
    if (!id) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return id->identifier();
}

std::shared_ptr<ClassID> class_id_result(const std::optional<edesc::Identifier>& id) {
    return id ? ClassIDModel::of(*id) : nullptr;
}

std::shared_ptr<ClassID> ClassID::ctor_000_ClassID(const Bytes& class_id) {
    const std::vector<std::uint8_t> b = bytes_of(class_id, "classId");
    // Whether the bytes count as a four-character code is left to the Identifier constructor here;
    // the overload with `is_zero_length` settles it explicitly.
    return of(edesc::Identifier(std::string(b.begin(), b.end())));
}

std::shared_ptr<ClassID> ClassID::ctor_001_ClassID(const Bytes& class_id, bool is_zero_length) {
    const std::vector<std::uint8_t> b = bytes_of(class_id, "classId");
    return of(identifier_of(std::string(b.begin(), b.end()), is_zero_length));
}

std::shared_ptr<ClassID> ClassID::ctor_002_ClassID(int32_t class_id) {
    // The cast keeps the bit pattern, so a negative number is a valid code: -1 becomes four 0xFF
    // bytes.
    return of(code_identifier(static_cast<std::uint32_t>(class_id)));
}

std::shared_ptr<ClassID> ClassID::ctor_003_ClassID(uint32_t class_id) {
    return of(code_identifier(class_id));
}

std::shared_ptr<ClassID> ClassID::ctor_004_ClassID(const String& class_id, bool is_zero_length) {
    if (!class_id) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'classId')");
    return of(identifier_of(utf8_to_latin1(*class_id, "classId"), is_zero_length));
}

std::shared_ptr<ClassID> ClassID::ctor_005_ClassID(const String& class_id) {
    if (!class_id) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'classId')");
    return of(edesc::Identifier(utf8_to_latin1(*class_id, "classId")));
}

// The identifier as a descriptor stores it: its length (0 for a code),
// then its characters.
void ClassID::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container) {
    engine::StreamContainer& out = container_arg(stream_container, "streamContainer");
    std::vector<std::uint8_t> bytes;
    edesc::write_identifier(id_, bytes);
    out.write(bytes);
}

ByteArray ClassID::get_Bytes() {
    return std::vector<std::uint8_t>(id_.text.begin(), id_.text.end());
}

String ClassID::get_ClassName() {
    return latin1_to_utf8(id_.text);
}

int32_t ClassID::get_Length() {
    // This is the stored size that header_length() counts for a key name, not the number of
    // characters in the text.
    return static_cast<int32_t>(edesc::identifier_length(id_));
}

// ------------------------------------------------------------ roots

std::shared_ptr<DescriptorRoot> DescriptorRoot::of_node(StructureNode node) {
    // `ref_` stays null, which makes owned() false and turns sync() and changed() into no-ops:
    // edits to such a tree are written nowhere else.
    auto r = std::make_shared<DescriptorRoot>();
    r->root_ = std::move(node);
    return r;
}

std::shared_ptr<DescriptorRoot> DescriptorRoot::of_ref(engine::psd::Ref ref) {
    auto r = std::make_shared<DescriptorRoot>();
    // The read has to come before the next line, which moves `ref` away.
    r->synced_ = ref->read();
    r->ref_ = std::move(ref);
    edesc::Value v;
    v.type = edesc::type::object;
    // The tree gets a Descriptor object of its own, so `synced_` stays behind as the state to
    // compare with when the descriptor is read again.
    v.object = std::make_shared<edesc::Descriptor>(r->synced_);
    r->root_ = StructureNode{std::nullopt, std::move(v)};
    return r;
}

// Compares what the reference holds now with what was last read or written. If they are equal the
// tree stays as it is, and pointers into it stay good; if not, the whole root is replaced and
// every NodeView taken before is stale. Structures survive this because they keep a path and look
// their node up again.
void DescriptorRoot::sync() {
    if (!ref_) return;
    edesc::Descriptor now = ref_->read();
    if (now == synced_) return;
    edesc::Value v;
    v.type = edesc::type::object;
    // Copies `now`, since the comparison state takes it over by move two lines further down.
    v.object = std::make_shared<edesc::Descriptor>(now);
    root_ = StructureNode{std::nullopt, std::move(v)};
    synced_ = std::move(now);
}

StructureNode& DescriptorRoot::root() {
    // Reads the referenced descriptor on each call and may swap the tree, so take pointers into
    // the tree after calling root(), not before.
    sync();
    return root_;
}

// Walks from the root one step at a time. The path {Item 2, Element 0} takes the third item of the
// root's descriptor, requires its value to be a list and ends at the first element. The result has
// exactly one of `value` and `entry` set, which callers rely on when they test only one.
NodeView DescriptorRoot::find(const NodeRef& path) {
    StructureNode& r = root();
    NodeView at;
    // The root is never `keyed`, even when it has a key name: that flag marks items, whose key
    // name is required.
    at.keyed = false;
    at.key = r.key ? &*r.key : nullptr;
    if (auto* v = std::get_if<edesc::Value>(&r.body))
        at.value = v;
    else
        at.entry = &std::get<edesc::ReferenceItem>(r.body);
    for (const NodeStep& step : path) {
        edesc::Value* v = at.value;
        const auto gone = [] {
            return engine::InvalidOperationException(
                "The structure is no longer in its descriptor: the structures around it were replaced.");
        };
        // Reference entries have no children, so a step below one fails here.
        if (!v) throw gone();
        // Starts blank for each step, so the key of a parent item does not carry over to a list
        // element or a reference entry.
        NodeView next;
        switch (step.kind) {
            case NodeStep::Kind::Item:
                // Asks for an object and not for a type code, which lets one case serve 'Objc',
                // 'GlbO' and 'ObAr'. An index equal to the size is already out of range.
                if (!v->object || step.index >= v->object->items.size()) throw gone();
                next.keyed = true;
                next.key = &v->object->items[step.index].key;
                next.value = &v->object->items[step.index].value;
                break;
            case NodeStep::Kind::Element:
                if (v->type != edesc::type::list || step.index >= v->list.size()) throw gone();
                next.value = &v->list[step.index];
                break;
            case NodeStep::Kind::Entry:
                if (v->type != edesc::type::reference || step.index >= v->reference.size()) throw gone();
                next.entry = &v->reference[step.index];
                break;
        }
        at = next;
    }
    return at;
}

void DescriptorRoot::changed() {
    if (!ref_) return;
    // Uses `root_` directly: root() would sync first, and a descriptor changed elsewhere in the
    // meantime would replace the edited tree before it was written. The root of a referenced tree
    // is always a value, as of_ref() and sync() make it, so the get cannot fail.
    const edesc::Value& v = std::get<edesc::Value>(root_.body);
    // Recorded before the write, so that the next sync() that reads the same descriptor back keeps
    // the tree and the pointers into it. A root value without an object is written as an empty
    // descriptor.
    synced_ = v.object ? *v.object : edesc::Descriptor{};
    ref_->edit([&](edesc::Descriptor& d) { d = synced_; });
}

std::shared_ptr<DescriptorRoot> descriptor_root(std::function<std::vector<std::uint8_t>()> get,
                                                std::function<void(std::vector<std::uint8_t>)> set,
                                                std::size_t prefix) {
    return DescriptorRoot::of_ref(engine::psd::bytes_ref(std::move(get), std::move(set), prefix));
}

std::shared_ptr<DescriptorRoot> block_descriptor_root(std::shared_ptr<layers::LayerResource> resource,
                                                      std::size_t prefix) {
    if (!resource) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'resource')");
    return descriptor_root([resource] { return resource->block().data; },
                           [resource](std::vector<std::uint8_t> bytes) {
                               // The new bytes are stored before the resource is told of the
                               // change, so whatever reacts to it finds them in place.
                               resource->edit_block().data = std::move(bytes);
                               // What the block shows (a stroke, say) is drawn anew.
                               resource->changed();
                           },
                           prefix);
}

namespace {

// Lets code that works on a descriptor reference work on a descriptor nested in a tree. It keeps
// the path and resolves it on every call, so a read after an outside change sees the new tree, and
// a read or edit throws once the path leads nowhere.
class NodeDescriptorRef : public engine::psd::DescriptorRef {
public:
    NodeDescriptorRef(std::shared_ptr<DescriptorRoot> root, NodeRef path)
        : root_(std::move(root)), path_(std::move(path)) {}
    edesc::Descriptor read() const override { return object(); }
    void edit(const std::function<void(edesc::Descriptor&)>& change) override {
        // The change is made in place in the tree; changed() then writes the whole root descriptor
        // back, not just this part.
        change(object());
        root_->changed();
    }

private:
    // The method is const but gives a mutable reference, as only the pointer to the root is const
    // here. The reference is good until the tree is next replaced.
    edesc::Descriptor& object() const {
        const NodeView n = root_->find(path_);
        if (!n.value || !n.value->object) throw engine::FormatException("The structure holds no descriptor.");
        return *n.value->object;
    }
    std::shared_ptr<DescriptorRoot> root_;
    NodeRef path_;
};

}  // namespace

engine::psd::Ref node_ref(std::shared_ptr<DescriptorRoot> root, NodeRef path) {
    // Nothing is looked up yet: a wrong path shows at the first read or edit, not here.
    return std::make_shared<NodeDescriptorRef>(std::move(root), std::move(path));
}

edesc::Descriptor& root_descriptor(DescriptorRoot& tree) {
    auto& v = std::get<edesc::Value>(tree.root().body);
    // Creates the missing descriptor in the tree only. The owner is not written until changed() is
    // called.
    if (!v.object) v.object = std::make_shared<edesc::Descriptor>();
    return *v.object;
}

// ------------------------------------------------------------ structures

namespace {

std::uint32_t kind_of(const NodeView& n) {
    // Value types and reference forms are both four-byte codes, so one number can stand for
    // either.
    return n.value ? n.value->type : n.entry->form;
}

}  // namespace

void OSTypeStructureModel::bind(std::shared_ptr<DescriptorRoot> root, NodeRef path) {
    root_ = std::move(root);
    path_ = std::move(path);
    // Resolves the path at once, so binding to a node the tree does not have throws here and not
    // at first use.
    kind_ = kind_of(root_->find(path_));
}

// A node replaced by one of another kind is no longer this structure's.
NodeView OSTypeStructureModel::node() const {
    if (!root_) throw engine::InvalidOperationException("The structure stands for no descriptor node.");
    NodeView n = root_->find(path_);
    // Only the kind is compared. A structure at Element 1 of a list shows whatever node of its
    // kind stands at index 1 now.
    if (kind_of(n) != kind_)
        throw engine::InvalidOperationException(
            "The structure is no longer in its descriptor: the structures around it were replaced.");
    return n;
}

// The reference points into the tree, so use it before anything that may sync or edit the tree.
edesc::Value& OSTypeStructureModel::value() const {
    NodeView n = node();
    if (!n.value) throw engine::InvalidOperationException("The structure is an entry of a reference, not a value.");
    return *n.value;
}

edesc::ReferenceItem& OSTypeStructureModel::entry() const {
    NodeView n = node();
    if (!n.entry) throw engine::InvalidOperationException("The structure is a value, not an entry of a reference.");
    return *n.entry;
}

StructureNode OSTypeStructureModel::copy() const {
    NodeView n = node();
    StructureNode s;
    if (n.key) s.key = *n.key;
    if (n.value)
        s.body = *n.value;
    else
        s.body = *n.entry;
    return s;
}

std::int32_t OSTypeStructureModel::type_key() const {
    NodeView n = node();
    return static_cast<std::int32_t>(n.value ? n.value->type : n.entry->form);
}

std::int32_t OSTypeStructureModel::header_length() const {
    NodeView n = node();
    // The 4 is the type code or reference form. A node without a key name therefore has a header
    // of exactly 4 bytes.
    return static_cast<std::int32_t>((n.key ? edesc::identifier_length(*n.key) : 0) + 4);
}

std::int32_t OSTypeStructureModel::byte_length() const {
    NodeView n = node();
    // A reference entry's bytes start with its form, which the header counts.
    const std::size_t body = n.value ? edesc::value_length(*n.value) : edesc::reference_item_length(*n.entry) - 4;
    // For a reference entry whose reference_item_length() is 20, the body counts 16 and the header
    // adds the 4 of the form, 20 in all.
    return header_length() + static_cast<std::int32_t>(body);
}

namespace {

// The node as the format writes it: its key name (when it has one and
// `with_key`), its type or form, and its value.
std::vector<std::uint8_t> node_bytes(const NodeView& n, bool with_key) {
    std::vector<std::uint8_t> out;
    if (with_key && n.key) edesc::write_identifier(*n.key, out);
    if (n.value) {
        // The type code is written here, high byte first, because write_value() is left to write
        // the value alone. The other branch has no such loop, as write_reference_item() writes the
        // form itself.
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(n.value->type >> s));
        edesc::write_value(*n.value, out);
    } else {
        edesc::write_reference_item(*n.entry, out);
    }
    return out;
}

}  // namespace

void OSTypeStructure::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container) {
    engine::StreamContainer& out = container_arg(stream_container, "streamContainer");
    out.write(node_bytes(node(), true));
}

void OSTypeStructure::call_000_SaveWithoutKeyName(const std::shared_ptr<StreamContainer>& stream_container) {
    engine::StreamContainer& out = container_arg(stream_container, "streamContainer");
    // Differs from Save only where the node has a key name; list elements and reference entries
    // come out the same from both.
    out.write(node_bytes(node(), false));
}

int32_t OSTypeStructure::call_000_GetHeaderLength() {
    return header_length();
}

int32_t OSTypeStructure::get_Key() {
    return type_key();
}

std::shared_ptr<ClassID> OSTypeStructure::get_KeyName() {
    NodeView n = node();
    return n.key ? ClassIDModel::of(*n.key) : nullptr;
}

// An item of a descriptor needs a key name; an element of a list or an
// entry of a reference has none; a structure of its own may have one or
// not.
void OSTypeStructure::set_KeyName(const std::shared_ptr<ClassID>& v) {
    NodeView n = node();
    if (n.keyed) {
        // A null argument throws before the tree is touched. The reference lies in the argument
        // and not in the tree, so it stays good if the lookup inside edit() replaces the tree.
        const edesc::Identifier& id = identifier_arg(v, "value");
        edit([&](NodeView at) { *at.key = id; });
        return;
    }
    // The root of a standalone tree keeps its key in the StructureNode, where null may clear it;
    // there is no owner to write back to. The root over a block's descriptor falls through, and so
    // takes null silently and refuses a name.
    if (path().empty() && !root()->owned()) {
        StructureNode& r = root()->root();
        if (v)
            r.key = v->identifier();
        else
            r.key.reset();
        return;
    }
    if (v)
        throw engine::InvalidOperationException(
            "An element of a list or an entry of a reference is stored without a key name.");
}

// ------------------------------------------------------------ loaders

namespace {

// What a loader reads: a key name, a type and its value.
std::vector<std::uint8_t> remaining(engine::StreamContainer& in) {
    // Reads everything up to the end and then puts the position back, so looking at a stream does
    // not consume it. Both CanLoad and Load depend on that.
    const std::int64_t start = in.position();
    const std::int64_t left = std::max<std::int64_t>(0, in.length() - start);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(left));
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t n = in.read(std::span<std::uint8_t>(bytes.data() + at, bytes.size() - at));
        // A read may give fewer bytes than asked, hence the loop; zero ends it, and the buffer is
        // then cut to what really came.
        if (n == 0) break;
        at += n;
    }
    bytes.resize(at);
    in.set_position(start);
    return bytes;
}

// The type code of the item at the start of `bytes`, or nullopt.
std::optional<engine::psd::FourCC> item_type(std::span<const std::uint8_t> bytes) {
    try {
        std::size_t used = 0;
        edesc::parse_identifier(bytes, &used);
        // `used` is the stored size of the key name, after which the type code needs four bytes
        // more.
        if (bytes.size() - used < 4) return std::nullopt;
        return (engine::psd::FourCC(bytes[used]) << 24) | (engine::psd::FourCC(bytes[used + 1]) << 16) |
               (engine::psd::FourCC(bytes[used + 2]) << 8) | bytes[used + 3];
    } catch (const engine::FormatException&) {
        // Bytes that do not parse mean "not mine" and not an error, so a search can go on to the
        // next loader.
        return std::nullopt;
    }
}

// The loader of the structures of one type code.
class StructureLoader final : public PlugIn<IOSTypeStructureLoader, const engine::psd::FourCC> {
public:
    using PlugIn::PlugIn;
    bool call_000_CanLoad(const std::shared_ptr<StreamContainer>& stream_container) override {
        engine::StreamContainer& in = container_arg(stream_container, "streamContainer");
        // An empty optional never equals a code, so unreadable or short data gives false.
        return item_type(remaining(in)) == *engine();
    }
    std::shared_ptr<OSTypeStructure> call_000_Load(const std::shared_ptr<StreamContainer>& stream_container) override {
        engine::StreamContainer& in = container_arg(stream_container, "streamContainer");
        const std::vector<std::uint8_t> bytes = remaining(in);
        // Checked again because Load can be called without CanLoad.
        if (item_type(bytes) != *engine())
            throw engine::ImageLoadException("The stream holds no '" + engine::psd::fourcc_string(*engine()) +
                                             "' structure at its position.");
        std::size_t used = 0;
        edesc::Item item = edesc::parse_item(bytes, &used);
        // The position is still at the start of the item, so adding the parsed size leaves it
        // right behind: from 40, an item of 22 bytes ends at 62 and the next can be loaded there.
        in.set_position(in.position() + static_cast<std::int64_t>(used));
        // The loaded item becomes the root of a tree of its own; the empty path names that root.
        // Later edits do not reach the stream.
        return wrap_structure(DescriptorRoot::of_node(StructureNode{std::move(item.key), std::move(item.value)}), {});
    }
    std::string type_name() const { return name_; }
    void set_type_name(std::string name) { name_ = std::move(name); }

private:
    // The structure's name as the table gives it, without "Loader"; the lookup by name adds that
    // ending itself.
    std::string name_;
};

struct LoaderKind {
    // Four characters, with the space that ends 'Pth ' and 'obj ' being part of the code.
    const char* code;
    const char* structure;
};

// Every item type the tree reads, by the structure that stands for it.
constexpr LoaderKind kLoaderKinds[] = {
    {"UntF", "UnitStructure"},       {"UnFl", "UnitArrayStructure"},  {"bool", "BooleanStructure"},
    {"doub", "DoubleStructure"},     {"long", "IntegerStructure"},    {"TEXT", "StringStructure"},
    {"tdta", "RawDataStructure"},    {"alis", "AliasStructure"},      {"Pth ", "PathStructure"},
    {"type", "ClassStructure"},      {"GlbC", "ClassStructure"},      {"enum", "EnumeratedDescriptorStructure"},
    {"Objc", "DescriptorStructure"}, {"GlbO", "DescriptorStructure"}, {"ObAr", "ObjectArrayStructure"},
    {"VlLs", "ListStructure"},       {"obj ", "ReferenceStructure"},  {"comp", "UnknownStructure"},
};

std::vector<std::shared_ptr<IOSTypeStructureLoader>> known_loaders() {
    std::vector<std::shared_ptr<IOSTypeStructureLoader>> loaders;
    // One loader per row, so 'type' and 'GlbC' give two loaders that share the name
    // "ClassStructure". A lookup by that name returns the first in the list; the type code picks a
    // particular one.
    for (const LoaderKind& k : kLoaderKinds) {
        auto code = std::make_shared<const engine::psd::FourCC>(engine::psd::fourcc(k.code));
        const TypeInfo& type =
            plugin_type(IOSTypeStructureLoader::type_info, "Vemora.PSD.FileFormats.Psd.Layers.LayerResources",
                        std::string(k.structure) + "Loader");
        auto l = std::make_shared<StructureLoader>(std::move(code), type);
        l->set_type_name(std::string(k.structure));
        loaders.push_back(std::move(l));
    }
    return loaders;
}

OpenerList<IOSTypeStructureLoader>& registry() {
    // Built on first use and shared by all the registry methods below.
    static OpenerList<IOSTypeStructureLoader> r(known_loaders());
    return r;
}
std::shared_ptr<StreamContainer> container_model(const StreamRef& stream) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    return StreamContainerModel::of(std::make_shared<engine::StreamContainer>(stream, false));
}

}  // namespace

// A loader answers to the name of its structure ("UnitStructure"), of
// itself ("UnitStructureLoader") or to its type code ("UntF").
std::shared_ptr<IOSTypeStructureLoader> OSTypeStructuresRegistry::call_000_GetFirstSupportedDescriptorByTypeName(
    const String& descriptor_type_name) {
    if (!descriptor_type_name) return nullptr;
    for (const auto& l : registry().snapshot()) {
        auto* known = dynamic_cast<StructureLoader*>(l.get());
        // Loaders of other classes have no type name to compare, so this lookup passes over them.
        if (!known) continue;
        if (*descriptor_type_name == known->type_name() || *descriptor_type_name == known->type_name() + "Loader" ||
            *descriptor_type_name == engine::psd::fourcc_string(*known->engine()))
            return l;
    }
    return nullptr;
}

std::shared_ptr<IOSTypeStructureLoader> OSTypeStructuresRegistry::call_000_GetFirstSupportedDescriptor(
    const StreamRef& stream) {
    std::shared_ptr<StreamContainer> container = container_model(stream);
    // All loaders look at the same container in turn. The built-in ones restore its position; a
    // registered one has to do so too, or the loaders after it see different bytes.
    for (const auto& l : registry().snapshot())
        if (l->call_000_CanLoad(container)) return l;
    return nullptr;
}

std::shared_ptr<OSTypeStructure> OSTypeStructuresRegistry::call_000_LoadResourceByFirstSupportedDescriptor(
    const StreamRef& stream) {
    std::shared_ptr<StreamContainer> container = container_model(stream);
    for (const auto& l : registry().snapshot())
        if (l->call_000_CanLoad(container)) return l->call_000_Load(container);
    return nullptr;
}

void OSTypeStructuresRegistry::call_000_RegisterOpener(
    const std::shared_ptr<IOSTypeStructureLoader>& opener_descriptor) {
    registry().add(opener_descriptor);
}

void OSTypeStructuresRegistry::call_000_UnregisterOpener(
    const std::shared_ptr<IOSTypeStructureLoader>& opener_descriptor) {
    registry().remove(opener_descriptor);
}

std::shared_ptr<Array<std::shared_ptr<IOSTypeStructureLoader>>>
OSTypeStructuresRegistry::getsa_RegisteredDescriptors() {
    // Makes a new array on each call, with the loaders registered at that moment.
    return std::make_shared<Array<std::shared_ptr<IOSTypeStructureLoader>>>(registry().snapshot());
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
