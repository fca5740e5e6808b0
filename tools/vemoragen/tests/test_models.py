"""Types known by their full names, and the interop models the generator
declares: behaviour words, generated forwards and raising defaults, and a
build that refuses a model member no key declares."""

import os
import re
import shutil
import subprocess
import sysconfig
import tempfile
import textwrap
import unittest

from vemoragen.__main__ import generate
from vemoragen.emit_interop import InteropEmitter
from vemoragen.model import MODEL, RAISES, DescriptionError
from vemoragen.resolve import Api

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
# Two value types named Version, in Vemora.PSD.Alpha and Vemora.PSD.Beta,
# with their hand-written parts (the interop tests build them too).
TWO_VERSIONS = os.path.join(os.path.dirname(__file__), "fixtures", "two_versions")


def fixture_text(rel):
    with open(os.path.join(TWO_VERSIONS, rel)) as fh:
        return fh.read()


ALPHA = fixture_text("api/one/alpha.api")


class Fixture:
    """The two Versions' description and models in a temporary folder, with
    files replaced or added; the folder goes when `test` ends (without a
    test, at close())."""

    def __init__(self, test, api_files=None, model_files=None):
        self.root = tempfile.mkdtemp()
        if test is not None:
            test.addCleanup(self.close)
        shutil.copytree(TWO_VERSIONS, self.root, dirs_exist_ok=True)
        # The element kinds of the typed collections: the project's own.
        os.makedirs(os.path.join(self.root, "api", "generic"))
        shutil.copy(os.path.join(ROOT, "api", "generic", "elements.api"), os.path.join(self.root, "api", "generic"))
        for folder, files in ((self.api_root, api_files), (self.models_root, model_files)):
            for rel, text in (files or {}).items():
                with open(os.path.join(folder, rel), "w") as fh:
                    fh.write(textwrap.dedent(text))

    @property
    def api_root(self):
        return os.path.join(self.root, "api")

    @property
    def models_root(self):
        return os.path.join(self.root, "models", "api")

    def api(self):
        return Api(self.api_root)

    def close(self):
        shutil.rmtree(self.root, True)


class FullNamesTest(unittest.TestCase):

    def setUp(self):
        self.fixture = Fixture(self)
        self.api = self.fixture.api()
        self.alpha = self.api.find("Vemora.PSD.Alpha.Version")
        self.beta = self.api.find("Vemora.PSD.Beta.Version")

    def test_references_resolve_own_namespace_first_then_full_names(self):
        from_alpha, same = self.beta.attempts
        self.assertEqual(from_alpha.params[0].word, "Vemora.PSD.Alpha.Version")
        self.assertEqual(from_alpha.result, "Vemora.PSD.Beta.Version")
        # Beta imports Alpha, yet its own Version comes first.
        self.assertEqual(same.params[0].word, "Vemora.PSD.Beta.Version")
        self.assertEqual(same.params[0].written, "Version")
        self.assertEqual([m.types for m in (self.api.modules["Vemora.PSD.Alpha"], self.api.modules["Vemora.PSD.Beta"])],
                         [[self.alpha], [self.beta]])

    def test_generated_names_of_the_two_types_differ(self):
        em = InteropEmitter(self.api, self.fixture.models_root)
        for name in (em.base_header, em.model_header, em.cx, em.gen_base):
            self.assertNotEqual(name(self.alpha), name(self.beta), name.__name__)
        self.assertEqual(em.model_header(self.alpha), "gen/interop/one/alpha/version_model.hpp")
        self.assertEqual(em.cx(self.beta), "::vemora::interop::api::beta::Version")
        self.assertNotEqual(em.delegate_name(self.alpha, "btp_TypeOf"), em.delegate_name(self.beta, "btp_TypeOf"))
        _, files = generate(self.fixture.api_root, self.fixture.models_root)
        # The module registers each under its full name (PyWrpTypesMap's key).
        modules = files["gen/module/modules.cpp"]
        for full_name in ('"Vemora.PSD.Alpha.Version"', '"Vemora.PSD.Beta.Version"'):
            self.assertEqual(modules.count(full_name), 1, full_name)
        keys = files["gen/keys.txt"]
        self.assertIn("vemora.psd.alpha.Version WrpNs_Vemora.WrpNs_PSD.WrpNs_Alpha.WrpCs_Version_1A000002", keys)
        self.assertIn("vemora.psd.beta.Version WrpNs_Vemora.WrpNs_PSD.WrpNs_Beta.WrpCs_Version_1B000002", keys)

    def test_a_base_named_as_a_generated_class_is_named_in_full(self):
        # Sink's generated class is gen::SinkBase: inside the definition of
        # its type information the short name SinkBase is that class, and
        # the type would be its own base (a walk up its bases never ends).
        fixture = Fixture(self, {"sink.api": """
            namespace Vemora.PSD.Alpha
            class SinkBase
              id 1A00000B
              key 1A00000C
              method Count () -> int32
            class Sink : SinkBase
              id 1A00000D
              key 1A00000E
              method Take (value: int32)
        """})
        source = generate(fixture.api_root, fixture.models_root)[1]["gen/interop/sink.cpp"]
        self.assertIn('const TypeInfo gen::SinkBase::type_info{"Vemora.PSD.Alpha.Sink", TypeInfo::Kind::Class, '
                      '&::vemora::interop::api::alpha::SinkBase::type_info, {}};', source)

    def test_lookup_errors(self):
        root = """
            namespace Vemora.PSD
            static class Tools
              id 2C000001
              key 2C000002
              static Latest () -> %s
        """
        cases = [
            # Neither the namespace nor an import has it: two candidates.
            ("Version", "type name 'Version' is ambiguous: Vemora.PSD.Alpha.Version, Vemora.PSD.Beta.Version"),
            ("Vemora.PSD.Gamma.Version", "unknown type 'Vemora.PSD.Gamma.Version'"),
        ]
        for word, message in cases:
            fixture = Fixture(self, {"tools.api": root % word})
            with self.assertRaises(DescriptionError) as cm:
                fixture.api()
            self.assertIn(message, str(cm.exception))
            self.assertIn("tools.api:", str(cm.exception))
        # An import decides between them; a full name is described once.
        fixture = Fixture(self, {"tools.api": "using Vemora.PSD.Beta\n" + textwrap.dedent(root % "Version")})
        self.assertEqual(fixture.api().find("Vemora.PSD.Tools").attempts[0].result, "Vemora.PSD.Beta.Version")
        fixture = Fixture(self, {"two/alpha.api": ALPHA.replace("1A00", "1C00")})
        with self.assertRaisesRegex(DescriptionError, "type Vemora.PSD.Alpha.Version is described twice"):
            fixture.api()


class BehaviourTest(unittest.TestCase):

    def setUp(self):
        self.fixture = Fixture(self)
        self.api, self.files = generate(self.fixture.api_root, self.fixture.models_root)

    def test_behaviour_words(self):
        t = self.api.find("Vemora.PSD.Alpha.Version")
        self.assertEqual([a.body for a in t.ctors], ["Engine{major}", MODEL])
        major, minor = t.properties
        self.assertEqual((major.get_body, major.set_body), ("value.major", "value.major = v"))
        self.assertEqual((minor.get_body, minor.set_body), (RAISES, RAISES))
        settable = Fixture(self, {"one/alpha.api": ALPHA.replace("property Minor: int32",
                                                                 "property Minor: int32 set model")})
        minor = settable.api().find("Vemora.PSD.Alpha.Version").properties[1]
        self.assertEqual((minor.writable, minor.get_body, minor.set_body), (True, MODEL, MODEL))
        interface = """
            namespace Vemora.PSD.Alpha
            interface IVersioned
              id 1A000003
              key 1A000004
              property Major: int32 => value.major
        """
        cases = [
            (ALPHA + "      property Minor: int32 => a; b\n", "a read-only property has no set behaviour"),
            (ALPHA + "      method Next () -> Version =>\n", "expected '=> <expression>'"),
            (interface, "an interface member has no behaviour of its own"),
        ]
        for text, message in cases:
            fixture = Fixture(self, {"one/alpha.api": text})
            with self.assertRaisesRegex(DescriptionError, message):
                fixture.api()

    def test_places_of_the_record_and_checked_setters(self):
        text = ALPHA.replace("  property Minor: int32\n", "".join("  %s\n" % line for line in [
            "record value.parts(); value.change()",
            "property Minor: int32 set => .minor[1]",
            '  check 0..99 ArgumentOutOfRangeException "The minor is 0 to 99, not {v}."',
            '  check (v != 13) ArgumentException "Not {v}, nor {v}"',
            "property Patch: int32 set => via value.patch_model()",
            '  check -0.5..2 ArgumentException "Out of range."']))
        fixture = Fixture(self, {"one/alpha.api": text})
        _, files = generate(fixture.api_root, fixture.models_root)
        source = files["gen/interop/one/alpha.cpp"]
        for definition in [
                "int32_t Version::get_Minor() { return (value.parts()).minor[1]; }",
                'void Version::set_Minor(int32_t v) { '
                'if (!(v >= 0 && v <= 99)) throw engine::ArgumentOutOfRangeException('
                'std::string("The minor is 0 to 99, not ") + std::to_string(v) + "."); '
                'if (!(v != 13)) throw engine::ArgumentException('
                'std::string("Not ") + std::to_string(v) + ", nor " + std::to_string(v)); '
                'value.change([&](auto& r) { r.minor[1] = static_cast<std::remove_cvref_t<decltype(r.minor[1])>>(v); }); }',
                "int32_t Version::get_Patch() { return value.patch_model()->get_Patch(); }",
                'void Version::set_Patch(int32_t v) { if (!(v >= -0.5 && v <= 2)) throw engine::ArgumentException('
                'std::string("Out of range.")); value.patch_model()->set_Patch(v); }']:
            self.assertIn(definition + "\n", source)
        self.assertIn('#include "vemora/engine/error.hpp"', source)
        # A derived type reaches into its base's record.
        derived = ALPHA + textwrap.dedent("""
            class Base
              id 1A000005
              key 1A000006
              record read(); edit(kKey)
            class Derived : Base
              id 1A000007
              key 1A000008
              property Level: int16 set => .levels[2].value
        """)
        fixture = Fixture(self, {"one/alpha.api": derived})
        level = fixture.api().find("Vemora.PSD.Alpha.Derived").properties[0]
        self.assertEqual((level.get_body, level.set_body), (
            "(read()).levels[2].value",
            "edit(kKey, [&](auto& r) { r.levels[2].value = "
            "static_cast<std::remove_cvref_t<decltype(r.levels[2].value)>>(v); })"))
        cases = [
            ("  property Minor: int32 => .minor\n", "neither Version nor a base of it has a 'record' line"),
            ("  property Minor: int32\n  check 0..1 ArgumentException \"m\"\n", "a check belongs right below a settable property"),
            ("  property Minor: int32 set model\n  check 0..1 ArgumentException \"m\"\n", "only a generated setter checks its value"),
            ("  property Minor: int32 set => a; b\n  check 0..1 \"m\"\n", "expected 'check <low>..<high>"),
            ("  record a; b()\n  record a; b()\n", "expected one 'record <read>; <edit call>' line"),
            ("  record a; b\n", "expected one 'record <read>; <edit call>' line"),
        ]
        for line, message in cases:
            fixture = Fixture(self, {"one/alpha.api": ALPHA.replace("  property Minor: int32\n", line)})
            with self.assertRaisesRegex(DescriptionError, message):
                fixture.api()

    def test_behaviour_needs_a_hand_written_part(self):
        os.remove(os.path.join(self.fixture.models_root, "two", "beta.hpp"))
        with self.assertRaisesRegex(DescriptionError, r"two/beta.api:8: Vemora.PSD.Beta.Version has behaviour but "
                                                      r"no hand-written part \(interop/api/two/beta.hpp\)"):
            generate(self.fixture.api_root, self.fixture.models_root)

    def test_a_derived_class_with_a_hand_written_part_has_a_file_of_its_own(self):
        derived = ALPHA + textwrap.dedent("""
            class Base
              id 1A000005
              key 1A000006
            class Derived : Base
              id 1A000007
              key 1A000008
        """)
        fixture = Fixture(self, {"one/alpha.api": derived})
        with self.assertRaisesRegex(DescriptionError, r"one/alpha.api:\d+: Vemora.PSD.Alpha.Derived derives from "
                                                      r"Vemora.PSD.Alpha.Base of the same description file"):
            generate(fixture.api_root, fixture.models_root)

    def test_every_key_declared_and_defined_once(self):
        header = self.files["gen/interop/one/alpha/version_model.hpp"]
        self.assertIn("class Version final : public VersionModel {", header)
        for decl in ["static Version ctor_000_Version(int32_t major);", "static Version ctor_001_Version();",
                     "Version call_000_Next();", "int32_t get_Major();", "void set_Major(int32_t v);",
                     "int32_t get_Minor();"]:
            self.assertIn("    " + decl + "\n", header)
        source = self.files["gen/interop/one/alpha.cpp"]
        for definition in [
                "Version Version::ctor_000_Version(int32_t major) { return Engine{major}; }",
                "Version Version::call_000_Next() { return Engine{value.major + 1}; }",
                "void Version::set_Major(int32_t v) { value.major = v; }",
                'int32_t Version::get_Minor() { not_implemented("Vemora.PSD.Alpha.Version.Minor (get)"); }']:
            self.assertIn(definition + "\n", source)
        self.assertNotIn("Version Version::ctor_001_Version", source)  # hand-written
        coverage = dict(re.findall(r'\{"WrpNs_Vemora\.WrpNs_PSD\.WrpNs_Alpha\.\w+", "(\w+)", (true|false)\}', source))
        self.assertEqual([k for k, v in coverage.items() if v == "false"], ["get_Minor"])
        self.assertEqual(len(coverage), 11)


    def test_jagged_array_parameters_and_results(self):
        # float[][] (a grid of rows): an array whose elements are arrays.
        text = ALPHA.replace("  keys 11\n", "") + "      method Grid (rows: float[][]) -> float[][]\n"
        fixture = Fixture(self, {"one/alpha.api": text})
        _, files = generate(fixture.api_root, fixture.models_root)
        header = files["gen/interop/one/alpha/version_model.hpp"]
        grid = "std::shared_ptr<Array<std::shared_ptr<Array<float>>>>"
        self.assertIn("    %s call_000_Grid(const %s& rows);\n" % (grid, grid), header)

    def test_interface_members_implemented_by_plug_in_classes(self):
        # `model` on an interface member: hand-written classes that are no
        # described type implement it. It stays a raising virtual of the
        # interface, and the coverage counts it as real; the members without
        # it keep raising there.
        plug_in = Fixture(self, {"plug_in.api": """
            namespace Vemora.PSD.Alpha
            interface IMaker
              id 1A000005
              key 1A000006
              method Make () -> int32 model
              property Name: str
        """})
        api, files = generate(plug_in.api_root, plug_in.models_root)
        source = files["gen/interop/plug_in.cpp"]
        self.assertIn('int32_t IMaker::call_000_Make() { not_implemented("Vemora.PSD.Alpha.IMaker.Make()"); }', source)
        self.assertIn("    virtual int32_t call_000_Make();", files["gen/interop/alpha/i_maker_base.hpp"])
        coverage = dict(re.findall(r'\{"WrpNs_Vemora\.WrpNs_PSD\.WrpNs_Alpha\.WrpCs_IMaker_1A000006", "(\w+)", '
                                   r'(true|false)\}', source))
        self.assertEqual((coverage["call_000_Make"], coverage["get_Name"]), ("true", "false"))

    def test_interfaces_a_class_implements_on_the_dotnet_side_alone(self):
        # `clr_implements`: the .NET class is assignable to the interface and
        # its model implements it, while the Python type's interface sets
        # and validity keep to `implements`.
        sink = Fixture(self, {"sink.api": """
            namespace Vemora.PSD.Alpha
            interface ISink
              id 1A000007
              key 1A000008
              method Take (value: int32) model
            class Store
              id 1A000009
              key 1A00000A
              clr_implements ISink
              method Count () -> int32
        """})
        api, files = generate(sink.api_root, sink.models_root)
        source = files["gen/interop/sink.cpp"]
        self.assertIn('const TypeInfo gen::StoreBase::type_info{"Vemora.PSD.Alpha.Store", TypeInfo::Kind::Class, '
                      '&kObjectType, {&ISink::type_info}};', source)
        self.assertIn("class StoreBase : public Object, public virtual ISink {",
                      files["gen/interop/alpha/store_base.hpp"])
        modules = files["gen/module/modules.cpp"]
        self.assertNotIn("ifcs_", modules[modules.index("Vemora.PSD.Alpha.Store"):][:400])
        bad = Fixture(self, {"sink.api": """
            namespace Vemora.PSD.Alpha
            class Store
              id 1A000009
              key 1A00000A
              clr_implements Version
        """})
        with self.assertRaisesRegex(DescriptionError, "Vemora.PSD.Alpha.Version is no interface"):
            bad.api()


def syntax_check(fixture, module=False):
    """Generates the fixture's code and compiles one side of it (with the
    hand-written models of Alpha on the interop side)."""
    out = os.path.join(fixture.root, "out")
    from vemoragen.__main__ import write
    write(out, generate(fixture.api_root, fixture.models_root)[1])
    includes = [os.path.join(ROOT, "include"), os.path.join(ROOT, "interop", "include"),
                os.path.join(ROOT, "siblings", "include"), os.path.join(ROOT, "interop"),
                os.path.join(ROOT, "engine", "include"), out,
                os.path.join(fixture.root, "models")]
    sources = [os.path.join(out, "gen", "interop", "one", "alpha.cpp"),
               os.path.join(out, "gen", "interop", "two", "beta.cpp"),
               os.path.join(fixture.models_root, "one", "alpha.cpp")]
    if module:
        # The module's side of both types, and the modules they register in.
        includes = [os.path.join(ROOT, "runtime"), os.path.join(out, "gen", "module"),
                    sysconfig.get_paths()["include"]]
        sources = [os.path.join(out, "gen", "module", f) for f in ("one/alpha.cpp", "two/beta.cpp", "modules.cpp")]
    return subprocess.run([os.environ["VEMORA_CXX"], "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror"] +
                          ["-I" + i for i in includes] + sources, capture_output=True, text=True)


@unittest.skipUnless(os.environ.get("VEMORA_CXX"), "needs the compiler (VEMORA_CXX, set by CTest)")
class BuildTest(unittest.TestCase):
    """The generated interop code of the two Version types compiles, and a
    hand-written member whose name is no key of its type does not."""

    def compile(self, misspelt=False, module=False):
        model_cpp = fixture_text("models/api/one/alpha.cpp")
        if misspelt:
            model_cpp = model_cpp.replace("ctor_001_Version", "ctor_001_Verison")
        fixture = Fixture(self, model_files={"one/alpha.cpp": model_cpp})
        return syntax_check(fixture, module)

    def test_generated_models_compile(self):
        result = self.compile()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_module_side_compiles(self):
        result = self.compile(module=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_misspelt_model_member_fails(self):
        result = self.compile(misspelt=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("ctor_001_Verison", result.stderr)


if __name__ == "__main__":
    unittest.main()
