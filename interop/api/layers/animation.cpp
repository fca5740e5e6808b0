/*
 * Gives the animation timeline stored in a PSD document as objects that callers read and edit:
 * timelines, frames, layer states and their effects. The objects of one document share a
 * TimelineState, which holds the frames and remembers marks of the document parts it was read
 * from. Before a property is read, refresh compares those marks and, on a difference, rereads the
 * document and merges the result into the existing objects. In the other direction, store writes
 * the whole timeline back and merges again. Saving composites the frames into an animated GIF, or
 * the active frame into another format.
 */
#include "api/effects/descriptor_site.hpp"
#include "api/layers/layer_effects.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/frame_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/layer_state_effects_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/layer_state_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/timeline_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/stream.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

namespace vemora::interop::api::fileformats::psd::layers::animation {

namespace eanim = engine::psd::animation;
using BlendMode = ::vemora::interop::api::fileformats::core::blending::BlendMode;

namespace {

// The states handed out, by document: the objects of one document share
// one state, which lives as long as the document (the frames and layer
// states only name their state, so that they need not keep it alive).
struct Entry {
    // Weak, so that the map does not keep a document alive. An entry whose document has gone stays
    // until the next call of TimelineState::of sweeps it out.
    std::weak_ptr<engine::psd::Document> document;
    std::shared_ptr<TimelineState> state;
};
std::mutex states_lock;
std::map<const engine::psd::Document*, Entry> states_by_document;

}  // namespace

// ------------------------------------------------------------- the state

std::shared_ptr<TimelineState> TimelineState::of(const std::shared_ptr<engine::psd::Document>& document) {
    std::shared_ptr<TimelineState> state;
    {
        std::lock_guard lock(states_lock);
        // The sweep has to come before the lookup: the key is a bare address, and a new document
        // may be allocated where a destroyed one stood. Without the sweep it would be handed the
        // old document's state.
        std::erase_if(states_by_document, [](const auto& e) { return e.second.document.expired(); });
        // Adds an empty entry for a document not seen before; its null state pointer is what tells
        // the next step to fill it in.
        Entry& entry = states_by_document[document.get()];
        if (!entry.state) {
            entry.document = document;
            entry.state = std::make_shared<TimelineState>();
            entry.state->document = document;
        }
        state = entry.state;
    }
    // Runs after the lock is released, so states_lock covers the map and not the reading of a
    // document.
    state->refresh();
    return state;
}

// A frame or layer state outside a timeline has an empty owner; nothing is reread then, and the
// object's own data stands.
void refresh(const std::weak_ptr<TimelineState>& owner) {
    if (auto state = owner.lock()) state->refresh();
}

namespace {

// The order is tied to mark_of: entry i is stored through held[i] and sets bit i of present. A
// block added here needs its target added there.
constexpr engine::psd::FourCC kMarkedBlocks[] = {engine::psd::fourcc("lyid"), engine::psd::fourcc("shmd"),
                                                 engine::psd::fourcc("iOpa")};

// Returns the first matching resource, or null when there is none. The pointer refers into the
// document's own list, so callers use it at once and do not keep it.
const engine::psd::ImageResource* animation_resource_of(const engine::psd::Document& doc) {
    for (const engine::psd::ImageResource& r : doc.resources().items())
        if (eanim::is_animation_resource(r)) return &r;
    return nullptr;
}

}  // namespace

// The present bits tell a missing block from an empty one: a layer with lyid and iOpa but no shmd
// gets 1 + 4 = 5.
TimelineState::Marks::Layer TimelineState::mark_of(const engine::psd::Layer& l) {
    Marks::Layer m;
    m.stamp = l.blocks().stamp();
    Marks::Layer::Bytes* held[] = {&m.id, &m.meta, &m.fill};
    for (std::size_t i = 0; i < std::size(kMarkedBlocks); ++i)
        if (const engine::psd::TaggedBlock* b = l.blocks().find(kMarkedBlocks[i])) {
            m.present |= static_cast<std::uint8_t>(1u << i);
            *held[i] = b->data.held();
        }
    m.visible = l.visible();
    m.opacity = l.opacity();
    m.blend = l.blend_mode();
    return m;
}

// Layers are marked in document order, because matches compares them by position; a reordering of
// differing layers therefore counts as a change.
TimelineState::Marks TimelineState::marks_of(const engine::psd::Document& doc) {
    Marks m;
    if (const engine::psd::ImageResource* r = animation_resource_of(doc)) {
        m.has_resource = true;
        m.resource = r->data;
    }
    m.layers.reserve(doc.layers().size());
    for (const engine::psd::Layer& l : doc.layers()) m.layers.push_back(mark_of(l));
    return m;
}

// Goes from cheap tests to costly ones, and compares block contents just for layers whose stamp
// moved. It is not const because it may renew stamps in marks_.
bool TimelineState::matches(const engine::psd::Document& doc) {
    const engine::psd::ImageResource* r = animation_resource_of(doc);
    if (marks_.has_resource != (r != nullptr) || (r && r->data != marks_.resource)) return false;
    if (marks_.layers.size() != doc.layers().size()) return false;
    std::size_t i = 0;
    for (const engine::psd::Layer& l : doc.layers()) {
        Marks::Layer& m = marks_.layers[i++];
        if (l.visible() != m.visible || l.opacity() != m.opacity || l.blend_mode() != m.blend) return false;
        // An unchanged stamp is taken to mean unchanged blocks. Visibility, opacity and blend mode
        // are compared separately, before this shortcut can skip the layer.
        if (l.blocks().stamp() == m.stamp) continue;
        Marks::Layer now = mark_of(l);
        if (!now.same_as(m)) return false;
        // The blocks were touched but the marked ones are still the same, so the new stamp is
        // adopted; otherwise each later call would build and compare this mark again.
        m.stamp = now.stamp;
    }
    return true;
}

void TimelineState::synced_with(const engine::psd::Document& doc) {
    marks_ = marks_of(doc);
    marked_ = true;
}

void TimelineState::refresh() {
    const std::shared_ptr<engine::psd::Document> doc = document.lock();
    // With the document gone, the objects keep the values they last held.
    if (!doc || (marked_ && matches(*doc))) return;
    const eanim::Timeline now = eanim::Timeline::read(*doc);
    // Marks can differ while the timeline reads the same. The objects are then left alone and just
    // the marks are renewed, which spares the next call this reading.
    if (!marked_ || !current().same_as(now)) merge(now);
    synced_with(*doc);
}

// Takes over a freshly read timeline while reusing the objects already handed out, so that a
// caller's Frame or LayerState goes on standing for the same item. Frames are paired by id and
// layer states by layer id; what finds no partner is created or released.
void TimelineState::merge(const eanim::Timeline& t) {
    const std::vector<std::shared_ptr<Frame>> before = std::move(frames);
    std::vector<bool> kept(before.size(), false);
    timeline = t;
    // The frames live in the frames member as objects, and timeline holds the remaining fields
    // only. current() puts the two together again, so frames left here would be a second, stale
    // copy.
    timeline.frames.clear();
    frames.clear();
    for (const eanim::Frame& f : t.frames) {
        std::shared_ptr<Frame> frame;
        // Takes the first held frame with this id that is not yet taken, so frames with the same
        // id are paired one to one in their order.
        for (std::size_t i = 0; i < before.size() && !frame; ++i)
            if (!kept[i] && before[i]->data.id == f.id) {
                kept[i] = true;
                frame = before[i];
            }
        if (!frame) frame = std::make_shared<Frame>();
        frame->data = f;
        frame->data.layer_states.clear();
        std::vector<std::shared_ptr<LayerState>> states = std::move(frame->states);
        frame->states.clear();
        // The states held, by layer, each taken once in the order held.
        std::unordered_map<std::int32_t, std::vector<std::size_t>> held;
        // Filled from the back so that pop_back yields the earliest state first. With layer ids 7,
        // 9, 7 the list for 7 becomes 2, 0, and index 0 is taken before index 2.
        for (std::size_t i = states.size(); i-- > 0;)
            if (states[i]) held[states[i]->data.layer_id].push_back(i);
        for (const eanim::LayerState& s : f.layer_states) {
            std::shared_ptr<LayerState> state;
            if (auto same = held.find(s.layer_id); same != held.end() && !same->second.empty()) {
                // Leaves null in the old slot, so that the loop over the leftovers below meets
                // just the states nobody claimed.
                state = std::exchange(states[same->second.back()], nullptr);
                same->second.pop_back();
            } else {
                state = std::make_shared<LayerState>();
            }
            state->data = s;
            frame->states.push_back(std::move(state));
        }
        // A state the document no longer holds (its layer went) is the
        // caller's own from now on.
        for (const auto& s : states)
            if (s && s->owner.lock().get() == this) s->owner.reset();
        frames.push_back(std::move(frame));
    }
    // A frame that found no partner is released together with its layer states. The owner test
    // leaves alone a frame that has meanwhile passed to another timeline.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!kept[i] && before[i]->owner.lock().get() == this) before[i]->attach({});
    // Done last, when each frame has its final states, so that new ones receive the owner too.
    // weak_from_this yields a usable pointer only if a shared_ptr holds this state.
    for (const auto& f : frames) f->attach(weak_from_this());
}

// Rebuilds the complete engine timeline from the loose fields and the frame objects, in the order
// of frames.
eanim::Timeline TimelineState::current() const {
    eanim::Timeline t = timeline;
    t.frames.clear();
    for (const auto& f : frames) t.frames.push_back(f->engine_frame());
    return t;
}

// Writes the complete timeline, not single fields. A state without a living document does nothing
// here, so its objects simply keep their edits.
void TimelineState::store() {
    const std::shared_ptr<engine::psd::Document> doc = document.lock();
    if (!doc) return;
    current().write(*doc);
    // Clearing the flag makes refresh read and merge without comparing, so the objects end up with
    // what the document gives back after the write, and the marks are renewed.
    marked_ = false;
    refresh();
}

// Relies on data.layer_states being empty, as merge leaves it; entries there would come out ahead
// of the states and be written twice.
eanim::Frame FrameModel::engine_frame() const {
    eanim::Frame f = data;
    for (const auto& s : states) f.layer_states.push_back(s->data);
    return f;
}

// A frame and its layer states must name the same owner, since each refreshes through its own
// pointer. An empty pointer detaches them all.
void FrameModel::attach(const std::weak_ptr<TimelineState>& state) {
    owner = state;
    for (const auto& s : states) s->owner = state;
    attach_to_call(*this);
}

// ------------------------------------------------------------- Timeline

std::shared_ptr<Timeline> Timeline::ctor_000_Timeline() {
    // This state has no document: refresh and store return early, properties work on the values
    // held, and both Save calls are refused.
    auto t = std::make_shared<Timeline>();
    t->state = std::make_shared<TimelineState>();
    return t;
}

namespace {

// What a timeline save writes, settled before any output is opened: a
// refused save touches nothing.
struct TimelineSave {
    std::shared_ptr<engine::psd::Document> doc;
    eanim::Timeline timeline;
    engine::image::SaveOptions options;
};

// Returns a TimelineSave that owns the document, so the document stays alive while it is being
// written even if the caller lets go of it.
TimelineSave prepare_save(TimelineState& state,
                          const std::shared_ptr<::vemora::interop::api::ImageOptionsBase>& options) {
    if (!options) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'options')");
    engine::image::SaveOptions o = options->live_save_options();
    std::shared_ptr<engine::psd::Document> doc = state.document.lock();
    if (!doc) throw engine::InvalidOperationException("The timeline belongs to no document.");
    // Picks up edits made to the document directly, before the frames are copied and counted.
    state.refresh();
    eanim::Timeline t = state.current();
    if (t.frames.empty()) throw engine::InvalidOperationException("The timeline has no frames to save.");
    return {std::move(doc), std::move(t), std::move(o)};
}

// The frames composited by the engine and written as an animated GIF, or
// the active frame written in the options' format.
void write_timeline(const TimelineSave& save, engine::Stream& out) {
    const engine::psd::Document* doc = save.doc.get();
    const eanim::Timeline& t = save.timeline;
    const engine::image::SaveOptions& o = save.options;
    if (auto* gif = std::get_if<engine::formats::GifOptions>(&o)) {
        std::vector<engine::formats::GifFrame> frames;
        for (std::size_t i = 0; i < t.frames.size(); ++i) {
            engine::formats::GifFrame f{engine::composite::render_frame(t, *doc, i), t.frames[i].delay, 0};
            bool transparent = false;
            // The fourth byte of each pixel is its alpha. Both loops stop at the first pixel below
            // 128: alpha 127 counts as transparent here, alpha 128 does not.
            for (int y = 0; y < f.image.height() && !transparent; ++y)
                for (int x = 0; x < f.image.width() && !transparent; ++x) transparent = f.image.row(y)[x * 4 + 3] < 128;
            // Every frame covers the whole screen: automatic disposal keeps
            // a frame only where the next one leaves nothing transparent.
            switch (t.frames[i].disposal) {
                case eanim::Disposal::DoNotDispose:
                    f.disposal = 1;
                    break;
                case eanim::Disposal::Dispose:
                    f.disposal = 2;
                    break;
                // The only case that uses the scan: 2 when this frame has a transparent pixel,
                // else 1. The other two ignore the pixels.
                case eanim::Disposal::Automatic:
                    f.disposal = transparent ? 2 : 1;
                    break;
            }
            frames.push_back(std::move(f));
        }
        engine::formats::encode_animation(frames, out, *gif, t.loop_count);
        return;
    }
    // The stored index may lie outside the frames, so it is clamped: with 3 frames, 5 becomes 2
    // and -1 becomes 0. prepare_save has refused an empty timeline, which keeps the upper bound
    // from falling below 0.
    const std::size_t active = static_cast<std::size_t>(
        std::clamp<std::int32_t>(t.active_frame, 0, static_cast<std::int32_t>(t.frames.size()) - 1));
    engine::image::RasterImage(engine::composite::render_frame(t, *doc, active)).save(out, o);
}

}  // namespace

void Timeline::call_000_Save(const String& file_path,
                             const std::shared_ptr<::vemora::interop::api::ImageOptionsBase>& options) {
    if (!file_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'filePath')");
    if (!options) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'options')");
    // Has to come before the writer is made, so that a missing document, an empty timeline or bad
    // options are reported with no file opened.
    const TimelineSave save = prepare_save(*state, options);
    engine::AtomicFileWriter writer(*file_path);
    write_timeline(save, writer.stream());
    // Reached only when write_timeline returned normally; an exception there leaves the writer
    // uncommitted.
    writer.commit();
}

// Writes straight into the caller's stream, with no commit step. prepare_save finishes first, so
// its refusals come before the first byte.
void Timeline::call_001_Save(const StreamRef& output_stream,
                             const std::shared_ptr<::vemora::interop::api::ImageOptionsBase>& options) {
    if (!output_stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'outputStream')");
    write_timeline(prepare_save(*state, options), *output_stream);
}

void Timeline::call_000_SwitchActiveFrame(int32_t index) {
    state->refresh();
    eanim::Timeline& t = state->timeline;
    // The range check needs a full copy from current(), because the shared timeline keeps its own
    // frame list empty. An index out of range throws on the copy, and the shared state stays as it
    // was.
    eanim::Timeline check = state->current();
    check.switch_active_frame(index);  // range-checked against the frames
    assign(state, t.active_frame, index);
}

int32_t Timeline::get_AFSt() {
    state->refresh();
    return state->timeline.af_st;
}
void Timeline::set_AFSt(int32_t v) {
    assign(state, state->timeline.af_st, v);
}
int32_t Timeline::get_FsID() {
    state->refresh();
    return state->timeline.fs_id;
}
void Timeline::set_FsID(int32_t v) {
    assign(state, state->timeline.fs_id, v);
}
// The index has no plain setter: SwitchActiveFrame changes it after a range check, and set_Frames
// clamps it.
int32_t Timeline::get_ActiveFrameIndex() {
    state->refresh();
    return state->timeline.active_frame;
}
uint16_t Timeline::get_LoopesCount() {
    state->refresh();
    return state->timeline.loop_count;
}
void Timeline::set_LoopesCount(uint16_t v) {
    assign(state, state->timeline.loop_count, v);
}

// Each call wraps the frames in a new Array, but the elements are the shared Frame objects, so
// editing an element edits the timeline.
std::shared_ptr<Array<std::shared_ptr<Frame>>> Timeline::get_Frames() {
    state->refresh();
    return std::make_shared<Array<std::shared_ptr<Frame>>>(state->frames);
}

// The frames given become the timeline's, in their order; the active frame
// stays where it was when the new frames reach that far, else it becomes
// the last one.
void Timeline::set_Frames(const std::shared_ptr<Array<std::shared_ptr<Frame>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    for (const auto& f : v->items)
        if (!f) throw engine::ArgumentNullException("A frame is null. (Parameter 'value')");
    // Comes before the snapshots, so that undoing returns to the document's present frames and not
    // to an outdated list.
    state->refresh();
    const auto before = state->frames;
    const std::int32_t active_before = state->timeline.active_frame;
    // The frames may come from another timeline or from none. Their owners are noted before attach
    // overwrites them.
    std::vector<std::weak_ptr<TimelineState>> owners;
    for (const auto& f : v->items) owners.push_back(f->owner);
    edit(
        state,
        [&] {
            state->frames = v->items;
            for (const auto& f : state->frames) f->attach(state);
            // With the active index at 4, two new frames give 1. An empty array gives max(-1, 0) =
            // 0, which keeps the bounds valid for std::clamp.
            const auto n = static_cast<std::int32_t>(state->frames.size());
            state->timeline.active_frame = std::clamp(state->timeline.active_frame, 0, std::max(n - 1, 0));
        },
        [&] {
            state->frames = before;
            state->timeline.active_frame = active_before;
            // The noted owners go back first and the old frames are attached after that, so a
            // frame that is in both lists ends with this timeline as its owner.
            for (std::size_t i = 0; i < v->items.size(); ++i) v->items[i]->attach(owners[i]);
            for (const auto& f : before) f->attach(state);
        });
}

// ------------------------------------------------------------- Frame

std::shared_ptr<Frame> Frame::ctor_000_Frame() {
    return std::make_shared<Frame>();
}

int32_t Frame::get_Id() {
    refresh(owner);
    return data.id;
}
// merge recognises a frame by this id, so it also decides which object is kept when the document
// is next read.
void Frame::set_Id(int32_t v) {
    assign(owner, data.id, v);
}
int32_t Frame::get_Delay() {
    refresh(owner);
    return data.delay;
}
void Frame::set_Delay(int32_t v) {
    // Refused before assign is called, so the old delay stays. Zero is allowed.
    if (v < 0) throw engine::ArgumentOutOfRangeException("A frame's delay must not be negative.");
    assign(owner, data.delay, v);
}
std::shared_ptr<Array<std::shared_ptr<LayerState>>> Frame::get_LayerStates() {
    refresh(owner);
    return std::make_shared<Array<std::shared_ptr<LayerState>>>(states);
}
// Works like set_Frames on a smaller scale: null checks first, then a refresh, then a change
// paired with the step that undoes it.
void Frame::set_LayerStates(const std::shared_ptr<Array<std::shared_ptr<LayerState>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    for (const auto& s : v->items)
        if (!s) throw engine::ArgumentNullException("A layer state is null. (Parameter 'value')");
    refresh(owner);
    const auto before = states;
    std::vector<std::weak_ptr<TimelineState>> owners;
    for (const auto& s : v->items) owners.push_back(s->owner);
    edit(
        owner,
        [&] {
            states = v->items;
            // Passes the frame's owner on to the new states; for a frame outside a timeline that
            // is an empty pointer.
            attach(owner);
        },
        [&] {
            states = before;
            for (std::size_t i = 0; i < v->items.size(); ++i) v->items[i]->owner = owners[i];
            // Attaching last gives states that are in both lists this frame's owner again, after
            // the loop has put the noted ones back.
            attach(owner);
        });
}
FrameDisposalMethod Frame::get_DisposalMethod() {
    refresh(owner);
    // Converted by number, here and in the setter, so both enums have to keep the same values.
    return static_cast<FrameDisposalMethod>(data.disposal);
}
void Frame::set_DisposalMethod(FrameDisposalMethod v) {
    const auto n = static_cast<std::int32_t>(v);
    // An enum can carry a number it does not name, so the range is tested before the cast to the
    // engine's type.
    if (n < 0 || n > 2)
        throw engine::ArgumentOutOfRangeException("A frame's disposal method is 0, 1 or 2 (got " + std::to_string(n) +
                                                  ").");
    assign(owner, data.disposal, static_cast<eanim::Disposal>(n));
}

// ------------------------------------------------------------- LayerState

std::shared_ptr<LayerState> LayerState::ctor_000_LayerState() {
    return std::make_shared<LayerState>();
}

int32_t LayerState::get_Id() {
    refresh(owner);
    return data.layer_id;
}
// Like the other setters of this class, hands change a function that edits the engine's layer
// state. merge pairs states by this id.
void LayerState::set_Id(int32_t v) {
    change([&](eanim::LayerState& s) { s.layer_id = v; });
}
bool LayerState::get_Enabled() {
    refresh(owner);
    return data.enabled();
}
void LayerState::set_Enabled(bool v) {
    change([&](eanim::LayerState& s) { s.set_enabled(v); });
}
BlendMode LayerState::get_BlendMode() {
    refresh(owner);
    return static_cast<BlendMode>(data.blend_mode());
}
void LayerState::set_BlendMode(BlendMode v) {
    // The cast goes by number with no range check here, and get_BlendMode casts back the same way.
    change([&](eanim::LayerState& s) { s.set_blend_mode(static_cast<engine::psd::BlendMode>(v)); });
}
::vemora::interop::api::Point LayerState::get_PositionOffset() {
    refresh(owner);
    return ::vemora::interop::api::Point(engine::drawing::Point(data.offset_x(), data.offset_y()));
}
void LayerState::set_PositionOffset(const ::vemora::interop::api::Point& v) {
    change([&](eanim::LayerState& s) { s.set_offset(v.value.x(), v.value.y()); });
}
double LayerState::get_HorizontalFXRf() {
    refresh(owner);
    return data.reference_x();
}
void LayerState::set_HorizontalFXRf(double v) {
    // set_reference takes both coordinates at once. The other one is read from the state being
    // edited, so that setting x leaves y as it is.
    change([&](eanim::LayerState& s) { s.set_reference(v, s.reference_y()); });
}
double LayerState::get_VerticalFXRf() {
    refresh(owner);
    return data.reference_y();
}
void LayerState::set_VerticalFXRf(double v) {
    change([&](eanim::LayerState& s) { s.set_reference(s.reference_x(), v); });
}

namespace {
double percent(double v, const char* what) {
    // Written as a negated range so that NaN is refused as well: its comparisons are false, and
    // the negation makes the test true. Both 0 and 100 pass.
    if (!(v >= 0 && v <= 100))
        throw engine::ArgumentOutOfRangeException(std::string(what) + " is a percentage from 0 to 100 (got " +
                                                  std::to_string(v) + ").");
    return v;
}
}  // namespace

double LayerState::get_Opacity() {
    refresh(owner);
    return data.opacity();
}
void LayerState::set_Opacity(double v) {
    // Throws before change is called, so a refused value leaves the state untouched.
    percent(v, "Opacity");
    change([&](eanim::LayerState& s) { s.set_opacity(v); });
}
double LayerState::get_FillOpacity() {
    refresh(owner);
    return data.fill_opacity();
}
void LayerState::set_FillOpacity(double v) {
    percent(v, "Fill opacity");
    change([&](eanim::LayerState& s) { s.set_fill_opacity(v); });
}
// Makes a new view on each call, which shares ownership of this state and so keeps it alive.
// shared_from_this requires that the state is itself held by a shared_ptr.
std::shared_ptr<LayerStateEffects> LayerState::get_StateEffects() {
    auto e = std::make_shared<LayerStateEffects>();
    e->state = std::static_pointer_cast<LayerState>(shared_from_this());
    return e;
}

// ------------------------------------------------------------- LayerStateEffects

namespace {

// The state's effects descriptor ('Lefx') as a place effects live in: a
// state without one reads as empty and gets one on its first edit, and
// every edit is stored into the document's timeline at once.
class StateEffectsSite final : public styling::DescriptorSite {
public:
    explicit StateEffectsSite(std::shared_ptr<LayerState> state) : state_(std::move(state)) {}
    // Returns a descriptor by value after refreshing, so changing the result does not alter the
    // state; edits have to go through edit.
    engine::psd::descriptor::Descriptor read() const override {
        refresh(state_->owner);
        const engine::psd::descriptor::Descriptor* fx = state_->data.effects();
        return fx ? *fx : engine::psd::descriptor::Descriptor{};
    }
    void edit(const std::function<void(engine::psd::descriptor::Descriptor&)>& change) override {
        state_->change([&](eanim::LayerState& s) { change(s.effects_for_edit()); });
    }
    // Null when the state belongs to no timeline, or when that timeline's state or its document
    // has gone.
    std::shared_ptr<engine::psd::Document> document() const override {
        const std::shared_ptr<TimelineState> t = state_->owner.lock();
        return t ? t->document.lock() : nullptr;
    }
    // Identifies the place by the layer state's address, so separate sites made for the same state
    // give the same answer.
    const void* owner() const override { return state_.get(); }

private:
    std::shared_ptr<LayerState> state_;
};

styling::Site effects_site(const LayerStateEffects& e) {
    return std::make_shared<StateEffectsSite>(e.state);
}

}  // namespace

// As in the other Add methods, a fresh site is enough, because it holds no data of its own beyond
// the pointer to the layer state.
std::shared_ptr<layereffects::DropShadowEffect> LayerStateEffects::call_000_AddDropShadow() {
    return layereffects::add_drop_shadow(effects_site(*this));
}
std::shared_ptr<layereffects::InnerShadowEffect> LayerStateEffects::call_000_AddInnerShadow() {
    return layereffects::add_inner_shadow(effects_site(*this));
}
std::shared_ptr<layereffects::OuterGlowEffect> LayerStateEffects::call_000_AddOuterGlow() {
    return layereffects::add_outer_glow(effects_site(*this));
}
std::shared_ptr<layereffects::StrokeEffect> LayerStateEffects::call_000_AddStroke(fillsettings::FillType fill_type) {
    return layereffects::add_stroke(effects_site(*this), fill_type);
}
std::shared_ptr<layereffects::ColorOverlayEffect> LayerStateEffects::call_000_AddColorOverlay() {
    return layereffects::add_color_overlay(effects_site(*this));
}
std::shared_ptr<layereffects::GradientOverlayEffect> LayerStateEffects::call_000_AddGradientOverlay() {
    return layereffects::add_gradient_overlay(effects_site(*this));
}
std::shared_ptr<layereffects::PatternOverlayEffect> LayerStateEffects::call_000_AddPatternOverlay() {
    return layereffects::add_pattern_overlay(effects_site(*this));
}
// The effects of the kinds that have a class, each a view over its item of
// the state's descriptor.
std::shared_ptr<Array<std::shared_ptr<layereffects::ILayerEffect>>> LayerStateEffects::get_Effects() {
    return layereffects::effects_in(effects_site(*this));
}

// Removes the whole descriptor, not the single effects in it, so the state is back to having none
// until an edit creates one.
void LayerStateEffects::call_000_ClearLayerStyle() {
    state->change([](eanim::LayerState& s) { s.settings.remove("Lefx"); });
}

// The index is that of `effects`: kinds without a class are not counted.
void LayerStateEffects::call_000_RemoveEffectAt(int32_t index) {
    layereffects::remove_effect_at(effects_site(*this), index, "the state");
}

// Reads the state directly without a site, so it has to refresh first by itself.
bool LayerStateEffects::get_IsVisible() {
    refresh(state->owner);
    return state->data.effects_visible();
}
void LayerStateEffects::set_IsVisible(bool v) {
    state->change([&](eanim::LayerState& s) { s.set_effects_visible(v); });
}

}  // namespace vemora::interop::api::fileformats::psd::layers::animation

namespace vemora::interop::api::fileformats::psd {

// Each call gives a new Timeline object, but those of one document share a TimelineState, so an
// edit through one shows in the others.
std::shared_ptr<layers::animation::Timeline> PsdImage::get_Timeline() {
    auto t = std::make_shared<layers::animation::Timeline>();
    t->state = layers::animation::TimelineState::of(document_ref());
    return t;
}

}  // namespace vemora::interop::api::fileformats::psd
