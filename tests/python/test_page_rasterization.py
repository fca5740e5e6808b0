"""Multi-page saves of vector pages drawn as MultiPageOptions'
page_rasterization_options say (an Illustrator page made here)."""

import os
import shutil
import tempfile
import unittest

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
        self.dir = tempfile.mkdtemp()
        self.path = os.path.join(self.dir, "page.ai")
        with open(self.path, "wb") as f:
            f.write(make_pdf())

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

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


if __name__ == "__main__":
    unittest.main()
