// Colour profiles given and handed out as stream sources: the properties of
// the save options and of the document that name a profile for a colour
// model.
#pragma once

#include "gen/interop/sources/sources/stream_source_model.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vemora::interop::api::sources {

// The ICC profile the whole stream of `source` holds (read from its start,
// the stream's position kept), checked to describe `model`; empty for a
// null source.
std::vector<std::uint8_t> icc_profile_of(const std::shared_ptr<StreamSource>& source, engine::ColorModel model);

// A profile held by a property: the source it was given as, or a new one
// over the bytes read from a file.
class IccProfileProperty {
public:
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    void set(const std::shared_ptr<StreamSource>& source, engine::ColorModel model);
    // The profile as read from a file: a source over its bytes.
    void set_bytes(std::vector<std::uint8_t> bytes);
    std::shared_ptr<StreamSource> get();

private:
    std::vector<std::uint8_t> bytes_;
    std::shared_ptr<engine::StreamSource> source_;
};

}  // namespace vemora::interop::api::sources
