// Image over an engine image, which it holds until it is disposed.
#pragma once

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/geometry/size_model.hpp"
#include "gen/interop/image/data_stream_supporter_model.hpp"
#include "gen/interop/image/image_base.hpp"
#include "gen/interop/multithreading/multithreading/interrupt_monitor_model.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/interop/document_guard.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vemora::interop::api {

class Image;

class ImageModel : public gen::ImageBase {
public:
    using Engine = engine::image::Image;

    // The model of an engine image: of the most derived class a maker
    // knows for it (the document classes add theirs), else RasterImage for
    // raster images.
    static std::shared_ptr<Image> of(std::shared_ptr<engine::image::Image> image);
    using Maker = std::function<std::shared_ptr<Image>(const std::shared_ptr<engine::image::Image>&)>;
    // Makers are asked last-registered first; one answers null for images
    // it does not model.
    static void add_maker(Maker maker);

    ImageModel() { make_own_guard(); }

    // An image in a document (a layer) goes with it: once the document is
    // disposed, the image says so, as its members refuse it.
    bool disposed() const override {
        const std::shared_ptr<DocumentGuard>& own = guard();
        return DisposableObjectModel::disposed() || (own && own->disposed());
    }

    // The engine image. Members refuse a disposed image, and the objects
    // of a disposed document, before they get here (its guard); what
    // reaches a released image all the same is refused here.
    engine::image::Image& image() const {
        if (!image_) object_disposed(*this);
        return *image_;
    }
    const std::shared_ptr<engine::image::Image>& image_ref() const { return image_; }

    // The image that contains this one: null for a top-level image, which
    // every image the engine loads or creates is. A layer's model answers
    // its document here, the same object its document was handed out as.
    virtual std::shared_ptr<Image> containing_image() { return nullptr; }

    // Edits made through objects the image handed out as views of its data
    // (its XMP packet) reach the engine image; every save calls it first.
    virtual void commit_views() {}

    // The scope a long operation of the image (save, composite, caching)
    // runs in: it answers to the image's monitor, else to the calling
    // thread's.
    engine::CancellationScope interruption() const {
        return engine::CancellationScope(multithreading::cancellation_of(interrupt_monitor_));
    }

protected:
    void release() override {
        guard()->dispose();
        image_.reset();
        container_.reset();
    }
    void save_data() override;
    void save_data(engine::Stream& stream) override;
    void save_data(const std::string& path, bool over_write) override;
    void cache_all() override;
    bool all_cached() const override;
    std::shared_ptr<StreamContainer> data_container() override;

    std::shared_ptr<engine::image::Image> image_;
    std::shared_ptr<multithreading::InterruptMonitor> interrupt_monitor_;
    // The container handed out over the image's stream, made once.
    std::shared_ptr<StreamContainer> container_;
};

// The engine palette of a palette argument, shared with it (null for null).
std::shared_ptr<engine::drawing::IColorPalette> engine_palette_ref(const std::shared_ptr<IColorPalette>& palette);

// The engine's options of a LoadOptions argument (null: the defaults).
class LoadOptions;
engine::image::LoadOptions engine_load_options(const std::shared_ptr<LoadOptions>& options);
// The engine's options of a save options argument (ArgumentNullException
// for null, naming `parameter`).
class ImageOptionsBase;
engine::image::SaveOptions engine_save_options(const std::shared_ptr<ImageOptionsBase>& options, const char* parameter);

}  // namespace vemora::interop::api
