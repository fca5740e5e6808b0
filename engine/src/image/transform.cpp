#include "vemora/engine/image/transform.hpp"

#include "psd/io.hpp"
#include "psd/transform_vectors.hpp"

#include "vemora/engine/codecs/packbits.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/color/icc.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/paint.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/xmp.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/imaging/quantize.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

namespace vemora::engine::image {

using namespace psd;

namespace {

using formats::Rgba;
using Plane = std::vector<std::uint8_t>;

constexpr Rgba kTransparent{0, 0, 0, 0};

std::string mode_name(ColorMode mode) {
    switch (mode) {
        case ColorMode::Bitmap:
            return "bitmap";
        case ColorMode::Grayscale:
            return "grayscale";
        case ColorMode::Indexed:
            return "indexed";
        case ColorMode::RGB:
            return "RGB";
        case ColorMode::CMYK:
            return "CMYK";
        case ColorMode::Multichannel:
            return "multichannel";
        case ColorMode::Duotone:
            return "duotone";
        case ColorMode::Lab:
            return "Lab";
    }
    return "colour mode " + std::to_string(static_cast<int>(mode));
}

// The model a document's colour samples are handed to the imaging module
// in; none for modes whose samples are not colours of their own.
std::optional<ColorModel> raster_model(ColorMode mode) {
    switch (mode) {
        case ColorMode::Bitmap:
        case ColorMode::Grayscale:
        case ColorMode::Duotone:  // the ink's tone, as a grey level
            return ColorModel::Gray;
        case ColorMode::RGB:
            return ColorModel::RGB;
        case ColorMode::CMYK:
            return ColorModel::CMYK;
        case ColorMode::Lab:
            return ColorModel::Lab;
        default:
            return std::nullopt;
    }
}

ColorModel model_for(const Document& d, const std::string& what) {
    if (auto m = raster_model(d.color_mode())) return *m;
    throw NotSupportedException(what + " needs colour samples; the samples of a " + mode_name(d.color_mode()) +
                                " document are not colours.");
}

// ---- samples ----------------------------------------------------------------

using imaging::load_sample;
using imaging::store_sample;

// A plane of one value (a fraction of full scale) in native samples.
Plane filled_plane(std::int64_t w, std::int64_t h, int depth, float value) {
    const PlaneFormat f{w, h, depth};
    Plane p(f.plane_bytes());
    if (depth == 1) {
        std::fill(p.begin(), p.end(), value < 0.5f ? 0xFF : 0x00);  // a set bit is black
        return p;
    }
    const SampleType t = sample_type_of_depth(depth);
    const std::size_t ss = sample_size(t);
    std::uint8_t one[4];
    store_sample(one, t, value);
    for (std::size_t i = 0; i + ss <= p.size(); i += ss) std::memcpy(&p[i], one, ss);
    return p;
}

// ---- planes and rasters -----------------------------------------------------

// Interleaves native planes: the colour planes (null: zeros), then alpha
// when `alpha` (null plane: opaque). CMYK planes store ink inverted, rasters
// count ink, so `invert` flips the colour samples. 1-bit planes unpack to
// grey (a set bit is black).
Raster interleave(const std::vector<const Plane*>& colour, bool alpha, const Plane* alpha_plane, std::int64_t w,
                  std::int64_t h, int depth, ColorModel model, bool invert) {
    const PixelFormat f{model, alpha, sample_type_of_depth(depth)};
    Raster r(static_cast<int>(w), static_cast<int>(h), f);
    const std::size_t ss = sample_size(f.type), px = f.pixel_size();
    const std::size_t rb = PlaneFormat{w, 1, depth}.row_bytes();
    const std::size_t n = colour.size();
    for (int y = 0; y < r.height(); ++y) {
        std::uint8_t* out = r.row(y);
        for (std::size_t c = 0; c <= n; ++c) {
            const bool is_alpha = c == n;
            if (is_alpha && !alpha) break;
            const Plane* p = is_alpha ? alpha_plane : colour[c];
            // A plane of another size than its bounds say (a damaged file)
            // counts as missing rather than being read past its end.
            if (p && p->size() < PlaneFormat{w, h, depth}.plane_bytes()) p = nullptr;
            const std::uint8_t* in = p ? p->data() + static_cast<std::size_t>(y) * rb : nullptr;
            for (std::int64_t x = 0; x < w; ++x) {
                std::uint8_t* o = out + static_cast<std::size_t>(x) * px + c * ss;
                if (!in) {
                    if (is_alpha)
                        store_sample(o, f.type, 1.0f);
                    else
                        std::memset(o, 0, ss);
                    continue;
                }
                if (depth == 1) {
                    *o = (in[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
                    continue;
                }
                std::memcpy(o, in + static_cast<std::size_t>(x) * ss, ss);
                if (invert && !is_alpha) store_sample(o, f.type, 1.0f - load_sample(o, f.type));
            }
        }
    }
    return r;
}

// The inverse: one native plane per raster channel, alpha last.
std::vector<Plane> deinterleave(const Raster& r, int depth, bool invert) {
    const PixelFormat f = r.format();
    const int n = f.channels(), nc = color_channels(f.model);
    const std::size_t ss = sample_size(f.type), px = f.pixel_size();
    const std::int64_t w = r.width();
    const PlaneFormat pf{w, r.height(), depth};
    const std::size_t rb = pf.row_bytes();
    std::vector<Plane> planes(static_cast<std::size_t>(n), Plane(pf.plane_bytes()));
    for (int y = 0; y < r.height(); ++y) {
        const std::uint8_t* in = r.row(y);
        for (int c = 0; c < n; ++c) {
            std::uint8_t* out = planes[static_cast<std::size_t>(c)].data() + static_cast<std::size_t>(y) * rb;
            for (std::int64_t x = 0; x < w; ++x) {
                const std::uint8_t* s = in + static_cast<std::size_t>(x) * px + static_cast<std::size_t>(c) * ss;
                if (depth == 1) {
                    if (load_sample(s, f.type) < 0.5f) out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                    continue;
                }
                std::uint8_t* o = out + static_cast<std::size_t>(x) * ss;
                std::memcpy(o, s, ss);
                if (invert && c < nc) store_sample(o, f.type, 1.0f - load_sample(o, f.type));
            }
        }
    }
    return planes;
}

Raster gray_raster(const Plane& p, std::int64_t w, std::int64_t h, int depth) {
    return interleave({&p}, false, nullptr, w, h, depth, ColorModel::Gray, false);
}

Plane gray_plane(const Raster& r, int depth) {
    return std::move(deinterleave(r, depth, false)[0]);
}

// `pixels` (placed at `at`) on a raster covering `area`, the rest `fill`
// (the samples of one pixel).
Raster embed(const Raster& pixels, const Rect& at, const Rect& area, const std::vector<std::uint8_t>& fill) {
    Raster out(static_cast<int>(area.width()), static_cast<int>(area.height()), pixels.format());
    const std::size_t px = pixels.format().pixel_size();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            std::memcpy(out.row(y) + static_cast<std::size_t>(x) * px, fill.data(), px);
    const int dx = at.left - area.left, dy = at.top - area.top;
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(out.row(y + dy) + static_cast<std::size_t>(dx) * px, pixels.row(y),
                    static_cast<std::size_t>(pixels.width()) * px);
    return out;
}

std::vector<std::uint8_t> pixel_of(PixelFormat f, const std::vector<float>& values) {
    std::vector<std::uint8_t> p(f.pixel_size());
    for (int c = 0; c < f.channels(); ++c)
        store_sample(&p[static_cast<std::size_t>(c) * sample_size(f.type)], f.type,
                     values[static_cast<std::size_t>(c)]);
    return p;
}

// The smallest rectangle (raster coordinates) of the pixels that differ
// from `empty` in the samples `first`..`last`; empty when none does.
Rect content_bounds(const Raster& r, int first, int last, const std::vector<std::uint8_t>& empty) {
    const std::size_t ss = sample_size(r.format().type), px = r.format().pixel_size();
    int top = r.height(), left = r.width(), bottom = 0, right = 0;
    for (int y = 0; y < r.height(); ++y) {
        const std::uint8_t* row = r.row(y);
        for (int x = 0; x < r.width(); ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * px;
            const std::size_t from = static_cast<std::size_t>(first) * ss;
            const std::size_t n = static_cast<std::size_t>(last - first + 1) * ss;
            if (std::memcmp(p + from, empty.data() + from, n) == 0) continue;
            top = std::min(top, y), bottom = std::max(bottom, y + 1);
            left = std::min(left, x), right = std::max(right, x + 1);
        }
    }
    if (bottom == 0) return {};
    return {top, left, bottom, right};
}

Rect offset(const Rect& r, std::int32_t dx, std::int32_t dy) {
    return {r.top + dy, r.left + dx, r.bottom + dy, r.right + dx};
}

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
    return r.empty() ? Rect{} : r;
}

Rect canvas_of(const Document& d) {
    return {0, 0, static_cast<std::int32_t>(d.height()), static_cast<std::int32_t>(d.width())};
}

// ---- layers -----------------------------------------------------------------

// The layer's pixels: colour channels and transparency (opaque without one).
Raster layer_raster(const Layer& layer, ColorModel model) {
    std::vector<const Plane*> colour;
    for (int c = 0; c < color_channels(model); ++c) {
        const Channel* ch = layer.channel(static_cast<std::int16_t>(c));
        colour.push_back(ch ? &ch->pixels() : nullptr);
    }
    const Channel* a = layer.channel(channel_id::transparency);
    return interleave(colour, true, a ? &a->pixels() : nullptr, layer.bounds().width(), layer.bounds().height(),
                      layer.depth(), model, model == ColorModel::CMYK);
}

// True when every alpha sample is full.
bool opaque(const Raster& r) {
    if (!r.format().alpha) return true;
    const PixelFormat f = r.format();
    const std::size_t ss = sample_size(f.type), px = f.pixel_size();
    const std::size_t at = static_cast<std::size_t>(color_channels(f.model)) * ss;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            if (load_sample(r.row(y) + static_cast<std::size_t>(x) * px + at, f.type) < 1.0f) return false;
    return true;
}

// Gives the layer new bounds and these planes at once; the channels keep
// their order in the record, a new transparency channel comes first.
// (`set` adds each item to the layer, as a channel of the new bounds.)
template <class Item, class Set>
void replace_layer_items(Layer& layer, const Rect& bounds, std::vector<Item> items, std::int16_t (*id_of)(const Item&),
                         Set set) {
    std::vector<std::int16_t> order;
    for (const Item& item : items)
        if (id_of(item) == channel_id::transparency && !layer.channel(id_of(item))) order.push_back(id_of(item));
    for (const Channel& c : layer.channels()) order.push_back(c.id());
    for (const Item& item : items)
        if (std::find(order.begin(), order.end(), id_of(item)) == order.end()) order.push_back(id_of(item));
    for (const Item& item : items) layer.remove_channel(id_of(item));
    layer.set_bounds(bounds);
    for (Item& item : items) set(item);
    auto rank = [&](std::int16_t id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    std::stable_sort(layer.channels().begin(), layer.channels().end(),
                     [&](const Channel& a, const Channel& b) { return rank(a.id()) < rank(b.id()); });
}

void replace_layer_pixels(Layer& layer, const Rect& bounds, std::vector<std::pair<std::int16_t, Plane>> planes) {
    const PlaneFormat f{bounds.width(), bounds.height(), layer.depth()};
    replace_layer_items(
        layer, bounds, std::move(planes), +[](const std::pair<std::int16_t, Plane>& p) { return p.first; },
        [&](std::pair<std::int16_t, Plane>& p) { layer.set_channel(p.first, f, std::move(p.second)); });
}

// The same with channels made for the bounds at the layer's depth.
void replace_layer_channels(Layer& layer, const Rect& bounds, std::vector<Channel> channels) {
    replace_layer_items(
        layer, bounds, std::move(channels), +[](const Channel& c) { return c.id(); },
        [&](Channel& c) { layer.channels().push_back(std::move(c)); });
}

// Colour channels beyond the model's `colours` (a conversion to fewer) go.
void remove_colour_beyond(Layer& layer, int colours) {
    std::vector<std::int16_t> extra;
    for (const Channel& c : layer.channels())
        if (c.id() >= colours) extra.push_back(c.id());
    for (std::int16_t id : extra) layer.remove_channel(id);
}

// Stores a raster of the layer's model at `bounds`. Transparency is kept
// where the layer had it or the pixels need it.
void store_layer(Layer& layer, const Rect& bounds, const Raster& r) {
    const bool had_alpha = layer.channel(channel_id::transparency) != nullptr;
    const ColorModel model = r.format().model;
    std::vector<Plane> planes = deinterleave(r, layer.depth(), model == ColorModel::CMYK);
    std::vector<std::pair<std::int16_t, Plane>> out;
    const int nc = color_channels(model);
    if (had_alpha || !opaque(r))
        out.emplace_back(channel_id::transparency, std::move(planes[static_cast<std::size_t>(nc)]));
    for (int c = 0; c < nc; ++c)
        out.emplace_back(static_cast<std::int16_t>(c), std::move(planes[static_cast<std::size_t>(c)]));
    remove_colour_beyond(layer, nc);
    replace_layer_pixels(layer, bounds.empty() ? Rect{} : bounds, std::move(out));
}

bool has_pixels(const Layer& layer) {
    if (layer.bounds().empty()) return false;
    for (const Channel& c : layer.channels())
        if (c.id() >= channel_id::transparency) return true;
    return false;
}

// One of a layer's masks: its channel id, rectangle and default colour.
struct MaskRef {
    std::int16_t id;
    Rect* rect;
    std::uint8_t* default_color;
};

std::vector<MaskRef> masks_of(Layer& layer) {
    std::vector<MaskRef> out;
    if (!layer.mask()) return out;
    LayerMask& m = *layer.mask();
    out.push_back({channel_id::user_mask, &m.bounds, &m.default_color});
    if (m.has_real) out.push_back({channel_id::real_mask, &m.real_bounds, &m.real_default_color});
    return out;
}

// ---- the merged image -------------------------------------------------------

// The level a raster's colour channel `c` blends onto where it is
// transparent: white, as the merged image stores it (CMYK rasters count
// ink, whose white is none).
float white_of(ColorModel model, int c) {
    if (model == ColorModel::CMYK) return 0.0f;
    return matte_level(model == ColorModel::Lab ? ColorMode::Lab : ColorMode::RGB, c);
}

// The merged image stores colour blended over white where it is
// transparent, as the reader takes it out again: `remove` takes the white
// out, else it is put in.
void matte(Raster& r, bool remove) {
    const PixelFormat f = r.format();
    if (!f.alpha) return;
    const int nc = color_channels(f.model);
    const std::size_t ss = sample_size(f.type), px = f.pixel_size();
    const auto n = static_cast<std::size_t>(r.width());
    for (int y = 0; y < r.height(); ++y) {
        std::uint8_t* row = r.row(y);
        const std::uint8_t* alpha = row + static_cast<std::size_t>(nc) * ss;
        for (int c = 0; c < nc; ++c) {
            std::uint8_t* colour = row + static_cast<std::size_t>(c) * ss;
            if (remove)
                imaging::remove_matte(colour, alpha, n, px, f.type, white_of(f.model, c));
            else
                imaging::apply_matte(colour, alpha, n, px, f.type, white_of(f.model, c));
        }
    }
}

// Flattens transparency onto white paper.
void onto_white(Raster& r) {
    const PixelFormat f = r.format();
    if (!f.alpha) return;
    matte(r, false);
    const std::size_t at = static_cast<std::size_t>(color_channels(f.model)) * sample_size(f.type), px = f.pixel_size();
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            store_sample(r.row(y) + static_cast<std::size_t>(x) * px + at, f.type, 1.0f);
}

int merged_color_count(const Document& d) {
    return color_channel_count(d.color_mode(), d.header().channels);
}

// The merged image's colour (and transparency) as a raster of the
// document's model, colour straight.
Raster merged_raster(const Document& d, ColorModel model) {
    const std::vector<Channel>& m = d.merged();
    const int nc = color_channels(model);
    std::vector<const Plane*> colour;
    for (int c = 0; c < nc; ++c)
        colour.push_back(c < static_cast<int>(m.size()) ? &m[static_cast<std::size_t>(c)].pixels() : nullptr);
    const Plane* alpha =
        d.merged_alpha() && static_cast<int>(m.size()) > nc ? &m[static_cast<std::size_t>(nc)].pixels() : nullptr;
    Raster r = interleave(colour, true, alpha, d.width(), d.height(), d.depth(), model, model == ColorModel::CMYK);
    if (alpha && d.merged_matted()) matte(r, true);
    return r;
}

// A plane made band by band, each band as the whole plane would have it:
// packed with RLE rows counted in `count_width` bytes as the bands come
// (as a save writes them), or gathered decoded when that is 0.
class BandedPlane {
public:
    BandedPlane(PlaneFormat format, int count_width) : format_(format), count_width_(count_width) {
        // Rows that may not fit the counts of a PSD file stay decoded, for
        // the writer to refuse or pack as the file's version allows.
        if (count_width_ != 2 && count_width_ != 4) count_width_ = 0;
        if (count_width_ == 2 && codecs::packbits_bound(format.row_bytes()) > 0xFFFF) count_width_ = 0;
        bytes_.resize(count_width_ ? static_cast<std::size_t>(format.height) * static_cast<std::size_t>(count_width_)
                                   : format.plane_bytes());
    }
    // Rows [y, y + count), native samples.
    void add(const std::uint8_t* rows, std::int64_t y, std::int64_t count) {
        const PlaneFormat band{format_.width, count, format_.depth};
        if (!count_width_) {
            std::memcpy(bytes_.data() + static_cast<std::size_t>(y) * format_.row_bytes(), rows, band.plane_bytes());
            return;
        }
        const std::vector<std::uint8_t> packed = encode_plane(band, rows, Compression::RLE, count_width_);
        const std::size_t counts = static_cast<std::size_t>(count) * static_cast<std::size_t>(count_width_);
        std::memcpy(bytes_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(count_width_),
                    packed.data(), counts);
        bytes_.insert(bytes_.end(), packed.begin() + static_cast<std::ptrdiff_t>(counts), packed.end());
    }
    Channel finish(std::int16_t id) {
        if (!count_width_) return Channel(id, format_, std::move(bytes_));
        bytes_.shrink_to_fit();
        StoredLayout stored;
        stored.compression = Compression::RLE;
        stored.count_width = count_width_;
        stored.rows_offset = static_cast<std::uint64_t>(format_.height) * static_cast<std::uint64_t>(count_width_);
        stored.bytes.length = bytes_.size();
        stored.bytes.memory = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes_));
        return Channel(id, format_, std::move(stored));
    }

private:
    PlaneFormat format_;
    int count_width_;
    std::vector<std::uint8_t> bytes_;
};

// The rows of `planes` planes read and converted at a time: about 16 MB
// of stored samples.
std::int64_t band_rows(std::size_t row_bytes, std::size_t planes) {
    const std::size_t per_row = std::max<std::size_t>(1, row_bytes * std::max<std::size_t>(1, planes));
    return static_cast<std::int64_t>(std::max<std::size_t>(1, (std::size_t(16) << 20) / per_row));
}

// Rows [y, y + n) of the colour planes and the transparency (the last
// reader) as interleave takes them; a missing reader reads as interleave
// takes a missing plane.
Raster band_raster(const std::vector<std::unique_ptr<ChannelRowReader>>& readers, std::int64_t w, std::int64_t y,
                   std::int64_t n, int depth, ColorModel model) {
    const std::size_t rb = PlaneFormat{w, 1, depth}.row_bytes();
    std::vector<Plane> rows(readers.size());
    std::vector<const Plane*> colour(readers.size() - 1, nullptr);
    for (std::size_t c = 0; c < readers.size(); ++c) {
        if (!readers[c]) continue;
        rows[c].resize(rb * static_cast<std::size_t>(n));
        readers[c]->read_rows(y, n, rows[c].data(), rb);
        if (c < colour.size()) colour[c] = &rows[c];
    }
    return interleave(colour, true, readers.back() ? &rows.back() : nullptr, w, n, depth, model,
                      model == ColorModel::CMYK);
}

// The merged image's colour and transparency (as merged_raster gives
// them) taken through `convert_band` band by band: the target's colour
// planes, then its transparency when `keep_alpha` (the colour matted for
// it), else the colour flattened onto white. `count_width` says how the
// planes are held (BandedPlane).
std::vector<Channel> converted_merged(const Document& d, ColorModel model,
                                      const std::function<Raster(const Raster&)>& convert_band, int to_depth,
                                      bool keep_alpha, int count_width) {
    const std::vector<Channel>& m = d.merged();
    const int nc = color_channels(model);
    const std::int64_t w = d.width(), h = d.height();
    const int depth = d.depth();
    std::vector<std::unique_ptr<ChannelRowReader>> readers(static_cast<std::size_t>(nc) + 1);
    for (int c = 0; c < nc && c < static_cast<int>(m.size()); ++c)
        readers[static_cast<std::size_t>(c)] = m[static_cast<std::size_t>(c)].row_reader();
    if (d.merged_alpha() && static_cast<int>(m.size()) > nc)
        readers[static_cast<std::size_t>(nc)] = m[static_cast<std::size_t>(nc)].row_reader();
    const bool matted = readers.back() && d.merged_matted();
    const std::size_t rb = PlaneFormat{w, 1, depth}.row_bytes();
    std::vector<BandedPlane> planes;
    std::size_t kept = 0;
    const std::int64_t band = band_rows(rb, readers.size());
    for (std::int64_t y = 0; y < h; y += band) {
        const std::int64_t n = std::min(band, h - y);
        Raster r = band_raster(readers, w, y, n, depth, model);
        if (matted) matte(r, true);
        r = convert_band(r);
        if (keep_alpha)
            matte(r, false);
        else
            onto_white(r);
        const ColorModel to_model = r.format().model;
        std::vector<Plane> converted = deinterleave(r, to_depth, to_model == ColorModel::CMYK);
        if (planes.empty()) {
            kept = static_cast<std::size_t>(color_channels(to_model)) + (keep_alpha ? 1 : 0);
            for (std::size_t c = 0; c < kept; ++c) planes.emplace_back(PlaneFormat{w, h, to_depth}, count_width);
        }
        for (std::size_t c = 0; c < kept; ++c) planes[c].add(converted[c].data(), y, n);
    }
    std::vector<Channel> out;
    for (std::size_t c = 0; c < planes.size(); ++c) out.push_back(planes[c].finish(static_cast<std::int16_t>(c)));
    return out;
}

// A mask or extra plane of the merged image at another depth, band by
// band, held as `count_width` says (BandedPlane).
Channel converted_extra(const Channel& channel, std::int16_t id, int to_depth, int count_width) {
    const PlaneFormat from = channel.format();
    const PlaneFormat to{from.width, from.height, to_depth};
    BandedPlane plane(to, count_width);
    const std::unique_ptr<ChannelRowReader> reader = channel.row_reader();
    const std::size_t rb = from.row_bytes();
    const std::int64_t band = band_rows(rb, 1);
    Plane rows;
    for (std::int64_t y = 0; y < from.height; y += band) {
        const std::int64_t n = std::min(band, from.height - y);
        rows.resize(rb * static_cast<std::size_t>(n));
        reader->read_rows(y, n, rows.data(), rb);
        if (from.depth == to_depth) {
            plane.add(rows.data(), y, n);
            continue;
        }
        const Raster r = gray_raster(rows, from.width, n, from.depth);
        const Plane converted = gray_plane(
            imaging::convert(r, PixelFormat{ColorModel::Gray, false, sample_type_of_depth(to_depth)}), to_depth);
        plane.add(converted.data(), y, n);
    }
    return plane.finish(id);
}

// A layer's pixels (as layer_raster gives them) taken through
// `convert_band` band by band and stored at `to_depth` as store_layer
// stores them, each plane held as `count_width` says (BandedPlane). False,
// with the layer untouched, when a channel's plane is not of the layer's
// bounds (a damaged file): the layer is converted whole then.
bool convert_layer_banded(Layer& layer, ColorModel model, const std::function<Raster(const Raster&)>& convert_band,
                          int to_depth, int count_width) {
    const Rect bounds = layer.bounds();
    const std::int64_t w = bounds.width(), h = bounds.height();
    const int depth = layer.depth();
    const PlaneFormat from{w, h, depth};
    const int nc = color_channels(model);
    std::vector<const Channel*> sources;
    for (int c = 0; c < nc; ++c) sources.push_back(layer.channel(static_cast<std::int16_t>(c)));
    sources.push_back(layer.channel(channel_id::transparency));
    for (const Channel* c : sources)
        if (c && c->format() != from) return false;
    std::vector<std::unique_ptr<ChannelRowReader>> readers;
    for (const Channel* c : sources) readers.push_back(c ? c->row_reader() : nullptr);
    const std::size_t rb = from.row_bytes();
    const std::int64_t band = band_rows(rb, readers.size());
    std::vector<BandedPlane> planes;
    bool is_opaque = true;
    int to_colours = 0;
    for (std::int64_t y = 0; y < h; y += band) {
        const std::int64_t n = std::min(band, h - y);
        const Raster r = convert_band(band_raster(readers, w, y, n, depth, model));
        is_opaque = is_opaque && opaque(r);
        const ColorModel to_model = r.format().model;
        std::vector<Plane> converted = deinterleave(r, to_depth, to_model == ColorModel::CMYK);
        if (planes.empty()) {
            to_colours = color_channels(to_model);
            for (std::size_t c = 0; c < converted.size(); ++c)
                planes.emplace_back(PlaneFormat{w, h, to_depth}, count_width);
        }
        for (std::size_t c = 0; c < converted.size(); ++c) planes[c].add(converted[c].data(), y, n);
    }
    const bool had_alpha = sources.back() != nullptr;
    layer.set_depth(to_depth);
    std::vector<Channel> out;
    if (had_alpha || !is_opaque)
        out.push_back(planes[static_cast<std::size_t>(to_colours)].finish(channel_id::transparency));
    for (int c = 0; c < to_colours; ++c)
        out.push_back(planes[static_cast<std::size_t>(c)].finish(static_cast<std::int16_t>(c)));
    remove_colour_beyond(layer, to_colours);
    replace_layer_channels(layer, bounds, std::move(out));
    return true;
}

// Stores the merged image's colour (and transparency, where it has a
// channel for it; else the pixels are flattened onto white). Extra
// channels are left to the caller.
void store_merged(Document& d, Raster r) {
    const bool alpha = d.merged_alpha();
    if (alpha)
        matte(r, false);
    else
        onto_white(r);
    const ColorModel model = r.format().model;
    std::vector<Plane> planes = deinterleave(r, d.depth(), model == ColorModel::CMYK);
    const int nc = color_channels(model);
    std::vector<Channel>& m = d.merged_mutable();
    const PlaneFormat f{r.width(), r.height(), d.depth()};
    for (int c = 0; c < nc + (alpha ? 1 : 0) && c < static_cast<int>(m.size()); ++c)
        m[static_cast<std::size_t>(c)].set_pixels(f, std::move(planes[static_cast<std::size_t>(c)]));
}

void set_size(Document& d, std::int64_t width, std::int64_t height) {
    d.header().width = static_cast<std::uint32_t>(width);
    d.header().height = static_cast<std::uint32_t>(height);
}

// ---- geometry that moves pixels exactly ----------------------------------

using RectMap = std::function<Rect(const Rect&)>;
// The plane of the content at `from` for its new place.
using PlaneMap = std::function<Raster(const Raster& plane, const Rect& from)>;

// Each plane on its own: layers, masks, merged image and extra channels.
void move_planes(Document& d, std::int64_t width, std::int64_t height, const RectMap& map, const PlaneMap& op) {
    const Rect canvas = canvas_of(d);
    for (Layer& layer : d.layers()) {
        const int depth = layer.depth();
        const Rect from = layer.bounds();
        if (has_pixels(layer)) {
            const Rect to = map(from);
            std::vector<std::pair<std::int16_t, Plane>> planes;
            for (const Channel& c : layer.channels()) {
                if (c.id() < channel_id::transparency) continue;
                planes.emplace_back(
                    c.id(),
                    to.empty()
                        ? Plane{}
                        : gray_plane(op(gray_raster(c.pixels(), from.width(), from.height(), depth), from), depth));
            }
            replace_layer_pixels(layer, to, std::move(planes));
        }
        for (const MaskRef& m : masks_of(layer)) {
            const Rect mfrom = *m.rect;
            if (mfrom.empty()) continue;
            const Rect to = map(mfrom);
            if (Channel* c = layer.channel(m.id)) {
                Plane p =
                    to.empty()
                        ? Plane{}
                        : gray_plane(op(gray_raster(c->pixels(), mfrom.width(), mfrom.height(), depth), mfrom), depth);
                c->set_pixels(PlaneFormat{to.width(), to.height(), depth}, std::move(p));
            }
            *m.rect = to;
        }
    }
    const int depth = d.depth();
    for (Channel& c : d.merged_mutable())
        c.set_pixels(PlaneFormat{width, height, depth},
                     gray_plane(op(gray_raster(c.pixels(), canvas.width(), canvas.height(), depth), canvas), depth));
    set_size(d, width, height);
}

// ---- geometry that resamples ------------------------------------------------

// How content is resampled: on a raster covering `area` (old document
// coordinates) it becomes a raster whose top left lands at (left, top)
// of the new canvas.
struct Resampling {
    std::int64_t width = 0, height = 0;  // the new canvas
    std::function<Rect(const Rect& bounds)> area;
    std::function<Raster(const Raster& pixels, const Rect& area, Rgba background, std::int32_t& left,
                         std::int32_t& top)>
        apply;
    RectMap map;  // where a rectangle goes, for masks without pixels
};

std::vector<std::uint8_t> transparent_of(PixelFormat f) {
    return std::vector<std::uint8_t>(f.pixel_size(), 0);
}

void resample(Document& d, const Resampling& how, Rgba background) {
    const ColorModel model = model_for(d, "Resampling a document");
    const Rect canvas = canvas_of(d);
    for (Layer& layer : d.layers()) {
        const int depth = layer.depth();
        if (has_pixels(layer)) {
            const Rect from = layer.bounds();
            // Photoshop's background layer: opaque and filling the canvas;
            // what the turn uncovers of it takes the background colour.
            const bool ground = !layer.channel(channel_id::transparency) && from == canvas;
            Raster px = layer_raster(layer, model);
            const Rect area = how.area(from);
            Raster placed = embed(px, from, area, transparent_of(px.format()));
            std::int32_t left = 0, top = 0;
            Raster out = how.apply(placed, area, ground ? background : kTransparent, left, top);
            const int alpha_at = color_channels(out.format().model);
            Rect tight = ground && background.a == 255
                             ? Rect{0, 0, out.height(), out.width()}
                             : content_bounds(out, alpha_at, alpha_at, transparent_of(out.format()));
            if (tight.empty()) {
                store_layer(layer, Rect{}, Raster(0, 0, px.format()));
            } else {
                Raster kept = imaging::crop(out, tight.left, tight.top, static_cast<int>(tight.width()),
                                            static_cast<int>(tight.height()));
                if (kept.format() != px.format()) kept = imaging::convert_any(kept, px.format());
                store_layer(layer, offset(tight, left, top), kept);
            }
        }
        for (const MaskRef& m : masks_of(layer)) {
            const Rect mfrom = *m.rect;
            Channel* c = layer.channel(m.id);
            if (mfrom.empty()) continue;
            if (!c) {
                *m.rect = how.map(mfrom);
                continue;
            }
            const std::uint8_t dc = *m.default_color;
            Raster mp = gray_raster(c->pixels(), mfrom.width(), mfrom.height(), depth);
            const std::vector<std::uint8_t> fill = pixel_of(mp.format(), {dc / 255.0f});
            const Rect area = how.area(mfrom);
            Raster placed = embed(mp, mfrom, area, fill);
            std::int32_t left = 0, top = 0;
            Raster out = how.apply(placed, area, Rgba{dc, dc, dc, 255}, left, top);
            if (out.format() != mp.format()) out = imaging::convert_any(out, mp.format());
            const Rect tight = content_bounds(out, 0, 0, fill);
            Plane p;
            if (!tight.empty())
                p = gray_plane(imaging::crop(out, tight.left, tight.top, static_cast<int>(tight.width()),
                                             static_cast<int>(tight.height())),
                               depth);
            const Rect to = tight.empty() ? Rect{} : offset(tight, left, top);
            c->set_pixels(PlaneFormat{to.width(), to.height(), depth}, std::move(p));
            *m.rect = to;
        }
    }
    // The merged image: colour with its transparency, then the extra
    // channels on their own (what the turn uncovers there is unselected).
    Raster merged = merged_raster(d, model);
    std::int32_t left = 0, top = 0;
    Raster out = how.apply(merged, canvas, background, left, top);
    if (out.format() != merged.format()) out = imaging::convert_any(out, merged.format());
    const int nc = color_channels(model);
    const int first_extra = nc + (d.merged_alpha() ? 1 : 0);
    std::vector<Channel>& m = d.merged_mutable();
    for (std::size_t c = static_cast<std::size_t>(first_extra); c < m.size(); ++c) {
        Raster e = how.apply(gray_raster(m[c].pixels(), canvas.width(), canvas.height(), d.depth()), canvas,
                             Rgba{0, 0, 0, 255}, left, top);
        if (e.format().model != ColorModel::Gray || e.format().alpha)
            e = imaging::convert_any(e, PixelFormat{ColorModel::Gray, false, e.format().type});
        m[c].set_pixels(PlaneFormat{e.width(), e.height(), d.depth()}, gray_plane(e, d.depth()));
    }
    set_size(d, how.width, how.height);
    store_merged(d, std::move(out));
}

std::int32_t floor_div(std::int64_t a, std::int64_t b) {
    return static_cast<std::int32_t>(a >= 0 ? a / b : -((-a + b - 1) / b));
}

}  // namespace

// ---- rotate and flip --------------------------------------------------------

void rotate_flip(Document& d, imaging::RotateFlipType type) {
    imaging::check_rotate_flip(type);
    const int v = static_cast<int>(type);
    if (v == 0) return;
    const int rotation = v & 3, flip = v >> 2;
    const std::int64_t w = d.width(), h = d.height();
    const std::int64_t nw = rotation & 1 ? h : w, nh = rotation & 1 ? w : h;
    // Corners of a rectangle turned clockwise about the canvas, then
    // mirrored in the new canvas.
    auto point = [&](auto x, auto y) {
        using T = decltype(x);
        const T cw = static_cast<T>(w), ch = static_cast<T>(h), cnw = static_cast<T>(nw), cnh = static_cast<T>(nh);
        T u = x, t = y;
        switch (rotation) {
            case 1:
                u = ch - y, t = x;
                break;
            case 2:
                u = cw - x, t = ch - y;
                break;
            case 3:
                u = y, t = cw - x;
                break;
        }
        if (flip & 1) u = cnw - u;
        if (flip & 2) t = cnh - t;
        return std::pair{u, t};
    };
    const RectMap map = [&](const Rect& r) {
        auto [x0, y0] = point(std::int64_t{r.left}, std::int64_t{r.top});
        auto [x1, y1] = point(std::int64_t{r.right}, std::int64_t{r.bottom});
        return Rect{static_cast<std::int32_t>(std::min(y0, y1)), static_cast<std::int32_t>(std::min(x0, x1)),
                    static_cast<std::int32_t>(std::max(y0, y1)), static_cast<std::int32_t>(std::max(x0, x1))};
    };
    move_planes(d, nw, nh, map, [&](const Raster& plane, const Rect&) { return imaging::rotate_flip(plane, type); });
    move_vector_data(d, CanvasMove{w, h, nw, nh, [&](double x, double y) { return point(x, y); }});
}

// ---- crop -------------------------------------------------------------------

void crop(Document& d, const Rect& area) {
    const Rect canvas = canvas_of(d);
    if (area.empty() || area.left < 0 || area.top < 0 || area.right > canvas.right || area.bottom > canvas.bottom)
        throw ArgumentOutOfRangeException("Crop rectangle (" + std::to_string(area.left) + ", " +
                                          std::to_string(area.top) + ", " + std::to_string(area.width()) + "x" +
                                          std::to_string(area.height()) + ") does not lie within the image of " +
                                          std::to_string(canvas.width()) + "x" + std::to_string(canvas.height()) + ".");
    const RectMap map = [&](const Rect& r) {
        const Rect kept = intersect(r, area);
        return kept.empty() ? Rect{} : offset(kept, -area.left, -area.top);
    };
    move_planes(d, area.width(), area.height(), map, [&](const Raster& plane, const Rect& from) {
        const Rect kept = intersect(from, area);
        return imaging::crop(plane, kept.left - from.left, kept.top - from.top, static_cast<int>(kept.width()),
                             static_cast<int>(kept.height()));
    });
    move_vector_data(d,
                     CanvasMove{canvas.width(), canvas.height(), area.width(), area.height(), [&](double x, double y) {
                                    return std::pair{x - area.left, y - area.top};
                                }});
}

// ---- rotate -----------------------------------------------------------------

void rotate(Document& d, float angle, bool grow, Rgba background) {
    imaging::check_rotation_angle(angle);
    double a = std::fmod(static_cast<double>(angle), 360.0);
    if (a < 0) a += 360;
    if (a == 0) return;
    const std::int64_t w = d.width(), h = d.height();
    // Quarter turns that the canvas follows move every pixel exactly.
    if ((a == 90 || a == 270) && (grow || w == h)) {
        rotate_flip(d,
                    a == 90 ? imaging::RotateFlipType::Rotate90FlipNone : imaging::RotateFlipType::Rotate270FlipNone);
        return;
    }
    if (a == 180) {
        rotate_flip(d, imaging::RotateFlipType::Rotate180FlipNone);
        return;
    }
    model_for(d, "Rotating a document");
    // The new canvas is what the imaging module makes of the old one.
    const Raster probe = imaging::rotate(
        Raster(static_cast<int>(w), static_cast<int>(h), PixelFormat{ColorModel::Gray, false, SampleType::UInt8}),
        angle, grow, Rgba{0, 0, 0, 255});
    const std::int64_t nw = probe.width(), nh = probe.height();
    const double r = a * 3.14159265358979323846 / 180, cs = std::cos(r), sn = std::sin(r);
    Resampling how;
    how.width = nw, how.height = nh;
    const Rect canvas = canvas_of(d);
    // Content within the canvas turns on a raster of the canvas, about its
    // centre, exactly as the composite does. Content reaching beyond it
    // turns on a raster of its own (so that a layer far off the canvas
    // costs only its own size), placed where its centre goes, to the
    // nearest pixel.
    how.area = [&](const Rect& b) {
        if (b.left >= 0 && b.top >= 0 && b.right <= canvas.right && b.bottom <= canvas.bottom) return canvas;
        return Rect{b.top - 1, b.left - 1, b.bottom + 1, b.right + 1};
    };
    how.apply = [&](const Raster& pixels, const Rect& area, Rgba bg, std::int32_t& left, std::int32_t& top) {
        if (area == canvas) {
            Raster out = imaging::rotate(pixels, angle, grow, bg);
            left = floor_div(nw - out.width(), 2);
            top = floor_div(nh - out.height(), 2);
            return out;
        }
        Raster out = imaging::rotate(pixels, angle, true, bg);
        const double dx = area.left + area.width() / 2.0 - w / 2.0, dy = area.top + area.height() / 2.0 - h / 2.0;
        const double cx = nw / 2.0 + dx * cs - dy * sn, cy = nh / 2.0 + dx * sn + dy * cs;
        left = static_cast<std::int32_t>(std::lround(cx - out.width() / 2.0));
        top = static_cast<std::int32_t>(std::lround(cy - out.height() / 2.0));
        return out;
    };
    how.map = [&](const Rect& b) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (auto [x, y] :
             {std::pair<double, double>{b.left, b.top}, {b.right, b.top}, {b.left, b.bottom}, {b.right, b.bottom}}) {
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            const double u = nw / 2.0 + dx * cs - dy * sn, v = nh / 2.0 + dx * sn + dy * cs;
            x0 = std::min(x0, u), x1 = std::max(x1, u), y0 = std::min(y0, v), y1 = std::max(y1, v);
        }
        return Rect{static_cast<std::int32_t>(std::floor(y0)), static_cast<std::int32_t>(std::floor(x0)),
                    static_cast<std::int32_t>(std::ceil(y1)), static_cast<std::int32_t>(std::ceil(x1))};
    };
    resample(d, how, background);
    move_vector_data(d, CanvasMove{w, h, nw, nh, [&](double x, double y) {
                                       const double dx = x - w / 2.0, dy = y - h / 2.0;
                                       return std::pair{nw / 2.0 + dx * cs - dy * sn, nh / 2.0 + dx * sn + dy * cs};
                                   }});
}

// ---- resize -----------------------------------------------------------------

void resize(Document& d, int width, int height, const imaging::ResizeSettings& settings) {
    if (width <= 0 || height <= 0)
        throw ArgumentOutOfRangeException("The new width and height must be positive (got " + std::to_string(width) +
                                          "x" + std::to_string(height) + ").");
    const std::int64_t w = d.width(), h = d.height();
    // Named after the side that grows the more.
    check_image_size(width, height, height * w > width * h ? "newHeight" : "newWidth");
    if (imaging::is_canvas_resize(settings.mode)) {
        // The pixels keep their size; everything moves with the anchor.
        const auto t = settings.mode;
        std::int32_t dx = 0, dy = 0;
        if (t == imaging::ResizeType::RightTopToRightTop || t == imaging::ResizeType::RightBottomToRightBottom)
            dx = static_cast<std::int32_t>(width - w);
        if (t == imaging::ResizeType::RightBottomToRightBottom || t == imaging::ResizeType::LeftBottomToLeftBottom)
            dy = static_cast<std::int32_t>(height - h);
        if (t == imaging::ResizeType::CenterToCenter)
            dx = static_cast<std::int32_t>((width - w) / 2), dy = static_cast<std::int32_t>((height - h) / 2);
        const ColorModel model = raster_model(d.color_mode()).value_or(ColorModel::Gray);
        for (Layer& layer : d.layers()) {
            if (!layer.bounds().empty()) layer.set_bounds(offset(layer.bounds(), dx, dy));
            for (const MaskRef& m : masks_of(layer))
                if (!m.rect->empty()) *m.rect = offset(*m.rect, dx, dy);
        }
        move_vector_data(d, CanvasMove{w, h, width, height, [&](double x, double y) {
                                           return std::pair{x + dx, y + dy};
                                       }});
        if (raster_model(d.color_mode())) {
            // Only the merged image is left: its new area is transparent,
            // or white where it has no transparency.
            Raster out = imaging::resize(merged_raster(d, model), width, height, t);
            const int first_extra = color_channels(model) + (d.merged_alpha() ? 1 : 0);
            std::vector<Channel>& m = d.merged_mutable();
            for (std::size_t c = static_cast<std::size_t>(first_extra); c < m.size(); ++c)
                m[c].set_pixels(
                    PlaneFormat{width, height, d.depth()},
                    gray_plane(imaging::resize(gray_raster(m[c].pixels(), w, h, d.depth()), width, height, t),
                               d.depth()));
            set_size(d, width, height);
            store_merged(d, std::move(out));
        } else {
            // Samples that are not colours (indices, inks) move as they are.
            const int depth = d.depth();
            for (Channel& c : d.merged_mutable())
                c.set_pixels(
                    PlaneFormat{width, height, depth},
                    gray_plane(imaging::resize(gray_raster(c.pixels(), w, h, depth), width, height, t), depth));
            set_size(d, width, height);
        }
        return;
    }
    // Scaling by p / q: content is resampled on a raster whose edges lie
    // on multiples of q, so that its pixels map onto whole new pixels and
    // meet the kernel as they would on the whole canvas.
    const std::int64_t gx = std::gcd(static_cast<std::int64_t>(width), w),
                       gy = std::gcd(static_cast<std::int64_t>(height), h);
    const std::int64_t qx = w / gx, px = width / gx, qy = h / gy, py = height / gy;
    // The kernel's reach, the smoothing pass's and a little more.
    const double support = imaging::kernel_of(settings.mode).support + 3;
    const auto mx = static_cast<std::int64_t>(std::ceil(support * std::max(1.0, double(w) / width)));
    const auto my = static_cast<std::int64_t>(std::ceil(support * std::max(1.0, double(h) / height)));
    auto down = [](std::int64_t v, std::int64_t q) { return v >= 0 ? v / q * q : -((-v + q - 1) / q) * q; };
    auto up = [&](std::int64_t v, std::int64_t q) { return -down(-v, q); };
    Resampling how;
    how.width = width, how.height = height;
    how.area = [&](const Rect& b) {
        const std::int64_t left = std::max(down(b.left - mx, qx), std::min<std::int64_t>(0, down(b.left, qx)));
        const std::int64_t right = std::min(up(b.right + mx, qx), std::max<std::int64_t>(w, up(b.right, qx)));
        const std::int64_t top = std::max(down(b.top - my, qy), std::min<std::int64_t>(0, down(b.top, qy)));
        const std::int64_t bottom = std::min(up(b.bottom + my, qy), std::max<std::int64_t>(h, up(b.bottom, qy)));
        return Rect{static_cast<std::int32_t>(top), static_cast<std::int32_t>(left), static_cast<std::int32_t>(bottom),
                    static_cast<std::int32_t>(right)};
    };
    how.apply = [&](const Raster& pixels, const Rect& a, Rgba, std::int32_t& left, std::int32_t& top) {
        left = static_cast<std::int32_t>(a.left / qx * px);
        top = static_cast<std::int32_t>(a.top / qy * py);
        return imaging::resize(pixels, static_cast<int>(a.width() / qx * px), static_cast<int>(a.height() / qy * py),
                               settings);
    };
    how.map = [&](const Rect& b) {
        auto sx = [&](std::int64_t v) { return static_cast<std::int32_t>(std::llround(double(v) * width / w)); };
        auto sy = [&](std::int64_t v) { return static_cast<std::int32_t>(std::llround(double(v) * height / h)); };
        return Rect{sy(b.top), sx(b.left), sy(b.bottom), sx(b.right)};
    };
    resample(d, how, kTransparent);
    CanvasMove scale{w, h, width, height, [&](double x, double y) {
                         return std::pair{x * width / static_cast<double>(w), y * height / static_cast<double>(h)};
                     }};
    scale.fractions_stay = true;
    move_vector_data(d, scale);
}

// ---- one layer --------------------------------------------------------------

void store_layer_pixels(Layer& layer, const Rect& bounds, const Raster& pixels) {
    store_layer(layer, bounds, pixels);
}

void store_layer_planes(Layer& layer, const Rect& bounds,
                        std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> planes) {
    replace_layer_pixels(layer, bounds, std::move(planes));
}

void scale_layer_masks(Document& d, Layer& layer, const Rect& from, const Rect& to,
                       const imaging::ResizeSettings& settings) {
    if (from.empty() || to.empty()) return;
    // x' = to.left + (x - from.left) sx + ox: a resampling scales about the
    // layer's top left; a canvas resize keeps the scale and moves the
    // content to its anchor.
    double sx = static_cast<double>(to.width()) / static_cast<double>(from.width());
    double sy = static_cast<double>(to.height()) / static_cast<double>(from.height());
    double ox = 0, oy = 0;
    const bool canvas = imaging::is_canvas_resize(settings.mode);
    if (canvas) {
        const auto t = settings.mode;
        const double dw = static_cast<double>(to.width() - from.width()),
                     dh = static_cast<double>(to.height() - from.height());
        if (t == imaging::ResizeType::RightTopToRightTop || t == imaging::ResizeType::RightBottomToRightBottom) ox = dw;
        if (t == imaging::ResizeType::RightBottomToRightBottom || t == imaging::ResizeType::LeftBottomToLeftBottom)
            oy = dh;
        if (t == imaging::ResizeType::CenterToCenter) ox = std::trunc(dw / 2), oy = std::trunc(dh / 2);
        sx = sy = 1;
    }
    auto ex = [&](std::int32_t x) {
        return static_cast<std::int32_t>(to.left + std::llround((x - static_cast<double>(from.left)) * sx + ox));
    };
    auto ey = [&](std::int32_t y) {
        return static_cast<std::int32_t>(to.top + std::llround((y - static_cast<double>(from.top)) * sy + oy));
    };
    const int depth = layer.depth();
    for (const MaskRef& m : masks_of(layer)) {
        const Rect mfrom = *m.rect;
        if (mfrom.empty()) continue;
        const Rect mto{ey(mfrom.top), ex(mfrom.left), ey(mfrom.bottom), ex(mfrom.right)};
        Channel* c = layer.channel(m.id);
        if (c && !canvas) {
            Plane p;
            if (!mto.empty())
                p = gray_plane(imaging::resize(gray_raster(c->pixels(), mfrom.width(), mfrom.height(), depth),
                                               static_cast<int>(mto.width()), static_cast<int>(mto.height()), settings),
                               depth);
            c->set_pixels(PlaneFormat{mto.width(), mto.height(), depth}, std::move(p));
        }
        *m.rect = mto;
    }
    move_layer_vector_data(
        layer, CanvasMove{d.width(), d.height(), d.width(), d.height(), [&](double x, double y) {
                              return std::pair{to.left + (x - from.left) * sx + ox, to.top + (y - from.top) * sy + oy};
                          }});
}

void crop_layer_masks(Layer& layer, const Rect& area) {
    const int depth = layer.depth();
    for (const MaskRef& m : masks_of(layer)) {
        const Rect mfrom = *m.rect;
        const Rect kept = intersect(mfrom, area);
        if (kept == mfrom) continue;
        if (Channel* c = layer.channel(m.id)) {
            Plane p;
            if (!kept.empty())
                p = gray_plane(imaging::crop(gray_raster(c->pixels(), mfrom.width(), mfrom.height(), depth),
                                             kept.left - mfrom.left, kept.top - mfrom.top,
                                             static_cast<int>(kept.width()), static_cast<int>(kept.height())),
                               depth);
            c->set_pixels(PlaneFormat{kept.width(), kept.height(), depth}, std::move(p));
        }
        *m.rect = kept;
    }
}

// ---- colour of each pixel ---------------------------------------------------

void map_pixels(Document& d, const PixelMap& operation) {
    const ColorModel model = model_for(d, "Changing the colours of a document");
    auto run = [&](const Raster& in) {
        Raster out = operation(in);
        if (out.width() != in.width() || out.height() != in.height())
            throw InvalidOperationException("A pixel operation changed the size of the pixels.");
        if (out.format() != in.format()) out = imaging::convert_any(out, in.format());
        return out;
    };
    for (Layer& layer : d.layers()) {
        if (!has_pixels(layer)) continue;
        const Raster in = layer_raster(layer, model);
        store_layer(layer, layer.bounds(), run(in));
    }
    composite::map_paint(d, model, operation);
    store_merged(d, run(merged_raster(d, model)));
}

// ---- conversion -------------------------------------------------------------

namespace {

std::optional<ColorModel> target_model(ColorMode mode) {
    if (mode == ColorMode::Indexed) return ColorModel::RGB;
    if (mode == ColorMode::Duotone) return std::nullopt;  // needs inks and curves
    return raster_model(mode);
}

// A raster of an indexed document's indices through its palette.
Raster indexed_raster(const Document& d, const Plane& indices, std::int64_t w, std::int64_t h) {
    std::vector<std::uint8_t> table = d.color_mode_data();
    table.resize(768, 0);
    Raster r(static_cast<int>(w), static_cast<int>(h), PixelFormat{ColorModel::RGB, true, SampleType::UInt8});
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const std::uint8_t i =
                indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            std::uint8_t* p = r.row(y) + static_cast<std::size_t>(x) * 4;
            p[0] = table[i], p[1] = table[256 + i], p[2] = table[512 + i], p[3] = 255;
        }
    return r;
}

// 32-bit documents hold linear light, 8- and 16-bit ones light on the
// sRGB curve (as documents are shown): colour crossing between them is
// taken along the curve (in floats, before any quantising), so that it
// looks as it did. Transparency, masks and extra planes are coverage and
// stay as they are.
void relight(Raster& r, bool to_linear) {
    const PixelFormat f = r.format();
    if (f.type != SampleType::Float32 || (f.model != ColorModel::RGB && f.model != ColorModel::Gray)) return;
    const int nc = color_channels(f.model);
    const std::size_t px = f.pixel_size();
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            std::uint8_t* p = r.row(y) + static_cast<std::size_t>(x) * px;
            for (int c = 0; c < nc; ++c) {
                std::uint8_t* s = p + static_cast<std::size_t>(c) * 4;
                const double v = load_sample(s, SampleType::Float32);
                store_sample(s, SampleType::Float32,
                             static_cast<float>(to_linear ? color::srgb_to_linear_extended(v)
                                                          : color::linear_to_srgb_extended(v)));
            }
        }
}

// A mask or extra plane at another depth.
Plane convert_plane(const Plane& p, std::int64_t w, std::int64_t h, int from, int to) {
    if (from == to) return p;
    const Raster r = gray_raster(p, w, h, from);
    return gray_plane(imaging::convert(r, PixelFormat{ColorModel::Gray, false, sample_type_of_depth(to)}), to);
}

}  // namespace

namespace {

// What a conversion makes of the modes, once the target is found sound.
struct ConversionPlan {
    bool bitmap, indexed, same;
    ColorModel to_model;
    int to_color;
    std::optional<ColorModel> from_model;
};

ConversionPlan plan_conversion(const Document& d, const ConvertTarget& t) {
    const ColorMode from = d.color_mode();
    if (!is_known_color_mode(static_cast<int>(t.color_mode)))
        throw ArgumentOutOfRangeException("Colour mode " + std::to_string(static_cast<int>(t.color_mode)) +
                                          " is unknown.");
    const bool bitmap = t.color_mode == ColorMode::Bitmap, indexed = t.color_mode == ColorMode::Indexed;
    if (bitmap ? t.depth != 1 : indexed ? t.depth != 8 : (t.depth != 8 && t.depth != 16 && t.depth != 32))
        throw ArgumentException("A " + mode_name(t.color_mode) + " document cannot have " + std::to_string(t.depth) +
                                " bits per channel" +
                                (bitmap    ? " (only 1)."
                                 : indexed ? " (only 8)."
                                           : " (8, 16 or 32)."));
    const std::optional<ColorModel> to_model = target_model(t.color_mode);
    if (!to_model)
        throw NotSupportedException("Converting to a " + mode_name(t.color_mode) + " document is not supported.");
    const int to_color = bitmap || indexed ? 1 : color_channels(*to_model);
    if (t.channels < to_color || t.channels > 56)
        throw ArgumentOutOfRangeException("A " + mode_name(t.color_mode) + " document has " + std::to_string(to_color) +
                                          " to 56 channels, not " + std::to_string(t.channels) + ".");
    if ((bitmap || indexed) && !d.layers().empty())
        throw NotSupportedException("A " + mode_name(t.color_mode) +
                                    " document holds no layers: flatten the document before converting it.");
    if ((bitmap || indexed) && t.channels != 1)
        throw ArgumentOutOfRangeException("A " + mode_name(t.color_mode) + " document has one channel, not " +
                                          std::to_string(t.channels) + ".");
    const bool same = from == t.color_mode && d.depth() == t.depth;
    const std::optional<ColorModel> from_model =
        from == ColorMode::Indexed ? std::optional<ColorModel>(ColorModel::RGB) : raster_model(from);
    if (!same && !from_model)
        throw NotSupportedException("Converting a " + mode_name(from) + " document is not supported.");
    return {bitmap, indexed, same, *to_model, to_color, from_model};
}

}  // namespace

void check_conversion(const Document& d, const ConvertTarget& t) {
    (void)plan_conversion(d, t);
}

std::vector<std::uint8_t> converted_xmp(const std::vector<std::uint8_t>& packet, ColorMode mode,
                                        std::span<const std::uint8_t> profile) {
    // A packet that cannot be read or restated is kept as it is.
    try {
        return formats::xmp::restate_color_mode(packet, static_cast<int>(mode),
                                                psd::detail::utf16_to_utf8(color::profile_description(profile)));
    } catch (const Exception&) {
        return packet;
    }
}

void convert_mask_depths(Layer& layer, int from, int to) {
    for (const MaskRef& m : masks_of(layer))
        if (Channel* c = layer.channel(m.id))
            c->set_pixels(PlaneFormat{m.rect->width(), m.rect->height(), to},
                          m.rect->empty() ? Plane{}
                                          : convert_plane(c->pixels(), m.rect->width(), m.rect->height(), from, to));
}

void convert(Document& d, const ConvertTarget& t) {
    const ConversionPlan plan = plan_conversion(d, t);
    const ColorMode from = d.color_mode();
    const bool bitmap = plan.bitmap, indexed = plan.indexed, same = plan.same;
    const std::optional<ColorModel> to_model = plan.to_model, from_model = plan.from_model;
    const int to_color = plan.to_color;

    const int depth = d.depth();
    const std::int64_t w = d.width(), h = d.height();
    const PixelFormat to_format{*to_model, true, sample_type_of_depth(bitmap || indexed ? 8 : t.depth)};
    color::ModelProfiles profiles;
    profiles.source = d.icc_profile();
    if (from != t.color_mode) profiles.target = t.profile;
    const bool to_linear = t.depth == 32 && depth != 32, from_linear = depth == 32 && t.depth != 32;
    auto convert_raster = [&](const Raster& r) {
        if (r.format() == to_format) return r;
        if (from_linear) {
            Raster encoded = r;
            relight(encoded, false);
            return imaging::convert_any(encoded, to_format, profiles);
        }
        Raster out = imaging::convert_any(r, to_format, profiles);
        if (to_linear) relight(out, true);
        return out;
    };
    const int old_color = merged_color_count(d);
    std::vector<Channel>& merged = d.merged_mutable();
    const bool had_alpha = d.merged_alpha();

    // The merged image's colour first, from the document as it was. Into
    // colour modes of planes that stand alone it is converted band by band
    // (with its extra channels), so that it is never held whole.
    const int wanted_extras = t.channels - to_color;
    const bool banded = !same && !bitmap && !indexed && from != ColorMode::Indexed;
    const bool keep_alpha = had_alpha && wanted_extras > 0;
    const int count_width = t.merged_count_width, layer_count_width = t.layer_count_width;
    std::vector<Channel> banded_planes;
    Raster colour;
    if (banded) {
        banded_planes = converted_merged(d, *from_model, convert_raster, t.depth, keep_alpha, count_width);
    } else if (!same) {
        if (from == ColorMode::Indexed)
            colour = indexed_raster(d, merged[0].pixels(), w, h);
        else
            colour = merged_raster(d, *from_model);
        colour = convert_raster(colour);
    }
    std::vector<Plane> extras;
    // The transparency was taken with the colour; only the extras that
    // are kept are converted.
    const int first_extra = old_color + (banded && had_alpha ? 1 : 0);
    for (int c = first_extra; c < static_cast<int>(merged.size()); ++c) {
        const Channel& extra = merged[static_cast<std::size_t>(c)];
        if (!banded)
            extras.push_back(convert_plane(extra.pixels(), w, h, depth, t.depth == 1 ? 8 : t.depth));
        else if (static_cast<int>(banded_planes.size()) < t.channels)
            banded_planes.push_back(converted_extra(extra, static_cast<std::int16_t>(banded_planes.size()), t.depth,
                                                    count_width));
    }

    if (!same) {
        for (Layer& layer : d.layers()) {
            const Rect b = layer.bounds();
            convert_mask_depths(layer, depth, t.depth);
            if (!has_pixels(layer)) {
                for (Channel& c : layer.channels())
                    if (c.id() >= channel_id::transparency && c.format().plane_bytes() == 0)
                        c.set_pixels(PlaneFormat{0, 0, t.depth}, {});
                layer.set_depth(t.depth);
                if (t.layer_converted) t.layer_converted(layer);
                continue;
            }
            // Band by band unless a plane does not fit the layer's bounds.
            if (!convert_layer_banded(layer, *from_model, convert_raster, t.depth, layer_count_width)) {
                Raster px = convert_raster(layer_raster(layer, *from_model));
                layer.set_depth(t.depth);
                store_layer(layer, b, px);
            }
            // Blending ranges hold one pair per colour channel.
            if (layer.blending_ranges().present)
                layer.blending_ranges().channels.resize(static_cast<std::size_t>(to_color));
            if (t.layer_converted) t.layer_converted(layer);
        }
        d.header().color_mode = t.color_mode;
        d.header().depth = static_cast<std::uint16_t>(t.depth);
        d.place_layers_for_depth();
        // Patterns are kept in the list of the document's depth.
        if (depth != t.depth) composite::gather_patterns(d);
        // The embedded profile described the old colour space; so did the
        // colour mode and profile name of the metadata (a packet that cannot
        // be read is kept as it is).
        if (from != t.color_mode) {
            if (t.profile.empty())
                d.resources().remove(resource_id::icc_profile);
            else
                d.resources().set_data(resource_id::icc_profile, t.profile);
            if (const auto* x = d.resources().find(resource_id::xmp))
                d.resources().set_data(resource_id::xmp, converted_xmp(x->data, t.color_mode, t.profile));
        }
        if (from != t.color_mode) d.color_mode_data().clear();
    }

    // The channels: colour, then the extra ones that are kept, then new
    // ones. A document with layers gets its transparency from the
    // composite; other new channels are fully selected.
    std::vector<Channel> out;
    const PlaneFormat f{w, h, t.depth};
    if (banded) {
        d.set_merged_alpha(keep_alpha);
        out = std::move(banded_planes);
    } else if (!same) {
        if (bitmap) {
            Raster g = imaging::convert_any(colour, PixelFormat{ColorModel::Gray, false, SampleType::UInt8});
            out.emplace_back(0, f, deinterleave(g, 1, false)[0]);
        } else if (indexed) {
            const Raster rgba = imaging::convert_any(colour, PixelFormat::rgba8());
            imaging::IndexedImage q = imaging::quantize(rgba, 256, imaging::DitheringMethod::ThresholdDithering);
            std::vector<std::uint8_t> table(768, 0);
            for (std::size_t i = 0; i < q.palette.size() && i < 256; ++i) {
                table[i] = q.palette[i].r, table[256 + i] = q.palette[i].g, table[512 + i] = q.palette[i].b;
            }
            d.color_mode_data() = std::move(table);
            out.emplace_back(0, f, std::move(q.indices));
        } else {
            d.set_merged_alpha(keep_alpha);
            if (had_alpha) extras.erase(extras.begin());
            if (keep_alpha)
                matte(colour, false);
            else
                onto_white(colour);
            std::vector<Plane> planes = deinterleave(colour, t.depth, *to_model == ColorModel::CMYK);
            for (int c = 0; c < to_color; ++c)
                out.emplace_back(static_cast<std::int16_t>(c), f, std::move(planes[static_cast<std::size_t>(c)]));
            if (keep_alpha)
                out.emplace_back(static_cast<std::int16_t>(to_color), f,
                                 std::move(planes[static_cast<std::size_t>(to_color)]));
        }
    } else {
        for (int c = 0; c < old_color; ++c) out.push_back(std::move(merged[static_cast<std::size_t>(c)]));
        if (had_alpha && wanted_extras == 0) {
            // Dropping the transparency leaves the colour as it was stored:
            // blended over white.
            d.set_merged_alpha(false);
        } else if (had_alpha) {
            out.push_back(std::move(merged[static_cast<std::size_t>(old_color)]));
            extras.erase(extras.begin());
        }
    }
    // Extras kept as they are, in order, as many as are asked for.
    for (Plane& p : extras) {
        if (static_cast<int>(out.size()) >= t.channels) break;
        out.emplace_back(static_cast<std::int16_t>(out.size()), f, std::move(p));
    }
    const bool alpha_from_composite =
        !d.merged_alpha() && !d.layers().empty() && static_cast<int>(out.size()) == to_color && t.channels > to_color;
    d.header().channels = static_cast<std::uint16_t>(t.channels);
    merged = std::move(out);
    if (alpha_from_composite) {
        composite::Compositor compositor(d);
        Raster native = read_all(*compositor.native_rows());
        std::vector<Plane> planes = deinterleave(native, t.depth, false);
        merged.emplace_back(static_cast<std::int16_t>(merged.size()), f, std::move(planes.back()));
        // The stored colour was flattened onto white, as the reader expects
        // of colour beside a transparency channel.
        d.set_merged_alpha(true);
    }
    while (static_cast<int>(merged.size()) < t.channels)
        merged.emplace_back(static_cast<std::int16_t>(merged.size()), f, filled_plane(w, h, t.depth, 1.0f));
}

// ---- filters ----------------------------------------------------------------

void filter_area(Document& d, const Rect& area, const AreaOperation& operation) {
    const ColorModel model = model_for(d, "Filtering a document");
    // The part of the area on content placed at `at`, in its coordinates.
    auto local = [&](const Rect& at) { return offset(intersect(area, at), -at.left, -at.top); };
    for (Layer& layer : d.layers()) {
        const int depth = layer.depth();
        if (has_pixels(layer)) {
            const Rect bounds = layer.bounds();
            const Rect part = local(bounds);
            if (!part.empty()) {
                Raster pixels = layer_raster(layer, model);
                operation(pixels, part);
                store_layer(layer, bounds, pixels);
            }
        }
        for (const MaskRef& m : masks_of(layer)) {
            const Rect bounds = *m.rect;
            Channel* c = layer.channel(m.id);
            if (bounds.empty() || !c) continue;
            const Rect part = local(bounds);
            if (part.empty()) continue;
            Raster grey = gray_raster(c->pixels(), bounds.width(), bounds.height(), depth);
            operation(grey, part);
            c->set_pixels(PlaneFormat{bounds.width(), bounds.height(), depth}, gray_plane(grey, depth));
        }
    }
    const Rect part = local(canvas_of(d));
    if (part.empty()) return;
    Raster merged = merged_raster(d, model);
    operation(merged, part);
    store_merged(d, std::move(merged));
}

// ---- flatten ----------------------------------------------------------------

namespace {

// The composite of the layers in the document's colour model.
Raster native_composite(const composite::Compositor& compositor, ColorModel model) {
    Raster native = read_all(*compositor.native_rows());
    if (native.format().model != model)
        native = imaging::convert_any(native, PixelFormat{model, true, native.format().type});
    return native;
}

// The composite made the merged image as store_merged makes it, band by
// band: each band is matted (or flattened onto white) and packed as a save
// in the document's version packs it (BandedPlane), so that drawing holds a
// band beside the planes it makes, not the whole composite.
void store_composite(Document& d, const composite::Compositor& compositor, ColorModel model) {
    const std::unique_ptr<RowSource> rows = compositor.native_rows();
    const PixelFormat native = rows->format();
    const std::int64_t w = rows->width(), h = rows->height();
    std::vector<Channel>& m = d.merged_mutable();
    const std::size_t kept =
        std::min(static_cast<std::size_t>(color_channels(model) + (d.merged_alpha() ? 1 : 0)), m.size());
    const PlaneFormat f{w, h, d.depth()};
    std::vector<BandedPlane> planes;
    for (std::size_t c = 0; c < kept; ++c) planes.emplace_back(f, d.version() == PsdVersion::Psb ? 4 : 2);
    const std::int64_t band = band_rows(static_cast<std::size_t>(w) * native.pixel_size(), 2);
    for (std::int64_t y = 0; y < h; y += band) {
        const std::int64_t n = std::min(band, h - y);
        Raster r(static_cast<int>(w), static_cast<int>(n), native);
        rows->read_rows(static_cast<int>(y), static_cast<int>(n), r.row(0), r.stride());
        if (native.model != model) r = imaging::convert_any(r, PixelFormat{model, true, native.type});
        if (d.merged_alpha())
            matte(r, false);
        else
            onto_white(r);
        const std::vector<Plane> band_planes = deinterleave(r, d.depth(), model == ColorModel::CMYK);
        for (std::size_t c = 0; c < kept; ++c) planes[c].add(band_planes[c].data(), y, n);
    }
    for (std::size_t c = 0; c < kept; ++c) m[c] = planes[c].finish(m[c].id());
}

}  // namespace

bool refresh_merged(Document& d, bool always) {
    const std::optional<ColorModel> model = raster_model(d.color_mode());
    if (d.layers().empty() || !model) return false;
    composite::Compositor compositor(d);
    if (!always && d.merged_from_file() && !compositor.report().empty()) return false;
    if (d.new_transparency()) d.set_merged_alpha(true);
    store_composite(d, compositor, *model);
    d.set_merged_from_file(false);
    return true;
}

void flatten(Document& d) {
    if (d.layers().empty()) return;
    const ColorModel model = model_for(d, "Flattening a document");
    composite::Compositor compositor(d);
    Raster native = native_composite(compositor, model);
    const Rect canvas = canvas_of(d);
    const int nc = color_channels(model);
    std::vector<Plane> planes = deinterleave(native, d.depth(), model == ColorModel::CMYK);
    const bool transparent = !opaque(native);
    d.layers().clear();
    // One layer, named as the layer a flattening leaves is named.
    Layer& flat = d.add_layer("Background", canvas);
    const PlaneFormat f{canvas.width(), canvas.height(), d.depth()};
    if (transparent)
        flat.set_channel(channel_id::transparency, f, std::move(planes[static_cast<std::size_t>(nc)]));
    else
        flat.remove_channel(channel_id::transparency);
    for (int c = 0; c < nc; ++c)
        flat.set_channel(static_cast<std::int16_t>(c), f, std::move(planes[static_cast<std::size_t>(c)]));
    // The merged image is the composite as well.
    store_merged(d, std::move(native));
}

namespace {

// The blocks a layer may hold and still show nothing but its pixels: its
// names and id, flags that change nothing for a layer alone (clipping
// group, knockout, interior effects, transparency as shape), protection,
// sheet colour, metadata, the effects' reference point, a plain section
// type and the fill opacity (checked as a value).
bool describes_only(FourCC key) {
    for (const char* k : {"luni", "lnsr", "lyid", "clbl", "infx", "knko", "tsly", "lspf", "lclr", "shmd", "cust",
                          "fxrp", "lsct", "lsdk", "iOpa"})
        if (key == fourcc(k)) return true;
    return false;
}

// A layer that shows its pixels over the whole canvas and nothing else.
bool holds_the_image(const Document& d, const Layer& layer) {
    if (layer.bounds() != canvas_of(d) || !layer.visible() || layer.is_group() || layer.is_section_divider())
        return false;
    if (layer.blend_mode() != BlendMode::Normal || layer.opacity() != 255 || layer.fill_opacity() != 255 ||
        layer.clipping() != 0)
        return false;
    if (layer.mask() && !layer.mask()->disabled()) return false;
    const BlendingRanges& ranges = layer.blending_ranges();
    if (ranges.composite != BlendRangePair{} ||
        std::any_of(ranges.channels.begin(), ranges.channels.end(), [](const auto& r) { return r != BlendRangePair{}; }))
        return false;
    for (const TaggedBlock& b : layer.blocks().stored())
        if (!describes_only(b.key)) return false;
    return true;
}

}  // namespace

bool is_flat(const Document& d) {
    return d.layers().empty() || (d.layers().size() == 1 && holds_the_image(d, d.layers()[0]));
}

}  // namespace vemora::engine::image
