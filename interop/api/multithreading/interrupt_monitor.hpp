// InterruptMonitor: the engine's cancellation token. Long operations look
// at it between bands and stop with OperationInterruptedException.
#pragma once

#include "gen/interop/multithreading/multithreading/interrupt_monitor_base.hpp"
#include "vemora/engine/parallel.hpp"

#include <memory>

namespace vemora::interop::api::multithreading {

class InterruptMonitor;

class InterruptMonitorModel : public EngineObject<gen::InterruptMonitorBase, engine::CancellationToken> {
public:
    using EngineObject::EngineObject;
    // Other threads interrupt an operation through it while the operation
    // holds its document.
    Custody custody() const override { return Custody::Own; }

    // The monitor of the calling thread (null: none).
    static const std::shared_ptr<InterruptMonitor>& thread_local_monitor();
};

// The token an operation answers to: the given monitor's, else the one of
// the calling thread's monitor; null when neither is set.
std::shared_ptr<const engine::CancellationToken> cancellation_of(const std::shared_ptr<InterruptMonitor>& monitor);

}  // namespace vemora::interop::api::multithreading
