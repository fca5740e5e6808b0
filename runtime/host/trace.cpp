#include "trace.hpp"

#include "pal.hpp"

#include <cstdarg>

namespace trace {

bool g_enabled = false;

void initialize() {
    if (g_enabled) return;
    pal::string_t value;
    if (pal::getenv("COREHOST_TRACE", value)) {
        g_enabled = pal::to_int(value) > 0;
        if (g_enabled) info("%s", "CLR host tracing enabled");
    }
}

#define VEMORA_TRACE_LINE(sink) \
    va_list args;               \
    va_start(args, format);     \
    sink(format, args);         \
    va_end(args)

void info(const char* format, ...) {
    if (!g_enabled) return;
    VEMORA_TRACE_LINE(pal::out_vprintf);
}

void verbose(const char* format, ...) {
    if (!g_enabled) return;
    VEMORA_TRACE_LINE(pal::out_vprintf);
}

void warning(const char* format, ...) {
    if (!g_enabled) return;
    VEMORA_TRACE_LINE(pal::out_vprintf);
}

void error(const char* format, ...) {
    VEMORA_TRACE_LINE(pal::err_vprintf);
}

#undef VEMORA_TRACE_LINE

void enable() {
    g_enabled = true;
}
void disable() {
    g_enabled = false;
}
bool is_enabled() {
    return g_enabled;
}

}  // namespace trace
