// The items a kind of descriptor record keeps, as a table: each row names
// the item, its key, how it is stored, the unit a new number is written
// with, and what an absent item means. A view reads a descriptor through
// its kind's table and the writers keep an item's stored type, so every
// reader of a record (the compositor, the object model) reads one default
// for one item. The tables themselves live with their records: effects
// (effect_schema.hpp), fills, gradients and patterns (fill_schema.hpp),
// stroke styles, smart filters and adjustments.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/descriptor_ref.hpp"
#include "vemora/engine/psd/types.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vemora::engine::psd::schema {

// How an item is stored.
enum class Type : std::uint8_t {
    Boolean,
    Number,   // doub, UntF, long or comp; a new one as `unit` says
    Integer,  // a number written as a long
    Enumeration,
    Color,    // a colour descriptor
    Contour,  // a curve descriptor
    Object,   // another descriptor
    Text,
    List,
    Raw,  // bytes of their own (tdta)
};

// One row without its item: the key, the type, the unit a new number is
// written with (null: a plain double), and what an absent item reads as: a
// number or switch (`number`), or an enumeration's type and value.
struct Field {
    const char* key;
    Type type;
    const char* unit;
    double number;
    const char* enum_type;
    const char* enum_value;
};

// One row of a kind's table; an enumeration's row may list the values
// it takes, in the order the object model numbers them.
template <class Item>
struct Spec {
    Item item;
    const char* key;
    Type type;
    const char* unit;
    double number;
    const char* enum_type = nullptr;
    const char* enum_value = nullptr;
    std::span<const char* const> values = {};

    constexpr Field field() const { return {key, type, unit, number, enum_type, enum_value}; }
};

// An item key as it is stored: four characters are a code, longer keys
// strings.
descriptor::Identifier key_of(std::string_view key);

// Readers by a row. An item of another type than the row's reads as
// absent, as the compositor draws it.
double number(const descriptor::Descriptor& d, const Field& f);
bool flag(const descriptor::Descriptor& d, const Field& f);
std::string enumeration(const descriptor::Descriptor& d, const Field& f);
// The blend mode of a 'BlnM' item; a mode no descriptor names reads as
// the row's.
BlendMode mode(const descriptor::Descriptor& d, const Field& f);
// An object item, null when absent.
const descriptor::Descriptor* object(const descriptor::Descriptor& d, const Field& f);
// A text item without its terminating NUL; nullopt when absent,
// FormatException for an item that is no text.
std::optional<std::u16string> text(const descriptor::Descriptor& d, const Field& f);
// A list item, null when absent or no list.
const descriptor::Value* list(const descriptor::Descriptor& d, const Field& f);

// Writers by a row: a number keeps the stored item's type and unit (an
// integer item stays an integer), and a new one takes the row's type and
// unit; an enumeration takes the row's type; a blend mode that descriptors
// do not name is refused (ArgumentException).
void set_number(descriptor::Descriptor& d, const Field& f, double v);
void set_flag(descriptor::Descriptor& d, const Field& f, bool v);
void set_enumeration(descriptor::Descriptor& d, const Field& f, std::string_view value);
void set_mode(descriptor::Descriptor& d, const Field& f, BlendMode mode);
void set_object(descriptor::Descriptor& d, const Field& f, descriptor::Descriptor value);
void set_text(descriptor::Descriptor& d, const Field& f, std::u16string_view value);
void set_list(descriptor::Descriptor& d, const Field& f, std::vector<descriptor::Value> items);

// A number rounded to the nearest whole one, within 32 bits (0 for one
// that is no finite number).
std::int32_t whole(double v);
// Percent items as the 0..255 of layers, and back.
std::uint8_t opacity_byte(double percent);
double opacity_percent(std::uint8_t v);
// The index of `value` in `values`; nullopt for another value.
std::optional<std::size_t> index_of(std::span<const char* const> values, std::string_view value);
// The index of an enumeration's value in `values`; FormatException naming
// the record (`what`) for a value not among them.
std::size_t choice(const descriptor::Descriptor& d, const Field& f, std::span<const char* const> values,
                   std::string_view what);

// Tables of rows one after another, as one table (kinds that share their
// first items).
template <class Item, std::size_t... N>
constexpr auto joined(const Spec<Item> (&... parts)[N]) {
    std::array<Spec<Item>, (N + ...)> out{};
    std::size_t at = 0;
    ((std::copy(std::begin(parts), std::end(parts), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
    return out;
}

template <class Item>
const Spec<Item>* find(std::span<const Spec<Item>> table, Item item) {
    for (const Spec<Item>& s : table)
        if (s.item == item) return &s;
    return nullptr;
}

// A typed reading of one descriptor by its kind's table: each item as
// stored, or what the table says an absent one means. Asking for an item
// the kind has not is a logic error.
template <class Item>
class View {
public:
    // `what` names the kind in messages ("drop shadow", "gradient").
    View(const descriptor::Descriptor& d, std::span<const Spec<Item>> table, const char* what)
        : d_(&d), table_(table), what_(what) {}

    const descriptor::Descriptor& descriptor() const { return *d_; }
    std::span<const Spec<Item>> rows() const { return table_; }
    const char* what() const { return what_; }

    // The row of an item; null when the kind keeps no such item.
    const Spec<Item>* spec(Item item) const { return schema::find(table_, item); }
    const Spec<Item>& row(Item item) const {
        if (const Spec<Item>* s = spec(item)) return *s;
        throw std::logic_error(std::string("A ") + what_ + " keeps no such item.");
    }

    double number(Item item) const { return schema::number(*d_, row(item).field()); }
    std::int32_t whole(Item item) const { return schema::whole(number(item)); }
    bool flag(Item item) const { return schema::flag(*d_, row(item).field()); }
    std::string enumeration(Item item) const { return schema::enumeration(*d_, row(item).field()); }
    BlendMode mode(Item item) const { return schema::mode(*d_, row(item).field()); }
    const descriptor::Descriptor* object(Item item) const { return schema::object(*d_, row(item).field()); }
    std::optional<std::u16string> text(Item item) const { return schema::text(*d_, row(item).field()); }
    const descriptor::Value* list(Item item) const { return schema::list(*d_, row(item).field()); }
    std::size_t choice(Item item, std::span<const char* const> values) const {
        return schema::choice(*d_, row(item).field(), values, what_);
    }
    // The index of an enumeration's value in the values its row lists; a
    // value the row does not list reads as an absent one.
    std::size_t index(Item item) const {
        const Spec<Item>& s = row(item);
        if (const std::optional<std::size_t> i = index_of(s.values, enumeration(item))) return *i;
        return index_of(s.values, s.enum_value ? s.enum_value : "").value_or(0);
    }
    // Whether the item is stored at all.
    bool has(Item item) const { return d_->find(row(item).key) != nullptr; }

private:
    const descriptor::Descriptor* d_;
    std::span<const Spec<Item>> table_;
    const char* what_;
};

// Writers of one descriptor by its kind's table.
template <class Item>
class Writer {
public:
    Writer(descriptor::Descriptor& d, std::span<const Spec<Item>> table, const char* what)
        : d_(&d), view_(d, table, what) {}

    // The descriptor read as it stands, edits so far included.
    const View<Item>& view() const { return view_; }

    void set_number(Item item, double v) { schema::set_number(*d_, view_.row(item).field(), v); }
    void set_flag(Item item, bool v) { schema::set_flag(*d_, view_.row(item).field(), v); }
    void set_enumeration(Item item, std::string_view v) { schema::set_enumeration(*d_, view_.row(item).field(), v); }
    void set_mode(Item item, BlendMode v) { schema::set_mode(*d_, view_.row(item).field(), v); }
    void set_object(Item item, descriptor::Descriptor v) {
        schema::set_object(*d_, view_.row(item).field(), std::move(v));
    }
    void set_text(Item item, std::u16string_view v) { schema::set_text(*d_, view_.row(item).field(), v); }
    void set_list(Item item, std::vector<descriptor::Value> v) {
        schema::set_list(*d_, view_.row(item).field(), std::move(v));
    }
    // The object item, made (of `class_id`) when absent.
    descriptor::Descriptor& object(Item item, const char* class_id);

private:
    descriptor::Descriptor* d_;
    View<Item> view_;
};

// A record read and edited where it lives (a live reference to its
// descriptor), item by item through its kind's table: each read sees the
// descriptor as it stands, each write goes back at once.
template <class Item>
class RefView {
public:
    RefView(Ref ref, std::span<const Spec<Item>> table, const char* what)
        : ref_(std::move(ref)), table_(table), what_(what) {}

    const Ref& ref() const { return ref_; }
    std::span<const Spec<Item>> rows() const { return table_; }

    template <class F>
    auto read(F&& f) const {
        const descriptor::Descriptor d = ref_->read();
        return f(View<Item>(d, table_, what_));
    }
    template <class F>
    void edit(F&& f) {
        ref_->edit([&](descriptor::Descriptor& d) { f(Writer<Item>(d, table_, what_)); });
    }

    double number(Item item) const {
        return read([&](const View<Item>& v) { return v.number(item); });
    }
    std::int32_t whole(Item item) const { return schema::whole(number(item)); }
    bool flag(Item item) const {
        return read([&](const View<Item>& v) { return v.flag(item); });
    }
    std::string enumeration(Item item) const {
        return read([&](const View<Item>& v) { return v.enumeration(item); });
    }
    BlendMode mode(Item item) const {
        return read([&](const View<Item>& v) { return v.mode(item); });
    }
    // A percent item as the 0..255 of layers.
    std::uint8_t opacity(Item item) const { return opacity_byte(number(item)); }
    // The index of an enumeration's value in `values` (the table's value
    // where absent); FormatException for a value not among them.
    std::size_t choice(Item item, std::span<const char* const> values) const {
        return read([&](const View<Item>& v) { return v.choice(item, values); });
    }
    std::optional<descriptor::Descriptor> object(Item item) const {
        return read([&](const View<Item>& v) -> std::optional<descriptor::Descriptor> {
            if (const descriptor::Descriptor* o = v.object(item)) return *o;
            return std::nullopt;
        });
    }
    std::optional<std::u16string> text(Item item) const {
        return read([&](const View<Item>& v) { return v.text(item); });
    }
    std::size_t index(Item item) const {
        return read([&](const View<Item>& v) { return v.index(item); });
    }
    bool has(Item item) const {
        return read([&](const View<Item>& v) { return v.has(item); });
    }

    void set_number(Item item, double v) {
        edit([&](Writer<Item> w) { w.set_number(item, v); });
    }
    void set_flag(Item item, bool v) {
        edit([&](Writer<Item> w) { w.set_flag(item, v); });
    }
    void set_enumeration(Item item, std::string_view v) {
        edit([&](Writer<Item> w) { w.set_enumeration(item, v); });
    }
    // The value at `index` of `values` (as choice() numbers them).
    void set_choice(Item item, std::span<const char* const> values, std::size_t index) {
        set_enumeration(item, values[index]);
    }
    void set_mode(Item item, BlendMode v) {
        edit([&](Writer<Item> w) { w.set_mode(item, v); });
    }
    void set_opacity(Item item, std::uint8_t v) { set_number(item, opacity_percent(v)); }
    void set_object(Item item, descriptor::Descriptor v) {
        edit([&](Writer<Item> w) { w.set_object(item, std::move(v)); });
    }
    void set_text(Item item, std::u16string_view v) {
        edit([&](Writer<Item> w) { w.set_text(item, v); });
    }

private:
    Ref ref_;
    std::span<const Spec<Item>> table_;
    const char* what_;
};

// The object item of the row, made (of `class_id`) when absent.
descriptor::Descriptor& object_item(descriptor::Descriptor& d, const Field& f, const char* class_id);

template <class Item>
descriptor::Descriptor& Writer<Item>::object(Item item, const char* class_id) {
    return object_item(*d_, view_.row(item).field(), class_id);
}

// The views of a schema of several kinds of record, each with its own
// table (`table_of`, named in messages by `name_of`): one record read by
// its kind's table, and the record an object item holds read by the table
// of the kind it is.
template <class Item, class Kind, std::span<const Spec<Item>> (*table_of)(Kind), const char* (*name_of)(Kind)>
class KindView : public View<Item> {
public:
    KindView(const descriptor::Descriptor& d, Kind kind) : View<Item>(d, table_of(kind), name_of(kind)), kind_(kind) {}
    Kind kind() const { return kind_; }

    // An absent object reads as an empty record of its kind (every item
    // as the table says).
    KindView part(Item item, Kind kind) const {
        static const descriptor::Descriptor empty;
        const descriptor::Descriptor* o = this->object(item);
        return KindView(o ? *o : empty, kind);
    }

private:
    Kind kind_;
};

// The same, read and edited where the record lives; the record of an
// object item is made (of the class its row names) on its first edit.
template <class Item, class Kind, std::span<const Spec<Item>> (*table_of)(Kind), const char* (*name_of)(Kind)>
class KindRef : public RefView<Item> {
public:
    KindRef(Ref ref, Kind kind) : RefView<Item>(std::move(ref), table_of(kind), name_of(kind)), kind_(kind) {}
    Kind kind() const { return kind_; }

    KindRef part(Item item, Kind kind) const {
        const Spec<Item>& s = *find(this->rows(), item);
        return KindRef(item_ref(this->ref(), s.key, s.enum_type ? s.enum_type : "null"), kind);
    }

private:
    Kind kind_;
};

}  // namespace vemora::engine::psd::schema
