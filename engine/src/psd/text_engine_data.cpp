/*
 * Parses the text engine data of a document into a tree, writes it back and adds text objects to
 * it. The tree keeps the whitespace and the raw token of each value, and writing uses only those,
 * so what is not edited comes back byte for byte. On top of the tree, the reading functions follow
 * an object through its view to its frame, under either of two sets of keys. Adding an object
 * builds a frame and an object aside and then appends both. For a document's blocks the parsed
 * tree stays pending between additions and is turned into bytes only when needed.
 */
#include "vemora/engine/psd/text_engine_data.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"

#include "drawing/numeric.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vemora::engine::psd::text {

namespace {

// A null byte counts as white space, as it does in PDF syntax, so null padding between tokens is
// kept in the prefixes like any blank.
bool is_space(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

bool is_delimiter(std::uint8_t c) {
    return is_space(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')';
}

// Turns the raw bytes between the parentheses into UTF-16. Data that starts with FE FF is read as
// big-endian pairs; otherwise each byte becomes one code unit. Escapes must go first because a
// backslash can stand between the two bytes of a pair: FE FF 00 5C 28 becomes FE FF 00 28, which
// is "(".
std::u16string decode_string(std::string_view raw) {
    // Escapes first: a backslash stands before the byte it protects.
    std::string bytes;
    bytes.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash that is the last byte protects nothing and is kept as it stands.
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        bytes.push_back(raw[i]);
    }
    std::u16string out;
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFE && std::uint8_t(bytes[1]) == 0xFF) {
        // An odd byte at the end has no partner and is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out.push_back(char16_t((std::uint8_t(bytes[i]) << 8) | std::uint8_t(bytes[i + 1])));
    } else {
        for (char c : bytes) out.push_back(char16_t(std::uint8_t(c)));
    }
    return out;
}

// The inverse of `decode_string`, always in the form with the FE FF mark. Escaping works on bytes
// and not on characters, so a high byte can need it too: U+2829 is written as 5C 28 5C 29. Without
// that, the parser would take such a byte for a parenthesis of the syntax.
std::string encode_string(std::u16string_view s) {
    std::string out = "\xFE\xFF";
    auto put = [&](std::uint8_t b) {
        if (b == '(' || b == ')' || b == '\\') out.push_back('\\');
        out.push_back(char(b));
    };
    for (char16_t c : s) {
        put(std::uint8_t(c >> 8));
        put(std::uint8_t(c & 0xFF));
    }
    return out;
}

// A recursive descent parser over bytes it does not own, so they must outlive it. `p_` is the next
// unread byte and never passes the end, which the subtraction in `starts` relies on.
class Parser {
public:
    explicit Parser(std::span<const std::uint8_t> bytes) : b_(bytes) {}

    EngineData run() {
        EngineData d;
        d.prefix = spaces();
        // The bare form is a dictionary without its outer brackets. It runs to the end of the
        // data, so blanks at the end go to the root's close prefix and the trailer stays empty.
        if (p_ < b_.size() && b_[p_] == '/') {
            d.bare = true;
            d.root = entries(0, false);
            return d;
        }
        if (!starts("<<")) fail("expects '<<' to open the engine data");
        d.root = value(0);
        // Whatever follows the closing brackets is kept unread and written back after the root.
        d.trailer.assign(b_.begin() + static_cast<std::ptrdiff_t>(p_), b_.end());
        return d;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw FormatException("Engine data at offset " + std::to_string(p_) + ": " + what + ".");
    }
    bool starts(std::string_view s) const {
        if (b_.size() - p_ < s.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (b_[p_ + i] != std::uint8_t(s[i])) return false;
        return true;
    }
    std::string spaces() {
        std::size_t s = p_;
        while (p_ < b_.size() && is_space(b_[p_])) ++p_;
        return std::string(reinterpret_cast<const char*>(b_.data()) + s, p_ - s);
    }
    std::string token() {
        std::size_t s = p_;
        while (p_ < b_.size() && !is_delimiter(b_[p_])) ++p_;
        return std::string(reinterpret_cast<const char*>(b_.data()) + s, p_ - s);
    }

    // The entries of a dictionary up to its ">>" (or, bare, to the end).
    Node entries(std::size_t depth, bool bracketed) {
        Node n;
        n.kind = Node::Kind::Dict;
        for (;;) {
            // Blanks are read before it is known what they precede, and then go either to the next
            // key or to the closing bracket.
            std::string pre = spaces();
            if (p_ >= b_.size()) {
                if (bracketed) fail("ends inside a dictionary");
                n.close_prefix = std::move(pre);
                return n;
            }
            if (bracketed && starts(">>")) {
                p_ += 2;
                n.close_prefix = std::move(pre);
                return n;
            }
            if (b_[p_] != '/') fail("expects a /key in a dictionary");
            ++p_;
            Entry e;
            e.key_prefix = std::move(pre);
            e.key = token();
            e.value_prefix = spaces();
            e.value = value(depth + 1);
            // Repeated keys are all kept, in order, so that writing returns them; `find` sees the
            // first.
            n.entries.push_back(std::move(e));
        }
    }

    // Reads one value at the current byte; the caller has already taken the blanks before it. The
    // depth rises by one for each dictionary or array entered.
    Node value(std::size_t depth) {
        // Bounds the recursion, which would otherwise exhaust the stack on deeply nested input.
        if (depth >= kMaxDepth) fail("nests deeper than " + std::to_string(kMaxDepth) + " levels");
        if (p_ >= b_.size()) fail("ends where a value should stand");
        Node n;
        const std::uint8_t c = b_[p_];
        // Has to be tested before the single '<' further down, or a dictionary would be read as a
        // hex string.
        if (starts("<<")) {
            p_ += 2;
            return entries(depth, true);
        }
        if (c == '[') {
            ++p_;
            n.kind = Node::Kind::Array;
            for (;;) {
                std::string pre = spaces();
                if (p_ >= b_.size()) fail("ends inside an array");
                if (b_[p_] == ']') {
                    ++p_;
                    n.close_prefix = std::move(pre);
                    return n;
                }
                Element e;
                e.prefix = std::move(pre);
                e.value = value(depth + 1);
                n.items.push_back(std::move(e));
            }
        }
        if (c == '(') {
            ++p_;
            const std::size_t s = p_;
            // Counts inner parentheses that are not escaped, so that only the matching one ends
            // the string: (a(b)c) gives the token a(b)c.
            int open = 0;
            for (;; ++p_) {
                if (p_ >= b_.size()) fail("ends inside a string");
                const std::uint8_t x = b_[p_];
                if (x == '\\') {
                    // Steps over the escaped byte, so an escaped parenthesis neither opens nor
                    // closes anything.
                    if (++p_ >= b_.size()) fail("ends inside a string");
                } else if (x == '(') {
                    ++open;
                } else if (x == ')') {
                    if (open == 0) break;
                    --open;
                }
            }
            n.kind = Node::Kind::String;
            // The token keeps its escapes, as writing puts it out unchanged; `string` holds the
            // decoded text for readers.
            n.token.assign(reinterpret_cast<const char*>(b_.data()) + s, p_ - s);
            n.string = decode_string(n.token);
            ++p_;
            return n;
        }
        if (c == '<') {
            ++p_;
            const std::size_t s = p_;
            while (p_ < b_.size() && b_[p_] != '>') ++p_;
            if (p_ >= b_.size()) fail("ends inside a hex string");
            n.kind = Node::Kind::Hex;
            // The digits are neither decoded nor checked, only kept for writing.
            n.token.assign(reinterpret_cast<const char*>(b_.data()) + s, p_ - s);
            ++p_;
            return n;
        }
        if (c == '/') {
            ++p_;
            n.kind = Node::Kind::Name;
            n.token = token();
            return n;
        }
        // Remembered so that the error for a bad token gives the offset of its first byte and not
        // of the byte after it.
        const std::size_t at = p_;
        std::string t = token();
        // A stray delimiter such as ')' gives an empty token. `strtod` would accept that as 0 with
        // nothing consumed, and the array loop would then go on forever without moving.
        if (t.empty()) fail("holds an unexpected character");
        if (t == "true" || t == "false") {
            n.kind = Node::Kind::Bool;
            n.boolean = t == "true";
            n.token = std::move(t);
            return n;
        }
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        // The whole token must be used up, which refuses "12abc", and the finite test refuses the
        // "inf" and "nan" that `strtod` accepts.
        if (end != t.c_str() + t.size() || !std::isfinite(v)) {
            p_ = at;
            fail("holds \"" + t.substr(0, 32) + "\" where a value should stand");
        }
        n.kind = Node::Kind::Number;
        n.number = v;
        n.token = std::move(t);
        return n;
    }

    std::span<const std::uint8_t> b_;
    std::size_t p_ = 0;
};

// Writes the tree from prefixes and tokens alone. The decoded `number`, `boolean` and `string` are
// not looked at, so a change to one of them has to update `token` as well, as the setters do.
// `bare` applies to the outermost dictionary only and is not handed down.
void emit(const Node& n, std::string& out, bool bare = false) {
    switch (n.kind) {
        case Node::Kind::Dict:
            if (!bare) out += "<<";
            for (const Entry& e : n.entries) {
                out += e.key_prefix;
                out += '/';
                out += e.key;
                out += e.value_prefix;
                emit(e.value, out);
            }
            out += n.close_prefix;
            if (!bare) out += ">>";
            break;
        case Node::Kind::Array:
            out += '[';
            for (const Element& e : n.items) {
                out += e.prefix;
                emit(e.value, out);
            }
            out += n.close_prefix;
            out += ']';
            break;
        case Node::Kind::Name:
            out += '/';
            out += n.token;
            break;
        case Node::Kind::Number:
        case Node::Kind::Bool:
            out += n.token;
            break;
        case Node::Kind::String:
            out += '(';
            out += n.token;
            out += ')';
            break;
        case Node::Kind::Hex:
            out += '<';
            out += n.token;
            out += '>';
            break;
    }
}

}  // namespace

// Formats a real in the engine's short style: up to five decimals, at least one, and no zero
// before the point. So 12 gives "12.0", 0.5 gives ".5", -0.25 gives "-.25" and 0.000001 gives
// "0.0". Infinities and NaN are written as 0.
std::string format_real(double v) {
    if (!std::isfinite(v)) v = 0;
    // Every digit of the whole part: the largest double takes 309 of them.
    char buf[330];
    std::snprintf(buf, sizeof buf, "%.5f", v);
    std::string s = buf;
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    // The format always prints a point, so trimming zeros cannot reach the whole part: "100.00000"
    // stops at "100." and gets one zero back.
    if (s.back() == '.') s.push_back('0');
    // Must come before the test for "-0." below, which would otherwise turn a small negative
    // number that rounds to zero into "-.0".
    if (s == "-0.0") s = "0.0";
    if (s.rfind("0.", 0) == 0 && s != "0.0") s.erase(0, 1);
    if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s;
}

// Decided by how the number is written, not by its value: "2" is an integer, "2.0" is not.
bool Node::is_integer() const {
    return kind == Kind::Number && token.find_first_of(".eE") == std::string::npos;
}

Node Node::dict() {
    Node n;
    n.kind = Kind::Dict;
    return n;
}
// The blank before the closing bracket matches the one `push` puts before a first item, so an
// array of 1 and 2 is written as "[ 1 2 ]".
Node Node::array() {
    Node n;
    n.kind = Kind::Array;
    n.close_prefix = " ";
    return n;
}
Node Node::name(std::string_view v) {
    Node n;
    n.kind = Kind::Name;
    n.token = std::string(v);
    return n;
}
Node Node::integer(std::int64_t v) {
    Node n;
    n.kind = Kind::Number;
    n.number = double(v);
    n.token = std::to_string(v);
    return n;
}
Node Node::real(double v) {
    Node n;
    n.kind = Kind::Number;
    n.set_number(v);
    n.token = format_real(v);
    return n;
}
Node Node::boolean_of(bool v) {
    Node n;
    n.kind = Kind::Bool;
    n.set_bool(v);
    return n;
}
Node Node::string_of(std::u16string_view s) {
    Node n;
    n.kind = Kind::String;
    n.set_string(s);
    return n;
}

// Gives the first entry with the key, or null. The pointer holds only until this node's entries
// are added to or removed.
Node* Node::find(std::string_view key) {
    for (Entry& e : entries)
        if (e.key == key) return &e.value;
    return nullptr;
}
const Node* Node::find(std::string_view key) const {
    for (const Entry& e : entries)
        if (e.key == key) return &e.value;
    return nullptr;
}
// Follows the keys one dictionary at a time and gives null at the first one missing or at a value
// that is no dictionary, so callers check once for a whole path. An empty path gives the node
// itself.
const Node* Node::at(std::initializer_list<std::string_view> path) const {
    const Node* n = this;
    for (std::string_view k : path) {
        if (!n->is_dict()) return nullptr;
        n = n->find(k);
        if (!n) return nullptr;
    }
    return n;
}
Node* Node::at(std::initializer_list<std::string_view> path) {
    return const_cast<Node*>(static_cast<const Node*>(this)->at(path));
}

// An existing key keeps its position and blanks and only its value changes. A new key goes last
// with the blanks of the entry before it, so it follows the layout around it; the first key of an
// empty dictionary gives "<< /Length 5 >>". Adding another key later may move the entries, so the
// returned reference must not be kept past that.
Node& Node::set(std::string_view key, Node value) {
    if (Node* v = find(key)) {
        *v = std::move(value);
        return *v;
    }
    Entry e;
    e.key = std::string(key);
    if (!entries.empty()) {
        e.key_prefix = entries.back().key_prefix;
        e.value_prefix = entries.back().value_prefix;
    } else {
        e.key_prefix = " ";
        e.value_prefix = " ";
        if (close_prefix.empty()) close_prefix = " ";
    }
    e.value = std::move(value);
    entries.push_back(std::move(e));
    return entries.back().value;
}

bool Node::remove(std::string_view key) {
    const auto before = entries.size();
    // Removes every entry with the key, not just the one `find` would give, so no repeated one
    // comes to light afterwards.
    std::erase_if(entries, [&](const Entry& e) { return e.key == key; });
    return entries.size() != before;
}

Node& Node::push(Node value) {
    Element e;
    e.prefix = items.empty() ? " " : items.back().prefix;
    e.value = std::move(value);
    items.push_back(std::move(e));
    return items.back().value;
}

std::int32_t Node::int32_or(std::int32_t fallback) const {
    if (kind != Kind::Number || std::isnan(number)) return fallback;
    return drawing::detail::saturate_to_int32(number);
}

// Keeps the way the number was written where it can: "5" set to 7 becomes "7", but "5.0" set to 7
// becomes "7.0", and "5" set to 7.5 becomes "7.5". `number` keeps the exact value while the token
// holds five decimals at most, so reading the written data back can give a slightly different one.
void Node::set_number(double v) {
    // Below 1e15 a whole double is exact and fits the 64-bit integer it is cast to.
    const bool whole = std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15;
    if (kind == Kind::Number && is_integer() && !token.empty() && whole) {
        token = std::to_string(static_cast<std::int64_t>(v));
    } else {
        token = format_real(v);
    }
    kind = Kind::Number;
    number = v;
}

void Node::set_bool(bool v) {
    kind = Kind::Bool;
    boolean = v;
    token = v ? "true" : "false";
}

void Node::set_string(std::u16string_view s) {
    kind = Kind::String;
    string = std::u16string(s);
    token = encode_string(s);
}

EngineData parse(std::span<const std::uint8_t> bytes) {
    return Parser(bytes).run();
}

// Writes a single node, with brackets around a dictionary even if it is the root of bare data.
std::vector<std::uint8_t> write(const Node& node) {
    std::string out;
    emit(node, out);
    return {out.begin(), out.end()};
}

std::vector<std::uint8_t> write(const EngineData& data) {
    std::string out = data.prefix;
    emit(data.root, out, data.bare && data.root.is_dict());
    out.append(data.trailer.begin(), data.trailer.end());
    return {out.begin(), out.end()};
}

namespace {

// The keys of a document's text objects and frames, as older files name
// them and as newer ones number them.
struct ObjectKeys {
    std::string_view resources, frame_set, frame_list, documents, objects;
    std::string_view model, text, view, frames, resource, rendered, strikes;
    std::string_view run_array, length, bezier, points, frame_data, frame_type;
};
constexpr ObjectKeys kNamedKeys{"DocumentResources", "TextFrameSet", "Resources", "DocumentObjects", "TextObjects",
                                "Model", "Text", "View", "Frames", "Resource", "RenderedData", "Strikes",
                                "RunArray", "Length", "Bezier", "Points", "Data", "Type"};
// The values are matched to the fields by position, so both lists must keep the order of the
// struct. Numbers repeat because each has a meaning only within its parent: an object's text lies
// at 1, 1, the object's index, 0, 0, and the list of frames at 0, 8, 0.
constexpr ObjectKeys kNumberedKeys{"0", "8", "0", "1", "1", "0", "0", "1", "0",
                                   "0", "1", "2", "0", "1", "1", "0", "2", "0"};

// Numbered data has no named top entries; data with neither form (a block
// made empty) takes the names.
const ObjectKeys& keys_of(const EngineData& data) {
    const bool named = data.root.find(kNamedKeys.documents) || data.root.find(kNamedKeys.resources) ||
                       !(data.root.find(kNumberedKeys.documents) || data.root.find(kNumberedKeys.resources));
    // The result refers to one of the two constants, never a copy, so callers can compare its
    // address with `kNamedKeys` to learn which form they have.
    return named ? kNamedKeys : kNumberedKeys;
}

// The value of `key` in `parent`, made (empty, of `kind`) when missing;
// a value of another kind is refused.
Node& member(Node& parent, std::string_view key, Node::Kind kind) {
    if (Node* n = parent.find(key)) {
        if (n->kind != kind) throw FormatException("The text engine data's /" + std::string(key) + " is of another kind.");
        return *n;
    }
    return parent.set(key, kind == Node::Kind::Array ? Node::array() : Node::dict());
}

// A run array keeps its first run, which then covers `length` code units.
void one_run(Node& holder, const ObjectKeys& k, std::size_t length) {
    Node* runs = holder.is_dict() ? holder.find(k.run_array) : nullptr;
    // Anything that is not shaped like a run array is left alone without an error, since
    // `add_text_object` passes in every entry of the model, the text itself included.
    if (!runs || !runs->is_array() || runs->items.empty() || !runs->items.front().value.is_dict()) return;
    runs->items.resize(1);
    Node& run = runs->items.front().value;
    if (Node* n = run.find(k.length); n && n->kind == Node::Kind::Number)
        n->set_number(static_cast<double>(length));
    else
        run.set(k.length, Node::integer(static_cast<std::int64_t>(length)));
}

// One run of `length` code units whose data holds `sheet` (a style or
// paragraph sheet, named and empty).
Node run_of(std::string_view sheet, std::size_t length) {
    Node holder = Node::dict();
    Node& run = holder.set("RunArray", Node::array()).push(Node::dict());
    Node& named = run.set("RunData", Node::dict()).set(sheet, Node::dict());
    named.set("Name", Node::string_of(u""));
    named.set("Features", Node::dict());
    // Goes last because it adds an entry to `run`, which may move the entries there and leave
    // `named` referring to nothing.
    run.set("Length", Node::integer(static_cast<std::int64_t>(length)));
    return holder;
}

}  // namespace

// Gives the texts without the single carriage return that ends them. Objects without a text are
// skipped, so a position in the result need not be the object index that `text_frame` expects.
std::vector<std::u16string> text_objects(const EngineData& data) {
    std::vector<std::u16string> out;
    const ObjectKeys& k = keys_of(data);
    const Node* objects = data.root.at({k.documents, k.objects});
    if (!objects || !objects->is_array()) return out;
    for (const Element& e : objects->items) {
        const Node* text = e.value.at({k.model, k.text});
        if (!text || text->kind != Node::Kind::String) continue;
        std::u16string s = text->string;
        if (!s.empty() && s.back() == u'\r') s.pop_back();
        out.push_back(std::move(s));
    }
    return out;
}

// Counts all objects, including those without a text, so it can exceed the number of texts
// `text_objects` gives.
std::size_t text_object_count(const EngineData& data) {
    const ObjectKeys& k = keys_of(data);
    const Node* objects = data.root.at({k.documents, k.objects});
    return objects && objects->is_array() ? objects->items.size() : 0;
}

// Finds an object's frame through the first item of the frames in its view, whose resource number
// is an index into the document's list of frames. A missing or odd part anywhere on the way gives
// no value.
std::optional<std::size_t> text_frame(const EngineData& data, std::size_t object) {
    const ObjectKeys& k = keys_of(data);
    const Node* objects = data.root.at({k.documents, k.objects});
    if (!objects || !objects->is_array() || object >= objects->items.size()) return std::nullopt;
    const Node* on = objects->items[object].value.at({k.view, k.frames});
    if (!on || !on->is_array() || on->items.empty() || !on->items.front().value.is_dict()) return std::nullopt;
    const Node* index = on->items.front().value.find(k.resource);
    const Node* frames = data.root.at({k.resources, k.frame_set, k.frame_list});
    if (!index || index->kind != Node::Kind::Number || !frames || !frames->is_array()) return std::nullopt;
    const double at = index->number;
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(at >= 0 && at < static_cast<double>(frames->items.size()))) return std::nullopt;
    return static_cast<std::size_t>(at);
}

std::optional<TextPath> text_path(const EngineData& data, std::size_t object) {
    const std::optional<std::size_t> frame = text_frame(data, object);
    return frame ? frame_path(data, *frame) : std::nullopt;
}

// Gives the path of a frame whose type is 2 and no value for other frames, such as the boxes of
// type 1 that `add_text_object` makes. Once a frame says it is a path, points that cannot be used
// raise an error.
std::optional<TextPath> frame_path(const EngineData& data, std::size_t frame) {
    const ObjectKeys& k = keys_of(data);
    const Node* frames = data.root.at({k.resources, k.frame_set, k.frame_list});
    if (!frames || !frames->is_array() || frame >= frames->items.size()) return std::nullopt;
    const Node* resource = frames->items[frame].value.find(k.resource);
    if (!resource) return std::nullopt;
    const Node* type = resource->at({k.frame_data, k.frame_type});
    if (!type || type->number_or(0) != 2) return std::nullopt;
    const Node* points = resource->at({k.bezier, k.points});
    // A segment takes four points of two coordinates: 16 numbers make two segments, while 12 are
    // refused.
    if (!points || !points->is_array() || points->items.empty() || points->items.size() % 8)
        throw FormatException("The text path's points are not a whole number of Bezier segments.");
    TextPath path;
    for (std::size_t i = 0; i < points->items.size(); i += 8) {
        std::array<double, 8> seg{};
        for (std::size_t j = 0; j < 8; ++j) {
            const Node& v = points->items[i + j].value;
            if (v.kind != Node::Kind::Number || !std::isfinite(v.number))
                throw FormatException("The text path's points must be finite numbers.");
            seg[j] = v.number;
        }
        path.segments.push_back(seg);
    }
    // The stretch of the path the text takes; all of it when unsaid.
    const double last = static_cast<double>(path.segments.size());
    path.end = last;
    // The range is measured in segments. On a path of two segments, a range of 3 and 0.5 is put in
    // order and clamped to run from 0.5 to 2. A range without exactly two items, or with one that
    // is not finite, leaves the whole path.
    const Node* range = resource->at({k.frame_data, &k == &kNamedKeys ? "TextOnPathTRange" : "6"});
    if (range && range->is_array() && range->items.size() == 2) {
        const double a = range->items[0].value.number_or(0), b = range->items[1].value.number_or(last);
        if (std::isfinite(a) && std::isfinite(b)) {
            path.start = std::clamp(std::min(a, b), 0.0, last);
            path.end = std::clamp(std::max(a, b), 0.0, last);
        }
    }
    return path;
}

namespace {

// The list at `parent`/`a`/`b` as it stands (null where a part is missing);
// a part of another kind is refused, before anything is edited.
const Node* list_at(const Node& parent, std::string_view a, std::string_view b) {
    const Node* outer = parent.find(a);
    if (!outer) return nullptr;
    if (!outer->is_dict()) throw FormatException("The text engine data's /" + std::string(a) + " is of another kind.");
    const Node* list = outer->find(b);
    if (list && !list->is_array())
        throw FormatException("The text engine data's /" + std::string(b) + " is of another kind.");
    return list;
}

}  // namespace

// Works in three stages: check everything, build the frame and the object as separate nodes, then
// append them to the tree. The return value is the new object's index. `box` holds left, top,
// right and bottom.
std::int32_t add_text_object(EngineData& data, std::u16string_view text, const std::array<double, 4>& box) {
    for (double v : box)
        if (!std::isfinite(v)) throw ArgumentException("The text frame's bounds must be finite numbers.");
    const auto [l, t, r, b] = box;
    if (r < l || b < t) throw ArgumentException("The text frame's bounds must not be negative in size.");
    std::u16string content(text);
    // The text ends in a carriage return that the run lengths also count: "Hi" is stored as three
    // code units, and its runs are three long.
    if (content.empty() || content.back() != u'\r') content += u'\r';
    const ObjectKeys& k = keys_of(data);
    if (!data.root.is_dict()) throw FormatException("The text engine data holds no dictionary.");
    // Everything that may refuse the data is asked before the data is
    // edited: a refused call leaves it as it was, and so do the objects
    // added before it that wait to be written.
    const Node* resources = data.root.find(k.resources);
    if (resources && !resources->is_dict())
        throw FormatException("The text engine data's /" + std::string(k.resources) + " is of another kind.");
    const Node* frame_list = resources ? list_at(*resources, k.frame_set, k.frame_list) : nullptr;
    const Node* object_list = list_at(data.root, k.documents, k.objects);
    if (object_list && object_list->items.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw InvalidOperationException("The text engine data holds too many text objects.");

    // The frame: its four sides as Bezier segments whose handles lie on
    // their ends (a box), or one point at the origin (point text).
    const bool point = r == l && b == t;
    Node points = Node::array();
    if (point) {
        for (int i = 0; i < 8; ++i) points.push(Node::real(0));
    } else {
        // The first corner is repeated so that the last side can end on it. Each side lists its
        // start twice and its end twice, the inner two being the handles: the top of a box from 0,
        // 0 to 100, 50 gives 0 0 0 0 100 0 100 0.
        const double corners[5][2] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
        for (int side = 0; side < 4; ++side)
            for (int at : {0, 0, 1, 1})
                for (double v : corners[side + at]) points.push(Node::real(v));
    }
    // The first frame serves as a pattern and is copied, so the calls to `member` below, which may
    // throw, touch only the copy.
    Node frame = !frame_list || frame_list->items.empty() || !frame_list->items.front().value.is_dict()
                     ? Node::dict()
                     : frame_list->items.front().value;
    Node& resource = member(frame, k.resource, Node::Kind::Dict);
    member(resource, k.bezier, Node::Kind::Dict).set(k.points, std::move(points));
    Node& frame_data = member(resource, k.frame_data, Node::Kind::Dict);
    if (point && frame_data.find(k.frame_type))
        frame_data.remove(k.frame_type);  // point text, as Photoshop leaves the type out
    else if (!point)
        frame_data.set(k.frame_type, Node::integer(1));
    // The new frame is appended later and so lands at the present size of the list. This must be
    // read now, because editing the tree below may move the list that `frame_list` points to.
    const std::size_t frame_index = frame_list ? frame_list->items.size() : 0;

    // The object: made like the first one, else with the default sheets.
    Node object = Node::dict();
    if (object_list && !object_list->items.empty() && object_list->items.front().value.is_dict()) {
        object = object_list->items.front().value;
        Node& model = member(object, k.model, Node::Kind::Dict);
        model.set(k.text, Node::string_of(content));
        // The copied object's runs were measured for another text. Each run array is cut to its
        // first run, stretched over the new one, so the new text takes the style at the start of
        // the first object.
        for (Entry& e : model.entries) one_run(e.value, k, content.size());
        Node& view = member(object, k.view, Node::Kind::Dict);
        if (Node* rendered = view.find(k.rendered)) one_run(*rendered, k, content.size());
        // The glyphs the first object was drawn with are not this text's.
        if (Node* strikes = view.find(k.strikes); strikes && strikes->is_array()) strikes->items.clear();
    } else {
        // Runs of the default sheets, in the named form; numbered data
        // without an object to follow gets the text alone.
        Node& model = object.set(k.model, Node::dict());
        model.set(k.text, Node::string_of(content));
        if (&k == &kNamedKeys) {
            model.set("ParagraphRun", run_of("ParagraphSheet", content.size()));
            model.set("StyleRun", run_of("StyleSheet", content.size()));
        }
        object.set(k.view, Node::dict());
    }
    Node& view = member(object, k.view, Node::Kind::Dict);
    Node& on = member(view, k.frames, Node::Kind::Array);
    // Copied before the list is cleared, which destroys the original. The copied view still names
    // the first object's frame, so the link is pointed at the new one, and a single link is left.
    Node link = on.items.empty() || !on.items.front().value.is_dict() ? Node::dict() : on.items.front().value;
    link.set(k.resource, Node::integer(static_cast<std::int64_t>(frame_index)));
    on.items.clear();
    on.push(std::move(link));

    // The tree itself is edited only from here on. The kinds along both paths were checked at the
    // start, so `member` has no reason to refuse the second list after the first has grown.
    member(member(member(data.root, k.resources, Node::Kind::Dict), k.frame_set, Node::Kind::Dict), k.frame_list,
           Node::Kind::Array)
        .push(std::move(frame));
    Node& objects = member(member(data.root, k.documents, Node::Kind::Dict), k.objects, Node::Kind::Array);
    objects.push(std::move(object));
    return static_cast<std::int32_t>(objects.items.size() - 1);
}

namespace {

// The document's text engine data as a tree that objects are added to,
// written into its block when the block is next read.
class PendingEngineData final : public PendingPayload {
public:
    explicit PendingEngineData(EngineData data) : data_(std::move(data)) {}
    EngineData& data() { return data_; }
    std::vector<std::uint8_t> write() const override { return text::write(data_); }

private:
    EngineData data_;
};

}  // namespace

std::int32_t add_text_object(TaggedBlocks& blocks, std::u16string_view text, const std::array<double, 4>& box) {
    const FourCC key = fourcc("Txt2");
    // A pending tree holds objects added since the block was last written. Parsing the block's
    // bytes again would lose them, so that is done only when no such tree exists.
    auto tree = std::dynamic_pointer_cast<PendingEngineData>(blocks.pending(key));
    if (!tree) {
        const TaggedBlock* b = std::as_const(blocks).find(key);
        if (!b) throw InvalidOperationException("The document holds no text engine data ('Txt2') block.");
        tree = std::make_shared<PendingEngineData>(parse(b->data));
    }
    // Comes before the tree is handed over: if the addition is refused, a freshly parsed tree is
    // simply dropped and the blocks are not touched.
    const std::int32_t index = add_text_object(tree->data(), text, box);
    blocks.defer(key, std::move(tree));
    return index;
}

}  // namespace vemora::engine::psd::text
