import atexit
import os
import shutil
import tempfile
import textwrap
import unittest

from vemoragen.model import DescriptionError
from vemoragen.parser import parse, type_key
from vemoragen.resolve import Api


def api_from(files, modules="module Vemora.PSD AFE8B5DB\n"):
    root = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, root, True)
    with open(os.path.join(root, "modules.api"), "w") as fh:
        fh.write(modules)
    for name, text in files.items():
        with open(os.path.join(root, name), "w") as fh:
            fh.write(textwrap.dedent(text))
    return Api(root)


POINT = """
    namespace Vemora.PSD
    struct Point
      id 25E3123D
      key 25E8868A
      cast_from
      ctor (x: int32, y: int32)
      ctor ()
      method Offset (point: Point)
      method Offset (dx: int32, dy: int32)
      static Add (point: Point) -> Point
      property X: int32 set
      property IsEmpty: bool
      static property Empty: Point
"""


class ParserTest(unittest.TestCase):

    def test_keys_names_and_binding_order(self):
        api = api_from({"p.api": POINT})
        t = api.find("Vemora.PSD.Point")
        self.assertEqual(t.key, "WrpNs_Vemora.WrpNs_PSD.WrpCs_Point_25E8868A")
        self.assertEqual(t.binding_order, [
            "ctor_000_Point", "ctor_001_Point", "call_000_Offset", "call_001_Offset", "call_000_Add",
            "get_X", "set_X", "get_IsEmpty", "getsa_Empty", "btp_TypeOf", "btp_CastTo", "btp_CastFrom",
            "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"])
        self.assertEqual([m.python_name for m in t.methods], ["offset", "add"])
        self.assertEqual([p.python_name for p in t.properties], ["x", "is_empty", "empty"])

    def test_type_key_of_nested_namespace_and_long_name(self):
        self.assertEqual(type_key("Vemora.PSD.FileFormats.Psd", "PsdVersion", "ADC219E0"),
                         "WrpNs_Vemora.WrpNs_PSD.WrpNs_FileFormats.WrpNs_Psd.WrpCs_PsdVersi_ADC219E0")

    def test_mixed_methods(self):
        api = api_from({"r.api": """
            namespace Vemora.PSD
            struct Rectangle
              id 5021E3DF
              key 50C6B2CE
              static Inflate (rect: Rectangle, x: int32, y: int32) -> Rectangle
              method Inflate (width: int32, height: int32)
              method Contains (x: int32, y: int32) -> bool
        """})
        t = api.find("Vemora.PSD.Rectangle")
        self.assertEqual([m.python_name for m in t.methods], ["contains"])
        static, instance = t.mixed[0]
        self.assertEqual([a.key for a in static.attempts], ["call_000_Inflate"])
        self.assertEqual([a.key for a in instance.attempts], ["call_001_Inflate"])

    def test_checks(self):
        cases = [
            (POINT.replace("      key 25E8868A\n", ""), "has no 'key'"),
            (POINT.replace("id 25E3123D", "id 25e3123d"), "eight upper-case hex digits"),
            (POINT + "      keys 3\n", "binds 15 member keys, the description states 3"),
            (POINT.replace("(point: Point) -> Point", "(point: Pointe) -> Point"), "unknown type 'Pointe'"),
            (POINT + "      bind get_X\n", "'bind' of Point lists other keys"),
            (POINT + "      frobnicate\n", "unknown line"),
            (POINT.replace("(x: int32, y: int32)", "(x int32)"), "is not 'keyword: word'"),
        ]
        for text, message in cases:
            with self.assertRaises(DescriptionError) as cm:
                api_from({"p.api": text})
            self.assertIn(message, str(cm.exception))
            self.assertIn("p.api:", str(cm.exception))

    def test_interface_redeclaring_a_key_of_an_extended_interface(self):
        base = """
            namespace Vemora.PSD
            interface IBase
              id 11111111
              key 11111112
              method Get (index: int32) -> int32
              property Count: int32
            interface IDerived
              id 22222221
              key 22222222
              implements IBase
        """
        api_from({"i.api": base + "      method Get (index: int32) -> int32\n"})
        cases = [
            ("      method Get (index: int64) -> int32\n", "redeclares call_000_Get of Vemora.PSD.IBase"),
            ("      property Count: bool\n", "redeclares get_Count of Vemora.PSD.IBase as bool; it is int32"),
        ]
        for line, message in cases:
            with self.subTest(line=line.strip()):
                with self.assertRaises(DescriptionError) as cm:
                    api_from({"i.api": base + line})
                self.assertIn(message, str(cm.exception))
                self.assertIn("i.api:", str(cm.exception))

    def test_duplicate_types_and_missing_modules(self):
        with self.assertRaisesRegex(DescriptionError, "described twice"):
            api_from({"a.api": POINT, "b.api": POINT})
        with self.assertRaisesRegex(DescriptionError, "has no entry in modules.api"):
            api_from({"a.api": POINT.replace("namespace Vemora.PSD", "namespace Vemora.PSD.Other")})

    def test_every_listed_type_key_is_described(self):
        point = "WrpNs_Vemora.WrpNs_PSD.WrpCs_Point_25E8868A"
        size = "WrpNs_Vemora.WrpNs_PSD.WrpCs_Size_CCFE2EFA"
        api = api_from({"p.api": POINT, "type_keys.api": "# listed\n%s\n" % point})
        self.assertEqual([t.key for t in api.types], [point])
        with self.assertRaisesRegex(DescriptionError, r"type_keys.api:3: .*key %s$" % size):
            api_from({"p.api": POINT, "type_keys.api": "%s\n\n%s\n" % (point, size)})
        with self.assertRaisesRegex(DescriptionError, "expected one type key"):
            api_from({"p.api": POINT, "type_keys.api": "Point 25E8868A\n"})


LIST = """
    namespace Vemora.PSD
    class Bag
      id B55C78A3
      key B5A90D90
      implements _IListWrapper, _IColWrapper, _IterableWrapper
      ctor (list: list)
    class Keyed
      id 1772BC0F
      key 172F00C6
      implements _IColWrapper, _IterableWrapper
      method Clear ()
      property Keys: collection
      static property Since: datetime
"""


class CollectionClassTest(unittest.TestCase):
    """Classes that are .NET collections take the interop services' slots,
    methods and validity; lists, collections and dates cross as records."""

    def test_container_slots_methods_and_validity(self):
        from vemoragen.emit_module import ModuleEmitter
        api = api_from({"c.api": LIST})
        text = ModuleEmitter(api).source_file(api.types)
        bag, keyed = text.split("// Vemora.PSD.Keyed")
        self.assertIn("{wrpPye_bltp_ilist_is_not_valid, wrpPye_bltp_icollection_is_not_valid, "
                      "wrpPye_bltp_iterable_is_not_valid}", bag)
        for fragment in ("s.sq_item = wrpPye_bltp_ilist_sq_item;", "t.tp_as_mapping = &wrpPy_tygd_B55C78A3_Bag;",
                         "t.tp_iter = wrpPye_bltp_iterable_iter;", '{"append", ', '"length"',
                         "fn_converter(&wrpPye_conv_py_to_clr_ilist)"):
            self.assertIn(fragment, bag)
        self.assertIn("{wrpPye_bltp_icollection_is_not_valid, wrpPye_bltp_iterable_is_not_valid}", keyed)
        self.assertNotIn("tp_as_mapping", keyed)  # no item access
        self.assertLess(keyed.index('{"contains", '), keyed.index('{"clear", '))
        self.assertIn("fn_result_interface_collection(out, &wrpPye_tyds_IColWrapper)", keyed)
        self.assertIn("fn_conv_clr_datetime_to_py_datetime(out)", keyed)

    def test_bitmaps_are_results_only(self):
        for line in ("      method Draw (on: sketra.Bitmap)\n", "      property Canvas: sketra.Bitmap set\n"):
            with self.subTest(line):
                with self.assertRaisesRegex(DescriptionError, "result word only"):
                    api_from({"c.api": LIST + line})

    def test_dates_cross_in_as_their_wire_form(self):
        from vemoragen.emit_interop import InteropEmitter
        from vemoragen.emit_module import ModuleEmitter
        api = api_from({"c.api": LIST + "      method Wait (until: datetime)\n      property When: datetime set\n"})
        keyed = ModuleEmitter(api).source_file(api.types).split("// Vemora.PSD.Keyed")[1]
        self.assertEqual(keyed.count("fn_conv_py_datetime_to_clr_datetime"), 2)
        self.assertIn("set_When(h, a0);", keyed)
        emitter = InteropEmitter(api, os.devnull)
        t = api.by_full_name["Vemora.PSD.Keyed"]
        self.assertIn("void set_When(const DateTimeValue& v);", emitter.model_header_text(t))

    def test_guids_cross_as_uuid_objects(self):
        """A Guid goes in as the 16 bytes of a uuid.UUID and comes back as one,
        as a parameter, a property and a result alike."""
        from vemoragen.emit_interop import InteropEmitter
        from vemoragen.emit_module import ModuleEmitter
        api = api_from({"c.api": LIST + "      method Mark (guid: guid) -> guid\n      property Id: guid set\n"})
        keyed = ModuleEmitter(api).source_file(api.types).split("// Vemora.PSD.Keyed")[1]
        self.assertEqual(keyed.count("fn_conv_py_uuid_to_clr_guid"), 2)  # the parameter and the setter
        self.assertEqual(keyed.count("fn_conv_clr_guid_to_py_uuid(out)"), 2)  # the result and the getter
        self.assertIn("uint8_t a0[16]{};", keyed)
        self.assertIn("uint8_t out[16] = {};", keyed)
        emitter = InteropEmitter(api, os.devnull)
        t = api.by_full_name["Vemora.PSD.Keyed"]
        header = emitter.model_header_text(t)
        self.assertIn("GuidValue call_000_Mark(const GuidValue& guid);", header)
        self.assertIn("void set_Id(const GuidValue& v);", header)
        self.assertIn("GuidValue get_Id();", header)



if __name__ == "__main__":
    unittest.main()
