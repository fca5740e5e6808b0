// JpegExifData: the EXIF record of a JPEG file, with its thumbnail.
#pragma once

#include "gen/interop/exif/exif/jpeg_exif_data_base.hpp"

#include <span>
#include <vector>

namespace vemora::interop::api {
class RasterImage;
}

namespace vemora::interop::api::exif {

class JpegExifData;

class JpegExifDataModel : public gen::JpegExifDataBase {
public:
    // A record of parsed EXIF bytes (a TIFF structure, or an APP1 payload).
    static std::shared_ptr<JpegExifData> parse(std::span<const std::uint8_t> bytes);
    // The TIFF structure as it is now, the thumbnail's pixels encoded anew.
    std::vector<std::uint8_t> tiff_structure();

protected:
    // Encodes the thumbnail's pixels into the record.
    void refresh_thumbnail();
    // The thumbnail as handed out, so edits of its pixels reach the next
    // serialisation; null until it is read or set.
    std::shared_ptr<RasterImage> thumbnail_;
};

}  // namespace vemora::interop::api::exif
