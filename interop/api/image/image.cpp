/*
 * Carries out an image object's calls on the engine image behind it: loading, creating, resizing,
 * palettes, properties and saving without options. Engine images go back to callers through
 * ImageModel::of, which asks the registered makers before it falls back on the raster and vector
 * classes. Palettes and options go the other way and are turned into engine values first. Loads,
 * saves and caching hold a cancellation scope while they run, and saves commit the edits of
 * handed-out views before the engine writes. The maker list is shared by all images and guarded by
 * a mutex.
 */
#include "gen/interop/image/image_model.hpp"

#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/image/file_format_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/image/load_options_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/image/resize_type_model.hpp"
#include "gen/interop/image/rotate_flip_type_model.hpp"
#include "gen/interop/image/vector_image_model.hpp"

#include <cmath>
#include <mutex>
#include <vector>

namespace vemora::interop::api {

namespace eimg = engine::image;

namespace {

// A stream argument the engine keeps as the image's container.
const StreamRef& loadable(const StreamRef& stream) {
    // Called for its check alone: the load takes the StreamRef itself, so the result is dropped
    // and the caller's own reference returned.
    required_stream(stream);
    return stream;
}

// A function-local static is built at the first call, so a maker registered during static
// initialisation finds a constructed list. Hold makers_mutex() while using it.
std::vector<ImageModel::Maker>& makers() {
    static std::vector<ImageModel::Maker> list;
    return list;
}

std::mutex& makers_mutex() {
    static std::mutex m;
    return m;
}

// new_other = other * new_one / one, rounded to the nearest pixel.
std::int32_t proportional(std::int32_t other, std::int32_t one, std::int32_t new_one, const char* name) {
    // `one` is the divisor below, so zero is refused along with negative sizes; `new_one` is not
    // checked here.
    if (one <= 0) throw engine::ArgumentOutOfRangeException(std::string("The ") + name + " must be positive.");
    // The product is formed in double, where it cannot overflow 32 bits. For an image of 1920 x
    // 1080 and a new width of 800 the height is 1080 * 800 / 1920 = 450. Halves round away from
    // zero: 7.5 gives 8.
    double v = std::round(static_cast<double>(other) * new_one / one);
    // Tested before the cast, since converting a double outside the target's range is undefined. A
    // result of 0 passes.
    if (v > INT32_MAX || v < INT32_MIN) throw engine::OverflowException("The proportional size is out of range.");
    return static_cast<std::int32_t>(v);
}

// The part of `rectangle` within width x height; all of it for an empty
// rectangle.
engine::drawing::Rectangle fitting(const engine::drawing::Rectangle& r, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) throw engine::ArgumentOutOfRangeException("The width and height must be positive.");
    // One zero side is enough to count as empty, wherever the rectangle lies. A negative side is
    // not empty and ends in the exception below.
    if (r.width() == 0 || r.height() == 0) return {0, 0, width, height};
    std::int64_t left = std::max<std::int64_t>(r.x(), 0), top = std::max<std::int64_t>(r.y(), 0);
    // The sum is taken in 64 bits because x + width can exceed 32. For (-10, 20, 50, 100) in 100 x
    // 80 the edges are left 0, top 20, right 40 and bottom 80, so the result is (0, 20, 40, 60).
    std::int64_t right = std::min<std::int64_t>(std::int64_t(r.x()) + r.width(), width);
    std::int64_t bottom = std::min<std::int64_t>(std::int64_t(r.y()) + r.height(), height);
    // A rectangle that only touches an edge is outside too: with x = 100 in a width of 100, left
    // and right are both 100.
    if (right <= left || bottom <= top)
        throw engine::ArgumentOutOfRangeException("The rectangle lies outside the image.");
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
            static_cast<std::int32_t>(bottom - top)};
}

}  // namespace

std::shared_ptr<engine::drawing::IColorPalette> engine_palette_ref(const std::shared_ptr<IColorPalette>& palette) {
    if (!palette) return nullptr;
    // ColorPalette is the palette class modelled so far.
    auto* own = dynamic_cast<ColorPalette*>(palette.get());
    // A caller's own implementation of IColorPalette is refused here rather than converted.
    if (!own) throw engine::NotImplementedException("not implemented: palettes other than ColorPalette as arguments");
    return own->object;
}

// ------------------------------------------------------------ ImageModel

std::shared_ptr<Image> ImageModel::of(std::shared_ptr<eimg::Image> image) {
    if (!image) return nullptr;
    {
        // The lock is held while the makers run and std::mutex is not recursive, so a maker must
        // not call ImageModel::of or add_maker itself.
        std::lock_guard<std::mutex> lock(makers_mutex());
        for (auto it = makers().rbegin(); it != makers().rend(); ++it)
            if (auto made = (*it)(image)) return made;
    }
    // Reached when every maker answered null. A new model is made each time, so two calls for one
    // engine image give two models that share it, each with its own interrupt monitor and
    // container.
    if (auto raster = std::dynamic_pointer_cast<eimg::RasterImage>(image))
        return std::make_shared<RasterImage>(std::move(raster));
    if (auto vector = std::dynamic_pointer_cast<eimg::VectorImage>(image))
        return std::make_shared<VectorImage>(std::move(vector));
    throw engine::NotSupportedException("The engine made an image of a class without a model.");
}

// Nothing is checked for repeats: a maker added twice is asked twice.
void ImageModel::add_maker(Maker maker) {
    std::lock_guard<std::mutex> lock(makers_mutex());
    makers().push_back(std::move(maker));
}

void ImageModel::save_data() {
    // The scope has to be a named local: a temporary would end at the semicolon and leave the save
    // without it. It also covers the commit, which must precede the save or the views' edits would
    // be missing from the output.
    auto scope = interruption();
    commit_views();
    image().save();
}
void ImageModel::save_data(engine::Stream& stream) {
    auto scope = interruption();
    commit_views();
    image().save(stream);
}
void ImageModel::save_data(const std::string& path, bool over_write) {
    auto scope = interruption();
    commit_views();
    image().save(path, over_write);
}
void ImageModel::cache_all() {
    // Caching writes no output, so no views are committed here.
    auto scope = interruption();
    image().cache_data();
}
bool ImageModel::all_cached() const {
    return image().is_cached();
}

std::shared_ptr<StreamContainer> ImageModel::data_container() {
    // Made at the first request and kept, so later calls hand out the same object. An image
    // without a container answers null and is asked again next time. After release() the kept one
    // is gone and image() refuses the call.
    if (!container_ && image().container())
        container_ = StreamContainerModel::of(std::make_shared<engine::StreamContainer>(image().container(), false));
    return container_;
}

eimg::LoadOptions engine_load_options(const std::shared_ptr<LoadOptions>& options) {
    if (!options) return {};
    // Returned by value, so the load works on its own copy of the options.
    return *options->object;
}

eimg::SaveOptions engine_save_options(const std::shared_ptr<ImageOptionsBase>& options, const char* parameter) {
    if (!options)
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
    return options->live_save_options();
}

// ------------------------------------------------------- static members

bool Image::call_000_CanLoad(const String& file_path) {
    return eimg::can_load(required_path(file_path));
}
bool Image::call_001_CanLoad(const String& file_path, const std::shared_ptr<LoadOptions>& load_options) {
    (void)engine_load_options(load_options);
    return eimg::can_load(required_path(file_path));
}
bool Image::call_002_CanLoad(const StreamRef& stream) {
    return eimg::can_load(required_stream(stream));
}
bool Image::call_003_CanLoad(const StreamRef& stream, const std::shared_ptr<LoadOptions>& load_options) {
    (void)engine_load_options(load_options);
    return eimg::can_load(required_stream(stream));
}

FileFormat Image::call_000_GetFileFormat(const String& file_path) {
    engine::FileStream file(required_path(file_path), engine::FileMode::Read);
    // The cast carries the number over unchanged, so the engine's formats and the interop
    // FileFormat must keep the same values.
    return static_cast<FileFormat>(eimg::detect(file));
}
FileFormat Image::call_001_GetFileFormat(const StreamRef& stream) {
    return static_cast<FileFormat>(eimg::detect(required_stream(stream)));
}

Rectangle Image::call_000_GetFittingRectangle(const Rectangle& rectangle, int32_t width, int32_t height) {
    return Rectangle(fitting(rectangle.value, width, height));
}
Rectangle Image::call_001_GetFittingRectangle(const Rectangle& rectangle, const std::shared_ptr<Array<int32_t>>& pixels,
                                              int32_t width, int32_t height) {
    // A null array is reported before the rectangle is examined.
    if (!pixels) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'pixels')");
    engine::drawing::Rectangle r = fitting(rectangle.value, width, height);
    // The array is measured against the fitted rectangle, not the requested one: (-10, 20, 50,
    // 100) in 100 x 80 needs 40 * 60 = 2400 pixels, not 5000. A larger array is accepted. The
    // product is 64-bit because two 32-bit sides can overflow.
    if (static_cast<std::int64_t>(pixels->items.size()) < std::int64_t(r.width()) * r.height())
        throw engine::ArgumentException("The pixels array is smaller than the fitting rectangle.");
    return Rectangle(r);
}

// A load has no image yet: it answers to the calling thread's monitor.
std::shared_ptr<Image> Image::call_000_Load(const String& file_path, const std::shared_ptr<LoadOptions>& load_options) {
    // Lives until the function returns, so it covers both the engine's decoding and the making of
    // the model.
    engine::CancellationScope scope(multithreading::cancellation_of(nullptr));
    return ImageModel::of(eimg::load(required_path(file_path), engine_load_options(load_options)));
}
std::shared_ptr<Image> Image::call_001_Load(const String& file_path) {
    // Null options become the engine's defaults in engine_load_options.
    return call_000_Load(file_path, nullptr);
}
std::shared_ptr<Image> Image::call_002_Load(const StreamRef& stream, const std::shared_ptr<LoadOptions>& load_options) {
    engine::CancellationScope scope(multithreading::cancellation_of(nullptr));
    return ImageModel::of(eimg::load(loadable(stream), engine_load_options(load_options)));
}
std::shared_ptr<Image> Image::call_003_Load(const StreamRef& stream) {
    return call_002_Load(stream, nullptr);
}

int32_t Image::call_000_GetProportionalWidth(int32_t width, int32_t height, int32_t new_height) {
    // The height is the divisor, hence the name passed for the message: 1920 x 1080 at a new
    // height of 540 gives 1920 * 540 / 1080 = 960.
    return proportional(width, height, new_height, "height");
}
int32_t Image::call_000_GetProportionalHeight(int32_t width, int32_t height, int32_t new_width) {
    return proportional(height, width, new_width, "width");
}

// ----------------------------------------------------- instance members

void Image::call_000_Resize(int32_t new_width, int32_t new_height) {
    image().resize(new_width, new_height, engine::imaging::ResizeType::NearestNeighbourResample);
}
void Image::call_001_Resize(int32_t new_width, int32_t new_height, ResizeType resize_type) {
    image().resize(new_width, new_height, static_cast<engine::imaging::ResizeType>(resize_type));
}
void Image::call_000_ResizeWidthProportionally(int32_t new_width) {
    call_001_ResizeWidthProportionally(new_width, ResizeType::NEAREST_NEIGHBOUR_RESAMPLE);
}
void Image::call_001_ResizeWidthProportionally(int32_t new_width, ResizeType resize_type) {
    eimg::Image& im = image();
    const std::int32_t new_height = proportional(im.height(), im.width(), new_width, "width");
    // Checked before the resize, so a refused size leaves the image as it was. The derived height
    // can round to 0: 3 rows, scaled from a width of 1000 to 100, give 0.3. The name is that of
    // the argument the caller passed, not of the derived side.
    engine::check_image_size(new_width, new_height, "newWidth");
    im.resize(new_width, new_height, static_cast<engine::imaging::ResizeType>(resize_type));
}
void Image::call_000_ResizeHeightProportionally(int32_t new_height) {
    call_001_ResizeHeightProportionally(new_height, ResizeType::NEAREST_NEIGHBOUR_RESAMPLE);
}
void Image::call_001_ResizeHeightProportionally(int32_t new_height, ResizeType resize_type) {
    eimg::Image& im = image();
    // Here the height leads and the width follows: 640 x 480 at a new height of 120 gives a width
    // of 160.
    const std::int32_t new_width = proportional(im.width(), im.height(), new_height, "height");
    engine::check_image_size(new_width, new_height, "newHeight");
    im.resize(new_width, new_height, static_cast<engine::imaging::ResizeType>(resize_type));
}

void Image::call_000_Save() {
    auto scope = interruption();
    commit_views();
    image().save();
}
std::shared_ptr<Image> Image::call_000_Create(const std::shared_ptr<ImageOptionsBase>& image_options, int32_t width,
                                              int32_t height) {
    // Null options throw before the engine is asked to create anything.
    return ImageModel::of(eimg::create(engine_save_options(image_options, "imageOptions"), width, height));
}

void Image::call_000_RotateFlip(RotateFlipType rotate_flip_type) {
    auto v = static_cast<std::int32_t>(rotate_flip_type);
    // Tested as a number before the cast, so the engine receives only 0 to 15. The value is passed
    // on unchanged, so both enumerations must number their members alike.
    if (v < 0 || v > 15) throw engine::ArgumentOutOfRangeException("Unknown rotate-flip type.");
    image().rotate_flip(static_cast<engine::imaging::RotateFlipType>(v));
}

void Image::call_000_SetPalette(const std::shared_ptr<IColorPalette>& palette, bool update_colors) {
    // A null palette is passed on to the engine as null.
    image().set_palette(engine_palette_ref(palette), update_colors);
}

// ------------------------------------------------------------ properties

int32_t Image::get_BitsPerPixel() {
    return image().bits_per_pixel();
}
Rectangle Image::get_Bounds() {
    return Rectangle(image().bounds());
}
int32_t Image::get_Height() {
    return image().height();
}
int32_t Image::get_Width() {
    return image().width();
}
std::shared_ptr<Image> Image::get_Container() {
    // The image that holds this one, not the container of its stream, which data_container()
    // answers.
    return containing_image();
}
Size Image::get_Size() {
    return Size(image().size());
}
std::shared_ptr<IColorPalette> Image::get_Palette() {
    const auto& p = image().palette();
    return p ? ColorPaletteModel::of(p) : nullptr;
}
void Image::set_Palette(const std::shared_ptr<IColorPalette>& v) {
    // The same as SetPalette with update_colors false.
    image().set_palette(engine_palette_ref(v), false);
}
bool Image::get_UsePalette() {
    return image().use_palette();
}
std::shared_ptr<multithreading::InterruptMonitor> Image::get_InterruptMonitor() {
    // Null when none was set, even though long operations then answer to the calling thread's
    // monitor.
    return interrupt_monitor_;
}
void Image::set_InterruptMonitor(const std::shared_ptr<multithreading::InterruptMonitor>& v) {
    // interruption() reads the monitor when it makes a scope, so set it before the operation
    // starts.
    interrupt_monitor_ = v;
}
int32_t Image::get_BufferSizeHint() {
    return image().buffer_size_hint();
}
void Image::set_BufferSizeHint(int32_t v) {
    image().set_buffer_size_hint(v);
}
bool Image::get_AutoAdjustPalette() {
    return image().auto_adjust_palette();
}
void Image::set_AutoAdjustPalette(bool v) {
    image().set_auto_adjust_palette(v);
}
bool Image::get_HasBackgroundColor() {
    return image().has_background_color();
}
void Image::set_HasBackgroundColor(bool v) {
    image().set_has_background_color(v);
}
FileFormat Image::get_FileFormat() {
    return static_cast<FileFormat>(image().file_format());
}
Color Image::get_BackgroundColor() {
    return Color(image().background_color());
}
void Image::set_BackgroundColor(const Color& v) {
    image().set_background_color(v.value);
}

}  // namespace vemora::interop::api
