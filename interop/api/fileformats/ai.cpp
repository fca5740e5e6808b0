// The Illustrator document model: the image, its header, its sections,
// layers and raster images, all views of the one engine document the image
// holds. Edits mark what they touch so that a save writes it anew and the
// page is drawn anew; everything else writes back as read.
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_data_section_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_finalize_section_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_format_version_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_header_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_image_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_layer_section_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_raster_image_section_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_section_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_setup_section_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/file_format_model.hpp"
#include "gen/interop/image/image_resize_settings_model.hpp"
#include "gen/interop/image/resize_type_model.hpp"
#include "gen/interop/image/rotate_flip_type_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/interop/boxed.hpp"

#include <cmath>

namespace vemora::interop::api::fileformats::ai {

namespace eai = engine::formats::ai;
namespace eimg = engine::image;

namespace {

// Registers, during static initialization, a maker that turns an engine image into the AiImage
// wrapper when its dynamic type is eimg::AiImage, and answers null for any other image. The bool
// has no meaning of its own; it gives the lambda an initializer to run in. The wrapper and the
// sections it hands out share one AiDocumentRef, through which they reach the same engine
// document.
const bool kAiMaker = [] {
    ImageModel::add_maker([](const std::shared_ptr<eimg::Image>& image) -> std::shared_ptr<Image> {
        auto ai = std::dynamic_pointer_cast<eimg::AiImage>(image);
        if (!ai) return nullptr;
        return std::make_shared<AiImage>(std::move(ai));
    });
    return true;
}();

}  // namespace

// The disposed flag sits in the shared ref, not in the parts, so setting it once is seen by all
// parts that hold this ref. The part is passed along so that the report concerns the object the
// caller used.
void AiDocumentRef::check(const Object& part) const {
    if (disposed) object_disposed(part);
}

// Takes each byte as the code point of the same number (Latin-1), so no input can fail and the
// result is at most twice as long. Byte 0xE9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and its low six
// bits are 0x29.
std::string ai_text_to_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned type is needed: as a signed char, bytes from 0x80 up would be negative and pass
    // the test for plain ASCII.
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xc0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// The way back from ai_text_to_utf8. A code point below 0x100 becomes one byte, and a higher one
// becomes a single '?' for the whole character, so the loss is permanent. 0xC3 0xA9 gives 0xE9
// again, while 0xC5 0x82 gives 0x142 and so '?'.
std::string ai_text_from_utf8(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte alone decides how far the loop steps; whatever is not a one, two or three
        // byte lead counts as four.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        std::uint32_t cp = c;
        if (len == 2 && i + 1 < text.size()) cp = (c & 0x1f) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3f);
        // The length test is needed beside the range test, because for longer sequences cp still
        // holds just the lead byte, such as 0xE2, which is below 0x100.
        out += cp < 0x100 && len <= 2 ? static_cast<char>(cp) : '?';
        i += len;
    }
    return out;
}

// ----------------------------------------------------------------- AiImage

AiImageModel::AiImageModel(std::shared_ptr<eimg::AiImage> image) : ref_(std::make_shared<AiDocumentRef>()) {
    // The ref takes its copy before the move below, which leaves the parameter null. As the ref
    // owns the image too, a section still held by a caller keeps the engine image alive after this
    // wrapper is gone.
    ref_->image = image;
    image_ = std::move(image);
}

// Starts from the engine's blank document, wrapped in an engine image, so a new image goes through
// the same constructor as a loaded one.
std::shared_ptr<AiImage> AiImage::ctor_000_AiImage() {
    return std::make_shared<AiImage>(
        std::make_shared<eimg::AiImage>(std::make_shared<eai::Document>(eai::Document::blank())));
}

// The overload numbers differ between the classes: 000 here is 001 in Image, and 001 here is 002
// there. Match them by parameter types, not by number.
void AiImage::call_000_Resize(int32_t new_width, int32_t new_height, ResizeType resize_type) {
    Image::call_001_Resize(new_width, new_height, resize_type);
}
void AiImage::call_001_Resize(int32_t new_width, int32_t new_height,
                              const std::shared_ptr<ImageResizeSettings>& settings) {
    Image::call_002_Resize(new_width, new_height, settings);
}
void AiImage::call_000_CacheData() {
    image().cache_data();
}
void AiImage::call_000_RotateFlip(RotateFlipType rotate_flip_type) {
    Image::call_000_RotateFlip(rotate_flip_type);
}
void AiImage::call_000_SetPalette(const std::shared_ptr<IColorPalette>& palette, bool update_colors) {
    Image::call_000_SetPalette(palette, update_colors);
}
// Null and disposed layers are refused before the document is touched. The engine layer behind the
// wrapper is what gets added, and the image is told afterwards, once the document holds it.
void AiImage::call_000_AddLayer(const std::shared_ptr<AiLayerSection>& layer) {
    if (!layer) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layer')");
    if (layer->is_disposed()) object_disposed(*layer);
    ref_->document().add_layer(layer->layer());
    ai().document_changed();
}
FileFormat AiImage::get_FileFormat() {
    return FileFormat::AI;
}
AiFormatVersion AiImage::get_Version() {
    // A plain cast, so the engine's version numbers must stay equal to the values of
    // AiFormatVersion.
    return static_cast<AiFormatVersion>(ref_->document().version);
}
// Makes a new wrapper on each call, as the section getters below do. Two headers are different
// objects, yet an edit through one is seen through the other, since both read by way of ref_.
std::shared_ptr<AiHeader> AiImage::get_Header() {
    return std::make_shared<AiHeader>(ref_);
}
std::shared_ptr<AiSetupSection> AiImage::get_SetupSection() {
    return std::make_shared<AiSetupSection>(ref_);
}
std::shared_ptr<AiFinalizeSection> AiImage::get_FinalizeSection() {
    return std::make_shared<AiFinalizeSection>(ref_);
}
std::shared_ptr<AiDataSection> AiImage::get_DataSection() {
    return std::make_shared<AiDataSection>(ref_);
}
// The array is a snapshot of the list: replacing its elements does not alter the document, and
// layers enter it through AddLayer. The wrappers do share the engine layers, so setting a property
// on one edits the document.
std::shared_ptr<Array<std::shared_ptr<AiLayerSection>>> AiImage::get_Layers() {
    std::vector<std::shared_ptr<AiLayerSection>> out;
    for (const auto& layer : ref_->document().layers) out.push_back(std::make_shared<AiLayerSection>(ref_, layer));
    return std::make_shared<Array<std::shared_ptr<AiLayerSection>>>(std::move(out));
}
// A document with no XMP bytes gives null, not an empty packet.
std::shared_ptr<xmp::XmpPacketWrapper> AiImage::get_XmpData() {
    const auto& bytes = ref_->document().xmp;
    return bytes.empty() ? nullptr : std::make_shared<xmp::XmpPacketWrapper>(bytes);
}
int32_t AiImage::get_ActivePageIndex() {
    return ai().active_page();
}
void AiImage::set_ActivePageIndex(int32_t v) {
    ai().set_active_page(v);
}
int32_t AiImage::get_PageCount() {
    return ref_->document().page_count;
}
bool AiImage::get_IsCached() {
    return image().is_cached();
}
int32_t AiImage::get_BitsPerPixel() {
    return image().bits_per_pixel();
}
int32_t AiImage::get_Width() {
    return image().width();
}
int32_t AiImage::get_Height() {
    return image().height();
}

// ---------------------------------------------------------------- AiHeader

String AiHeaderModel::text(const std::string eai::Header::*field) const {
    return ai_text_to_utf8(header().*field);
}
// Writes go through edit(), not header(). Null is stored as an empty string, so the two can no
// longer be told apart, and characters above 0xFF are stored as '?'.
void AiHeaderModel::set_text(std::string eai::Header::*field, const String& v) {
    edit().*field = v ? ai_text_from_utf8(*v) : std::string();
}

String AiHeader::get_Creator() {
    return text(&eai::Header::creator);
}
void AiHeader::set_Creator(const String& v) {
    set_text(&eai::Header::creator, v);
}
String AiHeader::get_Title() {
    return text(&eai::Header::title);
}
void AiHeader::set_Title(const String& v) {
    set_text(&eai::Header::title, v);
}
String AiHeader::get_CreationDate() {
    return text(&eai::Header::creation_date);
}
// The date is kept as plain text; nothing here parses it or checks its form.
void AiHeader::set_CreationDate(const String& v) {
    set_text(&eai::Header::creation_date, v);
}
String AiHeader::get_DocumentProcessColors() {
    return text(&eai::Header::document_process_colors);
}
void AiHeader::set_DocumentProcessColors(const String& v) {
    set_text(&eai::Header::document_process_colors, v);
}
String AiHeader::get_DocumentProcSets() {
    return text(&eai::Header::document_proc_sets);
}
void AiHeader::set_DocumentProcSets(const String& v) {
    set_text(&eai::Header::document_proc_sets, v);
}
// The header stores two corners while Rectangle holds a corner and a size. Stored 10, 20, 110, 220
// reads as x 10, y 20, width 100, height 200, and the setter adds them back. The y axis is not
// flipped in either direction.
Rectangle AiHeader::get_BoundingBox() {
    const auto& b = header().bounding_box;
    return Rectangle(engine::drawing::Rectangle(b[0], b[1], b[2] - b[0], b[3] - b[1]));
}
void AiHeader::set_BoundingBox(const Rectangle& v) {
    const auto& r = v.value;
    edit().bounding_box = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}
String AiHeader::get_ColorUsage() {
    return text(&eai::Header::color_usage);
}
void AiHeader::set_ColorUsage(const String& v) {
    set_text(&eai::Header::color_usage, v);
}
namespace {
// Subtracts in double and narrows to float last, so the size is rounded only once.
RectangleF box_rect(const std::array<double, 4>& b) {
    return RectangleF(engine::drawing::RectangleF(float(b[0]), float(b[1]), float(b[2] - b[0]), float(b[3] - b[1])));
}
std::array<double, 4> rect_box(const RectangleF& v) {
    const auto& r = v.value;
    // Widening x and y before the sum keeps the far corner from being rounded to float precision.
    return {r.x(), r.y(), double(r.x()) + r.width(), double(r.y()) + r.height()};
}
}  // namespace
RectangleF AiHeader::get_TemplateBox() {
    return box_rect(header().template_box);
}
void AiHeader::set_TemplateBox(const RectangleF& v) {
    edit().template_box = rect_box(v);
}
RectangleF AiHeader::get_TileBox() {
    return box_rect(header().tile_box);
}
void AiHeader::set_TileBox(const RectangleF& v) {
    edit().tile_box = rect_box(v);
}
String AiHeader::get_DocumentPreview() {
    return text(&eai::Header::document_preview);
}
void AiHeader::set_DocumentPreview(const String& v) {
    set_text(&eai::Header::document_preview, v);
}

// ---------------------------------------------------------------- sections

ObjectRef AiSection::call_000_GetData() {
    ref_->check(*this);
    return std::make_shared<BoxedString>(ai_text_to_utf8(text()));
}

ObjectRef AiDataSection::call_000_GetData() {
    return std::make_shared<BoxedString>(ai_text_to_utf8(text()));
}

// ----------------------------------------------------------------- layers

void AiLayerSectionModel::edited() {
    layer_->changed = true;
    ref_->image->document_changed();
}

void AiLayerSection::call_000_AddRasterImage(const std::shared_ptr<AiRasterImageSection>& raster_image) {
    if (!raster_image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rasterImage')");
    // The layer gets its own copy, so the caller's section stays bound to its old raster, and
    // adding it twice gives two separate rasters. To reach the added one, take it from
    // RasterImages.
    auto copy = std::make_shared<eai::PlacedRaster>(raster_image->raster());
    // Written anew from its values, in this layer.
    copy->text.clear();
    layer_->rasters.push_back(std::move(copy));
    edited();
}

// Expands to a getter and setter pair. The setter does not compare with the old value, so storing
// the same value again still marks the layer as edited.
#define VEMORA_AI_LAYER_FLAG(Name, field)     \
    bool AiLayerSection::get_##Name() {       \
        return layer_->field;                 \
    }                                         \
    void AiLayerSection::set_##Name(bool v) { \
        layer_->field = v;                    \
        edited();                             \
    }
#define VEMORA_AI_LAYER_INT(Name, field)         \
    int32_t AiLayerSection::get_##Name() {       \
        return layer_->field;                    \
    }                                            \
    void AiLayerSection::set_##Name(int32_t v) { \
        layer_->field = v;                       \
        edited();                                \
    }

// Each setter writes just the field named here; setting Red, for instance, leaves color_index as
// it was.
VEMORA_AI_LAYER_FLAG(IsTemplate, is_template)
VEMORA_AI_LAYER_FLAG(IsShown, shown)
VEMORA_AI_LAYER_FLAG(IsPrinted, printed)
VEMORA_AI_LAYER_FLAG(IsPreview, preview)
VEMORA_AI_LAYER_FLAG(IsImagesDimmed, dimmed)
VEMORA_AI_LAYER_FLAG(HasMultiLayerMasks, multi_layer_masks)
VEMORA_AI_LAYER_INT(DimValue, dim_value)
VEMORA_AI_LAYER_INT(ColorIndex, color_index)
// The colour number and the colour index are the one Lb operand.
VEMORA_AI_LAYER_INT(ColorNumber, color_index)
VEMORA_AI_LAYER_INT(Red, red)
VEMORA_AI_LAYER_INT(Green, green)
VEMORA_AI_LAYER_INT(Blue, blue)

#undef VEMORA_AI_LAYER_FLAG
#undef VEMORA_AI_LAYER_INT

// A layer that cannot be edited is one whose Lb "enabled" operand is off.
bool AiLayerSection::get_IsLocked() {
    return !layer_->enabled;
}
void AiLayerSection::set_IsLocked(bool v) {
    // The negation must stay matched with the one in the getter: locking stores enabled as false.
    layer_->enabled = !v;
    edited();
}
String AiLayerSection::get_Name() {
    return ai_text_to_utf8(layer_->name);
}
void AiLayerSection::set_Name(const String& v) {
    layer_->name = v ? ai_text_from_utf8(*v) : std::string();
    edited();
}
// Builds new wrappers around the layer's own rasters; as with Layers, changing the array itself
// does not change the layer.
std::shared_ptr<Array<std::shared_ptr<AiRasterImageSection>>> AiLayerSection::get_RasterImages() {
    std::vector<std::shared_ptr<AiRasterImageSection>> out;
    for (const auto& r : layer_->rasters) out.push_back(std::make_shared<AiRasterImageSection>(ref_, r));
    return std::make_shared<Array<std::shared_ptr<AiRasterImageSection>>>(std::move(out));
}

// ----------------------------------------------------------- raster images

String AiRasterImageSection::get_Name() {
    return ai_text_to_utf8(raster().name);
}
std::shared_ptr<Array<int32_t>> AiRasterImageSection::get_Pixels() {
    const auto& argb = raster().argb;
    // The pixels are copied, so writing to the array leaves the raster alone. Values are signed:
    // 0xFFFF0000 comes out as -65536.
    std::vector<int32_t> out(argb.begin(), argb.end());
    return std::make_shared<Array<int32_t>>(std::move(out));
}
double AiRasterImageSection::get_OffsetX() {
    return raster().offset_x();
}
double AiRasterImageSection::get_OffsetY() {
    return raster().offset_y();
}
double AiRasterImageSection::get_Width() {
    return raster().placed_width();
}
double AiRasterImageSection::get_Angle() {
    return raster().angle();
}
double AiRasterImageSection::get_LeftBottomShift() {
    return raster().left_bottom_shift();
}
double AiRasterImageSection::get_Height() {
    return raster().placed_height();
}
Rectangle AiRasterImageSection::get_ImageRectangle() {
    const auto& b = raster().bounds;
    // The clamp keeps the rounded value inside the 32-bit range, whose upper end is 2147483647.
    // Halves round away from zero.
    auto i = [](double v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, -2e9, 2e9))); };
    // The size is rounded from the exact difference, not from the rounded edges. Edges 0.4 and
    // 10.6 give x 0 and width 10, though 10.6 alone would round to 11.
    return Rectangle(engine::drawing::Rectangle(i(b[0]), i(b[1]), i(b[2] - b[0]), i(b[3] - b[1])));
}

}  // namespace vemora::interop::api::fileformats::ai
