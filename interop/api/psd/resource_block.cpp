#include "gen/interop/psd/fileformats/psd/resource_block_model.hpp"

#include "gen/interop/image/stream_container_model.hpp"
#include "vemora/engine/psd/image_resources.hpp"


namespace vemora::interop::api::fileformats::psd {

namespace epsd = engine::psd;

ResourceBlockModel::Engine& ResourceBlockModel::resource() const {
    if (!document_) return *own_;
    auto& items = document_->resources().items();
    if (index_ >= items.size())
        throw engine::InvalidOperationException("The resource is no longer among the document's resources.");
    return items[index_];
}

void ResourceBlockModel::attach(std::shared_ptr<epsd::Document> document, std::size_t index) {
    document_ = std::move(document);
    index_ = index;
    attach_to_call(*this);
}

void ResourceBlockModel::detach() {
    if (!document_) return;
    own_ = std::make_shared<Engine>(resource());
    document_.reset();
}

void ResourceBlock::call_000_Save(const std::shared_ptr<StreamContainer>& stream) {
    engine::StreamContainer& out = container_arg(stream, "stream");
    const std::vector<std::uint8_t> bytes = epsd::encode_resource_block(resource());
    out.stream().write(bytes.data(), bytes.size());
}

// What a reader needs of a block: a signature it knows, a name that fits
// its length byte, data that fits the size field, and for the ids with a
// layout, data in that layout.
void ResourceBlock::call_000_ValidateValues() {
    const Engine& r = resource();
    if (r.signature != epsd::fourcc("8BIM") && r.signature != epsd::fourcc("MeSa"))
        throw engine::ArgumentException("The resource signature '" + epsd::fourcc_string(r.signature) +
                                        "' is neither '8BIM' nor 'MeSa'.");
    (void)epsd::resource_block_size(r);  // refuses what the block cannot write
    (void)epsd::decode_resource(r);
}

int32_t ResourceBlock::get_Signature() {
    return static_cast<int32_t>(resource().signature);
}
int16_t ResourceBlock::get_ID() {
    return static_cast<int16_t>(resource().id);
}
void ResourceBlock::set_ID(int16_t v) {
    resource().id = static_cast<std::uint16_t>(v);
}

// The name is a Pascal string: one byte per character, Latin-1.
String ResourceBlock::get_Name() {
    std::string out;
    for (std::uint8_t c : resource().name) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
void ResourceBlock::set_Name(const String& v) {
    std::vector<std::uint8_t> bytes;
    if (v) {
        const std::string& s = *v;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(s[i]);
            if (c < 0x80) {
                bytes.push_back(c);
            } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size()) {
                bytes.push_back(
                    static_cast<std::uint8_t>(((c & 0x1F) << 6) | (static_cast<std::uint8_t>(s[++i]) & 0x3F)));
            } else {
                throw engine::ArgumentException("A resource name holds Latin-1 characters only. (Parameter 'value')");
            }
        }
    }
    if (bytes.size() > 255)
        throw engine::ArgumentException("A resource name is at most 255 characters. (Parameter 'value')");
    resource().name = std::move(bytes);
}
int32_t ResourceBlock::get_DataSize() {
    return static_cast<int32_t>(resource().data.size());
}
int32_t ResourceBlock::get_Size() {
    return static_cast<int32_t>(epsd::resource_block_size(resource()));
}
// The version that introduced a block follows its id, whether or not the
// block is one of the typed kinds.
int32_t ResourceBlock::get_MinimalVersion() {
    return epsd::resource_minimal_version(resource().id);
}
int32_t ResourceBlock::getsa_ResouceBlockSignature() {
    return static_cast<int32_t>(epsd::fourcc("8BIM"));
}
int32_t ResourceBlock::getsa_ResouceBlockMeSaSignature() {
    return static_cast<int32_t>(epsd::fourcc("MeSa"));
}

}  // namespace vemora::interop::api::fileformats::psd
