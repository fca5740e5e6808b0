// PDF-based Illustrator documents through qpdf: a page's box and
// content stream, the document information, the XMP packet, and the
// private data Illustrator keeps beside the page (the same PostScript-based
// script the older versions write, maybe deflated and cut into blocks).

#include "pdf.hpp"
#include "vemora/engine/error.hpp"

// qpdf's smart pointers are the standard ones.
#define POINTERHOLDER_TRANSITION 4
#include <zlib.h>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>

namespace vemora::engine::formats::ai {

namespace {

// Turns a PDF held in memory into a PdfParts value, and writes a copy of one back with new private
// data. read_pdf picks a page and takes one of two routes: text from the private dictionary is
// joined and inflated where marked, and when that yields neither private data nor metadata, the
// page's content, XObjects, shadings and fonts are gathered instead. write_pdf works on the first
// page and stores the text as a single block that read_pdf can read again. In the helpers a false
// or empty result generally means the item is left out, while malformed ends the whole load. Both
// entry points run inside guarded, which gives callers one exception type for those failures.
constexpr std::string_view kCompressed = "%AI12_CompressedData";
// More blocks than any file writes: a bound for a damaged NumBlock.
constexpr int kMaxBlocks = 100000;
// The inflated private data may not grow past this.
constexpr std::size_t kMaxPrivateData = std::size_t(1) << 30;

// Takes a phrase that completes the sentence, without a full stop. It never returns, so callers
// can use it as the last branch of a check and rely on the condition afterwards.
[[noreturn]] void malformed(const std::string& what) {
    throw ImageLoadException("The Illustrator document is malformed: " + what + ".");
}

// Undoes general filters such as Flate but not image codecs. Anything that is not a stream gives
// empty text, so callers can pass the result of a key lookup without testing it first. The bytes
// are copied because the buffer is released on return.
std::string stream_text(QPDFObjectHandle stream) {
    if (!stream.isStream()) return {};
    auto data = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// Inflates a whole zlib stream through a 64 KiB buffer, going round for as long as zlib answers
// Z_OK. Only Z_STREAM_END counts as success; every other way out of the loop ends in malformed.
std::string inflate_all(std::string_view in) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) malformed("its private data cannot be inflated");
    std::string out;
    char buf[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    // zlib counts input in a uInt, so the length is capped before the cast.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), 0x7fffffff));
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is what is left of the buffer, so the difference is what this round produced:
        // with 65000 bytes left of 65536, 536 are appended.
        out.append(buf, sizeof buf - z.avail_out);
        // Tested after each append, so the text overshoots the bound by one buffer at most.
        // Setting rc ends the loop and leads to the same error exit as damaged data.
        if (out.size() > kMaxPrivateData) rc = Z_MEM_ERROR;
    }
    // Must come before malformed: z_stream has no destructor, and the throw would leak zlib's
    // state.
    inflateEnd(&z);
    // Z_BUF_ERROR: the stream broke off before its end.
    if (rc != Z_STREAM_END) malformed("its compressed private data is damaged");
    return out;
}

// The dictionary of Illustrator's private data on a page (null if none).
QPDFObjectHandle private_of(QPDFObjectHandle page) {
    // getKeyIfDict answers null for something that is not a dictionary, so a page without any of
    // these levels falls through to the null result.
    QPDFObjectHandle piece = page.getKeyIfDict("/PieceInfo");
    if (!piece.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle ill = piece.getKeyIfDict("/Illustrator");
    if (!ill.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle priv = ill.getKeyIfDict("/Private");
    // The handle shares the object inside the document, so keys that write_pdf replaces through it
    // end up in the written file.
    return priv.isDictionary() ? priv : QPDFObjectHandle::newNull();
}

// Blocks are numbered from 1. With a NumBlock of 3 and an /AIPrivateData4 but no /AIPrivateData5
// the answer is 4. A stated block that does not exist still counts, and read_pdf then adds empty
// text for it.
int block_count(QPDFObjectHandle priv) {
    QPDFObjectHandle n = priv.getKeyIfDict("/NumBlock");
    int count = 0;
    // Clamped while still 64 bits wide, so that a negative count becomes 0 and a huge one cannot
    // be cut to a wrong int.
    if (n.isInteger()) count = static_cast<int>(std::clamp<long long>(n.getIntValue(), 0, kMaxBlocks));
    // Blocks past the stated count (or all of them when none is stated).
    while (count < kMaxBlocks && priv.hasKey("/AIPrivateData" + std::to_string(count + 1))) ++count;
    return count;
}

// Gives UTF-8 whichever encoding the PDF string uses; a missing key or another type gives an empty
// string.
std::string text_of(QPDFObjectHandle info, const char* key) {
    QPDFObjectHandle v = info.getKeyIfDict(key);
    return v.isString() ? v.getUTF8Value() : std::string();
}

// Forms drawn inside forms: deeper ones (and loops) are not followed.
constexpr int kMaxFormDepth = 8;
// An image may not hold more samples than this.
constexpr std::uint64_t kMaxImageSamples = std::uint64_t(1) << 28;

// Decoded stream data; false when qpdf cannot undo its filters. `what`
// names the stream in the error when its data is broken.
bool decoded(QPDFObjectHandle stream, std::string& out, const char* what) {
    // The pipeline appends to out as data arrives, so out should be empty on entry. After a false
    // result it may hold the still encoded bytes and must not be used.
    Pl_String pipe(what, nullptr, out);
    bool attempted = false;
    // Two answers come back: attempted tells whether the filters are ones qpdf can undo, ok
    // whether doing so worked. The first case is merely unsupported, the second is broken data and
    // ends the load. The level qpdf_dl_all includes lossy image filters such as DCT.
    const bool ok = stream.pipeStreamData(&pipe, &attempted, 0, qpdf_dl_all, true, false);
    if (!attempted) return false;
    if (!ok) malformed(std::string(what) + " of its page cannot be decoded");
    return true;
}

// The colour channels of an image's colour space (0: one not drawn).
int channels_of(QPDFObjectHandle space) {
    // An ICC based space is an array of the name and a profile stream, whose /N states the
    // channels. The profile itself is not looked at, and counts other than 1, 3 and 4 are refused.
    if (space.isArray() && space.getArrayNItems() >= 2 && space.getArrayItem(0).isNameAndEquals("/ICCBased")) {
        QPDFObjectHandle n = space.getArrayItem(1).isStream() ? space.getArrayItem(1).getDict().getKey("/N")
                                                              : QPDFObjectHandle::newNull();
        const long long v = n.isInteger() ? n.getIntValue() : 0;
        return v == 1 || v == 3 || v == 4 ? static_cast<int>(v) : 0;
    }
    // A device space may be wrapped in an array of one, as in [/DeviceRGB]. Longer arrays, such as
    // indexed or separation spaces, match none of the names below and give 0.
    if (space.isArray() && space.getArrayNItems() == 1) space = space.getArrayItem(0);
    if (space.isNameAndEquals("/DeviceGray") || space.isNameAndEquals("/G")) return 1;
    if (space.isNameAndEquals("/DeviceRGB") || space.isNameAndEquals("/RGB")) return 3;
    if (space.isNameAndEquals("/DeviceCMYK") || space.isNameAndEquals("/CMYK")) return 4;
    return 0;
}

// Fills out from an image XObject. False means a kind that is not handled, and the caller leaves
// it out; an impossible size or too little data ends the load. Since out may be partly filled on
// false, it has to be discarded then.
bool read_image(QPDFObjectHandle image, PdfXObject& out) {
    QPDFObjectHandle dict = image.getDict();
    QPDFObjectHandle w = dict.getKey("/Width"), h = dict.getKey("/Height"), bpc = dict.getKey("/BitsPerComponent");
    // Stencil masks carry no colour of their own, so they are turned away before their other keys
    // are judged.
    if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue()) return false;
    if (!w.isInteger() || !h.isInteger()) malformed("an image of its page has no size");
    const long long width = w.getIntValue(), height = h.getIntValue();
    // The factor 4 is the largest channel count channels_of gives. An image of 8192 by 8192 makes
    // exactly 2^28 and still passes. The bound also keeps both sides within int for the casts that
    // follow.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) * 4 > kMaxImageSamples)
        malformed("an image of its page has an impossible size");
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bits = bpc.isInteger() ? static_cast<int>(std::clamp<long long>(bpc.getIntValue(), 0, 64)) : 8;
    out.channels = channels_of(dict.getKey("/ColorSpace"));
    // What passes is 8 bits a sample with 1, 3 or 4 channels, or 1 bit with a single channel. This
    // is settled before decoding, so refused images cost no memory.
    if (out.channels == 0 || !(out.bits == 8 || (out.bits == 1 && out.channels == 1))) return false;
    if (!decoded(image, out.samples, "an image")) return false;
    // Rows are padded to whole bytes. Ten pixels of 1 bit grey take (10 + 7) / 8 = 2 bytes, ten of
    // 8 bit RGB take (240 + 7) / 8 = 30.
    const std::size_t row = (std::size_t(out.width) * std::size_t(out.channels) * std::size_t(out.bits) + 7) / 8;
    // Only data that is too short is an error; bytes after the last row are kept in samples.
    if (out.samples.size() < row * std::size_t(out.height)) malformed("an image of its page ends early");
    QPDFObjectHandle mask = dict.getKey("/SMask");
    if (mask.isStream()) {
        QPDFObjectHandle md = mask.getDict();
        std::string alpha;
        // The mask is used only when it matches the image pixel for pixel at 8 bits, as nothing
        // here rescales it. One of another size or depth is passed over and the image is kept with
        // its alpha unset.
        if (md.getKey("/Width").isInteger() && md.getKey("/Width").getIntValue() == width &&
            md.getKey("/Height").isInteger() && md.getKey("/Height").getIntValue() == height &&
            (!md.getKey("/BitsPerComponent").isInteger() || md.getKey("/BitsPerComponent").getIntValue() == 8) &&
            decoded(mask, alpha, "an image's mask")) {
            if (alpha.size() < std::size_t(out.width) * std::size_t(out.height))
                malformed("the soft mask of an image of its page ends early");
            out.alpha = std::move(alpha);
        }
    }
    return true;
}

// ---- shadings

constexpr int kMaxFunctionDepth = 8;
// A gradient is stored as this many evenly spaced colours instead of as its function.
constexpr int kShadingSamples = 256;

// All or nothing: one entry that is not a finite number empties the whole result, so positions
// never shift. Reading stops after 64 entries. Callers check the size, since empty can mean
// missing, invalid or really empty.
std::vector<double> numbers_of(QPDFObjectHandle array) {
    std::vector<double> out;
    if (!array.isArray()) return out;
    for (int k = 0; k < array.getArrayNItems() && k < 64; ++k) {
        QPDFObjectHandle v = array.getArrayItem(k);
        if (!v.isNumber() || !std::isfinite(v.getNumericValue())) return {};
        out.push_back(v.getNumericValue());
    }
    return out;
}

// A PDF function of one input at t: exponential (type 2) and stitching
// (type 3) ones; false for the others.
bool evaluate(QPDFObjectHandle f, double t, std::vector<double>& out, int depth) {
    // Sampled and calculator functions are streams, not dictionaries, and so end here. The depth
    // limit stops stitching functions that contain themselves.
    if (depth > kMaxFunctionDepth || !f.isDictionary()) return false;
    QPDFObjectHandle type = f.getKey("/FunctionType");
    std::vector<double> domain = numbers_of(f.getKey("/Domain"));
    // The ends are sorted because std::clamp requires its low bound not to exceed its high one,
    // and a file may give them reversed.
    if (domain.size() >= 2) t = std::clamp(t, std::min(domain[0], domain[1]), std::max(domain[0], domain[1]));
    if (type.isInteger() && type.getIntValue() == 2) {
        std::vector<double> c0 = numbers_of(f.getKey("/C0")), c1 = numbers_of(f.getKey("/C1"));
        if (c0.empty()) c0 = {0};
        if (c1.empty()) c1 = {1};
        if (c0.size() != c1.size()) return false;
        const double n = f.getKey("/N").isNumber() ? f.getKey("/N").getNumericValue() : 1;
        // The weight of C1 against C0: with C0 0, C1 1, N 2 and t 0.5 it is 0.25, and so is the
        // result. Negative t is raised to 0, because a fractional power of it would be NaN.
        const double p = std::pow(std::max(t, 0.0), n);
        out.resize(c0.size());
        for (std::size_t k = 0; k < c0.size(); ++k) out[k] = c0[k] + p * (c1[k] - c0[k]);
        // A negative N at t = 0 gives infinity; such results are refused here so that no caller
        // has to clamp them.
        return std::all_of(out.begin(), out.end(), [](double v) { return std::isfinite(v); });
    }
    if (type.isInteger() && type.getIntValue() == 3) {
        QPDFObjectHandle functions = f.getKey("/Functions");
        const std::vector<double> bounds = numbers_of(f.getKey("/Bounds")), encode = numbers_of(f.getKey("/Encode"));
        if (!functions.isArray() || domain.size() < 2) return false;
        const int count = functions.getArrayNItems();
        // k functions need k - 1 bounds and k pairs in Encode. The indexing below relies on these
        // sizes.
        if (count < 1 || bounds.size() != std::size_t(count - 1) || encode.size() != std::size_t(2 * count))
            return false;
        // Finds the part that t falls in; a t equal to a bound belongs to the part after it. With
        // bounds {0.5} over 0 to 1, t = 0.5 picks the second function.
        int i = 0;
        while (i < count - 1 && t >= bounds[i]) ++i;
        const double lo = i == 0 ? domain[0] : bounds[i - 1], hi = i == count - 1 ? domain[1] : bounds[i];
        // Maps t from its part onto that part's Encode pair. For t = 0.75 in the part 0.5 to 1
        // with the pair 1, 0 this gives 1 + 0.25 * -1 / 0.5 = 0.5. A part without width would
        // divide by zero, so it takes the pair's first value.
        const double u =
            hi > lo ? encode[2 * i] + (t - lo) * (encode[2 * i + 1] - encode[2 * i]) / (hi - lo) : encode[2 * i];
        return evaluate(functions.getArrayItem(i), u, out, depth + 1);
    }
    return false;
}

// Reads `bits` wide unsigned values from a byte string, high bits first.
struct BitReader {
    // Held by reference: the string must outlive the reader and stay unchanged.
    const std::string& data;
    std::size_t bit = 0;
    bool read(int bits, double& out) {
        std::uint64_t v = 0;
        // Checked before anything is read, so a failed read leaves the position where it was.
        if (bit + std::size_t(bits) > data.size() * 8) return false;
        // The position counts bits from the start of the data: bit 10 is in byte 1, reached by
        // shifting right by 7 - 2 = 5. Widths up to 64 fit in v; read_mesh asks for 32 at most.
        for (int k = 0; k < bits; ++k, ++bit)
            v = v << 1 | ((static_cast<unsigned char>(data[bit >> 3]) >> (7 - (bit & 7))) & 1);
        out = static_cast<double>(v);
        return true;
    }
    // Moves up to the next byte boundary, 13 to 16, and leaves 16 at 16.
    void align() { bit = (bit + 7) / 8 * 8; }
};

// Reading stops quietly at this count and the patches found so far are kept.
constexpr std::size_t kMaxPatches = 1 << 16;

// A Coons or tensor-product patch mesh: the patches in full, their shared
// edges and colours taken from the patch before as the flags say.
bool read_mesh(QPDFObjectHandle shading, bool tensor, PdfShading& out) {
    QPDFObjectHandle dict = shading.getDict();
    QPDFObjectHandle bc = dict.getKey("/BitsPerCoordinate"), bk = dict.getKey("/BitsPerComponent"),
                     bf = dict.getKey("/BitsPerFlag");
    if (!bc.isInteger() || !bk.isInteger() || !bf.isInteger()) return false;
    const int coord_bits = static_cast<int>(bc.getIntValue()), comp_bits = static_cast<int>(bk.getIntValue()),
              flag_bits = static_cast<int>(bf.getIntValue());
    // The widths the PDF format allows; checking them here also keeps a negative or huge value
    // away from BitReader.
    auto valid = [](int b) { return b == 1 || b == 2 || b == 4 || b == 8 || b == 12 || b == 16 || b == 24 || b == 32; };
    if (!valid(coord_bits) || !valid(comp_bits) || !(flag_bits == 2 || flag_bits == 4 || flag_bits == 8)) return false;
    QPDFObjectHandle function = dict.getKey("/Function");
    // With a function, each corner stores one parameter instead of a colour, and the function
    // turns it into the channels at the end of the loop.
    const bool parametric = !function.isNull();
    const int components = parametric ? 1 : out.channels;
    const std::vector<double> decode = numbers_of(dict.getKey("/Decode"));
    // Decode holds a low and high pair for x, one for y and one for each component: 10 numbers for
    // RGB, 6 for a parameter.
    if (decode.size() < std::size_t(4 + 2 * components)) return false;
    std::string data;
    if (!decoded(shading, data, "a shading")) return false;
    BitReader in{data};
    auto value = [&](int bits, double lo, double hi, double& v) {
        double raw;
        if (!in.read(bits, raw)) return false;
        // Spreads the raw range over lo to hi with both ends reached: at 8 bits, 0 gives lo and
        // 255 gives hi.
        v = lo + raw * (hi - lo) / (std::ldexp(1.0, bits) - 1);
        return true;
    };
    // Boundary order of the points a patch lists: p00 p01 p02 p03 p13 p23
    // p33 p32 p31 p30 p20 p10, then (tensor) p11 p12 p22 p21; index = 4i + j.
    static const int kOrder[16] = {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9};
    // The corners the colours belong to: p00 p03 p33 p30.
    std::array<double, 32> prev{};
    std::vector<double> prev_colors;
    bool have_prev = false;
    // Each patch adds four corners of channels values to patch_colors, so the quotient is the
    // number of patches. out.channels must not be 0, which read_shading sees to before calling.
    while (out.patch_colors.size() / std::size_t(out.channels) / 4 < kMaxPatches) {
        double flag;
        // Running out of data between two patches is the normal end of the mesh.
        if (!in.read(flag_bits, flag)) break;
        const int f = static_cast<int>(flag);
        // A flag of 1 to 3 borrows an edge, so the first patch has to be flagged 0.
        if (f > 3 || (f != 0 && !have_prev)) return false;
        std::array<double, 32> p{};
        std::vector<double> colors(std::size_t(4 * components));
        int first = 0, first_color = 0;
        if (f != 0) {
            // The previous patch's edge: its D2 (f 1), C2 (2) or D1 (3) side
            // becomes this one's first side, p00 to p03.
            static const int kEdges[3][4] = {{3, 7, 11, 15}, {15, 14, 13, 12}, {12, 8, 4, 0}};
            // The two corner colours that go with each borrowed edge, by position in p00 p03 p33
            // p30. For flag 1 the old points 3, 7, 11, 15 become the new 0 to 3, and old colours 1
            // and 2 become 0 and 1.
            static const int kEdgeColors[3][2] = {{1, 2}, {2, 3}, {3, 0}};
            for (int k = 0; k < 4; ++k)
                p[2 * k] = prev[2 * kEdges[f - 1][k]], p[2 * k + 1] = prev[2 * kEdges[f - 1][k] + 1];
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < components; ++c)
                    colors[std::size_t(k * components + c)] =
                        prev_colors[std::size_t(kEdgeColors[f - 1][k] * components + c)];
            // The data omits what was borrowed, so reading resumes at the fifth point and the
            // third colour.
            first = 4, first_color = 2;
        }
        const int listed = tensor ? 16 : 12;
        // A patch cut off midway is dropped. The mesh still counts as read if an earlier patch was
        // completed. The same holds for the colours below.
        for (int k = first; k < listed; ++k) {
            const int at = kOrder[k];
            if (!value(coord_bits, decode[0], decode[1], p[2 * at]) ||
                !value(coord_bits, decode[2], decode[3], p[2 * at + 1]))
                return !out.patch_colors.empty();
        }
        for (int k = first_color; k < 4; ++k)
            for (int c = 0; c < components; ++c)
                if (!value(comp_bits, decode[std::size_t(4 + 2 * c)], decode[std::size_t(5 + 2 * c)],
                           colors[std::size_t(k * components + c)]))
                    return !out.patch_colors.empty();
        // Each patch starts on a whole byte, so leftover bits after the last colour are padding.
        in.align();
        if (!tensor) {
            // A Coons patch's inner points, from its boundary: the one by
            // each corner, with the patch mirrored to put that corner first.
            auto P = [&](int i, int j, int axis) { return p[std::size_t(2 * (4 * i + j) + axis)]; };
            for (const auto& [ci, cj] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}, std::pair{3, 3}}) {
                // Maps indices so that the corner in hand acts as (0, 0). For corner (3, 0), at(0,
                // 1) reads p31, at(1, 0) reads p20, and the result goes to p21.
                auto mi = [ci = ci](int k) { return ci == 0 ? k : 3 - k; };
                auto mj = [cj = cj](int k) { return cj == 0 ? k : 3 - k; };
                for (int axis = 0; axis < 2; ++axis) {
                    auto at = [&](int a, int b) { return P(mi(a), mj(b), axis); };
                    // The weights add up to 9 (-4 + 12 - 4 + 6 - 1), so moving the whole boundary
                    // moves the inner point equally. Only boundary points are read, which is why
                    // the inner points already written do not affect the later ones.
                    p[std::size_t(2 * (4 * mi(1) + mj(1)) + axis)] =
                        (-4 * at(0, 0) + 6 * (at(0, 1) + at(1, 0)) - 2 * (at(0, 3) + at(3, 0)) +
                         3 * (at(3, 1) + at(1, 3)) - at(3, 3)) /
                        9;
                }
            }
        }
        prev = p;
        // Kept as read, before the function is applied: a following patch borrows parameters, not
        // finished channel values.
        prev_colors = colors;
        have_prev = true;
        out.patch_points.insert(out.patch_points.end(), p.begin(), p.end());
        for (int k = 0; k < 4; ++k) {
            std::vector<double> c(colors.begin() + k * components, colors.begin() + (k + 1) * components);
            if (parametric) {
                std::vector<double> v;
                // The function must yield exactly one value a channel, otherwise the corners in
                // patch_colors would no longer line up.
                if (!evaluate(function, c[0], v, 0) || v.size() != std::size_t(out.channels)) return false;
                c = v;
            }
            for (double x : c) out.patch_colors.push_back(std::clamp(x, 0.0, 1.0));
        }
    }
    return !out.patch_colors.empty();
}

// Handles axial (2) and radial (3) gradients, which end as a colour table, and patch meshes (6 and
// 7), which end as points and corner colours. Other types give false, as does a gradient whose
// function cannot be evaluated. On false, out may be partly filled and is to be dropped.
bool read_shading(QPDFObjectHandle shading, PdfShading& out) {
    QPDFObjectHandle dict = shading.isStream() ? shading.getDict() : shading;
    if (!dict.isDictionary()) return false;
    QPDFObjectHandle type = dict.getKey("/ShadingType");
    // Mesh data lives in the stream's body, so a mesh type on a plain dictionary is not accepted.
    if (type.isInteger() && (type.getIntValue() == 6 || type.getIntValue() == 7) && shading.isStream()) {
        out.mesh = true;
        out.channels = channels_of(dict.getKey("/ColorSpace"));
        return out.channels != 0 && read_mesh(shading, type.getIntValue() == 7, out);
    }
    if (!type.isInteger() || (type.getIntValue() != 2 && type.getIntValue() != 3)) return false;
    out.radial = type.getIntValue() == 3;
    out.channels = channels_of(dict.getKey("/ColorSpace"));
    const std::vector<double> coords = numbers_of(dict.getKey("/Coords"));
    // Axial gradients have two points, radial ones two circles of x, y and radius. The exact size
    // also limits what the copy below writes.
    if (out.channels == 0 || coords.size() != (out.radial ? 6u : 4u)) return false;
    std::copy(coords.begin(), coords.end(), out.coords.begin());
    std::vector<double> domain = numbers_of(dict.getKey("/Domain"));
    if (domain.size() < 2) domain = {0, 1};
    QPDFObjectHandle function = dict.getKey("/Function");
    std::vector<double> value, part;
    for (int i = 0; i < kShadingSamples; ++i) {
        // Dividing by 255 puts sample 0 on the start of the domain and sample 255 on its end.
        const double t = domain[0] + (domain[1] - domain[0]) * i / (kShadingSamples - 1);
        value.clear();
        if (function.isArray()) {
            // One function a channel.
            for (int k = 0; k < function.getArrayNItems() && k < 4; ++k) {
                if (!evaluate(function.getArrayItem(k), t, part, 0) || part.empty()) return false;
                value.push_back(part[0]);
            }
        } else if (!evaluate(function, t, value, 0)) {
            return false;
        }
        // Samples are stored channel by channel in turn, 768 values for RGB, so a wrong count in
        // one of them would shift all that follow.
        if (value.size() != std::size_t(out.channels)) return false;
        for (double v : value) out.samples.push_back(std::clamp(v, 0.0, 1.0));
    }
    return true;
}

// The shadings and shading patterns of a page's or form's resources.
void shadings_of(QPDFObjectHandle resources, std::vector<PdfShading>& shadings, std::vector<PdfShading>& patterns) {
    if (!resources.isDictionary()) return;
    QPDFObjectHandle sh = resources.getKey("/Shading");
    if (sh.isDictionary())
        for (const std::string& key : sh.getKeys()) {
            PdfShading s;
            // Dictionary keys carry a leading slash, which the name is stored without.
            s.name = key.substr(1);
            if (read_shading(sh.getKey(key), s)) shadings.push_back(std::move(s));
        }
    QPDFObjectHandle pat = resources.getKey("/Pattern");
    if (pat.isDictionary())
        for (const std::string& key : pat.getKeys()) {
            QPDFObjectHandle p = pat.getKey(key);
            QPDFObjectHandle pd = p.isStream() ? p.getDict() : p;
            // Type 2 is a shading pattern; tiling patterns are skipped.
            if (!pd.isDictionary() || !pd.getKey("/PatternType").isInteger() ||
                pd.getKey("/PatternType").getIntValue() != 2)
                continue;
            PdfShading s;
            s.name = key.substr(1);
            const std::vector<double> m = numbers_of(pd.getKey("/Matrix"));
            // Without a full set of six numbers the matrix keeps its initial value.
            if (m.size() == 6) std::copy(m.begin(), m.end(), s.matrix.begin());
            if (read_shading(pd.getKey("/Shading"), s)) patterns.push_back(std::move(s));
        }
}

constexpr std::size_t kMaxFonts = 256, kMaxFontProgram = std::size_t(1) << 26;

// The fonts of a resource dictionary. A font that cannot be read is left
// out, and its text is not drawn.
void fonts_of(QPDFObjectHandle resources, std::vector<PageFont>& out) {
    if (!resources.isDictionary()) return;
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) return;
    for (const std::string& key : fonts.getKeys()) {
        // Counts what out already holds, so several calls with the same vector share the limit.
        if (out.size() >= kMaxFonts) break;
        QPDFObjectHandle f = fonts.getKey(key);
        if (!f.isDictionary()) continue;
        PageFont font;
        font.name = key.substr(1);
        QPDFObjectHandle base = f.getKey("/BaseFont");
        if (base.isName()) font.base_font = base.getName().substr(1);
        // Subset fonts have a tag of six letters and a plus before the name: ABCDEF+Helvetica
        // becomes Helvetica. The size test makes sure that something is left.
        if (font.base_font.size() > 7 && font.base_font[6] == '+') font.base_font.erase(0, 7);
        QPDFObjectHandle subtype = f.getKey("/Subtype");
        font.composite = subtype.isName() && subtype.getName() == "/Type0";
        // Type 3 glyphs are small content streams rather than a font program, so these fonts are
        // left out.
        if (subtype.isName() && subtype.getName() == "/Type3") continue;
        QPDFObjectHandle first = f.getKey("/FirstChar");
        if (first.isInteger()) font.first_char = static_cast<int>(std::clamp<long long>(first.getIntValue(), 0, 255));
        font.widths = numbers_of(f.getKey("/Widths"));
        if (font.widths.size() > 256) font.widths.resize(256);
        for (double& w : font.widths)
            if (!std::isfinite(w) || std::abs(w) > 1e5) w = 0;
        QPDFObjectHandle descriptor = f.getKey("/FontDescriptor");
        if (descriptor.isDictionary()) {
            QPDFObjectHandle flags = descriptor.getKey("/Flags");
            // The value 4 is the Symbolic flag of the font descriptor.
            font.symbolic = flags.isInteger() && (flags.getIntValue() & 4) != 0;
            // The first program that decodes and is within the size limit wins. One with filters
            // that cannot be undone, or one too large, lets the next key have its turn, and the
            // font is kept even if none fits.
            for (const char* file : {"/FontFile2", "/FontFile3", "/FontFile"}) {
                QPDFObjectHandle program = descriptor.getKey(file);
                std::string bytes;
                if (program.isStream() && decoded(program, bytes, "a font program") &&
                    bytes.size() <= kMaxFontProgram) {
                    font.program = std::move(bytes);
                    break;
                }
            }
        }
        QPDFObjectHandle encoding = f.getKey("/Encoding");
        // Numbers the encoding names 0 to 2; -1 stands for a missing or different one.
        auto base_of = [](QPDFObjectHandle name) {
            if (!name.isName()) return -1;
            const std::string n = name.getName();
            return n == "/StandardEncoding" ? 0 : n == "/WinAnsiEncoding" ? 1 : n == "/MacRomanEncoding" ? 2 : -1;
        };
        if (encoding.isName()) {
            font.base_encoding = base_of(encoding);
        } else if (encoding.isDictionary()) {
            font.base_encoding = base_of(encoding.getKey("/BaseEncoding"));
            QPDFObjectHandle diff = encoding.getKey("/Differences");
            if (diff.isArray()) {
                // A number sets the code and each name after it takes the next: [65 /A /B 97 /a]
                // sets 65, 66 and 97. Starting at -1 ignores names ahead of the first number, and
                // names running past 255 are ignored too.
                long long code = -1;
                const int n = std::min(diff.getArrayNItems(), 4096);
                for (int k = 0; k < n; ++k) {
                    QPDFObjectHandle item = diff.getArrayItem(k);
                    if (item.isInteger()) {
                        code = item.getIntValue();
                    } else if (item.isName() && code >= 0 && code < 256) {
                        font.differences[std::size_t(code++)] = item.getName().substr(1);
                    }
                }
            }
        }
        out.push_back(std::move(font));
    }
}

// What the XObjects of a page may hold together.
struct Budget {
    // One Budget is passed by reference through the whole recursion, so the limits of 4096 objects
    // and 256 MiB hold for the page together, not for each form.
    std::size_t objects = 4096, bytes = std::size_t(1) << 28;
    bool take(std::size_t size) {
        // Refuses without taking anything. Testing the size first keeps the unsigned subtraction
        // from wrapping.
        if (objects == 0 || size > bytes) return false;
        --objects;
        bytes -= size;
        return true;
    }
};

// The image and form XObjects of a page or form.
std::vector<PdfXObject> xobjects_of(QPDFPageObjectHelper owner, int depth, Budget& budget) {
    std::vector<PdfXObject> out;
    // Images that read_image turns down are skipped and cost nothing. The others are charged by
    // their decoded size, including the soft mask.
    for (auto& [key, image] : owner.getImages()) {
        PdfXObject x;
        x.name = key.substr(1);
        if (read_image(image, x)) {
            if (!budget.take(x.samples.size() + x.alpha.size())) malformed("its page holds too many images");
            out.push_back(std::move(x));
        }
    }
    // The page is depth 0. At depth 8 images are still collected but forms are not, which is what
    // ends a form that draws itself.
    if (depth >= kMaxFormDepth) return out;
    for (auto& [key, form] : owner.getFormXObjects()) {
        PdfXObject x;
        x.name = key.substr(1);
        x.form = true;
        QPDFObjectHandle m = form.getDict().getKey("/Matrix");
        if (m.isArray() && m.getArrayNItems() == 6)
            for (int k = 0; k < 6; ++k) {
                QPDFObjectHandle v = m.getArrayItem(k);
                // An entry that is not a finite number leaves the initial value in its place.
                if (v.isNumber() && std::isfinite(v.getNumericValue())) x.matrix[k] = v.getNumericValue();
            }
        x.content = stream_text(form);
        // Charged before descending, so nested forms draw on what is left and a widely branching
        // tree runs out early.
        if (!budget.take(x.content.size())) malformed("its page holds too many forms");
        x.children = xobjects_of(QPDFPageObjectHelper(form), depth + 1, budget);
        shadings_of(form.getDict().getKey("/Resources"), x.shadings, x.patterns);
        out.push_back(std::move(x));
    }
    return out;
}

// Runs f and passes its result through. Handler order matters: ImageLoadException comes first so
// that messages from malformed arrive unchanged, and the bad_alloc and QPDFExc handlers must
// precede the one for std::exception, their common base.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const ImageLoadException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw ImageLoadException("The Illustrator document is too large to read.");
    } catch (const QPDFExc& e) {
        // The PDF library's own account of what is wrong with the file.
        throw ImageLoadException(std::string("The Illustrator document is malformed: ") + e.what());
    } catch (const std::exception& e) {
        throw ImageLoadException("The Illustrator document is malformed: " + error_report(e).message);
    }
}

}  // namespace

// page_index counts from 0. The information dictionary and the XMP packet are read whichever route
// the page takes.
PdfParts read_pdf(const std::uint8_t* bytes, std::size_t size, int page_index) {
    return guarded([&] {
        PdfParts parts;
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // qpdf reads from the caller's memory and fetches objects as they are needed, so bytes
        // must stay valid throughout the call. The result holds no qpdf handles.
        pdf.processMemoryFile("the file", reinterpret_cast<const char*>(bytes), size);
        std::string version = pdf.getPDFVersion();
        // Takes the digit after the point, 5 for 1.5. A version that does not start with 1, such
        // as 2.0, counts as 7.
        parts.minor_version = version.size() >= 3 && version[0] == '1' ? version[2] - '0' : 7;

        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        parts.page_count = static_cast<int>(pages.size());
        if (pages.empty()) malformed("it has no page");
        if (page_index < 0 || std::size_t(page_index) >= pages.size()) malformed("it has no such page");
        QPDFPageObjectHelper page = pages[std::size_t(page_index)];
        // The false arguments ask qpdf not to copy shared or inherited boxes into the page. The
        // media box is the fallback when this gives no rectangle.
        QPDFObjectHandle box = page.getCropBox(false, false);
        if (!box.isRectangle()) box = page.getMediaBox(false);
        if (box.isRectangle()) {
            // A rectangle may name any two opposite corners, so they are sorted into low and high
            // ends.
            auto r = box.getArrayAsRectangle();
            parts.page_box = {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
                              std::max(r.lly, r.ury)};
        }
        for (double v : parts.page_box)
            if (!std::isfinite(v) || std::abs(v) > 1e7) malformed("its page box is out of range");

        // Private data is looked for on the first page only; the other pages go on to be drawn
        // from their own content.
        QPDFObjectHandle priv = page_index == 0 ? private_of(page.getObjectHandle()) : QPDFObjectHandle::newNull();
        if (!priv.isNull()) {
            parts.meta = stream_text(priv.getKeyIfDict("/AIMetaData"));
            // Kept apart from the text, so a metadata stream that is present but empty can be told
            // from one that is absent.
            parts.has_meta = priv.getKeyIfDict("/AIMetaData").isStream();
            std::string blocks;
            const int count = block_count(priv);
            for (int k = 1; k <= count; ++k) {
                blocks += stream_text(priv.getKeyIfDict("/AIPrivateData" + std::to_string(k)));
                if (blocks.size() > kMaxPrivateData) malformed("its private data is too large");
            }
            // Tested on the joined text, because the marker stands once at the very start and the
            // zlib stream runs on across the blocks. substr copes with text shorter than the
            // marker.
            parts.compressed = std::string_view(blocks).substr(0, kCompressed.size()) == kCompressed;
            // The view points into blocks, which is fine here: inflate_all returns a new string
            // before the assignment replaces the old one.
            if (parts.compressed) blocks = inflate_all(std::string_view(blocks).substr(kCompressed.size()));
            parts.private_data = std::move(blocks);
        }
        // Metadata alone is enough to skip this part, and content, XObjects, shadings and fonts
        // then stay unfilled.
        if (parts.private_data.empty() && parts.meta.empty()) {
            // Drawn from the page itself.
            Pl_String out("content", nullptr, parts.content);
            // Joins the page's content streams into one when it has several.
            page.pipeContents(&out);
            Budget budget;
            parts.xobjects = xobjects_of(page, 0, budget);
            // Resources may be inherited from a parent node of the page tree, which getAttribute
            // looks up and a plain key lookup would not.
            shadings_of(page.getAttribute("/Resources", false), parts.shadings, parts.patterns);
            fonts_of(page.getAttribute("/Resources", false), parts.fonts);
        }
        QPDFObjectHandle info = pdf.getTrailer().getKeyIfDict("/Info");
        if (info.isDictionary()) {
            parts.creator = text_of(info, "/Creator");
            parts.title = text_of(info, "/Title");
            parts.creation_date = text_of(info, "/CreationDate");
            parts.author = text_of(info, "/Author");
        }
        QPDFObjectHandle metadata = pdf.getRoot().getKeyIfDict("/Metadata");
        if (metadata.isStream()) {
            std::string xmp = stream_text(metadata);
            parts.xmp.assign(xmp.begin(), xmp.end());
        }
        return parts;
    });
}

// Returns a complete new file and leaves the original bytes alone. An empty meta keeps whatever
// metadata stream is already there, while private_data is always written, even when empty.
std::vector<std::uint8_t> write_pdf(const std::uint8_t* original, std::size_t size, const std::string& meta,
                                    const std::string& private_data) {
    return guarded([&] {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("the file", reinterpret_cast<const char*>(original), size);
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.empty()) malformed("it has no page");
        QPDFObjectHandle page = pages.front().getObjectHandle();
        QPDFObjectHandle priv = private_of(page);
        if (priv.isNull()) {
            // A page without private data gets the dictionaries that hold it.
            QPDFObjectHandle piece = page.getKeyIfDict("/PieceInfo");
            if (!piece.isDictionary()) {
                piece = QPDFObjectHandle::newDictionary();
                page.replaceKey("/PieceInfo", piece);
            }
            // An /Illustrator entry that lacks a usable /Private is replaced as a whole; other
            // entries of /PieceInfo stay. priv can be filled after it is linked in, since handles
            // share their object.
            QPDFObjectHandle ill = QPDFObjectHandle::newDictionary();
            priv = QPDFObjectHandle::newDictionary();
            ill.replaceKey("/Private", priv);
            piece.replaceKey("/Illustrator", ill);
        }
        // All old blocks must go, not just the first: block_count also finds blocks past the
        // stated number, so a leftover /AIPrivateData2 would be joined to the new text on the next
        // read.
        for (int k = block_count(priv); k >= 1; --k) priv.removeKey("/AIPrivateData" + std::to_string(k));
        // Written whole in one block; the writer deflates it.
        if (!meta.empty()) priv.replaceKey("/AIMetaData", pdf.newStream(meta));
        // Stored without the marker, so read_pdf takes the text as it is; the writer's own
        // compression is undone when the stream is read.
        priv.replaceKey("/AIPrivateData1", pdf.newStream(private_data));
        priv.replaceKey("/NumBlock", QPDFObjectHandle::newInteger(1));
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // Derives the file ID from the content instead of the time, so equal input gives equal
        // bytes.
        writer.setDeterministicID(true);
        writer.setCompressStreams(true);
        writer.write();
        // The buffer exists only once write has finished, and its bytes are copied out before the
        // writer goes away.
        auto buffer = writer.getBufferSharedPointer();
        return std::vector<std::uint8_t>(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    });
}

}  // namespace vemora::engine::formats::ai
