// Splitting work across cores.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace vemora::engine {

// Number of worker threads the engine uses (the cores the process may run
// on, at least 1; the environment variable VEMORA_THREADS overrides it).
unsigned worker_count();

// Makes worker_count() return `count` from now on (0: the cores again), for
// tests and tools that compare runs with different thread counts. The pool
// keeps the threads it started with.
void set_worker_count(unsigned count);

// A request to stop a running operation, shared between whoever may ask
// (another thread) and the operation, which looks at it between bands.
class CancellationToken {
public:
    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

// Makes `token` the one the operations of this thread answer to, until the
// scope ends (the previous one then comes back); a null token means none.
// parallel_for and run_async carry the caller's token to their workers.
class CancellationScope {
public:
    explicit CancellationScope(std::shared_ptr<const CancellationToken> token);
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    std::shared_ptr<const CancellationToken> previous_;
};

// The token of the operation this thread runs (null: none).
const std::shared_ptr<const CancellationToken>& current_cancellation();

// Throws OperationInterruptedException once the current token was
// cancelled: the check every band of long work makes.
void check_cancelled();

// The process-wide hint of the most memory, in megabytes, one internal
// buffer of long work may take (the compositor's window of bands, the
// read-ahead of a decode); 0, the default, leaves each its own size.
std::int32_t buffer_size_hint();
// ArgumentOutOfRangeException below 0.
void set_buffer_size_hint(std::int32_t megabytes);
// The bytes a buffer that would take `wanted` takes under the hint: the
// one of the operation this thread runs, else the process-wide one.
std::size_t buffer_budget(std::size_t wanted);

// Makes `megabytes` the hint of the operation this thread runs, ahead of
// the process-wide one, until the scope ends. The outermost hint set
// stands (a save's options before the image's own); 0 or below sets none.
class BufferHintScope {
public:
    explicit BufferHintScope(std::int32_t megabytes);
    ~BufferHintScope();
    BufferHintScope(const BufferHintScope&) = delete;
    BufferHintScope& operator=(const BufferHintScope&) = delete;

private:
    std::int32_t previous_;
};

// Calls body(i) for every i in [0, count), spread over the workers of a
// process-wide pool; the calling thread takes part. Returns when all calls
// are done. The first exception thrown by a body is rethrown here after the
// others finished; remaining items are skipped once one failed, and once
// the caller's cancellation token was cancelled (which throws
// OperationInterruptedException here). Calls made
// from inside a body run inline, so nesting cannot deadlock.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);

// Queues task for a worker of the same pool and returns at once; tasks run
// in the order queued, on workers no parallel_for needs. The caller
// learns of its end and of its errors through the task itself: an exception
// leaving it is dropped. Without pool threads, or from inside a pool body, it
// runs here and now.
void run_async(std::function<void()> task);

// As run_async, but queued from inside a pool body too (nothing waits for
// it there, so nesting cannot deadlock); `ahead` puts it before the tasks
// still waiting, behind the ones queued ahead before it: for a task others
// wait on. Without pool threads it runs here and now.
void post_task(std::function<void()> task, bool ahead);

// True on a thread inside a pool body (a worker's task or item, or a
// parallel_for caller inside its own items): work it queues and then waits
// for may find no worker free to run it.
bool inside_pool_body();

}  // namespace vemora::engine
