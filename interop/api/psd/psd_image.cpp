// PsdImage over the engine's document image. Header fields are read from
// and written to the document itself; what a save without options writes
// with follows them (header_changed). The raster operations reach the
// whole document through the engine's image operations, which edit every
// layer, mask and the merged image of a document (image/transform.hpp).
// Members of layers are not modelled yet and raise.
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"

#include "api/color/palette.hpp"
#include "api/layerresources/layer_container_resources.hpp"
#include "api/resources/typed_resource.hpp"
#include "gen/interop/color/dithering_method_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/color/pixel_data_format_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/file_format_model.hpp"
#include "gen/interop/image/image_resize_settings_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/image/resize_type_model.hpp"
#include "gen/interop/imageoptions/imageoptions/psd_options_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resource_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/shape_layer_model.hpp"
#include "gen/interop/psd/fileformats/psd/color_modes_model.hpp"
#include "gen/interop/psd/fileformats/psd/compression_method_model.hpp"
#include "gen/interop/psd/fileformats/psd/resource_block_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/image/transform.hpp"

#include <algorithm>

namespace vemora::interop::api::fileformats::psd {

namespace eimg = engine::image;
namespace epsd = engine::psd;

namespace {

// Images of the engine's document class are modelled as documents.
const bool kPsdMaker = [] {
    ImageModel::add_maker([](const std::shared_ptr<eimg::Image>& image) -> std::shared_ptr<Image> {
        auto psd = std::dynamic_pointer_cast<eimg::PsdImage>(image);
        if (!psd) return nullptr;
        return std::make_shared<PsdImage>(std::move(psd));
    });
    return true;
}();

// The Photoshop default of a document without a global angle resource.
constexpr std::int32_t kDefaultGlobalAngle = 120;
// What readers assume of a document without resolution info.
constexpr double kDefaultResolution = 72.0;

std::shared_ptr<eimg::PsdImage> document_image(const std::shared_ptr<eimg::Image>& image) {
    auto psd = std::dynamic_pointer_cast<eimg::PsdImage>(image);
    if (!psd)
        throw engine::ImageLoadException("The image is a " + eimg::format_name(image->file_format()) +
                                         " file, not a PSD or PSB document.");
    return psd;
}

std::shared_ptr<eimg::PsdImage> opened(const String& path) {
    if (!path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'path')");
    return document_image(eimg::load(*path));
}

std::shared_ptr<eimg::PsdImage> opened(const StreamRef& stream) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    return document_image(eimg::load(stream));
}

epsd::PsdVersion version_arg(std::int32_t version) {
    if (version != 1 && version != 2)
        throw engine::ArgumentOutOfRangeException("The PSD version is 1 (PSD) or 2 (PSB), not " +
                                                  std::to_string(version) + ". (Parameter 'psdVersion')");
    return static_cast<epsd::PsdVersion>(version);
}

epsd::Compression compression_arg(CompressionMethod compression) {
    const auto v = static_cast<int>(compression);
    if (v < 0 || v > 3)
        throw engine::ArgumentOutOfRangeException("Compression " + std::to_string(v) +
                                                  " is unknown. (Parameter 'compression')");
    return static_cast<epsd::Compression>(v);
}

// Converts the document to the colour mode, depth and channel count
// asked for (nothing when it has them already).
void convert_document(eimg::PsdImage& image, epsd::ColorMode color_mode, int depth, int channels,
                      std::vector<std::uint8_t> profile = {}) {
    image.sync_layers();
    epsd::Document& d = *image.document();
    if (color_mode == d.color_mode() && depth == d.depth() && channels == d.header().channels) return;
    const eimg::PsdImage::DocumentEdit edit = image.begin_document_edit();
    engine::image::convert(d, engine::image::ConvertTarget{color_mode, depth, channels, std::move(profile)});
    image.document_changed();
}

// The header settings of a constructor, for a document that is opened: the
// document is converted to the colour mode, depth and channels given, and
// takes the version and compression its saves use.
std::shared_ptr<PsdImage> with_settings(std::shared_ptr<eimg::PsdImage> image, ColorModes color_mode,
                                        int16_t channel_bit_depth, int16_t channels, int32_t psd_version,
                                        CompressionMethod compression) {
    const epsd::PsdVersion version = version_arg(psd_version);
    const epsd::Compression method = compression_arg(compression);
    if (!epsd::is_known_color_mode(static_cast<int>(color_mode)))
        throw engine::ArgumentOutOfRangeException("Colour mode " + std::to_string(static_cast<int>(color_mode)) +
                                                  " is unknown. (Parameter 'colorMode')");
    convert_document(*image, static_cast<epsd::ColorMode>(color_mode), channel_bit_depth, channels);
    auto model = std::make_shared<PsdImage>(std::move(image));
    model->set_header_settings(version, method);
    return model;
}

eimg::PsdOptions options_of(ColorModes color_mode, int16_t channel_bit_depth, int16_t channels, int32_t psd_version,
                            CompressionMethod compression) {
    eimg::PsdOptions o;
    o.color_mode = static_cast<epsd::ColorMode>(color_mode);
    o.channel_bits_count = channel_bit_depth;
    o.channels_count = channels;
    o.version = version_arg(psd_version);
    o.compression = compression_arg(compression);
    return o;
}

eimg::RasterImage& raster_arg(const std::shared_ptr<::vemora::interop::api::RasterImage>& raster) {
    if (!raster) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rasterImage')");
    return raster->raster();
}

}  // namespace

void PsdImageModel::set_header_settings(epsd::PsdVersion version, epsd::Compression compression) {
    document().header().version = version;
    compression_ = compression;
    header_changed();
}

void PsdImageModel::convert_to(epsd::ColorMode color_mode, int depth, int channels) {
    // A new colour mode drops the embedded profile of the old one.
    if (color_mode != document().color_mode() && document().resources().find(epsd::resource_id::icc_profile))
        detach_blocks();
    std::vector<std::uint8_t> profile;
    if (color_mode != document().color_mode())
        if (const auto model = profile_model(color_mode); model && *model != engine::ColorModel::Lab)
            profile = profiles_[static_cast<std::size_t>(*model)].bytes();
    convert_document(psd(), color_mode, depth, channels, std::move(profile));
}

void PsdImageModel::detach_blocks() {
    for (const std::weak_ptr<ResourceBlock>& handed : blocks_)
        if (auto block = handed.lock()) block->detach();
    blocks_.clear();
}

void PsdImageModel::header_changed() {
    eimg::PsdOptions o;
    if (psd().original_options())
        if (const auto* own = std::get_if<eimg::PsdOptions>(&*psd().original_options())) o = *own;
    o.version = document().version();
    o.compression = compression_;
    psd().set_original_options(o);
}

// ------------------------------------------------------------ constructors

std::shared_ptr<PsdImage> PsdImage::ctor_000_PsdImage(const String& path) {
    return std::make_shared<PsdImage>(opened(path));
}
std::shared_ptr<PsdImage> PsdImage::ctor_001_PsdImage(const String& path, ColorModes color_mode,
                                                      int16_t channel_bit_depth, int16_t channels, int32_t psd_version,
                                                      CompressionMethod compression) {
    return with_settings(opened(path), color_mode, channel_bit_depth, channels, psd_version, compression);
}
std::shared_ptr<PsdImage> PsdImage::ctor_002_PsdImage(const StreamRef& stream) {
    return std::make_shared<PsdImage>(opened(stream));
}
std::shared_ptr<PsdImage> PsdImage::ctor_003_PsdImage(const StreamRef& stream, ColorModes color_mode,
                                                      int16_t channel_bit_depth, int16_t channels, int32_t psd_version,
                                                      CompressionMethod compression) {
    return with_settings(opened(stream), color_mode, channel_bit_depth, channels, psd_version, compression);
}

// A raster image becomes a document of one layer: RGB, 8 bits, with
// transparency, RLE, PSD.
std::shared_ptr<PsdImage> PsdImage::ctor_004_PsdImage(
    const std::shared_ptr<::vemora::interop::api::RasterImage>& raster_image) {
    return ctor_005_PsdImage(raster_image, ColorModes::RGB, 8, 4, 1, CompressionMethod::RLE);
}
std::shared_ptr<PsdImage> PsdImage::ctor_005_PsdImage(
    const std::shared_ptr<::vemora::interop::api::RasterImage>& raster_image, ColorModes color_mode,
    int16_t channel_bit_depth, int16_t channels, int32_t psd_version, CompressionMethod compression) {
    const eimg::RasterImage& raster = raster_arg(raster_image);
    eimg::PsdOptions o = options_of(color_mode, channel_bit_depth, channels, psd_version, compression);
    auto model = std::make_shared<PsdImage>(eimg::PsdImage::of_raster(raster, o));
    model->set_header_settings(*o.version, *o.compression);
    return model;
}

// A blank document: RGB, 8 bits, four channels, RLE, PSD; its merged
// image is white.
std::shared_ptr<PsdImage> PsdImage::ctor_006_PsdImage(int32_t width, int32_t height) {
    return ctor_007_PsdImage(width, height, nullptr, ColorModes::RGB, 8, 4, 1, CompressionMethod::RLE);
}
std::shared_ptr<PsdImage> PsdImage::ctor_007_PsdImage(int32_t width, int32_t height,
                                                      const std::shared_ptr<IColorPalette>& color_palette,
                                                      ColorModes color_mode, int16_t channel_bit_depth,
                                                      int16_t channels, int32_t psd_version,
                                                      CompressionMethod compression) {
    if (width <= 0 || height <= 0) throw engine::ArgumentOutOfRangeException("The width and height must be positive.");
    const epsd::PsdVersion version = version_arg(psd_version);
    const epsd::Compression method = compression_arg(compression);
    if (!epsd::is_known_color_mode(static_cast<int>(color_mode)))
        throw engine::ArgumentOutOfRangeException("Colour mode " + std::to_string(static_cast<int>(color_mode)) +
                                                  " is unknown. (Parameter 'colorMode')");
    auto doc = std::make_shared<epsd::Document>(
        epsd::Document::create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                               static_cast<epsd::ColorMode>(color_mode), channel_bit_depth, channels, version));
    if (color_palette && doc->color_mode() == epsd::ColorMode::Indexed) {
        // The colour mode data of an indexed document: 256 reds, greens,
        // blues; entries past the palette stay black.
        const engine::drawing::IColorPalette* palette = engine_palette(color_palette);
        std::vector<std::uint8_t>& table = doc->color_mode_data();
        table.assign(768, 0);
        const std::vector<std::int32_t> entries = palette->argb_32_entries();
        for (std::size_t i = 0; i < entries.size() && i < 256; ++i) {
            const auto c = static_cast<std::uint32_t>(entries[i]);
            table[i] = static_cast<std::uint8_t>(c >> 16);
            table[256 + i] = static_cast<std::uint8_t>(c >> 8);
            table[512 + i] = static_cast<std::uint8_t>(c);
        }
    }
    auto model = std::make_shared<PsdImage>(std::make_shared<eimg::PsdImage>(std::move(doc)));
    model->set_header_settings(version, method);
    return model;
}

// ------------------------------------------------------------- header

::vemora::interop::api::FileFormat PsdImage::get_FileFormat() {
    return static_cast<::vemora::interop::api::FileFormat>(engine::formats::FileFormat::Psd);
}

// The composite is transparent where the merged image carries
// transparency or a layer has a transparency channel.
bool PsdImage::get_HasAlpha() {
    const epsd::Document& d = document();
    if (d.merged_alpha()) return true;
    return std::any_of(d.layers().begin(), d.layers().end(), [](const epsd::Layer& layer) {
        return layer.channel(epsd::channel_id::transparency) != nullptr;
    });
}

ColorModes PsdImage::get_ColorMode() {
    return static_cast<ColorModes>(document().color_mode());
}
// Another colour mode converts the document: its depth stays where the
// mode allows it, its extra channels stay.
void PsdImage::set_ColorMode(ColorModes v) {
    const epsd::Document& d = document();
    if (static_cast<int>(v) == static_cast<int>(d.color_mode())) return;
    if (!epsd::is_known_color_mode(static_cast<int>(v)))
        throw engine::ArgumentOutOfRangeException("Colour mode " + std::to_string(static_cast<int>(v)) +
                                                  " is unknown. (Parameter 'value')");
    const auto mode = static_cast<epsd::ColorMode>(v);
    const int extras = d.header().channels - epsd::color_channel_count(d.color_mode(), d.header().channels);
    const int color = mode == epsd::ColorMode::CMYK                                  ? 4
                      : mode == epsd::ColorMode::RGB || mode == epsd::ColorMode::Lab ? 3
                                                                                     : 1;
    const int depth = mode == epsd::ColorMode::Bitmap                      ? 1
                      : mode == epsd::ColorMode::Indexed || d.depth() == 1 ? 8
                                                                           : d.depth();
    convert_to(mode, depth, color + extras);
    header_changed();
}
CompressionMethod PsdImage::get_Compression() {
    return static_cast<CompressionMethod>(compression_.value_or(document().merged_compression()));
}
int32_t PsdImage::get_ChannelsCount() {
    return document().header().channels;
}
int32_t PsdImage::get_BitsPerChannel() {
    return document().depth();
}
// Pixels written over the document (drawn on, then resized or turned)
// are what it shows and saves: their size is its size.
int32_t PsdImage::get_Width() {
    return psd().pixels_modified() ? psd().width() : static_cast<int32_t>(document().width());
}
int32_t PsdImage::get_Height() {
    return psd().pixels_modified() ? psd().height() : static_cast<int32_t>(document().height());
}
int32_t PsdImage::get_BitsPerPixel() {
    return psd().bits_per_pixel();
}

int32_t PsdImage::get_Version() {
    return bad_version_.value_or(static_cast<int32_t>(document().version()));
}
// Any value is kept; a save refuses all but 1 and 2, so that no file is
// written that no reader opens.
void PsdImage::set_Version(int32_t v) {
    if (v == 1 || v == 2) {
        bad_version_.reset();
        document().header().version = static_cast<epsd::PsdVersion>(v);
    } else {
        bad_version_ = v;
        document().header().version = static_cast<epsd::PsdVersion>(v >= 3 && v <= 255 ? v : 0);
    }
    header_changed();
}

bool PsdImage::get_HasTransparencyData() {
    return document().merged_alpha();
}
void PsdImage::set_HasTransparencyData(bool v) {
    epsd::Document& d = document();
    if (v && d.header().channels <= epsd::color_channel_count(d.color_mode(), d.header().channels))
        throw engine::InvalidOperationException(
            "The merged image has no channel beyond its colour channels to carry transparency.");
    // The file says so by a negative layer count, which a document without
    // layers does not have: setting it would be lost at the next save.
    if (v && d.layers().empty())
        throw engine::InvalidOperationException(
            "A document without layers cannot mark its merged image transparent: the file stores that in the "
            "sign of the layer count.");
    d.set_merged_alpha(v);
}

std::shared_ptr<PixelDataFormat> PsdImage::get_RawDataFormat() {
    return std::make_shared<PixelDataFormat>(psd().raw_data_format());
}
bool PsdImage::get_IsFlatten() {
    psd().sync_layers();  // a layer's edited pixels may move its bounds
    return engine::image::is_flat(document());
}

int32_t PsdImage::get_GlobalAngle() {
    if (auto angle = document().resources().get<epsd::Int32Resource>(epsd::resource_id::global_angle))
        return angle->value;
    return kDefaultGlobalAngle;
}
void PsdImage::set_GlobalAngle(int32_t v) {
    document().resources().set(epsd::Int32Resource{epsd::resource_id::global_angle, v});
}

int32_t PsdImage::getsa_DefaultVersion() {
    return static_cast<int32_t>(epsd::PsdVersion::Psd);
}

// ------------------------------------------------- resolution and XMP

double PsdImage::get_HorizontalResolution() {
    if (auto info = document().resources().get<epsd::ResolutionInfo>(epsd::resource_id::resolution_info))
        return info->h_dpi.to_double();
    return kDefaultResolution;
}
double PsdImage::get_VerticalResolution() {
    if (auto info = document().resources().get<epsd::ResolutionInfo>(epsd::resource_id::resolution_info))
        return info->v_dpi.to_double();
    return kDefaultResolution;
}

// The document's resolution info and the image's resolution (which
// exports write) change together.
namespace {
void set_resolution(PsdImage& image, std::optional<double> h, std::optional<double> v) {
    if ((h && !(*h > 0)) || (v && !(*v > 0)))
        throw engine::ArgumentOutOfRangeException("The resolution must be positive. (Parameter 'value')");
    epsd::Document& d = image.document();
    epsd::ResolutionInfo info = d.resources()
                                    .get<epsd::ResolutionInfo>(epsd::resource_id::resolution_info)
                                    .value_or(epsd::ResolutionInfo{epsd::FixedPoint::from_double(kDefaultResolution),
                                                                   epsd::FixedPoint::from_double(kDefaultResolution)});
    if (h) info.h_dpi = epsd::FixedPoint::from_double(*h);
    if (v) info.v_dpi = epsd::FixedPoint::from_double(*v);
    d.resources().set(info);
    image.psd().set_resolution(info.h_dpi.to_double(), info.v_dpi.to_double());
}
}  // namespace

void PsdImage::set_HorizontalResolution(double v) {
    set_resolution(*this, v, std::nullopt);
}
void PsdImage::set_VerticalResolution(double v) {
    set_resolution(*this, std::nullopt, v);
}

std::shared_ptr<xmp::XmpPacketWrapper> PsdImage::get_XmpData() {
    const epsd::ImageResource* r = document().resources().find(epsd::resource_id::xmp);
    static const std::vector<std::uint8_t> none;
    return psd_xmp_view_.of(r ? r->data : none);
}
void PsdImageModel::commit_views() {
    RasterImageModel::commit_views();
    const epsd::ImageResource* r = document().resources().find(epsd::resource_id::xmp);
    std::vector<std::uint8_t> bytes;
    if (r && psd_xmp_view_.wrapper && psd_xmp_view_.source == r->data && psd_xmp_view_.edited(bytes)) {
        document().resources().set_data(epsd::resource_id::xmp, bytes);
        psd().edit_metadata().xmp_data = std::move(bytes);
    }
}
void PsdImage::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    psd_xmp_view_.assign(v);
    if (!v) {
        detach_blocks();
        document().resources().remove(epsd::resource_id::xmp);
        psd().edit_metadata().xmp_data.clear();
        return;
    }
    document().resources().set_data(epsd::resource_id::xmp, v->bytes());
    psd().edit_metadata().xmp_data = v->bytes();
}

// ------------------------------------------------------------ resources

std::shared_ptr<Array<std::shared_ptr<ResourceBlock>>> PsdImage::get_ImageResources() {
    const std::size_t n = document().resources().items().size();
    blocks_.resize(std::max(blocks_.size(), n));
    std::vector<std::shared_ptr<ResourceBlock>> out;
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<ResourceBlock> block = blocks_[i].lock();
        if (!block) {
            block = resources::make_resource_block(document().resources().items()[i]);
            block->attach(document_ref(), i);
            blocks_[i] = block;
        }
        out.push_back(std::move(block));
    }
    return std::make_shared<Array<std::shared_ptr<ResourceBlock>>>(std::move(out));
}

// The blocks given become the document's resources, in their order; the
// blocks handed out before hold copies of what they were from then on.
void PsdImage::set_ImageResources(const std::shared_ptr<Array<std::shared_ptr<ResourceBlock>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<epsd::ImageResource> items;
    for (const std::shared_ptr<ResourceBlock>& block : v->items) {
        if (!block) throw engine::ArgumentNullException("A resource block is null. (Parameter 'value')");
        items.push_back(block->resource());
    }
    detach_blocks();
    for (const std::shared_ptr<ResourceBlock>& block : v->items) block->detach();
    document().resources().items() = std::move(items);
    blocks_.assign(v->items.size(), {});
    for (std::size_t i = 0; i < v->items.size(); ++i) {
        v->items[i]->attach(document_ref(), i);
        blocks_[i] = v->items[i];
    }
}

// ------------------------------------------------ document-wide operations
//
// The engine's image operations edit a document as a whole; these forward
// to the RasterImage and Image members of the same meaning.

void PsdImage::call_000_Rotate(float angle) {
    RasterImage::call_001_Rotate(angle);
}
void PsdImage::call_001_Rotate(float angle, bool resize_proportionally, const Color& background_color) {
    RasterImage::call_000_Rotate(angle, resize_proportionally, background_color);
}
void PsdImage::call_000_Crop(const Rectangle& rectangle) {
    RasterImage::call_000_Crop(rectangle);
}
void PsdImage::call_000_ResizeHeightProportionally(int32_t new_height,
                                                   const std::shared_ptr<ImageResizeSettings>& settings) {
    Image::call_002_ResizeHeightProportionally(new_height, settings);
}
void PsdImage::call_001_ResizeHeightProportionally(int32_t new_height, ResizeType resize_type) {
    Image::call_001_ResizeHeightProportionally(new_height, resize_type);
}
void PsdImage::call_000_ResizeWidthProportionally(int32_t new_width,
                                                  const std::shared_ptr<ImageResizeSettings>& settings) {
    Image::call_002_ResizeWidthProportionally(new_width, settings);
}
void PsdImage::call_001_ResizeWidthProportionally(int32_t new_width, ResizeType resize_type) {
    Image::call_001_ResizeWidthProportionally(new_width, resize_type);
}
void PsdImage::call_000_Dither(DitheringMethod dithering_method, int32_t bits_count,
                               const std::shared_ptr<IColorPalette>& custom_palette) {
    RasterImage::call_001_Dither(dithering_method, bits_count, custom_palette);
}
void PsdImage::call_000_BinarizeBradley(double brightness_difference, int32_t window_size) {
    RasterImage::call_001_BinarizeBradley(brightness_difference, window_size);
}
void PsdImage::call_001_BinarizeBradley(double brightness_difference) {
    RasterImage::call_000_BinarizeBradley(brightness_difference);
}
void PsdImage::call_000_AdjustGamma(float gamma) {
    RasterImage::call_001_AdjustGamma(gamma);
}
void PsdImage::call_001_AdjustGamma(float gamma_red, float gamma_green, float gamma_blue) {
    RasterImage::call_000_AdjustGamma(gamma_red, gamma_green, gamma_blue);
}
void PsdImage::call_000_ReplaceColor(int32_t old_color_argb, uint8_t old_color_diff, int32_t new_color_argb) {
    RasterImage::call_001_ReplaceColor(old_color_argb, old_color_diff, new_color_argb);
}
void PsdImage::call_000_ReplaceNonTransparentColors(int32_t new_color_argb) {
    RasterImage::call_001_ReplaceNonTransparentColors(new_color_argb);
}
void PsdImage::call_000_BinarizeOtsu() {
    RasterImage::call_000_BinarizeOtsu();
}
void PsdImage::call_000_AdjustBrightness(int32_t brightness) {
    RasterImage::call_000_AdjustBrightness(brightness);
}
void PsdImage::call_000_AdjustContrast(float contrast) {
    RasterImage::call_000_AdjustContrast(contrast);
}
void PsdImage::call_000_BinarizeFixed(uint8_t threshold) {
    RasterImage::call_000_BinarizeFixed(threshold);
}
void PsdImage::call_000_Filter(const Rectangle& rectangle,
                               const std::shared_ptr<imagefilters::filteroptions::FilterOptionsBase>& options) {
    RasterImage::call_000_Filter(rectangle, options);
}
void PsdImage::call_000_Grayscale() {
    RasterImage::call_000_Grayscale();
}
void PsdImage::call_000_SetResolution(double dpi_x, double dpi_y) {
    set_resolution(*this, dpi_x, dpi_y);
}

void PsdImage::call_000_FlattenImage() {
    const eimg::PsdImage::DocumentEdit edit = psd().begin_document_edit();
    engine::image::flatten(document());
    psd().document_changed();
}

// The colour mode, depth and channels of the options, converted in place;
// their version and compression become the document's own.
void PsdImage::call_000_Convert(const std::shared_ptr<imageoptions::PsdOptions>& new_options) {
    if (!new_options) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'newOptions')");
    const auto o = std::get<eimg::PsdOptions>(new_options->live_save_options());
    const epsd::PsdVersion version = version_arg(o.version ? static_cast<int32_t>(*o.version) : get_Version());
    if (!epsd::is_known_color_mode(static_cast<int>(o.color_mode)))
        throw engine::ArgumentOutOfRangeException("Colour mode " + std::to_string(static_cast<int>(o.color_mode)) +
                                                  " is unknown. (Parameter 'newOptions')");
    convert_to(o.color_mode, o.channel_bits_count, o.channels_count);
    bad_version_.reset();
    document().header().version = version;
    if (o.compression) compression_ = *o.compression;
    header_changed();
}

// ------------------------------------------------------------ layers

std::shared_ptr<layers::Layer> PsdImageModel::layer_model(const std::shared_ptr<eimg::LayerImage>& image) {
    if (const auto it = layer_models_.find(image.get()); it != layer_models_.end())
        if (auto model = it->second.lock(); model && model->layer_image_ref() == image) return model;
    std::shared_ptr<layers::Layer> model = layers::LayerModel::of(image);
    model->set_owner(std::static_pointer_cast<PsdImage>(shared_from_this()));
    keep_model(model);
    return model;
}

// A live model of the same image stays the one handed out.
void PsdImageModel::keep_model(const std::shared_ptr<layers::Layer>& model) {
    if (layer_models_.size() >= std::max<std::size_t>(64, 2 * models_pruned_at_)) {
        std::erase_if(layer_models_, [](const auto& entry) { return entry.second.expired(); });
        models_pruned_at_ = layer_models_.size();
    }
    const std::shared_ptr<eimg::LayerImage> image = model->layer_image_ref();
    auto& held = layer_models_[image.get()];
    if (auto earlier = held.lock(); !earlier || earlier->layer_image_ref() != image) held = model;
}

std::shared_ptr<layers::Layer> PsdImageModel::layer_at(std::size_t index) {
    const std::shared_ptr<eimg::LayerImage> image = psd().layer(document().layers().share(index));
    image->seen_at(index);
    return layer_model(image);
}

std::shared_ptr<Array<std::shared_ptr<layers::Layer>>> PsdImage::get_Layers() {
    std::vector<std::shared_ptr<layers::Layer>> out;
    const std::size_t n = document().layers().size();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(layer_at(i));
    return std::make_shared<Array<std::shared_ptr<layers::Layer>>>(std::move(out));
}

// The layers given become the document's, bottom first. A layer of no
// document moves in; a layer of another document stays there and this
// document takes a copy, so that no record is in two documents. Layers
// left out go on as layers of their own.
void PsdImage::set_Layers(const std::shared_ptr<Array<std::shared_ptr<layers::Layer>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<std::shared_ptr<eimg::LayerImage>> images;
    images.reserve(v->items.size());
    for (const std::shared_ptr<layers::Layer>& layer : v->items) {
        if (!layer) throw engine::ArgumentNullException("A layer is null. (Parameter 'value')");
        if (layer->is_disposed()) object_disposed(*layer);
        images.push_back(layer->layer_image_ref());
    }
    const std::vector<std::shared_ptr<eimg::LayerImage>> now = psd().set_layers(images);
    // The layers that moved in answer this document as theirs; those of
    // other documents were copied, and the copies get models when asked.
    auto self = std::static_pointer_cast<PsdImage>(shared_from_this());
    const std::size_t below = now.size() - images.size();  // a layer of pixels written over the document
    for (std::size_t i = 0; i < images.size(); ++i)
        if (now[below + i] == images[i]) {
            v->items[i]->set_owner(self);
            keep_model(v->items[i]);
        }
}

// A layer of no document moves in, on top; a layer of another document
// stays there and this document takes a copy.
void PsdImage::call_000_AddLayer(const std::shared_ptr<layers::Layer>& layer) {
    if (!layer) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layer')");
    if (layer->is_disposed()) object_disposed(*layer);
    std::shared_ptr<eimg::LayerImage> added = psd().add_layer(layer->layer_image_ref());
    if (added == layer->layer_image_ref()) {
        layer->set_owner(std::static_pointer_cast<PsdImage>(shared_from_this()));
        keep_model(layer);
    }
}

// A new empty layer on top, named as Photoshop names new layers.
std::shared_ptr<layers::Layer> PsdImage::call_000_AddRegularLayer() {
    psd().take_written_pixels(true);
    epsd::Document& d = document();
    std::size_t pixel_layers = 0;
    for (const epsd::Layer& l : d.layers())
        if (!l.is_group() && !l.is_section_divider()) ++pixel_layers;
    d.add_layer("Layer " + std::to_string(pixel_layers + 1), epsd::Rect{});
    psd().layers_changed();
    return layer_at(d.layers().size() - 1);
}

// A new shape layer on top: a black solid fill within a rectangle path over
// the whole canvas, numbered among the shape layers as Photoshop numbers them.
std::shared_ptr<layers::ShapeLayer> PsdImage::call_000_AddShapeLayer() {
    psd().take_written_pixels(true);
    epsd::Document& d = document();
    std::size_t shapes = 0;
    for (const epsd::Layer& l : d.layers())
        if (epsd::is_shape_layer(l)) ++shapes;
    const epsd::Layer shape = epsd::make_shape_layer(
        d.depth(), epsd::Rect{0, 0, static_cast<std::int32_t>(d.height()), static_cast<std::int32_t>(d.width())},
        d.width(), d.height());
    const std::string name = "Shape " + std::to_string(shapes + 1);
    epsd::Layer& added = d.add_layer(name, epsd::Rect{});
    for (const epsd::TaggedBlock& block : shape.blocks().items()) added.blocks().set_data(block.key, block.data);
    // The template's blocks carry its own Unicode name: the numbered one goes back on top.
    added.set_name(name);
    added.set_flags(shape.flags());
    psd().layers_changed();
    auto made = std::dynamic_pointer_cast<layers::ShapeLayer>(layer_at(d.layers().size() - 1));
    if (!made) throw engine::InvalidOperationException("The new shape layer is of another kind.");
    return made;
}

// The top layer blended into the bottom one, which stays in its place and
// is returned; the top layer leaves the document.
std::shared_ptr<layers::Layer> PsdImage::call_000_MergeLayers(const std::shared_ptr<layers::Layer>& bottom_layer,
                                                              const std::shared_ptr<layers::Layer>& top_layer) {
    if (!bottom_layer) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'bottomLayer')");
    if (!top_layer) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'topLayer')");
    for (const auto* l : {&bottom_layer, &top_layer}) {
        if ((*l)->is_disposed()) object_disposed(**l);
        if ((*l)->document_ref() != document_ref())
            throw engine::ArgumentException("Only layers of this document can be merged here.");
    }
    top_layer->layer_image().merge_into(bottom_layer->layer_image());
    std::vector<std::shared_ptr<eimg::LayerImage>> keep;
    epsd::Document& d = document();
    for (std::size_t i = 0; i < d.layers().size(); ++i)
        if (d.layers().share(i) != top_layer->record_ref()) keep.push_back(psd().layer(d.layers().share(i)));
    psd().set_layers(keep);
    top_layer->set_owner(nullptr);
    return bottom_layer;
}

// The target layer of the layers list (the layer state resource: its
// index, bottom first); None when the document names none.
std::shared_ptr<layers::Layer> PsdImage::get_ActiveLayer() {
    const epsd::ImageResource* r = document().resources().find(epsd::resource_id::layer_state);
    if (!r || r->data.size() < 2) return nullptr;
    const auto index = static_cast<std::size_t>((r->data[0] << 8) | r->data[1]);
    if (index >= document().layers().size()) return nullptr;
    return layer_at(index);
}
void PsdImage::set_ActiveLayer(const std::shared_ptr<layers::Layer>& v) {
    if (!v) {
        document().resources().remove(epsd::resource_id::layer_state);
        return;
    }
    if (v->is_disposed()) object_disposed(*v);
    const auto at = v->document_ref() == document_ref() ? document().layers().index_of(*v->record_ref()) : std::nullopt;
    if (!at) throw engine::ArgumentException("The active layer must be a layer of this document. (Parameter 'value')");
    if (*at > 0xFFFF) throw engine::ArgumentOutOfRangeException("The layer's index does not fit the layer state.");
    document().resources().set_data(epsd::resource_id::layer_state,
                                    {static_cast<std::uint8_t>(*at >> 8), static_cast<std::uint8_t>(*at & 0xFF)});
}

namespace {

// What an edit through the document's section-level resources redraws:
// when the document's patterns changed since the resources were handed
// out (or last edited), the layers that paint with the changed ones.
std::function<void()> global_blocks_changed(const std::shared_ptr<engine::image::PsdImage>& image) {
    auto seen = std::make_shared<std::vector<epsd::Pattern>>(engine::composite::document_patterns(*image->document()));
    std::weak_ptr<engine::image::PsdImage> weak = image;
    std::weak_ptr<epsd::Document> document = image->document();
    return [weak, document, seen] {
        const auto held = weak.lock();
        if (!held || held->document() != document.lock()) return;
        std::vector<epsd::Pattern> before = std::move(*seen);
        *seen = engine::composite::document_patterns(*held->document());
        held->patterns_changed(before);
    };
}

}  // namespace

// The document's section-level tagged blocks, each a resource read and
// written in place.
std::shared_ptr<Array<std::shared_ptr<layers::LayerResource>>> PsdImage::get_GlobalLayerResources() {
    auto resources = layers::resources_of(document_ref(), document().global_blocks(),
                                          static_cast<int>(document().version()), global_blocks_changed(engine_ref()));
    layers::layerresources::hold_layer_blocks(std::static_pointer_cast<PsdImage>(shared_from_this()), *resources);
    return resources;
}
void PsdImage::set_GlobalLayerResources(const std::shared_ptr<Array<std::shared_ptr<layers::LayerResource>>>& v) {
    // The hook takes the patterns as they are before the new blocks come in.
    std::function<void()> on_change = global_blocks_changed(engine_ref());
    layers::set_resources(document_ref(), document().global_blocks(), v, on_change);
    on_change();
}

}  // namespace vemora::interop::api::fileformats::psd
