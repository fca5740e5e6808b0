/*
 * Checks the version strings and release date that BuildInfo reports against the project version
 * that the build passes in as a macro.
 */
#include "vemora/engine/build_info.hpp"

#include <gtest/gtest.h>

#include <string>

using vemora::engine::BuildInfo;

TEST(BuildInfo, FollowsTheProjectVersion) {
    // The project version as CMake has it, major.minor.patch.
    const std::string project = VEMORA_PROJECT_VERSION;
    EXPECT_EQ(BuildInfo::assembly_version(), project + ".0");
    // A match of rfind at position 0 is a prefix test, so the fourth component is left open.
    EXPECT_EQ(BuildInfo::file_version().rfind(project + ".", 0), 0u) << BuildInfo::file_version();
    // Cutting at the last dot drops the patch, so 3.4.1 gives 3.4.
    EXPECT_EQ(std::to_string(BuildInfo::product_major()) + "." + std::to_string(BuildInfo::product_minor()),
              project.substr(0, project.rfind('.')));
    EXPECT_FALSE(BuildInfo::product().empty());
}

TEST(BuildInfo, ReleaseDateIsACalendarDate) {
    EXPECT_GE(BuildInfo::release_year(), 2000);
    EXPECT_GE(BuildInfo::release_month(), 1);
    EXPECT_LE(BuildInfo::release_month(), 12);
    EXPECT_GE(BuildInfo::release_day(), 1);
    EXPECT_LE(BuildInfo::release_day(), 31);
}
