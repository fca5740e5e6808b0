/*
 * Presents the engine's TIFF options record, options_, as .NET-style properties and as a list of
 * tags. The property macros convert between the two sides through the small helpers at the top,
 * where an empty string or array in the engine stands for null in the API. Tags have no storage of
 * their own: they are applied to the fields of options_ and rebuilt from them when read, so a
 * property and its tag stay in step. The XMP packet, palette and resolution settings live in the
 * base class, which take and engine_save_options bring together with the record.
 */
#include "gen/interop/fileformats/fileformats/tiff/enums/group_3_options_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_alpha_storage_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_compressions_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_file_standards_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_fill_orders_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_new_sub_file_types_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_orientations_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_photometrics_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_planar_configs_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_predictor_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_resolution_units_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_sample_formats_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_tags_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_thresholds_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_data_type_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_exif_ifd_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_rational_model.hpp"
#include "gen/interop/imageoptions/imageoptions/tiff_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/tiff_options_utils_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"

namespace vemora::interop::api::imageoptions {

using ETiff = engine::formats::TiffOptions;
namespace tiff = fileformats::tiff;
namespace enums = fileformats::tiff::enums;

namespace {

// .NET gives null for a string or an array the options do not hold.
String text(const std::string& s) {
    // Null and empty become one: a property set to an empty string reads back as null.
    if (s.empty()) return std::nullopt;
    return s;
}
// The setter's direction: null is stored as an empty string, which clears the field.
std::string text(const String& s) {
    return s.value_or(std::string());
}

// Builds a new array on each call, so changing an element of the result does not alter the
// options; the array has to be assigned back for that.
template <class T, class E>
std::shared_ptr<Array<T>> array_of(const std::vector<E>& items) {
    if (items.empty()) return nullptr;
    std::vector<T> out;
    out.reserve(items.size());
    for (const E& item : items) out.push_back(static_cast<T>(item));
    return std::make_shared<Array<T>>(std::move(out));
}
// The reverse of array_of. A null array gives an empty vector, so assigning null clears the field,
// and elements are cast one by one to the engine's type.
template <class E, class T>
std::vector<E> vector_of(const std::shared_ptr<Array<T>>& array) {
    std::vector<E> out;
    if (array)
        for (const T& item : array->items) out.push_back(static_cast<E>(item));
    return out;
}

// Where a file keeps its strips and tiles: the writer lays out its own, so
// these only describe a loaded file; 32-bit as the options' arrays are.
std::shared_ptr<Array<uint32_t>> layout_of(const std::vector<std::uint64_t>& items) {
    // The values are tested before the conversion because the cast to 32 bits would drop the high
    // bits without notice: 4294967295 passes, while 4294967296 would turn into 0 and throws
    // instead.
    for (std::uint64_t v : items)
        if (v > 0xffffffffu)
            throw engine::OverflowException("A BigTIFF offset of " + std::to_string(v) +
                                            " does not fit the 32-bit layout arrays.");
    return array_of<uint32_t>(items);
}

// Gives the API a new object around a copy of the engine's value, or null when the field is unset.
std::shared_ptr<tiff::TiffRational> rational_of(const std::optional<engine::formats::TiffRational>& r) {
    if (!r) return nullptr;
    return std::make_shared<tiff::TiffRational>(std::make_shared<engine::formats::TiffRational>(*r));
}
// The overload for setters, picked by the argument type. Null unsets the field; otherwise the
// value is copied out of the object.
std::optional<engine::formats::TiffRational> rational_of(const std::shared_ptr<tiff::TiffRational>& r) {
    if (!r) return std::nullopt;
    return *r->object;
}

// Starts from the engine's preset for the format and byte order. It goes through take, so that the
// base receives the preset's shared settings as well as options_.
std::shared_ptr<TiffOptions> with_preset(enums::TiffExpectedFormat format, enums::TiffByteOrder order) {
    auto options = std::make_shared<TiffOptions>();
    options->take(ETiff::from_expected_format(static_cast<engine::formats::TiffExpectedFormat>(format),
                                              static_cast<engine::formats::TiffByteOrder>(order)));
    return options;
}

}  // namespace

engine::image::SaveOptions TiffOptionsModel::engine_save_options() const {
    // Works on a copy, so the base can write its shared settings into the result without touching
    // options_. The order matters: filling the base first would be undone by copying the record
    // over it.
    ETiff out = options_;
    fill_base(out);
    return out;
}

std::shared_ptr<ImageOptionsBase> TiffOptionsModel::clone_options() const {
    auto copy = std::make_shared<TiffOptions>();
    // The record is a value, so later changes to the clone's TIFF fields do not reach the source.
    copy->options_ = options_;
    copy->copy_base_from(*this);
    return copy;
}

// Takes both halves from the same engine options. Setting options_ alone would leave the base's
// shared settings at whatever they were before.
void TiffOptionsModel::take(const ETiff& options) {
    options_ = options;
    take_base(options);
}

std::shared_ptr<TiffOptions> TiffOptionsModel::of(const ETiff& options) {
    auto model = std::make_shared<TiffOptions>();
    model->take(options);
    return model;
}

std::shared_ptr<TiffOptions> TiffOptions::ctor_000_TiffOptions(enums::TiffExpectedFormat expected_format,
                                                               enums::TiffByteOrder byte_order) {
    return with_preset(expected_format, byte_order);
}
std::shared_ptr<TiffOptions> TiffOptions::ctor_001_TiffOptions(enums::TiffExpectedFormat expected_format) {
    // Little-endian is the byte order when the caller names none. The cast relies on the API and
    // engine enumerations using the same numbers.
    return with_preset(expected_format,
                       static_cast<enums::TiffByteOrder>(engine::formats::TiffByteOrder::LittleEndian));
}
std::shared_ptr<TiffOptions> TiffOptions::ctor_002_TiffOptions(const std::shared_ptr<TiffOptions>& options) {
    return copy_of(options, "options");
}

// Like IsValid, this looks at options_ alone; the shared settings kept by the base are not passed
// to the check.
void TiffOptions::call_000_Validate() {
    engine::formats::validate(options_);
}
bool TiffOptions::get_IsValid() {
    // Reports the outcome as a bool, so a caller can ask before saving without handling an
    // exception for each invalid setting.
    return engine::formats::check_tiff_options(options_).error == engine::formats::TiffOptionsError::NoError;
}

// The shared fields are the base's; TIFF writes the ones every format carries.
std::shared_ptr<xmp::XmpPacketWrapper> TiffOptions::get_XmpData() {
    return ImageOptionsBase::get_XmpData();
}
void TiffOptions::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    ImageOptionsBase::set_XmpData(v);
}
std::shared_ptr<IColorPalette> TiffOptions::get_Palette() {
    return ImageOptionsBase::get_Palette();
}
void TiffOptions::set_Palette(const std::shared_ptr<IColorPalette>& v) {
    ImageOptionsBase::set_Palette(v);
}
std::shared_ptr<ResolutionSetting> TiffOptions::get_ResolutionSettings() {
    return ImageOptionsBase::get_ResolutionSettings();
}
void TiffOptions::set_ResolutionSettings(const std::shared_ptr<ResolutionSetting>& v) {
    ImageOptionsBase::set_ResolutionSettings(v);
}

// Scalars and enumerations: the engine field as it is.
#define VEMORA_TIFF_FIELD(Name, Type, field)                       \
    Type TiffOptions::get_##Name() {                               \
        return static_cast<Type>(options_.field);                  \
    }                                                              \
    void TiffOptions::set_##Name(Type v) {                         \
        options_.field = static_cast<decltype(options_.field)>(v); \
    }
// The setter casts to the declared type of the field, which lets one macro serve numbers, flags
// and enumerations. Values are stored without a check, so a combination may be invalid while the
// properties are being set one after another; IsValid tells about the finished set.
VEMORA_TIFF_FIELD(FileStandard, enums::TiffFileStandards, file_standard)
VEMORA_TIFF_FIELD(PremultiplyComponents, bool, premultiply_components)
VEMORA_TIFF_FIELD(ByteOrder, enums::TiffByteOrder, byte_order)
VEMORA_TIFF_FIELD(Compression, enums::TiffCompressions, compression)
VEMORA_TIFF_FIELD(CompressedQuality, int32_t, compressed_quality)
VEMORA_TIFF_FIELD(AlphaStorage, enums::TiffAlphaStorage, alpha_storage)
VEMORA_TIFF_FIELD(FillOrder, enums::TiffFillOrders, fill_order)
VEMORA_TIFF_FIELD(Orientation, enums::TiffOrientations, orientation)
VEMORA_TIFF_FIELD(PlanarConfiguration, enums::TiffPlanarConfigs, planar_configuration)
VEMORA_TIFF_FIELD(ResolutionUnit, enums::TiffResolutionUnits, resolution_unit)
VEMORA_TIFF_FIELD(RowsPerStrip, uint32_t, rows_per_strip)
VEMORA_TIFF_FIELD(TileWidth, uint32_t, tile_width)
VEMORA_TIFF_FIELD(TileLength, uint32_t, tile_length)
VEMORA_TIFF_FIELD(SubFileType, enums::TiffNewSubFileTypes, sub_file_type)
VEMORA_TIFF_FIELD(Threshholding, enums::TiffThresholds, threshholding)
VEMORA_TIFF_FIELD(FaxT4Options, enums::Group3Options, fax_t4_options)
VEMORA_TIFF_FIELD(Predictor, enums::TiffPredictor, predictor)
VEMORA_TIFF_FIELD(ImageLength, uint32_t, image_length)
VEMORA_TIFF_FIELD(ImageWidth, uint32_t, image_width)
#undef VEMORA_TIFF_FIELD

// Strings: null for none.
#define VEMORA_TIFF_TEXT(Name, field)               \
    String TiffOptions::get_##Name() {              \
        return text(options_.field);                \
    }                                               \
    void TiffOptions::set_##Name(const String& v) { \
        options_.field = text(v);                   \
    }
VEMORA_TIFF_TEXT(Artist, artist)
VEMORA_TIFF_TEXT(Copyright, copyright)
VEMORA_TIFF_TEXT(DateTime, date_time)
VEMORA_TIFF_TEXT(DocumentName, document_name)
VEMORA_TIFF_TEXT(ImageDescription, image_description)
VEMORA_TIFF_TEXT(InkNames, ink_names)
VEMORA_TIFF_TEXT(ScannerManufacturer, scanner_manufacturer)
VEMORA_TIFF_TEXT(ScannerModel, scanner_model)
VEMORA_TIFF_TEXT(PageName, page_name)
VEMORA_TIFF_TEXT(SoftwareType, software_type)
VEMORA_TIFF_TEXT(TargetPrinter, target_printer)
VEMORA_TIFF_TEXT(XPTitle, xp_title)
VEMORA_TIFF_TEXT(XPComment, xp_comment)
VEMORA_TIFF_TEXT(XPAuthor, xp_author)
VEMORA_TIFF_TEXT(XPKeywords, xp_keywords)
VEMORA_TIFF_TEXT(XPSubject, xp_subject)
#undef VEMORA_TIFF_TEXT

// Arrays: null for none; each read a new array.
#define VEMORA_TIFF_ARRAY(Name, T, field)                                    \
    std::shared_ptr<Array<T>> TiffOptions::get_##Name() {                    \
        return array_of<T>(options_.field);                                  \
    }                                                                        \
    void TiffOptions::set_##Name(const std::shared_ptr<Array<T>>& v) {       \
        options_.field = vector_of<decltype(options_.field)::value_type>(v); \
    }
VEMORA_TIFF_ARRAY(YCbCrSubsampling, uint16_t, y_cb_cr_subsampling)
VEMORA_TIFF_ARRAY(BitsPerSample, uint16_t, bits_per_sample)
VEMORA_TIFF_ARRAY(ColorMap, uint16_t, color_map)
VEMORA_TIFF_ARRAY(HalfToneHints, uint16_t, half_tone_hints)
VEMORA_TIFF_ARRAY(MaxSampleValue, uint16_t, max_sample_value)
VEMORA_TIFF_ARRAY(MinSampleValue, uint16_t, min_sample_value)
VEMORA_TIFF_ARRAY(PageNumber, uint16_t, page_number)
VEMORA_TIFF_ARRAY(SampleFormat, enums::TiffSampleFormats, sample_format)
VEMORA_TIFF_ARRAY(SmaxSampleValue, uint32_t, smax_sample_value)
VEMORA_TIFF_ARRAY(SminSampleValue, uint32_t, smin_sample_value)
#undef VEMORA_TIFF_ARRAY

// The layout of a loaded file; the encoder computes its own, so what is
// set here never reaches an output.
#define VEMORA_TIFF_LAYOUT(Name, field)                                       \
    std::shared_ptr<Array<uint32_t>> TiffOptions::get_##Name() {              \
        return layout_of(options_.field);                                     \
    }                                                                         \
    void TiffOptions::set_##Name(const std::shared_ptr<Array<uint32_t>>& v) { \
        options_.field = vector_of<std::uint64_t>(v);                         \
    }
VEMORA_TIFF_LAYOUT(StripByteCounts, strip_byte_counts)
VEMORA_TIFF_LAYOUT(StripOffsets, strip_offsets)
VEMORA_TIFF_LAYOUT(TileByteCounts, tile_byte_counts)
VEMORA_TIFF_LAYOUT(TileOffsets, tile_offsets)
#undef VEMORA_TIFF_LAYOUT

// Rationals: copies, as the .NET rationals cannot change.
#define VEMORA_TIFF_RATIONAL(Name, field)                                        \
    std::shared_ptr<tiff::TiffRational> TiffOptions::get_##Name() {              \
        return rational_of(options_.field);                                      \
    }                                                                            \
    void TiffOptions::set_##Name(const std::shared_ptr<tiff::TiffRational>& v) { \
        options_.field = rational_of(v);                                         \
    }
VEMORA_TIFF_RATIONAL(Xposition, xposition)
VEMORA_TIFF_RATIONAL(Yposition, yposition)
VEMORA_TIFF_RATIONAL(Xresolution, xresolution)
VEMORA_TIFF_RATIONAL(Yresolution, yresolution)
#undef VEMORA_TIFF_RATIONAL

int32_t TiffOptions::get_DefaultMemoryAllocationLimit() {
    return options_.default_memory_allocation_limit;
}
void TiffOptions::set_DefaultMemoryAllocationLimit(int32_t v) {
    // Zero is accepted. The test comes before the assignment, so a refused limit leaves the
    // previous one in force.
    if (v < 0)
        throw engine::ArgumentOutOfRangeException("The memory allocation limit cannot be negative (got " +
                                                  std::to_string(v) + "). (Parameter 'value')");
    options_.default_memory_allocation_limit = v;
}

// Follows the other array properties: null for none, and otherwise a new array of new rational
// objects. Each element here holds a value, so the helper does not return null for it.
std::shared_ptr<Array<std::shared_ptr<tiff::TiffRational>>> TiffOptions::get_YCbCrCoefficients() {
    if (options_.y_cb_cr_coefficients.empty()) return nullptr;
    std::vector<std::shared_ptr<tiff::TiffRational>> out;
    for (const auto& r : options_.y_cb_cr_coefficients) out.push_back(rational_of(r));
    return std::make_shared<Array<std::shared_ptr<tiff::TiffRational>>>(std::move(out));
}
void TiffOptions::set_YCbCrCoefficients(const std::shared_ptr<Array<std::shared_ptr<tiff::TiffRational>>>& v) {
    // The list is built aside and moved in at the end. A null entry in third place therefore
    // throws with the old coefficients intact, while a null array skips the loop and clears them.
    std::vector<engine::formats::TiffRational> out;
    if (v)
        for (const auto& r : v->items) {
            // A null has to be refused before the next line, which dereferences the entry.
            if (!r) throw engine::ArgumentNullException("The YCbCr coefficients cannot hold null.");
            out.push_back(*r->object);
        }
    options_.y_cb_cr_coefficients = std::move(out);
}

// Reports RGB for an unset field without storing it, so reading the property does not fix the
// colour model and the encoder can still follow the source.
engine::formats::TiffPhotometrics TiffOptionsModel::photometric() const {
    // Unset, the encoder takes the source's model; RGB is what it writes
    // for the colour images the options are usually made for.
    return options_.photometric.value_or(engine::formats::TiffPhotometrics::Rgb);
}

enums::TiffPhotometrics TiffOptions::get_Photometric() {
    return static_cast<enums::TiffPhotometrics>(photometric());
}
void TiffOptions::set_Photometric(enums::TiffPhotometrics v) {
    // Assigning a value makes the choice explicit, even when it is the RGB that the getter already
    // reported.
    options_.photometric = static_cast<engine::formats::TiffPhotometrics>(v);
}

bool TiffOptions::get_IsTiled() {
    return options_.is_tiled();
}
uint16_t TiffOptions::get_SamplesPerPixel() {
    // There is no separate sample count: it is the number of entries in bits_per_sample, so {8, 8,
    // 8, 8} gives 4 and an empty list gives 0. Changing BitsPerSample changes this too.
    return static_cast<uint16_t>(options_.bits_per_sample.size());
}
bool TiffOptions::get_IsExtraSamplesPresent() {
    // Unset, the photometric follows the source; the colour images the
    // options are usually made for have three samples.
    const int colour = options_.photometric ? engine::formats::tiff_colour_samples(*options_.photometric) : 3;
    // With the photometric unset, four entries exceed the three colour samples and give true,
    // while three give false. The size is cast to int so that both sides of the comparison are
    // signed.
    return static_cast<int>(options_.bits_per_sample.size()) > colour;
}
int32_t TiffOptions::get_BitsPerPixel() {
    // Sums the samples instead of multiplying one depth by the count, since depths may differ: {5,
    // 6, 5} gives 16 and {8, 8, 8, 8} gives 32. An empty list gives 0.
    int32_t bits = 0;
    for (std::uint16_t b : options_.bits_per_sample) bits += b;
    return bits;
}
uint16_t TiffOptions::get_TotalPages() {
    // The total is the second entry of the page number pair: {0, 5} gives 5. With fewer than two
    // entries there is no total to read and the result is 0.
    return options_.page_number.size() > 1 ? options_.page_number[1] : 0;
}

// ------------------------------------------------------------------ tags

namespace {

using TagArray = Array<std::shared_ptr<tiff::TiffDataType>>;

// Counts the entries that are present and valid. A null array is an error, but a null entry is
// skipped, so an array of one valid tag, one null and one invalid tag gives 1.
std::int32_t valid_count(const std::shared_ptr<TagArray>& tags) {
    if (!tags) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'tags')");
    std::int32_t n = 0;
    for (const auto& t : tags->items)
        if (t && t->tag.is_valid()) ++n;
    return n;
}

}  // namespace

// Goes through set_Tags on a new object, so the fields that the tags do not mention have the
// engine's defaults.
std::shared_ptr<TiffOptions> TiffOptions::ctor_003_TiffOptions(const std::shared_ptr<TagArray>& tags) {
    auto options = std::make_shared<TiffOptions>();
    options->set_Tags(tags);
    return options;
}

void TiffOptions::call_000_AddTag(const std::shared_ptr<tiff::TiffDataType>& tag_to_add) {
    if (!tag_to_add) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'tagToAdd')");
    // The tag is written into the matching state of options_ and the object itself is not kept, so
    // changing the passed tag afterwards has no effect here unless it is added again.
    engine::formats::apply_tiff_tag(options_, tag_to_add->tag);
}
void TiffOptions::call_000_AddTags(const std::shared_ptr<TagArray>& tags_to_add) {
    if (!tags_to_add) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'tagsToAdd')");
    // All or nothing: a refused entry leaves the options as they were.
    ETiff next = options_;
    // Entries are applied in array order on top of the current settings, so when two carry the
    // same tag the later one is applied last.
    for (const auto& tag : tiff::engine_tags(tags_to_add)) engine::formats::apply_tiff_tag(next, tag);
    options_ = std::move(next);
}
bool TiffOptions::call_000_RemoveTag(enums::TiffTags tag) {
    // The engine identifies tags by their 16-bit number, hence the cast; the result is whatever
    // the engine reports for the removal.
    return engine::formats::remove_tiff_tag(options_, static_cast<std::uint16_t>(tag));
}
bool TiffOptions::call_000_IsTagPresent(enums::TiffTags tag) {
    // Presence is worked out from the current fields, so a tag counts as present when the engine
    // lists it for them, whether it came from AddTag or from a property setter.
    for (const auto& t : engine::formats::tiff_tags_of(options_))
        if (t.id == static_cast<std::uint16_t>(tag)) return true;
    return false;
}
std::shared_ptr<tiff::TiffDataType> TiffOptions::call_000_GetTagByType(enums::TiffTags tag_key) {
    // The matching entry is moved into the object handed back. A tag that the options do not have
    // gives null and not an exception.
    for (auto& t : engine::formats::tiff_tags_of(options_))
        if (t.id == static_cast<std::uint16_t>(tag_key)) return tiff::TiffDataType::of(std::move(t));
    return nullptr;
}
std::shared_ptr<TagArray> TiffOptions::get_Tags() {
    // The array is made from the fields at the time of the call. Edits to it take effect once it
    // is assigned back through set_Tags.
    return tiff::tag_array(engine::formats::tiff_tags_of(options_));
}
void TiffOptions::set_Tags(const std::shared_ptr<TagArray>& v) {
    // The options become what the entries say: every field not named takes
    // its default.
    ETiff next;
    // AddTags begins with a copy of the current options, while this begins with a default record,
    // which is what makes it a replacement. If an entry is refused, the loop ends before the move
    // below and the old options stay.
    for (const auto& tag : tiff::engine_tags(v)) engine::formats::apply_tiff_tag(next, tag);
    options_ = std::move(next);
}
int32_t TiffOptions::get_ValidTagCount() {
    // Counts the tags that the engine derives from these options, unlike GetValidTagsCount, which
    // counts the entries of the caller's array and does not look at options_.
    return static_cast<int32_t>(engine::formats::tiff_tags_of(options_).size());
}
int32_t TiffOptions::call_000_GetValidTagsCount(const std::shared_ptr<TagArray>& tags) {
    return valid_count(tags);
}
std::shared_ptr<TiffOptionsUtils> TiffOptionsUtils::ctor_000_TiffOptionsUtils() {
    return std::make_shared<TiffOptionsUtils>();
}
int32_t TiffOptionsUtils::call_000_GetValidTagsCount(const std::shared_ptr<TagArray>& tags) {
    // Uses the same helper as the method on TiffOptions, so the two give the same count and throw
    // alike on a null array.
    return valid_count(tags);
}

std::shared_ptr<tiff::TiffExifIfd> TiffOptions::get_ExifIfd() {
    // A new object on each call that receives the stored offset. It is a snapshot: changing its
    // offset does not write back to options_.
    auto ifd = std::make_shared<tiff::TiffExifIfd>();
    ifd->offset = options_.exif_ifd_offset;
    return ifd;
}

}  // namespace vemora::interop::api::imageoptions
