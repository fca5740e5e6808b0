#include "gen/interop/image/data_stream_supporter_model.hpp"

namespace vemora::interop::api {

const std::string& required_path(const String& file_path) {
    if (!file_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'filePath')");
    return *file_path;
}

engine::Stream& required_stream(const StreamRef& stream) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    return *stream;
}

void DataStreamSupporterModel::save_data() {
    not_implemented("Vemora.PSD.DataStreamSupporter.Save() of an object without a data stream");
}
void DataStreamSupporterModel::save_data(engine::Stream&) {
    not_implemented("Vemora.PSD.DataStreamSupporter.Save(Stream stream) of an object without a data stream");
}
void DataStreamSupporterModel::save_data(const std::string&, bool) {
    not_implemented("Vemora.PSD.DataStreamSupporter.Save(String filePath) of an object without a data stream");
}
void DataStreamSupporterModel::cache_all() {
    not_implemented("Vemora.PSD.DataStreamSupporter.CacheData() of an object without a data stream");
}
bool DataStreamSupporterModel::all_cached() const {
    not_implemented("Vemora.PSD.DataStreamSupporter.IsCached of an object without a data stream");
}
std::shared_ptr<StreamContainer> DataStreamSupporterModel::data_container() {
    not_implemented("Vemora.PSD.DataStreamSupporter.DataStreamContainer of an object without a data stream");
}

void DataStreamSupporter::call_000_Save() {
    save_data();
}

void DataStreamSupporter::call_001_Save(const StreamRef& stream) {
    save_data(required_stream(stream));
}

void DataStreamSupporter::call_002_Save(const String& file_path) {
    save_data(required_path(file_path), true);
}

void DataStreamSupporter::call_003_Save(const String& file_path, bool over_write) {
    save_data(required_path(file_path), over_write);
}

void DataStreamSupporter::call_000_CacheData() {
    cache_all();
}

std::shared_ptr<StreamContainer> DataStreamSupporter::get_DataStreamContainer() {
    return data_container();
}

bool DataStreamSupporter::get_IsCached() {
    return all_cached();
}

}  // namespace vemora::interop::api
