"""Use after disposal: once a document is disposed, every member of every
object that belongs to it (layers of every kind, groups, resources,
effects, text portions, smart objects, the timeline, the linked-layers
manager, descriptors) refuses the call with ObjectDisposedException, and
none brings the interpreter down.

The members come from the API description (every instance method, getter
and setter of the object's run-time class and of its bases), called with
arguments of the described kinds; the objects are those reached from
documents of the corpus and from a document given layers of every kind,
through the getters of everything reached. The description is read by the
generator's reader in an interpreter that has what it needs (3.7 on), which
writes it out for the sweep, so that the sweep runs under every CPython."""

import io
import json
import os
import sys
import tempfile
import unittest

import support
import test_threads

import vemora.psd as psd

HERE = os.path.dirname(os.path.abspath(__file__))
API_ROOT = os.path.join(HERE, "..", "..", "api")
TOOLS = os.path.join(HERE, "..", "..", "tools")

DOCUMENTS = [os.path.join(support.CORPUS, *p) for p in (
    ("psdtools", "layers", "smartobject-layer.psd"),
    ("agpsd", "artboards", "src.psd"),
    ("agpsd", "animation-effects", "src.psd"),
    ("agpsd", "text-layer", "src.psd"),
    ("agpsd", "effects", "src.psd"),
    ("agpsd", "groups", "src.psd"),
    ("agpsd", "smart-filter-blur", "src.psd"),
    ("agpsd", "vector-layer", "src.psd"),
    ("agpsd", "layer-mask", "src.psd"),
)]

# What the sweep needs of the description, written as JSON by the
# generator's reader: every type's name, kind, base, interfaces, instance
# properties and methods.
DESCRIBE = r"""
import json, sys
sys.path.insert(0, TOOLS)
from vemoragen.resolve import Api

def described(t):
    return {"name": t.name, "full_name": t.full_name, "kind": t.kind, "is_enum": t.is_enum, "dotted": t.dotted,
            "base": t.base.full_name if t.base is not None else None,
            "interfaces": [i.full_name for i in t.interfaces if hasattr(i, "properties")],
            "properties": [{"python_name": p.python_name, "word": p.word, "writable": p.writable}
                           for p in t.instance_properties()],
            "attempts": [{"python_name": a.python_name, "static": a.static,
                          "params": [{"word": w.word, "by_ref": w.by_ref} for w in a.params]}
                         for a in t.attempts]}

with open(OUT, "w") as out:
    json.dump([described(t) for t in Api([API_ROOT]).by_full_name.values()], out)
"""

# The sweep runs in a child, so that a member that brings the interpreter
# down names itself (the last line written) instead of ending the run.
SWEEP = r"""
import datetime, enum, io, json, os, sys, uuid
from types import SimpleNamespace
os.chdir(os.path.dirname(OUT))  # what a member writes to "x" goes to the test's folder
import vemora.psd as psd


class Described(SimpleNamespace):
    def instance_properties(self):
        return self.properties


with open(DESCRIPTION) as fh:
    types = [Described(**record) for record in json.load(fh)]
api = SimpleNamespace(by_full_name={t.full_name: t for t in types})
for t in types:
    t.base = api.by_full_name.get(t.base)
    t.interfaces = [api.by_full_name[i] for i in t.interfaces if i in api.by_full_name]
    t.properties = [SimpleNamespace(**p) for p in t.properties]
    t.attempts = [SimpleNamespace(python_name=a["python_name"], static=a["static"],
                                  params=[SimpleNamespace(**w) for w in a["params"]]) for a in t.attempts]
PsdImage = psd.fileformats.psd.PsdImage
out = open(OUT, "w")

def emit(**record):
    out.write(json.dumps(record) + "\n")
    out.flush()

def python_class(t):
    obj = psd
    for part in t.dotted.split(".")[2:]:
        obj = getattr(obj, part)
    return obj

def chain(t):
    # The class, its bases and their interfaces: every member the object has.
    seen, todo = [], [t]
    while todo:
        x = todo.pop(0)
        if x is None or any(x is s for s in seen) or not hasattr(x, "properties"):
            continue
        seen.append(x)
        todo.append(x.base)
        todo.extend(x.interfaces)
    return seen

def is_a(t, name):
    return any(x.name == name for x in chain(t))

INTS = {"int8", "int16", "int32", "int64", "uint8", "uint16", "uint32", "uint64", "sketra.GraphicsUnit"}

def sample(word):
    if word.endswith("[]") or word in ("object",) or word.startswith("sketra."):
        return None if word != "sketra.GraphicsUnit" else 0
    if word == "bool":
        return False
    if word in INTS:
        return 0
    if word in ("float", "double"):
        return 0.0
    if word == "char":
        return "a"
    if word == "timespan":
        return datetime.timedelta(0)
    if word in ("str", "path"):
        return "x"
    if word == "bytes":
        return b""
    if word == "buffer":
        return bytearray(1)
    if word == "stream":
        return io.BytesIO()
    if word in ("list", "collection"):
        return []
    if word == "datetime":
        return datetime.datetime(2000, 1, 1)
    if word == "guid":
        return uuid.UUID(int=0)
    t = api.by_full_name.get(word)
    if t is None or t.kind in ("class", "interface"):
        return None
    cls = python_class(t)
    if t.is_enum:
        return list(cls)[0]
    return cls()

def runtime(obj, declared):
    # The object as its run-time class, with that class's description; an
    # object of a class the description leaves out (an interface's
    # implementation) as the interface it was handed out as.
    try:
        t = api.by_full_name.get(str(obj.get_type()))
    except Exception:
        return None, None
    if t is not None and t.kind == "class":
        try:
            return python_class(t)._cast_as(obj).value, t
        except Exception:
            pass
    t = api.by_full_name.get(declared.rstrip("[]"))
    if t is not None and t.kind in ("class", "interface"):
        return obj, t
    return None, None

def items(value):
    if isinstance(value, (str, bytes, bytearray)) or value is None:
        return []
    if hasattr(value, "get_type") and not hasattr(value, "__len__"):
        return [value]
    try:
        return list(value)[:40]
    except Exception:
        return [value] if hasattr(value, "get_type") else []

def documents():
    docs = []
    options = psd.imageloadoptions.PsdLoadOptions()
    options.load_effects_resource = True
    for path in DOCUMENTS:
        try:
            docs.append(PsdImage._cast_as(psd.Image.load(path, options)).value)
        except Exception as e:
            emit(kind="skip", path=path, error=repr(e))
    made = PsdImage(64, 48)
    made.add_regular_layer().name = "plain"
    effects = made.add_regular_layer().blending_options
    for name in sorted(dir(effects)):
        if name.startswith("add_"):
            try:
                getattr(effects, name)()
            except TypeError:
                getattr(effects, name)(list(psd.fileformats.psd.layers.fillsettings.FillType)[0])
    for name in sorted(dir(made)):
        if name.startswith("add_") and name.endswith("_layer") and name not in ("add_regular_layer",):
            try:
                getattr(made, name)()
            except TypeError:
                pass
            except Exception as e:
                emit(kind="skip", path=name, error=repr(e))
    made.add_text_layer("text", psd.Rectangle(1, 1, 30, 10))
    made.add_exposure_adjustment_layer(0.5, 0.0, 1.0)
    made.add_photo_filter_layer(psd.Color.from_argb(255, 10, 20, 30))
    made.add_brightness_contrast_adjustment_layer(5, 5)
    group = made.add_layer_group("group", 0, True)
    group.add_layer(made.add_regular_layer())
    fills = psd.fileformats.psd.layers.filllayers
    for kind in list(psd.fileformats.psd.layers.fillsettings.FillType):
        made.add_layer(fills.FillLayer.create_instance(kind))
    return [made] + docs

docs = documents()
# Every class reached, with up to eight objects of it walked; the members
# are called on the first (a LayerGroup's edited before the document goes,
# its layers read after).
reached, order = {}, []
todo = [(d, "", 0) for d in docs]
while todo:
    obj, declared, depth = todo.pop(0)
    obj, t = runtime(obj, declared)
    if obj is None:
        continue
    held = reached.setdefault(t.full_name, [])
    if (depth and len(held) >= 8) or any(h is obj for h, _ in held):
        continue
    held.append((obj, t))
    order.append(t.full_name)
    if depth >= 8:
        continue
    for x in chain(t):
        for p in x.instance_properties():
            try:
                value = getattr(obj, p.python_name)
            except Exception:
                continue
            for item in items(value):
                todo.append((item, p.word, depth + 1))

for held in reached.values():
    for obj, t in held[:1]:
        if t.name == "LayerGroup":
            obj.add_layer_group("inner", 0)

for d in docs:
    d.__exit__(None, None, None)

for name in order:
    for obj, t in reached[name][:1]:
        part = not is_a(t, "DisposableObject") or is_a(t, "Layer")
        for x in chain(t):
            members = [("get", p.python_name, []) for p in x.instance_properties() if p.python_name != "disposed"]
            members += [("set", p.python_name, [p.word]) for p in x.instance_properties() if p.writable]
            members += [("call", a.python_name, [(w.word, w.by_ref) for w in a.params])
                        for a in x.attempts if not a.static]
            for how, member, words in members:
                emit(kind="try", cls=name, member=member, how=how)
                try:
                    if how == "get":
                        getattr(obj, member)
                    elif how == "set":
                        setattr(obj, member, sample(words[0]))
                    else:
                        args = [[sample(w)] if by_ref else sample(w) for w, by_ref in words]
                        getattr(obj, member)(*args)
                    outcome = "returned"
                except RuntimeError as e:
                    outcome = "disposed" if "System.ObjectDisposedException" in str(e) else "raised: " + str(e)[:160]
                except Exception as e:
                    outcome = "%s: %s" % (type(e).__name__, str(e)[:160])
                emit(kind="call", cls=name, member=member, how=how, part=part, outcome=outcome,
                     owner=x.name)
        for probe in (str, hash, lambda o: o == o):
            probe(obj)  # answered after disposal too: they must not crash
emit(kind="done")
"""


def description_reader():
    """An interpreter that runs the generator's reader: this one from 3.7
    on, else the newest the build found."""
    if sys.version_info >= (3, 7):
        return sys.executable
    found = os.path.join(os.environ.get("VEMORA_BUILD_DIR", ""), "python", "interpreters.txt")
    newer = []
    if os.path.exists(found):
        with open(found) as fh:
            for line in fh:
                version, _, path = line.strip().partition(" ")
                if tuple(int(v) for v in version.split(".")) >= (3, 7) and os.path.exists(path):
                    newer.append((tuple(int(v) for v in version.split(".")), path))
    return max(newer)[1] if newer else None


@unittest.skipUnless(os.path.exists(DOCUMENTS[0]), "no corpus")
@unittest.skipUnless(description_reader(), "no CPython 3.7 or later to read the description")
class UseAfterDisposalTest(unittest.TestCase):
    """Every member of every object of a disposed document, called."""

    @classmethod
    def setUpClass(cls):
        import subprocess
        import tempfile
        cls.folder = tempfile.TemporaryDirectory()
        description = os.path.join(cls.folder.name, "description.json")
        env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "PYTHONPATH", "PYTHONHOME")}
        subprocess.check_call([description_reader(), "-c", "TOOLS = %r\nAPI_ROOT = %r\nOUT = %r\n" % (
            TOOLS, API_ROOT, description) + DESCRIBE], env=env, timeout=120)
        out = os.path.join(cls.folder.name, "sweep.jsonl")
        code = "OUT = %r\nDESCRIPTION = %r\nDOCUMENTS = %r\n" % (out, description, DOCUMENTS) + SWEEP
        cls.result = support.run_python(code)
        with open(out) as fh:
            cls.records = [json.loads(line) for line in fh]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_sweep_ends(self):
        last = self.records[-1] if self.records else {}
        self.assertEqual(last.get("kind"), "done",
                         "the interpreter ended (%d) in %s\n%s" % (self.result.returncode, last,
                                                                    self.result.stderr[-3000:]))

    def test_every_member_of_every_part_refuses(self):
        calls = [r for r in self.records if r["kind"] == "call" and r["part"]]
        wrong = sorted({"%s.%s (%s, from %s): %s" % (r["cls"].rsplit(".", 1)[1], r["member"], r["how"], r["owner"],
                                                       r["outcome"])
                        for r in calls if r["outcome"] != "disposed"})
        self.assertEqual(wrong, [], "%d of %d calls" % (len(wrong), len(calls)))

    def test_the_crashing_members_and_kinds_are_reached(self):
        called = {(r["cls"].rsplit(".", 1)[1], r["member"]) for r in self.records if r["kind"] == "call"}
        for member in [("SmartObjectLayer", "duplicate_layer"), ("SmartObjectLayer", "new_smart_object_via_copy"),
                       ("SmartObjectLayer", "convert_to_linked"), ("SmartObjectLayer", "relink_to_file"),
                       ("LayerGroup", "add_layer"), ("LayerGroup", "add_layer_group"), ("LayerGroup", "layers"),
                       ("ArtboardLayer", "add_layer"), ("ArtboardLayer", "add_layer_group"),
                       ("LinkedLayersManager", "get_layers_by_link_group_id")]:
            self.assertIn(member, called)
        classes = {r["cls"].rsplit(".", 1)[1] for r in self.records if r["kind"] == "call" and r["part"]}
        for kind in ("Layer", "TextLayer", "FillLayer", "ShapeLayer", "CurvesLayer", "LevelsLayer", "LayerGroup",
                     "SmartObjectLayer", "ArtboardLayer", "BlendingOptions", "LinkedLayersManager", "Timeline",
                     "IText", "ITextPortion", "DropShadowEffect", "StrokeEffect", "SoLdResource",
                     "PlLdResource", "DescriptorStructure", "ListStructure", "LayerMaskDataShort", "Frame"):
            self.assertIn(kind, classes)


@unittest.skipUnless(os.path.exists(DOCUMENTS[0]), "no corpus")
class AttachedPartTest(unittest.TestCase):
    """A part its own constructor made belongs to no document until it is
    attached to one; from then on it is the document's: refused once the
    document is disposed."""

    def test_a_new_resource_given_to_a_layer_goes_with_its_document(self):
        import vemora.psd as psd
        resources = psd.fileformats.psd.layers.layerresources
        loose, attached = resources.BlncResource(), resources.BlncResource()
        attached.preserve_luminosity = True
        with psd.fileformats.psd.PsdImage(DOCUMENTS[0]) as image:
            layer = image.layers[-1]
            layer.resources = list(layer.resources) + [attached]
            self.assertTrue(attached.preserve_luminosity)
        with self.assertRaisesRegex(RuntimeError, "ObjectDisposedException"):
            attached.preserve_luminosity
        with self.assertRaisesRegex(RuntimeError, "ObjectDisposedException"):
            attached.preserve_luminosity = False
        loose.preserve_luminosity = False  # never attached: still its own
        self.assertFalse(loose.preserve_luminosity)

    def test_a_part_given_to_another_document_goes_with_that_one(self):
        import vemora.psd as psd
        fileformats = psd.fileformats.psd

        def layer_resource(image):
            return image.layers[-1].resources[0]

        def give_layer_resource(image, part):
            layer = image.layers[-1]
            layer.resources = list(layer.resources) + [part]

        def image_resource(image):
            return image.image_resources[0]

        def give_image_resource(image, part):
            image.image_resources = list(image.image_resources) + [part]

        cases = (
            ("a resource made by its constructor", lambda first: fileformats.layers.layerresources.BlncResource(),
             give_layer_resource, lambda r: r.preserve_luminosity),
            ("a layer's resource", layer_resource, give_layer_resource, lambda r: r.key),
            ("an image resource", image_resource, give_image_resource, lambda r: r.id),
        )
        for name, take, give, read in cases:
            with self.subTest(name):
                first, second = fileformats.PsdImage(DOCUMENTS[0]), fileformats.PsdImage(DOCUMENTS[0])
                part = take(first)
                give(first, part)
                give(second, part)
                expected = read(part)
                first.__exit__(None, None, None)
                self.assertEqual(read(part), expected)  # the second document's now
                second.__exit__(None, None, None)
                with self.assertRaisesRegex(RuntimeError, "ObjectDisposedException"):
                    read(part)


@unittest.skipUnless(os.path.exists(test_threads.DOCUMENT), "no corpus")
class CarriedArgumentTest(unittest.TestCase):
    """An array given as an argument is refused when it carries an object
    of a disposed document, as that object given on its own is."""

    def test_an_array_carrying_a_disposed_documents_object_is_refused(self):
        PsdImage = test_threads.PsdImage
        for name, take, give in test_threads.CARRIED:
            with self.subTest(name):
                with PsdImage(test_threads.DOCUMENT) as first:
                    given = take(first, test_threads.add_square(first))
                    element = given[0]
                with PsdImage(test_threads.DOCUMENT) as second:
                    to = test_threads.add_square(second)
                    with self.assertRaises(RuntimeError) as as_array:
                        give(second, to, given)
                    with self.assertRaises(RuntimeError) as as_list:
                        give(second, to, [element])
                self.assertIn("ObjectDisposedException", str(as_array.exception))
                self.assertEqual(str(as_array.exception), str(as_list.exception))


class DisposedOptionsTest(unittest.TestCase):
    """Save options refuse to serve a save, a layer's save or a conversion
    once disposed, as each of their members refuses then."""

    def test_disposed_options_are_refused_and_nothing_is_written(self):
        options = psd.imageoptions
        tiff = psd.fileformats.tiff.enums.TiffExpectedFormat.DEFAULT
        with psd.fileformats.psd.PsdImage(6, 4) as image, tempfile.TemporaryDirectory() as folder:
            layer = image.add_regular_layer()
            path = os.path.join(folder, "out")
            saves = [("image to a stream", lambda o: image.save(io.BytesIO(), o)),
                     ("image to a path", lambda o: image.save(path, o)),
                     ("layer to a stream", lambda o: layer.save(io.BytesIO(), o))]
            makers = [options.PngOptions, options.JpegOptions, lambda: options.TiffOptions(tiff),
                      options.PdfOptions, lambda: options.PsdOptions(image)]
            for make in makers:
                given = make()
                name = type(given).__name__
                given.__exit__(None, None, None)
                calls = saves + ([("convert", image.convert)] if name == "PsdOptions" else [])
                for what, call in calls:
                    with self.subTest(options=name, call=what):
                        with self.assertRaises(RuntimeError) as caught:
                            call(given)
                        self.assertIn("ObjectDisposedException", str(caught.exception))
                        self.assertIn("'%s'" % name, str(caught.exception))
                self.assertFalse(os.path.exists(path))

    def test_a_refused_save_leaves_an_edited_packet_where_it_was(self):
        """A save refused for its options keeps the image as it was: an
        edit made in the packet view is not taken into the document yet."""
        disposed = psd.imageoptions.PngOptions()
        disposed.__exit__(None, None, None)
        label = psd.xmp.schemas.xmpbaseschema.XmpBasicPackage()
        packet = psd.xmp.XmpPacketWrapper()
        packet.add_package(label)
        with psd.fileformats.psd.PsdImage(6, 4) as image, tempfile.TemporaryDirectory() as folder:
            image.xmp_data = packet

            def stored():
                return [b.data_size for b in image.image_resources if b.id & 0xFFFF == 1060]

            before = stored()
            label.set_label("edited in place " * 8)
            bounds = psd.Rectangle(0, 0, 2, 2)
            path = os.path.join(folder, "out")
            saves = [("to a path", lambda o: image.save(path, o)),
                     ("to a path, bounded", lambda o: image.save(path, o, bounds)),
                     ("to a stream", lambda o: image.save(io.BytesIO(), o)),
                     ("to a stream, bounded", lambda o: image.save(io.BytesIO(), o, bounds))]
            for what, save in saves:
                with self.subTest(save=what):
                    with self.assertRaises(RuntimeError):
                        save(disposed)
                    self.assertEqual(stored(), before)
            image.save(io.BytesIO(), psd.imageoptions.PngOptions())
            self.assertGreater(stored()[0], before[0])


@unittest.skipUnless(os.path.exists(DOCUMENTS[3]), "no corpus")
class DisposedFlagTest(unittest.TestCase):
    """`disposed` answers as the members do: the layers of a disposed
    document, whose members refuse them, read True; an image of no document
    and another document read False."""

    def test_the_layers_of_a_disposed_document_read_disposed(self):
        import vemora.psd as psd
        fileformats = psd.fileformats.psd
        other = fileformats.PsdImage(DOCUMENTS[0])
        loose = fileformats.layers.Layer(psd.Rectangle(0, 0, 2, 2), bytes(4), bytes(4), bytes(4), "loose")
        with fileformats.PsdImage(DOCUMENTS[3]) as image:
            added = fileformats.layers.Layer(psd.Rectangle(0, 0, 2, 2), bytes(4), bytes(4), bytes(4), "added")
            image.add_layer(added)
            text = fileformats.layers.TextLayer._cast_as(
                next(l for l in image.layers if fileformats.layers.TextLayer._is_assignable(l))).value
            held = list(image.layers) + [text]
            names = [l.name for l in held]
            self.assertEqual([l.disposed for l in held], [False] * len(held))
        self.assertTrue(image.disposed)
        for name, layer in zip(names, held):
            with self.subTest(name):
                self.assertTrue(layer.disposed)
                with self.assertRaisesRegex(RuntimeError, "ObjectDisposedException"):
                    layer.name
        self.assertFalse(loose.disposed)
        self.assertEqual(loose.name, "loose")
        self.assertFalse(other.disposed)
        self.assertFalse(other.layers[0].disposed)
        other.__exit__(None, None, None)


if __name__ == "__main__":
    unittest.main()
