// Layer over the engine's layer image. Record fields are read from and
// written to the shared record; what changes the pixels or bounds has the
// pixels read again, and what changes the appearance has the owning
// document's composite computed anew.
#include "gen/interop/layers/fileformats/psd/layers/layer_model.hpp"

#include "api/layerresources/layer_property_resources.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/imageoptions/imageoptions/psd_options_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resource_model.hpp"
#include "gen/interop/psd/fileformats/core/blending/blend_mode_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/psd/layer_groups.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers {

namespace eimg = engine::image;
namespace epsd = engine::psd;

namespace {

// The list is a function-local static, built on the first call, so add_maker() can run from
// another source file's namespace-scope initialiser whatever order the files are initialised in.
std::vector<LayerModel::Maker>& makers() {
    static std::vector<LayerModel::Maker> list;
    return list;
}

}  // namespace

// The first maker to answer non-null wins, so for a record that two makers know, the one
// registered later decides the class.
std::shared_ptr<Layer> LayerModel::of(std::shared_ptr<Engine> image) {
    const std::vector<Maker>& list = makers();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (std::shared_ptr<Layer> made = (*it)(image)) return made;
    // The pointer is moved here, after the loop, because each maker asked before needs it intact.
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

// The callback captures weak references and not `this`: resources store it and may outlive this
// model, and it must not keep the layer image, the document or the record alive.
std::function<void()> LayerModel::shown_changed() const {
    const std::shared_ptr<Engine> now = layer_image_ref();
    std::weak_ptr<Engine> image = now;
    std::weak_ptr<engine::image::PsdImage> owner = now ? now->owner() : nullptr;
    std::weak_ptr<engine::psd::Layer> record = now ? now->record_ref() : nullptr;
    return [image, owner, record] {
        if (auto held = image.lock()) return held->appearance_changed();
        // The layer's image went with its last wrapper while a resource of
        // its record lives on: the document the record is still in is
        // drawn anew.
        const auto doc = owner.lock();
        // A live record may already have been taken out of the document. Its address is therefore
        // looked for among the document's layers, and the document is redrawn on a match; a
        // removed record causes no redraw.
        const auto rec = record.lock();
        if (!doc || !rec) return;
        for (const engine::psd::Layer& l : doc->document()->layers())
            if (&l == rec.get()) return doc->layers_changed();
    };
}

std::shared_ptr<Image> LayerModel::containing_image() {
    return owner();
}

void LayerModel::set_owner(const std::shared_ptr<psd::PsdImage>& owner) {
    // Held weakly, so a layer does not keep its document's model alive; owner() and
    // containing_image() give null once that model is gone.
    owner_ = owner;
    guard()->join(owner ? owner->guard() : nullptr);
}

// ------------------------------------------------------------ constructors

std::shared_ptr<Layer> Layer::ctor_000_Layer() {
    return std::make_shared<Layer>(eimg::LayerImage::empty());
}

std::shared_ptr<Layer> Layer::ctor_001_Layer(const std::shared_ptr<::vemora::interop::api::RasterImage>& image,
                                             bool dispose_image) {
    if (!image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'image')");
    auto layer = std::make_shared<Layer>(eimg::LayerImage::of_raster(image->raster()));
    // The image is disposed after the layer has been built from its raster, so if building throws,
    // the caller still has a usable image.
    if (dispose_image) image->dispose();
    return layer;
}

std::shared_ptr<Layer> Layer::ctor_002_Layer(const StreamRef& stream) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    std::shared_ptr<eimg::Image> loaded = eimg::load(stream);
    // An image of a format that does not load as a RasterImage gives null here and is refused
    // below, with its format named in the message.
    auto raster = std::dynamic_pointer_cast<eimg::RasterImage>(loaded);
    if (!raster)
        throw engine::ImageLoadException("The stream holds a " + eimg::format_name(loaded->file_format()) +
                                         " image, which has no pixels to make a layer of.");
    return std::make_shared<Layer>(eimg::LayerImage::of_raster(*raster));
}

std::shared_ptr<Layer> Layer::ctor_003_Layer(const ::vemora::interop::api::Rectangle& bounds, const Bytes& red_bytes,
                                             const Bytes& green_bytes, const Bytes& blue_bytes, const String& name) {
    // Copies one plane out of the caller's array and names the parameter if the array is null. An
    // empty array is not refused here; it goes on to of_planes() as an empty plane.
    auto plane = [](const Bytes& b, const char* parameter) {
        if (b.is_null())
            throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
        return std::vector<std::uint8_t>(b.data, b.data + b.length);
    };
    const auto& r = bounds.value;
    // The rectangle comes as position and size, while Rect holds top, left, bottom, right. For x
    // 10, y 20, width 30, height 40 this gives {20, 10, 60, 40}.
    const epsd::Rect rect{r.y(), r.x(), r.y() + r.height(), r.x() + r.width()};
    return std::make_shared<Layer>(eimg::LayerImage::of_planes(rect, plane(red_bytes, "redBytes"),
                                                               plane(green_bytes, "greenBytes"),
                                                               plane(blue_bytes, "blueBytes"), name.value_or("")));
}

// ------------------------------------------------------------ record

String Layer::get_Name() {
    // The same read as get_DisplayName(); the two properties differ in what their setters write.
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
    // Works on a copy of the bounds, so a refused value leaves the record as it was. Calling
    // record() also writes pending pixel edits into the channels, which keeps them through the
    // re-read at the end.
    epsd::Rect b = layer.record().bounds();
    b.*side = v;
    // Equal sides pass this test, crossed ones do not. As sides move one at a time, order matters
    // to callers: to take a layer from left 10, right 50 to left 60, right 100, set the right side
    // first, since left 60 against right 50 is refused.
    if (b.right < b.left || b.bottom < b.top)
        throw engine::ArgumentOutOfRangeException(
            "The layer's bottom and right cannot lie above or left of its top "
            "and left.");
    // The planes are made anew at the new size.
    engine::check_image_size(b.width(), b.height(), "value");
    // The bounds go in before record_changed(), which has the pixels read again from the record
    // and so must find the new size there.
    layer.record().set_bounds(b);
    layer.record_changed();
}

}  // namespace

int32_t Layer::get_Top() {
    return record().bounds().top;
}
// Moves the upper edge alone, so the height changes and the layer is not shifted: with bottom 50,
// going from top 10 to 15 takes the height from 40 to 35. The other three side setters work the
// same way.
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
    // The enumerations are converted by number, here and in the setter, so the values of the two
    // must be kept in step.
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
    // Opacity is applied when the document is composed and is not part of the channel data, so the
    // composite is redone without reading the pixels again.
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

namespace {

namespace lr = ::vemora::interop::api::fileformats::psd::layers::layerresources;

// These keys are how the accessors below find their tagged blocks in the record. They are fixed by
// the PSD format, so a changed key would miss the blocks in existing files.
constexpr epsd::FourCC kUnicodeName = epsd::fourcc("luni");
constexpr epsd::FourCC kFillOpacity = epsd::fourcc("iOpa");
constexpr epsd::FourCC kSheetColor = epsd::fourcc("lclr");
constexpr epsd::FourCC kProtection = epsd::fourcc("lspf");
constexpr epsd::FourCC kBlendClipped = epsd::fourcc("clbl");

}  // namespace

// The Unicode name block's name, else the legacy name.
String Layer::get_DisplayName() {
    return record().name();
}
// The name the layers list shows: the Unicode name block alone; the legacy
// name stays as it is.
void Layer::set_DisplayName(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The block holds UTF-16 while the interface's strings are UTF-8: "é" comes in as the two
    // bytes C3 A9 and is stored as the single unit 00E9. A name is not drawn, so no redraw is
    // asked for.
    record().blocks().set(epsd::UnicodeNameBlock{kUnicodeName, utf8_to_utf16(*v)});
}

DateTimeValue Layer::get_LayerCreationDateTime() {
    return lr::resource_blocks::time_value(record().creation_time());
}
void Layer::set_LayerCreationDateTime(const DateTimeValue& v) {
    record().set_creation_time(lr::resource_blocks::seconds_of(v));
}
int32_t Layer::get_FillOpacity() {
    return record().fill_opacity();
}
void Layer::set_FillOpacity(int32_t v) {
    // The range is checked before the value is narrowed to a byte; without this, 256 would be
    // stored as 0 and -1 as 255.
    if (v < 0 || v > 255)
        throw engine::ArgumentOutOfRangeException("The fill opacity is 0 to 255, not " + std::to_string(v) +
                                                  ". (Parameter 'value')");
    record().blocks().set(epsd::ByteValueBlock{kFillOpacity, static_cast<std::uint8_t>(v)});
    appearance_changed();
}

// The colour code as the file holds it, known to the enumeration or not,
// so that a save writes it back unchanged.
lr::SheetColorHighlightEnum Layer::get_SheetColorHighlight() {
    auto block = record().blocks().get<epsd::SheetColorBlock>(kSheetColor);
    // A record without the block reads as 0. The stored 16 bits are taken as signed, so FFFF reads
    // as -1, and the setter's casts turn -1 back into FFFF.
    return static_cast<lr::SheetColorHighlightEnum>(block ? static_cast<std::int16_t>(block->color) : 0);
}
void Layer::set_SheetColorHighlight(lr::SheetColorHighlightEnum v) {
    // Starts from the block already there and replaces its colour, adding a new block when the
    // record has none. The colour is a label for the layers list, so the composite is left alone.
    epsd::SheetColorBlock block =
        record().blocks().get<epsd::SheetColorBlock>(kSheetColor).value_or(epsd::SheetColorBlock{kSheetColor, 0});
    block.color = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    record().blocks().set(block);
}

uint16_t Layer::get_ChannelsCount() {
    // Counts mask channels too, unlike get_BitsPerPixel() and the channel count in
    // get_LayerOptions().
    return static_cast<uint16_t>(record().channels().size());
}

bool Layer::get_HasAlpha() {
    return record().channel(epsd::channel_id::transparency) != nullptr;
}

int32_t Layer::get_BlendModeSignature() {
    return static_cast<int32_t>(record().blend_signature());
}

LayerFlags Layer::get_Flags() {
    return static_cast<LayerFlags>(record().flags());
}
void Layer::set_Flags(LayerFlags v) {
    // The flags byte includes the layer's visibility bit, so writing it can show or hide the
    // layer; hence the redraw.
    record().set_flags(static_cast<std::uint8_t>(v));
    appearance_changed();
}

uint8_t Layer::get_Filler() {
    return record().filler();
}
void Layer::set_Filler(uint8_t v) {
    // In the PSD format this byte is padding with no effect on the picture, so nothing is redrawn.
    record().set_filler(v);
}

int64_t Layer::get_Length() {
    const epsd::Document& d = *document();
    // The length depends on the document as well as the record: PSB stores channel lengths in
    // wider fields than PSD, so the same layer can measure differently in each.
    return static_cast<int64_t>(epsd::record_length(record(), d.version() == epsd::PsdVersion::Psb, d.depth()));
}
int32_t Layer::get_ExtraLength() {
    const epsd::Document& d = *document();
    return static_cast<int32_t>(epsd::extra_data_length(record(), d.version() == epsd::PsdVersion::Psb));
}

// Bits of one pixel as the record stores it: its colour and transparency
// channels at the document's depth.
int32_t Layer::get_BitsPerPixel() {
    const epsd::Layer& r = record();
    // Channel ids from 0 up are colour, -1 is transparency and lower ids are masks, which are left
    // out. An RGB layer with transparency and a user mask has ids -1, 0, 1, 2 and -2; at depth 8
    // that gives 4 * 8 = 32.
    const auto colour = std::count_if(r.channels().begin(), r.channels().end(),
                                      [](const epsd::Channel& c) { return c.id() >= epsd::channel_id::transparency; });
    return static_cast<int32_t>(colour) * document()->depth();
}

// Visible, and so are the groups it lies in.
bool Layer::get_IsVisibleInGroup() {
    const epsd::Layer& r = record();
    if (!r.visible()) return false;
    // The index is looked up on each call because records can move within the document. With no
    // index there are no groups to check, and the layer's own visibility, tested above, decides.
    const auto at = layer_image().find_index();
    if (!at) return true;
    // A record the tree holds no node for (a divider) is not in a group.
    const epsd::LayerList& list = document()->layers();
    return !list[*at].is_section_divider() && epsd::visible_in_groups(list, *at);
}

// The protection bits as the file holds them (bit 31 locks everything),
// known to the enumeration or not, so that a save writes them back.
lr::LayerLockType Layer::get_LayerLock() {
    auto block = record().blocks().get<epsd::UInt32Block>(kProtection);
    // The cast keeps the bit pattern: with bit 31 alone set, 80000000 hex reads as -2147483648,
    // and the setter's casts restore it. A record without the block reads as 0, nothing locked.
    return static_cast<lr::LayerLockType>(block ? static_cast<std::int32_t>(block->value) : 0);
}
void Layer::set_LayerLock(lr::LayerLockType v) {
    record().blocks().set(epsd::UInt32Block{kProtection, static_cast<std::uint32_t>(static_cast<std::int32_t>(v))});
}

bool Layer::get_BlendClippedElements() {
    return record().blend_flag(kBlendClipped, true);
}
void Layer::set_BlendClippedElements(bool v) {
    // Both states are written out as a byte, 1 or 0, so setting true stores a block and does not
    // remove one.
    record().blocks().set(epsd::ByteValueBlock{kBlendClipped, static_cast<std::uint8_t>(v ? 1 : 0)});
    appearance_changed();
}

// The settings that write the layer's channels: the document's colour
// mode, depth and version, the layer's colour and transparency channels,
// and the compression its channels are stored with.
std::shared_ptr<::vemora::interop::api::imageoptions::PsdOptions> Layer::get_LayerOptions() {
    // The options are filled from the document and record as they stand now; editing the returned
    // object does not change the layer.
    const epsd::Document& d = *document();
    const epsd::Layer& r = record();
    eimg::PsdOptions o;
    o.color_mode = d.color_mode();
    o.channel_bits_count = d.depth();
    o.channels_count =
        static_cast<int>(std::count_if(r.channels().begin(), r.channels().end(), [](const epsd::Channel& c) {
            return c.id() >= epsd::channel_id::transparency;
        }));
    o.version = d.version();
    // The first channel's compression stands for the whole layer, though each channel carries its
    // own. A record without channels has none to ask, so RLE is used.
    o.compression = r.channels().empty() ? epsd::Compression::RLE : r.channels().front().compression();
    return ::vemora::interop::api::imageoptions::PsdOptionsModel::of(o);
}

int32_t Layer::getsa_LayerHeaderSize() {
    return static_cast<int32_t>(epsd::record_fixed_size);
}
int32_t Layer::getsa_BlendSignature() {
    return static_cast<int32_t>(epsd::fourcc("8BIM"));
}

// The record's tagged blocks, each a resource read and written in place.
std::shared_ptr<Array<std::shared_ptr<LayerResource>>> Layer::get_Resources() {
    // The record goes along as owner because the resources keep a plain pointer to the block list
    // inside it; without that, a resource that outlived its layer would point into freed memory.
    return resources_of(record_ref(), record().blocks(), static_cast<int>(document()->version()), shown_changed(),
                        !document()->effects_loaded());
}
void Layer::set_Resources(const std::shared_ptr<Array<std::shared_ptr<LayerResource>>>& v) {
    set_resources(record_ref(), record().blocks(), v, shown_changed());
    // Replacing the list may add or drop blocks that show, such as effects or a vector mask, so
    // the redraw is asked for here and not left to a later edit of a single resource.
    appearance_changed();
}

// ------------------------------------------------------------ saving

// The layer alone, rendered with its mask, opacity and fill, written as
// the image bases write any image.
void Layer::call_000_Save(const StreamRef& stream) {
    // The qualified name calls the base's version directly, without virtual dispatch back into
    // Layer. The numbers count each class's own overloads, so match these forwards by parameter
    // list: this class's 000 goes to the base's 001.
    DataStreamSupporter::call_001_Save(stream);
}
void Layer::call_001_Save(const String& file_path,
                          const std::shared_ptr<::vemora::interop::api::ImageOptionsBase>& options) {
    Image::call_001_Save(file_path, options);
}
void Layer::call_002_Save(const String& file_path, bool over_write) {
    DataStreamSupporter::call_003_Save(file_path, over_write);
}
void Layer::call_003_Save(const StreamRef& stream,
                          const std::shared_ptr<::vemora::interop::api::ImageOptionsBase>& options_base,
                          const ::vemora::interop::api::Rectangle& bounds_rectangle) {
    // Here 003 goes to Image's 004, while the file path form below, 004, goes to Image's 002.
    Image::call_004_Save(stream, options_base, bounds_rectangle);
}
void Layer::call_004_Save(const String& file_path,
                          const std::shared_ptr<::vemora::interop::api::ImageOptionsBase>& options,
                          const ::vemora::interop::api::Rectangle& bounds_rectangle) {
    Image::call_002_Save(file_path, options, bounds_rectangle);
}

// ------------------------------------------------------------ operations

// A copy of the record, in a document of its own.
std::shared_ptr<Layer> Layer::call_000_ShallowCopy() {
    // The copy is made as a plain Layer, without asking the registered makers, and has no owner
    // set, so its containing_image() is null until it is put into a document.
    return std::make_shared<Layer>(layer_image().copy());
}

void Layer::call_000_MergeLayerTo(const std::shared_ptr<Layer>& layer_to_merge_into) {
    if (!layer_to_merge_into)
        throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layerToMergeInto')");
    if (layer_to_merge_into->is_disposed()) object_disposed(*layer_to_merge_into);
    // The argument is the destination: this layer is merged into it. Null and disposed targets are
    // turned away above, before the engine touches either layer.
    layer_image().merge_into(layer_to_merge_into->layer_image());
}

void Layer::call_000_DrawImage(const ::vemora::interop::api::Point& location,
                               const std::shared_ptr<::vemora::interop::api::RasterImage>& image) {
    if (!image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'image')");
    // The null test has to come first, as this one already calls through the pointer. Both precede
    // raster(), which hands the engine the image's pixels.
    if (image->is_disposed()) object_disposed(*image);
    layer_image().draw_image(location.value.x(), location.value.y(), image->raster());
}

}  // namespace vemora::interop::api::fileformats::psd::layers
