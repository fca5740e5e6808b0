/*
 * Runs loops and single tasks on one shared pool of threads, and carries cancellation and buffer
 * hints along per thread. parallel_for puts a job on its own stack, queues it, works on it
 * together with the pool and returns once no worker is inside it. Single tasks wait in a second
 * queue that workers serve only while no job is queued. The thread-local flag for being inside the
 * pool makes nested loops run inline, and the thread-local cancellation token is copied into each
 * job or task, as it would not reach another thread by itself.
 */
#include "vemora/engine/parallel.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vemora::engine {

namespace {

thread_local bool t_inside_pool = false;
thread_local std::shared_ptr<const CancellationToken> t_cancellation;

// Runs `f` with `token` as the thread's current one.
template <class F>
void with_cancellation(const std::shared_ptr<const CancellationToken>& token, F&& f) {
    CancellationScope scope(token);
    f();
}

// One job of parallel_for: workers pull indices until none are left.
struct Job {
    const std::function<void(std::size_t)>* body;
    std::size_t count;
    // The caller's token: every item checks it first, on whichever thread.
    std::shared_ptr<const CancellationToken> cancellation;
    // The next index to hand out. It may pass `count`, as each thread draws one index too many
    // before it stops: 3 items on 2 threads leave it at 5.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex error_mutex;
    // Pool workers now inside run(); the calling thread is not counted.
    std::atomic<unsigned> active{0};

    void run() {
        CancellationScope scope(cancellation);
        for (;;) {
            std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            // After a failure the index just drawn is dropped. Items already started on other
            // threads still finish.
            if (i >= count || failed.load(std::memory_order_relaxed)) return;
            try {
                check_cancelled();
                (*body)(i);
            } catch (...) {
                // Several items can fail at once; the first to take the lock is the one the caller
                // sees.
                std::lock_guard<std::mutex> lock(error_mutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    }
};

class Pool {
public:
    explicit Pool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { loop(); });
    }
    // Tasks still queued are dropped, while a task already running is waited for by the join.
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : workers_) t.join();
    }

    std::size_t threads() const { return workers_.size(); }

    void post(std::function<void()> task, bool ahead) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // With A1 and N1 queued and one task ahead, a new A2 goes in at index 1, giving A1,
            // A2, N1.
            if (ahead) {
                // Behind the tasks queued ahead before, in their order.
                tasks_.insert(tasks_.begin() + static_cast<std::ptrdiff_t>(ahead_), std::move(task));
                ++ahead_;
            } else {
                tasks_.push_back(std::move(task));
            }
        }
        wake_.notify_one();
    }

    // The caller works too, so the job gets done even if every worker is busy or the pool has no
    // threads.
    void run(Job& job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(&job);
        }
        wake_.notify_all();
        t_inside_pool = true;
        job.run();
        t_inside_pool = false;
        std::unique_lock<std::mutex> lock(mutex_);
        // The job leaves the queue once its indices are handed out; wait for
        // the workers still inside it.
        auto it = std::find(queue_.begin(), queue_.end(), &job);
        if (it != queue_.end()) queue_.erase(it);
        // The job lives on the caller's stack. Once it is off the queue no worker can enter it, so
        // a zero count here means it can be destroyed.
        done_.wait(lock, [&] { return job.active.load() == 0; });
    }

private:
    void loop() {
        t_inside_pool = true;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || !tasks_.empty(); });
            if (stopping_) return;
            // A parallel_for has a thread waiting for it, a queued task has
            // not: the tasks take the workers it leaves.
            if (queue_.empty()) {
                std::function<void()> task = std::move(tasks_.front());
                tasks_.pop_front();
                if (ahead_ > 0) --ahead_;
                lock.unlock();
                try {
                    task();
                } catch (...) {
                    // The task reports its own errors; nothing waits here.
                }
                task = nullptr;  // what it holds goes before the lock is taken
                lock.lock();
                continue;
            }
            Job* job = queue_.front();
            // All indices are handed out, though some may still be running. Only the queue entry
            // goes; the caller waits on `active`.
            if (job->next.load() >= job->count) {
                queue_.pop_front();
                continue;
            }
            // Counted before the lock is released, or the caller could see zero and destroy the
            // job while this worker enters it.
            job->active.fetch_add(1);
            lock.unlock();
            job->run();
            lock.lock();
            if (job->active.fetch_sub(1) == 1) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job*> queue_;
    std::deque<std::function<void()>> tasks_;
    std::size_t ahead_ = 0;  // tasks at the front of tasks_ queued ahead
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

std::atomic<unsigned> g_worker_override{0};

unsigned usable_cores() {
    // Worked out once, so a later change of the variable has no effect. "8" gives 8, while "0",
    // "2000" or text without a number falls through to the system's count.
    static const unsigned count = [] {
        if (const char* env = std::getenv("VEMORA_THREADS")) {
            long n = std::strtol(env, nullptr, 10);
            if (n >= 1 && n <= 1024) return static_cast<unsigned>(n);
        }
#if defined(__linux__)
        // The cores this process may run on (taskset, cgroup cpusets), not
        // all the machine has: more threads than cores only queue up.
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            return static_cast<unsigned>(CPU_COUNT(&set));
#endif
        return std::max(1u, std::thread::hardware_concurrency());
    }();
    return count;
}

Pool& pool() {
    // One thread fewer than cores, because the caller of parallel_for works as well: 8 cores give
    // 7 workers.
    static Pool instance(usable_cores() > 1 ? usable_cores() - 1 : 0);
    return instance;
}

}  // namespace

CancellationScope::CancellationScope(std::shared_ptr<const CancellationToken> token)
    : previous_(std::exchange(t_cancellation, std::move(token))) {}

CancellationScope::~CancellationScope() {
    t_cancellation = std::move(previous_);
}

const std::shared_ptr<const CancellationToken>& current_cancellation() {
    return t_cancellation;
}

void check_cancelled() {
    if (t_cancellation && t_cancellation->cancelled())
        throw OperationInterruptedException("The operation was interrupted.");
}

namespace {
std::atomic<std::int32_t> g_buffer_size_hint{0};
thread_local std::int32_t t_buffer_size_hint = 0;
}  // namespace

BufferHintScope::BufferHintScope(std::int32_t megabytes) : previous_(t_buffer_size_hint) {
    // The outermost positive hint wins; an inner scope does not replace it.
    if (megabytes > 0 && t_buffer_size_hint <= 0) t_buffer_size_hint = megabytes;
}

BufferHintScope::~BufferHintScope() {
    t_buffer_size_hint = previous_;
}

std::int32_t buffer_size_hint() {
    return g_buffer_size_hint.load(std::memory_order_relaxed);
}

void set_buffer_size_hint(std::int32_t megabytes) {
    if (megabytes < 0)
        throw ArgumentOutOfRangeException("The buffer size hint must not be negative. (Parameter 'value')");
    g_buffer_size_hint.store(megabytes, std::memory_order_relaxed);
}

// The thread's hint goes before the process-wide one, and no hint leaves `wanted` as it is. A hint
// of 2 cuts 5000000 to 2097152, a hint of 8 leaves it.
std::size_t buffer_budget(std::size_t wanted) {
    const std::int32_t hint = t_buffer_size_hint > 0 ? t_buffer_size_hint : buffer_size_hint();
    if (hint <= 0) return wanted;
    return std::min(wanted, static_cast<std::size_t>(hint) << 20);
}

unsigned worker_count() {
    const unsigned o = g_worker_override.load(std::memory_order_relaxed);
    return o ? o : usable_cores();
}

// Zero removes the override. The pool does not grow with it: worker_count() is only compared with
// 1 here.
void set_worker_count(unsigned count) {
    g_worker_override.store(count, std::memory_order_relaxed);
}

void run_async(std::function<void()> task) {
    // On a pool thread the task runs at once, before this call returns.
    if (t_inside_pool) {
        task();
        return;
    }
    post_task(std::move(task), false);
}

void post_task(std::function<void()> task, bool ahead) {
    if (worker_count() == 1 || pool().threads() == 0) {
        task();
        return;
    }
    // The token is read here, on the posting thread; on the worker it would be that thread's own.
    pool().post([token = t_cancellation, task = std::move(task)] { with_cancellation(token, task); }, ahead);
}

bool inside_pool_body() {
    return t_inside_pool;
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body) {
    if (count == 0) return;
    // A nested loop stays on its thread, so a worker never blocks waiting for other workers.
    if (count == 1 || t_inside_pool || worker_count() == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            check_cancelled();
            body(i);
        }
        return;
    }
    Job job;
    job.body = &body;
    job.count = count;
    job.cancellation = t_cancellation;
    pool().run(job);
    // No lock is needed, as run() returns only after the last worker has left the job.
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace vemora::engine
