"""Types that share a simple name in different namespaces: each is its own
Python type in its own module, with its own members, values and
converters, and a value of the one is refused where the other is asked
for."""

import unittest

import vemora.psd as psd

LayerUnknown = psd.fileformats.psd.layers.layerresources.UnknownResource
ImageUnknown = psd.fileformats.psd.resources.UnknownResource
UnitOfResolution = psd.ResolutionUnit  # of a stored resolution
UnitShown = psd.fileformats.psd.resources.resolutionenums.ResolutionUnit  # a resolution is shown in


class SameSimpleNamesTest(unittest.TestCase):

    def test_each_is_its_own_type_in_its_own_module(self):
        for a, b in [(LayerUnknown, ImageUnknown), (UnitOfResolution, UnitShown)]:
            with self.subTest(name=a.__name__):
                self.assertEqual(a.__name__, b.__name__)
                self.assertIsNot(a, b)
                self.assertNotEqual(a.__module__, b.__module__)
                self.assertFalse(issubclass(a, b) or issubclass(b, a))

    def test_members_and_values_are_each_types_own(self):
        # The layer resource has a constructor of signature and key; the
        # image resource has none of its own.
        layer = LayerUnknown(0x3842494D, 0x61626364)  # '8BIM', 'abcd'
        self.assertEqual((layer.signature, layer.key), (0x3842494D, 0x61626364))
        self.assertIsInstance(layer, psd.fileformats.psd.layers.LayerResource)
        self.assertTrue(issubclass(ImageUnknown, psd.fileformats.psd.ResourceBlock))
        self.assertEqual((hasattr(LayerUnknown, "psd_version"), hasattr(ImageUnknown, "psd_version")), (True, False))
        self.assertEqual((hasattr(LayerUnknown, "minimal_version"), hasattr(ImageUnknown, "minimal_version")),
                         (False, True))
        # The enumerations hold other members under other values.
        self.assertEqual((UnitOfResolution.INCH, UnitOfResolution.CM), (1, 2))
        self.assertEqual((UnitShown.PX_PER_INCH, UnitShown.PX_PER_CM), (1, 2))
        self.assertFalse(hasattr(UnitShown, "INCH"))

    def test_a_value_of_the_one_is_refused_for_the_other(self):
        options = psd.imageoptions.JpegOptions()
        options.resolution_unit = UnitOfResolution.CM
        self.assertEqual(options.resolution_unit, UnitOfResolution.CM)
        with self.assertRaisesRegex(TypeError, "ResolutionUnit"):
            options.resolution_unit = UnitShown.PX_PER_CM
        self.assertEqual(options.resolution_unit, UnitOfResolution.CM)


if __name__ == "__main__":
    unittest.main()
