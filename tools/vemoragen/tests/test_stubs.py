import ast
import unittest

from vemoragen.emit_reference import ReferenceEmitter
from vemoragen.emit_stubs import StubEmitter
from vemoragen.tests.test_description import api_from

MODULES = "module Vemora.PSD AFE8B5DB\nmodule Vemora.PSD.Layers 585A3B85\n"

ROOT = """
    namespace Vemora.PSD

    # A raster image.
    class Image
      id 7E7D27DF
      key 7E8C1B05
      implements _IDisposableWrapper
      static Load (path: path) -> Image
      static Load (stream: stream) -> Image
      method Save (path: str, quality: float)
      method Save (path: str, quality: int32)
      method Save (path: str, level: int32)
      method Pixels () -> int32[]
      property Width: int32
      property Name: str set
      static property Folder: str set
      static field Limit: int32

    # The first comment, a blank line after it.

    # Which way a picture is turned.
    enum Turn: int32
      id 3C4D5E6F
      key 3C4D5E70
      within Image
      NONE = 0
      HALF = 2

    struct Box
      id 5021E3DF
      key 50C6B2CE
      static Inflate (box: Box, x: int32) -> Box
      method Inflate (x: int32)
      method Bytes () -> bytes
"""

LAYERS = """
    namespace Vemora.PSD.Layers
    using Vemora.PSD

    class Layer : Image
      id 8D6FBABB
      key 0D30925B
      method Copy (ref count: int32, into: Layer[]) -> Layer
      property Kind: Turn

    class TextLayer : Layer
      id 2AB3C4D5
      key 2AB3C4D6
"""


def described():
    return api_from({"root.api": ROOT, "layers.api": LAYERS}, MODULES)


class StubsTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.api = described()
        cls.files = StubEmitter(cls.api).files()
        cls.root = cls.files["gen/stubs/psd/__init__.pyi"]
        cls.layers = cls.files["gen/stubs/psd/layers.pyi"]

    def test_one_stub_per_module_that_parses(self):
        self.assertEqual(sorted(self.files), ["gen/stubs/psd/__init__.pyi", "gen/stubs/psd/layers.pyi",
                                              "gen/stubs/py.typed"])
        for name in ("gen/stubs/psd/__init__.pyi", "gen/stubs/psd/layers.pyi"):
            ast.parse(self.files[name], name)
        self.assertIn("from . import layers as layers", self.root)

    def test_overloads_keywords_and_types(self):
        for line in [
            '    """A raster image."""',
            "    @typing.overload\n    @staticmethod\n    def load(path: _Path) -> Image: ...",
            "    @typing.overload\n    @staticmethod\n    def load(stream: typing.Optional[_Stream]) -> Image: ...",
            "    def pixels(self) -> _Array[int]: ...",
            "    @property\n    def width(self) -> int: ...",
            "    @name.setter\n    def name(self, value: typing.Optional[str]) -> None: ...",
            "    folder: typing.ClassVar[str]",
            "    @staticmethod\n    def set_folder(__value: typing.Optional[str]) -> None: ...",
            "    LIMIT: typing.ClassVar[int]",
            "    def __enter__(self) -> Image: ...",
            "    @staticmethod\n    def _cast_as(__x: object) -> _CastResult[Image]: ...",
        ]:
            self.assertIn(line, self.root)

    def test_an_overload_that_an_earlier_one_shadows_is_left_out(self):
        # An int is taken by the float attempt before it; the one with
        # another keyword stays reachable by that keyword.
        self.assertIn("def save(self, path: typing.Optional[str], quality: float) -> None: ...", self.root)
        self.assertNotIn("quality: int", self.root)
        self.assertIn("def save(self, path: typing.Optional[str], level: int) -> None: ...", self.root)

    def test_nested_enums_mixed_methods_and_shadowed_builtins(self):
        self.assertIn("class Image:\n", self.root)
        self.assertIn("    class Turn(enum.IntEnum):\n", self.root)
        self.assertIn("        HALF = 2\n", self.root)
        self.assertIn("    inflate: _Mixed[_Box_inflate_static, _Box_inflate_instance]", self.root)
        self.assertIn("class _Box_inflate_static(typing.Protocol):\n"
                      "    def __call__(self, box: Box, x: int) -> Box: ...", self.root)
        # Box has a method `bytes`: in its body the builtin is qualified.
        self.assertIn("    def bytes(self) -> builtins.bytes: ...", self.root)

    def test_other_modules_are_named_in_full(self):
        self.assertIn("import vemora.psd\n", self.layers)
        self.assertIn("class Layer(vemora.psd.Image):", self.layers)
        self.assertIn("class TextLayer(Layer):", self.layers)
        self.assertIn("def copy(self, count: typing.Optional[typing.List[int]], into: typing.Sequence[Layer]) "
                      "-> Layer: ...", self.layers)
        self.assertIn("def kind(self) -> vemora.psd.Image.Turn: ...", self.layers)


class ReferenceTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.files = ReferenceEmitter(described()).files()

    def test_pages_and_links(self):
        self.assertEqual(sorted(self.files), ["gen/reference/index.md", "gen/reference/vemora.psd.layers.md",
                                              "gen/reference/vemora.psd.md"])
        index = self.files["gen/reference/index.md"]
        self.assertIn("| [vemora.psd.layers](vemora.psd.layers.md) | 2 |", index)
        layers = self.files["gen/reference/vemora.psd.layers.md"]
        self.assertIn("class · derives from [Image](vemora.psd.md#Image)", layers)
        self.assertIn("- **kind**: [Image.Turn](vemora.psd.md#Image.Turn) — read-only", layers)

    def test_results_declared_as_a_base_class_name_the_cast(self):
        root = self.files["gen/reference/vemora.psd.md"]
        self.assertIn("**load**(path: str \\| bytes \\| PathLike) → [Image](#Image)", root)
        self.assertIn("The result comes back as [Image], whatever the object's own class "
                      .replace("[Image]", "[Image](#Image)"), root)
        self.assertIn("`Layer._cast_as(x).value`", root)
        layers = self.files["gen/reference/vemora.psd.layers.md"]
        # TextLayer derives from nothing else: its results need no cast.
        self.assertIn("`TextLayer._cast_as(x).value`", layers)

    def test_summaries_are_the_comments_right_above_a_type(self):
        root = self.files["gen/reference/vemora.psd.md"]
        self.assertIn("A raster image.", root)
        self.assertIn("Which way a picture is turned.", root)
        self.assertNotIn("The first comment", root)
        self.assertIn("`NONE` = 0, `HALF` = 2", root)


if __name__ == "__main__":
    unittest.main()
