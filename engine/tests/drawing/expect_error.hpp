// Checks that a call throws a given engine exception with an exact message.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

template <class E, class F>
void expect_error(F&& call, std::string_view message) {
    try {
        call();
        ADD_FAILURE() << "nothing thrown; expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(std::string_view(e.what()), message);
    }
}
