// TySh and Txt2 as layer resources. The type-tool record is parsed from
// the block for every read and written back by every setter, so a record
// that is only read stays byte for byte as the file holds it.
#include "api/layerresources/text_resources.hpp"

#include "api/layerresources/layer_property_resources.hpp"
#include "api/layerresources/structures.hpp"
#include "api/layers/text.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/image/stream_container_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/txt_2_resource_model.hpp"
#include "api/image/stream_container.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_font_info_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_info_6_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_info_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_line_info_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_style_info_model.hpp"
#include "vemora/engine/stream_container.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/text_engine_data.hpp"
#include "vemora/engine/psd/type_tool.hpp"
#include "vemora/interop/text.hpp"

#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace d = engine::psd::descriptor;
namespace rb = resource_blocks;

namespace {

// The type-tool keys differ in the case of one letter: TySh is the current record and tySh the
// legacy one. They have separate parsers and resource classes, so the case has to be kept wherever
// a key is used.
constexpr epsd::FourCC kTySh = epsd::fourcc("TySh");
constexpr epsd::FourCC kTxt2 = epsd::fourcc("Txt2");
constexpr epsd::FourCC kLegacyTySh = epsd::fourcc("tySh");

// The initialiser runs for its side effect, when this translation unit's statics are set up: it
// ties each key to the factory that makes its resource class. The bool gives the call a place at
// namespace scope. A further kind defined here needs its own line in the list.
const bool kinds_registered = rb::register_kinds({
    {kTySh, &make_layer_resource<TypeToolInfo6Resource>},
    {kTxt2, &make_layer_resource<Txt2Resource>},
    {kLegacyTySh, &make_layer_resource<TypeToolInfoResource>},
});

// Parses afresh on each call and keeps no cached record. The result is a detached value, so
// changing it does nothing to the block until it is encoded and stored, which is the job of edit.
epsd::TypeToolBlock record_of(const LayerResourceModel& r) {
    return epsd::parse_type_tool(r.block().data);
}

// Every setter of the TySh resource that changes a field comes through here, or through the tree
// of record_tree. Even a setter given the value already held goes through the encoder, so after it
// the block holds the encoder's bytes and not those that were read.
template <class F>
void edit(LayerResourceModel& r, F&& f) {
    epsd::TypeToolBlock b = record_of(r);
    // f runs on the parsed copy, exactly once, before anything is stored. If it throws, the block
    // keeps its old bytes, so a callback may check its arguments itself, and since there is a
    // single call it may also move its captures out.
    f(b);
    rb::store(r, epsd::encode(b));
}

// The four values stand in the order left, top, right, bottom, which the side getters and setters
// rely on through the indexes 0 to 3. A record whose bounds cannot be read throws here, so reading
// or setting one side fails as well.
std::array<double, 4> bounds_of(const epsd::TypeToolBlock& b) {
    auto v = b.bounds();
    if (!v) throw engine::InvalidOperationException("The type-tool record's bounds are of no known form.");
    return *v;
}

int32_t bound(const LayerResourceModel& r, int i) {
    const double v = bounds_of(record_of(r))[static_cast<std::size_t>(i)];
    // The record holds doubles while the property is an integer. lround takes the nearest whole
    // number with halves away from zero: 10.5 reads as 11 and -10.5 as -11.
    return static_cast<int32_t>(std::lround(v));
}

void set_bound(LayerResourceModel& r, int i, int32_t v) {
    edit(r, [&](epsd::TypeToolBlock& b) {
        // All four sides are read first because set_bounds takes them together. The other three
        // are passed on as the unrounded doubles: with bounds 10.4, 20.6, 90, 40, setting the left
        // side to 12 passes 12, 20.6, 90, 40.
        auto all = bounds_of(b);
        all[static_cast<std::size_t>(i)] = v;
        b.set_bounds(all);
    });
}

String class_name_of(const d::Descriptor& desc) {
    // The stored name carries its terminator as a character of its own, so trailing zeros are cut
    // from a copy before conversion. "Ab" followed by one zero reads as "Ab", and a name made up
    // of zeros alone reads as the empty string.
    std::u16string name = desc.name;
    while (!name.empty() && name.back() == u'\0') name.pop_back();
    return utf16_to_utf8(name);
}

void set_class_name(d::Descriptor& desc, const String& v) {
    // This check runs inside the callback of edit, after the parse but before the store, so a null
    // name leaves the block unchanged.
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    desc.name = utf8_to_utf16(*v);
    // Puts back the terminator that class_name_of strips: "Ab" is stored as three UTF-16 units,
    // and an empty string as a single zero, which reads back as empty.
    desc.name.push_back(u'\0');
}

// The tree over one of the record's two descriptors (the text's or the
// warp's): the record is parsed from the block as it stands and written
// back whole, so the other descriptor and the fields around stay as read.
std::shared_ptr<DescriptorRoot> record_tree(LayerResourceModel& r, bool warp) {
    // The two callbacks below outlive this call, so they capture a shared pointer and not a
    // reference: the tree keeps its resource alive even when the caller has let go of it. The
    // resource must therefore already be owned by a shared pointer.
    auto self = std::static_pointer_cast<LayerResource>(r.shared_from_this());
    return DescriptorRoot::of_ref(engine::psd::codec_ref(
        [self, warp] {
            // The record is a local of this callback, so the chosen descriptor can be moved out of
            // it without a copy. Both branches move, which makes the conditional expression itself
            // movable.
            epsd::TypeToolBlock b = epsd::parse_type_tool(self->block().data);
            return warp ? std::move(b.warp) : std::move(b.text);
        },
        [self, warp](const d::Descriptor& desc) {
            // Parsed again at the moment of writing, not kept from the read. Between the two, a
            // setter may have changed the version, the bounds or the other descriptor, and writing
            // back an older record would undo that.
            epsd::TypeToolBlock b = epsd::parse_type_tool(self->block().data);
            (warp ? b.warp : b.text) = desc;
            rb::store(*self, epsd::encode(b));
        }));
}

std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> items_of_record(LayerResourceModel& r, bool warp) {
    // The structures are built over the live tree and not over a list of copies, so the tree's
    // write callback can carry a change made in them back into the block.
    return wrap_children(record_tree(r, warp), {});
}

void set_items_of_record(LayerResourceModel& r, bool warp,
                         const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The items are taken out of the wrappers before the record is parsed for editing. The list
    // may have come from this same resource, whose structures read through the block, and a
    // failure here leaves the block as it was.
    std::vector<d::Item> items = items_of(v);
    edit(r, [&](epsd::TypeToolBlock& b) {
        d::Descriptor& desc = warp ? b.warp : b.text;
        // Moving is possible because edit calls its callback once. The class name and class id of
        // the descriptor are kept; the list of items is replaced as a whole, not merged.
        desc.items = std::move(items);
        // A count declared for the old list says nothing about the new one, so it is cleared along
        // with the items it belonged to.
        desc.declared_count.reset();
    });
}

}  // namespace

// ------------------------------------------------------------ TySh

// A record of no text yet: the identity transform, empty text and warp
// descriptors of the given classes, and zero bounds.
std::shared_ptr<TypeToolInfo6Resource> TypeToolInfo6Resource::ctor_000_TypeToolInfo6Resource(
    const std::shared_ptr<ClassID>& class_id, const std::shared_ptr<ClassID>& warp_class_id) {
    epsd::TypeToolBlock b;
    // Each id is passed with the name of its own parameter, so that an error about the argument
    // can tell the text's class from the warp's.
    b.text.class_id = identifier_arg(class_id, "classId");
    b.warp.class_id = identifier_arg(warp_class_id, "warpClassId");
    return rb::made<TypeToolInfo6Resource>(rb::block_of(kTySh, epsd::encode(b)));
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> TypeToolInfo6Resource::get_Items() {
    return items_of_record(*this, false);
}
void TypeToolInfo6Resource::set_Items(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    set_items_of_record(*this, false, v);
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> TypeToolInfo6Resource::get_WarpItems() {
    return items_of_record(*this, true);
}
void TypeToolInfo6Resource::set_WarpItems(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    set_items_of_record(*this, true, v);
}
std::shared_ptr<ClassID> TypeToolInfo6Resource::get_ClassID() {
    return class_id_result(record_of(*this).text.class_id);
}
void TypeToolInfo6Resource::set_ClassID(const std::shared_ptr<ClassID>& v) {
    // The argument is converted before edit begins, so a refused one never reaches the record. The
    // callback then has nothing left to do but assign.
    const d::Identifier id = identifier_arg(v, "value");
    edit(*this, [&](epsd::TypeToolBlock& b) { b.text.class_id = id; });
}
std::shared_ptr<ClassID> TypeToolInfo6Resource::get_WarpClassID() {
    return class_id_result(record_of(*this).warp.class_id);
}
void TypeToolInfo6Resource::set_WarpClassID(const std::shared_ptr<ClassID>& v) {
    const d::Identifier id = identifier_arg(v, "value");
    edit(*this, [&](epsd::TypeToolBlock& b) { b.warp.class_id = id; });
}

void TypeToolInfo6Resource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container,
                                          int32_t psd_version) {
    // There is nothing to gather first: the setters of this class store the encoded record at
    // once, so the block already holds their changes when it is saved.
    LayerResource::call_000_Save(stream_container, psd_version);
}
String TypeToolInfo6Resource::get_WarpClassName() {
    return class_name_of(record_of(*this).warp);
}
void TypeToolInfo6Resource::set_WarpClassName(const String& v) {
    edit(*this, [&](epsd::TypeToolBlock& b) { set_class_name(b.warp, v); });
}
int16_t TypeToolInfo6Resource::get_WarpVersion() {
    // The record's field is unsigned and the property signed. The bits are kept both ways: 40000
    // reads as -25536, and setting -25536 stores 40000 again. The other version properties of this
    // resource follow the same rule.
    return static_cast<int16_t>(record_of(*this).warp_version);
}
void TypeToolInfo6Resource::set_WarpVersion(int16_t v) {
    edit(*this, [&](epsd::TypeToolBlock& b) { b.warp_version = static_cast<std::uint16_t>(v); });
}
int32_t TypeToolInfo6Resource::get_WarpDescriptorVersion() {
    // The 32-bit counterpart of the cast in get_WarpVersion: 0xFFFFFFFF reads as -1, and setting
    // -1 stores 0xFFFFFFFF.
    return static_cast<int32_t>(record_of(*this).warp_descriptor_version);
}
void TypeToolInfo6Resource::set_WarpDescriptorVersion(int32_t v) {
    edit(*this, [&](epsd::TypeToolBlock& b) { b.warp_descriptor_version = static_cast<std::uint32_t>(v); });
}
int16_t TypeToolInfo6Resource::get_Version() {
    return static_cast<int16_t>(record_of(*this).version);
}
void TypeToolInfo6Resource::set_Version(int16_t v) {
    edit(*this, [&](epsd::TypeToolBlock& b) { b.version = static_cast<std::uint16_t>(v); });
}
int32_t TypeToolInfo6Resource::get_Left() {
    // The index picks the side in the order of bounds_of, and each side's setter must use the same
    // index as its getter.
    return bound(*this, 0);
}
void TypeToolInfo6Resource::set_Left(int32_t v) {
    set_bound(*this, 0, v);
}
int32_t TypeToolInfo6Resource::get_Top() {
    return bound(*this, 1);
}
void TypeToolInfo6Resource::set_Top(int32_t v) {
    set_bound(*this, 1, v);
}
int32_t TypeToolInfo6Resource::get_Right() {
    return bound(*this, 2);
}
void TypeToolInfo6Resource::set_Right(int32_t v) {
    set_bound(*this, 2, v);
}
int32_t TypeToolInfo6Resource::get_Bottom() {
    return bound(*this, 3);
}
void TypeToolInfo6Resource::set_Bottom(int32_t v) {
    set_bound(*this, 3, v);
}
std::shared_ptr<Array<double>> TypeToolInfo6Resource::get_TransformMatrix() {
    const auto t = record_of(*this).transform;
    // The caller gets a copy of the values. Changing an element of the returned array does not
    // reach the record; the array has to be given back to set_TransformMatrix.
    return std::make_shared<Array<double>>(std::vector<double>(t.begin(), t.end()));
}
void TypeToolInfo6Resource::set_TransformMatrix(const std::shared_ptr<Array<double>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The count is checked before the copy because std::copy does no checking of its own: it would
    // write past the six places of the record's transform for a longer list, and leave old values
    // at the end for a shorter one.
    if (v->items.size() != 6)
        throw engine::ArgumentException("A transform matrix has six values, not " + std::to_string(v->items.size()) +
                                        ".");
    edit(*this, [&](epsd::TypeToolBlock& b) { std::copy(v->items.begin(), v->items.end(), b.transform.begin()); });
}
int16_t TypeToolInfo6Resource::get_TextVersion() {
    return static_cast<int16_t>(record_of(*this).text_version);
}
void TypeToolInfo6Resource::set_TextVersion(int16_t v) {
    edit(*this, [&](epsd::TypeToolBlock& b) { b.text_version = static_cast<std::uint16_t>(v); });
}
int32_t TypeToolInfo6Resource::get_DescriptorVersion() {
    return static_cast<int32_t>(record_of(*this).text_descriptor_version);
}
void TypeToolInfo6Resource::set_DescriptorVersion(int32_t v) {
    edit(*this, [&](epsd::TypeToolBlock& b) { b.text_descriptor_version = static_cast<std::uint32_t>(v); });
}
String TypeToolInfo6Resource::get_ClassName() {
    return class_name_of(record_of(*this).text);
}
void TypeToolInfo6Resource::set_ClassName(const String& v) {
    edit(*this, [&](epsd::TypeToolBlock& b) { set_class_name(b.text, v); });
}
int32_t TypeToolInfo6Resource::getsa_TypeToolKey() {
    return rb::key_code(kTySh);
}

// ------------------------------------------------------------ Txt2

// An empty engine data text, as a document without text holds none.
std::shared_ptr<Txt2Resource> Txt2Resource::ctor_000_Txt2Resource() {
    const std::string empty = "\n\n<<\n>>";
    // The bytes are taken from the string's own range, so the seven characters are stored without
    // a terminating zero.
    return rb::made<Txt2Resource>(rb::block_of(kTxt2, std::vector<std::uint8_t>(empty.begin(), empty.end())));
}
void Txt2Resource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
ByteArray Txt2Resource::get_Data() {
    return block().data;
}
// The bytes must be engine data: anything else is refused before it
// replaces the block.
void Txt2Resource::set_Data(const Bytes& v) {
    if (v.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The bytes are converted into a vector of their own and parsed for the sake of the error that
    // bad data raises; the parsed result is dropped.
    std::vector<std::uint8_t> data = rb::bytes_arg(v, "value");
    (void)epsd::text::parse(data);
    // What is stored is the data as given, not a form written again from the parse, so the
    // caller's spacing and layout are kept.
    rb::store(*this, std::move(data));
}
// The text of every text object the block holds, in order.
std::shared_ptr<Array<String>> Txt2Resource::call_000_GetTextData() {
    auto out = std::make_shared<Array<String>>();
    for (const std::u16string& t : epsd::text::text_objects(epsd::text::parse(block().data)))
        out->items.push_back(utf16_to_utf8(t));
    return out;
}
// A new text object of `text` in a frame of `bounds` (a point where they
// have no size); its index comes back, as a text layer's record names it.
int32_t Txt2Resource::call_000_AddTextRecord(const String& text, const RectangleF& bounds) {
    if (!text) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'text')");
    const engine::drawing::RectangleF& r = bounds.value;
    // The edges are widened to double before the sizes are added, so the sum is not rounded to
    // float: 16777216 plus 1 stays 16777216 in float but gives 16777217 here. The frame is passed
    // as two corners: x 10, y 20, width 100, height 50 becomes 10, 20, 110, 70.
    const double l = r.x(), t = r.y();
    // The block is written once for the records added one after another,
    // when it is next read.
    return epsd::text::add_text_object(edit_blocks(), api::fileformats::psd::layers::text::paragraph_text(text),
                                       {l, t, l + double(r.width()), t + double(r.height())});
}
int32_t Txt2Resource::getsa_TypeToolKey() {
    return rb::key_code(kTxt2);
}

// ------------------------------------------------------------ tySh

engine::psd::LegacyTypeToolBlock TypeToolInfoResourceModel::record() const {
    // The counterpart of record_of for the legacy record, parsed from the block's current bytes on
    // each call. Member edit starts from this value and is the one route by which the setters
    // below write back.
    return epsd::parse_legacy_type_tool(block().data);
}
void TypeToolInfoResourceModel::store(std::vector<std::uint8_t> bytes) {
    rb::store(*this, std::move(bytes));
}

namespace {

// The record's entries as copies, and a list of copies written back.
template <class Item, class Entry, class Make>
std::shared_ptr<Array<std::shared_ptr<Item>>> entries_of(const std::vector<Entry>& in, Make make) {
    // The wrappers hold entries that make has copied, so they stay valid after the parsed record
    // is gone. A change to one of them reaches the block when the list is set back through the
    // matching property.
    std::vector<std::shared_ptr<Item>> out;
    for (const Entry& e : in) out.push_back(std::make_shared<Item>(make(e)));
    return std::make_shared<Array<std::shared_ptr<Item>>>(std::move(out));
}
template <class Item, class Entry, class Take>
std::vector<Entry> entries_from(const std::shared_ptr<Array<std::shared_ptr<Item>>>& v, const char* what, Take take) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The limit matches the signed 16-bit counts that the count properties return: 32767 entries
    // still read as 32767, while 32768 would read as -32768.
    if (v->items.size() > 0x7FFF)
        throw engine::ArgumentOutOfRangeException(std::string("The record holds at most 32767 ") + what + ".");
    std::vector<Entry> out;
    for (const auto& item : v->items) {
        // One null item refuses the whole list. The callers open their edit after this function
        // has returned, so no part of the list has been stored by then.
        if (!item) throw engine::ArgumentNullException(std::string("An item of the ") + what + " is null.");
        out.push_back(take(*item->object));
    }
    return out;
}

// Font names are Pascal strings of Mac Roman bytes, read one character per
// byte (the Latin-1 reading of each byte) and written back so.
String name_of(const std::string& bytes) {
    std::u16string u;
    // The byte goes through uint8_t first because char may be signed: 0xE9 would then be -23 and
    // widen to 0xFFE9 instead of U+00E9.
    for (char c : bytes) u += static_cast<char16_t>(static_cast<std::uint8_t>(c));
    return utf16_to_utf8(u);
}
std::string name_from(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::string out;
    // The text is walked in UTF-16 units, not UTF-8 bytes, so U+00E9 takes two bytes in the
    // argument but one in the name. Characters outside the basic plane arrive as surrogates, which
    // are above 0xFF and are refused too.
    for (char16_t c : utf8_to_utf16(*v)) {
        if (c > 0xFF) throw engine::ArgumentException("A font name holds one-byte characters only. (Parameter 'value')");
        out += static_cast<char>(c);
    }
    // A Pascal string keeps its length in one byte, hence 255. The limit is tested on the
    // converted bytes, so 255 accented Latin-1 characters fit although their UTF-8 form is longer.
    if (out.size() > 255) throw engine::ArgumentException("A font name holds at most 255 characters. (Parameter 'value')");
    return out;
}

}  // namespace

std::shared_ptr<TypeToolInfoResource> TypeToolInfoResource::ctor_000_TypeToolInfoResource() {
    return rb::made<TypeToolInfoResource>(rb::block_of(kLegacyTySh, epsd::encode(epsd::LegacyTypeToolBlock{})));
}
void TypeToolInfoResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container,
                                         int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int16_t TypeToolInfoResource::get_Version() {
    return record().version;
}
void TypeToolInfoResource::set_Version(int16_t v) {
    // This is the member edit, which works on the legacy record; the free function of the same
    // name above works on the TySh record. Here too the block is stored after the callback has
    // returned without throwing.
    edit([&](epsd::LegacyTypeToolBlock& b) { b.version = v; });
}
std::shared_ptr<Array<double>> TypeToolInfoResource::get_TransformMatrix() {
    const auto t = record().transform;
    return std::make_shared<Array<double>>(std::vector<double>(t.begin(), t.end()));
}
void TypeToolInfoResource::set_TransformMatrix(const std::shared_ptr<Array<double>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    if (v->items.size() != 6)
        throw engine::ArgumentException("A transform matrix has six values, not " + std::to_string(v->items.size()) +
                                        ".");
    edit([&](epsd::LegacyTypeToolBlock& b) { std::copy(v->items.begin(), v->items.end(), b.transform.begin()); });
}
int16_t TypeToolInfoResource::get_FontVersion() {
    return record().font_version;
}
// The style entries hold one byte more up to font version 5: the entries
// are written again in the new version's form.
void TypeToolInfoResource::set_FontVersion(int16_t v) {
    // The callback changes one field and does not touch the style entries. Their form follows from
    // edit encoding the whole record again.
    edit([&](epsd::LegacyTypeToolBlock& b) { b.font_version = v; });
}
int16_t TypeToolInfoResource::get_FontsCount() {
    // The count is taken from the parsed list, so it follows set_Fonts by itself and needs no
    // setter. The same holds for the counts of styles and lines.
    return static_cast<int16_t>(record().fonts.size());
}
std::shared_ptr<Array<std::shared_ptr<TypeToolFontInfo>>> TypeToolInfoResource::get_Fonts() {
    return entries_of<TypeToolFontInfo>(record().fonts, [](const epsd::LegacyFontInfo& f) {
        return std::make_shared<epsd::LegacyFontInfo>(f);
    });
}
void TypeToolInfoResource::set_Fonts(const std::shared_ptr<Array<std::shared_ptr<TypeToolFontInfo>>>& v) {
    // The list is checked and copied completely before edit is called, so a refused list leaves
    // the record's fonts as they were.
    auto fonts = entries_from<TypeToolFontInfo, epsd::LegacyFontInfo>(v, "fonts", [](const auto& f) { return f; });
    edit([&](epsd::LegacyTypeToolBlock& b) { b.fonts = std::move(fonts); });
}
int16_t TypeToolInfoResource::get_StylesCount() {
    return static_cast<int16_t>(record().styles.size());
}
std::shared_ptr<Array<std::shared_ptr<TypeToolStyleInfo>>> TypeToolInfoResource::get_Styles() {
    // The record is kept in a local because two parts of it are needed: the list of styles and,
    // inside the callback, what its font version says about the form of the entries.
    const epsd::LegacyTypeToolBlock b = record();
    return entries_of<TypeToolStyleInfo>(b.styles, [&](const epsd::LegacyStyleInfo& s) {
        // Each entry carries the flag along because it can be saved alone later, when the record
        // that decides its form is no longer at hand.
        return std::make_shared<LegacyStyleEntry>(LegacyStyleEntry{s, b.styles_hold_old_flag()});
    });
}
void TypeToolInfoResource::set_Styles(const std::shared_ptr<Array<std::shared_ptr<TypeToolStyleInfo>>>& v) {
    // The entry's info is taken and its flag left behind, so an entry from a record of another
    // font version does not bring its old form into this one.
    auto styles = entries_from<TypeToolStyleInfo, epsd::LegacyStyleInfo>(
        v, "styles", [](const LegacyStyleEntry& e) { return e.info; });
    edit([&](epsd::LegacyTypeToolBlock& b) { b.styles = std::move(styles); });
}
int16_t TypeToolInfoResource::get_TypeValue() {
    return record().type;
}
void TypeToolInfoResource::set_TypeValue(int16_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.type = v; });
}
int32_t TypeToolInfoResource::get_ScaleFactor() {
    return record().scale_factor;
}
void TypeToolInfoResource::set_ScaleFactor(int32_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.scale_factor = v; });
}
int32_t TypeToolInfoResource::get_CharacterCount() {
    return record().character_count;
}
void TypeToolInfoResource::set_CharacterCount(int32_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.character_count = v; });
}
int32_t TypeToolInfoResource::get_HorizontalPlacement() {
    return record().horizontal_placement;
}
void TypeToolInfoResource::set_HorizontalPlacement(int32_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.horizontal_placement = v; });
}
int32_t TypeToolInfoResource::get_VerticalPlacement() {
    return record().vertical_placement;
}
void TypeToolInfoResource::set_VerticalPlacement(int32_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.vertical_placement = v; });
}
int32_t TypeToolInfoResource::get_SelectionStart() {
    return record().selection_start;
}
void TypeToolInfoResource::set_SelectionStart(int32_t v) {
    // The start and the end of the selection are separate fields. Each setter writes its own and
    // leaves the other as it is, so moving a selection takes two calls and rewrites the block
    // twice.
    edit([&](epsd::LegacyTypeToolBlock& b) { b.selection_start = v; });
}
int32_t TypeToolInfoResource::get_SelectionEnd() {
    return record().selection_end;
}
void TypeToolInfoResource::set_SelectionEnd(int32_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.selection_end = v; });
}
int16_t TypeToolInfoResource::get_LineCount() {
    return static_cast<int16_t>(record().lines.size());
}
std::shared_ptr<Array<std::shared_ptr<TypeToolLineInfo>>> TypeToolInfoResource::get_Lines() {
    return entries_of<TypeToolLineInfo>(record().lines, [](const epsd::LegacyLineInfo& l) {
        return std::make_shared<epsd::LegacyLineInfo>(l);
    });
}
void TypeToolInfoResource::set_Lines(const std::shared_ptr<Array<std::shared_ptr<TypeToolLineInfo>>>& v) {
    auto lines = entries_from<TypeToolLineInfo, epsd::LegacyLineInfo>(v, "lines", [](const auto& l) { return l; });
    edit([&](epsd::LegacyTypeToolBlock& b) { b.lines = std::move(lines); });
}
int16_t TypeToolInfoResource::get_ColorSpaceValue() {
    return record().color_space;
}
void TypeToolInfoResource::set_ColorSpaceValue(int16_t v) {
    // Changing the color space does not convert the color: the four component values stay as they
    // are and have to be set separately.
    edit([&](epsd::LegacyTypeToolBlock& b) { b.color_space = v; });
}
int16_t TypeToolInfoResource::get_RComponent() {
    // The components share one array, R, G, B and A at indexes 0 to 3. Each setter replaces its
    // own value and keeps the other three.
    return record().color[0];
}
void TypeToolInfoResource::set_RComponent(int16_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.color[0] = v; });
}
int16_t TypeToolInfoResource::get_GComponent() {
    return record().color[1];
}
void TypeToolInfoResource::set_GComponent(int16_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.color[1] = v; });
}
int16_t TypeToolInfoResource::get_BComponent() {
    return record().color[2];
}
void TypeToolInfoResource::set_BComponent(int16_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.color[2] = v; });
}
int16_t TypeToolInfoResource::get_AComponent() {
    return record().color[3];
}
void TypeToolInfoResource::set_AComponent(int16_t v) {
    edit([&](epsd::LegacyTypeToolBlock& b) { b.color[3] = v; });
}

// ------------------------------------------------------------ entries

void TypeToolFontInfo::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container) {
    // Writes this entry alone, from the values it holds now. Edits made to it are included even
    // when the list has not been set back into a record.
    container_arg(stream_container, "streamContainer").write(epsd::encode(*object));
}
String TypeToolFontInfo::get_FontName() {
    return name_of(object->name);
}
void TypeToolFontInfo::set_FontName(const String& v) {
    // name_from throws before the assignment, so a refused name leaves the old one in place. The
    // change is made in this entry's copy and reaches the block through set_Fonts. Family and
    // style work alike.
    object->name = name_from(v);
}
String TypeToolFontInfo::get_FontFamily() {
    return name_of(object->family);
}
void TypeToolFontInfo::set_FontFamily(const String& v) {
    object->family = name_from(v);
}
String TypeToolFontInfo::get_FontStyle() {
    return name_of(object->style);
}
void TypeToolFontInfo::set_FontStyle(const String& v) {
    object->style = name_from(v);
}
// The number of design axes; a new count keeps the values it still holds
// and adds zeros.
// The design vector's first value (0 without axes); setting it gives a font
// without axes one.
int32_t TypeToolFontInfo::get_DesignVectorValue() {
    return object->design_vector.empty() ? 0 : object->design_vector.front();
}
void TypeToolFontInfo::set_DesignVectorValue(int32_t v) {
    // Later axes are kept: setting 9 turns 3, 4 into 9, 4, and an empty vector into the single
    // value 9. Setting 0 on an empty vector still adds an axis, although the getter returned 0
    // before as well.
    if (object->design_vector.empty()) object->design_vector.push_back(v);
    else object->design_vector.front() = v;
}

// A style entry as its record holds it; `psd_version` does not change it.
void TypeToolStyleInfo::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    (void)psd_version;
    // The flag taken over from the source record decides whether the extra byte is written, so the
    // entry comes out in the form of the record it was read from.
    container_arg(stream_container, "streamContainer").write(epsd::encode(object->info, object->old_flag));
}
void TypeToolLineInfo::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    (void)psd_version;
    container_arg(stream_container, "streamContainer").write(epsd::encode(*object));
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
