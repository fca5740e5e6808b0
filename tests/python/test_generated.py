"""The generated types: binding, overload dispatch, conversions of
arguments and results, value semantics, builtins and validity."""

import ctypes
import os
import unittest

import support
from support import run_python

import vemora.psd as psd


def manifest():
    """(dotted name, type key, member keys) of every described type."""
    with open(os.path.join(support.BUILD_DIR, "gen-src", "gen", "keys.txt")) as fh:
        for line in fh:
            name, key, *members = line.split()
            yield name, key, members


def exported_keys():
    """{type key: {member key}} that the interop layer exports."""
    lib = ctypes.CDLL(support.INTEROP_LIBRARY, os.RTLD_NOW | getattr(os, "RTLD_NOLOAD", 4))
    found = {}
    VISIT = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p)

    def visit(type_key, member_key, implemented, context):
        found.setdefault(type_key.decode(), set()).add(member_key.decode())

    callback = VISIT(visit)
    lib.vemora_standin_coverage(callback, None)
    return found


class BindingTest(unittest.TestCase):

    def test_module_and_interop_agree_on_every_key(self):
        exported = exported_keys()
        for name, key, members in manifest():
            self.assertEqual(set(members), exported.get(key, set()), name)

    def test_every_type_binds(self):
        for name, key, members in manifest():
            module, _, simple = name.rpartition(".")
            obj = psd
            for part in module.split(".")[2:]:
                obj = getattr(obj, part)
            t = getattr(obj, simple)
            self.assertIsNotNone(t._type_of(), name)  # binds the proxy, raises if a key is missing


class DispatchTest(unittest.TestCase):

    def test_constructor_attempts_in_order(self):
        self.assertEqual(str(psd.Point(3)), "{X=3,Y=0}")  # the dw form
        self.assertEqual(str(psd.Point(psd.Size(3, 4))), "{X=3,Y=4}")
        self.assertEqual(str(psd.Point()), "{X=0,Y=0}")
        self.assertEqual(str(psd.Point(x=1, y=2)), "{X=1,Y=2}")

    def test_no_attempt_parses_gives_the_list(self):
        with self.assertRaises(TypeError) as cm:
            psd.Point(True, False)
        errors = cm.exception.args[0]
        self.assertIsInstance(errors, list)
        self.assertEqual(len(errors), 4)
        self.assertEqual(errors[0], "integer argument expected, got 'bool'")
        with self.assertRaises(TypeError) as cm:
            psd.Point(2 ** 31, 0)
        self.assertEqual(cm.exception.args[0][0], "value '2147483648' is out of the INT32 range")

    def test_single_signature_raises_its_own_error(self):
        with self.assertRaisesRegex(TypeError, r"^can't build Point value from 'NoneType'$"):
            psd.Point.add(None, psd.Size())
        with self.assertRaisesRegex(TypeError, r"^can't build Size value from 'vemora.psd.SizeF'$"):
            psd.Point.add(psd.Point(), psd.SizeF())

    def test_keywords_are_snake_case(self):
        self.assertEqual(str(psd.Size(width=1, height=2)), "{Width=1, Height=2}")
        with self.assertRaises(TypeError):
            psd.Size(Width=1, Height=2)

    def test_second_overload_by_argument_type(self):
        p = psd.PointF(1, 1)
        self.assertEqual(str(psd.PointF.add(p, psd.Size(1, 1))), "{X=2, Y=2}")
        self.assertEqual(str(psd.PointF.add(p, psd.SizeF(0.5, 0.5))), "{X=1.5, Y=1.5}")


class ValueSemanticsTest(unittest.TestCase):

    def test_setters_change_the_wrapped_value(self):
        p = psd.Point(1, 2)
        p.x = 7
        p.offset(1, 1)
        self.assertEqual((p.x, p.y), (8, 3))
        with self.assertRaisesRegex(OverflowError, "INT32 range"):
            p.x = 2 ** 31
        self.assertEqual(p.x, 8)
        with self.assertRaises(TypeError):
            p.x = True

    def test_results_are_new_values(self):
        p = psd.Point(1, 2)
        q = psd.Point.add(p, psd.Size(1, 1))
        q.x = 100
        self.assertEqual(p.x, 1)
        self.assertIsNot(psd.Point.empty, psd.Point.empty)
        e = psd.Point.empty
        e.x = 5
        self.assertEqual(psd.Point.empty.x, 0)

    def test_equality_and_hash(self):
        self.assertEqual(psd.Point(1, 2), psd.Point(1, 2))
        self.assertNotEqual(psd.Point(1, 2), psd.Point(2, 1))
        self.assertEqual(hash(psd.Point(1, 2)), hash(psd.Point(1, 2)))
        self.assertFalse(psd.Point(1, 2) == 5)
        self.assertFalse(psd.Point() == psd.Size())  # another value type
        with self.assertRaises(TypeError):
            psd.Point() < psd.Point()
        nan = psd.PointF(float("nan"), 0)
        self.assertTrue(nan == nan)  # the same object: no .NET call
        self.assertFalse(nan == psd.PointF(float("nan"), 0))

    def test_float32_results(self):
        self.assertEqual(psd.PointF(0.1, 0).x, 0.10000000149011612)

    def test_static_attribute_is_read_only(self):
        with self.assertRaises(TypeError):
            psd.Point.empty = psd.Point()

    def test_property_delete_refused(self):
        with self.assertRaisesRegex(TypeError, "cannot delete attribute 'x'"):
            del psd.Point().x

    def test_uninitialised_wrapper(self):
        p = psd.Point.__new__(psd.Point)
        self.assertTrue(repr(p).startswith("<vemora.psd.Point object at 0x"))
        hash(p)
        with self.assertRaisesRegex(ValueError, "not initialized"):
            p.x
        with self.assertRaisesRegex(ValueError, "not initialized"):
            p.offset(1, 1)
        p.__init__(1, 2)  # a later constructor call gives it a value
        self.assertEqual(p.x, 1)
        p.__init__(3, 4)  # and a second one replaces it
        self.assertEqual(p.x, 3)

    def test_not_subclassable(self):
        with self.assertRaises(TypeError):
            type("P", (psd.Point,), {})


class BuiltinsTest(unittest.TestCase):

    def test_casts(self):
        r = psd.Point._cast_to(psd.Point(3, 3))
        self.assertEqual(r.code, 1)
        self.assertIsInstance(r.value, psd.Point)
        self.assertEqual(psd.Point._cast_to(psd.Size()).code, 0)
        self.assertEqual(psd.Point._cast_to(42).code, 0)
        self.assertEqual(psd.Point._cast_as(psd.Point()).code, 1)
        self.assertIs(psd.Point._is_assignable(psd.Point()), True)
        self.assertIs(psd.Point._is_assignable(psd.PointF()), False)
        self.assertIs(psd.Point._is_assignable(None), False)

    def test_type_objects(self):
        self.assertEqual(str(psd.Point._type_of()), "Vemora.PSD.Point")
        self.assertEqual(str(psd.Point(1, 2).get_type()), "Vemora.PSD.Point")

    def test_cast_from(self):
        r = psd.Point(1, 2)._cast_from(psd.Point._type_of())
        self.assertEqual(r.code, 1)
        with self.assertRaisesRegex(TypeError, "^_cast_from\\(\\) expects a .Net Type argument, got a int object$"):
            psd.Point()._cast_from(1)
        self.assertEqual(psd.PointF()._cast_from(1).code, 0)  # the stub

    def test_reinterpret(self):
        import vemora.mirvane
        with self.assertRaisesRegex(TypeError, "expects a .Net Object argument, got a int object"):
            psd.Point._reinterpret_obj(1)
        obj = psd.Point(1, 2)._cast_from(psd.Point._type_of()).value
        self.assertIsInstance(obj, vemora.mirvane.Object)
        self.assertEqual(str(psd.Point._reinterpret_obj(obj)), "{X=1,Y=2}")


class ValidityTest(unittest.TestCase):

    def test_missing_member_makes_the_type_unusable(self):
        key = "WrpNs_Vemora.WrpNs_PSD.WrpCs_Point_25E8868A"
        code = """
        import vemora.psd as psd
        for attempt in (lambda: psd.Point(1, 2), lambda: psd.Point.empty, lambda: psd.Point._type_of()):
            try:
                attempt()
            except TypeError as e:
                print(type(e).__name__, e, e.__cause__)
        print(psd.Size(1, 2))
        """
        r = run_python(code, VEMORA_STANDIN_HIDE="%s::call_000_Ceiling" % key)
        lines = r.stdout.splitlines()
        message = ("While initializing the host for the '%s (Assembly=Pontexa.Vemora.PSD)' type, an error occurred "
                   "- Method 'call_000_Ceiling' not found (error=-2146233069)" % key)
        self.assertEqual(lines[:3], ["TypeError %s None" % message] * 3, r.stdout + r.stderr)
        self.assertEqual(lines[3], "{Width=1, Height=2}")


if __name__ == "__main__":
    unittest.main()
