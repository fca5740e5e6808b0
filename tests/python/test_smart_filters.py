"""The smart-filter types from Python: the package and its rendering module,
the classes and enumerations they publish, what can and cannot be made, and
the members that stay raising until smart-object layers are read."""

import unittest

import vemora.psd as psd
from test_layers import plane_layer, rgba_of_argb

layers = psd.fileformats.psd.layers
sf = layers.smartfilters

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

    def test_unbuilt_members_raise(self):
        # The filters are not modelled by the engine yet: making one and
        # reading the filter type report so instead of handing out made-up
        # filters.
        makers = (sf.AddNoiseSmartFilter, sf.SharpenSmartFilter,
                  lambda: sf.SharpenSmartFilter(None), lambda: sf.SharpenSmartFilter(source_descriptor=None),
                  lambda: sf.DisplaceSmartFilter(None, False),
                  lambda: sf.DisplaceSmartFilter(is_displacement_map_embedded=True, displace_map_path="m.psd"))
        for i, make in enumerate(makers):
            with self.subTest(maker=i):
                with self.assertRaisesRegex(RuntimeError, "NotImplementedException"):
                    make()
        for name in ("AddNoiseSmartFilter", "DisplaceSmartFilter", "GaussianBlurSmartFilter", "SharpenSmartFilter"):
            with self.subTest(filter_type=name):
                with self.assertRaisesRegex(RuntimeError, "NotImplementedException"):
                    getattr(sf, name).FILTER_TYPE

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


if __name__ == "__main__":
    unittest.main()
