/*
 * Prints one "[component] message" line to stderr when tracing is on, a choice read once, at the
 * first call: unset, empty or a leading '0' means off.
 */
#include "hosting.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vemora::clr {

void standin_trace(const char* component, const char* format, ...) {
    static const bool enabled = [] {
        const char* v = std::getenv("VEMORA_STANDIN_TRACE");
        return v && *v && *v != '0';
    }();
    if (!enabled) return;
    std::fprintf(stderr, "[%s] ", component);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace vemora::clr
