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
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_info_6_resource_model.hpp"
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

constexpr epsd::FourCC kTySh = epsd::fourcc("TySh");
constexpr epsd::FourCC kTxt2 = epsd::fourcc("Txt2");

const bool kinds_registered = rb::register_kinds({
    {kTySh, &make_layer_resource<TypeToolInfo6Resource>},
    {kTxt2, &make_layer_resource<Txt2Resource>},
});

epsd::TypeToolBlock record_of(const LayerResourceModel& r) {
    return epsd::parse_type_tool(r.block().data);
}

template <class F>
void edit(LayerResourceModel& r, F&& f) {
    epsd::TypeToolBlock b = record_of(r);
    f(b);
    rb::store(r, epsd::encode(b));
}

std::array<double, 4> bounds_of(const epsd::TypeToolBlock& b) {
    auto v = b.bounds();
    if (!v) throw engine::InvalidOperationException("The type-tool record's bounds are of no known form.");
    return *v;
}

int32_t bound(const LayerResourceModel& r, int i) {
    const double v = bounds_of(record_of(r))[static_cast<std::size_t>(i)];
    return static_cast<int32_t>(std::lround(v));
}

void set_bound(LayerResourceModel& r, int i, int32_t v) {
    edit(r, [&](epsd::TypeToolBlock& b) {
        auto all = bounds_of(b);
        all[static_cast<std::size_t>(i)] = v;
        b.set_bounds(all);
    });
}

String class_name_of(const d::Descriptor& desc) {
    std::u16string name = desc.name;
    while (!name.empty() && name.back() == u'\0') name.pop_back();
    return utf16_to_utf8(name);
}

void set_class_name(d::Descriptor& desc, const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    desc.name = utf8_to_utf16(*v);
    desc.name.push_back(u'\0');
}

// The tree over one of the record's two descriptors (the text's or the
// warp's): the record is parsed from the block as it stands and written
// back whole, so the other descriptor and the fields around stay as read.
std::shared_ptr<DescriptorRoot> record_tree(LayerResourceModel& r, bool warp) {
    auto self = std::static_pointer_cast<LayerResource>(r.shared_from_this());
    DescriptorRoot::Owner owner;
    owner.bytes = [self] { return self->block().data; };
    owner.decode = [warp](std::span<const std::uint8_t> bytes) {
        epsd::TypeToolBlock b = epsd::parse_type_tool(bytes);
        return warp ? std::move(b.warp) : std::move(b.text);
    };
    owner.store = [self, warp](const d::Descriptor& desc) {
        epsd::TypeToolBlock b = epsd::parse_type_tool(self->block().data);
        (warp ? b.warp : b.text) = desc;
        rb::store(*self, epsd::encode(b));
        return self->block().data;
    };
    return DescriptorRoot::of_owner(std::move(owner));
}

std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> items_of_record(LayerResourceModel& r, bool warp) {
    return wrap_children(record_tree(r, warp), {});
}

void set_items_of_record(LayerResourceModel& r, bool warp,
                         const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<d::Item> items = items_of(v);
    edit(r, [&](epsd::TypeToolBlock& b) {
        d::Descriptor& desc = warp ? b.warp : b.text;
        desc.items = std::move(items);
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
    LayerResource::call_000_Save(stream_container, psd_version);
}
String TypeToolInfo6Resource::get_WarpClassName() {
    return class_name_of(record_of(*this).warp);
}
void TypeToolInfo6Resource::set_WarpClassName(const String& v) {
    edit(*this, [&](epsd::TypeToolBlock& b) { set_class_name(b.warp, v); });
}
int16_t TypeToolInfo6Resource::get_WarpVersion() {
    return static_cast<int16_t>(record_of(*this).warp_version);
}
void TypeToolInfo6Resource::set_WarpVersion(int16_t v) {
    edit(*this, [&](epsd::TypeToolBlock& b) { b.warp_version = static_cast<std::uint16_t>(v); });
}
int32_t TypeToolInfo6Resource::get_WarpDescriptorVersion() {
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
    return std::make_shared<Array<double>>(std::vector<double>(t.begin(), t.end()));
}
void TypeToolInfo6Resource::set_TransformMatrix(const std::shared_ptr<Array<double>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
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
int32_t TypeToolInfo6Resource::get_Length() {
    return LayerResource::get_Length();
}
int32_t TypeToolInfo6Resource::getsa_TypeToolKey() {
    return rb::key_code(kTySh);
}

// ------------------------------------------------------------ Txt2

// An empty engine data text, as a document without text holds none.
std::shared_ptr<Txt2Resource> Txt2Resource::ctor_000_Txt2Resource() {
    const std::string empty = "\n\n<<\n>>";
    return rb::made<Txt2Resource>(rb::block_of(kTxt2, std::vector<std::uint8_t>(empty.begin(), empty.end())));
}
void Txt2Resource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t Txt2Resource::get_Length() {
    return LayerResource::get_Length();
}
ByteArray Txt2Resource::get_Data() {
    return block().data;
}
// The bytes must be engine data: anything else is refused before it
// replaces the block.
void Txt2Resource::set_Data(const Bytes& v) {
    if (v.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<std::uint8_t> data = rb::bytes_arg(v, "value");
    (void)epsd::text::parse(data);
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
    epsd::text::EngineData data = epsd::text::parse(block().data);
    const double l = r.x(), t = r.y();
    const std::int32_t index =
        epsd::text::add_text_object(data, api::fileformats::psd::layers::text::paragraph_text(text),
                                    {l, t, l + double(r.width()), t + double(r.height())});
    rb::store(*this, epsd::text::write(data));
    return index;
}
int32_t Txt2Resource::getsa_TypeToolKey() {
    return rb::key_code(kTxt2);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
