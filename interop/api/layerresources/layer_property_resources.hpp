// The typed layer resources of a layer's identity, appearance, metadata and
// section divider. Each reads its block through the block's codec and
// writes an edit back into the block it stands for (the record's own while
// attached), so a resource nobody edits keeps its bytes.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/base_layer_section_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/cmls_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/cust_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/fxrp_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lclr_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lmsk_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnsr_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lspf_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/luni_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lyid_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lyvr_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/mlst_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/shmd_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/unknown_resource_base.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class ShmdResource;

// What the typed resources share: reading their block through its codec,
// and writing their edits.
namespace resource_blocks {

// Registers each class for its key (a key another file registered first
// keeps that file's class).
bool register_kinds(std::initializer_list<std::pair<engine::psd::FourCC, LayerResourceMaker>> kinds);
// A key as the int its resource class reports.
std::int32_t key_code(engine::psd::FourCC key);
// A block of `key` made by a constructor.
engine::psd::TaggedBlock block_of(engine::psd::FourCC key, std::vector<std::uint8_t> data);
// The bytes of a raw-data constructor as a block of `key`: null is refused,
// and so are bytes the key's codec cannot read or that hold more than the
// record and its zero padding.
engine::psd::TaggedBlock checked_block(engine::psd::FourCC key, const Bytes& data, const char* parameter);
// The bytes of an argument; null is refused.
std::vector<std::uint8_t> bytes_arg(const Bytes& data, const char* parameter);
// The block's typed value, through its key's codec.
engine::psd::BlockValue decoded(const LayerResourceModel& resource);
template <class T>
T typed(const LayerResourceModel& resource) {
    engine::psd::BlockValue v = decoded(resource);
    if (T* t = std::get_if<T>(&v)) return std::move(*t);
    throw engine::InvalidOperationException("The resource's '" + engine::psd::fourcc_string(resource.block().key) +
                                            "' block has no typed form.");
}
// The block's payload becomes `data`, framed by the writer's rules.
void store(LayerResourceModel& resource, std::vector<std::uint8_t> data);
template <class T>
void store_typed(LayerResourceModel& resource, const T& value) {
    store(resource, engine::psd::encode_block(engine::psd::BlockValue(value)));
}
// A creation time (seconds since 1970-01-01 UTC) as a UTC DateTime; none
// is the zero DateTime.
DateTimeValue time_value(std::optional<double> seconds);
// The seconds since 1970-01-01 of a DateTime (an unspecified one is taken
// as UTC).
double seconds_of(const DateTimeValue& value);
// A new resource of class `T` over a block of its own.
template <class T>
std::shared_ptr<T> made(engine::psd::TaggedBlock block) {
    auto r = std::make_shared<T>();
    r->reset(std::move(block), 1);
    return r;
}

}  // namespace resource_blocks

// An item of a metadata block handed out as a resource: its edits go back
// into that item of the metadata resource it came from.
struct MetadataItemLink {
    std::shared_ptr<ShmdResource> parent;
    std::size_t index = 0;
    // Writes the item's new bytes into the parent's block.
    void write(const std::vector<std::uint8_t>& data) const;
};

class LclrResourceModel : public gen::LclrResourceBase {};
class LuniResourceModel : public gen::LuniResourceBase {};
class LyidResourceModel : public gen::LyidResourceBase {};
class LyvrResourceModel : public gen::LyvrResourceBase {};
class LnsrResourceModel : public gen::LnsrResourceBase {};
class LspfResourceModel : public gen::LspfResourceBase {
public:
    // Sets or clears one protection bit, the others kept.
    void set_bit(std::uint32_t bit, bool on);
    bool bit(std::uint32_t bit) const;
};
class ShmdResourceModel : public gen::ShmdResourceBase {
public:
    // Replaces the bytes of item `index` (an edit of a sub-resource).
    void set_item(std::size_t index, const std::vector<std::uint8_t>& data);
};
class CustResourceModel : public gen::CustResourceBase {
public:
    MetadataItemLink link;
};
class FxrpResourceModel : public gen::FxrpResourceBase {};
class MlstResourceModel : public gen::MlstResourceBase {
public:
    MetadataItemLink link;
};
class LmskResourceModel : public gen::LmskResourceBase {};
class CmlsResourceModel : public gen::CmlsResourceBase {};
class UnknownResourceModel : public gen::UnknownResourceBase {
public:
    MetadataItemLink link;
};
class BaseLayerSectionResourceModel : public gen::BaseLayerSectionResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
