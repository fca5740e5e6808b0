import ctypes
import gc
import importlib
import sys
import unittest
import weakref

import vemora.mirvane
import vemora.sketra
import vemora.tennic

from capsule_access import (CAST_RESULT_NEW, CLR_TO_PY, ENUM_TO_PY, PY_TO_CLR, TRANSFER, ShlColorObject,
                            ShlPointFObject, ShlRectangleFObject, ShlRectangleObject, capsule_name, element,
                            elements, import_capsule)

# Every capsule vemora.psd takes, with the elements it reads.
CAPSULES = [
    ("vemora.sketra._C_APIT_Region", [1]),
    ("vemora.sketra._C_APITV1_Rectangle", [1]),
    ("vemora.sketra._C_APITV1_RectangleF", [1]),
    ("vemora.sketra._C_APITV1_PointF", [0, 1]),
    ("vemora.sketra._C_APIT_Pen", [1]),
    ("vemora.sketra.drawing2d._C_APIT_Matrix", [1]),
    ("vemora.sketra._C_APIT_Image", [1]),
    ("vemora.sketra.imaging._C_APIT_ImageAttributes", [1]),
    ("vemora.sketra._C_APIT_Font", [1]),
    ("vemora.sketra._C_APIT_GraphicsUnit", [0]),
    ("vemora.sketra.imaging._C_APIT_ColorMatrix", [1]),
    ("vemora.sketra.imaging._C_APIT_ColorMap", [0, 1]),
    ("vemora.sketra._C_APITV1_Color", [0, 1]),
    ("vemora.sketra.drawing2d._C_APIT_ColorBlend", [1]),
    ("vemora.sketra.drawing2d._C_APIT_GraphicsPath", [1]),
    ("vemora.sketra._C_APIT_StringFormat", [1]),
    ("vemora.sketra._C_APIT_RotateFlipType", [1]),
    ("vemora.sketra._C_APIT_Brush", [1]),
    ("vemora.sketra._C_APIT_Bitmap", [1]),
    ("vemora.mirvane._C_APIT_Type", [1, 2]),
    ("vemora.mirvane._C_APIT_Object", [1, 2]),
    ("vemora.mirvane._C_APIT_Enum", [1]),
    ("vemora.tennic._C_APIF", [0]),
]


def capsule(path):
    """The capsule at a dotted path, walked by attribute from the package, as
    the interpreter's capsule import does."""
    names = path.split(".")
    value = importlib.import_module(names[0])
    for name in names[1:]:
        value = getattr(value, name)
    return value


class CapsuleTable(unittest.TestCase):
    def test_names_and_listed_elements(self):
        for path, listed in CAPSULES:
            with self.subTest(capsule=path):
                found = capsule(path)
                self.assertEqual(capsule_name(found), path)
                pointer = import_capsule(path)
                self.assertTrue(pointer)
                addresses = elements(found, max(listed) + 1)
                for index in listed:
                    self.assertTrue(addresses[index], "element %d is null" % index)

    def test_submodules_are_attributes_and_importable(self):
        for name in ("drawing2d", "imaging"):
            with self.subTest(submodule=name):
                module = importlib.import_module("vemora.sketra." + name)
                self.assertIs(getattr(vemora.sketra, name), module)
                self.assertIs(sys.modules["vemora.sketra." + name], module)


class CastResultConstructor(unittest.TestCase):
    def setUp(self):
        self.new = element(vemora.tennic._C_APIF, 0, CAST_RESULT_NEW)

    def test_keeps_the_callers_reference(self):
        value = object()
        before = sys.getrefcount(value)
        result = self.new(7, id(value))
        self.assertEqual(sys.getrefcount(value), before + 1)
        self.assertIsInstance(result, vemora.tennic.CastResult)
        self.assertEqual(result.code, 7)
        self.assertIs(result.value, value)
        del result
        self.assertEqual(sys.getrefcount(value), before)

    def test_truth_value_and_repr(self):
        for code, value, truth, text in [(0, None, False, "CastResult(code=0, value=None)"),
                                         (1, "x", True, "CastResult(code=1, value='x')"),
                                         (-1, None, True, "CastResult(code=-1, value=None)")]:
            with self.subTest(code=code, value=value):
                result = self.new(code, None if value is None else id(value))
                self.assertIs(result.value, value)
                self.assertIs(bool(result), truth)
                self.assertEqual(repr(result), text)

    def test_read_only_and_not_constructible(self):
        result = self.new(1, None)
        for attribute in ("code", "value"):
            with self.assertRaises(AttributeError):
                setattr(result, attribute, 2)
        with self.assertRaises(TypeError):
            vemora.tennic.CastResult()

    def test_cycle_through_the_value_is_collected(self):
        class Holder:
            pass
        holder = Holder()
        holder.result = self.new(1, id(holder))
        alive = weakref.ref(holder)
        del holder
        gc.collect()
        self.assertIsNone(alive())


class ValueRecordConversions(unittest.TestCase):
    sketra = vemora.sketra

    def test_round_trips_through_elements_0_and_1(self):
        s = self.sketra
        for path, record_type, value, fields in [
                ("_C_APITV1_PointF", ShlPointFObject, s.PointF(1.5, -2.25), {"x": 1.5, "y": -2.25}),
                ("_C_APITV1_Color", ShlColorObject, s.Color(0x80FF2010), {"argb": 0x80FF2010})]:
            with self.subTest(capsule=path):
                api = getattr(s, path)
                record = record_type()
                self.assertEqual(element(api, 0, PY_TO_CLR)(value, ctypes.addressof(record)), 1)
                self.assertEqual({name: getattr(record, name) for name in fields}, fields)
                back = element(api, 1, CLR_TO_PY)(ctypes.addressof(record))
                self.assertIs(type(back), type(value))
                self.assertEqual(back, value)

    def test_records_read_by_element_1(self):
        s = self.sketra
        big = 2 ** 31 - 1
        for path, record, expected in [
                ("_C_APITV1_Rectangle", ShlRectangleObject(-1, 2, 300, big), s.Rectangle(-1, 2, 300, big)),
                ("_C_APITV1_RectangleF", ShlRectangleFObject(0.5, -1.0, 1e10, 0.0), s.RectangleF(0.5, -1.0, 1e10, 0.0))]:
            with self.subTest(capsule=path):
                self.assertEqual(element(getattr(s, path), 1, CLR_TO_PY)(ctypes.addressof(record)), expected)

    def test_element_0_refuses_other_objects(self):
        s = self.sketra
        for path, wrong in [("_C_APITV1_PointF", (1.0, 2.0)), ("_C_APITV1_PointF", None),
                            ("_C_APITV1_PointF", s.RectangleF()), ("_C_APITV1_Color", 0xFF000000),
                            ("_C_APIT_GraphicsUnit", 2), ("_C_APIT_GraphicsUnit", s.RotateFlipType(2)),
                            ("imaging._C_APIT_ColorMap", s.PointF())]:
            with self.subTest(capsule=path, value=repr(wrong)):
                record = ShlRectangleObject()
                # the interpreter's type name: dotted for static types
                with self.assertRaisesRegex(TypeError, r"^can't build %s value from '([\w.]+\.)?%s'$"
                                            % (path.rsplit("_", 1)[1], type(wrong).__name__)):
                    element(capsule("vemora.sketra." + path), 0, PY_TO_CLR)(wrong, ctypes.addressof(record))

    def test_enumeration_values(self):
        s = self.sketra
        value = ctypes.c_int32(-1)
        to_value = element(s._C_APIT_GraphicsUnit, 0, PY_TO_CLR)
        self.assertEqual(to_value(s.GraphicsUnit.MILLIMETER, ctypes.addressof(value)), 1)
        self.assertEqual(value.value, 6)
        from_value = element(s._C_APIT_RotateFlipType, 1, ENUM_TO_PY)
        self.assertIs(from_value(6), s.RotateFlipType.ROTATE_180_FLIP_X)
        self.assertIs(from_value(6), s.RotateFlipType.ROTATE_NONE_FLIP_Y)
        with self.assertRaises(ValueError):
            from_value(8)

    def test_color_map_element_0_lends_none_as_a_null_handle(self):
        handle = ctypes.c_void_p(1)
        to_handle = element(self.sketra.imaging._C_APIT_ColorMap, 0, PY_TO_CLR)
        self.assertEqual(to_handle(None, ctypes.addressof(handle)), 1)
        self.assertIsNone(handle.value)


class ReflectionTransfer(unittest.TestCase):
    def test_element_2_answers_0_without_raising(self):
        for path in ("_C_APIT_Type", "_C_APIT_Object"):
            transfer = element(getattr(vemora.mirvane, path), 2, TRANSFER)
            for value in (None, object(), 5, vemora.mirvane.Type, vemora.sketra.PointF()):
                with self.subTest(capsule=path, value=repr(value)):
                    handle = ctypes.c_void_p(1)
                    self.assertEqual(transfer(value, ctypes.byref(handle)), 0)
                    self.assertEqual(handle.value, 1)

    def test_element_1_gives_none_for_a_null_handle(self):
        for path in ("_C_APIT_Type", "_C_APIT_Object", "_C_APIT_Enum"):
            with self.subTest(capsule=path):
                self.assertIsNone(element(getattr(vemora.mirvane, path), 1, CLR_TO_PY)(None))


if __name__ == "__main__":
    unittest.main()
