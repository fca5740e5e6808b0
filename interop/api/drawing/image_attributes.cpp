/*
 * Keeps colour adjustments for each category and applies one category's set to the pixels of a
 * drawn image. The category setters and clearers reach their slot through of(), and their short
 * overloads forward with the DEFAULT category. apply() picks a slot through for_images(), then
 * runs one pass over the pixels from remap to gamma, ending with the plain ink formula if a
 * channel is set without a profile. With a profile, a second pass turns the finished pixels into
 * ink row by row. The wrap settings and the brush remap table lie outside the slots, and apply()
 * does not read them.
 */
#include "api/drawing/image_attributes.hpp"

#include "api/convert.hpp"
#include "gen/interop/drawing/color_map_model.hpp"
#include "gen/interop/drawing/color_matrix_model.hpp"
#include "gen/interop/drawing/image_attributes_model.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/drawing/cmyk_color.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/stream.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api {

namespace {

using ColorPairs = std::vector<std::pair<engine::drawing::Color, engine::drawing::Color>>;

// Returns a reference into the caller's matrix, not a copy; the setters copy it into the slot
// while their argument still holds the object.
const std::array<float, 25>& matrix_of(const std::shared_ptr<ColorMatrix>& m, const char* parameter) {
    if (!m) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
    return m->m;
}

// An enum can carry a number outside its named values, so the flag is compared with each of the
// three that apply() handles.
ColorMatrixFlag checked(ColorMatrixFlag flag) {
    if (flag != ColorMatrixFlag::DEFAULT && flag != ColorMatrixFlag::SKIP_GRAYS && flag != ColorMatrixFlag::ALT_GRAYS)
        throw engine::ArgumentException("The value is no color matrix flag. (Parameter 'flags')");
    return flag;
}

// Keeps the order of the entries and any duplicates, since apply() takes the first match: of two
// entries with the same old colour the earlier one wins. An empty map gives an empty table, which
// has_any() counts as no remap at all.
ColorPairs pairs_of(const std::shared_ptr<Array<std::shared_ptr<ColorMap>>>& map) {
    if (!map) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'map')");
    ColorPairs out;
    for (const auto& entry : map->items) {
        if (!entry) throw engine::ArgumentNullException("A remap table has no null entries. (Parameter 'map')");
        out.emplace_back(entry->old_color, entry->new_color);
    }
    return out;
}

// The clamp must come before the cast: a matrix can push a channel to 1.2, which would be 306 and
// wrap to 50 in a byte.
std::uint8_t byte_of(float v) {
    return static_cast<std::uint8_t>(std::lrint(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Multiplies the colour as a row vector: input channel i uses row i, output channel j column j. So
// m[5] is how much green goes into red, and m[20] = 0.2 adds 0.2 to red whatever the pixel. The
// fifth column is not read. The two arrays must not be the same one, because each output needs all
// four inputs unchanged.
void transform(const std::array<float, 25>& m, float in[4], float out[4]) {
    for (int j = 0; j < 4; ++j) {
        float v = m[20 + j];  // the row of the constant 1
        for (int i = 0; i < 4; ++i) v += in[i] * m[i * 5 + j];
        out[j] = v;
    }
}

}  // namespace

// The slot is found by the enum's number, so 0 to 4 pass and anything else throws before a setter
// has changed a slot.
ColorAdjustment& ImageAttributesModel::of(ColorAdjustType type) {
    const auto i = static_cast<int32_t>(type);
    if (i < 0 || i >= static_cast<int32_t>(adjust.size()))
        throw engine::ArgumentException("The value is no color adjust type of its own. (Parameter 'type')");
    return adjust[static_cast<std::size_t>(i)];
}

// The two slots are never merged: a bitmap slot with nothing but a gamma hides a matrix set on the
// default one. A bitmap no-op counts as a setting too, so it also switches off the default
// adjustments. An output profile without a channel does not count.
const ColorAdjustment& ImageAttributesModel::for_images() const {
    const ColorAdjustment& bitmap = adjust[static_cast<std::size_t>(ColorAdjustType::BITMAP)];
    return bitmap.has_any() ? bitmap : adjust[static_cast<std::size_t>(ColorAdjustType::DEFAULT)];
}

// In the order colours go through: remap table, colour key, colour matrix,
// threshold, gamma.
void ImageAttributesModel::apply(engine::Raster& rgba) const {
    const ColorAdjustment& a = for_images();
    // A no-op leaves the pixels alone but keeps the other settings stored, so they take effect
    // again once it is cleared.
    if (a.no_op || !a.has_any()) return;
    for (int y = 0; y < rgba.height(); ++y) {
        std::uint8_t* px = rgba.row(y);
        for (int x = 0; x < rgba.width(); ++x, px += 4) {
            // The pixel bytes lie as R, G, B, A while the packed value has alpha on top: opaque
            // red, 255 0 0 255, becomes 0xFFFF0000. Alpha is widened to unsigned before the shift,
            // since 128 or more would not fit a signed int.
            const auto argb = engine::drawing::Color::from_argb(static_cast<std::int32_t>(
                (static_cast<std::uint32_t>(px[3]) << 24) | (px[0] << 16) | (px[1] << 8) | px[2]));
            // The match is exact and includes alpha. The lookup value is taken before the loop and
            // the first hit ends it, so replacements do not chain: with A to B and B to C in the
            // table, A becomes B.
            for (const auto& [from, to] : a.remap)
                if (from.to_argb() == argb.to_argb()) {
                    px[0] = to.r();
                    px[1] = to.g();
                    px[2] = to.b();
                    px[3] = to.a();
                    break;
                }
            if (a.color_key) {
                const auto& [low, high] = *a.color_key;
                // Both ends of the range are inclusive and alpha plays no part. The test sees
                // remapped colours, so a remap can move a pixel into or out of the key. Only alpha
                // is zeroed; the colour stays, and a matrix that follows can raise alpha again
                // through its constant row.
                if (px[0] >= low.r() && px[0] <= high.r() && px[1] >= low.g() && px[1] <= high.g() &&
                    px[2] >= low.b() && px[2] <= high.b())
                    px[3] = 0;
            }
            // From here to the write-back the channels are floats, so matrix, threshold and gamma
            // add no rounding between them.
            float c[4] = {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
            if (a.matrix) {
                // Gray means three equal bytes after the remap. Such a pixel bypasses the matrix
                // under SKIP_GRAYS and takes the gray matrix under ALT_GRAYS; a null m leaves the
                // colour as it is. Under DEFAULT a stored gray matrix has no effect.
                const bool gray = px[0] == px[1] && px[1] == px[2];
                const std::array<float, 25>* m = &*a.matrix;
                if (gray && a.matrix_flag == ColorMatrixFlag::SKIP_GRAYS) m = nullptr;
                if (gray && a.matrix_flag == ColorMatrixFlag::ALT_GRAYS) m = a.gray_matrix ? &*a.gray_matrix : nullptr;
                if (m) {
                    float out[4];
                    transform(*m, c, out);
                    std::copy(out, out + 4, c);
                }
            }
            // Alpha is left out, and a value equal to the threshold counts as above it. At 0.5 a
            // byte of 128 (0.502) goes to 1 and 127 (0.498) to 0.
            if (a.threshold)
                for (int i = 0; i < 3; ++i) c[i] = c[i] >= *a.threshold ? 1.0f : 0.0f;
            // The matrix may have left a channel below zero, and pow of a negative base with a
            // fractional exponent is NaN, hence the clamp first. With gamma 2 a channel of 0.5
            // becomes 0.25, stored as 64. After a threshold, gamma changes nothing, as 0 and 1 map
            // to themselves.
            if (a.gamma)
                for (int i = 0; i < 3; ++i) c[i] = std::pow(std::clamp(c[i], 0.0f, 1.0f), *a.gamma);
            for (int i = 0; i < 4; ++i) px[i] = byte_of(c[i]);
            // Works on the bytes just written, so the ink reflects all earlier steps. The
            // channel's number indexes the C, M, Y, K array; the setter's 0 to 3 check keeps it in
            // range. Full ink, 255, gives black, and alpha is kept.
            if (a.output_channel && a.output_profile.empty()) {
                const auto ink = engine::drawing::CmykColor::to_cmyk(static_cast<std::int32_t>(
                    (0xFFu << 24) | (static_cast<std::uint32_t>(px[0]) << 16) | (px[1] << 8) | px[2]));
                const std::uint8_t inks[4] = {ink.c(), ink.m(), ink.y(), ink.k()};
                const auto gray = static_cast<std::uint8_t>(255 - inks[static_cast<std::int32_t>(*a.output_channel)]);
                px[0] = px[1] = px[2] = gray;
            }
        }
    }
    if (!a.output_channel || a.output_profile.empty()) return;
    // The ink of the channel through the profile, row by row.
    engine::color::ModelProfiles profiles;
    profiles.target = a.output_profile;
    const engine::PixelFormat cmyk{engine::ColorModel::CMYK, false, engine::SampleType::UInt8};
    // Built once for the whole image, as the profile is the same for each row.
    const engine::color::ModelConverter to_ink(engine::PixelFormat::rgba8(), cmyk, profiles);
    const auto channel = static_cast<std::size_t>(*a.output_channel);
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(rgba.width()) * 4);
    for (int y = 0; y < rgba.height(); ++y) {
        std::uint8_t* px = rgba.row(y);
        // The whole row is converted into the buffer before any of its pixels turn gray. The
        // buffer holds four inks a pixel, so channel 2 of pixel 3 is byte 14.
        to_ink.convert(px, ink.data(), static_cast<std::size_t>(rgba.width()));
        for (int x = 0; x < rgba.width(); ++x, px += 4)
            px[0] = px[1] = px[2] = static_cast<std::uint8_t>(255 - ink[static_cast<std::size_t>(x) * 4 + channel]);
    }
}

std::shared_ptr<ImageAttributes> ImageAttributes::ctor_000_ImageAttributes() {
    return std::make_shared<ImageAttributes>();
}

void ImageAttributes::call_000_SetColorMatrix(const std::shared_ptr<ColorMatrix>& new_color_matrix) {
    call_002_SetColorMatrix(new_color_matrix, ColorMatrixFlag::DEFAULT, ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_SetColorMatrix(const std::shared_ptr<ColorMatrix>& new_color_matrix,
                                              ColorMatrixFlag flags) {
    call_002_SetColorMatrix(new_color_matrix, flags, ColorAdjustType::DEFAULT);
}
// All checks, of() included, come before the first assignment, so a refused call leaves the slot
// as it was. ALT_GRAYS is refused because this overload has no gray matrix to offer, and one left
// from an earlier call is dropped.
void ImageAttributes::call_002_SetColorMatrix(const std::shared_ptr<ColorMatrix>& new_color_matrix,
                                              ColorMatrixFlag mode, ColorAdjustType type) {
    const auto& m = matrix_of(new_color_matrix, "newColorMatrix");
    const ColorMatrixFlag flag = checked(mode);
    if (flag == ColorMatrixFlag::ALT_GRAYS)
        throw engine::ArgumentException("AltGrays needs a gray matrix: set both matrices. (Parameter 'mode')");
    ColorAdjustment& a = of(type);
    a.matrix = m;
    a.gray_matrix.reset();
    a.matrix_flag = flag;
}
void ImageAttributes::call_000_ClearColorMatrix() {
    call_001_ClearColorMatrix(ColorAdjustType::DEFAULT);
}
// Resets the flag with the matrices, and leaves the category's other settings in place.
void ImageAttributes::call_001_ClearColorMatrix(ColorAdjustType type) {
    ColorAdjustment& a = of(type);
    a.matrix.reset();
    a.gray_matrix.reset();
    a.matrix_flag = ColorMatrixFlag::DEFAULT;
}
void ImageAttributes::call_000_SetColorMatrices(const std::shared_ptr<ColorMatrix>& new_color_matrix,
                                                const std::shared_ptr<ColorMatrix>& gray_matrix) {
    call_002_SetColorMatrices(new_color_matrix, gray_matrix, ColorMatrixFlag::DEFAULT, ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_SetColorMatrices(const std::shared_ptr<ColorMatrix>& new_color_matrix,
                                                const std::shared_ptr<ColorMatrix>& gray_matrix,
                                                ColorMatrixFlag flags) {
    call_002_SetColorMatrices(new_color_matrix, gray_matrix, flags, ColorAdjustType::DEFAULT);
}
// The gray matrix may be null unless the flag is ALT_GRAYS; a null one clears whatever the slot
// held before, so the pair is always replaced as a whole.
void ImageAttributes::call_002_SetColorMatrices(const std::shared_ptr<ColorMatrix>& new_color_matrix,
                                                const std::shared_ptr<ColorMatrix>& gray_matrix, ColorMatrixFlag mode,
                                                ColorAdjustType type) {
    const auto& m = matrix_of(new_color_matrix, "newColorMatrix");
    const ColorMatrixFlag flag = checked(mode);
    if (flag == ColorMatrixFlag::ALT_GRAYS && !gray_matrix)
        throw engine::ArgumentNullException("Value cannot be null. (Parameter 'grayMatrix')");
    ColorAdjustment& a = of(type);
    a.matrix = m;
    if (gray_matrix)
        a.gray_matrix = gray_matrix->m;
    else
        a.gray_matrix.reset();
    a.matrix_flag = flag;
}

void ImageAttributes::call_000_SetThreshold(float threshold) {
    call_001_SetThreshold(threshold, ColorAdjustType::DEFAULT);
}
// Finite values outside 0 to 1 are accepted. Without a matrix the channels lie within that range,
// so a threshold above 1 turns every colour black and one of 0 or less turns it white.
void ImageAttributes::call_001_SetThreshold(float threshold, ColorAdjustType type) {
    if (!std::isfinite(threshold))
        throw engine::ArgumentException("The threshold must be finite. (Parameter 'threshold')");
    of(type).threshold = threshold;
}
void ImageAttributes::call_000_ClearThreshold() {
    call_001_ClearThreshold(ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_ClearThreshold(ColorAdjustType type) {
    of(type).threshold.reset();
}
void ImageAttributes::call_000_SetOutputChannel(ColorChannelFlag flags) {
    call_001_SetOutputChannel(flags, ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_SetOutputChannel(ColorChannelFlag flags, ColorAdjustType type) {
    const auto v = static_cast<std::int32_t>(flags);
    // The number later serves as an index into four inks, in both ways apply() computes them.
    if (v < 0 || v > 3) throw engine::ArgumentException("The value is no CMYK channel. (Parameter 'flags')");
    of(type).output_channel = flags;
}
void ImageAttributes::call_000_ClearOutputChannel() {
    call_001_ClearOutputChannel(ColorAdjustType::DEFAULT);
}
// The profile stays stored, and is used again if a channel is set later.
void ImageAttributes::call_001_ClearOutputChannel(ColorAdjustType type) {
    of(type).output_channel.reset();
}
// The profile is read when set: a missing file or one that is no CMYK
// profile is refused then, not when drawing.
void ImageAttributes::call_000_SetOutputChannelColorProfile(const String& color_profile_filename) {
    call_001_SetOutputChannelColorProfile(color_profile_filename, ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_SetOutputChannelColorProfile(const String& color_profile_filename,
                                                            ColorAdjustType type) {
    if (!color_profile_filename)
        throw engine::ArgumentNullException("Value cannot be null. (Parameter 'colorProfileFilename')");
    // The category is checked before the file is opened. The slot's profile is replaced only at
    // the end, so a failed read or a refused profile keeps the old one.
    ColorAdjustment& target = of(type);
    engine::FileStream file(*color_profile_filename, engine::FileMode::Read);
    // A negative length counts as zero. An empty buffer skips the read and goes straight to the
    // profile check.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(file.length(), 0)));
    if (!bytes.empty() && file.read(bytes.data(), bytes.size()) != bytes.size())
        throw engine::IOException("The colour profile could not be read.");
    engine::color::check_profile(bytes, engine::ColorModel::CMYK);
    // The slot keeps the bytes, not the file name, so later changes to the file do not affect
    // drawing.
    target.output_profile = std::move(bytes);
}
void ImageAttributes::call_000_ClearOutputChannelColorProfile() {
    call_001_ClearOutputChannelColorProfile(ColorAdjustType::DEFAULT);
}
// An empty profile is the sign for the plain ink formula, so a channel that is still set goes back
// to it.
void ImageAttributes::call_001_ClearOutputChannelColorProfile(ColorAdjustType type) {
    of(type).output_profile.clear();
}
void ImageAttributes::call_000_SetGamma(float gamma) {
    call_001_SetGamma(gamma, ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_SetGamma(float gamma, ColorAdjustType type) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // isfinite then rules out infinity.
    if (!(gamma > 0) || !std::isfinite(gamma))
        throw engine::ArgumentException("The gamma must be positive. (Parameter 'gamma')");
    of(type).gamma = gamma;
}
void ImageAttributes::call_000_ClearGamma() {
    call_001_ClearGamma(ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_ClearGamma(ColorAdjustType type) {
    of(type).gamma.reset();
}
void ImageAttributes::call_000_SetNoOp() {
    call_001_SetNoOp(ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_SetNoOp(ColorAdjustType type) {
    of(type).no_op = true;
}
void ImageAttributes::call_000_ClearNoOp() {
    call_001_ClearNoOp(ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_ClearNoOp(ColorAdjustType type) {
    of(type).no_op = false;
}
void ImageAttributes::call_000_SetColorKey(const Color& color_low, const Color& color_high) {
    call_001_SetColorKey(color_low, color_high, ColorAdjustType::DEFAULT);
}
// The two colours are stored as given, without sorting: if low exceeds high in any of red, green
// or blue, no pixel matches.
void ImageAttributes::call_001_SetColorKey(const Color& color_low, const Color& color_high, ColorAdjustType type) {
    of(type).color_key = std::make_pair(color_low.value, color_high.value);
}
void ImageAttributes::call_000_ClearColorKey() {
    call_001_ClearColorKey(ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_ClearColorKey(ColorAdjustType type) {
    of(type).color_key.reset();
}
void ImageAttributes::call_000_SetRemapTable(const std::shared_ptr<Array<std::shared_ptr<ColorMap>>>& map) {
    call_001_SetRemapTable(map, ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_SetRemapTable(const std::shared_ptr<Array<std::shared_ptr<ColorMap>>>& map,
                                             ColorAdjustType type) {
    // A bad map throws in pairs_of before the assignment, so the former table survives.
    of(type).remap = pairs_of(map);
}
void ImageAttributes::call_000_ClearRemapTable() {
    call_001_ClearRemapTable(ColorAdjustType::DEFAULT);
}
void ImageAttributes::call_001_ClearRemapTable(ColorAdjustType type) {
    of(type).remap.clear();
}
// The short overloads reset what they do not take: this one puts back a default colour and turns
// clamp off, even if an earlier call had set them.
void ImageAttributes::call_000_SetWrapMode(WrapMode mode) {
    call_002_SetWrapMode(mode, Color(engine::drawing::Color()), false);
}
void ImageAttributes::call_001_SetWrapMode(WrapMode mode, const Color& color) {
    call_002_SetWrapMode(mode, color, false);
}
void ImageAttributes::call_002_SetWrapMode(WrapMode mode, const Color& color, bool clamp) {
    if (static_cast<int32_t>(mode) < 0 || static_cast<int32_t>(mode) > 4)
        throw engine::ArgumentException("The value is no wrap mode. (Parameter 'mode')");
    wrap_mode = mode;
    wrap_color = color.value;
    // The parameter hides the member of the same name, so this-> is needed to reach the field.
    this->clamp = clamp;
}
// This table is separate from the remap table of the BRUSH category; setting or clearing one
// leaves the other alone.
void ImageAttributes::call_000_SetBrushRemapTable(const std::shared_ptr<Array<std::shared_ptr<ColorMap>>>& map) {
    brush_remap = pairs_of(map);
}
void ImageAttributes::call_000_ClearBrushRemapTable() {
    brush_remap.clear();
}

}  // namespace vemora::interop::api
