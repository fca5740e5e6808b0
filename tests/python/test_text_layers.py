"""Text layers: the text, its portions, character styles and paragraphs of
every text layer of the corpus against what psd-tools reads of the same
engine data (outside check); edits of portions and styles written back,
saved, read again by us and by psd-tools; new text layers made from
scratch; bad indices and arguments refused."""

import glob
import io
import json
import os
import struct
import tempfile
import unittest

import vemora.psd as psd
import outside
import support

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
text_module = layers.text
enums = psd.fileformats.psd
Color = psd.Color
Point = psd.Point
Rectangle = psd.Rectangle

CORPUS = support.CORPUS

STYLE_KEYS = ["FontSize", "FauxBold", "FauxItalic", "Underline", "Strikethrough", "Tracking", "Kerning",
              "Leading", "AutoLeading", "BaselineShift", "FontCaps", "FontBaseline", "HorizontalScale",
              "VerticalScale", "Ligatures", "DLigatures", "NoBreak", "HindiNumbers", "Font", "FillColor",
              "Language"]
PARAGRAPH_KEYS = ["Justification", "FirstLineIndent", "StartIndent", "EndIndent", "SpaceBefore", "SpaceAfter",
                  "AutoHyphenate", "HyphenatedWordSize", "PreHyphen", "PostHyphen", "ConsecutiveHyphens",
                  "Zone", "AutoLeading", "LeadingType", "Hanging", "Burasagari", "KinsokuOrder",
                  "EveryLineComposer", "WordSpacing"]


def psd_tools_text(path):
    return outside.oracle_json("text_layers/psd_tools_text", path, json.dumps(STYLE_KEYS), json.dumps(PARAGRAPH_KEYS))


def text_files():
    """The corpus files with text layers (agpsd's text cases and others)."""
    files = sorted(glob.glob(os.path.join(CORPUS, "agpsd", "text-*", "src.ps[db]")))
    files += sorted(glob.glob(os.path.join(CORPUS, "psdtools", "**", "*text*.ps[db]"), recursive=True))
    files += sorted(glob.glob(os.path.join(CORPUS, "psdtools", "**", "*type*.ps[db]"), recursive=True))
    return files


def text_layers(image):
    out = []
    for layer in image.layers:
        cast = layers.TextLayer._cast_as(layer).value
        if cast is not None:
            out.append(cast)
    return out


def argb(color):
    return [color.a, color.r, color.g, color.b]


def our_styles(portion):
    """One portion's style and paragraph, keyed as the engine data names
    them, in the forms psd-tools gives."""
    s, p = portion.style, portion.paragraph
    style = {"FontSize": s.font_size, "FauxBold": s.faux_bold, "FauxItalic": s.faux_italic,
             "Underline": s.underline, "Strikethrough": s.strikethrough, "Tracking": s.tracking,
             "Kerning": s.kerning, "Leading": s.leading, "AutoLeading": s.auto_leading,
             "BaselineShift": s.baseline_shift, "FontCaps": int(s.font_caps), "FontBaseline": int(s.font_baseline),
             "HorizontalScale": s.horizontal_scale, "VerticalScale": s.vertical_scale,
             "Ligatures": s.standard_ligatures, "DLigatures": s.discretionary_ligatures, "NoBreak": s.no_break,
             "HindiNumbers": s.hindi_numbers, "Font": s.font_index, "FillColor": argb(s.fill_color),
             "Language": s.language_index}
    try:
        justification = int(p.justification)
    except ValueError:
        justification = None
    paragraph = {"FirstLineIndent": p.first_line_indent, "StartIndent": p.start_indent,
                 "EndIndent": p.end_indent, "SpaceBefore": p.space_before, "SpaceAfter": p.space_after,
                 "AutoHyphenate": p.auto_hyphenate, "HyphenatedWordSize": p.hyphenated_word_size,
                 "PreHyphen": p.pre_hyphen, "PostHyphen": p.post_hyphen,
                 "ConsecutiveHyphens": p.consecutive_hyphens, "Zone": p.zone, "AutoLeading": p.auto_leading,
                 "LeadingType": int(p.leading_type), "Hanging": p.hanging, "Burasagari": p.burasagari,
                 "KinsokuOrder": p.kinsoku_order, "EveryLineComposer": p.every_line_composer,
                 "WordSpacing": list(p.word_spacing)}
    if justification is not None:
        paragraph["Justification"] = justification
    return style, paragraph


def expected_style(row):
    """psd-tools' row in our forms: the fill colour as 0-255 ARGB."""
    row = dict(row)
    if "FillColor" in row:
        row["FillColor"] = [round(v * 255) for v in row["FillColor"]["Values"]]
    return row


def saved(image):
    f = tempfile.NamedTemporaryFile(suffix=".psd", delete=False)
    f.close()
    image.save(f.name)
    return f.name


@unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
class CorpusTextAgainstPsdTools(unittest.TestCase):
    """Every text layer of the corpus reads as psd-tools reads it."""

    def test_text_styles_and_paragraphs(self):
        files = text_files()
        self.assertGreaterEqual(len(files), 5)
        checked = 0
        for path in files:
            expected = psd_tools_text(path)
            with PsdImage(path) as image:
                ours = text_layers(image)
                self.assertEqual(len(ours), len(expected), path)
                for layer, want in zip(ours, expected):
                    with self.subTest(file=os.path.relpath(path, CORPUS), layer=want["name"]):
                        self.assertEqual(layer.text, want["text"])
                        data = layer.text_data
                        self.assertEqual(data.text, want["engine_text"])
                        self.assertEqual(list(layer.transform_matrix), want["transform"])
                        self.assertEqual([f.post_script_name for f in layer.get_fonts()], want["fonts"])
                        at = 0
                        for portion in data.items:
                            style, paragraph = our_styles(portion)
                            for _ in portion.text:
                                want_style = expected_style(want["styles"][at])
                                for k, v in want_style.items():
                                    if k == "FillColor":
                                        for a, b in zip(style[k], v):
                                            self.assertLessEqual(abs(a - b), 1, (at, k))
                                    else:
                                        self.assertAlmostEqual(style[k], v, places=5, msg=(at, k)) \
                                            if isinstance(v, float) else self.assertEqual(style[k], v, (at, k))
                                for k, v in want["paragraphs"][at].items():
                                    if k in paragraph:
                                        self.assertEqual(paragraph[k], v, (at, k))
                                at += 1
                        self.assertEqual(at, len(want["engine_text"]))
                        checked += 1
        self.assertGreaterEqual(checked, 5)

    def test_agpsd_data(self):
        """The text of agpsd's cases is the text its own reader gives."""
        for path in sorted(glob.glob(os.path.join(CORPUS, "agpsd", "text-*", "src.psd"))):
            with open(os.path.join(os.path.dirname(path), "data.json")) as f:
                data = json.load(f)
            wanted = []

            def walk(node):
                for child in node.get("children", []):
                    if "text" in child:
                        wanted.append(child["text"]["text"])
                    walk(child)
            walk(data)
            with PsdImage(path) as image:
                got = [l.text_data.text.replace("\r", "\n") for l in text_layers(image)]
            with self.subTest(case=os.path.basename(os.path.dirname(path))):
                self.assertEqual(sorted(got), sorted(wanted))


def simple2():
    return os.path.join(CORPUS, "agpsd", "text-simple2", "src.psd")


@unittest.skipUnless(os.path.exists(simple2()), "no corpus")
class TextEdits(unittest.TestCase):
    """Edits through the text model, written back and read again."""

    def test_known_portions(self):
        with PsdImage(simple2()) as image:
            (layer,) = text_layers(image)
            data = layer.text_data
            self.assertEqual([p.text for p in data.items], ["H", "e", "llo\r", "Wo", "rl", "d"])
            first = data.items[0]
            self.assertEqual(first.style.font_size, 60.0)
            self.assertEqual(first.style.font_name, "MyriadPro-Regular")
            self.assertEqual(first.paragraph.justification, enums.JustificationMode.CENTER)
            self.assertEqual(data.items[3].paragraph.justification, enums.JustificationMode.LEFT)
            self.assertEqual(data.text_orientation, enums.TextOrientation.HORIZONTAL)
            self.assertTrue(first.style.is_equal(data.items[2].style))
            self.assertFalse(first.style.is_equal(data.items[1].style))
            self.assertTrue(first.paragraph.is_equal(data.items[1].paragraph))
            self.assertFalse(first.paragraph.is_equal(data.items[4].paragraph))
            color = layer.text_color
            self.assertEqual((color.r, color.g, color.b), (216, 112, 223))

    def test_style_and_text_edits_round_trip(self):
        with PsdImage(simple2()) as image:
            (layer,) = text_layers(image)
            data = layer.text_data
            items = data.items
            items[0].text = "J"
            items[0].style.font_size = 24
            items[0].style.faux_bold = True
            items[0].style.tracking = 50
            items[0].style.fill_color = Color.from_argb(255, 10, 20, 30)
            items[0].style.font_name = "DejaVuSans"
            items[5].paragraph.justification = enums.JustificationMode.RIGHT
            items[5].paragraph.word_spacing = [0.5, 1.0, 2.0]
            data.remove_portion(1)
            extra = data.produce_portion()
            extra.text = "!"
            data.add_portion(extra)
            data.update_layer_data()
            self.assertEqual(layer.text, "Jllo\rWorld!")
            path = saved(image)
        try:
            with PsdImage(path) as image:
                (layer,) = text_layers(image)
                items = layer.text_data.items
                self.assertEqual(layer.text_data.text, "Jllo\rWorld!")
                first = items[0].style
                self.assertEqual((first.font_size, first.faux_bold, first.tracking), (24.0, True, 50))
                self.assertEqual(argb(first.fill_color), [255, 10, 20, 30])
                self.assertEqual(first.font_name, "DejaVuSans")
                last = items[-1]
                self.assertEqual(last.paragraph.justification, enums.JustificationMode.RIGHT)
                self.assertEqual(list(last.paragraph.word_spacing), [0.5, 1.0, 2.0])
            if outside.HAVE_PSD_TOOLS:
                (theirs,) = psd_tools_text(path)
                self.assertEqual(theirs["text"], "Jllo\rWorld!")
                self.assertEqual(theirs["styles"][0]["FontSize"], 24.0)
                self.assertEqual(theirs["styles"][0]["FauxBold"], True)
                self.assertEqual(theirs["fonts"][theirs["styles"][0]["Font"]], "DejaVuSans")
                self.assertEqual(theirs["paragraphs"][-1]["Justification"], 1)
                self.assertEqual(theirs["paragraphs"][0]["Justification"], 2)
        finally:
            os.unlink(path)

    def test_update_text(self):
        cases = [
            (("One",), None, None),
            (("Two", 30), 30.0, None),
            (("Three", Color.from_argb(255, 200, 0, 0)), None, [255, 200, 0, 0]),
            (("Four\nlines", 18.0, Color.from_argb(255, 0, 0, 255)), 18.0, [255, 0, 0, 255]),
        ]
        for args, size, color in cases:
            with self.subTest(args=args[0]), PsdImage(simple2()) as image:
                (layer,) = text_layers(image)
                layer.update_text(*args)
                want = args[0].replace("\n", "\r")
                self.assertEqual(layer.text, want)
                (portion,) = layer.text_data.items
                self.assertEqual(portion.text, want)
                self.assertEqual(portion.style.font_size, size if size is not None else 60.0)
                if color:
                    self.assertEqual(argb(layer.text_color), color)
                path = saved(image)
                try:
                    if outside.HAVE_PSD_TOOLS:
                        (theirs,) = psd_tools_text(path)
                        self.assertEqual(theirs["text"], want)
                finally:
                    os.unlink(path)
        # A size of no finite number (or past a float's range) is refused:
        # it would be saved as 0.
        for size in (0.0, -1.0, float("nan"), float("inf"), 1e300):
            with self.subTest(size=size), PsdImage(simple2()) as image:
                (layer,) = text_layers(image)
                with self.assertRaises(RuntimeError):
                    layer.update_text("Big", size)
                self.assertEqual(layer.text_data.items[0].style.font_size, 60.0)

    def test_update_text_refuses_sizes_that_are_no_font_size(self):
        """A size that is not a positive finite number (one too large for the
        library's single-precision size is infinite) is refused, and the
        layer keeps its text and size."""
        for size in (0.0, -5.0, float("nan"), float("inf"), 1e300):
            with self.subTest(size=size), PsdImage(simple2()) as image:
                (layer,) = text_layers(image)
                before = layer.text
                with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                    layer.update_text("x", size, Color.red)
                self.assertEqual(layer.text, before)
                self.assertEqual({p.style.font_size for p in layer.text_data.items}, {60.0})
                self.assertEqual(layer.font.size, 60.0)

    def test_a_name_taken_from_the_text_follows_it(self):
        """A layer named after its text is named after the new one, its
        breaks as spaces, through a save; a name of its own stays."""

        def through_text_data(layer, text):
            (first, *rest) = layer.text_data.items
            first.text = text
            for _ in rest:
                layer.text_data.remove_portion(1)
            layer.text_data.update_layer_data()

        cases = [
            (None, lambda l: l.update_text("Four\nlines"), "Four lines"),
            (None, lambda l: l.update_text("Short", 20), "Short"),
            (None, lambda l: through_text_data(l, "By\rportion"), "By portion"),
            ("Title", lambda l: l.update_text("Other words"), "Title"),
            ("Title", lambda l: through_text_data(l, "Other"), "Title"),
        ]
        for own, edit, want in cases:
            with self.subTest(own=own, want=want), PsdImage(simple2()) as image:
                (layer,) = text_layers(image)
                self.assertEqual(layer.name, "Hello World")
                if own is not None:
                    layer.name = own
                edit(layer)
                self.assertEqual((layer.name, layer.display_name), (want, want))
                path = saved(image)
                try:
                    with PsdImage(path) as again:
                        (layer,) = text_layers(again)
                        self.assertEqual(layer.name, want)
                finally:
                    os.unlink(path)

    def test_an_edit_that_cannot_be_drawn_keeps_the_name(self):
        """A text whose warp folds it to nothing is refused, and the layer
        keeps its text and the name taken from it."""
        with PsdImage(simple2()) as image:
            (layer,) = text_layers(image)
            b = layer.bounds
            point = psd.PointF(b.left + 5.0, b.top + 5.0)
            layer.warp_settings = layers.warp.WarpSettings([point] * 16, Rectangle(b.left, b.top, b.width, b.height),
                                                           layers.warp.WarpStyles.CUSTOM)
            with self.assertRaises(RuntimeError):
                layer.update_text("Other words")
            self.assertEqual((layer.name, layer.text), ("Hello World", "Hello\rWorld"))
            settings = layer.warp_settings
            settings.style = layers.warp.WarpStyles.NONE
            layer.warp_settings = settings
            layer.update_text("Other words")
            self.assertEqual(layer.name, "Other words")

    def test_update_text_moves_the_text(self):
        """The drawn text's top left corner goes to the point."""
        with PsdImage(simple2()) as image:
            (layer,) = text_layers(image)
            before = list(layer.transform_matrix)
            left, top = layer.left + 10, layer.top + 5
            layer.update_text("Moved", Point(left, top))
            after = list(layer.transform_matrix)
            self.assertEqual(after[:4], before[:4])
            self.assertLessEqual(abs(layer.left - left), 1)
            self.assertLessEqual(abs(layer.top - top), 1)

    def test_portion_list_edits(self):
        with PsdImage(simple2()) as image:
            (layer,) = text_layers(image)
            data = layer.text_data
            made = data.produce_portions(("A", "B"), data.items[0].style, data.items[3].paragraph)
            self.assertEqual([p.text for p in made], ["A", "B"])
            self.assertEqual(made[0].style.font_size, 60.0)
            data.insert_portion(made[0], 0)
            data.insert_portion(made[1], len(data.items))
            self.assertEqual(data.text, "AHello\rWorldB")
            with self.assertRaises(RuntimeError):
                data.insert_portion(made[0], 1)  # already in the text
            for bad in (-1, len(data.items) + 1):
                with self.assertRaises(RuntimeError):
                    data.insert_portion(data.produce_portion(), bad)
            for bad in (-1, len(data.items)):
                with self.assertRaises(RuntimeError):
                    data.remove_portion(bad)
            with self.assertRaises(RuntimeError):
                data.add_portion(None)
            with self.assertRaises(OverflowError):
                data.insert_portion(made[0], 2 ** 31)
            data.remove_portion(0)
            data.update_layer_data()
            self.assertEqual(layer.text, "Hello\rWorldB")

    def test_style_values_refused(self):
        with PsdImage(simple2()) as image:
            (layer,) = text_layers(image)
            style = layer.text_data.items[0].style
            for value in (0, -3.0):
                with self.assertRaises(RuntimeError):
                    style.font_size = value
            with self.assertRaises(RuntimeError):
                style.auto_kerning = enums.AutoKerning.OPTICAL
            with self.assertRaises(RuntimeError):
                layer.transform_matrix = [1, 0, 0]
            with self.assertRaises(TypeError):
                style.fill_color = None

    def test_numbers_are_saved_as_set_or_refused(self):
        """A style or paragraph number is saved as it was set, however large;
        one that is no finite number is refused, as the engine data cannot
        hold it."""
        settings = [("style", "leading"), ("style", "baseline_shift"), ("paragraph", "start_indent"),
                    ("paragraph", "space_before")]
        for part, name in settings:
            for value in (1e300, -1e60, 12.5, float("nan"), float("inf")):
                with self.subTest(setting=name, value=value):
                    image = PsdImage(40, 20)
                    layer = image.add_text_layer("Hi", Rectangle(1, 1, 30, 12))
                    owner = getattr(layer.text_data.items[0], part)
                    if value != value or value in (float("inf"), -float("inf")):
                        with self.assertRaises(RuntimeError):
                            setattr(owner, name, value)
                        continue
                    setattr(owner, name, value)
                    layer.text_data.update_layer_data()
                    stream = io.BytesIO()
                    image.save(stream)
                    stream.seek(0)
                    with PsdImage._cast_as(psd.Image.load(stream)).value as back:
                        (again,) = text_layers(back)
                        self.assertEqual(getattr(getattr(again.text_data.items[0], part), name), value)


class NewTextLayers(unittest.TestCase):
    """Text layers made from scratch."""

    def test_a_new_layer_is_named_after_its_text(self):
        with PsdImage(200, 80) as image:
            layer = image.add_text_layer("One\ntwo", Rectangle(10, 20, 150, 40))
            self.assertEqual(layer.name, "One two")
            layer.update_text("Three")
            self.assertEqual(layer.name, "Three")
            layer.name = "Mine"
            layer.update_text("Four")
            self.assertEqual(layer.name, "Mine")

    def test_add_text_layer(self):
        with PsdImage(200, 80) as image:
            layer = image.add_text_layer("Hello there", Rectangle(10, 20, 150, 40))
            self.assertIsInstance(layer, layers.TextLayer)
            self.assertEqual(layer.text, "Hello there")
            (portion,) = layer.text_data.items
            self.assertEqual(portion.text, "Hello there")
            self.assertEqual(portion.style.font_size, 12.0)
            self.assertEqual([f.post_script_name for f in layer.get_fonts()], ["ArialMT"])
            self.assertEqual(list(layer.transform_matrix)[4], 10.0)
            portion.style.faux_italic = True
            layer.text_data.update_layer_data()
            path = saved(image)
        try:
            with PsdImage(path) as image:
                (layer,) = text_layers(image)
                self.assertEqual(layer.text, "Hello there")
                self.assertTrue(layer.text_data.items[0].style.faux_italic)
            if outside.HAVE_PSD_TOOLS:
                (theirs,) = psd_tools_text(path)
                self.assertEqual(theirs["text"], "Hello there")
                self.assertEqual(theirs["fonts"], ["ArialMT"])
                self.assertEqual(theirs["styles"][0]["FontSize"], 12.0)
                self.assertEqual(theirs["styles"][0]["FauxItalic"], True)
        finally:
            os.unlink(path)

    def test_no_constructors(self):
        for t in (text_module.IText, text_module.ITextPortion, text_module.TextFontInfo,
                  text_module.ITextStyle, text_module.ITextParagraph):
            with self.subTest(type=t.__name__), self.assertRaises(TypeError):
                t()


def ink(layer):
    """The layer's pixels in document coordinates: {(x, y): (a, r, g, b)}
    of the pixels with any alpha."""
    out = {}
    b = layer.bounds
    if b.width <= 0 or b.height <= 0:
        return out
    pixels = list(layer.load_argb_32_pixels(b))
    for i, v in enumerate(pixels):
        v &= 0xFFFFFFFF
        a = v >> 24
        if a:
            out[(layer.left + i % b.width, layer.top + i // b.width)] = (a, (v >> 16) & 255, (v >> 8) & 255, v & 255)
    return out


def box_of(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def box_iou(a, b):
    ix = max(0, min(a[2], b[2]) - max(a[0], b[0]))
    iy = max(0, min(a[3], b[3]) - max(a[1], b[1]))
    inter = ix * iy
    area = lambda r: (r[2] - r[0]) * (r[3] - r[1])
    return inter / float(area(a) + area(b) - inter)


def coverage_iou(a, b):
    keys = set(a) | set(b)
    inter = sum(min(a.get(k, (0,))[0], b.get(k, (0,))[0]) for k in keys)
    union = sum(max(a.get(k, (0,))[0], b.get(k, (0,))[0]) for k in keys)
    return inter / float(union) if union else 1.0


class TextRendering(unittest.TestCase):
    """The text drawn again from its data lands where Photoshop's pixels
    of the layer are, in the text's colour. The fonts of these files are
    not all installed (Myriad has no free family with its metrics; Arial and
    Calibri are drawn with Liberation Sans and Carlito), so the ink's box is
    compared closely and the coverage overlap loosely."""

    CASES = ("text-simple2", "text-layer", "text-alternatives", "text-carriage-return")

    def test_rerendered_text_lands_on_photoshops_pixels(self):
        for case in self.CASES:
            path = os.path.join(CORPUS, "agpsd", case, "src.psd")
            if not os.path.exists(path):
                self.skipTest("no corpus")
            with self.subTest(case=case), PsdImage(path) as image:
                (layer,) = text_layers(image)
                before = ink(layer)
                color = layer.text_color
                layer.text_data.update_layer_data()
                after = ink(layer)
                self.assertTrue(after, "no ink")
                iou = box_iou(box_of(before), box_of(after))
                print("%s: ink box IoU %.2f, coverage IoU %.2f" % (case, iou, coverage_iou(before, after)))
                self.assertGreaterEqual(iou, 0.75)
                self.assertGreaterEqual(coverage_iou(before, after), 0.22)
                solid = [v for v in after.values() if v[0] >= 200]
                if case != "text-simple2":  # one colour per layer
                    self.assertTrue(solid)
                    for channel, want in ((1, color.r), (2, color.g), (3, color.b)):
                        self.assertLessEqual(abs(sum(v[channel] for v in solid) / len(solid) - want), 8)

    def test_edited_text_is_drawn(self):
        path = os.path.join(CORPUS, "agpsd", "text-layer", "src.psd")
        if not os.path.exists(path):
            self.skipTest("no corpus")
        with PsdImage(path) as image:
            (layer,) = text_layers(image)
            before = box_of(ink(layer))
            layer.update_text("Test text and more", 24)
            after = box_of(ink(layer))
            self.assertGreater(after[2] - after[0], 2 * (before[2] - before[0]))
            self.assertGreater(after[3] - after[1], before[3] - before[1])
            out = saved(image)
        try:
            with PsdImage(out) as image:
                (layer,) = text_layers(image)
                self.assertEqual(box_of(ink(layer)), after)
        finally:
            os.unlink(out)

    def test_outputs_draw_a_missing_font_with_the_replacement_font(self):
        path = os.path.join(CORPUS, "agpsd", "text-layer", "src.psd")
        if not os.path.exists(path):
            self.skipTest("no corpus")
        options = psd.imageoptions.PngOptions()
        self.assertIsNone(options.default_replacement_font)
        options.default_replacement_font = "DejaVu Serif"
        self.assertEqual(options.clone().default_replacement_font, "DejaVu Serif")
        folder = support.temp_folder(self)

        def output(font, replacement, kind):
            """The composite of a save of the text drawn in `font`."""
            with PsdImage(path) as image:
                (layer,) = text_layers(image)
                for item in layer.text_data.items:
                    item.style.font_name = font
                layer.text_data.update_layer_data()
                drawn = ink(layer)
                options = kind()
                options.default_replacement_font = replacement
                out = os.path.join(folder, "out")
                image.save(out, options)
                # The document keeps the text as it drew it.
                self.assertEqual(ink(layer), drawn)
            with psd.Image.load(out) as saved_image:
                raster = psd.RasterImage._cast_to(saved_image).value
                return list(raster.load_argb_32_pixels(raster.bounds))

        missing, serif, sans = "QuuxMissing-Regular", "DejaVuSerif", "DejaVuSans"
        for kind in (psd.imageoptions.PngOptions, psd.imageoptions.PsdOptions):
            with self.subTest(kind=kind.__name__):
                default = output(missing, None, kind)
                replaced = output(missing, "DejaVu Serif", kind)
                self.assertNotEqual(replaced, default)
                # As if the text were set in the replacement font.
                self.assertEqual(replaced, output(serif, None, kind))
                # A replacement that is not installed leaves the default font.
                self.assertEqual(output(missing, "Quux Not Installed", kind), default)
                # An installed font needs no replacement.
                self.assertEqual(output(sans, "DejaVu Serif", kind), output(sans, None, kind))

    def test_new_text_layer_is_drawn(self):
        with PsdImage(120, 40) as image:
            layer = image.add_text_layer("Hello", Rectangle(10, 5, 100, 30))
            drawn = ink(layer)
            self.assertTrue(drawn)
            left, top, right, bottom = box_of(drawn)
            self.assertGreaterEqual(left, 9)
            self.assertGreaterEqual(top, 4)
            self.assertLessEqual(bottom, 5 + 30)
            self.assertTrue(all(v[1:] == (0, 0, 0) for v in drawn.values() if v[0] == 255))


def mean_error(a, b):
    keys = set(a) | set(b)
    return sum(abs(a.get(k, (0,))[0] - b.get(k, (0,))[0]) for k in keys) / float(len(keys)) if keys else 0.0


class TextCoverage(unittest.TestCase):
    """Text layers whose fonts are installed or drawn by a family with the
    same metrics (Arial by Liberation Sans, Calibri by Carlito, Times New
    Roman by Liberation Serif) are drawn again from their data where
    Photoshop drew them: the box of the new ink within 2 pixels of the
    stored ink's on every side. The stand-ins share the advance widths but
    not the outlines, so the overlap of the alpha (intersection over union)
    is printed, not gated; the engine's layout test judges every line."""

    # file, layer index among the text layers.
    CASES = (
        ("psdtools/text.psd", 0),
        ("agpsd/text-carriage-return/src.psd", 0),
        ("agpsd/text-alternatives/src.psd", 0),
        ("agpsd/text-path/src.psd", 0),
        ("psdtools/layers-minimal/type-layer.psd", 0),
        ("psdtools/blend-and-clipping.psd", 0),
        ("psdtools/blend-and-clipping.psd", 1),
        ("psdtools/blend-and-clipping.psd", 2),
        ("psdtools/blend-and-clipping.psd", 3),
        ("psdtools/clip-adjustment.psd", 0),
        ("psdtools/pen-text.psd", 1),
        ("psdtools/effect-stroke-gradient.psd", 0),
        ("psdtools/effect-stroke-gradient.psd", 1),
        ("agpsd/alias/src.psd", 0),
        ("agpsd/alias/src.psd", 1),
    )

    def test_metric_compatible_layers_land_where_photoshop_drew_them(self):
        for path, index in self.CASES:
            full = os.path.join(CORPUS, path)
            if not os.path.exists(full):
                continue
            with self.subTest(file=path, layer=index), PsdImage(full) as image:
                layer = text_layers(image)[index]
                before = ink(layer)
                layer.text_data.update_layer_data()
                after = ink(layer)
                stored, drawn = box_of(before), box_of(after)
                print("%s #%d %r: ink box %s (Photoshop %s), coverage IoU %.3f, mean alpha error %.2f" %
                      (path, index, layer.text, drawn, stored, coverage_iou(before, after), mean_error(before, after)))
                for ours, theirs in zip(drawn, stored):
                    self.assertLessEqual(abs(ours - theirs), 2)


def new_layer(text, edit=None, size=40, width=400, height=160):
    """A new text layer of `text` at `size` points whose first portion's
    style `edit` changed, drawn again; answers the ink box, the ink and the
    image (closed by the caller). The text starts 60 pixels down, so that
    its larger size still stands inside the document."""
    image = PsdImage(width, height)
    layer = image.add_text_layer(text, Rectangle(10, 60, width - 20, height - 70))
    portion = layer.text_data.items[0]
    portion.style.font_size = size
    portion.style.font_name = "ArialMT"
    if edit:
        edit(portion.style, layer.text_data)
    layer.text_data.update_layer_data()
    drawn = ink(layer)
    return box_of(drawn), drawn, image


class TextStyleRendering(unittest.TestCase):
    """Character styles that change the drawn glyphs: capitals, small
    capitals, superscript and subscript, vertical text, and the contextual
    alternates and vertical Roman alignment switches kept in the data."""

    def draw(self, text, edit=None, **kw):
        box, drawn, image = new_layer(text, edit, **kw)
        image.__exit__(None, None, None)
        return box, drawn

    def test_caps(self):
        plain, _ = self.draw("xxxx")
        caps, _ = self.draw("xxxx", lambda s, t: setattr(s, "font_caps", enums.FontCaps.ALL_CAPS))
        small, _ = self.draw("xxxx", lambda s, t: setattr(s, "font_caps", enums.FontCaps.SMALL_CAPS))
        height = lambda b: b[3] - b[1]
        width = lambda b: b[2] - b[0]
        # Arial's x is about 0.52 em high, its X 0.72 em; small capitals are
        # 70% of the capitals.
        self.assertAlmostEqual(height(plain), 0.52 * 40, delta=2)
        self.assertAlmostEqual(height(caps), 0.72 * 40, delta=2)
        self.assertAlmostEqual(height(small), 0.7 * 0.72 * 40, delta=2)
        self.assertGreater(width(caps), width(small))
        # The capitals stand on the same baseline.
        self.assertEqual(caps[3], plain[3])
        self.assertEqual(small[3], plain[3])

    def test_superscript_and_subscript(self):
        plain, _ = self.draw("XX")
        sup, _ = self.draw("XX", lambda s, t: setattr(s, "font_baseline", enums.FontBaseline.SUPERSCRIPT))
        sub, _ = self.draw("XX", lambda s, t: setattr(s, "font_baseline", enums.FontBaseline.SUBSCRIPT))
        cap = 0.716 * 40
        for box in (sup, sub):
            self.assertAlmostEqual(box[3] - box[1], 0.583 * cap, delta=2)
        # A third of the size off the baseline, up and down.
        self.assertAlmostEqual(plain[3] - sup[3], 0.333 * 40, delta=1.5)
        self.assertAlmostEqual(sub[3] - plain[3], 0.333 * 40, delta=1.5)

    def test_vertical_text_runs_down_a_column(self):
        horizontal, _ = self.draw("HELLO", height=400)
        vertical = lambda t: setattr(t, "text_orientation", enums.TextOrientation.VERTICAL)
        # Photoshop's default: the letters stand upright one under another.
        upright, _ = self.draw("HELLO", lambda s, t: vertical(t), height=400)
        hw, hh = horizontal[2] - horizontal[0], horizontal[3] - horizontal[1]
        self.assertGreater(upright[3] - upright[1], 4 * hh)
        self.assertLess(upright[2] - upright[0], hw / 3)
        # With the standard vertical Roman alignment they turn with the
        # column: the line's length runs downwards and its height across.
        turned, _ = self.draw("HELLO", lambda s, t: (
            vertical(t), setattr(s, "is_standard_vertical_roman_alignment_enabled", True)), height=400)
        self.assertAlmostEqual(turned[3] - turned[1], hw, delta=2)
        self.assertAlmostEqual(turned[2] - turned[0], hh, delta=2)

    def test_switches_are_kept_in_the_data(self):
        with PsdImage(100, 40) as image:
            layer = image.add_text_layer("Text", Rectangle(0, 0, 90, 30))
            style = layer.text_data.items[0].style
            self.assertFalse(style.contextual_alternates)
            self.assertFalse(style.is_standard_vertical_roman_alignment_enabled)
            style.contextual_alternates = True
            style.is_standard_vertical_roman_alignment_enabled = True
            layer.text_data.update_layer_data()
            out = saved(image)
        try:
            with PsdImage(out) as image:
                style = text_layers(image)[0].text_data.items[0].style
                self.assertTrue(style.contextual_alternates)
                self.assertTrue(style.is_standard_vertical_roman_alignment_enabled)
        finally:
            os.unlink(out)
        with self.assertRaises(TypeError):
            style.contextual_alternates = 1

    def test_resize_scales_the_text(self):
        with PsdImage(300, 120) as image:
            layer = image.add_text_layer("Resize me", Rectangle(10, 10, 280, 100))
            left, top, w, h = layer.left, layer.top, layer.width, layer.height
            ink_w = box_of(ink(layer))[2] - box_of(ink(layer))[0]
            layer.resize(2 * w, 2 * h, psd.ResizeType.NEAREST_NEIGHBOUR_RESAMPLE)
            # The outlines drawn again at twice the size, about the layer's
            # corner.
            self.assertAlmostEqual(layer.width, 2 * w, delta=2)
            self.assertAlmostEqual(layer.height, 2 * h, delta=2)
            self.assertAlmostEqual(layer.left, left, delta=1)
            self.assertAlmostEqual(layer.top, top, delta=1)
            after = box_of(ink(layer))
            self.assertAlmostEqual(after[2] - after[0], 2 * ink_w, delta=3)
            with self.assertRaises(RuntimeError):
                layer.resize(0, 10, psd.ResizeType.NEAREST_NEIGHBOUR_RESAMPLE)


lr = layers.layerresources


def fourcc(key):
    return struct.unpack(">i", key)[0]


def type_tool_resource(layer):
    for r in layer.resources:
        if r.key == lr.TypeToolInfo6Resource.TYPE_TOOL_KEY:
            return lr.TypeToolInfo6Resource._cast_as(r).value
    return None


def text_engine_resource(image):
    for r in image.global_layer_resources:
        if r.key == lr.Txt2Resource.TYPE_TOOL_KEY:
            return lr.Txt2Resource._cast_as(r).value
    return None


def legacy_type_tool_record():
    """A legacy type tool record (no corpus file has one): two fonts (the
    second with two design axes), two styles, "Hi" in one line, red,
    anti-aliased, padded to a multiple of four bytes as layer blocks are."""
    def pascal(s):
        return struct.pack(">B", len(s)) + s
    out = struct.pack(">h6d", 1, 1.0, 0.0, 0.0, 1.0, 12.5, 40.0)
    out += struct.pack(">hH", 6, 2)
    out += struct.pack(">hi", 1, 1) + pascal(b"Helvetica") + pascal(b"Helvetica") + pascal(b"Regular")
    out += struct.pack(">hI", 0, 0)
    out += struct.pack(">hi", 2, 2) + pascal(b"Myriad\xa5MM") + pascal(b"Myriad") + pascal(b"Bold")
    out += struct.pack(">hIii", 3, 2, 400, -7)
    out += struct.pack(">H", 2)
    for i in range(2):
        out += struct.pack(">hhiiiiiBB", i, 1 + i, 24 + i, -5, 10, 28, -2, 1, i)
    out += struct.pack(">hiiiiiiH", 0, 65536, 2, 12, 40, 0, 2, 1)
    out += struct.pack(">ihhHh", 2, 0, 1, ord("H"), 0)
    out += struct.pack(">hhhhhB", 0, -1, 0, 0, 0, 1) + b"\x00" * 3
    return out


def resource_of_kind(layer, kind):
    for r in layer.resources:
        cast = kind._cast_as(r).value
        if cast is not None:
            return cast
    return None


class TypeToolResources(unittest.TestCase):
    """The type-tool record's two descriptors as structures over the one
    tree of the record (read, edited, saved), a new record, and the texts of
    the document's text engine data in both of its key forms."""

    def test_record_descriptors_are_structures(self):
        path = os.path.join(CORPUS, "psdtools", "text.psd")
        if not os.path.exists(path):
            self.skipTest("no corpus")
        with PsdImage(path) as image:
            layer = text_layers(image)[0]
            r = type_tool_resource(layer)
            self.assertEqual(r.class_id.class_name, "TxLr")
            self.assertEqual(r.warp_class_id.class_name, "warp")
            self.assertEqual([s.key_name.class_name for s in r.items],
                             ["Txt ", "textGridding", "Ornt", "AntA", "TextIndex", "EngineData"])
            self.assertEqual([s.key_name.class_name for s in r.warp_items],
                             ["warpStyle", "warpValue", "warpPerspective", "warpPerspectiveOther", "warpRotate"])
            text = lr.typetoolinfostructures.StringStructure._cast_as(r.items[0]).value
            self.assertEqual(text.value.rstrip("\x00"), "Line 1\rLine 2\rLine 3 and text")
            # An edit through a structure writes the record; the text layer
            # and a saved copy read it.
            value = lr.typetoolinfostructures.DoubleStructure._cast_as(r.warp_items[1]).value
            value.value = 12.5
            r.class_id = lr.ClassID("TxLr")
            self.assertEqual(layer.text, "Line 1\rLine 2\rLine 3 and text")
            items = list(r.items)
            r.warp_items = [s for s in r.warp_items][:4]
            self.assertEqual(len(r.warp_items), 4)
            out = saved(image)
        try:
            with PsdImage(out) as image:
                r = type_tool_resource(text_layers(image)[0])
                self.assertEqual(len(r.items), len(items))
                self.assertEqual([s.key_name.class_name for s in r.warp_items],
                                 ["warpStyle", "warpValue", "warpPerspective", "warpPerspectiveOther"])
                self.assertEqual(lr.typetoolinfostructures.DoubleStructure._cast_as(r.warp_items[1]).value.value,
                                 12.5)
        finally:
            os.unlink(out)
        with self.assertRaises(RuntimeError):
            r.items = None

    def test_new_record(self):
        r = lr.TypeToolInfo6Resource(lr.ClassID("TxLr"), lr.ClassID("warp"))
        self.assertEqual(r.class_id.class_name, "TxLr")
        self.assertEqual(r.warp_class_id.class_name, "warp")
        self.assertEqual(len(r.items), 0)
        self.assertEqual(list(r.transform_matrix), [1, 0, 0, 1, 0, 0])
        with self.assertRaises(RuntimeError):
            lr.TypeToolInfo6Resource(None, lr.ClassID("warp"))
        with self.assertRaises(TypeError):
            lr.TypeToolInfo6Resource()

    def test_text_data_of_the_engine_block(self):
        cases = (
            ("psdtools/text.psd", ["Line 1\rLine 2\rLine 3 and text"]),  # named keys
            ("agpsd/text-carriage-return/src.psd", ["1\x032\r3"]),  # numbered keys
            ("psdtools/blend-and-clipping.psd", ["clipping", "interior\rclipping", "none", "interior"]),
        )
        for path, want in cases:
            full = os.path.join(CORPUS, path)
            if not os.path.exists(full):
                continue
            with self.subTest(file=path), PsdImage(full) as image:
                self.assertEqual(list(text_engine_resource(image).get_text_data()), want)
        self.assertEqual(list(lr.Txt2Resource().get_text_data()), [])

    def test_legacy_record(self):
        # Read into its members, saved with the document byte for byte when
        # nothing changed, and edited through them.
        fixture = legacy_type_tool_record()
        with PsdImage(16, 16) as image:
            layer = image.add_regular_layer()
            u = lr.UnknownResource(fourcc(b"8BIM"), fourcc(b"tySh"))
            u.data = fixture
            layer.resources = list(layer.resources) + [u]
            out = saved(image)
        try:
            with open(out, "rb") as f:
                self.assertIn(b"8BIMtySh" + struct.pack(">I", len(fixture)) + fixture, f.read())
            with PsdImage(out) as image:
                r = resource_of_kind(image.layers[-1], lr.TypeToolInfoResource)
                self.assertIsNotNone(r)
                self.assertEqual((r.version, r.font_version, r.fonts_count, r.styles_count, r.line_count),
                                 (1, 6, 2, 2, 1))
                self.assertEqual(list(r.transform_matrix), [1, 0, 0, 1, 12.5, 40])
                fonts = list(r.fonts)
                self.assertEqual([(f.mark_value, f.font_type_data, f.font_name, f.font_family, f.font_style,
                                   f.script_value, f.design_axes, f.design_vector_value) for f in fonts],
                                 [(1, 1, "Helvetica", "Helvetica", "Regular", 0, 0, 0),
                                  (2, 2, "Myriad\xa5MM", "Myriad", "Bold", 3, 2, 400)])
                self.assertEqual(fonts[1].length, 2 + 4 + 10 + 7 + 5 + 2 + 4 + 8)
                styles = list(r.styles)
                self.assertEqual([(s.mark_value, s.face_mark_value, s.size_value, s.tracking_value,
                                   s.kerning_value, s.leading_value, s.base_shift_value, s.auto_kern,
                                   s.rotate_down) for s in styles],
                                 [(0, 1, 24, -5, 10, 28, -2, True, False), (1, 2, 25, -5, 10, 28, -2, True, True)])
                self.assertEqual((r.type_value, r.scale_factor, r.character_count, r.horizontal_placement,
                                  r.vertical_placement, r.selection_start, r.selection_end),
                                 (0, 65536, 2, 12, 40, 0, 2))
                self.assertEqual([l.char for l in r.lines], ["H"])
                self.assertEqual((r.color_space_value, r.r_component, r.g_component, r.b_component,
                                  r.a_component), (0, -1, 0, 0, 0))
                self.assertEqual(r.length, len(fixture))
                stream = io.BytesIO()
                r.save(psd.StreamContainer(stream), 1)
                self.assertEqual(stream.getvalue(), b"8BIMtySh" + struct.pack(">I", len(fixture)) + fixture)

                # Edits: a scalar, a font's name, one style less, a new line.
                r.horizontal_placement = 30
                fonts[0].font_name = "Times"
                r.fonts = fonts
                r.styles = styles[:1]
                line = lr.TypeToolLineInfo()
                line.char = "i"
                r.lines = list(r.lines) + [line]
                r.g_component = 200
                with self.assertRaises(RuntimeError):
                    r.fonts = None
                with self.assertRaises(RuntimeError):
                    r.transform_matrix = [1, 2]
                with self.assertRaises(RuntimeError):
                    fonts[0].font_name = "\u4e2d"
                with self.assertRaises(AttributeError):
                    r.fonts_count = 3
                again = saved(image)
            with PsdImage(again) as image:
                r = resource_of_kind(image.layers[-1], lr.TypeToolInfoResource)
                self.assertEqual(r.horizontal_placement, 30)
                self.assertEqual([f.font_name for f in r.fonts], ["Times", "Myriad\xa5MM"])
                self.assertEqual(r.styles_count, 1)
                self.assertEqual([l.char for l in r.lines], ["H", "i"])
                self.assertEqual(r.g_component, 200)
            os.unlink(again)
        finally:
            os.unlink(out)
        # A new record: empty, as Photoshop 5 would start one.
        r = lr.TypeToolInfoResource()
        self.assertEqual((r.version, r.font_version, r.fonts_count, len(r.styles), r.line_count), (1, 6, 0, 0, 0))
        self.assertEqual(list(r.transform_matrix), [1, 0, 0, 1, 0, 0])
        font = lr.TypeToolFontInfo()
        font.design_axes = 3
        font.design_vector_value = 9
        self.assertEqual((font.design_axes, font.design_vector_value, font.length), (3, 9, 2 + 4 + 3 + 2 + 4 + 12))
        stream = io.BytesIO()
        lr.TypeToolStyleInfo().save(psd.StreamContainer(stream), 1)
        self.assertEqual(len(stream.getvalue()), 26)

    def test_legacy_record_beside_edited_text(self):
        # A text layer that also holds a Photoshop 5 record keeps it while
        # its text stays as it is, and drops it once the text is edited: the
        # old record would show the old text to readers that know only it.
        for edit in (None, "new words"):
            with self.subTest(edit=edit):
                with PsdImage(120, 60) as image:
                    layer = image.add_text_layer("old words", Rectangle(4, 4, 100, 40))
                    u = lr.UnknownResource(fourcc(b"8BIM"), fourcc(b"tySh"))
                    u.data = legacy_type_tool_record()
                    layer.resources = list(layer.resources) + [u]
                    out = saved(image)
                try:
                    with PsdImage(out) as image:
                        layer = text_layers(image)[0]
                        if edit:
                            layer.update_text(edit)
                        again = saved(image)
                    with PsdImage(again) as image:
                        layer = text_layers(image)[0]
                        self.assertEqual(layer.text, edit or "old words")
                        legacy = resource_of_kind(layer, lr.TypeToolInfoResource)
                        if edit:
                            self.assertIsNone(legacy)
                        else:
                            self.assertIsNotNone(legacy)
                    os.unlink(again)
                finally:
                    os.unlink(out)

    def test_add_text_record(self):
        # A new text object after those of the document: its index comes
        # back, its text reads back (line breaks as paragraph ends) and is
        # saved with the document.
        full = os.path.join(CORPUS, "agpsd/text-carriage-return/src.psd")
        if not os.path.exists(full):
            self.skipTest("no corpus")
        with PsdImage(full) as image:
            r = text_engine_resource(image)
            before = list(r.get_text_data())
            self.assertEqual(r.add_text_record("Added\nline", psd.RectangleF(10, 20, 100, 50)), len(before))
            self.assertEqual(r.add_text_record("Point", psd.RectangleF(0, 0, 0, 0)), len(before) + 1)
            self.assertEqual(list(r.get_text_data()), before + ["Added\rline", "Point"])
            with self.assertRaises(TypeError):
                r.add_text_record("x", None)
            with self.assertRaises(RuntimeError):
                r.add_text_record(None, psd.RectangleF(0, 0, 1, 1))
            with self.assertRaises(RuntimeError):
                r.add_text_record("x", psd.RectangleF(0, 0, -5, 1))
            out = saved(image)
        try:
            with PsdImage(out) as image:
                self.assertEqual(list(text_engine_resource(image).get_text_data()),
                                 before + ["Added\rline", "Point"])
        finally:
            os.unlink(out)
        if outside.HAVE_PSD_TOOLS:
            # psd-tools reads the object and its frame of a named-key block.
            named = os.path.join(CORPUS, "psdtools/text.psd")
            with PsdImage(named) as image:
                r = text_engine_resource(image)
                self.assertEqual(r.add_text_record("Two\nlines", psd.RectangleF(10, 20, 100, 50)), 1)
                out = saved(image)
            try:
                theirs = outside.oracle_json("text_layers/psd_tools_txt2", out)
            finally:
                os.unlink(out)
            self.assertEqual(theirs["texts"], ["Line 1\rLine 2\rLine 3 and text\r", "Two\rlines\r"])
            self.assertEqual(theirs["frame"]["Bezier"]["Points"][:8], [10, 20, 10, 20, 110, 20, 110, 20])
            self.assertEqual(theirs["frame"]["Data"]["Type"], 1)
            self.assertEqual(theirs["link"], 1)
        fresh = lr.Txt2Resource()
        self.assertEqual(fresh.add_text_record("One", psd.RectangleF(0, 0, 10, 10)), 0)
        self.assertEqual(list(fresh.get_text_data()), ["One"])

    def test_text_records_added_in_turn_reach_every_reader(self):
        # Records added one after another are written into the block once,
        # when it is next read: the bytes every reader gets (the resource,
        # another view of it, a save, a resource list set from it) are those
        # of records added with a read between each.
        boxes = [psd.RectangleF(10 * i, 5, 40, 20 if i % 2 else 0) for i in range(8)]
        def add(r, read_between):
            for i, box in enumerate(boxes):
                r.add_text_record("Record %d\nline" % i, box)
                if read_between:
                    bytes(r.data)
        sources = [os.path.join(CORPUS, f) for f in ("agpsd/text-carriage-return/src.psd", "psdtools/text.psd")]
        sources = [f for f in sources if os.path.exists(f)]
        if not sources:
            self.skipTest("no corpus")
        for full in sources:
            with self.subTest(full):
                with PsdImage(full) as image:
                    add(text_engine_resource(image), True)
                    want_data = bytes(text_engine_resource(image).data)
                    want_file = saved(image)
                with PsdImage(full) as image:
                    r = text_engine_resource(image)
                    add(r, False)
                    got_file = saved(image)
                    self.assertEqual(bytes(text_engine_resource(image).data), want_data)
                    self.assertEqual(bytes(r.data), want_data)
                try:
                    with open(want_file, "rb") as a, open(got_file, "rb") as b:
                        self.assertEqual(a.read(), b.read())
                finally:
                    os.unlink(want_file)
                    os.unlink(got_file)
        # A resource of its own: its records reach a document it is given to.
        one, other = lr.Txt2Resource(), lr.Txt2Resource()
        add(one, False)
        add(other, True)
        with PsdImage(sources[0]) as image:
            keep = [x for x in image.global_layer_resources if x.key != lr.Txt2Resource.TYPE_TOOL_KEY]
            image.global_layer_resources = keep + [one]
            self.assertEqual(bytes(text_engine_resource(image).data), bytes(other.data))
            out = saved(image)
        try:
            with PsdImage(out) as image:
                self.assertEqual(list(text_engine_resource(image).get_text_data()),
                                 ["Record %d\rline" % i for i in range(8)])
        finally:
            os.unlink(out)


class DocumentTextEngineData(unittest.TestCase):
    """The document's text engine data ('Txt2') beside edits of its text
    layers: the edits leave it as it was, and an edit sees the block as it
    stands, however it was last replaced."""

    def test_edits_of_every_layer_keep_it(self):
        cases = ("psdtools/blend-and-clipping.psd", "agpsd/text-path/src.psd", "psdtools/text.psd")
        for case in cases:
            full = os.path.join(CORPUS, case)
            if not os.path.exists(full):
                continue
            with self.subTest(file=case), PsdImage(full) as image:
                before = bytes(text_engine_resource(image).data)
                layers_ = text_layers(image)
                for i, layer in enumerate(layers_):
                    layer.update_text("Edited %d\nof %d" % (i, len(layers_)))
                for layer in layers_:
                    layer.text_data.items[0].style.font_size = 15
                    layer.text_data.update_layer_data()
                want = ["Edited %d\rof %d" % (i, len(layers_)) for i in range(len(layers_))]
                self.assertEqual([l.text for l in layers_], want)
                self.assertEqual(bytes(text_engine_resource(image).data), before)
                out = saved(image)
                try:
                    with PsdImage(out) as again:
                        self.assertEqual([l.text for l in text_layers(again)], want)
                        self.assertEqual(bytes(text_engine_resource(again).data), before)
                finally:
                    os.unlink(out)

    def test_a_replaced_block_is_seen_by_the_next_edit(self):
        along = os.path.join(CORPUS, "agpsd/text-path/src.psd")
        if not os.path.exists(along) or not os.path.exists(simple2()):
            self.skipTest("no corpus")
        with PsdImage(simple2()) as other:
            flat_data = bytes(text_engine_resource(other).data)
        with PsdImage(along) as image:
            (layer,) = text_layers(image)
            path_data = bytes(text_engine_resource(image).data)

            def drawn():
                layer.update_text("Along the path")
                b = layer.bounds
                return b.left, b.top, b.width, b.height

            on_path = drawn()
            self.assertEqual(drawn(), on_path)
            # The block's bytes replaced through its resource: the text
            # object's frame is no path there, and the text that was set
            # on a path draws nothing.
            text_engine_resource(image).data = flat_data
            flat = drawn()
            self.assertNotEqual(flat, on_path)
            text_engine_resource(image).data = path_data
            self.assertEqual(drawn(), on_path)
            # The blocks replaced as a list: without the block, nothing
            # again; a new block of the path's bytes, along the path.
            others = [r for r in image.global_layer_resources if r.key != lr.Txt2Resource.TYPE_TOOL_KEY]
            image.global_layer_resources = others
            self.assertEqual(drawn(), flat)
            fresh = lr.Txt2Resource()
            fresh.data = path_data
            image.global_layer_resources = others + [fresh]
            self.assertEqual(drawn(), on_path)


if __name__ == "__main__":
    unittest.main()
