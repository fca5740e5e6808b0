/*
 * Reads and writes the patterns kept in a layer's 'Patt', 'Pat2' and 'Pat3' blocks. A resource
 * holds its patterns as the block's bytes: the patterns getter parses them anew into separate
 * pattern objects, and the setter encodes a whole array and replaces the bytes. An edit to a
 * pattern object therefore changes that object alone until the array goes back through the setter.
 * Pixels cross as signed 32-bit integers that hold the ARGB bits.
 */
#include "api/image/stream_container.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/patt_resource_data_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/patt_resource_model.hpp"
#include "vemora/engine/stream_container.hpp"
#include "vemora/interop/text.hpp"

#include <algorithm>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;

namespace {

bool is_pattern_key(epsd::FourCC key) {
    return key == epsd::fourcc("Patt") || key == epsd::fourcc("Pat2") || key == epsd::fourcc("Pat3");
}

std::vector<std::uint8_t> encode_patterns(epsd::FourCC key,
                                          const std::shared_ptr<Array<std::shared_ptr<PattResourceData>>>& patterns) {
    // A null array is refused, but an empty one passes and gives a block of no patterns. A null
    // entry throws in the loop, before any bytes are made.
    if (!patterns) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'patterns')");
    epsd::PatternsBlock block;
    block.key = key;
    for (const auto& p : patterns->items) {
        if (!p) throw engine::ArgumentNullException("A pattern is null. (Parameter 'patterns')");
        block.patterns.push_back(*p->object);
    }
    return epsd::encode(block);
}

// The bools exist so that registration runs during static initialisation. All three keys share one
// class, which tells them apart by the key kept in its block.
const bool patt_kind = register_layer_resource_kind(epsd::fourcc("Patt"), &make_layer_resource<PattResource>);
const bool pat2_kind = register_layer_resource_kind(epsd::fourcc("Pat2"), &make_layer_resource<PattResource>);
const bool pat3_kind = register_layer_resource_kind(epsd::fourcc("Pat3"), &make_layer_resource<PattResource>);

}  // namespace

// ------------------------------------------------------------ PattResource

epsd::PatternsBlock PattResourceModel::patterns() const {
    return epsd::parse_patterns(block().data, block().key);
}

std::shared_ptr<PattResource> PattResource::ctor_000_PattResource() {
    auto r = std::make_shared<PattResource>();
    epsd::TaggedBlock block;
    block.key = epsd::fourcc("Patt");
    r->reset(std::move(block), 1);
    return r;
}

std::shared_ptr<PattResource> PattResource::ctor_001_PattResource(
    int32_t key, const std::shared_ptr<Array<std::shared_ptr<PattResourceData>>>& patterns) {
    const auto k = static_cast<epsd::FourCC>(key);
    if (!is_pattern_key(k))
        throw engine::ArgumentException("Patterns are kept in 'Patt', 'Pat2' or 'Pat3' blocks, not '" +
                                        epsd::fourcc_string(k) + "'. (Parameter 'key')");
    epsd::TaggedBlock block;
    block.key = k;
    block.data = encode_patterns(k, patterns);
    auto r = std::make_shared<PattResource>();
    r->reset(std::move(block), 1);
    return r;
}

void PattResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}

std::shared_ptr<Array<std::shared_ptr<PattResourceData>>> PattResource::get_Patterns() {
    std::vector<std::shared_ptr<PattResourceData>> out;
    // The range reference binds to a member of the temporary block, which keeps that whole block
    // alive through the loop. Its patterns can therefore be moved out and not copied.
    for (epsd::Pattern& p : patterns().patterns)
        out.push_back(std::make_shared<PattResourceData>(std::make_shared<epsd::Pattern>(std::move(p))));
    return std::make_shared<Array<std::shared_ptr<PattResourceData>>>(std::move(out));
}

void PattResource::set_Patterns(const std::shared_ptr<Array<std::shared_ptr<PattResourceData>>>& v) {
    // Encoded before the block is opened for editing, so a null array or entry throws with the
    // block as it was. The block's own key is used: a 'Pat2' stays a 'Pat2'.
    std::vector<std::uint8_t> data = encode_patterns(block().key, v);
    epsd::TaggedBlock& b = edit_block();
    b.data = std::move(data);
    b.keep_layout = false;
    changed();
}


// ------------------------------------------------------------ PattResourceData

// The pattern as a block holds it: its length, its bytes, its padding.
void PattResourceData::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container) {
    engine::StreamContainer& out = container_arg(stream_container, "streamContainer");
    out.write(epsd::encode(*object));
}

void PattResourceData::call_000_SetPattern(const std::shared_ptr<Array<int32_t>>& pixels,
                                           const ::vemora::interop::api::Rectangle& bounds) {
    if (!pixels) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'pixels')");
    // The cast keeps the bits: -65536 becomes 0xFFFF0000, opaque red in ARGB. Only the width and
    // height of the bounds are passed on, not their position.
    std::vector<std::uint32_t> argb(pixels->items.size());
    std::transform(pixels->items.begin(), pixels->items.end(), argb.begin(),
                   [](int32_t v) { return static_cast<std::uint32_t>(v); });
    epsd::Pattern edited = *object;  // a refused call leaves the pattern as it was
    epsd::set_pattern_argb(edited, argb, bounds.value.width(), bounds.value.height());
    *object = std::move(edited);
}

String PattResourceData::get_Name() {
    return utf16_to_utf8(epsd::pattern_name(*object));
}

void PattResourceData::set_Name(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    epsd::set_pattern_name(*object, utf8_to_utf16(*v));
}

String PattResourceData::get_PatternId() {
    return std::string(object->id.begin(), object->id.end());
}

void PattResourceData::set_PatternId(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Where char is signed, the byte 0xC3 reads as -61 and would pass a test against 127; the cast
    // makes it 195. The check comes before the assignment, so a refused identifier leaves the old
    // one in place. An empty one is accepted.
    if (v->size() > 255 ||
        std::any_of(v->begin(), v->end(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
        throw engine::ArgumentException("A pattern identifier is up to 255 ASCII characters. (Parameter 'value')");
    object->id.assign(v->begin(), v->end());
}

std::shared_ptr<Array<int32_t>> PattResourceData::get_PatternData() {
    const std::vector<std::uint32_t> argb = epsd::pattern_argb(*object);
    std::vector<int32_t> out(argb.size());
    std::transform(argb.begin(), argb.end(), out.begin(), [](std::uint32_t v) { return static_cast<int32_t>(v); });
    return std::make_shared<Array<int32_t>>(std::move(out));
}

// The bytes of the pattern, as its length counts them.
int32_t PattResourceData::get_Length() {
    // The count is read back from the head of a full encoding, high byte first: 00 00 01 2C gives
    // 300. It is not the size of the whole record, which also holds these four bytes.
    const std::vector<std::uint8_t> record = epsd::encode(*object);
    const std::uint32_t length = (std::uint32_t(record[0]) << 24) | (std::uint32_t(record[1]) << 16) |
                                 (std::uint32_t(record[2]) << 8) | record[3];
    return static_cast<int32_t>(length);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
