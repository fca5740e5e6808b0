"""Typed arrays of the sibling drawing module's values and objects: their
element kinds get interop units, the models return arrays of the elements'
interop types, and every drawing type of the vocabulary has such a type."""

import os
import re
import unittest

from vemoragen.__main__ import generate
from vemoragen.emit_generic import SIBLING_KINDS
from vemoragen.emit_interop import InteropEmitter
from vemoragen.tests.test_models import ROOT, Fixture
from vemoragen.words import SIBLINGS

TOOLS = """
    namespace Vemora.PSD
    static class Tools
      id 2C000001
      key 2C000002
      static Colors () -> sketra.Color[]
      static Maps () -> sketra.ColorMap[]
      static Points () -> sketra.PointF[]
"""


def read(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as fh:
        return fh.read()


class SiblingArraysTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        fixture = Fixture(None, {"tools.api": TOOLS})
        try:
            cls.api, cls.files = generate(fixture.api_root, fixture.models_root)
        finally:
            fixture.close()

    def test_element_kinds_have_interop_units(self):
        cases = [("ADFCB9C9", "System.Drawing.Color", "ShlColorObject"),
                 ("2A1D6ECF", "System.Drawing.PointF", "ShlPointFObject"),
                 ("8D7E2A03", "System.Drawing.Imaging.ColorMap", "DrawingElement<kDrawingColorMapType>")]
        for eid, full_name, element in cases:
            with self.subTest(eid):
                unit = self.files["gen/interop/generic/kind_%s.cpp" % eid]
                self.assertNotIn("skipped", unit)
                self.assertIn('#include "vemora/interop/drawing_elements.hpp"', unit)
                # No reader: arrays of them only come back from .NET.
                self.assertIn('ElementKind{"%s", "%s", -1, array_from_arg<%s>}' % (full_name, eid, element), unit)
                self.assertIn('ElementExports::of<%s>("%s", kArray | kEnumerator | kEnumerable)' % (element, eid), unit)

    def test_models_return_arrays_of_the_elements(self):
        header = next(v for k, v in self.files.items() if k.endswith("/tools_model.hpp"))
        for name, element in (("Colors", "ShlColorObject"), ("Maps", "DrawingElement<kDrawingColorMapType>"),
                              ("Points", "ShlPointFObject")):
            self.assertIn("static std::shared_ptr<Array<%s>> call_000_%s();" % (element, name), header)
        base = next(v for k, v in self.files.items() if k.endswith("/tools_base.hpp"))
        self.assertIn('#include "vemora/interop/drawing_elements.hpp"', base)
        # The result crosses as the array's handle, which the module wraps
        # in the element kind's array type.
        module = "".join(v for k, v in self.files.items() if k.startswith("gen/module/") and "Tools" in v)
        for eid in ("ADFCB9C9", "8D7E2A03", "2A1D6ECF"):
            self.assertIn("&wrpPygn_tyds_%s_ArrayWrapper" % eid, module)

    def test_every_drawing_type_has_an_element_type(self):
        # Any value or object of the sibling can be an element: its record
        # has a specialisation, its object type a type constant.
        elements = read("interop/include/vemora/interop/drawing_elements.hpp")
        drawing = read("interop/include/vemora/interop/drawing.hpp")
        for word, sibling in SIBLINGS.items():
            with self.subTest(word):
                if sibling.kind == "value":
                    record = InteropEmitter.sibling_element_type(word)
                    self.assertEqual(record, sibling.record)
                    self.assertRegex(elements, r"struct SiblingElement<%s>" % record)
                elif sibling.kind == "handle":
                    constant = re.fullmatch(r"DrawingElement<(\w+)>", InteropEmitter.sibling_element_type(word))
                    self.assertIsNotNone(constant)
                    self.assertIn("extern const TypeInfo %s;" % constant.group(1), drawing)
                else:
                    with self.assertRaises(ValueError):
                        InteropEmitter.sibling_element_type(word)
        for word, (record, _, _, _) in SIBLING_KINDS.items():
            self.assertIn(word + "[]", SIBLINGS)
            self.assertEqual(record or None, SIBLINGS[word].record or None)


if __name__ == "__main__":
    unittest.main()
