// Facts about this build of the library, fixed when the build is
// configured (the project version, the release date).
#pragma once

#include <cstdint>
#include <string>

namespace vemora::engine {

struct BuildInfo {
    static std::string product();
    static std::string assembly_version();  // major.minor.patch.0
    static std::string file_version();      // major.minor.patch.tweak
    static std::int32_t product_major();
    static std::int32_t product_minor();
    // The release date (UTC).
    static std::int32_t release_year();
    static std::int32_t release_month();
    static std::int32_t release_day();
};

}  // namespace vemora::engine
