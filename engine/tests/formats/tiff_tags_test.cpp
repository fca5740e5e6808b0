/*
 * Tests the TIFF tag code from single values up to whole files. Bytes go through `TiffByteReader`
 * into `TiffTag` entries, and `apply_tiff_tag` turns those into `TiffOptions` fields;
 * `tiff_tags_of` and `TiffByteWriter` cover the way back. Writing takes two passes: entries first,
 * each given the offset its data will have, then the data in the same order, so the offsets must
 * be worked out beforehand. The last tests encode real images and read the directory back with
 * `first_directory` and `find`, to see what reached the output.
 */
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/tiff_tags.hpp"
#include "vemora/engine/raster.hpp"

#include <cmath>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

using T = TiffDataTypes;

// A directory entry as a file holds it: tag, type, count, value or offset.
std::vector<std::uint8_t> entry(std::uint16_t id, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    // Each field is stored low byte first, twelve bytes in all. `entry(256, 3, 1, 640)` gives 00
    // 01, 03 00, 01 00 00 00, 80 02 00 00.
    return {std::uint8_t(id),    std::uint8_t(id >> 8),    std::uint8_t(type),        std::uint8_t(type >> 8),
            std::uint8_t(count), std::uint8_t(count >> 8), std::uint8_t(count >> 16), std::uint8_t(count >> 24),
            std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
}

// The expected values are convergents of the continued fraction, taken at the first one within
// epsilon. For pi and 1e-3, 22/7 is off by 0.00126 and misses, so 333/106 is next. It is not the
// smallest denominator that would fit: 201/64 is also within 1e-3.
TEST(TiffRationals, ApproximateKnownFractions) {
    struct Case {
        double value, epsilon;
        std::uint32_t num, den;
    } cases[] = {
        {0.25, 1e-6, 1, 4},
        {1.0 / 3, 1e-6, 1, 3},
        {3.14159265358979, 1e-3, 333, 106},
        {3.14159265358979, 1e-6, 355, 113},
        {72.0, 1e-6, 72, 1},
        {0.0, 1e-6, 0, 1},
        {4294967295.0, 1e-6, 4294967295u, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TiffRational r = TiffRational::approximate(c.value, c.epsilon);
        EXPECT_EQ(r.numerator, c.num);
        EXPECT_EQ(r.denominator, c.den);
        EXPECT_LE(std::fabs(r.value() - c.value), c.epsilon);
    }
    // The sign belongs to the numerator, and the denominator stays positive.
    TiffSRational s = TiffSRational::approximate(-0.75);
    EXPECT_EQ(s.numerator, -3);
    EXPECT_EQ(s.denominator, 4);
    // A negative or NaN value and a negative epsilon are argument errors. A value that is valid
    // but too large for 32 bits is an overflow instead: 5e9 exceeds 4294967295, and -3e9 lies
    // below -2147483648.
    EXPECT_THROW(TiffRational::approximate(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(TiffRational::approximate(NAN), ArgumentOutOfRangeException);
    EXPECT_THROW(TiffRational::approximate(1, -1), ArgumentOutOfRangeException);
    EXPECT_THROW(TiffRational::approximate(5e9), OverflowException);
    EXPECT_THROW(TiffSRational::approximate(-3e9), OverflowException);
}

TEST(TiffByteReader, ReadsLittleEndianAtPositions) {
    // Fields overlap on purpose of position: bytes 8 to 11 are 00 00 80 3f, the float 1.0, and
    // bytes 12 to 19 are the two 32-bit halves of 1/3.
    std::vector<std::uint8_t> data = {0x01, 0x02, 0x03, 0x04, 0xff, 0xff, 0xff, 0xff, 0, 0,
                                      0x80, 0x3f, 1,    0,    0,    0,    3,    0,    0, 0};
    TiffByteReader r(data);
    EXPECT_EQ(r.length(), 20);
    EXPECT_EQ(r.read<std::uint16_t>(0), 0x0201);
    EXPECT_EQ(r.read<std::uint32_t>(0), 0x04030201u);
    EXPECT_EQ(r.read<std::int32_t>(4), -1);
    EXPECT_EQ(r.read<std::int8_t>(4), -1);
    EXPECT_EQ(r.read<float>(8), 1.0f);
    // The second argument counts elements, not bytes, so this reads four bytes.
    EXPECT_EQ(r.read_array<std::uint16_t>(0, 2), (std::vector<std::uint16_t>{0x0201, 0x0403}));
    TiffRational q = r.read<TiffRational>(12);
    EXPECT_EQ(q.numerator, 1u);
    EXPECT_EQ(q.denominator, 3u);
    EXPECT_EQ(r.read_bytes(18, 2), (std::vector<std::uint8_t>{0, 0}));
    std::uint8_t buf[4] = {};
    // The span overload fills the caller's buffer and returns the number of bytes copied.
    EXPECT_EQ(r.read_bytes(2, std::span<std::uint8_t>(buf, 4)), 4);
    EXPECT_EQ(buf[0], 0x03);
    // The data is the reader's own: changing the caller's copy changes nothing.
    data[0] = 0x77;
    EXPECT_EQ(r.read<std::uint8_t>(0), 0x01);
}

TEST(TiffByteReader, RefusesReadsOutsideTheData) {
    TiffByteReader r(std::vector<std::uint8_t>(10, 7));
    // Only two of the four bytes exist at position 8; a value must fit completely.
    EXPECT_THROW(r.read<std::uint32_t>(8), ArgumentOutOfRangeException);
    EXPECT_THROW(r.read<std::uint8_t>(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(r.read_array<std::uint16_t>(0, 6), ArgumentOutOfRangeException);
    EXPECT_THROW(r.read_bytes(0, -1), ArgumentOutOfRangeException);
    // Counts no data could hold fail before anything is allocated.
    EXPECT_THROW(r.read_array<double>(0, std::int64_t(1) << 62), ArgumentOutOfRangeException);
    // At eight bytes an element, 2^62 elements are 2^65 bytes, which wraps to 0 in 64 bits. A
    // bounds check that multiplies first would let this count through.
    EXPECT_THROW(r.read_array<TiffRational>(0, std::int64_t(1) << 62), ArgumentOutOfRangeException);
    // From here on, reads past the end are shortened instead of refused. A single value that does
    // not fit becomes 0, although two of its bytes exist, and an array keeps its whole elements:
    // four bytes remain from position 6, so two shorts.
    r.throw_exceptions = false;
    EXPECT_EQ(r.read<std::uint32_t>(8), 0u);
    EXPECT_EQ(r.read_array<std::uint16_t>(6, 100).size(), 2u);
    EXPECT_EQ(r.read_bytes(100, 5).size(), 0u);
    // A negative position is an error in either mode.
    EXPECT_THROW(r.read<std::uint8_t>(-1), ArgumentOutOfRangeException);
}

TEST(TiffTags, ReadsEntriesInlineAndAtOffsets) {
    // The file is laid out without a header: entries at 0 and 12, then the string at 24, the
    // offset named in the second entry.
    std::vector<std::uint8_t> file = entry(256, 3, 1, 640);  // ImageWidth SHORT inline
    auto more = entry(305, 2, 6, 24);                        // Software ASCII at 24
    file.insert(file.end(), more.begin(), more.end());
    for (char c : std::string("abcde")) file.push_back(std::uint8_t(c));
    file.push_back(0);
    TiffByteReader r(file);
    TiffTag width = TiffTag::read(r, 0);
    EXPECT_EQ(width.id, 256);
    EXPECT_EQ(width.type, T::Short);
    EXPECT_EQ(width.count, 1u);
    EXPECT_EQ(width.data_size(), 2u);
    // Counts only data stored outside the entry. Two bytes fit in the four-byte value field, so
    // nothing is left over.
    EXPECT_EQ(width.aligned_data_size(), 0u);
    EXPECT_TRUE(width.is_valid());
    TiffTag software = TiffTag::read(r, 12);
    // The stored data includes the terminating zero, which is cut off for the comparison.
    EXPECT_EQ(std::string(software.data.begin(), software.data.end() - 1), "abcde");
    EXPECT_EQ(software.data_size(), 6u);
    EXPECT_EQ(software.aligned_data_size(), 6u);
    // Entries are ordered by id, here 256 before 305.
    EXPECT_EQ(compare(width, software), -1);
    EXPECT_EQ(compare(software, width), 1);
    EXPECT_EQ(compare(width, width), 0);
}

TEST(TiffTags, RefusesBrokenEntries) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"unknown type", entry(256, 99, 1, 0)},
        {"count beyond the data", entry(273, 4, 0x40000000, 12)},
        {"offset beyond the data", entry(305, 2, 8, 0xfffffff0)},
        {"entry cut short", {1, 1, 3, 0, 1}},
    };
    // The large count is chosen for its size: 0x40000000 values of four bytes are 2^32 bytes,
    // which wraps to 0 in 32-bit arithmetic and would then look like an empty, valid entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffByteReader r(c.bytes);
        EXPECT_THROW(TiffTag::read(r, 0), Exception);
    }
}

TEST(TiffTags, WritesEntriesAndTheirDataTheyRead) {
    // Shared with the writer, so the test can still take the bytes once writing is done.
    auto stream = std::make_shared<MemoryStream>();
    TiffByteWriter w(stream);
    const std::uint32_t offsets[3] = {8, 1000, 70000};
    TiffTag inline_tag = tiff_short_tag(277, std::vector<std::uint16_t>{3});
    TiffTag far_tag = tiff_long_tag(273, offsets);
    TiffTag odd = tiff_ascii_tag(270, "odd");     // 4 bytes: inline
    TiffTag text = tiff_ascii_tag(305, "hello");  // 6 bytes, written after
    // The second argument is the offset at which the tag's data will be placed. The two inline
    // tags pass 0, as their value sits in the entry itself.
    inline_tag.write(w, 0);
    far_tag.write(w, 48);
    odd.write(w, 0);
    text.write(w, 60);
    // Four entries of twelve bytes end at 48, the offset already promised to `far_tag`. Its three
    // longs fill 48 to 59, which puts `text` at 60.
    EXPECT_EQ(w.position(), 48);
    // The data must follow in the order of the promised offsets, with nothing written in between,
    // or the entries point to the wrong place.
    EXPECT_EQ(far_tag.write_additional_data(w), 12);
    EXPECT_EQ(text.write_additional_data(w), 6);
    EXPECT_EQ(inline_tag.write_additional_data(w), 0);
    TiffTag seven = tiff_ascii_tag(271, "maker!");  // 7 bytes, padded to 8
    // Data outside an entry is padded to an even length, so that whatever follows starts on an
    // even offset as TIFF requires. The position ends at 60 + 6 + 8 = 74.
    EXPECT_EQ(seven.aligned_data_size(), 8u);
    EXPECT_EQ(seven.write_additional_data(w), 8);
    EXPECT_EQ(w.position(), 74);
    TiffByteReader r(stream->take_bytes());
    // The positions are those of the four entries. For `far_tag` and `text` the read also follows
    // the offset, so a wrong one shows up as different data.
    for (auto [pos, tag] : {std::pair{0, &inline_tag}, {12, &far_tag}, {24, &odd}, {36, &text}}) {
        TiffTag back = TiffTag::read(r, pos);
        EXPECT_EQ(back.id, tag->id);
        EXPECT_EQ(back.type, tag->type);
        EXPECT_EQ(back.count, tag->count);
        EXPECT_EQ(back.data, tag->data);
    }
    // Three shorts need six bytes but only two are given. Writing has to refuse this, since the
    // count would promise data that is not there.
    TiffTag broken{305, T::Short, 3, {1, 2}};
    EXPECT_FALSE(broken.is_valid());
    EXPECT_THROW(broken.write(w, 0), InvalidOperationException);
}

TEST(TiffOptionTags, FieldsAndEntriesMeet) {
    TiffOptions o = TiffOptions::from_expected_format(TiffExpectedFormat::TiffDeflateRgb);
    o.artist = "me";
    o.xresolution = TiffRational{300, 1};
    o.xp_title = "Titel \xc3\xa4";
    auto tags = tiff_tags_of(o);
    // Returns a pointer into `tags`, or null when the id is absent; it stays valid only while the
    // vector is unchanged.
    auto find = [&](std::uint16_t id) -> const TiffTag* {
        for (const TiffTag& t : tags)
            if (t.id == id) return &t;
        return nullptr;
    };
    ASSERT_NE(find(259), nullptr);
    EXPECT_EQ(find(259)->data, (std::vector<std::uint8_t>{8, 0}));  // Adobe Deflate
    ASSERT_NE(find(258), nullptr);
    EXPECT_EQ(find(258)->count, 3u);
    EXPECT_EQ(find(277)->data, (std::vector<std::uint8_t>{3, 0}));
    EXPECT_EQ(find(315)->data, (std::vector<std::uint8_t>{'m', 'e', 0}));
    // A rational is stored as numerator and then denominator: 300 is 44 + 1 * 256, followed by 1.
    EXPECT_EQ(find(282)->data, (std::vector<std::uint8_t>{44, 1, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(find(40091)->data.size(), 16u);  // 7 UTF-16 units and the terminator
    // TIFF wants directory entries in ascending order of id.
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end(), [](auto& a, auto& b) { return a.id < b.id; }));

    // The entries make the same options again.
    TiffOptions back;
    // Starts from default options, so each field compared below must have come from an entry or
    // already be the default.
    for (const TiffTag& t : tags) apply_tiff_tag(back, t);
    EXPECT_EQ(back.compression, TiffCompressions::AdobeDeflate);
    EXPECT_EQ(back.bits_per_sample, o.bits_per_sample);
    EXPECT_EQ(back.artist, "me");
    EXPECT_EQ(back.xresolution, o.xresolution);
    EXPECT_EQ(back.xp_title, o.xp_title);

    EXPECT_TRUE(remove_tiff_tag(back, 315));
    EXPECT_EQ(back.artist, "");
    // The result tells whether there was something to remove, so a second removal reports false.
    EXPECT_FALSE(remove_tiff_tag(back, 315));
    EXPECT_TRUE(remove_tiff_tag(back, 259));  // reset, still written
    EXPECT_EQ(back.compression, TiffCompressions::Lzw);

    // A private tag is kept as it is; tags libtiff writes itself are refused.
    TiffTag mine = tiff_short_tag(65000, std::vector<std::uint16_t>{1, 2});
    apply_tiff_tag(back, mine);
    ASSERT_EQ(back.extra_tags.size(), 1u);
    EXPECT_TRUE(remove_tiff_tag(back, 65000));
    EXPECT_TRUE(back.extra_tags.empty());
    // Three different reasons for refusal: an id that callers may not set, a known id with the
    // wrong type, and a page number with one value where two are needed.
    EXPECT_THROW(apply_tiff_tag(back, tiff_long_tag(34665, std::vector<std::uint32_t>{8})), ArgumentException);
    EXPECT_THROW(apply_tiff_tag(back, tiff_ascii_tag(259, "LZW")), ArgumentException);
    EXPECT_THROW(apply_tiff_tag(back, tiff_short_tag(297, std::vector<std::uint16_t>{1})), ArgumentException);
}

TEST(TiffOptionsCheck, NamesTheErrorOfEachMismatch) {
    using E = TiffOptionsError;
    using C = TiffCompressions;
    using P = TiffPhotometrics;
    // Each case starts from the defaults, which pass the check, so the edit alone causes the
    // error. The lambda is generic because every edit has a type of its own.
    auto with = [](auto edit) {
        TiffOptions o;
        edit(o);
        return o;
    };
    struct Case {
        const char* name;
        TiffOptions options;
        E error;
    } cases[] = {
        {"defaults", TiffOptions{}, E::NoError},
        {"every preset", TiffOptions::from_expected_format(TiffExpectedFormat::TiffJpegYCbCr), E::NoError},
        {"colour map length",
         with([](auto& o) { o.photometric = P::Palette, o.bits_per_sample = {4}, o.color_map.assign(12, 0); }),
         E::ColorMapLengthInvalid},
        {"fax with three samples", with([](auto& o) {
             o.compression = C::CcittFax4, o.bits_per_sample = {8, 8, 8};
         }),
         E::CompressionSppMismatch},
        {"fax in RGB", with([](auto& o) { o.compression = C::CcittFax3, o.photometric = P::Rgb; }),
         E::PhotometricCompressionMismatch},
        {"YCbCr without JPEG", with([](auto& o) { o.photometric = P::Ycbcr; }), E::PhotometricCompressionMismatch},
        {"RGB with two samples", with([](auto& o) {
             o.photometric = P::Rgb, o.bits_per_sample = {8, 8};
         }),
         E::PhotometricSppMismatch},
        {"alpha storage", with([](auto& o) { o.alpha_storage = static_cast<TiffAlphaStorage>(7); }),
         E::NotSupportedAlphaStorage},
        {"three bits", with([](auto& o) { o.bits_per_sample = {3}; }), E::PhotometricBitsPerSampleMismatch},
        {"zero bits", with([](auto& o) { o.bits_per_sample = {0}; }), E::PhotometricBitsPerSampleMismatch},
        {"twelve bits", with([](auto& o) {
             o.bits_per_sample = {12, 12, 12};
         }),
         E::PhotometricBitsPerSampleMismatch},
        {"16-bit palette", with([](auto& o) { o.photometric = P::Palette, o.bits_per_sample = {16}; }),
         E::PhotometricBitsPerSampleMismatch},
        {"baseline LZW", with([](auto& o) { o.file_standard = TiffFileStandards::Baseline; }),
         E::Baseline6OptionsMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_tiff_options(c.options).error, c.error);
        if (c.error == E::NoError) {
            EXPECT_NO_THROW(validate(c.options));
        } else {
            // `check_tiff_options` reports and `validate` throws; both must agree, and the message
            // must contain the error's name. `ADD_FAILURE` marks the case where nothing was
            // thrown. An exception of another type is not caught here and fails the test.
            try {
                validate(c.options);
                ADD_FAILURE() << "accepted";
            } catch (const TiffImageException& e) {
                EXPECT_NE(std::string(e.what()).find(tiff_options_error_name(c.error)), std::string::npos) << e.what();
            }
        }
    }
    // The presets numbered 0 to 15 must each pass as they come, without further edits.
    for (int f = 0; f <= 15; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(check_tiff_options(TiffOptions::from_expected_format(static_cast<TiffExpectedFormat>(f))).error,
                  E::NoError);
    }
}

// The entries of the first directory of a little-endian file.
std::vector<TiffTag> first_directory(std::vector<std::uint8_t> file) {
    // Expects the classic layout: the directory offset at byte 4, a two-byte entry count there,
    // then twelve bytes an entry. With the directory at 8, the second entry is at 8 + 2 + 12 = 22.
    // The byte order mark is not checked.
    TiffByteReader r(std::move(file));
    const std::uint32_t ifd = r.read<std::uint32_t>(4);
    const std::uint16_t n = r.read<std::uint16_t>(ifd);
    std::vector<TiffTag> out;
    for (std::uint16_t i = 0; i < n; ++i) out.push_back(TiffTag::read(r, ifd + 2 + 12 * std::int64_t(i)));
    return out;
}

// The pointer refers into the caller's vector, so never pass a temporary and keep the result. Null
// means the tag is absent, which some callers expect.
const TiffTag* find(const std::vector<TiffTag>& tags, std::uint16_t id) {
    for (const TiffTag& t : tags)
        if (t.id == id) return &t;
    return nullptr;
}

TEST(TiffEncodeTags, LayoutIsTheEncodersAndExtraEntriesAreWritten) {
    Raster rgb = sample_image(40, 30, kRgb8, 3);
    TiffOptions o = TiffOptions::from_expected_format(TiffExpectedFormat::TiffLzwRgb);
    // A layout from another file must not reach the output.
    o.strip_offsets = {1, 2, 3};
    o.strip_byte_counts = {999999};
    o.tile_offsets = {5};
    o.tile_byte_counts = {7};
    // Unlike the offsets and byte counts above, this is a wish the encoder follows.
    o.rows_per_strip = 7;
    apply_tiff_tag(o, tiff_short_tag(65000, std::vector<std::uint16_t>{1, 2, 3}));
    apply_tiff_tag(o, tiff_ascii_tag(65001, "private note"));
    MemoryStream out;
    encode(rgb, out, o);
    auto bytes = out.take_bytes();
    // Passes a copy, because `bytes` is still needed for decoding below.
    auto tags = first_directory(bytes);
    ASSERT_NE(find(tags, 273), nullptr);
    // Four strips of 7 rows and one of 2. The count comes from the image, not from the three stale
    // offsets set above.
    EXPECT_EQ(find(tags, 273)->count, 5u);  // 30 rows in strips of 7
    // The image is written in strips, so the tile offsets given in the options must leave no entry
    // behind.
    EXPECT_EQ(find(tags, 324), nullptr);
    ASSERT_NE(find(tags, 65000), nullptr);
    EXPECT_EQ(find(tags, 65000)->data, (std::vector<std::uint8_t>{1, 0, 2, 0, 3, 0}));
    ASSERT_NE(find(tags, 65001), nullptr);
    // The explicit length of 13 takes in the literal's terminating zero, which is part of the
    // stored ASCII data.
    EXPECT_EQ(std::string(find(tags, 65001)->data.begin(), find(tags, 65001)->data.end()),
              std::string("private note", 13));
    MemoryStream in(std::move(bytes));
    auto pages = decode_tiff(in);
    ASSERT_EQ(pages.size(), 1u);
    // LZW loses nothing, so the pixels must match exactly, which also shows that the strip entries
    // point at the real data.
    EXPECT_EQ(differing_samples(pages[0].raster, rgb), 0u);
}

TEST(TiffEncodeTags, RefusesDepthsNoReaderTakes) {
    Raster grey = sample_image(8, 8, kGray8, 3);
    // The refusal must come from `encode` itself, without a separate call to `validate`. Zero is
    // included because it describes samples with no bits at all.
    for (std::uint16_t bits : {0, 3, 5, 12, 24, 64}) {
        SCOPED_TRACE(bits);
        TiffOptions o;
        o.bits_per_sample = {bits};
        o.photometric = TiffPhotometrics::MinIsBlack;
        MemoryStream out;
        EXPECT_THROW(encode(grey, out, o), Exception);
    }
}

}  // namespace
