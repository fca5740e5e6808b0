#include "vemora/engine/parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using vemora::engine::parallel_for;

TEST(ParallelFor, VisitsEveryIndexOnce) {
    for (std::size_t n : {0u, 1u, 7u, 1000u}) {
        std::vector<std::atomic<int>> hits(n);
        parallel_for(n, [&](std::size_t i) { hits[i]++; });
        for (auto& h : hits) EXPECT_EQ(h.load(), 1);
    }
}

TEST(ParallelFor, RethrowsTheFirstErrorAndStops) {
    std::atomic<int> ran{0};
    // Every other item takes a while, so the failure is seen long before
    // the items run out, however slowly the throw unwinds.
    EXPECT_THROW(parallel_for(100000,
                              [&](std::size_t i) {
                                  if (i == 3) throw std::runtime_error("boom");
                                  std::this_thread::sleep_for(std::chrono::microseconds(100));
                                  ran++;
                              }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 100000);
}

TEST(ParallelFor, NestedCallsRunInline) {
    std::atomic<int> total{0};
    parallel_for(8, [&](std::size_t) { parallel_for(8, [&](std::size_t) { total++; }); });
    EXPECT_EQ(total.load(), 64);
}
