// TiffStreamReader and TiffStreamWriter: the engine's TIFF byte reader and
// writer. A reader keeps its own copy of the bytes it was given; both keep
// the container they work on, and refuse to work once it is disposed.
#pragma once

#include "gen/interop/fileformats/fileformats/tiff/filemanagement/tiff_stream_reader_base.hpp"
#include "gen/interop/fileformats/fileformats/tiff/filemanagement/tiff_stream_writer_base.hpp"
#include "gen/interop/image/stream_container_model.hpp"
#include "vemora/engine/formats/tiff_tags.hpp"

#include <memory>
#include <optional>

namespace vemora::interop::api::fileformats::tiff::filemanagement {

class TiffStreamReaderModel : public gen::TiffStreamReaderBase {
public:
    // The reader, after checking that its container (if any) is usable.
    const engine::formats::TiffByteReader& reader() const;

    std::optional<engine::formats::TiffByteReader> reader_;
    std::shared_ptr<StreamContainer> container_;  // null for bytes
};

class TiffStreamWriterModel : public gen::TiffStreamWriterBase {
public:
    engine::formats::TiffByteWriter& writer();

    std::optional<engine::formats::TiffByteWriter> writer_;
    std::shared_ptr<StreamContainer> container_;
};

}  // namespace vemora::interop::api::fileformats::tiff::filemanagement
