// Splitting work across cores.
#pragma once

#include <cstddef>
#include <functional>

namespace vemora::engine {

// Number of worker threads the engine uses (the cores the process may run
// on, at least 1; the environment variable VEMORA_THREADS overrides it).
unsigned worker_count();

// Calls body(i) for every i in [0, count), spread over the workers of a
// process-wide pool; the calling thread takes part. Returns when all calls
// are done. The first exception thrown by a body is rethrown here after the
// others finished; remaining items are skipped once one failed. Calls made
// from inside a body run inline, so nesting cannot deadlock.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);

}  // namespace vemora::engine
