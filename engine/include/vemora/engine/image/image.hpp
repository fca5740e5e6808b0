// Images as the object model sees them: what every image has (size, file
// format, the stream it came from, palette, background colour, the options
// it was stored with), raster images with their pixels, resolution and
// metadata, and the loading and saving of every format the engine reads.
//
// load() recognises the format by its first bytes and hands the stream to
// the format's decoder. A PSD or PSB document opens as a raster image of
// its composite, computed on first use of the pixels; the document stays
// reachable (PsdImage::document()) for the document classes.
//
// Pixels are reached only through RasterImage::pixels(), edit_pixels() and
// set_pixels(): a PixelStore holds them and may hold them off memory, so
// nothing else keeps a pointer into them across calls.
//
// Saving writes the whole output first and replaces the target only when
// it is complete: a file through AtomicFileWriter, a stream from a buffer,
// so a failed save leaves the target as it was.
#pragma once

#include "vemora/engine/drawing/color_palette.hpp"
#include "vemora/engine/drawing/geometry.hpp"
#include "vemora/engine/drawing/pixel_data_format.hpp"
#include "vemora/engine/formats/bmp.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/formats/image_format.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/formats/jpeg2000.hpp"
#include "vemora/engine/formats/pdf.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/formats/tiff.hpp"
#include "vemora/engine/cache.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"
#include "vemora/engine/raster.hpp"
#include "vemora/engine/stream.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vemora::engine::image {

using formats::FileFormat;
using formats::Rgba;

// How far a decoder goes in recovering damaged data.
enum class DataRecoveryMode : std::int32_t { None = 0, ConsistentRecover = 1, MaximalRecover = 2 };

// What a document opened read-only still lets a save write.
enum class ReadOnlyMode : std::int32_t {
    None = 0,          // everything
    Default = 1,       // nothing: every PSD save is refused
    MetadataEdit = 2,  // the document with edited image resources (XMP among them), while its layers and pixels
                       // stand as loaded
};

// What only PSD and PSB documents take.
struct PsdLoadSettings {
    // Layer effects are read, drawn and edited; without them the effect
    // blocks stay bytes that are written back as read, and the composite
    // leaves the effects out.
    bool load_effects = true;
    // The effect blocks' bytes wait in a file in the cache folder (see
    // cache.hpp) until they are first reached, instead of memory.
    // When no file can be made they stay in memory, with a load warning.
    bool effects_on_disk = false;
    // read_only opens the document read-only (ReadOnlyMode::Default unless
    // read_only_type says otherwise); read_only_type alone does too.
    bool read_only = false;
    ReadOnlyMode read_only_type = ReadOnlyMode::None;
    // The merged image's extra channels (alpha and spot channels, the
    // merged transparency included) are dropped with the resources that
    // describe them.
    bool ignore_alpha_channel = false;
    // A text update of box (paragraph) text does not wrap it at its box's
    // width: the lines grow past the box.
    bool ignore_text_layer_width_on_update = false;
    // Warped text layers are drawn anew through their warp when their text
    // is edited; false keeps their pixels.
    bool allow_warp_repaint = true;
    // Every text layer is drawn anew from its text at load, changed or
    // not (warped ones as allow_warp_repaint says), and the merged image
    // with them.
    bool allow_non_changed_layer_repaint = false;

    ReadOnlyMode effective_read_only() const {
        if (read_only_type != ReadOnlyMode::None) return read_only_type;
        return read_only ? ReadOnlyMode::Default : ReadOnlyMode::None;
    }
};

// What every loader understands.
struct LoadOptions {
    DataRecoveryMode data_recovery_mode = DataRecoveryMode::None;
    // The colour that fills what damaged data leaves undefined.
    std::optional<Rgba> data_background_color;
    // Raster pixels that carry an embedded ICC profile are converted through
    // it to sRGB at load (RGB, alpha and sample type kept) and the image then
    // carries no profile; a profile that cannot serve leaves the pixels as
    // stored, with a load warning. PSD documents composite as they always do.
    bool use_icc_profile_conversion = false;
    std::int32_t buffer_size_hint = 0;
    formats::DecodeLimits limits;
    PsdLoadSettings psd;
};

// Saving as PSD: a document of one merged image (and a copy of the loaded
// document's layers when the pixels did not change).
struct PsdOptions : formats::ImageOptionsBase {
    psd::ColorMode color_mode = psd::ColorMode::RGB;  // RGB or Grayscale for a raster source
    int channel_bits_count = 8;                       // 8 or 16
    int channels_count = 4;                           // colour channels, plus one for alpha
    std::optional<psd::Compression> compression;      // unset: as stored, RLE for new pixels
    std::optional<psd::PsdVersion> version;
    // A document's merged image is drawn anew from its layers before the
    // save even when they hold what the compositor does not draw yet (after
    // layer edits it is drawn anew when the compositor draws all of them).
    bool refresh_merged = false;
    // A document's global text engine data ('Txt2') is left out of the file.
    bool drop_text_engine_data = false;
    // The image resources a document's file holds instead of its own.
    std::optional<std::vector<psd::ImageResource>> resources;
    // The file's XMP packet gets the time of the save as its modify and
    // metadata dates (a packet is made when there is none).
    bool update_metadata = false;
    // Red, green and blue in [0, 1] that the merged image of a file
    // without layers shows under transparent pixels; unset: white.
    std::optional<std::array<double, 3>> background_contents;
};

// ImageSaveException for options no reader would open the output of
// (version, compression, colour mode, bits, channels).
void check_psd_options(const PsdOptions& options);

// The options of a save: one format's option structure.
using SaveOptions = std::variant<formats::PngOptions, formats::JpegOptions, formats::TiffOptions, formats::BmpOptions,
                                 formats::GifOptions, formats::Jpeg2000Options, formats::PdfOptions, PsdOptions>;

// The format a save options value writes.
FileFormat format_of(const SaveOptions& options);
// The options every save options value carries.
const formats::ImageOptionsBase& base_of(const SaveOptions& options);
formats::ImageOptionsBase& base_of(SaveOptions& options);
// The default options of a format the engine writes; nullopt for others.
std::optional<SaveOptions> default_options(FileFormat format);
// The name of a format as messages give it ("Png", "Tiff"; "Undefined").
std::string format_name(FileFormat format);

// The pixels of a raster image. They may come later than the image
// (a loader computes them on first use) and may be paged out and back in;
// callers reach them only through get(), edit() and set(), and keep no
// reference across calls that may change the image.
class PixelStore {
public:
    using Loader = std::function<Raster()>;
    using Current = std::function<bool()>;

    PixelStore() = default;
    explicit PixelStore(Raster pixels);
    // Pixels of a known size and format that `loader` computes on first use.
    // With `current`, computed pixels nobody edited are computed anew on
    // the next use once it says they no longer picture their source.
    PixelStore(int width, int height, PixelFormat format, Loader loader, Current current = nullptr);
    // Pixels whose size, too, is found on first use, by `size`, when
    // finding it costs work that may never be asked for.
    using Size = std::function<std::pair<int, int>()>;
    PixelStore(Size size, PixelFormat format, Loader loader);

    int width() const { return settle(), width_; }
    int height() const { return settle(), height_; }
    PixelFormat format() const { return format_; }
    // True once the pixels are in memory.
    bool loaded() const { return loaded_; }
    // True once the pixels were edited or replaced.
    bool modified() const { return modified_; }

    const Raster& get() const;
    Raster& edit();
    void set(Raster pixels);

private:
    void load() const;
    void settle() const {
        if (size_) find_size();
    }
    void find_size() const;

    mutable int width_ = 0;
    mutable int height_ = 0;
    mutable Size size_;
    PixelFormat format_{};
    mutable Loader loader_;
    Current current_;
    // In memory, or in the pixel cache's file when memory is short.
    mutable CachedRaster pixels_;
    mutable bool loaded_ = true;
    bool modified_ = false;
};

class Image {
public:
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    virtual int width() const = 0;
    virtual int height() const = 0;
    drawing::Size size() const { return {width(), height()}; }
    drawing::Rectangle bounds() const { return {0, 0, width(), height()}; }
    // Bits of one stored pixel, as the file stores it (a palette image
    // answers its index size).
    virtual int bits_per_pixel() const { return bits_per_pixel_; }

    // The format it was loaded from (Undefined for a created image until
    // its options say otherwise).
    FileFormat file_format() const { return file_format_; }
    // The stream it was loaded from (the file for a load by path); null
    // for an image created in memory without one.
    const std::shared_ptr<Stream>& container() const { return container_; }
    // The file it was loaded from or created at; empty for streams.
    const std::string& source_path() const { return source_path_; }
    // The options that write it as it was stored; nullopt when the
    // format has no encoder here.
    const std::optional<SaveOptions>& original_options() const { return original_options_; }

    const std::shared_ptr<drawing::IColorPalette>& palette() const { return palette_; }
    virtual void set_palette(std::shared_ptr<drawing::IColorPalette> palette, bool update_colors);
    bool use_palette() const { return palette_ != nullptr; }
    bool auto_adjust_palette() const { return auto_adjust_palette_; }
    void set_auto_adjust_palette(bool v) { auto_adjust_palette_ = v; }

    bool has_background_color() const { return has_background_color_; }
    void set_has_background_color(bool v) { has_background_color_ = v; }
    drawing::Color background_color() const { return background_color_; }
    void set_background_color(const drawing::Color& c) { background_color_ = c; }

    std::int32_t buffer_size_hint() const { return buffer_size_hint_; }
    void set_buffer_size_hint(std::int32_t v) { buffer_size_hint_ = v; }

    // True when the options can write this image.
    virtual bool can_save(const SaveOptions& options) const;

    // Writes the image with `options`, of the area `bounds` (default, or
    // the empty rectangle: all).
    void save(Stream& out, const SaveOptions& options, std::optional<drawing::Rectangle> bounds = {}) const;
    void save(const std::string& path, const SaveOptions& options, std::optional<drawing::Rectangle> bounds = {}) const;
    // Writes the image in its own format, with the options it was stored
    // with.
    void save(Stream& out) const;
    // The same to a file; over_write false refuses an existing file.
    void save(const std::string& path, bool over_write = true) const;
    // Writes the image back to where it came from: its file, or its
    // container stream from the start (the stream is cut to the output).
    void save();

    // Loads what is loaded lazily (pixels), so the container is no longer
    // read.
    virtual void cache_data() = 0;
    virtual bool is_cached() const = 0;

    virtual void resize(int new_width, int new_height, imaging::ResizeType type) = 0;
    virtual void rotate_flip(imaging::RotateFlipType type) = 0;

protected:
    Image() = default;
    // Writes the image (of `bounds`, already checked) with `options`.
    virtual void encode(Stream& out, const SaveOptions& options, const drawing::Rectangle& bounds) const = 0;
    // Writes the image in its own format where that has no save options
    // (a document format the engine reads and writes back); false: none.
    virtual bool write_own_format(Stream&) const { return false; }

    FileFormat file_format_ = FileFormat::Undefined;
    std::shared_ptr<Stream> container_;
    std::string source_path_;
    std::optional<SaveOptions> original_options_;
    std::shared_ptr<drawing::IColorPalette> palette_;
    drawing::Color background_color_;
    bool has_background_color_ = false;
    bool auto_adjust_palette_ = false;
    std::int32_t buffer_size_hint_ = 0;
    int bits_per_pixel_ = 32;

    friend struct Loader;
};

// An image whose pixels are in memory (or paged by its PixelStore).
class RasterImage : public Image {
public:
    using Clock = std::chrono::system_clock;

    // A new image of `pixels`; `options` give its format and how it is
    // saved without options.
    RasterImage(Raster pixels, std::optional<SaveOptions> options = std::nullopt);

    int width() const override { return store_.width(); }
    int height() const override { return store_.height(); }
    int bits_per_pixel() const override;
    PixelFormat pixel_format() const { return store_.format(); }

    // The only ways to the pixels.
    const Raster& pixels() const { return store_.get(); }
    Raster& edit_pixels();
    void set_pixels(Raster pixels);
    bool pixels_modified() const { return store_.modified(); }

    formats::ResolutionSetting resolution() const { return resolution_; }
    void set_resolution(double dpi_x, double dpi_y);
    const formats::ImageMetadata& metadata() const { return metadata_; }
    formats::ImageMetadata& edit_metadata() { return metadata_; }
    // What a load with data recovery mended, one line per fault; empty
    // when the file decoded whole.
    const std::vector<std::string>& load_warnings() const { return load_warnings_; }

    bool has_alpha() const { return store_.format().alpha; }
    bool has_transparent_color() const { return has_transparent_color_; }
    void set_has_transparent_color(bool v) { has_transparent_color_ = v; }
    drawing::Color transparent_color() const { return transparent_color_; }
    void set_transparent_color(const drawing::Color& c) { transparent_color_ = c; }
    // The mean alpha of the pixels, 0 (transparent) to 1 (opaque).
    float image_opacity() const;

    bool premultiply_components() const { return premultiply_components_; }
    void set_premultiply_components(bool v) { premultiply_components_ = v; }
    bool use_raw_data() const { return use_raw_data_; }
    void set_use_raw_data(bool v) { use_raw_data_ = v; }
    bool update_xmp_data() const { return update_xmp_data_; }
    void set_update_xmp_data(bool v) { update_xmp_data_ = v; }

    // The last change of the pixels; before any, the file's modification
    // time when `use_default` and the image came from a file; else nullopt.
    std::optional<Clock::time_point> modify_date(bool use_default) const;

    void set_palette(std::shared_ptr<drawing::IColorPalette> palette, bool update_colors) override;
    void cache_data() override { (void)store_.get(); }
    bool is_cached() const override { return store_.loaded(); }
    void resize(int new_width, int new_height, imaging::ResizeType type) override;
    void rotate_flip(imaging::RotateFlipType type) override;

    // A page of a multi-page save: its rows and its title.
    struct SavePage {
        std::unique_ptr<RowSource> rows;
        std::string title;
    };
    // The pages a multi-page save selects, of `bounds`, in output order. A
    // raster image is one page without a title; a page index outside the
    // pages or a title no page has is refused.
    virtual std::vector<SavePage> pages(const formats::MultiPageSelection& selection,
                                        const drawing::Rectangle& bounds) const;

protected:
    RasterImage(PixelStore store, std::optional<SaveOptions> options);
    void encode(Stream& out, const SaveOptions& options, const drawing::Rectangle& bounds) const override;
    // The rows a save writes of `bounds`.
    virtual std::unique_ptr<RowSource> rows(const drawing::Rectangle& bounds) const;
    void touch();
    // Called whenever the pixels were handed out for editing or replaced,
    // for images whose pixels stand for data held elsewhere.
    virtual void pixels_touched() {}
    // A vector image's page drawn afresh as a raster save's options ask;
    // none saves the pixels as they are.
    virtual std::optional<Raster> vector_page(const formats::VectorRasterization&) const { return std::nullopt; }

    PixelStore store_;
    formats::ResolutionSetting resolution_;
    formats::ImageMetadata metadata_;
    std::vector<std::string> load_warnings_;
    drawing::Color transparent_color_;
    bool has_transparent_color_ = false;
    bool premultiply_components_ = false;
    bool use_raw_data_ = false;
    bool update_xmp_data_ = false;
    std::optional<Clock::time_point> modified_at_;
    std::optional<Clock::time_point> file_time_;

    friend struct Loader;
};

class LayerImage;

// A PSD or PSB document as a raster image of its composite.
class PsdImage : public RasterImage, public std::enable_shared_from_this<PsdImage> {
public:
    explicit PsdImage(std::shared_ptr<psd::Document> document);

    // A document of one layer (and the merged image) holding the pixels of
    // `raster`, in the options' colour mode (RGB or grayscale), depth and
    // channels; a save without options uses their compression.
    static std::shared_ptr<PsdImage> of_raster(const RasterImage& raster, const PsdOptions& options);

    const std::shared_ptr<psd::Document>& document() const { return document_; }
    // What a save without options writes with (the document's own
    // settings after an edit of its header).
    void set_original_options(const PsdOptions& options);
    int bits_per_pixel() const override;
    // The layout the document's channels hold (mode, depth, an extra
    // channel as alpha) until its pixels are replaced; multichannel and
    // duotone documents, which no raw layout names, give the composite's.
    drawing::PixelDataFormat::Ptr raw_data_format() const;
    void cache_data() override;
    // Resizing and flipping reach every layer, mask and the merged image
    // (image/transform.hpp).
    void resize(int new_width, int new_height, imaging::ResizeType type) override;
    void rotate_flip(imaging::RotateFlipType type) override;
    // The pages of a document are its layers and groups (the records that
    // end groups aside), bottom first, each alone over transparency on the
    // canvas, titled with its name; merge_layers composites the selected
    // ones into one page.
    std::vector<SavePage> pages(const formats::MultiPageSelection& selection,
                                const drawing::Rectangle& bounds) const override;

    // What a save of the document may still write (None unless it was
    // opened read-only).
    ReadOnlyMode read_only() const { return read_only_; }
    void set_read_only(ReadOnlyMode mode) { read_only_ = mode; }
    // Since it was loaded, its layers, pixels or document-wide settings
    // were edited (image resources aside).
    bool content_edited() const { return content_edited_ || merged_stale_ || pixels_modified(); }

    // To be called after the document was edited as a whole: the
    // composite is computed anew at the document's size, and a save
    // without options writes the document as it now is (colour mode,
    // depth and channels included).
    void document_changed();
    // To be called before the document is edited as a whole: what was
    // edited through the layer images goes into their records, and the
    // shape layers whose pixels a save painted from their settings, and
    // that still hold them, go on being drawn from their settings after
    // the edit (document_changed) has transformed those pixels. Held for
    // the edit: an edit that throws before document_changed leaves no
    // note behind for a later one.
    class DocumentEdit {
    public:
        explicit DocumentEdit(PsdImage& image) : image_(image) {}
        DocumentEdit(const DocumentEdit&) = delete;
        DocumentEdit& operator=(const DocumentEdit&) = delete;
        ~DocumentEdit() { image_.shapes_noted_ = false; }

    private:
        PsdImage& image_;
    };
    [[nodiscard]] DocumentEdit begin_document_edit();

    // The image of a layer record of the document: one per record, the
    // same for everyone who asks while anyone holds it.
    std::shared_ptr<LayerImage> layer(const std::shared_ptr<psd::Layer>& record);
    // To be called after layer records were edited, added, removed or
    // reordered: the composite is computed anew (a save without options
    // still writes the document, layers and all).
    void layers_changed();
    // `view`, a view of this document, stands for a layer group now: a
    // change of the layers draws it anew from then on.
    void note_group(const std::shared_ptr<LayerImage>& view) const;
    // To be called after the document's patterns were edited, `before`
    // being composite::document_patterns as they were: the layers that
    // paint with a pattern that changed are drawn anew, in the composite
    // and in what a save writes.
    void patterns_changed(const std::vector<psd::Pattern>& before);
    // To be called after layers that kept pixels their editor painted were
    // set to be drawn from their settings (their pixels dropped): the
    // composite is computed anew, and the next save draws the merged image
    // anew, the stored one picturing the layers as they were.
    void layers_redrawn();
    // Since the last save or document-wide edit, the layers changed and the
    // merged image may not show them.
    bool merged_stale() const { return merged_stale_; }
    // Writes what was edited in the pixels of the layer images into their
    // records.
    void sync_layers() const;
    // Keeps a layer image whose edited pixels are not in its record yet,
    // until they are written there.
    void hold_edited(std::shared_ptr<LayerImage> layer);
    // The image of `layer` in this document: the layer itself when it is
    // in this document already or in none (its record moves in, converted
    // to the document's colour mode and depth); a copy of it when it is in
    // another document, which keeps its own. The record is not placed in
    // the layer list.
    std::shared_ptr<LayerImage> adopt(const std::shared_ptr<LayerImage>& layer);
    // The document's records become the layers given, bottom first (each
    // adopted); the records left out leave the document, and their images
    // go on as layers of their own. Returns the images now in the
    // document, in order (first the layer that pixels written over a
    // document without layers went into, which stays below those given).
    std::vector<std::shared_ptr<LayerImage>> set_layers(const std::vector<std::shared_ptr<LayerImage>>& layers);
    // Puts `layer` (adopted) on top; returns its image in this document.
    std::shared_ptr<LayerImage> add_layer(const std::shared_ptr<LayerImage>& layer);
    // Pixels written over a document without layers (drawn on, set one by
    // one) are its whole image: before it is edited as a whole or takes
    // layers, they go into it as its saves write them (the merged image,
    // and a bottom layer holding them when they have transparency or
    // `as_layer`, which an edit that adds layers asks for), so that the
    // edit works on them. Nothing for other documents.
    void take_written_pixels(bool as_layer);

protected:
    void encode(Stream& out, const SaveOptions& options, const drawing::Rectangle& bounds) const override;
    std::unique_ptr<RowSource> rows(const drawing::Rectangle& bounds) const override;

private:
    // The shape layers that keep no pixels, drawn from their settings, get
    // the pixels these paint.
    void paint_drawn_shapes() const;
    // The shapes a save painted whose settings (any of their tagged
    // blocks) were edited since, their pixels untouched: the pixels
    // picture the settings as they were, so they are dropped, and the
    // layers are drawn from their settings again until the next save
    // paints them anew.
    void draw_edited_shapes();

    // Files a view handed out: in the list every notice goes through, and
    // under its record for the lookup; expired ones are pruned once the
    // list has doubled since the last pruning.
    void keep_view(const std::shared_ptr<LayerImage>& view) const;
    // Adopts the layers given, in order, as one step: when one cannot come
    // in, none has moved and the document is as it was.
    std::vector<std::shared_ptr<LayerImage>> adopt_all(const std::vector<std::shared_ptr<LayerImage>>& layers);

    std::shared_ptr<psd::Document> document_;
    mutable std::vector<std::weak_ptr<LayerImage>> layer_views_;
    // The views whose records were layer groups when handed out or when
    // they last changed: the ones a change of the layers draws anew (the
    // pixels of a group are its layers'), so that an edit of one layer
    // costs the same however many views there are.
    mutable std::unordered_map<const LayerImage*, std::weak_ptr<LayerImage>> group_views_;
    // The document, its record edits and the painted shapes set when it
    // was last found to hold no painted shapes.
    struct NoPaintedShapes {
        const psd::Document* document = nullptr;
        std::uint64_t record_edits = 0, painted = 0;
        bool operator==(const NoPaintedShapes&) const = default;
    };
    std::optional<NoPaintedShapes> no_painted_shapes_;
    mutable std::unordered_map<const psd::Layer*, std::weak_ptr<LayerImage>> view_of_record_;
    mutable std::size_t views_pruned_at_ = 0;
    mutable std::vector<std::shared_ptr<LayerImage>> edited_;
    // begin_document_edit was called and document_changed not yet.
    bool shapes_noted_ = false;
    mutable bool merged_stale_ = false;
    // The stored merged image pictures patterns that were edited since:
    // the next save draws it anew also where the compositor approximates
    // what the editor drew.
    mutable bool merged_outdated_ = false;
    // The global light (angle and altitude resources) the stored merged
    // image pictures: a save after it changed draws the merged image anew.
    mutable std::vector<std::uint8_t> merged_light_;
    bool content_edited_ = false;
    ReadOnlyMode read_only_ = ReadOnlyMode::None;

    // InvalidOperationException when the document was opened read-only in
    // a way that refuses this PSD save.
    void check_writable() const;
    // The composite is computed anew on next use.
    void recompose();
    // The document had no layers when its composite was last made.
    bool flat_when_composed_ = false;
    // A document without layers whose merged image is its picture (read
    // from its file, or taken from pixels written over it): the layer that
    // picture goes into once the document takes layers.
    std::optional<std::string> merged_layer_name_;
};

// An image whose size is fractional (the vector formats): its integer size
// is the fractional one rounded up.
class VectorImage : public Image {
public:
    virtual float width_f() const = 0;
    virtual float height_f() const = 0;
    drawing::SizeF size_f() const { return {width_f(), height_f()}; }
    int width() const override;
    int height() const override;

protected:
    VectorImage() = default;
};

// A new image of the options' format: transparent (or, for formats without
// alpha, black) pixels.
std::shared_ptr<RasterImage> create(const SaveOptions& options, int width, int height);

// The format of a stream's first bytes (its position is kept).
FileFormat detect(Stream& stream);
// True when load() would accept the stream's format (decoding may still
// fail on damaged data).
bool can_load(Stream& stream);
bool can_load(const std::string& path);

// Loads any format the engine reads. A stream that cannot serve reads
// from several threads (a caller's object) is read into memory first;
// the image keeps the stream given as its container. ImageLoadException
// for a format without a decoder here, naming it.
std::shared_ptr<Image> load(std::shared_ptr<Stream> stream, const LoadOptions& options = {});
std::shared_ptr<Image> load(const std::string& path, const LoadOptions& options = {});

}  // namespace vemora::engine::image
