/*
 * Builds the adjustment layer resources and gives typed access to their settings. A getter parses
 * the block's bytes afresh, and a setter parses, edits and encodes them back, so the block is the
 * one place where the state lives. The objects handed out for hue ranges, level channels and
 * curves are views: they hold their resource and an index or a store, and go back to the record on
 * each use. Edits work on a decoded copy, so an exception raised before the write leaves the block
 * as it was. At load time the kinds are registered by key, which lets a block be turned into its
 * class.
 */
#include "api/convert.hpp"
#include "api/image/stream_container.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blnc_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blwh_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/brit_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/cg_ed_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/color_range_hsl_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curv_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curves_continuous_manager_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curves_discrete_manager_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curves_manager_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/expa_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/hue_2_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/level_channel_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/levl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/mixr_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/nvrt_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_version2_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_version3_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/post_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vib_a_resource_model.hpp"
#include "vemora/engine/color/single.hpp"
#include "vemora/engine/psd/adjustments.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
using epsd::fourcc;

namespace {

constexpr epsd::FourCC kBlnc = fourcc("blnc"), kBlwh = fourcc("blwh"), kBrit = fourcc("brit"), kExpa = fourcc("expA"),
                       kCgEd = fourcc("CgEd"), kHue2 = fourcc("hue2"), kCurv = fourcc("curv"), kLevl = fourcc("levl"),
                       kMixr = fourcc("mixr"), kNvrt = fourcc("nvrt"), kPost = fourcc("post"), kVibA = fourcc("vibA"),
                       kPhfl = fourcc("phfl");

// The block is in place before `setup` runs, so `setup` may already read or edit the record.
template <class T, class Setup>
std::shared_ptr<T> made(epsd::FourCC key, std::vector<std::uint8_t> data, Setup setup) {
    auto r = std::make_shared<T>();
    r->make(key, std::move(data));
    setup(*r);
    return r;
}
template <class T>
std::shared_ptr<T> made(epsd::FourCC key, std::vector<std::uint8_t> data) {
    return made<T>(key, std::move(data), [](T&) {});
}
// `parse` serves as a check here: if it throws, no resource is returned. The block keeps the
// caller's bytes as given, not a re-encoded form of what was parsed.
template <class T, class Parse>
std::shared_ptr<T> made_from(epsd::FourCC key, const Bytes& bytes, Parse parse) {
    auto r = std::make_shared<T>();
    r->make_from(key, bytes, parse);
    return r;
}

}  // namespace

// ------------------------------------------------------------ blnc

std::shared_ptr<BlncResource> BlncResource::ctor_000_BlncResource() {
    // Encoding a default-constructed block gives the new resource a payload that its own parser
    // can read back, which the getters depend on. The other constructors without settings follow
    // the same pattern.
    return made<BlncResource>(kBlnc, epsd::encode(epsd::ColorBalanceBlock{}));
}
void BlncResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    save_block(stream_container, psd_version);
}

// ------------------------------------------------------------ blwh

namespace {
// Returns a decoded copy: changing it has no effect on the block. Changes have to go through
// change_black_white.
epsd::BlackWhiteSettings black_white(const AdjustmentLayerResourceModel& r) {
    return r.settings(kBlwh, epsd::black_white_settings);
}
// `c` gets the decoded settings by reference. They are written back only after it returns, into
// the same descriptor they were read from, so items the settings do not cover survive.
template <class Change>
void change_black_white(AdjustmentLayerResourceModel& r, Change c) {
    r.edit_settings(kBlwh, epsd::black_white_settings, c);
}
}  // namespace

std::shared_ptr<BlwhResource> BlwhResource::ctor_000_BlwhResource() {
    return made<BlwhResource>(kBlwh, epsd::encode(epsd::new_descriptor_block(kBlwh)));
}
void BlwhResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    save_block(stream_container, psd_version);
}
// The tint as an opaque ARGB value.
int32_t BlwhResource::get_TintColor() {
    const auto t = black_white(*this).tint;
    // A tint of {1, 2, 3} gives 0xFF010203. With the alpha byte set the top bit is on, so the
    // returned int32 is negative, here -16711165. The work is done unsigned to keep the shifts
    // clear of the sign bit.
    return static_cast<int32_t>(0xFF000000u | std::uint32_t(t[0]) << 16 | std::uint32_t(t[1]) << 8 | t[2]);
}
void BlwhResource::set_TintColor(int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    change_black_white(*this, [&](epsd::BlackWhiteSettings& s) {
        // The narrowing casts keep the low byte of each shift, and the alpha byte is dropped.
        // Setting 0x80010203 stores {1, 2, 3}, which the getter then reports as 0xFF010203.
        s.tint = {std::uint8_t(u >> 16), std::uint8_t(u >> 8), std::uint8_t(u)};
    });
}
String BlwhResource::get_BlackAndWhitePresetFileName() {
    const auto name = black_white(*this).preset_file_name;
    // A descriptor without the name gives null, which stays distinct from a name that is present
    // but empty.
    if (!name) return std::nullopt;
    return utf16_to_utf8(*name);
}
void BlwhResource::set_BlackAndWhitePresetFileName(const String& v) {
    change_black_white(*this, [&](epsd::BlackWhiteSettings& s) {
        // Null takes the name out of the settings, while an empty string is stored as a name of no
        // characters.
        if (v)
            s.preset_file_name = utf8_to_utf16(*v);
        else
            s.preset_file_name.reset();
    });
}

// ------------------------------------------------------------ brit

std::shared_ptr<BritResource> BritResource::ctor_000_BritResource() {
    return made<BritResource>(kBrit, epsd::encode(epsd::BrightnessContrastBlock{}));
}
std::shared_ptr<BritResource> BritResource::ctor_001_BritResource(int16_t brightness, int16_t contrast,
                                                                  int16_t mean_value_for_brightness_and_contrast,
                                                                  bool lab_color) {
    epsd::BrightnessContrastBlock b;
    b.brightness = brightness;
    b.contrast = contrast;
    b.mean = mean_value_for_brightness_and_contrast;
    // The record holds the flag as a number, so the bool is written as exactly 1 or 0.
    b.lab = lab_color ? 1 : 0;
    return made<BritResource>(kBrit, epsd::encode(b));
}
std::shared_ptr<BritResource> BritResource::ctor_002_BritResource(const Bytes& bytes) {
    return made_from<BritResource>(kBrit, bytes, epsd::parse_brightness_contrast);
}

// ------------------------------------------------------------ expA

std::shared_ptr<ExpaResource> ExpaResource::ctor_000_ExpaResource() {
    return made<ExpaResource>(kExpa, epsd::encode(epsd::ExposureBlock{}));
}
std::shared_ptr<ExpaResource> ExpaResource::ctor_001_ExpaResource(float exposure, float offset, float gamma) {
    epsd::ExposureBlock b;
    b.exposure = exposure;
    b.offset = offset;
    b.gamma = gamma;
    return made<ExpaResource>(kExpa, epsd::encode(b));
}
std::shared_ptr<ExpaResource> ExpaResource::ctor_002_ExpaResource(const Bytes& bytes) {
    return made_from<ExpaResource>(kExpa, bytes, epsd::parse_exposure);
}

// ------------------------------------------------------------ CgEd

std::shared_ptr<CgEdResource> CgEdResource::ctor_000_CgEdResource() {
    return made<CgEdResource>(kCgEd, epsd::encode(epsd::new_descriptor_block(kCgEd)));
}
void CgEdResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    save_block(stream_container, psd_version);
}

// ------------------------------------------------------------ hue2

namespace {
// A new record gets the engine's default hue ranges, so get_Ranges on a fresh resource has the
// same ranges to offer as default_hue_ranges returns.
epsd::HueSaturationBlock new_hue_saturation() {
    epsd::HueSaturationBlock b;
    b.ranges = epsd::default_hue_ranges();
    return b;
}
}  // namespace

std::shared_ptr<Hue2Resource> Hue2Resource::ctor_000_Hue2Resource() {
    return made<Hue2Resource>(kHue2, epsd::encode(new_hue_saturation()));
}
std::shared_ptr<Hue2Resource> Hue2Resource::ctor_001_Hue2Resource(const Bytes& data) {
    return made_from<Hue2Resource>(kHue2, data, epsd::parse_hue_saturation);
}
void Hue2Resource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    save_block(stream_container, psd_version);
}
// Returns views on the record's ranges, not copies: setting a value through one of them rewrites
// this resource's block. The array itself is new on each call, so replacing an element in it does
// not touch the record.
std::shared_ptr<Array<std::shared_ptr<ColorRangeHsl>>> Hue2Resource::get_Ranges() {
    const std::size_t n = record(epsd::parse_hue_saturation).ranges.size();
    // The pointer is cast down to the concrete class first and then to the model the ranges keep
    // as owner. It shares ownership, so a range that outlives the caller's resource still has a
    // record to read.
    auto self = std::static_pointer_cast<AdjustmentLayerResourceModel>(
        std::static_pointer_cast<Hue2Resource>(shared_from_this()));
    std::vector<std::shared_ptr<ColorRangeHsl>> out;
    for (std::size_t i = 0; i < n; ++i) {
        auto r = std::make_shared<ColorRangeHsl>();
        r->owner = self;
        r->index = i;
        out.push_back(r);
    }
    return std::make_shared<Array<std::shared_ptr<ColorRangeHsl>>>(std::move(out));
}

// ------------------------------------------------------------ hue ranges

epsd::HueRange ColorRangeHslModel::range() const {
    // A range made on its own has no owner and keeps its value in `own`. One that came from
    // get_Ranges ignores `own` and reads the record.
    if (!owner) return own;
    const auto b = owner->record(epsd::parse_hue_saturation);
    // The index was valid when the view was made, but the record may have been replaced since by
    // one with fewer ranges. It is therefore checked against the record just read.
    if (index >= b.ranges.size()) throw engine::InvalidOperationException("The hue/saturation record lost the range.");
    return b.ranges[index];
}
void ColorRangeHslModel::set_range(const epsd::HueRange& r) {
    if (!owner) {
        own = r;
        return;
    }
    owner->edit(epsd::parse_hue_saturation, [&](epsd::HueSaturationBlock& b) {
        // The check runs inside the edit, against the same decoded record that is about to change.
        // Throwing here skips the store, so the block keeps its bytes.
        if (index >= b.ranges.size())
            throw engine::InvalidOperationException("The hue/saturation record lost the range.");
        b.ranges[index] = r;
    });
}

std::shared_ptr<ColorRangeHsl> ColorRangeHsl::ctor_000_ColorRangeHsl() {
    return std::make_shared<ColorRangeHsl>();
}
std::shared_ptr<ColorRangeHsl> ColorRangeHsl::ctor_001_ColorRangeHsl(const Bytes& data) {
    if (data.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'data')");
    auto r = std::make_shared<ColorRangeHsl>();
    // The range is parsed at once into `own` and the owner stays unset, so later setters change
    // this object alone and the caller's array is no longer needed.
    r->own = epsd::parse_hue_range(std::span<const std::uint8_t>(data.data, static_cast<std::size_t>(data.length)));
    return r;
}
// The range is read anew for each test, so the answer follows edits made to the record between two
// calls.
bool ColorRangeHsl::call_000_IsHueInBigRange(double hue) {
    return epsd::hue_in_big_range(range(), hue);
}
bool ColorRangeHsl::call_000_IsHueInSmallRange(double hue) {
    return epsd::hue_in_small_range(range(), hue);
}
double ColorRangeHsl::call_000_GetRangeCoefficient(double hue) {
    return epsd::hue_range_coefficient(range(), hue);
}
void ColorRangeHsl::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container) {
    engine::StreamContainer& out = container_arg(stream_container, "streamContainer");
    // Writes the encoded range alone, with no block key or length around it. An attached range is
    // first read from its record, so what is saved is the current state.
    out.write(epsd::encode(range()));
}

// ------------------------------------------------------------ curv

namespace {

// The curves of a curves resource's record.
class ResourceCurves final : public CurvesStore {
public:
    // Shares ownership of the resource, so a manager stays usable after the caller has let go of
    // the resource it came from.
    explicit ResourceCurves(std::shared_ptr<CurvResource> r) : resource(std::move(r)) {}
    epsd::CurvesBlock read() const override { return resource->record(epsd::parse_curves); }
    // Goes through the resource's store instead of writing to the block directly, so that an edit
    // made by a manager signals the change like any other.
    void write(const epsd::CurvesBlock& c) override { resource->store(epsd::encode(c)); }
    std::shared_ptr<CurvResource> resource;
};

// The form is checked on each access, not just when the manager is made, because the record can
// change under it. After set_IsDataStoredDiscretely(true), a points manager obtained earlier lands
// here and throws, where it would otherwise find channels whose points have been cleared.
epsd::CurvesBlock checked_form(const CurvesStore* store, bool discrete) {
    if (!store) throw engine::InvalidOperationException("The curves manager holds no curves.");
    epsd::CurvesBlock c = store->read();
    if ((c.discrete != 0) != discrete)
        throw engine::InvalidOperationException(discrete ? "The curves are stored as points, not as tables."
                                                         : "The curves are stored as tables, not as points.");
    return c;
}

// Rejects the count before any record is built: 1 and 32 pass, 0 and 33 throw. Negative values
// fail the first test, so the cast to an unsigned size cannot wrap.
std::size_t channel_count(int32_t max_channel_count) {
    if (max_channel_count < 1 || max_channel_count > 32)
        throw engine::ArgumentOutOfRangeException("A curves record serves 1 to 32 channels, not " +
                                                  std::to_string(max_channel_count) +
                                                  ". (Parameter 'maxChannelCount')");
    return static_cast<std::size_t>(max_channel_count);
}

}  // namespace

// The class of the manager follows the form the record has at this moment. Managers from separate
// calls are different objects over the same record, so an edit through one shows in the others.
// After a change of form a new manager has to be fetched.
std::shared_ptr<CurvesManager> CurvResourceModel::manager() {
    auto self = std::static_pointer_cast<CurvResource>(shared_from_this());
    auto store = std::make_shared<ResourceCurves>(self);
    std::shared_ptr<CurvesManager> m;
    if (store->read().discrete)
        m = std::make_shared<CurvesDiscreteManager>();
    else
        m = std::make_shared<CurvesContinuousManager>();
    m->store = store;
    return m;
}

std::shared_ptr<CurvResource> CurvResource::ctor_000_CurvResource(int32_t max_channel_count) {
    // The `false` asks for curves held as points, so a new resource starts out with a
    // CurvesContinuousManager.
    return made<CurvResource>(kCurv, epsd::encode(epsd::new_curves(channel_count(max_channel_count), false)));
}
std::shared_ptr<CurvResource> CurvResource::ctor_001_CurvResource(const Bytes& bytes) {
    return made_from<CurvResource>(kCurv, bytes, epsd::parse_curves);
}
// The channel's 256-entry table: the stored one, or the one the points
// give.
ByteArray CurvResource::call_000_GetChannelData(int32_t channel_index) {
    // The record needs a name here because channel_at returns a reference into it. The table is
    // computed for this call and copied out, so writing to the returned array does not alter the
    // curve.
    const epsd::CurvesBlock c = record(epsd::parse_curves);
    const epsd::CurveTable t = epsd::curve_table(CurvesManagerModel::channel_at(c, channel_index), c.discrete != 0);
    return std::vector<std::uint8_t>(t.begin(), t.end());
}
std::shared_ptr<CurvesManager> CurvResource::call_000_GetActiveManager() {
    return manager();
}
void CurvResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    save_block(stream_container, psd_version);
}
std::shared_ptr<CurvesManager> CurvResource::call_000_GetCurveManager() {
    return manager();
}
// Points become the tables they give; tables hold no points to go back to.
void CurvResource::set_IsDataStoredDiscretely(bool v) {
    epsd::CurvesBlock c = record(epsd::parse_curves);
    // Asking for the form already in use returns before the store, so the block's bytes stay as
    // they are and no change is signalled. This also makes `false` acceptable for a record that
    // holds points.
    if ((c.discrete != 0) == v) return;
    if (!v) throw engine::NotSupportedException("Curves stored as tables cannot be turned back into points.");
    auto to_table = [](std::vector<epsd::CurveChannel>& list) {
        for (epsd::CurveChannel& ch : list) {
            // The table has to be computed before the points are cleared, since it is derived from
            // them.
            ch.table = epsd::curve_table(ch.points);
            ch.points.clear();
        }
    };
    // One flag describes the whole record, so both channel lists are converted before it is set. A
    // list left as points would be taken for tables once the flag says so.
    to_table(c.first);
    to_table(c.extra);
    c.discrete = 1;
    store(epsd::encode(c));
}

epsd::CurvesBlock CurvesContinuousManagerModel::curves() const {
    return checked_form(store.get(), false);
}
// Lets `f` edit a copy of one channel's points and writes the record back only if the result
// passes the check. A bad channel index, a bad point index inside `f` or refused points all throw
// before the write, so the stored curve is never left half edited.
void CurvesContinuousManagerModel::change(int32_t channel_index,
                                          const std::function<void(std::vector<epsd::CurvePoint>&)>& f) {
    epsd::CurvesBlock c = curves();
    // A copy, since channel_at gives only const access. set_channel below puts the edited one back
    // into `c`.
    epsd::CurveChannel ch = channel_at(c, channel_index);
    f(ch.points);
    epsd::check_curve_points(ch.points);
    c.set_channel(static_cast<std::size_t>(channel_index), ch);
    store->write(c);
}

namespace {
// Valid indices run from 0 to one less than the number of points: with 3 points, 2 passes and 3
// throws. On an empty list nothing passes.
std::size_t point_at(const std::vector<epsd::CurvePoint>& points, int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= points.size())
        throw engine::ArgumentOutOfRangeException("The curve has " + std::to_string(points.size()) +
                                                  " points; there is no point " + std::to_string(index) +
                                                  ". (Parameter 'pointIndex')");
    return static_cast<std::size_t>(index);
}
}  // namespace

std::shared_ptr<CurvesContinuousManager> CurvesContinuousManager::ctor_000_CurvesContinuousManager(
    int32_t max_channel_count) {
    auto m = std::make_shared<CurvesContinuousManager>();
    // A manager made on its own keeps the curves in memory, with no resource behind it. Its edits
    // take the same path as those on a resource, but end in OwnCurves.
    m->store = std::make_shared<OwnCurves>(epsd::new_curves(channel_count(max_channel_count), false));
    return m;
}
// The point moves; the points stay ordered by their input.
void CurvesContinuousManager::call_000_UpdateCurvePoint(int32_t channel_index, int32_t point_index, uint8_t x,
                                                        uint8_t y) {
    change(channel_index, [&](std::vector<epsd::CurvePoint>& p) {
        p[point_at(p, point_index)] = {x, y};
        // A move can change the point's index. With (0,0), (128,128), (255,255), moving point 0 to
        // (200,50) gives (128,128), (200,50), (255,255), so the moved point is now number 1.
        // Callers should look indices up again after an update.
        std::stable_sort(p.begin(), p.end(), [](auto& a, auto& b) { return a.x < b.x; });
    });
}
void CurvesContinuousManager::call_000_AddCurvePoint(int32_t channel_index, uint8_t x, uint8_t y) {
    change(channel_index, [&](std::vector<epsd::CurvePoint>& p) {
        // Finds the first point whose input is not below `x` and inserts before it, which keeps
        // the order without a sort. With inputs 0 and 255, adding 100 makes it point 1. An input
        // beyond the last one goes to the end.
        auto at = std::find_if(p.begin(), p.end(), [&](const epsd::CurvePoint& q) { return q.x >= x; });
        p.insert(at, epsd::CurvePoint{x, y});
    });
}
Point CurvesContinuousManager::call_000_GetCurvePointByIndex(int32_t channel_index, int32_t point_index) {
    const epsd::CurvesBlock c = curves();
    const auto& p = channel_at(c, channel_index).points;
    const epsd::CurvePoint q = p[point_at(p, point_index)];
    return Point(engine::drawing::Point(q.x, q.y));
}
int32_t CurvesContinuousManager::call_000_GetCurvePointCount(int32_t channel_index) {
    const epsd::CurvesBlock c = curves();
    return static_cast<int32_t>(channel_at(c, channel_index).points.size());
}
void CurvesContinuousManager::call_000_RemoveCurvePoint(int32_t channel_index, int32_t point_index) {
    change(channel_index, [&](std::vector<epsd::CurvePoint>& p) {
        // The index is checked before the erase, and the shortened list still has to pass the
        // check in change. A removal it refuses leaves the curve as it was.
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(point_at(p, point_index)));
    });
}

epsd::CurvesBlock CurvesDiscreteManagerModel::curves() const {
    return checked_form(store.get(), true);
}
// Edits a copy of the table and writes the whole record back. Unlike the points version it needs
// no check afterwards: the array has a fixed size and each byte value is a possible output.
void CurvesDiscreteManagerModel::change(int32_t channel_index,
                                        const std::function<void(std::array<std::uint8_t, 256>&)>& f) {
    epsd::CurvesBlock c = curves();
    epsd::CurveChannel ch = channel_at(c, channel_index);
    f(ch.table);
    c.set_channel(static_cast<std::size_t>(channel_index), ch);
    store->write(c);
}
// `position` is a byte, so it cannot go past the 256 entries of the table and needs no range
// check.
void CurvesDiscreteManager::call_000_SetValueInPosition(int32_t channel_index, uint8_t position, uint8_t value) {
    change(channel_index, [&](std::array<std::uint8_t, 256>& t) { t[position] = value; });
}
uint8_t CurvesDiscreteManager::call_000_GetValueInPosition(int32_t channel_index, uint8_t position) {
    const epsd::CurvesBlock c = curves();
    return channel_at(c, channel_index).table[position];
}
void CurvesDiscreteManager::call_000_SetToDefaultValueInPosition(int32_t channel_index, uint8_t position) {
    // The default is the identity curve, where an input maps to itself: position 40 gets the value
    // 40.
    change(channel_index, [&](std::array<std::uint8_t, 256>& t) { t[position] = position; });
}
void CurvesDiscreteManager::call_000_SetValueOfWholeChannel(int32_t channel_index, const Bytes& channel_value) {
    if (channel_value.is_null())
        throw engine::ArgumentNullException("Value cannot be null. (Parameter 'channelValue')");
    // The length must match exactly, because the copy below takes 256 bytes without looking at the
    // length again.
    if (channel_value.length != 256)
        throw engine::ArgumentException("A channel's table holds 256 values, not " +
                                        std::to_string(channel_value.length) + ". (Parameter 'channelValue')");
    change(channel_index, [&](std::array<std::uint8_t, 256>& t) { std::copy_n(channel_value.data, 256, t.begin()); });
}

// ------------------------------------------------------------ levl

std::shared_ptr<LevlResource> LevlResource::ctor_000_LevlResource(const Bytes& bytes) {
    return made_from<LevlResource>(kLevl, bytes, epsd::parse_levels);
}
std::shared_ptr<LevlResource> LevlResource::ctor_001_LevlResource() {
    return made<LevlResource>(kLevl, epsd::encode(epsd::LevelsBlock{}));
}
// Gives a view on one channel, not a copy of it. The index is checked now so that a bad one fails
// here with a clear message and not at the first getter.
std::shared_ptr<LevelChannel> LevlResource::call_000_GetChannel(int32_t channel_index) {
    const std::size_t n = record(epsd::parse_levels).records.size();
    if (channel_index < 0 || static_cast<std::size_t>(channel_index) >= n)
        throw engine::ArgumentOutOfRangeException("The levels record holds " + std::to_string(n) +
                                                  " channels; there is no channel " + std::to_string(channel_index) +
                                                  ". (Parameter 'channelIndex')");
    auto c = std::make_shared<LevelChannel>();
    c->owner = std::static_pointer_cast<LevlResource>(shared_from_this());
    c->index = static_cast<std::size_t>(channel_index);
    return c;
}

epsd::LevelRecord LevelChannelModel::record() const {
    // The record is decoded again on each call. If it has since been replaced by a shorter one,
    // at() throws std::out_of_range instead of reading past the end.
    return owner->record(epsd::parse_levels).records.at(index);
}
void LevelChannelModel::set_record(const epsd::LevelRecord& r) {
    // Replaces one channel's record and leaves the others as decoded. If at() throws, the edit
    // stops before the store.
    owner->edit(epsd::parse_levels, [&](epsd::LevelsBlock& b) { b.records.at(index) = r; });
}
// The gamma, stored as hundredths (0.10 to 9.99).
float LevelChannel::get_InputMidtoneLevel() {
    return static_cast<float>(record().gamma) / 100.0f;
}
void LevelChannel::set_InputMidtoneLevel(float v) {
    // Rounding matters because most decimal fractions are inexact as floats: 9.99f times 100 comes
    // to slightly under 999, and plain truncation would store 998.
    const double hundredths = std::round(static_cast<double>(v) * 100.0);
    // The test is written as a negation so that NaN, which fails both comparisons, is refused as
    // well. It applies to the rounded value, so an input just under 0.1 that rounds to 10 is
    // accepted.
    if (!(hundredths >= 10 && hundredths <= 999))
        throw engine::ArgumentOutOfRangeException("The input midtone level is 0.1 to 9.99, not " + std::to_string(v) +
                                                  ".");
    epsd::LevelRecord r = record();
    r.gamma = static_cast<int16_t>(hundredths);
    set_record(r);
}

// ------------------------------------------------------------ mixr

namespace {
epsd::ChannelMixerBlock new_mixer() {
    epsd::ChannelMixerBlock b;
    for (int i = 0; i < 4; ++i) {
        // The bytes start at zero and are filled as big-endian 16-bit pairs, so 100 goes into the
        // low byte of pair i: byte 1 for channel 0, then bytes 3, 5 and 7. The last pair stays
        // zero.
        std::array<std::uint8_t, 10> c{};
        c[static_cast<std::size_t>(2 * i + 1)] = 100;  // each output channel takes all of its own source
        b.channels.push_back(c);
    }
    return b;
}
std::size_t mixer_channel(const epsd::ChannelMixerBlock& b, int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= b.channels.size())
        throw engine::ArgumentOutOfRangeException("The channel mixer holds " + std::to_string(b.channels.size()) +
                                                  " channels; there is no channel " + std::to_string(index) +
                                                  ". (Parameter 'channelIndex')");
    return static_cast<std::size_t>(index);
}
}  // namespace

std::shared_ptr<MixrResource> MixrResource::ctor_000_MixrResource() {
    return made<MixrResource>(kMixr, epsd::encode(new_mixer()));
}
std::shared_ptr<MixrResource> MixrResource::ctor_001_MixrResource(const Bytes& data) {
    return made_from<MixrResource>(kMixr, data, epsd::parse_channel_mixer);
}
ByteArray MixrResource::call_000_GetChannelInfo(int32_t channel_index) {
    const epsd::ChannelMixerBlock b = record(epsd::parse_channel_mixer);
    // The index is checked against the same decoded record that is then read. The bytes are copied
    // out, so changing the returned array does not change the mixer.
    const auto& c = b.channels[mixer_channel(b, channel_index)];
    return std::vector<std::uint8_t>(c.begin(), c.end());
}
void MixrResource::call_000_SetChannelInfo(int32_t channel_index, const Bytes& value) {
    if (value.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Guards the fixed-size copy below, which would read past the end of a shorter array.
    if (value.length != static_cast<int32_t>(epsd::kMixerChannelSize))
        throw engine::ArgumentException("A channel's settings are 10 bytes, not " + std::to_string(value.length) +
                                        ". (Parameter 'value')");
    edit(epsd::parse_channel_mixer, [&](epsd::ChannelMixerBlock& b) {
        // mixer_channel throws for a bad index before any byte is copied, and the exception leaves
        // edit before its store, so the record stays unchanged.
        std::copy_n(value.data, epsd::kMixerChannelSize, b.channels[mixer_channel(b, channel_index)].begin());
    });
}

// ------------------------------------------------------------ nvrt

std::shared_ptr<NvrtResource> NvrtResource::ctor_000_NvrtResource() {
    return made<NvrtResource>(kNvrt, {});
}
// Invert has no settings: whatever bytes a record holds are kept as they
// are.
std::shared_ptr<NvrtResource> NvrtResource::ctor_001_NvrtResource(const Bytes& data) {
    // Goes through checked_bytes and made instead of made_from, as there is no parser to run. Null
    // is still refused.
    return made<NvrtResource>(kNvrt, AdjustmentLayerResourceModel::checked_bytes(data));
}
void NvrtResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    save_block(stream_container, psd_version);
}

// ------------------------------------------------------------ post

std::shared_ptr<PostResource> PostResource::ctor_000_PostResource() {
    return made<PostResource>(kPost, epsd::encode(epsd::PosterizeBlock{}));
}
void PostResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    save_block(stream_container, psd_version);
}

// ------------------------------------------------------------ vibA

std::shared_ptr<VibAResource> VibAResource::ctor_000_VibAResource() {
    return made<VibAResource>(kVibA, epsd::encode(epsd::new_descriptor_block(kVibA)));
}
void VibAResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    save_block(stream_container, psd_version);
}

// ------------------------------------------------------------ phfl

namespace {
constexpr int16_t kColorSpaceRgb = 0, kColorSpaceLab = 7;
// Reads a signed 16.16 fixed-point number: 98304 gives 1.5. The divisor is a double, so the
// fraction is kept.
double fixed(std::int32_t v) {
    return v / 65536.0;
}
// The inverse of fixed, to the nearest step of 1/65536: 1.5 gives 98304. The limits are tested on
// the double before the cast, because converting an out-of-range double to int32 is undefined
// behaviour. The negated test also refuses NaN.
std::int32_t to_fixed(double v) {
    const double f = std::round(v * 65536.0);
    if (!(f >= -2147483648.0 && f <= 2147483647.0))
        throw engine::ArgumentOutOfRangeException("A colour component is -32768 to 32767, not " + std::to_string(v) +
                                                  ".");
    return static_cast<std::int32_t>(f);
}
}  // namespace

epsd::PhotoFilterBlock PhflResourceModel::filter() const {
    return record(epsd::parse_photo_filter);
}

// Version 2 holds Lab (L in hundredths, a and b in hundredths) or RGB (16
// bits); version 3 holds XYZ with Y 100 for white.
Color PhflResourceModel::rgb_color() const {
    const epsd::PhotoFilterBlock f = filter();
    std::array<std::uint8_t, 3> rgb{};
    if (f.version == 3) {
        // Two scalings apply here: fixed undoes the 16.16 form, and the division by 100 brings
        // white's Y to 1. A stored Y of 6553600 reads as 100 and is passed on as 1.0.
        rgb = engine::color::xyz_to_srgb(fixed(f.xyz[0]) / 100.0, fixed(f.xyz[1]) / 100.0, fixed(f.xyz[2]) / 100.0);
    } else if (f.color_space == kColorSpaceLab) {
        // Hundredths become plain Lab units: a stored L of 5000 is passed on as 50.
        rgb = engine::color::lab_to_srgb(f.components[0] / 100.0, f.components[1] / 100.0, f.components[2] / 100.0);
    } else if (f.color_space == kColorSpaceRgb) {
        // Dividing by 257 maps 0 to 65535 onto 0 to 255 exactly, as 255 * 257 is 65535. The
        // components are signed, so the cast to uint16 comes first: a stored -1 stands for 65535
        // and gives 255.
        for (int i = 0; i < 3; ++i)
            rgb[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(static_cast<std::uint16_t>(f.components[static_cast<std::size_t>(i)]) / 257);
    } else {
        // Reading refuses a colour space it cannot convert, while set_rgb_color accepts such a
        // record and moves it to Lab. After a set, the getter works again.
        throw engine::NotSupportedException("The filter colour is held in colour space " +
                                            std::to_string(f.color_space) + ", which has no RGB form here.");
    }
    return Color(engine::drawing::Color::from_argb(255, rgb[0], rgb[1], rgb[2]));
}

void PhflResourceModel::set_rgb_color(const Color& color) {
    const engine::drawing::Color& c = color.value;
    // The version found in the record decides the form and is not changed. The colour's alpha is
    // not stored, and rgb_color reports 255 whatever was set.
    change([&](epsd::PhotoFilterBlock& f) {
        if (f.version == 3) {
            // The converter's values are scaled by 100 before the fixed-point step, mirroring the
            // division in rgb_color.
            const auto xyz = engine::color::srgb_to_xyz(c.r(), c.g(), c.b());
            for (int i = 0; i < 3; ++i)
                f.xyz[static_cast<std::size_t>(i)] = to_fixed(xyz[static_cast<std::size_t>(i)] * 100.0);
        } else if (f.color_space == kColorSpaceRgb) {
            const std::uint8_t v[3] = {c.r(), c.g(), c.b()};
            // Values from 128 up do not fit a signed 16-bit number and wrap: 128 * 257 is 32896,
            // stored as -32640. The cast to uint16 in rgb_color undoes this, so 128 reads back as
            // 128.
            for (int i = 0; i < 3; ++i)
                f.components[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(v[i] * 257);
        } else {
            // Any other colour space gives way to Lab, which holds every RGB colour.
            const auto lab = engine::color::srgb_to_lab(c.r(), c.g(), c.b());
            // The space has to change together with the components, since rgb_color picks its
            // conversion by this field. A record that is already Lab keeps its value.
            f.color_space = kColorSpaceLab;
            for (int i = 0; i < 3; ++i)
                f.components[static_cast<std::size_t>(i)] =
                    static_cast<std::int16_t>(std::lround(lab[static_cast<std::size_t>(i)] * 100.0));
            // Lab fills three components, so the fourth is cleared to drop what another colour
            // space may have left in it.
            f.components[3] = 0;
        }
    });
}

Color PhflResource::call_000_GetRgbColor() {
    return rgb_color();
}
void PhflResource::call_000_SetRgbColor(const Color& color) {
    set_rgb_color(color);
}

// ------------------------------------------------------------ kinds

namespace {
// The lambda runs once, during static initialization, and the bool exists only to trigger it. A
// new resource class needs a line here before blocks with its key are made into that class.
// Registration may run before other files' globals are set up, so it should not rely on them.
const bool kinds_registered = [] {
    register_layer_resource_kind(kBlnc, &make_layer_resource<BlncResource>);
    register_layer_resource_kind(kBlwh, &make_layer_resource<BlwhResource>);
    register_layer_resource_kind(kBrit, &make_layer_resource<BritResource>);
    register_layer_resource_kind(kExpa, &make_layer_resource<ExpaResource>);
    register_layer_resource_kind(kCgEd, &make_layer_resource<CgEdResource>);
    register_layer_resource_kind(kHue2, &make_layer_resource<Hue2Resource>);
    register_layer_resource_kind(kCurv, &make_layer_resource<CurvResource>);
    register_layer_resource_kind(kLevl, &make_layer_resource<LevlResource>);
    register_layer_resource_kind(kMixr, &make_layer_resource<MixrResource>);
    register_layer_resource_kind(kNvrt, &make_layer_resource<NvrtResource>);
    register_layer_resource_kind(kPost, &make_layer_resource<PostResource>);
    register_layer_resource_kind(kVibA, &make_layer_resource<VibAResource>);
    return true;
}();
}  // namespace

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
