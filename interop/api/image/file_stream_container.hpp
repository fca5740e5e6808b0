// FileStreamContainer: a container over a file it created or opened.
#pragma once

#include "gen/interop/image/file_stream_container_base.hpp"

namespace vemora::interop::api {

class FileStreamContainerModel : public gen::FileStreamContainerBase {
public:
    engine::FileStreamContainer& file() const;
};

}  // namespace vemora::interop::api
