// The TIFF options' fields as directory entries: each field stands for one
// tag, read as an entry and set from one.
#include "tiff_io.hpp"
#include "vemora/engine/formats/tiff_tags.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

namespace vemora::engine::formats {

// Converts a TiffOptions to a list of directory entries and back through one constant table of
// Field records, each pairing a tag id with functions that get, set and reset one option.
// tiff_tags_of calls every get and merges the options' extra tags, apply_tiff_tag validates an
// entry and hands it to the matching set, and remove_tiff_tag uses the matching reset. Ids without
// a field are kept as raw entries in options.extra_tags. The small readers ahead of the table turn
// an entry's data into typed values and throw ArgumentException when its type, count or range does
// not fit.
std::vector<std::uint16_t> tiff_short_values(const TiffTag& tag);
std::vector<std::uint32_t> tiff_long_values(const TiffTag& tag);

namespace {

using T = TiffDataTypes;

// Being [[noreturn]], it can stand as the last statement of a reader that must return a value, as
// in integers(). The message reports the type as its number.
[[noreturn]] void wrong_entry(const TiffTag& tag, const char* needs) {
    throw ArgumentException("The TIFF tag " + std::to_string(tag.id) + " needs " + needs + " (got type " +
                            std::to_string(static_cast<int>(tag.type)) + ", count " + std::to_string(tag.count) + ").");
}

// SHORT or LONG values, as unsigned integers.
std::vector<std::uint32_t> integers(const TiffTag& tag) {
    // SHORT values are widened, so the callers handle one integer type whichever of the two types
    // the entry has.
    if (tag.type == T::Short) {
        auto v = tiff_short_values(tag);
        return {v.begin(), v.end()};
    }
    if (tag.type == T::Long) return tiff_long_values(tag);
    wrong_entry(tag, "SHORT or LONG values");
}

// Exactly one value is accepted: an empty entry and one with two values both throw, which makes
// v[0] valid.
std::uint32_t integer(const TiffTag& tag) {
    auto v = integers(tag);
    if (v.size() != 1) wrong_entry(tag, "one value");
    return v[0];
}

// A `count` of 0 accepts any number of values, including none; any other count must match exactly.
// LONG entries are accepted too, as long as each value fits 16 bits.
std::vector<std::uint16_t> shorts(const TiffTag& tag, std::size_t count = 0) {
    auto v = integers(tag);
    if (count && v.size() != count) wrong_entry(tag, (std::to_string(count) + " values").c_str());
    std::vector<std::uint16_t> out;
    for (std::uint32_t x : v) {
        // Checked before the narrowing cast: a LONG of 65536 is refused here, where the cast alone
        // would turn it into 0.
        if (x > 0xffff) wrong_entry(tag, "16-bit values");
        out.push_back(static_cast<std::uint16_t>(x));
    }
    return out;
}

// Only NULs at the end are dropped, however many there are. NULs inside the text stay, so a list
// such as "C\0M\0" comes back as the three characters "C\0M" and keeps its separator.
std::string ascii(const TiffTag& tag) {
    if (tag.type != T::Ascii) wrong_entry(tag, "ASCII text");
    std::string s(tag.data.begin(), tag.data.end());
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// The type and the count must both match, so a caller may index the result up to count - 1.
std::vector<TiffRational> rationals(const TiffTag& tag, std::size_t count) {
    if (tag.type != T::Rational || tag.count != count)
        wrong_entry(tag, (std::to_string(count) + " RATIONAL values").c_str());
    // Each RATIONAL is a pair of 32-bit values, numerator then denominator, so the data is read as
    // LONGs: an entry of count 3 gives six values, paired as (0,1), (2,3) and (4,5).
    auto v = tiff_long_values(tag);
    std::vector<TiffRational> out;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
    return out;
}

// A DOUBLE entry is read directly; a SHORT or LONG one is accepted too and converted, which is
// exact because a double holds every 32-bit integer. Any other type throws from integers().
std::vector<double> doubles(const TiffTag& tag) {
    if (tag.type == T::Double) {
        // The number of values comes from the byte length, eight bytes each: 24 bytes give three
        // doubles, read at offsets 0, 8 and 16.
        std::vector<double> out(tag.data.size() / 8);
        TiffByteReader reader(tag.data);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = reader.read<double>(static_cast<std::int64_t>(8 * i));
        return out;
    }
    auto v = integers(tag);
    return {v.begin(), v.end()};
}

// Stores each double's bits low byte first, whatever the byte order of the host. 1.0 has the bits
// 0x3FF0000000000000 and becomes six zero bytes followed by F0 3F.
TiffTag double_tag(std::uint16_t id, const std::vector<double>& values) {
    std::vector<std::uint8_t> data(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t u;
        // memcpy takes the bit pattern without converting the value and without breaking the
        // aliasing rules.
        std::memcpy(&u, &values[i], 8);
        for (int b = 0; b < 8; ++b) data[8 * i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(u >> (8 * b));
    }
    return make_tiff_tag(id, T::Double, static_cast<std::uint32_t>(values.size()), std::move(data));
}

// One field: its entry when set, how an entry sets it, and its reset.
struct Field {
    std::uint16_t id;
    // Returns nullopt when the option has nothing to write, which is how an entry is left out of
    // the list.
    std::function<std::optional<TiffTag>(const TiffOptions&)> get;
    // Replaces the option's value from the entry and throws ArgumentException when the entry does
    // not suit the field.
    std::function<void(TiffOptions&, const TiffTag&)> set;
    std::function<bool(TiffOptions&)> reset;  // true when it was set
};

// V is deduced from the field alone when the caller passes {}, which then means an empty value of
// the field's type. The comparison has to come before the move, since afterwards the old value is
// gone.
template <class V>
bool reset_to(V& field, V value) {
    const bool was = field != value;
    field = std::move(value);
    return was;
}

// An empty string counts as unset. The lambdas here and in the other factories capture the id and
// the member pointer by value, because they outlive the call inside the table.
Field text_field(std::uint16_t id, std::string TiffOptions::*member) {
    return {id,
            [=](const TiffOptions& o) -> std::optional<TiffTag> {
                if ((o.*member).empty()) return std::nullopt;
                // Tag 333 holds several names separated by NULs in one string, so its entry is
                // built from the whole string plus one closing NUL. "C\0M" has size 3 and gives a
                // count of 4.
                return id == 333
                           ? make_tiff_tag(id, T::Ascii, static_cast<std::uint32_t>((o.*member).size() + 1),
                                           [&] {
                                               std::vector<std::uint8_t> d((o.*member).begin(), (o.*member).end());
                                               d.push_back(0);
                                               return d;
                                           }())
                           : tiff_ascii_tag(id, o.*member);
            },
            [=](TiffOptions& o, const TiffTag& t) { o.*member = ascii(t); },
            [=](TiffOptions& o) { return reset_to(o.*member, std::string()); }};
}

// The text travels as UTF-16LE bytes rather than as ASCII, so the count is in bytes: "A" becomes
// 41 00 and a two-byte terminator, a count of 4.
Field xp_field(std::uint16_t id, std::string TiffOptions::*member) {
    return {id,
            [=](const TiffOptions& o) -> std::optional<TiffTag> {
                if ((o.*member).empty()) return std::nullopt;
                return tiff_byte_tag(id, detail::ucs2(o.*member));
            },
            [=](TiffOptions& o, const TiffTag& t) {
                // UNDEFINED is accepted beside BYTE because both hold one raw byte per value, so
                // the data can be decoded the same way.
                if (t.type != T::Byte && t.type != T::Undefined) wrong_entry(t, "BYTE values (UTF-16LE text)");
                o.*member = detail::from_ucs2(t.data.data(), static_cast<std::uint32_t>(t.data.size()));
            },
            [=](TiffOptions& o) { return reset_to(o.*member, std::string()); }};
}

// A 16-bit code field with the default it is reset to.
template <class E>
Field code_field(std::uint16_t id, E TiffOptions::*member, E initial) {
    return {id,
            [=](const TiffOptions& o) -> std::optional<TiffTag> {
                // There is no unset state: the entry is produced even when the field holds its
                // default. The code is written as a SHORT, though set also takes a single LONG.
                const std::uint16_t v[1] = {static_cast<std::uint16_t>(o.*member)};
                return tiff_short_tag(id, v);
            },
            [=](TiffOptions& o, const TiffTag& t) { o.*member = static_cast<E>(integer(t)); },
            [=](TiffOptions& o) { return reset_to(o.*member, initial); }};
}

// Unlike code_field, this one leaves the entry out while the member equals `initial`, unless
// `always` is true. An image width of 0 therefore means not set and gives no entry. E may be an
// enum or a plain integer, since both casts go through std::uint32_t.
template <class E>
Field long_field(std::uint16_t id, E TiffOptions::*member, E initial, bool always) {
    return {id,
            [=](const TiffOptions& o) -> std::optional<TiffTag> {
                if (!always && o.*member == initial) return std::nullopt;
                const std::uint32_t v[1] = {static_cast<std::uint32_t>(o.*member)};
                return tiff_long_tag(id, v);
            },
            [=](TiffOptions& o, const TiffTag& t) { o.*member = static_cast<E>(integer(t)); },
            [=](TiffOptions& o) { return reset_to(o.*member, initial); }};
}

// `count` applies only to set, through shorts(), where 0 allows any length; get writes whatever
// the vector holds. An empty vector means unset.
Field shorts_field(std::uint16_t id, std::vector<std::uint16_t> TiffOptions::*member, std::size_t count = 0) {
    return {id,
            [=](const TiffOptions& o) -> std::optional<TiffTag> {
                if ((o.*member).empty()) return std::nullopt;
                return tiff_short_tag(id, o.*member);
            },
            [=](TiffOptions& o, const TiffTag& t) { o.*member = shorts(t, count); },
            [=](TiffOptions& o) { return reset_to(o.*member, {}); }};
}

// The options hold offsets and byte counts in 64 bits, while the entries carry 32-bit LONGs. Get
// clamps a value that does not fit instead of wrapping it: 0x100000005 becomes 0xFFFFFFFF, not 5.
// Set widens SHORT or LONG values back to 64 bits.
Field layout_field(std::uint16_t id, std::vector<std::uint64_t> TiffOptions::*member) {
    return {id,
            [=](const TiffOptions& o) -> std::optional<TiffTag> {
                if ((o.*member).empty()) return std::nullopt;
                std::vector<std::uint32_t> v;
                for (std::uint64_t x : o.*member)
                    v.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(x, 0xffffffffu)));
                return tiff_long_tag(id, v);
            },
            [=](TiffOptions& o, const TiffTag& t) {
                auto v = integers(t);
                o.*member = {v.begin(), v.end()};
            },
            [=](TiffOptions& o) { return reset_to(o.*member, {}); }};
}

// The optional itself marks the field as set, so a stored 0/1 is still written as an entry. Reset
// tests has_value() and does not compare rationals.
Field rational_field(std::uint16_t id, std::optional<TiffRational> TiffOptions::*member) {
    return {id,
            [=](const TiffOptions& o) -> std::optional<TiffTag> {
                if (!(o.*member)) return std::nullopt;
                const TiffRational v[1] = {*(o.*member)};
                return tiff_rational_tag(id, v);
            },
            [=](TiffOptions& o, const TiffTag& t) { o.*member = rationals(t, 1)[0]; },
            [=](TiffOptions& o) {
                const bool was = (o.*member).has_value();
                (o.*member).reset();
                return was;
            }};
}

Field doubles_field(std::uint16_t id, std::vector<double> TiffOptions::*member) {
    return {id,
            [=](const TiffOptions& o) -> std::optional<TiffTag> {
                if ((o.*member).empty()) return std::nullopt;
                return double_tag(id, o.*member);
            },
            [=](TiffOptions& o, const TiffTag& t) { o.*member = doubles(t); },
            [=](TiffOptions& o) { return reset_to(o.*member, {}); }};
}

// The table is a function-local static: it is built on the first call, with initialization that is
// thread-safe, and is const afterwards. Each id appears once, which field_of relies on to find the
// one field of a tag.
const std::vector<Field>& fields() {
    static const std::vector<Field> table = [] {
        using O = TiffOptions;
        std::vector<Field> f;
        f.push_back(long_field(254, &O::sub_file_type, TiffNewSubFileTypes::FileTypeDefault, false));
        f.push_back(long_field(256, &O::image_width, 0u, false));
        f.push_back(long_field(257, &O::image_length, 0u, false));
        f.push_back(shorts_field(258, &O::bits_per_sample));
        f.push_back(code_field(259, &O::compression, TiffCompressions::Lzw));
        f.push_back({262,
                     [](const O& o) -> std::optional<TiffTag> {
                         // The photometric has no default code to compare with, so an empty
                         // optional stands for unset; this is why it does not use code_field.
                         if (!o.photometric) return std::nullopt;
                         const std::uint16_t v[1] = {static_cast<std::uint16_t>(*o.photometric)};
                         return tiff_short_tag(262, v);
                     },
                     [](O& o, const TiffTag& t) { o.photometric = static_cast<TiffPhotometrics>(integer(t)); },
                     [](O& o) {
                         const bool was = o.photometric.has_value();
                         o.photometric.reset();
                         return was;
                     }});
        f.push_back(code_field(263, &O::threshholding, TiffThresholds::NoDithering));
        f.push_back(code_field(266, &O::fill_order, TiffFillOrders::Msb2Lsb));
        f.push_back(text_field(269, &O::document_name));
        f.push_back(text_field(270, &O::image_description));
        f.push_back(text_field(271, &O::scanner_manufacturer));
        f.push_back(text_field(272, &O::scanner_model));
        f.push_back(layout_field(273, &O::strip_offsets));
        f.push_back(code_field(274, &O::orientation, TiffOrientations::TopLeft));
        // Samples per pixel follow bits per sample; an entry must agree.
        f.push_back({277,
                     [](const O& o) -> std::optional<TiffTag> {
                         if (o.bits_per_sample.empty()) return std::nullopt;
                         // The count is derived, not stored: bits per sample of 8, 8, 8 give an
                         // entry of 3.
                         const std::uint16_t v[1] = {static_cast<std::uint16_t>(o.bits_per_sample.size())};
                         return tiff_short_tag(277, v);
                     },
                     [](O& o, const TiffTag& t) {
                         const std::uint32_t n = integer(t);
                         // The entry is only checked and sets nothing. With bits per sample still
                         // empty any single value passes, so the check has effect only once tag
                         // 258 has been applied; applying entries in ascending id order ensures
                         // that when both are present.
                         if (!o.bits_per_sample.empty() && n != o.bits_per_sample.size())
                             throw ArgumentException("The TIFF samples per pixel " + std::to_string(n) +
                                                     " differ from the " + std::to_string(o.bits_per_sample.size()) +
                                                     " values of bits per sample.");
                     },
                     [](O&) { return false; }});
        f.push_back(long_field(278, &O::rows_per_strip, 0u, false));
        f.push_back(layout_field(279, &O::strip_byte_counts));
        f.push_back(shorts_field(280, &O::min_sample_value));
        f.push_back(shorts_field(281, &O::max_sample_value));
        f.push_back(rational_field(282, &O::xresolution));
        f.push_back(rational_field(283, &O::yresolution));
        f.push_back(code_field(284, &O::planar_configuration, TiffPlanarConfigs::Contiguous));
        f.push_back(text_field(285, &O::page_name));
        f.push_back(rational_field(286, &O::xposition));
        f.push_back(rational_field(287, &O::yposition));
        f.push_back(long_field(292, &O::fax_t4_options, Group3Options::Encoding1D, false));
        f.push_back(code_field(296, &O::resolution_unit, TiffResolutionUnits::Inch));
        // The 2 makes set refuse an entry that does not have exactly two values; tags 321 and 530
        // have the same rule.
        f.push_back(shorts_field(297, &O::page_number, 2));
        f.push_back(text_field(305, &O::software_type));
        f.push_back(text_field(306, &O::date_time));
        f.push_back(text_field(315, &O::artist));
        f.push_back(code_field(317, &O::predictor, TiffPredictor::None));
        f.push_back(shorts_field(320, &O::color_map));
        f.push_back(shorts_field(321, &O::half_tone_hints, 2));
        f.push_back(long_field(322, &O::tile_width, 0u, false));
        f.push_back(long_field(323, &O::tile_length, 0u, false));
        f.push_back(layout_field(324, &O::tile_offsets));
        f.push_back(layout_field(325, &O::tile_byte_counts));
        f.push_back(text_field(333, &O::ink_names));
        f.push_back(text_field(337, &O::target_printer));
        f.push_back(code_field(338, &O::alpha_storage, TiffAlphaStorage::Unassociated));
        f.push_back({339,
                     [](const O& o) -> std::optional<TiffTag> {
                         if (o.sample_format.empty()) return std::nullopt;
                         std::vector<std::uint16_t> v;
                         // The formats are kept as enum values, so they are copied to plain 16-bit
                         // codes, one per sample, before the entry is made.
                         for (auto s : o.sample_format) v.push_back(static_cast<std::uint16_t>(s));
                         return tiff_short_tag(339, v);
                     },
                     [](O& o, const TiffTag& t) {
                         o.sample_format.clear();
                         for (std::uint16_t s : shorts(t)) o.sample_format.push_back(static_cast<TiffSampleFormats>(s));
                     },
                     [](O& o) { return reset_to(o.sample_format, {}); }});
        f.push_back(doubles_field(340, &O::smin_sample_value));
        f.push_back(doubles_field(341, &O::smax_sample_value));
        f.push_back({529,
                     [](const O& o) -> std::optional<TiffTag> {
                         if (o.y_cb_cr_coefficients.empty()) return std::nullopt;
                         return tiff_rational_tag(529, o.y_cb_cr_coefficients);
                     },
                     [](O& o, const TiffTag& t) { o.y_cb_cr_coefficients = rationals(t, 3); },
                     [](O& o) { return reset_to(o.y_cb_cr_coefficients, {}); }});
        f.push_back(shorts_field(530, &O::y_cb_cr_subsampling, 2));
        f.push_back(text_field(33432, &O::copyright));
        f.push_back(xp_field(40091, &O::xp_title));
        f.push_back(xp_field(40092, &O::xp_comment));
        f.push_back(xp_field(40093, &O::xp_author));
        f.push_back(xp_field(40094, &O::xp_keywords));
        f.push_back(xp_field(40095, &O::xp_subject));
        return f;
    }();
    return table;
}

// Returns null for an id without a field, which the callers take as the sign to use extra_tags.
// The pointer stays valid because the table is never changed after it is built.
const Field* field_of(std::uint16_t id) {
    for (const Field& f : fields())
        if (f.id == id) return &f;
    return nullptr;
}

}  // namespace

// Lists the entries the options stand for, fields and extra tags together, in ascending id order
// as a TIFF directory requires. Options without a value add nothing.
std::vector<TiffTag> tiff_tags_of(const TiffOptions& options) {
    std::vector<TiffTag> out;
    for (const Field& f : fields())
        if (auto tag = f.get(options)) out.push_back(std::move(*tag));
    out.insert(out.end(), options.extra_tags.begin(), options.extra_tags.end());
    // The extra tags are appended behind the fields' entries, so the whole list needs sorting. The
    // sort is stable: where ids are equal, a field's entry stays ahead of an extra one and nothing
    // is dropped.
    std::stable_sort(out.begin(), out.end(), [](const TiffTag& a, const TiffTag& b) { return a.id < b.id; });
    return out;
}

void apply_tiff_tag(TiffOptions& options, const TiffTag& tag) {
    // Validity comes first, so the field setters and their readers get only entries that passed
    // is_valid().
    if (!tag.is_valid())
        throw ArgumentException("The TIFF tag " + std::to_string(tag.id) + " is not valid: type " +
                                std::to_string(static_cast<int>(tag.type)) + ", " + std::to_string(tag.count) +
                                " values, " + std::to_string(tag.data.size()) + " bytes.");
    // The field lookup has to come before the libtiff_writes test, so that a tag with an option of
    // its own goes to that option and the checks below see only ids without one.
    if (const Field* f = field_of(tag.id)) {
        f->set(options, tag);
        return;
    }
    if (detail::libtiff_writes(tag.id))
        throw ArgumentException("The TIFF tag " + std::to_string(tag.id) +
                                " is one the encoder writes from its own data; it cannot be set as an entry.");
    if (tag.type == TiffDataTypes::Ifd)
        throw ArgumentException("The TIFF tag " + std::to_string(tag.id) +
                                " points at a directory, which the encoder does not write.");
    auto& extra = options.extra_tags;
    // Any entry with the same id is removed before the new one is appended, so applying a tag
    // twice replaces its value instead of listing it twice.
    extra.erase(std::remove_if(extra.begin(), extra.end(), [&](const TiffTag& t) { return t.id == tag.id; }),
                extra.end());
    extra.push_back(tag);
}

// For a tag with a field, the result tells whether it had an entry before the call, not whether a
// value changed. Compression always has an entry, so removing tag 259 returns true even when it is
// already at Lzw, and the entry is still there afterwards.
bool remove_tiff_tag(TiffOptions& options, std::uint16_t id) {
    if (const Field* f = field_of(id)) {
        // Fields with a default keep their entry: removing one resets it.
        const bool present = f->get(options).has_value();
        f->reset(options);
        return present;
    }
    auto& extra = options.extra_tags;
    const auto before = extra.size();
    extra.erase(std::remove_if(extra.begin(), extra.end(), [&](const TiffTag& t) { return t.id == id; }), extra.end());
    // A smaller size means at least one entry had this id; removing an id that is not there
    // returns false and leaves the list as it was.
    return extra.size() != before;
}

}  // namespace vemora::engine::formats
