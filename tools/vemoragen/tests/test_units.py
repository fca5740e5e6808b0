"""How the generated code is split into units and headers, and what a
change of the description rewrites."""

import os
import shutil
import tempfile
import unittest

from vemoragen.__main__ import generate, main
from vemoragen.model import DescriptionError

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
API = os.path.join(ROOT, "api")
MODELS = os.path.join(ROOT, "interop", "api")

EXTRA = """namespace Vemora.PSD.Extra

# A type from a second description folder.
class ExtraThing
  id 0BADF00D
  key 0BADF00E
  ctor ()
  method Touch (point: Point) -> Color
  property Size: Size set
"""


class UnitsTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        self.api = os.path.join(self.tmp, "api")
        shutil.copytree(API, self.api)

    def add_method(self):
        path = os.path.join(self.api, "geometry", "point.api")
        with open(path, encoding="utf-8") as fh:
            text = fh.read()
        self.assertIn("  keys 23\n", text)
        text = text.replace("  keys 23\n", "  keys 24\n  method Scale (factor: int32)\n", 1)
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text)

    def test_a_new_method_changes_its_own_units_only(self):
        _, before = generate(self.api, MODELS)
        self.add_method()
        _, after = generate(self.api, MODELS)
        self.assertEqual(sorted(before), sorted(after))
        changed = sorted(f for f in after if after[f] != before[f])
        self.assertEqual([f for f in changed if f.startswith("gen/module/")], ["gen/module/geometry/point.cpp"])
        self.assertIn("gen/interop/geometry/point.cpp", changed)
        self.assertFalse([f for f in changed if f.endswith(".hpp") and f.startswith("gen/module/")])

    def drop_classes(self, relpath, names):
        # Leaves out the described classes of `names` (and the comments
        # above them) from a file of the copy, which then no longer holds
        # every type the list of type keys names.
        os.remove(os.path.join(self.api, "type_keys.api"))
        path = os.path.join(self.api, relpath)
        with open(path, encoding="utf-8") as fh:
            paragraphs = fh.read().split("\n\n")
        kept = [p for p in paragraphs
                if not any(line.startswith("class ") and line.split()[1] in names for line in p.splitlines())]
        self.assertLess(len(kept), len(paragraphs))
        with open(path, "w", encoding="utf-8") as fh:
            fh.write("\n\n".join(kept))

    def test_the_units_follow_the_files_not_their_types(self):
        # The build lists the units when it is configured: describing a type
        # in a file that exists, even one an element kind waits for, adds none.
        # The line entries of the legacy type-tool record (and the record
        # that lists them) are left out, so that their element kind waits.
        self.drop_classes(os.path.join("layerresources", "text_resources.api"),
                          {"TypeToolInfoResource", "TypeToolLineInfo"})
        _, before = generate(self.api, MODELS)
        path = os.path.join(self.api, "geometry", "point.api")
        with open(path, "a", encoding="utf-8") as fh:
            fh.write("\nnamespace Vemora.PSD.FileFormats.Psd.Layers.LayerResources\n\nclass TypeToolLineInfo\n"
                     "  id 0DEC0DE0\n  key 42C841FE\n  ctor ()\n")
        _, after = generate(self.api, MODELS)
        units = lambda files: sorted(f for f in files if f.endswith(".cpp"))
        self.assertEqual(units(before), units(after))
        self.assertNotIn("skipped", after["gen/module/generic/kind_42C841FE.cpp"])
        self.assertIn("skipped", before["gen/module/generic/kind_42C841FE.cpp"])

    def test_headers_hold_only_what_other_units_use(self):
        _, files = generate(self.api, MODELS)
        headers = {f: t for f, t in files.items() if f.startswith("gen/module/") and f.endswith(".hpp")}
        self.assertIn("gen/module/geometry/point.hpp", headers)
        for name, text in headers.items():
            # Attempts, but for the exported pieces that derived classes try.
            attempts = [line for line in text.splitlines() if "wrpPy_htgn_" in line]
            self.assertFalse([line for line in attempts if "PyObject** error_value);" not in line], name)
            self.assertNotIn("_invalidate", text, name)
            self.assertNotIn("PyHost_cs_", text, name)           # proxies
        point = files["gen/module/geometry/point.cpp"]
        self.assertIn('#include "geometry/point.hpp"', point)
        self.assertIn('#include "geometry/size.hpp"', point)     # a parameter's type
        self.assertNotIn('#include "color/color.hpp"', point)
        self.assertIn('#include "callbacks.hpp"', point)     # declares the builder of char results
        # One unit per generic element kind on both sides.
        self.assertIn("gen/module/generic/kind_A4A29720.cpp", files)
        self.assertIn("gen/interop/generic/kind_A4A29720.cpp", files)

    def test_unchanged_files_are_not_rewritten_and_the_stamp_is_touched(self):
        out = os.path.join(self.tmp, "out")
        stamp = os.path.join(out, "generated.stamp")
        args = ["--api", self.api, "--models", MODELS, "--out", out, "--stamp", stamp]
        self.assertEqual(main(args), 0)
        point = os.path.join(out, "gen/module/geometry/point.cpp")
        color = os.path.join(out, "gen/module/color/color.cpp")
        old = 1_000_000_000
        for path in (point, color, stamp):
            os.utime(path, (old, old))
        self.add_method()
        self.assertEqual(main(args), 0)
        self.assertEqual(os.stat(color).st_mtime, old)
        self.assertNotEqual(os.stat(point).st_mtime, old)
        self.assertNotEqual(os.stat(stamp).st_mtime, old)
        self.assertFalse([f for f in os.listdir(os.path.dirname(point)) if f.endswith(".tmp")])

    def test_an_array_crosses_only_the_ways_its_element_kind_has(self):
        path = os.path.join(self.api, "geometry", "point.api")
        with open(path, encoding="utf-8") as fh:
            text = fh.read()
        # Rectangles have a reader but no array type: they go in, not out.
        taken = text.replace("  keys 23\n", "  keys 24\n  method Fit (bounds: Rectangle[])\n", 1)
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(taken)
        generate(self.api, MODELS)
        returned = text.replace("  keys 23\n", "  keys 24\n  method Bounds () -> Rectangle[]\n", 1)
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(returned)
        with self.assertRaisesRegex(DescriptionError, "returns Vemora\\.PSD\\.Rectangle\\[\\], but element 50C6B2CE has no array type"):
            generate(self.api, MODELS)

    def extra_folder(self, text):
        """A second description folder: module Vemora.PSD.Extra, `text` in things/thing.api."""
        extra = os.path.join(self.tmp, "extra")
        os.makedirs(os.path.join(extra, "things"))
        with open(os.path.join(extra, "modules.api"), "w", encoding="utf-8") as fh:
            fh.write("module Vemora.PSD.Extra 0E0E0E0E\n")
        with open(os.path.join(extra, "things", "thing.api"), "w", encoding="utf-8") as fh:
            fh.write(text)
        return extra

    def test_several_description_folders_build_one_api(self):
        extra = self.extra_folder(EXTRA)
        api, files = generate([self.api, extra], MODELS)
        self.assertIn("vemora.psd.extra", [m.name for m in api.modules.values()])
        self.assertIn("gen/module/things/thing.cpp", files)
        self.assertIn('#include "geometry/point.hpp"', files["gen/module/things/thing.cpp"])
        self.assertIn("gen/interop/things/thing.cpp", files)

    def test_an_interop_unit_compiles_only_its_own_models_and_the_values_it_returns(self):
        extra = self.extra_folder(NAMING)
        _, files = generate([self.api, extra], MODELS)
        unit = files["gen/interop/things/thing.cpp"]
        includes = [line for line in unit.splitlines() if line.startswith("#include \"gen/")]
        self.assertEqual(includes, ['#include "gen/interop/color/color_model.hpp"',        # a value result
                                    '#include "gen/interop/things/extra/naming_thing_model.hpp"'])
        layers = "namespace vemora::interop::api::fileformats::psd::layers { class Layer; namespace gen { "
        self.assertIn(layers + "std::shared_ptr<Layer> arg_Layer(void* handle); "
                      "void* result_Layer(const std::shared_ptr<Layer>& object); "
                      "std::shared_ptr<Array<std::shared_ptr<Layer>>> array_arg_Layer(const VariantArg* arg); "
                      "void* array_result_Layer(const std::shared_ptr<Array<std::shared_ptr<Layer>>>& array); } }", unit)
        self.assertIn("void result_IFillSettings(const std::shared_ptr<IFillSettings>& view, PyObjectOutArg* out);", unit)
        self.assertIn("const Point& arg_Point(const VariantArg* arg);", unit)
        self.assertIn("::vemora::interop::api::gen::arg_Point(p1)", unit)
        self.assertIn("return box(self_of<", unit)  # the value result, whole
        # The conversions are defined once: in the type's unit, its arrays' in its element kind's.
        defined = lambda f, text: sorted(name for name, t in f.items() if text in t and name.endswith(".cpp"))
        # (the other Layer is that of the XMP schema)
        self.assertEqual(defined(files, "std::shared_ptr<Layer> arg_Layer(void* handle) {"),
                         ["gen/interop/layers/layer.cpp", "gen/interop/xmp/schemas/photoshop_layer.cpp"])
        self.assertEqual(defined(files, "array_arg_Layer(const VariantArg* arg) {"),
                         ["gen/interop/generic/kind_0D30925B.cpp"])
        # A new member of Layer recompiles its own unit and its element kind's
        # (and, through their bases, those of the classes deriving from it).
        model = '#include "gen/interop/layers/fileformats/psd/layers/layer_model.hpp"'
        self.assertEqual(defined(files, model), ["gen/interop/generic/kind_0D30925B.cpp", "gen/interop/layers/layer.cpp"])


# A class naming a class, an interface, a value type and arrays of a class.
NAMING = """namespace Vemora.PSD.Extra
using Vemora.PSD.FileFormats.Psd.Layers
using Vemora.PSD.FileFormats.Psd.Layers.FillSettings

class NamingThing
  id 0BADF00D
  key 0BADF00E
  ctor (layer: Layer)
  method Touch (point: Point) -> Color
  method Fill () -> IFillSettings
  method Take (fill: IFillSettings, layers: Layer[]) -> Layer[]
  property Top: Layer set
"""


if __name__ == "__main__":
    unittest.main()
