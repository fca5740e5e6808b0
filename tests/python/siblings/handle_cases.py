"""Handle holders against the test stand-in of the wrapper library. Each
class runs in a process of its own (test_handles.py starts them), because a
loaded library stays loaded and a bound member stays bound."""

import ctypes
import unittest

import vemora.mirvane
import vemora.sketra

from capsule_access import CLR_TO_PY, PY_TO_CLR, TRANSFER, element, load_fake_clrbridge

s, m = vemora.sketra, vemora.mirvane
HOLDERS = [
    (s._C_APIT_Region, s.Region), (s._C_APIT_Pen, s.Pen), (s.drawing2d._C_APIT_Matrix, s.drawing2d.Matrix),
    (s._C_APIT_Image, s.Image), (s.imaging._C_APIT_ImageAttributes, s.imaging.ImageAttributes),
    (s._C_APIT_Font, s.Font), (s.imaging._C_APIT_ColorMatrix, s.imaging.ColorMatrix),
    (s.imaging._C_APIT_ColorMap, s.imaging.ColorMap), (s.drawing2d._C_APIT_ColorBlend, s.drawing2d.ColorBlend),
    (s.drawing2d._C_APIT_GraphicsPath, s.drawing2d.GraphicsPath), (s._C_APIT_StringFormat, s.StringFormat),
    (s._C_APIT_Brush, s.Brush), (s._C_APIT_Bitmap, s.Bitmap),
    (m._C_APIT_Type, m.Type), (m._C_APIT_Object, m.Object), (m._C_APIT_Enum, m.Enum),
]


def wrap(capsule, handle):
    return element(capsule, 1, CLR_TO_PY)(handle)


class WithBridge(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fake = load_fake_clrbridge()

    def released(self):
        return self.fake.fake_clrbridge_released_count(), self.fake.fake_clrbridge_last_released()

    def test_every_holder_releases_its_handle_once(self):
        for number, (capsule, holder_type) in enumerate(HOLDERS):
            with self.subTest(type=holder_type.__name__):
                handle = 0x1000 + 16 * number
                count, _ = self.released()
                holder = wrap(capsule, handle)
                self.assertIs(type(holder), holder_type)
                self.assertEqual(self.released()[0], count)
                del holder
                self.assertEqual(self.released(), (count + 1, handle))

    def test_null_handle_gives_none_and_releases_nothing(self):
        count = self.released()[0]
        self.assertIsNone(wrap(m._C_APIT_Object, None))
        self.assertEqual(self.released()[0], count)

    def test_text_comes_from_the_object_service(self):
        holder = wrap(m._C_APIT_Type, 0x1234)
        self.assertEqual(str(holder), "fake object 0x1234")
        self.assertEqual(repr(holder), "<vemora.mirvane.Type: fake object 0x1234>")
        self.fake.fake_clrbridge_gives_text(0)
        try:
            with self.assertRaisesRegex(RuntimeError, "gave no text for a vemora.mirvane.Type object"):
                str(holder)
            self.assertRegex(repr(holder), r"^<vemora\.mirvane\.Type object at 0x[0-9a-f]+>$")
        finally:
            self.fake.fake_clrbridge_gives_text(1)

    def test_transfer_converters_lend_the_handle(self):
        type_holder, enum_holder = wrap(m._C_APIT_Type, 0x2000), wrap(m._C_APIT_Enum, 0x3000)
        object_holder = wrap(m._C_APIT_Object, 0x4000)
        for capsule, holder, accepted in [(m._C_APIT_Type, type_holder, True),
                                          (m._C_APIT_Type, object_holder, False),
                                          (m._C_APIT_Type, enum_holder, False),
                                          (m._C_APIT_Object, object_holder, True),
                                          (m._C_APIT_Object, type_holder, True),
                                          (m._C_APIT_Object, enum_holder, True)]:
            with self.subTest(capsule=capsule, holder=type(holder).__name__):
                handle = ctypes.c_void_p()
                self.assertEqual(bool(element(capsule, 2, TRANSFER)(holder, ctypes.byref(handle))), accepted)
                self.assertEqual(handle.value, holder_handle(holder) if accepted else None)
        count = self.released()[0]
        del type_holder, enum_holder, object_holder, holder
        self.assertEqual(self.released()[0], count + 3)

    def test_color_map_element_0_lends_only_color_maps(self):
        color_map = wrap(s.imaging._C_APIT_ColorMap, 0x5000)
        to_handle = element(s.imaging._C_APIT_ColorMap, 0, PY_TO_CLR)
        handle = ctypes.c_void_p()
        self.assertEqual(to_handle(color_map, ctypes.addressof(handle)), 1)
        self.assertEqual(handle.value, 0x5000)
        with self.assertRaisesRegex(TypeError, "can't build ColorMap value from 'vemora.sketra.drawing2d.Matrix'"):
            to_handle(wrap(s.drawing2d._C_APIT_Matrix, 0x6000), ctypes.addressof(handle))


def holder_handle(holder):
    # The handle follows the object header.
    return ctypes.c_void_p.from_address(id(holder) + object.__basicsize__).value


class WithoutBridge(unittest.TestCase):
    def test_creation_raises_rather_than_leak(self):
        for capsule, holder_type in HOLDERS:
            with self.subTest(type=holder_type.__name__):
                with self.assertRaisesRegex(RuntimeError, "libvemora.clrbridge.so is not loaded"):
                    wrap(capsule, 0x1234)
        self.assertIsNone(wrap(m._C_APIT_Type, None))


class MissingReleaseMember(unittest.TestCase):
    def test_binding_failure_names_the_member_and_is_retried(self):
        fake = load_fake_clrbridge()
        fake.fake_clrbridge_refuse(b"FreeInstance")
        message = (r"^While initializing the host for the 'Vemora\.Drelon\.Interop\.ExchangeHost "
                   r"\(Assembly=Pontexa\.Vemora\.PSD\)' type, an error occurred - Method 'FreeInstance' not found "
                   r"\(error=26\)$")
        with self.assertRaisesRegex(RuntimeError, message):
            wrap(s._C_APIT_Pen, 0x1234)
        fake.fake_clrbridge_refuse(b"")
        holder = wrap(s._C_APIT_Pen, 0x1234)
        del holder
        self.assertEqual(fake.fake_clrbridge_released_count(), 1)


if __name__ == "__main__":
    unittest.main()
