/*
 * Lets callers read and edit the vector mask and vector origination records of a layer, with no
 * decoded copy kept between calls. A getter decodes the tagged block each time; a setter decodes
 * it, alters that copy, encodes the whole block again and finishes with changed(). The mask kinds
 * share one mask layout and so one set of accessors, which go through mask() and set_mask(), while
 * origination data has its own pair. Constructors build a detached block first and then hand it to
 * reset(), so the same accessors work with or without a layer.
 */
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_shape_origin_settings_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vector_path_data_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vmsk_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vogk_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vsms_resource_model.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace vp = ::vemora::interop::api::fileformats::core::vectorpaths;

namespace {

// The flag bits of a vector mask.
constexpr std::uint32_t inverted_bit = 1u << 0;
constexpr std::uint32_t not_linked_bit = 1u << 1;
constexpr std::uint32_t disabled_bit = 1u << 2;

// The bytes of a mask given to a constructor: a version, flags and whole
// records, nothing more (anything else is refused rather than kept).
epsd::TaggedBlock mask_block(epsd::FourCC key, const Bytes* data) {
    // A null pointer and a pointer to null Bytes are different cases: the first comes from the
    // constructors without arguments and gives an encoded empty mask, the second is a caller's
    // null and throws.
    epsd::TaggedBlock block;
    block.key = key;
    if (!data) {
        epsd::VectorMaskBlock empty;
        empty.key = key;
        block.data = epsd::encode_block(epsd::BlockValue(empty));
        return block;
    }
    if (data->is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'data')");
    const auto length = static_cast<std::size_t>(data->length);
    // The test for fewer than 8 bytes must come first, because length is unsigned and length - 8
    // would wrap around. With 26-byte records, 60 bytes pass (52 is two records), 8 bytes pass as
    // a mask without records, and 61 bytes are refused (53 leaves 1).
    if (length < 8 || (length - 8) % epsd::PathRecord::size != 0)
        throw engine::ArgumentException("A vector mask is 8 bytes and 26 bytes per path record; " +
                                        std::to_string(length) + " bytes are not. (Parameter 'data')");
    // The bytes are copied, so the block does not depend on the caller's buffer after this.
    block.data = epsd::BlockBytes(data->data, data->data + length);
    return block;
}

// These constants exist for their initialisers, which run at program start and tie each block key
// to the function that makes its resource class. Without its line, a key would have no class
// registered from here.
const bool vmsk_kind = register_layer_resource_kind(epsd::fourcc("vmsk"), &make_layer_resource<VmskResource>);
const bool vsms_kind = register_layer_resource_kind(epsd::fourcc("vsms"), &make_layer_resource<VsmsResource>);
const bool vogk_kind = register_layer_resource_kind(epsd::fourcc("vogk"), &make_layer_resource<VogkResource>);

}  // namespace

// ------------------------------------------------------------ path data

epsd::VectorMaskBlock VectorPathDataResourceModel::mask() const {
    epsd::BlockValue value = epsd::decode_block(block());
    // The variant holds whatever type the decoder chose, so a block that decoded to something else
    // ends in the exception below. The mask is moved out of the local value, which is not used
    // again.
    if (auto* mask = std::get_if<epsd::VectorMaskBlock>(&value)) return std::move(*mask);
    throw engine::InvalidOperationException("The resource's '" + epsd::fourcc_string(block().key) +
                                            "' block is no vector mask.");
}

void VectorPathDataResourceModel::set_mask(const epsd::VectorMaskBlock& mask) {
    epsd::VectorMaskBlock keyed = mask;
    // The block's own key wins over the one in the given mask, so a mask read from a vmsk resource
    // can be written to a vsms resource without changing that block's kind.
    keyed.key = block().key;
    epsd::TaggedBlock& b = edit_block();
    b.data = epsd::encode_block(epsd::BlockValue(keyed));
    // The data has just been encoded anew, so the block is no longer marked as keeping the layout
    // it had.
    b.keep_layout = false;
    // Called last, once key, data and layout mark agree, so that whoever is told of the change
    // finds a finished block.
    changed();
}

void VectorPathDataResourceModel::set_flag(std::uint32_t bit, bool on) {
    epsd::VectorMaskBlock m = mask();
    // Only the given bit changes; the others are written back as read, including those without a
    // name here. With flags 5, clearing disabled_bit (4) leaves 1, and setting not_linked_bit (2)
    // gives 7.
    m.flags = on ? (m.flags | bit) : (m.flags & ~bit);
    set_mask(m);
}

void VectorPathDataResourceModel::make(epsd::FourCC key, const Bytes* data) {
    epsd::TaggedBlock block = mask_block(key, data);
    // The block has to be in place before the check below, since mask() decodes the resource's
    // current block and not the local one.
    reset(block, 1);
    (void)mask();  // refuses bytes that do not decode
}

void VectorPathDataResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container,
                                           int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}

std::shared_ptr<Array<std::shared_ptr<vp::VectorPathRecord>>> VectorPathDataResource::get_Paths() {
    std::vector<std::shared_ptr<vp::VectorPathRecord>> out;
    // mask() returns a temporary. Looping over its records member directly keeps the whole mask
    // alive until the loop ends; going through a function that returns a reference would not
    // reliably do so.
    for (const epsd::PathRecord& r : mask().records)
        out.push_back(vp::VectorPathRecord::of(epsd::VectorPathRecord::of(r)));
    return std::make_shared<Array<std::shared_ptr<vp::VectorPathRecord>>>(std::move(out));
}

void VectorPathDataResource::set_Paths(const std::shared_ptr<Array<std::shared_ptr<vp::VectorPathRecord>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    epsd::VectorMaskBlock m = mask();
    // Only the local copy is emptied, so version and flags carry over, and a null record found in
    // the loop throws before set_mask() has touched the block. An empty array is accepted and
    // leaves a mask without paths.
    m.records.clear();
    for (const auto& r : v->items) {
        if (!r) throw engine::ArgumentNullException("A path record is null. (Parameter 'value')");
        m.records.push_back(r->object->raw());
    }
    set_mask(m);
}

int32_t VectorPathDataResource::get_Version() {
    return static_cast<int32_t>(mask().version);
}
void VectorPathDataResource::set_Version(int32_t v) {
    epsd::VectorMaskBlock m = mask();
    // The number is not checked here. The casts keep the bit pattern, so -1 is stored as
    // 0xFFFFFFFF and reads back as -1.
    m.version = static_cast<std::uint32_t>(v);
    set_mask(m);
}
bool VectorPathDataResource::get_IsDisabled() {
    return (mask().flags & disabled_bit) != 0;
}
void VectorPathDataResource::set_IsDisabled(bool v) {
    set_flag(disabled_bit, v);
}
bool VectorPathDataResource::get_IsNotLinked() {
    return (mask().flags & not_linked_bit) != 0;
}
void VectorPathDataResource::set_IsNotLinked(bool v) {
    set_flag(not_linked_bit, v);
}
bool VectorPathDataResource::get_IsInverted() {
    return (mask().flags & inverted_bit) != 0;
}
void VectorPathDataResource::set_IsInverted(bool v) {
    set_flag(inverted_bit, v);
}

std::shared_ptr<VmskResource> VmskResource::ctor_000_VmskResource(const Bytes& data) {
    auto r = std::make_shared<VmskResource>();
    r->make(epsd::fourcc("vmsk"), &data);
    return r;
}
std::shared_ptr<VmskResource> VmskResource::ctor_001_VmskResource() {
    auto r = std::make_shared<VmskResource>();
    r->make(epsd::fourcc("vmsk"), nullptr);
    return r;
}
std::shared_ptr<VsmsResource> VsmsResource::ctor_000_VsmsResource(const Bytes& data) {
    auto r = std::make_shared<VsmsResource>();
    r->make(epsd::fourcc("vsms"), &data);
    return r;
}
std::shared_ptr<VsmsResource> VsmsResource::ctor_001_VsmsResource() {
    auto r = std::make_shared<VsmsResource>();
    r->make(epsd::fourcc("vsms"), nullptr);
    return r;
}

// ------------------------------------------------------------ origination data

epsd::VectorOriginationBlock VogkResourceModel::origination() const {
    // Parsed anew at each call, so the result is the caller's own copy; changes to it reach the
    // block only through set_origination().
    return epsd::parse_vector_origination(block().data);
}

void VogkResourceModel::set_origination(const epsd::VectorOriginationBlock& o) {
    epsd::TaggedBlock& b = edit_block();
    b.data = epsd::encode(o);
    b.keep_layout = false;
    changed();
}

std::shared_ptr<VogkResource> VogkResource::ctor_000_VogkResource() {
    epsd::VectorOriginationBlock o;
    // A new record gets an empty shape list rather than no list, so the descriptor has its
    // keyDescriptorList item from the start.
    o.descriptor.items.push_back({"keyDescriptorList", engine::psd::descriptor::Value::of_list({})});
    epsd::TaggedBlock block;
    block.key = o.key;
    block.data = epsd::encode(o);
    auto r = std::make_shared<VogkResource>();
    r->reset(std::move(block), 1);
    return r;
}

void VogkResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t VogkResource::get_Version() {
    return static_cast<int32_t>(origination().version);
}
void VogkResource::set_Version(int32_t v) {
    epsd::VectorOriginationBlock o = origination();
    o.version = static_cast<std::uint32_t>(v);
    set_origination(o);
}

std::shared_ptr<Array<std::shared_ptr<vp::VectorShapeOriginSettings>>> VogkResource::get_ShapeOriginSettings() {
    std::vector<std::shared_ptr<vp::VectorShapeOriginSettings>> out;
    // The settings are built from a parsed copy of the block, so changing a returned item does not
    // alter the record. To store changes, pass the array to set_ShapeOriginSettings().
    for (auto& s : epsd::origin_settings(origination()))
        out.push_back(std::make_shared<vp::VectorShapeOriginSettings>(std::move(s)));
    return std::make_shared<Array<std::shared_ptr<vp::VectorShapeOriginSettings>>>(std::move(out));
}

void VogkResource::set_ShapeOriginSettings(
    const std::shared_ptr<Array<std::shared_ptr<vp::VectorShapeOriginSettings>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The items are collected and checked before the block is read or written, so a null among
    // them leaves the record as it was.
    std::vector<std::shared_ptr<epsd::VectorShapeOriginSettings>> settings;
    for (const auto& s : v->items) {
        if (!s) throw engine::ArgumentNullException("An origin settings item is null. (Parameter 'value')");
        settings.push_back(s->object);
    }
    // Starting from the current origination keeps its version; set_origin_settings() then puts the
    // new list into that copy.
    epsd::VectorOriginationBlock o = origination();
    epsd::set_origin_settings(o, settings);
    set_origination(o);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
