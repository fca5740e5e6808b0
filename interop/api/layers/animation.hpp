// The animation timeline of a document: Timeline, Frame, LayerState and
// LayerStateEffects over the engine's animation model.
//
// The objects of one document's timeline share one TimelineState, which
// holds the document and the frames handed out; every edit through any of
// them is written into the document at once (so that a save, however it
// is made, holds it), and an edit the document refuses is undone.
// Objects made by their constructors belong to no document until they are
// put into a timeline's frames or a frame's layer states.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/animation/frame_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/layer_state_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/layer_state_effects_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/timeline_base.hpp"
#include "vemora/engine/psd/animation.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers::animation {

class Frame;
class LayerState;

class TimelineState {
public:
    // The timeline of `document`: one state per document for as long as the
    // document lives, read again when its animation changed in another way.
    static std::shared_ptr<TimelineState> of(const std::shared_ptr<engine::psd::Document>& document);

    // Empty: no document (a timeline of its own, or the document is gone).
    std::weak_ptr<engine::psd::Document> document;
    engine::psd::animation::Timeline timeline;  // the header fields and what is kept of the stored data
    std::vector<std::shared_ptr<Frame>> frames;
    // The ids of the layers the document had when the frames were read: the
    // states read of those it has no more are left out of the timeline, as
    // a layer deleted takes its states out of every frame.
    std::set<std::int32_t> read_layers;
    // Those of read_layers that the document has no more.
    std::set<std::int32_t> gone_layers() const;

    // The timeline the objects describe.
    engine::psd::animation::Timeline current() const;
    // Writes it into the document (nothing without one).
    void store() const;
    // Builds the objects from an engine timeline.
    void load(std::shared_ptr<TimelineState> self, const engine::psd::animation::Timeline& t);
};

// Runs `change`, then stores the timeline `owner` names; when storing
// fails, `undo` puts the object back and the error propagates.
template <class Change, class Undo>
void edit(const std::weak_ptr<TimelineState>& owner, Change&& change, Undo&& undo) {
    change();
    if (auto state = owner.lock()) {
        try {
            state->store();
        } catch (...) {
            undo();
            throw;
        }
    }
}

// Sets one field that way.
template <class T>
void assign(const std::weak_ptr<TimelineState>& owner, T& field, T value) {
    const T before = field;
    edit(
        owner, [&] { field = value; }, [&] { field = before; });
}

class TimelineModel : public gen::TimelineBase {
public:
    std::shared_ptr<TimelineState> state;
};

class FrameModel : public gen::FrameBase {
public:
    engine::psd::animation::Frame data;  // its layer_states stay empty: `states` holds them
    std::vector<std::shared_ptr<LayerState>> states;
    std::weak_ptr<TimelineState> owner;

    // This frame as the engine models it, without the states read from the
    // document of the layers in `gone`.
    engine::psd::animation::Frame engine_frame(const std::set<std::int32_t>& gone = {}) const;
    void attach(const std::weak_ptr<TimelineState>& state);
    bool movable() const override { return true; }
};

class LayerStateModel : public gen::LayerStateBase {
public:
    engine::psd::animation::LayerState data;
    std::weak_ptr<TimelineState> owner;
    // Read from the document's frames (not made, nor given another layer,
    // by the caller): it goes with its layer.
    bool read = false;

    // Changes the state and stores its timeline (or undoes the change).
    template <class Change>
    void change(Change&& c) {
        const engine::psd::animation::LayerState before = data;
        edit(
            owner, [&] { c(data); }, [&] { data = before; });
    }
};

class LayerStateEffectsModel : public gen::LayerStateEffectsBase {
public:
    std::shared_ptr<LayerState> state;  // never null
};

}  // namespace vemora::interop::api::fileformats::psd::layers::animation
