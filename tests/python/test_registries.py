"""The loader, exporter and creator registries and the plug-ins they hold:
the engine's codecs in their order, lookups by stream, options, type name
and format, registering and unregistering (which load and save follow), and
the refusal of anything but the engine's own plug-ins."""

import enum
import io
import json
import re
import struct
import subprocess
import unittest

import outside
import zlib

import vemora.psd as psd
from vemora.psd import (FileFormat, IImageCreator, IImageCreatorDescriptor, IImageExporter, IImageExporterDescriptor,
                        IImageLoader, IImageLoaderDescriptor, ImageCreatorsRegistry, ImageExportersRegistry,
                        ImageLoadersRegistry, StreamContainer, imageoptions)
from interop_access import generic as _generic

# Under CPython 3.5 FileFormat is an IntEnum, which cannot hold a
# combination of flags: the union of a registry's formats then fails to
# convert.
FLAGS = hasattr(enum, "IntFlag")


def registered_formats(registry):
    """The union of a registry's formats, as an int."""
    if FLAGS:
        formats = registry.registered_formats
        assert isinstance(formats, FileFormat)
        return int(formats)
    try:
        registry.registered_formats
    except ValueError:
        return sum({int(d.supported_format) for d in descriptors(registry)})
    raise AssertionError("a combination of flags converted to an IntEnum")


CODECS = ["Psd", "Png", "Jpeg", "Tiff", "Bmp", "Gif", "Jpeg2000"]
FORMATS = [FileFormat.PSD, FileFormat.PNG, FileFormat.JPEG, FileFormat.TIFF, FileFormat.BMP, FileFormat.GIF,
           FileFormat.JPEG2000]

# (registry, kind, attribute of its descriptors, descriptor interface,
#  plug-in interface, engine plug-ins as (name, format))
REGISTRIES = [
    (ImageLoadersRegistry, "Loader", "registered_descriptors", IImageLoaderDescriptor, IImageLoader,
     list(zip(CODECS, FORMATS)) + [("Ai", FileFormat.AI)]),
    (ImageExportersRegistry, "Exporter", "registered_exporter_descriptors", IImageExporterDescriptor, IImageExporter,
     list(zip(CODECS, FORMATS)) + [("Pdf", FileFormat.CUSTOM)]),
    (ImageCreatorsRegistry, "Creator", "registered_descriptors", IImageCreatorDescriptor, IImageCreator,
     list(zip(CODECS, FORMATS))),
]


def png_bytes(width, height, rgba):
    """A PNG of 8-bit RGBA pixels (rgba: width * height tuples)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"".join(bytes(p) for p in rgba[y * width:(y + 1) * width]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def pillow_pixels(data):
    """Size and RGBA pixels of an image file as Pillow (Debian's python3)
    reads it."""
    size, pixels = outside.oracle_json("registries/pixels_json", input=bytes(data))
    return tuple(size), [tuple(p) for p in pixels]


# A 3x2 image with partly transparent pixels.
PIXELS = [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0), (10, 20, 30, 255), (200, 100, 50, 64), (1, 2, 3, 4)]
PNG = png_bytes(3, 2, PIXELS)


# The first bytes of a file of each format, as the loaders recognise them.
HEADS = {
    FileFormat.PSD: b"8BPS\x00\x01" + b"\0" * 20,
    FileFormat.PNG: PNG,
    FileFormat.JPEG: b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + b"\0" * 16,
    FileFormat.TIFF: b"II*\x00\x08\x00\x00\x00" + b"\0" * 16,
    FileFormat.BMP: b"BM" + b"\0" * 12 + b"\x28\x00\x00\x00" + b"\0" * 16,
    FileFormat.GIF: b"GIF89a" + b"\0" * 20,
    FileFormat.JPEG2000: b"\x00\x00\x00\x0cjP  \r\n\x87\n" + b"\0" * 16,
}


def descriptors(registry):
    attribute = "registered_exporter_descriptors" if registry is ImageExportersRegistry else "registered_descriptors"
    return list(getattr(registry, attribute))


class RegistryTestCase(unittest.TestCase):
    """Puts every registry back as it was when the test began: the
    registries are the process's, shared by every test."""

    def setUp(self):
        for registry, kind, *_ in REGISTRIES:
            self.addCleanup(self.restore, registry, kind, descriptors(registry))

    @staticmethod
    def restore(registry, kind, saved):
        for d in descriptors(registry):
            getattr(registry, "unregister_" + kind.lower())(d)
        for d in saved:
            registry.register(d)
        assert descriptors(registry) == saved


class EnginePlugInsTest(RegistryTestCase):

    def test_every_codec_in_its_registries_in_order(self):
        for registry, kind, attribute, interface, _, expected in REGISTRIES:
            with self.subTest(registry=registry.__name__):
                array = getattr(registry, attribute)
                self.assertEqual(type(array).__name__, "_ArrayWrapper_" + {"Loader": "5D783EE3", "Exporter":
                                                                          "2F54E981", "Creator": "D055BA40"}[kind])
                self.assertIs(type(array), getattr(_generic, type(array).__name__))
                items = list(array)
                self.assertTrue(all(type(d) is interface for d in items))
                self.assertEqual([(str(d), d.supported_format) for d in items],
                                 [("Vemora.PSD.Image%ss.%sImage%sDescriptor" % (kind, name, kind), f)
                                  for name, f in expected])
                self.assertTrue(all(type(d.supported_format) is FileFormat for d in items))
                # BMP 2, GIF 4, JPEG 8, PNG 16, TIFF 32, PSD 64, JPEG 2000 512; PDF writes as CUSTOM.
                expected = {"Exporter": 639, "Loader": 638 + int(FileFormat.AI)}.get(kind, 638)
            self.assertEqual(registered_formats(registry), expected)

    def test_each_read_gives_new_wrappers_of_the_same_descriptors(self):
        first, second = descriptors(ImageLoadersRegistry), descriptors(ImageLoadersRegistry)
        self.assertIsNot(first[1], second[1])
        self.assertEqual(first, second)
        self.assertEqual(hash(first[1]), hash(second[1]))
        self.assertNotEqual(first[0], first[1])

    def test_lookups_by_type_name_and_format(self):
        L = ImageLoadersRegistry
        for name in ("GifImageLoaderDescriptor", "Vemora.PSD.ImageLoaders.GifImageLoaderDescriptor"):
            self.assertEqual(L.get_first_supported_descriptor_by_type_name(descriptor_type_name=name).supported_format,
                             FileFormat.GIF, name)
        for name in (None, "", "ImageLoaderDescriptor", "gifimageloaderdescriptor", "PngImageExporterDescriptor"):
            self.assertIsNone(L.get_first_supported_descriptor_by_type_name(name), name)
        found = L.get_first_supported_descriptor_by_file_format(file_format=FileFormat.PSD)
        self.assertIs(type(found), IImageLoaderDescriptor)
        self.assertEqual(str(found), "Vemora.PSD.ImageLoaders.PsdImageLoaderDescriptor")
        combined = [FileFormat.PNG | FileFormat.PSD] if FLAGS else []
        for missing in [FileFormat.DJVU, FileFormat.UNDEFINED, FileFormat.CUSTOM] + combined:
            self.assertIsNone(L.get_first_supported_descriptor_by_file_format(missing), missing)
        with self.assertRaisesRegex(TypeError, r"^can't build FileFormat value from 'int'$"):
            L.get_first_supported_descriptor_by_file_format(64)
        with self.assertRaisesRegex(TypeError, r"^can't build String from 'bytes'$"):
            L.get_first_supported_descriptor_by_type_name(b"PngImageLoaderDescriptor")

    def test_the_first_bytes_choose_the_loader(self):
        L = ImageLoadersRegistry
        for fmt, head in HEADS.items():
            with self.subTest(format=fmt):
                stream = io.BytesIO(head)
                stream.seek(0)
                self.assertEqual(L.get_first_supported_descriptor(stream, None).supported_format, fmt)
                self.assertEqual(stream.tell(), 0)
                loader = L.create_first_supported_loader(stream=stream, load_options=psd.LoadOptions())
                self.assertIs(type(loader), IImageLoader)
                self.assertEqual(str(loader), "Vemora.PSD.ImageLoaders.%sImageLoader" % CODECS[FORMATS.index(fmt)])
                # The descriptors answer the same, each for its own format.
                container = StreamContainer(io.BytesIO(head))
                answers = [d.can_load(container, None) for d in descriptors(L)]
                # Illustrator documents are read but not written.
                self.assertEqual(answers, [f == fmt for f in FORMATS + [FileFormat.AI]])
                self.assertTrue(all(type(a) is bool for a in answers))
        for unknown in (b"", b"not an image at all", b"BM" + b"\0" * 30, b"II*"):
            self.assertIsNone(L.get_first_supported_descriptor(io.BytesIO(unknown), None), unknown)
            self.assertIsNone(L.create_first_supported_loader(io.BytesIO(unknown), None), unknown)
        with self.assertRaisesRegex(TypeError, r"^can't build Stream from 'bytes'$"):
            L.create_first_supported_loader(HEADS[FileFormat.PNG], None)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            L.get_first_supported_descriptor(None, None)

    def test_the_options_choose_the_exporter_and_creator(self):
        for options, fmt in ((imageoptions.PngOptions(), FileFormat.PNG), (imageoptions.JpegOptions(), FileFormat.JPEG)):
            with self.subTest(options=type(options).__name__):
                creator = ImageCreatorsRegistry.get_first_supported_descriptor(image_options=options)
                self.assertEqual(creator.supported_format, fmt)
                answers = [d.can_create(options) for d in descriptors(ImageCreatorsRegistry)]
                self.assertEqual(answers, [f == fmt for f in FORMATS])
                made = ImageCreatorsRegistry.create_first_supported_creator(options)
                self.assertIs(type(made), IImageCreator)
                self.assertEqual(str(made), "Vemora.PSD.ImageCreators.%sImageCreator" % CODECS[FORMATS.index(fmt)])
                # Without an image there is nothing to export.
                self.assertIsNone(ImageExportersRegistry.get_first_supported_descriptor(None, options))
                self.assertFalse(descriptors(ImageExportersRegistry)[FORMATS.index(fmt)].can_export(None, options))
        self.assertIsNone(ImageCreatorsRegistry.get_first_supported_descriptor(None))
        self.assertIsNone(ImageCreatorsRegistry.create_first_supported_creator(None))
        self.assertFalse(descriptors(ImageCreatorsRegistry)[1].can_create(None))
        with self.assertRaisesRegex(TypeError, r"^can't build ImageOptionsBase value from 'vemora.psd.LoadOptions'$"):
            ImageCreatorsRegistry.get_first_supported_descriptor(psd.LoadOptions())

    def test_plug_ins_are_made_fresh_by_their_descriptors(self):
        for registry, kind, _, _, plug_in, expected in REGISTRIES:
            with self.subTest(registry=registry.__name__):
                for d, (name, _) in zip(descriptors(registry), expected):
                    made = d.create_instance()
                    self.assertIs(type(made), plug_in)
                    self.assertEqual(str(made), "Vemora.PSD.Image%ss.%sImage%s" % (kind, name, kind))
                    self.assertNotEqual(made, d.create_instance())


class PlugInArgumentsTest(unittest.TestCase):

    def test_what_the_plug_ins_refuse(self):
        png = imageoptions.PngOptions()
        loader = ImageLoadersRegistry.get_first_supported_descriptor_by_file_format(FileFormat.PNG).create_instance()
        exporter = ImageExportersRegistry.registered_exporter_descriptors[1].create_instance()
        creator = ImageCreatorsRegistry.create_first_supported_creator(png)
        cases = [
            (lambda: loader.load(None, None), "System.ArgumentNullException"),
            # A loader reads only its own format.
            (lambda: loader.load(StreamContainer(io.BytesIO(HEADS[FileFormat.GIF])), None),
             "Vemora.PSD.CoreExceptions.ImageFormats.PngImageException"),
            (lambda: exporter.export(None, io.BytesIO(), png), "System.ArgumentNullException"),
            (lambda: exporter.export(image=None, stream=io.BytesIO(), options_base=png,
                                     bounds_rectangle=psd.Rectangle(0, 0, 1, 1)), "System.ArgumentNullException"),
            (lambda: creator.create(None, png, 4, 3), "System.ArgumentNullException"),
            (lambda: creator.create(StreamContainer(io.BytesIO()), None, 4, 3), "System.ArgumentNullException"),
            (lambda: creator.create(StreamContainer(io.BytesIO()), png, 0, 3), "System.ArgumentOutOfRangeException"),
            # A creator makes images of its own format only.
            (lambda: creator.create(StreamContainer(io.BytesIO()), imageoptions.JpegOptions(), 4, 3),
             "System.ArgumentException"),
        ]
        for call, exception in cases:
            with self.subTest(exception=exception):
                with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(%s\): " % re.escape(exception)):
                    call()

    def test_export_tries_both_overloads(self):
        exporter = ImageExportersRegistry.registered_exporter_descriptors[1].create_instance()
        with self.assertRaises(TypeError) as cm:
            exporter.export(None, io.BytesIO())
        errors = cm.exception.args[0]
        self.assertEqual(len(errors), 2)
        self.assertTrue(all(isinstance(e, str) for e in errors))
        with self.assertRaisesRegex(TypeError, "can't build Stream from 'bytes'"):
            exporter.export(None, b"", imageoptions.PngOptions())


class ThroughThePlugInsTest(RegistryTestCase):
    """The plug-ins do what Image.load, save and create do, with the same
    codecs: the registries are the one table that load and save consult."""

    def loaded(self):
        loader = ImageLoadersRegistry.create_first_supported_loader(io.BytesIO(PNG), None)
        return loader.load(StreamContainer(io.BytesIO(PNG)), psd.LoadOptions())

    def test_a_loader_loads_what_image_load_loads(self):
        image = self.loaded()
        expected = psd.Image.load(io.BytesIO(PNG))
        self.assertIsInstance(image, psd.Image)
        for name in ("width", "height", "bits_per_pixel"):
            self.assertEqual(getattr(image, name), getattr(expected, name), name)
        self.assertEqual((image.width, image.height, image.bits_per_pixel), (3, 2, 32))
        self.assertIsNotNone(psd.RasterImage._cast_as(image).value)

    def test_an_exporter_writes_the_image(self):
        image = self.loaded()
        for options, fmt in ((imageoptions.PngOptions(), FileFormat.PNG), (imageoptions.JpegOptions(), FileFormat.JPEG)):
            with self.subTest(format=fmt):
                descriptor = ImageExportersRegistry.get_first_supported_descriptor(image=image, options=options)
                self.assertEqual(descriptor.supported_format, fmt)
                answers = [d.can_export(image, options) for d in descriptors(ImageExportersRegistry)]
                self.assertEqual(answers, [f == fmt for f in FORMATS] + [False])
        exporter = ImageExportersRegistry.create_first_supported_exporter(image, imageoptions.PngOptions())
        self.assertEqual(str(exporter), "Vemora.PSD.ImageExporters.PngImageExporter")
        out = io.BytesIO()
        self.assertIsNone(exporter.export(image, out, imageoptions.PngOptions()))
        self.assertEqual(pillow_pixels(out.getvalue()), ((3, 2), PIXELS))
        part = io.BytesIO()
        exporter.export(image=image, stream=part, options_base=imageoptions.PngOptions(),
                        bounds_rectangle=psd.Rectangle(1, 0, 2, 2))
        self.assertEqual(pillow_pixels(part.getvalue()), ((2, 2), [PIXELS[1], PIXELS[2], PIXELS[4], PIXELS[5]]))
        # Byte for byte what Image.save writes.
        for bounds in ((), (psd.Rectangle(1, 0, 2, 2),)):
            saved = io.BytesIO()
            image.save(saved, imageoptions.PngOptions(), *bounds)
            exported = io.BytesIO()
            exporter.export(image, exported, imageoptions.PngOptions(), *bounds)
            self.assertEqual(exported.getvalue(), saved.getvalue(), bounds)
        # A failed export leaves the stream as it was.
        kept = io.BytesIO(b"kept")
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
            exporter.export(image, kept, imageoptions.PngOptions(), psd.Rectangle(2, 0, 5, 1))
        with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
            exporter.export(image, kept, imageoptions.JpegOptions())
        self.assertEqual(kept.getvalue(), b"kept")

    def test_a_creator_makes_an_image_bound_to_its_container(self):
        creator = ImageCreatorsRegistry.create_first_supported_creator(imageoptions.PngOptions())
        target = io.BytesIO()
        image = creator.create(StreamContainer(target), imageoptions.PngOptions(), 4, 3)
        self.assertIsInstance(image, psd.Image)
        self.assertEqual((image.width, image.height), (4, 3))
        image.save()
        self.assertEqual(pillow_pixels(target.getvalue()), ((4, 3), [(0, 0, 0, 0)] * 12))
        # The image Image.create makes, saved, is the same file.
        created = psd.Image.create(imageoptions.PngOptions(), 4, 3)
        saved = io.BytesIO()
        created.save(saved, imageoptions.PngOptions())
        self.assertEqual(saved.getvalue(), target.getvalue())

    def test_load_and_save_use_only_registered_codecs(self):
        png_loader = ImageLoadersRegistry.get_first_supported_descriptor_by_file_format(FileFormat.PNG)
        ImageLoadersRegistry.unregister_loader(png_loader)
        with self.assertRaisesRegex(RuntimeError, r"ImageLoadException\): Cannot open an image of the format Png"):
            psd.Image.load(io.BytesIO(PNG))
        self.assertFalse(psd.Image.can_load(io.BytesIO(PNG)))
        ImageLoadersRegistry.register(png_loader)
        self.assertTrue(psd.Image.can_load(io.BytesIO(PNG)))
        self.assertEqual(psd.Image.load(io.BytesIO(PNG)).width, 3)
        image = psd.Image.load(io.BytesIO(PNG))
        png_exporter = ImageExportersRegistry.get_first_supported_descriptor(image, imageoptions.PngOptions())
        ImageExportersRegistry.unregister_exporter(png_exporter)
        out = io.BytesIO()
        with self.assertRaisesRegex(RuntimeError, r"ImageSaveException\): Cannot save an image as Png"):
            image.save(out, imageoptions.PngOptions())
        self.assertEqual(out.getvalue(), b"")
        image.save(out, imageoptions.JpegOptions())
        self.assertEqual(out.getvalue()[:3], b"\xff\xd8\xff")
        ImageExportersRegistry.register_exporter(png_exporter)
        image.save(io.BytesIO(), imageoptions.PngOptions())
        png_creator = ImageCreatorsRegistry.get_first_supported_descriptor(imageoptions.PngOptions())
        ImageCreatorsRegistry.unregister_creator(png_creator)
        with self.assertRaisesRegex(RuntimeError, r"ImageCreateException\): Cannot create an image of the format Png"):
            psd.Image.create(imageoptions.PngOptions(), 2, 2)
        ImageCreatorsRegistry.register(png_creator)
        self.assertEqual(psd.Image.create(imageoptions.PngOptions(), 2, 2).width, 2)


class RegisteringTest(RegistryTestCase):

    def test_unregister_and_register_round_trip(self):
        for registry, kind, *_ in REGISTRIES:
            with self.subTest(registry=registry.__name__):
                unregister = getattr(registry, "unregister_" + kind.lower())
                register_first = getattr(registry, "register_" + kind.lower())
                before = descriptors(registry)
                before_formats = registered_formats(registry)
                png = before[1]
                self.assertEqual(png.supported_format, FileFormat.PNG)
                unregister(**{kind.lower() + "_descriptor": png})
                self.assertNotIn(png, descriptors(registry))
                self.assertEqual(registered_formats(registry), before_formats - 16)
                unregister(png)  # not registered: nothing happens
                self.assertEqual(len(descriptors(registry)), len(before) - 1)
                # register appends; register_<kind> puts it first; neither repeats it.
                registry.register(**{"image_%s_descriptor" % kind.lower(): png})
                self.assertEqual(descriptors(registry), before[:1] + before[2:] + [png])
                registry.register(png)
                self.assertEqual(descriptors(registry)[-1], png)
                register_first(png)
                self.assertEqual(descriptors(registry), [png] + before[:1] + before[2:])
                self.assertEqual(registered_formats(registry), before_formats)
                with self.assertRaises(TypeError):
                    registry.register(**{kind.lower() + "_descriptor": png})
                with self.assertRaises(TypeError):
                    register_first(**{"image_%s_descriptor" % kind.lower(): png})

    def test_unregistered_loaders_stop_recognising_their_format(self):
        L = ImageLoadersRegistry
        stream = io.BytesIO(HEADS[FileFormat.PNG])
        png = L.get_first_supported_descriptor(stream, None)
        L.unregister_loader(png)
        self.assertIsNone(L.get_first_supported_descriptor(stream, None))
        self.assertIsNone(L.get_first_supported_descriptor_by_type_name("PngImageLoaderDescriptor"))
        self.assertIsNone(L.get_first_supported_descriptor_by_file_format(FileFormat.PNG))
        L.register_loader(png)
        self.assertEqual(L.get_first_supported_descriptor(stream, None), png)

    def test_only_the_engines_plug_ins_register(self):
        class Fake(object):
            supported_format = FileFormat.PNG

            def can_load(self, stream_container, load_options):
                return True

            def create_instance(self):
                return None

        before = descriptors(ImageLoadersRegistry)
        exporter = descriptors(ImageExportersRegistry)[0]
        cases = [(Fake(), "Fake"), (exporter, "vemora.psd.IImageExporterDescriptor"), ("PngImageLoaderDescriptor", "str"),
                 (ImageLoadersRegistry.create_first_supported_loader(io.BytesIO(HEADS[FileFormat.PNG]), None),
                  "vemora.psd.IImageLoader")]
        for value, type_name in cases:
            for method in (ImageLoadersRegistry.register, ImageLoadersRegistry.register_loader,
                           ImageLoadersRegistry.unregister_loader):
                with self.subTest(value=type_name, method=method.__name__):
                    with self.assertRaisesRegex(TypeError,
                                                r"^can't build IImageLoaderDescriptor value from '%s'$" % type_name):
                        method(value)
        for method in (ImageLoadersRegistry.register, ImageLoadersRegistry.register_loader,
                       ImageLoadersRegistry.unregister_loader):
            with self.assertRaisesRegex(RuntimeError, r"Proxy error\(System.ArgumentNullException\)"):
                method(None)
        self.assertEqual(descriptors(ImageLoadersRegistry), before)


class TypesTest(unittest.TestCase):

    def test_no_constructors_and_interface_builtins(self):
        for t in (ImageLoadersRegistry, ImageExportersRegistry, ImageCreatorsRegistry, IImageLoader, IImageExporter,
                  IImageCreator, psd.IImageDescriptor, IImageLoaderDescriptor, IImageExporterDescriptor,
                  IImageCreatorDescriptor):
            with self.subTest(type=t.__name__):
                with self.assertRaisesRegex(TypeError, "type has no available constructor"):
                    t()
                with self.assertRaisesRegex(TypeError, r"^cannot convert from  'int' to 'vemora.psd.%s'$" % t.__name__):
                    t._reinterpret_obj(1)
        d = descriptors(ImageLoadersRegistry)[0]
        self.assertEqual((d._cast_from(d).code, d._cast_from(d).value), (0, None))
        for registry in (ImageLoadersRegistry, ImageExportersRegistry, ImageCreatorsRegistry):
            self.assertIs(registry._is_assignable(d), False)
            self.assertEqual((registry._cast_to(d).code, registry._cast_to(d).value), (0, None))
        self.assertTrue(psd.IImageDescriptor._is_assignable(d))
        self.assertTrue(IImageLoaderDescriptor._is_assignable(d))
        self.assertFalse(IImageExporterDescriptor._is_assignable(d))
        self.assertEqual(IImageLoaderDescriptor._additional_interfaces, {psd.IImageDescriptor})


if __name__ == "__main__":
    unittest.main()
