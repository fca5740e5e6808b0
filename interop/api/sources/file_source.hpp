// FileSource: the base of the file sources.
#pragma once

#include "gen/interop/image/source_model.hpp"
#include "gen/interop/sources/sources/file_source_base.hpp"

namespace vemora::interop::api::sources {

class FileSourceModel : public gen::FileSourceBase {};

}  // namespace vemora::interop::api::sources
