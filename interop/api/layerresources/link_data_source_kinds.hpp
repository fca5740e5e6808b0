// The linked-file records by kind.
#pragma once

#include "api/layerresources/link_data_source.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/li_fd_data_source_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/li_fe_data_source_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

// Declares the two model classes for embedded and external linked-file records; both bodies are
// empty, so holding a record and writing it back must come from their generated bases.
class LiFdDataSourceModel : public gen::LiFdDataSourceBase {};
class LiFeDataSourceModel : public gen::LiFeDataSourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
