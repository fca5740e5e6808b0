"""Start-up of vemora.psd: the module tree, the version objects, and every
failure code that can be provoked."""

import os
import shutil
import sys
import unittest

import support
from support import IMPORT_AND_REPORT, run_python

import vemora.psd as psd


class ModuleTreeTest(unittest.TestCase):

    def test_internal_package_is_reached_by_attribute_only(self):
        drelon = psd._drelon
        self.assertEqual(drelon.__name__, "vemora.psd._drelon")
        self.assertEqual(drelon._interop.__name__, "vemora.psd._drelon._interop")
        self.assertEqual(drelon._generic.__name__, "vemora.psd._drelon._generic")
        for name in ("vemora.psd._drelon", "vemora.psd._drelon._interop", "vemora.psd._drelon._generic"):
            self.assertNotIn(name, sys.modules)
        self.assertFalse(hasattr(drelon, "__path__"))

    def test_package_attributes(self):
        self.assertEqual(psd.__package__, "vemora.psd")
        self.assertEqual(psd.__path__, [])

    def test_support_types(self):
        self.assertEqual(psd._FieldDescrType.__name__, "_FieldDescrType")
        self.assertEqual(psd._MixMethodDescrType.__name__, "_MixMethodDescrType")
        self.assertIs(type(psd.VERSION), psd._ModuleVersionType)
        for hidden in ("_StaticMethodDescrType", "_InstanceMethodDescrType", "_MethodObjectType"):
            self.assertFalse(hasattr(psd, hidden))

    def test_pyinstaller_hook_dirs(self):
        dirs = psd.get_pyinstaller_hook_dirs()
        base = os.path.dirname(psd.__file__)
        self.assertEqual(dirs, [os.path.join(base, "__pyinstaller")] +
                         [os.path.join(base, name, "__pyinstaller")
                          for name in ("psd", "sketra", "mirvane", "tennic", "baskel")])
        self.assertEqual(psd.get_pyinstaller_hook_dirs.__doc__,
                         "Function required by PyInstaller. Returns paths to module\n"
                         "PyInstaller hooks. Not intended to be called explicitly.\n\n")
        with self.assertRaises(TypeError):
            psd.get_pyinstaller_hook_dirs(1)


class VersionTest(unittest.TestCase):

    def test_values_and_text(self):
        v, t = psd.VERSION, psd._BACKWARD_COMPATIBILITY_THRESHOLD
        self.assertEqual((v.major, v.minor, v.patch, v.sub), (26, 8, 0, 0))
        self.assertEqual(str(v), "26.8.0.0")
        self.assertIs(str(v), v.view)
        self.assertEqual(repr(v), "<vemora.psd._ModuleVersionType: 26.8.0.0>")
        self.assertEqual(str(t), "22.6.0.0")

    def test_hash_is_fnv1a_of_the_parts(self):
        self.assertEqual(hash(psd.VERSION), 508613143)
        self.assertEqual(hash(psd._BACKWARD_COMPATIBILITY_THRESHOLD), -310175499)

    def test_comparisons(self):
        v, t = psd.VERSION, psd._BACKWARD_COMPATIBILITY_THRESHOLD
        self.assertTrue(t < v)
        self.assertTrue(t <= v and v >= t and v > t and t != v and v == v)
        self.assertFalse(v == (26, 8, 0, 0))
        with self.assertRaises(TypeError):
            v < (26, 8, 0, 0)
        import vemora.tennic
        sibling = vemora.tennic.VERSION
        self.assertFalse(v == sibling)
        with self.assertRaises(TypeError):
            v < sibling

    def test_same_parts_of_another_family_type_are_not_equal(self):
        import vemora_familytest
        a = vemora_familytest.make_version(26, 8, 0, 0, "26.8.0.0")
        b = vemora_familytest.make_version(26, 8, 0, 1, "26.8.0.1")
        self.assertTrue(a < b)
        self.assertFalse(a == b)
        self.assertEqual(hash(a), hash(psd.VERSION))
        self.assertFalse(a == psd.VERSION)

    def test_immutable_and_not_constructible(self):
        with self.assertRaises(AttributeError):
            psd.VERSION.major = 1
        with self.assertRaises(TypeError):
            type(psd.VERSION)()


def chain(result):
    """The error chain a child printed, one "type: message" per link."""
    lines = [line for line in result.stdout.splitlines() if line and not line.startswith("[")]
    return lines


# Code that puts a fake sibling into sys.modules (and onto the package),
# made from the real one, before vemora.psd is imported.
FAKE_SIBLING = """
import sys, types
import vemora, vemora_familytest
import {real}
fake = types.ModuleType("{name}")
for attr in dir({real}):
    if attr not in {drop}:
        setattr(fake, attr, getattr({real}, attr))
for attr, value in {versions}.items():
    setattr(fake, attr, vemora_familytest.make_version(*value))
sys.modules["{name}"] = fake
setattr(vemora, "{name}".split(".")[1], fake)
"""


def fake_sibling(name, drop=(), **versions):
    return FAKE_SIBLING.format(real=name, name=name, drop=repr(tuple(drop)), versions=repr(versions))


class StartupFailureTest(unittest.TestCase):

    def assertChain(self, result, expected):
        links = chain(result)
        self.assertGreaterEqual(len(links), len(expected), result.stdout + result.stderr)
        for line, want in zip(links, expected):
            self.assertTrue(line.startswith(want), "%r does not start with %r\n%s" % (line, want, result.stdout))
        self.assertNotIn("!cause and context differ", result.stdout)

    def test_missing_sketra(self):
        r = run_python("import sys\nsys.modules['vemora.sketra'] = None\n" + IMPORT_AND_REPORT)
        self.assertChain(r, [
            "ImportError: One or more errors occurred while loading the module 'vemora.psd' (-1009)",
            "ImportError: Unable to import module dependencies. Cannot import the vemora.sketra module. "
            "The module not found or errors occurred while initializing it.",
            "ModuleNotFoundError: import of vemora.sketra halted; None in sys.modules"])

    def test_sketra_without_a_capsule_stops_before_mirvane(self):
        r = run_python(fake_sibling("vemora.sketra", drop=["_C_APIT_Bitmap"]) + IMPORT_AND_REPORT +
                       "\nprint('mirvane imported' if 'vemora.mirvane' in sys.modules else 'mirvane untouched')")
        self.assertChain(r, [
            "ImportError: One or more errors occurred while loading the module 'vemora.psd' (-1009)",
            "ImportError: can't import capsule 'vemora.sketra._C_APIT_Bitmap'"])
        self.assertIn("mirvane untouched", r.stdout)

    def test_dependency_version_checks(self):
        base = "Unable to import module dependencies. Cannot import the vemora.mirvane module. "
        cases = [
            ({"VERSION": (24, 5, 2, 9, "24.5.2.9")},
             base + "The vemora.mirvane module found has a version ('24.5.2.9') that is lower than the referenced "
                    "version of that module ('24.5.3.0')."),
            ({"_BACKWARD_COMPATIBILITY_THRESHOLD": (24, 5, 3, 1, "24.5.3.1")},
             base + "The installed version of the module ('24.5.3.0') is not compatible with the referenced vesion "
                    "of the module ('24.5.3.0'). The installed version of the module is not compatible with the "
                    "module versions < '24.5.3.1'. Update dendend module 'vemora.psd' to a latest version."),
        ]
        for versions, message in cases:
            r = run_python(fake_sibling("vemora.mirvane", **versions) + IMPORT_AND_REPORT)
            self.assertChain(r, [
                "ImportError: One or more errors occurred while loading the module 'vemora.psd' (-1009)",
                "ImportError: " + message])
            self.assertEqual(len(chain(r)), 2, r.stdout)  # a new error, not chained

    def test_version_attribute_of_another_kind(self):
        code = ("import sys, types, vemora, vemora.mirvane as real\n"
                "fake = types.ModuleType('vemora.mirvane')\n"
                "fake.__dict__.update(real.__dict__)\nfake.VERSION = '26.8.0.0'\n"
                "sys.modules['vemora.mirvane'] = fake\nvemora.mirvane = fake\n")
        r = run_python(code + IMPORT_AND_REPORT)
        self.assertChain(r, [
            "ImportError: One or more errors occurred while loading the module 'vemora.psd' (-1009)",
            "ImportError: Unable to import module dependencies. Cannot import the vemora.mirvane module. The "
            "vemora.mirvane module found does not have 'VERSION' attribute to check version compatibility."])

    def test_tennic_without_its_capsule(self):
        r = run_python(fake_sibling("vemora.tennic", drop=["_C_APIF"]) + IMPORT_AND_REPORT)
        self.assertChain(r, [
            "ImportError: One or more errors occurred while loading the module 'vemora.psd' (-1008)",
            "ImportError: can't import capsule 'vemora.tennic._C_APIF'"])

    def test_missing_exchange_member(self):
        r = run_python(IMPORT_AND_REPORT, VEMORA_STANDIN_HIDE="BoxStcTarget")
        self.assertChain(r, [
            "ImportError: One or more errors occurred while loading the module 'vemora.psd' (-1007)",
            "TypeError: While initializing the host for the 'Vemora.Drelon.Interop.ExchangeHost "
            "(Assembly=Pontexa.Vemora.PSD)' type, an error occurred - Method 'BoxStcTarget' not found "
            "(error=-2146233069)"])

    def test_missing_exchange_member_stops_binding_before_callbacks(self):
        r = run_python(IMPORT_AND_REPORT, VEMORA_STANDIN_HIDE="SetExceptionCallback", VEMORA_STANDIN_TRACE="1")
        self.assertIn("Method 'SetExceptionCallback' not found", r.stdout)
        self.assertNotIn("[interop]", r.stderr)

    def test_missing_object_member_after_every_callback(self):
        r = run_python(IMPORT_AND_REPORT, VEMORA_STANDIN_HIDE="Vemora.Drelon.Interop.ObjectHost::Dispose",
                       VEMORA_STANDIN_TRACE="1")
        self.assertChain(r, [
            "ImportError: One or more errors occurred while loading the module 'vemora.psd' (-1007)",
            "TypeError: While initializing the host for the 'Vemora.Drelon.Interop.ObjectHost "
            "(Assembly=Pontexa.Vemora.PSD)' type, an error occurred - Method 'Dispose' not found"])
        handed = [line.split("] ")[1] for line in r.stderr.splitlines() if line.startswith("[interop]")]
        self.assertEqual(handed, [
            "SetExceptionCallback", "SetCatchAndClearErrorCallback", "SetU16StrBuilderCallback",
            "SetPyStrBuilderCallback", "SetPyUnraisableStrBuilderCallback", "SetPyObjApiCallbacks",
            "SetPyStaticCallbacks", "SetPyGenericCallbacks", "SetPyBytesBuilderCallback", "InitServices"])

    def test_absent_wrapper_library(self):
        empty = support.temp_folder(self)
        r = run_python(IMPORT_AND_REPORT, NETCORE_WRAPPER_NETCORE_DIR_vemora=empty)
        self.assertChain(r, [
            "ImportError: One or more errors occurred while loading the module 'vemora.psd' (-1007)",
            "TypeError: DynamicLibrary::load"])

    def test_runtime_that_cannot_be_loaded(self):
        root = support.temp_folder(self)
        os.mkdir(os.path.join(root, "netcore8.0"))
        shutil.copy(os.path.join(support.RUNTIME_ROOT, "netcore8.0", "libvemora.clrbridge.so"),
                    os.path.join(root, "netcore8.0"))
        r = run_python(IMPORT_AND_REPORT, NETCORE_WRAPPER_NETCORE_DIR_vemora=root)
        self.assertChain(r, [
            "ImportError: One or more errors occurred while loading the module 'vemora.psd' (-1007)",
            "TypeError: init coreclr wap"])

    def test_domain_creation_failure_names_every_property(self):
        r = run_python(IMPORT_AND_REPORT, VEMORA_STANDIN_INIT_ERROR="5")
        links = chain(r)
        self.assertTrue(links[0].endswith("(-1007)"), r.stdout)
        self.assertTrue(links[1].startswith("TypeError: coreclr_initialize failed (0x5) "
                                            "[<APP_DOMAIN_NAME>='VemoraCLRHostDomain',<HOST_EXE_PATH>='"), links[1])
        self.assertIn(",<TRUSTED_PLATFORM_ASSEMBLIES>='',<APP_PATHS>='", links[1])
        self.assertTrue(links[1].endswith(",<AppDomainCompatSwitch>='UseLatestBehaviorWhenTFMNotSpecified']"))

    def test_retry_after_failed_host_start_fails_again(self):
        code = """
        import os
        for attempt in (1, 2):
            try:
                import vemora.psd
                print("imported")
            except ImportError as e:
                print("failed:", e.__cause__)
            os.environ.pop("VEMORA_STANDIN_INIT_ERROR", None)
        """
        r = run_python(code, VEMORA_STANDIN_INIT_ERROR="5")
        lines = r.stdout.splitlines()
        self.assertEqual(len(lines), 2, r.stdout + r.stderr)
        self.assertTrue(lines[0].startswith("failed: coreclr_initialize failed (0x5)"), lines[0])
        self.assertEqual(lines[0], lines[1])

    def test_failed_import_leaves_no_module(self):
        r = run_python("import sys\nsys.modules['vemora.sketra'] = None\n" + IMPORT_AND_REPORT +
                       "\nprint('vemora.psd' in sys.modules)")
        self.assertEqual(r.stdout.splitlines()[-1], "False")


class HostTraceTest(unittest.TestCase):

    FIRST_LOADER_LINES = [
        "CLR host tracing enabled",
        "Initializing .NET Core host...",
        "NETCORE_DIR: '",
        "PRODUCT_ASSEMBLY_DIR: '",
        "Loading: '",
        "Try get module...",
        "No existed module...",
        "wrap dll loaded",
        "Loading2: '",
        ".NET Core host ready.",
        "Creating default AppDomain...",
        "APP_PATH: '",
        "APP_NI_PATHS: '",
        "NATIVE_DLL_SEARCH_DIRECTORIES: '",
        "HOST_EXE_PATH: '",
        "Default AppDomain ready.",
        "imported",
        "Shutdowning .NET Core host...",
        ".NET Core host is down: 0",
    ]

    def test_first_loader_trace(self):
        r = run_python(IMPORT_AND_REPORT, COREHOST_TRACE="1")
        lines = r.stdout.split("\n")
        self.assertEqual(lines[-1], "")
        traced = [line for line in lines[:-1] if line != "imported"]
        self.assertTrue(all(line.endswith("\r") for line in traced), traced)
        got = [line.rstrip("\r") for line in lines[:-1]]
        self.assertEqual(len(got), len(self.FIRST_LOADER_LINES), got)
        for line, want in zip(got, self.FIRST_LOADER_LINES):
            self.assertTrue(line.startswith(want), (line, want))
        self.assertEqual(r.stderr, "")

    def test_trace_off(self):
        for value in (None, "0", "", "-1", "x"):
            r = run_python(IMPORT_AND_REPORT, COREHOST_TRACE=value)
            self.assertEqual(r.stdout, "imported\n", value)

    def test_discovered_folders(self):
        # A plain import finds the platform the package tree bundles.
        r = run_python(IMPORT_AND_REPORT, COREHOST_TRACE="1")
        bundled = os.path.join(os.path.dirname(os.path.abspath(psd.__file__)), "_platform")
        runtime = os.path.join(bundled, "runtime", "netcore8.0")
        self.assertIn("NETCORE_DIR: '%s'\r" % os.path.realpath(runtime), self.realpaths(r.stdout))
        self.assertIn("PRODUCT_ASSEMBLY_DIR: '%s:%s'\r" % (os.path.realpath(os.path.join(bundled, "assemblies", "psd")),
                                                          os.path.realpath(runtime)), self.realpaths(r.stdout))

    @staticmethod
    def realpaths(text):
        # The tree may be reached through a link (a linked site folder, say);
        # compare real paths.
        out = []
        for line in text.splitlines():
            if line.startswith(("NETCORE_DIR: '", "PRODUCT_ASSEMBLY_DIR: '")):
                head, _, rest = line.partition("'")
                paths = rest.rstrip("\r").rstrip("'").split(":")
                line = head + "'" + ":".join(os.path.realpath(p) for p in paths) + "'\r"
            out.append(line)
        return out


class JoinerTest(unittest.TestCase):
    """A second family module in the same process joins the first one's
    runtime: no second load, no second domain, one shutdown."""

    def count(self, text, line):
        return sum(1 for l in text.splitlines() if l.rstrip("\r") == line)

    def test_psd_joins_a_runtime_started_by_another_module(self):
        code = "import vemora, vemora_familytest\ninfo = vemora_familytest.start()\n" \
               "print(info['first_load'], info['domain_ready'])\n" + IMPORT_AND_REPORT
        r = run_python(code, COREHOST_TRACE="1", VEMORA_STANDIN_TRACE="1")
        self.assertIn("True True", r.stdout)
        self.assertIn("imported", r.stdout)
        self.assertEqual(self.count(r.stdout, "Using existed module..."), 1)
        self.assertEqual(self.count(r.stdout, "Creating default AppDomain..."), 1)
        self.assertEqual(self.count(r.stdout, "Shutdowning .NET Core host..."), 1)
        calls = [l for l in r.stderr.splitlines() if l.startswith("[clrbridge] coreclr_wrap_")]
        self.assertEqual([c.split("(")[0] for c in calls],
                         ["[clrbridge] coreclr_wrap_load", "[clrbridge] coreclr_wrap_initialize",
                          "[clrbridge] coreclr_wrap_shutdown"])

    def test_another_module_joins_psd(self):
        code = IMPORT_AND_REPORT + "import vemora_familytest\ninfo = vemora_familytest.start()\n" \
               "print(info['first_load'], info['domain_ready'])\n" \
               "print(vemora_familytest.create_delegate('Pontexa.Vemora.PSD', " \
               "'Vemora.Drelon.Interop.ExchangeHost', 'FreeInstance'))\n" \
               "print(vemora_familytest.create_delegate('Pontexa.Vemora.PSD', 'No.Such.Type', 'X'))\n"
        r = run_python(code, COREHOST_TRACE="1", VEMORA_STANDIN_TRACE="1")
        self.assertIn("False True", r.stdout)
        self.assertIn("\n0\n", r.stdout)
        self.assertIn("\n-2146233054\n", r.stdout)  # unknown type key
        self.assertEqual(self.count(r.stdout, "Shutdowning .NET Core host..."), 1)
        self.assertEqual(sum(1 for l in r.stderr.splitlines() if l.startswith("[clrbridge] coreclr_wrap_shutdown")), 1)


if __name__ == "__main__":
    unittest.main()
