"""The adjustment layers from Python: the fifteen factories of PsdImage on a
generated document (saved, read back by us and by psd-tools), every
adjustment layer of the corpus handed out as its class with the values
psd-tools reads, edits of the layers' settings, and the checks of their
arguments."""

import os
import unittest

import vemora.psd as psd
import outside
import support
from test_layers import TmpDir, plane_layer, rgba_of_argb

PsdImage = psd.fileformats.psd.PsdImage
Rectangle = psd.Rectangle
layers = psd.fileformats.psd.layers
adj = layers.adjustmentlayers
Color = psd.Color

CORPUS = support.CORPUS

# The settings keys of the adjustment layers.
KEYS = (b"curv", b"expA", b"hue2", b"vibA", b"blnc", b"levl", b"phfl", b"mixr", b"CgEd", b"brit", b"nvrt", b"blwh",
        b"selc", b"thrs", b"post", b"grdm")

# Our classes and psd-tools' names for them.
PSD_TOOLS_NAMES = {
    "BrightnessContrastLayer": "BrightnessContrast", "CurvesLayer": "Curves", "ExposureLayer": "Exposure",
    "LevelsLayer": "Levels", "VibranceLayer": "Vibrance", "HueSaturationLayer": "HueSaturation",
    "ColorBalanceAdjustmentLayer": "ColorBalance", "BlackWhiteAdjustmentLayer": "BlackAndWhite",
    "PhotoFilterLayer": "PhotoFilter", "ChannelMixerLayer": "ChannelMixer", "RgbChannelMixerLayer": "ChannelMixer",
    "CmykChannelMixerLayer": "ChannelMixer", "InvertAdjustmentLayer": "Invert", "PosterizeLayer": "Posterize",
    "ThresholdLayer": "Threshold", "SelectiveColorLayer": "SelectiveColor", "GradientMapLayer": "GradientMap",
}


def oracle(*paths):
    return outside.oracle_json("adjustment_layers/oracle", *paths)


def fields(layer):
    """What our layer says, in the terms of the oracle above."""
    n = type(layer).__name__
    if n == "BrightnessContrastLayer":
        return dict(brightness=layer.brightness, contrast=layer.contrast)
    if n == "ExposureLayer":
        return dict(exposure=layer.exposure, offset=layer.offset, gamma=layer.gamma_correction)
    if n == "LevelsLayer":
        m = layer.master_channel
        return dict(master=[m.input_shadow_level, m.input_highlight_level, m.output_shadow_level,
                            m.output_highlight_level, round(m.input_midtone_level * 100)])
    if n == "VibranceLayer":
        return dict(vibrance=layer.vibrance, saturation=layer.saturation)
    if n == "HueSaturationLayer":
        ranges = []
        for i in range(6):
            r = layer.get_range(i)
            ranges.append([r.most_left_border, r.left_border, r.right_border, r.most_right_border, r.hue,
                           r.saturation, r.lightness])
        return dict(colorize=layer.colorize, values=[layer.hue, layer.saturation, layer.lightness], ranges=ranges)
    if n == "ColorBalanceAdjustmentLayer":
        return dict(balances=[getattr(layer, "%s_%s_balance" % (tone, axis))
                              for tone in ("shadows", "midtones", "highlights")
                              for axis in ("cyan_red", "magenta_green", "yellow_blue")],
                    luminosity=layer.preserve_luminosity)
    if n == "BlackWhiteAdjustmentLayer":
        return dict(weights=[layer.reds, layer.yellows, layer.greens, layer.cyans, layer.blues, layer.magentas],
                    use_tint=layer.use_tint, preset_kind=layer.bw_preset_kind)
    if n == "PhotoFilterLayer":
        return dict(density=layer.density, luminosity=layer.preserve_luminosity)
    if n in ("ChannelMixerLayer", "RgbChannelMixerLayer", "CmykChannelMixerLayer"):
        data = []
        i = 0
        while True:
            try:
                raw = bytes(layer.get_channel_by_index(i).get_raw_data())
            except RuntimeError:
                break
            data += [int.from_bytes(raw[j:j + 2], "big", signed=True) for j in range(0, 10, 2)]
            i += 1
        # psd-tools reads the first output channel only.
        return dict(monochrome=layer.monochrome, data=data[:5])
    if n == "PosterizeLayer":
        return dict(levels=layer.levels)
    if n == "ThresholdLayer":
        return dict(level=layer.level)
    if n == "SelectiveColorLayer":
        plates = []
        for t in adj.SelectiveColorsTypes:
            c = layer.get_cmyk_correction(t)
            plates.append([c.cyan, c.magenta, c.yellow, c.black])
        return dict(method=int(layer.correction_method), plates=plates)
    if n == "CurvesLayer":
        return dict(discrete=layer.is_discrete_manager_used)
    return {}


# The classes, subclasses before their bases.
CLASSES = [adj.RgbChannelMixerLayer, adj.CmykChannelMixerLayer] + [
    getattr(adj, n) for n in sorted(PSD_TOOLS_NAMES) if n not in ("RgbChannelMixerLayer", "CmykChannelMixerLayer")]


def concrete(layer):
    """The layer as the adjustment class its object is of (the layers list
    hands out Layer wrappers); None for other layers."""
    for cls in CLASSES:
        cast = cls._cast_as(layer).value
        if cast is not None:
            return cast
    return None


def adjustment_layers(image):
    return [c for c in (concrete(l) for l in image.layers) if c is not None]


def corpus_files():
    return support.corpus_with_blocks(KEYS)


def close(a, b):
    """Equal, floats to single precision."""
    if isinstance(a, float) or isinstance(b, float):
        return abs(a - b) <= 1e-6 * max(1.0, abs(a), abs(b))
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(close(a[k], b[k]) for k in a)
    return a == b


# The factories: (method, arguments, class, name, an edit, what the edit
# reads back as).
def _edit_levels(l):
    l.master_channel.input_highlight_level = 200


def _edit_hue(l):
    l.hue = 30
    l.get_range(2).saturation = -20


def _edit_mixer(l):
    l.monochrome = True
    l.get_channel_by_index(0).constant = 12


def _edit_selective(l):
    c = adj.CmykCorrection()
    c.cyan, c.magenta, c.yellow, c.black = -10, 20, -30, 40
    l.set_cmyk_correction(adj.SelectiveColorsTypes.NEUTRALS, c)
    l.correction_method = adj.CorrectionMethodTypes.ABSOLUTE


def _edit_balance(l):
    l.midtones_magenta_green_balance = -33
    l.preserve_luminosity = False


def _edit_black_white(l):
    l.reds = 120
    l.use_tint = True


FACTORIES = [
    ("add_brightness_contrast_adjustment_layer", (25, -10), adj.BrightnessContrastLayer, "Brightness/Contrast 1",
     lambda l: setattr(l, "contrast", 40), dict(brightness=25, contrast=40)),
    ("add_exposure_adjustment_layer", (1.5, 0.25, 1.2), adj.ExposureLayer, "Exposure 1",
     lambda l: setattr(l, "offset", -0.125), None),
    ("add_levels_adjustment_layer", (), adj.LevelsLayer, "Levels 1", _edit_levels,
     dict(master=[0, 200, 0, 255, 100])),
    ("add_curves_adjustment_layer", (), adj.CurvesLayer, "Curves 1", lambda l: None, dict(discrete=False)),
    ("add_threshold_adjustment_layer", (), adj.ThresholdLayer, "Threshold 1", lambda l: setattr(l, "level", 77),
     dict(level=77)),
    ("add_posterize_adjustment_layer", (), adj.PosterizeLayer, "Posterize 1", lambda l: setattr(l, "levels", 9),
     dict(levels=9)),
    ("add_invert_adjustment_layer", (), adj.InvertAdjustmentLayer, "Invert 1", lambda l: None, {}),
    ("add_vibrance_adjustment_layer", (), adj.VibranceLayer, "Vibrance 1", lambda l: setattr(l, "vibrance", 35),
     dict(vibrance=35, saturation=0)),
    ("add_hue_saturation_adjustment_layer", (), adj.HueSaturationLayer, "Hue/Saturation 1", _edit_hue, None),
    ("add_photo_filter_layer", (Color.from_argb(255, 236, 138, 0),), adj.PhotoFilterLayer, "Photo Filter 1",
     lambda l: setattr(l, "density", 60), dict(density=60, luminosity=True)),
    ("add_gradient_map_adjustment_layer", (), adj.GradientMapLayer, "Gradient Map 1", lambda l: l.update(), {}),
    ("add_channel_mixer_adjustment_layer", (), adj.ChannelMixerLayer, "Channel Mixer 1", _edit_mixer, None),
    ("add_selective_color_adjustment_layer", (), adj.SelectiveColorLayer, "Selective Color 1", _edit_selective,
     None),
    ("add_color_balance_adjustment_layer", (), adj.ColorBalanceAdjustmentLayer, "Color Balance 1", _edit_balance,
     dict(balances=[0, 0, 0, 0, -33, 0, 0, 0, 0], luminosity=False)),
    ("add_black_white_adjustment_layer", (), adj.BlackWhiteAdjustmentLayer, "Black & White 1", _edit_black_white,
     dict(weights=[120, 60, 40, 60, 20, 80], use_tint=True, preset_kind=1)),
]


class TestFactories(TmpDir):
    def make(self):
        image = PsdImage(64, 48)
        base = image.add_regular_layer()
        base.name = "Base"
        made = []
        for method, args, cls, name, edit, _ in FACTORIES:
            layer = getattr(image, method)(*args)
            with self.subTest(method=method):
                self.assertIsInstance(layer, cls)
                self.assertIsInstance(layer, adj.AdjustmentLayer)
                self.assertIsInstance(layer, layers.Layer)
                self.assertEqual(layer.display_name, name)
                edit(layer)
            made.append(layer)
        return image, made

    def test_each_factory_saved_reread_and_read_by_psd_tools(self):
        image, made = self.make()
        ours = [[l.display_name, type(l).__name__, fields(l)] for l in made]
        # The factories' own arguments, the defaults and the edits.
        self.assertEqual(ours[0][2], dict(brightness=25, contrast=40))
        self.assertTrue(close(ours[1][2], dict(exposure=1.5, offset=-0.125, gamma=1.2)))
        self.assertEqual(ours[8][2]["values"], [30, 0, 0])
        self.assertEqual(ours[8][2]["ranges"][2][5], -20)
        self.assertEqual(ours[11][2]["data"][:5], [100, 0, 0, 0, 12])
        self.assertTrue(ours[11][2]["monochrome"])
        self.assertEqual(ours[12][2]["plates"][7], [-10, 20, -30, 40])
        self.assertEqual(ours[12][2]["method"], 1)
        path = self.path("adjustments.psd")
        image.save(path)
        image.__exit__(None, None, None)

        back = PsdImage.load(path)
        again = PsdImage._cast_to(back).value if not isinstance(back, PsdImage) else back
        theirs = [[l.display_name, type(l).__name__, fields(l)] for l in adjustment_layers(again)]
        self.assertEqual(len(theirs), len(ours))
        for a, b in zip(ours, theirs):
            with self.subTest(layer=a[0]):
                # A channel mixer comes back as the variant of the document's
                # colour mode.
                if a[1] == "ChannelMixerLayer":
                    self.assertEqual(b[1], "RgbChannelMixerLayer")
                    b = [b[0], a[1], b[2]]
                self.assertEqual(a[0], b[0])
                self.assertEqual(a[1], b[1])
                self.assertTrue(close(a[2], b[2]), (a[2], b[2]))
        again.__exit__(None, None, None)

        if not outside.HAVE_PSD_TOOLS:
            self.skipTest("psd-tools is not installed")
        read = oracle(path)[path]
        self.assertIsNotNone(read, "psd-tools cannot read the document")
        self.assertEqual([r[0] for r in read], [o[0] for o in ours])
        for (method, _, cls, _, _, expected), o, r in zip(FACTORIES, ours, read):
            with self.subTest(method=method):
                self.assertEqual(r[1], PSD_TOOLS_NAMES[cls.__name__])
                self.assertTrue(close(o[2], r[2]), (o[2], r[2]))
                if expected is not None:
                    self.assertTrue(close(r[2], expected), (r[2], expected))

    def test_names_count_the_layers_of_the_kind(self):
        image = PsdImage(8, 8)
        self.assertEqual(image.add_invert_adjustment_layer().display_name, "Invert 1")
        self.assertEqual(image.add_threshold_adjustment_layer().display_name, "Threshold 1")
        self.assertEqual(image.add_invert_adjustment_layer().display_name, "Invert 2")
        kinds = [type(concrete(l)).__name__ for l in image.layers]
        self.assertEqual(kinds, ["InvertAdjustmentLayer", "ThresholdLayer", "InvertAdjustmentLayer"])

    def test_an_rgb_document_hands_out_the_rgb_mixer(self):
        image = PsdImage(8, 8)
        mixer = image.add_channel_mixer_adjustment_layer()
        rgb = concrete(image.layers[-1])
        self.assertIsInstance(rgb, adj.RgbChannelMixerLayer)
        red = rgb.red_channel
        self.assertIsInstance(red, adj.RgbMixerChannel)
        self.assertEqual((red.red, red.green, red.blue, red.constant), (100, 0, 0, 0))
        rgb.green_channel.blue = -50
        self.assertEqual(mixer.get_channel_by_index(1).get_raw_data()[4:6], bytearray((0xFF, 0xCE)))
        self.assertIs(type(mixer.get_channel_by_index(0)), adj.MixerChannel)


    def test_a_cmyk_document_hands_out_the_cmyk_mixer(self):
        P = psd.fileformats.psd
        image = P.PsdImage(8, 8, None, P.ColorModes.CMYK, 8, 4, 1, P.CompressionMethod.RAW)
        mixer = image.add_channel_mixer_adjustment_layer()
        cmyk = concrete(image.layers[-1])
        self.assertIsInstance(cmyk, adj.CmykChannelMixerLayer)
        black = cmyk.black_channel
        self.assertIsInstance(black, adj.CmykMixerChannel)
        self.assertEqual((black.cyan, black.magenta, black.yellow, black.black, black.constant), (0, 0, 0, 100, 0))
        black.magenta = 7
        self.assertEqual(bytes(mixer.get_channel_by_index(3).get_raw_data()), bytes((0, 0, 0, 7, 0, 0, 0, 100, 0, 0)))
        # A curve for the composite and one per ink.
        self.assertEqual(image.add_curves_adjustment_layer().get_curves_manager().max_channel_count, 5)


class TestCorpus(unittest.TestCase):
    def test_each_adjustment_layer_as_its_class_with_psd_tools_values(self):
        files = corpus_files()
        if not files:
            self.skipTest("no corpus")
        read = oracle(*files) if outside.HAVE_PSD_TOOLS else None
        seen = set()
        for path in files:
            with self.subTest(path=os.path.relpath(path, CORPUS)):
                try:
                    image = PsdImage.load(path)
                except RuntimeError:
                    continue
                image = image if isinstance(image, PsdImage) else PsdImage._cast_to(image).value
                ours = [[l.display_name, type(l).__name__, fields(l)] for l in adjustment_layers(image)]
                for o in ours:
                    seen.add(o[1])
                image.__exit__(None, None, None)
                if read is None or read.get(path) is None:
                    continue
                theirs = read[path]
                # psd-tools knows brightness/contrast only by its descriptor
                # record: a layer holding the legacy record alone is no
                # adjustment layer to it.
                ours_cmp = [o for o in ours
                            if not (o[1] == "BrightnessContrastLayer" and not any(
                                t[0] == o[0] and t[1] == "BrightnessContrast" for t in theirs))]
                theirs = [t for t in theirs if t[1] in PSD_TOOLS_NAMES.values()]
                self.assertEqual([(o[0], PSD_TOOLS_NAMES[o[1]]) for o in ours_cmp], [(t[0], t[1]) for t in theirs])
                for o, t in zip(ours_cmp, theirs):
                    self.assertTrue(close(o[2], t[2]), (o[0], o[2], t[2]))
        for cls in ("CurvesLayer", "LevelsLayer", "ThresholdLayer", "PosterizeLayer", "InvertAdjustmentLayer",
                    "BrightnessContrastLayer", "HueSaturationLayer", "SelectiveColorLayer"):
            self.assertIn(cls, seen)


class TestEditsAndChecks(TmpDir):
    def test_no_constructors(self):
        for cls in (adj.AdjustmentLayer, adj.LevelsLayer, adj.ChannelMixerLayer, adj.RgbChannelMixerLayer,
                    adj.CmykChannelMixerLayer, adj.MixerChannel, adj.RgbMixerChannel, adj.SelectiveColorLayer):
            with self.subTest(cls=cls.__name__):
                with self.assertRaisesRegex(TypeError, "type has no available constructor"):
                    cls()

    def red_document(self):
        image = PsdImage(4, 3)
        image.add_layer(plane_layer(Rectangle(0, 0, 4, 3), (200, 10, 30)))
        return image, image.layers[0]

    def test_merge_layer_to_bakes_the_adjustment_into_the_target(self):
        image, base = self.red_document()
        invert = image.add_invert_adjustment_layer()
        invert.merge_layer_to(layer_to_merge_into=base)
        got = rgba_of_argb(base.load_argb_32_pixels(Rectangle(0, 0, 4, 3)))
        self.assertEqual(bytes(got[:4]), bytes((55, 245, 225, 255)))
        self.assertEqual(len(set(bytes(got[i:i + 4]) for i in range(0, len(got), 4))), 1)
        # The adjustment layer stays where it is.
        self.assertEqual(len(image.layers), 2)
        posterize = image.add_posterize_adjustment_layer()
        posterize.levels = 2
        posterize.merge_layer_to(base)
        got = rgba_of_argb(base.load_argb_32_pixels(Rectangle(0, 0, 1, 1)))
        self.assertEqual(bytes(got), bytes((0, 255, 255, 255)))

    def test_an_edit_recomposites_the_document(self):
        image, base = self.red_document()
        threshold = image.add_threshold_adjustment_layer()
        composite = lambda: bytes(rgba_of_argb(image.load_argb_32_pixels(Rectangle(0, 0, 1, 1))))
        # The red's luminance is below 128 and above 50.
        self.assertEqual(composite(), bytes((0, 0, 0, 255)))
        threshold.level = 50
        self.assertEqual(composite(), bytes((255, 255, 255, 255)))
        invert = image.add_invert_adjustment_layer()
        self.assertEqual(composite(), bytes((0, 0, 0, 255)))
        del invert

    def test_a_new_brightness_contrast_layer_is_drawn(self):
        # A layer made here keeps only the descriptor record of its
        # settings, as Photoshop's newer layers do; it must be drawn too.
        image, base = self.red_document()
        composite = lambda: bytes(rgba_of_argb(image.load_argb_32_pixels(Rectangle(0, 0, 1, 1))))
        before = composite()
        layer = image.add_brightness_contrast_adjustment_layer(80, 0)
        brighter = composite()
        self.assertGreater(sum(brighter[:3]), sum(before[:3]) + 40, (before, brighter))
        layer.brightness = 0
        self.assertEqual(composite(), before)

    def test_colour_adjustments_apply_in_every_colour_mode(self):
        P = psd.fileformats.psd
        modes = [(P.ColorModes.RGB, 3), (P.ColorModes.CMYK, 4), (P.ColorModes.LAB, 3), (P.ColorModes.GRAYSCALE, 1)]
        for mode, channels in modes:
            for depth in (8, 16):
                with self.subTest(mode=mode, depth=depth), \
                        P.PsdImage(4, 3, None, mode, depth, channels, 1, P.CompressionMethod.RAW) as image:
                    image.add_layer(plane_layer(Rectangle(0, 0, 4, 3), (200, 40, 60)))
                    composite = lambda: rgba_of_argb(image.load_argb_32_pixels(Rectangle(0, 0, 1, 1)))
                    before = composite()
                    hue = image.add_hue_saturation_adjustment_layer()
                    hue.saturation = -100
                    gray = composite()
                    # Grayscale has nothing to desaturate; the others turn gray.
                    self.assertLessEqual(max(gray[:3]) - min(gray[:3]), 3, bytes(gray))
                    if mode != P.ColorModes.GRAYSCALE:
                        self.assertGreater(max(before[:3]) - min(before[:3]), 100)
                    hue.saturation = 0
                    hue.lightness = -100
                    self.assertLessEqual(max(composite()[:3]), 3)
                    hue.lightness = 0
                    # A mixer at its defaults changes nothing.
                    image.add_channel_mixer_adjustment_layer()
                    self.assertEqual(bytes(composite()), bytes(before))

    def test_merge_layer_to_checks_its_argument(self):
        image = PsdImage(8, 8)
        layer = image.add_invert_adjustment_layer()
        self.assertIs(type(layer).merge_layer_to, adj.AdjustmentLayer.merge_layer_to)
        self.assertIsNot(adj.AdjustmentLayer.merge_layer_to, layers.Layer.merge_layer_to)
        with self.assertRaisesRegex(TypeError, "can't build Layer value from 'int'"):
            layer.merge_layer_to(5)
        with self.assertRaises(TypeError):
            layer.merge_layer_to()
        with self.assertRaises(RuntimeError):
            layer.merge_layer_to(None)

    def test_selective_colour_corrections(self):
        image = PsdImage(8, 8)
        layer = image.add_selective_color_adjustment_layer()
        self.assertEqual(layer.version, 1)
        self.assertEqual(layer.correction_method, adj.CorrectionMethodTypes.RELATIVE)
        c = adj.CmykCorrection()
        self.assertEqual((c.cyan, c.magenta, c.yellow, c.black), (0, 0, 0, 0))
        c.black = -100
        layer.set_cmyk_correction(correction=c, selective_colors_type=adj.SelectiveColorsTypes.BLACKS)
        got = layer.get_cmyk_correction(adj.SelectiveColorsTypes.BLACKS)
        self.assertEqual(got.black, -100)
        self.assertEqual(layer.get_cmyk_correction(adj.SelectiveColorsTypes.REDS).black, 0)
        cases = [
            ((adj.SelectiveColorsTypes.REDS, None), RuntimeError, "null"),
            ((adj.SelectiveColorsTypes.REDS, 5), TypeError, "can't build CmykCorrection value from 'int'"),
            ((1, c), TypeError, "can't build SelectiveColorsTypes value from 'int'"),
        ]
        for args, error, text in cases:
            with self.subTest(args=args):
                with self.assertRaisesRegex(error, text):
                    layer.set_cmyk_correction(*args)
        c.cyan = 101
        with self.assertRaises(RuntimeError):
            layer.set_cmyk_correction(adj.SelectiveColorsTypes.REDS, c)
        self.assertEqual(layer.get_cmyk_correction(adj.SelectiveColorsTypes.REDS).cyan, 0)
        with self.assertRaises(TypeError):
            adj.CmykCorrection(1)
        with self.assertRaises(OverflowError):
            c.cyan = 32768
        with self.assertRaisesRegex(TypeError, "can't build CorrectionMethodTypes value from 'int'"):
            layer.correction_method = 1
        with self.assertRaises(AttributeError):
            layer.version = 2
        self.assertIs(adj.CorrectionMethodTypes(1), adj.CorrectionMethodTypes.ABSOLUTE)
        self.assertEqual(int(adj.SelectiveColorsTypes.BLACKS), 8)

    def test_cmyk_mixer_channel_from_bytes(self):
        data = bytes((0, 10, 0xFF, 0xF6, 0, 0, 0, 100, 0, 5))
        c = adj.CmykMixerChannel(data)
        self.assertEqual((c.cyan, c.magenta, c.yellow, c.black, c.constant), (10, -10, 0, 100, 5))
        self.assertEqual(bytes(adj.CmykMixerChannel(data=bytearray(data)).get_raw_data()), data)
        c.yellow = -1
        self.assertEqual(bytes(c.get_raw_data())[4:6], b"\xff\xff")
        for bad in (b"", bytes(9), bytes(11), None):
            with self.subTest(data=bad):
                with self.assertRaises(RuntimeError):
                    adj.CmykMixerChannel(bad)
        with self.assertRaisesRegex(TypeError, "can't build byte\\[\\] from 'str'"):
            adj.CmykMixerChannel("0123456789")
        # A construction that fails keeps no channel, not even an earlier one.
        c = adj.CmykMixerChannel(data)
        with self.assertRaises(RuntimeError):
            c.__init__(bytes(3))
        with self.assertRaisesRegex(ValueError, "not initialized"):
            c.cyan

    def test_settings_checked(self):
        image = PsdImage(8, 8)
        threshold = image.add_threshold_adjustment_layer()
        posterize = image.add_posterize_adjustment_layer()
        hue = image.add_hue_saturation_adjustment_layer()
        bw = image.add_black_white_adjustment_layer()
        cases = [
            (lambda: setattr(threshold, "level", 0), RuntimeError),
            (lambda: setattr(threshold, "level", 256), RuntimeError),
            (lambda: setattr(threshold, "level", 32768), OverflowError),
            (lambda: setattr(posterize, "levels", 1), RuntimeError),
            (lambda: setattr(posterize, "levels", 2.0), TypeError),
            (lambda: hue.get_range(6), RuntimeError),
            (lambda: hue.get_range(-1), RuntimeError),
            (lambda: setattr(hue, "colorize", 1), TypeError),
            (lambda: setattr(bw, "tint_color_red", 256.0), RuntimeError),
            (lambda: setattr(bw, "tint_color_red", "red"), TypeError),
        ]
        for i, (f, error) in enumerate(cases):
            with self.subTest(case=i):
                with self.assertRaises(error):
                    f()
        self.assertEqual((threshold.level, posterize.levels), (128, 4))
        bw.tint_color_green = 10.4
        self.assertEqual(bw.tint_color_green, 10.0)
        self.assertEqual(bw.tint_color & 0xFF00, 10 << 8)

    def test_an_edit_reaches_the_record(self):
        image = PsdImage(8, 8)
        layer = image.add_levels_adjustment_layer()
        layer.get_channel(1).output_shadow_level = 30
        resource = [r for r in image.layers[-1].resources if r.key == int.from_bytes(b"levl", "big")][0]
        levl = layers.layerresources.LevlResource._cast_to(resource).value
        self.assertEqual(levl.get_channel(1).output_shadow_level, 30)
        curves = image.add_curves_adjustment_layer()
        self.assertTrue(curves.is_continuous_manager_used)
        self.assertFalse(curves.is_discrete_manager_used)
        self.assertEqual(curves.get_curves_manager().max_channel_count, 4)


if __name__ == "__main__":
    unittest.main()
