/*
 * Exercises the XMP packet code from both ends: packets are parsed into packages of properties,
 * serialized, and parsed again, and the two parses are compared. Most cases share the bytes and
 * text helpers, because the parser and the writer deal in byte vectors while the packets here are
 * written as strings. Other tests cover escaping, refusal of malformed or hostile input, XML
 * fragments, and the restating of colour mode and profile. The last ones check GUID and date text,
 * where the accepted spellings matter as much as the values. The corpus test repeats the round
 * trip on real files and is skipped when there are none.
 */
#include "vemora/engine/formats/xmp.hpp"
#include "vemora/engine/error.hpp"

#include "psd/support/corpus.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

using namespace vemora::engine;
using namespace vemora::engine::formats::xmp;

namespace {

// Copies by the view's length rather than up to a terminator, so a slice cut from the middle of a
// file converts exactly.
std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}
std::string text(const std::vector<std::uint8_t>& b) {
    return {b.begin(), b.end()};
}

// A packet in the forms writers use: simple properties as attributes and as
// elements, a language alternative, a bag, a nested structure with
// parseType="Resource", a namespace no schema of ours knows.
constexpr std::string_view kSample =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Test 1\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmp:CreatorTool=\"Tool &amp; Co\" xmp:Rating=\"3\"/>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "    xmlns:my=\"http://example.com/my/\">\n"
    "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T &lt;1&gt;</rdf:li>"
    "<rdf:li xml:lang=\"de\">Titel</rdf:li></rdf:Alt></dc:title>\n"
    "   <dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>\n"
    "   <my:thing rdf:parseType=\"Resource\"><my:x>1</my:x><my:y>2</my:y></my:thing>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "                                                  \n"
    "<?xpacket end=\"r\"?>";

// Asserts guard the pointers and sizes that later lines dereference; the plain expectations let
// the test go on and report several differences at once.
TEST(Xmp, ReadsPacketForms) {
    const Packet p = parse_packet(bytes(kSample));
    EXPECT_TRUE(p.has_header);
    EXPECT_EQ(p.packet_id, "W5M0MpCehiHzreSzNTczkc9d");
    // The sample's trailer says end="r", which marks the packet read-only.
    EXPECT_FALSE(p.writable);
    // Only x:xmptk counts here: the xmlns:x declaration on the same element is not reported as an
    // attribute.
    ASSERT_EQ(p.meta_attributes.size(), 1u);
    EXPECT_EQ(p.meta_attributes[0].value, "Test 1");
    // Packages follow namespaces, not rdf:Description elements: two descriptions give three
    // packages, since the second holds both dc and my properties.
    ASSERT_EQ(p.packages.size(), 3u);
    const Package* xmp = p.find(ns::xmp_basic);
    ASSERT_NE(xmp, nullptr);
    // CreatorTool was an attribute in the packet, yet it is found like a property written as an
    // element, with its entity already decoded.
    EXPECT_EQ(xmp->find("CreatorTool")->text, "Tool & Co");
    EXPECT_EQ(xmp->find("xmp:Rating")->text, "3");
    // A name may carry the package's own prefix, as on the line before; with another prefix the
    // lookup gives null even though Rating exists.
    EXPECT_EQ(xmp->find("dc:Rating"), nullptr);
    const Package* dc = p.find(ns::dublin_core);
    ASSERT_NE(dc, nullptr);
    const Element* title = dc->find("title");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->children.size(), 1u);
    // The rdf:Alt stays in the tree as the property's one child, so the language entries sit one
    // level further down.
    const Element& alt = title->children[0];
    EXPECT_EQ(alt.local, "Alt");
    ASSERT_EQ(alt.children.size(), 2u);
    EXPECT_EQ(alt.children[0].text, "T <1>");
    EXPECT_EQ(alt.children[0].attribute(ns::xml, "lang")->value, "x-default");
    EXPECT_EQ(dc->find("subject")->children[0].children.size(), 2u);
    const Package* my = p.find("http://example.com/my/");
    ASSERT_NE(my, nullptr);
    EXPECT_EQ(my->prefix, "my");
    // With parseType="Resource" the fields hang directly below the property, with no
    // rdf:Description in between.
    EXPECT_EQ(my->find("thing")->children.size(), 2u);
}

// Compares the parsed trees and not the input text, because the writer may lay a packet out
// differently from its source. Only the writer's own output has to come back byte for byte.
TEST(Xmp, WritesWhatReadsBackTheSame) {
    const Packet p = parse_packet(bytes(kSample));
    const std::vector<std::uint8_t> out = serialize_packet(p);
    const Packet back = parse_packet(out);
    ASSERT_EQ(back.packages.size(), p.packages.size());
    // Packages are compared by index, so their order must survive the round trip too.
    for (std::size_t i = 0; i < p.packages.size(); ++i) {
        EXPECT_EQ(back.packages[i].ns, p.packages[i].ns);
        EXPECT_EQ(back.packages[i].properties, p.packages[i].properties);
    }
    EXPECT_EQ(back.meta_attributes[0].value, "Test 1");
    EXPECT_FALSE(back.writable);
    EXPECT_EQ(back.padding, p.padding);
    // The writer's own output is a fixed point.
    EXPECT_EQ(serialize_packet(back), out);
    const std::string s = text(out);
    EXPECT_NE(s.find("xmlns:my=\"http://example.com/my/\""), std::string::npos);
    EXPECT_NE(s.find("<?xpacket end=\"r\"?>"), std::string::npos);
}

// A namespace stored under a prefix the frame needs (rdf, or the reserved
// xml / xmlns) is written under a fresh prefix: rebinding rdf on the
// Description would leave a packet that reads back empty.
TEST(Xmp, WritesANamespaceThatBorrowsAFramePrefixUnderAFreshOne) {
    const Packet read = parse_packet(bytes(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:ns1=\"urn:taken\" ns1:a=\"1\">"
        "<rdf:Title xmlns:rdf=\"urn:example:other\" xmlns:ns2=\"urn:x\" ns2:q=\"v\"><rdf:Sub>s</rdf:Sub>"
        "</rdf:Title></rdf:Description></rdf:RDF></x:xmpmeta>"));
    // The attribute ns1:a gives the package urn:taken, and rdf:Title gives urn:example:other,
    // because the prefix rdf is rebound on that element. ns2:q belongs to the property and makes
    // no package of its own.
    ASSERT_EQ(read.packages.size(), 2u);
    // The same clash built through the API, with all three borrowed prefixes in one packet: xml,
    // xmlns and rdf.
    Packet made;
    made.package("xml", "urn:example:xml").set("A").text = "a";
    made.package("xmlns", "urn:example:xmlns").set("B").text = "b";
    made.package("rdf", ns::dublin_core).set("title").text = "t";
    for (const Packet& p : {read, made}) {
        const std::vector<std::uint8_t> out = serialize_packet(p);
        const std::string s = text(out);
        SCOPED_TRACE(s);
        // The frame's own binding of rdf starts with http, so this finds only a rebinding to one
        // of the urn: namespaces. The dublin_core package stored under rdf is caught by the prefix
        // loop below.
        EXPECT_EQ(s.find("xmlns:rdf=\"urn:"), std::string::npos);
        const Packet back = parse_packet(out);
        ASSERT_EQ(back.packages.size(), p.packages.size());
        std::set<std::string> prefixes;
        for (std::size_t i = 0; i < p.packages.size(); ++i) {
            EXPECT_EQ(back.packages[i].ns, p.packages[i].ns);
            EXPECT_EQ(back.packages[i].properties, p.packages[i].properties);
            // insert reports false for a prefix seen before, so two packages sharing one fail
            // here.
            EXPECT_TRUE(prefixes.insert(back.packages[i].prefix).second) << back.packages[i].prefix;
            for (const char* frame : {"rdf", "x", "xml", "xmlns"})
                if (back.packages[i].prefix == frame) ADD_FAILURE() << "package written under " << frame;
        }
    }
    // The writer's own output is a fixed point.
    const std::vector<std::uint8_t> out = serialize_packet(read);
    // Starts from the packet with replaced prefixes: a second pass must keep ns3 rather than
    // choose another name.
    EXPECT_EQ(serialize_packet(parse_packet(out)), out);
    // A known namespace takes its usual prefix; dc was not in use.
    EXPECT_NE(text(serialize_packet(made)).find("<dc:title>t</dc:title>"), std::string::npos);
    // An unknown one the first ns<n> nothing in the packet uses (ns1 is the
    // other package's, ns2 a prefix inside the property).
    EXPECT_NE(text(serialize_packet(read)).find("xmlns:ns3=\"urn:example:other\""), std::string::npos);
    // Nor one bound on rdf:RDF around it.
    Packet declared = read;
    // With ns1 and ns2 used inside and ns3 now bound on the frame, the first free name becomes
    // ns4.
    declared.rdf_namespaces = {{"ns3", "urn:example:declared"}};
    EXPECT_NE(text(serialize_packet(declared)).find("xmlns:ns4=\"urn:example:other\""), std::string::npos);
}

TEST(Xmp, EscapesEverythingItWrites) {
    Packet p;
    Package& dc = p.package("dc", ns::dublin_core);
    // Holds the element's own end tag: written unescaped, it would close dc:source early and the
    // rest would be read as markup.
    dc.set("source").text = "a<b>&\"c\" </dc:source>";
    // A prefixed name is accepted because dc is the package's prefix; the xmp:Other case below
    // shows that a different one is refused.
    Element& e = dc.set("dc:format");
    e.text = "x";
    // The value opens with a quote and a bracket, which unescaped would end the attribute and then
    // the tag.
    e.attributes.push_back({"xml", "lang", std::string(ns::xml), "\"><evil"});
    const Packet back = parse_packet(serialize_packet(p));
    EXPECT_EQ(back.find(ns::dublin_core)->find("source")->text, "a<b>&\"c\" </dc:source>");
    EXPECT_EQ(back.find(ns::dublin_core)->find("format")->attribute(ns::xml, "lang")->value, "\"><evil");
    // A processing instruction has no escapes, so an id containing its end mark can only be
    // refused.
    EXPECT_THROW(header_pi("id?>"), ArgumentException);
    // XML 1.0 has no way to write U+0001, not even as a character reference, so escaping it must
    // fail.
    EXPECT_THROW(escape_text(std::string("a\x01")), ArgumentException);
    EXPECT_THROW(dc.set("bad name"), ArgumentException);
    EXPECT_THROW(dc.set("xmp:Other"), ArgumentException);
}

TEST(Xmp, RefusesHostilePackets) {
    // The entity case would expand to only 8 * 10 = 80 characters, so its refusal cannot depend on
    // a large result. The last two are well-formed XML: the root has to be x:xmpmeta or rdf:RDF,
    // and the former has to contain the latter.
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"entity expansion",
         "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">&b;</rdf:RDF>"},
        {"external entity", "<!DOCTYPE x SYSTEM \"file:///etc/passwd\"><x/>"},
        {"deep nesting", std::string(100000, '<') + "a"},
        {"not XML", "hello"},
        {"wrong root", "<html/>"},
        {"meta without rdf", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(parse_packet(bytes(c.xml)), XmpException);
    }
    std::string deep = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    for (int i = 0; i < 1000; ++i) deep += "<a>";
    EXPECT_THROW(parse_packet(bytes(deep)), XmpException);
    // A huge attribute is read once, never multiplied.
    std::string big =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "xmlns:a=\"u:a\" a:v=\"" +
        std::string(4 << 20, 'x') + "\"/></rdf:RDF>";
    const Packet p = parse_packet(bytes(big));
    // The text must come back at its full 4 * 1024 * 1024 = 4194304 characters, neither cut nor
    // refused for its size.
    EXPECT_EQ(p.find("u:a")->find("v")->text.size(), std::size_t(4) << 20);
    // A bare rdf:RDF root is accepted, and the packet records that no x:xmpmeta stood around it.
    EXPECT_FALSE(p.has_meta);
}

TEST(Xmp, SetsValuesFromTheirXml) {
    Packet p;
    Package& dc = p.package("dc", ns::dublin_core);
    // The fragment uses rdf: and xml: without declaring them and the last argument supplies no
    // bindings, so both are known to the function. The prefix q further down is not, and throws.
    set_value_xml(dc.set("title"), "<rdf:Alt><rdf:li xml:lang=\"x-default\">Hi</rdf:li></rdf:Alt>", {});
    set_value_xml(dc.set("creator"), "plain &amp; simple", {});
    EXPECT_EQ(dc.find("title")->children[0].children[0].text, "Hi");
    EXPECT_EQ(dc.find("creator")->text, "plain & simple");
    EXPECT_THROW(set_value_xml(dc.set("x"), "<rdf:Alt>", {}), XmpException);
    EXPECT_THROW(set_value_xml(dc.set("x"), "<q:a/>", {}), XmpException);  // unbound prefix
    // 16 is the length of the expected start, so only the opening of the tag is compared and not
    // the declarations after it.
    EXPECT_EQ(description_xml(dc).substr(0, 16), "<rdf:Description");
    EXPECT_EQ(trailer_pi(true), "<?xpacket end=\"w\"?>");
}

TEST(Xmp, WritesContainersAndDates) {
    Element p;
    p.prefix = "dc", p.local = "subject", p.ns = ns::dublin_core;
    // Each item is a language and a text. An empty language writes no xml:lang, as the expected
    // output shows.
    set_container(p, Container::Bag, {{"", "a&b"}, {"", "c"}});
    // The element has to declare dc itself since it stands alone, while rdf is used without a
    // declaration.
    EXPECT_EQ(element_xml(p),
              "<dc:subject xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><rdf:Bag><rdf:li>a&amp;b</rdf:li>"
              "<rdf:li>c</rdf:li></rdf:Bag></dc:subject>");
    EXPECT_EQ(element_xml(container(Container::Alt, {{"x-default", "t"}})),
              "<rdf:Alt><rdf:li xml:lang=\"x-default\">t</rdf:li></rdf:Alt>");
    // Zone offsets in minutes: 120 is written +02:00, -300 is written -05:00, and 0 becomes Z.
    const std::int32_t utc = 0, paris = 120, ny = -300;
    // The offset is a pointer so that null can mean "no zone", which differs from zero. The
    // fraction counts units of 100 ns: 5000000 gives .5 and 1 gives .0000001. The seconds are the
    // clock time as written, and the zone is only appended: 1715000000 prints 12:53:20 with +02:00
    // after it, not 14:53:20. Negative seconds reach back before 1970.
    const struct {
        std::int64_t seconds, fraction;
        const std::int32_t* offset;
        const char* text;
    } cases[] = {
        {0, 0, nullptr, "1970-01-01T00:00:00"},
        {951782400 + 3723, 0, &utc, "2000-02-29T01:02:03Z"},
        {1715000000, 5000000, &paris, "2024-05-06T12:53:20.5+02:00"},
        {-86400, 1, &ny, "1969-12-31T00:00:00.0000001-05:00"},
        {253402300799, 0, nullptr, "9999-12-31T23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(iso8601_date(c.seconds, c.fraction, c.offset), c.text);
}

TEST(Xmp, RestatesTheColourModeAndProfileItStates) {
    // Attribute and element forms; a packet that states neither, or none at
    // all, comes back as it was.
    const std::string head =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
    // head leaves the start tag of rdf:Description open, so each packet below adds its attributes,
    // if it has them, and the closing bracket before its elements and this tail.
    const std::string tail = "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const std::string attributes = head + " photoshop:ColorMode=\"3\" photoshop:ICCProfile=\"Adobe RGB (1998)\">" +
                                   "<dc:format>application/vnd.adobe.photoshop</dc:format>" + tail;
    const std::string elements = head + "><photoshop:ColorMode>3</photoshop:ColorMode>" +
                                 "<photoshop:ICCProfile>sRGB IEC61966-2.1</photoshop:ICCProfile>" + tail;
    const std::string mode_only = head + " photoshop:ColorMode=\"3\">" + tail;
    // An empty profile removes a stated name, and another text replaces it. The mode is rewritten
    // in every row.
    const struct {
        const std::string* packet;
        int mode;
        const char* profile;
        std::optional<std::string> icc;  // the name stated after, if any
    } cases[] = {
        {&attributes, 4, "", std::nullopt},
        {&attributes, 1, "Dot Gain 20%", "Dot Gain 20%"},
        {&elements, 9, "", std::nullopt},
        {&elements, 4, "U.S. Web Coated (SWOP) v2", "U.S. Web Coated (SWOP) v2"},
        {&mode_only, 1, "Gray Gamma 2.2", std::nullopt},  // no name stated, none added
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const Packet out = parse_packet(restate_color_mode(bytes(*c.packet), c.mode, c.profile));
        const Package* ps = out.find(ns::photoshop);
        ASSERT_NE(ps, nullptr);
        ASSERT_NE(ps->find("ColorMode"), nullptr);
        EXPECT_EQ(ps->find("ColorMode")->text, std::to_string(c.mode));
        const Element* icc = ps->find("ICCProfile");
        // Turns a missing element into nullopt, so that a removed profile is told apart from one
        // left with empty text.
        EXPECT_EQ(icc ? std::optional<std::string>(icc->text) : std::nullopt, c.icc);
        // Of the three packets only this one carries dc:format, which must survive the edit of its
        // neighbours.
        if (c.packet == &attributes) {
            ASSERT_NE(out.find(ns::dublin_core), nullptr);
            EXPECT_EQ(out.find(ns::dublin_core)->find("format")->text, "application/vnd.adobe.photoshop");
        }
    }
    const std::string neither = head + "><dc:format>image/tiff</dc:format>" + tail;
    // Compares raw text, not parsed trees: with nothing to restate, even the layout of the packet
    // stays.
    EXPECT_EQ(text(restate_color_mode(bytes(neither), 4, "")), neither);
    // No bytes in gives no bytes out without an error, whereas a packet cut off mid-tag throws.
    EXPECT_TRUE(restate_color_mode({}, 4, "").empty());
    EXPECT_THROW(restate_color_mode(bytes("<x:xmpmeta"), 4, ""), XmpException);
}

namespace fs = std::filesystem;

using vemora::engine::testing::corpus_root;

// Every packet the corpus files carry: what reads writes again, and the
// written packet reads back to the same packages.
TEST(Xmp, CorpusPacketsRoundTrip) {
    if (!fs::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    int packets = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus_root())) {
        // Files above 8 MiB are passed over, since each one is read into memory whole.
        if (!entry.is_regular_file() || entry.file_size() > (8u << 20)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Takes the first packet of a file only; files without a complete one are skipped and not
        // counted.
        const std::size_t at = data.find("<x:xmpmeta");
        if (at == std::string::npos) continue;
        const std::size_t end = data.find("</x:xmpmeta>", at);
        if (end == std::string::npos) continue;
        SCOPED_TRACE(entry.path().string());
        // 12 is the length of the end tag, which find leaves out by returning where it starts. Any
        // xpacket instructions around the element fall outside the slice.
        const Packet p = parse_packet(bytes(std::string_view(data).substr(at, end + 12 - at)));
        const Packet back = parse_packet(serialize_packet(p));
        ASSERT_EQ(back.packages.size(), p.packages.size());
        for (std::size_t i = 0; i < p.packages.size(); ++i) {
            EXPECT_EQ(back.packages[i].ns, p.packages[i].ns);
            EXPECT_EQ(back.packages[i].properties, p.packages[i].properties);
        }
        EXPECT_EQ(back.other_nodes, p.other_nodes);
        ++packets;
    }
    // Keeps the test from passing when the search finds next to nothing: at least 11 packets must
    // have made the round trip.
    EXPECT_GT(packets, 10);
}

}  // namespace

// GUID identifiers: the text form of the .NET byte layout, and the GUID that
// ends an identifier after its prefix.
TEST(Xmp, GuidText) {
    // uuid.UUID("12345678-9abc-def0-1234-56789abcdef0").bytes_le
    const Guid g = {0x78, 0x56, 0x34, 0x12, 0xbc, 0x9a, 0xf0, 0xde, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
    // The first three groups are stored low byte first, so 78 56 34 12 prints as 12345678 and bc
    // 9a as 9abc; the last eight bytes print in order.
    EXPECT_EQ(guid_text(g), "12345678-9abc-def0-1234-56789abcdef0");
    struct Case {
        const char* text;
        const char* prefix;
    };
    // Hyphens, braces and upper case are optional variations of the same GUID. The prefix runs
    // through the last colon, so a:b: is kept whole and the brace is not part of it.
    for (const Case& c :
         {Case{"12345678-9abc-def0-1234-56789abcdef0", ""}, Case{"uuid:12345678-9ABC-DEF0-1234-56789ABCDEF0", "uuid:"},
          Case{"xmp.did:123456789abcdef0123456789abcdef0", "xmp.did:"},
          Case{"a:b:{12345678-9abc-def0-1234-56789abcdef0}", "a:b:"}}) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_guid_text(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->prefix, c.prefix);
        EXPECT_EQ(parsed->guid, g);
    }
    // These fail for a missing GUID, a last group of 11 digits, an x in place of a hyphen, a g
    // that is no hex digit, and a GUID that is too short.
    for (const char* bad : {"", "uuid:", "12345678-9abc-def0-1234-56789abcdef", "12345678x9abc-def0-1234-56789abcdef0",
                            "g2345678-9abc-def0-1234-56789abcdef0", "uuid:1234"})
        EXPECT_FALSE(parse_guid_text(bad)) << bad;
}

TEST(Xmp, DatesReadInEveryFormXmpAllowsAndWriteBackAsGiven) {
    struct Case {
        const char* text;
        std::int64_t seconds;
        std::int64_t fraction;
        // Empty when the text names no zone, which is different from 0, the value for Z.
        std::optional<std::int32_t> zone;
        Date::Precision precision;
    };
    // 2026-12-20 is day 20807 after 1970-01-01.
    constexpr std::int64_t day = 20807 * 86400LL;
    // Missing parts count as the first: "2026" is 1 January, day 20454, and "2026-12" is 1
    // December, day 20788. The time is added as written: 10:15:30 is 36930 seconds, and a zone of
    // +01:30 is stored as 90 without shifting them.
    const Case cases[] = {
        {"2026", 20454 * 86400LL, 0, std::nullopt, Date::Precision::Year},
        {"2026-12", 20788 * 86400LL, 0, std::nullopt, Date::Precision::Month},
        {"2026-12-20", day, 0, std::nullopt, Date::Precision::Day},
        {"2026-12-20T10:15Z", day + 36900, 0, 0, Date::Precision::Minute},
        {"2026-12-20T10:15:30+01:30", day + 36930, 0, 90, Date::Precision::Second},
        {"2026-12-20T10:15:30", day + 36930, 0, std::nullopt, Date::Precision::Second},
        {"2026-12-20T10:15:30.25-05:00", day + 36930, 2500000, -300, Date::Precision::Fraction},
        {"1969-12-31T23:59:59Z", -1, 0, 0, Date::Precision::Second},
        {"2024-02-29", 19782 * 86400LL, 0, std::nullopt, Date::Precision::Day},
        {"2026-12-20T10:15:30.0", day + 36930, 0, std::nullopt, Date::Precision::Fraction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Date> d = parse_date(c.text);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->seconds, c.seconds);
        EXPECT_EQ(d->fraction, c.fraction);
        EXPECT_EQ(d->offset_minutes, c.zone);
        // The precision is what lets date_text repeat the input: 10:15:30 and 10:15:30.0 agree in
        // seconds and fraction and differ only here.
        EXPECT_EQ(d->precision, c.precision);
        EXPECT_EQ(date_text(*d), c.text);
    }
    // Digits beyond 100 ns are dropped; whitespace around the text is allowed.
    EXPECT_EQ(parse_date(" 2026-12-20T10:15:30.123456789Z\n")->fraction, 1234567);
    // Among these are a date that exists only in leap years, hour 24, an hour without minutes, a
    // point without digits, a zone without its colon, a zone on a bare date, and text after the
    // end.
    for (const char* bad : {"", "26", "2026-1", "2026-13", "2025-02-29", "2026-12-20T24:00", "2026-12-20T10",
                            "2026-12-20T10:15:30.", "2026-12-20T10:15+0100", "2026-12-20 10:15", "2026-12-20Z",
                            "2026-12-20T10:15:30Zjunk"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_date(bad));
    }
}
