"""The runtime's value conversions, through the probes of the test module:
every converter's error text and range limit, the date, decimal, GUID and
version forms, variants, and the error translation callbacks."""

import array
import datetime
import decimal
import enum
import pathlib
import unittest
import uuid

import vemora.psd  # noqa: F401  (starts the host the probes run against)
import vemora_familytest as probe

D = decimal.Decimal


class Color(enum.IntEnum):
    RED = 1


class IntegerTest(unittest.TestCase):

    def test_ranges(self):
        cases = [
            ("int8", 127, 127), ("int8", -128, -128), ("int16", -32768, -32768), ("int32", 2147483647, 2147483647),
            ("int64", -2 ** 63, -2 ** 63), ("uint8", 255, 255), ("uint16", 65535, 65535),
            ("uint32", 4294967295, 4294967295), ("uint64", 2 ** 64 - 1, 2 ** 64 - 1), ("int32", Color.RED, 1),
        ]
        for word, value, expected in cases:
            self.assertEqual(probe.to_clr(word, value), expected, (word, value))

    def test_range_errors(self):
        cases = [
            ("int8", 128, OverflowError, "value '128' is out of the INT8 range"),
            ("int16", -32769, OverflowError, "value '-32769' is out of the INT16 range"),
            ("int32", 2 ** 31, OverflowError, "value '2147483648' is out of the INT32 range"),
            ("uint8", 256, OverflowError, "value '256' is out of the UINT8 range"),
            ("uint16", 65536, OverflowError, "value '65536' is out of the UINT16 range"),
            ("uint32", 2 ** 32, OverflowError, "value '4294967296' is out of the UINT32 range"),
            ("int32", True, TypeError, "integer argument expected, got 'bool'"),
            ("int32", 1.0, TypeError, "integer argument expected, got 'float'"),
            ("uint8", "1", TypeError, "integer argument expected, got 'str'"),
        ]
        for word, value, error, text in cases:
            with self.assertRaises(error, msg=(word, value)) as cm:
                probe.to_clr(word, value)
            self.assertEqual(str(cm.exception), text)

    def test_beyond_64_bits_is_the_interpreters_own_error(self):
        for word, value in (("int8", 2 ** 64), ("uint8", -1), ("int64", 2 ** 63), ("uint64", 2 ** 64)):
            with self.assertRaises(OverflowError):
                probe.to_clr(word, value)


class FloatBoolCharTest(unittest.TestCase):

    def test_floats(self):
        self.assertEqual(probe.to_clr("double", 2 ** 63), 9223372036854775808.0)
        self.assertEqual(probe.to_clr("double", Color.RED), 1.0)
        self.assertEqual(probe.to_clr("float", 0.1), 0.10000000149011612)
        self.assertEqual(probe.to_clr("float", 1e300), float("inf"))
        self.assertEqual(probe.to_clr("float", -1e300), float("-inf"))
        with self.assertRaises(OverflowError):
            probe.to_clr("double", 2 ** 64)
        with self.assertRaisesRegex(TypeError, r"^numeric argument expected, got 'bool'$"):
            probe.to_clr("double", True)

    def test_bool_is_exact(self):
        self.assertIs(probe.to_clr("bool", True), True)
        with self.assertRaisesRegex(TypeError, r"^can't build bool from 'int'$"):
            probe.to_clr("bool", 1)

    def test_char(self):
        self.assertEqual(probe.to_clr("char", "A"), 0x41)
        self.assertEqual(probe.to_clr("char", "\u20ac"), 0x20AC)
        for bad in ("", "\U0001F600", "ab"):
            with self.assertRaisesRegex(TypeError, "^string must contain one UTF-16 code unit$"):
                probe.to_clr("char", bad)
        with self.assertRaisesRegex(TypeError, r"^can't build Char from 'int'$"):
            probe.to_clr("char", 65)


class StringBytesTest(unittest.TestCase):

    def test_string_views_keep_the_storage_width(self):
        self.assertEqual(probe.to_clr("str", None), (-1, 0, None))
        self.assertEqual(probe.to_clr("str", ""), (0, 1, ""))
        self.assertEqual(probe.to_clr("str", "caf\xe9"), (4, 1, "caf\xe9"))
        self.assertEqual(probe.to_clr("str", "\u20ac5"), (2, 2, "\u20ac5"))
        self.assertEqual(probe.to_clr("str", "\U0001F600"), (1, 4, "\U0001F600"))
        with self.assertRaisesRegex(TypeError, r"^can't build String from 'bytes'$"):
            probe.to_clr("str", b"x")

    def test_paths(self):
        self.assertEqual(probe.to_clr("path", pathlib.PurePosixPath("/a/b"))[2], "/a/b")
        self.assertEqual(probe.to_clr("path", b"/a")[2], "/a")
        self.assertEqual(probe.to_clr("path", None)[0], -1)
        with self.assertRaises(TypeError):
            probe.to_clr("path", 5)

    def test_buffers(self):
        self.assertIsNone(probe.to_clr("bytes", None))
        self.assertEqual(probe.to_clr("bytes", b""), b"")
        self.assertEqual(probe.to_clr("bytes", bytearray(b"ab")), b"ab")
        self.assertEqual(probe.to_clr("bytes", array.array("B", [1, 2])), b"\x01\x02")
        with self.assertRaisesRegex(BufferError, "^can't get internal buffer$"):
            probe.to_clr("bytes", memoryview(b"abcdef")[::2])
        with self.assertRaisesRegex(TypeError, r"^can't build byte\[\] from 'int'$"):
            probe.to_clr("bytes", 1)

    def test_builders(self):
        self.assertEqual(probe.from_clr("utf16", [0x41, 0xD83D, 0xDE00]), "A\U0001F600")
        self.assertEqual(probe.from_clr("utf16", []), "")
        with self.assertRaises(UnicodeDecodeError):
            probe.from_clr("utf16", [0xD800])
        self.assertEqual(probe.from_clr("char", [0x41]), "A")
        b = probe.from_clr("bytes", b"")
        self.assertIs(type(b), bytearray)
        self.assertEqual(probe.from_clr("bytes", b"xy"), bytearray(b"xy"))


class DateTimeTest(unittest.TestCase):
    utc = datetime.timezone.utc

    def test_to_ticks(self):
        tz1 = datetime.timezone(datetime.timedelta(hours=1))
        tz2 = datetime.timezone(datetime.timedelta(hours=2))
        self.assertEqual(probe.to_clr("datetime", datetime.datetime(9999, 12, 31, 23, 59, 59, 999999)),
                         3155378975999999999 - 9)
        self.assertEqual(probe.to_clr("datetime", datetime.date(1, 1, 2)), 864000000000)
        kind_utc = 1 << 62
        self.assertEqual(probe.to_clr("datetime", datetime.time(1, 0, tzinfo=tz2)), kind_utc | 23 * 36000000000)
        self.assertEqual(probe.to_clr("datetime", datetime.datetime(2000, 1, 1, 1, tzinfo=tz1)),
                         kind_utc | probe.to_clr("datetime", datetime.datetime(2000, 1, 1)))
        self.assertEqual(probe.to_clr("datetimeoffset", datetime.datetime(1, 1, 1, tzinfo=tz1)), (0, 36000000000))

    def test_errors(self):
        tz1 = datetime.timezone(datetime.timedelta(hours=1))
        with self.assertRaisesRegex(OverflowError, "^value too large or too small for .Net DateTime$"):
            probe.to_clr("datetime", datetime.datetime(1, 1, 1, tzinfo=tz1))
        with self.assertRaisesRegex(ValueError, "^The tzinfo property of a given datetime should not be None$"):
            probe.to_clr("datetimeoffset", datetime.datetime(2000, 1, 1))
        with self.assertRaisesRegex(TypeError, r"^can't build DateTime from 'datetime.date'$"):
            probe.to_clr("datetimeoffset", datetime.date(2000, 1, 1))
        with self.assertRaisesRegex(TypeError, r"^can't build DateTime from 'int'$"):
            probe.to_clr("datetime", 5)

    def test_from_ticks(self):
        self.assertEqual(probe.from_clr("datetime", (864000000000,)), datetime.datetime(1, 1, 2))
        self.assertEqual(probe.from_clr("datetime", ((1 << 62) | 864000000000,)).tzinfo, self.utc)
        local_kind = (2 << 62) - 2 ** 64  # the kind bits, as a signed 64-bit word
        minus30 = probe.from_clr("datetime", (local_kind | 864000000000, -18000000000))
        self.assertEqual(minus30.utcoffset(), datetime.timedelta(minutes=-30))
        self.assertEqual(probe.from_clr("datetimeoffset", (0, 36000000000)).utcoffset(), datetime.timedelta(hours=1))

    def test_timespans(self):
        self.assertEqual(probe.to_clr("timespan", datetime.timedelta(days=-1)), -864000000000)
        self.assertEqual(probe.to_clr("timespan", datetime.timedelta(microseconds=-1)), -10)
        with self.assertRaisesRegex(OverflowError, "^value too large or too small for .Net TimeSpan$"):
            probe.to_clr("timespan", datetime.timedelta.max)
        self.assertEqual(probe.from_clr("timespan", 9223372036854775807),
                         datetime.timedelta(days=10675199, seconds=10085, microseconds=477580))
        self.assertEqual(probe.from_clr("timespan", -15), datetime.timedelta(microseconds=-1))
        with self.assertRaisesRegex(TypeError, r"^can't build TimeSpan from 'int'$"):
            probe.to_clr("timespan", 1)


class DecimalTest(unittest.TestCase):

    def words(self, mantissa, scale=0, negative=False):
        return (mantissa & 0xFFFFFFFF, (mantissa >> 32) & 0xFFFFFFFF, mantissa >> 64,
                scale << 16 | (1 << 31 if negative else 0))

    def test_table(self):
        cases = [
            ("1.5", self.words(15, 1)), ("-0", (0, 0, 0, 0)), ("-2.50", self.words(250, 2, True)),
            ("79228162514264337593543950335", self.words(79228162514264337593543950335)),
            ("1E+28", self.words(10 ** 28)), ("0E+100", (0, 0, 0, 0)), ("5E-29", (0, 0, 0, 0)),
            ("6E-29", self.words(1, 28)), ("1E-40", (0, 0, 0, 0)),
            ("1.23456789012345678901234567895", self.words(12345678901234567890123456790, 28)),
            ("1.234567890123456789012345678851", self.words(12345678901234567890123456788, 28)),
            ("7.9228162514264337593543950336", self.words(7922816251426433759354395034, 27)),
        ]
        for text, words in cases:
            self.assertEqual(probe.to_clr("decimal", D(text)), words, text)
        self.assertEqual(probe.to_clr("decimal", D("1.5").as_tuple()), self.words(15, 1))

    def test_errors(self):
        for text in ("79228162514264337593543950336", "1E+29"):
            with self.assertRaisesRegex(OverflowError, "^value too large for .Net decimal$"):
                probe.to_clr("decimal", D(text))
        with self.assertRaisesRegex(OverflowError, "^value too large for .Net 'Decimal'$"):
            probe.to_clr("decimal", D("Infinity"))
        with self.assertRaisesRegex(OverflowError, "^value is not a number$"):
            probe.to_clr("decimal", D("NaN"))
        with self.assertRaisesRegex(TypeError, r"^can't build Decimal from 'float'$"):
            probe.to_clr("decimal", 1.5)

    def test_back_keeps_trailing_zeros(self):
        self.assertEqual(str(probe.from_clr("decimal", self.words(100, 2))), "1.00")
        self.assertEqual(str(probe.from_clr("decimal", self.words(0))), "0")
        self.assertEqual(probe.from_clr("decimal", self.words(12345, 3, True)), D("-12.345"))


class GuidVersionTest(unittest.TestCase):

    def test_guid_round_trip(self):
        u = uuid.UUID("12345678-9abc-def0-1234-56789abcdef0")
        raw = probe.to_clr("guid", u)
        self.assertEqual(raw, u.bytes_le)
        self.assertEqual(probe.from_clr("guid", raw), u)
        with self.assertRaisesRegex(TypeError, r"^can't build Guid from 'str'$"):
            probe.to_clr("guid", str(u))

    def test_versions(self):
        self.assertEqual(probe.to_clr("version", (1, 2)), (2, (1, 2, 0, 0)))
        self.assertEqual(probe.to_clr("version", None)[0], -1)
        cases = [
            ((1,), ValueError, "a version number tuple must contains at least 2 and at most 4 elements (1 given)"),
            ((1, -1), ValueError, "an element of a version number tuple must be greater or equal zero, not -1"),
            ((1, "2"), ValueError, "an element of a version number tuple must be integer, not str"),
            ([1, 2], TypeError, "a tuple or None is required, not 'list'"),
            ((1, 2 ** 31), OverflowError, "value '2147483648' is out of the INT32 range"),
        ]
        for value, error, text in cases:
            with self.assertRaises(error) as cm:
                probe.to_clr("version", value)
            self.assertEqual(str(cm.exception), text)
        self.assertEqual(probe.from_clr("version", (1, 2, 3)), (1, 2, 3))
        self.assertIsNone(probe.from_clr("version", None))


class VariantTest(unittest.TestCase):

    def test_tags(self):
        class Named(tuple):
            pass
        cases = [
            (None, 0), (True, 5), (1, 6), (Color.RED, 6), (1.0, 7), (D("1"), 8), (D("1").as_tuple(), 9),
            (datetime.datetime.now(), 10), (datetime.date.today(), 11), (datetime.time(), 12),
            (datetime.timedelta(), 13), (uuid.uuid4(), 14), ("s", 3), (b"b", 4), (bytearray(), 4),
            (memoryview(b""), 4), ([1], 15), ((1,), 16),
        ]
        for value, tag in cases:
            self.assertEqual(probe.to_clr("variant", value), tag, repr(value))
        for unknown in (array.array("B"), Named(), type("L", (list,), {})(), object()):
            with self.assertRaisesRegex(TypeError, "^unknown variant type$"):
                probe.to_clr("variant", unknown)

    def test_nullable_and_by_reference(self):
        self.assertIsNone(probe.to_clr("nullable_int32", None))
        self.assertEqual(probe.to_clr("nullable_int32", 5), 5)
        for given, after in (([], [0]), ([None], [0]), ([5], [6]), ([5, 9], [6, 9])):
            probe.to_clr("byref_int32", given)
            self.assertEqual(given, after)
        with self.assertRaisesRegex(TypeError, "^argument should be empty list or list contains default value, "
                                               "not 'tuple'$"):
            probe.to_clr("byref_int32", (5,))


class ErrorTranslationTest(unittest.TestCase):

    def test_exception_callback(self):
        with self.assertRaises(RuntimeError) as cm:
            probe.clr_exception("System.ArgumentException", "bad")
        self.assertEqual(str(cm.exception), "Proxy error(System.ArgumentException): bad")
        with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(<unknown>\): bad$"):
            probe.clr_exception(None, "bad")

    def test_catch_and_clear(self):
        rc, text, pending = probe.catch_and_clear(None)
        self.assertEqual((rc, text, pending), (-1, None, False))
        try:
            raise ValueError("broken stream")
        except ValueError as e:
            raised = e
        rc, text, pending = probe.catch_and_clear(raised)
        self.assertEqual(rc, 0)
        self.assertFalse(pending)
        self.assertTrue(text.startswith("Traceback (most recent call last):"), text)
        self.assertTrue(text.endswith("ValueError: broken stream\n"), text)

    def test_unraisable_builder_leaves_nothing_pending(self):
        import sys
        seen = []
        old = getattr(sys, "unraisablehook", None)
        if old is None:
            self.skipTest("no unraisable hook before 3.8")
        sys.unraisablehook = seen.append
        try:
            self.assertIsNone(probe.from_clr("unraisable", [0xD800]))
        finally:
            sys.unraisablehook = old
        self.assertEqual(len(seen), 1)


if __name__ == "__main__":
    unittest.main()
