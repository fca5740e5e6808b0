"""The smart-filter types from Python: the package and its rendering module,
the classes and enumerations they publish, what can and cannot be made, the
filters' pixels, and the filter lists of the corpus' smart-object layers
read, edited, saved and drawn again."""

import os
import struct
import tempfile
import unittest
import zlib

import outside
import support
import vemora.psd as psd
from test_layers import plane_layer, rgba_of_argb
from test_smart_objects import layer_pixels, mean_error

layers = psd.fileformats.psd.layers
sf = layers.smartfilters
so = layers.smartobjects
PsdImage = psd.fileformats.psd.PsdImage

CLASSES = ("AddNoiseSmartFilter", "DisplaceSmartFilter", "GaussianBlurSmartFilter", "SharpenSmartFilter",
           "SmartFilter", "SmartFilters", "UnknownSmartFilter")
FILTERS = ("AddNoiseSmartFilter", "DisplaceSmartFilter", "GaussianBlurSmartFilter", "SharpenSmartFilter",
           "UnknownSmartFilter")


class TestModules(unittest.TestCase):
    def test_package_and_rendering_module(self):
        self.assertEqual(sf.__name__, "vemora.psd.fileformats.psd.layers.smartfilters")
        self.assertEqual(sf.__package__, "vemora.psd.fileformats.psd.layers.smartfilters")
        self.assertEqual(sf.__path__, [])
        rendering = sf.rendering
        self.assertEqual(rendering.__name__, "vemora.psd.fileformats.psd.layers.smartfilters.rendering")
        self.assertEqual(rendering.__package__, "vemora.psd.fileformats.psd.layers.smartfilters")
        self.assertFalse(hasattr(rendering, "__path__"))
        self.assertTrue(isinstance(rendering.ISmartFilterRenderer, type))

    def test_classes_and_bases(self):
        for name in CLASSES:
            with self.subTest(cls=name):
                cls = getattr(sf, name)
                self.assertEqual(cls.__name__, name)
                self.assertIsNone(cls.__dict__["_vemora_clr_host"])
                self.assertIsNone(cls.__dict__["_vemora_clr_castable_obj"])
                self.assertNotIn("_additional_interfaces", cls.__dict__)
                self.assertNotIn("_implicit_interfaces", cls.__dict__)
        for name in FILTERS:
            with self.subTest(subclass=name):
                self.assertTrue(issubclass(getattr(sf, name), sf.SmartFilter))
        self.assertFalse(issubclass(sf.SmartFilters, sf.SmartFilter))

    def test_enumerations(self):
        table = {
            sf.NoiseDistribution: {"UNIFORM": 0, "GAUSSIAN": 1},
            sf.DisplacementMethod: {"TILE": 0, "STRETCH": 1},
            sf.UndefinedAreas: {"REPEAT_EDGE_PIXELS": 0, "WRAP_AROUND": 1},
        }
        for enum, members in table.items():
            with self.subTest(enum=enum.__name__):
                self.assertEqual({m.name: int(m) for m in enum}, members)
        self.assertIs(sf.NoiseDistribution(1), sf.NoiseDistribution.GAUSSIAN)


class TestConstruction(unittest.TestCase):
    def test_no_constructors(self):
        for cls in (sf.SmartFilter, sf.SmartFilters, sf.UnknownSmartFilter, sf.rendering.ISmartFilterRenderer):
            with self.subTest(cls=cls.__name__):
                with self.assertRaisesRegex(TypeError, "type has no available constructor"):
                    cls()

    def test_constructor_arguments_are_checked(self):
        for make in (lambda: sf.AddNoiseSmartFilter(1), lambda: sf.GaussianBlurSmartFilter(radius=2),
                     lambda: sf.DisplaceSmartFilter("map.psd"), lambda: sf.DisplaceSmartFilter(3, False),
                     lambda: sf.DisplaceSmartFilter(None, 1)):
            with self.assertRaises(TypeError):
                make()
        with self.assertRaises(TypeError) as cm:
            sf.SharpenSmartFilter(5)
        messages = cm.exception.args[0]
        self.assertEqual(len(messages), 2)
        self.assertIn("can't build DescriptorStructure value from 'int'", messages[1])

    def test_filters_made_from_python(self):
        # Each kind starts as the filter dialog does and names its kind by
        # the four characters of its id ('GsnB' as the corpus stores it).
        kinds = ((sf.GaussianBlurSmartFilter, "Gaussian Blur...", 1198747202),
                 (sf.AddNoiseSmartFilter, "Add Noise...", 0x41644E73),
                 (sf.SharpenSmartFilter, "Sharpen", 0x53687270))
        for cls, name, kind in kinds:
            with self.subTest(cls=cls.__name__):
                self.assertEqual(cls.FILTER_TYPE, kind)
                f = cls()
                self.assertEqual((f.name, f.filter_id), (name, kind))
                self.assertEqual(sf.SmartFilter.name.__get__(f), name)
                self.assertTrue(f.is_enabled)
                self.assertEqual(f.opacity, 100.0)
                self.assertEqual(f.blend_mode, psd.fileformats.core.blending.BlendMode.NORMAL)
        self.assertEqual(sf.DisplaceSmartFilter.FILTER_TYPE, 0x4473706C)
        noise = sf.AddNoiseSmartFilter()
        self.assertEqual((noise.distribution, noise.amount_noise, noise.is_monochromatic),
                         (sf.NoiseDistribution.UNIFORM, 12.5, False))
        d = sf.DisplaceSmartFilter("no-such-map.psd", False)
        self.assertEqual((d.displacement_map_path, d.is_displacement_map_embedded, d.displace_map_data),
                         ("no-such-map.psd", False, None))
        self.assertEqual((d.horizontal_scale, d.vertical_scale), (10.0, 10.0))
        self.assertEqual((d.displacement_method, d.undefined_areas),
                         (sf.DisplacementMethod.STRETCH, sf.UndefinedAreas.REPEAT_EDGE_PIXELS))
        # A sharpen filter made again from another's descriptor.
        again = sf.SharpenSmartFilter(source_descriptor=sf.SharpenSmartFilter().source_descriptor)
        self.assertEqual(again.filter_id, sf.SharpenSmartFilter.FILTER_TYPE)
        failures = ((lambda: sf.SharpenSmartFilter(None), "ArgumentNullException"),
                    (lambda: sf.SharpenSmartFilter(sf.GaussianBlurSmartFilter().source_descriptor),
                     "ArgumentException"),
                    (lambda: sf.DisplaceSmartFilter(None, False), "ArgumentNullException"),
                    (lambda: sf.DisplaceSmartFilter("no-such-map.psd", True), "FileNotFoundException"))
        for i, (make, error) in enumerate(failures):
            with self.subTest(failure=i):
                with self.assertRaisesRegex(RuntimeError, error):
                    make()

    def test_settings_are_checked_and_kept(self):
        noise = sf.AddNoiseSmartFilter()
        noise.distribution = sf.NoiseDistribution.GAUSSIAN
        noise.amount_noise = 40
        noise.is_monochromatic = True
        noise.opacity = 25
        noise.is_enabled = False
        self.assertEqual((noise.distribution, noise.amount_noise, noise.is_monochromatic, noise.opacity,
                          noise.is_enabled), (sf.NoiseDistribution.GAUSSIAN, 40.0, True, 25.0, False))
        multiply = psd.fileformats.core.blending.BlendMode.MULTIPLY
        noise.blend_mode = multiply
        self.assertEqual(noise.blend_mode, multiply)
        # A clone is a filter of its own.
        copy = noise.clone()
        self.assertIs(type(copy), sf.SmartFilter)
        noise.amount_noise = 41
        self.assertEqual(sf.AddNoiseSmartFilter._cast_to(copy).value.amount_noise, 40.0)
        for name, bad in (("amount_noise", 0), ("amount_noise", 401), ("opacity", -1), ("opacity", 101)):
            with self.subTest(name=name, value=bad):
                with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                    setattr(noise, name, bad)
        d = sf.DisplaceSmartFilter("m.png", False)
        d.horizontal_scale, d.vertical_scale = -20, 999
        d.displacement_method = sf.DisplacementMethod.TILE
        d.undefined_areas = sf.UndefinedAreas.WRAP_AROUND
        self.assertEqual((d.horizontal_scale, d.vertical_scale, d.displacement_method, d.undefined_areas),
                         (-20.0, 999.0, sf.DisplacementMethod.TILE, sf.UndefinedAreas.WRAP_AROUND))
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
            d.vertical_scale = 1000

    def test_renderer_reinterpret_always_raises(self):
        renderer = sf.rendering.ISmartFilterRenderer
        for arg in (None, 1, "x"):
            with self.subTest(arg=arg):
                with self.assertRaisesRegex(TypeError, "cannot convert from"):
                    renderer._reinterpret_obj(arg)


class TestGaussianBlur(unittest.TestCase):
    def dot(self, size=21):
        # A black square with one white pixel at its centre.
        rect = psd.Rectangle(0, 0, size, size)
        layer = plane_layer(rect, (0, 0, 0))
        c = size // 2
        red = bytearray(size * size)
        red[c * size + c] = 255
        layer.save_argb_32_pixels(rect, [(0xFF000000 | (v << 16)) - (1 << 32) for v in red])
        return layer, rect

    def red(self, layer, rect):
        return rgba_of_argb(layer.load_argb_32_pixels(rect))[0::4]

    def test_blurs_a_dot_into_its_gaussian(self):
        blur = sf.GaussianBlurSmartFilter()
        self.assertIsInstance(blur, sf.SmartFilter)
        blur.radius = 2.0
        self.assertEqual(blur.radius, 2.0)
        layer, rect = self.dot()
        blur.apply(layer)
        red = self.red(layer, rect)
        at = lambda dx, dy: red[(10 + dy) * 21 + 10 + dx]
        # A Gaussian of standard deviation 2: 255 * g(0)^2 = 10.1 at the
        # centre, 255 * g(0) * g(2) = 6.2 two pixels along an axis, and
        # 255 * g(2)^2 = 3.7 two pixels along each axis.
        for (dx, dy), want in (((0, 0), 10), ((2, 0), 6), ((0, -2), 6), ((2, 2), 4), ((-2, 2), 4)):
            with self.subTest(dx=dx, dy=dy):
                self.assertLessEqual(abs(at(dx, dy) - want), 1)
        self.assertEqual(at(10, 0), 0)
        self.assertLessEqual(abs(sum(red) - 255), 40)

    def test_bad_arguments(self):
        blur = sf.GaussianBlurSmartFilter()
        for bad in (0.0, -1.0, 1000.5):
            with self.subTest(radius=bad):
                with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                    blur.radius = bad
        # Applying to nothing is refused instead of passing silently.
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            blur.apply(None)
        with self.assertRaisesRegex(TypeError, "can't build RasterImage value from 'int'"):
            blur.apply(3)
        layer, rect = self.dot()
        blur.apply(raster_image=layer)
        with self.assertRaises(TypeError):
            blur.apply(layer, layer)


def png_of_rgb(width, height, pixels):
    """A PNG file of 8-bit RGB pixels (a list of (r, g, b) rows first)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(v for p in pixels[y * width:(y + 1) * width] for v in p) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class TestFilterPixels(unittest.TestCase):
    """Each kind applied to a layer made here."""

    def ramp(self, width=40, height=3):
        rect = psd.Rectangle(0, 0, width, height)
        layer = plane_layer(rect, (0, 0, 0))
        layer.save_argb_32_pixels(rect, [(0xFF000000 | ((x * 5) << 16) | (100 << 8)) - (1 << 32)
                                         for y in range(height) for x in range(width)])
        return layer, rect

    def test_noise_is_repeatable_and_bounded(self):
        noise = sf.AddNoiseSmartFilter()
        noise.amount_noise = 10
        a, rect = self.ramp()
        b, _ = self.ramp()
        noise.apply(a)
        noise.apply(b)
        pa = rgba_of_argb(a.load_argb_32_pixels(rect))
        self.assertEqual(pa, rgba_of_argb(b.load_argb_32_pixels(rect)))
        plain = rgba_of_argb(self.ramp()[0].load_argb_32_pixels(rect))
        moves = [p - q for i, (p, q) in enumerate(zip(pa, plain)) if i % 4 in (0, 1)]
        self.assertTrue(any(moves))
        self.assertLessEqual(max(abs(m) for m in moves), 13)  # 10 % is at most 12.8 levels
        self.assertEqual(pa[3::4], plain[3::4])

    def test_sharpen_steepens_the_ramp_ends_only(self):
        layer, rect = self.ramp()
        before = rgba_of_argb(layer.load_argb_32_pixels(rect))
        sf.SharpenSmartFilter().apply(layer)
        after = rgba_of_argb(layer.load_argb_32_pixels(rect))
        # Inside a linear ramp sharpening changes nothing.
        self.assertEqual(after[4 * 45:4 * 55], before[4 * 45:4 * 55])

    def test_displace_moves_pixels_by_an_embedded_map(self):
        # A two-pixel map, red full on the left and none on the right: at
        # 10 % the left half takes the pixel 13 to its right, the right half
        # the one 13 to its left.
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        path = os.path.join(tmp.name, "map.png")
        png = png_of_rgb(2, 1, [(255, 128, 128), (0, 128, 128)])
        with open(path, "wb") as f:
            f.write(png)
        d = sf.DisplaceSmartFilter(path, True)
        self.assertTrue(d.is_displacement_map_embedded)
        self.assertEqual(bytes(d.displace_map_data), png)
        os.remove(path)  # embedded: the file is no longer needed
        layer, rect = self.ramp()
        d.apply(layer)
        red = rgba_of_argb(layer.load_argb_32_pixels(rect))[0::4][:40]
        self.assertEqual(red[2], 15 * 5)
        self.assertEqual(red[30], 17 * 5)
        self.assertEqual(red[39], 26 * 5)
        # A linked map is read when the filter is drawn.
        linked = sf.DisplaceSmartFilter(path, False)
        with self.assertRaisesRegex(RuntimeError, "FileNotFoundException"):
            linked.apply(layer)


    def test_a_filter_drawn_over_a_mask(self):
        image = PsdImage(8, 8)
        image.add_layer(plane_layer(psd.Rectangle(2, 2, 4, 4), (200, 100, 50), "masked"))
        layer = image.layers[len(image.layers) - 1]
        noise = sf.AddNoiseSmartFilter()
        with self.assertRaisesRegex(RuntimeError, "InvalidOperationException"):
            noise.apply_to_mask(layer)
        mask = layers.LayerMaskDataShort()
        mask.top, mask.left, mask.bottom, mask.right = 2, 2, 6, 6
        mask.image_data = bytes([128] * 16)
        layer.add_layer_mask(mask)
        noise.amount_noise = 20
        noise.apply_to_mask(layer)
        levels = list(layer.layer_mask_data.image_data)
        self.assertEqual(len(levels), 16)
        self.assertNotEqual(levels, [128] * 16)
        self.assertLessEqual(max(abs(v - 128) for v in levels), 26)  # 20 % is at most 25.6 levels
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            noise.apply_to_mask(None)


BLUR = os.path.join(support.CORPUS, "agpsd", "smart-filter-blur", "src.psd")


@unittest.skipUnless(os.path.exists(BLUR), "no corpus")
class TestLayerFilters(unittest.TestCase):
    """The filter list of the corpus' blurred smart object: read as
    psd-tools reads it, edited, saved, read back and drawn again."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def smart_layer(self, image):
        for layer in image.layers:
            smart = so.SmartObjectLayer._cast_as(layer).value
            if smart is not None:
                return smart
        self.fail("no smart-object layer")

    def read(self, path):
        """(flags, filters) as this module reads them."""
        with PsdImage(path) as image:
            fx = self.smart_layer(image).smart_filters
            flags = [fx.is_enabled, fx.is_valid_at_position, fx.is_mask_enabled, fx.is_mask_linked,
                     fx.is_mask_extend_with_white]
            filters = []
            for f in fx.filters:
                self.assertIs(type(f), sf.SmartFilter)
                blur = sf.GaussianBlurSmartFilter._cast_as(f).value
                noise = sf.AddNoiseSmartFilter._cast_as(f).value
                filters.append({"name": f.name, "id": f.filter_id, "enab": f.is_enabled, "opacity": f.opacity,
                                "radius": blur.radius if blur is not None else None,
                                "amount": noise.amount_noise if noise is not None else None})
            return [{"flags": flags, "filters": filters}]

    def test_the_list_reads_as_psd_tools_reads_it(self):
        ours = self.read(BLUR)
        self.assertEqual(ours[0]["flags"], [True, True, True, False, True])
        self.assertEqual([(f["name"], f["radius"]) for f in ours[0]["filters"]],
                         [("Gaussian Blur...", 3.5), ("Curves...", None)])
        with PsdImage(BLUR) as image:
            f = self.smart_layer(image).smart_filters.filters[1]
            self.assertIsNotNone(sf.UnknownSmartFilter._cast_as(f).value)
            self.assertIsNone(sf.GaussianBlurSmartFilter._cast_as(f).value)
            self.assertEqual(sf.UnknownSmartFilter._cast_to(f).value.filter_id, 0x43727673)  # 'Crvs'
            self.assertEqual(f.blend_mode, psd.fileformats.core.blending.BlendMode.NORMAL)
        if outside.HAVE_PSD_TOOLS:
            self.assertEqual(ours, outside.oracle_json("smart_filters/psd_tools_filters", BLUR))

    def test_no_filter_is_a_renderer(self):
        # No class implements the renderer interface: a filter does not
        # cast to it, so its render has no object to be called on.
        renderer = sf.rendering.ISmartFilterRenderer
        with PsdImage(BLUR) as image:
            for f in self.smart_layer(image).smart_filters.filters:
                with self.subTest(filter=f.name):
                    self.assertFalse(renderer._is_assignable(f))
                    self.assertIsNone(renderer._cast_as(f).value)

    def test_drawing_again_gives_the_stored_pixels_and_edits_change_them(self):
        with PsdImage(BLUR) as image:
            layer = self.smart_layer(image)
            stored = layer_pixels(layer)
            fx = layer.smart_filters
            fx.update_resource_values()
            self.assertLessEqual(mean_error(stored, layer_pixels(layer)), 2)
            blur = sf.GaussianBlurSmartFilter._cast_to(fx.filters[0]).value
            blur.radius = 12
            self.assertEqual(sf.GaussianBlurSmartFilter._cast_to(layer.smart_filters.filters[0]).value.radius, 12)
            fx.update_resource_values()
            wider = layer_pixels(layer)
            self.assertGreater(wider[2], stored[2] + 10)  # the blur reaches further
            blur.radius = 3.5
            fx.update_resource_values()
            self.assertLessEqual(mean_error(stored, layer_pixels(layer)), 2)
            # Switched off, the blur no longer draws.
            blur.is_enabled = False
            fx.update_resource_values()
            self.assertGreater(mean_error(stored, layer_pixels(layer)), 2)

    def test_a_filter_blends_in_its_own_mode(self):
        # The blur multiplied over the unblurred ellipse darkens it, screened
        # brightens it; normal again draws as stored.
        modes = psd.fileformats.core.blending.BlendMode
        with PsdImage(BLUR) as image:
            layer = self.smart_layer(image)
            stored = layer_pixels(layer)
            fx = layer.smart_filters
            blur = fx.filters[0]
            green = {}
            for mode in (modes.MULTIPLY, modes.SCREEN, modes.NORMAL):
                blur.blend_mode = mode
                fx.update_resource_values()
                drawn = layer_pixels(layer)
                green[mode] = sum(p[1] for p in drawn[4])
            self.assertLessEqual(mean_error(stored, drawn), 2)
            self.assertLess(green[modes.MULTIPLY], green[modes.NORMAL] * 0.9)
            self.assertGreater(green[modes.SCREEN], green[modes.NORMAL])

    def test_edits_and_new_filters_are_saved(self):
        out = os.path.join(self.tmp.name, "edited.psd")
        with PsdImage(BLUR) as image:
            layer = self.smart_layer(image)
            fx = layer.smart_filters
            filters = list(fx.filters)
            sf.GaussianBlurSmartFilter._cast_to(filters[0]).value.radius = 2.25
            filters[1].opacity = 40
            filters[1].is_enabled = False
            noise = sf.AddNoiseSmartFilter()
            noise.amount_noise = 7.5
            fx.filters = [filters[0], filters[1], noise, sf.SharpenSmartFilter()]
            # A filter given to the list stands for its entry from then on.
            noise.amount_noise = 8
            fx.update_resource_values()
            drawn = layer_pixels(layer)
            image.save(out)
        ours = self.read(out)
        self.assertEqual([(f["name"], f["enab"], f["opacity"], f["radius"], f["amount"]) for f in ours[0]["filters"]],
                         [("Gaussian Blur...", True, 100.0, 2.25, None), ("Curves...", False, 40.0, None, None),
                          ("Add Noise...", True, 100.0, None, 8.0), ("Sharpen", True, 100.0, None, None)])
        # The seed is kept, so the layer draws the same after reopening.
        with PsdImage(out) as image:
            layer = self.smart_layer(image)
            layer.smart_filters.update_resource_values()
            self.assertEqual(layer_pixels(layer), drawn)
        if outside.HAVE_PSD_TOOLS:
            self.assertEqual(ours, outside.oracle_json("smart_filters/psd_tools_filters", out))

    def test_bad_lists_are_refused(self):
        with PsdImage(BLUR) as image:
            fx = self.smart_layer(image).smart_filters
            # The element's conversion error reaches Python through the
            # array reader, which reports it wrapped.
            with self.assertRaisesRegex((TypeError, RuntimeError), "can't build SmartFilter value from 'int'"):
                fx.filters = [1]
            with self.assertRaisesRegex(TypeError, "can't build Array value from 'int'"):
                fx.filters = 3
            for bad in (None, [sf.SharpenSmartFilter(), None]):
                with self.subTest(value=bad):
                    with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
                        fx.filters = bad
            self.assertEqual(len(fx.filters), 2)
            for name in ("is_enabled", "is_mask_linked"):
                with self.assertRaises(AttributeError):
                    setattr(fx, name, True)
            fx.filters = []
            self.assertEqual(len(fx.filters), 0)


if __name__ == "__main__":
    unittest.main()
