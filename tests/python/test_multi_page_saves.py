"""Multi-page saves: vector pages drawn as MultiPageOptions'
page_rasterization_options say (an Illustrator page made here), and GIF
pages stored whole or as the box of what they show (full_frame)."""

import os
import struct
import unittest

import support
import vemora.psd as psd
from test_ai_pdf_documents import H, W, load, make_pdf

imageoptions = psd.imageoptions


def rasterization(**settings):
    options = imageoptions.CmxRasterizationOptions()
    for key, value in settings.items():
        setattr(options, key, value)
    return options


class PageRasterizationTest(unittest.TestCase):

    def setUp(self):
        self.dir = support.temp_folder(self)
        self.path = os.path.join(self.dir, "page.ai")
        with open(self.path, "wb") as f:
            f.write(make_pdf())

    def saved_size(self, options):
        out = os.path.join(self.dir, "page.png")
        with load(self.path) as image:
            image.save(out, options)
        with psd.Image.load(out) as saved:
            return saved.width, saved.height

    def test_each_page_is_drawn_with_its_own_settings(self):
        red = psd.Color.from_argb(255, 255, 0, 0)
        # (page settings, the save's own settings, expected size)
        cases = [
            (None, None, (W, H)),
            ([rasterization(page_width=40)], None, (40, 32)),
            ([rasterization(page_size=psd.SizeF(160, 128))], rasterization(page_width=40), (160, 128)),
            # A null entry, or none at all, takes the save's settings.
            ([None], rasterization(page_width=40), (40, 32)),
            (None, rasterization(page_width=20, background_color=red), (20, 16)),
        ]
        for pages, own, size in cases:
            with self.subTest(pages=pages, own=own):
                multi = imageoptions.MultiPageOptions(0)
                if pages is not None:
                    multi.page_rasterization_options = pages
                png = imageoptions.PngOptions()
                png.multi_page_options = multi
                if own is not None:
                    png.vector_rasterization_options = own
                self.assertEqual(self.saved_size(png), size)

    def test_settings_are_kept_by_reference(self):
        multi = imageoptions.MultiPageOptions()
        self.assertIsNone(multi.page_rasterization_options)
        settings = rasterization(page_width=40)
        multi.page_rasterization_options = [settings, None]
        got = multi.page_rasterization_options
        self.assertEqual(len(got), 2)
        self.assertEqual(got[0].page_width, 40.0)
        self.assertIsNone(got[1])
        # A change after assigning reaches the next save.
        settings.page_width = 20
        png = imageoptions.PngOptions()
        png.multi_page_options = multi
        self.assertEqual(self.saved_size(png), (20, 16))
        multi.page_rasterization_options = None
        self.assertIsNone(multi.page_rasterization_options)


def gif_frames(data):
    """The screen size and the (left, top, width, height) of every image
    of a GIF file."""
    assert data[:6] in (b"GIF87a", b"GIF89a")
    width, height, flags = struct.unpack("<HHB", data[6:11])
    at = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    frames = []

    def skip_blocks(at):
        while data[at]:
            at += data[at] + 1
        return at + 1

    while data[at] != 0x3B:
        if data[at] == 0x21:
            at = skip_blocks(at + 2)
        elif data[at] == 0x2C:
            left, top, w, h, f = struct.unpack("<HHHHB", data[at + 1:at + 10])
            frames.append((left, top, w, h))
            at += 10 + (3 << ((f & 7) + 1) if f & 0x80 else 0)
            at = skip_blocks(at + 1)
        else:
            raise AssertionError("unexpected GIF block %r" % data[at])
    return (width, height), frames


class FullFrameTest(unittest.TestCase):

    def test_pages_stored_whole_or_as_what_they_show(self):
        # A clear 20 x 10 page with an opaque box of 4 x 3 at (5, 2).
        image = psd.Image.create(imageoptions.PngOptions(), 20, 10)
        raster = psd.RasterImage._cast_to(image).value
        opaque = 0xFF336699 - (1 << 32)  # as an int32
        pixels = [opaque if 5 <= x < 9 and 2 <= y < 5 else 0 for y in range(10) for x in range(20)]
        raster.save_argb_32_pixels(psd.Rectangle(0, 0, 20, 10), pixels)
        out = os.path.join(support.temp_folder(self), "page.gif")
        self.assertIs(imageoptions.GifOptions().full_frame, True)
        for full, frame in [(True, (0, 0, 20, 10)), (False, (5, 2, 4, 3))]:
            with self.subTest(full_frame=full):
                options = imageoptions.GifOptions()
                options.full_frame = full
                self.assertIs(options.full_frame, full)
                self.assertIs(psd.imageoptions.GifOptions._cast_to(options.clone()).value.full_frame, full)
                options.multi_page_options = imageoptions.MultiPageOptions(0)
                image.save(out, options)
                with open(out, "rb") as f:
                    screen, frames = gif_frames(f.read())
                self.assertEqual((screen, frames), ((20, 10), [frame]))
                with psd.Image.load(out) as back:
                    self.assertEqual((back.width, back.height), (20, 10))
                    got = list(psd.RasterImage._cast_to(back).value.load_argb_32_pixels(psd.Rectangle(6, 3, 1, 1)))
                    self.assertEqual(got[0] & 0xFFFFFF, 0x336699)
        image.__exit__(None, None, None)


if __name__ == "__main__":
    unittest.main()
