// DataStreamSupporter: an object stored in a data stream. Its members
// write and cache through the hooks below; a class that keeps no data
// stream of its own leaves them raising.
#pragma once

#include "gen/interop/image/data_stream_supporter_base.hpp"
#include "gen/interop/image/stream_container_model.hpp"
#include "vemora/engine/stream.hpp"

#include <memory>
#include <string>

namespace vemora::interop::api {

// The path and stream arguments of the saving and loading members
// (ArgumentNullException for null).
const std::string& required_path(const String& file_path);
engine::Stream& required_stream(const StreamRef& stream);

class DataStreamSupporterModel : public gen::DataStreamSupporterBase {
protected:
    // Save(): back to where the object came from, in its own format.
    virtual void save_data();
    // Save(stream) and Save(path, over_write), in its own format.
    virtual void save_data(engine::Stream& stream);
    virtual void save_data(const std::string& path, bool over_write);
    virtual void cache_all();
    virtual bool all_cached() const;
    // DataStreamContainer: the container over the object's stream.
    virtual std::shared_ptr<StreamContainer> data_container();
};

}  // namespace vemora::interop::api
