"""The adjustment settings records as layer resources: every record of the
corpus against what psd-tools parses for the same block, records edited,
saved and read back (by us and by psd-tools), records made from their
constructors and read by psd-tools, the curves managers and the checks of
sizes and ranges."""

import io
import os
import struct
import unittest

import vemora.psd as psd
import outside
import support
from test_layers import TmpDir

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
lr = layers.layerresources
Color = psd.Color

CORPUS = support.CORPUS

# The classes of the record keys.
CLASSES = {
    b"blnc": lr.BlncResource, b"brit": lr.BritResource, b"expA": lr.ExpaResource, b"CgEd": lr.CgEdResource,
    b"hue2": lr.Hue2Resource, b"curv": lr.CurvResource, b"levl": lr.LevlResource, b"post": lr.PostResource,
    b"nvrt": lr.NvrtResource, b"vibA": lr.VibAResource, b"blwh": lr.BlwhResource, b"mixr": lr.MixrResource,
}


def oracle(*paths):
    return outside.oracle_json("adjustment_resources/oracle", *paths)


def fourcc(key):
    return int.from_bytes(key, "big")


def corpus_files():
    """The corpus documents that hold an adjustment record of ours."""
    return support.corpus_with_blocks(CLASSES)


def typed(resource):
    """The resource as the class of its key (the class it already is)."""
    key = resource.key.to_bytes(4, "big")
    cls = CLASSES.get(key)
    if cls is None:
        return None
    cast = cls._cast_as(resource).value
    assert cast is not None, key
    return cast


def curve_points(manager, channel):
    cont = lr.CurvesContinuousManager._cast_to(manager).value
    out = []
    for i in range(cont.get_curve_point_count(channel)):
        p = cont.get_curve_point_by_index(channel, i)
        out.append([p.y, p.x])  # stored output first, as psd-tools lists them
    return out


class Fields(object):
    """What our typed record says, in psd-tools' terms."""

    @staticmethod
    def blnc(r):
        return dict(shadows=[r.shadows_cyan_red_balance, r.shadows_magenta_green_balance,
                             r.shadows_yellow_blue_balance],
                    midtones=[r.midtones_cyan_red_balance, r.midtones_magenta_green_balance,
                              r.midtones_yellow_blue_balance],
                    highlights=[r.highlights_cyan_red_balance, r.highlights_magenta_green_balance,
                                r.highlights_yellow_blue_balance],
                    luminosity=int(r.preserve_luminosity))

    @staticmethod
    def brit(r):
        # psd-tools reads the three values unsigned: a negative brightness
        # comes out as 65536 less it. The record holds signed values (the
        # slider runs from -150 to 150), so we compare modulo 2**16.
        return dict(brightness=r.brightness & 0xFFFF, contrast=r.contrast & 0xFFFF,
                    mean=r.mean_value_for_brightness_and_contrast & 0xFFFF, lab=int(r.lab_color))

    @staticmethod
    def expA(r):
        return dict(version=r.version, exposure=r.exposure, offset=r.offset, gamma=r.gamma_correction)

    @staticmethod
    def hue2(r):
        values = [r.hue, r.saturation, r.lightness]
        items = [[[c.most_left_border, c.left_border, c.right_border, c.most_right_border],
                  [c.hue, c.saturation, c.lightness]] for c in r.ranges]
        return dict(version=r.version, enable=int(r.colorize), values=values, items=items)

    @staticmethod
    def levl(r):
        out = []
        i = 0
        while True:
            try:
                c = r.get_channel(i)
            except RuntimeError:
                break
            out.append([c.input_shadow_level, c.input_highlight_level, c.output_shadow_level,
                        c.output_highlight_level, round(c.input_midtone_level * 100)])
            i += 1
        return dict(version=r.version, records=out)

    @staticmethod
    def blwh(r):
        tint = r.tint_color & 0xFFFFFF
        return {"Rd  ": r.reds, "Yllw": r.yellows, "Grn ": r.greens, "Cyn ": r.cyans, "Bl  ": r.blues,
                "Mgnt": r.magentas, "useTint": r.use_tint, "tintColor": [tint >> 16, tint >> 8 & 0xFF, tint & 0xFF],
                "bwPresetKind": r.bw_preset_kind, "blackAndWhitePresetFileName": r.black_and_white_preset_file_name}

    @staticmethod
    def mixr(r):
        # psd-tools reads the first output channel's five values.
        return dict(version=r.version, monochrome=int(r.monochrome),
                    data=list(struct.unpack(">5h", bytes(r.get_channel_info(0)))))

    @staticmethod
    def post(r):
        return dict(levels=r.levels)


class TestCorpusAgainstPsdTools(unittest.TestCase):
    def test_every_record_equals_psd_tools(self):
        files = corpus_files()
        if not files:
            self.skipTest("no corpus at %s" % CORPUS)
        expected = oracle(*files)
        seen = set()
        for path in files:
            if expected[path] is None:
                continue
            with PsdImage(path) as image:
                records = list(image.layers)
                want = expected[path]
                self.assertEqual(len(records), len(want), path)
                for index, (layer, theirs) in enumerate(zip(records, want)):
                    for resource in layer.resources:
                        key = resource.key.to_bytes(4, "big").decode("latin-1")
                        if key not in theirs:
                            continue
                        ours = typed(resource)
                        if ours is None:
                            continue
                        seen.add(key)
                        with self.subTest(file=os.path.relpath(path, CORPUS), layer=index, key=key):
                            self.assertIsInstance(ours, CLASSES[key.encode("latin-1")])
                            self.check(key, ours, theirs[key])
        self.assertTrue({"blnc", "brit", "expA", "CgEd", "hue2", "curv", "levl", "post", "nvrt", "vibA"} <= seen,
                        seen)

    def check(self, key, ours, theirs):
        if key == "hue2":
            got = Fields.hue2(ours)
            self.assertEqual(got["version"], theirs["version"])
            self.assertEqual(got["enable"], theirs["enable"])
            self.assertEqual(got["values"], theirs["colorization"] if theirs["enable"] else theirs["master"])
            self.assertEqual(got["items"], theirs["items"])
        elif key == "curv":
            self.assertEqual(ours.is_data_stored_discretely, theirs["is_map"])
            manager = ours.get_curve_manager()
            channels = theirs["extra"] if "extra" in theirs else list(enumerate(theirs["data"]))
            self.assertEqual(manager.max_channel_count, len(channels))
            for index, (channel_id, points) in enumerate(channels):
                if theirs["is_map"]:
                    self.assertEqual(list(ours.get_channel_data(index)), points)
                else:
                    self.assertEqual(curve_points(manager, index), points)
        elif key == "CgEd":
            self.assertEqual(ours.version, theirs["Vrsn"])
            self.assertEqual(ours.brightness, theirs["Brgh"])
            self.assertEqual(ours.contrast, theirs["Cntr"])
            self.assertEqual(ours.mean_value_for_brightness_and_contrast, theirs["means"])
            self.assertEqual(ours.lab_color, theirs["Lab "])
            self.assertEqual(ours.use_legacy, theirs["useLegacy"])
            self.assertEqual(ours.auto, theirs["Auto"])
        elif key == "vibA":
            self.assertEqual(ours.vibrance, theirs.get("vibrance", 0))
            self.assertEqual(ours.saturation, theirs.get("Strt", 0))
        elif key == "nvrt":
            self.assertEqual(ours.length, 0)
        elif key == "blwh":
            # psd-tools keeps the tint as the stored reals and the preset's
            # name with its terminating null.
            tint = theirs["tintColor"]
            self.assertEqual(Fields.blwh(ours), dict(
                theirs, tintColor=[round(tint[k]) for k in ("Rd  ", "Grn ", "Bl  ")],
                blackAndWhitePresetFileName=theirs["blackAndWhitePresetFileName"].rstrip("\x00")))
        elif key == "expA":
            got = Fields.expA(ours)
            for name in got:
                self.assertEqual(got[name], theirs[name], name)
        else:
            self.assertEqual(getattr(Fields, key)(ours), theirs)

    def test_unchanged_records_save_byte_exact(self):
        files = corpus_files()
        if not files:
            self.skipTest("no corpus at %s" % CORPUS)
        for path in files[:6]:
            with self.subTest(file=os.path.relpath(path, CORPUS)):
                with PsdImage(path) as image:
                    for layer in image.layers:
                        for resource in layer.resources:
                            ours = typed(resource)
                            if ours is None:
                                continue
                            # Reading every field leaves the block as it was.
                            before = _saved(resource)
                            for name in dir(ours):
                                if not name.startswith("_") and name not in ("save", "get_type"):
                                    try:
                                        getattr(ours, name)
                                    except RuntimeError:
                                        pass
                            self.assertEqual(_saved(ours), before)


def _saved(resource):
    stream = io.BytesIO()
    resource.save(psd.StreamContainer(stream), 1)
    return stream.getvalue()


def first(image, key):
    """The first record holding `key`, and its resource as its class."""
    for index, layer in enumerate(image.layers):
        for resource in layer.resources:
            if resource.key == fourcc(key):
                return index, typed(resource)
    raise AssertionError("no %r record" % key)


class TestEditsSaved(TmpDir):
    # (document, key, edit, what psd-tools must read after saving)
    CASES = [
        ("psdtools/layers/color-balance.psd", b"blnc",
         lambda r: (setattr(r, "midtones_cyan_red_balance", -77), setattr(r, "preserve_luminosity", False)),
         lambda t: t["midtones"][0] == -77 and t["luminosity"] == 0),
        ("psdtools/layers/brightness-contrast.psd", b"brit",
         lambda r: (setattr(r, "brightness", 33), setattr(r, "contrast", 44)),
         lambda t: t["brightness"] == 33 and t["contrast"] == 44),
        ("psdtools/layers/brightness-contrast.psd", b"CgEd",
         lambda r: (setattr(r, "brightness", 40000), setattr(r, "use_legacy", True)),
         lambda t: t["Brgh"] == 40000 and t["useLegacy"] is True),
        ("psdtools/layers/exposure.psd", b"expA",
         lambda r: (setattr(r, "exposure", 1.5), setattr(r, "gamma_correction", 0.5)),
         lambda t: t["exposure"] == 1.5 and t["gamma"] == 0.5),
        ("psdtools/clip-adjustment.psd", b"hue2",
         lambda r: (setattr(r, "colorize", False), setattr(r, "saturation", -20),
                    setattr(r.ranges[2], "left_border", 100)),
         lambda t: t["enable"] == 0 and t["master"][1] == -20 and t["items"][2][0][1] == 100),
        ("psdtools/adjustments/levels_rgb.psd", b"levl",
         lambda r: (setattr(r.get_channel(1), "input_shadow_level", 12),
                    setattr(r.get_channel(1), "input_midtone_level", 1.25)),
         lambda t: t["records"][1][0] == 12 and t["records"][1][4] == 125),
        ("psdtools/adjustments/posterize_rgb.psd", b"post", lambda r: setattr(r, "levels", 9),
         lambda t: t["levels"] == 9),
        ("psdtools/layers/vibrance.psd", b"vibA",
         lambda r: (setattr(r, "vibrance", 35), setattr(r, "saturation", -12)),
         lambda t: t["vibrance"] == 35 and t["Strt"] == -12),
        ("psdtools/adjustments/curves_rgb.psd", b"curv",
         lambda r: lr.CurvesContinuousManager._cast_to(r.get_curve_manager()).value.add_curve_point(0, 100, 30),
         lambda t: [30, 100] in t["extra"][0][1] and [30, 100] in t["data"][0]),
    ]

    def test_edit_save_reread(self):
        for doc, key, edit, seen in self.CASES:
            with self.subTest(doc=doc, key=key):
                src = os.path.join(CORPUS, doc)
                if not os.path.exists(src):
                    self.skipTest("no corpus")
                out = self.path(key.decode() + ".psd")
                with PsdImage(src) as image:
                    index, record = first(image, key)
                    edit(record)
                    fields_before = {n: getattr(record, n) for n in ("length",)}
                    image.save(out)
                with PsdImage(out) as image:
                    again_index, again = first(image, key)
                    self.assertEqual(again_index, index)
                    self.assertEqual(again.length, fields_before["length"])
                theirs = oracle(out)[out][index][key.decode()]
                self.assertTrue(seen(theirs), theirs)


class TestMadeFromScratch(TmpDir):
    def build(self):
        r = {}
        b = lr.BlncResource()
        b.shadows_yellow_blue_balance = 25
        r[b"blnc"] = b
        r[b"brit"] = lr.BritResource(10, -20, 127, False)
        r[b"expA"] = lr.ExpaResource(1, 0, 1)
        r[b"CgEd"] = lr.CgEdResource()
        h = lr.Hue2Resource()
        h.hue = 15
        r[b"hue2"] = h
        c = lr.CurvResource(4)
        lr.CurvesContinuousManager._cast_to(c.get_curve_manager()).value.add_curve_point(1, 64, 200)
        r[b"curv"] = c
        r[b"levl"] = lr.LevlResource()
        p = lr.PostResource()
        p.levels = 6
        r[b"post"] = p
        r[b"nvrt"] = lr.NvrtResource()
        v = lr.VibAResource()
        v.vibrance = 20
        r[b"vibA"] = v
        r[b"blwh"] = lr.BlwhResource()
        r[b"mixr"] = lr.MixrResource()
        r[b"phfl"] = lr.PhflResourceVersion3()
        return r

    def test_new_records_are_read_by_psd_tools(self):
        made = self.build()
        out = self.path("made.psd")
        with PsdImage(16, 16) as image:
            layer = image.add_regular_layer()
            layer.resources = list(layer.resources) + list(made.values())
            image.save(out)
        with PsdImage(out) as image:
            index = len(image.layers) - 1
            keys = {r.key for r in image.layers[index].resources}
            for key in made:
                self.assertIn(fourcc(key), keys, key)
        theirs = oracle(out)[out][index]
        self.assertEqual(theirs["blnc"]["shadows"], [0, 0, 25])
        self.assertEqual(theirs["brit"], dict(brightness=10, contrast=65536 - 20, mean=127, lab=0))
        self.assertEqual((theirs["expA"]["exposure"], theirs["expA"]["gamma"]), (1.0, 1.0))
        self.assertEqual(theirs["CgEd"]["means"], 127)
        self.assertEqual(theirs["hue2"]["master"], [15, 0, 0])
        self.assertEqual(theirs["hue2"]["items"][1][0], [15, 45, 75, 105])
        self.assertEqual(theirs["curv"]["extra"][1], [1, [[0, 0], [200, 64], [255, 255]]])
        self.assertEqual(len(theirs["levl"]["records"]), 29)
        self.assertEqual(theirs["levl"]["records"][0], [0, 255, 0, 255, 100])
        self.assertEqual(theirs["post"], dict(levels=6))
        self.assertEqual(theirs["nvrt"], {})
        self.assertEqual(theirs["vibA"]["vibrance"], 20)
        self.assertEqual(theirs["blwh"]["Rd  "], 40)
        self.assertEqual(theirs["mixr"]["data"], [100, 0, 0, 0, 0])
        self.assertEqual(theirs["phfl"]["version"], 3)
        self.assertEqual(theirs["phfl"]["density"], 25)


class TestCurves(unittest.TestCase):
    def test_continuous_manager_edits(self):
        m = lr.CurvesContinuousManager(3)
        self.assertEqual(m.max_channel_count, 3)
        self.assertEqual(m.get_curve_point_count(2), 2)
        m.add_curve_point(2, 128, 64)
        m.add_curve_point(channel_index=2, x=200, y=220)
        self.assertEqual([(m.get_curve_point_by_index(2, i).x, m.get_curve_point_by_index(2, i).y)
                          for i in range(4)], [(0, 0), (128, 64), (200, 220), (255, 255)])
        m.update_curve_point(2, 1, 100, 50)
        self.assertEqual(m.get_curve_point_by_index(2, 1).x, 100)
        m.remove_curve_point(2, 1)
        self.assertEqual(m.get_curve_point_count(2), 3)
        with self.assertRaises(OverflowError):
            m.add_curve_point(0, 256, 0)
        for call in (lambda: m.add_curve_point(5, 1, 1), lambda: m.get_curve_point_by_index(0, 9),
                     lambda: m.add_curve_point(0, 0, 9),  # the input 0 is taken
                     lambda: m.remove_curve_point(0, 0)):  # a curve keeps two points
            with self.assertRaises(RuntimeError):
                call()
        with self.assertRaises(RuntimeError):
            lr.CurvesContinuousManager(0)

    def test_spline_through_the_points(self):
        c = lr.CurvResource(1)
        m = lr.CurvesContinuousManager._cast_to(c.get_active_manager()).value
        self.assertEqual(list(c.get_channel_data(0)), list(range(256)))
        m.add_curve_point(0, 128, 64)
        table = c.get_channel_data(0)
        self.assertIsInstance(table, bytearray)
        # A natural cubic spline through (0,0) (128,64) (255,255): worked by
        # hand, 19.9 at 64 and 148.4 at 192 (the second derivative at the
        # middle point 6*(191/127 - 64/128)/510), the points themselves.
        self.assertEqual((table[0], table[64], table[128], table[192], table[255]), (0, 20, 64, 148, 255))

    def test_discrete_tables(self):
        c = lr.CurvResource(2)
        m = lr.CurvesContinuousManager._cast_to(c.get_curve_manager()).value
        m.add_curve_point(1, 128, 64)
        spline = bytes(c.get_channel_data(1))
        c.is_data_stored_discretely = True
        self.assertTrue(c.is_data_stored_discretely)
        manager = c.get_active_manager()
        self.assertIs(type(manager), lr.CurvesManager)
        self.assertIsNone(lr.CurvesContinuousManager._cast_as(manager).value)
        d = lr.CurvesDiscreteManager._cast_to(manager).value
        self.assertEqual(bytes(c.get_channel_data(1)), spline)
        d.set_value_in_position(0, 10, 99)
        self.assertEqual(d.get_value_in_position(0, 10), 99)
        d.set_to_default_value_in_position(0, 10)
        self.assertEqual(d.get_value_in_position(0, 10), 10)
        d.set_value_of_whole_channel(1, bytes(reversed(range(256))))
        self.assertEqual(c.get_channel_data(1)[0], 255)
        for bad in (b"", bytes(255), bytes(257), None):
            with self.assertRaises(RuntimeError):
                d.set_value_of_whole_channel(1, bad)
        with self.assertRaises(RuntimeError):
            c.is_data_stored_discretely = False  # tables hold no points to return to
        again = lr.CurvResource(_saved(c)[12:])
        self.assertTrue(again.is_data_stored_discretely)
        self.assertEqual(again.get_channel_data(1)[0], 255)


class TestChecks(unittest.TestCase):
    def test_setters_check_their_values(self):
        """Each checked setter: the values it takes, its edges among them,
        and one it refuses, with the exception and message it raises."""
        image = psd.fileformats.psd.PsdImage(8, 8)
        sf = layers.smartfilters
        blend = psd.fileformats.core.blending.BlendMode
        nan, inf = float("nan"), float("inf")
        range_error = "ArgumentOutOfRangeException"
        cases = [
            (lr.PhflResourceVersion3, "density", (1, 100), 0, range_error, "The density is 1 to 100 percent, not 0."),
            (lr.PhflResourceVersion2, "density", (50,), 101, range_error, "The density is 1 to 100 percent, not 101."),
            (lambda: image.add_photo_filter_layer(psd.Color.from_argb(255, 236, 138, 0)), "density", (1, 100), 0, range_error,
             "The density is 1 to 100 percent, not 0."),
            (lr.PostResource, "levels", (2, 255), 1, range_error, "Posterize takes 2 to 255 levels, not 1."),
            (image.add_posterize_adjustment_layer, "levels", (2, 255), 256, range_error,
             "Posterize takes 2 to 255 levels, not 256."),
            (lambda: lr.LevlResource().get_channel(0), "input_shadow_level", (0, 255), -1, range_error,
             "The input shadow level is 0 to 255, not -1."),
            (lambda: lr.LevlResource().get_channel(1), "input_highlight_level", (0, 255), 256, range_error,
             "The input highlight level is 0 to 255, not 256."),
            (lambda: lr.LevlResource().get_channel(2), "output_shadow_level", (0, 255), 300, range_error,
             "The output shadow level is 0 to 255, not 300."),
            (lambda: image.add_levels_adjustment_layer().master_channel, "output_highlight_level", (0, 255), -5,
             range_error, "The output highlight level is 0 to 255, not -5."),
            (image.add_threshold_adjustment_layer, "level", (1, 255), 0, range_error,
             "The threshold level is 1 to 255, not 0."),
            (image.add_selective_color_adjustment_layer, "correction_method",
             (layers.adjustmentlayers.CorrectionMethodTypes.ABSOLUTE,
              layers.adjustmentlayers.CorrectionMethodTypes.RELATIVE), None, None, None),
            (lambda: image.add_invert_adjustment_layer().blending_options.add_stroke(layers.fillsettings.FillType.COLOR),
             "position", (layers.layereffects.StrokePosition.OUTSIDE, layers.layereffects.StrokePosition.INSIDE),
             None, None, None),
            (lr.LiFeDataSource, "file_size", (0, 2 ** 40), -1, range_error,
             "A file size is not negative. (Parameter 'value')"),
            (lr.TypeToolFontInfo, "design_axes", (0, 65535), 65536, range_error,
             "A font has from 0 to 65535 design axes. (Parameter 'value')"),
            (lr.strokeresources.VstkResource, "stroke_style_opacity", (0, 100), 101, range_error,
             "The opacity is a percentage from 0 to 100, not 101. (Parameter 'value')"),
            (layers.fillsettings.PatternFillSettings, "pattern_width", (1, 30000), 0, range_error,
             "A pattern side is from 1 to 30000 pixels, not 0. (Parameter 'value')"),
            (layers.fillsettings.PatternFillSettings, "pattern_height", (1, 30000), 30001, range_error,
             "A pattern side is from 1 to 30000 pixels, not 30001. (Parameter 'value')"),
            (sf.GaussianBlurSmartFilter, "radius", (0.1, 1000), 0.05, range_error,
             "The radius must lie between 0.1 and 1000. (Parameter 'value')"),
            (sf.GaussianBlurSmartFilter, "radius", (), nan, range_error,
             "The radius must lie between 0.1 and 1000. (Parameter 'value')"),
            (sf.AddNoiseSmartFilter, "amount_noise", (0.1, 400), 400.5, range_error,
             "The amount must lie between 0.1 and 400. (Parameter 'value')"),
            (sf.AddNoiseSmartFilter, "opacity", (0, 100), -1, range_error,
             "The opacity must lie between 0 and 100. (Parameter 'value')"),
            (sf.SharpenSmartFilter, "opacity", (), nan, range_error,
             "The opacity must lie between 0 and 100. (Parameter 'value')"),
            (lambda: sf.DisplaceSmartFilter("m.png", False), "horizontal_scale", (-999, 999), -1000, range_error,
             "The scale must lie between -999 and 999. (Parameter 'value')"),
            (lambda: sf.DisplaceSmartFilter("m.png", False), "vertical_scale", (0,), inf, "ArgumentException",
             "The value is not a finite number. (Parameter 'value')"),
            (lambda: sf.DisplaceSmartFilter("m.png", False), "vertical_scale", (), nan, "ArgumentException",
             "The value is not a finite number. (Parameter 'value')"),
            (lambda: sf.DisplaceSmartFilter("m.png", False), "displacement_method",
             (sf.DisplacementMethod.TILE, sf.DisplacementMethod.STRETCH), None, None, None),
            (lambda: sf.DisplaceSmartFilter("m.png", False), "undefined_areas",
             (sf.UndefinedAreas.WRAP_AROUND, sf.UndefinedAreas.REPEAT_EDGE_PIXELS), None, None, None),
            (sf.AddNoiseSmartFilter, "distribution", (sf.NoiseDistribution.GAUSSIAN, sf.NoiseDistribution.UNIFORM),
             None, None, None),
            (sf.AddNoiseSmartFilter, "blend_mode", (blend.MULTIPLY, blend.NORMAL), blend.ABSENT, "ArgumentException",
             "A smart filter cannot blend in this mode. (Parameter 'value')"),
        ]
        for make, name, good, bad, error, message in cases:
            with self.subTest(name=name, owner=getattr(make, "__name__", "")):
                target = make()
                for value in good:
                    setattr(target, name, value)
                    got = getattr(target, name)
                    if isinstance(value, float):
                        self.assertAlmostEqual(got, value, places=5)
                    else:
                        self.assertEqual(got, value)
                if error is None:
                    continue
                kept = getattr(target, name)
                with self.assertRaises(RuntimeError) as cm:
                    setattr(target, name, bad)
                self.assertIn(error, str(cm.exception))
                self.assertIn(message, str(cm.exception))
                self.assertEqual(getattr(target, name), kept)  # a refused value leaves the record as it was

    def test_constructors_and_sizes(self):
        for cls in (lr.BritResource, lr.ExpaResource, lr.Hue2Resource, lr.LevlResource, lr.MixrResource,
                    lr.PhflResourceVersion2, lr.PhflResourceVersion3, lr.CurvResource, lr.NvrtResource):
            with self.subTest(cls=cls.__name__):
                with self.assertRaises(RuntimeError):
                    cls(None)
        for cls in (lr.BritResource, lr.ExpaResource, lr.Hue2Resource, lr.LevlResource, lr.CurvResource):
            with self.subTest(cls=cls.__name__):
                with self.assertRaises(RuntimeError):
                    cls(b"\x00")
        with self.assertRaises(RuntimeError):
            lr.ColorRangeHsl(bytes(13))
        r = lr.ColorRangeHsl(struct.pack(">7h", 315, 345, 15, 45, 1, 2, 3))
        self.assertEqual((r.most_left_border, r.most_right_border, r.lightness), (315, 45, 3))
        self.assertTrue(r.is_hue_in_small_range(0))
        self.assertFalse(r.is_hue_in_small_range(330))
        self.assertTrue(r.is_hue_in_big_range(330))
        self.assertEqual(r.get_range_coefficient(330), 0.5)
        self.assertEqual(r.get_range_coefficient(180), 0.0)
        stream = io.BytesIO()
        r.save(psd.StreamContainer(stream))
        self.assertEqual(stream.getvalue(), struct.pack(">7h", 315, 345, 15, 45, 1, 2, 3))
        with self.assertRaises(RuntimeError):
            lr.PhflResourceVersion2(lr.PhflResourceVersion3().save and _saved(lr.PhflResourceVersion3())[12:])

    def test_channel_settings(self):
        m = lr.MixrResource()
        self.assertEqual(bytes(m.get_channel_info(1)), struct.pack(">5h", 0, 100, 0, 0, 0))
        m.set_channel_info(0, struct.pack(">5h", 50, 50, 0, 0, 0))
        self.assertEqual(bytes(m.get_channel_info(0)), struct.pack(">5h", 50, 50, 0, 0, 0))
        for bad in (bytes(9), bytes(11), None):
            with self.assertRaises(RuntimeError):
                m.set_channel_info(0, bad)
        with self.assertRaises(RuntimeError):
            m.get_channel_info(4)
        m.monochrome = True
        self.assertTrue(m.monochrome)

    def test_ranges(self):
        p = lr.PostResource()
        for bad in (1, 256):
            with self.assertRaises(RuntimeError):
                p.levels = bad
        self.assertEqual(p.levels, 4)
        levels = lr.LevlResource()
        with self.assertRaises(RuntimeError):
            levels.get_channel(29)
        ch = levels.get_channel(0)
        with self.assertRaises(RuntimeError):
            ch.input_shadow_level = 256
        with self.assertRaises(RuntimeError):
            ch.input_midtone_level = 10.0
        ch.input_midtone_level = 0.5
        self.assertEqual(levels.get_channel(0).input_midtone_level, 0.5)

    def test_loaders_hand_out_the_class_of_the_record(self):
        registry = layers.LayerResourcesRegistry
        b = lr.BlncResource()
        b.highlights_magenta_green_balance = -3
        for made, cls in ((b, lr.BlncResource), (lr.PhflResourceVersion2(), lr.PhflResourceVersion2),
                          (lr.PhflResourceVersion3(), lr.PhflResourceVersion3), (lr.CurvResource(3), lr.CurvResource)):
            with self.subTest(cls=cls.__name__):
                loaded = registry.load_resource_by_first_supported_descriptor(io.BytesIO(_saved(made)), 1)
                self.assertIsNotNone(cls._cast_as(loaded).value)
                self.assertEqual(_saved(loaded), _saved(made))
        self.assertIsNone(lr.PhflResourceVersion2._cast_as(
            registry.load_resource_by_first_supported_descriptor(io.BytesIO(_saved(lr.PhflResourceVersion3())),
                                                                 1)).value)
        loaded = registry.load_resource_by_first_supported_descriptor(io.BytesIO(_saved(b)), 1)
        self.assertEqual(lr.BlncResource._cast_to(loaded).value.highlights_magenta_green_balance, -3)

    def test_type_tool_keys_are_the_record_keys(self):
        for key, cls in sorted(CLASSES.items()):
            with self.subTest(key=key):
                self.assertEqual(cls.TYPE_TOOL_KEY, fourcc(key))
        self.assertEqual(lr.PhflResourceVersion2.TYPE_TOOL_KEY, fourcc(b"phfl"))
        self.assertEqual(lr.PhflResourceVersion3().TYPE_TOOL_KEY, fourcc(b"phfl"))
        with self.assertRaises(AttributeError):
            lr.BlncResource().TYPE_TOOL_KEY = 1

    def test_deleting_a_property_is_refused(self):
        b = lr.BlncResource()
        with self.assertRaises(Exception):
            del b.preserve_luminosity
        self.assertTrue(b.preserve_luminosity)


class TestPhotoFilter(unittest.TestCase):
    def test_colours_through_lab_and_xyz(self):
        for cls, version in ((lr.PhflResourceVersion2, 2), (lr.PhflResourceVersion3, 3)):
            with self.subTest(version=version):
                f = cls()
                self.assertEqual(f.version, version)
                self.assertEqual(f.density, 25)
                self.assertTrue(f.preserve_luminosity)
                for rgb in ((255, 0, 0), (0, 128, 255), (255, 255, 255)):
                    f.set_rgb_color(Color.from_argb(*rgb))
                    got = f.get_rgb_color()
                    for a, b in zip((got.r, got.g, got.b), rgb):
                        self.assertLessEqual(abs(a - b), 1, (got, rgb))
        v2 = lr.PhflResourceVersion2()
        v2.set_rgb_color(Color.from_argb(255, 255, 255))
        self.assertEqual(v2.color_space, 7)
        self.assertEqual((v2.component_l, v2.component_a, v2.component_b), (10000, 0, 0))
        v3 = lr.PhflResourceVersion3()
        v3.set_rgb_color(Color.from_argb(255, 255, 255))
        self.assertAlmostEqual(v3.color_y, 100.0, places=2)  # the D50 white, Y 100
        self.assertAlmostEqual(v3.color_x, 96.42, places=1)
        with self.assertRaises(RuntimeError):
            v3.color_space  # XYZ names no colour space


if __name__ == "__main__":
    unittest.main()
