/*
 * Implements the exception and progress records of the task facility: factories store the given
 * values in shared objects, and getters and to_string read them back.
 */
#include "gen/interop/asynctask/asynctask/async_task_exception_model.hpp"
#include "gen/interop/asynctask/asynctask/async_task_progress_model.hpp"

namespace vemora::interop::api::asynctask {

std::u16string AsyncTaskExceptionModel::to_string() const {
    std::string text = "Vemora.PSD.AsyncTask.AsyncTaskException";
    // A null or empty message leaves the type name alone; the message "stopped" gives
    // "Vemora.PSD.AsyncTask.AsyncTaskException: stopped".
    if (message_ && !message_->empty()) text += ": " + *message_;
    return utf8_to_utf16(text);
}

std::shared_ptr<AsyncTaskException> AsyncTaskException::ctor_000_AsyncTaskException(const String& message) {
    return std::make_shared<AsyncTaskException>(message);
}

std::shared_ptr<AsyncTaskProgress> AsyncTaskProgress::ctor_000_AsyncTaskProgress(int32_t progress_percentage,
                                                                                 int64_t duration) {
    return std::make_shared<AsyncTaskProgress>(progress_percentage, duration);
}
int64_t AsyncTaskProgress::get_Duration() {
    return duration_ticks_;
}
int32_t AsyncTaskProgress::get_ProgressPercentage() {
    return percentage_;
}

}  // namespace vemora::interop::api::asynctask
