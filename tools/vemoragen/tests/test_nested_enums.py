"""Enumerations kept in a class's dictionary ('within'): the module does
not hold them, the class's entry of the module initialiser does, and their
names are the class's."""

import unittest

from vemoragen.emit_module import ModuleEmitter
from vemoragen.model import DescriptionError

from .test_description import api_from

NESTED = """
    namespace Vemora.PSD
    class Block
      id 11111111
      key 11111112
    enum BlockState: int32
      id 22222222
      key 22222223
      within Block
      NORMAL = 0
      CACHED = 1
    enum Plain: int32
      id 33333333
      key 33333334
      ONE = 1
"""


class NestedEnumTest(unittest.TestCase):

    def test_the_class_entry_holds_the_enumeration(self):
        api = api_from({"a.api": NESTED})
        state = api.find("Vemora.PSD.Block+BlockState")
        self.assertIs(state.within, api.find("Vemora.PSD.Block"))
        self.assertEqual(state.dotted, "vemora.psd.Block.BlockState")
        text = "\n".join(ModuleEmitter(api).module_init(api.root_module))
        self.assertIn('static const PyShEnumEntry enums[] = {{wrpPy_eypi_33333333_Plain, "Plain", "vemora.psd.Plain"}};',
                      text)
        self.assertIn('nested_11111111_Block[] = {{wrpPy_eypi_22222222_BlockState, "BlockState", '
                      '"vemora.psd.Block.BlockState"}}', text)
        self.assertIn("nested_11111111_Block, 1}", text)

    def test_only_enumerations_within_classes_of_their_namespace(self):
        bad = [NESTED.replace("enum BlockState: int32", "class BlockState"),
               NESTED.replace("within Block", "within Plain")]
        for text in bad:
            with self.subTest(text=text), self.assertRaises(DescriptionError):
                api_from({"a.api": text})


if __name__ == "__main__":
    unittest.main()
