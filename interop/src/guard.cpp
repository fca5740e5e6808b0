#include "vemora/interop/guard.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/interop/callbacks.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace vemora::interop {

void report_exception(std::string_view type_name, std::string_view message) noexcept {
    try {
        ModuleCallbacks& cb = module_callbacks();
        if (!cb.exception || !cb.str_builder) {
            // Nobody to tell yet (the callbacks come first at start-up).
            std::fprintf(stderr, "Pontexa.Vemora.PSD: unreported %.*s: %.*s\n", static_cast<int>(type_name.size()),
                         type_name.data(), static_cast<int>(message.size()), message.data());
            return;
        }
        PyRef name = make_py_str_utf8(type_name);
        PyRef text = make_py_str_utf8(message);
        cb.exception(name, text);  // takes both references
    } catch (...) {
        std::fprintf(stderr, "Pontexa.Vemora.PSD: could not report an exception\n");
    }
}

void report_current_exception() noexcept {
    try {
        throw;
    } catch (const engine::Exception& e) {
        // The whole message: what() would end it at an embedded NUL.
        report_exception(e.type_name(), e.message());
    } catch (const std::exception& e) {
        // The runtime's own texts ("std::bad_alloc", "vector::_M_fill_insert")
        // mean nothing to a caller; the report names what they amount to.
        try {
            const engine::ErrorReport report = engine::error_report(e);
            report_exception(report.type_name, report.message);
        } catch (...) {
            report_exception("System.OutOfMemoryException",
                             "Insufficient memory to continue the execution of the program.");
        }
    } catch (...) {
        report_exception("System.Exception", "An unknown error occurred.");
    }
}

}  // namespace vemora::interop
