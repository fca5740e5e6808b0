/*
 * Exercises the thread pool and the per-operation state that travels with its work. Items and
 * tasks record what they saw in atomics or under a mutex, and the test thread compares the totals
 * once the call has returned or a flag is set. Buffer hints and cancellation tokens are installed
 * by scope objects, so the tests check values inside nested scopes and again after these end.
 */
#include "vemora/engine/parallel.hpp"

#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

using vemora::engine::parallel_for;

TEST(ParallelFor, VisitsEveryIndexOnce) {
    // Covers no items at all, a single one, a handful, and enough for several threads to share.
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
    // Each of the 8 outer items starts 8 inner ones, so a total of 64 shows that none is lost or
    // run twice, and that an inner call made from within an item returns.
    parallel_for(8, [&](std::size_t) { parallel_for(8, [&](std::size_t) { total++; }); });
    EXPECT_EQ(total.load(), 64);
}

namespace {

using vemora::engine::CancellationScope;
using vemora::engine::CancellationToken;
using vemora::engine::check_cancelled;
using vemora::engine::current_cancellation;
using vemora::engine::OperationInterruptedException;

}  // namespace

TEST(BufferHint, TheOperationsHintComesBeforeTheProcessWideOne) {
    using vemora::engine::buffer_budget;
    using vemora::engine::BufferHintScope;
    using vemora::engine::set_buffer_size_hint;
    constexpr std::size_t mb = std::size_t(1) << 20;
    // No hint is in force yet, so the budget comes back unchanged. This relies on other tests
    // leaving the process-wide hint at 0.
    EXPECT_EQ(buffer_budget(16 * mb), 16 * mb);
    set_buffer_size_hint(4);
    // The hint counts units of 2^20 bytes and the smaller value wins: 4 against 16 gives 4 * mb.
    EXPECT_EQ(buffer_budget(16 * mb), 4 * mb);
    EXPECT_EQ(buffer_budget(mb), mb);  // a hint only lowers
    {
        BufferHintScope scope(2);
        EXPECT_EQ(buffer_budget(16 * mb), 2 * mb);
        BufferHintScope none(0);  // no hint of its own
        EXPECT_EQ(buffer_budget(16 * mb), 2 * mb);
        BufferHintScope inner(1);  // the outer one stands
        EXPECT_EQ(buffer_budget(16 * mb), 2 * mb);
    }
    EXPECT_EQ(buffer_budget(16 * mb), 4 * mb);
    EXPECT_THROW(set_buffer_size_hint(-1), vemora::engine::ArgumentOutOfRangeException);
    // Zero clears the process-wide hint, which would otherwise stay in force for later tests in
    // the same process.
    set_buffer_size_hint(0);
    EXPECT_EQ(buffer_budget(16 * mb), 16 * mb);
}

TEST(Cancellation, ScopesNestAndRestore) {
    auto outer = std::make_shared<CancellationToken>();
    auto inner = std::make_shared<CancellationToken>();
    EXPECT_EQ(current_cancellation(), nullptr);
    {
        CancellationScope a(outer);
        EXPECT_EQ(current_cancellation(), outer);
        {
            CancellationScope b(inner);
            EXPECT_EQ(current_cancellation(), inner);
            // Only the inner token is cancelled, so the check throws here and passes again once b
            // has ended and outer is current.
            inner->cancel();
            EXPECT_THROW(check_cancelled(), OperationInterruptedException);
        }
        EXPECT_EQ(current_cancellation(), outer);
        EXPECT_NO_THROW(check_cancelled());
    }
    EXPECT_EQ(current_cancellation(), nullptr);
    // With no token installed there is nothing to interrupt, so the check passes.
    EXPECT_NO_THROW(check_cancelled());
}

TEST(Cancellation, ParallelForStopsAtTheNextItemOnEveryThread) {
    auto token = std::make_shared<CancellationToken>();
    CancellationScope scope(token);
    std::atomic<int> ran{0};
    std::atomic<int> saw_token{0};
    // The items check the token themselves too: a worker runs under the
    // caller's token, whichever thread it is.
    EXPECT_THROW(parallel_for(100000,
                              [&](std::size_t i) {
                                  if (current_cancellation() == token) saw_token++;
                                  if (i == 50) token->cancel();
                                  std::this_thread::sleep_for(std::chrono::microseconds(50));
                                  ran++;
                              }),
                 OperationInterruptedException);
    EXPECT_LT(ran.load(), 100000);
    // saw_token rises at the start of an item and ran at its end. They agree only if each started
    // item ran under the token and had finished by the time the exception reached the caller.
    EXPECT_EQ(saw_token.load(), ran.load());
}

TEST(Cancellation, AnInterruptedOperationThrowsBeforeItsFirstItem) {
    auto token = std::make_shared<CancellationToken>();
    token->cancel();
    CancellationScope scope(token);
    // A single item is tried as well as many, so a shortcut for short runs must check the token
    // too.
    for (std::size_t n : {1u, 1000u}) {
        std::atomic<int> ran{0};
        EXPECT_THROW(parallel_for(n, [&](std::size_t) { ran++; }), OperationInterruptedException) << n;
        EXPECT_EQ(ran.load(), 0) << n;
    }
}

TEST(Cancellation, QueuedTasksRunUnderTheirCallersToken) {
    auto token = std::make_shared<CancellationToken>();
    std::atomic<bool> done{false};
    std::atomic<bool> matched{false};
    {
        CancellationScope scope(token);
        // The scope may end before the task starts, so the token has to travel with the task. The
        // lambda captures locals by reference; the wait on done keeps them alive, and setting
        // matched first makes it readable after that wait.
        vemora::engine::run_async([&] {
            matched = current_cancellation() == token;
            done = true;
        });
    }
    while (!done) std::this_thread::yield();
    EXPECT_TRUE(matched.load());
}

// With every worker held, tasks queued ahead run before the task queued
// before them, in the order they were queued ahead.
TEST(Tasks, TasksQueuedAheadRunBeforeTheOnesWaiting) {
    const unsigned workers = vemora::engine::worker_count() - 1;  // the pool's threads
    if (workers == 0) GTEST_SKIP() << "no pool threads here";
    struct State {
        std::atomic<unsigned> started{0}, ended{0};
        // Blocker i spins until freed exceeds i, so a value of 1 lets only blocker 0 go and the
        // value of workers lets all go.
        std::atomic<int> freed{0};  // blockers allowed to end
        std::mutex mutex;
        std::vector<char> order;
    };
    // The tasks share ownership of the state, so a task still returning when the test ends does
    // not touch a dead object.
    auto s = std::make_shared<State>();
    for (unsigned i = 0; i < workers; ++i)
        vemora::engine::post_task(
            [s, i] {
                s->started++;
                while (s->freed.load() <= static_cast<int>(i)) std::this_thread::yield();
                s->ended++;
            },
            false);
    while (s->started.load() < workers) std::this_thread::yield();
    auto record = [s](char c) {
        return [s, c] {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->order.push_back(c);
        };
    };
    // Every pool thread is spinning in a blocker by now, so these three stay queued. With c first,
    // then a and b queued ahead, the expected order is a, b, c.
    vemora::engine::post_task(record('c'), false);
    vemora::engine::post_task(record('a'), true);
    vemora::engine::post_task(record('b'), true);
    // Freeing a single worker matters: with two or more, the tasks could overlap and their
    // recorded order would say nothing about the queue.
    s->freed = 1;  // one worker takes the queue in its order
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (s->order.size() == 3) break;
        }
        std::this_thread::yield();
    }
    // Releases the blockers still spinning, which would otherwise hold their pool threads for
    // good.
    s->freed = static_cast<int>(workers);
    while (s->ended.load() < workers) std::this_thread::yield();
    EXPECT_EQ(std::string(s->order.begin(), s->order.end()), "abc");
}
