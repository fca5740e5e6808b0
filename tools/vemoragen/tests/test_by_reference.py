"""Parameters passed by reference: the description's `ref` word, the native
signature (an in-value and the address of the out-value), the model's
reference parameters, the module's list records and write-back, and a
build of both sides."""

import os
import unittest

from vemoragen.__main__ import generate
from vemoragen.model import DescriptionError
from vemoragen.tests.test_models import ALPHA, Fixture, fixture_text, syntax_check

ENUM = """
enum Stage: int32
  id 1A000003
  key 1A000004
  EARLY = 0
  LATE = 1
"""

# Version with a method that reads and writes two values by reference.
BY_REF = ALPHA.replace(
    "  property Minor: int32\n",
    "  property Minor: int32\n"
    "  method Bounds (ref stage: Stage, flag: bool, ref count: int32) model\n"
    "  method Peek (ref count: int32) -> int32 => count++\n"
    "  method Peek (flag: bool) -> int32 => flag\n"
    "  method Fill (inout counts: int32[]) => counts->items.assign(counts->items.size(), value.major)\n") + ENUM

MODEL = fixture_text("models/api/one/alpha.cpp").replace(
    "}  // namespace vemora::interop::api::alpha",
    "void Version::call_000_Bounds(Stage& stage, bool flag, int32_t& count) {\n"
    "    if (flag) stage = static_cast<Stage>(1);\n"
    "    count += value.major;\n"
    "}\n\n"
    "}  // namespace vemora::interop::api::alpha")


class ByReferenceTest(unittest.TestCase):

    def fixture(self, api=BY_REF, model=MODEL):
        f = Fixture(self, api_files={"one/alpha.api": api}, model_files={"one/alpha.cpp": model})
        return f

    def generated(self, f):
        return generate(f.api_root, f.models_root)[1]

    def test_ref_word_parses(self):
        t = next(t for t in self.fixture().api().types if t.name == "Version")
        bounds = next(a for a in t.attempts if a.clr_name == "Bounds")
        self.assertEqual([(p.keyword, p.by_ref) for p in bounds.params],
                         [("stage", True), ("flag", False), ("count", True)])

    def test_signatures_on_both_sides(self):
        files = self.generated(self.fixture())
        model = files["gen/interop/one/alpha/version_model.hpp"]
        self.assertIn("void call_000_Bounds(Stage& stage, bool flag, int32_t& count);", model)
        module = files["gen/module/one/alpha.cpp"]
        self.assertIn("void (*m_call_000_Bounds)(void*, int32_t, int32_t*, bool, int32_t, int32_t*)", module)
        # Each list goes through the by-reference converter with the
        # element's converter; the out-values are stored back in order.
        self.assertIn("PyParamByRef a0_ref{nullptr, fn_converter(&wrpPy_conv_py_to_clr_1A000003_Stage), &a0};",
                      module)
        self.assertIn("fn_converter(&fn_conv_py_parbyref_to_clr_parbyref), &a2_ref", module)
        self.assertLess(module.index("fn_push_parbyref_outvalue(a0_ref.list, *outs[0])"),
                        module.index("fn_push_parbyref_outvalue(a2_ref.list, *outs[1])"))
        # Overload dispatch cannot tell a list's fit from its element type.
        self.assertIn('{"count", PyShArgKind::kOther, nullptr}', module)
        interop = files["gen/interop/one/alpha.cpp"]
        self.assertIn("*p2 = static_cast<int32_t>(ref0); *p5 = static_cast<int32_t>(ref2);", interop)
        # The object is entered before the in-values are read; a result is
        # made before the out-value is written, and returned after.
        self.assertIn("auto& self = self_of<::vemora::interop::api::alpha::Version>(p0); auto ref0 = p1; "
                      "auto&& r = self.call_000_Peek(ref0); *p2 = static_cast<int32_t>(ref0); return r;", interop)

    def test_array_written_back(self):
        files = self.generated(self.fixture())
        t = next(t for t in self.fixture().api().types if t.name == "Version")
        fill = next(a for a in t.attempts if a.clr_name == "Fill")
        self.assertEqual([(p.keyword, p.writes_back) for p in fill.params], [("counts", True)])
        # The model works on the array read from the list; the list gets
        # its elements back after the call.
        interop = files["gen/interop/one/alpha.cpp"]
        self.assertRegex(interop, r"auto arr0 = [^;]*\(p1\); [^;]*call_000_Fill\(arr0\); "
                                  r"write_back_array_arg\(p1, arr0\);")

    def test_refused_words(self):
        for line, message in (("  ctor (ref major: int32)\n", "a constructor takes no parameter by reference"),
                              ("  method Swap (ref other: Version)\n", "Version cannot be passed by reference"),
                              ("  method Swap (inout other: int32)\n", "only an array parameter is written back"),
                              ("  method Swap (ref a b: int32)\n", "is not '\\[ref\\|inout\\] keyword: word'")):
            with self.subTest(line=line):
                f = self.fixture(api=ALPHA + line, model=fixture_text("models/api/one/alpha.cpp"))
                with self.assertRaisesRegex(DescriptionError, message):
                    self.generated(f)


@unittest.skipUnless(os.environ.get("VEMORA_CXX"), "needs the compiler (VEMORA_CXX, set by CTest)")
class ByReferenceBuildTest(unittest.TestCase):
    """Both sides of a type with by-reference parameters compile."""

    def compile(self, module):
        f = Fixture(self, api_files={"one/alpha.api": BY_REF}, model_files={"one/alpha.cpp": MODEL})
        return syntax_check(f, module)

    def test_interop_side_compiles(self):
        result = self.compile(module=False)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_module_side_compiles(self):
        result = self.compile(module=True)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
