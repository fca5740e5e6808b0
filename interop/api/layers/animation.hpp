// The animation timeline of a document: Timeline, Frame, LayerState and
// LayerStateEffects over the engine's animation model.
//
// The objects of one document's timeline share one TimelineState, which
// holds the document and the frames handed out; every edit through any of
// them is written into the document at once (so that a save, however it
// is made, holds it), and an edit the document refuses is undone. Every
// use first brings them up to date with the document, so that an object
// held across an operation on the document sees what it did.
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
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers::animation {

class Frame;
class LayerState;

class TimelineState : public std::enable_shared_from_this<TimelineState> {
public:
    // The timeline of `document`: one state per document for as long as the
    // document lives, brought up to date with the document on every use.
    static std::shared_ptr<TimelineState> of(const std::shared_ptr<engine::psd::Document>& document);

    // Empty: no document (a timeline of its own, or the document is gone).
    std::weak_ptr<engine::psd::Document> document;
    engine::psd::animation::Timeline timeline;  // the header fields and what is kept of the stored data
    std::vector<std::shared_ptr<Frame>> frames;

    // The objects show the document's animation as it is now: when it
    // changed in another way since they last matched it (a turn or a
    // resize moved the frame offsets, a layer went and took its states
    // along, a layer record was edited, the resource was rewritten), they
    // take what it holds now, each frame found again by its id and each
    // state by its layer, so that the objects a caller holds stay the
    // timeline's. Throws FormatException when the animation data does not
    // read. Nothing happens without a document.
    void refresh();

    // The timeline the objects describe.
    engine::psd::animation::Timeline current() const;
    // Writes it into the document (nothing without one) and takes what the
    // document holds then.
    void store();

private:
    // What the animation is read from: the animation resource's bytes and,
    // for each layer in order, the bytes of the blocks it reads (the id,
    // the metadata holding the states, the fill opacity), held as the
    // layer holds them, and the record fields the active frame follows.
    // An edit of a block gives it other bytes than those held, so that a
    // look at the bytes' identity tells whether it changed; while the
    // layer's blocks keep the stamp they had, none did.
    struct Marks {
        bool has_resource = false;
        std::vector<std::uint8_t> resource;
        struct Layer {
            using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
            std::uint64_t stamp = 0;
            Bytes id, meta, fill;      // null: the block is not there or empty
            std::uint8_t present = 0;  // which of the three blocks are there, a bit each
            bool visible = true;
            std::uint8_t opacity = 255;
            engine::psd::BlendMode blend{};
            // The same reading, whatever the stamp.
            bool same_as(const Layer& o) const {
                return id == o.id && meta == o.meta && fill == o.fill && present == o.present && visible == o.visible &&
                       opacity == o.opacity && blend == o.blend;
            }
        };
        std::vector<Layer> layers;
    };
    static Marks::Layer mark_of(const engine::psd::Layer& layer);
    static Marks marks_of(const engine::psd::Document& doc);
    // True while `doc` holds what the marks noted (nothing is copied); the
    // marks take the stamps of blocks edited without a change they note.
    bool matches(const engine::psd::Document& doc);
    // Gives the objects the document's timeline `t`, keeping those whose
    // frame or layer is still there.
    void merge(const engine::psd::animation::Timeline& t);
    void synced_with(const engine::psd::Document& doc);

    Marks marks_;
    bool marked_ = false;
};

// Brings the objects of the timeline `owner` names up to date (see
// TimelineState::refresh).
void refresh(const std::weak_ptr<TimelineState>& owner);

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
    refresh(owner);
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

    // This frame as the engine models it.
    engine::psd::animation::Frame engine_frame() const;
    void attach(const std::weak_ptr<TimelineState>& state);
    bool movable() const override { return true; }
};

class LayerStateModel : public gen::LayerStateBase {
public:
    engine::psd::animation::LayerState data;
    std::weak_ptr<TimelineState> owner;

    // Changes the state and stores its timeline (or undoes the change).
    template <class Change>
    void change(Change&& c) {
        refresh(owner);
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
