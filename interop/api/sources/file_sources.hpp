// FileCreateSource and FileOpenSource over the engine's file sources.
#pragma once

// The base class first: the generated bases derive from it.
#include "gen/interop/sources/sources/file_source_model.hpp"

#include "gen/interop/sources/sources/file_create_source_base.hpp"
#include "gen/interop/sources/sources/file_open_source_base.hpp"

namespace vemora::interop::api::sources {

class FileCreateSourceModel : public gen::FileCreateSourceBase {
public:
    explicit FileCreateSourceModel(std::shared_ptr<engine::FileCreateSource> source) { object = std::move(source); }

protected:
    engine::FileCreateSource& source() const { return static_cast<engine::FileCreateSource&>(*object); }
};

class FileOpenSourceModel : public gen::FileOpenSourceBase {
public:
    explicit FileOpenSourceModel(std::shared_ptr<engine::FileOpenSource> source) { object = std::move(source); }

protected:
    engine::FileOpenSource& source() const { return static_cast<engine::FileOpenSource&>(*object); }
};

// The path argument of a file source (ArgumentNullException for null).
const std::string& source_path(const String& file_path);

}  // namespace vemora::interop::api::sources
