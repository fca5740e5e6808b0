#include "gen/interop/multithreading/multithreading/interrupt_monitor_model.hpp"

namespace vemora::interop::api::multithreading {

namespace {

// The calling thread's monitor: the thread that runs a call from Python
// is that Python thread, so each Python thread has its own.
thread_local std::shared_ptr<InterruptMonitor> t_monitor;

}  // namespace

const std::shared_ptr<InterruptMonitor>& InterruptMonitorModel::thread_local_monitor() {
    return t_monitor;
}

std::shared_ptr<const engine::CancellationToken> cancellation_of(const std::shared_ptr<InterruptMonitor>& monitor) {
    const std::shared_ptr<InterruptMonitor>& chosen = monitor ? monitor : t_monitor;
    if (!chosen) return nullptr;
    return chosen->object;
}

std::shared_ptr<InterruptMonitor> InterruptMonitor::getsa_ThreadLocalInstance() {
    return t_monitor;
}

void InterruptMonitor::setsa_ThreadLocalInstance(const std::shared_ptr<InterruptMonitor>& v) {
    t_monitor = v;
}

}  // namespace vemora::interop::api::multithreading
