// The TIFF directory entry, the EXIF directory offset and the TIFF
// rationals.
#pragma once

#include "gen/interop/fileformats/fileformats/tiff/tiff_data_type_base.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_exif_ifd_base.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_rational_base.hpp"
#include "gen/interop/fileformats/fileformats/tiff/tiff_s_rational_base.hpp"
#include "vemora/engine/formats/tiff_tags.hpp"
#include "vemora/interop/collections.hpp"

#include <optional>

namespace vemora::interop::api::fileformats::tiff {

class TiffDataType;

class TiffDataTypeModel : public gen::TiffDataTypeBase {
public:
    // A new entry object of an engine entry.
    static std::shared_ptr<TiffDataType> of(engine::formats::TiffTag tag);

    engine::formats::TiffTag tag;
};

// The engine entries of an entry array (null: none; a null element is
// refused).
std::vector<engine::formats::TiffTag> engine_tags(const std::shared_ptr<Array<std::shared_ptr<TiffDataType>>>& tags);
// A new array of entry objects.
std::shared_ptr<Array<std::shared_ptr<TiffDataType>>> tag_array(const std::vector<engine::formats::TiffTag>& tags);

class TiffExifIfdModel : public gen::TiffExifIfdBase {
public:
    std::optional<std::uint32_t> offset;  // none: no EXIF directory
};

class TiffRationalModel : public EngineObject<gen::TiffRationalBase, engine::formats::TiffRational> {
public:
    using EngineObject::EngineObject;
};

class TiffSRationalModel : public EngineObject<gen::TiffSRationalBase, engine::formats::TiffSRational> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api::fileformats::tiff
