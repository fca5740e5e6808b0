/*
 * Reads a colour profile from a caller's stream, has it checked against a colour model and keeps
 * both the bytes and the stream. The bytes decide whether a profile is set; the stream is kept so
 * that get can hand it back. Bytes set directly have no stream, so get makes one over them.
 */
#include "api/sources/icc_profiles.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/stream.hpp"

namespace vemora::interop::api::sources {

std::vector<std::uint8_t> icc_profile_of(const std::shared_ptr<StreamSource>& source, engine::ColorModel model) {
    if (!source) return {};
    const std::shared_ptr<engine::Stream>& stream = static_cast<const engine::StreamSource&>(*source->object).stream();
    if (!stream || !stream->can_read() || !stream->can_seek())
        throw engine::ArgumentException("A colour profile is read from a stream that can be read and sought.");
    const std::int64_t length = stream->length();
    // Profiles are kilobytes, rarely a few megabytes; anything far beyond is
    // not one.
    constexpr std::int64_t limit = std::int64_t(64) << 20;
    if (length <= 0 || length > limit)
        throw engine::ArgumentException("The stream holds no colour profile (" + std::to_string(length) + " bytes).");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = stream->read_at(static_cast<std::int64_t>(got), bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    // A stream may end before its stated length; trimming keeps the unread zero bytes away from
    // the check.
    bytes.resize(got);
    engine::color::check_profile(bytes, model);
    return bytes;
}

void IccProfileProperty::set(const std::shared_ptr<StreamSource>& source, engine::ColorModel model) {
    // Reading comes first because it can throw, and then the earlier bytes and source both stay. A
    // null source clears both.
    bytes_ = icc_profile_of(source, model);
    source_ = source ? std::static_pointer_cast<engine::StreamSource>(source->object) : nullptr;
}

void IccProfileProperty::set_bytes(std::vector<std::uint8_t> bytes) {
    bytes_ = std::move(bytes);
    // The old stream no longer matches the bytes, so get must not return it.
    source_.reset();
}

std::shared_ptr<StreamSource> IccProfileProperty::get() {
    if (bytes_.empty()) return nullptr;
    if (source_) return std::make_shared<StreamSource>(source_);
    // A stream of its own each time, read from the start.
    return std::make_shared<StreamSource>(
        std::make_shared<engine::StreamSource>(std::make_shared<engine::MemoryStream>(bytes_, false), false));
}

}  // namespace vemora::interop::api::sources
