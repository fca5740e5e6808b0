// FileCreateSource and FileOpenSource over the engine's file sources.
#pragma once

// The base class first: the generated bases derive from it.
#include "gen/interop/sources/sources/file_source_model.hpp"

#include "gen/interop/sources/sources/file_create_source_base.hpp"
#include "gen/interop/sources/sources/file_open_source_base.hpp"

namespace vemora::interop::api::sources {

class FileCreateSourceModel : public EngineSourceModel<gen::FileCreateSourceBase, engine::FileCreateSource> {
public:
    using EngineSourceModel::EngineSourceModel;
};

class FileOpenSourceModel : public EngineSourceModel<gen::FileOpenSourceBase, engine::FileOpenSource> {
public:
    using EngineSourceModel::EngineSourceModel;
};

// The path argument of a file source (ArgumentNullException for null).
const std::string& source_path(const String& file_path);

}  // namespace vemora::interop::api::sources
