// Layer resources over the engine's tagged blocks, the loaders that read a
// block from a stream container (one for each kind of block the engine
// reads into a typed form), and their registry.
#include "api/image/opener_list.hpp"
#include "api/image/registries.hpp"
#include "api/image/stream_container.hpp"
#include "gen/interop/layers/fileformats/psd/layers/i_layer_resource_loader_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resource_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resources_registry_model.hpp"
#include "vemora/engine/stream_container.hpp"

#include <utility>
#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

namespace vemora::interop::api::fileformats::psd::layers {

namespace epsd = engine::psd;

namespace {

// Checks the version as well as translating it: 1 gives false, 2 gives true, and 3 throws. Callers
// evaluate it before they read or write the stream, so a bad version leaves the stream alone.
bool is_psb(int psd_version) {
    if (psd_version != 1 && psd_version != 2)
        throw engine::ArgumentOutOfRangeException("The PSD version is 1 (PSD) or 2 (PSB), not " +
                                                  std::to_string(psd_version) + ". (Parameter 'psdVersion')");
    return psd_version == 2;
}

}  // namespace

// ------------------------------------------------------------ kinds

namespace {

// The registered classes by key. Registration runs at static
// initialisation; lookups after it only read.
struct Kinds {
    std::mutex lock;
    // Makers that need no block; they build an object to be filled afterwards.
    std::map<epsd::FourCC, LayerResourceMaker> makers;
    // Makers that look at the block itself and may return null to decline it.
    std::map<epsd::FourCC, LayerResourceBlockMaker> block_makers;
};

Kinds& kinds() {
    // Built at the first call, so registrations that run during static initialisation find it
    // ready whatever order the source files are initialised in.
    static Kinds k;
    return k;
}

// Picks the class for a key: the block maker first, then the plain maker, then LayerResource
// itself. The caller still has to fill in the block.
std::shared_ptr<LayerResource> make_for(epsd::FourCC key, const epsd::TaggedBlock* block) {
    Kinds& k = kinds();
    // Held while the maker runs. The mutex is not recursive, so a maker must not register a kind
    // or make another resource through this function.
    std::lock_guard<std::mutex> hold(k.lock);
    // Without a block in hand the block maker is passed over; if it returns null, the search goes
    // on with the plain maker.
    if (const auto by_block = k.block_makers.find(key); by_block != k.block_makers.end() && block)
        if (std::shared_ptr<LayerResource> r = by_block->second(*block)) return r;
    const auto it = k.makers.find(key);
    return it == k.makers.end() ? std::make_shared<LayerResource>() : it->second();
}

std::vector<epsd::FourCC> registered_keys() {
    Kinds& k = kinds();
    std::lock_guard<std::mutex> hold(k.lock);
    std::vector<epsd::FourCC> keys;
    for (const auto& [key, make] : k.makers) keys.push_back(key);
    // A key present in both maps is listed once, in its place among the plain makers.
    for (const auto& [key, make] : k.block_makers)
        if (!k.makers.count(key)) keys.push_back(key);
    return keys;
}

}  // namespace

bool register_layer_resource_kind(epsd::FourCC key, LayerResourceMaker make) {
    Kinds& k = kinds();
    std::lock_guard<std::mutex> hold(k.lock);
    // The first registration of a key stands; a second one changes nothing and returns false.
    return k.makers.emplace(key, make).second;
}

bool register_layer_resource_kind(epsd::FourCC key, LayerResourceBlockMaker make) {
    Kinds& k = kinds();
    std::lock_guard<std::mutex> hold(k.lock);
    return k.block_makers.emplace(key, make).second;
}

// ------------------------------------------------------------ resources

std::shared_ptr<LayerResource> LayerResourceModel::attached(std::shared_ptr<void> owner, epsd::TaggedBlocks* blocks,
                                                            epsd::FourCC key, int psd_version, bool plain) {
    // Reads: the blocks are asked as they are, not as handed out to edit.
    const epsd::TaggedBlock* b = std::as_const(*blocks).find(key);
    // With plain set, registered classes are passed over and the base class shows the raw block.
    std::shared_ptr<LayerResource> r = plain ? std::make_shared<LayerResource>() : make_for(key, b);
    // blocks_ is a bare pointer into something the owner holds, so the owner is kept alive along
    // with it.
    r->owner_ = std::move(owner);
    r->blocks_ = blocks;
    r->key_ = key;
    r->psd_version_ = psd_version;
    // A copy to fall back on: block() returns it once the layer's list no longer has this key. No
    // change callback is set here; that is left to attach().
    if (b) r->set_own(*b);
    return r;
}

std::shared_ptr<LayerResource> LayerResourceModel::detached(epsd::TaggedBlock block, int psd_version) {
    // The class must be chosen before the block is moved from on the next line.
    std::shared_ptr<LayerResource> r = make_for(block.key, &block);
    r->reset(std::move(block), psd_version);
    return r;
}

// Cuts the tie to any layer and makes the given block the resource's own.
void LayerResourceModel::reset(epsd::TaggedBlock block, int psd_version) {
    owner_.reset();
    blocks_ = nullptr;
    on_change_ = nullptr;
    // Read before the move below, which leaves the block's contents unspecified.
    key_ = block.key;
    set_own(std::move(block));
    psd_version_ = psd_version;
}

const epsd::TaggedBlock& LayerResourceModel::block() const {
    // A read: the layer's blocks asked as they are, not as handed out to edit.
    if (blocks_)
        if (const epsd::TaggedBlock* b = std::as_const(*blocks_).find(key_)) return *b;
    return own();
}

epsd::TaggedBlock& LayerResourceModel::edit_block() {
    // Unlike block(), this asks the list for an editable block, so it should be called only to
    // write.
    if (blocks_)
        if (epsd::TaggedBlock* b = blocks_->find(key_)) return *b;
    // The own list holds exactly one block, so a search by that block's own key finds it.
    return *own_.find(own().key);
}

epsd::TaggedBlocks& LayerResourceModel::edit_blocks() {
    // Asks through the const list first, so that the list is handed out for editing only when it
    // really holds the block.
    if (blocks_ && std::as_const(*blocks_).contains(key_)) return *blocks_;
    return own_;
}

// A list of one empty block, copied into each resource: a copy, unlike an
// edit of a list, counts as no edit of layer records.
const epsd::TaggedBlocks& LayerResourceModel::empty_own() {
    // Built once, on first use; its single block is what set_own later replaces.
    static const epsd::TaggedBlocks list = [] {
        epsd::TaggedBlocks l;
        l.items().emplace_back();
        return l;
    }();
    return list;
}

// The one block of the resource's own list is replaced in place: the list
// is no record's, and no reading of a layer tree hangs on it.
void LayerResourceModel::set_own(epsd::TaggedBlock block) {
    *own_.find(own().key) = std::move(block);
}

void LayerResourceModel::detach() {
    // Must come first: block() still reads the layer's list here, so the resource leaves with the
    // latest edits and not with the copy taken when it was made.
    set_own(epsd::TaggedBlock(block()));
    owner_.reset();
    blocks_ = nullptr;
    on_change_ = nullptr;
}

// Leaves the key and the own copy as they are. The list should already hold a block with this key,
// or edits go to the own copy.
void LayerResourceModel::attach(std::shared_ptr<void> owner, epsd::TaggedBlocks* blocks,
                                std::function<void()> on_change) {
    owner_ = std::move(owner);
    blocks_ = blocks;
    on_change_ = std::move(on_change);
    attach_to_call(*this);
}

void LayerResourceModel::changed() const {
    // A detached resource has nobody to tell, and one made by attached() stays silent until
    // attach() gives it a callback.
    if (blocks_ && on_change_) on_change_();
}

// Used by resources_of to leave effects blocks in their raw form when asked to.
bool is_effects_key(epsd::FourCC key) {
    for (const char* k : {"lfx2", "lmfx", "lfxs", "lrFX"})
        if (key == epsd::fourcc(k)) return true;
    return false;
}

std::shared_ptr<Array<std::shared_ptr<LayerResource>>> resources_of(std::shared_ptr<void> owner,
                                                                    epsd::TaggedBlocks& blocks, int psd_version,
                                                                    std::function<void()> on_change, bool raw_effects) {
    std::vector<std::shared_ptr<LayerResource>> out;
    for (const epsd::TaggedBlock& b : std::as_const(blocks).items()) {
        // attached() builds and fills the resource; attach() then adds the callback. Owner and
        // callback are copied, not moved, as the next block needs them too.
        out.push_back(
            LayerResourceModel::attached(owner, &blocks, b.key, psd_version, raw_effects && is_effects_key(b.key)));
        out.back()->attach(owner, &blocks, on_change);
    }
    return std::make_shared<Array<std::shared_ptr<LayerResource>>>(std::move(out));
}

// Replaces the whole list in four steps whose order matters: copy the blocks, detach the
// resources, swap the list, attach them again. The callback is handed on but not called here.
void set_resources(std::shared_ptr<void> owner, epsd::TaggedBlocks& blocks,
                   const std::shared_ptr<Array<std::shared_ptr<LayerResource>>>& resources,
                   std::function<void()> on_change) {
    if (!resources) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<epsd::TaggedBlock> items;
    for (const std::shared_ptr<LayerResource>& r : resources->items) {
        if (!r) throw engine::ArgumentNullException("A layer resource is null. (Parameter 'value')");
        // Copying goes together with the null checks, so a null item throws before a resource or
        // the list has changed.
        items.push_back(r->block());
    }
    // Detaching reads through the old list, so it has to happen before the swap. A resource taken
    // from another layer is only untied from it; that layer keeps its block.
    for (const std::shared_ptr<LayerResource>& r : resources->items) r->detach();
    blocks.items() = std::move(items);
    // By now the list holds the new blocks, so each resource finds its key in it.
    for (const std::shared_ptr<LayerResource>& r : resources->items) r->attach(owner, &blocks, on_change);
}

// The block as the record holds it: signature, key, length, data.
void LayerResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    engine::StreamContainer& out = container_arg(stream_container, "streamContainer");
    // The whole block is built before anything is written, so a bad version throws with the stream
    // untouched. The version given here decides the layout, not the one the resource was read
    // with.
    const std::vector<std::uint8_t> bytes = epsd::block_bytes(block(), is_psb(psd_version));
    out.write(bytes);
}

int32_t LayerResource::get_Signature() {
    // The four characters packed into one number, first character highest.
    return static_cast<int32_t>(block().signature);
}
int32_t LayerResource::get_Key() {
    return static_cast<int32_t>(block().key);
}
int32_t LayerResource::get_Length() {
    // Counts the data alone, without signature, key and length field.
    return static_cast<int32_t>(block().data.size());
}
int32_t LayerResource::get_PsdVersion() {
    return psd_version();
}
int32_t LayerResource::getsa_ResourceSignature() {
    // The characters 38 42 49 4D in hex, which is 943868237 as a number.
    return static_cast<int32_t>(epsd::fourcc("8BIM"));
}
int32_t LayerResource::getsa_PsbResourceSignature() {
    return static_cast<int32_t>(epsd::fourcc("8B64"));
}

// ------------------------------------------------------------ loaders

namespace {

// The key as its class names it: "luni" is LuniResource.
std::string resource_type_name(epsd::FourCC key) {
    std::string name;
    // Takes the characters from the highest byte down and drops those that are not letters or
    // digits: "luni" gives LuniResource, "abc " gives AbcResource.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((key >> shift) & 0xFF);
        // The cast matters: a byte above 127 may be a negative char, for which isalnum has no
        // defined result.
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name + "Resource";
}

// Reads the block at the container's position; the position is kept
// unless `consume`.
std::optional<epsd::TaggedBlock> read_block(engine::StreamContainer& in, bool psb, bool consume) {
    const std::int64_t start = in.position();
    // Room for the longest header handled here: signature, key and a length of up to eight bytes.
    std::array<std::uint8_t, 16> head{};
    const std::size_t got = in.read(std::span<std::uint8_t>(head.data(), head.size()));
    // Only the bytes really read are passed on, so the zeros that pad a short read are not taken
    // for header data.
    const std::size_t header = epsd::block_header_size(std::span<const std::uint8_t>(head.data(), got), psb);
    std::optional<epsd::TaggedBlock> block;
    if (header != 0 && got >= header) {
        std::uint64_t length = 0;
        // The length follows signature and key, highest byte first: four bytes in a 12-byte
        // header, eight in a 16-byte one. The bytes 00 00 01 2C give 300.
        for (std::size_t i = 8; i < header; ++i) length = (length << 8) | head[i];
        const std::int64_t available = in.length() - start - static_cast<std::int64_t>(header);
        // Checked before the buffer is made, so a damaged length cannot ask for more memory than
        // the stream has bytes. In a stream of 100 bytes, a block at 20 with a 12-byte header may
        // hold 68 bytes; 69 gives no block.
        if (length <= static_cast<std::uint64_t>(std::max<std::int64_t>(0, available))) {
            std::vector<std::uint8_t> bytes(header + length);
            std::copy_n(head.begin(), header, bytes.begin());
            // The first read took up to 16 bytes and may have run into the data, so reading
            // resumes right behind the header.
            in.set_position(start + static_cast<std::int64_t>(header));
            std::size_t at = header;
            // A read may return fewer bytes than asked for, so it is repeated until the buffer is
            // full; zero means the stream has ended, and the block then counts as missing.
            while (at < bytes.size()) {
                const std::size_t n = in.read(std::span<std::uint8_t>(bytes.data() + at, bytes.size() - at));
                if (n == 0) break;
                at += n;
            }
            if (at == bytes.size()) block = epsd::parse_block(bytes, psb);
        }
    }
    // A failed read goes back to the start even with consume set; only a block read in full leaves
    // the position behind its data.
    if (!consume || !block) in.set_position(start);
    return block;
}

// The kind of block a loader reads.
struct BlockKind {
    epsd::FourCC key;
};

// The loader of one kind of block.
class BlockLoader final : public PlugIn<ILayerResourceLoader, const BlockKind> {
public:
    using PlugIn::PlugIn;
    bool call_000_CanLoad(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) override {
        engine::StreamContainer& in = container_arg(stream_container, "streamContainer");
        // Only looks: the position is put back, so that the next loader can be asked about the
        // same block.
        auto block = read_block(in, is_psb(psd_version), false);
        return block && block->key == engine()->key;
    }
    std::shared_ptr<LayerResource> call_000_Load(const std::shared_ptr<StreamContainer>& stream_container,
                                                 int32_t psd_version) override {
        engine::StreamContainer& in = container_arg(stream_container, "streamContainer");
        auto block = read_block(in, is_psb(psd_version), true);
        // Covers both a position without a readable block and a block of some other key.
        if (!block || block->key != engine()->key)
            throw engine::ImageLoadException("The stream holds no '" + epsd::fourcc_string(engine()->key) +
                                             "' layer resource at its position.");
        // The result belongs to no layer until it is put into a list through set_resources.
        return LayerResourceModel::detached(std::move(*block), psd_version);
    }
    std::string type_name() const { return resource_type_name(engine()->key) + "Loader"; }
};

// Keeps one loader for each key, made on first request, so repeated calls return the same object
// and it can be compared by pointer.
std::shared_ptr<BlockLoader> loader_of(epsd::FourCC key) {
    static std::mutex lock;
    static std::vector<std::shared_ptr<BlockLoader>> made;
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& l : made)
        if (l->engine()->key == key) return l;
    const TypeInfo& type =
        plugin_type(ILayerResourceLoader::type_info, "Vemora.PSD.FileFormats.Psd.Layers.LayerResources",
                    resource_type_name(key) + "Loader");
    made.push_back(std::make_shared<BlockLoader>(std::make_shared<const BlockKind>(BlockKind{key}), type));
    return made.back();
}

// The loaders of the kinds of block the library reads, asked in order.
std::vector<std::shared_ptr<ILayerResourceLoader>> known_loaders() {
    std::vector<std::shared_ptr<ILayerResourceLoader>> loaders;
    std::set<epsd::FourCC> seen;
    // Kinds the engine reads come first, then keys known only through registration; seen keeps a
    // key found in both from getting two loaders.
    for (const epsd::BlockInfo* info : epsd::typed_block_infos())
        if (seen.insert(info->key).second) loaders.push_back(loader_of(info->key));
    for (epsd::FourCC key : registered_keys())
        if (seen.insert(key).second) loaders.push_back(loader_of(key));
    return loaders;
}

OpenerList<ILayerResourceLoader>& registry() {
    // Filled at the first use of the registry. A kind registered after that gets no loader here by
    // itself.
    static OpenerList<ILayerResourceLoader> r(known_loaders());
    return r;
}

std::shared_ptr<StreamContainer> container_model(const StreamRef& stream) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    return StreamContainerModel::of(std::make_shared<engine::StreamContainer>(stream, false));
}

}  // namespace

std::shared_ptr<ILayerResourceLoader> LayerResourcesRegistry::call_000_GetFirstSupportedDescriptorByTypeName(
    const String& descriptor_type_name) {
    if (!descriptor_type_name) return nullptr;
    for (const auto& l : registry().snapshot()) {
        // Openers of other classes, added through RegisterOpener, have no block key to compare and
        // are skipped in a search by name.
        auto* known = dynamic_cast<BlockLoader*>(l.get());
        if (!known) continue;
        const std::string resource = resource_type_name(known->engine()->key);
        // Three spellings match, with case: for the key "luni" these are LuniResource,
        // LuniResourceLoader and luni.
        if (*descriptor_type_name == resource || *descriptor_type_name == known->type_name() ||
            *descriptor_type_name == epsd::fourcc_string(known->engine()->key))
            return l;
    }
    return nullptr;
}

std::shared_ptr<ILayerResourceLoader> LayerResourcesRegistry::call_000_GetFirstSupportedDescriptor(
    const StreamRef& stream, int32_t psd_version) {
    std::shared_ptr<StreamContainer> container = container_model(stream);
    for (const auto& l : registry().snapshot())
        if (l->call_000_CanLoad(container, psd_version)) return l;
    return nullptr;
}

std::shared_ptr<LayerResource> LayerResourcesRegistry::call_000_LoadResourceByFirstSupportedDescriptor(
    const StreamRef& stream, int32_t psd_version) {
    std::shared_ptr<StreamContainer> container = container_model(stream);
    // Load starts where CanLoad leaves the container, so a registered opener has to put the
    // position back after looking. When no loader accepts, the answer is null and not an
    // exception.
    for (const auto& l : registry().snapshot())
        if (l->call_000_CanLoad(container, psd_version)) return l->call_000_Load(container, psd_version);
    return nullptr;
}

void LayerResourcesRegistry::call_000_RegisterOpener(const std::shared_ptr<ILayerResourceLoader>& opener_descriptor) {
    // An added opener takes part in the searches by stream, which ask through the interface.
    registry().add(opener_descriptor);
}

void LayerResourcesRegistry::call_000_UnregisterOpener(const std::shared_ptr<ILayerResourceLoader>& opener_descriptor) {
    registry().remove(opener_descriptor);
}

std::shared_ptr<Array<std::shared_ptr<ILayerResourceLoader>>> LayerResourcesRegistry::getsa_RegisteredDescriptors() {
    return std::make_shared<Array<std::shared_ptr<ILayerResourceLoader>>>(registry().snapshot());
}

}  // namespace vemora::interop::api::fileformats::psd::layers
