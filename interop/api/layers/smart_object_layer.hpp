// A smart-object layer over its record's smart-object block (SoLd, SoLE):
// the contents are the document's linked-file record that the block names,
// embedded in the document or a file outside it.
#pragma once

#include "api/layers/layer.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartobjects/smart_object_layer_base.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/psd/placed_layer.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace vemora::interop::api::fileformats::psd::layers::smartobjects {

class SmartObjectLayer;

// The file type a record names for a file, by its extension (PSD and PSB
// by their signatures, the rest upper-cased to four characters).
engine::psd::FourCC file_type_of_path(const std::filesystem::path& path);

class SmartObjectLayerModel : public gen::SmartObjectLayerBase {
public:
    SmartObjectLayerModel() = default;
    explicit SmartObjectLayerModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }

protected:
    engine::psd::SmartObjectRecord smart_record() const;
    // Where the layer's linked-file record stands: the document's block and
    // the record's place in it; nullopt when the document has none of the id.
    struct Found {
        engine::psd::TaggedBlock* block = nullptr;
        std::size_t index = 0;
        engine::psd::LinkedFile file;
    };
    std::optional<Found> linked_file() const;
    Found required_linked_file() const;
    // The folder of the file the layer's document was loaded from (absolute);
    // empty when it was not loaded from a file.
    std::filesystem::path document_folder() const;
    // The contents' bytes: the embedded file, or the linked file read from
    // its path (only on this explicit request).
    std::vector<std::uint8_t> content_bytes() const;
    // The contents become `bytes` (a file of `file_type`, named `name`):
    // for this layer alone under a new id, or for every layer that shows
    // the record. The frame stays; the layer is drawn anew.
    void replace_with(std::vector<std::uint8_t> bytes, engine::psd::FourCC file_type, const std::u16string& name,
                      bool only_this);
    // Draws the layer from its contents through its placement; a warp is
    // cut into `subdivision` cells a patch side (0: as its size asks).
    void render(int subdivision = 0);
    // The layer's smart-object block, edited and written back; with
    // `redraw` the layer is drawn anew, and a drawing that fails puts the
    // block back as it was before the error goes on.
    void edit_smart(const std::function<void(engine::psd::descriptor::Descriptor&)>& edit, bool redraw,
                    int subdivision = 0);
    // Puts `file` into the document's block for its kind (embedded records
    // in the first of 'lnk2', 'lnk3', 'lnkD', else a new 'lnk2'; linked ones
    // in 'lnkE'), in place of the record found at `old` when given. A block
    // left empty goes.
    void store_file(engine::psd::LinkedFile file, const std::optional<Found>& old);
    // A copy of the layer above it in its document, under a new layer id;
    // with `own_contents` the copy gets a record of its own.
    std::shared_ptr<SmartObjectLayer> copy_layer(bool own_contents);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::smartobjects
