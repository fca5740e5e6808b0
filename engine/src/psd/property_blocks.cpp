// Layer-property records that hold versioned descriptors: the creation
// time of the custom metadata item, the metadata list and the artboards.
#include "vemora/engine/psd/property_blocks.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>

namespace vemora::engine::psd {

namespace {

constexpr const char* kLayerTime = "layerTime";

}  // namespace

// An unreadable item throws, while a readable one without a numeric time gives nullopt;
// creation_time takes either as a reason to try the next item.
std::optional<double> custom_metadata_time(std::span<const std::uint8_t> item) {
    const descriptor::Descriptor d = descriptor::parse_versioned(item);
    if (const descriptor::Value* v = d.find(kLayerTime)) return v->as_number();
    return std::nullopt;
}

std::vector<std::uint8_t> with_custom_metadata_time(std::span<const std::uint8_t> item, double seconds) {
    descriptor::Descriptor d;
    // This class id serves an empty or unreadable item; a successful parse overwrites it together
    // with the rest of d.
    d.class_id = "metadata";
    if (!item.empty()) {
        try {
            d = descriptor::parse_versioned(item);  // keeps the other values
        } catch (const FormatException&) {
            // Unreadable: replaced by a descriptor of the time alone.
        }
    }
    d.set(kLayerTime, descriptor::Value::of_double(seconds));
    std::vector<std::uint8_t> out = descriptor::write_versioned(d);
    // Rounds the length up to a multiple of four with zero bytes: 13 becomes 16, and 16 stays 16.
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

std::optional<double> creation_time(const MetadataBlock& block) {
    for (const MetadataBlock::Item& item : block.items) {
        if (item.key != custom_metadata_key) continue;
        try {
            if (auto t = custom_metadata_time(item.data)) return t;
        } catch (const FormatException&) {
            // A damaged item tells no time.
        }
    }
    return std::nullopt;
}

// Changes only the first custom metadata item and appends one when the block has none, so calling
// it again updates that item instead of adding another.
void set_creation_time(MetadataBlock& block, double seconds) {
    auto item = std::find_if(block.items.begin(), block.items.end(),
                             [](const MetadataBlock::Item& i) { return i.key == custom_metadata_key; });
    if (item == block.items.end()) {
        MetadataBlock::Item fresh;
        fresh.key = custom_metadata_key;
        // insert may move the vector's storage, so item has to take the iterator it returns; the
        // old end iterator is no longer valid.
        item = block.items.insert(block.items.end(), fresh);
    }
    // The new bytes are built in full before the assignment, so the old data is still there while
    // it is being read.
    item->data = with_custom_metadata_time(item->data, seconds);
}

DescriptorRecord parse_descriptor_record(std::span<const std::uint8_t> bytes) {
    DescriptorRecord r;
    if (bytes.size() < 4) throw FormatException("A descriptor record is shorter than its version word.");
    // The version is big-endian: bytes 0, 0, 0, 16 give 16. Widening to 32 unsigned bits comes
    // before the shifts so that the top byte cannot reach a sign bit.
    r.version =
        (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    std::size_t used = 0;
    r.body = descriptor::parse(bytes.subspan(4), &used);
    // used counts from after the version word, hence the extra 4. Keeping the bytes behind the
    // body lets encode write them back.
    r.tail.assign(bytes.begin() + 4 + static_cast<std::ptrdiff_t>(used), bytes.end());
    return r;
}

std::vector<std::uint8_t> encode(const DescriptorRecord& record) {
    std::vector<std::uint8_t> out{
        static_cast<std::uint8_t>(record.version >> 24), static_cast<std::uint8_t>(record.version >> 16),
        static_cast<std::uint8_t>(record.version >> 8), static_cast<std::uint8_t>(record.version)};
    descriptor::write(record.body, out);
    out.insert(out.end(), record.tail.begin(), record.tail.end());
    return out;
}

ArtboardBackground artboard_background(const descriptor::Descriptor& artboard) {
    ArtboardBackground b;
    // b starts with its defaults, and a missing or non-numeric type leaves the default standing.
    if (const descriptor::Value* t = artboard.find("artboardBackgroundType"))
        if (auto n = t->as_number()) b.type = static_cast<std::int32_t>(*n);
    if (const descriptor::Descriptor* c = artboard.object("Clr ")) {
        b.rgb[0] = c->number("Rd  ", b.rgb[0]);
        b.rgb[1] = c->number("Grn ", b.rgb[1]);
        b.rgb[2] = c->number("Bl  ", b.rgb[2]);
    }
    return b;
}

void set_artboard_background(descriptor::Descriptor& artboard, const ArtboardBackground& background) {
    descriptor::Descriptor colour;
    // Starting from the stored colour keeps its class id and any items besides the three channels.
    if (const descriptor::Descriptor* old = artboard.object("Clr "))
        colour = *old;
    else
        colour.class_id = "RGBC";
    colour.set("Rd  ", descriptor::Value::of_double(background.rgb[0]));
    colour.set("Grn ", descriptor::Value::of_double(background.rgb[1]));
    colour.set("Bl  ", descriptor::Value::of_double(background.rgb[2]));
    artboard.set("Clr ", descriptor::Value::of_object(std::move(colour)));
    artboard.set("artboardBackgroundType", descriptor::Value::of_integer(background.type));
}

descriptor::Descriptor new_artboard(FourCC key) {
    descriptor::Descriptor d;
    // A key other than 'artb' gets an empty descriptor.
    if (key == fourcc("artb")) {
        descriptor::Descriptor rect;
        rect.class_id = "classFloatRect";
        for (const char* side : {"Top ", "Left", "Btom", "Rght"}) rect.set(side, descriptor::Value::of_double(0));
        d.set("artboardRect", descriptor::Value::of_object(std::move(rect)));
        d.set("guideIndeces", descriptor::Value::of_list({}));
        d.set("artboardPresetName", descriptor::Value::of_text(u""));
        set_artboard_background(d, ArtboardBackground{});
    }
    return d;
}

}  // namespace vemora::engine::psd
