/*
 * Reads big-endian descriptor bytes into a tree of Descriptor, Item and Value objects, offers
 * lookup and editing on that tree, and writes it back. Reader and Writer mirror each other case by
 * case, so a change to the layout of one value type has to be made in both. A value of an unknown
 * type has no length, so Reader keeps all remaining bytes in it and stops; takes_rest,
 * declared_count and the placement of new items in Descriptor::set exist to carry such a tail
 * through to the output. The public parse and write functions each wrap a fresh Reader or Writer.
 */
#include "vemora/engine/psd/descriptor.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vemora::engine::psd::descriptor {

namespace {

// Bounds the recursion of Reader, since nested objects and lists in the data would otherwise
// decide how much stack is used. The outermost descriptor has depth 0, depth 64 is still accepted
// and 65 throws.
constexpr int kMaxDepth = 64;

// A forward-only cursor over bytes it does not own. Every read calls need before touching the data
// or moving at_, so at_ never passes the end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}

    std::size_t at() const { return at_; }
    // True once an item of an unknown type took the rest of the data.
    bool stopped() const { return stopped_; }

    // Subtracting first keeps the test free of overflow for a large n; at_ + n could wrap. The
    // difference itself cannot go below zero because at_ stays within the span.
    void need(std::size_t n) const {
        if (b_.size() - at_ < n) throw FormatException("Descriptor data ends early.");
    }
    std::uint8_t u8() {
        need(1);
        return b_[at_++];
    }
    std::uint32_t u32() {
        need(4);
        const std::uint32_t v = (std::uint32_t(b_[at_]) << 24) | (std::uint32_t(b_[at_ + 1]) << 16) |
                                (std::uint32_t(b_[at_ + 2]) << 8) | b_[at_ + 3];
        at_ += 4;
        return v;
    }
    std::uint64_t u64() {
        // The high half is read in a statement of its own, because the operands of | have no fixed
        // evaluation order.
        const std::uint64_t hi = u32();
        return (hi << 32) | u32();
    }
    double f64() { return std::bit_cast<double>(u64()); }
    FourCC code() { return u32(); }
    std::vector<std::uint8_t> bytes(std::size_t n) {
        need(n);
        std::vector<std::uint8_t> v(b_.begin() + static_cast<std::ptrdiff_t>(at_),
                                    b_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return v;
    }
    // A length of 0 means that a four-character code follows; any other length counts the
    // characters of a string. So 0 then "Nrml" and 4 then "Nrml" give the same text, and four_cc
    // records which form was stored so that Writer::id can repeat it.
    Identifier id() {
        const std::uint32_t n = u32();
        Identifier r;
        r.four_cc = n == 0;
        const std::size_t len = n == 0 ? 4 : n;
        need(len);
        r.text.assign(reinterpret_cast<const char*>(&b_[at_]), len);
        at_ += len;
        return r;
    }
    std::u16string ustr() {
        // The count is in UTF-16 units, not bytes, and a terminating null stored in the data stays
        // part of the string; Value::plain_text drops it.
        const std::uint32_t n = u32();
        need(std::size_t(n) * 2);
        std::u16string s(n, u'\0');
        for (std::uint32_t i = 0; i < n; ++i, at_ += 2) s[i] = static_cast<char16_t>((b_[at_] << 8) | b_[at_ + 1]);
        return s;
    }

    Descriptor descriptor(int depth) {
        if (depth > kMaxDepth) throw FormatException("Descriptor nesting is too deep.");
        Descriptor d;
        d.name = ustr();
        d.class_id = id();
        // The count comes from the data and is not used to reserve memory. Each item consumes
        // bytes, so a count that is too large ends in the exception from need.
        const std::uint32_t count = u32();
        for (std::uint32_t i = 0; i < count; ++i) {
            Item item;
            item.key = id();
            item.value = value(code(), depth);
            d.items.push_back(std::move(item));
            if (stopped_) {
                // With 5 items declared and an unknown type in the third, items holds 3 and
                // declared_count becomes 5, because the other two lie unread in the third item's
                // raw bytes. When the unknown item is the last one declared, both counts agree and
                // nothing is recorded.
                if (i + 1 < count) d.declared_count = count;
                break;
            }
        }
        return d;
    }

    // The type code has already been read by the caller and is not part of the bytes consumed
    // here. depth is that of the enclosing descriptor or list, so each nested one is read at depth
    // + 1.
    Value value(FourCC t, int depth) {
        Value v;
        v.type = t;
        switch (t) {
            case type::object:
            case type::global_object:
                v.object = std::make_shared<Descriptor>(descriptor(depth + 1));
                break;
            case type::object_array:
                v.version = u32();
                v.object = std::make_shared<Descriptor>(descriptor(depth + 1));
                break;
            case type::list: {
                // Lists can nest without passing through descriptor(), so they need their own
                // depth test.
                if (depth + 1 > kMaxDepth) throw FormatException("Descriptor nesting is too deep.");
                const std::uint32_t n = u32();
                for (std::uint32_t i = 0; i < n; ++i) {
                    const FourCC item_type = code();
                    v.list.push_back(value(item_type, depth + 1));
                    // stopped_ is shared by the whole Reader: once set deep in the tree, every
                    // enclosing list and descriptor leaves its loop after adding the element in
                    // hand.
                    if (stopped_) {
                        if (i + 1 < n) v.declared_count = n;
                        break;
                    }
                }
                break;
            }
            case type::reference: {
                const std::uint32_t n = u32();
                for (std::uint32_t i = 0; i < n; ++i) v.reference.push_back(reference(code()));
                break;
            }
            case type::double_:
                v.number = f64();
                break;
            case type::unit_float:
                v.unit = code();
                v.number = f64();
                break;
            case type::unit_floats: {
                v.unit = code();
                const std::uint32_t n = u32();
                // Checks the whole array up front, so a false count throws before numbers starts
                // to grow.
                need(std::size_t(n) * 8);
                for (std::uint32_t i = 0; i < n; ++i) v.numbers.push_back(f64());
                break;
            }
            case type::text:
                v.text = ustr();
                break;
            case type::enumerated:
                v.id = id();
                v.id2 = id();
                break;
            case type::integer:
                // The cast to a signed 32-bit type comes first so that the sign carries over:
                // 0xFFFFFFFF is read as -1, not 4294967295.
                v.integer = static_cast<std::int32_t>(u32());
                break;
            case type::large_integer:
                v.integer = static_cast<std::int64_t>(u64());
                break;
            case type::boolean:
                v.boolean = u8() != 0;
                v.integer = b_[at_ - 1];  // the byte as stored, for values other than 0 and 1
                break;
            case type::class_:
            case type::global_class:
                v.text = ustr();
                v.id = id();
                break;
            case type::alias:
            case type::raw_data:
            case type::path:
                v.raw = bytes(u32());
                break;
            default:
                // No length to skip it by: what follows is kept as it is.
                v.raw = bytes(b_.size() - at_);
                stopped_ = true;
                break;
        }
        return v;
    }

    // The comma operators fix the order in which the fields are read. Unlike an unknown value
    // type, an unknown form throws instead of being kept as raw bytes.
    ReferenceItem reference(FourCC form) {
        ReferenceItem r;
        r.form = form;
        switch (form) {
            case fourcc("prop"):
                r.name = ustr(), r.class_id = id(), r.key = id();
                break;
            case fourcc("Clss"):
                r.name = ustr(), r.class_id = id();
                break;
            case fourcc("Enmr"):
                r.name = ustr(), r.class_id = id(), r.key = id(), r.value = id();
                break;
            case fourcc("rele"):
                r.name = ustr(), r.class_id = id(), r.offset = u32();
                break;
            case fourcc("Idnt"):
            case fourcc("indx"):
                r.offset = u32();
                break;
            case fourcc("name"):
                r.name = ustr(), r.class_id = id(), r.text = ustr();
                break;
            default:
                throw FormatException("Descriptor reference form '" + fourcc_string(form) + "' is not known.");
        }
        return r;
    }

private:
    std::span<const std::uint8_t> b_;
    std::size_t at_ = 0;
    bool stopped_ = false;
};

// A value of a type the format gives no length for, or one whose last
// element or item is: it holds the rest of the bytes it was read from.
bool takes_rest(const Value& v) {
    // Follows only the last element at each level, since reading stops there and nothing can come
    // after it. A null object, an empty object and an empty list hold no tail. The default case
    // must stay in step with the default case of Reader::value: a type newly given a layout there
    // needs a false case here.
    switch (v.type) {
        case type::object:
        case type::global_object:
        case type::object_array:
            return v.object && !v.object->items.empty() && takes_rest(v.object->items.back().value);
        case type::list:
            return !v.list.empty() && takes_rest(v.list.back());
        case type::reference:
        case type::double_:
        case type::unit_float:
        case type::unit_floats:
        case type::text:
        case type::enumerated:
        case type::integer:
        case type::large_integer:
        case type::boolean:
        case type::class_:
        case type::global_class:
        case type::alias:
        case type::raw_data:
        case type::path:
            return false;
        default:
            return true;
    }
}

// The byte a bool item writes: as read, unless the flag changed since.
std::uint8_t boolean_byte(const Value& v) {
    // A stored byte 2 gives boolean true and integer 2, which agree, so 2 is written. After
    // boolean is set to false they disagree, and the flag wins with 0.
    return v.boolean == (v.integer != 0) ? static_cast<std::uint8_t>(v.integer) : std::uint8_t(v.boolean);
}

// Appends to a vector owned by the caller and never clears it, so output can be built up over
// several calls.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u32(std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out_.push_back(static_cast<std::uint8_t>(v >> s));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void id(const Identifier& i) {
        // The size test matters when the text was changed after reading: a code that no longer has
        // four characters is written with its length instead, as a reader would take exactly four
        // characters after a 0.
        if (i.four_cc && i.text.size() == 4) {
            u32(0);
        } else {
            u32(static_cast<std::uint32_t>(i.text.size()));
        }
        out_.insert(out_.end(), i.text.begin(), i.text.end());
    }
    void ustr(const std::u16string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        for (char16_t c : s) u8(static_cast<std::uint8_t>(c >> 8)), u8(static_cast<std::uint8_t>(c));
    }
    void raw(const std::vector<std::uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }

    // The count of items or elements: the one the bytes declared while the
    // last still holds the rest of them; once an edit has replaced or
    // removed that one, what is there.
    static std::uint32_t count(const std::optional<std::uint32_t>& declared, std::size_t there, bool rest) {
        // The declared count is used only while the tail is still in place. If 5 were declared, 3
        // were read and the third is then replaced by an ordinary value, 3 is written, because the
        // unread two went with the tail.
        return declared && rest ? *declared : static_cast<std::uint32_t>(there);
    }

    void descriptor(const Descriptor& d) {
        ustr(d.name);
        id(d.class_id);
        u32(count(d.declared_count, d.items.size(), !d.items.empty() && takes_rest(d.items.back().value)));
        for (const Item& item : d.items) {
            id(item.key);
            u32(item.value.type);
            value(item.value);
        }
    }

    void value(const Value& v) {
        switch (v.type) {
            case type::object:
            case type::global_object:
                // A null object is written as a default-constructed Descriptor rather than
                // dereferenced.
                descriptor(v.object ? *v.object : Descriptor{});
                break;
            case type::object_array:
                u32(v.version);
                descriptor(v.object ? *v.object : Descriptor{});
                break;
            case type::list:
                u32(count(v.declared_count, v.list.size(), !v.list.empty() && takes_rest(v.list.back())));
                for (const Value& item : v.list) {
                    u32(item.type);
                    value(item);
                }
                break;
            case type::reference:
                u32(static_cast<std::uint32_t>(v.reference.size()));
                for (const ReferenceItem& r : v.reference) reference(r);
                break;
            case type::double_:
                f64(v.number);
                break;
            case type::unit_float:
                u32(v.unit);
                f64(v.number);
                break;
            case type::unit_floats:
                u32(v.unit);
                u32(static_cast<std::uint32_t>(v.numbers.size()));
                for (double n : v.numbers) f64(n);
                break;
            case type::text:
                ustr(v.text);
                break;
            case type::enumerated:
                id(v.id);
                id(v.id2);
                break;
            case type::integer:
                u32(static_cast<std::uint32_t>(v.integer));
                break;
            case type::large_integer:
                u64(static_cast<std::uint64_t>(v.integer));
                break;
            case type::boolean:
                u8(boolean_byte(v));
                break;
            case type::class_:
            case type::global_class:
                ustr(v.text);
                id(v.id);
                break;
            case type::alias:
            case type::raw_data:
            case type::path:
                u32(static_cast<std::uint32_t>(v.raw.size()));
                raw(v.raw);
                break;
            default:
                // No length is written, as none was read; the raw bytes are complete only as the
                // last thing in the output.
                raw(v.raw);
                break;
        }
    }

    void reference(const ReferenceItem& r) {
        u32(r.form);
        switch (r.form) {
            case fourcc("prop"):
                ustr(r.name), id(r.class_id), id(r.key);
                break;
            case fourcc("Clss"):
                ustr(r.name), id(r.class_id);
                break;
            case fourcc("Enmr"):
                ustr(r.name), id(r.class_id), id(r.key), id(r.value);
                break;
            case fourcc("rele"):
                ustr(r.name), id(r.class_id), u32(r.offset);
                break;
            case fourcc("name"):
                ustr(r.name), id(r.class_id), ustr(r.text);
                break;
            default:  // Idnt, indx
                u32(r.offset);
                break;
        }
    }

private:
    std::vector<std::uint8_t>& out_;
};

}  // namespace

// object is a shared_ptr, so a memberwise copy would leave two values editing one nested
// Descriptor. Here the Descriptor is cloned, and the copies of its items and of list come back
// through this constructor, making the whole tree independent. A field added to Value has to be
// added here and to operator== as well, or copies lose it silently.
Value::Value(const Value& o)
    : type(o.type),
      number(o.number),
      integer(o.integer),
      boolean(o.boolean),
      unit(o.unit),
      numbers(o.numbers),
      text(o.text),
      id(o.id),
      id2(o.id2),
      version(o.version),
      object(o.object ? std::make_shared<Descriptor>(*o.object) : nullptr),
      list(o.list),
      reference(o.reference),
      raw(o.raw),
      declared_count(o.declared_count) {}

Value& Value::operator=(const Value& o) {
    if (this != &o) {
        // The full copy is made before *this changes, so assigning a value from inside its own
        // tree, such as one of its list elements, works. The next line has to pick the move
        // assignment; resolving to this operator again would recurse without end.
        Value copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// Numbers compare by their bits, so that a value equals what its bytes
// read back as (a NaN included).
bool same_number(double a, double b) {
    // The reverse side of comparing bits is that 0.0 and -0.0 count as different.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_numbers(const std::vector<double>& a, const std::vector<double>& b) {
    // The form of std::equal with both end iterators also returns false when the lengths differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_number);
}

bool operator==(const Value& a, const Value& b) {
    const bool objects_equal = (!a.object && !b.object) || (a.object && b.object && *a.object == *b.object);
    // Two booleans are equal when they would write the same byte, so stored bytes 1 and 2 differ
    // although both are true. Their other fields are ignored because none of them is written.
    if (a.type == type::boolean && b.type == type::boolean) return boolean_byte(a) == boolean_byte(b);
    return a.type == b.type && same_number(a.number, b.number) && a.integer == b.integer && a.boolean == b.boolean &&
           a.unit == b.unit && same_numbers(a.numbers, b.numbers) && a.text == b.text && a.id == b.id &&
           a.id2 == b.id2 && a.version == b.version && objects_equal && a.list == b.list &&
           a.reference == b.reference && a.raw == b.raw && a.declared_count == b.declared_count;
}

Value Value::of_integer(std::int32_t v) {
    Value r;
    r.type = type::integer;
    r.integer = v;
    return r;
}

Value Value::of_double(double v) {
    Value r;
    r.type = type::double_;
    r.number = v;
    return r;
}

Value Value::of_bool(bool v) {
    Value r;
    r.type = type::boolean;
    r.boolean = v;
    // Both fields are set so that boolean_byte finds them in agreement and writes 1 or 0.
    r.integer = v;
    return r;
}

Value Value::of_unit_float(FourCC unit, double v) {
    Value r;
    r.type = type::unit_float;
    r.unit = unit;
    r.number = v;
    return r;
}

// The enumeration's type goes in id and the chosen value in id2, the order in which they are
// stored.
Value Value::of_enum(Identifier t, Identifier v) {
    Value r;
    r.type = type::enumerated;
    r.id = std::move(t);
    r.id2 = std::move(v);
    return r;
}

Value Value::of_text(std::u16string_view utf16) {
    Value r;
    r.type = type::text;
    r.text = std::u16string(utf16);
    // The stored form ends in a null that counts towards the length, so "ab" is kept as 3 units.
    // plain_text is the counterpart that removes it.
    r.text.push_back(u'\0');
    return r;
}

Value Value::of_object(Descriptor d) {
    Value r;
    r.type = type::object;
    r.object = std::make_shared<Descriptor>(std::move(d));
    return r;
}

Value Value::of_list(std::vector<Value> items) {
    Value r;
    r.type = type::list;
    r.list = std::move(items);
    return r;
}

// The unit of a unit float is ignored, so callers that care must look at unit themselves. Large
// integers beyond 2^53 may be rounded by the conversion to double. Booleans and text give no
// number.
std::optional<double> Value::as_number() const {
    switch (type) {
        case type::integer:
        case type::large_integer:
            return static_cast<double>(integer);
        case type::double_:
        case type::unit_float:
            return number;
        default:
            return std::nullopt;
    }
}

std::u16string Value::plain_text() const {
    std::u16string s = text;
    // Removes at most one null, so further ones stay, and text stored without a null comes back
    // whole.
    if (!s.empty() && s.back() == u'\0') s.pop_back();
    return s;
}

// Compares the text only, so a key matches in either stored form, and the first of several equal
// keys wins. The pointer refers into items and must not be used after an item is added or removed.
Value* Descriptor::find(std::string_view key) {
    for (Item& i : items)
        if (i.key.text == key) return &i.value;
    return nullptr;
}

const Value* Descriptor::find(std::string_view key) const {
    // Casting away const is acceptable because the other overload only reads items and the result
    // is const again.
    return const_cast<Descriptor*>(this)->find(key);
}

// Returns null both when the key is absent and when its value holds no object; the value's type is
// not looked at. The Descriptor remains owned by the value.
Descriptor* Descriptor::object(std::string_view key) {
    Value* v = find(key);
    return v ? v->object.get() : nullptr;
}

const Descriptor* Descriptor::object(std::string_view key) const {
    return const_cast<Descriptor*>(this)->object(key);
}

bool Descriptor::boolean(std::string_view key, bool when_absent) const {
    const Value* v = find(key);
    // Only a true boolean item counts: an integer 1 under this key still gives when_absent.
    return v && v->type == type::boolean ? v->boolean : when_absent;
}

double Descriptor::number(std::string_view key, double when_absent) const {
    const Value* v = find(key);
    return v ? v->as_number().value_or(when_absent) : when_absent;
}

// Replaces the first item with this key, keeping its position and its stored key form, or else
// adds a new one. The returned reference is valid until items changes again.
Value& Descriptor::set(const Identifier& key, Value value) {
    for (Item& i : items)
        if (i.key.text == key.text) return i.value = std::move(value);
    if (!items.empty() && takes_rest(items.back().value)) {
        // Reading stopped at the last item, which holds the rest of the
        // bytes: a new item goes before it (after it, it would be read as
        // part of those bytes), and the count the bytes declare grows.
        if (declared_count && *declared_count < UINT32_MAX) ++*declared_count;
        return items.insert(items.end() - 1, Item{key, std::move(value)})->value;
    }
    items.push_back(Item{key, std::move(value)});
    return items.back().value;
}

bool Descriptor::remove(std::string_view key) {
    // Removes every item with this key, while find and set stop at the first. The result tells
    // whether there was one.
    const auto n = std::erase_if(items, [&](const Item& i) { return i.key.text == key; });
    return n > 0;
}

// used receives the number of bytes consumed, so the caller can go on behind the descriptor. It is
// left untouched when parsing throws, and it equals the full size when a value of unknown type
// took the rest.
Descriptor parse(std::span<const std::uint8_t> bytes, std::size_t* used) {
    Reader r(bytes);
    Descriptor d = r.descriptor(0);
    if (used) *used = r.at();
    return d;
}

Descriptor parse_versioned(std::span<const std::uint8_t> bytes, std::size_t* used) {
    Reader r(bytes);
    const std::uint32_t version = r.u32();
    // The version is checked before anything else is read, since the layout below is read only for
    // 16. The 4 bytes of the version are included in used.
    if (version != 16) throw FormatException("Descriptor version is " + std::to_string(version) + ", not 16.");
    Descriptor d = r.descriptor(0);
    if (used) *used = r.at();
    return d;
}

void write(const Descriptor& d, std::vector<std::uint8_t>& out) {
    Writer(out).descriptor(d);
}

std::vector<std::uint8_t> write(const Descriptor& d) {
    std::vector<std::uint8_t> out;
    write(d, out);
    return out;
}

Identifier parse_identifier(std::span<const std::uint8_t> bytes, std::size_t* used) {
    Reader r(bytes);
    Identifier id = r.id();
    if (used) *used = r.at();
    return id;
}

void write_identifier(const Identifier& id, std::vector<std::uint8_t>& out) {
    Writer(out).id(id);
}

// The type is passed in because it is not expected in bytes; write_value likewise leaves it out,
// so the caller has to store it separately. parse_item, by contrast, reads key, type and value
// together.
Value parse_value(FourCC t, std::span<const std::uint8_t> bytes, std::size_t* used) {
    Reader r(bytes);
    Value v = r.value(t, 0);
    if (used) *used = r.at();
    return v;
}

void write_value(const Value& v, std::vector<std::uint8_t>& out) {
    Writer(out).value(v);
}

Item parse_item(std::span<const std::uint8_t> bytes, std::size_t* used) {
    Reader r(bytes);
    Item item;
    item.key = r.id();
    item.value = r.value(r.code(), 0);
    if (used) *used = r.at();
    return item;
}

ReferenceItem parse_reference_item(std::span<const std::uint8_t> bytes, std::size_t* used) {
    Reader r(bytes);
    ReferenceItem item = r.reference(r.code());
    if (used) *used = r.at();
    return item;
}

// Writes the form code before the fields, matching parse_reference_item, which reads it first.
void write_reference_item(const ReferenceItem& item, std::vector<std::uint8_t>& out) {
    Writer(out).reference(item);
}

std::size_t identifier_length(const Identifier& id) {
    // Has to follow the same condition as Writer::id. The code "Nrml" takes 4 + 4 = 8 bytes and
    // the string "linearBurn" 4 + 10 = 14.
    return 4 + (id.four_cc && id.text.size() == 4 ? 4 : id.text.size());
}

// Measures by writing to a temporary buffer, so it cannot drift from Writer, at the cost of a full
// serialisation per call. The 4 bytes of the type code are not counted.
std::size_t value_length(const Value& v) {
    std::vector<std::uint8_t> out;
    write_value(v, out);
    return out.size();
}

// Unlike value_length, this includes the leading 4-byte code, because Writer::reference writes the
// form itself.
std::size_t reference_item_length(const ReferenceItem& item) {
    std::vector<std::uint8_t> out;
    write_reference_item(item, out);
    return out.size();
}

namespace {

struct BlendName {
    BlendMode mode;
    const char* name;
};

// Serves both directions of lookup, so each mode and each name may appear once only; a second
// entry would never be found. Short names are padded with spaces to four characters, and the
// padding is part of the name.
constexpr BlendName kBlendNames[] = {
    {BlendMode::PassThrough, "passThrough"},
    {BlendMode::Normal, "Nrml"},
    {BlendMode::Dissolve, "Dslv"},
    {BlendMode::Darken, "Drkn"},
    {BlendMode::Multiply, "Mltp"},
    {BlendMode::ColorBurn, "CBrn"},
    {BlendMode::LinearBurn, "linearBurn"},
    {BlendMode::DarkerColor, "darkerColor"},
    {BlendMode::Lighten, "Lghn"},
    {BlendMode::Screen, "Scrn"},
    {BlendMode::ColorDodge, "CDdg"},
    {BlendMode::LinearDodge, "linearDodge"},
    {BlendMode::LighterColor, "lighterColor"},
    {BlendMode::Overlay, "Ovrl"},
    {BlendMode::SoftLight, "SftL"},
    {BlendMode::HardLight, "HrdL"},
    {BlendMode::VividLight, "vividLight"},
    {BlendMode::LinearLight, "linearLight"},
    {BlendMode::PinLight, "pinLight"},
    {BlendMode::HardMix, "hardMix"},
    {BlendMode::Difference, "Dfrn"},
    {BlendMode::Exclusion, "Xclu"},
    {BlendMode::Subtract, "blendSubtraction"},
    {BlendMode::Divide, "blendDivide"},
    {BlendMode::Hue, "H   "},
    {BlendMode::Saturation, "Strt"},
    {BlendMode::Color, "Clr "},
    {BlendMode::Luminosity, "Lmns"},
};

}  // namespace

std::optional<BlendMode> blend_mode_of_name(std::string_view name) {
    // The match is exact, including case and trailing spaces: "H" does not find Hue, "H   " does.
    for (const BlendName& n : kBlendNames)
        if (name == n.name) return n.mode;
    return std::nullopt;
}

std::optional<Identifier> blend_mode_name_of(BlendMode mode) {
    for (const BlendName& n : kBlendNames)
        if (n.mode == mode) {
            const std::string_view s(n.name);
            // The length decides the kind of identifier, because codes and strings are stored
            // differently: "Nrml" has four characters, while "hardMix" has seven and goes through
            // Identifier::string.
            return s.size() == 4 ? Identifier(s) : Identifier::string(s);
        }
    return std::nullopt;
}

std::vector<std::uint8_t> write_versioned(const Descriptor& d) {
    std::vector<std::uint8_t> out;
    Writer w(out);
    // parse_versioned accepts no other number here, and the version has to come before the
    // descriptor.
    w.u32(16);
    w.descriptor(d);
    return out;
}

}  // namespace vemora::engine::psd::descriptor
