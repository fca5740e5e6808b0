"""Overload dispatch: the attempt that decides, the list-form TypeError when
none parses, and what runs of Python code on the way. Dispatch passes over
attempts that plainly cannot parse; these tests hold it to the behaviour of
running every attempt in turn."""

import ctypes
import decimal
import enum
import pathlib
import sys
import unittest
import warnings

import vemora.psd as psd
import vemora_familytest as probe

Color = psd.Color


def parser_error(keywords, args, kwargs=None):
    """The interpreter's argument parser's own message for these arguments
    against required parameters named `keywords`, or None when they parse.
    Conversions are not run ("O" for every parameter)."""
    parse = ctypes.pythonapi.PyArg_ParseTupleAndKeywords
    parse.restype = ctypes.c_int
    kwlist = (ctypes.c_char_p * (len(keywords) + 1))(*[k.encode() for k in keywords] + [None])
    outs = [ctypes.c_void_p() for _ in keywords]
    try:
        parse(ctypes.py_object(tuple(args)), ctypes.py_object(kwargs) if kwargs else None,
              b"O" * len(keywords), kwlist, *[ctypes.byref(o) for o in outs])
    except TypeError as e:
        return str(e)
    return None


FROM_ARGB = [("argb",), ("alpha", "red", "green", "blue"), ("alpha", "base_color"), ("red", "green", "blue")]


def structural(signatures, *args, **kwargs):
    """The parser's message for each signature (None where it parses)."""
    return [parser_error(k, args, kwargs) for k in signatures]


def argb(a, r, g, b):
    v = (a << 24) | (r << 16) | (g << 8) | b
    return v - (1 << 32) if v >= 1 << 31 else v


def int_error(value):
    return "integer argument expected, got '%s'" % type(value).__name__


def conversion_error(word, value):
    """The message of the runtime converter of `word` for `value`."""
    try:
        probe.to_clr(word, value)
    except Exception as e:
        return str(e)
    return None


class Shade(enum.IntEnum):
    DIM = 7


class Counted(int):
    """An int subclass that is no enumeration member: the integer test asks
    for its __class__, which counts."""
    lookups = 0

    @property
    def __class__(self):
        Counted.lookups += 1
        return int


class Failing(int):
    @property
    def __class__(self):
        raise KeyError("boom")


class Indexable(object):
    calls = 0

    def __index__(self):
        Indexable.calls += 1
        return 1


class DecidingAttemptTest(unittest.TestCase):

    def test_every_attempt_position_decides_with_its_own_result(self):
        base = Color.from_argb(argb(9, 10, 11, 12))
        cases = [
            ((-1,), {}, -1),
            ((), {"argb": 5}, 5),
            ((1, 2, 3, 4), {}, argb(1, 2, 3, 4)),
            ((1, 2), {"green": 3, "blue": 4}, argb(1, 2, 3, 4)),
            ((), {"blue": 4, "alpha": 1, "green": 3, "red": 2}, argb(1, 2, 3, 4)),
            ((7, base), {}, argb(7, 10, 11, 12)),
            ((7,), {"base_color": base}, argb(7, 10, 11, 12)),
            ((1, 2, 3), {}, argb(255, 1, 2, 3)),
            ((), {"red": 1, "green": 2, "blue": 3}, argb(255, 1, 2, 3)),
            ((Shade.DIM,), {}, 7),  # an enumeration member is an integer
            ((Shade.DIM, 2, 3), {}, argb(255, 7, 2, 3)),
            ((2 ** 31 - 1,), {}, 2 ** 31 - 1),
            ((-2 ** 31,), {}, -2 ** 31),
        ]
        for args, kwargs, expected in cases:
            self.assertEqual(Color.from_argb(*args, **kwargs).to_argb(), expected, (args, kwargs))

    def test_constructors_by_attempt(self):
        cases = [
            (psd.Point, (1, 2), "{X=1,Y=2}"),
            (psd.Point, (psd.Size(3, 4),), "{X=3,Y=4}"),
            (psd.Point, (0x00050003,), "{X=3,Y=5}"),
            (psd.Point, (), "{X=0,Y=0}"),
            (psd.Size, (psd.Point(5, 6),), "{Width=5, Height=6}"),
            (psd.Size, (5, 6), "{Width=5, Height=6}"),
            (psd.Rectangle, (1, 2, 3, 4), "{X=1,Y=2,Width=3,Height=4}"),
            (psd.Rectangle, (psd.Point(1, 2), psd.Size(3, 4)), "{X=1,Y=2,Width=3,Height=4}"),
            (psd.Rectangle, (), "{X=0,Y=0,Width=0,Height=0}"),
            (psd.RectangleF, (psd.PointF(1, 2), psd.SizeF(3, 4)), str(psd.RectangleF(1, 2, 3, 4))),
            (psd.SizeF, (psd.PointF(1, 2),), str(psd.SizeF(1, 2))),
            (psd.SizeF, (psd.SizeF(1, 2),), str(psd.SizeF(1, 2))),
        ]
        for t, args, expected in cases:
            self.assertEqual(str(t(*args)), expected, (t, args))

    def test_array_form_first_a_single_value_falls_through(self):
        c = Color.from_argb(argb(255, 10, 20, 30))
        single = Color.to_cmyk(c)
        many = Color.to_cmyk([c, c])
        self.assertEqual(len(many), 2)
        self.assertEqual(str(many[0]), str(single))
        self.assertEqual(str(Color.to_cmyk((c,))[0]), str(single))  # a sized sequence crosses as it is

    def test_mixed_methods_by_side(self):
        r = psd.Rectangle(1, 2, 3, 4)
        self.assertEqual(str(psd.Rectangle.inflate(r, 1, 1)), "{X=0,Y=1,Width=5,Height=6}")
        r.inflate(psd.Size(1, 1))
        self.assertEqual(str(r), "{X=0,Y=1,Width=5,Height=6}")
        r.inflate(1, 1)
        self.assertEqual(str(r), "{X=-1,Y=0,Width=7,Height=8}")

    def test_the_deciding_call_fails_alone(self):
        # The first attempt that parses decides even when .NET refuses.
        base = Color.from_argb(-1)
        for call in (lambda: Color.from_argb(300, base), lambda: Color.from_argb(1, 2, 300),
                     lambda: Color.from_argb(red=1, green=2, blue=300)):
            with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.ArgumentException\)"):
                call()

    def test_uninitialised_self_reported_by_the_first_attempt(self):
        r = psd.RectangleF.__new__(psd.RectangleF)
        for args in ((1.0, 2.0), (psd.PointF(),), (), ("x",)):
            with self.assertRaisesRegex(ValueError, "not initialized"):
                r.contains(*args)


class NoAttemptParsesTest(unittest.TestCase):

    def assertList(self, call, expected, error=TypeError):
        with self.assertRaises(error) as cm:
            call()
        self.assertEqual(len(cm.exception.args), 1)
        self.assertEqual(cm.exception.args[0], expected)

    def test_messages_in_attempt_order(self):
        s = structural
        point = psd.Point()
        ovf = "value '2147483648' is out of the INT32 range"
        cases = [
            ((), {}, s(FROM_ARGB)),
            ((1, 2, 3, 4, 5), {}, s(FROM_ARGB, 1, 2, 3, 4, 5)),
            (("x",), {}, [int_error("x")] * 4),
            ((2 ** 31,), {}, [ovf] * 4),
            ((2 ** 64,), {}, [conversion_error("int32", 2 ** 64)] * 4),
            ((True, 2, 3), {}, [s(FROM_ARGB, 1, 2, 3)[0], int_error(True), s(FROM_ARGB, 1, 2, 3)[2], int_error(True)]),
            ((1, "x"), {}, [s(FROM_ARGB, 1, 2)[0], int_error("x"), "can't build Color value from 'str'",
                            int_error("x")]),
            ((1, point), {}, [s(FROM_ARGB, 1, 2)[0], "integer argument expected, got 'vemora.psd.Point'",
                              "can't build Color value from 'vemora.psd.Point'",
                              "integer argument expected, got 'vemora.psd.Point'"]),
            ((1, 2), {"bogus": 3}, s(FROM_ARGB, 1, 2, bogus=3)),
            ((1, 2, 3), {"bogus": 4}, s(FROM_ARGB, 1, 2, 3, bogus=4)),
            ((1, 2, 3), {"red": 4}, s(FROM_ARGB, 1, 2, 3, red=4)),
            ((1,), {"alpha": 2}, s(FROM_ARGB, 1, alpha=2)),
            ((), {"argb": "x", "red": 1}, s(FROM_ARGB, argb="x", red=1)),
            ((), {"Argb": 1}, s(FROM_ARGB, Argb=1)),
            ((1, 2), {"green": "x", "blue": 3}, [s(FROM_ARGB, 1, 2, green="x", blue=3)[0], int_error("x"),
                                                 s(FROM_ARGB, 1, 2, green="x", blue=3)[2],
                                                 s(FROM_ARGB, 1, 2, green="x", blue=3)[3]]),
            ((Indexable(),), {}, ["integer argument expected, got 'Indexable'"] * 4),
            ((1.0, 2, 3), {}, [s(FROM_ARGB, 1, 2, 3)[0], int_error(1.0), s(FROM_ARGB, 1, 2, 3)[2], int_error(1.0)]),
        ]
        Indexable.calls = 0
        for args, kwargs, expected in cases:
            self.assertList(lambda: Color.from_argb(*args, **kwargs), expected)
        self.assertEqual(Indexable.calls, 0)

    def test_constructor_list(self):
        ctors = [("x", "y"), ("size",), ("dw",), ()]
        self.assertList(lambda: psd.Point("a"), [int_error("a"), "can't build Size value from 'str'", int_error("a"),
                                                 parser_error((), ("a",))])
        self.assertList(lambda: psd.Point(1, 2, 3), structural(ctors, 1, 2, 3))
        self.assertList(lambda: psd.Point(z=1), structural(ctors, z=1))
        rect = [("x", "y", "width", "height"), ("location", "size"), ()]
        self.assertList(lambda: psd.RectangleF(psd.PointF(), psd.Size()),
                        ["numeric argument expected, got 'vemora.psd.PointF'", "can't build SizeF value from "
                         "'vemora.psd.Size'", parser_error((), (1, 2))])
        self.assertList(lambda: psd.RectangleF(1.0, 2.0), [parser_error(rect[0], (1, 2)),
                                                           "can't build PointF value from 'float'",
                                                           parser_error((), (1, 2))])

    def test_real_errors_are_kept_as_the_attempts_messages(self):
        # An error from Python code a converter runs is that attempt's message.
        self.assertList(lambda: Color.from_argb(Failing(1), 2, 3),
                        [structural(FROM_ARGB, 1, 2, 3)[0], "'boom'", structural(FROM_ARGB, 1, 2, 3)[2], "'boom'"])
        self.assertList(lambda: Color.from_argb(Failing(1)), ["'boom'"] * 4)

    def test_python_code_runs_once_per_attempt_that_converts(self):
        # The attempts that fail on their arity never convert; the others
        # convert once, as when each attempt runs in turn.
        cases = [((Counted(1),), 4), ((Counted(1), 2, 3), 2), ((1, Counted(2)), 2), ((Counted(1), 2, 3, 4), 1)]
        for args, lookups in cases:
            Counted.lookups = 0
            with self.assertRaises(TypeError):
                Color.from_argb(*args)
            self.assertEqual(Counted.lookups, lookups, args)

    def test_lists_are_built_fresh(self):
        first = self._error(lambda: Color.from_argb("x"))
        second = self._error(lambda: Color.from_argb("x"))
        self.assertEqual(first, second)
        self.assertIsNot(first, second)

    def _error(self, call):
        try:
            call()
        except TypeError as e:
            return e.args[0]
        self.fail("no TypeError")


class PathLike(object):
    calls = 0

    def __fspath__(self):
        PathLike.calls += 1
        return "a/b"


class IntSub(int):
    pass


class FloatSub(float):
    pass


class StrSub(str):
    pass


class Sized(object):
    def __len__(self):
        return 1

    def __getitem__(self, i):
        return 0


WORDS = ["int8", "int16", "int32", "int64", "uint8", "uint16", "uint32", "uint64", "float", "double", "bool", "char",
         "str", "path", "bytes", "buffer", "variant"]

VALUES = [
    None, True, False, 0, 1, -1, 127, 128, -128, -129, 255, 256, 65535, 65536, 2 ** 31 - 1, 2 ** 31, -2 ** 31,
    -2 ** 31 - 1, 2 ** 32 - 1, 2 ** 32, 2 ** 63 - 1, 2 ** 63, -2 ** 63, -2 ** 63 - 1, 2 ** 64 - 1, 2 ** 64, -2 ** 64,
    1.5, float("nan"), FloatSub(2.0), Shade.DIM, IntSub(3), Counted(4), Failing(5), "", "A", "AB", "\u20ac",
    "\U0001F600", "\ud800", StrSub("s"), b"ab", bytearray(b"ab"), memoryview(b"ab"), memoryview(b"abcd")[::2],
    pathlib.PurePosixPath("a/b"), PathLike(), object(), [1], (1,), {}, Sized(), Indexable(), decimal.Decimal(1),
    1j, psd.Point(),
]


class FitTest(unittest.TestCase):
    """What dispatch concludes from a look at an argument holds for the
    converter: a refused argument fails its conversion, and neither a
    refused nor a quiet one runs Python code in it."""

    def test_look_agrees_with_the_converter(self):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)  # buffers as paths
            self._agree()

    def _agree(self):
        for word in WORDS:
            for value in VALUES:
                fit = probe.fit(word, value)
                self.assertIn(fit, ("refused", "quiet", "unknown"))
                calls = []

                def profile(frame, event, arg):
                    if event == "call":
                        calls.append(frame.f_code.co_name)

                sys.setprofile(profile)
                try:
                    probe.to_clr(word, value)
                    failed = False
                except Exception:
                    failed = True
                finally:
                    sys.setprofile(None)
                where = (word, value, fit)
                if fit == "refused":
                    self.assertTrue(failed, where)
                if fit in ("refused", "quiet"):
                    self.assertEqual(calls, [], where)

    def test_looks_that_matter(self):
        cases = [
            ("int32", 5, "quiet"), ("int32", 2 ** 31, "refused"), ("int32", True, "refused"),
            ("int32", "5", "refused"), ("int32", Shade.DIM, "unknown"), ("uint8", -1, "refused"),
            ("uint64", 2 ** 64 - 1, "quiet"), ("double", 2, "quiet"), ("double", True, "refused"),
            ("bool", 1, "refused"), ("str", None, "quiet"), ("str", b"x", "refused"), ("char", 65, "refused"),
            ("path", "a", "quiet"), ("path", 5, "refused"), ("path", PathLike(), "unknown"),
            ("bytes", 5, "refused"), ("bytes", b"x", "quiet"), ("variant", 1.5, "quiet"),
        ]
        for word, value, fit in cases:
            self.assertEqual(probe.fit(word, value), fit, (word, value))


if __name__ == "__main__":
    unittest.main()
