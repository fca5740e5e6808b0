// The kinds of descriptor structure: each a view of one node of a
// descriptor tree (see structures.hpp), holding nothing of its own.
#pragma once

#include "api/layerresources/structures.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/animated_data_section_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/alias_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/boolean_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/class_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/descriptor_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/double_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/enumerated_descriptor_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/integer_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/list_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/name_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/object_array_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/offset_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/path_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/property_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/raw_data_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/reference_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/string_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/unit_array_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/unit_structure_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/unknown_structure_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

// Adds no members to its generated base, like the classes below it: the descriptor data stays in
// the tree that the root holds. A field added to one of these classes would belong to a single
// view object, so a second structure over the same node would not see it.
class AnimatedDataSectionStructureModel : public gen::AnimatedDataSectionStructureBase {};

// The animated-data section ('AnDs') of a document: the descriptor at the
// root of `root` (an image resource's), with its items.
std::shared_ptr<AnimatedDataSectionStructure> wrap_animated_data_section(std::shared_ptr<DescriptorRoot> root);

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

namespace vemora::interop::api::fileformats::psd::layers::layerresources::typetoolinfostructures {

// The loader table in structures.cpp ties 'alis' to the name "AliasStructure", without the suffix
// used here. A structure renamed in one place needs its row there renamed too.
class AliasStructureModel : public gen::AliasStructureBase {};
class BooleanStructureModel : public gen::BooleanStructureBase {};
// Two type codes lead here, 'type' and 'GlbC'. A bound structure stays with the one it was bound
// to: if its node turns from one into the other, node() throws.
class ClassStructureModel : public gen::ClassStructureBase {};
// Stands for 'Objc' and 'GlbO' alike. Its children are reached by Item steps, so each child has a
// key name that can be changed but not removed.
class DescriptorStructureModel : public gen::DescriptorStructureBase {};
class DoubleStructureModel : public gen::DoubleStructureBase {};
class EnumeratedDescriptorStructureModel : public gen::EnumeratedDescriptorStructureBase {};
class IntegerStructureModel : public gen::IntegerStructureBase {};
// Children of a 'VlLs' node are reached by Element steps and carry no key name; giving one a key
// name throws.
class ListStructureModel : public gen::ListStructureBase {};
// The loader table has no row for this structure, nor for the offset and property ones below, so
// the built-in loaders do not answer to their names.
class NameStructureModel : public gen::NameStructureBase {};
// An 'ObAr' node is walked by Item steps like a plain descriptor, because the walk asks whether
// the value holds an object and not which type code it has.
class ObjectArrayStructureModel : public gen::ObjectArrayStructureBase {};
class OffsetStructureModel : public gen::OffsetStructureBase {};
class PathStructureModel : public gen::PathStructureBase {};
class PropertyStructureModel : public gen::PropertyStructureBase {};
class RawDataStructureModel : public gen::RawDataStructureBase {};
// The code is 'obj ' with its trailing space. Children are reached by Entry steps; an entry is a
// reference item and not a value, so no path can lead further down from it.
class ReferenceStructureModel : public gen::ReferenceStructureBase {};
class StringStructureModel : public gen::StringStructureBase {};
// Its code is 'UnFl', one step of spelling away from the 'UntF' of the single unit below; the two
// are not interchangeable in a lookup.
class UnitArrayStructureModel : public gen::UnitArrayStructureBase {};
class UnitStructureModel : public gen::UnitStructureBase {};
class UnknownStructureModel : public gen::UnknownStructureBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources::typetoolinfostructures
