// Every native entry point runs its body through guarded(): an exception
// never leaves a delegate. It is reported through the module's exception
// callback with its type name and message, and the entry point returns its
// failure value; the module sees the pending error.
//
// A call is also one call frame: the object a member is called on is
// entered there, its document refused once disposed and locked for the
// call (vemora/interop/document_guard.hpp).
//
// A call is also one pixel operation: the pixels of every image it touches
// stay in memory until it returns, whatever the cache limits say, so that
// the references its engine code holds stay valid.
#pragma once

#include "vemora/engine/cache.hpp"
#include "vemora/interop/document_guard.hpp"

#include <string_view>
#include <type_traits>
#include <utility>

namespace vemora::interop {

// Reports an error through the module's exception callback.
void report_exception(std::string_view type_name, std::string_view message) noexcept;
// Reports the exception currently being handled.
void report_current_exception() noexcept;

template <class R, class F>
R guarded(R failure, F&& body) noexcept {
    engine::PixelOperation operation;
    CallFrame frame;
    try {
        return std::forward<F>(body)();
    } catch (...) {
        report_current_exception();
        return failure;
    }
}

template <class F>
void guarded_void(F&& body) noexcept {
    engine::PixelOperation operation;
    CallFrame frame;
    try {
        std::forward<F>(body)();
    } catch (...) {
        report_current_exception();
    }
}

}  // namespace vemora::interop
