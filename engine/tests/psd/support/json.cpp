/*
 * Parses JSON by recursive descent over a single cursor. Json::parse has the parser read one
 * value, which calls itself for the members of objects and arrays, and then requires that only
 * white space is left. Errors are thrown from one place with the cursor's offset, so a caller gets
 * either a whole tree or an exception.
 */
#include "json.hpp"

#include <cstdlib>
#include <stdexcept>

namespace vemora::engine::testing {

class JsonParser {
public:
    explicit JsonParser(std::string_view s) : s_(s) {}

    // Skips leading white space and leaves the cursor just past the value; callers skip what
    // follows. Nested containers recurse, so their depth costs call stack.
    Json value() {
        space();
        if (i_ >= s_.size()) fail("unexpected end");
        Json j;
        const char c = s_[i_];
        if (c == '{') {
            j.kind_ = Json::Kind::Object;
            ++i_;
            space();
            // The empty object is taken here because the loop demands a key on each turn. For the
            // same reason a comma before the closing brace fails.
            if (peek() == '}') return ++i_, j;
            for (;;) {
                space();
                std::string key = string();
                space();
                expect(':');
                // When a key repeats, the last value replaces the earlier one.
                j.object_[key] = value();
                space();
                if (peek() == ',') {
                    ++i_;
                    continue;
                }
                expect('}');
                return j;
            }
        }
        if (c == '[') {
            j.kind_ = Json::Kind::Array;
            ++i_;
            space();
            if (peek() == ']') return ++i_, j;
            for (;;) {
                j.array_.push_back(value());
                space();
                if (peek() == ',') {
                    ++i_;
                    continue;
                }
                expect(']');
                return j;
            }
        }
        if (c == '"') {
            j.kind_ = Json::Kind::String;
            j.string_ = string();
            return j;
        }
        if (s_.substr(i_, 4) == "true") return i_ += 4, j.kind_ = Json::Kind::Bool, j.bool_ = true, j;
        // Only the kind is set, as bool_ already starts out false; null likewise needs nothing but
        // the cursor moved.
        if (s_.substr(i_, 5) == "false") return i_ += 5, j.kind_ = Json::Kind::Bool, j;
        if (s_.substr(i_, 4) == "null") return i_ += 4, j;
        // strtod needs a terminated string, which a view does not promise. The cap of 64
        // characters keeps each number from copying the rest of the text.
        const std::string rest(s_.substr(i_, 64));
        char* end = nullptr;
        j.number_ = std::strtod(rest.c_str(), &end);
        // An unmoved end pointer means that nothing was converted, so unknown words and stray
        // punctuation end up here too.
        if (end == rest.c_str()) fail("bad value");
        i_ += static_cast<std::size_t>(end - rest.c_str());
        j.kind_ = Json::Kind::Number;
        return j;
    }

    void finish() {
        space();
        if (i_ != s_.size()) fail("trailing text");
    }

private:
    // Answers a null character at the end of the text, so callers can test for punctuation without
    // a bounds check.
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++i_;
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error("JSON: " + why + " at " + std::to_string(i_));
    }
    unsigned hex4() {
        if (i_ + 4 > s_.size()) fail("short escape");
        unsigned v = static_cast<unsigned>(std::stoul(std::string(s_.substr(i_, 4)), nullptr, 16));
        i_ += 4;
        return v;
    }
    // Appends a code point as one to four bytes. U+00E9 takes the second branch: its top bits give
    // 0xC3 and its low six bits 0xA9.
    static void utf8(std::string& out, unsigned c) {
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        else
            out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)),
                out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
    std::string string() {
        expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail("short escape");
            c = s_[i_++];
            switch (c) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    unsigned u = hex4();
                    // Code points above U+FFFF are written as two escapes. D83D and DE00 give
                    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    if (u >= 0xD800 && u < 0xDC00 && s_.substr(i_, 2) == "\\u") {
                        i_ += 2;
                        u = 0x10000 + ((u - 0xD800) << 10) + (hex4() - 0xDC00);
                    }
                    utf8(out, u);
                    break;
                }
                // The escaped quote, backslash and slash stand for themselves.
                default:
                    out += c;
            }
        }
        // The loop also stops at the end of the text; this is what makes an unterminated string
        // fail.
        expect('"');
        return out;
    }

    // A view, so the text must outlive the parser. The tree holds its own copies and does not
    // depend on it.
    std::string_view s_;
    std::size_t i_ = 0;
};

Json Json::parse(std::string_view text) {
    JsonParser p(text);
    Json j = p.value();
    p.finish();
    return j;
}

const Json& Json::operator[](const std::string& key) const {
    // One shared null is returned by reference for missing keys, so lookups can be chained:
    // j["a"]["b"] is null when "a" is missing or is no object.
    static const Json null;
    auto it = object_.find(key);
    return it == object_.end() ? null : it->second;
}

}  // namespace vemora::engine::testing
