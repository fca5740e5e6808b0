// AsyncTaskException and AsyncTaskProgress: the records of the task
// facility that Python code can make. The task interfaces have no
// implementation: no member of the library starts a task yet.
#pragma once

#include "gen/interop/asynctask/asynctask/async_task_base.hpp"
#include "gen/interop/asynctask/asynctask/async_task_exception_base.hpp"
#include "gen/interop/asynctask/asynctask/async_task_progress_base.hpp"
#include "gen/interop/asynctask/asynctask/i_async_task_base.hpp"
#include "gen/interop/asynctask/asynctask/i_async_task_state_base.hpp"

#include <cstdint>
#include <string>

namespace vemora::interop::api::asynctask {

class AsyncTaskModel : public gen::AsyncTaskBase {};

class AsyncTaskExceptionModel : public gen::AsyncTaskExceptionBase {
public:
    explicit AsyncTaskExceptionModel(String message) : message_(std::move(message)) {}
    // As .NET writes an exception: its type's name and its message.
    std::u16string to_string() const override;

protected:
    String message_;
};

class AsyncTaskProgressModel : public gen::AsyncTaskProgressBase {
public:
    AsyncTaskProgressModel(std::int32_t percentage, std::int64_t duration_ticks)
        : percentage_(percentage), duration_ticks_(duration_ticks) {}

protected:
    std::int32_t percentage_;
    std::int64_t duration_ticks_;
};

}  // namespace vemora::interop::api::asynctask
