"""The module's descriptors and method objects: static fields, static and
instance builtins of enumerations, and mixed methods."""

import unittest

import vemora.psd as psd


class FieldDescriptorTest(unittest.TestCase):

    def test_read_through_class_and_instance(self):
        self.assertEqual(psd.Point.empty, psd.Point().empty)
        d = psd.Point.__dict__["empty"]
        self.assertIs(type(d), psd._FieldDescrType)
        self.assertEqual(repr(d), "<attribute 'empty' of 'vemora.psd.Point' objects>")
        self.assertIsNone(d.__doc__)
        with self.assertRaisesRegex(TypeError, r"descriptor 'empty' needs a type, not 'int', as arg 2"):
            d.__get__(None, 5)


class EnumBuiltinTest(unittest.TestCase):

    def test_static_builtin(self):
        f = psd.KnownColor._type_of
        self.assertEqual(repr(f), "<extension method _type_of of KnownColor objects>")
        self.assertEqual(str(f()), "Vemora.PSD.KnownColor")
        self.assertEqual(str(psd.KnownColor.RED._type_of()), "Vemora.PSD.KnownColor")
        with self.assertRaisesRegex(TypeError, r"^_type_of\(\) takes no arguments \(1 given\)$"):
            f(1)
        with self.assertRaisesRegex(TypeError, r"^_type_of\(\) takes no keyword arguments$"):
            f(x=1)

    def test_instance_builtin_through_the_class_is_unbound(self):
        unbound = psd.KnownColor._as_uni_enum
        self.assertEqual(repr(unbound), "<extension method _as_uni_enum of KnownColor objects>")
        self.assertEqual(str(unbound(psd.KnownColor.RED)), str(psd.KnownColor.RED._as_uni_enum()))
        with self.assertRaisesRegex(TypeError, r"^unbound method _as_uni_enum\(\) needs a 'self' argument$"):
            unbound()
        with self.assertRaisesRegex(TypeError, "descriptor '_as_uni_enum' for 'KnownColor' objects doesn't apply "
                                               "to a 'int' object"):
            unbound(5)
        with self.assertRaisesRegex(TypeError, r"^_as_uni_enum\(\) takes no arguments \(1 given\)$"):
            unbound(psd.KnownColor.RED, 1)

    def test_bound_method_objects(self):
        red, blue = psd.KnownColor.RED, psd.KnownColor.BLUE
        m = red.get_type
        self.assertTrue(repr(m).startswith("<extension method get_type of KnownColor object at 0x"))
        self.assertEqual(red.get_type, red.get_type)
        self.assertEqual(hash(red.get_type), hash(red.get_type))
        self.assertNotEqual(red.get_type, blue.get_type)
        self.assertIsNone(m.__doc__)

    def test_members_are_not_polluted(self):
        self.assertNotIn("_type_of", psd.KnownColor.__members__)
        self.assertEqual(psd.KnownColor.RED._cast_from(1).code, 0)


class MixedMethodTest(unittest.TestCase):

    def test_class_and_instance_sides(self):
        r = psd.Rectangle(0, 0, 10, 10)
        grown = psd.Rectangle.inflate(r, 1, 1)
        self.assertEqual(str(grown), "{X=-1,Y=-1,Width=12,Height=12}")
        self.assertIsNone(r.inflate(2, 3))
        self.assertEqual(str(r), "{X=-2,Y=-3,Width=14,Height=16}")
        d = psd.Rectangle.__dict__["inflate"]
        self.assertIs(type(d), psd._MixMethodDescrType)
        self.assertEqual(repr(d), "<method 'inflate' of 'vemora.psd.Rectangle' objects>")
        with self.assertRaises(TypeError) as cm:
            r.inflate(x=1, y=1)  # the instance side names them width and height
        self.assertEqual(len(cm.exception.args[0]), 2)


if __name__ == "__main__":
    unittest.main()
