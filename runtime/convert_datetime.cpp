// datetime, date, time and timedelta to and from the .NET wire forms.
#include "convert.hpp"

#include "callbacks.hpp"
#include "datetime_builders.hpp"
#include "errors.hpp"
#include "identifiers.hpp"

#include <datetime.h>

const int32_t DateTimeArgBuilder::m_days_to_month365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int32_t DateTimeArgBuilder::m_days_to_month366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

bool DateTimeArgBuilder::to_ticks_non_kind(int64_t& out) const {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    const int32_t* table = is_leap_year() ? m_days_to_month366 : m_days_to_month365;
    if (day < 1 || day > table[month] - table[month - 1]) return false;
    int64_t y = year - 1;
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + table[month - 1] + day - 1;
    int64_t second_ticks = second == 60 ? 590000000 : static_cast<int64_t>(second) * kTicksPerSecond;
    int64_t ticks = days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute + second_ticks +
                    static_cast<int64_t>(microsecond) * kTicksPerMicrosecond;
    out = ticks;
    return ticks <= kMaxTicks;
}

bool DateTimeArgBuilder::to_ticks(int64_t& out) const {
    if (!to_ticks_non_kind(out)) return false;
    add_shift(out);
    return true;
}

bool DateTimeArgBuilder::to_utc_ticks(int64_t offset, int64_t& out) const {
    int64_t local;
    if (!to_ticks_non_kind(local)) return false;
    if (local < offset || offset < local - kMaxTicks) return false;
    out = local - offset;
    add_shift(out);
    return true;
}

bool DateTimeArgBuilder::to_time_ticks(int64_t offset, int64_t& out) const {
    int64_t t = 0;  // a time of day always has the valid date 0001-01-01
    to_ticks_non_kind(t);
    out = ((t - (offset % kTicksPerDay) + kTicksPerDay) % kTicksPerDay);
    add_shift(out);
    return true;
}

void DateTimeArgBuilder::from_ticks(int64_t value) {
    kind = static_cast<int32_t>(static_cast<uint64_t>(value) >> 62);
    int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(value) & kTicksMask);
    int64_t n = ticks / kTicksPerDay;
    int64_t y400 = n / 146097;
    n -= y400 * 146097;
    int64_t y100 = n / 36524;
    if (y100 == 4) y100 = 3;
    n -= y100 * 36524;
    int64_t y4 = n / 1461;
    n -= y4 * 1461;
    int64_t y1 = n / 365;
    if (y1 == 4) y1 = 3;
    n -= y1 * 365;
    year = static_cast<int32_t>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int32_t* table = leap ? m_days_to_month366 : m_days_to_month365;
    int32_t m = static_cast<int32_t>(n / 32) + 1;
    while (n >= table[m]) ++m;
    month = m;
    day = static_cast<int32_t>(n - table[m - 1] + 1);
    hour = static_cast<int32_t>((ticks / kTicksPerHour) % 24);
    minute = static_cast<int32_t>((ticks / kTicksPerMinute) % 60);
    second = static_cast<int32_t>((ticks / kTicksPerSecond) % 60);
    microsecond = static_cast<int32_t>((ticks / kTicksPerMicrosecond) % 1000000);
}

void TimeSpanArgBuilder::normalize() {
    days += 1;
    int64_t total = static_cast<int64_t>(seconds) * 1000000 + microseconds - 86400000000LL;
    seconds = static_cast<int32_t>(total / 1000000);
    microseconds = static_cast<int32_t>(total % 1000000);
}

bool TimeSpanArgBuilder::is_overflow(int64_t s, int64_t us) {
    const int64_t kMaxSeconds = 922337203685;
    if (s < -kMaxSeconds || s > kMaxSeconds) return true;
    if ((s == kMaxSeconds || s == -kMaxSeconds) && (us < -477580 || us > 477580)) return true;
    return false;
}

bool TimeSpanArgBuilder::to_ticks(int64_t& out) {
    if (days < 0) normalize();
    int64_t s = static_cast<int64_t>(days) * 86400 + seconds;
    if (is_overflow(s, microseconds)) return false;
    out = (s * 1000000 + microseconds) * 10;
    return true;
}

void TimeSpanArgBuilder::from_ticks(int64_t value) {
    days = static_cast<int32_t>(value / kTicksPerDay);
    seconds = static_cast<int32_t>(value / kTicksPerSecond - static_cast<int64_t>(days) * 86400);
    microseconds = static_cast<int32_t>(value / 10 - (value / kTicksPerSecond) * 1000000);
}

namespace {

bool import_datetime_api() {
    PyDateTimeAPI = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
    return PyDateTimeAPI != nullptr;
}

void copy_py_date(PyObject* o, DateTimeArgBuilder& b) {
    b.year = PyDateTime_GET_YEAR(o);
    b.month = PyDateTime_GET_MONTH(o);
    b.day = PyDateTime_GET_DAY(o);
}

void copy_py_datetime(PyObject* o, DateTimeArgBuilder& b) {
    copy_py_date(o, b);
    b.hour = PyDateTime_DATE_GET_HOUR(o);
    b.minute = PyDateTime_DATE_GET_MINUTE(o);
    b.second = PyDateTime_DATE_GET_SECOND(o);
    b.microsecond = PyDateTime_DATE_GET_MICROSECOND(o);
}

void copy_py_time(PyObject* o, DateTimeArgBuilder& b) {
    b.hour = PyDateTime_TIME_GET_HOUR(o);
    b.minute = PyDateTime_TIME_GET_MINUTE(o);
    b.second = PyDateTime_TIME_GET_SECOND(o);
    b.microsecond = PyDateTime_TIME_GET_MICROSECOND(o);
}

void copy_py_datetimedelta(PyObject* o, TimeSpanArgBuilder& b) {
    b.days = PyDateTime_DELTA_GET_DAYS(o);
    b.seconds = PyDateTime_DELTA_GET_SECONDS(o);
    b.microseconds = PyDateTime_DELTA_GET_MICROSECONDS(o);
}

struct UtcOffset {
    bool failed = false;
    bool has_offset = false;
    int64_t ticks = 0;
};

UtcOffset get_utc_offset(PyObject* o) {
    UtcOffset r;
    PyShRef tzinfo(PyObject_GetAttr(o, PyWrpIdDateTime_Tzinfo));
    if (!tzinfo) {
        r.failed = true;
        return r;
    }
    if (tzinfo.get() == Py_None) return r;
    PyShRef offset(PyObject_CallMethodObjArgs(o, PyWrpIdDateTime_UtcOffset, nullptr));
    if (!offset) {
        r.failed = true;
        return r;
    }
    if (offset.get() == Py_None) return r;
    if (!PyDelta_Check(offset.get())) {
        PyErr_SetString(PyExc_TypeError, "instance utcoffset() return wrong value");
        r.failed = true;
        return r;
    }
    TimeSpanArgBuilder span;
    copy_py_datetimedelta(offset.get(), span);
    if (!span.to_ticks(r.ticks)) {
        PyErr_SetString(PyExc_OverflowError, "value too large or too small utc offset");
        r.failed = true;
        return r;
    }
    r.has_offset = true;
    return r;
}

int overflow(const char* what) {
    PyErr_Format(PyExc_OverflowError, "value too large or too small for .Net %s", what);
    return 0;
}

int datetime_ex_to_datetime(PyObject* o, int64_t* out) {
    UtcOffset off = get_utc_offset(o);
    if (off.failed) return 0;
    DateTimeArgBuilder b;
    copy_py_datetime(o, b);
    if (off.has_offset) {
        b.kind = 1;
        if (!b.to_utc_ticks(off.ticks, *out)) return overflow("DateTime");
    } else if (!b.to_ticks(*out)) {
        return overflow("DateTime");
    }
    return 1;
}

int date_to_datetime(PyObject* o, int64_t* out) {
    DateTimeArgBuilder b;
    copy_py_date(o, b);
    if (!b.to_ticks(*out)) return overflow("DateTime");
    return 1;
}

int time_to_datetime(PyObject* o, int64_t* out) {
    UtcOffset off = get_utc_offset(o);
    if (off.failed) return 0;
    DateTimeArgBuilder b;
    copy_py_time(o, b);
    if (off.has_offset) {
        b.kind = 1;
        b.to_time_ticks(off.ticks, *out);
    } else {
        b.to_ticks(*out);
    }
    return 1;
}

// Clock ticks and offset of an aware value; `naive_message` names what is
// missing when there is no offset. 1, 0 failure, -1 naive (no error set
// when naive_message is null).
int clock_and_offset(PyObject* o, bool is_time, int64_t out[2], const char* naive_message, const char* range_what) {
    UtcOffset off = get_utc_offset(o);
    if (off.failed) return 0;
    if (!off.has_offset) {
        if (naive_message) PyErr_SetString(PyExc_ValueError, naive_message);
        return naive_message ? 0 : -1;
    }
    DateTimeArgBuilder b;
    if (is_time)
        copy_py_time(o, b);
    else
        copy_py_datetime(o, b);
    if (!b.to_ticks(out[0])) return overflow(range_what);
    out[1] = off.ticks;
    return 1;
}

PyObject* timezone_of_ticks(int64_t offset) {
    PyShRef delta(fn_conv_clr_timespan_to_py_datetimedelta(offset));
    if (!delta) return nullptr;
    PyShRef tz_type(PyShImport_ImportType("datetime", "timezone"));
    if (!tz_type) return nullptr;
    return PyObject_CallFunctionObjArgs(tz_type.get(), delta.get(), nullptr);
}

PyObject* create_py_datetime_from_zone(const DateTimeArgBuilder& b, PyObject* tzinfo) {
    PyShRef dt_type(PyShImport_ImportType("datetime", "datetime"));
    if (!dt_type) return nullptr;
    return PyObject_CallFunction(dt_type.get(), "iiiiiiiO", b.year, b.month, b.day, b.hour, b.minute, b.second,
                                 b.microsecond, tzinfo);
}

PyObject* create_py_datetime_from_tz_ticks(const DateTimeArgBuilder& b, int64_t offset) {
    PyShRef tz(timezone_of_ticks(offset));
    if (!tz) return nullptr;
    return create_py_datetime_from_zone(b, tz.get());
}

}  // namespace

int fn_conv_py_datetime_to_clr_datetime(PyObject* object, int64_t* out) {
    if (!import_datetime_api()) return 0;
    if (PyDateTime_Check(object)) return datetime_ex_to_datetime(object, out);
    if (PyDate_Check(object)) return date_to_datetime(object, out);
    if (PyTime_Check(object)) return time_to_datetime(object, out);
    PyErr_Format(PyExc_TypeError, "can't build DateTime from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}

int fn_conv_py_datetime_to_clr_datetimeoffset(PyObject* object, int64_t out[2]) {
    if (!import_datetime_api()) return 0;
    if (PyDateTime_Check(object))
        return clock_and_offset(object, false, out, "The tzinfo property of a given datetime should not be None",
                                "DateTime");
    if (PyTime_Check(object))
        return clock_and_offset(object, true, out, "The tzinfo property of a given time should not be None",
                                "DateTime");
    PyErr_Format(PyExc_TypeError, "can't build DateTime from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}

int fn_conv_py_datetimedelta_to_clr_timespan(PyObject* object, int64_t* out) {
    if (!import_datetime_api()) return 0;
    if (!PyDelta_Check(object)) {
        PyErr_Format(PyExc_TypeError, "can't build TimeSpan from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    TimeSpanArgBuilder b;
    copy_py_datetimedelta(object, b);
    if (!b.to_ticks(*out)) return overflow("TimeSpan");
    return 1;
}

PyObject* fn_conv_clr_datetime_to_py_datetime(const int64_t value[2]) {
    if (!import_datetime_api()) return nullptr;
    DateTimeArgBuilder b(value[0]);
    if (b.kind == 0)
        return PyDateTimeAPI->DateTime_FromDateAndTime(b.year, b.month, b.day, b.hour, b.minute, b.second,
                                                       b.microsecond, Py_None, PyDateTimeAPI->DateTimeType);
    if (b.kind == 1) {
        PyShRef tz_type(PyShImport_ImportType("datetime", "timezone"));
        if (!tz_type) return nullptr;
        PyShRef utc(PyObject_GetAttr(tz_type.get(), PyWrpIdDateTime_Utc));
        if (!utc) return nullptr;
        return create_py_datetime_from_zone(b, utc.get());
    }
    return create_py_datetime_from_tz_ticks(b, value[1]);
}

PyObject* fn_conv_clr_datetimeoffset_to_py_datetime(const int64_t value[2]) {
    if (!import_datetime_api()) return nullptr;
    DateTimeArgBuilder b(static_cast<int64_t>(static_cast<uint64_t>(value[0]) & kTicksMask));
    return create_py_datetime_from_tz_ticks(b, value[1]);
}

PyObject* fn_conv_clr_timespan_to_py_datetimedelta(int64_t ticks) {
    if (!import_datetime_api()) return nullptr;
    TimeSpanArgBuilder b(ticks);
    return PyDateTimeAPI->Delta_FromDelta(b.days, b.seconds, b.microseconds, 1, PyDateTimeAPI->DeltaType);
}

PyObject* fn_write_py_timezone(const char16_t* name, int32_t name_length, int64_t offset) {
    if (!import_datetime_api()) return nullptr;
    PyShRef delta(fn_conv_clr_timespan_to_py_datetimedelta(offset));
    if (!delta) return nullptr;
    PyShRef tz_type(PyShImport_ImportType("datetime", "timezone"));
    if (!tz_type) return nullptr;
    if (name_length < 0) return PyObject_CallFunctionObjArgs(tz_type.get(), delta.get(), nullptr);
    PyShRef text(fn_conv_clr_string_to_py_string_value(name, name_length));
    if (!text) return nullptr;
    return PyObject_CallFunctionObjArgs(tz_type.get(), delta.get(), text.get(), nullptr);
}

int32_t fn_read_py_vers_datetime(PyObject* object, int64_t out[2]) {
    if (!import_datetime_api()) return 0;
    int r = clock_and_offset(object, false, out, nullptr, "DateTimeOffSet");
    if (r == 1) return 2;
    if (r == 0) return 0;
    DateTimeArgBuilder b;
    copy_py_datetime(object, b);
    if (!b.to_ticks(out[0])) return overflow("DateTime");
    return 1;
}

int32_t fn_read_py_vers_date(PyObject* object, int64_t* out) {
    if (!import_datetime_api()) return 0;
    return date_to_datetime(object, out);
}

int32_t fn_read_py_vers_time(PyObject* object, int64_t out[2]) {
    if (!import_datetime_api()) return 0;
    int r = clock_and_offset(object, true, out, nullptr, "DateTime");
    if (r == 1) return 2;
    if (r == 0) return 0;
    DateTimeArgBuilder b;
    copy_py_time(object, b);
    b.to_ticks(out[0]);
    return 1;
}

int32_t fn_read_py_datetimedelta(PyObject* object, int64_t* out) {
    return fn_conv_py_datetimedelta_to_clr_timespan(object, out);
}
