// The pixel and raw-data members of RasterImage: thin calls of the
// engine's pixel access over the image's pixels. Every rectangle, point,
// line index, offset and count is checked by the engine against the real
// pixels before any of them is read or written.
#include "api/convert.hpp"
#include "api/image/engine_adapters.hpp"
#include "gen/interop/color/cmyk_color_model.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/pixel_data_format_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/image/raw_data_settings_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixel_access.hpp"
#include "vemora/engine/imaging/raw_data.hpp"
#include "vemora/interop/drawing.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vemora::interop::api {

namespace {

namespace ei = engine::imaging;
namespace ed = engine::drawing;
using EngineImage = engine::image::RasterImage;

// Members that only read bind the result as const; those that write take it as mutable and go
// through edit_pixels().
EngineImage& engine_of(RasterImage& image) {
    return image.raster();
}

// The owning form, needed where the raw state has to follow the image's lifetime through a
// weak_ptr. The static cast checks nothing: like raster(), it relies on a RasterImage holding an
// engine raster image.
std::shared_ptr<EngineImage> engine_ref(RasterImage& image) {
    return std::static_pointer_cast<EngineImage>(image.image_ref());
}

// The colour conversions of the image's pixels (its embedded profile).
std::shared_ptr<const ei::PixelColors> colors_of(const EngineImage& image) {
    // Looked up anew on each call from the profile the image holds at that moment, so no converter
    // has to be refreshed when the profile changes.
    return ei::PixelColors::for_profile(image.metadata().icc_profile);
}

// Never returns, so callers may use the pointer right after their test. The parameter names passed
// in are the public spellings, such as argb32Pixels, not the C++ ones.
[[noreturn]] void null_argument(const char* parameter) {
    throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
}

// Views the array's own storage without copying it. The span is good only while the array lives
// and keeps its size; the callers hold the array through their own parameter for the whole call.
template <class T>
std::span<const T> items_of(const std::shared_ptr<Array<T>>& array, const char* parameter) {
    if (!array) null_argument(parameter);
    return array->items;
}

// The raw-data state an image carries beside its pixels: the fallback
// index and the converters of its raw data settings. Kept per engine
// image, for as long as the image lives.
struct RawState {
    // Weak, so that this table does not keep an image alive. Once it has expired, the entry can be
    // dropped.
    std::weak_ptr<const EngineImage> image;
    std::int32_t fallback_index = 0;
    std::shared_ptr<IIndexedColorConverter> indexed_converter;
    std::shared_ptr<IColorConverter> custom_converter;
};

// Guards raw_states, which is reached only through with_raw_state.
std::mutex raw_states_mutex;
// Keyed by address, and an address can be used again after an image is freed. The weak_ptr in each
// entry tells a live image from a former one at the same place.
std::map<const EngineImage*, RawState> raw_states;

// Runs `f` on the image's state while holding the lock and hands back its result by value, never
// as a reference into the table. `f` must not reach with_raw_state again, directly or through a
// getter below, because the mutex is not recursive.
template <class F>
auto with_raw_state(const std::shared_ptr<EngineImage>& image, F&& f) {
    std::lock_guard lock(raw_states_mutex);
    // Each call first drops the entries of images that are gone, so the table does not grow with
    // every image ever opened. erase() already yields the next entry, which is why the iterator is
    // advanced only when nothing was erased.
    for (auto it = raw_states.begin(); it != raw_states.end();)
        it = it->second.image.expired() ? raw_states.erase(it) : std::next(it);
    // Creates an empty entry when there is none. An empty weak_ptr counts as expired, so the test
    // below recognises the new entry and ties it to this image. State left by an earlier image at
    // the same address was removed by the sweep above.
    RawState& state = raw_states[image.get()];
    if (state.image.expired()) {
        state = RawState{};
        state.image = image;
    }
    return f(state);
}

}  // namespace

// ------------------------------------------------------------- ARGB pixels

int32_t RasterImage::call_000_GetArgb32Pixel(int32_t x, int32_t y) {
    const EngineImage& image = engine_of(*this);
    return ei::get_argb32(image.pixels(), x, y, *colors_of(image));
}

Color RasterImage::call_000_GetPixel(int32_t x, int32_t y) {
    // Built on the packed read, so both forms give the same colour for a point.
    return Color(ed::Color::from_argb(call_000_GetArgb32Pixel(x, y)));
}

void RasterImage::call_000_SetArgb32Pixel(int32_t x, int32_t y, int32_t argb_32_color) {
    EngineImage& image = engine_of(*this);
    // Checked before edit_pixels(), which marks the image as changed.
    ei::check_point(image.pixels(), x, y);
    // The value is converted through the image's profile colours on the way in, as reads convert
    // it on the way out.
    ei::set_argb32(image.edit_pixels(), x, y, argb_32_color, *colors_of(image));
}

void RasterImage::call_000_SetPixel(int32_t x, int32_t y, const Color& color) {
    call_000_SetArgb32Pixel(x, y, color.value.to_argb());
}

std::shared_ptr<Array<int32_t>> RasterImage::call_000_ReadArgb32ScanLine(int32_t scan_line_index) {
    const EngineImage& image = engine_of(*this);
    return make_array<int32_t>(ei::read_argb32_scan_line(image.pixels(), scan_line_index, *colors_of(image)));
}

namespace {

// Keeps the order of the values. For example, -16776961 is 0xFF0000FF and becomes a Color with
// alpha 255 and blue 255.
std::shared_ptr<Array<Color>> colors_array(const std::vector<std::int32_t>& argb) {
    std::vector<Color> colors;
    colors.reserve(argb.size());
    for (std::int32_t v : argb) colors.emplace_back(ed::Color::from_argb(v));
    return std::make_shared<Array<Color>>(std::move(colors));
}

// The null test belongs here: callers put the result into a new array, so the check in the packed
// member they call next would never see the caller's null. The name passed in is that of the
// caller's own parameter.
std::vector<std::int32_t> argb_of(const std::shared_ptr<Array<Color>>& colors, const char* parameter) {
    if (!colors) null_argument(parameter);
    std::vector<std::int32_t> argb;
    argb.reserve(colors->items.size());
    for (const Color& c : colors->items) argb.push_back(c.value.to_argb());
    return argb;
}

}  // namespace

std::shared_ptr<Array<Color>> RasterImage::call_000_ReadScanLine(int32_t scan_line_index) {
    return colors_array(call_000_ReadArgb32ScanLine(scan_line_index)->items);
}

void RasterImage::call_000_WriteArgb32ScanLine(int32_t scan_line_index,
                                               const std::shared_ptr<Array<int32_t>>& argb_32_pixels) {
    EngineImage& image = engine_of(*this);
    // Null, line index and count are all tested before edit_pixels(), so a refused call leaves the
    // image unmarked. The count is held against the image's width, because a scan line is one
    // whole row.
    const auto pixels = items_of(argb_32_pixels, "argb32Pixels");
    ei::check_scan_line(image.pixels(), scan_line_index);
    ei::check_count(pixels.size(), static_cast<std::size_t>(image.width()), "argb32Pixels");
    ei::write_argb32_scan_line(image.edit_pixels(), scan_line_index, pixels, *colors_of(image));
}

void RasterImage::call_000_WriteScanLine(int32_t scan_line_index, const std::shared_ptr<Array<Color>>& pixels) {
    call_000_WriteArgb32ScanLine(scan_line_index, make_array<int32_t>(argb_of(pixels, "pixels")));
}

std::shared_ptr<Array<int32_t>> RasterImage::call_000_LoadArgb32Pixels(const Rectangle& rectangle) {
    const EngineImage& image = engine_of(*this);
    return make_array<int32_t>(ei::load_argb32(image.pixels(), rectangle.value, *colors_of(image)));
}

std::shared_ptr<Array<int64_t>> RasterImage::call_000_LoadArgb64Pixels(const Rectangle& rectangle) {
    const EngineImage& image = engine_of(*this);
    // Same path as the 32-bit load, with 64-bit values per pixel.
    return make_array<int64_t>(ei::load_argb64(image.pixels(), rectangle.value, *colors_of(image)));
}

std::shared_ptr<Array<Color>> RasterImage::call_000_LoadPixels(const Rectangle& rectangle) {
    return colors_array(call_000_LoadArgb32Pixels(rectangle)->items);
}

void RasterImage::call_000_SaveArgb32Pixels(const Rectangle& rectangle, const std::shared_ptr<Array<int32_t>>& pixels) {
    EngineImage& image = engine_of(*this);
    // The order matters: the array is tested for null, the rectangle is checked against the image,
    // and only then is the pixel count taken from that rectangle. A 10 by 4 rectangle stands for
    // 40 pixels. edit_pixels() comes last, so a refusal leaves the image unmarked.
    const auto items = items_of(pixels, "pixels");
    ei::check_rectangle(image.pixels(), rectangle.value);
    ei::check_count(items.size(), ei::pixel_count(rectangle.value), "pixels", true);
    ei::save_argb32(image.edit_pixels(), rectangle.value, items, *colors_of(image));
}

void RasterImage::call_000_SavePixels(const Rectangle& rectangle, const std::shared_ptr<Array<Color>>& pixels) {
    call_000_SaveArgb32Pixels(rectangle, make_array<int32_t>(argb_of(pixels, "pixels")));
}

// ------------------------------------------------------------ CMYK pixels

std::shared_ptr<Array<int32_t>> RasterImage::call_000_LoadCmyk32Pixels(const Rectangle& rectangle) {
    const EngineImage& image = engine_of(*this);
    return make_array<int32_t>(ei::load_cmyk32(image.pixels(), rectangle.value, *colors_of(image)));
}

std::shared_ptr<Array<CmykColor>> RasterImage::call_000_LoadCmykPixels(const Rectangle& rectangle) {
    std::vector<CmykColor> colors;
    const auto packed = call_000_LoadCmyk32Pixels(rectangle);
    colors.reserve(packed->items.size());
    // The mask removes the sign bits a right shift of a negative value brings in: 0xFF000000
    // shifted by 24 is -1, and masked it is 255. A value of 0x10203040 splits into 16, 32, 48 and
    // 64, from the top byte down.
    for (std::int32_t v : packed->items)
        colors.emplace_back(ed::CmykColor::from_params((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
    return std::make_shared<Array<CmykColor>>(std::move(colors));
}

void RasterImage::call_000_SaveCmyk32Pixels(const Rectangle& rectangle, const std::shared_ptr<Array<int32_t>>& pixels) {
    EngineImage& image = engine_of(*this);
    // Follows the same order of checks as the ARGB save, all of them ahead of edit_pixels().
    const auto items = items_of(pixels, "pixels");
    ei::check_rectangle(image.pixels(), rectangle.value);
    ei::check_count(items.size(), ei::pixel_count(rectangle.value), "pixels", true);
    ei::save_cmyk32(image.edit_pixels(), rectangle.value, items, *colors_of(image));
}

void RasterImage::call_000_SaveCmykPixels(const Rectangle& rectangle, const std::shared_ptr<Array<CmykColor>>& pixels) {
    // Tested before the size is read below. The packed member this ends in only sees the new
    // array, never the caller's null.
    if (!pixels) null_argument("pixels");
    std::vector<std::int32_t> packed;
    packed.reserve(pixels->items.size());
    // The cast keeps the 32 bits, so a packed value with its top bit set simply becomes negative.
    for (const CmykColor& c : pixels->items) packed.push_back(static_cast<std::int32_t>(c.value.to_value()));
    call_000_SaveCmyk32Pixels(rectangle, make_array<int32_t>(std::move(packed)));
}

// ------------------------------------------------------------- to_bitmap

ObjectRef RasterImage::call_000_ToBitmap() {
    const EngineImage& image = engine_of(*this);
    const ed::Rectangle all(0, 0, image.width(), image.height());
    // A copy of the image as it is now, which later edits do not reach.
    return make_drawing_bitmap(image.width(), image.height(), ei::load_argb32(image.pixels(), all, *colors_of(image)));
}

// ---------------------------------------------------------- partial loads

void RasterImage::call_000_LoadPartialArgb32Pixels(
    const Rectangle& rectangle, const std::shared_ptr<IPartialArgb32PixelLoader>& partial_pixel_loader) {
    const EngineImage& image = engine_of(*this);
    // Presents the caller's loader to the engine. The adapter is local, so the loader it gives out
    // is good only until this function returns.
    Argb32LoaderAdapter loader(partial_pixel_loader);
    ei::load_partial_argb32(image.pixels(), rectangle.value, *colors_of(image), loader.get());
}

void RasterImage::call_000_LoadPartialPixels(const Rectangle& desired_rectangle,
                                             const std::shared_ptr<IPartialPixelLoader>& pixel_loader) {
    const EngineImage& image = engine_of(*this);
    // The same engine load as the packed form; only the adapter between the engine and the
    // caller's loader differs.
    ColorLoaderAdapter loader(pixel_loader);
    ei::load_partial_argb32(image.pixels(), desired_rectangle.value, *colors_of(image), loader.get());
}

void RasterImage::call_000_GetDefaultPixels(const Rectangle& rectangle,
                                            const std::shared_ptr<IPartialArgb32PixelLoader>& partial_pixel_loader) {
    // The image itself is not consulted: default pixels depend on the rectangle alone, so it is
    // not held against the image's size here.
    Argb32LoaderAdapter loader(partial_pixel_loader);
    ei::load_default_argb32(rectangle.value, loader.get());
}

std::shared_ptr<Array<int32_t>> RasterImage::call_000_GetDefaultArgb32Pixels(const Rectangle& rectangle) {
    // Returns the default pixels in one array, where the member above delivers them to a loader.
    return make_array<int32_t>(ei::default_argb32(rectangle.value));
}

// --------------------------------------------------------------- raw data

std::shared_ptr<RawDataSettings> RasterImage::get_RawDataSettings() {
    // Builds a new settings object on each call from two sources: the layout comes from the
    // pixels, the fallback index and converters from the raw state. Assigning another converter to
    // the result does not change the image; that takes the setters below.
    const auto image = engine_ref(*this);
    // Read before the lock is taken, since only the fields that live in the raw state need it.
    ei::RawDataSettings settings = ei::raw_settings_of(image->pixels());
    auto model = with_raw_state(image, [&](RawState& state) {
        settings.fallback_index = state.fallback_index;
        settings.custom_color_converter = engine_converter_of(state.custom_converter);
        // The engine's settings are moved in only after they are complete. The model also keeps
        // the caller's own converter objects, because the engine's copy holds just the adapted
        // form.
        auto m = std::make_shared<RawDataSettings>(std::move(settings));
        m->indexed_converter = state.indexed_converter;
        m->custom_converter = state.custom_converter;
        return m;
    });
    return model;
}

std::shared_ptr<PixelDataFormat> RasterImage::get_RawDataFormat() {
    // Derived from the current pixel format, so it needs neither the raw state nor its lock.
    return std::make_shared<PixelDataFormat>(ei::raw_format_of(raster().pixel_format()));
}

int32_t RasterImage::get_RawLineSize() {
    // The size of one line as wide as the image, in the image's own raw format.
    return static_cast<int32_t>(ei::raw_line_bytes(*ei::raw_format_of(raster().pixel_format()), raster().width()));
}

// The pixels are always at hand in the image's own raw format.
bool RasterImage::get_IsRawDataAvailable() {
    return true;
}

int32_t RasterImage::get_RawFallbackIndex() {
    return with_raw_state(engine_ref(*this), [](RawState& s) { return s.fallback_index; });
}
void RasterImage::set_RawFallbackIndex(int32_t v) {
    // Held against the engine image and not in this object, so another RasterImage over the same
    // engine image sees the same value.
    with_raw_state(engine_ref(*this), [&](RawState& s) { s.fallback_index = v; });
}

std::shared_ptr<IIndexedColorConverter> RasterImage::get_RawIndexedColorConverter() {
    return with_raw_state(engine_ref(*this), [](RawState& s) { return s.indexed_converter; });
}
void RasterImage::set_RawIndexedColorConverter(const std::shared_ptr<IIndexedColorConverter>& v) {
    with_raw_state(engine_ref(*this), [&](RawState& s) { s.indexed_converter = v; });
}

std::shared_ptr<IColorConverter> RasterImage::get_RawCustomColorConverter() {
    return with_raw_state(engine_ref(*this), [](RawState& s) { return s.custom_converter; });
}
void RasterImage::set_RawCustomColorConverter(const std::shared_ptr<IColorConverter>& v) {
    // Takes effect for settings built afterwards. A RawDataSettings object obtained earlier keeps
    // the converter it was made with.
    with_raw_state(engine_ref(*this), [&](RawState& s) { s.custom_converter = v; });
}

void RasterImage::call_000_LoadRawData(const Rectangle& rectangle,
                                       const std::shared_ptr<RawDataSettings>& raw_data_settings,
                                       const std::shared_ptr<IPartialRawDataLoader>& raw_data_loader) {
    const EngineImage& image = engine_of(*this);
    // Delivers to the caller's loader through a local adapter, as the pixel loads do. The layout
    // is that of the settings passed in, not the one get_RawDataSettings would report.
    RawLoaderAdapter loader(raw_data_loader);
    ei::load_partial_raw(image.pixels(), rectangle.value, engine_settings(raw_data_settings), *colors_of(image),
                         loader.get());
}

void RasterImage::call_000_GetDefaultRawData(const Rectangle& rectangle,
                                             const std::shared_ptr<IPartialRawDataLoader>& partial_raw_data_loader,
                                             const std::shared_ptr<RawDataSettings>& raw_data_settings) {
    // The loader comes before the settings in this signature, the reverse of call_000_LoadRawData.
    RawLoaderAdapter loader(partial_raw_data_loader);
    ei::load_default_raw(rectangle.value, engine_settings(raw_data_settings), loader.get());
}

ByteArray RasterImage::call_001_GetDefaultRawData(const Rectangle& rectangle,
                                                  const std::shared_ptr<RawDataSettings>& raw_data_settings) {
    return ei::default_raw(rectangle.value, engine_settings(raw_data_settings));
}

void RasterImage::call_000_SaveRawData(const Bytes& data, int32_t data_offset, const Rectangle& rectangle,
                                       const std::shared_ptr<RawDataSettings>& raw_data_settings) {
    // Null and empty differ: a null buffer is refused by name here, while an empty one goes on to
    // check_raw_save with zero bytes.
    if (data.is_null()) null_argument("data");
    EngineImage& image = engine_of(*this);
    const auto& settings = engine_settings(raw_data_settings);
    // A view of the caller's memory without a copy; it is used only within this call.
    const std::span<const std::uint8_t> bytes(data.data, static_cast<std::size_t>(data.length));
    // Everything is checked on the current pixels first, so a refused call
    // leaves the image unchanged and unmarked.
    ei::check_raw_save(image.pixels(), bytes, data_offset, rectangle.value, settings);
    ei::save_raw(image.edit_pixels(), bytes, data_offset, rectangle.value, settings, *colors_of(image));
}

void RasterImage::call_001_LoadRawData(const Rectangle& rectangle, const Rectangle& dest_image_bounds,
                                       const std::shared_ptr<RawDataSettings>& raw_data_settings,
                                       const std::shared_ptr<IPartialRawDataLoader>& raw_data_loader) {
    // Only the part that the destination image can hold is delivered, in
    // the same coordinates, so a loader writing into that image is never
    // handed a pixel outside it.
    const EngineImage& image = engine_of(*this);
    const auto& settings = engine_settings(raw_data_settings);
    // The rectangle and the loader are checked before the two areas are intersected, so a wrong
    // argument is refused even when nothing would be delivered.
    ei::check_rectangle(image.pixels(), rectangle.value);
    RawLoaderAdapter loader(raw_data_loader);
    if (!loader.get()) null_argument("rawDataLoader");
    // A rectangle at 0,0 of 100 by 100 and bounds at 50,0 of 100 by 40 leave the part at 50,0 of
    // 50 by 40. Its coordinates are those of the source, not counted from the part's corner.
    const ed::Rectangle part = ed::Rectangle::intersect(rectangle.value, dest_image_bounds.value);
    // Areas that do not meet are no error: the loader is simply not called.
    if (part.width() <= 0 || part.height() <= 0) return;
    ei::load_partial_raw(image.pixels(), part, settings, *colors_of(image), loader.get());
}

// ------------------------------------------- the image as a partial loader

namespace {

// The part's pixels run row after row over its rectangle, from its
// top-left corner to the one just past its bottom-right.
void check_part_corners(const ed::Rectangle& part, const Point& start, const Point& end) {
    // For a part at 10,20 that is 30 wide and 5 high, start must be 10,20 and end 40,25.
    if (start.value != part.location() || end.value != ed::Point(part.right(), part.bottom()))
        throw engine::ArgumentException(
            "The start and end points must be the corners of the part's rectangle. (Parameter 'start')");
}

}  // namespace

void RasterImageModel::call_000_Process(const Rectangle& pixels_rectangle,
                                        const std::shared_ptr<Array<int32_t>>& pixels, const Point& start,
                                        const Point& end) {
    // Checked before anything is written, so mismatched corners leave the image as it was.
    check_part_corners(pixels_rectangle.value, start, end);
    // The save members are defined in RasterImage, which derives from this class. The cast checks
    // nothing and relies on each RasterImageModel being part of a RasterImage.
    static_cast<RasterImage&>(*this).call_000_SaveArgb32Pixels(pixels_rectangle, pixels);
}

void RasterImageModel::call_000_Process(const Rectangle& pixels_rectangle, const std::shared_ptr<Array<Color>>& pixels,
                                        const Point& start, const Point& end) {
    check_part_corners(pixels_rectangle.value, start, end);
    static_cast<RasterImage&>(*this).call_000_SavePixels(pixels_rectangle, pixels);
}

void RasterImageModel::call_000_Process64(const Rectangle& pixels_rectangle,
                                          const std::shared_ptr<Array<int64_t>>& pixels, const Point& start,
                                          const Point& end) {
    check_part_corners(pixels_rectangle.value, start, end);
    // Writes the pixels itself instead of calling a save member, and so repeats the checks of
    // call_000_SaveArgb32Pixels in the same order ahead of edit_pixels().
    const auto items = items_of(pixels, "pixels");
    EngineImage& image = raster();
    ei::check_rectangle(image.pixels(), pixels_rectangle.value);
    ei::check_count(items.size(), ei::pixel_count(pixels_rectangle.value), "pixels", true);
    ei::save_argb64(image.edit_pixels(), pixels_rectangle.value, items, *colors_of(image));
}

void RasterImageModel::call_000_Process(const Rectangle& rectangle, const Bytes& data, const Point& start,
                                        const Point& end) {
    check_part_corners(rectangle.value, start, end);
    auto& self = static_cast<RasterImage&>(*this);
    // The bytes are read from their start, in the settings the image has at this moment. Those
    // must already be in place when the parts arrive, since `data` does not describe its own
    // layout.
    self.call_000_SaveRawData(data, 0, rectangle, self.get_RawDataSettings());
}

// ------------------------------------------ the image as a colour converter

namespace {

[[noreturn]] void out_of_range(const char* message, const char* parameter) {
    throw engine::ArgumentOutOfRangeException(std::string(message) + " (Parameter '" + parameter + "')");
}

// The run of `bytes` bytes that starts bit_start bits into data[offset],
// moved to whole bytes.
std::vector<std::uint8_t> aligned_run(const Bytes& data, std::int32_t offset, std::int32_t bit_start,
                                      std::size_t bytes) {
    // Trusts its arguments: call_000_Convert has already checked the offset, the bit start and the
    // length.
    const std::uint8_t* p = data.data + offset;
    if (bit_start == 0) return std::vector<std::uint8_t>(p, p + bytes);
    const std::size_t available = static_cast<std::size_t>(data.length - offset);
    std::vector<std::uint8_t> out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        // For call_000_Convert a following byte is there, since its length check counts bit_start
        // as well. The zero keeps the read inside the data if the run ends with the buffer.
        const unsigned next = i + 1 < available ? p[i + 1] : 0u;
        // Takes the low bits of one byte and the high bits of the next. With bit_start 3, the
        // bytes 0xB3 and 0x40 give 0x98 from the first and 0x02 from the second, together 0x9A.
        out[i] = static_cast<std::uint8_t>((p[i] << bit_start) | (next >> (8 - bit_start)));
    }
    return out;
}

}  // namespace

// Writes the samples into a temporary raster in this image's pixel format and reads them back in
// the destination format. The image lends its format and profile, and its own pixels stay
// untouched. Detail that its pixel format cannot hold is lost on the way, even if both outer
// formats could carry it.
int32_t RasterImageModel::call_000_Convert(const std::shared_ptr<PixelDataFormat>& source_format, const Bytes& data,
                                           int32_t offset, int32_t bit_start, int32_t samples_count,
                                           int32_t lines_count, const std::shared_ptr<PixelDataFormat>& dest_format,
                                           const Buffer& output_data, int32_t output_offset) {
    if (!source_format) null_argument("sourceFormat");
    if (!dest_format) null_argument("destFormat");
    if (data.is_null()) null_argument("data");
    if (output_data.is_null()) null_argument("outputData");
    // An offset equal to the length passes, since it is a valid place for an empty run. If samples
    // are wanted, the length check below refuses it.
    if (offset < 0 || offset > data.length) out_of_range("The offset lies outside the data.", "offset");
    if (bit_start < 0 || bit_start > 7) out_of_range("The bit start must be 0 to 7.", "bitStart");
    if (samples_count < 0) out_of_range("The count must not be negative.", "samplesCount");
    if (lines_count < 0) out_of_range("The count must not be negative.", "linesCount");
    if (output_offset < 0 || output_offset > output_data.length)
        out_of_range("The offset lies outside the output data.", "outputOffset");
    // Stands after the argument checks, so a wrong offset or format is refused even when there is
    // nothing to convert.
    if (samples_count == 0 || lines_count == 0) return 0;

    // Only the pixel formats are set. The image's fallback index and converters take no part in
    // this conversion.
    ei::RawDataSettings from, to;
    from.pixel_data_format = source_format->object;
    to.pixel_data_format = dest_format->object;
    // Lines are rounded up to whole bytes one by one, not as a whole: three lines of ten 1-bit
    // samples take 2 bytes each, so 6, though 30 bits would fit in 4.
    const std::size_t in_bytes =
        ei::raw_line_bytes(*from.pixel_data_format, samples_count) * static_cast<std::size_t>(lines_count);
    // Counted in bits so that bit_start enters the sum. A run of 6 bytes that starts 3 bits in
    // needs 51 bits: 6 bytes hold 48 and are refused, 7 hold 56 and are enough.
    const std::size_t held_bits = static_cast<std::size_t>(data.length - offset) * 8;
    if (in_bytes * 8 + static_cast<std::size_t>(bit_start) > held_bits)
        throw engine::ArgumentException("The data does not hold every sample. (Parameter 'data')");
    // The room is checked before any conversion, so output that is too short is left unwritten.
    const std::size_t out_bytes =
        ei::raw_line_bytes(*to.pixel_data_format, samples_count) * static_cast<std::size_t>(lines_count);
    if (out_bytes > static_cast<std::size_t>(output_data.length - output_offset))
        throw engine::ArgumentException("The output data cannot hold every sample. (Parameter 'outputData')");
    if (out_bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw engine::OverflowException("The output is too long for a .NET array.");

    const EngineImage& image = raster();
    const auto colors = colors_of(image);
    const ed::Rectangle all(0, 0, samples_count, lines_count);
    // One pixel per sample and one row per line, separate from the image's own raster.
    engine::Raster samples(samples_count, lines_count, image.pixel_format());
    // aligned_run has already applied the offset and the bit start, so the raw save reads from
    // byte 0.
    ei::save_raw(samples, aligned_run(data, offset, bit_start, in_bytes), 0, all, from, *colors);
    const std::vector<std::uint8_t> converted = ei::load_raw(samples, all, to, *colors);
    // The output is written only after the whole conversion has succeeded, so a failure in between
    // leaves it alone. Since the input was copied first, the two buffers may even overlap.
    std::copy(converted.begin(), converted.end(), output_data.data + output_offset);
    return static_cast<int32_t>(converted.size());
}

// The load options tell how the source was opened; the parts' layout is
// this image's raw data settings all the same.
void RasterImageModel::call_001_Process(const Rectangle& rectangle, const Bytes& data, const Point& start,
                                        const Point& end, const std::shared_ptr<LoadOptions>&) {
    // The Bytes argument selects the raw form of call_000_Process, which brings the corner check
    // and the image's own raw settings with it.
    call_000_Process(rectangle, data, start, end);
}

}  // namespace vemora::interop::api
