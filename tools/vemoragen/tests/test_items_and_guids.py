"""Classes that are read-only sequences of their items ('items'), one
item member serving a subclass too, and Guid values ('guid')."""

import unittest

from vemoragen.emit_interop import InteropEmitter
from vemoragen.emit_module import ModuleEmitter
from vemoragen.model import DescriptionError

from .test_description import api_from

ITEMS = """
    namespace Vemora.PSD
    class Entry
      id 11111111
      key 11111112
      property Id: guid set
      ctor (id: guid)
    class Shelf
      id 22222222
      key 22222223
      items Entry
    class Wide : Shelf
      id 33333333
      key 33333334
      items Entry from Shelf
"""


class ItemsTest(unittest.TestCase):

    def test_the_item_key_is_the_first_builtin_of_the_owner_only(self):
        api = api_from({"a.api": ITEMS})
        shelf, wide = api.find("Vemora.PSD.Shelf"), api.find("Vemora.PSD.Wide")
        self.assertEqual(shelf.binding_order[0], "btp_SqGetItem")
        self.assertNotIn("btp_SqGetItem", wide.binding_order)
        self.assertIs(wide.items_owner, shelf)

    def test_one_item_slot_serves_both_types(self):
        api = api_from({"a.api": ITEMS})
        text = ModuleEmitter(api).source_file([api.find("Vemora.PSD.Shelf"), api.find("Vemora.PSD.Wide")])
        self.assertIn("PyObject* wrpPy_blts_22222222_Shelf_sq_item(PyObject* self, Py_ssize_t index) {", text)
        self.assertIn('"the index (%zi) is out of the INT32 range"', text)
        self.assertIn('PyErr_SetString(PyExc_IndexError, "list index out of range");', text)
        self.assertIn("return wrpPy_conv_clr_to_py_11111111_Entry(item);", text)
        self.assertEqual(text.count("s.sq_item = wrpPy_blts_22222222_Shelf_sq_item;"), 2)
        self.assertIn("t.tp_as_sequence = &wrpPy_tysd_33333333_Wide;", text)

    def test_the_model_answers_items_by_hand(self):
        api = api_from({"a.api": ITEMS})
        model = InteropEmitter(api, "/nonexistent").model_header_text(api.find("Vemora.PSD.Shelf"))
        self.assertIn("bool btp_SqGetItem(int32_t index, std::shared_ptr<Entry>& item);", model)

    def test_guids_cross_as_sixteen_bytes(self):
        api = api_from({"a.api": ITEMS})
        text = ModuleEmitter(api).source_file([api.find("Vemora.PSD.Entry")])
        self.assertIn("uint8_t out[16] = {};", text)
        self.assertIn("return fn_conv_clr_guid_to_py_uuid(out);", text)
        self.assertIn("fn_conv_py_uuid_to_clr_guid", text)
        model = InteropEmitter(api, "/nonexistent").model_header_text(api.find("Vemora.PSD.Entry"))
        self.assertIn("GuidValue get_Id();", model)
        self.assertIn("void set_Id(const GuidValue& v);", model)

    def test_items_need_a_class(self):
        for bad in [ITEMS.replace("items Entry\n", "items Missing\n", 1),
                    ITEMS.replace("items Entry from Shelf", "items Entry of Shelf")]:
            with self.subTest(text=bad), self.assertRaises((DescriptionError, KeyError)):
                api_from({"a.api": bad})


if __name__ == "__main__":
    unittest.main()
