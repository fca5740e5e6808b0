// The checks of TIFF options that need no image: photometric against
// samples, bits, compression and colour map, alpha storage and the baseline
// standard.
#include "tiff_io.hpp"

#include <algorithm>
#include <string>

namespace vemora::engine::formats {

namespace {

using C = TiffCompressions;
using P = TiffPhotometrics;
using E = TiffOptionsError;

// These four fax codings hold a single 1-bit sample per pixel, which check_tiff_options enforces
// for both the photometric and the sample count.
bool is_bilevel(C c) {
    return c == C::CcittRle || c == C::CcittFax3 || c == C::CcittFax4 || c == C::CcittRleW;
}

std::string num(long long v) {
    return std::to_string(v);
}

}  // namespace

// Counts colour samples without alpha. A photometric cast from an unlisted number falls out of the
// switch and gives 0, which the caller reads as "unknown" and uses to skip the sample count rules.
int tiff_colour_samples(TiffPhotometrics photometric) {
    switch (photometric) {
        case P::MinIsWhite:
        case P::MinIsBlack:
        case P::Palette:
        case P::Mask:
        case P::Logl:
            return 1;
        case P::Rgb:
        case P::Ycbcr:
        case P::Cielab:
        case P::Icclab:
        case P::Itulab:
        case P::Logluv:
            return 3;
        case P::Separated:
            return 4;
    }
    return 0;
}

// The table is indexed by the enum value, so its order must follow the order of TiffOptionsError.
// A value past the end gives UNKNOWN instead of reading outside the table.
const char* tiff_options_error_name(TiffOptionsError error) {
    static const char* const names[] = {"NO_ERROR",
                                        "NO_COLOR_MAP",
                                        "COLOR_MAP_LENGTH_INVALID",
                                        "COMPRESSION_SPP_MISMATCH",
                                        "PHOTOMETRIC_COMPRESSION_MISMATCH",
                                        "PHOTOMETRIC_SPP_MISMATCH",
                                        "NOT_SUPPORTED_ALPHA_STORAGE",
                                        "PHOTOMETRIC_BITS_PER_SAMPLE_MISMATCH",
                                        "BASELINE_6_OPTIONS_MISMATCH"};
    const auto i = static_cast<std::size_t>(error);
    return i < std::size(names) ? names[i] : "UNKNOWN";
}

// Returns the first rule broken, so the order of the tests decides which error a caller sees when
// several apply. It changes nothing and does not throw for a bad option; validate turns the result
// into an exception.
TiffOptionsCheck check_tiff_options(const TiffOptions& o) {
    const auto& bits = o.bits_per_sample;
    const int count = static_cast<int>(bits.size());
    // An empty list gives count 0 and bps 0, both meaning "not stated", and the later tests let
    // these pass. The first entry can stand for all of them once the equality test below has
    // passed.
    const int bps = bits.empty() ? 0 : bits[0];
    const int photo = o.photometric ? static_cast<int>(*o.photometric) : -1;

    if (o.alpha_storage != TiffAlphaStorage::Unspecified && o.alpha_storage != TiffAlphaStorage::Associated &&
        o.alpha_storage != TiffAlphaStorage::Unassociated)
        return {E::NotSupportedAlphaStorage,
                "alpha_storage " + num(static_cast<int>(o.alpha_storage)) + " is not 0, 1 or 2"};
    // Zero is refused here too, so from this point bps is 0 just when the list is empty.
    for (std::uint16_t b : bits)
        if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16 && b != 32)
            return {E::PhotometricBitsPerSampleMismatch,
                    "bits_per_sample " + num(b) + " cannot be written (1, 2, 4, 8, 16 or 32)"};
    if (std::any_of(bits.begin(), bits.end(), [&](std::uint16_t b) { return b != bits[0]; }))
        return {E::PhotometricBitsPerSampleMismatch, "bits_per_sample holds samples of different sizes"};
    if (o.photometric) {
        const int nc = tiff_colour_samples(*o.photometric);
        // One sample beyond the colour samples is accepted as alpha. RGB has nc 3, so 3 or 4
        // entries pass while 2 or 5 are refused.
        if (nc && count && count != nc && count != nc + 1)
            return {E::PhotometricSppMismatch, "photometric " + num(photo) + " needs " + num(nc) + " samples (" +
                                                   num(nc + 1) + " with alpha); bits_per_sample has " + num(count)};
        // Samples under 8 bits are accepted for one-sample photometrics alone: 4-bit grey passes,
        // 4-bit RGB does not.
        if (nc && bps && bps < 8 && nc != 1)
            return {E::PhotometricBitsPerSampleMismatch,
                    "photometric " + num(photo) + " cannot have " + num(bps) + "-bit samples"};
        if (*o.photometric == P::Palette && bps > 8)
            return {E::PhotometricBitsPerSampleMismatch, "palette images have at most 8 bits, not " + num(bps)};
        if (*o.photometric == P::Palette && !o.color_map.empty()) {
            // A map needs three values for each possible index: 3 << 4 = 48 for 4 bits, 3 << 8 =
            // 768 for 8. With no bits given, 8 is assumed. The limit of 8 bits tested just above
            // keeps this shift small.
            const std::size_t n = std::size_t(3) << (bps ? bps : 8);
            if (o.color_map.size() != n)
                return {E::ColorMapLengthInvalid, "color_map has " + num(static_cast<long long>(o.color_map.size())) +
                                                      " values; " + num(bps ? bps : 8) + " bits need " +
                                                      num(static_cast<long long>(n))};
        }
        if (*o.photometric == P::Ycbcr && o.compression != C::Jpeg)
            return {E::PhotometricCompressionMismatch, "photometric YCbCr is written with JPEG compression only"};
        // Mask and Palette also have one sample, yet they are refused with a fax compression.
        if (is_bilevel(o.compression) && *o.photometric != P::MinIsWhite && *o.photometric != P::MinIsBlack)
            return {E::PhotometricCompressionMismatch, "compression " + num(static_cast<int>(o.compression)) +
                                                           " needs photometric MinIsWhite or "
                                                           "MinIsBlack, not " +
                                                           num(photo)};
        // JPEG is lossy, and a slightly altered palette index would point to an unrelated colour.
        if (o.compression == C::Jpeg && *o.photometric == P::Palette)
            return {E::PhotometricCompressionMismatch, "JPEG compression cannot store palette images"};
    }
    // Stands outside the photometric block so that it also holds when no photometric is set.
    if (is_bilevel(o.compression) && (count > 1 || bps > 1))
        return {E::CompressionSppMismatch, "compression " + num(static_cast<int>(o.compression)) +
                                               " stores one 1-bit sample; bits_per_sample has " + num(count) + " of " +
                                               num(bps) + " bits"};
    if (o.compression == C::Jpeg && bps && bps != 8)
        return {E::PhotometricBitsPerSampleMismatch, "JPEG compression stores 8-bit samples, not " + num(bps)};
    // The tile and compression limits bind just when the caller asks for the baseline standard;
    // LZW, for instance, passes otherwise.
    if (o.file_standard == TiffFileStandards::Baseline) {
        if (o.is_tiled()) return {E::Baseline6OptionsMismatch, "baseline TIFF has no tiles"};
        if (o.compression != C::None && o.compression != C::CcittRle && o.compression != C::Packbits)
            return {E::Baseline6OptionsMismatch, "baseline TIFF allows compression None, CcittRle or Packbits, not " +
                                                     num(static_cast<int>(o.compression))};
    }
    return {};
}

// Throws TiffImageException with both the readable message and the error's name; returning
// normally means that no rule was broken.
void validate(const TiffOptions& options) {
    TiffOptionsCheck check = check_tiff_options(options);
    if (check.error != TiffOptionsError::NoError)
        throw TiffImageException("TIFF options cannot be written: " + check.message + " (" +
                                 tiff_options_error_name(check.error) + ").");
}

}  // namespace vemora::engine::formats
