// The members of the structure kinds: each reads and edits its node of the
// tree. Where the format stores a structure in more than one form (a class
// as a 'type' or 'GlbC' value or as a 'Clss' entry of a reference; an
// integer as a 'long' value or as the 'Idnt' or 'indx' entry), one kind
// stands for all of them and its key says which.
#include "api/layerresources/structure_kinds.hpp"
#include "vemora/engine/psd/descriptor_payloads.hpp"

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/class_id_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/unit_types_base.hpp"

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/animated_data_section_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/alias_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/boolean_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/class_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/descriptor_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/double_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/enumerated_descriptor_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/enumerated_reference_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/integer_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/list_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/name_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/object_array_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/offset_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/path_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/property_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/raw_data_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/reference_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/string_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/unit_array_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/unit_structure_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/unknown_structure_model.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace tt = typetoolinfostructures;
namespace type = edesc::type;
using engine::psd::FourCC;
using engine::psd::fourcc;

namespace {

// The forms of a reference entry. They are constexpr because wrap_structure uses them as case
// labels.
constexpr FourCC kProp = fourcc("prop"), kClss = fourcc("Clss"), kEnmr = fourcc("Enmr"), kRele = fourcc("rele"),
                 kIdnt = fourcc("Idnt"), kIndx = fourcc("indx"), kName = fourcc("name");

// The new object is only a view: bind gives it the shared root and the path of its node, and
// nothing is copied out of the tree. Structures made for the same node therefore show the same
// data.
template <class T>
std::shared_ptr<OSTypeStructure> make(std::shared_ptr<DescriptorRoot> root, NodeRef path) {
    auto s = std::make_shared<T>();
    s->bind(std::move(root), std::move(path));
    return s;
}

// A structure of its own, stored under `key_name` (none for null).
template <class T>
std::shared_ptr<T> standalone(const std::shared_ptr<ClassID>& key_name,
                              std::variant<edesc::Value, edesc::ReferenceItem> body) {
    // A null key_name leaves the node without a key. Such a structure can be an element of a list
    // or an entry of a reference, but items_of refuses it as an item of a descriptor.
    StructureNode n;
    if (key_name) n.key = key_name->identifier();
    n.body = std::move(body);
    auto s = std::make_shared<T>();
    // The node becomes the root of a tree of its own, and the empty path points at that root.
    // Edits stay in this small tree until a container takes a copy of the node.
    s->bind(DescriptorRoot::of_node(std::move(n)), {});
    return s;
}

// Sets nothing but the type; the caller fills the fields that type uses, such as numbers for a
// unit array or raw for a path.
edesc::Value value_of(FourCC t) {
    edesc::Value v;
    v.type = t;
    return v;
}

edesc::ReferenceItem entry_of(FourCC form) {
    edesc::ReferenceItem r;
    r.form = form;
    // The class name starts as a lone NUL, the stored form of an empty text. text_result reads it
    // back as an empty string.
    r.name = std::u16string(1, u'\0');
    return r;
}

// Keys are unsigned in the engine and int32_t in the API. The cast keeps the bit pattern, so
// casting back to FourCC gives the same key.
std::int32_t code(const char* s) {
    return static_cast<std::int32_t>(fourcc(s));
}

// Names are stored with the NUL that ends them; they are read without it
// and written with it, as Photoshop writes them.
String text_result(const std::u16string& stored) {
    std::u16string s = stored;
    // At most one NUL is taken off, and a text stored without one is left whole: 'ab' plus NUL and
    // a bare 'ab' both read as 'ab'. The test for empty is needed because back() on an empty
    // string is undefined.
    if (!s.empty() && s.back() == u'\0') s.pop_back();
    return utf16_to_utf8(s);
}

std::u16string stored_text(const String& v) {
    // Null is stored as an empty text, so both become a lone NUL and read back as empty and not as
    // null. 'ab' is stored as three units.
    std::u16string s = v ? utf8_to_utf16(*v) : std::u16string();
    s.push_back(u'\0');
    return s;
}

// The result is a copy, so changing the returned bytes leaves the node alone.
ByteArray bytes_result(const std::vector<std::uint8_t>& b) {
    return b;
}

std::vector<std::uint8_t> bytes_arg(const Bytes& b) {
    // Only null is refused. An empty array that is not null gives an empty vector, which clears
    // the payload.
    if (b.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    return std::vector<std::uint8_t>(b.data, b.data + b.length);
}

// A new array for each call; its elements are not tied to the node.
std::shared_ptr<Array<double>> numbers_result(const std::vector<double>& v) {
    return std::make_shared<Array<double>>(v);
}

std::vector<double> numbers_arg(const std::shared_ptr<Array<double>>& a, const char* name) {
    // The caller passes the parameter's name because constructors and setters call it differently
    // ('values' and 'value') and the message quotes it.
    if (!a) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return a->items;
}

// The items of a descriptor from structures: each must be a keyed value.
// The number of objects of an object array: the length of its value lists.
std::uint32_t object_count(const edesc::Descriptor& d, std::uint32_t otherwise) {
    // The first item with a list of unit values decides, and the lengths of later lists are not
    // compared with it. Two lists of 3 numbers describe 3 objects, not 2. Without such a list the
    // caller's fallback stands.
    for (const edesc::Item& i : d.items)
        if (i.value.type == type::unit_floats) return static_cast<std::uint32_t>(i.value.numbers.size());
    return otherwise;
}

edesc::Descriptor& object_of(edesc::Value& v) {
    // A value of an object type may still have no descriptor, as after
    // value_of(type::object_array). Creating it here lets getters and edits use the result without
    // a null test.
    if (!v.object) v.object = std::make_shared<edesc::Descriptor>();
    return *v.object;
}

// The members of the structures that hold a descriptor (Objc, GlbO,
// ObAr): its class name, its class id and its items.
String held_class_name(const OSTypeStructureModel& s) {
    // Read through object_of, so a value that had no descriptor yet gets an empty one instead of a
    // null dereference.
    return text_result(object_of(s.value()).name);
}
void set_held_class_name(OSTypeStructureModel& s, const String& v) {
    // Converted before the edit, so the change itself is a single move into the descriptor.
    std::u16string text = stored_text(v);
    s.edit([&](NodeView n) { object_of(*n.value).name = std::move(text); });
}
std::shared_ptr<ClassID> held_class_id(const OSTypeStructureModel& s) {
    // Makes a ClassID from the identifier as it stands; to change the class of the structure, give
    // one to set_held_class_id.
    return ClassIDModel::of(object_of(s.value()).class_id);
}
void set_held_class_id(OSTypeStructureModel& s, const std::shared_ptr<ClassID>& v) {
    // The argument is checked before the edit begins. id is a reference, and the caller's hold on
    // v keeps it valid while the lambda runs.
    const edesc::Identifier& id = identifier_arg(v, "value");
    s.edit([&](NodeView n) { object_of(*n.value).class_id = id; });
}
// An object array's count follows the new items' value lists.
void set_held_items(OSTypeStructureModel& s, const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // All items are copied and checked before the edit, for two reasons. A bad structure throws
    // with the old items still in place, and v may hold views of this very descriptor, which have
    // to be read before its items are replaced.
    std::vector<edesc::Item> items = items_of(v);
    s.edit([&](NodeView n) {
        edesc::Descriptor& d = object_of(*n.value);
        d.items = std::move(items);
        // The count declared for the former items no longer describes the new ones, so it is
        // dropped together with them.
        d.declared_count.reset();
        // In an object array the version field carries the number of objects. If none of the new
        // items is a list of unit values, the count it had is kept: 4 stays 4.
        if (n.value->type == type::object_array) n.value->version = object_count(d, n.value->version);
    });
}

}  // namespace

// ------------------------------------------------------------ wrapping

std::shared_ptr<OSTypeStructure> wrap_structure(std::shared_ptr<DescriptorRoot> root, NodeRef path) {
    if (!root) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'root')");
    // The view points either at an entry of a reference or at a value. Entries are handled first
    // because value is not set for them, and the second switch reads n.value.
    NodeView n = root->find(path);
    if (n.entry) {
        // The form picks the class. Identifier and index entries share IntegerStructure, which
        // keeps their number in the entry's offset.
        switch (n.entry->form) {
            case kProp:
                return make<tt::PropertyStructure>(root, path);
            case kClss:
                return make<tt::ClassStructure>(root, path);
            case kEnmr:
                return make<tt::EnumeratedReferenceStructure>(root, path);
            case kRele:
                return make<tt::OffsetStructure>(root, path);
            case kName:
                return make<tt::NameStructure>(root, path);
            default:  // Idnt, indx
                return make<tt::IntegerStructure>(root, path);
        }
    }
    // Several types may share a structure class, such as the two class types and the two object
    // types. A type added here also becomes one that the constructor of UnknownStructure refuses,
    // since that constructor asks this function.
    switch (n.value->type) {
        case type::unit_float:
            return make<tt::UnitStructure>(root, path);
        case type::unit_floats:
            return make<tt::UnitArrayStructure>(root, path);
        case type::boolean:
            return make<tt::BooleanStructure>(root, path);
        case type::double_:
            return make<tt::DoubleStructure>(root, path);
        case type::integer:
            return make<tt::IntegerStructure>(root, path);
        case type::text:
            return make<tt::StringStructure>(root, path);
        case type::raw_data:
            return make<tt::RawDataStructure>(root, path);
        case type::alias:
            return make<tt::AliasStructure>(root, path);
        case type::path:
            return make<tt::PathStructure>(root, path);
        case type::class_:
        case type::global_class:
            return make<tt::ClassStructure>(root, path);
        case type::enumerated:
            return make<tt::EnumeratedDescriptorStructure>(root, path);
        // Objects and global objects keep their data in the same descriptor field, so one class
        // serves both. Object arrays have one too, but also a count, and get a class of their own.
        case type::object:
        case type::global_object:
            return make<tt::DescriptorStructure>(root, path);
        case type::object_array:
            return make<tt::ObjectArrayStructure>(root, path);
        case type::list:
            return make<tt::ListStructure>(root, path);
        case type::reference:
            return make<tt::ReferenceStructure>(root, path);
        default:  // comp, and types the format gives no length for
            return make<tt::UnknownStructure>(root, path);
    }
}

std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> wrap_children(std::shared_ptr<DescriptorRoot> root,
                                                                       const NodeRef& path) {
    // Tested here as well as in wrap_structure, because the root is used before the first child is
    // wrapped.
    if (!root) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'root')");
    NodeView n = root->find(path);
    std::vector<std::shared_ptr<OSTypeStructure>> out;
    const auto add = [&](NodeStep::Kind kind, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            // Each child gets its own copy of the parent's path with one step added. For a list at
            // path p with 3 elements the children are p plus Element 0, 1 and 2, in stored order.
            NodeRef child = path;
            child.push_back(NodeStep{kind, static_cast<std::uint32_t>(i)});
            out.push_back(wrap_structure(root, std::move(child)));
        }
    };
    // A reference entry is a leaf. This test has to precede the ones below, which all read
    // n.value.
    if (!n.value) throw engine::InvalidOperationException("An entry of a reference holds no structures.");
    // Any value with a descriptor is taken here, whatever its type, so objects and object arrays
    // need no branch each. An empty container gives an empty array; the last branch throws for
    // scalars and other values that cannot have children.
    if (n.value->object)
        add(NodeStep::Kind::Item, n.value->object->items.size());
    else if (n.value->type == type::list)
        add(NodeStep::Kind::Element, n.value->list.size());
    else if (n.value->type == type::reference)
        add(NodeStep::Kind::Entry, n.value->reference.size());
    else
        throw engine::InvalidOperationException("The structure holds no structures.");
    return std::make_shared<Array<std::shared_ptr<OSTypeStructure>>>(std::move(out));
}

// Copies the nodes out of the trees the structures belong to, so containers that take them share
// nothing with the originals and later edits of those do not show.
std::vector<StructureNode> nodes_of(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& structures) {
    std::vector<StructureNode> nodes;
    // A null array means no structures, which lets the constructors take null for an empty
    // container. The setters test for null themselves before they get here.
    if (!structures) return nodes;
    for (const std::shared_ptr<OSTypeStructure>& s : structures->items) {
        // A null element is refused rather than skipped, so positions and counts stay those of the
        // input.
        if (!s) throw engine::ArgumentNullException("A structure is null. (Parameter 'structures')");
        nodes.push_back(s->copy());
    }
    return nodes;
}

std::vector<edesc::Item> items_of(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& structures) {
    std::vector<edesc::Item> items;
    // Order is kept and repeated key names are not merged. The nodes are copies of this function's
    // own, so their keys and values can be moved out without touching the given structures.
    for (StructureNode& n : nodes_of(structures)) {
        // The body is either a value or a reference entry, and get_if gives null for the latter. A
        // descriptor can store only values.
        auto* v = std::get_if<edesc::Value>(&n.body);
        if (!v)
            throw engine::ArgumentException(
                "An entry of a reference cannot stand as an item of a descriptor. (Parameter 'structures')");
        // Structures made with a null key name, and copies of list elements, may reach this point
        // without a key; a descriptor finds its items by key, so they are refused.
        if (!n.key)
            throw engine::ArgumentException(
                "An item of a descriptor needs a key name; a structure has none. (Parameter 'structures')");
        items.push_back(edesc::Item{std::move(*n.key), std::move(*v)});
    }
    return items;
}

std::shared_ptr<AnimatedDataSectionStructure> wrap_animated_data_section(std::shared_ptr<DescriptorRoot> root) {
    if (!root) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'root')");
    auto s = std::make_shared<AnimatedDataSectionStructure>();
    // The empty path binds it to the root, so it stands for the whole tree it is given and shares
    // that tree instead of copying it.
    s->bind(std::move(root), {});
    return s;
}

int32_t AnimatedDataSectionStructure::get_Key() {
    return type_key();
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> AnimatedDataSectionStructure::get_Items() {
    // Wrapped anew at each call from the children as they are now; the array itself is not kept.
    return wrap_children(root(), path());
}
int32_t AnimatedDataSectionStructure::getsa_StructureKey() {
    return code("AnDs");
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

namespace vemora::interop::api::fileformats::psd::layers::layerresources::typetoolinfostructures {

using layerresources::class_id_result;
using layerresources::ClassID;
using layerresources::ClassIDModel;
using layerresources::identifier_arg;
using layerresources::NodeRef;
using layerresources::NodeStep;
using layerresources::NodeView;
using layerresources::OSTypeStructure;
using layerresources::StructureNode;
namespace type = edesc::type;
using engine::psd::fourcc;

// ------------------------------------------------------------ units

std::shared_ptr<UnitStructure> UnitStructure::ctor_000_UnitStructure(const std::shared_ptr<ClassID>& key_name) {
    // Starts with no unit; set_UnitType and set_Value fill in the rest.
    edesc::Value v = layerresources::value_of(type::unit_float);
    v.unit = static_cast<engine::psd::FourCC>(UnitTypes::NONE);
    return layerresources::standalone<UnitStructure>(key_name, std::move(v));
}
UnitTypes UnitStructure::get_UnitType() {
    // The unit is stored as a key code, and the enum's numbers are those same codes. The step
    // through int32_t keeps the bits. A code that UnitTypes does not name is passed on as its
    // number and does not throw.
    return static_cast<UnitTypes>(static_cast<std::int32_t>(value().unit));
}
void UnitStructure::set_UnitType(UnitTypes v) {
    // Changes the unit alone. The number is not converted, so 10 stays 10 under the new unit.
    edit([&](NodeView n) { n.value->unit = static_cast<engine::psd::FourCC>(static_cast<std::int32_t>(v)); });
}
double UnitStructure::get_Value() {
    return value().number;
}
void UnitStructure::set_Value(double v) {
    edit([&](NodeView n) { n.value->number = v; });
}
int32_t UnitStructure::get_Key() {
    return type_key();
}
int32_t UnitStructure::getsa_StructureKey() {
    return layerresources::code("UntF");
}

std::shared_ptr<UnitArrayStructure> UnitArrayStructure::ctor_000_UnitArrayStructure(
    const std::shared_ptr<ClassID>& key_name, UnitTypes unit_type, const std::shared_ptr<Array<double>>& values) {
    edesc::Value v = layerresources::value_of(type::unit_floats);
    v.unit = static_cast<engine::psd::FourCC>(static_cast<std::int32_t>(unit_type));
    // A null array throws here, before any structure exists; an empty one is allowed and gives a
    // ValueCount of 0.
    v.numbers = layerresources::numbers_arg(values, "values");
    return layerresources::standalone<UnitArrayStructure>(key_name, std::move(v));
}
UnitTypes UnitArrayStructure::get_UnitType() {
    return static_cast<UnitTypes>(static_cast<std::int32_t>(value().unit));
}
void UnitArrayStructure::set_UnitType(UnitTypes v) {
    // One unit applies to all numbers of the list, and none of them is converted when it changes.
    edit([&](NodeView n) { n.value->unit = static_cast<engine::psd::FourCC>(static_cast<std::int32_t>(v)); });
}
int32_t UnitArrayStructure::get_ValueCount() {
    // Derived from the list and not stored, so it follows set_Values by itself.
    return static_cast<int32_t>(value().numbers.size());
}
std::shared_ptr<Array<double>> UnitArrayStructure::get_Values() {
    // A copy: writing to an element has no effect on the structure until the array goes back
    // through set_Values.
    return layerresources::numbers_result(value().numbers);
}
void UnitArrayStructure::set_Values(const std::shared_ptr<Array<double>>& v) {
    // Copied before the edit, so a null array throws with the old numbers still in place. The new
    // list may be of another length.
    std::vector<double> numbers = layerresources::numbers_arg(v, "value");
    edit([&](NodeView n) { n.value->numbers = std::move(numbers); });
}
int32_t UnitArrayStructure::get_Key() {
    return type_key();
}
int32_t UnitArrayStructure::getsa_StructureKey() {
    return layerresources::code("UnFl");
}

// ------------------------------------------------------------ scalars

std::shared_ptr<BooleanStructure> BooleanStructure::ctor_000_BooleanStructure(
    const std::shared_ptr<ClassID>& key_name) {
    // A new one is false until set_Value is called.
    return layerresources::standalone<BooleanStructure>(key_name, edesc::Value::of_bool(false));
}
int32_t BooleanStructure::get_Key() {
    return type_key();
}
bool BooleanStructure::get_Value() {
    return value().boolean;
}
void BooleanStructure::set_Value(bool v) {
    // The engine's value has both a boolean and an integer field. Both are set, so code that reads
    // either one sees the same state.
    edit([&](NodeView n) {
        n.value->boolean = v;
        n.value->integer = v ? 1 : 0;
    });
}
int32_t BooleanStructure::getsa_StructureKey() {
    return layerresources::code("bool");
}

std::shared_ptr<DoubleStructure> DoubleStructure::ctor_000_DoubleStructure(const std::shared_ptr<ClassID>& key_name) {
    return layerresources::standalone<DoubleStructure>(key_name, edesc::Value::of_double(0));
}
double DoubleStructure::get_Value() {
    return value().number;
}
void DoubleStructure::set_Value(double v) {
    // Only the number is replaced; the type stays 'doub', so whole numbers are stored as doubles
    // too.
    edit([&](NodeView n) { n.value->number = v; });
}
int32_t DoubleStructure::get_Key() {
    return type_key();
}
int32_t DoubleStructure::getsa_StructureKey() {
    return layerresources::code("doub");
}

std::shared_ptr<IntegerStructure> IntegerStructure::ctor_000_IntegerStructure(
    const std::shared_ptr<ClassID>& key_name) {
    // A new one is the 'long' value form. The entry forms are reached by wrapping a reference that
    // already holds them.
    return layerresources::standalone<IntegerStructure>(key_name, edesc::Value::of_integer(0));
}
int32_t IntegerStructure::get_Key() {
    return type_key();
}
int32_t IntegerStructure::get_Value() {
    NodeView n = node();
    // Exactly one of value and entry is set. A 'long' keeps its number in integer; an identifier
    // or index entry keeps it in offset, which is unsigned, so 0xFFFFFFFF reads as -1.
    return n.value ? static_cast<int32_t>(n.value->integer) : static_cast<int32_t>(n.entry->offset);
}
void IntegerStructure::set_Value(int32_t v) {
    edit([&](NodeView n) {
        // Writes to the same field get_Value reads, so the form of the node does not change. For
        // an entry, -1 is stored as 0xFFFFFFFF and comes back as -1.
        if (n.value)
            n.value->integer = v;
        else
            n.entry->offset = static_cast<std::uint32_t>(v);
    });
}
// This is the key of the value form only; a structure over an identifier or index entry still
// answers 'long' here, so use get_Key to tell the forms apart.
int32_t IntegerStructure::getsa_StructureKey() {
    return layerresources::code("long");
}

std::shared_ptr<StringStructure> StringStructure::ctor_000_StringStructure(const std::shared_ptr<ClassID>& key_name) {
    return layerresources::standalone<StringStructure>(key_name, edesc::Value::of_text(u""));
}
std::shared_ptr<StringStructure> StringStructure::ctor_001_StringStructure(const std::shared_ptr<ClassID>& key_name,
                                                                           const String& value) {
    edesc::Value v = layerresources::value_of(type::text);
    // Goes through stored_text, so a null value makes an empty string structure and the ending NUL
    // is in place.
    v.text = layerresources::stored_text(value);
    return layerresources::standalone<StringStructure>(key_name, std::move(v));
}
int32_t StringStructure::get_Key() {
    return type_key();
}
String StringStructure::get_Value() {
    // Without the ending NUL, so a text given to set_Value comes back as it was.
    return layerresources::text_result(value().text);
}
void StringStructure::set_Value(const String& v) {
    // Null is taken as an empty text and does not throw, unlike in the setters for bytes and
    // numbers.
    std::u16string text = layerresources::stored_text(v);
    edit([&](NodeView n) { n.value->text = std::move(text); });
}
int32_t StringStructure::getsa_StructureKey() {
    return layerresources::code("TEXT");
}

std::shared_ptr<NameStructure> NameStructure::ctor_000_NameStructure(const std::shared_ptr<ClassID>& key_name) {
    // A name entry has two texts: name, the class name, which entry_of sets, and text, the name
    // this structure is about. Both start as a lone NUL, and the class id starts as 'null'.
    edesc::ReferenceItem r = layerresources::entry_of(layerresources::kName);
    r.class_id = edesc::Identifier("null");
    r.text = std::u16string(1, u'\0');
    return layerresources::standalone<NameStructure>(key_name, std::move(r));
}
String NameStructure::get_Value() {
    // Reads text and not name; the latter is the class name that other entry structures return
    // from get_ClassName.
    return layerresources::text_result(entry().text);
}
void NameStructure::set_Value(const String& v) {
    // The ending NUL is added here, so callers pass the bare name. A null name is stored as an
    // empty one.
    std::u16string text = layerresources::stored_text(v);
    entry();
    edit([&](NodeView n) { n.entry->text = std::move(text); });
}
int32_t NameStructure::get_Key() {
    return type_key();
}
int32_t NameStructure::getsa_StructureKey() {
    return layerresources::code("name");
}

// ------------------------------------------------------------ raw data

std::shared_ptr<RawDataStructure> RawDataStructure::ctor_000_RawDataStructure(
    const std::shared_ptr<ClassID>& key_name) {
    // A new one holds no bytes until set_Data is called.
    return layerresources::standalone<RawDataStructure>(key_name, layerresources::value_of(type::raw_data));
}
int32_t RawDataStructure::get_Key() {
    return type_key();
}
ByteArray RawDataStructure::get_Data() {
    return layerresources::bytes_result(value().raw);
}
void RawDataStructure::set_Data(const Bytes& v) {
    // The bytes are copied out of the caller's buffer before the edit, so the buffer may be reused
    // once the call returns.
    std::vector<std::uint8_t> raw = layerresources::bytes_arg(v);
    edit([&](NodeView n) { n.value->raw = std::move(raw); });
}
int32_t RawDataStructure::getsa_StructureKey() {
    return layerresources::code("tdta");
}

std::shared_ptr<AliasStructure> AliasStructure::ctor_000_AliasStructure(const std::shared_ptr<ClassID>& key_name) {
    // The payload starts empty and is kept as plain bytes; nothing here checks that it forms an
    // alias record.
    return layerresources::standalone<AliasStructure>(key_name, layerresources::value_of(type::alias));
}
int32_t AliasStructure::get_Key() {
    return type_key();
}
ByteArray AliasStructure::get_Payload() {
    return layerresources::bytes_result(value().raw);
}
void AliasStructure::set_Payload(const Bytes& v) {
    // Null throws before the edit. The bytes are stored as given, and get_DisplacementMapPath
    // reads whatever they hold at the time it is called.
    std::vector<std::uint8_t> raw = layerresources::bytes_arg(v);
    edit([&](NodeView n) { n.value->raw = std::move(raw); });
}
int32_t AliasStructure::get_DataLength() {
    // The length of the payload alone, without the key name or the type.
    return static_cast<int32_t>(value().raw.size());
}
// The file the alias points at; null when the payload is no alias record
// this reader knows.
String AliasStructure::get_DisplacementMapPath() {
    return engine::psd::descriptor::alias_path(value().raw);
}
int32_t AliasStructure::getsa_StructureKey() {
    return layerresources::code("alis");
}

std::shared_ptr<PathStructure> PathStructure::ctor_000_PathStructure(const std::shared_ptr<ClassID>& key_name) {
    // Leaves raw empty, a state that the getters and setters below test for before they parse.
    return layerresources::standalone<PathStructure>(key_name, layerresources::value_of(type::path));
}
std::shared_ptr<PathStructure> PathStructure::ctor_001_PathStructure(const std::shared_ptr<ClassID>& key_name,
                                                                     const String& path) {
    // Null is refused here, while the string structure takes it as empty.
    if (!path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'path')");
    engine::psd::descriptor::FilePath p;
    // Unlike stored_text this adds no NUL: the text goes into a FilePath, and encode_file_path
    // gives it its stored form. The prefix keeps the default of FilePath.
    p.path = utf8_to_utf16(*path);
    edesc::Value v = layerresources::value_of(type::path);
    v.raw = engine::psd::descriptor::encode_file_path(p);
    return layerresources::standalone<PathStructure>(key_name, std::move(v));
}
int32_t PathStructure::get_Key() {
    return type_key();
}
// A new path item has no payload yet: it reads as the text kind and an
// empty path.
String PathStructure::get_Prefix() {
    const edesc::Value& v = value();
    // The parser is called only when there is a payload. The prefix is read from the bytes each
    // time, so it follows set_Prefix and set_Path.
    if (v.raw.empty()) return std::string("txtu");
    return engine::psd::descriptor::parse_file_path(v.raw).prefix;
}
void PathStructure::set_Prefix(const String& prefix) {
    if (!prefix) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Prefix and path share one payload, so the present one is parsed first and encoded again with
    // only the prefix changed. Starting from an empty FilePath each time would lose the path.
    engine::psd::descriptor::FilePath p = value().raw.empty() ? engine::psd::descriptor::FilePath{}
                                                              : engine::psd::descriptor::parse_file_path(value().raw);
    p.prefix = *prefix;
    // Encoded before the edit, so the node's raw bytes are replaced as a whole and never hold a
    // half changed payload.
    std::vector<std::uint8_t> raw = engine::psd::descriptor::encode_file_path(p);
    edit([&](NodeView n) { n.value->raw = std::move(raw); });
}
String PathStructure::get_Path() {
    const edesc::Value& v = value();
    if (v.raw.empty()) return std::string();
    // The text comes from the parsed payload, so it does not go through text_result, which is for
    // texts stored with an ending NUL.
    return utf16_to_utf8(engine::psd::descriptor::parse_file_path(v.raw).path);
}
void PathStructure::set_Path(const String& path) {
    if (!path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The mirror of set_Prefix: the prefix survives because the present payload is parsed and
    // encoded again. With an empty payload the prefix becomes the default of FilePath.
    engine::psd::descriptor::FilePath p = value().raw.empty() ? engine::psd::descriptor::FilePath{}
                                                              : engine::psd::descriptor::parse_file_path(value().raw);
    p.path = utf8_to_utf16(*path);
    std::vector<std::uint8_t> raw = engine::psd::descriptor::encode_file_path(p);
    edit([&](NodeView n) { n.value->raw = std::move(raw); });
}
int32_t PathStructure::getsa_StructureKey() {
    return layerresources::code("Pth ");
}

// A 'comp' (64-bit integer) holds its 8 bytes; a structure of a type the
// format gives no length for holds every byte after its type code.
std::shared_ptr<UnknownStructure> UnknownStructure::ctor_000_UnknownStructure(const std::shared_ptr<ClassID>& key_name,
                                                                              int32_t key) {
    const auto t = static_cast<engine::psd::FourCC>(key);
    std::vector<std::uint8_t> probe;
    // 'comp' skips the test because it is known to belong to this class; wrap_structure sends it
    // to the default branch as well.
    if (t != type::large_integer) {
        // Types another structure stands for are refused: their bytes have
        // a form this structure would not keep.
        edesc::Value v = layerresources::value_of(t);
        // A throwaway tree with one node of the asked type. Asking wrap_structure what it makes of
        // it keeps a single list of known types. For 'doub' it makes a DoubleStructure, the cast
        // gives null and the constructor throws.
        layerresources::StructureNode n{std::nullopt, v};
        auto root = layerresources::DescriptorRoot::of_node(n);
        if (!std::dynamic_pointer_cast<UnknownStructure>(layerresources::wrap_structure(root, {})))
            throw engine::ArgumentException("'" + engine::psd::fourcc_string(t) +
                                            "' structures have a structure kind of their own. (Parameter 'key')");
    }
    return layerresources::standalone<UnknownStructure>(key_name, layerresources::value_of(t));
}
int32_t UnknownStructure::get_Key() {
    return type_key();
}
ByteArray UnknownStructure::get_Data() {
    const edesc::Value& v = value();
    // Every type but 'comp' keeps its payload in raw. A 'comp' lives in the integer field and has
    // to be turned into bytes.
    if (v.type != type::large_integer) return layerresources::bytes_result(v.raw);
    std::vector<std::uint8_t> b;
    // High byte first: the shifts run 56, 48 and so on to 0. The value 258 gives six zero bytes,
    // then 01 and 02; -1 gives eight times FF. The cast to unsigned makes the shift plain for
    // negative numbers.
    for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v.integer) >> s));
    return b;
}
void UnknownStructure::set_Data(const Bytes& v) {
    std::vector<std::uint8_t> raw = layerresources::bytes_arg(v);
    // The type of the node decides where the bytes go, as in get_Data, so what is set here is what
    // is read there.
    if (value().type == type::large_integer) {
        // The integer is built from exactly 8 bytes. Fewer would give another number than meant,
        // and more would push the first ones out of the 64 bits.
        if (raw.size() != 8)
            throw engine::ArgumentException("A 'comp' structure holds 8 bytes, not " + std::to_string(raw.size()) +
                                            ". (Parameter 'value')");
        std::uint64_t n = 0;
        // Undoes the loop in get_Data: each step moves the earlier bytes up by 8 bits and adds the
        // next one. Ending in 01 02 after zeros, it yields 1 times 256 plus 2, which is 258. The
        // sum is unsigned, so a high first byte does not overflow.
        for (std::uint8_t b : raw) n = (n << 8) | b;
        edit([&](NodeView at) { at.value->integer = static_cast<std::int64_t>(n); });
        return;
    }
    // For the other types any length is accepted, including none.
    edit([&](NodeView at) { at.value->raw = std::move(raw); });
}

// ------------------------------------------------------------ classes and references

std::shared_ptr<ClassStructure> ClassStructure::ctor_000_ClassStructure(const std::shared_ptr<ClassID>& key_name,
                                                                        const std::shared_ptr<ClassID>& class_id,
                                                                        int32_t structure_key) {
    const auto t = static_cast<engine::psd::FourCC>(structure_key);
    // Checked before the key, so with both arguments wrong the class id is the one reported.
    const edesc::Identifier& id = identifier_arg(class_id, "classId");
    // The key decides the kind of body. 'Clss' makes a reference entry, which can go into
    // ReferenceStructure::set_Items; the other two make values, which can go into descriptors and
    // lists. items_of and set_Types refuse the entry form.
    if (t == layerresources::kClss) {
        edesc::ReferenceItem r = layerresources::entry_of(t);
        r.class_id = id;
        return layerresources::standalone<ClassStructure>(key_name, std::move(r));
    }
    // Any other key is refused here, since the rest of the class knows only the fields of these
    // three forms.
    if (t != type::class_ && t != type::global_class)
        throw engine::ArgumentException("A class structure is a 'type', 'GlbC' or 'Clss' structure, not '" +
                                        engine::psd::fourcc_string(t) + "'. (Parameter 'structureKey')");
    edesc::Value v = layerresources::value_of(t);
    // The class name is not a parameter; it starts as a stored empty text, as entry_of does for
    // the entry form.
    v.text = std::u16string(1, u'\0');
    v.id = id;
    return layerresources::standalone<ClassStructure>(key_name, std::move(v));
}
std::shared_ptr<ClassID> ClassStructure::get_ClassID() {
    NodeView n = node();
    // The same fact sits in different fields: id in a value, class_id in an entry. Each member of
    // this class chooses between the two in this way.
    return ClassIDModel::of(n.value ? n.value->id : n.entry->class_id);
}
void ClassStructure::set_ClassID(const std::shared_ptr<ClassID>& v) {
    const edesc::Identifier& id = identifier_arg(v, "value");
    // Both arms of the conditional are lvalues of the same type, so the assignment goes straight
    // into the field of whichever form the node has.
    edit([&](NodeView n) { (n.value ? n.value->id : n.entry->class_id) = id; });
}
int32_t ClassStructure::get_Key() {
    return type_key();
}
String ClassStructure::get_ClassName() {
    NodeView n = node();
    // In a value the class name is the text field, in an entry it is name.
    return layerresources::text_result(n.value ? n.value->text : n.entry->name);
}
void ClassStructure::set_ClassName(const String& v) {
    std::u16string text = layerresources::stored_text(v);
    // Null clears the name to a stored empty text; the class id is left as it is.
    edit([&](NodeView n) { (n.value ? n.value->text : n.entry->name) = std::move(text); });
}
// There are three key getters because a class has three stored forms. Their results are the keys
// the constructor accepts as structure_key.
int32_t ClassStructure::getsa_StructureKeyClss() {
    return layerresources::code("Clss");
}
int32_t ClassStructure::getsa_StructureKeyType() {
    return layerresources::code("type");
}
int32_t ClassStructure::getsa_StructureKeyGlbc() {
    return layerresources::code("GlbC");
}

std::shared_ptr<PropertyStructure> PropertyStructure::ctor_000_PropertyStructure(
    const std::shared_ptr<ClassID>& key_name, const std::shared_ptr<ClassID>& class_id,
    const std::shared_ptr<ClassID>& key_id) {
    edesc::ReferenceItem r = layerresources::entry_of(layerresources::kProp);
    // Both ids are required. They are checked in this order, so a missing class is reported before
    // a missing key.
    r.class_id = identifier_arg(class_id, "classId");
    r.key = identifier_arg(key_id, "keyId");
    return layerresources::standalone<PropertyStructure>(key_name, std::move(r));
}
int32_t PropertyStructure::get_Key() {
    return type_key();
}
String PropertyStructure::get_ClassName() {
    // entry() suffices where ClassStructure has to look at both forms, because wrap_structure
    // makes a PropertyStructure only for a 'prop' entry.
    return layerresources::text_result(entry().name);
}
void PropertyStructure::set_ClassName(const String& v) {
    std::u16string text = layerresources::stored_text(v);
    // Changes the readable name alone. Name and class id are separate fields, and neither setter
    // brings the other in line.
    edit([&](NodeView n) { n.entry->name = std::move(text); });
}
std::shared_ptr<ClassID> PropertyStructure::get_ClassID() {
    return ClassIDModel::of(entry().class_id);
}
void PropertyStructure::set_ClassID(const std::shared_ptr<ClassID>& v) {
    const edesc::Identifier& id = identifier_arg(v, "value");
    // Leaves the key id alone, so the property named by it is now looked for under the new class.
    edit([&](NodeView n) { n.entry->class_id = id; });
}
std::shared_ptr<ClassID> PropertyStructure::get_KeyID() {
    // The field key names the property here. In an 'Enmr' entry the same field holds the
    // enumeration type, so its meaning depends on the form of the entry.
    return ClassIDModel::of(entry().key);
}
void PropertyStructure::set_KeyID(const std::shared_ptr<ClassID>& v) {
    const edesc::Identifier& id = identifier_arg(v, "value");
    edit([&](NodeView n) { n.entry->key = id; });
}
int32_t PropertyStructure::getsa_StructureKey() {
    return layerresources::code("prop");
}

std::shared_ptr<OffsetStructure> OffsetStructure::ctor_000_OffsetStructure(const std::shared_ptr<ClassID>& key_name,
                                                                           const std::shared_ptr<ClassID>& class_id) {
    // Only the class is asked for; the offset is set afterwards through set_Value.
    edesc::ReferenceItem r = layerresources::entry_of(layerresources::kRele);
    r.class_id = identifier_arg(class_id, "classId");
    return layerresources::standalone<OffsetStructure>(key_name, std::move(r));
}
int32_t OffsetStructure::get_Key() {
    return type_key();
}
String OffsetStructure::get_ClassName() {
    return layerresources::text_result(entry().name);
}
void OffsetStructure::set_ClassName(const String& v) {
    // The text is given its ending NUL before the edit, and null becomes an empty class name.
    std::u16string text = layerresources::stored_text(v);
    edit([&](NodeView n) { n.entry->name = std::move(text); });
}
std::shared_ptr<ClassID> OffsetStructure::get_ClassID() {
    return ClassIDModel::of(entry().class_id);
}
void OffsetStructure::set_ClassID(const std::shared_ptr<ClassID>& v) {
    const edesc::Identifier& id = identifier_arg(v, "value");
    edit([&](NodeView n) { n.entry->class_id = id; });
}
int32_t OffsetStructure::get_Value() {
    // An offset may point backwards but is stored unsigned, so the cast brings the sign back:
    // 0xFFFFFFFE reads as -2.
    return static_cast<int32_t>(entry().offset);
}
void OffsetStructure::set_Value(int32_t v) {
    // The counterpart of the cast in get_Value: -2 is stored as 0xFFFFFFFE, with no range check
    // needed since every int32_t has its own pattern.
    edit([&](NodeView n) { n.entry->offset = static_cast<std::uint32_t>(v); });
}
int32_t OffsetStructure::getsa_StructureKey() {
    return layerresources::code("rele");
}

// An 'enum' value holds the enumeration type and value; an 'Enmr' entry
// holds them after its class.
std::shared_ptr<EnumeratedDescriptorStructure> EnumeratedDescriptorStructure::ctor_000_EnumeratedDescriptorStructure(
    const std::shared_ptr<ClassID>& key_name, const std::shared_ptr<ClassID>& type_id,
    const std::shared_ptr<ClassID>& enum_name) {
    // Both ids are required. C++ leaves open which argument is evaluated first, so when both are
    // null either one may be the one named in the exception.
    return layerresources::standalone<EnumeratedDescriptorStructure>(
        key_name, edesc::Value::of_enum(identifier_arg(type_id, "typeId"), identifier_arg(enum_name, "enumName")));
}
int32_t EnumeratedDescriptorStructure::get_Key() {
    return type_key();
}
std::shared_ptr<ClassID> EnumeratedDescriptorStructure::get_TypeID() {
    NodeView n = node();
    // A value holds the type in id. An entry holds it in key, the field that the constructor of
    // EnumeratedReferenceStructure fills from type_id.
    return ClassIDModel::of(n.value ? n.value->id : n.entry->key);
}
void EnumeratedDescriptorStructure::set_TypeID(const std::shared_ptr<ClassID>& v) {
    const edesc::Identifier& id = identifier_arg(v, "value");
    // Type and enumeration value are set one at a time, so between the two calls the pair may not
    // belong together; nothing checks that it does.
    edit([&](NodeView n) { (n.value ? n.value->id : n.entry->key) = id; });
}
std::shared_ptr<ClassID> EnumeratedDescriptorStructure::get_EnumName() {
    NodeView n = node();
    // The partner of get_TypeID: id2 in a value, the field value in an entry. Mixing up id and id2
    // would swap the type and its value.
    return ClassIDModel::of(n.value ? n.value->id2 : n.entry->value);
}
void EnumeratedDescriptorStructure::set_EnumName(const std::shared_ptr<ClassID>& v) {
    const edesc::Identifier& id = identifier_arg(v, "value");
    edit([&](NodeView n) { (n.value ? n.value->id2 : n.entry->value) = id; });
}
int32_t EnumeratedDescriptorStructure::getsa_StructureKey() {
    return layerresources::code("enum");
}

std::shared_ptr<EnumeratedReferenceStructure> EnumeratedReferenceStructure::ctor_000_EnumeratedReferenceStructure(
    const std::shared_ptr<ClassID>& key_name, const std::shared_ptr<ClassID>& class_id,
    const std::shared_ptr<ClassID>& type_id, const std::shared_ptr<ClassID>& enum_name) {
    edesc::ReferenceItem r = layerresources::entry_of(layerresources::kEnmr);
    // Checked in the order class, type, value, and the first null one throws. All three are
    // separate fields of the entry, while an 'enum' value has no class at all.
    r.class_id = identifier_arg(class_id, "classId");
    r.key = identifier_arg(type_id, "typeId");
    r.value = identifier_arg(enum_name, "enumName");
    return layerresources::standalone<EnumeratedReferenceStructure>(key_name, std::move(r));
}
int32_t EnumeratedReferenceStructure::get_Key() {
    return type_key();
}
String EnumeratedReferenceStructure::get_ClassName() {
    return layerresources::text_result(entry().name);
}
void EnumeratedReferenceStructure::set_ClassName(const String& v) {
    std::u16string text = layerresources::stored_text(v);
    edit([&](NodeView n) { n.entry->name = std::move(text); });
}
std::shared_ptr<ClassID> EnumeratedReferenceStructure::get_ClassID() {
    // The class is what an 'Enmr' entry has beyond an 'enum' value, so it is read from the entry
    // directly.
    return ClassIDModel::of(entry().class_id);
}
void EnumeratedReferenceStructure::set_ClassID(const std::shared_ptr<ClassID>& v) {
    const edesc::Identifier& id = identifier_arg(v, "value");
    edit([&](NodeView n) { n.entry->class_id = id; });
}
int32_t EnumeratedReferenceStructure::getsa_EnumeratedStructureKey() {
    return layerresources::code("Enmr");
}

// ------------------------------------------------------------ containers

std::shared_ptr<DescriptorStructure> DescriptorStructure::ctor_000_DescriptorStructure(
    const std::shared_ptr<ClassID>& key_name, const std::shared_ptr<ClassID>& class_id, const String& class_name,
    const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& structures) {
    edesc::Descriptor d;
    // Only the class id must be given. A null class_name becomes an empty name, and null
    // structures give a descriptor without items.
    d.class_id = identifier_arg(class_id, "classId");
    d.name = layerresources::stored_text(class_name);
    // The items are copies, so the structures passed in stay usable and independent of the new
    // descriptor.
    d.items = layerresources::items_of(structures);
    return layerresources::standalone<DescriptorStructure>(key_name, edesc::Value::of_object(std::move(d)));
}
// Before the items: the key name, the type, the class name, the class id
// and the item count.
int32_t DescriptorStructure::call_000_GetHeaderLength() {
    const edesc::Descriptor& d = layerresources::object_of(value());
    // Adds to the shared part 4 bytes for the length of the name, 2 for each of its UTF-16 units,
    // the class id and 4 for the item count. A class name 'Fill' is stored as 5 units with its
    // NUL, so it takes 4 plus 10 bytes.
    return header_length() + static_cast<int32_t>(4 + 2 * d.name.size() + edesc::identifier_length(d.class_id) + 4);
}
int32_t DescriptorStructure::get_Key() {
    return type_key();
}
String DescriptorStructure::get_ClassName() {
    // Shared with ObjectArrayStructure through a helper, since both keep their name, class id and
    // items in a descriptor.
    return layerresources::held_class_name(*this);
}
void DescriptorStructure::set_ClassName(const String& v) {
    layerresources::set_held_class_name(*this, v);
}
std::shared_ptr<ClassID> DescriptorStructure::get_ClassID() {
    return layerresources::held_class_id(*this);
}
void DescriptorStructure::set_ClassID(const std::shared_ptr<ClassID>& v) {
    layerresources::set_held_class_id(*this, v);
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> DescriptorStructure::get_Structures() {
    // The structures are live views: editing one edits this descriptor. The array is only a list
    // of them, so adding to it or removing from it has no effect until it is given to
    // set_Structures.
    return layerresources::wrap_children(root(), path());
}
void DescriptorStructure::set_Structures(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    // Replaces all items. An array from get_Structures can be changed and passed straight back, as
    // its nodes are copied before the old items go.
    layerresources::set_held_items(*this, v);
}
int32_t DescriptorStructure::getsa_StructureKey() {
    return layerresources::code("Objc");
}

// The count an object array stores before its class is the number of
// objects, which is the length of each of its value lists.
std::shared_ptr<ObjectArrayStructure> ObjectArrayStructure::ctor_000_ObjectArrayStructure(
    const String& key_name, const String& class_id_name,
    const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& structures) {
    // Tested here so that the exception names this overload's own parameter, classIdName.
    if (!class_id_name) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'classIdName')");
    // A null key name stays null and gives a structure without a key, while the class name is
    // required.
    std::shared_ptr<ClassID> key = key_name ? ClassID::ctor_005_ClassID(key_name) : nullptr;
    return ctor_001_ObjectArrayStructure(layerresources::code("ObAr"), key, ClassID::ctor_005_ClassID(class_id_name),
                                         String(""), structures);
}
std::shared_ptr<ObjectArrayStructure> ObjectArrayStructure::ctor_001_ObjectArrayStructure(
    int32_t key, const std::shared_ptr<ClassID>& key_name, const std::shared_ptr<ClassID>& class_id,
    const String& class_name, const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& structures) {
    // The key is a parameter although a single value is accepted; the other overload passes that
    // value itself.
    if (key != layerresources::code("ObAr"))
        throw engine::ArgumentException("An object array is an 'ObAr' structure, not '" +
                                        engine::psd::fourcc_string(static_cast<engine::psd::FourCC>(key)) +
                                        "'. (Parameter 'key')");
    edesc::Value v = layerresources::value_of(type::object_array);
    // The value starts without a descriptor, and object_of creates it inside v. The reference d
    // therefore fills v directly, and v must not be moved before the last use of d.
    edesc::Descriptor& d = layerresources::object_of(v);
    d.class_id = identifier_arg(class_id, "classId");
    d.name = layerresources::stored_text(class_name);
    d.items = layerresources::items_of(structures);
    // Computed after the items are in place. With two unit lists of 3 numbers the count is 3; with
    // no such list it is 0.
    v.version = layerresources::object_count(d, 0);
    return layerresources::standalone<ObjectArrayStructure>(key_name, std::move(v));
}
int32_t ObjectArrayStructure::get_Key() {
    return type_key();
}
int32_t ObjectArrayStructure::get_StructureCount() {
    // The number of objects and not of items: an array with 2 value lists of 3 numbers each
    // answers 3, while get_Structures returns 2 structures.
    return static_cast<int32_t>(value().version);
}
String ObjectArrayStructure::get_ClassName() {
    return layerresources::held_class_name(*this);
}
void ObjectArrayStructure::set_ClassName(const String& v) {
    layerresources::set_held_class_name(*this, v);
}
std::shared_ptr<ClassID> ObjectArrayStructure::get_ClassID() {
    return layerresources::held_class_id(*this);
}
void ObjectArrayStructure::set_ClassID(const std::shared_ptr<ClassID>& v) {
    layerresources::set_held_class_id(*this, v);
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> ObjectArrayStructure::get_Structures() {
    // One structure for each item of the shared descriptor, so for each value list and not for
    // each object.
    return layerresources::wrap_children(root(), path());
}
void ObjectArrayStructure::set_Structures(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    // The helper sees the object array type and also renews the count that get_StructureCount
    // returns.
    layerresources::set_held_items(*this, v);
}
int32_t ObjectArrayStructure::getsa_StructureKey() {
    return layerresources::code("ObAr");
}

std::shared_ptr<ListStructure> ListStructure::ctor_000_ListStructure(const std::shared_ptr<ClassID>& key_name) {
    // Starts empty; the elements come through set_Types, which accepts values of mixed types.
    return layerresources::standalone<ListStructure>(key_name, edesc::Value::of_list({}));
}
int32_t ListStructure::get_Key() {
    return type_key();
}
int32_t ListStructure::get_ItemsCount() {
    // Counts the elements present in the list and does not use declared_count.
    return static_cast<int32_t>(value().list.size());
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> ListStructure::get_Types() {
    return layerresources::wrap_children(root(), path());
}
// The elements of a list are stored without key names.
void ListStructure::set_Types(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    // Null is refused; pass an empty array to clear the list.
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The new list is complete before the edit starts, so an entry refused halfway leaves the old
    // elements untouched.
    std::vector<edesc::Value> list;
    for (StructureNode& n : layerresources::nodes_of(v)) {
        auto* value = std::get_if<edesc::Value>(&n.body);
        if (!value)
            throw engine::ArgumentException(
                "An entry of a reference cannot stand as an element of a list. (Parameter 'value')");
        // Only the value is taken from the copied node. A key name the structure had is dropped
        // without an error, in contrast to items_of, which demands one.
        list.push_back(std::move(*value));
    }
    edit([&](NodeView n) {
        n.value->list = std::move(list);
        // The declared count belonged to the elements just replaced, so it must not outlive them.
        n.value->declared_count.reset();
    });
}
int32_t ListStructure::getsa_StructureKey() {
    return layerresources::code("VlLs");
}

std::shared_ptr<ReferenceStructure> ReferenceStructure::ctor_000_ReferenceStructure(
    const std::shared_ptr<ClassID>& key_name) {
    // Starts with no entries; set_Items fills it.
    return layerresources::standalone<ReferenceStructure>(key_name, layerresources::value_of(type::reference));
}
int32_t ReferenceStructure::get_Key() {
    return type_key();
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> ReferenceStructure::get_Items() {
    // Each entry is wrapped by its form, so the array may mix property, class, name and other
    // entry structures.
    return layerresources::wrap_children(root(), path());
}
void ReferenceStructure::set_Items(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<edesc::ReferenceItem> entries;
    for (StructureNode& n : layerresources::nodes_of(v)) {
        // The reverse of the test in ListStructure::set_Types: here only entries pass. An
        // IntegerStructure made by its constructor is a 'long' value and is refused, while one
        // taken from another reference is an entry and is accepted.
        auto* entry = std::get_if<edesc::ReferenceItem>(&n.body);
        if (!entry)
            throw engine::ArgumentException(
                "A reference holds property, class, enumerated, offset, identifier, index and name entries; a "
                "value structure is none of them. (Parameter 'value')");
        entries.push_back(std::move(*entry));
    }
    // Reached only when every structure has passed, and the entries are replaced as a whole. Key
    // names of the given structures are not kept.
    edit([&](NodeView n) { n.value->reference = std::move(entries); });
}
int32_t ReferenceStructure::getsa_StructureKey() {
    return layerresources::code("obj ");
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources::typetoolinfostructures
