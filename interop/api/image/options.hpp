// ImageOptionsBase and ResolutionSetting.
//
// An options object keeps the objects it was given (the resolution, the
// palette, the XMP packet) by reference, as the library does: changing a
// ResolutionSetting after assigning it changes the options too. The engine
// options are made from them when a save asks for them.
#pragma once

#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/image/disposable_object_model.hpp"
#include "gen/interop/image/image_options_base_base.hpp"
#include "gen/interop/image/resolution_setting_base.hpp"
#include "vemora/engine/image/image.hpp"

#include <memory>

namespace vemora::interop::api {

class ResolutionSetting;
class Source;
namespace xmp {
class XmpPacketWrapper;
}
namespace imageoptions {
class MultiPageOptions;
class VectorRasterizationOptions;
}  // namespace imageoptions

class ResolutionSettingModel : public EngineObject<gen::ResolutionSettingBase, engine::formats::ResolutionSetting> {
public:
    using EngineObject::EngineObject;
};

class ImageOptionsBaseModel : public gen::ImageOptionsBaseBase {
public:
    // The engine save options of this object, with every field it holds:
    // what Image.save encodes with.
    virtual engine::image::SaveOptions engine_save_options() const = 0;
    // The same for a call that takes these options: once disposed, they
    // are refused, as every member of theirs is.
    engine::image::SaveOptions live_save_options() const {
        if (is_disposed()) object_disposed(*this);
        return engine_save_options();
    }

protected:
    // The copy a copy constructor makes; null is refused, as .NET does.
    template <class T>
    static std::shared_ptr<T> copy_of(const std::shared_ptr<T>& source, const char* parameter) {
        if (!source)
            throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
        // Through the base: the classes' own overrides are protected there.
        return std::static_pointer_cast<T>(static_cast<const ImageOptionsBaseModel&>(*source).clone_options());
    }
    // A new options object of the same class with the same values; the
    // objects it refers to are shared, as a member-wise copy shares them.
    virtual std::shared_ptr<ImageOptionsBase> clone_options() const = 0;
    // Fills the fields every format shares.
    void fill_base(engine::formats::ImageOptionsBase& out) const;
    // Takes the shared fields of a decoded or copied engine options object.
    void take_base(const engine::formats::ImageOptionsBase& in);
    void copy_base_from(const ImageOptionsBaseModel& other);

    std::shared_ptr<ResolutionSetting> resolution_;
    std::shared_ptr<IColorPalette> palette_;
    std::shared_ptr<xmp::XmpPacketWrapper> xmp_;
    // Kept by reference, as assigned.
    std::shared_ptr<imageoptions::MultiPageOptions> multi_page_;
    std::shared_ptr<imageoptions::VectorRasterizationOptions> vector_rasterization_;
    std::shared_ptr<Source> source_;
    // The save's own buffer size hint (megabytes; 0: the image's).
    std::int32_t buffer_size_hint_ = 0;
    bool full_frame_ = true;
    // None until set.
    String default_replacement_font_;

public:
    std::int32_t buffer_size_hint() const { return buffer_size_hint_; }
};

// An options class that holds its engine options whole (Base: its
// generated base; Self: the class): its engine options, its copy and its
// model of decoded options are made alike.
template <class Base, class Self, class E>
class EngineOptionsModel : public Base {
public:
    engine::image::SaveOptions engine_save_options() const override {
        E out = options_;
        this->fill_base(out);
        return out;
    }
    // Options holding these engine options.
    static std::shared_ptr<Self> of(const E& options) {
        auto model = std::make_shared<Self>();
        model->options_ = options;
        model->take_base(options);
        return model;
    }

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override {
        auto copy = std::make_shared<Self>();
        copy->options_ = options_;
        copy->copy_base_from(*this);
        return copy;
    }
    E options_;  // the fields of its own; the shared ones live in the base
};

// The model of engine options (a loaded image's original options, a
// format's defaults): the options class of their format. Formats whose
// options are not modelled yet are refused with NotImplementedException.
std::shared_ptr<ImageOptionsBase> options_model(const engine::image::SaveOptions& options);

}  // namespace vemora::interop::api
