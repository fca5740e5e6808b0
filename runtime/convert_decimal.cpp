// decimal.Decimal to and from the .NET decimal wire form: a 96-bit
// unsigned mantissa in three words, then flags holding the scale (bits
// 16..23) and the sign (bit 31).
#include "convert.hpp"

#include "errors.hpp"
#include "identifiers.hpp"

#include <algorithm>

namespace {

struct TenPow {
    // Square-and-multiply over the bits of n: for 5, binary 101, result becomes 10, base grows to
    // 10^4, and result ends at 10^5. Callers here pass 1 to 8, which stays well inside 64 bits.
    static uint64_t pow(int n) {
        uint64_t result = 1, base = 10;
        while (n > 0) {
            if (n & 1) result *= base;
            base *= base;
            n >>= 1;
        }
        return result;
    }
};

// Builds the wire form directly in the caller's words. begin_accept_decimal comes first, then the
// digit groups from the most significant down, then end_accept_decimal, which writes the flags.
// Outgrowing 96 bits only sets overflow_, and the end call reports it.
class DecimalArgOutBuilder {
public:
    explicit DecimalArgOutBuilder(uint32_t* words) : words_(words) {
        words_[0] = words_[1] = words_[2] = words_[3] = 0;
    }

    void begin_accept_decimal(int32_t sign, int64_t exponent, int32_t round_position) {
        sign_ = sign;
        exponent_ = exponent;
        round_position_ = round_position;
    }

    // Appends a group: mantissa = mantissa * 10^digits + value. Groups stop at nine digits so that
    // 10^9 and 999999999 both fit the 32-bit operands of imul_and_add.
    void accept_decimal_mantissa(uint64_t value, int32_t digits) {
        uint64_t multiplier = digits == 9 ? 1000000000u : TenPow::pow(digits);
        // The last digit of this group is the one to drop: 1234 with multiplier 10000 becomes 123
        // with 1000. A position of -1 never matches.
        if (digit_count_ + digits == round_position_) {
            value = round_last(value, multiplier);
            --digits;
            multiplier /= 10;
        }
        digit_count_ += digits;
        // At 29 digits the words still hold the leading 27 and value the last two. A negative
        // exponent means there is a fractional digit to give up; without one, the carry in
        // imul_and_add reports the overflow.
        if (digit_count_ == 29 && exponent_ < 0 && is_overflow_estimated(value)) {
            exponent_ += 1;
            value = round_last(value, 10);
            multiplier = 10;
        }
        imul_and_add(static_cast<uint32_t>(multiplier), static_cast<uint32_t>(value));
    }

    // Round half to even on the dropped digit; a carry past the group's
    // limit goes into the mantissa instead.
    uint64_t round_last(uint64_t value, uint64_t limit) {
        uint64_t q = value / 10, r = value % 10;
        uint64_t v = (r > 5 || (r == 5 && (q & 1))) ? q + 1 : q;
        // Rounding 9996 with limit 10000 gives 1000, too long for the three digits left. The 1
        // goes into the words before they are scaled by 1000, and the group becomes 0.
        if (v * 10 == limit) {
            imul_and_add(1, 1);
            return 0;
        }
        return v;
    }

    // Tests words * 100 + value > 2^96 - 1 without multiplying. The constants are the quotient
    // (2^96 - 1) / 100, whose remainder is 35, so equal words still fit with a value up to 35.
    bool is_overflow_estimated(uint64_t value) const {
        const uint32_t hi = 0x028F5C28u, mid = 0xF5C28F5Cu, lo = 0x28F5C28Fu;
        if (words_[2] != hi) return words_[2] > hi;
        if (words_[1] != mid) return words_[1] > mid;
        if (words_[0] != lo) return words_[0] > lo;
        return value > 35;
    }

    // Works from the lowest word up. A 32-bit product plus a 32-bit carry fits 64 bits; a carry
    // left after the third word is beyond the mantissa.
    void imul_and_add(uint32_t multiplier, uint32_t addend) {
        uint64_t carry = addend;
        for (int i = 0; i < 3; ++i) {
            uint64_t p = static_cast<uint64_t>(words_[i]) * multiplier + carry;
            words_[i] = static_cast<uint32_t>(p);
            carry = p >> 32;
        }
        if (carry) overflow_ = true;
    }

    void move_exponent_to_mantissa() {
        // For 5E+28 three rounds bring the exponent from 28 to 1, and the last step multiplies by
        // 10. Stopping on overflow keeps the loop short when a single digit comes with a huge
        // exponent.
        while (exponent_ >= 9 && !overflow_) {
            imul_and_add(1000000000u, 0);
            exponent_ -= 9;
        }
        if (exponent_ > 0 && !overflow_)
            imul_and_add(static_cast<uint32_t>(TenPow::pow(static_cast<int>(exponent_))), 0);
        exponent_ = 0;
    }

    bool is_zero() const { return !words_[0] && !words_[1] && !words_[2]; }

    bool end_accept_decimal() {
        if (overflow_) return false;
        // Zero drops sign and scale, so -0.00 becomes plain 0. This must precede the exponent
        // steps, because a zero may arrive with an exponent far outside the scale field.
        if (is_zero()) {
            words_[3] = 0;
            return true;
        }
        if (exponent_ <= 0) {
            // For -1.50 the mantissa is 150 and the flags are 0x80020000.
            words_[3] = static_cast<uint32_t>(-exponent_) << 16 | static_cast<uint32_t>(sign_) << 31;
            return true;
        }
        move_exponent_to_mantissa();
        if (overflow_) return false;
        words_[3] = static_cast<uint32_t>(sign_) << 31;
        return true;
    }

private:
    uint32_t* words_;
    bool overflow_ = false;
    int32_t round_position_ = -1;
    int64_t exponent_ = 0;
    int32_t sign_ = 0;
    int32_t digit_count_ = 0;
};

// True (error set) when the exponent of a decimal tuple is no integer.
bool is_non_convertable_py_decimal(PyObject* exponent, const char* target) {
    if (PyLong_Check(exponent)) return false;
    // The decimal module puts a letter in the exponent's place for special values: F for infinity,
    // n for a quiet NaN, N for a signalling one.
    if (PyUnicode_Check(exponent)) {
        if (PyUnicode_CompareWithASCIIString(exponent, "F") == 0) {
            PyErr_Format(PyExc_OverflowError, "value too large for .Net '%s'", target);
        } else if (PyUnicode_CompareWithASCIIString(exponent, "n") == 0 ||
                   PyUnicode_CompareWithASCIIString(exponent, "N") == 0) {
            PyErr_SetString(PyExc_OverflowError, "value is not a number");
        } else {
            PyErr_Format(PyExc_TypeError, "can't build '%s' from exponent value '%U'", target, exponent);
        }
        return true;
    }
    PyErr_Format(PyExc_TypeError, "unknown exponent type '%s'", Py_TYPE(exponent)->tp_name);
    return true;
}

// The number formed by digits [from, to) of the tuple; -1 on error.
int64_t get_mantissa_group(PyObject* digits, Py_ssize_t from, Py_ssize_t to) {
    int64_t value = 0;
    for (Py_ssize_t i = from; i < to; ++i) {
        PyObject* d = PySequence_Fast_GET_ITEM(digits, i);
        long digit = PyLong_AsLong(d);
        if (digit == -1 && PyErr_Occurred()) return -1;
        value = value * 10 + digit;
    }
    return value;
}

int overflow_decimal() {
    PyErr_SetString(PyExc_OverflowError, "value too large for .Net decimal");
    return 0;
}

}  // namespace

// Returns 1 on success, 0 on failure. The attributes are fetched before the builder clears out,
// but a later failure can leave a partial mantissa there.
int fn_conv_py_decimal_tuple_to_clr_decimal(PyObject* tuple, uint32_t out[4]) {
    PyShRef exponent(PyObject_GetAttr(tuple, PyWrpIdDecimal_Exponent));
    if (!exponent) return 0;
    if (is_non_convertable_py_decimal(exponent.get(), "Decimal")) return 0;
    PyShRef sign_obj(PyObject_GetAttr(tuple, PyWrpIdDecimal_Sign));
    if (!sign_obj) return 0;
    PyShRef digits_obj(PyObject_GetAttr(tuple, PyWrpIdDecimal_Digits));
    if (!digits_obj) return 0;
    PyShRef digits(PySequence_Fast(digits_obj.get(), "decimal digits must be a sequence"));
    if (!digits) return 0;
    long sign = PyLong_AsLong(sign_obj.get());
    if (sign == -1 && PyErr_Occurred()) return 0;
    int overflow_flag = 0;
    long long e = PyLong_AsLongLongAndOverflow(exponent.get(), &overflow_flag);
    if (e == -1 && PyErr_Occurred()) return 0;
    Py_ssize_t n = PySequence_Fast_GET_SIZE(digits.get());

    DecimalArgOutBuilder b(out);
    // Exponents beyond 64 bits: huge means overflow (unless zero), tiny
    // means no digit reaches 10^-28.
    if (overflow_flag > 0) e = INT64_MAX / 2;
    if (overflow_flag < 0) e = INT64_MIN / 2;
    // With a nonzero first digit the value is at least 10^(n-1+e), here 10^29 or more, while 96
    // bits end near 7.9 * 10^28. A single digit passes because it may be 0, as in 0E+100.
    if (n >= 2 && e > 29 - n) return overflow_decimal();

    int32_t round_position = -1;
    Py_ssize_t take = n;
    if (e < -28) {
        // d counts the digits below 10^-28. For 12345E-30 it is 2: three digits are kept, the
        // fourth decides the rounding, and the result is 123E-28. With n < d even the rounding
        // digit would be a leading zero, so the value is zero.
        long long d = -28 - e;
        if (n < d) {
            take = 0;
        } else {
            take = n - static_cast<Py_ssize_t>(d);
            e = -28;
            round_position = static_cast<int32_t>(take) + 1;
        }
    }
    if (take > 29) {
        // 29 digits are kept and the thirtieth is read for rounding, so the exponent rises by the
        // number dropped: 31 digits with exponent -5 become 29 with -3.
        e = e + take - 29;
        round_position = 30;
        take = 30;
    } else if (round_position > 0) {
        take = std::max<Py_ssize_t>(take, round_position);
    }
    b.begin_accept_decimal(static_cast<int32_t>(sign), e, round_position);
    Py_ssize_t pos = 0;
    for (; pos + 9 <= take; pos += 9) {
        int64_t g = get_mantissa_group(digits.get(), pos, pos + 9);
        if (g < 0) return 0;
        b.accept_decimal_mantissa(static_cast<uint64_t>(g), 9);
    }
    if (pos < take) {
        int64_t g = get_mantissa_group(digits.get(), pos, take);
        if (g < 0) return 0;
        b.accept_decimal_mantissa(static_cast<uint64_t>(g), static_cast<int32_t>(take - pos));
    }
    if (!b.end_accept_decimal()) return overflow_decimal();
    return 1;
}

int fn_conv_py_decimal_obj_to_clr_decimal(PyObject* decimal, uint32_t out[4]) {
    PyShRef tuple(PyObject_CallMethodObjArgs(decimal, PyWrpIdDecimal_AsTuple, nullptr));
    if (!tuple) return 0;
    return fn_conv_py_decimal_tuple_to_clr_decimal(tuple.get(), out);
}

// A DecimalTuple is used as it is, and a Decimal is turned into one first. Other types, int and
// float among them, get a TypeError.
int fn_conv_py_decimal_to_clr_decimal(PyObject* object, uint32_t out[4]) {
    PyShRef tuple_type(PyShImport_ImportType("decimal", "DecimalTuple"));
    if (!tuple_type) return 0;
    int r = PyObject_IsInstance(object, tuple_type.get());
    if (r < 0) return 0;
    if (r) return fn_conv_py_decimal_tuple_to_clr_decimal(object, out);
    PyShRef decimal_type(PyShImport_ImportType("decimal", "Decimal"));
    if (!decimal_type) return 0;
    r = PyObject_IsInstance(object, decimal_type.get());
    if (r < 0) return 0;
    if (r) return fn_conv_py_decimal_obj_to_clr_decimal(object, out);
    PyErr_Format(PyExc_TypeError, "can't build Decimal from '%s'", Py_TYPE(object)->tp_name);
    return 0;
}

// Divides the mantissa by 10 in place, so the caller's first three words end up zero. 1.50 yields
// 0, 5, 1, reversed below to (1, 5, 0) with exponent -2, which keeps the trailing zero.
PyObject* fn_conv_clr_decimal_to_py_decimal(uint32_t value[4]) {
    char digits[32];
    int length = 0;
    // The body runs at least once so that zero still yields one digit. A 96-bit mantissa has at
    // most 29 digits, within the buffer.
    do {
        uint64_t rem = 0;
        for (int i = 2; i >= 0; --i) {
            uint64_t cur = (rem << 32) | value[i];
            value[i] = static_cast<uint32_t>(cur / 10);
            rem = cur % 10;
        }
        digits[length++] = static_cast<char>(rem);
    } while ((value[0] || value[1] || value[2]) && length < 32);
    int exponent = static_cast<int>((value[3] >> 16) & 0xFF);
    int sign = static_cast<int>(value[3] >> 31);
    PyShRef digit_tuple(PyTuple_New(length));
    if (!digit_tuple) return nullptr;
    for (int i = 0; i < length; ++i) {
        PyObject* d = PyLong_FromLong(digits[length - 1 - i]);
        if (!d) return nullptr;
        PyTuple_SET_ITEM(digit_tuple.get(), i, d);
    }
    PyShRef tuple(Py_BuildValue("(iOi)", sign, digit_tuple.get(), -exponent));
    if (!tuple) return nullptr;
    PyShRef decimal_type(PyShImport_ImportType("decimal", "Decimal"));
    if (!decimal_type) return nullptr;
    return PyObject_CallFunctionObjArgs(decimal_type.get(), tuple.get(), nullptr);
}
