// XMP packets through expat: the XML is read into elements with their
// namespaces resolved, then split into the packet's frame and one package
// per schema namespace; writing makes the canonical RDF/XML form, declaring
// every prefix where it is first needed.
#include "vemora/engine/formats/xmp.hpp"

#include "vemora/engine/error.hpp"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace vemora::engine::formats::xmp {

namespace {

// Turns XMP packets into a tree of elements and back, and edits properties in between. Expat
// callbacks fill a Reader; parse_packet then sorts the tree into one Package per namespace, and
// serialize_packet writes the packages back under rdf:RDF. Names are matched by namespace URI
// throughout, while prefixes matter only for output, where a Scope records which bindings are
// visible at the point being written. Declarations must be written before the attributes that rely
// on them, and each element cuts the scope back to its old size when it closes. The date and GUID
// functions at the end convert the text forms of such values.
[[noreturn]] void malformed(const std::string& why) {
    throw XmpException("Cannot read the XMP packet: " + why);
}

// Works on single bytes and accepts all from 0x80 up, so multi-byte UTF-8 letters pass without
// being decoded. The colon is left out, which lets is_qname split on it.
bool is_name_start(unsigned char c) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}
bool is_name_char(unsigned char c) {
    return is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

// Splits "uri\1local\1prefix" as expat reports names in triplet mode.
void split_name(const char* name, std::string& ns, std::string& local, std::string& prefix) {
    const char* a = std::strchr(name, '\1');
    // No separator means the name is in no namespace.
    if (!a) {
        ns.clear(), prefix.clear(), local = name;
        return;
    }
    ns.assign(name, a);
    const char* b = std::strchr(a + 1, '\1');
    // A single separator means the namespace came from a default declaration, so there is a URI
    // but no prefix.
    if (!b) {
        local = a + 1, prefix.clear();
        return;
    }
    local.assign(a + 1, b);
    prefix = b + 1;
}

// The value of name="..." inside processing-instruction data.
std::string pi_field(std::string_view data, std::string_view name) {
    for (std::size_t at = data.find(name); at != std::string_view::npos; at = data.find(name, at + 1)) {
        // Skips a hit that is only the tail of a longer name, such as "id" inside "pid".
        if (at > 0 && is_name_char(static_cast<unsigned char>(data[at - 1]))) continue;
        std::size_t p = at + name.size();
        while (p < data.size() && data[p] == ' ') ++p;
        if (p >= data.size() || data[p] != '=') continue;
        ++p;
        while (p < data.size() && data[p] == ' ') ++p;
        if (p >= data.size() || (data[p] != '"' && data[p] != '\'')) continue;
        const char quote = data[p];
        const std::size_t end = data.find(quote, p + 1);
        // An unclosed quote counts as a missing field, so callers get the same empty result for
        // both.
        if (end == std::string_view::npos) return {};
        return std::string(data.substr(p + 1, end - p - 1));
    }
    return {};
}

// Carries the state of one parse across expat's C callbacks, which receive it as their user data.
// It serves a single document, since the root and the flags are not reset.
struct Reader {
    XML_Parser parser = nullptr;
    // The open elements, outermost first, as pointers into their parents' children vectors. They
    // stay valid because a vector grows only while its owner is on top of the stack, when none of
    // its children is open.
    std::vector<Element*> stack;
    Element root;
    bool have_root = false;
    bool done_root = false;
    // The first failure met in a callback; parse_xml turns it into an exception.
    std::string error;
    // Processing instructions around the root.
    bool header = false, trailer = false, writable = true;
    std::string packet_id;
    // Whitespace between the root and the trailer: the padding.
    std::size_t padding = 0;

    // Records the reason and stops the parser instead of throwing, since an exception must not
    // travel through expat's C frames. Expat may still deliver a callback after the stop, so a
    // later reason does not replace the first.
    void fail(std::string why) {
        if (error.empty()) error = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }

    static void start(void* self, const XML_Char* name, const XML_Char** attrs) {
        auto& r = *static_cast<Reader*>(self);
        // The limit also bounds the functions that later walk the parsed tree recursively, such as
        // write_element and rename_prefix.
        if (r.stack.size() >= kMaxDepth) return r.fail("elements nest too deeply");
        Element* e;
        if (r.stack.empty()) {
            if (r.have_root) return r.fail("more than one root element");
            r.have_root = true;
            e = &r.root;
        } else {
            Element& parent = *r.stack.back();
            parent.children.emplace_back();
            e = &parent.children.back();
        }
        split_name(name, e->ns, e->local, e->prefix);
        // Expat passes names and values alternately and ends the array with a null pointer, hence
        // the step of two.
        for (const XML_Char** a = attrs; *a; a += 2) {
            Attribute at;
            split_name(a[0], at.ns, at.local, at.prefix);
            at.value = a[1];
            e->attributes.push_back(std::move(at));
        }
        r.stack.push_back(e);
    }
    static void end(void* self, const XML_Char*) {
        auto& r = *static_cast<Reader*>(self);
        Element* e = r.stack.back();
        // Text between children is layout, not content.
        if (!e->children.empty()) e->text.clear();
        r.stack.pop_back();
        if (r.stack.empty()) r.done_root = true;
    }
    // Expat may deliver one run of text in several pieces, so the pieces are appended and the
    // element's text is complete only when it ends.
    static void text(void* self, const XML_Char* s, int n) {
        auto& r = *static_cast<Reader*>(self);
        if (r.stack.empty()) {
            if (r.done_root) r.padding += static_cast<std::size_t>(n);
            return;
        }
        r.stack.back()->text.append(s, static_cast<std::size_t>(n));
    }
    static void pi(void* self, const XML_Char* target, const XML_Char* data) {
        auto& r = *static_cast<Reader*>(self);
        // Other processing instructions, and any inside the root element, are ignored.
        if (std::strcmp(target, "xpacket") != 0 || !r.stack.empty()) return;
        const std::string_view d = data ? data : "";
        // Position decides the role: an xpacket instruction before the root is the header, one
        // after it is the trailer.
        if (!r.have_root) {
            r.header = true;
            r.packet_id = pi_field(d, "id");
        } else {
            r.trailer = true;
            // Only an exact "r" makes the packet read-only; a missing or different value leaves it
            // writable.
            r.writable = pi_field(d, "end") != "r";
        }
    }
    // Refusing the declaration stops the parse before a document can define entities that expand
    // to huge text.
    static void doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Reader*>(self)->fail("a document type declaration is not allowed");
    }
    static void entity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                       const XML_Char*, const XML_Char*) {
        static_cast<Reader*>(self)->fail("an entity declaration is not allowed");
    }
};

// Parses the text in one go and returns the root, leaving the packet's flags in r. The user data
// and handlers must be set before XML_Parse, which runs all the callbacks before it returns.
Element parse_xml(std::string_view text, Reader& r) {
    // The separator \1 is not a legal XML character, so it cannot occur in a name or URI and
    // split_name can cut on it without doubt.
    r.parser = XML_ParserCreateNS("UTF-8", '\1');
    if (!r.parser) throw OutOfMemoryException("Cannot create the XML parser.");
    // Frees the parser on each way out, including the exceptions thrown below.
    struct Free {
        XML_Parser p;
        ~Free() { XML_ParserFree(p); }
    } free_parser{r.parser};
    // Without this expat reports only the URI and local name, and the prefixes would be lost.
    XML_SetReturnNSTriplet(r.parser, 1);
    XML_SetUserData(r.parser, &r);
    XML_SetElementHandler(r.parser, Reader::start, Reader::end);
    XML_SetCharacterDataHandler(r.parser, Reader::text);
    XML_SetProcessingInstructionHandler(r.parser, Reader::pi);
    XML_SetStartDoctypeDeclHandler(r.parser, Reader::doctype);
    XML_SetEntityDeclHandler(r.parser, Reader::entity);
    XML_SetParamEntityParsing(r.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // XML_Parse takes its length as an int.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) malformed("the packet is too large");
    const XML_Status status = XML_Parse(r.parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    // Checked before the status, because a stop requested by a callback also makes XML_Parse fail,
    // and expat's own message would say only that parsing was aborted.
    if (!r.error.empty()) malformed(r.error);
    if (status != XML_STATUS_OK)
        malformed(std::string(XML_ErrorString(XML_GetErrorCode(r.parser))) + " at line " +
                  std::to_string(XML_GetCurrentLineNumber(r.parser)));
    if (!r.have_root) malformed("no root element");
    return std::move(r.root);
}

bool is(const Element& e, std::string_view ns, std::string_view local) {
    return e.ns == ns && e.local == local;
}

// Prefix bindings in scope while writing.
using Scope = std::vector<std::pair<std::string, std::string>>;

// Searches from the newest binding back, so an inner declaration of a prefix hides an outer one. A
// hidden match does not count: once "a" has been rebound, its earlier URI is no longer bound.
bool bound(const Scope& scope, std::string_view prefix, std::string_view ns) {
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (it->first == prefix) return it->second == ns;
    // With no declaration at all, only the empty prefix has a meaning: no namespace.
    return prefix.empty() && ns.empty();
}

// Depth 0 stands for four blanks, the level of a Description under x:xmpmeta, and -1 for two. The
// depth must not go below -2, where the count would wrap.
void indent(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2 + 4, ' ');
}

// Declares the name's prefix on the element being opened when the scope
// does not bind it to that namespace yet.
void declare(std::string& out, Scope& scope, const std::string& prefix, const std::string& ns) {
    // The xml prefix is bound by the XML standard itself and needs no declaration.
    if (prefix == "xml" || bound(scope, prefix, ns)) return;
    if (prefix.empty() && ns.empty()) return;
    out += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
    out += escape_attribute(ns);
    out += '"';
    // Remembered so that nested elements do not repeat it; the caller restores the old size when
    // the element closes.
    scope.emplace_back(prefix, ns);
}

// Names go into the output unescaped, so a blank or '<' in one would break the markup. An empty
// prefix is fine, an empty local name is not.
void check_name(const std::string& prefix, const std::string& local) {
    if (!is_ncname(local) || (!prefix.empty() && !is_ncname(prefix)))
        throw ArgumentException("'" + (prefix.empty() ? local : prefix + ":" + local) + "' is no XML name.");
}

// Writes one element and its subtree. All declarations come first and the attributes follow in a
// second loop, so each new binding is added once even when several names share it. Text is written
// only for an element without children, matching the reader, which clears text between children.
void write_element(std::string& out, const Element& e, Scope& scope, int depth, bool pretty) {
    const std::size_t mark = scope.size();
    check_name(e.prefix, e.local);
    if (pretty) indent(out, depth);
    out += '<';
    out += e.qname();
    declare(out, scope, e.prefix, e.ns);
    for (const Attribute& a : e.attributes) {
        check_name(a.prefix, a.local);
        // An attribute without a prefix is in no namespace, whatever the default is, so it needs
        // no declaration.
        if (!a.prefix.empty()) declare(out, scope, a.prefix, a.ns);
    }
    for (const Attribute& a : e.attributes) {
        out += ' ';
        out += a.qname();
        out += "=\"";
        out += escape_attribute(a.value);
        out += '"';
    }
    if (e.children.empty()) {
        if (e.text.empty()) {
            out += "/>";
        } else {
            out += '>';
            out += escape_text(e.text);
            out += "</" + e.qname() + ">";
        }
    } else {
        out += '>';
        for (const Element& c : e.children) {
            // Line breaks are added only around child elements, so pretty output never changes the
            // text of a leaf.
            if (pretty) out += '\n';
            write_element(out, c, scope, depth + 1, pretty);
        }
        if (pretty) out += '\n', indent(out, depth);
        out += "</" + e.qname() + ">";
    }
    // Bindings declared here end with the element, so a following sibling must declare them again.
    scope.resize(mark);
}

std::string escape(std::string_view s, bool attribute) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            // A parser turns a raw carriage return into a line feed, so it is written as a
            // reference in text as well as in attributes.
            case '\r':
                out += "&#xD;";
                break;
            // Inside an attribute a raw line feed or tab would be read back as a blank; in text
            // both survive as they are.
            case '\n':
                out += attribute ? "&#xA;" : "\n";
                break;
            case '\t':
                out += attribute ? "&#x9;" : "\t";
                break;
            default:
                // XML 1.0 has no way to write the remaining control characters, not even as
                // references. The two hex digits come from the high and low half of the byte, so
                // 0x0B is reported as U+000B.
                if (c < 0x20)
                    throw ArgumentException("XML cannot carry the control character U+00" +
                                            std::string(1, "0123456789ABCDEF"[c >> 4]) +
                                            std::string(1, "0123456789ABCDEF"[c & 15]) + ".");
                out += ch;
        }
    }
    return out;
}

}  // namespace

// Matches on namespace and local name, not on the prefix. The pointer leads into the attributes
// vector and lasts only until that vector changes.
const Attribute* Element::attribute(std::string_view n, std::string_view l) const {
    for (const Attribute& a : attributes)
        if (a.ns == n && a.local == l) return &a;
    return nullptr;
}

// Prefixes are left out of the comparison, so the same content under another prefix is equal. The
// order of attributes does count.
bool Element::operator==(const Element& o) const {
    if (ns != o.ns || local != o.local || text != o.text || children != o.children ||
        attributes.size() != o.attributes.size())
        return false;
    for (std::size_t i = 0; i < attributes.size(); ++i)
        if (attributes[i].ns != o.attributes[i].ns || attributes[i].local != o.attributes[i].local ||
            attributes[i].value != o.attributes[i].value)
            return false;
    return true;
}

// Accepts a key with or without a prefix: in a package with prefix "xmp", both "xmp:Rating" and
// "Rating" give "Rating". A key with another prefix throws, which keeps a property from landing in
// the wrong namespace.
std::string Package::local_name(std::string_view key) const {
    if (!is_qname(key)) throw ArgumentException("'" + std::string(key) + "' is no XML property name.");
    const std::size_t colon = key.find(':');
    if (colon == std::string_view::npos) return std::string(key);
    if (key.substr(0, colon) != prefix)
        throw ArgumentException("The property '" + std::string(key) + "' does not belong to the namespace of prefix '" +
                                prefix + "'.");
    return std::string(key.substr(colon + 1));
}

// Unlike local_name, a malformed key or a foreign prefix gives null here instead of an exception.
// The pointer is invalid once the properties vector grows or shrinks.
Element* Package::find(std::string_view key) {
    if (!is_qname(key)) return nullptr;
    const std::size_t colon = key.find(':');
    if (colon != std::string_view::npos && key.substr(0, colon) != prefix) return nullptr;
    const std::string_view local = colon == std::string_view::npos ? key : key.substr(colon + 1);
    for (Element& e : properties)
        if (e.local == local) return &e;
    return nullptr;
}
const Element* Package::find(std::string_view key) const {
    // The cast only reuses the search above, which changes nothing.
    return const_cast<Package*>(this)->find(key);
}

bool Package::remove(std::string_view key) {
    Element* e = find(key);
    if (!e) return false;
    // The pointer from find is turned into an index, since erase needs an iterator.
    properties.erase(properties.begin() + (e - properties.data()));
    return true;
}

// Returns an empty property ready to be filled. An existing one is cleared in place and keeps its
// position; a new one goes to the end with the package's prefix and namespace. The key is checked
// first, so a bad key throws before anything changes. Adding another property can invalidate the
// returned reference.
Element& Package::set(std::string_view key) {
    const std::string local = local_name(key);
    if (Element* e = find(local)) {
        e->attributes.clear(), e->children.clear(), e->text.clear();
        return *e;
    }
    Element& e = properties.emplace_back();
    e.prefix = prefix, e.local = local, e.ns = ns;
    return e;
}

Package* Packet::find(std::string_view n) {
    for (Package& p : packages)
        if (p.ns == n) return &p;
    return nullptr;
}
const Package* Packet::find(std::string_view n) const {
    return const_cast<Packet*>(this)->find(n);
}

Package& Packet::package(std::string_view prefix, std::string_view n) {
    // The namespace decides: if a package for it exists it is returned with its own prefix, and
    // the prefix passed in is ignored. Creating a package may move the others, so earlier
    // references must not be kept across this call.
    if (Package* p = find(n)) return *p;
    Package& p = packages.emplace_back();
    p.prefix = prefix, p.ns = n;
    return p;
}

// Takes the frame from the Reader, finds rdf:RDF, and merges the properties of all its
// Descriptions into one package per namespace. Nodes of other kinds are kept apart so that
// serialize_packet can write them back.
Packet parse_packet(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxPacketSize)
        malformed("the packet is larger than " + std::to_string(kMaxPacketSize) + " bytes");
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Carriers pad with NULs or blanks after the trailer.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == '\t'))
        text.remove_suffix(1);
    Reader r;
    Element root = parse_xml(text, r);

    Packet p;
    p.has_header = r.header;
    if (r.header) p.packet_id = r.packet_id;
    p.has_trailer = r.trailer;
    p.writable = r.writable;
    p.padding = r.padding;

    const Element* rdf = nullptr;
    // Both spellings of the wrapper's name are accepted; serialize_packet writes xmpmeta for
    // either.
    if (is(root, ns::meta, "xmpmeta") || is(root, ns::meta, "xapmeta")) {
        p.meta_attributes = root.attributes;
        for (const Element& c : root.children)
            if (is(c, ns::rdf, "RDF")) {
                rdf = &c;
                break;
            }
        if (!rdf) malformed("x:xmpmeta holds no rdf:RDF");
    } else if (is(root, ns::rdf, "RDF")) {
        // rdf:RDF may itself be the root; the flag makes serialize_packet leave the wrapper out
        // again.
        p.has_meta = false;
        rdf = &root;
    } else {
        malformed("the root element is neither x:xmpmeta nor rdf:RDF");
    }
    p.rdf_attributes = rdf->attributes;
    bool have_about = false;
    for (const Element& d : rdf->children) {
        if (!is(d, ns::rdf, "Description")) {
            p.other_nodes.push_back(d);
            continue;
        }
        for (const Attribute& a : d.attributes) {
            if (a.ns == ns::rdf) {
                // The first rdf:about found in any Description becomes the subject of the whole
                // packet.
                if (a.local == "about" && !have_about) p.about = a.value, have_about = true;
                continue;  // rdf:about, rdf:ID and the like frame the node
            }
            if (a.ns.empty()) continue;
            // A property may be written as an attribute of the Description; it is stored as an
            // element holding plain text, so later code meets one form only.
            Package& pk = p.package(a.prefix, a.ns);
            // An attribute does not replace a property already present, while an element below
            // does. With xmp:Rating="3" as an attribute and an element holding 5 in the same
            // Description, the result is 5.
            if (pk.find(a.local)) continue;
            Element& e = pk.properties.emplace_back();
            e.prefix = pk.prefix, e.local = a.local, e.ns = a.ns, e.text = a.value;
        }
        for (const Element& c : d.children) {
            if (c.ns.empty()) malformed("the property '" + c.local + "' has no namespace");
            Package& pk = p.package(c.prefix, c.ns);
            Element e = c;
            // When one namespace appears under two prefixes, its properties all take the prefix
            // the package was created with. Names nested in the value keep their own.
            e.prefix = pk.prefix;
            if (Element* old = pk.find(e.local))
                *old = std::move(e);
            else
                pk.properties.push_back(std::move(e));
        }
    }
    return p;
}

std::string header_pi(std::string_view packet_id) {
    if (packet_id.find("?>") != std::string_view::npos) throw ArgumentException("A packet id cannot hold '?>'.");
    // The begin value is the UTF-8 byte order mark, EF BB BF.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"" + escape_attribute(packet_id) + "\"?>";
}

std::string trailer_pi(bool writable) {
    return writable ? "<?xpacket end=\"w\"?>" : "<?xpacket end=\"r\"?>";
}

std::string element_xml(const Element& element) {
    std::string out;
    // The scope starts with rdf already bound, so the result does not declare it and must be
    // placed where that prefix is known, as in the wrapper set_value_xml builds.
    Scope scope{{"rdf", std::string(ns::rdf)}};
    write_element(out, element, scope, 0, false);
    return out;
}

namespace {

// The empty prefix is collected as well; it does no harm, because fresh names are never empty.
void collect_prefixes(const Element& e, std::set<std::string>& used) {
    used.insert(e.prefix);
    for (const Attribute& a : e.attributes) used.insert(a.prefix);
    for (const Element& c : e.children) collect_prefixes(c, used);
}

// The prefix a package's Description declares. The Description itself
// needs rdf, and xml / xmlns cannot be bound at all, so a package whose
// prefix is one of these for another namespace is written under a fresh
// prefix that nothing in scope or elsewhere in the packet uses: rebinding
// rdf there would make the Description unreadable.
std::string description_prefix(const Package& package, const Scope& scope, std::set<std::string>& used) {
    const std::string& prefix = package.prefix;
    const bool taken = (prefix == "rdf" && package.ns != ns::rdf) || (prefix == "xml" && package.ns != ns::xml) ||
                       prefix == "xmlns";
    if (!taken) return prefix;
    // Gathers the names to avoid: the packet's prefixes, those in scope, and those nested in this
    // package's values, where a clash could otherwise go unnoticed.
    std::set<std::string> all = used;
    for (const auto& [bound, uri] : scope) all.insert(bound);
    for (const Element& c : package.properties) collect_prefixes(c, all);
    all.insert({"rdf", "x", "xml", "xmlns"});
    std::string fresh(standard_prefix(package.ns));
    // The namespace's usual prefix is tried first, then ns1, ns2 and so on until one is free.
    for (int n = 1; fresh.empty() || all.count(fresh); ++n) fresh = "ns" + std::to_string(n);
    // Recorded so that a later package needing a fresh prefix does not pick the same one.
    used.insert(fresh);
    return fresh;
}

// Moves the names of namespace `ns` from prefix `from` to `to`, through
// the whole value.
void rename_prefix(Element& e, const std::string& from, const std::string& to, std::string_view ns) {
    // Both prefix and URI must match, so a nested name that binds the same prefix to another
    // namespace is left alone.
    if (e.prefix == from && e.ns == ns) e.prefix = to;
    for (Attribute& a : e.attributes)
        if (a.prefix == from && a.ns == ns) a.prefix = to;
    for (Element& c : e.children) rename_prefix(c, from, to, ns);
}

// The Description with the package's own prefix declared first, as readers
// expect to see it; `used` holds the prefixes of the packet's packages.
void write_description(std::string& out, const Package& package, std::string_view about, Scope& scope, int depth,
                       bool pretty, std::set<std::string>& used) {
    const std::size_t mark = scope.size();
    const std::string prefix = description_prefix(package, scope, used);
    if (pretty) indent(out, depth);
    out += "<rdf:Description";
    // Writes nothing when rdf:RDF has already bound the prefix; for description_xml, which starts
    // with an empty scope, it makes the element complete on its own.
    declare(out, scope, "rdf", std::string(ns::rdf));
    if (!prefix.empty()) check_name({}, prefix);
    // Bound here once, so the properties below find the prefix in scope and do not repeat the
    // declaration.
    declare(out, scope, prefix, package.ns);
    out += " rdf:about=\"" + escape_attribute(about) + "\"";
    if (package.properties.empty()) {
        out += "/>";
    } else {
        out += '>';
        for (const Element& c : package.properties) {
            if (pretty) out += '\n';
            // The renaming works on a copy, because the package is const and keeps its original
            // prefix.
            if (prefix != package.prefix) {
                Element renamed = c;
                rename_prefix(renamed, package.prefix, prefix, package.ns);
                write_element(out, renamed, scope, depth + 1, pretty);
            } else {
                write_element(out, c, scope, depth + 1, pretty);
            }
        }
        if (pretty) out += '\n', indent(out, depth);
        out += "</rdf:Description>";
    }
    scope.resize(mark);
}

}  // namespace

std::string description_xml(const Package& package, std::string_view about) {
    std::string out;
    Scope scope;
    std::set<std::string> used{package.prefix};
    write_description(out, package, about, scope, 0, false, used);
    return out;
}

// Writes header, wrapper, rdf:RDF, one Description per package, the other nodes, then padding and
// trailer. A single scope runs through it all, so a prefix declared on an outer element is not
// declared again inside.
std::vector<std::uint8_t> serialize_packet(const Packet& p) {
    std::string out;
    if (p.has_header) out += header_pi(p.packet_id) + "\n";
    Scope scope;
    int depth = -2;
    if (p.has_meta) {
        out += "<x:xmpmeta";
        declare(out, scope, "x", std::string(ns::meta));
        for (const Attribute& a : p.meta_attributes) {
            check_name(a.prefix, a.local);
            if (!a.prefix.empty()) declare(out, scope, a.prefix, a.ns);
        }
        for (const Attribute& a : p.meta_attributes) out += " " + a.qname() + "=\"" + escape_attribute(a.value) + "\"";
        out += ">\n";
        depth = -1;
    }
    if (depth == -1) out += "  ";
    out += "<rdf:RDF";
    declare(out, scope, "rdf", std::string(ns::rdf));
    // Extra prefixes asked for on rdf:RDF; declaring them here saves each Description that uses
    // one from doing so. One already bound to the same URI is skipped.
    for (const auto& [prefix, uri] : p.rdf_namespaces) {
        check_name({}, prefix);
        declare(out, scope, prefix, uri);
    }
    for (const Attribute& a : p.rdf_attributes) {
        check_name(a.prefix, a.local);
        if (!a.prefix.empty()) declare(out, scope, a.prefix, a.ns);
    }
    for (const Attribute& a : p.rdf_attributes) out += " " + a.qname() + "=\"" + escape_attribute(a.value) + "\"";
    out += ">";
    // Children of rdf:RDF sit two levels in (four blanks) under x:xmpmeta.
    const int child_depth = p.has_meta ? 0 : -1;
    // Filled from all packages before the first is written, so a fresh prefix cannot collide with
    // that of a package still to come.
    std::set<std::string> used;
    for (const Package& pk : p.packages) used.insert(pk.prefix);
    for (const Package& pk : p.packages) {
        out += '\n';
        write_description(out, pk, p.about, scope, child_depth, true, used);
    }
    for (const Element& e : p.other_nodes) {
        out += '\n';
        write_element(out, e, scope, child_depth, true);
    }
    out += p.has_meta ? "\n  </rdf:RDF>\n</x:xmpmeta>" : "\n</rdf:RDF>";
    if (p.has_trailer) {
        out += '\n';
        // Fills the padding with lines of at most 100 blanks, and the breaks between them count
        // towards the total: 250 becomes 100 blanks, a break, 100 blanks, a break and 48 blanks.
        // The breaks before and after the padding are not counted.
        for (std::size_t left = p.padding; left > 0;) {
            const std::size_t n = std::min<std::size_t>(left, 100);
            out.append(n, ' ');
            left -= n;
            if (left > 0) out += '\n', --left;
        }
        out += '\n';
        out += trailer_pi(p.writable);
    }
    return {out.begin(), out.end()};
}

// Replaces the value with parsed markup. The fragment may have several top-level elements or only
// text, so it is wrapped in a helper element that also supplies the prefix bindings it needs.
void set_value_xml(Element& property, std::string_view xml,
                   const std::vector<std::pair<std::string, std::string>>& prefixes) {
    property.children.clear(), property.text.clear();
    std::string wrapped = "<v xmlns:rdf=\"" + std::string(ns::rdf) + "\"";
    for (const auto& [prefix, uri] : prefixes) {
        // The wrapper already declares rdf, and a second declaration would be a duplicate
        // attribute; xml must not be rebound, and an invalid name would spoil the wrapper.
        if (prefix == "rdf" || prefix == "xml" || !is_ncname(prefix)) continue;
        wrapped += " xmlns:" + prefix + "=\"" + escape_attribute(uri) + "\"";
    }
    wrapped += ">";
    // Inserted unescaped, since it is markup; a plain string with '&' or '<' must be escaped by
    // the caller.
    wrapped += xml;
    wrapped += "</v>";
    Reader r;
    Element v = parse_xml(wrapped, r);
    property.children = std::move(v.children);
    // Text beside child elements is dropped, so a value holds either children or text.
    if (property.children.empty()) property.text = std::move(v.text);
    // rdf:parseType and the like given with the value stay on the property.
    for (Attribute& a : v.attributes) property.attributes.push_back(std::move(a));
}

// Builds an rdf:Bag, rdf:Seq or rdf:Alt with one rdf:li per pair, the language first and the text
// second. The result of escape_text is discarded: the call is there to throw on a control
// character now instead of when the packet is written.
Element container(Container kind, const std::vector<std::pair<std::string, std::string>>& items) {
    Element c;
    c.prefix = "rdf", c.ns = ns::rdf;
    c.local = kind == Container::Bag ? "Bag" : kind == Container::Seq ? "Seq" : "Alt";
    for (const auto& [language, text] : items) {
        Element& li = c.children.emplace_back();
        li.prefix = "rdf", li.local = "li", li.ns = ns::rdf, li.text = text;
        (void)escape_text(text);
        // An empty language means no xml:lang attribute at all, not an empty one.
        if (!language.empty()) li.attributes.push_back({"xml", "lang", std::string(ns::xml), language});
    }
    return c;
}

void set_container(Element& property, Container kind, const std::vector<std::pair<std::string, std::string>>& items) {
    property.text.clear();
    // Whatever children the property had give way to this single container; its attributes stay.
    property.children.assign(1, container(kind, items));
}

// Sets both dates to the same UTC time, adding the properties or the package where missing. Empty
// input starts from a default Packet, so the result then holds just these dates; malformed input
// throws from parse_packet.
std::vector<std::uint8_t> stamp_modify_dates(std::span<const std::uint8_t> bytes, std::int64_t unix_seconds) {
    Packet packet = bytes.empty() ? Packet{} : parse_packet(bytes);
    // A pointer to zero makes iso8601_date append 'Z', whereas null would leave the zone out.
    const std::int32_t utc = 0;
    const std::string date = iso8601_date(unix_seconds, 0, &utc);
    Package& basic = packet.package("xmp", ns::xmp_basic);
    basic.set("ModifyDate").text = date;
    basic.set("MetadataDate").text = date;
    return serialize_packet(packet);
}

// Updates only properties that are already there and never adds one. When there is neither a
// ColorMode nor an ICCProfile, the input bytes are returned unchanged instead of being written
// anew in canonical form.
std::vector<std::uint8_t> restate_color_mode(std::span<const std::uint8_t> bytes, int color_mode,
                                             std::string_view profile_name) {
    const std::vector<std::uint8_t> same(bytes.begin(), bytes.end());
    if (bytes.empty()) return same;
    Packet packet = parse_packet(bytes);
    Package* ps = packet.find(ns::photoshop);
    if (!ps || (!ps->find("ColorMode") && !ps->find("ICCProfile"))) return same;
    if (Element* mode = ps->find("ColorMode")) {
        mode->children.clear();
        mode->attributes.clear();
        mode->text = std::to_string(color_mode);
    }
    if (ps->find("ICCProfile")) {
        // An empty name stands for no profile, so the property is removed instead of being left
        // naming the old one.
        if (profile_name.empty())
            ps->remove("ICCProfile");
        else
            ps->set("ICCProfile").text = std::string(profile_name);
    }
    return serialize_packet(packet);
}

// Formats the seconds as a calendar date and clock time. The offset is only appended, not applied,
// so the seconds must already be the local time of that zone. parse_date counts its seconds the
// same way, so the two agree.
std::string iso8601_date(std::int64_t seconds, std::int64_t fraction, const std::int32_t* offset_minutes) {
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a step back: -1 second becomes day
    // -1 with 86399 seconds left, which is 1969-12-31T23:59:59.
    if (rest < 0) rest += 86400, --days;
    // Moves day 0 to 1 March of year 0. With years starting in March the leap day comes last and
    // does not disturb the month arithmetic.
    days += 719468;
    // Rounds down for negative days too, so the day within the 400-year era stays between 0 and
    // 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // For 1970-01-01 the shifted day is 719468, giving era 4 and day 135080 of it. That yields
    // year 369, day 306 and March-based month 10, which the lines below turn into day 1, month 1
    // and year 369 + 1600 + 1 = 1970.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char buf[64];
    int n =
        std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", static_cast<long long>(year),
                      static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                      static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    std::string out(buf, static_cast<std::size_t>(n));
    // The fraction counts units of 100 ns, seven digits in all. Trailing zeros are cut, so 5000000
    // becomes ".5"; a zero fraction writes nothing.
    if (fraction > 0) {
        n = std::snprintf(buf, sizeof buf, ".%07lld", static_cast<long long>(fraction % 10000000));
        std::string f(buf, static_cast<std::size_t>(n));
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    if (offset_minutes) {
        const std::int32_t m = *offset_minutes;
        if (m == 0) {
            out += 'Z';
        } else {
            // The sign is written separately and both parts use the absolute value, so -330 gives
            // "-05:30".
            n = std::snprintf(buf, sizeof buf, "%c%02d:%02d", m < 0 ? '-' : '+', std::abs(m) / 60, std::abs(m) % 60);
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    return out;
}

namespace {

// Days from 1970-01-01 to a civil date (Howard Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool leap_year(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Reads exactly `n` decimal digits at `at`.
bool digits(std::string_view s, std::size_t& at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[at + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    // The position moves only on success, though out may hold a partial number after a failure.
    at += n;
    return true;
}

bool expect(std::string_view s, std::size_t& at, char c) {
    if (at >= s.size() || s[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

// Reads the parts from left to right, each optional only if nothing follows it, and records in
// precision how far the text went. Surrounding white space is ignored. Anything malformed, out of
// range or left over gives no date.
std::optional<Date> parse_date(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    Date date;
    std::size_t at = 0;
    // Parts missing from the text take these values, so "2024" is counted as 2024-01-01T00:00:00.
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (!digits(text, at, 4, year)) return std::nullopt;
    date.precision = Date::Precision::Year;
    if (at < text.size()) {
        if (!expect(text, at, '-') || !digits(text, at, 2, month)) return std::nullopt;
        date.precision = Date::Precision::Month;
    }
    if (at < text.size()) {
        if (!expect(text, at, '-') || !digits(text, at, 2, day)) return std::nullopt;
        date.precision = Date::Precision::Day;
    }
    if (at < text.size()) {
        // An hour cannot stand alone; the minutes are required with it.
        if (!expect(text, at, 'T') || !digits(text, at, 2, hour) || !expect(text, at, ':') ||
            !digits(text, at, 2, minute))
            return std::nullopt;
        date.precision = Date::Precision::Minute;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!digits(text, at, 2, second)) return std::nullopt;
            date.precision = Date::Precision::Second;
            if (at < text.size() && text[at] == '.') {
                ++at;
                // The scale drops tenfold before each digit is added: ".25" gives 2 * 1000000 + 5
                // * 100000 = 2500000. After seven digits it is 1 and further digits add nothing.
                std::int64_t fraction = 0, scale = 10000000;
                std::size_t count = 0;
                for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++count) {
                    // Digits beyond the 100-ns unit are read and dropped.
                    if (scale > 1) scale /= 10, fraction += (text[at] - '0') * scale;
                }
                // A point must be followed by at least one digit.
                if (count == 0) return std::nullopt;
                date.fraction = fraction;
                date.precision = Date::Precision::Fraction;
            }
        }
        // A zone is accepted only after a time. Without one offset_minutes stays unset, which
        // differs from the 0 that 'Z' gives.
        if (at < text.size()) {
            if (text[at] == 'Z') {
                ++at;
                date.offset_minutes = 0;
            } else if (text[at] == '+' || text[at] == '-') {
                const int sign = text[at++] == '-' ? -1 : 1;
                int zh = 0, zm = 0;
                if (!digits(text, at, 2, zh) || !expect(text, at, ':') || !digits(text, at, 2, zm) || zh > 23 ||
                    zm > 59)
                    return std::nullopt;
                // "-05:30" becomes -(5 * 60 + 30) = -330.
                date.offset_minutes = sign * (zh * 60 + zm);
            }
        }
        if (at != text.size()) return std::nullopt;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table lookup, which uses the month as its index.
    if (month < 1 || month > 12) return std::nullopt;
    const int month_days = kDays[month - 1] + (month == 2 && leap_year(year) ? 1 : 0);
    // Hour 24 and a leap second of 60 are refused.
    if (day < 1 || day > month_days || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // The clock time is counted as written, without subtracting the offset.
    date.seconds = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                   hour * 3600 + minute * 60 + second;
    return date;
}

// Formats the full date and cuts it back to the recorded precision, so a parsed date is not given
// parts it never had. The cuts use fixed positions and rely on the four-digit year that parse_date
// requires.
std::string date_text(const Date& date) {
    const std::int32_t* zone = date.offset_minutes ? &*date.offset_minutes : nullptr;
    std::string full = iso8601_date(date.seconds, date.fraction, zone);
    // "YYYY-MM-DDThh:mm:ss" with the fraction and zone after it.
    switch (date.precision) {
    case Date::Precision::Year:
        return full.substr(0, 4);
    case Date::Precision::Month:
        return full.substr(0, 7);
    case Date::Precision::Day:
        return full.substr(0, 10);
    case Date::Precision::Minute:
        // Removes the ":00" at positions 16 to 18 and keeps the zone after it:
        // "2024-05-06T07:08:00Z" becomes "2024-05-06T07:08Z".
        return full.substr(0, 16) + full.substr(19);  // a minute's date has no seconds or fraction
    case Date::Precision::Second:
        break;
    case Date::Precision::Fraction:
        // A fraction given as zeros is kept as one.
        if (date.fraction == 0) full.insert(19, ".0");
        break;
    }
    return full;
}

// An unknown namespace gives an empty view, which description_prefix takes as a sign to make up a
// name.
std::string_view standard_prefix(std::string_view n) {
    static const std::pair<std::string_view, std::string_view> known[] = {
        {ns::xml, "xml"},
        {ns::rdf, "rdf"},
        {ns::meta, "x"},
        {ns::dublin_core, "dc"},
        {ns::xmp_basic, "xmp"},
        {ns::xmp_rights, "xmpRights"},
        {ns::xmp_mm, "xmpMM"},
        {ns::xmp_dm, "xmpDM"},
        {ns::pdf, "pdf"},
        {ns::photoshop, "photoshop"},
        {ns::xmp_graphics, "xmpG"},
        {ns::xmp_graphics_thumbnail, "xmpGImg"},
        {ns::type_font, "stFnt"},
        {ns::type_dimensions, "stDim"},
        {ns::type_resource_ref, "stRef"},
        {ns::type_resource_event, "stEvt"},
        {ns::type_version, "stVer"},
    };
    for (const auto& [uri, prefix] : known)
        if (uri == n) return prefix;
    return {};
}

std::string escape_text(std::string_view s) {
    return escape(s, false);
}
std::string escape_attribute(std::string_view s) {
    return escape(s, true);
}

bool is_ncname(std::string_view s) {
    if (s.empty() || !is_name_start(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return is_name_char(static_cast<unsigned char>(c)); });
}

// Allows one colon at most: in "a:b:c" the part after the first colon still contains one, and
// is_ncname refuses it.
bool is_qname(std::string_view s) {
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos) return is_ncname(s);
    return is_ncname(s.substr(0, colon)) && is_ncname(s.substr(colon + 1));
}

namespace {

// Where each of the 16 bytes stands in the text's digit order: the first
// three fields are stored little-endian.
constexpr int kGuidTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

// Writes lower-case digits in the 8-4-4-4-12 grouping. Stored bytes 00 to 0f come out as
// 03020100-0504-0706-0809-0a0b0c0d0e0f.
std::string guid_text(const Guid& guid) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        const std::uint8_t b = guid[static_cast<std::size_t>(kGuidTextOrder[i])];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads what guid_text writes, and also upper-case digits, braces around the GUID and a form
// without dashes. Text up to the last colon is kept as the prefix, colon included, so a caller can
// put it back in front unchanged.
std::optional<PrefixedGuid> parse_guid_text(std::string_view text) {
    PrefixedGuid out;
    const std::size_t colon = text.rfind(':');
    std::string_view body = text;
    if (colon != std::string_view::npos) {
        out.prefix = std::string(text.substr(0, colon + 1));
        body = text.substr(colon + 1);
    }
    if (body.size() >= 2 && body.front() == '{' && body.back() == '}') body = body.substr(1, body.size() - 2);
    // Length alone selects the form: 32 digits, or 36 characters with the four dashes. This check
    // also keeps the indexing in the loop within the text.
    const bool dashed = body.size() == 36;
    if (!dashed && body.size() != 32) return std::nullopt;
    auto nibble = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    std::size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        if (dashed && (i == 4 || i == 6 || i == 8 || i == 10)) {
            // Each dash must stand exactly between its groups; one elsewhere fails as a digit.
            if (body[at] != '-') return std::nullopt;
            ++at;
        }
        const int hi = nibble(body[at]), lo = nibble(body[at + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Uses the same table as guid_text, so each pair of digits returns to the byte it was
        // written from.
        out.guid[static_cast<std::size_t>(kGuidTextOrder[i])] = static_cast<std::uint8_t>(hi << 4 | lo);
        at += 2;
    }
    return out;
}

}  // namespace vemora::engine::formats::xmp
