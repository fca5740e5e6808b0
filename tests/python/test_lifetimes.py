"""Members that read a record through a copy of it: what they answer comes
from the copy while it lives (under the sanitizers a read of a copy that
is gone fails the run)."""

import os
import unittest

import support

import vemora.psd as psd

PsdImage = psd.fileformats.psd.PsdImage
lr = psd.fileformats.psd.layers.layerresources
so = psd.fileformats.psd.layers.smartobjects
UnitTypes = lr.typetoolinfostructures.UnitTypes if hasattr(lr, "typetoolinfostructures") else None
SMART = os.path.join(support.CORPUS, "psdtools", "layers", "smartobject-layer.psd")


@unittest.skipUnless(os.path.exists(SMART), "no corpus")
class SmartObjectDescriptorTest(unittest.TestCase):

    def test_resolution_unit_is_read_from_the_descriptor(self):
        with PsdImage(SMART) as image:
            layer = so.SmartObjectLayer._cast_as(image.layers[0]).value
            resources = [r for r in layer.resources if isinstance(r, lr.SmartObjectResource)]
            if not resources:  # the declared type: ask each for its class
                resources = [lr.SoLdResource._cast_as(r).value for r in layer.resources
                             if str(r.get_type()).endswith(".SoLdResource")]
            self.assertTrue(resources)
            for r in resources:
                unit = r.resolution_unit
                self.assertEqual(int(unit), int.from_bytes(b"#Rsl", "big"))
                self.assertEqual(r.resolution, 72.0)
                # An edit writes the unit; it reads back from the new copy.
                r.resolution_unit = type(unit)(int.from_bytes(b"#Rsl", "big"))
                self.assertEqual(int(r.resolution_unit), int.from_bytes(b"#Rsl", "big"))


if __name__ == "__main__":
    unittest.main()
