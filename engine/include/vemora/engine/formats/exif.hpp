// EXIF metadata: the TIFF structure an APP1 segment or a TIFF file holds
// (header, IFD0 with the image's own tags, the Exif, GPS and
// interoperability directories it points to, and IFD1 with the thumbnail),
// read in either byte order into directory entries and written back as one
// TIFF structure. Entries hold their values little-endian, as TiffTag does
// everywhere; the byte order of the record is the one it is written in.
#pragma once

#include "vemora/engine/formats/tiff.hpp"
#include "vemora/engine/formats/tiff_tags.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine::formats {

// The identifier an APP1 segment starts with.
inline constexpr char kExifSegmentHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
// The largest value of a JPEG segment's length field, which counts its own
// two bytes: an APP1 segment holds at most 65533 bytes of payload.
inline constexpr std::int32_t kMaxExifSegmentSize = 65535;

namespace exif_tag {
inline constexpr std::uint16_t exif_ifd = 0x8769;
inline constexpr std::uint16_t gps_ifd = 0x8825;
inline constexpr std::uint16_t interop_ifd = 0xA005;
inline constexpr std::uint16_t jpeg_interchange_format = 0x0201;
inline constexpr std::uint16_t jpeg_interchange_format_length = 0x0202;
inline constexpr std::uint16_t maker_note = 0x927C;
inline constexpr std::uint16_t user_comment = 0x9286;
}  // namespace exif_tag

struct ExifRecord {
    bool big_endian = false;
    std::vector<TiffTag> common;   // IFD0, without the directory pointers
    std::vector<TiffTag> exif;     // the Exif IFD, without the interoperability pointer
    std::vector<TiffTag> gps;      // the GPS IFD
    std::vector<TiffTag> interop;  // the interoperability IFD, kept as read
    // IFD1: the thumbnail's tags (without its offset and length) and its
    // JPEG stream.
    std::vector<TiffTag> thumbnail_tags;
    std::vector<std::uint8_t> thumbnail;
    // The maker note read as a directory, when it is one whose values lie
    // within the structure it came from; its raw bytes stay in `exif`.
    std::vector<TiffTag> maker_note_entries;
    // Where the maker note stood in the structure it was read from, and its
    // bytes as read. Maker notes that are directories hold offsets from the
    // TIFF header: when the note is written elsewhere unchanged, those
    // offsets move with it.
    std::uint32_t maker_note_offset = 0;
    std::vector<std::uint8_t> maker_note_read;

    bool empty() const { return common.empty() && exif.empty() && gps.empty() && thumbnail.empty(); }
};

// Which directory a tag number belongs in when it is given without one:
// the GPS tags are 0 to 31, the TIFF image tags of IFD0 are listed, the rest
// is the Exif IFD's.
enum class ExifDirectory { Common, Exif, Gps };
ExifDirectory exif_directory_of(std::uint16_t tag);

// Reads a TIFF structure (without the "Exif\0\0" identifier; one with it is
// accepted too). ImageLoadException for what is no TIFF structure or points
// outside itself, and for directories that loop.
ExifRecord parse_exif(std::span<const std::uint8_t> tiff);
// The EXIF record of one page of a TIFF file: the tags of the page's own
// directory (at `ifd_offset`) that describe it, without those that lay out
// its pixels, and the Exif, GPS and interoperability directories it points
// to. A TIFF file's next directory is its next page, not a thumbnail.
ExifRecord parse_tiff_page_exif(std::span<const std::uint8_t> file, std::uint32_t ifd_offset);
// The Exif (with its interoperability directory) and GPS directories of a
// record, laid out to stand at the even file offset `base` of a TIFF file
// of the record's byte order whose page directory another writer makes.
struct ExifDirectories {
    std::vector<std::uint8_t> bytes;
    std::uint32_t exif_at = 0;  // 0: none
    std::uint32_t gps_at = 0;
};
ExifDirectories serialize_exif_directories(const ExifRecord& record, std::uint64_t base);
// The TIFF structure in the record's byte order. ArgumentException for a
// tag whose count the EXIF standard fixes and the entry does not have.
std::vector<std::uint8_t> serialize_exif(const ExifRecord& record);
// The APP1 payload: the identifier, then the structure; ArgumentException
// when it does not fit one segment.
std::vector<std::uint8_t> exif_segment(const ExifRecord& record);

// Entry lookup and edits, keeping directories in tag order.
const TiffTag* find_tag(const std::vector<TiffTag>& tags, std::uint16_t id);
void put_tag(std::vector<TiffTag>& tags, TiffTag tag);
bool erase_tag(std::vector<TiffTag>& tags, std::uint16_t id);
// The directory of the record a tag goes to.
std::vector<TiffTag>& directory_for(ExifRecord& record, std::uint16_t tag);
const std::vector<TiffTag>& directory_for(const ExifRecord& record, std::uint16_t tag);
// Places entries given without their directory.
void add_tags(ExifRecord& record, const std::vector<TiffTag>& tags);

// Typed values of entries (nullopt when the tag is absent or of another
// type).
std::optional<std::string> exif_ascii(const TiffTag* tag);
std::optional<std::uint32_t> exif_unsigned(const TiffTag* tag);  // BYTE, SHORT, LONG or UNDEFINED[1]
std::optional<std::vector<std::uint16_t>> exif_shorts(const TiffTag* tag);
std::optional<std::vector<TiffRational>> exif_rationals(const TiffTag* tag);
std::optional<std::vector<TiffSRational>> exif_srationals(const TiffTag* tag);
// A UserComment value: its character code (ASCII, UNICODE in the record's
// byte order, or undefined) decoded to UTF-8.
std::string decode_user_comment(const TiffTag& tag, bool big_endian);
// ASCII when it is, else UNICODE (UTF-16 in the record's byte order).
TiffTag encode_user_comment(const std::string& utf8, bool big_endian);

}  // namespace vemora::engine::formats
