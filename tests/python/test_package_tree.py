"""The package tree as a user gets it: copied anywhere it imports and runs
the main job on its own, and its type stubs name what the module holds."""

import ast
import enum
import os
import shutil
import sys
import tempfile
import unittest

import outside
import vemora
import vemora.psd as psd

import outside

TREE = os.path.dirname(os.path.dirname(os.path.abspath(vemora.__file__)))
PACKAGE = os.path.join(TREE, "vemora")
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def link_or_copy(src, dst):
    # Hard links where the file system allows: a copy of the tree's
    # 400 MB would cost more than the test, and a link is a file of its own
    # in the copy just as a copied one is.
    try:
        os.link(src, dst)
    except OSError:
        shutil.copy2(src, dst)


def clean_env(**extra):
    """The environment of a user's process: none of the test run's paths or
    host variables."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("PYTHONPATH", "VEMORA_BUILD_DIR") and not k.startswith("NETCORE_WRAPPER_")}
    env.update(extra)
    return env


def run(argv, cwd, env):
    code, out, err = outside.bounded(argv, 300, cwd=cwd, env=env)
    return code, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


class CopiedTree(unittest.TestCase):

    def test_the_tree_holds_no_link_to_outside_it(self):
        for folder, dirs, files in os.walk(PACKAGE):
            for name in dirs + files:
                self.assertFalse(os.path.islink(os.path.join(folder, name)), os.path.join(folder, name))
        for part in (("runtime", "netcore8.0", "libvemora.clrbridge.so"), ("assemblies", "psd", "Pontexa.Vemora.PSD.so")):
            self.assertTrue(os.path.isfile(os.path.join(PACKAGE, "_platform", *part)), part)

    def test_a_copy_imports_and_runs_the_main_job_on_its_own(self):
        with tempfile.TemporaryDirectory(prefix="vemora-tree-") as tmp:
            copy = os.path.join(tmp, "site")
            os.mkdir(copy)
            shutil.copytree(PACKAGE, os.path.join(copy, "vemora"), symlinks=True, copy_function=link_or_copy)
            env = clean_env(PYTHONPATH=copy, PYTHONDONTWRITEBYTECODE="1")
            code, out, err = run([sys.executable, "-c", "import os, vemora.psd as p; print(p.__file__); "
                                  "print(os.environ['NETCORE_WRAPPER_ASSEMBLY_DIR_vemora'])"], tmp, env)
            self.assertEqual(code, 0, err)
            module, assemblies = out.split()
            self.assertTrue(module.startswith(copy), module)
            self.assertEqual(assemblies, os.path.join(copy, "vemora", "_platform", "assemblies"))
            out_dir = os.path.join(tmp, "out")
            code, out, err = run([sys.executable, os.path.join(EXAMPLES, "main_job.py"), "--out", out_dir], tmp, env)
            self.assertEqual(code, 0, err)
            self.assertIn("hid 'Badge'", out)
            for name in ("composite.png", "edited.psd"):
                self.assertTrue(os.path.getsize(os.path.join(out_dir, "example", name)) > 0, name)


# ------------------------------------------------------------------ stubs

def stub_modules():
    """{dotted module name: path} of every stub in the tree."""
    out = {}
    root = os.path.join(PACKAGE, "psd")
    for folder, _, files in os.walk(root):
        for f in files:
            if not f.endswith(".pyi"):
                continue
            rel = os.path.relpath(os.path.join(folder, f), PACKAGE)[:-len(".pyi")].split(os.sep)
            if rel[-1] == "__init__":
                rel = rel[:-1]
            out[".".join(["vemora"] + rel)] = os.path.join(folder, f)
    return out


def dotted(node):
    if isinstance(node, ast.Name):
        return node.id
    if isinstance(node, ast.Attribute):
        return dotted(node.value) + "." + node.attr
    if isinstance(node, ast.Subscript):
        return dotted(node.value)
    raise ValueError(ast.dump(node))


def body_names(body):
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(t.id for t in node.targets)
        elif isinstance(node, ast.ImportFrom) and node.module is None:
            names.update(a.asname for a in node.names if a.asname)
    return names


def read_stubs():
    """The modules' names and the classes (dotted name: (own names, base
    names as dotted in full)) that the stubs declare."""
    modules, classes = {}, {}
    for name, path in stub_modules().items():
        with open(path, encoding="utf-8") as fh:
            tree = ast.parse(fh.read(), path)
        modules[name] = body_names(tree.body)

        def visit(cls, prefix):
            full = prefix + "." + cls.name
            bases = []
            for b in cls.bases:
                base = dotted(b)
                bases.append(base if base.startswith(("vemora.", "enum.", "typing.")) else name + "." + base)
            classes[full] = (body_names(cls.body), bases)
            for inner in cls.body:
                if isinstance(inner, ast.ClassDef):
                    visit(inner, full)

        for node in tree.body:
            if isinstance(node, ast.ClassDef):
                visit(node, name)
    return modules, classes


def resolve(dotted_name):
    obj = vemora
    for part in dotted_name.split(".")[1:]:
        obj = getattr(obj, part)
    return obj


def public(names):
    return {n for n in names if not n.startswith("_")}


class Stubs(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.modules, cls.classes = read_stubs()

    def all_names(self, name, seen=None):
        own, bases = self.classes[name]
        names = set(own)
        for b in bases:
            if b in self.classes:
                names |= self.all_names(b)
        return names

    def test_every_module_is_stubbed_and_names_what_it_holds(self):
        runtime = {}

        def walk(module):
            runtime[module.__name__] = module
            for n in dir(module):
                child = getattr(module, n)
                if type(child) is type(psd) and child.__name__.startswith(module.__name__ + ".") \
                        and not n.startswith("_"):
                    walk(child)

        walk(psd)
        self.assertEqual(sorted(runtime), sorted(self.modules))
        for name, module in runtime.items():
            with self.subTest(module=name):
                self.assertEqual(sorted(public(dir(module))), sorted(public(self.modules[name])))

    def test_every_class_is_stubbed_with_its_members(self):
        checked = 0
        for name in self.classes:
            if name.rsplit(".", 1)[-1].startswith("_"):
                continue  # the stubs' own helpers
            cls = resolve(name)
            if isinstance(cls, enum.EnumMeta):
                # dir() of an enumeration leaves out aliases and methods.
                held = set(cls.__members__) | set(vars(cls))
            else:
                held = set(dir(cls)) - set(dir(object))
            with self.subTest(cls=name):
                self.assertEqual(sorted(public(held)), sorted(public(self.all_names(name))))
                # The casting builtins are there too.
                if not isinstance(cls, enum.EnumMeta):
                    for builtin in ("_cast_as", "_cast_to", "_is_assignable", "_type_of"):
                        self.assertTrue(hasattr(cls, builtin), builtin)
            checked += 1
        self.assertGreater(checked, 600)

    def test_stubs_compile(self):
        for name, path in stub_modules().items():
            with open(path, encoding="utf-8") as fh:
                compile(fh.read(), path, "exec")

    def test_read_only_and_writable_properties_are_told_apart(self):
        # Each property of a document and of a layer given its own value
        # back: a read-only one refuses, as its stub has no setter.
        setters = {}
        for module, path in stub_modules().items():
            with open(path, encoding="utf-8") as fh:
                for node in ast.parse(fh.read(), path).body:
                    if isinstance(node, ast.ClassDef):
                        setters[module + "." + node.name] = {
                            d.name for d in node.body if isinstance(d, ast.FunctionDef) and
                            any(isinstance(x, ast.Attribute) and x.attr == "setter" for x in d.decorator_list)}
        with psd.fileformats.psd.PsdImage(8, 8) as image:
            layer = image.add_regular_layer()
            for obj, cls in ((image, psd.fileformats.psd.PsdImage), (layer, psd.fileformats.psd.layers.Layer)):
                for name, attr in vars(cls).items():
                    if name.startswith("_") or type(attr).__name__ != "getset_descriptor":
                        continue
                    with self.subTest(cls=cls.__name__, property=name):
                        try:
                            setattr(obj, name, getattr(obj, name))
                            writable = True
                        except AttributeError as e:
                            writable = "not writable" not in str(e)
                        except Exception:
                            writable = True  # the setter ran and refused the value
                        self.assertEqual(writable, name in setters[cls.__module__ + "." + cls.__name__])


if __name__ == "__main__":
    unittest.main()
