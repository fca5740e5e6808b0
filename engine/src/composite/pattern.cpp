#include "vemora/engine/composite/pattern.hpp"

#include "vemora/engine/composite/paint.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/fill_schema.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/psd/stroke_style.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <utility>

namespace vemora::engine::composite {

namespace {

double finite_or(double v, double otherwise) {
    return std::isfinite(v) ? v : otherwise;
}

}  // namespace

PatternImage pattern_image(const psd::Pattern& pattern) {
    PatternImage img;
    img.width = std::max<int>(0, pattern.width);
    img.height = std::max<int>(0, pattern.height);
    const std::vector<std::uint32_t> argb = psd::pattern_argb(pattern);
    if (argb.size() != static_cast<std::size_t>(img.width) * img.height)
        throw ImageLoadException("The pattern's pixels do not match its size.");
    img.values.resize(argb.size() * 4);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t p = argb[i];
        img.values[4 * i + 0] = ((p >> 16) & 0xff) / 255.0f;
        img.values[4 * i + 1] = ((p >> 8) & 0xff) / 255.0f;
        img.values[4 * i + 2] = (p & 0xff) / 255.0f;
        img.values[4 * i + 3] = (p >> 24) / 255.0f;
    }
    return img;
}

namespace {

// A pattern's identifier as layers name it, without the NULs some files
// end it with.
std::string pattern_key(const std::vector<std::uint8_t>& id) {
    std::string key(id.begin(), id.end());
    while (!key.empty() && key.back() == '\0') key.pop_back();
    return key;
}

}  // namespace

namespace {

// The patterns of one set of tagged blocks, in its Patt, Pat2 and Pat3
// lists in that order.
std::vector<psd::Pattern> patterns_in(const psd::TaggedBlocks& blocks) {
    std::vector<psd::Pattern> out;
    for (const char* key : {"Patt", "Pat2", "Pat3"}) {
        const psd::TaggedBlock* b = blocks.find(psd::fourcc(key));
        if (!b) continue;
        try {
            psd::PatternsBlock block = psd::parse_patterns(b->data, psd::fourcc(key));
            for (psd::Pattern& p : block.patterns) out.push_back(std::move(p));
        } catch (const Exception&) {
            continue;  // an unreadable list holds no pattern we can use
        }
    }
    return out;
}

std::optional<psd::Pattern> pattern_in(const psd::TaggedBlocks& blocks, std::string_view id) {
    for (psd::Pattern& p : patterns_in(blocks))
        if (pattern_key(p.id) == id) return std::move(p);
    return std::nullopt;
}

}  // namespace

std::vector<psd::Pattern> document_patterns(const psd::Document& document) {
    return patterns_in(document.global_blocks());
}

std::optional<psd::Pattern> find_pattern(const psd::Document& document, std::string_view id) {
    return pattern_in(document.global_blocks(), id);
}

std::optional<psd::Pattern> find_pattern(const psd::Document& document, const psd::Layer& layer, std::string_view id) {
    return find_pattern(document, layer.blocks(), id);
}

std::optional<psd::Pattern> find_pattern(const psd::Document& document, const psd::TaggedBlocks& layer_blocks,
                                         std::string_view id) {
    if (std::optional<psd::Pattern> own = pattern_in(layer_blocks, id)) return own;
    return find_pattern(document, id);
}

namespace {

// The identifiers of the patterns a descriptor, or one inside it, names.
void named_patterns(const psd::descriptor::Descriptor& d, std::set<std::string>& out);

void named_patterns(const psd::descriptor::Value& v, std::set<std::string>& out) {
    if (v.object) named_patterns(*v.object, out);
    for (const auto& e : v.list) named_patterns(e, out);
}

void named_patterns(const psd::descriptor::Descriptor& d, std::set<std::string>& out) {
    if (psd::fills::Settings(d, psd::fills::Kind::PatternFill).object(psd::fills::Item::Pattern))
        out.insert(pattern_id(d));
    for (const auto& i : d.items) named_patterns(i.value, out);
}

// Whether a descriptor, or one inside it, names a pattern of `ids`.
bool names_pattern(const psd::descriptor::Descriptor& d, const std::set<std::string>& ids) {
    std::set<std::string> named;
    named_patterns(d, named);
    return std::any_of(named.begin(), named.end(), [&](const std::string& id) { return ids.count(id) != 0; });
}

// The descriptors a layer paints from: those of its paint blocks that it
// holds readably.
std::vector<psd::descriptor::Descriptor> paint_descriptors(const psd::Layer& layer) {
    std::vector<psd::descriptor::Descriptor> out;
    for (const PaintBlock& p : paint_blocks(layer)) {
        const psd::TaggedBlock* b = layer.blocks().find(p.key);
        if (!b || b->data.size() < p.offset) continue;
        try {
            out.push_back(psd::descriptor::parse_versioned(std::span(b->data).subspan(p.offset)));
        } catch (const Exception&) {
        }
    }
    return out;
}

// The identifiers of the patterns that differ between two states of a
// document's patterns: changed, added or removed. The first pattern of an
// identifier is the one the layers paint with.
std::set<std::string> changed_patterns(const std::vector<psd::Pattern>& before,
                                       const std::vector<psd::Pattern>& after) {
    auto by_id = [](const std::vector<psd::Pattern>& patterns) {
        std::map<std::string, std::vector<std::uint8_t>> out;
        for (const psd::Pattern& p : patterns) out.emplace(pattern_key(p.id), psd::encode(p));
        return out;
    };
    const auto was = by_id(before), is = by_id(after);
    std::set<std::string> changed;
    for (const auto& [id, bytes] : was)
        if (const auto it = is.find(id); it == is.end() || it->second != bytes) changed.insert(id);
    for (const auto& [id, bytes] : is)
        if (!was.count(id)) changed.insert(id);
    return changed;
}

std::vector<std::size_t> users_of(const psd::Document& document, const std::set<std::string>& ids) {
    std::vector<std::size_t> out;
    if (ids.empty()) return out;
    const auto& layers = document.layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::vector<psd::descriptor::Descriptor> paints = paint_descriptors(layers[i]);
        if (std::any_of(paints.begin(), paints.end(), [&](const auto& d) { return names_pattern(d, ids); }))
            out.push_back(i);
    }
    return out;
}

// Whether the compositor draws the layer whole from its pattern fill: the
// fill names a pattern of `ids` that the document holds in decoded form,
// and no enabled vector stroke needs drawing over it.
bool drawn_from_pattern_fill(const psd::Document& document, const psd::Layer& layer, const std::set<std::string>& ids) {
    const std::optional<psd::FillBlock> fill = psd::fill_block(layer);
    if (!fill || fill->kind != psd::FillKind::Pattern) return false;
    const psd::TaggedBlock* b = layer.blocks().find(fill->key);
    try {
        const std::string id = pattern_id(psd::descriptor::parse_versioned(std::span(b->data).subspan(fill->offset)));
        if (!ids.count(id)) return false;
        const std::optional<psd::Pattern> pattern = find_pattern(document, layer, id);
        if (!pattern) return false;
        pattern_image(*pattern);
        if (const psd::TaggedBlock* stroke = layer.blocks().find(psd::fourcc("vstk")))
            if (psd::stroke_style::Settings(psd::stroke_style::parse(stroke->data))
                    .flag(psd::stroke_style::Item::Enabled))
                return false;
    } catch (const Exception&) {
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::size_t> pattern_users(const psd::Document& document, const std::vector<std::string>& ids) {
    return users_of(document, std::set<std::string>(ids.begin(), ids.end()));
}

std::vector<std::size_t> redraw_pattern_users(psd::Document& document, const std::vector<psd::Pattern>& before) {
    const std::set<std::string> changed = changed_patterns(before, document_patterns(document));
    const std::vector<std::size_t> users = users_of(document, changed);
    for (std::size_t i : users) {
        psd::Layer& layer = document.layers()[i];
        if (drawn_from_pattern_fill(document, layer, changed)) psd::drop_stored_fill_pixels(layer);
    }
    return users;
}

namespace {

// The pattern joins the end of the list the document's depth keeps its
// patterns in.
void append_pattern(psd::Document& document, psd::Pattern pattern) {
    const psd::FourCC key = pattern_list_key(document.depth());
    psd::TaggedBlocks& blocks = document.global_blocks();
    psd::PatternsBlock list;
    list.key = key;
    if (const psd::TaggedBlock* b = blocks.find(key)) list = psd::parse_patterns(b->data, key);
    list.patterns.push_back(std::move(pattern));
    blocks.set_data(key, psd::encode(list)).padding = 0;
}

// Whether two patterns show the same pixels, whatever they are named and
// however their arrays are packed.
bool same_pixels(const psd::Pattern& a, const psd::Pattern& b) {
    if (a.width != b.width || a.height != b.height || a.image_mode != b.image_mode || a.color_table != b.color_table)
        return false;
    try {
        const psd::PatternSamples x = psd::pattern_samples(a), y = psd::pattern_samples(b);
        return x.colors == y.colors && x.values == y.values;
    } catch (const Exception&) {
    }
    // Pixels not decoded here: the same when stored alike.
    psd::Pattern x = a, y = b;
    x.id.clear(), y.id.clear();
    x.name.clear(), y.name.clear();
    return psd::encode(x) == psd::encode(y);
}

// Points the pattern references of a descriptor, and of those inside it,
// from the old identifiers to the new ones; true when one changed.
bool rename_patterns(psd::descriptor::Descriptor& d, const std::map<std::string, std::string>& renamed);

bool rename_patterns(psd::descriptor::Value& v, const std::map<std::string, std::string>& renamed) {
    bool changed = false;
    if (v.object) changed |= rename_patterns(*v.object, renamed);
    for (auto& e : v.list) changed |= rename_patterns(e, renamed);
    return changed;
}

bool rename_patterns(psd::descriptor::Descriptor& d, const std::map<std::string, std::string>& renamed) {
    using psd::fills::Item;
    using psd::fills::Kind;
    bool changed = false;
    if (psd::fills::Settings(d, Kind::PatternFill).object(Item::Pattern))
        if (const auto it = renamed.find(pattern_id(d)); it != renamed.end()) {
            psd::descriptor::Value* ref = d.find(psd::fills::spec(Kind::PatternFill, Item::Pattern)->key);
            if (ref && ref->object) {
                const std::u16string id(it->second.begin(), it->second.end());
                ref->object->set(psd::fills::spec(Kind::PatternRef, Item::Identifier)->key,
                                 psd::descriptor::Value::of_text(id));
                changed = true;
            }
        }
    for (auto& i : d.items) changed |= rename_patterns(i.value, renamed);
    return changed;
}

// The same through the layer's paint blocks.
void rename_patterns(psd::Layer& layer, const std::map<std::string, std::string>& renamed) {
    for (const PaintBlock& p : paint_blocks(layer))
        edit_paint_descriptor(layer, p, [&](psd::descriptor::Descriptor& d) { return rename_patterns(d, renamed); });
}

}  // namespace

psd::FourCC pattern_list_key(int depth) {
    return psd::fourcc(depth == 16 ? "Pat2" : depth == 32 ? "Pat3" : "Patt");
}

std::string add_pattern(psd::Document& document, std::u16string_view name, std::span<const std::uint32_t> argb,
                        std::int32_t width, std::int32_t height) {
    psd::Pattern pattern;
    const std::string id = psd::new_unique_id();
    pattern.id.assign(id.begin(), id.end());
    psd::set_pattern_name(pattern, name);
    psd::set_pattern_argb(pattern, argb, width, height);
    append_pattern(document, std::move(pattern));
    return id;
}

void gather_patterns(psd::Document& document) {
    const psd::FourCC into = pattern_list_key(document.depth());
    psd::TaggedBlocks& blocks = document.global_blocks();
    std::optional<psd::PatternsBlock> merged;
    std::vector<psd::FourCC> moved;
    std::set<std::string> seen;
    bool others = false;
    for (const char* k : {"Patt", "Pat2", "Pat3"}) {
        const psd::FourCC key = psd::fourcc(k);
        const psd::TaggedBlock* b = std::as_const(blocks).find(key);
        if (!b) continue;
        psd::PatternsBlock list;
        try {
            list = psd::parse_patterns(b->data, key);
        } catch (const Exception&) {
            if (key == into) return;  // the list to gather into cannot be read: none is moved
            continue;                 // one that cannot be read stays as it is
        }
        if (key != into) {
            moved.push_back(key);
            others = true;
        }
        if (!merged) {
            merged.emplace();
            merged->key = into;
        }
        if (key == into) merged->tail = list.tail;
        // Of patterns sharing an identifier the first is the one painted.
        for (psd::Pattern& p : list.patterns) {
            const std::string id = pattern_key(p.id);
            if (!id.empty() && !seen.insert(id).second) continue;
            merged->patterns.push_back(std::move(p));
        }
    }
    if (!others) return;
    for (psd::FourCC key : moved) blocks.remove(key);
    blocks.set_data(into, psd::encode(*merged)).padding = 0;
}

void carry_patterns(const psd::Document& from, psd::Document& to, psd::Layer& layer) {
    if (&from == &to) return;
    std::set<std::string> ids;
    for (const psd::descriptor::Descriptor& d : paint_descriptors(layer)) named_patterns(d, ids);
    std::map<std::string, std::string> renamed;
    for (const std::string& id : ids) {
        if (id.empty() || pattern_in(layer.blocks(), id)) continue;
        std::optional<psd::Pattern> pattern = find_pattern(from, id);
        if (!pattern) continue;
        const std::optional<psd::Pattern> there = find_pattern(to, id);
        if (there && same_pixels(*there, *pattern)) continue;
        try {
            if (there) {
                // `to` paints other pixels under this identifier: the
                // layer takes a pattern of `to` that shows its own (and
                // that its identifier paints: no other of that identifier
                // comes before it), else its own under a new identifier.
                std::string same;
                for (const psd::Pattern& p : document_patterns(to)) {
                    const std::string key = pattern_key(p.id);
                    if (!key.empty() && same_pixels(p, *pattern) && same_pixels(*find_pattern(to, key), *pattern)) {
                        same = key;
                        break;
                    }
                }
                if (same.empty()) {
                    same = psd::new_unique_id();
                    pattern->id.assign(same.begin(), same.end());
                    append_pattern(to, std::move(*pattern));
                }
                renamed.emplace(id, same);
            } else {
                append_pattern(to, std::move(*pattern));
            }
        } catch (const Exception&) {
            break;  // `to`'s list cannot be read: it is not rewritten
        }
    }
    if (!renamed.empty()) rename_patterns(layer, renamed);
}

PatternPlacement parse_pattern_placement(const psd::descriptor::Descriptor& fill) {
    using psd::fills::Item;
    using psd::fills::Kind;
    const psd::fills::Settings f(fill, Kind::PatternFill);
    PatternPlacement p;
    p.angle = finite_or(f.number(Item::Angle), 0);
    p.scale = std::clamp(finite_or(f.number(Item::Scale), 100) / 100, 0.01, 100.0);
    const psd::fills::Settings phase = f.part(Item::Phase, Kind::PatternPhase);
    p.origin_x = std::clamp(finite_or(phase.number(Item::Horizontal), 0), -1e7, 1e7);
    p.origin_y = std::clamp(finite_or(phase.number(Item::Vertical), 0), -1e7, 1e7);
    p.align = pattern_linked(fill);
    return p;
}

bool pattern_linked(const psd::descriptor::Descriptor& fill) {
    return psd::fills::pattern_linked(fill);
}

std::string pattern_id(const psd::descriptor::Descriptor& fill) {
    return psd::fills::pattern_id(fill);
}

void tile_pattern(const PatternImage& image, const PatternPlacement& placement, const psd::Rect& area,
                  std::span<float* const> planes, float* alpha, std::size_t stride) {
    if (image.width <= 0 || image.height <= 0 || area.empty()) return;
    const int channels = std::min<int>(image.channels, static_cast<int>(planes.size()));
    const int pw = image.width, ph = image.height;
    const double a = placement.angle * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a), k = 1 / placement.scale;
    const bool straight = placement.scale == 1 && std::fmod(placement.angle, 360) == 0;
    // Where each pixel samples the tile. A reduced tile: Photoshop takes
    // the pixel's corner into pattern space and samples half a pattern
    // pixel on from it (at 81% its merged images match these samples to
    // within a level on average, the pixel-centre convention, 0.38 pattern
    // pixels back, by 3). A tile at full size or enlarged: the pixel's
    // centre, which moves whole pixels in a quarter turn at full size; no
    // document shows Photoshop's enlargement, and the corner rule would
    // move an enlarged tile's start by more than a pixel.
    const bool reduced = placement.scale < 1;
    const double to_pattern = reduced ? 0.5 : -0.5, from_pixel = reduced ? 0 : 0.5;
    auto wrap = [](long long v, int n) { return static_cast<int>(((v % n) + n) % n); };
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        const std::size_t r = static_cast<std::size_t>(y - area.top) * stride;
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const std::size_t o = r + static_cast<std::size_t>(x - area.left);
            if (straight) {
                const float* p = image.pixel(wrap(static_cast<long long>(std::floor(x - placement.origin_x)), pw),
                                             wrap(static_cast<long long>(std::floor(y - placement.origin_y)), ph));
                for (int ch = 0; ch < channels; ++ch) planes[static_cast<std::size_t>(ch)][o] = p[ch];
                if (alpha) alpha[o] = p[image.channels];
                continue;
            }
            // Into pattern space: undo the turn (counter-clockwise on
            // screen, so clockwise in y-down coordinates) and the scale.
            const double dx = x + from_pixel - placement.origin_x, dy = y + from_pixel - placement.origin_y;
            const double u = (c * dx - s * dy) * k + to_pattern, v = (s * dx + c * dy) * k + to_pattern;
            const double fu = std::floor(u), fv = std::floor(v);
            const float wu = static_cast<float>(u - fu), wv = static_cast<float>(v - fv);
            const long long iu = static_cast<long long>(fu), iv = static_cast<long long>(fv);
            const float* p00 = image.pixel(wrap(iu, pw), wrap(iv, ph));
            const float* p10 = image.pixel(wrap(iu + 1, pw), wrap(iv, ph));
            const float* p01 = image.pixel(wrap(iu, pw), wrap(iv + 1, ph));
            const float* p11 = image.pixel(wrap(iu + 1, pw), wrap(iv + 1, ph));
            // Mix premultiplied so that clear pixels lend no colour.
            float acc[17] = {};
            float aw = 0;
            const float w[4] = {(1 - wu) * (1 - wv), wu * (1 - wv), (1 - wu) * wv, wu * wv};
            const float* ps[4] = {p00, p10, p01, p11};
            for (int i = 0; i < 4; ++i) {
                const float pa = ps[i][image.channels] * w[i];
                aw += pa;
                for (int ch = 0; ch < channels && ch < 16; ++ch) acc[ch] += ps[i][ch] * pa;
            }
            for (int ch = 0; ch < channels && ch < 16; ++ch)
                planes[static_cast<std::size_t>(ch)][o] = aw > 0 ? acc[ch] / aw : 0;
            if (alpha) alpha[o] = aw;
        }
    }
}

}  // namespace vemora::engine::composite
