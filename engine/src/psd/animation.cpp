#include "vemora/engine/psd/animation.hpp"

#include "psd/transform_vectors.hpp"

#include "drawing/numeric.hpp"

#include "psd/layout.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/placed_layer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vemora::engine::psd {

namespace {

// Ids, delays and offsets are whole numbers; any number a descriptor holds
// in their place reads held to their range.
using drawing::detail::saturate_to_int32;

// The plug-in resource: 'mani', 'IRFR', u32 length, then blocks of
// '8BIM', key, u32 length and data; bytes after the blocks, in the list
// and after it, are kept.
struct AnimationResource {
    struct Block {
        FourCC signature, key;
        std::vector<std::uint8_t> data;
    };
    std::vector<Block> blocks;
    std::vector<std::uint8_t> list_tail, tail;

    // None for bytes that do not start as the resource; throws
    // FormatException for one that does not read.
    static std::optional<AnimationResource> parse(const std::vector<std::uint8_t>& d);
    std::vector<std::uint8_t> encode() const;

    Block* find(FourCC key) {
        for (Block& b : blocks)
            if (b.key == key) return &b;
        return nullptr;
    }
};

}  // namespace

template <>
struct detail::Layout<AnimationResource::Block> {
    template <class IO>
    static void fields(IO& io, Ref<IO, AnimationResource::Block> b) {
        io.u32(b.signature);
        io.u32(b.key);
        io.sized_bytes(b.data);
    }
};

template <>
struct detail::Layout<AnimationResource> {
    template <class IO>
    static void fields(IO& io, Ref<IO, AnimationResource> r) {
        io.constant(fourcc("mani"));
        std::uint32_t list = fourcc("IRFR");
        io.u32(list);
        io.require(list == fourcc("IRFR"), [] { return std::string("it has no frame list"); });
        io.template sized<std::uint32_t>(1, "the frame list", [&](IO& o) {
            o.repeated(r.blocks, 12, [](IO& e, auto& b) { e.record(b); });
            o.rest(r.list_tail);
        });
        io.rest(r.tail);
    }
};

namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::optional<AnimationResource> AnimationResource::parse(const std::vector<std::uint8_t>& d) {
    if (d.size() < 12 || be32(d.data()) != fourcc("mani")) return std::nullopt;
    try {
        return layout::read<AnimationResource>(d, "the animation resource");
    } catch (const ImageLoadException& e) {
        throw FormatException(e.what());
    }
}

std::vector<std::uint8_t> AnimationResource::encode() const {
    return layout::write(*this);
}

}  // namespace

namespace animation {

namespace {

using descriptor::Descriptor;
using descriptor::Identifier;
using descriptor::Value;

constexpr FourCC kPercent = fourcc("#Prc");

Value point(Value v, double x, double y, bool integers) {
    if (!v.object) v = Value::of_object(Descriptor{});
    v.type = descriptor::type::object;
    // Whole numbers past the stored range stay at its ends.
    v.object->set("Hrzn", integers ? Value::of_integer(saturate_to_int32(x)) : Value::of_double(x));
    v.object->set("Vrtc", integers ? Value::of_integer(saturate_to_int32(y)) : Value::of_double(y));
    return v;
}

Descriptor without_frame_list(Descriptor d) {
    d.remove("FrLs");
    return d;
}

std::vector<std::int32_t> integers(const Value* list) {
    std::vector<std::int32_t> out;
    if (!list) return out;
    for (const Value& v : list->list)
        if (auto n = v.as_number()) out.push_back(saturate_to_int32(*n));
    return out;
}

Value integer_list(const std::vector<std::int32_t>& ids) {
    std::vector<Value> items;
    for (std::int32_t id : ids) items.push_back(Value::of_integer(id));
    return Value::of_list(std::move(items));
}

const ImageResource* animation_resource(const Document& doc) {
    for (const ImageResource& r : doc.resources().items())
        if (is_animation_resource(r)) return &r;
    return nullptr;
}

std::optional<Descriptor> layer_states_of(const Layer& layer) {
    const auto meta = layer.blocks().get<MetadataBlock>(fourcc("shmd"));
    if (!meta) return std::nullopt;
    for (const MetadataBlock::Item& item : meta->items)
        if (item.key == fourcc("mlst")) return descriptor::parse_versioned(item.data);
    return std::nullopt;
}

Disposal disposal_of(const Value* v) {
    if (!v) return Disposal::Automatic;
    if (v->type == descriptor::type::enumerated) {
        if (v->id2.text == "None") return Disposal::DoNotDispose;
        if (v->id2.text == "Disp") return Disposal::Dispose;
        return Disposal::Automatic;
    }
    const double n = v->as_number().value_or(0);
    return n == 1 ? Disposal::DoNotDispose : n == 2 ? Disposal::Dispose : Disposal::Automatic;
}

Value disposal_value(Disposal d) {
    return Value::of_enum("FrDs", d == Disposal::DoNotDispose ? "None" : d == Disposal::Dispose ? "Disp" : "Auto");
}

Descriptor* blend_options(Descriptor& d) {
    Value* v = d.find("blendOptions");
    if (!v || !v->object) v = &d.set(Identifier::string("blendOptions"), Value::of_object(Descriptor{}));
    return v->object.get();
}

// A frame's states by layer id, the first where it holds two of a layer
// (as Frame::state_of finds them): documents with many layers look up
// every layer's state in every frame.
using StatesByLayer = std::unordered_map<std::int32_t, const LayerState*>;
StatesByLayer states_by_layer(const Frame& f) {
    StatesByLayer out;
    out.reserve(f.layer_states.size());
    for (const LayerState& s : f.layer_states) out.emplace(s.layer_id, &s);
    return out;
}
std::vector<StatesByLayer> states_by_layer(const Timeline& t) {
    std::vector<StatesByLayer> out;
    out.reserve(t.frames.size());
    for (const Frame& f : t.frames) out.push_back(states_by_layer(f));
    return out;
}
const LayerState* state_in(const StatesByLayer& states, std::int32_t id) {
    auto it = states.find(id);
    return it == states.end() ? nullptr : it->second;
}

// True when layer `id` has the same states in the same frames in both
// (`ia`, `ib`: their states by layer).
bool same_layer_states(const Timeline& a, const std::vector<StatesByLayer>& ia, const Timeline& b,
                       const std::vector<StatesByLayer>& ib, std::int32_t id) {
    if (a.frames.size() != b.frames.size()) return false;
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        const LayerState* x = state_in(ia[i], id);
        const LayerState* y = state_in(ib[i], id);
        if (a.frames[i].id != b.frames[i].id || !x != !y || (x && !x->same_as(*y))) return false;
    }
    return true;
}

// A state's percentage as the 0..255 of layer records.
std::uint8_t byte(double percent) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(percent, 0.0, 100.0) * 2.55));
}

// Gives state `s` the visibility, opacity, fill opacity and blend mode of
// the layer's record where the two differ, in the record's precision.
void follow_record(const Layer& layer, LayerState& s) {
    if (s.enabled() != layer.visible()) s.set_enabled(layer.visible());
    if (byte(s.opacity()) != layer.opacity()) s.set_opacity(layer.opacity() / 2.55);
    if (byte(s.fill_opacity()) != layer.fill_opacity()) s.set_fill_opacity(layer.fill_opacity() / 2.55);
    if (s.blend_mode() != layer.blend_mode() && descriptor::blend_mode_name_of(layer.blend_mode()))
        s.set_blend_mode(layer.blend_mode());
}

// Gives a layer record the settings of state `s`, where it holds those of
// state `base` now: only what differs between the two changes, so that
// what the states do not say stays as the record has it.
void apply_state(Document& doc, Layer& layer, const LayerState& s, const LayerState& base) {
    const std::int64_t mx = std::int64_t(s.offset_x()) - base.offset_x(), my = std::int64_t(s.offset_y()) - base.offset_y();
    // A move that would carry the layer's or its mask's edges past the
    // coordinates' range is not made.
    const auto in = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    auto within = [&](const Rect& r) {
        return in(r.left + mx) && in(r.right + mx) && in(r.top + my) && in(r.bottom + my);
    };
    const auto& held = layer.mask();
    const bool fits = in(mx) && in(my) && within(layer.bounds()) &&
                      (!held || (within(held->bounds) && within(held->real_bounds)));
    const auto dx = fits ? static_cast<std::int32_t>(mx) : 0, dy = fits ? static_cast<std::int32_t>(my) : 0;
    if (dx || dy) {
        auto move = [&](Rect& r) { r.left += dx, r.right += dx, r.top += dy, r.bottom += dy; };
        Rect b = layer.bounds();
        move(b);
        layer.set_bounds(b);
        if (auto& mask = layer.mask()) {
            move(mask->bounds);
            if (mask->has_real) move(mask->real_bounds);
        }
        // The vector mask (and a live shape's box) moves with the layer.
        const std::int64_t w = doc.width(), h = doc.height();
        move_layer_vector_data(layer, CanvasMove{w, h, w, h, [&](double x, double y) {
                                                     return std::pair{x + dx, y + dy};
                                                 }});
        // So does a smart object's placement, which it is drawn anew from
        // (its filter mask moves with the frame, below).
        move_placement(layer, dx, dy);
    }
    if (s.enabled() != base.enabled()) layer.set_visible(s.enabled());
    if (s.opacity() != base.opacity()) layer.set_opacity(byte(s.opacity()));
    if (s.fill_opacity() != base.fill_opacity())
        layer.blocks().set(ByteValueBlock{fourcc("iOpa"), byte(s.fill_opacity())});
    if (s.blend_mode() != base.blend_mode()) layer.set_blend_mode(s.blend_mode());
    const bool shown = s.effects_visible();
    if (shown != base.effects_visible() || (shown && *s.effects() != *base.effects())) {
        for (const char* key : {"lfx2", "lmfx", "lfxs", "lrFX"}) layer.blocks().remove(fourcc(key));
        if (shown) {
            std::vector<std::uint8_t> data(4, 0);  // object-effects version 0
            const auto body = descriptor::write_versioned(*s.effects());
            data.insert(data.end(), body.begin(), body.end());
            layer.blocks().set_data(fourcc("lfx2"), std::move(data));
        }
    }
}

}  // namespace

// The records of `doc` hold the settings of frame `base` (none: the
// defaults); they take those of `frame`.
void apply_frame(Document& doc, const Frame& frame, const Frame* base) {
    const LayerState defaults;
    // A filter mask is one record however many layers name its placed id.
    // In a frame where those layers lie at one offset it lies at it too;
    // where they do not, no place fits them all, and it lies where it was
    // stored. It moves from its place in `base` to its place in `frame`.
    struct SharedMask {
        std::string placed_id;
        std::int32_t x = 0, y = 0, base_x = 0, base_y = 0;
        bool agreed = true, base_agreed = true;
    };
    std::vector<SharedMask> masks;
    const StatesByLayer base_states = base ? states_by_layer(*base) : StatesByLayer{};
    const StatesByLayer frame_states = states_by_layer(frame);
    for (Layer& layer : doc.layers()) {
        const auto lid = layer.layer_id();
        if (!lid) continue;
        const auto id = static_cast<std::int32_t>(*lid);
        const LayerState* b = state_in(base_states, id);
        const LayerState& was = b ? *b : defaults;
        // A frame without a state of the layer shows it with a state's
        // defaults, which is what a switch away from that frame starts
        // from: the layer goes back to its own place first.
        const LayerState* s = state_in(frame_states, id);
        const LayerState& now = s ? *s : defaults;
        if (s || b) apply_state(doc, layer, now, was);
        std::optional<std::string> placed = move_placement(layer, 0, 0);
        if (!placed) continue;
        auto m = std::find_if(masks.begin(), masks.end(), [&](const SharedMask& k) { return k.placed_id == *placed; });
        if (m == masks.end()) {
            masks.push_back({std::move(*placed), now.offset_x(), now.offset_y(), was.offset_x(), was.offset_y()});
            continue;
        }
        m->agreed = m->agreed && m->x == now.offset_x() && m->y == now.offset_y();
        m->base_agreed = m->base_agreed && m->base_x == was.offset_x() && m->base_y == was.offset_y();
    }
    for (const SharedMask& m : masks) {
        const std::int64_t dx = std::int64_t(m.agreed ? m.x : 0) - (m.base_agreed ? m.base_x : 0),
                           dy = std::int64_t(m.agreed ? m.y : 0) - (m.base_agreed ? m.base_y : 0);
        if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) continue;
        move_filter_mask(doc, m.placed_id, static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
    }
}

// ------------------------------------------------------------- LayerState

bool LayerState::enabled() const {
    return settings.boolean("enab", true);
}
void LayerState::set_enabled(bool v) {
    if (Value* e = settings.find("enab"); e && e->type == descriptor::type::boolean)
        e->boolean = v;
    else
        settings.set("enab", Value::of_bool(v));
}

std::int32_t LayerState::offset_x() const {
    const Descriptor* o = settings.object("Ofst");
    return o ? saturate_to_int32(std::round(o->number("Hrzn", 0))) : 0;
}
std::int32_t LayerState::offset_y() const {
    const Descriptor* o = settings.object("Ofst");
    return o ? saturate_to_int32(std::round(o->number("Vrtc", 0))) : 0;
}
bool LayerState::has_offset() const {
    return settings.object("Ofst") != nullptr;
}
void LayerState::set_offset(std::int32_t x, std::int32_t y) {
    const Value* old = settings.find("Ofst");
    settings.set("Ofst", point(old ? *old : Value{}, x, y, true));
}

double LayerState::reference_x() const {
    const Descriptor* o = settings.object("FXRf");
    return o ? o->number("Hrzn", 0) : 0;
}
double LayerState::reference_y() const {
    const Descriptor* o = settings.object("FXRf");
    return o ? o->number("Vrtc", 0) : 0;
}
void LayerState::set_reference(double x, double y) {
    const Value* old = settings.find("FXRf");
    settings.set("FXRf", point(old ? *old : Value{}, x, y, false));
}

double LayerState::opacity() const {
    const Descriptor* b = settings.object("blendOptions");
    return b ? b->number("Opct", 100) : 100;
}
void LayerState::set_opacity(double v) {
    blend_options(settings)->set("Opct", Value::of_unit_float(kPercent, v));
}

double LayerState::fill_opacity() const {
    const Descriptor* b = settings.object("blendOptions");
    return b ? b->number("fillOpacity", 100) : 100;
}
bool LayerState::has_fill_opacity() const {
    const Descriptor* b = settings.object("blendOptions");
    return b && b->find("fillOpacity");
}
void LayerState::set_fill_opacity(double v) {
    blend_options(settings)->set(Identifier::string("fillOpacity"), Value::of_unit_float(kPercent, v));
}

BlendMode LayerState::blend_mode() const {
    const Descriptor* b = settings.object("blendOptions");
    const Value* m = b ? b->find("Md  ") : nullptr;
    if (m && m->type == descriptor::type::enumerated)
        if (auto mode = descriptor::blend_mode_of_name(m->id2.text)) return *mode;
    return BlendMode::Normal;
}
bool LayerState::has_blend_mode() const {
    const Descriptor* b = settings.object("blendOptions");
    return b && b->find("Md  ");
}
void LayerState::set_blend_mode(BlendMode m) {
    std::optional<Identifier> name = descriptor::blend_mode_name_of(m);
    if (!name) throw ArgumentException("Blend mode " + fourcc_string(static_cast<FourCC>(m)) + " has no frame form.");
    blend_options(settings)->set("Md  ", Value::of_enum("BlnM", *name));
}

const descriptor::Descriptor* LayerState::effects() const {
    return settings.object("Lefx");
}
descriptor::Descriptor& LayerState::effects_for_edit() {
    if (Descriptor* d = settings.object("Lefx")) return *d;
    Descriptor fx;
    fx.set("Scl ", Value::of_unit_float(kPercent, 100));
    fx.set(Identifier::string("masterFXSwitch"), Value::of_bool(true));
    return *settings.set("Lefx", Value::of_object(std::move(fx))).object;
}
bool LayerState::effects_visible() const {
    const Descriptor* fx = effects();
    return fx && fx->boolean("masterFXSwitch", true);
}
void LayerState::set_effects_visible(bool v) {
    if (!v && !effects()) return;
    effects_for_edit().set(Identifier::string("masterFXSwitch"), Value::of_bool(v));
}

bool LayerState::same_as(const LayerState& o) const {
    return layer_id == o.layer_id && without_frame_list(settings) == without_frame_list(o.settings);
}

// ------------------------------------------------------------- Frame

const LayerState* Frame::state_of(std::int32_t layer) const {
    for (const LayerState& s : layer_states)
        if (s.layer_id == layer) return &s;
    return nullptr;
}

bool Frame::same_as(const Frame& o) const {
    if (id != o.id || delay != o.delay || disposal != o.disposal || layer_states.size() != o.layer_states.size())
        return false;
    for (std::size_t i = 0; i < layer_states.size(); ++i)
        if (!layer_states[i].same_as(o.layer_states[i])) return false;
    return true;
}

// ------------------------------------------------------------- Timeline

bool Timeline::same_as(const Timeline& o) const {
    if (af_st != o.af_st || fs_id != o.fs_id || active_frame != o.active_frame || loop_count != o.loop_count ||
        frames.size() != o.frames.size())
        return false;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (!frames[i].same_as(o.frames[i])) return false;
    return true;
}

void Timeline::switch_active_frame(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size())
        throw ArgumentOutOfRangeException("The frame index " + std::to_string(index) + " is outside 0.." +
                                          std::to_string(static_cast<std::int64_t>(frames.size()) - 1) + ".");
    active_frame = index;
}

// The layer records hold the active frame's settings: a record edited
// since the states were stored is what that frame shows, so its state
// follows the record (Photoshop stores it so when it saves).
Timeline Timeline::read(const Document& doc) {
    Timeline t = read_as_stored(doc);
    t.follow_records(doc);
    return t;
}

void Timeline::follow_records(const Document& doc) {
    if (active_frame < 0 || static_cast<std::size_t>(active_frame) >= frames.size()) return;
    std::vector<LayerState>& states = frames[active_frame].layer_states;
    if (states.empty()) return;
    // A state follows the first layer of its id.
    std::unordered_map<std::uint32_t, const Layer*> by_id;
    by_id.reserve(doc.layers().size());
    for (const Layer& layer : doc.layers())
        if (const auto id = layer.layer_id()) by_id.emplace(*id, &layer);
    for (LayerState& s : states)
        if (auto it = by_id.find(static_cast<std::uint32_t>(s.layer_id)); it != by_id.end())
            follow_record(*it->second, s);
}

void store_followed_states(Document& doc) {
    if (!animation_resource(doc)) return;
    try {
        Timeline::read(doc).write(doc);
    } catch (const FormatException&) {
        // Animation data that does not read is saved as it came.
    } catch (const ArgumentException&) {
        // So is one that names layers or frames twice or not at all.
    }
}

Timeline Timeline::read_as_stored(const Document& doc) {
    Timeline t;
    const ImageResource* res = animation_resource(doc);
    if (!res) return t;
    auto parsed = AnimationResource::parse(res->data);
    AnimationResource::Block* block = parsed ? parsed->find(fourcc("AnDs")) : nullptr;
    if (!block) return t;
    t.stored_ = descriptor::parse_versioned(block->data);
    const Descriptor& d = t.stored_;
    t.af_st = saturate_to_int32(d.number("AFSt", 0));

    std::vector<Frame> pool;
    if (const Value* list = d.find("FrIn"))
        for (const Value& v : list->list) {
            if (!v.object) continue;
            Frame f;
            f.info = *v.object;
            f.id = saturate_to_int32(f.info.number("FrID", 0));
            f.delay = saturate_to_int32(f.info.number("FrDl", 0));
            f.disposal = disposal_of(f.info.find("FrDs"));
            pool.push_back(std::move(f));
        }
    std::vector<std::int32_t> order;
    if (const Value* sets = d.find("FSts"); sets && !sets->list.empty() && sets->list[0].object) {
        const Descriptor& set = *sets->list[0].object;
        t.fs_id = saturate_to_int32(set.number("FsID", 0));
        t.active_frame = saturate_to_int32(set.number("AFrm", 0));
        // A count that is not a number reads as the default, 0 (forever).
        t.loop_count = static_cast<std::uint16_t>(std::clamp(saturate_to_int32(set.number("LCnt", 0)), 0, 65535));
        order = integers(set.find("FsFr"));
    }
    // The set's order when it names every frame once, else the stored one.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> pool_by_id;
    for (std::size_t i = 0; i < pool.size(); ++i) pool_by_id[pool[i].id].push_back(i);
    bool ordered = order.size() == pool.size();
    for (std::int32_t id : order) ordered = ordered && pool_by_id.count(id) && pool_by_id[id].size() == 1;
    if (ordered)
        for (std::int32_t id : order) t.frames.push_back(pool[pool_by_id[id].front()]);
    else
        t.frames = std::move(pool);

    // The frames of each id, and the layers each frame has a state of.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> frames_by_id;
    for (std::size_t i = 0; i < t.frames.size(); ++i) frames_by_id[t.frames[i].id].push_back(i);
    std::vector<std::unordered_set<std::int32_t>> has_state(t.frames.size());

    for (const Layer& layer : doc.layers()) {
        const auto states = layer_states_of(layer);
        if (!states) continue;
        // The states are the layer's own, whatever layer their id names
        // (a layer brought from another document, or given another id,
        // keeps the one it had there).
        const auto own = layer.layer_id();
        const auto layer_id = own ? static_cast<std::int32_t>(*own) : saturate_to_int32(states->number("LaID", 0));
        const Value* list = states->find("LaSt");
        if (!list) continue;
        for (const Value& v : list->list) {
            if (!v.object) continue;
            for (std::int32_t frame_id : integers(v.object->find("FrLs"))) {
                auto at = frames_by_id.find(frame_id);
                if (at == frames_by_id.end()) continue;
                for (std::size_t i : at->second)
                    if (has_state[i].insert(layer_id).second) t.frames[i].layer_states.push_back({layer_id, *v.object});
            }
        }
    }
    return t;
}

void move_state_offsets(Document& doc, const std::function<std::pair<double, double>(double, double)>& map) {
    const auto [ox, oy] = map(0, 0);
    for (Layer& layer : doc.layers()) {
        auto meta = layer.blocks().get<MetadataBlock>(fourcc("shmd"));
        if (!meta) continue;
        auto item = std::find_if(meta->items.begin(), meta->items.end(),
                                 [](const MetadataBlock::Item& i) { return i.key == fourcc("mlst"); });
        if (item == meta->items.end()) continue;
        Descriptor m;
        try {
            m = descriptor::parse_versioned(item->data);
        } catch (const Exception&) {
            continue;
        }
        Value* list = m.find("LaSt");
        if (!list) continue;
        bool moved = false;
        for (Value& v : list->list) {
            if (!v.object) continue;
            Value* at = v.object->find("Ofst");
            if (!at || !at->object) continue;
            const double dx = at->object->number("Hrzn", 0), dy = at->object->number("Vrtc", 0);
            if (dx == 0 && dy == 0) continue;
            const auto [x, y] = map(dx, dy);
            *at = point(*at, std::round(x - ox), std::round(y - oy), true);
            moved = true;
        }
        if (!moved) continue;
        item->data = descriptor::write_versioned(m);
        item->data.resize((item->data.size() + 3) / 4 * 4, 0);  // items are padded to 4
        layer.blocks().set(*meta);
    }
}

namespace {

// Whether the states layer `layer` holds name it by another id.
bool names_another_layer(const Layer& layer, const std::optional<Descriptor>& states) {
    const auto id = layer.layer_id();
    return id && states && states->number("LaID", static_cast<std::int32_t>(*id)) != static_cast<std::int32_t>(*id);
}

}  // namespace

void Timeline::write(Document& doc) const {
    const Timeline stored = read_as_stored(doc);
    Timeline shown = stored;
    shown.follow_records(doc);
    if (same_as(stored) && std::none_of(doc.layers().begin(), doc.layers().end(),
                                        [](const Layer& l) { return names_another_layer(l, layer_states_of(l)); }))
        return;
    if (!frames.empty() && (active_frame < 0 || static_cast<std::size_t>(active_frame) >= frames.size()))
        throw ArgumentOutOfRangeException("The active frame " + std::to_string(active_frame) + " is not a frame.");

    // Frames are told apart by their ids (the layers' states list them).
    std::set<std::int32_t> frame_ids;
    for (const Frame& f : frames)
        if (!frame_ids.insert(f.id).second)
            throw ArgumentException("Two frames have the id " + std::to_string(f.id) + "; each frame needs its own.");

    // The layers the states name must be there before anything changes,
    // each with one state in a frame (a frame stores one per layer).
    std::set<std::int32_t> named;
    for (const Frame& f : frames) {
        std::set<std::int32_t> in_frame;
        for (const LayerState& s : f.layer_states) {
            if (!in_frame.insert(s.layer_id).second)
                throw ArgumentException("Frame " + std::to_string(f.id) + " has two states of layer id " +
                                        std::to_string(s.layer_id) + "; a frame holds one state of each layer.");
            named.insert(s.layer_id);
        }
    }
    std::unordered_set<std::uint32_t> layer_ids;
    layer_ids.reserve(doc.layers().size());
    for (const Layer& l : doc.layers())
        if (const auto id = l.layer_id()) layer_ids.insert(*id);
    for (std::int32_t id : named)
        if (!layer_ids.count(static_cast<std::uint32_t>(id)))
            throw ArgumentException("A frame's layer state names layer id " + std::to_string(id) +
                                    ", which the document does not have.");

    // The resource.
    Descriptor d = stored_;
    if (d.items.empty()) {
        d.set("AFSt", Value::of_integer(0));
        d.set("FrIn", Value::of_list({}));
        d.set("FSts", Value::of_list({}));
    }
    d.set("AFSt", Value::of_integer(af_st));
    std::vector<Value> pool;
    std::vector<std::int32_t> ids;
    // Photoshop stores no delay for a frame shown for no time; one that a
    // document stores as 0 keeps it.
    std::unordered_map<std::int32_t, const Frame*> stored_by_id;
    for (const Frame& f : stored.frames) stored_by_id.emplace(f.id, &f);
    const auto stores_no_time = [&](std::int32_t id) {
        auto it = stored_by_id.find(id);
        const Value* v = it == stored_by_id.end() ? nullptr : it->second->info.find("FrDl");
        return v && v->as_number() == 0.0;
    };
    for (const Frame& f : frames) {
        Descriptor info = f.info;
        info.set("FrID", Value::of_integer(f.id));
        if (f.delay != 0 || (info.find("FrDl") && stores_no_time(f.id)))
            info.set("FrDl", Value::of_integer(f.delay));
        else
            info.remove("FrDl");
        if (f.disposal != Disposal::Automatic || info.find("FrDs")) info.set("FrDs", disposal_value(f.disposal));
        pool.push_back(Value::of_object(std::move(info)));
        ids.push_back(f.id);
    }
    d.set("FrIn", Value::of_list(std::move(pool)));
    Value* sets = d.find("FSts");
    if (!sets || sets->type != descriptor::type::list) sets = &d.set("FSts", Value::of_list({}));
    if (sets->list.empty() || !sets->list[0].object) sets->list.insert(sets->list.begin(), Value::of_object({}));
    Descriptor& set = *sets->list[0].object;
    set.set("FsID", Value::of_integer(fs_id));
    set.set("AFrm", Value::of_integer(active_frame));
    set.set("FsFr", integer_list(ids));
    set.set("LCnt", Value::of_integer(loop_count));

    const ImageResource* old = animation_resource(doc);
    std::vector<std::uint8_t> bytes = with_animation_descriptor(old ? old->data : std::vector<std::uint8_t>{}, d);
    doc.resources().set_data(old ? old->id : resource_id::first_plugin, std::move(bytes));

    // The layers' states: one entry per distinct setting, with the frames
    // that show it, in the order of their first frame.
    const std::vector<StatesByLayer> stored_states = states_by_layer(stored), states = states_by_layer(*this);
    for (Layer& layer : doc.layers()) {
        const auto lid = layer.layer_id();
        auto held = layer_states_of(layer);
        const bool has_states = held.has_value();
        if (!lid) continue;
        const auto id = static_cast<std::int32_t>(*lid);
        if (!named.count(id) && !has_states) continue;
        if (has_states && same_layer_states(stored, stored_states, *this, states, id) &&
            !names_another_layer(layer, held))
            continue;  // kept as stored
        struct Entry {
            Descriptor settings;
            std::vector<std::int32_t> frames;
        };
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            const LayerState* s = state_in(states[i], id);
            if (!s) continue;
            auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
                return without_frame_list(e.settings) == without_frame_list(s->settings);
            });
            if (it == entries.end()) it = entries.insert(entries.end(), Entry{s->settings, {}});
            it->frames.push_back(f.id);
        }
        auto meta = layer.blocks().get<MetadataBlock>(fourcc("shmd")).value_or(MetadataBlock{});
        auto item = std::find_if(meta.items.begin(), meta.items.end(),
                                 [](const MetadataBlock::Item& i) { return i.key == fourcc("mlst"); });
        if (entries.empty()) {
            if (item == meta.items.end()) continue;
            meta.items.erase(item);
        } else {
            Descriptor m = held.value_or(Descriptor{});
            m.set("LaID", Value::of_integer(id));
            std::vector<Value> list;
            for (Entry& e : entries) {
                e.settings.set("FrLs", integer_list(e.frames));
                list.push_back(Value::of_object(std::move(e.settings)));
            }
            m.set("LaSt", Value::of_list(std::move(list)));
            if (item == meta.items.end()) {
                MetadataBlock::Item fresh;
                fresh.key = fourcc("mlst");
                item = meta.items.insert(meta.items.end(), fresh);
            }
            item->data = descriptor::write_versioned(m);
            item->data.resize((item->data.size() + 3) / 4 * 4, 0);  // items are padded to 4
        }
        layer.blocks().set(meta);
    }

    // The records show the active frame: they take its settings where it
    // is another frame now, or its states changed. What they hold now is
    // the stored active frame as the records have it.
    if (!frames.empty()) {
        const Frame* old =
            shown.active_frame >= 0 && static_cast<std::size_t>(shown.active_frame) < shown.frames.size()
                ? &shown.frames[shown.active_frame]
                : nullptr;
        const Frame& now = frames[active_frame];
        if (!old || !old->same_as(now)) apply_frame(doc, now, old);
    }
}

Document Timeline::frame_document(const Document& doc, std::size_t index) const {
    if (index >= frames.size())
        throw ArgumentOutOfRangeException("The frame index " + std::to_string(index) + " is outside the " +
                                          std::to_string(frames.size()) + " frames.");
    Document copy = doc;
    const Frame* active =
        active_frame >= 0 && static_cast<std::size_t>(active_frame) < frames.size() ? &frames[active_frame] : nullptr;
    apply_frame(copy, frames[index], active);
    return copy;
}

bool is_animation_resource(const ImageResource& resource) {
    return resource.id >= resource_id::first_plugin && resource.id <= resource_id::last_plugin &&
           resource.data.size() >= 4 && be32(resource.data.data()) == fourcc("mani");
}

std::optional<Descriptor> animation_descriptor(const std::vector<std::uint8_t>& resource) {
    std::optional<AnimationResource> parsed = AnimationResource::parse(resource);
    AnimationResource::Block* block = parsed ? parsed->find(fourcc("AnDs")) : nullptr;
    if (!block) return std::nullopt;
    return descriptor::parse_versioned(block->data);
}

std::vector<std::uint8_t> with_animation_descriptor(const std::vector<std::uint8_t>& resource, const Descriptor& d) {
    std::optional<AnimationResource> parsed = AnimationResource::parse(resource);
    if (!parsed) parsed = AnimationResource{};
    // Photoshop pads a block's data to a multiple of 4 bytes, the length
    // counting the padding; a block that holds the descriptor already, as
    // it was stored, keeps its bytes.
    std::vector<std::uint8_t> data = descriptor::write_versioned(d);
    AnimationResource::Block* b = parsed->find(fourcc("AnDs"));
    if (b && b->data.size() >= data.size() && std::equal(data.begin(), data.end(), b->data.begin()) &&
        std::all_of(b->data.begin() + static_cast<std::ptrdiff_t>(data.size()), b->data.end(),
                    [](std::uint8_t v) { return v == 0; }))
        return parsed->encode();
    data.resize((data.size() + 3) / 4 * 4, 0);
    if (b)
        b->data = std::move(data);
    else
        parsed->blocks.insert(parsed->blocks.begin(), {fourcc("8BIM"), fourcc("AnDs"), std::move(data)});
    return parsed->encode();
}

}  // namespace animation

}  // namespace vemora::engine::psd
