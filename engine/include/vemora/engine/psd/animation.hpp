// The frame animation of a document.
//
// The frames, their delays and disposal, the active frame and the loop
// count live in the plug-in image resource whose data starts with 'mani'
// (an 'IRFR' list of blocks, 'AnDs' holding a descriptor). What each layer
// looks like in each frame lives in the layer's metadata block ('shmd'),
// item 'mlst': a descriptor listing the layer's states, each with the ids
// of the frames it applies to. The layer records themselves hold the
// active frame's settings.
//
// Timeline::read gathers both into frames that each list the states of
// the layers; Timeline::write puts them back, touching nothing when the
// animation did not change, so that an unchanged document saves as read.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vemora::engine::psd::animation {

enum class Disposal : std::int32_t { Automatic = 0, DoNotDispose = 1, Dispose = 2 };

// One layer's settings in one frame, read from and written to the state's
// descriptor, so that what this class does not know is kept. A setting the
// descriptor does not hold reads as its default: enabled, no offset,
// opacity and fill opacity 100 percent, normal blending, no effects.
class LayerState {
public:
    std::int32_t layer_id = 0;
    // The state as stored (its frame list 'FrLs' is rebuilt on writing).
    descriptor::Descriptor settings;

    bool enabled() const;
    void set_enabled(bool v);
    // The layer's position offset in pixels.
    std::int32_t offset_x() const;
    std::int32_t offset_y() const;
    bool has_offset() const;
    void set_offset(std::int32_t x, std::int32_t y);
    // The effects reference point.
    double reference_x() const;
    double reference_y() const;
    void set_reference(double x, double y);
    // Percent, 0..100.
    double opacity() const;
    void set_opacity(double v);
    double fill_opacity() const;
    bool has_fill_opacity() const;
    void set_fill_opacity(double v);
    BlendMode blend_mode() const;
    bool has_blend_mode() const;
    void set_blend_mode(BlendMode m);
    // The state's layer effects ('Lefx', a descriptor of the layer-effects
    // form), null when the state shows none.
    const descriptor::Descriptor* effects() const;
    descriptor::Descriptor& effects_for_edit();
    bool effects_visible() const;
    void set_effects_visible(bool v);

    // Equal settings, the frame lists aside.
    bool same_as(const LayerState& other) const;
};

struct Frame {
    std::int32_t id = 0;
    std::int32_t delay = 0;  // 1/100 s
    Disposal disposal = Disposal::Automatic;
    // The frame's entry as stored, for what is not modelled.
    descriptor::Descriptor info;
    std::vector<LayerState> layer_states;

    const LayerState* state_of(std::int32_t layer_id) const;
    bool same_as(const Frame& other) const;
};

// The layer records of `document` hold the settings of frame `base` (null:
// the defaults of a state); they take those of `frame`, for every layer
// either frame has a state for (a frame without one shows the layer with
// the defaults). Only what differs between the two states changes.
void apply_frame(Document& document, const Frame& frame, const Frame* base);

class Timeline {
public:
    std::int32_t af_st = 0;
    std::int32_t fs_id = 0;
    std::int32_t active_frame = 0;
    std::uint16_t loop_count = 0;  // times the animation plays; 0 forever
    std::vector<Frame> frames;

    // The document's animation; a timeline without frames when it has
    // none. The states a layer record holds are that layer's. The active
    // frame's states show what the layer records hold (visibility,
    // opacity, fill opacity, blend mode) where a record was edited since
    // they were stored. Throws FormatException when the stored data does
    // not parse.
    static Timeline read(const Document& document);
    // Stores the animation in the document: the resource, and the metadata
    // of every layer a state names (layers without a state in any frame
    // lose their animation states); the layer records take the settings of
    // the active frame when it changed; the states a layer holds name it.
    // Does nothing when the document holds the same animation already.
    // Throws ArgumentException, changing nothing, when two frames share an
    // id, a frame holds two states of one layer, or a state names a layer
    // id the document does not have.
    void write(Document& document) const;

    bool same_as(const Timeline& other) const;

    // Makes `index` the active frame, range-checked (ArgumentOutOfRange).
    void switch_active_frame(std::int32_t index);

    // A copy of the document whose layer records carry the settings of
    // frame `index` (visibility, position, opacity, fill opacity, blend
    // mode and effects of every layer the frame has a state for, where they
    // differ from the active frame's, which the records hold). The document
    // itself is not touched.
    Document frame_document(const Document& document, std::size_t index) const;

private:
    // The animation exactly as stored, and the active frame's states given
    // the records' settings.
    static Timeline read_as_stored(const Document& document);
    void follow_records(const Document& document);

    // Kept from reading: the resource's descriptor, for what is not modelled.
    descriptor::Descriptor stored_;
};

// Before a save: the stored states of the active frame take the settings
// the layer records were given since (Timeline::read); a document whose
// states agree with its records, or whose animation data does not read,
// is left as it is.
void store_followed_states(Document& document);

// The offsets of the layers' frame states moved with the canvas: an offset
// is the step between two places of a layer, which a move of the canvas
// (`map`, an affine map of canvas points) turns and scales as it does the
// places. States that do not read are left as they are.
void move_state_offsets(Document& document, const std::function<std::pair<double, double>(double, double)>& map);

// Whether an image resource is the animation resource: a plug-in resource
// whose data starts with 'mani'.
bool is_animation_resource(const ImageResource& resource);
// The animation descriptor (the 'AnDs' block) of that resource's bytes;
// nullopt when they hold none.
std::optional<descriptor::Descriptor> animation_descriptor(const std::vector<std::uint8_t>& resource);
// The resource's bytes with the animation descriptor replaced (or put
// first), the lengths around it written anew; other blocks keep their
// bytes.
std::vector<std::uint8_t> with_animation_descriptor(const std::vector<std::uint8_t>& resource,
                                                    const descriptor::Descriptor& d);

}  // namespace vemora::engine::psd::animation
