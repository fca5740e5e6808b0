"""The first hour of a user: the main job run from a copy of the checkout
that has nothing beside it, the package tree installed into a prefix, and
the type stubs read by a type checker. The build folder under test is
reused, never built anew."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import outside

BUILD = os.path.abspath(os.environ["VEMORA_BUILD_DIR"])
SOURCE = os.path.abspath(os.environ["VEMORA_SOURCE_DIR"])
VERSION = os.environ["VEMORA_PYTHON_VERSION"]
CMAKE = os.environ.get("VEMORA_CMAKE", "cmake")
TREE = os.path.join(BUILD, "python", VERSION)
NEW_TEXT = "Edited with vemora.psd"


def user_env(**extra):
    """A user's environment: none of the test run's paths, host variables
    or corpus."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("NETCORE_WRAPPER_", "VEMORA_")) and k != "PYTHONPATH"}
    env.update(extra)
    return env


def run(argv, cwd, env, timeout=900):
    code, out, _ = outside.bounded(argv, timeout, cwd=cwd, env=env, stderr=subprocess.STDOUT)
    text = out.decode("utf-8", "replace")
    if code != 0:
        raise AssertionError("%s failed (%d):\n%s" % (" ".join(map(str, argv)), code, text[-4000:]))
    return text


def tracked_files(source):
    """The files a clone holds: git's list where the checkout is one, else
    every file but build folders."""
    try:
        out = subprocess.run(["git", "-C", source, "ls-files", "-z"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=True).stdout
        return [f for f in out.decode("utf-8").split("\0") if f]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(source):
            dirs[:] = [d for d in dirs if not d.startswith(("build", ".git"))]
            files += [os.path.relpath(os.path.join(folder, n), source) for n in names]
        return files


def clone(source, target):
    for rel in tracked_files(source):
        src = os.path.join(source, rel)
        if os.path.isfile(src) and not os.path.islink(src):
            os.makedirs(os.path.dirname(os.path.join(target, rel)), exist_ok=True)
            shutil.copy2(src, os.path.join(target, rel))


class MainJob(unittest.TestCase):
    """scripts/main in a clone of its own, pointed at the build under test."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="vemora-clone-")
        cls.repo = os.path.join(cls.tmp.name, "somewhere", "vemora-psd")
        clone(SOURCE, cls.repo)
        env = user_env(BUILD_DIR=BUILD, PYTHON_VERSION=VERSION, JOBS="2")
        # Its output goes beside the clone rather than into the build under test.
        main_out = os.path.join(cls.tmp.name, "main")
        cls.first = run([os.path.join(cls.repo, "scripts", "main"), "--out", main_out], cls.tmp.name, env)
        cls.out = os.path.join(main_out, "example")
        cls.edited = os.path.join(cls.out, "edited.psd")
        # The second run takes its job count from CMake's own setting, and
        # its cmake calls are written down on their way to cmake.
        stubs = os.path.join(cls.tmp.name, "bin")
        os.makedirs(stubs)
        cls.cmake_calls = os.path.join(cls.tmp.name, "cmake-calls")
        with open(os.path.join(stubs, "cmake"), "w") as stub:
            stub.write('#!/bin/sh\necho "$*" >> "%s"\nexec "%s" "$@"\n' % (cls.cmake_calls, shutil.which(CMAKE)))
        os.chmod(os.path.join(stubs, "cmake"), 0o755)
        env = user_env(BUILD_DIR=BUILD, PYTHON_VERSION=VERSION, CMAKE_BUILD_PARALLEL_LEVEL="2",
                       PATH=stubs + os.pathsep + os.environ.get("PATH", ""))
        cls.second = run([os.path.join(cls.repo, "scripts", "main"), cls.edited, "--out",
                          os.path.join(cls.tmp.name, "again")], cls.tmp.name, env)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_the_clone_has_nothing_beside_it(self):
        self.assertFalse(os.path.exists(os.path.join(self.repo, "..", "shared")))
        self.assertTrue(os.path.isfile(os.path.join(self.repo, "examples", "make_document.py")))

    def test_it_prints_the_layer_tree_and_where_it_wrote(self):
        rows = [line.split() for line in self.first.splitlines() if line.startswith("  ")]
        kinds = [(r[0], r[1]) for r in rows[1:]]
        self.assertEqual(kinds, [("adjustment", "Warm"), ("text", "Title"), ("pixel", "Badge"), ("group", "Scene"),
                                 ("shape", "Hill"), ("pixel", "Sun"), ("pixel", "Background")])
        # The group's layers are indented below it.
        self.assertIn("  group        Scene", self.first)
        self.assertIn("  shape          Hill", self.first)
        for where in ("composite: " + os.path.join(self.out, "composite.png"),
                      "edited document: " + self.edited):
            self.assertIn(where, self.first)

    def test_the_reference_it_names_is_there(self):
        reference = os.path.join(BUILD, "reference", "index.md")
        self.assertIn("the reference of every type: " + reference, self.first)
        self.assertTrue(os.path.isfile(reference))

    def test_the_build_takes_cmakes_own_job_count(self):
        with open(self.cmake_calls) as calls:
            builds = [line.split() for line in calls if line.startswith("--build")]
        self.assertEqual(len(builds), 1, builds)
        self.assertIn("-j 2", " ".join(builds[0]))
        self.assertIn("vemora_reference", builds[0])

    def test_the_pngs_decode(self):
        layers = os.path.join(self.out, "layers")
        pngs = [os.path.join(self.out, "composite.png")] + sorted(
            os.path.join(layers, f) for f in os.listdir(layers))
        self.assertEqual(len(pngs), 6)
        sizes = outside.oracle_json("checkout/png_sizes", *pngs)
        self.assertEqual(sizes[0], [480, 320])
        self.assertTrue(all(w > 0 and h > 0 for w, h in sizes), sizes)

    def test_the_saved_document_reopens_with_the_edit(self):
        title = [line for line in self.second.splitlines() if line.split()[:2] == ["text", "Title"]]
        self.assertEqual(len(title), 1)
        self.assertIn(repr(NEW_TEXT), title[0])
        badge = [line.split() for line in self.second.splitlines() if line.split()[:2] == ["pixel", "Badge"]]
        self.assertEqual(badge[0][2], "no")
        import vemora.psd as psd
        with psd.fileformats.psd.PsdImage(self.edited) as image:
            layers = {l.name: l for l in image.layers}
            self.assertFalse(layers["Badge"].is_visible)
            self.assertEqual(psd.fileformats.psd.layers.TextLayer._cast_as(layers["Title"]).value.text, NEW_TEXT)

    @unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
    def test_psd_tools_reads_the_edit(self):
        layers = {name: [kind, visible, text] for kind, name, visible, text in
                  outside.oracle_json("checkout/psd_tools_layers", self.edited)}
        self.assertEqual(layers["Title"], ["type", True, NEW_TEXT])
        self.assertEqual(layers["Badge"], ["pixel", False, None])
        self.assertEqual(layers["Hill"][0], "shape")
        self.assertEqual(layers["Scene"][0], "group")
        self.assertEqual(layers["Warm"][0], "huesaturation")


class Installed(unittest.TestCase):

    def test_cmake_install_gives_a_tree_that_runs_the_main_job(self):
        with tempfile.TemporaryDirectory(prefix="vemora-prefix-") as prefix:
            run([CMAKE, "--install", BUILD, "--prefix", prefix, "--component", "python" + VERSION], prefix,
                user_env())
            site = os.path.join(prefix, "lib", "python" + VERSION, "site-packages")
            self.assertTrue(os.path.isfile(os.path.join(site, "vemora", "psd", "__init__.pyi")))
            out = run([sys.executable, os.path.join(SOURCE, "examples", "main_job.py"), "--out",
                       os.path.join(prefix, "out")], prefix, user_env(PYTHONPATH=site))
            self.assertIn("hid 'Badge'", out)
            self.assertTrue(os.path.isfile(os.path.join(prefix, "out", "example", "edited.psd")))

    def test_a_tree_the_build_has_not_completed_is_not_installed(self):
        # What `cmake --install` runs for each version, for one whose tree
        # has no stamp yet (scripts/main builds the newest version's alone).
        script = os.path.join(BUILD, "python", "VemoraInstallTree.cmake")
        with tempfile.TemporaryDirectory(prefix="vemora-prefix-") as prefix:
            site = os.path.join(prefix, "site-packages")
            args = [CMAKE, "-DVEMORA_TREE_STAMP=" + os.path.join(prefix, "no-stamp"), "-DVEMORA_TREE=" + TREE + "/vemora",
                    "-DVEMORA_TREE_DEST=" + site, "-DVEMORA_TREE_VERSION=" + VERSION,
                    "-DVEMORA_TREE_TARGET=vemora_tree_py" + VERSION.replace(".", "")]
            out = run(args + ["-P", script], prefix, user_env())
            self.assertIn("Skipping CPython %s: its package tree is not built" % VERSION, out)
            self.assertFalse(os.path.exists(site))
            asked = subprocess.run(args + ["-DCMAKE_INSTALL_COMPONENT=python" + VERSION, "-P", script], cwd=prefix,
                                   env=user_env(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.assertNotEqual(asked.returncode, 0)
            self.assertIn("The package tree of CPython %s is not built" % VERSION, asked.stdout.decode())
            self.assertFalse(os.path.exists(site))


MYPY = shutil.which("mypy")

# A user's program: what it does is typed through the stubs, and what
# the module refuses is refused by the checker too.
TYPED = '''
import io
import vemora.psd as psd

def title_of(path: str) -> str:
    with psd.fileformats.psd.PsdImage(path) as image:
        for layer in image.layers:
            text = psd.fileformats.psd.layers.TextLayer._cast_as(layer).value
            if text is not None:
                text.update_text(text.text.upper(), 24.0)
                return text.text
        image.save(io.BytesIO(), psd.imageoptions.PngOptions())
    return ""
'''
WRONG = {
    'image.width = 3': 'Property "width" defined in "PsdImage" is read-only',
    'image.save(5)': 'No overload variant of "save"',
    'image.add_text_layer("x")': 'Missing positional argument "rect"',
}


@unittest.skipUnless(MYPY, "mypy is not installed")
class TypeChecked(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        # One cache for the runs: the stubs are analysed once.
        cls.cache = tempfile.TemporaryDirectory(prefix="vemora-mypy-")

    @classmethod
    def tearDownClass(cls):
        cls.cache.cleanup()

    def mypy(self, *args, cwd):
        proc = subprocess.run([MYPY, "--strict", "--cache-dir", self.cache.name] + list(args), cwd=cwd,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=user_env(MYPYPATH=TREE))
        return proc.returncode, proc.stdout.decode("utf-8", "replace")

    def test_the_stubs_pass_mypy_strict(self):
        code, out = self.mypy("-p", "vemora", cwd=TREE)
        self.assertEqual(code, 0, out[-3000:])

    def test_a_user_program_is_checked_against_them(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "user.py")
            with open(path, "w") as fh:
                fh.write(TYPED)
            code, out = self.mypy(path, cwd=tmp)
            self.assertEqual(code, 0, out)
            for line, message in WRONG.items():
                with self.subTest(line=line), open(path, "w") as fh:
                    fh.write("import vemora.psd as psd\nimage = psd.fileformats.psd.PsdImage(4, 4)\n%s\n" % line)
                code, out = self.mypy(path, cwd=tmp)
                self.assertNotEqual(code, 0)
                self.assertIn(message, out)


if __name__ == "__main__":
    unittest.main()
