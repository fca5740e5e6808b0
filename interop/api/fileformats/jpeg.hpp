// JFIFData and JpegLsPresetCodingParameters: plain records the JPEG options
// take.
#pragma once

#include "gen/interop/fileformats/fileformats/jpeg/jfif_data_base.hpp"
#include "gen/interop/fileformats/fileformats/jpeg/jfif_density_units_model.hpp"
#include "gen/interop/fileformats/fileformats/jpeg/jpeg_ls_preset_coding_parameters_base.hpp"
#include "vemora/engine/formats/jpeg.hpp"

namespace vemora::interop::api::fileformats::jpeg {

// Keeps its state in the engine's JfifData, reached as object; the thumbnail accessors read and
// replace pixels there directly.
class JFIFDataModel : public EngineObject<gen::JFIFDataBase, engine::formats::JfifData> {
public:
    using EngineObject::EngineObject;
};

// Adds no state of its own: the inherited constructors bind it to the engine record that carries
// the values.
class JpegLsPresetCodingParametersModel
    : public EngineObject<gen::JpegLsPresetCodingParametersBase, engine::formats::JpegLsPresetCodingParameters> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api::fileformats::jpeg
