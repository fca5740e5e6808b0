// Splitting work across cores.
#pragma once

#include <cstddef>
#include <functional>

namespace vemora::engine {

// Number of worker threads the engine uses (the cores the process may run
// on, at least 1; the environment variable VEMORA_THREADS overrides it).
unsigned worker_count();

// Makes worker_count() return `count` from now on (0: the cores again), for
// tests and tools that compare runs with different thread counts. The pool
// keeps the threads it started with.
void set_worker_count(unsigned count);

// Calls body(i) for every i in [0, count), spread over the workers of a
// process-wide pool; the calling thread takes part. Returns when all calls
// are done. The first exception thrown by a body is rethrown here after the
// others finished; remaining items are skipped once one failed. Calls made
// from inside a body run inline, so nesting cannot deadlock.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);

// Queues task for a worker of the same pool and returns at once; tasks run
// in the order queued, on workers no parallel_for needs. The caller
// learns of its end and of its errors through the task itself: an exception
// leaving it is dropped. Without pool threads, or from inside a pool body, it
// runs here and now.
void run_async(std::function<void()> task);

}  // namespace vemora::engine
