// Format detection: one table of signatures, tried in order. A signature
// that refines another (APNG of PNG, DNG of TIFF, AI of PDF and PostScript)
// stands before it; the weak TGA heuristic stands last.

#include "vemora/engine/formats/image_format.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vemora::engine::formats {

namespace {

using Bytes = std::span<const std::uint8_t>;

struct Probe {
    Bytes head;
    Bytes tail;

    bool has(std::string_view magic, std::size_t at = 0) const {
        return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
    }
    // True when `text` occurs anywhere in the head.
    bool contains(std::string_view text) const {
        std::string_view h(reinterpret_cast<const char*>(head.data()), head.size());
        return h.find(text) != std::string_view::npos;
    }
    std::uint32_t be32(std::size_t at) const {
        return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 | std::uint32_t(head[at + 2]) << 8 |
               head[at + 3];
    }
    std::uint32_t le32(std::size_t at) const {
        return std::uint32_t(head[at]) | std::uint32_t(head[at + 1]) << 8 | std::uint32_t(head[at + 2]) << 16 |
               std::uint32_t(head[at + 3]) << 24;
    }
    std::uint16_t le16(std::size_t at) const { return std::uint16_t(head[at] | head[at + 1] << 8); }
};

bool png(const Probe& p) {
    return p.has("\x89PNG\r\n\x1a\n");
}

// An animated PNG announces itself with an acTL chunk before the first IDAT.
bool apng(const Probe& p) {
    if (!png(p)) return false;
    std::size_t at = 8;
    while (at + 8 <= p.head.size()) {
        std::uint32_t length = p.be32(at);
        if (p.has("acTL", at + 4)) return true;
        if (p.has("IDAT", at + 4) || p.has("IEND", at + 4) || length > 0x7fffffffu) return false;
        at += 12 + std::size_t(length);
    }
    return false;
}

bool jpeg(const Probe& p) {
    return p.has("\xff\xd8\xff");
}

bool gif(const Probe& p) {
    return p.has("GIF87a") || p.has("GIF89a");
}

// "BM" alone is too common a start: the DIB header size must be a known one.
bool bmp(const Probe& p) {
    if (!p.has("BM") || p.head.size() < 16 || p.head[15] != 0) return false;
    switch (p.head[14]) {
        case 12:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124:
            return true;
        default:
            return false;
    }
}

bool tiff(const Probe& p) {
    return p.has(std::string_view("II*\0", 4)) || p.has(std::string_view("MM\0*", 4)) ||
           p.has(std::string_view("II+\0", 4)) || p.has(std::string_view("MM\0+", 4));
}

// A DNG is a classic TIFF whose first directory holds DNGVersion (50706).
bool dng(const Probe& p) {
    if (p.head.size() < 8) return false;
    bool little = p.has(std::string_view("II*\0", 4));
    if (!little && !p.has(std::string_view("MM\0*", 4))) return false;
    auto u16 = [&](std::size_t at) { return little ? p.le16(at) : std::uint16_t(p.head[at] << 8 | p.head[at + 1]); };
    auto u32 = [&](std::size_t at) { return little ? p.le32(at) : p.be32(at); };
    std::uint64_t ifd = u32(4);
    if (ifd + 2 > p.head.size()) return false;
    std::uint64_t count = u16(ifd);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t entry = ifd + 2 + 12 * i;
        if (entry + 2 > p.head.size()) return false;
        std::uint16_t tag = u16(entry);
        if (tag == 50706) return true;
        if (tag > 50706) return false;  // entries are sorted by tag
    }
    return false;
}

bool psd(const Probe& p) {
    return p.has("8BPS");
}

bool jpeg2000(const Probe& p) {
    return p.has(std::string_view("\0\0\0\x0cjP  \r\n\x87\n", 12)) || p.has("\xff\x4f\xff\x51");
}

// RIFF containers: WebP, and CorelDRAW's drawings ("CDR" and a version
// character) and exchange files ("CMX1").
bool riff(const Probe& p, std::string_view form) {
    return (p.has("RIFF") || p.has("RIFX")) && p.has(form, 8);
}
bool webp(const Probe& p) {
    return p.has("RIFF") && p.has("WEBP", 8);
}
bool cdr(const Probe& p) {
    return riff(p, "CDR") || riff(p, "cdr");
}
bool cmx(const Probe& p) {
    return riff(p, "CMX1") || riff(p, "cmx1");
}

bool dicom(const Probe& p) {
    return p.has("DICM", 128);
}

bool djvu(const Probe& p) {
    return p.has("AT&TFORM") && (p.has("DJVU", 12) || p.has("DJVM", 12) || p.has("DJVI", 12));
}

// EMF: an EMR_HEADER record (type 1) with the " EMF" signature at 40.
bool emf(const Probe& p) {
    return p.head.size() >= 44 && p.le32(0) == 1 && p.has(" EMF", 40);
}

// WMF: the placeable header's key, or a standard header (memory or disk
// metafile, nine words long, version 1 or 3).
bool wmf(const Probe& p) {
    if (p.has("\xd7\xcd\xc6\x9a")) return true;
    if (p.head.size() < 18) return false;
    std::uint16_t type = p.le16(0), words = p.le16(2), version = p.le16(4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

// An OpenDocument package: a zip whose first entry is the stored file
// "mimetype" holding the media type.
bool open_document(const Probe& p, std::string_view media_type) {
    if (!p.has("PK\x03\x04") || p.head.size() < 30) return false;
    std::size_t name_length = p.le16(26), extra_length = p.le16(28);
    if (name_length != 8 || !p.has("mimetype", 30)) return false;
    std::size_t data = 30 + name_length + extra_length;
    std::size_t size = p.le32(18);
    return size == media_type.size() && p.has(media_type, data);
}
bool odg(const Probe& p) {
    return open_document(p, "application/vnd.oasis.opendocument.graphics");
}
bool otg(const Probe& p) {
    return open_document(p, "application/vnd.oasis.opendocument.graphics-template");
}

// Illustrator writes PDF (with its private data and creator marks) or, in
// older versions, PostScript with "%%Creator: Adobe Illustrator" and its
// "%AI" comments.
bool ai(const Probe& p) {
    if (p.has("%PDF-"))
        return p.contains("Adobe Illustrator") || p.contains("/AIMetaData") || p.contains("/AIPrivateData") ||
               p.contains("/Illustrator ");
    if (p.has("%!PS-Adobe-"))
        return p.contains("%%Creator: Adobe Illustrator") || p.contains("%AI5_FileFormat") ||
               p.contains("%%AI8_CreatorVersion");
    return false;
}

// EPS: PostScript whose first line names an EPSF version, or the binary
// header of a DOS EPS file.
bool eps(const Probe& p) {
    if (p.has("\xc5\xd0\xd3\xc6")) return true;
    if (!p.has("%!PS-Adobe-")) return false;
    std::string_view h(reinterpret_cast<const char*>(p.head.data()), p.head.size());
    std::string_view first_line = h.substr(0, h.find_first_of("\r\n"));
    return first_line.find(" EPSF-") != std::string_view::npos;
}

// SVG: after an optional byte order mark and white space, an <svg element,
// or an XML declaration followed (within the head) by one.
bool svg(const Probe& p) {
    std::string_view h(reinterpret_cast<const char*>(p.head.data()), p.head.size());
    if (h.starts_with("\xef\xbb\xbf")) h.remove_prefix(3);
    h.remove_prefix(std::min(h.find_first_not_of(" \t\r\n"), h.size()));
    if (h.starts_with("<svg")) return true;
    if (!h.starts_with("<?xml") && !h.starts_with("<!--") && !h.starts_with("<!DOCTYPE")) return false;
    return h.find("<svg") != std::string_view::npos;
}

// TGA has no signature at its start: version 2 files end in a footer;
// older ones are recognised by a header whose every field is plausible.
bool tga(const Probe& p) {
    static constexpr std::string_view kFooter("TRUEVISION-XFILE.\0", 18);
    if (p.tail.size() >= kFooter.size() &&
        std::memcmp(p.tail.data() + p.tail.size() - kFooter.size(), kFooter.data(), kFooter.size()) == 0)
        return true;
    if (p.head.size() < 18) return false;
    std::uint8_t map_type = p.head[1], image_type = p.head[2], depth = p.head[16], descriptor = p.head[17];
    std::uint16_t map_length = p.le16(5), width = p.le16(12), height = p.le16(14);
    std::uint8_t map_depth = p.head[7];
    bool indexed = image_type == 1 || image_type == 9;
    bool known_type = indexed || image_type == 2 || image_type == 3 || image_type == 10 || image_type == 11;
    if (!known_type || map_type > 1 || width == 0 || height == 0 || (descriptor & 0xc0) != 0) return false;
    if (indexed != (map_type == 1)) return false;
    if (map_type == 1 &&
        (map_length == 0 || (map_depth != 15 && map_depth != 16 && map_depth != 24 && map_depth != 32)))
        return false;
    if (map_type == 0 && (map_length != 0 || map_depth != 0 || p.le16(3) != 0)) return false;
    if (indexed) return depth == 8 || depth == 16;
    if (image_type == 3 || image_type == 11) return depth == 8 || depth == 16;
    return depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

struct Signature {
    FileFormat format;
    bool (*matches)(const Probe&);
};

constexpr Signature kSignatures[] = {
    {FileFormat::Apng, apng},         {FileFormat::Png, png},   {FileFormat::Jpeg, jpeg}, {FileFormat::Gif, gif},
    {FileFormat::Bmp, bmp},           {FileFormat::Dng, dng},   {FileFormat::Tiff, tiff}, {FileFormat::Psd, psd},
    {FileFormat::Jpeg2000, jpeg2000}, {FileFormat::Webp, webp}, {FileFormat::Cdr, cdr},   {FileFormat::Cmx, cmx},
    {FileFormat::Dicom, dicom},       {FileFormat::Djvu, djvu}, {FileFormat::Emf, emf},   {FileFormat::Wmf, wmf},
    {FileFormat::Odg, odg},           {FileFormat::Otg, otg},   {FileFormat::Ai, ai},     {FileFormat::Eps, eps},
    {FileFormat::Svg, svg},           {FileFormat::Tga, tga},
};

}  // namespace

FileFormat detect_format(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
    Probe probe{head, tail};
    for (const Signature& s : kSignatures)
        if (s.matches(probe)) return s.format;
    return FileFormat::Undefined;
}

FileFormat detect_format(Stream& stream) {
    std::vector<std::uint8_t> head(kDetectHeadSize);
    std::int64_t start = stream.position();
    std::size_t n = 0;
    while (n < head.size()) {
        std::size_t got = stream.read_at(start + std::int64_t(n), head.data() + n, head.size() - n);
        if (got == 0) break;
        n += got;
    }
    head.resize(n);
    std::uint8_t tail[kDetectTailSize];
    std::size_t tail_size = 0;
    if (stream.can_seek()) {
        std::int64_t length = stream.length();
        if (length - start >= std::int64_t(kDetectTailSize))
            tail_size = stream.read_at(length - std::int64_t(kDetectTailSize), tail, kDetectTailSize);
    }
    return detect_format(head, std::span<const std::uint8_t>(tail, tail_size == kDetectTailSize ? tail_size : 0));
}

}  // namespace vemora::engine::formats
