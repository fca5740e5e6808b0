// .NET calendar arithmetic: proleptic Gregorian calendar, 100 ns ticks
// counted from 0001-01-01 00:00:00.
#pragma once

#include <cstdint>

constexpr int64_t kTicksPerMicrosecond = 10;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerMinute = 600000000;
constexpr int64_t kTicksPerHour = 36000000000;
constexpr int64_t kTicksPerDay = 864000000000;
constexpr int64_t kMaxTicks = 3155378975999999999;  // the last tick of 9999-12-31
// Selects the low 62 bits, the tick count; the top two bits hold the kind that add_shift puts
// there.
constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;

struct DateTimeArgBuilder {
    int32_t kind = 0;
    int32_t year = 1;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t microsecond = 0;

    static const int32_t m_days_to_month365[13];
    static const int32_t m_days_to_month366[13];

    DateTimeArgBuilder() = default;
    explicit DateTimeArgBuilder(int64_t value) { from_ticks(value); }

    // 1900 is not a leap year, 2000 and 2024 are.
    bool is_leap_year() const { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
    bool to_ticks_non_kind(int64_t& out) const;
    bool to_ticks(int64_t& out) const;
    bool to_utc_ticks(int64_t offset, int64_t& out) const;
    bool to_time_ticks(int64_t offset, int64_t& out) const;
    // Packs kind into bits 62 and 63 by OR, so out must arrive with both clear. Kind 1 gives
    // 0x4000000000000000 and kind 2 sets the sign bit, which makes the packed value negative;
    // shifting as unsigned keeps that step well defined.
    void add_shift(int64_t& out) const { out |= static_cast<int64_t>(static_cast<uint64_t>(kind) << 62); }
    void from_ticks(int64_t value);
};

struct TimeSpanArgBuilder {
    int32_t days = 0;
    int32_t seconds = 0;
    int32_t microseconds = 0;

    TimeSpanArgBuilder() = default;
    explicit TimeSpanArgBuilder(int64_t value) { from_ticks(value); }

    // Not const, unlike the DateTimeArgBuilder version: the call may change the three fields.
    bool to_ticks(int64_t& out);
    void from_ticks(int64_t value);
    void normalize();
    static bool is_overflow(int64_t seconds, int64_t microseconds);
};
