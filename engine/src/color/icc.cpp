/*
 * Builds 8-bit transforms between RGB and CMYK from ICC streams or built-in profiles, and makes
 * and describes profiles as bytes. A transform request opens both sides, checks their colour
 * spaces and hands the finished LittleCMS handle to a shared IccTransform; requests without
 * streams share one transform per direction. The default CMYK profile is made here too, by
 * sampling a pair of ink formulas into two lookup tables. Bad input streams raise argument errors,
 * while failures to build the default profile raise invalid-operation errors.
 */
#include "vemora/engine/color/icc.hpp"

#include "color/lcms.hpp"

#include "vemora/engine/color/formulas.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/stream.hpp"

#include <algorithm>
#include <string>

namespace vemora::engine::color {

namespace {

using lcms::Profile;
using lcms::Transform;

// Lets a pipeline be freed on the error paths as well; cmsWriteTag stores its own copy, so the
// pipeline is still freed after use.
struct PipelineFree {
    void operator()(cmsPipeline* p) const { cmsPipelineFree(p); }
};

// " (Parameter 'name')" after a message, as argument errors print it.
std::string with_parameter(std::string message, std::string_view parameter) {
    return message + " (Parameter '" + std::string(parameter) + "')";
}

// ICC profiles are read by their declared size, so a stream that goes on
// past the profile is not read further and a stream of any other data is
// refused after its first 128 bytes.
constexpr std::uint32_t kMaxProfileSize = 64u << 20;

Profile read_profile(Stream& stream, std::string_view parameter) {
    std::vector<std::uint8_t> bytes(128);
    // Throws on each call, so the code after a refuse can rely on the condition it tested.
    auto refuse = [&](const std::string& why) {
        throw ArgumentException(with_parameter("The stream does not hold an ICC profile: " + why, parameter));
    };
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so it is repeated until the header is full or a
    // read of 0 marks the end.
    while (got < bytes.size()) {
        std::size_t n = stream.read(bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    if (got < 128) refuse("it ends inside the 128-byte header.");
    if (std::string_view(reinterpret_cast<const char*>(bytes.data()) + 36, 4) != "acsp")
        refuse("the header lacks the 'acsp' signature.");
    // The size is big-endian: bytes 00 00 02 0C give 524. The casts come before the shifts, as a
    // byte promoted to int could overflow when shifted by 24.
    std::uint32_t size =
        std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    // Checked before the resize, so a wrong header cannot ask for more than 64 MiB, and the buffer
    // cannot shrink below the 128 bytes already read.
    if (size < 128 || size > kMaxProfileSize)
        refuse("its declared size of " + std::to_string(size) + " bytes is not valid.");
    // The header bytes stay in place and got is still 128, so reading goes on right behind them.
    bytes.resize(size);
    while (got < size) {
        std::size_t n = stream.read(bytes.data() + got, size - got);
        if (n == 0) refuse("it ends before its declared size of " + std::to_string(size) + " bytes.");
        got += n;
    }
    Profile p = lcms::read(bytes);
    if (!p) refuse("its tags cannot be read.");
    return p;
}

// A null stream selects the built-in profile for the space. A given stream is left just behind the
// profile's last byte.
Profile open_side(Stream* stream, std::string_view parameter, cmsColorSpaceSignature space) {
    Profile p;
    if (stream) {
        p = read_profile(*stream, parameter);
    } else if (space == cmsSigRgbData) {
        p = lcms::srgb();
    } else {
        p = lcms::read(default_cmyk_profile());
    }
    if (!p) throw InvalidOperationException("The default ICC profile could not be made.");
    // The callers pass fixed 8-bit pixel formats, so a profile of another space has to be refused
    // before a transform is made from it.
    if (cmsGetColorSpace(p.get()) != space)
        throw ArgumentException(with_parameter(
            space == cmsSigRgbData ? "The profile is not an RGB profile." : "The profile is not a CMYK profile.",
            parameter));
    return p;
}

// Uses the default intent and flags of lcms::transform: relative colorimetric, without the pixel
// cache. The profiles may be closed once the transform exists.
Transform make_transform(const Profile& from, cmsUInt32Number from_format, const Profile& to,
                         cmsUInt32Number to_format) {
    Transform t = lcms::transform(from, from_format, to, to_format);
    if (!t) throw ArgumentException("The ICC profiles cannot be combined into a colour transform.");
    return t;
}

}  // namespace

IccTransform::~IccTransform() {
    cmsDeleteTransform(handle_);
}

// Goes through run because pixels may exceed LittleCMS's 32-bit count.
void IccTransform::apply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const {
    lcms::run(handle_, in, out, pixels);
}

std::shared_ptr<const IccTransform> IccTransform::make(Stream* rgb_profile, Stream* cmyk_profile, bool to_cmyk) {
    // RGB is opened first, so when both streams are bad the error names the RGB one.
    Profile rgb = open_side(rgb_profile, "rgbIccStream", cmsSigRgbData);
    Profile cmyk = open_side(cmyk_profile, "cmykIccStream", cmsSigCmykData);
    Transform t = to_cmyk ? make_transform(rgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8)
                          : make_transform(cmyk, TYPE_CMYK_8, rgb, TYPE_RGB_8);
    // release() gives up the handle without deleting it; from here the IccTransform's destructor
    // is what deletes it.
    return std::shared_ptr<const IccTransform>(new IccTransform(t.release()));
}

std::shared_ptr<const IccTransform> IccTransform::rgb_to_cmyk(Stream* rgb_profile, Stream* cmyk_profile) {
    if (rgb_profile || cmyk_profile) return make(rgb_profile, cmyk_profile, true);
    // Made on the first call without streams and then shared. C++ makes this initialisation
    // thread-safe, and repeats it on the next call if it throws.
    static const std::shared_ptr<const IccTransform> default_transform = make(nullptr, nullptr, true);
    return default_transform;
}

std::shared_ptr<const IccTransform> IccTransform::cmyk_to_rgb(Stream* cmyk_profile, Stream* rgb_profile) {
    // The parameters here are in the opposite order to those of make, so they are swapped in the
    // call.
    if (rgb_profile || cmyk_profile) return make(rgb_profile, cmyk_profile, false);
    static const std::shared_ptr<const IccTransform> default_transform = make(nullptr, nullptr, false);
    return default_transform;
}

namespace {

// The profile's connection space is Lab. Next to black, where the sRGB gamut
// shrinks to a point, the table's grid holds colours no device prints, and
// the plain formula's inks swing anywhere between 0 and 1 for them; so the
// table takes colours toward neutral as they darken, and black as black.
constexpr int kCmykGrid = 17;  // points per dimension, CMYK -> Lab
// Table size grows with the power of the inputs: 17^4 nodes of 3 values are 250,563 samples, 45^3
// nodes of 4 values are 364,500.
constexpr int kLabGrid = 45;   // Lab -> CMYK
constexpr double kNeutralBelowL = 10.0;

// Reaches the two samplers through LittleCMS's untyped cargo pointer. It is needed only while the
// tables are filled, so it can live on the caller's stack.
struct Sampling {
    RgbToCmyk to_cmyk;
    CmykToRgb to_rgb;
    Transform srgb_to_lab;
    Transform lab_to_srgb;
};

// LittleCMS calls this once per grid node with the ink as 0..65535. The formula gives sRGB, which
// is turned into Lab; returning TRUE lets the sampling go on.
cmsInt32Number sample_cmyk_to_lab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    auto* s = static_cast<Sampling*>(cargo);
    double cmyk[4], rgb[3];
    for (int i = 0; i < 4; ++i) cmyk[i] = in[i] / 65535.0;
    s->to_rgb(cmyk, rgb);
    cmsCIELab lab;
    cmsDoTransform(s->srgb_to_lab.get(), rgb, &lab, 1);
    // This is the version 4 encoding of Lab, which fits the version set on the profile.
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

cmsInt32Number sample_lab_to_cmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    auto* s = static_cast<Sampling*>(cargo);
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    // At L = 10 and above colours keep their full a and b; L = 5 halves them and L = 0 removes
    // them.
    double chroma = std::min(1.0, lab.L / kNeutralBelowL);
    lab.a *= chroma;
    lab.b *= chroma;
    double rgb[3], cmyk[4];
    cmsDoTransform(s->lab_to_srgb.get(), &lab, rgb, 1);
    // Many Lab nodes lie outside sRGB; the ink formula gets them cut to its 0..1 range.
    for (double& v : rgb) v = std::clamp(v, 0.0, 1.0);
    // Less than half an 8-bit step in all three channels counts as exact black, so a trace such as
    // (0.001, 0, 0) does not turn into strong coloured ink.
    if (std::max({rgb[0], rgb[1], rgb[2]}) < 0.5 / 255.0) rgb[0] = rgb[1] = rgb[2] = 0.0;
    s->to_cmyk(rgb, cmyk);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<cmsUInt16Number>(std::clamp(cmyk[i], 0.0, 1.0) * 65535.0 + 0.5);
    return TRUE;
}

// Identity curves, a table, identity curves: the shape that the v4 lookup
// table tag types store.
std::unique_ptr<cmsPipeline, PipelineFree> table_pipeline(int in, int out, int grid, cmsSAMPLER16 sampler,
                                                          Sampling& cargo) {
    std::unique_ptr<cmsPipeline, PipelineFree> lut(cmsPipelineAlloc(nullptr, in, out));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, grid, in, out, nullptr);
    // The order of the tests is the order of work: the table is sampled, then the stages are added
    // front to back. An inserted stage belongs to the pipeline.
    if (!lut || !clut || !cmsStageSampleCLut16bit(clut, sampler, &cargo, 0) ||
        !cmsPipelineInsertStage(lut.get(), cmsAT_END, cmsStageAllocToneCurves(nullptr, in, nullptr)) ||
        !cmsPipelineInsertStage(lut.get(), cmsAT_END, clut) ||
        !cmsPipelineInsertStage(lut.get(), cmsAT_END, cmsStageAllocToneCurves(nullptr, out, nullptr)))
        throw InvalidOperationException("The CMYK profile's lookup table could not be made.");
    return lut;
}

}  // namespace

std::vector<std::uint8_t> make_cmyk_profile(RgbToCmyk to_cmyk, CmykToRgb to_rgb, std::string_view description) {
    const Profile srgb = lcms::srgb(), lab = lcms::lab();
    Sampling s{to_cmyk, to_rgb, make_transform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL),
               make_transform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL)};

    Profile p(cmsCreateProfilePlaceholder(nullptr));
    // Set before the tags are written, since LittleCMS picks the stored type of a tag by the
    // profile's version.
    cmsSetProfileVersion(p.get(), 4.3);
    cmsSetDeviceClass(p.get(), cmsSigOutputClass);
    cmsSetColorSpace(p.get(), cmsSigCmykData);
    cmsSetPCS(p.get(), cmsSigLabData);

    auto a2b = table_pipeline(4, 3, kCmykGrid, sample_cmyk_to_lab, s);
    auto b2a = table_pipeline(3, 4, kLabGrid, sample_lab_to_cmyk, s);
    std::unique_ptr<cmsMLU, void (*)(cmsMLU*)> text(cmsMLUalloc(nullptr, 1), cmsMLUfree);
    std::string desc(description);
    // The first failure skips the rest and ends in the error below. Only the tables numbered 0 are
    // written; LittleCMS falls back to them for the other intents.
    bool ok = text && cmsMLUsetASCII(text.get(), "en", "US", desc.c_str()) &&
              cmsWriteTag(p.get(), cmsSigProfileDescriptionTag, text.get()) &&
              cmsWriteTag(p.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
              cmsWriteTag(p.get(), cmsSigAToB0Tag, a2b.get()) && cmsWriteTag(p.get(), cmsSigBToA0Tag, b2a.get());
    std::vector<std::uint8_t> bytes = ok ? lcms::bytes_of(p) : std::vector<std::uint8_t>{};
    if (bytes.empty()) throw InvalidOperationException("The CMYK profile could not be written.");
    return bytes;
}

std::u16string profile_description(std::span<const std::uint8_t> profile) {
    const lcms::Profile p = lcms::read(profile);
    if (!p) return {};
    // Wide, as the profile may hold any script; given without control
    // characters and the two that are no characters (U+FFFE, U+FFFF),
    // none of which XML metadata can carry.
    const cmsUInt32Number bytes = cmsGetProfileInfo(p.get(), cmsInfoDescription, "en", "US", nullptr, 0);
    // The size query counts bytes including the final zero; less than one character means there is
    // no description.
    if (bytes < sizeof(wchar_t)) return {};
    std::wstring wide(bytes / sizeof(wchar_t), L'\0');
    cmsGetProfileInfo(p.get(), cmsInfoDescription, "en", "US", wide.data(), bytes);
    std::u16string text;
    for (const wchar_t w : wide) {
        const auto c = static_cast<std::uint32_t>(w);
        if (c == 0) break;
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c == 0xFFFE ||
            c == 0xFFFF || c > 0x10FFFF)
            continue;
        if (c < 0x10000) {
            text += static_cast<char16_t>(c);
        } else {
            // Characters above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, which splits
            // into D83D and DE00.
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return text;
}

// The static vector keeps the returned span valid. make_cmyk_profile must not call back into this
// function, since re-entering the initialisation of a static is undefined.
std::span<const std::uint8_t> default_cmyk_profile() {
    static const std::vector<std::uint8_t> profile =
        make_cmyk_profile(
            [](const double rgb[3], double cmyk[4]) {
                const auto ink = plain_cmyk(rgb[0], rgb[1], rgb[2]);
                std::copy(ink.begin(), ink.end(), cmyk);
            },
            [](const double cmyk[4], double rgb[3]) {
                const auto light = plain_rgb(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
                std::copy(light.begin(), light.end(), rgb);
            },
            "Plain CMYK over sRGB");
    return profile;
}

std::vector<std::uint8_t> srgb_profile(double version) {
    const Profile p = lcms::srgb();
    // Set before the bytes are written, so the header carries it; if there is no profile, bytes_of
    // returns an empty vector.
    if (p) cmsSetProfileVersion(p.get(), version);
    return lcms::bytes_of(p);
}

}  // namespace vemora::engine::color
