import ctypes
import importlib
import operator
import unittest

SIBLINGS = ["vemora.tennic", "vemora.sketra", "vemora.mirvane", "vemora.baskel"]

# The version vemora.psd references for its siblings: accepted when
# threshold <= reference <= VERSION.
REFERENCE = (24, 5, 3, 0)


def parts(version):
    return (version.major, version.minor, version.patch, version.sub)


def siblings():
    return [(name, importlib.import_module(name)) for name in SIBLINGS]


class VersionObjects(unittest.TestCase):
    def test_values_texts_and_hashes(self):
        # FNV-1a of the four parts, read as a signed 32-bit value.
        cases = [("VERSION", (24, 5, 3, 0), "24.5.3.0", 1214462859),
                 ("_BACKWARD_COMPATIBILITY_THRESHOLD", (22, 6, 0, 0), "22.6.0.0", -310175499)]
        for name, module in siblings():
            for attribute, numbers, text, hash_value in cases:
                with self.subTest(module=name, attribute=attribute):
                    version = getattr(module, attribute)
                    self.assertIs(type(version), module._ModuleVersionType)
                    self.assertEqual(type(version).__name__, "_ModuleVersionType")
                    self.assertEqual(type(version).__module__, name)
                    self.assertEqual(parts(version), numbers)
                    self.assertEqual(version.view, text)
                    self.assertIs(str(version), version.view)
                    self.assertEqual(repr(version), "<%s._ModuleVersionType: %s>" % (name, text))
                    self.assertEqual(hash(version), hash_value)

    def test_accepted_by_the_dependency_check(self):
        for name, module in siblings():
            with self.subTest(module=name):
                self.assertLessEqual(parts(module._BACKWARD_COMPATIBILITY_THRESHOLD), REFERENCE)
                self.assertLessEqual(REFERENCE, parts(module.VERSION))

    def test_instance_layout_is_the_family_layout(self):
        # header, int32 major, minor, patch, sub, then the view pointer: an
        # importer may read a sibling's version through this layout.
        header = object.__basicsize__
        for name, module in siblings():
            with self.subTest(module=name):
                version = module.VERSION
                self.assertEqual(type(version).__basicsize__, header + 4 * 4 + ctypes.sizeof(ctypes.c_void_p))
                numbers = (ctypes.c_int32 * 4).from_address(id(version) + header)
                view = ctypes.c_void_p.from_address(id(version) + header + 16)
                self.assertEqual(tuple(numbers), parts(version))
                self.assertEqual(view.value, id(version.view))

    def test_ordering_within_one_module(self):
        for name, module in siblings():
            low, high = module._BACKWARD_COMPATIBILITY_THRESHOLD, module.VERSION
            for op, a, b, expected in [
                    (operator.lt, low, high, True), (operator.lt, high, low, False), (operator.lt, high, high, False),
                    (operator.le, low, high, True), (operator.le, high, high, True), (operator.le, high, low, False),
                    (operator.eq, high, high, True), (operator.eq, low, high, False),
                    (operator.ne, low, high, True), (operator.ne, high, high, False),
                    (operator.gt, high, low, True), (operator.gt, high, high, False),
                    (operator.ge, high, low, True), (operator.ge, low, high, False)]:
                with self.subTest(module=name, op=op.__name__, a=str(a), b=str(b)):
                    self.assertIs(op(a, b), expected)

    def test_not_comparable_with_tuples_or_other_modules(self):
        modules = dict(siblings())
        version = modules["vemora.tennic"].VERSION
        for other in [(24, 5, 3, 0), "24.5.3.0", modules["vemora.sketra"].VERSION, modules["vemora.baskel"].VERSION]:
            with self.subTest(other=repr(other)):
                self.assertFalse(version == other)
                self.assertTrue(version != other)
                for op in (operator.lt, operator.le, operator.gt, operator.ge):
                    with self.assertRaises(TypeError):
                        op(version, other)

    def test_immutable_and_not_constructible(self):
        for name, module in siblings():
            with self.subTest(module=name):
                version = module.VERSION
                for attribute in ("major", "minor", "patch", "sub", "view"):
                    with self.assertRaises(AttributeError):
                        setattr(version, attribute, 1)
                with self.assertRaises(AttributeError):
                    version.extra = 1
                with self.assertRaises(TypeError):
                    type(version)()
                with self.assertRaises(TypeError):
                    type("Derived", (type(version),), {})


if __name__ == "__main__":
    unittest.main()
