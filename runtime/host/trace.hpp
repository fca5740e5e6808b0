// Diagnostic lines of the host, on standard output, switched on when
// COREHOST_TRACE holds an integer above 0 at host start.
#pragma once

namespace trace {

extern bool g_enabled;

void initialize();
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void enable();
void disable();
bool is_enabled();

}  // namespace trace
