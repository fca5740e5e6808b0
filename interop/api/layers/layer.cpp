// Layer over the engine's layer image. Record fields are read from and
// written to the shared record; what changes the pixels or bounds has the
// pixels read again, and what changes the appearance has the owning
// document's composite computed anew.
#include "gen/interop/layers/fileformats/psd/layers/layer_model.hpp"

#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/psd/fileformats/core/blending/blend_mode_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"

#include <mutex>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers {

namespace eimg = engine::image;
namespace epsd = engine::psd;

namespace {

std::vector<LayerModel::Maker>& makers() {
    static std::vector<LayerModel::Maker> list;
    return list;
}

}  // namespace

std::shared_ptr<Layer> LayerModel::of(std::shared_ptr<Engine> image) {
    const std::vector<Maker>& list = makers();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (std::shared_ptr<Layer> made = (*it)(image)) return made;
    return std::make_shared<Layer>(std::move(image));
}

void LayerModel::add_maker(Maker maker) {
    makers().push_back(std::move(maker));
}

void LayerModel::record_changed() {
    layer_image().record_changed();
}

void LayerModel::appearance_changed() {
    layer_image().appearance_changed();
}

std::shared_ptr<Image> LayerModel::containing_image() {
    return owner();
}

// ------------------------------------------------------------ constructors

std::shared_ptr<Layer> Layer::ctor_000_Layer() {
    return std::make_shared<Layer>(eimg::LayerImage::empty());
}

std::shared_ptr<Layer> Layer::ctor_001_Layer(const std::shared_ptr<::vemora::interop::api::RasterImage>& image,
                                             bool dispose_image) {
    if (!image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'image')");
    auto layer = std::make_shared<Layer>(eimg::LayerImage::of_raster(image->raster()));
    if (dispose_image) image->dispose();
    return layer;
}

std::shared_ptr<Layer> Layer::ctor_002_Layer(const StreamRef& stream) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    std::shared_ptr<eimg::Image> loaded = eimg::load(stream);
    auto raster = std::dynamic_pointer_cast<eimg::RasterImage>(loaded);
    if (!raster)
        throw engine::ImageLoadException("The stream holds a " + eimg::format_name(loaded->file_format()) +
                                         " image, which has no pixels to make a layer of.");
    return std::make_shared<Layer>(eimg::LayerImage::of_raster(*raster));
}

std::shared_ptr<Layer> Layer::ctor_003_Layer(const ::vemora::interop::api::Rectangle& bounds, const Bytes& red_bytes,
                                             const Bytes& green_bytes, const Bytes& blue_bytes, const String& name) {
    auto plane = [](const Bytes& b, const char* parameter) {
        if (b.is_null())
            throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
        return std::vector<std::uint8_t>(b.data, b.data + b.length);
    };
    const auto& r = bounds.value;
    const epsd::Rect rect{r.y(), r.x(), r.y() + r.height(), r.x() + r.width()};
    return std::make_shared<Layer>(eimg::LayerImage::of_planes(rect, plane(red_bytes, "redBytes"),
                                                               plane(green_bytes, "greenBytes"),
                                                               plane(blue_bytes, "blueBytes"), name.value_or("")));
}

// ------------------------------------------------------------ record

String Layer::get_Name() {
    return record().name();
}
void Layer::set_Name(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    record().set_name(*v);
}

namespace {

// New bounds with one side moved; the pixels keep their place in the
// document.
void set_side(Layer& layer, std::int32_t epsd::Rect::*side, std::int32_t v) {
    epsd::Rect b = layer.record().bounds();
    b.*side = v;
    if (b.right < b.left || b.bottom < b.top)
        throw engine::ArgumentOutOfRangeException(
            "The layer's bottom and right cannot lie above or left of its top "
            "and left.");
    layer.record().set_bounds(b);
    layer.record_changed();
}

}  // namespace

int32_t Layer::get_Top() {
    return record().bounds().top;
}
void Layer::set_Top(int32_t v) {
    set_side(*this, &epsd::Rect::top, v);
}
int32_t Layer::get_Left() {
    return record().bounds().left;
}
void Layer::set_Left(int32_t v) {
    set_side(*this, &epsd::Rect::left, v);
}
int32_t Layer::get_Bottom() {
    return record().bounds().bottom;
}
void Layer::set_Bottom(int32_t v) {
    set_side(*this, &epsd::Rect::bottom, v);
}
int32_t Layer::get_Right() {
    return record().bounds().right;
}
void Layer::set_Right(int32_t v) {
    set_side(*this, &epsd::Rect::right, v);
}
int32_t Layer::get_Width() {
    return static_cast<int32_t>(record().bounds().width());
}
int32_t Layer::get_Height() {
    return static_cast<int32_t>(record().bounds().height());
}

::vemora::interop::api::fileformats::core::blending::BlendMode Layer::get_BlendModeKey() {
    return static_cast<::vemora::interop::api::fileformats::core::blending::BlendMode>(record().blend_mode());
}
void Layer::set_BlendModeKey(::vemora::interop::api::fileformats::core::blending::BlendMode v) {
    record().set_blend_mode(static_cast<epsd::BlendMode>(v));
    appearance_changed();
}

uint8_t Layer::get_Opacity() {
    return record().opacity();
}
void Layer::set_Opacity(uint8_t v) {
    record().set_opacity(v);
    appearance_changed();
}

uint8_t Layer::get_Clipping() {
    return record().clipping();
}
void Layer::set_Clipping(uint8_t v) {
    record().set_clipping(v);
    appearance_changed();
}

bool Layer::get_IsVisible() {
    return record().visible();
}
void Layer::set_IsVisible(bool v) {
    record().set_visible(v);
    appearance_changed();
}

}  // namespace vemora::interop::api::fileformats::psd::layers
