// Descriptors inside binary records: read where the record's reader
// stands, which then moves past them.
#pragma once

#include "io.hpp"
#include "vemora/engine/psd/descriptor.hpp"

namespace vemora::engine::psd::detail {

// A descriptor body (name, class id, items).
inline descriptor::Descriptor read_descriptor(ByteReader& r) {
    std::size_t used = 0;
    descriptor::Descriptor d = descriptor::parse(r.ahead(), &used);
    r.skip(used);
    return d;
}

// The u32 version (16) and the body.
inline descriptor::Descriptor read_versioned_descriptor(ByteReader& r) {
    std::size_t used = 0;
    descriptor::Descriptor d = descriptor::parse_versioned(r.ahead(), &used);
    r.skip(used);
    return d;
}

}  // namespace vemora::engine::psd::detail
