/*
 * Converts text between UTF-8, UTF-16 and PyStringArg records, whose units are 1, 2 or 4 bytes
 * wide. The decoding loops build one code point at a time and hand it to append_utf16() or
 * append_utf8(). Ill-formed UTF-8 or UTF-16 is replaced by U+FFFD and not refused, while a bad
 * record throws. string_arg_to_utf8() goes by way of UTF-16, so a lone surrogate survives in the
 * UTF-16 result of a record but becomes U+FFFD in the UTF-8 one.
 */
#include "vemora/interop/text.hpp"

#include "vemora/engine/error.hpp"

namespace vemora::interop {

namespace {

// A code point from 0x10000 up becomes a surrogate pair: U+1F600 leaves 0xF600 after the
// subtraction, giving 0xD83D and 0xDE00.
void append_utf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Ill-formed input becomes U+FFFD, as .NET's decoders do.
std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes the lead byte calls for; -1 marks a byte that cannot
        // start a sequence.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point for each sequence length. It rejects overlong forms such as C0
        // 80, which would decode to 0.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out += u'\uFFFD';
            // Only one byte is skipped, so good characters inside the rejected span are still
            // read: E2 41 42 gives U+FFFD, A and B.
            ++i;
            continue;
        }
        append_utf16(out, cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

std::u16string string_arg_to_utf16(const PyStringArg& arg) {
    // A negative length stands for null, while length 0 is an empty string and needs no data
    // pointer.
    if (arg.length < 0) throw engine::ArgumentNullException("Value cannot be null.");
    if (arg.length > 0 && !arg.data) throw engine::ArgumentException("The string record has no data.");
    std::u16string out;
    out.reserve(static_cast<std::size_t>(arg.length));
    switch (arg.kind) {
        case 1: {
            auto* p = static_cast<const std::uint8_t*>(arg.data);
            for (std::int32_t i = 0; i < arg.length; ++i) out += static_cast<char16_t>(p[i]);
            break;
        }
        case 2:
            out.assign(static_cast<const char16_t*>(arg.data), static_cast<std::size_t>(arg.length));
            break;
        case 4: {
            auto* p = static_cast<const char32_t*>(arg.data);
            for (std::int32_t i = 0; i < arg.length; ++i) append_utf16(out, p[i] <= 0x10FFFF ? p[i] : 0xFFFD);
            break;
        }
        default:
            // An empty record is accepted whatever its kind.
            if (arg.length == 0) break;
            throw engine::ArgumentException("The string record has an unknown width " + std::to_string(arg.kind) + ".");
    }
    return out;
}

std::string string_arg_to_utf8(const PyStringArg& arg) {
    return utf16_to_utf8(string_arg_to_utf16(arg));
}

}  // namespace vemora::interop
