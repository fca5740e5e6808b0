// The typed layer resources of a layer's identity, appearance, metadata and
// section divider, over the engine's block codecs.
#include "api/image/stream_container.hpp"
#include "api/layerresources/structures.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/base_layer_section_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/cmls_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/cust_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/fxrp_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/layer_section_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/layer_section_subtype_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/layer_section_type_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lclr_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lmsk_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnsr_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnsr_resource_type_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lsdk_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lspf_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/luni_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lyid_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lyvr_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/mlst_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/shmd_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/unknown_resource_model.hpp"
#include "vemora/engine/psd/layer_metadata.hpp"

#include <chrono>
#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace rb = resource_blocks;

// ------------------------------------------------------------ shared

namespace resource_blocks {

// The registration stands to the left of &&, so it runs for each kind even after an earlier one
// has failed. The result is true only if all succeeded.
bool register_kinds(std::initializer_list<std::pair<epsd::FourCC, LayerResourceMaker>> kinds) {
    bool all = true;
    for (const auto& [key, make] : kinds) all = register_layer_resource_kind(key, make) && all;
    return all;
}

// Keeps the 32 bits and changes only the type, since the public interface has signed integers for
// keys.
std::int32_t key_code(epsd::FourCC key) {
    return static_cast<std::int32_t>(key);
}

// Wraps a payload for a resource made in memory. The signature keeps its default; callers that
// need another one set it afterwards.
epsd::TaggedBlock block_of(epsd::FourCC key, std::vector<std::uint8_t> data) {
    epsd::TaggedBlock b;
    b.key = key;
    b.data = std::move(data);
    b.keep_layout = false;
    return b;
}

// Copies the bytes, so the resource doesn't depend on the caller's buffer. Null is refused, while
// an empty array passes and gives an empty payload.
std::vector<std::uint8_t> bytes_arg(const Bytes& data, const char* parameter) {
    if (data.is_null())
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
    return std::vector<std::uint8_t>(data.data, data.data + data.length);
}

// Accepts bytes by decoding them, encoding the result and comparing. If the record encodes to 4
// bytes, an 8-byte input passes when its first 4 match and the last 4 are zero; a nonzero byte in
// the tail is refused.
epsd::TaggedBlock checked_block(epsd::FourCC key, const Bytes& data, const char* parameter) {
    epsd::TaggedBlock b = block_of(key, bytes_arg(data, parameter));
    // This always throws, so the code after a call to it is reached only with good data.
    const auto refuse = [&](const std::string& why) {
        throw engine::ArgumentException("The " + std::to_string(b.data.size()) + " bytes are no '" +
                                        epsd::fourcc_string(key) + "' record: " + why + " (Parameter '" + parameter +
                                        "')");
    };
    epsd::BlockValue v;
    try {
        v = epsd::decode_block(b);
    } catch (const engine::SystemException& e) {
        // A decoding failure is reported as a bad argument, with the decoder's own reason inside
        // the message.
        refuse(e.what());
    }
    // The decoder gave no typed value, so there is nothing to encode and compare; the bytes are
    // taken as they are.
    if (std::holds_alternative<std::monostate>(v)) return b;
    // What the record takes must be all the bytes but zero padding.
    const std::vector<std::uint8_t> again = epsd::encode_block(v);
    // The size test comes first because std::equal with this iterator pair would read past the end
    // of shorter input. The test of prefix in the next condition protects the tail's start in the
    // same way.
    const bool prefix = again.size() <= b.data.size() && std::equal(again.begin(), again.end(), b.data.begin());
    if (!prefix || std::any_of(b.data.begin() + static_cast<std::ptrdiff_t>(again.size()), b.data.end(),
                               [](std::uint8_t x) { return x != 0; }))
        refuse("the record takes " + std::to_string(again.size()) + " of them.");
    // The block keeps the caller's exact bytes, zero padding included, not the encoded ones.
    return b;
}

epsd::BlockValue decoded(const LayerResourceModel& resource) {
    return epsd::decode_block(resource.block());
}

// Every typed setter that ends in rb::store puts its bytes in through replace_payload, unlike
// mlst_tree, which assigns the data itself.
void store(LayerResourceModel& resource, std::vector<std::uint8_t> data) {
    resource.edit_block().replace_payload(std::move(data));
}

// Ticks are 100 nanoseconds, so 1.5 seconds becomes 15,000,000 ticks after the Unix epoch, marked
// as UTC. No time at all gives the default DateTimeValue.
DateTimeValue time_value(std::optional<double> seconds) {
    if (!seconds) return DateTimeValue{};
    return {DateTimeValue::unix_epoch_ticks + static_cast<std::int64_t>(std::llround(*seconds * 1e7)),
            DateTimeValue::Kind::Utc, 0};
}

// The reverse of time_value. It uses the ticks as they stand and ignores the kind, so a local time
// isn't converted to UTC. A double near 1.7e9 seconds has steps of about 2.4 ticks, so a
// present-day time can come back a tick or so off.
double seconds_of(const DateTimeValue& v) {
    return static_cast<double>(v.ticks - DateTimeValue::unix_epoch_ticks) / 1e7;
}

}  // namespace resource_blocks

namespace {

constexpr epsd::FourCC kLclr = epsd::fourcc("lclr");
constexpr epsd::FourCC kLuni = epsd::fourcc("luni");
constexpr epsd::FourCC kLyid = epsd::fourcc("lyid");
constexpr epsd::FourCC kLyvr = epsd::fourcc("lyvr");
constexpr epsd::FourCC kLnsr = epsd::fourcc("lnsr");
constexpr epsd::FourCC kLspf = epsd::fourcc("lspf");
constexpr epsd::FourCC kShmd = epsd::fourcc("shmd");
constexpr epsd::FourCC kFxrp = epsd::fourcc("fxrp");
constexpr epsd::FourCC kCmls = epsd::fourcc("cmls");
constexpr epsd::FourCC kMlst = epsd::fourcc("mlst");
constexpr epsd::FourCC kLmsk = epsd::fourcc("LMsk");
constexpr epsd::FourCC kLsct = epsd::fourcc("lsct");
constexpr epsd::FourCC kLsdk = epsd::fourcc("lsdk");

// Runs during static initialization. kCmls has no entry: those resources come from their
// constructor or from item_resource, which picks the class for an item of a metadata block.
const bool kinds_registered = rb::register_kinds({
    {kLclr, &make_layer_resource<LclrResource>},
    {kLuni, &make_layer_resource<LuniResource>},
    {kLyid, &make_layer_resource<LyidResource>},
    {kLyvr, &make_layer_resource<LyvrResource>},
    {kLnsr, &make_layer_resource<LnsrResource>},
    {kLspf, &make_layer_resource<LspfResource>},
    {kShmd, &make_layer_resource<ShmdResource>},
    {kFxrp, &make_layer_resource<FxrpResource>},
    {kMlst, &make_layer_resource<MlstResource>},
    {kLmsk, &make_layer_resource<LmskResource>},
    {kLsct, &make_layer_resource<LayerSectionResource>},
    {kLsdk, &make_layer_resource<LsdkResource>},
});

}  // namespace

// ------------------------------------------------------------ lclr

std::shared_ptr<LclrResource> LclrResource::ctor_000_LclrResource() {
    return rb::made<LclrResource>(rb::block_of(kLclr, epsd::encode_block(epsd::SheetColorBlock{kLclr, 0})));
}
std::shared_ptr<LclrResource> LclrResource::ctor_001_LclrResource(SheetColorHighlightEnum color) {
    // Goes through a signed 16-bit value so that a negative code keeps its bit pattern: -1 is
    // stored as 0xFFFF, and get_Color turns it back into -1.
    const auto code = static_cast<std::uint16_t>(static_cast<std::int16_t>(color));
    return rb::made<LclrResource>(rb::block_of(kLclr, epsd::encode_block(epsd::SheetColorBlock{kLclr, code})));
}
std::shared_ptr<LclrResource> LclrResource::ctor_002_LclrResource(const Bytes& data) {
    // Refuses bytes that don't hold a complete record, so the typed getters can rely on decoding
    // it later.
    return rb::made<LclrResource>(rb::checked_block(kLclr, data, "data"));
}
void LclrResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
// The code as the file holds it, known to the enumeration or not.
SheetColorHighlightEnum LclrResource::get_Color() {
    return static_cast<SheetColorHighlightEnum>(
        static_cast<std::int16_t>(rb::typed<epsd::SheetColorBlock>(*this).color));
}
void LclrResource::set_Color(SheetColorHighlightEnum v) {
    // Decodes, changes one field and stores the whole value, so whatever else the record holds is
    // carried over. The other setters that start from rb::typed work the same way.
    epsd::SheetColorBlock b = rb::typed<epsd::SheetColorBlock>(*this);
    b.color = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    rb::store_typed(*this, b);
}
int32_t LclrResource::getsa_TypeToolKey() {
    return rb::key_code(kLclr);
}

// ------------------------------------------------------------ luni

std::shared_ptr<LuniResource> LuniResource::ctor_000_LuniResource() {
    // A new name block holds the empty string, not a missing name, so get_Name works at once.
    return rb::made<LuniResource>(rb::block_of(kLuni, epsd::encode_block(epsd::UnicodeNameBlock{kLuni, u""})));
}
void LuniResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
String LuniResource::get_Name() {
    return utf16_to_utf8(rb::typed<epsd::UnicodeNameBlock>(*this).name);
}
void LuniResource::set_Name(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Replaces the whole value, under the key the block already has. The text goes in without a
    // terminating NUL, and an empty string is allowed; only null is refused.
    rb::store_typed(*this, epsd::UnicodeNameBlock{block().key, utf8_to_utf16(*v)});
}
int32_t LuniResource::getsa_TypeToolKey() {
    return rb::key_code(kLuni);
}

// ------------------------------------------------------------ lyid

std::shared_ptr<LyidResource> LyidResource::ctor_000_LyidResource(int32_t id) {
    // The record's id is unsigned. A negative argument keeps its bits: -1 is written as
    // 0xFFFFFFFF, and get_Value returns -1 again.
    const auto value = static_cast<std::uint32_t>(id);
    return rb::made<LyidResource>(rb::block_of(kLyid, epsd::encode_block(epsd::LayerIdBlock{kLyid, value})));
}
std::shared_ptr<LyidResource> LyidResource::ctor_001_LyidResource(const Bytes& bytes) {
    return rb::made<LyidResource>(rb::checked_block(kLyid, bytes, "bytes"));
}
void LyidResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t LyidResource::get_Value() {
    return static_cast<int32_t>(rb::typed<epsd::LayerIdBlock>(*this).id);
}
int32_t LyidResource::getsa_TypeToolKey() {
    return rb::key_code(kLyid);
}

// ------------------------------------------------------------ lyvr

namespace {

// The reader version Photoshop writes for layers that need no later
// reader.
constexpr std::uint32_t kFirstReaderVersion = 1;

}  // namespace

std::shared_ptr<LyvrResource> LyvrResource::ctor_000_LyvrResource() {
    return rb::made<LyvrResource>(
        rb::block_of(kLyvr, epsd::encode_block(epsd::UInt32Block{kLyvr, kFirstReaderVersion})));
}
void LyvrResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t LyvrResource::get_Version() {
    return static_cast<int32_t>(rb::typed<epsd::UInt32Block>(*this).value);
}
void LyvrResource::set_Version(int32_t v) {
    // Any value is accepted, and a negative one is stored by its bit pattern, which get_Version
    // reverses.
    rb::store_typed(*this, epsd::UInt32Block{block().key, static_cast<std::uint32_t>(v)});
}
int32_t LyvrResource::getsa_TypeToolKey() {
    return rb::key_code(kLyvr);
}

// ------------------------------------------------------------ lnsr

namespace {

// The codes of LnsrResourceType's members, in their order.
constexpr epsd::FourCC kNameSources[] = {epsd::fourcc("rend"), epsd::fourcc("cont"), epsd::fourcc("bgnd"),
                                         epsd::fourcc("layr")};

}  // namespace

std::shared_ptr<LnsrResource> LnsrResource::ctor_000_LnsrResource(LnsrResourceType lnsr_resource_type) {
    // The ordinal becomes an index into kNameSources, so the range check must come before the
    // lookup. 0 to 3 have a code; -1 or 4 throws.
    const auto ordinal = static_cast<std::int32_t>(lnsr_resource_type);
    if (ordinal < 0 || ordinal >= static_cast<std::int32_t>(std::size(kNameSources)))
        throw engine::ArgumentOutOfRangeException("The name source " + std::to_string(ordinal) +
                                                  " has no code to write. (Parameter 'lnsrResourceType')");
    return rb::made<LnsrResource>(
        rb::block_of(kLnsr, epsd::encode_block(epsd::NameSourceBlock{kLnsr, kNameSources[ordinal]})));
}
std::shared_ptr<LnsrResource> LnsrResource::ctor_001_LnsrResource(const Bytes& bytes) {
    return rb::made<LnsrResource>(rb::checked_block(kLnsr, bytes, "bytes"));
}
void LnsrResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
ByteArray LnsrResource::get_Data() {
    return block().data;
}
// A code of none of the four named sources reads as UNKNOWN; the block
// keeps it.
LnsrResourceType LnsrResource::get_Value() {
    // Searches the table the constructor indexes, so the position found is the enumeration's
    // value: a stored 'bgnd' is at index 2 and gives the member numbered 2. Reordering the table
    // would change both directions.
    const epsd::FourCC code = rb::typed<epsd::NameSourceBlock>(*this).source;
    for (std::size_t i = 0; i < std::size(kNameSources); ++i)
        if (kNameSources[i] == code) return static_cast<LnsrResourceType>(i);
    return LnsrResourceType::UNKNOWN;
}
int32_t LnsrResource::getsa_TypeToolKey() {
    return rb::key_code(kLnsr);
}

// ------------------------------------------------------------ lspf

namespace {

constexpr std::uint32_t kTransparencyBit = 1u << 0;
constexpr std::uint32_t kCompositeBit = 1u << 1;
constexpr std::uint32_t kPositionBit = 1u << 2;
// The three single locks together, 0x7; set_bit puts them in place of the lock-all bit.
constexpr std::uint32_t kLockBits = kTransparencyBit | kCompositeBit | kPositionBit;
constexpr std::uint32_t kLockAllBit = 1u << 31;

epsd::TaggedBlock protection_block(std::uint32_t bits) {
    return rb::block_of(kLspf, epsd::encode_block(epsd::UInt32Block{kLspf, bits}));
}

}  // namespace

// Photoshop's "lock all" is bit 31 alone: it stands for the three locks.
bool LspfResourceModel::bit(std::uint32_t bit) const {
    // Testing the lock-all bit along with the asked one makes each single lock read as set when
    // the value is 0x80000000. A value of 0x5 reports transparency and position, but not
    // composite.
    return (rb::typed<epsd::UInt32Block>(*this).value & (bit | kLockAllBit)) != 0;
}
void LspfResourceModel::set_bit(std::uint32_t bit, bool on) {
    epsd::UInt32Block b = rb::typed<epsd::UInt32Block>(*this);
    // Lock-all has to be spelled out as three bits before one of them changes. Clearing composite
    // on 0x80000000 gives 0x7 and then 0x5; if bit 31 stayed, bit() would still report composite
    // as locked. Other bits in the value are kept.
    if (b.value & kLockAllBit) b.value = (b.value & ~kLockAllBit) | kLockBits;
    b.value = on ? (b.value | bit) : (b.value & ~bit);
    rb::store_typed(*this, b);
}

std::shared_ptr<LspfResource> LspfResource::ctor_000_LspfResource(const Bytes& data) {
    return rb::made<LspfResource>(rb::checked_block(kLspf, data, "data"));
}
std::shared_ptr<LspfResource> LspfResource::ctor_001_LspfResource(bool is_transparency_protected,
                                                                  bool is_composite_protected,
                                                                  bool is_position_protected) {
    // Builds the value from single locks only: true, false, true gives 0x5. Three times true gives
    // 0x7, not the lock-all bit.
    return rb::made<LspfResource>(protection_block((is_transparency_protected ? kTransparencyBit : 0) |
                                                   (is_composite_protected ? kCompositeBit : 0) |
                                                   (is_position_protected ? kPositionBit : 0)));
}
std::shared_ptr<LspfResource> LspfResource::ctor_002_LspfResource() {
    return rb::made<LspfResource>(protection_block(0));
}
void LspfResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
bool LspfResource::get_IsTransparencyProtected() {
    return bit(kTransparencyBit);
}
void LspfResource::set_IsTransparencyProtected(bool v) {
    set_bit(kTransparencyBit, v);
}
bool LspfResource::get_IsCompositeProtected() {
    return bit(kCompositeBit);
}
void LspfResource::set_IsCompositeProtected(bool v) {
    set_bit(kCompositeBit, v);
}
bool LspfResource::get_IsPositionProtected() {
    return bit(kPositionBit);
}
void LspfResource::set_IsPositionProtected(bool v) {
    set_bit(kPositionBit, v);
}
// The bits as the block holds them (the layer's own lock reads the same),
// the ones the enumeration lacks included, so that they survive a save.
LayerLockType LspfResource::get_LockType() {
    return static_cast<LayerLockType>(static_cast<std::int32_t>(rb::typed<epsd::UInt32Block>(*this).value));
}
void LspfResource::set_LockType(LayerLockType v) {
    // Writes the whole value, replacing all bits the block had, whereas set_bit changes one lock
    // and keeps the others.
    rb::store_typed(*this, epsd::UInt32Block{block().key, static_cast<std::uint32_t>(static_cast<std::int32_t>(v))});
}
int32_t LspfResource::getsa_TypeToolKey() {
    return rb::key_code(kLspf);
}

// ------------------------------------------------------------ shmd

namespace {

// Signature, key, copy flag and three reserved bytes, length.
constexpr std::int32_t kItemHeaderLength = 16;

// An item of a metadata block as a resource of its own.
std::shared_ptr<LayerResource> item_resource(const epsd::MetadataBlock::Item& item,
                                             const std::shared_ptr<ShmdResource>& parent, std::size_t index) {
    // The item's bytes are copied, so the resource stands alone until an edit is written back
    // through its link. The signature is copied too, as block_of would leave the default one.
    epsd::TaggedBlock b = rb::block_of(item.key, item.data);
    b.signature = item.signature;
    if (item.key == epsd::custom_metadata_key) {
        auto r = rb::made<CustResource>(std::move(b));
        // Parent and index are what lets a later edit find its item in the metadata block again.
        r->link = {parent, index};
        return r;
    }
    // This kind gets no link, so it is a plain copy of the item.
    if (item.key == kCmls) return rb::made<CmlsResource>(std::move(b));
    if (item.key == kMlst) {
        auto r = rb::made<MlstResource>(std::move(b));
        r->link = {parent, index};
        return r;
    }
    // An item with any other key is kept with its raw bytes and can still be edited through the
    // link.
    auto r = rb::made<UnknownResource>(std::move(b));
    r->link = {parent, index};
    return r;
}

}  // namespace

// A resource made by its own constructor has no parent, and the write then does nothing. One taken
// from a metadata block passes its full new payload on.
void MetadataItemLink::write(const std::vector<std::uint8_t>& data) const {
    if (parent) parent->set_item(index, data);
}

// Decodes the parent block as it is now and replaces the data of one item, leaving its key, its
// signature and the other items alone. The item is known only by its position.
void ShmdResourceModel::set_item(std::size_t index, const std::vector<std::uint8_t>& data) {
    epsd::MetadataBlock b = rb::typed<epsd::MetadataBlock>(*this);
    // The block may have been given fewer items since the resource was made, so the index is
    // checked against the current count.
    if (index >= b.items.size())
        throw engine::InvalidOperationException("The metadata item the resource came from is gone.");
    b.items[index].data = data;
    rb::store_typed(*this, b);
}

std::shared_ptr<ShmdResource> ShmdResource::ctor_000_ShmdResource() {
    return rb::made<ShmdResource>(rb::block_of(kShmd, epsd::encode_block(epsd::MetadataBlock{kShmd, {}})));
}
std::shared_ptr<ShmdResource> ShmdResource::ctor_001_ShmdResource(const Bytes& data) {
    return rb::made<ShmdResource>(rb::checked_block(kShmd, data, "data"));
}
void ShmdResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
DateTimeValue ShmdResource::get_LayerCreatedDateTime() {
    // Without a creation time in the block, the result is the default DateTimeValue and not an
    // exception.
    return rb::time_value(epsd::creation_time(rb::typed<epsd::MetadataBlock>(*this)));
}
void ShmdResource::set_LayerCreatedDateTime(const DateTimeValue& v) {
    // The time is changed in a decoded copy and then stored with all the other metadata items.
    epsd::MetadataBlock b = rb::typed<epsd::MetadataBlock>(*this);
    epsd::set_creation_time(b, rb::seconds_of(v));
    rb::store_typed(*this, b);
}
std::shared_ptr<Array<std::shared_ptr<LayerResource>>> ShmdResource::get_SubResources() {
    const epsd::MetadataBlock b = rb::typed<epsd::MetadataBlock>(*this);
    // The sub-resources point back to this object, which must therefore be held by a shared_ptr.
    auto self = std::static_pointer_cast<ShmdResource>(shared_from_this());
    std::vector<std::shared_ptr<LayerResource>> out;
    // Each call builds new resources from the current block. An edit through one of them reaches
    // the block, but not the copies that an earlier call handed out.
    for (std::size_t i = 0; i < b.items.size(); ++i) out.push_back(item_resource(b.items[i], self, i));
    return std::make_shared<Array<std::shared_ptr<LayerResource>>>(std::move(out));
}
int32_t ShmdResource::getsa_TypeToolKey() {
    return rb::key_code(kShmd);
}
int32_t ShmdResource::getsa_SubResourceHeaderLength() {
    return kItemHeaderLength;
}

// ------------------------------------------------------------ cust

namespace {

DateTimeValue now_utc() {
    return DateTimeValue::utc(std::chrono::system_clock::now());
}

}  // namespace

// A new item's creation time is the moment it was made.
std::shared_ptr<CustResource> CustResource::ctor_000_CustResource() {
    // The time is added to an empty payload, and with_custom_metadata_time builds the item around
    // it.
    return rb::made<CustResource>(
        rb::block_of(epsd::custom_metadata_key, epsd::with_custom_metadata_time({}, rb::seconds_of(now_utc()))));
}
std::shared_ptr<CustResource> CustResource::ctor_001_CustResource(const Bytes& data) {
    epsd::TaggedBlock b = rb::block_of(epsd::custom_metadata_key, rb::bytes_arg(data, "data"));
    try {
        // Called only for the exception it throws on malformed bytes; its result isn't used. A
        // format error then reaches the caller as a bad argument.
        epsd::custom_metadata_time(b.data);
    } catch (const engine::FormatException& e) {
        throw engine::ArgumentException(std::string("The bytes are no custom metadata item: ") + e.what() +
                                        " (Parameter 'data')");
    }
    return rb::made<CustResource>(std::move(b));
}
void CustResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
DateTimeValue CustResource::get_LayerCreatedDateTime() {
    return rb::time_value(epsd::custom_metadata_time(block().data));
}
void CustResource::set_LayerCreatedDateTime(const DateTimeValue& v) {
    // The new payload is built from the present one. It must be stored before the link is written,
    // because the link sends on what the block holds at that point.
    rb::store(*this, epsd::with_custom_metadata_time(block().data, rb::seconds_of(v)));
    link.write(block().data);
}
int32_t CustResource::getsa_TypeToolKey() {
    return rb::key_code(epsd::custom_metadata_key);
}

// ------------------------------------------------------------ fxrp

std::shared_ptr<FxrpResource> FxrpResource::ctor_000_FxrpResource(double x, double y) {
    // The coordinates are stored as doubles, with no rounding or range check.
    return rb::made<FxrpResource>(rb::block_of(kFxrp, epsd::encode_block(epsd::ReferencePointBlock{kFxrp, x, y})));
}
std::shared_ptr<FxrpResource> FxrpResource::ctor_001_FxrpResource() {
    return ctor_000_FxrpResource(0, 0);
}
std::shared_ptr<FxrpResource> FxrpResource::ctor_002_FxrpResource(const Bytes& data) {
    return rb::made<FxrpResource>(rb::checked_block(kFxrp, data, "data"));
}
void FxrpResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
double FxrpResource::get_X() {
    return rb::typed<epsd::ReferencePointBlock>(*this).x;
}
void FxrpResource::set_X(double v) {
    // Reading the record first keeps the other coordinate, as the two are always written together.
    epsd::ReferencePointBlock b = rb::typed<epsd::ReferencePointBlock>(*this);
    b.x = v;
    rb::store_typed(*this, b);
}
double FxrpResource::get_Y() {
    return rb::typed<epsd::ReferencePointBlock>(*this).y;
}
void FxrpResource::set_Y(double v) {
    epsd::ReferencePointBlock b = rb::typed<epsd::ReferencePointBlock>(*this);
    b.y = v;
    rb::store_typed(*this, b);
}
int32_t FxrpResource::getsa_TypeToolKey() {
    return rb::key_code(kFxrp);
}

// ------------------------------------------------------------ cmls

std::shared_ptr<CmlsResource> CmlsResource::ctor_000_CmlsResource(const Bytes& data) {
    // The bytes are only checked for null. They are kept as given, with no attempt to decode them.
    return rb::made<CmlsResource>(rb::block_of(kCmls, rb::bytes_arg(data, "data")));
}
void CmlsResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t CmlsResource::getsa_TypeToolKey() {
    return rb::key_code(kCmls);
}

// ------------------------------------------------------------ mlst

namespace {

// The tree over the item's descriptor; an edit through a structure also
// reaches the metadata item the resource came from.
std::shared_ptr<DescriptorRoot> mlst_tree(const std::shared_ptr<MlstResource>& r) {
    // Both functions capture the shared pointer, so the resource lives as long as any structure
    // taken from the tree. Reading gets the block's current bytes, not a snapshot from when the
    // tree was made.
    return descriptor_root([r] { return r->block().data; },
                           [r](std::vector<std::uint8_t> bytes) {
                               // The resource's own block is updated first, and the link then
                               // copies those same bytes to the parent. In the reverse order the
                               // parent would get the old payload.
                               r->edit_block().data = std::move(bytes);
                               r->link.write(r->block().data);
                           },
                           0);
}

}  // namespace

// A new item: version 16 and an empty descriptor.
std::shared_ptr<MlstResource> MlstResource::ctor_000_MlstResource() {
    return rb::made<MlstResource>(rb::block_of(kMlst, edesc::write_versioned(edesc::Descriptor{})));
}
void MlstResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t MlstResource::get_DescriptorVersion() {
    const std::vector<std::uint8_t>& d = block().data;
    // The four version bytes are indexed without further checks below, so a shorter payload must
    // be stopped here.
    if (d.size() < 4) throw engine::FormatException("The 'mlst' item ends before its descriptor version.");
    // The version is stored with its high byte first: 00 00 00 10 reads as 16. Each byte is
    // widened to unsigned before shifting, so a high first byte doesn't overflow a signed int.
    return static_cast<int32_t>((std::uint32_t(d[0]) << 24) | (std::uint32_t(d[1]) << 16) | (std::uint32_t(d[2]) << 8) |
                                d[3]);
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> MlstResource::get_Items() {
    return wrap_children(mlst_tree(std::static_pointer_cast<MlstResource>(shared_from_this())), {});
}
int32_t MlstResource::getsa_TypeToolKey() {
    return rb::key_code(kMlst);
}

// ------------------------------------------------------------ LMsk

namespace {

// The setters of this resource share this path: decode, let f change the copy, store. If f throws,
// the block stays as it was.
template <class F>
void edit_mask_display(LmskResource& r, F&& f) {
    epsd::MaskDisplayBlock b = rb::typed<epsd::MaskDisplayBlock>(r);
    f(b);
    rb::store_typed(r, b);
}

}  // namespace

// A new block shows the mask as Photoshop does by default: red at 50%.
std::shared_ptr<LmskResource> LmskResource::ctor_000_LmskResource() {
    epsd::MaskDisplayBlock b;
    // The default-made struct doesn't know which block it is for, so the key is filled in before
    // encoding.
    b.key = kLmsk;
    // Components are 16-bit, so 65535 is full strength. The colour space isn't set here and keeps
    // the struct's default.
    b.color = {65535, 0, 0, 0};
    b.opacity = 50;
    b.flag = 128;
    return rb::made<LmskResource>(rb::block_of(kLmsk, epsd::encode_block(b)));
}
void LmskResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
// The code as the file holds it, known to the enumeration or not.
resources::enums::ColorSpace LmskResource::get_ColorSpace() {
    // The number is cast without a check, so a code with no matching member comes out as an
    // unnamed enumeration value and can be set back unchanged.
    return static_cast<resources::enums::ColorSpace>(rb::typed<epsd::MaskDisplayBlock>(*this).color_space);
}
void LmskResource::set_ColorSpace(resources::enums::ColorSpace v) {
    edit_mask_display(*this, [&](epsd::MaskDisplayBlock& b) { b.color_space = static_cast<std::uint16_t>(v); });
}
// Defines the getter and setter of one component. The names count from 1 and the array from 0, so
// ColorComponent1 is color[0] and ColorComponent4 is color[3]; N must stay within 1 to 4.
#define VEMORA_LMSK_COMPONENT(N)                                                          \
    uint16_t LmskResource::get_ColorComponent##N() {                                      \
        return rb::typed<epsd::MaskDisplayBlock>(*this).color[N - 1];                     \
    }                                                                                     \
    void LmskResource::set_ColorComponent##N(uint16_t v) {                                \
        edit_mask_display(*this, [&](epsd::MaskDisplayBlock& b) { b.color[N - 1] = v; }); \
    }
VEMORA_LMSK_COMPONENT(1)
VEMORA_LMSK_COMPONENT(2)
VEMORA_LMSK_COMPONENT(3)
VEMORA_LMSK_COMPONENT(4)
#undef VEMORA_LMSK_COMPONENT
int16_t LmskResource::get_Opacity() {
    return static_cast<int16_t>(rb::typed<epsd::MaskDisplayBlock>(*this).opacity);
}
void LmskResource::set_Opacity(int16_t v) {
    // The value isn't clamped to a percentage. A negative one is stored by its bit pattern and
    // read back the same.
    edit_mask_display(*this, [&](epsd::MaskDisplayBlock& b) { b.opacity = static_cast<std::uint16_t>(v); });
}
uint8_t LmskResource::get_Flag() {
    // The flag is optional in the record; a block that ends before it reads as 0, the same as a
    // stored zero.
    return rb::typed<epsd::MaskDisplayBlock>(*this).flag.value_or(0);
}
int32_t LmskResource::getsa_TypeToolKey() {
    return rb::key_code(kLmsk);
}

// ------------------------------------------------------------ unknown

std::shared_ptr<UnknownResource> UnknownResource::ctor_000_UnknownResource(int32_t signature, int32_t key) {
    // The block starts with an empty payload, and set_Data fills it. Key and signature are taken
    // bit for bit, without checking whether a typed resource exists for the key.
    epsd::TaggedBlock b = rb::block_of(static_cast<epsd::FourCC>(key), {});
    b.signature = static_cast<epsd::FourCC>(signature);
    return rb::made<UnknownResource>(std::move(b));
}
void UnknownResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
ByteArray UnknownResource::get_Data() {
    return block().data;
}
void UnknownResource::set_Data(const Bytes& v) {
    // Null is refused before anything changes. The new bytes are then stored and, for an item of a
    // metadata block, passed on to the parent.
    rb::store(*this, rb::bytes_arg(v, "value"));
    link.write(block().data);
}
int32_t UnknownResource::get_Signature() {
    // The qualified name is needed: a plain get_Signature() would call this method again without
    // end.
    return LayerResource::get_Signature();
}

// ------------------------------------------------------------ section dividers

namespace {

// Shared by the two divider resources, which differ only in their key. Type, blend mode and
// subtype keep the struct's defaults.
epsd::TaggedBlock divider_block(epsd::FourCC key) {
    epsd::SectionDividerBlock b;
    b.key = key;
    return rb::block_of(key, epsd::encode_block(b));
}

}  // namespace

void BaseLayerSectionResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container,
                                             int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
// A block too short to name a blend mode blends normally.
::vemora::interop::api::fileformats::core::blending::BlendMode BaseLayerSectionResource::get_BlendModeKey() {
    const epsd::SectionDividerBlock b = rb::typed<epsd::SectionDividerBlock>(*this);
    return static_cast<::vemora::interop::api::fileformats::core::blending::BlendMode>(
        b.blend_mode.value_or(epsd::BlendMode::Normal));
}
void BaseLayerSectionResource::set_BlendModeKey(::vemora::interop::api::fileformats::core::blending::BlendMode v) {
    epsd::SectionDividerBlock b = rb::typed<epsd::SectionDividerBlock>(*this);
    // Fills the optional field, so a block that had no blend mode gets one. The cast goes by
    // number and relies on both enumerations using the same values.
    b.blend_mode = static_cast<epsd::BlendMode>(v);
    rb::store_typed(*this, b);
}
LayerSectionType BaseLayerSectionResource::get_SectionType() {
    return static_cast<LayerSectionType>(rb::typed<epsd::SectionDividerBlock>(*this).type);
}
void BaseLayerSectionResource::set_SectionType(LayerSectionType v) {
    epsd::SectionDividerBlock b = rb::typed<epsd::SectionDividerBlock>(*this);
    // The type is cast by number and isn't checked against the known section types.
    b.type = static_cast<epsd::SectionType>(static_cast<std::uint32_t>(v));
    rb::store_typed(*this, b);
}
// A block too short to hold a subtype has none.
LayerSectionSubtype BaseLayerSectionResource::get_Subtype() {
    const epsd::SectionDividerBlock b = rb::typed<epsd::SectionDividerBlock>(*this);
    return b.subtype ? static_cast<LayerSectionSubtype>(*b.subtype) : LayerSectionSubtype::NOT_USED;
}
void BaseLayerSectionResource::set_Subtype(LayerSectionSubtype v) {
    epsd::SectionDividerBlock b = rb::typed<epsd::SectionDividerBlock>(*this);
    // The field is always given a value, so setting NOT_USED writes its number into the record
    // instead of taking the subtype out.
    b.subtype = static_cast<std::int32_t>(v);
    rb::store_typed(*this, b);
}

std::shared_ptr<LayerSectionResource> LayerSectionResource::ctor_000_LayerSectionResource() {
    return rb::made<LayerSectionResource>(divider_block(kLsct));
}
int32_t LayerSectionResource::getsa_TypeToolKey() {
    return rb::key_code(kLsct);
}

std::shared_ptr<LsdkResource> LsdkResource::ctor_000_LsdkResource() {
    // Builds the same divider record as LayerSectionResource under the other key, and the base
    // class's accessors serve both.
    return rb::made<LsdkResource>(divider_block(kLsdk));
}
int32_t LsdkResource::getsa_TypeToolKey() {
    return rb::key_code(kLsdk);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
