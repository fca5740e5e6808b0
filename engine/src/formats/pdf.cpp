/*
 * Writes image pages as a PDF document, straight to the output stream. `check_options` validates
 * the pages and options first and settles the plan. Then `encode` reserves object numbers, writes
 * each page's image and page objects, and ends with the shared objects that refer back to them:
 * page tree, bookmarks, information, metadata and catalog. `PdfWriter` is the state they share: it
 * notes where each object begins, and `finish` turns those positions into the cross-reference
 * table, so it has to come last. Samples go out either through the JPEG encoder or through
 * `FlateRows`, while the alpha is gathered in memory and written afterwards as an object of its
 * own.
 */
#include "vemora/engine/formats/pdf.hpp"

#include "common.hpp"
#include "parallel_deflate.hpp"
#include "vemora/engine/color/icc.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace vemora::engine::formats {

namespace {

// ------------------------------------------------------------ PDF syntax

bool is_ascii(const std::string& s) {
    // The cast matters where `char` is signed: a byte such as 0xC3 would be negative and pass as
    // below 0x80.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A text string: literal when ASCII, else UTF-16BE with a byte order mark.
std::string text_string(const std::string& s) {
    if (is_ascii(s)) {
        std::string out = "(";
        for (char c : s) {
            // Parentheses delimit a literal string and the backslash starts an escape, so each
            // gets a backslash in front.
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            // Line ends are escaped because a PDF reader takes a bare carriage return inside a
            // literal string for a line feed.
            if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else
                out += c;
        }
        return out + ")";
    }
    std::string out = "<FEFF";
    char hex[8];
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The input is taken as UTF-8 and the lead byte gives the sequence length. A byte that is
        // no valid lead counts as one character with its own value, so the loop always moves
        // forward.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // The mask keeps the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three,
        // 0x07 for four. For the bytes C3 A9, n is 2, C3 leaves 3, and 3 << 6 | 0x29 gives 0xE9,
        // written as 00E9. A sequence cut off by the end of the string uses the bytes that are
        // there.
        std::uint32_t cp = n == 1 ? c : c & (0x7f >> n);
        for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3f);
        i += static_cast<std::size_t>(n);
        auto unit = [&](std::uint32_t u) {
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u));
            out += hex;
        };
        // Code points above the 16-bit range become a surrogate pair. U+1F600 less 0x10000 is
        // 0xF600; its upper bits give D83D and its low ten bits DE00.
        if (cp >= 0x10000)
            cp -= 0x10000, unit(0xd800 + (cp >> 10)), unit(0xdc00 + (cp & 0x3ff));
        else
            unit(cp);
    }
    return out + ">";
}

// Covers what element text needs. Quotes pass unchanged, so the result belongs between tags, as
// `pdfa_xmp` uses it, and not inside an attribute value.
std::string xml_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// PDF numbers have no exponent form, hence the fixed notation with four decimals. Trailing zeros
// are trimmed only as far as the point: 0.5000 becomes 0.5, and 100.0000 becomes 100 because the
// loop stops at the point before it can reach the integer's own zeros.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Numbers objects and records where they start. A number can be reserved long before its object is
// written, which lets objects refer to ones that come later in the file. One object must be ended
// before the next begins, and each reserved number has to be written before `finish`, or its table
// entry is left with offset 0.
class PdfWriter {
public:
    explicit PdfWriter(Stream& out) : out_(out) {}

    void raw(const std::string& s) { out_.write(s.data(), s.size()); }
    void raw(const std::uint8_t* p, std::size_t n) { out_.write(p, n); }
    // Numbers start at 1, since object 0 is the fixed free entry that `finish` writes at the head
    // of the table.
    int reserve() { return ++last_; }
    void begin(int id) {
        // Objects are not written in the order of their numbers, so the table grows to whatever
        // number comes and the gaps hold 0 until filled.
        if (offsets_.size() <= static_cast<std::size_t>(id)) offsets_.resize(static_cast<std::size_t>(id) + 1, 0);
        // Taken before the object header is written: the table must point at the number in "7 0
        // obj". The offsets are plain stream positions, so they count from the start of the file
        // when the document starts at position 0.
        offsets_[static_cast<std::size_t>(id)] = out_.position();
        raw(std::to_string(id) + " 0 obj\n");
    }
    void end() { raw("\nendobj\n"); }
    void object(int id, const std::string& body) {
        begin(id);
        raw(body);
        end();
    }
    std::int64_t position() const { return out_.position(); }
    Stream& stream() { return out_; }

    void finish(int root, int info, const std::string& id) {
        // The position of the word "xref" is what the startxref line at the end repeats; a reader
        // starts from there.
        const std::int64_t xref = out_.position();
        std::string t = "xref\n0 " + std::to_string(last_ + 1) + "\n0000000000 65535 f \n";
        char line[24];
        for (int i = 1; i <= last_; ++i) {
            const std::int64_t at =
                static_cast<std::size_t>(i) < offsets_.size() ? offsets_[static_cast<std::size_t>(i)] : 0;
            // Each entry must be exactly 20 bytes, because readers index into the table: ten
            // digits, a space, five digits, a space, "n", a space and the line feed. The space
            // before the line feed is part of that count.
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(at));
            t += line;
        }
        t += "trailer\n<< /Size " + std::to_string(last_ + 1) + " /Root " + std::to_string(root) + " 0 R /Info " +
             std::to_string(info) + " 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" + std::to_string(xref) +
             "\n%%EOF\n";
        raw(t);
    }

private:
    Stream& out_;
    int last_ = 0;
    std::vector<std::int64_t> offsets_;
};

std::string ref(int id) {
    return std::to_string(id) + " 0 R";
}

// A Flate stream body compressed on all cores, sent to a sink.
class FlateRows {
public:
    // Compression level 6 with zlib's default strategy, which is 0.
    explicit FlateRows(detail::ParallelDeflate::Sink sink) : deflate_(6, 0, std::move(sink)) {}
    // Rows of `row_bytes` from `data` (count rows).
    void add(const std::uint8_t* data, std::size_t row_bytes, std::size_t count) {
        // Blocks hold about 256 KiB of whole rows, and at least one row however long it is. Rows
        // of 3000 bytes give 262144 / 3000 = 87 rows per block. The inner maximum avoids a
        // division by zero for empty rows.
        const std::size_t per_block =
            std::max<std::size_t>(1, (std::size_t(256) << 10) / std::max<std::size_t>(row_bytes, 1));
        // The bytes are copied: compression goes on after this returns. A
        // block takes its window from the rows before it in the same call.
        for (std::size_t r0 = 0; r0 < count; r0 += per_block) {
            const std::size_t r1 = std::min(count, r0 + per_block);
            // Deflate can refer back at most 32 KiB, so that much of the preceding data is enough
            // for a window. The first block of a call has nothing before it, so `before` is 0 and
            // `submit` is told so by `r0 > 0`.
            const std::size_t before = std::min(r0 * row_bytes, std::size_t(32768));
            auto bytes =
                std::make_shared<std::vector<std::uint8_t>>(data + r0 * row_bytes - before, data + r1 * row_bytes);
            deflate_.submit(
                [bytes, before](std::vector<std::uint8_t>& input, std::vector<std::uint8_t>* window) {
                    // The copy holds the window first and the block after it; `before` is the
                    // border between the two.
                    input.assign(bytes->begin() + static_cast<std::ptrdiff_t>(before), bytes->end());
                    if (window) window->assign(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(before));
                },
                r0 > 0);
        }
    }
    // The compressed data is complete only after this, so callers must finish before they measure
    // or use what the sink received.
    void finish() { deflate_.finish(); }

private:
    detail::ParallelDeflate deflate_;
};

// Gives the current time as ISO 8601 for XMP, or as the PDF form, which starts with D: and has no
// separators. Both end in Z because `gmtime_r` yields UTC.
std::string utc_date(bool xmp) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, xmp ? "%Y-%m-%dT%H:%M:%SZ" : "D:%Y%m%d%H%M%SZ", &tm);
    return buf;
}

std::vector<std::uint8_t> srgb_profile() {
    // PDF/A-1 output intents take ICC version 2 profiles only (PDF 1.4
    // predates version 4).
    std::vector<std::uint8_t> bytes = color::srgb_profile(2.1);
    if (bytes.empty()) throw ImageSaveException("Cannot serialise the sRGB profile.");
    return bytes;
}

// The object numbers of one page, reserved together before any page is written. The two soft mask
// numbers are reserved even for pages without alpha; `write_page_image` then fills them with
// placeholders.
struct PageObjects {
    int page, contents, image, image_length, smask, smask_length;
};

// What the whole document is written as.
struct DocumentPlan {
    // A reference into the caller's `PdfOptions`, so a plan must not outlive the options it was
    // made from.
    const PdfCoreOptions& core;
    // `tagged` holds only for PDF/A-1a and therefore implies `pdfa`.
    bool pdfa, tagged, outline;
};

// Runs before the first byte is written, so a document refused here leaves the stream untouched.
// The later functions rely on its checks: at least one page, no null source and no empty image,
// which keeps their divisions and `front()` calls valid.
DocumentPlan check_options(std::span<const PdfPage> pages, const PdfOptions& o) {
    if (pages.empty()) throw ArgumentException("A PDF document needs at least one page.");
    const PdfCoreOptions& core = o.pdf_core_options;
    if (core.jpeg_quality < 0 || core.jpeg_quality > 100)
        throw ArgumentOutOfRangeException("PDF JPEG quality must be 0 (lossless) to 100 (got " +
                                          std::to_string(core.jpeg_quality) + ").");
    if (core.pdf_compliance != PdfComplianceVersion::Pdf15 && core.pdf_compliance != PdfComplianceVersion::PdfA1a &&
        core.pdf_compliance != PdfComplianceVersion::PdfA1b)
        throw ArgumentException("PDF compliance " + std::to_string(static_cast<int>(core.pdf_compliance)) +
                                " is not one of 0 to 2.");
    // Zero by zero means that no page size is given and each page takes the size of its image. One
    // side alone is refused.
    if (o.page_size.width < 0 || o.page_size.height < 0 || (o.page_size.width > 0) != (o.page_size.height > 0))
        throw ArgumentException("PDF page size needs a positive width and height (or neither).");
    if (core.headings_outline_levels < 0 || core.expanded_outline_levels < 0 || core.bookmarks_outline_level < 0)
        throw ArgumentOutOfRangeException("PDF outline levels must not be negative.");
    // Pages are images: they carry no headings for an outline to list.
    if (core.headings_outline_levels != 0)
        throw NotSupportedException("PDF headings_outline_levels " + std::to_string(core.headings_outline_levels) +
                                    " cannot be written: image pages have no headings to outline (use 0).");
    const bool pdfa = core.pdf_compliance != PdfComplianceVersion::Pdf15;
    for (const PdfPage& p : pages) {
        if (!p.source) throw ArgumentNullException("A PDF page has no image.");
        if (p.source->width() <= 0 || p.source->height() <= 0)
            throw ArgumentException("A PDF page image has no pixels.");
        // The only output intent written is sRGB, which cannot describe CMYK values.
        if (pdfa && p.source->format().model == ColorModel::CMYK)
            throw NotSupportedException("PDF/A pages in CMYK need a CMYK output profile; convert the page to RGB.");
        if (core.jpeg_quality && p.source->format().model == ColorModel::Lab)
            throw NotSupportedException("PDF pages in Lab are stored lossless only (jpeg_quality 0).");
    }
    // Any positive `bookmarks_outline_level` turns bookmarks on; the list is flat, so the level
    // itself makes no further difference.
    return {core, pdfa, core.pdf_compliance == PdfComplianceVersion::PdfA1a, core.bookmarks_outline_level > 0};
}

// The colour of a page through JPEG; its alpha, if kept, Flate-compressed
// into `alpha_data`.
void write_jpeg_samples(PdfWriter& w, RowSource& src, const DocumentPlan& plan, bool alpha,
                        std::vector<std::uint8_t>& alpha_data) {
    const PixelFormat sf = src.format();
    JpegOptions jo;
    jo.quality = plan.core.jpeg_quality;
    jo.color_type = sf.model == ColorModel::Gray   ? JpegCompressionColorMode::Grayscale
                    : sf.model == ColorModel::CMYK ? JpegCompressionColorMode::Cmyk
                                                   : JpegCompressionColorMode::YCbCr;
    // PDF/A pages get no soft mask, so alpha in the source has to be blended into the colour here.
    jo.preblend_alpha_if_present = plan.pdfa;
    // This also covers PDF/A pages whose source has alpha. The encoder then writes directly into
    // the open stream object.
    if (!alpha) {
        encode(src, w.stream(), jo);
        return;
    }
    // The alpha goes to the soft mask; the colour to the JPEG.
    const int nc = color_channels(sf.model);
    imaging::ConvertedRowSource rows(src, {sf.model, true, SampleType::UInt8});
    // The whole page is held in memory because it is used twice, once for the mask and once for
    // the JPEG.
    Raster all = read_all(rows);
    Raster color = imaging::convert(all, {sf.model, false, SampleType::UInt8});
    FlateRows mask([&](const std::uint8_t* p, std::size_t n) { alpha_data.insert(alpha_data.end(), p, p + n); });
    std::vector<std::uint8_t> a(static_cast<std::size_t>(src.width()) * static_cast<std::size_t>(src.height()));
    // Samples are interleaved with the alpha last, so a pixel takes nc + 1 bytes. In RGB, the
    // alpha of pixel 2 is at byte 2 * 4 + 3 = 11.
    for (std::size_t k = 0; k < a.size(); ++k)
        a[k] = all.bytes()[k * static_cast<std::size_t>(nc + 1) + static_cast<std::size_t>(nc)];
    mask.add(a.data(), static_cast<std::size_t>(src.width()), static_cast<std::size_t>(src.height()));
    mask.finish();
    encode(color, w.stream(), jo);
}

// The colour of a page Flate-compressed in bands, at 8 or 16 bits; its
// alpha, if kept, into `alpha_data`.
void write_flate_samples(PdfWriter& w, RowSource& src, const DocumentPlan& plan, bool alpha, bool wide,
                         std::vector<std::uint8_t>& alpha_data) {
    const PixelFormat sf = src.format();
    const int iw = src.width(), ih = src.height();
    const int nc = color_channels(sf.model);
    const PixelFormat read_format{sf.model, alpha, wide ? SampleType::UInt16 : SampleType::UInt8};
    // Under PDF/A the read format has no alpha, and a matte of 1.0 is given for it to be blended
    // against. Otherwise the colour stays unblended and the alpha goes to the mask.
    imaging::ConvertedRowSource rows(src, read_format, plan.pdfa ? 1.0f : imaging::kNoMatte);
    FlateRows color([&](const std::uint8_t* p, std::size_t n) { w.raw(p, n); });
    FlateRows mask([&](const std::uint8_t* p, std::size_t n) { alpha_data.insert(alpha_data.end(), p, p + n); });
    const std::size_t ss = sample_size(read_format.type);
    const std::size_t in_row = static_cast<std::size_t>(iw) * read_format.pixel_size();
    const std::size_t color_row = static_cast<std::size_t>(iw) * static_cast<std::size_t>(nc) * ss;
    const std::size_t alpha_row = static_cast<std::size_t>(iw) * ss;
    // Bands of about 4 MiB bound the memory used for a page, with at least one row each. An 8-bit
    // RGBA page 4000 pixels wide has rows of 16000 bytes, which gives 262 rows per band.
    const int band =
        static_cast<int>(std::max<std::size_t>(1, (std::size_t(4) << 20) / std::max<std::size_t>(in_row, 1)));
    std::vector<std::uint8_t> buf, cbuf, abuf;
    for (int y = 0; y < ih; y += band) {
        const int n = std::min(band, ih - y);
        buf.resize(in_row * static_cast<std::size_t>(n));
        rows.read_rows(y, n, buf.data(), in_row);
        cbuf.resize(color_row * static_cast<std::size_t>(n));
        abuf.resize(alpha ? alpha_row * static_cast<std::size_t>(n) : 0);
        const std::size_t px = read_format.pixel_size();
        // Splits each interleaved pixel into its colour samples and its alpha, since PDF keeps the
        // two in separate images. Rows are packed without padding, so one index runs over the
        // whole band.
        for (std::size_t k = 0; k < static_cast<std::size_t>(iw) * static_cast<std::size_t>(n); ++k) {
            const std::uint8_t* s = &buf[k * px];
            std::uint8_t* d = &cbuf[k * static_cast<std::size_t>(nc) * ss];
            // PDF samples of 16 bits are big-endian.
            for (std::size_t b = 0; b < static_cast<std::size_t>(nc) * ss; b += ss) {
                // The swap takes the samples in memory as little-endian: 0x1234 is stored as 34 12
                // and goes out as 12 34.
                if (ss == 2)
                    d[b] = s[b + 1], d[b + 1] = s[b];
                else
                    d[b] = s[b];
            }
            if (alpha) {
                const std::uint8_t* a = s + static_cast<std::size_t>(nc) * ss;
                if (ss == 2)
                    abuf[2 * k] = a[1], abuf[2 * k + 1] = a[0];
                else
                    abuf[k] = a[0];
            }
        }
        // Since `add` copies the rows, the buffers can be refilled for the next band at once.
        // Bands must be added from top to bottom, as they form one continuous stream.
        color.add(cbuf.data(), color_row, static_cast<std::size_t>(n));
        if (alpha) mask.add(abuf.data(), alpha_row, static_cast<std::size_t>(n));
    }
    // The colour has to be flushed before returning, because the caller takes the stream's length
    // from the writer's position.
    color.finish();
    if (alpha) mask.finish();
}

// A page's image XObject, its soft mask (or null) and their lengths.
void write_page_image(PdfWriter& w, RowSource& src, const PageObjects& ids, const DocumentPlan& plan) {
    const PixelFormat sf = src.format();
    const int iw = src.width(), ih = src.height();
    const bool jpeg = plan.core.jpeg_quality > 0;
    // PDF/A-1 forbids soft masks, so its pages are written opaque.
    const bool alpha = sf.alpha && !plan.pdfa;
    // PDF/A-1 is PDF 1.4, whose images have at most 8 bits per component.
    const bool wide = sf.type != SampleType::UInt8 && !jpeg && !plan.pdfa;
    std::string space = sf.model == ColorModel::Gray   ? "/DeviceGray"
                        : sf.model == ColorModel::CMYK ? "/DeviceCMYK"
                        : sf.model == ColorModel::Lab
                            ? "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>]"
                            : "/DeviceRGB";
    // The Lab ranges map stored samples back to values: an 8-bit a* sample of 128 gives -128 + 128
    // * 255 / 255 = 0.
    std::string decode = sf.model == ColorModel::Lab ? " /Decode [0 100 -128 127 -128 127]"
                         : sf.model == ColorModel::CMYK && jpeg
                             ? " /Decode [1 0 1 0 1 0 1 0]"  // Adobe JPEG CMYK is inverted
                             : "";
    const int bpc = wide ? 16 : 8;

    w.begin(ids.image);
    // The length is given as a reference to another object because the compressed size is unknown
    // until the samples have been written, and the writer never goes back to patch earlier bytes.
    w.raw("<< /Type /XObject /Subtype /Image /Width " + std::to_string(iw) + " /Height " + std::to_string(ih) +
          " /ColorSpace " + space + " /BitsPerComponent " + std::to_string(bpc) + decode +
          (jpeg ? " /Filter /DCTDecode" : " /Filter /FlateDecode") + (alpha ? " /SMask " + ref(ids.smask) : "") +
          " /Length " + ref(ids.image_length) + " >>\nstream\n");
    // Taken right after the "stream" line, so that the length counts sample bytes only. The line
    // feed before "endstream" is left out in the same way, by measuring before it is written.
    const std::int64_t start = w.position();
    std::vector<std::uint8_t> alpha_data;
    if (jpeg)
        write_jpeg_samples(w, src, plan, alpha, alpha_data);
    else
        write_flate_samples(w, src, plan, alpha, wide, alpha_data);
    const std::int64_t length = w.position() - start;
    w.raw("\nendstream");
    w.end();
    w.object(ids.image_length, std::to_string(length));
    // The mask is a separate object and cannot be written while the image object is open, which is
    // why its data was collected in `alpha_data`. Its length goes through its own object like the
    // image's.
    if (alpha) {
        w.begin(ids.smask);
        w.raw("<< /Type /XObject /Subtype /Image /Width " + std::to_string(iw) + " /Height " + std::to_string(ih) +
              " /ColorSpace /DeviceGray /BitsPerComponent " + std::to_string(jpeg ? 8 : bpc) +
              " /Filter /FlateDecode /Length " + ref(ids.smask_length) + " >>\nstream\n");
        w.raw(alpha_data.data(), alpha_data.size());
        w.raw("\nendstream");
        w.end();
        w.object(ids.smask_length, std::to_string(alpha_data.size()));
    } else {
        // No mask, but its numbers were reserved, so both get a small object and a real offset in
        // the table.
        w.object(ids.smask, "null");
        w.object(ids.smask_length, "0");
    }
}

// A page's contents and page object: the image at its resolution, or
// fitted to the page size.
void write_page(PdfWriter& w, const PdfPage& page, std::size_t index, const PageObjects& ids, int pages_id,
                const PdfOptions& o, const DocumentPlan& plan) {
    const int iw = page.source->width(), ih = page.source->height();
    // The page's own resolution wins, then the one in the options, then 72 dpi, where one pixel is
    // one point.
    ResolutionSetting res = page.resolution.empty() ? o.resolution_settings : page.resolution;
    if (res.empty()) res = {72, 72};
    // Points are 1/72 inch: 3000 pixels at 300 dpi make 720 points.
    const double natural_w = iw * 72.0 / res.horizontal_resolution, natural_h = ih * 72.0 / res.vertical_resolution;
    double pw = natural_w, ph = natural_h, dw = natural_w, dh = natural_h, dx = 0, dy = 0;
    if (o.page_size.width > 0) {
        pw = o.page_size.width, ph = o.page_size.height;
        // The smaller ratio keeps the whole image on the page with its proportions, enlarging it
        // if needed, and the rest is split evenly as margins. An image of 720 by 360 points on a
        // 612 by 792 page gets k = 0.85, becomes 612 by 306 and sits at dx 0, dy 243.
        const double k = std::min(pw / natural_w, ph / natural_h);
        dw = natural_w * k, dh = natural_h * k, dx = (pw - dw) / 2, dy = (ph - dh) / 2;
    }
    // PDF draws an image into the unit square, so the matrix carries its full size and position.
    // The q and Q around it restore the graphics state.
    std::string content = "q " + number(dw) + " 0 0 " + number(dh) + " " + number(dx) + " " + number(dy) + " cm ";
    // The marked content number is 0 on each page, which has one figure; `write_structure_tree`
    // refers to it by that number.
    content += plan.tagged ? "/Figure << /MCID 0 >> BDC /Im0 Do EMC Q\n" : "/Im0 Do Q\n";
    // The content ends in a line feed that its size includes, so "endstream" can follow directly.
    w.object(ids.contents, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    // StructParents is the page's key in the parent tree and must match the index used in
    // `write_structure_tree`.
    w.object(ids.page, "<< /Type /Page /Parent " + ref(pages_id) + " /MediaBox [0 0 " + number(pw) + " " + number(ph) +
                           "] /Resources << /XObject << /Im0 " + ref(ids.image) + " >> >> /Contents " +
                           ref(ids.contents) + (plan.tagged ? " /StructParents " + std::to_string(index) : "") + " >>");
}

// Untitled pages are named by position counted from 1. Bookmarks and the figures' alternate text
// both use this, so they agree.
std::string page_title(std::span<const PdfPage> pages, std::size_t i) {
    return pages[i].title.empty() ? "Page " + std::to_string(i + 1) : pages[i].title;
}

// One bookmark per page, in a flat list.
void write_outline(PdfWriter& w, std::span<const PdfPage> pages, const std::vector<PageObjects>& objs, int outlines,
                   const std::vector<int>& items, const PdfCoreOptions& core) {
    // Items form a doubly linked list through Prev and Next, with the ends left open. An item
    // names the one after it before that is written, so `items` must already hold a reserved
    // number for each page.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string item = "<< /Title " + text_string(page_title(pages, i)) + " /Parent " + ref(outlines) + " /Dest [" +
                           ref(objs[i].page) + " /Fit]";
        if (i > 0) item += " /Prev " + ref(items[i - 1]);
        if (i + 1 < pages.size()) item += " /Next " + ref(items[i + 1]);
        w.object(items[i], item + " >>");
    }
    const int count = static_cast<int>(pages.size());
    w.object(outlines, "<< /Type /Outlines /First " + ref(items.front()) + " /Last " + ref(items.back()) + " /Count " +
                           std::to_string(core.expanded_outline_levels > 0 ? count : -count) + " >>");
}

std::string info_dictionary(const PdfDocumentInfo& di, const std::string& created) {
    // The date goes in without `text_string` because `utc_date` yields only ASCII without
    // parentheses or backslashes.
    std::string info_dict = "<< /Producer (vemora.psd) /CreationDate (" + created + ")";
    if (!di.title.empty()) info_dict += " /Title " + text_string(di.title);
    if (!di.author.empty()) info_dict += " /Author " + text_string(di.author);
    if (!di.subject.empty()) info_dict += " /Subject " + text_string(di.subject);
    if (!di.keywords.empty()) info_dict += " /Keywords " + text_string(di.keywords);
    return info_dict + " >>";
}

// The XMP packet PDF/A requires: its part and conformance, and the
// document information repeated.
std::string pdfa_xmp(const PdfDocumentInfo& di, bool tagged, const std::string& created_xmp) {
    // PDF/A requires this packet to agree with the information dictionary, so the producer, the
    // fields and the tests for empty ones mirror `info_dictionary`. A change to one needs the same
    // change in the other.
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" "
           "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>1</pdfaid:part>"
           "<pdfaid:conformance>" +
           std::string(tagged ? "A" : "B") +
           "</pdfaid:conformance></rdf:Description>\n"
           "<rdf:Description rdf:about=\"\" "
           "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"><pdf:Producer>vemora.psd</pdf:Producer>" +
           (di.keywords.empty() ? "" : "<pdf:Keywords>" + xml_escape(di.keywords) + "</pdf:Keywords>") +
           "</rdf:Description>\n"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:CreateDate>" +
           created_xmp +
           "</xmp:CreateDate></rdf:Description>\n<rdf:Description rdf:about=\"\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
           (di.title.empty() ? ""
                             : "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(di.title) +
                                   "</rdf:li></rdf:Alt></dc:title>") +
           (di.author.empty()
                ? ""
                : "<dc:creator><rdf:Seq><rdf:li>" + xml_escape(di.author) + "</rdf:li></rdf:Seq></dc:creator>") +
           (di.subject.empty() ? ""
                               : "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(di.subject) +
                                     "</rdf:li></rdf:Alt></dc:description>") +
           "</rdf:Description>\n</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// The sRGB output intent of PDF/A; answers the intent's object number.
int write_output_intent(PdfWriter& w) {
    // Writes two complete objects, so it may only be called while no other object is open.
    // `encode` calls it while the catalog is still just a string.
    const int icc = w.reserve(), intent = w.reserve();
    const auto profile = srgb_profile();
    w.begin(icc);
    // N is the number of colour components of the profile, three for RGB. The size is known
    // beforehand, so the length stands directly in the dictionary.
    w.raw("<< /N 3 /Length " + std::to_string(profile.size()) + " >>\nstream\n");
    w.raw(profile.data(), profile.size());
    w.raw("\nendstream");
    w.end();
    w.object(
        intent,
        "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1) /Info (sRGB IEC61966-2.1) "
        "/DestOutputProfile " +
            ref(icc) + " >>");
    return intent;
}

// One figure per page, the page title as its alternate text; answers the
// structure tree root's object number.
int write_structure_tree(PdfWriter& w, std::span<const PdfPage> pages, const std::vector<PageObjects>& objs) {
    const int root = w.reserve(), parents = w.reserve();
    std::string figures, nums;
    std::vector<int> elems;
    for (std::size_t i = 0; i < pages.size(); ++i) elems.push_back(w.reserve());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // K 0 is the marked content number that `write_page` put on this page, and Pg says which
        // page it belongs to.
        w.object(elems[i], "<< /Type /StructElem /S /Figure /P " + ref(root) + " /Pg " + ref(objs[i].page) +
                               " /K 0 /Alt " + text_string(page_title(pages, i)) + " >>");
        figures += ref(elems[i]) + " ";
        // The parent tree leads from a page back to its figure: key i is the page's StructParents
        // value, and position 0 in the array answers content number 0. Keys must ascend, which the
        // loop order ensures.
        nums += std::to_string(i) + " [" + ref(elems[i]) + "] ";
    }
    w.object(parents, "<< /Nums [" + nums + "] >>");
    w.object(root, "<< /Type /StructTreeRoot /K [" + figures + "] /ParentTree " + ref(parents) + " >>");
    return root;
}

// The file identifier, from the creation time and the file's size.
std::string file_id(const std::string& created, std::int64_t size) {
    // The checksum of the date combined with the size seeds the generator, so the identifier is
    // reproducible: the same date and size give the same one.
    std::uint32_t h = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(created.data()), static_cast<uInt>(created.size())));
    std::mt19937 rng(h ^ static_cast<std::uint32_t>(size));
    char id[33];
    // Sixteen bytes make 32 hex digits. Each call also writes a terminating zero that the next one
    // overwrites, and the last one needs the 33rd place.
    for (int k = 0; k < 16; ++k) std::snprintf(id + 2 * k, 3, "%02x", static_cast<unsigned>(rng() & 0xff));
    return id;
}

}  // namespace

void encode(std::span<const PdfPage> pages, Stream& out, const PdfOptions& o) {
    const DocumentPlan plan = check_options(pages, o);
    const PdfCoreOptions& core = plan.core;

    PdfWriter w(out);
    // The second line is a comment of four bytes above 0x7f, which tells transfer tools that the
    // file is binary.
    w.raw(plan.pdfa ? "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n" : "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n");
    const int catalog = w.reserve(), pages_id = w.reserve(), info = w.reserve();
    // Zero stands for no outline; the number is used only when `plan.outline` is set.
    const int outlines = plan.outline ? w.reserve() : 0;
    std::vector<PageObjects> objs;
    // Members in a braced list are evaluated from left to right, so the numbers follow the field
    // order of `PageObjects`. Without an outline the first page gets 4 to 9 and the second starts
    // at 10.
    for (std::size_t i = 0; i < pages.size(); ++i)
        objs.push_back({w.reserve(), w.reserve(), w.reserve(), w.reserve(), w.reserve(), w.reserve()});
    std::vector<int> outline_items;
    if (plan.outline)
        for (std::size_t i = 0; i < pages.size(); ++i) outline_items.push_back(w.reserve());

    for (std::size_t i = 0; i < pages.size(); ++i) {
        write_page_image(w, *pages[i].source, objs[i], plan);
        write_page(w, pages[i], i, objs[i], pages_id, o, plan);
    }

    std::string kids;
    for (const PageObjects& p : objs) kids += ref(p.page) + " ";
    // The order of Kids is the order in which readers show the pages.
    w.object(pages_id, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    if (plan.outline) write_outline(w, pages, objs, outlines, outline_items, core);

    const PdfDocumentInfo& di = o.pdf_document_info;
    const std::string created = utc_date(false), created_xmp = utc_date(true);
    w.object(info, info_dictionary(di, created));

    std::string catalog_dict = "<< /Type /Catalog /Pages " + ref(pages_id);
    if (plan.outline)
        catalog_dict +=
            " /Outlines " + ref(outlines) + (core.expanded_outline_levels > 0 ? " /PageMode /UseOutlines" : "");
    std::string xmp(o.xmp_data.begin(), o.xmp_data.end());
    if (plan.pdfa) {
        if (!xmp.empty())
            throw NotSupportedException(
                "PDF/A writes its own XMP metadata; a given XMP packet cannot be merged into it yet.");
        xmp = pdfa_xmp(di, plan.tagged, created_xmp);
        catalog_dict += " /OutputIntents [" + ref(write_output_intent(w)) + "]";
    }
    // Outside PDF/A this is the caller's packet, written byte for byte; without one there is no
    // metadata object.
    if (!xmp.empty()) {
        const int meta = w.reserve();
        w.object(meta, "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" +
                           xmp + "\nendstream");
        catalog_dict += " /Metadata " + ref(meta);
    }
    if (plan.tagged)
        catalog_dict += " /StructTreeRoot " + ref(write_structure_tree(w, pages, objs)) +
                        " /MarkInfo << /Marked true >> /Lang (en)";
    // The catalog is written after the objects it points to because its dictionary collects their
    // numbers along the way.
    w.object(catalog, catalog_dict + " >>");
    // The size that goes into the identifier is the position just before the cross-reference
    // table.
    w.finish(catalog, info, file_id(created, w.position()));
}

void encode(RowSource& source, Stream& out, const PdfOptions& options) {
    // The document title also serves as the page title, and the empty resolution makes
    // `write_page` fall back to the one in the options.
    const PdfPage page{&source, options.pdf_document_info.title, {}};
    encode(std::span<const PdfPage>(&page, 1), out, options);
}

}  // namespace vemora::engine::formats
