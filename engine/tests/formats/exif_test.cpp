#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/exif.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/formats/tiff_tags.hpp"

#include <cstring>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

// A TIFF structure written by hand, big-endian: IFD0 holds Orientation 6
// and Make "Cam", and points at an Exif IFD holding ISOSpeedRatings 400.
std::vector<std::uint8_t> big_endian_sample() {
    return {
        'M',  'M',  0, 42, 0, 0, 0, 8,                       // header
        0,    3,                                             // IFD0: three entries
        0x01, 0x0F, 0, 2,  0, 0, 0, 4, 'C',  'a',  'm', 0,   // Make, ASCII[4] inline
        0x01, 0x12, 0, 3,  0, 0, 0, 1, 0,    6,    0,   0,   // Orientation, SHORT 6
        0x87, 0x69, 0, 4,  0, 0, 0, 1, 0,    0,    0,   50,  // Exif IFD at 50
        0,    0,    0, 0,                                    // no IFD1
        0,    1,                                             // Exif IFD at 50: one entry
        0x88, 0x27, 0, 3,  0, 0, 0, 1, 0x01, 0x90, 0,   0,   // ISO 400
        0,    0,    0, 0,
    };
}

TEST(Exif, ReadsBigEndianStructure) {
    const ExifRecord r = parse_exif(big_endian_sample());
    EXPECT_TRUE(r.big_endian);
    EXPECT_EQ(exif_ascii(find_tag(r.common, 0x010F)), "Cam");
    EXPECT_EQ(exif_unsigned(find_tag(r.common, 0x0112)), 6u);
    EXPECT_EQ(find_tag(r.common, exif_tag::exif_ifd), nullptr);  // the pointer is the layout's, not a value
    EXPECT_EQ(exif_unsigned(find_tag(r.exif, 0x8827)), 400u);
    // With the APP1 identifier in front, the same.
    std::vector<std::uint8_t> app1(kExifSegmentHeader, kExifSegmentHeader + 6);
    const auto tiff = big_endian_sample();
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    EXPECT_EQ(exif_unsigned(find_tag(parse_exif(app1).exif, 0x8827)), 400u);
}

ExifRecord rich_record(bool big_endian) {
    ExifRecord r;
    r.big_endian = big_endian;
    put_tag(r.common, tiff_ascii_tag(0x010F, "Maker"));
    const std::uint16_t orientation = 8;
    put_tag(r.common, tiff_short_tag(0x0112, std::span<const std::uint16_t>(&orientation, 1)));
    const TiffRational exposure[] = {{1, 250}};
    put_tag(r.exif, tiff_rational_tag(0x829A, exposure));
    put_tag(r.exif, encode_user_comment("caf\xc3\xa9 \xf0\x9f\x93\xb7", big_endian));
    const std::uint8_t note[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    put_tag(r.exif, make_tiff_tag(exif_tag::maker_note, TiffDataTypes::Undefined, 10, {note, note + 10}));
    const TiffRational latitude[] = {{51, 1}, {30, 1}, {1234, 100}};
    put_tag(r.gps, tiff_rational_tag(0x0002, latitude));
    put_tag(r.gps, tiff_ascii_tag(0x0001, "N"));
    const std::uint16_t compression = 6;
    put_tag(r.thumbnail_tags, tiff_short_tag(0x0103, std::span<const std::uint16_t>(&compression, 1)));
    r.thumbnail = {0xFF, 0xD8, 0xFF, 0xD9};
    return r;
}

void expect_same(const std::vector<TiffTag>& a, const std::vector<TiffTag>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(a[i].count, b[i].count);
        EXPECT_EQ(a[i].data, b[i].data) << "tag " << a[i].id;
    }
}

TEST(Exif, WritesAndReadsEveryDirectoryInBothByteOrders) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const ExifRecord r = rich_record(big);
        const std::vector<std::uint8_t> bytes = serialize_exif(r);
        EXPECT_EQ(bytes[0], big ? 'M' : 'I');
        const ExifRecord back = parse_exif(bytes);
        EXPECT_EQ(back.big_endian, big);
        expect_same(back.common, r.common);
        expect_same(back.exif, r.exif);
        expect_same(back.gps, r.gps);
        expect_same(back.thumbnail_tags, r.thumbnail_tags);
        EXPECT_EQ(back.thumbnail, r.thumbnail);
        EXPECT_EQ(decode_user_comment(*find_tag(back.exif, exif_tag::user_comment), big),
                  "caf\xc3\xa9 \xf0\x9f\x93\xb7");
        // Writing what was read gives the same bytes.
        EXPECT_EQ(serialize_exif(back), bytes);
    }
}

TEST(Exif, UserCommentCodes) {
    // ASCII text is stored with the ASCII code; the text ends at the first
    // NUL or trailing blanks, as writers pad it.
    const TiffTag ascii = encode_user_comment("hello", false);
    EXPECT_EQ(std::string(ascii.data.begin(), ascii.data.begin() + 8), std::string("ASCII\0\0\0", 8));
    std::vector<std::uint8_t> padded = ascii.data;
    padded.insert(padded.end(), {' ', ' ', 0});
    EXPECT_EQ(decode_user_comment(make_tiff_tag(0x9286, TiffDataTypes::Undefined, 16, padded), false), "hello");
    // UTF-16 follows the byte order of the record.
    const TiffTag be = encode_user_comment("\xc3\xa9", true);
    EXPECT_EQ(std::vector<std::uint8_t>(be.data.begin() + 8, be.data.end()), (std::vector<std::uint8_t>{0x00, 0xE9}));
}

struct Hostile {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> patched(std::size_t at, std::initializer_list<std::uint8_t> with) {
    std::vector<std::uint8_t> b = big_endian_sample();
    std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
}

TEST(Exif, RefusesHostileStructures) {
    const Hostile cases[] = {
        {"empty", {}},
        {"no byte-order mark", patched(0, {'X', 'X'})},
        {"no 42", patched(2, {0, 43})},
        {"IFD0 past the end", patched(4, {0, 0, 1, 0})},
        {"entry count past the end", patched(8, {0x10, 0})},
        {"value offset past the end", patched(10, {0x01, 0x0F, 0, 2, 0, 0, 0, 40, 0, 0, 0xFF, 0})},
        {"count of 2^32-1 LONGs", patched(10, {0x01, 0x0F, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 8})},
        {"Exif IFD past the end", patched(42, {0, 0, 0xFF, 0})},
        {"IFD1 pointing back at IFD0", patched(46, {0, 0, 0, 8})},
        {"Exif IFD pointing at IFD0", patched(42, {0, 0, 0, 8})},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(parse_exif(c.bytes), ImageLoadException);
    }
    // A thumbnail whose length runs past the end.
    ExifRecord r = rich_record(false);
    std::vector<std::uint8_t> bytes = serialize_exif(r);
    bytes.resize(bytes.size() - 2);
    EXPECT_THROW(parse_exif(bytes), ImageLoadException);
}

TEST(Exif, RefusesArraysOfTheWrongCountWhenWritten) {
    struct Case {
        std::uint16_t id;
        int count;
        bool gps;
    };
    const Case cases[] = {{0x0002, 2, true}, {0xA432, 3, false}, {0x013E, 3, false}, {0x013F, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ExifRecord r;
        std::vector<TiffRational> values(static_cast<std::size_t>(c.count), TiffRational{1, 1});
        put_tag(c.gps                                              ? r.gps
                : exif_directory_of(c.id) == ExifDirectory::Common ? r.common
                                                                   : r.exif,
                tiff_rational_tag(c.id, values));
        EXPECT_THROW(serialize_exif(r), ArgumentException);
    }
}

TEST(Exif, RefusesSegmentsBeyondOneAppMarker) {
    ExifRecord r;
    // "Exif\0\0", the TIFF header, an empty IFD0 and IFD1 of two entries.
    r.thumbnail.assign(65533 - 6 - 8 - 6 - (2 + 2 * 12 + 4), 0xAB);
    EXPECT_EQ(exif_segment(r).size(), 65533u);
    r.thumbnail.push_back(0);
    EXPECT_THROW(exif_segment(r), ArgumentException);
}

TEST(Exif, DirectoryOfATag) {
    EXPECT_EQ(exif_directory_of(0x0002), ExifDirectory::Gps);
    EXPECT_EQ(exif_directory_of(0x0112), ExifDirectory::Common);
    EXPECT_EQ(exif_directory_of(0x8298), ExifDirectory::Common);
    EXPECT_EQ(exif_directory_of(0x829A), ExifDirectory::Exif);
    EXPECT_EQ(exif_directory_of(0xA432), ExifDirectory::Exif);
}

TEST(JfifThumbnail, WrittenAndReadBack) {
    JpegOptions o;
    JfifData j;
    j.density_units = JfifDensityUnits::PixelsPerInch;
    j.x_density = 300;
    j.y_density = 150;
    j.thumbnail = sample_image(20, 10, kRgb8);
    o.jfif = j;
    MemoryStream out;
    encode(smooth_image(64, 48, kRgb8), out, o);
    MemoryStream in(out.take_bytes());
    auto d = decode_jpeg(in);
    ASSERT_TRUE(d.options.jfif);
    EXPECT_EQ(d.options.jfif->x_density, 300);
    EXPECT_EQ(d.options.jfif->y_density, 150);
    ASSERT_EQ(d.options.jfif->thumbnail.width(), 20);
    ASSERT_EQ(d.options.jfif->thumbnail.height(), 10);
    EXPECT_EQ(differing_samples(d.options.jfif->thumbnail, j.thumbnail), 0u);  // stored uncompressed
}

TEST(JfifThumbnail, RefusesWhatTheHeaderCannotHold) {
    for (auto [w, h] : {std::pair{256, 1}, std::pair{1, 256}, std::pair{150, 150}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        JpegOptions o;
        JfifData j;
        j.thumbnail = Raster(w, h, kRgb8);
        o.jfif = j;
        MemoryStream out;
        EXPECT_THROW(encode(smooth_image(16, 16, kRgb8), out, o), ArgumentException);
    }
}

TEST(Exif, JpegKeepsTheSegment) {
    JpegOptions o;
    o.exif_data = serialize_exif(rich_record(true));
    MemoryStream out;
    encode(smooth_image(32, 32, kRgb8), out, o);
    MemoryStream in(out.take_bytes());
    auto d = decode_jpeg(in);
    EXPECT_EQ(d.metadata.exif_data, o.exif_data);
}

}  // namespace

namespace {

// A maker note that is itself a directory, with offsets from the TIFF
// header as most cameras write them: two entries, one value held inline
// and one (ASCII[8]) held past the note's directory.
std::vector<std::uint8_t> maker_note_sample() {
    return {
        'I',  'I',  42,  0,   8,   0,   0,   0,               // header
        1,    0,                                              // IFD0: one entry
        0x69, 0x87, 4,   0,   1,   0,   0,   0, 26, 0, 0, 0,  // Exif IFD at 26
        0,    0,    0,   0,                                   // no IFD1
        1,    0,                                              // Exif IFD at 26: one entry
        0x7C, 0x92, 7,   0,   38,  0,   0,   0, 44, 0, 0, 0,  // MakerNote, UNDEFINED[38] at 44
        0,    0,    0,   0,                                   //
        2,    0,                                              // the note at 44: two entries
        0x01, 0x00, 3,   0,   1,   0,   0,   0, 7,  0, 0, 0,  // tag 1, SHORT 7
        0x02, 0x00, 2,   0,   8,   0,   0,   0, 74, 0, 0, 0,  // tag 2, ASCII[8] at 74
        0,    0,    0,   0,                                   //
        'F',  'W',  '1', '.', '2', '.', '3', 0,               // at 74, the note's last 8 bytes
    };
}

}  // namespace

// The note keeps its raw bytes in the Exif IFD, and its entries are read as
// a directory where their values lie within the structure.
TEST(Exif, MakerNoteReadAsADirectory) {
    const ExifRecord r = parse_exif(maker_note_sample());
    const TiffTag* note = find_tag(r.exif, exif_tag::maker_note);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->count, 38u);
    ASSERT_EQ(r.maker_note_entries.size(), 2u);
    EXPECT_EQ(exif_unsigned(find_tag(r.maker_note_entries, 1)), 7u);
    EXPECT_EQ(exif_ascii(find_tag(r.maker_note_entries, 2)), "FW1.2.3");
    // A note whose entries point outside the structure stays raw bytes.
    auto broken = maker_note_sample();
    broken[66] = 0xF0;  // tag 2's value offset far past the end
    const ExifRecord raw = parse_exif(broken);
    EXPECT_NE(find_tag(raw.exif, exif_tag::maker_note), nullptr);
    EXPECT_TRUE(raw.maker_note_entries.empty());
}

// A TIFF file's pages carry EXIF data in directories beside their own: the
// writer appends them and points the first page at them, and the reader
// gives them back with the page's descriptive tags, in either byte order.
TEST(Exif, TiffFilesWriteAndReadTheExifAndGpsDirectories) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ExifRecord r = rich_record(!big);  // the file's byte order wins over the record's
        r.thumbnail.clear();
        r.thumbnail_tags.clear();
        TiffOptions o;
        o.byte_order = big ? TiffByteOrder::BigEndian : TiffByteOrder::LittleEndian;
        o.exif_data = serialize_exif(r);
        MemoryStream out;
        encode(sample_image(5, 3, kRgb8), out, o);
        MemoryStream in(out.take_bytes());
        const auto pages = decode_tiff(in);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pages[0].warnings.empty());
        ASSERT_FALSE(pages[0].metadata.exif_data.empty());
        EXPECT_EQ(pages[0].options.exif_data, pages[0].metadata.exif_data);
        const ExifRecord back = parse_exif(pages[0].metadata.exif_data);
        expect_same(back.exif, r.exif);
        expect_same(back.gps, r.gps);
        // Make comes from the EXIF data as the options leave it unset; the
        // page's layout tags stay the page's.
        EXPECT_EQ(pages[0].options.scanner_manufacturer, "Maker");
        EXPECT_EQ(exif_ascii(find_tag(back.common, 0x010F)), "Maker");
        EXPECT_EQ(find_tag(back.common, 0x0100), nullptr);  // ImageWidth
        EXPECT_EQ(find_tag(back.common, 0x0111), nullptr);  // StripOffsets
        // Saving with the options read keeps the directories.
        MemoryStream again;
        encode(sample_image(5, 3, kRgb8), again, pages[0].options);
        MemoryStream in2(again.take_bytes());
        const ExifRecord twice = parse_exif(decode_tiff(in2).at(0).metadata.exif_data);
        expect_same(twice.exif, r.exif);
        expect_same(twice.gps, r.gps);
    }
}

// Damaged EXIF directories cost the metadata, not the page.
TEST(Exif, TiffPageWithBrokenExifDirectoryStillDecodes) {
    TiffOptions o;
    ExifRecord r;
    const std::uint16_t iso = 200;
    put_tag(r.exif, tiff_short_tag(0x8827, std::span<const std::uint16_t>(&iso, 1)));
    o.exif_data = serialize_exif(r);
    MemoryStream out;
    encode(sample_image(4, 4, kRgb8), out, o);
    std::vector<std::uint8_t> bytes = out.take_bytes();
    // The Exif IFD is the last thing written: claim a huge entry count.
    const ExifRecord ok = parse_exif(bytes);
    ASSERT_EQ(exif_unsigned(find_tag(ok.exif, 0x8827)), 200u);
    bytes[bytes.size() - 18] = 0xFF;
    bytes[bytes.size() - 17] = 0xFF;
    MemoryStream in(std::move(bytes));
    const auto pages = decode_tiff(in);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].raster.width(), 4);
    EXPECT_TRUE(pages[0].metadata.exif_data.empty());
    EXPECT_FALSE(pages[0].warnings.empty());
}

// A maker note whose offsets count from the TIFF header still reads when
// the structure is rewritten and the note lands elsewhere: its offsets move
// with it. A note changed since it was read is written as it is given.
TEST(Exif, MakerNoteOffsetsMoveWithTheNote) {
    ExifRecord r = parse_exif(maker_note_sample());
    // Entries before the note push it further into the structure.
    const std::string artist = "Somebody with a long name";
    put_tag(r.common, make_tiff_tag(0x013B, TiffDataTypes::Ascii, static_cast<std::uint32_t>(artist.size() + 1),
                                    std::vector<std::uint8_t>(artist.c_str(), artist.c_str() + artist.size() + 1)));
    const std::uint16_t iso = 800;
    put_tag(r.exif, tiff_short_tag(0x8827, std::span<const std::uint16_t>(&iso, 1)));
    const ExifRecord back = parse_exif(serialize_exif(r));
    EXPECT_NE(back.maker_note_offset, r.maker_note_offset);
    ASSERT_EQ(back.maker_note_entries.size(), 2u);
    EXPECT_EQ(exif_unsigned(find_tag(back.maker_note_entries, 1)), 7u);
    EXPECT_EQ(exif_ascii(find_tag(back.maker_note_entries, 2)), "FW1.2.3");
    // Written again, it still reads.
    const ExifRecord twice = parse_exif(serialize_exif(back));
    EXPECT_EQ(exif_ascii(find_tag(twice.maker_note_entries, 2)), "FW1.2.3");
    // Replaced bytes are the caller's: they are written unchanged.
    std::vector<std::uint8_t> other = find_tag(r.exif, exif_tag::maker_note)->data;
    other[2] = 9;  // tag 9 instead of tag 1
    put_tag(r.exif, make_tiff_tag(exif_tag::maker_note, TiffDataTypes::Undefined,
                                  static_cast<std::uint32_t>(other.size()), other));
    const ExifRecord edited = parse_exif(serialize_exif(r));
    EXPECT_EQ(find_tag(edited.exif, exif_tag::maker_note)->data, other);
}

// Every page of a multi-page TIFF file carries the EXIF data, each in
// directories of its own.
TEST(Exif, EveryTiffPageCarriesTheExifData) {
    ExifRecord r;
    const std::uint16_t iso = 640;
    put_tag(r.exif, tiff_short_tag(0x8827, std::span<const std::uint16_t>(&iso, 1)));
    const std::uint32_t gps_version = 0x00000202;
    put_tag(r.gps, make_tiff_tag(0x0000, TiffDataTypes::Byte, 4,
                                 {std::uint8_t(gps_version), std::uint8_t(gps_version >> 8), 0, 0}));
    TiffOptions o;
    o.exif_data = serialize_exif(r);
    auto a = std::make_shared<const Raster>(sample_image(4, 3, kRgb8, 1));
    auto b = std::make_shared<const Raster>(sample_image(6, 2, kRgb8, 2));
    RasterRowSource sa(a), sb(b), sc(a);
    RowSource* sources[] = {&sa, &sb, &sc};
    MemoryStream out;
    encode(std::span<RowSource* const>(sources), out, o);
    MemoryStream in(out.take_bytes());
    const auto pages = decode_tiff(in);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].warnings.empty());
        ASSERT_FALSE(pages[i].metadata.exif_data.empty());
        const ExifRecord back = parse_exif(pages[i].metadata.exif_data);
        EXPECT_EQ(exif_unsigned(find_tag(back.exif, 0x8827)), 640u);
        expect_same(back.gps, r.gps);
    }
    EXPECT_EQ(pages[1].raster.width(), 6);
}
