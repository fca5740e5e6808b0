// XMP packets: the XML tree of a packet (header and trailer processing
// instructions, x:xmpmeta, rdf:RDF, one package of properties per schema
// namespace) read from and written to the bytes every carrier stores.
//
// Properties are kept as the XML elements they are, so whatever a schema of
// ours does not know (other namespaces, nested structures, qualifiers)
// survives a read and a write unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemora::engine::formats::xmp {

namespace ns {
inline constexpr std::string_view xml = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view meta = "adobe:ns:meta/";
inline constexpr std::string_view dublin_core = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view xmp_basic = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view xmp_rights = "http://ns.adobe.com/xap/1.0/rights/";
inline constexpr std::string_view xmp_mm = "http://ns.adobe.com/xap/1.0/mm/";
inline constexpr std::string_view xmp_dm = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";
inline constexpr std::string_view pdf = "http://ns.adobe.com/pdf/1.3/";
inline constexpr std::string_view photoshop = "http://ns.adobe.com/photoshop/1.0/";
inline constexpr std::string_view xmp_graphics = "http://ns.adobe.com/xap/1.0/g/";
inline constexpr std::string_view xmp_graphics_thumbnail = "http://ns.adobe.com/xap/1.0/g/img/";
inline constexpr std::string_view type_font = "http://ns.adobe.com/xap/1.0/sType/Font#";
inline constexpr std::string_view type_dimensions = "http://ns.adobe.com/xap/1.0/sType/Dimensions#";
inline constexpr std::string_view type_resource_ref = "http://ns.adobe.com/xap/1.0/sType/ResourceRef#";
inline constexpr std::string_view type_resource_event = "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
inline constexpr std::string_view type_version = "http://ns.adobe.com/xap/1.0/sType/Version#";
}  // namespace ns

// The packet id every XMP writer puts in the header.
inline constexpr std::string_view kDefaultPacketId = "W5M0MpCehiHzreSzNTczkc9d";
// The toolkit this engine names in x:xmptk of the packets it makes.
inline constexpr std::string_view kDefaultToolkit = "Vemora XMP Toolkit 1.0";
// Whitespace a packet carries for in-place editing, as writers commonly do.
inline constexpr std::size_t kDefaultPadding = 2048;
// Nesting deeper than this is refused: no real packet comes near it.
inline constexpr std::size_t kMaxDepth = 256;
// A packet larger than this is refused before it is parsed.
inline constexpr std::size_t kMaxPacketSize = std::size_t(256) << 20;

struct Attribute {
    std::string prefix, local, ns, value;
    std::string qname() const { return prefix.empty() ? local : prefix + ":" + local; }
};

// One XML element: attributes (namespace declarations excluded: the writer
// makes those), its text when it holds no children, its children.
struct Element {
    std::string prefix, local, ns;
    std::vector<Attribute> attributes;
    std::string text;
    std::vector<Element> children;

    std::string qname() const { return prefix.empty() ? local : prefix + ":" + local; }
    const Attribute* attribute(std::string_view ns, std::string_view local) const;
    bool operator==(const Element&) const;
};

// The properties of one namespace, in the order they were met or added.
struct Package {
    std::string prefix, ns;
    std::vector<Element> properties;

    // Properties are named by their local name, or by prefix:local with
    // this package's prefix.
    Element* find(std::string_view key);
    const Element* find(std::string_view key) const;
    bool remove(std::string_view key);
    // A new property or the existing one emptied, named by the key.
    Element& set(std::string_view key);
    // The local name a key names; ArgumentException for a key that is no
    // XML name or names another prefix.
    std::string local_name(std::string_view key) const;
};

struct Packet {
    bool has_header = true;
    std::string packet_id{kDefaultPacketId};
    bool has_meta = true;
    std::vector<Attribute> meta_attributes;  // x:xmptk and any others
    std::vector<Attribute> rdf_attributes;
    std::vector<std::pair<std::string, std::string>> rdf_namespaces;  // declared on rdf:RDF
    std::string about;
    std::vector<Package> packages;
    std::vector<Element> other_nodes;  // typed nodes beside rdf:Description
    bool has_trailer = true;
    bool writable = true;
    std::size_t padding = kDefaultPadding;

    Package* find(std::string_view ns);
    const Package* find(std::string_view ns) const;
    // The package of the namespace, made with the prefix when missing.
    Package& package(std::string_view prefix, std::string_view ns);
};

// Reads a packet. Bad or hostile input (not well-formed XML, a DTD or an
// entity declaration, nesting beyond kMaxDepth, more than kMaxPacketSize
// bytes) raises XmpException; nothing is ever expanded.
Packet parse_packet(std::span<const std::uint8_t> bytes);
// The packet as UTF-8 bytes, with its padding.
std::vector<std::uint8_t> serialize_packet(const Packet& packet);
// The packet (a new one when `packet` is empty) with xmp:ModifyDate and
// xmp:MetadataDate set to `unix_seconds` in UTC, as a writer stamps the
// metadata of the file it writes.
std::vector<std::uint8_t> stamp_modify_dates(std::span<const std::uint8_t> packet, std::int64_t unix_seconds);
// The packet with the colour mode (the header's number) and the name of the
// embedded profile that photoshop:ColorMode and photoshop:ICCProfile give,
// where it gives them: the profile's name is removed when `profile_name` is
// empty (no profile embedded). A packet that gives neither comes back as it
// was. XmpException for a packet that cannot be read.
std::vector<std::uint8_t> restate_color_mode(std::span<const std::uint8_t> packet, int color_mode,
                                             std::string_view profile_name);

// The RDF containers.
enum class Container { Bag, Seq, Alt };
// A container element of items (language, text): the language becomes
// xml:lang where it is not empty.
Element container(Container kind, const std::vector<std::pair<std::string, std::string>>& items);
// The property holding one container.
void set_container(Element& property, Container kind, const std::vector<std::pair<std::string, std::string>>& items);

// An XMP date (ISO 8601): seconds since 1970-01-01 on the clock of the
// zone, 100-ns units within the second, the zone's offset from UTC in
// minutes or none for a time without zone.
std::string iso8601_date(std::int64_t seconds, std::int64_t fraction, const std::int32_t* offset_minutes);

// A date as XMP writes it: ISO 8601 in one of the forms XMP allows, from the
// year alone to fractions of a second, with a zone when a time is given.
struct Date {
    // How much of the date the text gave.
    enum class Precision { Year, Month, Day, Minute, Second, Fraction };
    std::int64_t seconds = 0;   // since 1970-01-01 on the clock of the zone
    std::int64_t fraction = 0;  // 100-ns units within the second
    std::optional<std::int32_t> offset_minutes;  // none: no zone given
    Precision precision = Precision::Second;
};
// Reads "YYYY", "YYYY-MM", "YYYY-MM-DD", "YYYY-MM-DDThh:mm", "...:ss" or
// "...:ss.s+" with an optional zone ("Z", "+hh:mm", "-hh:mm") after a time;
// surrounding whitespace is allowed. Anything else (or an impossible date)
// gives none.
std::optional<Date> parse_date(std::string_view text);
// The text of a date at its precision: a date read by parse_date is written
// back as it was given (fraction digits trimmed of trailing zeros).
std::string date_text(const Date& date);

// Pieces of a packet, as the value objects render them.
std::string header_pi(std::string_view packet_id);
std::string trailer_pi(bool writable);
// The element alone; the rdf and xml prefixes are taken as declared around it.
std::string element_xml(const Element& element);
std::string description_xml(const Package& package, std::string_view about = {});

// Parses the XML of a property value (rdf:Alt, rdf:Seq, a structure, or plain
// text) into the property element: its children or its text. Prefixes
// resolve through `prefixes` and the rdf and xml prefixes.
void set_value_xml(Element& property, std::string_view xml,
                   const std::vector<std::pair<std::string, std::string>>& prefixes);

// The standard prefix of a namespace this engine knows, empty otherwise.
std::string_view standard_prefix(std::string_view ns);

// XML escaping of text and of attribute values. Characters XML 1.0 cannot
// carry raise ArgumentException.
std::string escape_text(std::string_view s);
std::string escape_attribute(std::string_view s);
// An XML name without a colon (NCName), ASCII and UTF-8 letters.
bool is_ncname(std::string_view s);
// prefix:local or local, each an NCName.
bool is_qname(std::string_view s);

// GUIDs as XMP identifiers (xmpMM:DocumentID, InstanceID) carry them: a
// prefix ("uuid:", "xmp.did:") and the 8-4-4-4-12 hexadecimal form. Bytes
// are in the .NET Guid layout (the first three fields little-endian).
using Guid = std::array<std::uint8_t, 16>;
std::string guid_text(const Guid& guid);
struct PrefixedGuid {
    std::string prefix;  // up to and including the last colon; may be empty
    Guid guid{};
};
// The GUID that ends `text`: 32 hexadecimal digits after the prefix, with
// or without the dashes and braces; nullopt when there is none.
std::optional<PrefixedGuid> parse_guid_text(std::string_view text);

}  // namespace vemora::engine::formats::xmp
