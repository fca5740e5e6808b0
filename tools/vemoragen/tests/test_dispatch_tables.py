import unittest

from vemoragen.emit_module import RECORD_ARG_KINDS, SCALAR_ARG_KINDS, ModuleEmitter
from vemoragen.words import RECORDS, SCALARS

from .test_description import api_from

SHAPES = """
    namespace Vemora.PSD
    enum Tone: int32
      id 11111111
      key 22222222
      LOW = 0
    struct Point
      id 25E3123D
      key 25E8868A
      ctor (x: int32, y: int32)
      ctor (tone: Tone)
      ctor ()
      static Make (name: str, scale: double, other: Point) -> Point
      static Make (data: bytes) -> Point
"""


class DispatchTableTest(unittest.TestCase):

    def test_every_parameter_word_has_an_argument_kind(self):
        # A word without one would still dispatch correctly, but every
        # overload it appears in would always be run.
        self.assertEqual(set(SCALAR_ARG_KINDS), set(SCALARS))
        self.assertEqual(set(RECORD_ARG_KINDS), set(RECORDS))

    def test_tables_name_keywords_kinds_and_types(self):
        api = api_from({"p.api": SHAPES})
        t = api.by_name["Point"]
        emitter = ModuleEmitter(api)
        ctors = "\n".join(emitter.overload_table([("ctor%d" % i, a) for i, a in enumerate(t.ctors)]))
        self.assertIn('static const PyShParam p0[] = {{"x", PyShArgKind::kInt32, nullptr}, '
                      '{"y", PyShArgKind::kInt32, nullptr}};', ctors)
        self.assertIn('static const PyShParam p1[] = {{"tone", PyShArgKind::kEnum, &wrpPy_tyds_11111111_Tone}};',
                      ctors)
        self.assertIn("static const PyShOverload overloads[] = {{ctor0, p0, 2}, {ctor1, p1, 1}, "
                      "{ctor2, nullptr, 0}};", ctors)
        make = "\n".join(emitter.group_function(t, t.methods[0], "make"))
        self.assertIn('{"name", PyShArgKind::kStr, nullptr}, {"scale", PyShArgKind::kFloat, nullptr}, '
                      '{"other", PyShArgKind::kValue, &wrpPy_tyds_25E3123D_Point}', make)
        self.assertIn('{"data", PyShArgKind::kBytes, nullptr}', make)
        self.assertIn("return fn_dispatch(self, args, kwargs, overloads, 2);", make)
