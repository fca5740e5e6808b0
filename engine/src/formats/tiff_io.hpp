// The libtiff glue the TIFF encoder and decoder share: a Stream behind
// libtiff's client I/O, errors carried back out of its callbacks, and the
// custom fields libtiff needs to be told about.
#pragma once

#include "common.hpp"
#include "vemora/engine/formats/tiff.hpp"

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vemora::engine::formats::detail {

struct TiffIo {
    Stream& stream;
    CallbackError error;
};

class TiffFile {
public:
    TiffFile(TiffIo& io, const char* mode, std::int64_t max_alloc);
    ~TiffFile() {
        if (tif_) TIFFClose(tif_);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* get() { return tif_; }
    // The size of the stream being read.
    std::int64_t size() const { return io_.stream.length(); }
    // libtiff calls answer 1 (or a count) on success.
    void ok(int rc, const std::string& what) {
        if (rc != 1) fail(what);
    }
    [[noreturn]] void fail(const std::string& what) { io_.error.raise<TiffImageException>("TIFF " + what); }

private:
    TiffIo& io_;
    TIFF* tif_ = nullptr;
};

const char* compression_name(TiffCompressions c);

// The Windows XP text tags, UTF-16LE byte arrays.
inline constexpr ttag_t kXpTags[5] = {40091, 40092, 40093, 40094, 40095};

// The XP tags' text: UTF-8 to UTF-16LE with its terminator, and back.
std::vector<std::uint8_t> ucs2(const std::string& s);
std::string from_ucs2(const std::uint8_t* p, std::uint32_t n);

// True for the tags libtiff writes from its own fields (or from the
// image), which an entry of the options' tag list cannot stand for.
bool libtiff_writes(std::uint16_t tag);
// Declares the entries of tags libtiff does not know and sets them.
void write_extra_tags(TIFF* tif, const std::vector<TiffTag>& tags);

// Declares the XP tags to libtiff, which forgets custom fields at every new
// directory.
void register_xp_tags(TIFF* tif);

// The a* or b* sample (`k` 1 or 2) of ITU L*a*b* (a* over -85..85, b* over
// -75..125, L* as in CIE L*a*b*) from our own Lab sample (a* and b* centred
// on half of `full`), and back; `full` is 255 or 65535.
std::uint32_t itu_from_lab(std::uint32_t v, int k, std::uint32_t full);
std::uint32_t lab_from_itu(std::uint32_t v, int k, std::uint32_t full);

}  // namespace vemora::engine::formats::detail
