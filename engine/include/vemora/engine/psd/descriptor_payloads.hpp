// The payloads of the two descriptor items that the tree keeps as bytes
// but that name files: a path ('Pth ') and an alias ('alis').
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine::psd::descriptor {

// A path item's payload: a four-character prefix (the text kind, "txtu"),
// the payload's length and the path's count of UTF-16 code units (both
// little-endian), then the path in UTF-16 little-endian.
struct FilePath {
    std::string prefix = "txtu";
    std::u16string path;
};
// ImageLoadException naming what does not fit.
FilePath parse_file_path(std::span<const std::uint8_t> payload);
// ArgumentException for a prefix of other than four characters.
std::vector<std::uint8_t> encode_file_path(const FilePath& path);

// The file an alias record (the Mac OS alias of version 2) points at: its
// POSIX path when it holds one, else its HFS path (colon-separated), else
// its file name; nullopt when the payload is no such record.
std::optional<std::string> alias_path(std::span<const std::uint8_t> payload);

}  // namespace vemora::engine::psd::descriptor
