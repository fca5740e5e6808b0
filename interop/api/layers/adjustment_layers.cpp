// The adjustment layers over their records' settings blocks. Where the
// record has a resource class, a property is that resource's, attached to
// the layer's record: one piece of code reads and writes each field, and
// the layer's edits land in the record in place.
#include "api/layers/adjustment_layers.hpp"

#include "api/effects/fill_settings_kinds.hpp"
#include "api/layerresources/adjustment_resources.hpp"
#include "api/layers/channel_mixer_layers.hpp"
#include "api/layers/mixer_channels.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_map_settings_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blnc_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blwh_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/brit_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/cg_ed_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/color_range_hsl_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curv_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curves_manager_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/expa_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/hue_2_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/level_channel_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/levl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/mixr_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/post_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vib_a_resource_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/adjustment_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/black_white_adjustment_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/brightness_contrast_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/channel_mixer_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/cmyk_channel_mixer_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/cmyk_correction_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/cmyk_mixer_channel_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/color_balance_adjustment_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/curves_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/exposure_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/gradient_map_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/hue_saturation_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/invert_adjustment_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/levels_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/mixer_channel_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/photo_filter_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/posterize_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/rgb_channel_mixer_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/rgb_mixer_channel_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/selective_color_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/threshold_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/vibrance_layer_model.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/composite/adjustments_apply.hpp"
#include "vemora/engine/psd/document.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers {

namespace epsd = engine::psd;
namespace lr = layerresources;
using epsd::fourcc;

namespace {

// Keys are compared exactly, case included, so the capitals in expA, vibA and CgEd matter. The
// maker below and the accessors further down share these constants, so the key that selects a
// class is also the one its methods look up.
constexpr epsd::FourCC kCurv = fourcc("curv"), kExpa = fourcc("expA"), kHue2 = fourcc("hue2"), kVibA = fourcc("vibA"),
                       kBlnc = fourcc("blnc"), kLevl = fourcc("levl"), kPhfl = fourcc("phfl"), kMixr = fourcc("mixr"),
                       kCgEd = fourcc("CgEd"), kBrit = fourcc("brit"), kNvrt = fourcc("nvrt"), kBlwh = fourcc("blwh"),
                       kSelc = fourcc("selc"), kThrs = fourcc("thrs"), kPost = fourcc("post"), kGrdm = fourcc("grdm");

// The class of a record by the first settings block it holds.
const bool adjustment_kinds_registered = [] {
    // Runs once at program start: the constant exists so that its initialiser registers the maker.
    // A null result means that the record is not an adjustment layer, which leaves the choice of
    // class to others.
    LayerModel::add_maker([](const std::shared_ptr<engine::image::LayerImage>& image) -> std::shared_ptr<Layer> {
        const epsd::Layer& r = *image->record_ref();
        // Groups and section dividers are turned away before their blocks are looked at, so a
        // settings block on such a record does not make it an adjustment layer.
        if (r.is_group() || r.is_section_divider()) return nullptr;
        // The order of the record's blocks decides, not the order of the tests below: if a record
        // holds levl before curv, it becomes a LevelsLayer. Blocks with other keys are passed
        // over, so they may stand before the settings block.
        for (const epsd::TaggedBlock& b : r.blocks().items()) {
            const epsd::FourCC k = b.key;
            if (k == kCurv) return std::make_shared<CurvesLayer>(image);
            if (k == kExpa) return std::make_shared<ExposureLayer>(image);
            if (k == kHue2) return std::make_shared<HueSaturationLayer>(image);
            if (k == kVibA) return std::make_shared<VibranceLayer>(image);
            if (k == kBlnc) return std::make_shared<ColorBalanceAdjustmentLayer>(image);
            if (k == kLevl) return std::make_shared<LevelsLayer>(image);
            if (k == kPhfl) return std::make_shared<PhotoFilterLayer>(image);
            // Either record makes the same class, as a layer may have one of them or both; the
            // class's accessors sort out which to use.
            if (k == kCgEd || k == kBrit) return std::make_shared<BrightnessContrastLayer>(image);
            if (k == kNvrt) return std::make_shared<InvertAdjustmentLayer>(image);
            if (k == kBlwh) return std::make_shared<BlackWhiteAdjustmentLayer>(image);
            if (k == kSelc) return std::make_shared<SelectiveColorLayer>(image);
            if (k == kThrs) return std::make_shared<ThresholdLayer>(image);
            if (k == kPost) return std::make_shared<PosterizeLayer>(image);
            if (k == kGrdm) return std::make_shared<GradientMapLayer>(image);
            if (k == kMixr) {
                // The mixer's channels are the document's colour channels.
                const epsd::ColorMode mode = image->document()->color_mode();
                // The block has the same key in each colour mode, so the class has to come from
                // the document. Modes other than CMYK and RGB get the general class, which offers
                // channels by index but not by name.
                if (mode == epsd::ColorMode::CMYK) return std::make_shared<CmykChannelMixerLayer>(image);
                if (mode == epsd::ColorMode::RGB) return std::make_shared<RgbChannelMixerLayer>(image);
                return std::make_shared<ChannelMixerLayer>(image);
            }
        }
        return nullptr;
    });
    return true;
}();

}  // namespace

// ------------------------------------------------------------ base

bool AdjustmentLayerModel::has_settings(epsd::FourCC key) const {
    return record().blocks().find(key) != nullptr;
}

// The reference points into the record's own blocks. Do not hold it across edits that add, remove
// or rewrite blocks; fetch it again instead.
const epsd::TaggedBlock& AdjustmentLayerModel::settings_block(epsd::FourCC key) const {
    const epsd::TaggedBlock* b = record().blocks().find(key);
    if (!b)
        throw engine::InvalidOperationException("The layer holds no '" + epsd::fourcc_string(key) +
                                                "' settings record.");
    return *b;
}

std::shared_ptr<LayerResource> AdjustmentLayerModel::settings_resource(epsd::FourCC key) const {
    (void)settings_block(key);
    // The check above has already thrown if the block is absent, so what follows can count on
    // finding one. The pointer taken here leads into this layer's record, which is why
    // record_ref() is passed along with it.
    epsd::TaggedBlocks& blocks = record().blocks();
    std::shared_ptr<LayerResource> r =
        LayerResourceModel::attached(record_ref(), &blocks, key, static_cast<int>(document()->version()));
    // Attached once more, this time with this layer's shown_changed(), so that edits made through
    // the resource are noticed by the layer and the composite is made anew. Without it only edits
    // through store() would be sure to have that effect.
    r->attach(record_ref(), &blocks, shown_changed());
    return r;
}

void AdjustmentLayerModel::store(epsd::FourCC key, std::vector<std::uint8_t> data) {
    epsd::TaggedBlock* b = record().blocks().find(key);
    // Called for its exception: it repeats the search that has just failed and throws with the key
    // in the message, so b is not null on the next line.
    if (!b) (void)settings_block(key);
    // The payload of the existing block is replaced, so the block keeps its key and its place
    // among the record's blocks. The place matters, as the first settings block decides the
    // layer's class.
    b->replace_payload(std::move(data));
    appearance_changed();
}

// The adjustment applied to the target layer's pixels, as the composite
// shows them with this layer above it: the layer merge does that once the
// adjustment is one the engine applies in the target's colour mode.
void AdjustmentLayer::call_000_MergeLayerTo(const std::shared_ptr<Layer>& layer_to_merge_into) {
    if (!layer_to_merge_into)
        throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layerToMergeInto')");
    if (layer_to_merge_into->is_disposed()) object_disposed(*layer_to_merge_into);
    // All the checks come before the base class does the merge, so a refused merge leaves the
    // target's pixels as they were. This one refuses records for which the engine finds no
    // adjustment settings.
    const auto settings = engine::composite::adjustment_settings(record().blocks());
    if (!settings)
        throw engine::NotSupportedException("The layer's adjustment is not one that can be applied to pixels.");
    const epsd::Document& into = *layer_to_merge_into->document();
    // Colour mode and depth are those of the target's document, because it is the target's pixels
    // that get changed. The object is built only to ask whether the adjustment works there; the
    // base class is not given it.
    const engine::composite::PreparedAdjustment prepared(*settings, into.color_mode(), static_cast<int>(into.depth()));
    // An empty text means that the adjustment is supported; otherwise the text itself says why not
    // and becomes the exception's message.
    if (!prepared.unsupported().empty()) throw engine::NotSupportedException(prepared.unsupported());
    Layer::call_000_MergeLayerTo(layer_to_merge_into);
}

void AdjustmentLayerModel::refuse_kind(epsd::FourCC key) {
    // Reached from settings() when the block exists but its resource is not of the class asked
    // for. An absent block has its own message, from settings_block().
    throw engine::InvalidOperationException("The layer's '" + epsd::fourcc_string(key) +
                                            "' record is not a settings record of its kind.");
}

// ------------------------------------------------------------ curves

std::shared_ptr<lr::CurvesManager> CurvesLayer::call_000_GetCurvesManager() {
    // The manager comes from a resource attached to this layer's record, not from a detached copy
    // of the curves.
    return settings<lr::CurvResource>(kCurv)->call_000_GetCurveManager();
}

// ------------------------------------------------------------ hue/saturation

std::shared_ptr<lr::ColorRangeHsl> HueSaturationLayer::call_000_GetRange(int32_t index) {
    const auto ranges = settings<lr::Hue2Resource>(kHue2)->get_Ranges();
    // The negative test comes first because the cast would turn -1 into a huge number. The limit
    // is the number of ranges in the record, so with n ranges the valid indexes are 0 to n - 1.
    if (index < 0 || static_cast<std::size_t>(index) >= ranges->items.size())
        throw engine::ArgumentOutOfRangeException("The hue/saturation record holds " +
                                                  std::to_string(ranges->items.size()) + " ranges; there is no range " +
                                                  std::to_string(index) + ". (Parameter 'index')");
    return ranges->items[static_cast<std::size_t>(index)];
}

// ------------------------------------------------------------ levels

std::shared_ptr<lr::LevelChannel> LevelsLayer::call_000_GetChannel(int32_t index) {
    // The index goes to the resource unchecked; its own lookup decides which channels exist.
    return settings<lr::LevlResource>(kLevl)->call_000_GetChannel(index);
}
// The master channel is the record's first: it applies to all colour
// channels.
std::shared_ptr<lr::LevelChannel> LevelsLayer::get_MasterChannel() {
    return call_000_GetChannel(0);
}

// ------------------------------------------------------------ channel mixer

namespace {

// Ties an empty channel object to one channel of the layer's mixer record. The caller creates the
// object and so chooses its class, while the index check and the wiring stay here for the general,
// RGB and CMYK layers.
std::shared_ptr<MixerChannel> mixer_channel(const AdjustmentLayerModel& layer, int32_t index,
                                            std::shared_ptr<MixerChannel> made) {
    auto mixer = layer.settings<lr::MixrResource>(kMixr);
    (void)mixer->call_000_GetChannelInfo(index);  // refuses a channel the record lacks
    // With an owner set, the channel reads and writes the record and leaves its own bytes unused.
    // It also shares ownership of the resource, so it can be used after the local pointer is gone.
    made->owner = std::move(mixer);
    made->index = index;
    return made;
}

}  // namespace

std::shared_ptr<MixerChannel> ChannelMixerLayer::call_000_GetChannelByIndex(int32_t index) {
    return mixer_channel(*this, index, std::make_shared<MixerChannel>());
}

std::shared_ptr<MixerChannel> RgbChannelMixerLayer::call_000_GetChannelByIndex(int32_t index) {
    // By index the result is a plain MixerChannel, even here; only the named getters below give
    // the RGB class with its own accessors.
    return mixer_channel(*this, index, std::make_shared<MixerChannel>());
}
std::shared_ptr<RgbMixerChannel> RgbChannelMixerLayer::get_RedChannel() {
    // The static cast is sound because mixer_channel() returns the very object passed in, which
    // was created as an RgbMixerChannel on this line. Each call makes a new object, but all those
    // for one index show the same record bytes.
    return std::static_pointer_cast<RgbMixerChannel>(mixer_channel(*this, 0, std::make_shared<RgbMixerChannel>()));
}
std::shared_ptr<RgbMixerChannel> RgbChannelMixerLayer::get_GreenChannel() {
    return std::static_pointer_cast<RgbMixerChannel>(mixer_channel(*this, 1, std::make_shared<RgbMixerChannel>()));
}
std::shared_ptr<RgbMixerChannel> RgbChannelMixerLayer::get_BlueChannel() {
    return std::static_pointer_cast<RgbMixerChannel>(mixer_channel(*this, 2, std::make_shared<RgbMixerChannel>()));
}

std::shared_ptr<MixerChannel> CmykChannelMixerLayer::call_000_GetChannelByIndex(int32_t index) {
    return mixer_channel(*this, index, std::make_shared<MixerChannel>());
}
// One getter per ink, with the index counting the mixer's output channels in the order of the
// document's colour channels. A record that lacks the channel is refused within mixer_channel().
#define VEMORA_CMYK_CHANNEL(Name, index)                                             \
    std::shared_ptr<CmykMixerChannel> CmykChannelMixerLayer::get_##Name##Channel() { \
        return std::static_pointer_cast<CmykMixerChannel>(                           \
            mixer_channel(*this, index, std::make_shared<CmykMixerChannel>()));      \
    }
VEMORA_CMYK_CHANNEL(Cyan, 0)
VEMORA_CMYK_CHANNEL(Magenta, 1)
VEMORA_CMYK_CHANNEL(Yellow, 2)
VEMORA_CMYK_CHANNEL(Black, 3)
#undef VEMORA_CMYK_CHANNEL

MixerChannelModel::Data MixerChannelModel::data() const {
    // Without an owner the channel stands alone and its bytes live in own. With one, they are
    // fetched from the mixer record at each call, so two objects for the same channel cannot drift
    // apart.
    if (!owner) return own;
    const ByteArray info = owner->call_000_GetChannelInfo(index);
    Data d{};
    // The size has to match before the copy below, which writes as many bytes as it is given into
    // an array of fixed size.
    if (!info || info->size() != d.size()) throw engine::InvalidOperationException("A mixer channel is ten bytes.");
    std::copy(info->begin(), info->end(), d.begin());
    return d;
}

void MixerChannelModel::set_data(const Data& d) {
    if (!owner) {
        own = d;
        return;
    }
    // The Bytes value only points at d, which lives until the call has returned. The channel's ten
    // bytes are written together, not field by field.
    owner->call_000_SetChannelInfo(index, Bytes{d.data(), static_cast<int32_t>(d.size())});
}

int16_t MixerChannelModel::value(std::size_t slot) const {
    const Data d = data();
    // Each slot is two bytes, the high one first. The bytes FF 9C make 0xFF9C, or 65436 unsigned,
    // which as a signed 16-bit number is -100. Ten bytes give slots 0 to 4, and the slot is not
    // checked here, so callers must stay within that.
    return static_cast<int16_t>(static_cast<std::uint16_t>(d[2 * slot] << 8 | d[2 * slot + 1]));
}

void MixerChannelModel::set_value(std::size_t slot, int16_t v) {
    // Reads all ten bytes first, so that the four other slots are written back unchanged.
    Data d = data();
    // Going through the unsigned type keeps the bit pattern when it is split: -100 becomes 0xFF9C,
    // stored as FF and then 9C, which value() turns back into -100.
    const auto u = static_cast<std::uint16_t>(v);
    d[2 * slot] = static_cast<std::uint8_t>(u >> 8);
    d[2 * slot + 1] = static_cast<std::uint8_t>(u);
    set_data(d);
}

ByteArray MixerChannel::call_000_GetRawData() {
    // The result is a copy, so changing it alters neither the channel nor the record.
    const Data d = data();
    return std::vector<std::uint8_t>(d.begin(), d.end());
}

// A channel of its own from the ten bytes a mixer record holds per channel.
std::shared_ptr<CmykMixerChannel> CmykMixerChannel::ctor_000_CmykMixerChannel(const Bytes& data) {
    if (data.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'data')");
    auto c = std::make_shared<CmykMixerChannel>();
    // Exactly ten bytes are accepted. A negative length becomes a very large number in the cast
    // and is refused as well, so the copy below stays within own.
    if (static_cast<std::size_t>(data.length) != c->own.size())
        throw engine::ArgumentException("A mixer channel is " + std::to_string(c->own.size()) + " bytes, not " +
                                        std::to_string(data.length) + ". (Parameter 'data')");
    std::copy(data.data, data.data + data.length, c->own.begin());
    // No owner is set, so the new channel belongs to no layer and its setters change only its own
    // bytes.
    return c;
}

// ------------------------------------------------------------ brightness/contrast

// The descriptor record where the layer has one (Photoshop's current
// form), else the legacy record; both stay in step when both are there.
namespace {
int16_t legacy_value(int32_t v, const char* what) {
    // Refuses a number that the narrowing cast below would silently alter: 40000 would otherwise
    // become -25536.
    if (v < INT16_MIN || v > INT16_MAX)
        throw engine::ArgumentOutOfRangeException(std::string("The legacy brightness/contrast record cannot hold ") +
                                                  what + " " + std::to_string(v) + ".");
    return static_cast<int16_t>(v);
}
}  // namespace

// The getter prefers CgEd and falls back on brit. The setter writes brit first, because
// legacy_value() may throw: with both records present, 40000 is refused before CgEd is touched and
// the two still agree. When neither record is there, the setter still asks for CgEd and the getter
// for brit, so that the lookup throws instead of the call doing nothing.
#define VEMORA_BRIGHTNESS_CONTRAST(Name, what)                                                \
    int32_t BrightnessContrastLayer::get_##Name() {                                           \
        if (has_settings(kCgEd)) return settings<lr::CgEdResource>(kCgEd)->get_##Name();      \
        return settings<lr::BritResource>(kBrit)->get_##Name();                               \
    }                                                                                         \
    void BrightnessContrastLayer::set_##Name(int32_t v) {                                     \
        const bool legacy = has_settings(kBrit);                                              \
        if (legacy) settings<lr::BritResource>(kBrit)->set_##Name(legacy_value(v, what));     \
        if (has_settings(kCgEd) || !legacy) settings<lr::CgEdResource>(kCgEd)->set_##Name(v); \
    }
VEMORA_BRIGHTNESS_CONTRAST(Brightness, "brightness")
VEMORA_BRIGHTNESS_CONTRAST(Contrast, "contrast")
#undef VEMORA_BRIGHTNESS_CONTRAST

// ------------------------------------------------------------ black and white

// The tint's components (0..255) within the tint colour.
namespace {
double tint_component(BlackWhiteAdjustmentLayer& l, int shift) {
    // The colour is made unsigned before the shift, so a set top bit is not smeared downwards. For
    // 0xFF336699, shift 16 gives 0x33, which is 51, shift 8 gives 0x66 and shift 0 gives 0x99.
    return static_cast<double>((static_cast<std::uint32_t>(l.get_TintColor()) >> shift) & 0xFF);
}
void set_tint_component(BlackWhiteAdjustmentLayer& l, int shift, double v) {
    // Written as a negated range test so that a value that is not a number is refused too, since
    // all comparisons with it are false. This has to come before the rounding below.
    if (!(v >= 0 && v <= 255))
        throw engine::ArgumentOutOfRangeException("A tint component is 0 to 255, not " + std::to_string(v) + ".");
    auto c = static_cast<std::uint32_t>(l.get_TintColor());
    // Clears one byte and puts the rounded value in its place, leaving the top byte and the other
    // two components alone. Setting green to 127.6 in 0xFF336699 rounds to 128, or 0x80, and gives
    // 0xFF338099.
    c = (c & ~(0xFFu << shift)) | static_cast<std::uint32_t>(std::lround(v)) << shift;
    l.set_TintColor(static_cast<int32_t>(c));
}
}  // namespace

double BlackWhiteAdjustmentLayer::get_TintColorRed() {
    // The shifts 16, 8 and 0 place red, green and blue within the packed tint colour. The getter
    // and setter of a component must use the same one.
    return tint_component(*this, 16);
}
void BlackWhiteAdjustmentLayer::set_TintColorRed(double v) {
    set_tint_component(*this, 16, v);
}
double BlackWhiteAdjustmentLayer::get_TintColorGreen() {
    return tint_component(*this, 8);
}
void BlackWhiteAdjustmentLayer::set_TintColorGreen(double v) {
    set_tint_component(*this, 8, v);
}
double BlackWhiteAdjustmentLayer::get_TintColorBlue() {
    return tint_component(*this, 0);
}
void BlackWhiteAdjustmentLayer::set_TintColorBlue(double v) {
    set_tint_component(*this, 0, v);
}

// ------------------------------------------------------------ selective colour

std::size_t SelectiveColorLayerModel::plate_of(int32_t selective_colors_type) {
    // The test is made on the signed number, so a negative enum value is caught here and cannot
    // become a large index in the cast below.
    if (selective_colors_type < 0 || selective_colors_type >= static_cast<int32_t>(epsd::kSelectiveColorRanges))
        throw engine::ArgumentOutOfRangeException("There is no colour range " + std::to_string(selective_colors_type) +
                                                  ". (Parameter 'selectiveColorsType')");
    // Range 0 is held in entry 1 of the record's corrections, and so on up to the last range.
    // Entry 0 belongs to no range that callers can name and is not reached through this function.
    return static_cast<std::size_t>(selective_colors_type) + 1;
}

// A copy of the range's corrections: set_cmyk_correction writes one back.
std::shared_ptr<CmykCorrection> SelectiveColorLayer::call_000_GetCmykCorrection(
    SelectiveColorsTypes selective_colors_type) {
    const std::size_t plate = plate_of(static_cast<int32_t>(selective_colors_type));
    auto c = std::make_shared<CmykCorrection>();
    c->plate = read(kSelc, epsd::parse_selective_color).corrections[plate];
    return c;
}

void SelectiveColorLayer::call_000_SetCmykCorrection(SelectiveColorsTypes selective_colors_type,
                                                     const std::shared_ptr<CmykCorrection>& correction) {
    const std::size_t plate = plate_of(static_cast<int32_t>(selective_colors_type));
    if (!correction) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'correction')");
    // All the values are checked before the record is parsed and written, so a correction with one
    // bad number changes nothing. Both -100 and 100 are allowed.
    for (int16_t v : correction->plate)
        if (v < -100 || v > 100)
            throw engine::ArgumentOutOfRangeException("A correction is -100 to 100 percent, not " + std::to_string(v) +
                                                      ". (Parameter 'correction')");
    // The whole record is parsed, one entry is replaced and all of it is encoded again, so the
    // other ranges and the record's other parsed fields are carried over. The correction is
    // copied; later changes to the caller's object do not reach the layer.
    edit(kSelc, epsd::parse_selective_color,
         [&](epsd::SelectiveColorBlock& b) { b.corrections[plate] = correction->plate; });
}

std::shared_ptr<CmykCorrection> CmykCorrection::ctor_000_CmykCorrection() {
    return std::make_shared<CmykCorrection>();
}

// ------------------------------------------------------------ gradient map

// The map is drawn from the record as it stands: what needs doing is to
// have the composite made anew.
void GradientMapLayer::call_000_Update() {
    (void)settings_block(kGrdm);
    // The check above makes a layer without a grdm record throw instead of being redrawn for
    // nothing.
    appearance_changed();
}

namespace {

namespace st = ::vemora::interop::api::styling;
namespace sdesc = engine::psd::descriptor;

constexpr std::uint32_t kClassicMethod = 0x47636C73;  // 'Gcls'

// The record's gradient, reverse, dither and interpolation method as the
// items a gradient fill keeps them in.
sdesc::Descriptor settings_of(const epsd::GradientMapBlock& b) {
    // The result is a view built for the moment, not a part of the record. The item names used
    // here are the ones apply_settings() looks for, so the two functions must be changed together.
    sdesc::Descriptor d;
    d.class_id = "null";
    d.items.push_back({"Grad", sdesc::Value::of_object(engine::composite::gradient_descriptor(b))});
    d.items.push_back({"Rvrs", sdesc::Value::of_bool(b.reversed != 0)});
    d.items.push_back({"Dthr", sdesc::Value::of_bool(b.dithered != 0)});
    // The stored code is turned into its four-character text, which is a form that
    // apply_settings() accepts, so a descriptor that nobody changed gives back the same method.
    d.items.push_back({sdesc::Identifier::string("gradientsInterpolationMethod"),
                       sdesc::Value::of_enum(sdesc::Identifier::string("gradientInterpolationMethodType"),
                                             sdesc::Identifier(epsd::fourcc_string(b.interpolation_method)))});
    return d;
}

// The reverse of settings_of(), tolerant of gaps: an item missing from the descriptor leaves that
// setting of the record as it is. The version is only ever raised: a version 1 record given a
// method other than the classic one becomes version 3, and returning to the classic method later
// does not lower it.
void apply_settings(const sdesc::Descriptor& d, epsd::GradientMapBlock& b) {
    if (const sdesc::Descriptor* g = d.object("Grad")) engine::composite::set_gradient(b, *g);
    // The record's present value serves as the default, but the result is stored as 1 or 0, so any
    // other non-zero value becomes 1 here.
    b.reversed = d.boolean("Rvrs", b.reversed != 0) ? 1 : 0;
    b.dithered = d.boolean("Dthr", b.dithered != 0) ? 1 : 0;
    // A text that is no method's code leaves the record's method as it was.
    if (const std::optional<std::string> m = st::enum_of(d, "gradientsInterpolationMethod");
        m && (m->size() == 4 || *m == "Stripes")) {
        // Reached only with a text of four characters or the longer name "Stripes", which the
        // condition above lets through as an exception to the length rule.
        b.interpolation_method = engine::composite::interpolation_method_code(*m);
        // Another method than the classic one needs the version-3 layout.
        if (b.version < 3 && b.interpolation_method != kClassicMethod) b.version = 3;
    }
}

// A gradient map layer's settings seen through its grdm record: each read
// shows the record as it stands, each edit writes it back.
class GradientMapSite : public st::DescriptorSite {
public:
    // The site shares ownership of the layer, so a settings object stays usable even when the
    // caller has let go of the layer.
    explicit GradientMapSite(std::shared_ptr<GradientMapLayer> layer) : layer_(std::move(layer)) {}
    sdesc::Descriptor read() const override { return settings_of(layer_->read(kGrdm, epsd::parse_gradient_map)); }
    void edit(const std::function<void(sdesc::Descriptor&)>& change) override {
        // Parsing, changing and writing back happen in one pass. If change() throws, the record is
        // left untouched, because the layer stores the new bytes only after this function has
        // returned.
        layer_->edit(kGrdm, epsd::parse_gradient_map, [&](epsd::GradientMapBlock& b) {
            // The descriptor is made from the freshly parsed record and not from an earlier read,
            // so edits made through another settings object in the meantime are kept.
            sdesc::Descriptor d = settings_of(b);
            change(d);
            apply_settings(d, b);
        });
    }
    // The record's own field, which its gradient's descriptor lacks.
    std::optional<std::int16_t> expansion_count() const override {
        // The count is shown as signed and stored as unsigned with the same bits: 65535 in the
        // record reads as -1 here, and writing -1 below stores 65535 again.
        return static_cast<std::int16_t>(layer_->read(kGrdm, epsd::parse_gradient_map).expansion_count);
    }
    bool set_expansion_count(std::int16_t v) override {
        layer_->edit(kGrdm, epsd::parse_gradient_map,
                     [&](epsd::GradientMapBlock& b) { b.expansion_count = static_cast<std::uint16_t>(v); });
        // Reports that the value was taken, as this kind of site has a record field to put it in.
        return true;
    }

private:
    std::shared_ptr<GradientMapLayer> layer_;
};

}  // namespace

std::shared_ptr<fillsettings::GradientMapSettings> GradientMapLayer::get_GradientSettings() {
    (void)settings_block(kGrdm);
    // Each call makes a new settings object, but all of them work on the same record through their
    // site, so a change made through one is seen by the next read of another.
    auto settings = std::make_shared<fillsettings::GradientMapSettings>();
    // shared_from_this() requires that the layer is held by a shared pointer, as the layers made
    // by the registered maker are. The cast brings it back to the class the site works with.
    settings->site = std::make_shared<GradientMapSite>(std::dynamic_pointer_cast<GradientMapLayer>(shared_from_this()));
    return settings;
}
// The settings' values are copied into the record; the object given stays
// apart from the layer.
void GradientMapLayer::set_GradientSettings(const std::shared_ptr<fillsettings::GradientMapSettings>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Read in full before the edit starts. The given settings may belong to another layer or to
    // this very one, and either way the values applied are those from before the write.
    const sdesc::Descriptor given = v->site->read();
    // Applied onto the parsed record, so fields that the descriptor does not carry keep the values
    // of this layer.
    edit(kGrdm, epsd::parse_gradient_map, [&](epsd::GradientMapBlock& b) { apply_settings(given, b); });
}

}  // namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers
