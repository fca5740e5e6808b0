/*
 * Parses big-endian descriptor data into a tree of keyed values and answers typed lookups on it.
 * One cursor runs forward through the bytes, and descriptor() and value() call each other for
 * nested objects. Items carry no overall length, so every kind must be consumed exactly, even when
 * its content is dropped, or the next key is read from the wrong place. Data that ends early or
 * has an unknown type throws FormatException, and no partial tree is returned.
 */
#include "descriptor.hpp"

#include "vemora/engine/error.hpp"

#include <cstring>

namespace vemora::engine::composite::detail {

namespace {

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}

    // Subtracting cannot wrap, because at_ never passes b_.size(): each read is checked here
    // before at_ moves. Writing it as at_ + n could overflow for a huge n.
    void need(std::size_t n) const {
        if (b_.size() - at_ < n) throw FormatException("Descriptor data ends early.");
    }
    std::uint8_t u8() {
        need(1);
        return b_[at_++];
    }
    std::uint32_t u32() {
        need(4);
        // Widened before shifting: a byte of 0x80 or more shifted by 24 as int would reach the
        // sign bit. Bytes 00 00 01 02 give 258.
        const std::uint32_t v = (std::uint32_t(b_[at_]) << 24) | (std::uint32_t(b_[at_ + 1]) << 16) |
                                (std::uint32_t(b_[at_ + 2]) << 8) | b_[at_ + 3];
        at_ += 4;
        return v;
    }
    double f64() {
        // The high half comes first in the data, so the order of these two reads matters. Bytes 3F
        // F0 and six zeros give 1.0.
        const std::uint64_t hi = u32(), lo = u32();
        const std::uint64_t bits = (hi << 32) | lo;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    void skip(std::size_t n) {
        need(n);
        at_ += n;
    }
    std::string fourcc() {
        need(4);
        std::string s(reinterpret_cast<const char*>(&b_[at_]), 4);
        at_ += 4;
        return s;
    }
    // Key or class id: a length, then that many bytes, or a four-character code.
    std::string id() {
        const std::uint32_t n = u32();
        // Length 0 marks a four-character code, so this form takes 8 bytes in all; a length of 5
        // takes 9.
        if (n == 0) return fourcc();
        need(n);
        std::string s(reinterpret_cast<const char*>(&b_[at_]), n);
        at_ += n;
        return s;
    }
    // Unicode string: u32 count of UTF-16 units; kept as UTF-8 of the BMP.
    std::string ustr() {
        const std::uint32_t n = u32();
        need(std::size_t(n) * 2);
        std::string s;
        for (std::uint32_t i = 0; i < n; ++i) {
            const unsigned c = (unsigned(b_[at_]) << 8) | b_[at_ + 1];
            at_ += 2;
            // Zero units, such as a terminator, are counted in n but left out of the result.
            if (c == 0) continue;
            if (c < 0x80) {
                s += static_cast<char>(c);
            } else if (c < 0x800) {
                // Two bytes: 0x00E9 becomes C3 A9.
                s += static_cast<char>(0xC0 | (c >> 6));
                s += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                // Three bytes: 0x20AC becomes E2 82 AC.
                s += static_cast<char>(0xE0 | (c >> 12));
                s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                s += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return s;
    }

    Descriptor descriptor(int depth) {
        // The outermost descriptor has depth 0, so an object at depth 33 is refused before it uses
        // more stack.
        if (depth > 32) throw FormatException("Descriptor nesting is too deep.");
        Descriptor d;
        (void)ustr();
        d.class_id = id();
        const std::uint32_t count = u32();
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string key = id();
            const std::string type = fourcc();
            // Items keep their order in the data, and a repeated key is stored again, not
            // replaced.
            d.items.emplace_back(std::move(key), value(type, depth));
        }
        return d;
    }

    DescriptorValue value(const std::string& type, int depth) {
        using T = DescriptorValue::Type;
        DescriptorValue v;
        if (type == "Objc" || type == "GlbO") {
            v.type = T::Object;
            v.object = std::make_shared<Descriptor>(descriptor(depth + 1));
        } else if (type == "VlLs") {
            v.type = T::List;
            const std::uint32_t n = u32();
            for (std::uint32_t i = 0; i < n; ++i) {
                need(4);  // each item has at least its type
                const std::string t = fourcc();
                v.list.push_back(value(t, depth + 1));
            }
        } else if (type == "doub") {
            v.type = T::Number;
            v.number = f64();
        } else if (type == "UntF") {
            v.type = T::Number;
            // The unit code goes to text beside the number. number() returns the value alone, so a
            // caller that cares about the unit must look at text.
            v.text = fourcc();
            v.number = f64();
        } else if (type == "UnFl") {
            // Only the unit code is kept; the values, 8 bytes each, are stepped over.
            v.text = fourcc();
            const std::uint32_t n = u32();
            need(std::size_t(n) * 8);
            skip(std::size_t(n) * 8);
        } else if (type == "TEXT") {
            v.type = T::Text;
            v.text = ustr();
        } else if (type == "enum") {
            v.type = T::Enum;
            (void)id();
            // The id before this one names the enumeration and is dropped; text holds the chosen
            // value's id.
            v.text = id();
        } else if (type == "long") {
            v.type = T::Integer;
            // The cast restores the sign: FF FF FF FF is -1, not 4294967295.
            v.number = static_cast<std::int32_t>(u32());
        } else if (type == "comp") {
            v.type = T::Integer;
            const std::uint64_t hi = u32(), lo = u32();
            v.number = static_cast<double>(static_cast<std::int64_t>((hi << 32) | lo));
        } else if (type == "bool") {
            v.type = T::Boolean;
            v.boolean = u8() != 0;
        } else if (type == "type" || type == "GlbC") {
            (void)ustr();
            (void)id();
        } else if (type == "alis" || type == "tdta") {
            skip(u32());
        } else if (type == "obj ") {
            const std::uint32_t n = u32();
            // References are walked only to find where they end; nothing of them reaches the
            // value.
            for (std::uint32_t i = 0; i < n; ++i) reference(fourcc());
        } else if (type == "ObAr") {
            (void)u32();
            v.type = T::Object;
            v.object = std::make_shared<Descriptor>(descriptor(depth + 1));
        } else if (type == "Pth ") {
            skip(u32());
        } else {
            // Without a known layout there is no telling where the item ends, so parsing cannot go
            // on past it.
            throw FormatException("Descriptor item type '" + type + "' is not known.");
        }
        return v;
    }

    // Moves past one reference whose form code has already been read. Each form has its own run of
    // fields, read left to right.
    void reference(const std::string& form) {
        if (form == "prop") {
            (void)ustr(), (void)id(), (void)id();
        } else if (form == "Clss") {
            (void)ustr(), (void)id();
        } else if (form == "Enmr") {
            (void)ustr(), (void)id(), (void)id(), (void)id();
        } else if (form == "rele") {
            (void)ustr(), (void)id(), (void)u32();
        } else if (form == "Idnt" || form == "indx") {
            (void)u32();
        } else if (form == "name") {
            (void)ustr(), (void)id(), (void)ustr();
        } else {
            throw FormatException("Descriptor reference form '" + form + "' is not known.");
        }
    }

    std::size_t at_ = 0;

private:
    std::span<const std::uint8_t> b_;
};

}  // namespace

// Linear search; with duplicate keys the first wins. The pointer leads into items, so it must not
// outlive the descriptor or a change to it.
const DescriptorValue* Descriptor::find(std::string_view key) const {
    for (const auto& [k, v] : items)
        if (k == key) return &v;
    return nullptr;
}

// Tests the pointer rather than the type, so anything that holds a nested descriptor is found.
const Descriptor* Descriptor::object(std::string_view key) const {
    const DescriptorValue* v = find(key);
    return v && v->object ? v->object.get() : nullptr;
}

// An entry of another type counts as absent: a number 1 under this key still gives when_absent.
bool Descriptor::boolean(std::string_view key, bool when_absent) const {
    const DescriptorValue* v = find(key);
    return v && v->type == DescriptorValue::Type::Boolean ? v->boolean : when_absent;
}

double Descriptor::number(std::string_view key, double when_absent) const {
    const DescriptorValue* v = find(key);
    return v && (v->type == DescriptorValue::Type::Number || v->type == DescriptorValue::Type::Integer) ? v->number
                                                                                                        : when_absent;
}

// Bytes left after the descriptor are ignored.
Descriptor parse_descriptor(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    return r.descriptor(0);
}

// Steps over the caller's own header of skip bytes, then expects a version word. With skip 4,
// bytes 4 to 7 must hold 16 and the descriptor starts at byte 8.
Descriptor parse_versioned_descriptor(std::span<const std::uint8_t> bytes, std::size_t skip) {
    if (bytes.size() < skip + 4) throw FormatException("Descriptor block is too short.");
    Reader r(bytes);
    r.skip(skip);
    if (r.u32() != 16) throw FormatException("Descriptor version is not 16.");
    return r.descriptor(0);
}

}  // namespace vemora::engine::composite::detail
