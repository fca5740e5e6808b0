"""Layer effects and fill settings through the blending options of a layer:
on every corpus layer with an effects descriptor the typed effects equal
what psd-tools reads; each effect and fill added to a new document, edited,
saved, read back, and read by psd-tools (new fill layers of each kind too);
each effect kind drawn where it should be and gone from the render when it
or all effects are switched off; removal and reordering of effects, with the
effects of kinds the module has no class for kept."""

import glob
import io
import json
import os
import unittest

import vemora.psd as psd
import outside
import support
from support import TmpDir

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
fx = layers.layereffects
fs = layers.fillsettings
gradient = layers.gradient
BlendMode = psd.fileformats.core.blending.BlendMode
Color = psd.Color
Layer = layers.Layer
Rectangle = psd.Rectangle

CORPUS = support.CORPUS


def fourcc(code):
    return int.from_bytes(code, "big")


# The mode names of the descriptors, as the module's blend keys.
MODES = {"Nrml": b"norm", "Mltp": b"mul ", "Scrn": b"scrn", "Ovrl": b"over", "Dslv": b"diss", "Drkn": b"dark",
         "Lghn": b"lite", "CBrn": b"idiv", "CDdg": b"div ", "SftL": b"sLit", "HrdL": b"hLit", "Dfrn": b"diff",
         "Xclu": b"smud", "H   ": b"hue ", "Strt": b"sat ", "Clr ": b"colr", "Lmns": b"lum ",
         "linearBurn": b"lbrn", "linearDodge": b"lddg", "vividLight": b"vLit", "linearLight": b"lLit",
         "pinLight": b"pLit", "hardMix": b"hMix", "darkerColor": b"dkCl", "lighterColor": b"lgCl",
         "subtract": b"fsub", "divide": b"fdiv"}

CLASSES = {"DrSh": fx.DropShadowEffect, "IrSh": fx.InnerShadowEffect, "OrGl": fx.OuterGlowEffect,
           "SoFi": fx.ColorOverlayEffect, "GrFl": fx.GradientOverlayEffect, "patternFill": fx.PatternOverlayEffect,
           "FrFX": fx.StrokeEffect}
POSITIONS = {"InsF": fx.StrokePosition.INSIDE, "CtrF": fx.StrokePosition.CENTER, "OutF": fx.StrokePosition.OUTSIDE}
PAINTS = {"SClr": fs.FillType.COLOR, "GrFl": fs.FillType.GRADIENT, "Ptrn": fs.FillType.PATTERN}


HAVE_CORPUS = os.path.isdir(CORPUS)


def corpus_files():
    out = sorted(glob.glob(os.path.join(CORPUS, "agpsd", "*", "src.psd")))
    out += sorted(glob.glob(os.path.join(CORPUS, "psdtools", "**", "*.psd"), recursive=True))
    return out


def records_of(image):
    """The layer records in file order (the layers list, groups' ends too)."""
    return list(image.layers)


def square_document(path=None):
    image = PsdImage(20, 20)
    n = 8 * 8
    image.add_layer(Layer(Rectangle(6, 6, 8, 8), bytes([200]) * n, bytes([30]) * n, bytes([40]) * n, "square"))
    return image


@unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
@unittest.skipUnless(HAVE_CORPUS, "no corpus")
class TestCorpusEffects(unittest.TestCase):
    def test_typed_effects_equal_what_psd_tools_reads(self):
        files = corpus_files()
        theirs = outside.oracle_json("layer_effects/psd_tools_effects", *files)
        checked = 0
        for path in files:
            for index, effects in theirs.get(path, []):
                if effects is None:
                    continue
                with self.subTest(file=os.path.relpath(path, CORPUS), layer=index):
                    with PsdImage(path) as image:
                        ours = [e for e in records_of(image)[index].blending_options.effects if e.is_visible]
                        wanted = [e for e in effects if e["cls"] in CLASSES]
                        self.assertEqual([type(e) for e in ours], [CLASSES[e["cls"]] for e in wanted])
                        for mine, want in zip(ours, wanted):
                            self.check(mine, want)
                            checked += 1
        self.assertGreater(checked, 10)

    def check(self, mine, want):
        self.assertEqual(mine.opacity, int(want["opacity"] * 255 / 100 + 0.5))
        if want["mode"] in MODES:
            self.assertEqual(mine.blend_mode, BlendMode(fourcc(MODES[want["mode"]])))
        if want.get("color") and hasattr(mine, "color"):
            c = mine.color
            self.assertEqual([c.r, c.g, c.b], want["color"])
        if isinstance(mine, (fx.DropShadowEffect, fx.InnerShadowEffect)):
            # The effect's own angle; psd-tools answers the global one
            # where the effect follows the global light.
            self.assertEqual(mine.angle, round(want["lagl"]))
            self.assertEqual(mine.distance, round(want["distance"]))
            self.assertEqual(mine.size, round(want["size"]))
            self.assertEqual(mine.spread, round(want["choke"]))
            self.assertEqual(mine.noise, round(want["noise"]))
            self.assertEqual(mine.use_global_light, want["use_global_light"])
        if isinstance(mine, fx.DropShadowEffect):
            self.assertEqual(mine.knocks_out, want["layer_knocks_out"])
        if isinstance(mine, fx.OuterGlowEffect):
            self.assertEqual(mine.size, round(want["size"]))
            self.assertEqual(mine.spread, round(want["choke"]))
            self.assertEqual(mine.range, round(want["quality_range"]))
            self.assertEqual(mine.jitter, round(want["quality_jitter"]))
            self.assertEqual(mine.is_anti_aliasing, want["anti_aliased"])
            self.assertEqual(mine.is_soft_blend, want["glow_type"] == "SfBL")
        if isinstance(mine, fx.StrokeEffect):
            self.assertEqual(mine.size, round(want["size"]))
            self.assertEqual(mine.position, POSITIONS[want["position"]])
            self.assertEqual(mine.fill_settings.fill_type, PAINTS[want["fill_type"]])
            self.assertEqual(mine.overprint, want["overprint"])
        if isinstance(mine, fx.GradientOverlayEffect):
            s = mine.settings
            self.assertEqual(s.angle, want["angle"])
            self.assertEqual(s.scale, round(want["scale"]))
            self.assertEqual(s.reverse, want["reversed"])
            self.assertEqual(s.dither, want["dithered"])
            self.assertEqual(s.align_with_layer, want["aligned"])
        if isinstance(mine, fx.PatternOverlayEffect):
            self.assertEqual(mine.settings.scale, want["scale"])
            self.assertEqual(mine.settings.align_with_layer, want["aligned"])


# The settings each effect class reads, by class: what a layer's effects
# keep only in the legacy block (lrFX, which holds no glow range, spread or
# noise) is absent from the descriptor read from it.
EFFECT_SETTINGS = {
    fx.DropShadowEffect: ["angle", "use_global_light", "distance", "spread", "size", "noise", "knocks_out",
                          "opacity", "blend_mode"],
    fx.InnerShadowEffect: ["angle", "use_global_light", "distance", "spread", "size", "noise", "opacity",
                           "blend_mode"],
    fx.OuterGlowEffect: ["spread", "size", "noise", "range", "jitter", "is_soft_blend", "opacity", "blend_mode"],
    fx.ColorOverlayEffect: ["opacity", "blend_mode", "color"],
}


@unittest.skipUnless(HAVE_CORPUS, "no corpus")
class TestLegacyOnlyEffects(unittest.TestCase):
    """Layers whose effects only the legacy block keeps: every setting reads
    as the compositor draws it, so writing back the value read changes
    nothing drawn."""

    PATH = os.path.join(CORPUS, "psdtools", "transparency", "knockout-isolated-groups.psd")

    def load(self):
        return PsdImage._cast_to(psd.Image.load(self.PATH)).value

    def legacy_layers(self, image):
        return [l for l in image.layers if l.name.startswith("Isolated, ")]

    def test_a_glow_without_a_range_reads_the_whole_contour(self):
        image = self.load()
        glows = [g for l in self.legacy_layers(image) for e in l.blending_options.effects
                 for g in [fx.OuterGlowEffect._cast_as(e).value] if g is not None]
        self.assertTrue(glows)
        for g in glows:
            self.assertEqual(g.range, 100)
            self.assertEqual((g.spread, g.noise, g.jitter), (0, 0, 0))

    def test_every_setting_read_is_the_one_drawn(self):
        for cls, names in EFFECT_SETTINGS.items():
            for name in names:
                with self.subTest(effect=cls.__name__, setting=name):
                    image = self.load()
                    effects = [e for l in self.legacy_layers(image) for e in l.blending_options.effects
                               for e in [cls._cast_as(e).value] if e is not None]
                    if not effects:
                        continue
                    for e in effects:
                        e.is_visible = True
                    before = pixels(image)
                    for e in effects:
                        setattr(e, name, getattr(e, name))
                    self.assertEqual(pixels(image), before)


class TestNewEffects(TmpDir):
    def test_each_effect_added_saved_and_read_back(self):
        out = self.path("effects.psd")
        with square_document() as image:
            options = image.layers[-1].blending_options
            shadow = options.add_drop_shadow()
            shadow.color = Color.from_argb(255, 10, 20, 30)
            shadow.opacity = 128
            shadow.angle = 45
            shadow.distance = 7
            shadow.spread = 3
            shadow.size = 9
            shadow.noise = 4
            shadow.use_global_light = False
            shadow.knocks_out = False
            shadow.blend_mode = BlendMode(fourcc(b"scrn"))
            inner = options.add_inner_shadow()
            inner.distance = 2
            inner.size = 11
            glow = options.add_outer_glow()
            glow.size = 12
            glow.range = 40
            glow.jitter = 5
            glow.is_soft_blend = False
            glow.is_anti_aliasing = True
            overlay = options.add_color_overlay()
            overlay.color = Color.from_argb(255, 0, 128, 255)
            overlay.opacity = 255
            grad = options.add_gradient_overlay()
            grad.settings.angle = 30.0
            grad.settings.scale = 80
            grad.settings.reverse = True
            grad.settings.gradient_type = fs.GradientType.RADIAL
            pattern = options.add_pattern_overlay()
            pattern.settings.scale = 150.0
            pattern.settings.pattern_name = "Dots"
            stroke = options.add_stroke(fs.FillType.COLOR)
            stroke.size = 4
            stroke.position = fx.StrokePosition.INSIDE
            fs.ColorFillSettings._cast_to(stroke.fill_settings).value.color = Color.from_argb(255, 1, 2, 3)
            stroke.overprint = True
            image.save(out)
        with PsdImage(out) as image:
            effects = image.layers[-1].blending_options.effects
            self.assertEqual([type(e) for e in effects],
                             [fx.DropShadowEffect, fx.InnerShadowEffect, fx.OuterGlowEffect, fx.ColorOverlayEffect,
                              fx.GradientOverlayEffect, fx.PatternOverlayEffect, fx.StrokeEffect])
            shadow, inner, glow, overlay, grad, pattern, stroke = effects
            c = shadow.color
            self.assertEqual((c.r, c.g, c.b), (10, 20, 30))
            self.assertEqual((shadow.opacity, shadow.angle, shadow.distance, shadow.spread, shadow.size, shadow.noise),
                             (128, 45, 7, 3, 9, 4))
            self.assertFalse(shadow.use_global_light)
            self.assertFalse(shadow.knocks_out)
            self.assertEqual(shadow.blend_mode, BlendMode(fourcc(b"scrn")))
            self.assertEqual(shadow.effect_type, fx.LayerEffectsTypes.DROP_SHADOW)
            self.assertEqual((inner.distance, inner.size), (2, 11))
            self.assertEqual((glow.size, glow.range, glow.jitter), (12, 40, 5))
            self.assertFalse(glow.is_soft_blend)
            self.assertTrue(glow.is_anti_aliasing)
            self.assertIsInstance(glow.fill_color, fs.ColorFillSettings)
            c = overlay.color
            self.assertEqual((c.r, c.g, c.b, overlay.opacity), (0, 128, 255, 255))
            self.assertEqual((grad.settings.angle, grad.settings.scale, grad.settings.reverse),
                             (30.0, 80, True))
            self.assertEqual(grad.settings.gradient_type, fs.GradientType.RADIAL)
            self.assertEqual((pattern.settings.scale, pattern.settings.pattern_name), (150.0, "Dots"))
            self.assertEqual((stroke.size, stroke.position, stroke.overprint),
                             (4, fx.StrokePosition.INSIDE, True))
            self.assertIsInstance(stroke.fill_settings, fs.BaseFillSettings)
            self.assertEqual(stroke.fill_settings.fill_type, fs.FillType.COLOR)
        if not outside.HAVE_PSD_TOOLS:
            return
        theirs = outside.oracle_json("layer_effects/psd_tools_effects", out)[out]
        (index, effects), = theirs
        by_class = {e["cls"]: e for e in effects}
        self.assertEqual(sorted(by_class), sorted(["DrSh", "IrSh", "OrGl", "SoFi", "GrFl", "patternFill", "FrFX"]))
        self.assertEqual(by_class["DrSh"]["color"], [10, 20, 30])
        self.assertAlmostEqual(by_class["DrSh"]["opacity"], 50.2, places=1)
        self.assertEqual((by_class["DrSh"]["angle"], by_class["DrSh"]["distance"], by_class["DrSh"]["size"]),
                         (45, 7, 9))
        self.assertEqual(by_class["DrSh"]["mode"], "Scrn")
        self.assertFalse(by_class["DrSh"]["layer_knocks_out"])
        self.assertEqual(by_class["OrGl"]["glow_type"], "PrBL")
        self.assertEqual(by_class["SoFi"]["color"], [0, 128, 255])
        self.assertEqual(by_class["GrFl"]["angle"], 30)
        self.assertEqual(by_class["GrFl"]["type"], "Rdl ")
        self.assertTrue(by_class["GrFl"]["reversed"])
        self.assertEqual(by_class["patternFill"]["scale"], 150)
        self.assertEqual((by_class["FrFX"]["size"], by_class["FrFX"]["position"]), (4, "InsF"))
        self.assertEqual(by_class["FrFX"]["color"], [1, 2, 3])
        self.assertTrue(by_class["FrFX"]["overprint"])

    def test_a_stroke_of_each_fill_kind(self):
        out = self.path("strokes.psd")
        for kind, paint in ((fs.FillType.COLOR, "SClr"), (fs.FillType.GRADIENT, "GrFl"),
                            (fs.FillType.PATTERN, "Ptrn")):
            with self.subTest(kind=kind):
                with square_document() as image:
                    stroke = image.layers[-1].blending_options.add_stroke(kind)
                    self.assertEqual(stroke.fill_settings.fill_type, kind)
                    image.save(out)
                with PsdImage(out) as image:
                    self.assertEqual(image.layers[-1].blending_options.effects[0].fill_settings.fill_type, kind)
                if outside.HAVE_PSD_TOOLS:
                    theirs = outside.oracle_json("layer_effects/psd_tools_effects", out)[out]
                    self.assertEqual(theirs[0][1][0]["fill_type"], paint)

    def test_one_effect_of_a_kind(self):
        with square_document() as image:
            options = image.layers[-1].blending_options
            options.add_drop_shadow()
            with self.assertRaises(RuntimeError):
                options.add_drop_shadow()
            self.assertEqual(len(options.effects), 1)

    def test_master_switch(self):
        out = self.path("switch.psd")
        with square_document() as image:
            options = image.layers[-1].blending_options
            self.assertTrue(options.are_effects_enabled)
            options.add_color_overlay()
            options.are_effects_enabled = False
            image.save(out)
        with PsdImage(out) as image:
            self.assertFalse(image.layers[-1].blending_options.are_effects_enabled)
        with self.assertRaises(TypeError):
            options.are_effects_enabled = 1

    def test_nulls_are_refused(self):
        with square_document() as image:
            options = image.layers[-1].blending_options
            grad = options.add_gradient_overlay()
            pattern = options.add_pattern_overlay()
            stroke = options.add_stroke(fs.FillType.COLOR)
            glow = options.add_outer_glow()
            before = [type(e) for e in options.effects]
            for target, name in ((grad, "settings"), (pattern, "settings"), (stroke, "fill_settings"),
                                 (glow, "fill_color"), (options, "effects"), (grad.settings, "gradient")):
                with self.subTest(name=name, target=type(target).__name__):
                    with self.assertRaises(RuntimeError):
                        setattr(target, name, None)
            self.assertEqual([type(e) for e in options.effects], before)
            self.assertIsNotNone(grad.settings.gradient)


class TestOuterGlowIntensity(TmpDir):
    @unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
    @unittest.skipUnless(HAVE_CORPUS, "no corpus")
    def test_read_and_written_in_the_legacy_record(self):
        src = os.path.join(CORPUS, "agpsd", "effects", "src.psd")
        out = self.path("intensity.psd")
        before = outside.oracle_json("layer_effects/psd_tools_glow_intensity", src)
        glow = fx.OuterGlowEffect
        with PsdImage(src) as image:
            # The layer whose style has an outer glow.
            index, effect = next((i, e) for i, r in enumerate(records_of(image)) for e in r.blending_options.effects
                                 if isinstance(e, glow))
            self.assertIsNotNone(before[index])
            self.assertEqual(effect.intensity, before[index])
            effect.intensity = 37
            self.assertEqual(effect.intensity, 37)
            image.save(out)
        with PsdImage(out) as image:
            effect = next(e for e in records_of(image)[index].blending_options.effects if isinstance(e, glow))
            self.assertEqual(effect.intensity, 37)
        after = outside.oracle_json("layer_effects/psd_tools_glow_intensity", out)
        self.assertEqual(after[index], 37)
        self.assertEqual([v for i, v in enumerate(after) if i != index], [v for i, v in enumerate(before) if i != index])

    def test_a_layer_without_the_legacy_record_has_none(self):
        with square_document() as image:
            glow = image.layers[-1].blending_options.add_outer_glow()
            # What Photoshop writes for every glow; setting needs the record.
            self.assertEqual(glow.intensity, 0)
            with self.assertRaisesRegex(RuntimeError, "InvalidOperationException"):
                glow.intensity = 5


class TestEffectBounds(unittest.TestCase):
    def test_the_layer_grown_by_how_far_each_effect_reaches(self):
        with square_document() as image:
            options = image.layers[-1].blending_options
            shadow = options.add_drop_shadow()
            shadow.size, shadow.distance = 9, 7
            inner = options.add_inner_shadow()
            inner.size, inner.distance = 11, 2
            glow = options.add_outer_glow()
            glow.size = 12
            stroke = options.add_stroke(fs.FillType.COLOR)
            stroke.size = 4
            overlay = options.add_color_overlay()
            # Each reaches its size (and the inner shadow its distance
            # besides) and two pixels of the compositor's margin beyond the
            # layer.
            box = Rectangle(6, 6, 8, 8)
            for effect, reach in ((inner, 15), (glow, 14), (stroke, 6), (overlay, 2)):
                with self.subTest(effect=type(effect).__name__):
                    b = effect.get_effect_bounds(box, 120)
                    self.assertEqual((b.x, b.y, b.width, b.height), (6 - reach, 6 - reach, 8 + 2 * reach, 8 + 2 * reach))
            # The drop shadow lies away from the light, 7 px off: with the
            # light from the upper left 3 px right and 6 px down, from the
            # lower right 5 px left and up; grown by its size and the margin.
            # A switched-off shadow still tells where it would lie.
            for angle, visible, expected in ((120, True, (-2, 1, 30, 30)), (-45, False, (-10, -10, 30, 30))):
                with self.subTest(angle=angle):
                    shadow.is_visible = visible
                    b = shadow.get_effect_bounds(layer_bounds=box, global_angle=angle)
                    self.assertEqual((b.x, b.y, b.width, b.height), expected)
            options.effects = options.effects[1:]
            with self.assertRaises(RuntimeError):
                shadow.get_effect_bounds(box, 120)


class TestEffectsList(TmpDir):
    def test_removal_and_reordering(self):
        out = self.path("list.psd")
        with square_document() as image:
            options = image.layers[-1].blending_options
            options.add_drop_shadow()
            options.add_color_overlay().color = Color.from_argb(255, 9, 8, 7)
            options.add_stroke(fs.FillType.COLOR)
            shadow, overlay, stroke = options.effects
            options.effects = [stroke, shadow]
            self.assertEqual([type(e) for e in options.effects], [fx.StrokeEffect, fx.DropShadowEffect])
            image.save(out)
        with PsdImage(out) as image:
            options = image.layers[-1].blending_options
            self.assertEqual([type(e) for e in options.effects], [fx.StrokeEffect, fx.DropShadowEffect])
            stroke = options.effects[0]
            options.effects = []
            self.assertEqual(len(options.effects), 0)
            # An effect taken off the style neither reads nor writes.
            with self.assertRaises(RuntimeError):
                stroke.size
            with self.assertRaises(RuntimeError):
                stroke.size = 2
            self.assertEqual(len(options.effects), 0)

    def test_effects_copied_from_another_layer(self):
        with square_document() as image:
            image.add_layer(Layer(Rectangle(0, 0, 2, 2), bytes(4), bytes(4), bytes(4), "other"))
            first, second = image.layers[-2], image.layers[-1]
            overlay = first.blending_options.add_color_overlay()
            overlay.color = Color.from_argb(255, 50, 60, 70)
            second.blending_options.effects = first.blending_options.effects
            copied, = second.blending_options.effects
            c = copied.color
            self.assertEqual((c.r, c.g, c.b), (50, 60, 70))
            # The copy is the second layer's own.
            copied.color = Color.from_argb(255, 1, 1, 1)
            self.assertEqual(first.blending_options.effects[0].color.r, 50)

    def test_kinds_without_a_class_survive_edits_and_saves(self):
        path = os.path.join(CORPUS, "agpsd", "effects", "src.psd")
        if not os.path.isfile(path):
            self.skipTest("no corpus")
        out = self.path("kept.psd")
        with PsdImage(path) as image:
            for layer in image.layers:
                options = layer.blending_options
                effects = options.effects
                if effects:
                    options.effects = effects[1:]
            image.save(out)
        if not outside.HAVE_PSD_TOOLS:
            return
        before = outside.oracle_json("layer_effects/psd_tools_effects", path)[path]
        after = outside.oracle_json("layer_effects/psd_tools_effects", out)[out]
        others = lambda found: [[e["cls"] for e in (effects or []) if e["cls"] not in CLASSES]
                                for _, effects in found]
        self.assertEqual(others(after), others(before))
        self.assertTrue(any(others(before)), "the file has effects without a class")


class TestFillSettings(TmpDir):
    def test_new_fills(self):
        color = fs.ColorFillSettings()
        self.assertEqual(color.fill_type, fs.FillType.COLOR)
        color.color = Color.from_argb(255, 4, 5, 6)
        self.assertEqual((color.color.r, color.color.g, color.color.b), (4, 5, 6))
        grad = fs.GradientFillSettings()
        self.assertEqual(grad.fill_type, fs.FillType.GRADIENT)
        # The gradient comes as its declared class; it is a gradient of stops.
        self.assertIs(type(grad.gradient), gradient.BaseGradient)
        self.assertEqual(grad.gradient.gradient_mode, gradient.GradientKind.SOLID)
        solid = gradient.SolidGradient._cast_to(grad.gradient).value
        self.assertEqual([p.location for p in solid.color_points], [0, 4096])
        pattern = fs.PatternFillSettings()
        self.assertEqual(pattern.fill_type, fs.FillType.PATTERN)
        pattern.horizontal_offset = 3
        self.assertEqual(pattern.horizontal_offset, 3)
        with self.assertRaises(TypeError):
            grad.scale = 1.5
        with self.assertRaises(TypeError):
            fs.BaseFillSettings()

    def test_gradient_map_settings(self):
        settings = fs.GradientMapSettings()
        # A new map runs from black to white, the classic way, neither
        # reversed nor dithered.
        self.assertEqual((settings.reverse, settings.dither), (False, False))
        self.assertEqual(settings.interpolation_method, fs.InterpolationMethod.CLASSIC)
        solid = gradient.SolidGradient._cast_to(settings.gradient).value
        self.assertEqual(solid.gradient_name, "Custom")
        self.assertEqual([(p.location, p.median_point_location) for p in solid.color_points], [(0, 50), (4096, 50)])
        self.assertEqual([(p.location, p.opacity) for p in solid.transparency_points], [(0, 100.0), (4096, 100.0)])
        settings.reverse = True
        settings.dither = True
        settings.interpolation_method = fs.InterpolationMethod.LINEAR
        self.assertEqual((settings.reverse, settings.dither), (True, True))
        self.assertEqual(settings.interpolation_method, fs.InterpolationMethod.LINEAR)
        # A gradient set is copied in: later edits of the given one leave
        # the map's alone.
        mine = gradient.SolidGradient()
        mine.gradient_name = "Mine"
        settings.gradient = mine
        mine.gradient_name = "Changed"
        self.assertEqual(gradient.SolidGradient._cast_to(settings.gradient).value.gradient_name, "Mine")
        # The gradient returned is a view: an edit through it is the map's.
        gradient.SolidGradient._cast_to(settings.gradient).value.gradient_name = "Edited"
        self.assertEqual(gradient.SolidGradient._cast_to(settings.gradient).value.gradient_name, "Edited")
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            settings.gradient = None

    def test_gradient_stops_edited_into_an_overlay(self):
        out = self.path("stops.psd")
        solid = gradient.SolidGradient()
        point = solid.add_color_point()
        point.location = 2048
        point.median_point_location = 25
        stop = solid.add_transparency_point()
        stop.opacity = 40.0
        stop.location = 1024
        solid.remove_color_point(solid.color_points[0])
        solid.interpolation = 2048
        solid.gradient_name = "Mine"
        self.assertEqual([p.location for p in solid.color_points], [4096, 2048])
        with square_document() as image:
            overlay = image.layers[-1].blending_options.add_gradient_overlay()
            settings = overlay.settings
            settings.gradient = solid
            image.save(out)
        with PsdImage(out) as image:
            g = gradient.SolidGradient._cast_to(image.layers[-1].blending_options.effects[0].settings.gradient).value
            self.assertEqual(g.gradient_name, "Mine")
            self.assertEqual(g.interpolation, 2048)
            self.assertEqual([(p.location, p.median_point_location) for p in g.color_points], [(4096, 50), (2048, 25)])
            self.assertEqual([(p.location, p.opacity) for p in g.transparency_points],
                             [(0, 100.0), (4096, 100.0), (1024, 40.0)])
            g.transparency_points = [g.transparency_points[2]]
            self.assertEqual([p.opacity for p in g.transparency_points], [40.0])

    def test_noise_gradient(self):
        noise = gradient.NoiseGradient()
        self.assertEqual(noise.gradient_mode, gradient.GradientKind.NOISE)
        noise.roughness = 1000
        noise.color_model = gradient.NoiseColorModel.LAB
        noise.rnd_number_seed = 77
        with square_document() as image:
            overlay = image.layers[-1].blending_options.add_gradient_overlay()
            overlay.settings.gradient = noise
            self.assertEqual(overlay.settings.gradient.gradient_mode, gradient.GradientKind.NOISE)
            g = gradient.NoiseGradient._cast_to(overlay.settings.gradient).value
            self.assertEqual((g.roughness, g.color_model, g.rnd_number_seed),
                             (1000, gradient.NoiseColorModel.LAB, 77))


KINDS = {"SoCo": fs.ColorFillSettings, "GdFl": fs.GradientFillSettings, "PtFl": fs.PatternFillSettings}
GRADIENT_TYPES = {"Lnr ": fs.GradientType.LINEAR, "Rdl ": fs.GradientType.RADIAL, "Angl": fs.GradientType.ANGLE,
                  "Rflc": fs.GradientType.REFLECTED, "Dmnd": fs.GradientType.DIAMOND}


def fill_layer(layer):
    return layers.filllayers.FillLayer._cast_as(layer).value


def fill_of(layer):
    """The fill of a fill layer or a shape layer, as its own class."""
    fill = None
    if fill_layer(layer) is not None:
        fill = fill_layer(layer).fill_settings
    elif layers.ShapeLayer._cast_as(layer).value is not None:
        fill = layers.ShapeLayer._cast_as(layer).value.fill
    if fill is None:
        return None
    for kind in (fs.ColorFillSettings, fs.GradientFillSettings, fs.PatternFillSettings):
        if kind._cast_as(fill).value is not None:
            return kind._cast_as(fill).value
    return fill


@unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
@unittest.skipUnless(HAVE_CORPUS, "no corpus")
class TestCorpusFills(TmpDir):
    def test_fills_equal_what_psd_tools_reads(self):
        files = corpus_files()
        theirs = outside.oracle_json("layer_effects/psd_tools_fills", *files)
        checked = 0
        for path in files:
            found = theirs.get(path, [])
            if not found:
                continue
            with PsdImage(path) as image:
                records = list(image.layers)
                for index, key, want in found:
                    fill = fill_of(records[index])
                    if fill is None:
                        continue
                    with self.subTest(file=os.path.relpath(path, CORPUS), layer=index, key=key):
                        self.assertIsInstance(fill, KINDS[key])
                        if "color" in want:
                            self.assertEqual([fill.color.r, fill.color.g, fill.color.b], want["color"])
                        if key == "GdFl":
                            # A fill without an angle runs along x, as the merged
                            # image of psdtools/gradient-styles.psd shows for its
                            # noise gradient layers.
                            self.assertEqual(fill.angle, want.get("angle", 0.0))
                            self.assertEqual(fill.reverse, want.get("reverse", False))
                            if want.get("type") in GRADIENT_TYPES:
                                self.assertEqual(fill.gradient_type, GRADIENT_TYPES[want["type"]])
                            if "stops" in want:
                                g = gradient.SolidGradient._cast_to(fill.gradient).value
                                self.assertEqual([[p.location, p.median_point_location] for p in g.color_points],
                                                 want["stops"])
                                self.assertEqual([[p.location, p.opacity] for p in g.transparency_points],
                                                 want["opacities"])
                        if key == "PtFl":
                            self.assertEqual([fill.pattern_name, fill.pattern_id], want["pattern"])
                            if "scale" in want:
                                self.assertEqual(fill.scale, want["scale"])
                        checked += 1
        self.assertGreater(checked, 3)

    def test_fill_layer_edited_saved_and_read_by_psd_tools(self):
        out = self.path("fill.psd")
        path = os.path.join(CORPUS, "psdtools", "gradient-fill.psd")
        with PsdImage(path) as image:
            index = next(i for i, l in enumerate(image.layers) if fill_layer(l) is not None)
            fill = fill_of(image.layers[index])
            fill.angle = 33.0
            fill.reverse = True
            gradient.SolidGradient._cast_to(fill.gradient).value.color_points[0].location = 100
            color = fs.ColorFillSettings()
            color.color = Color.from_argb(255, 12, 34, 56)
            image.save(out)
        with PsdImage(out) as image:
            fill = fill_of(image.layers[index])
            stops = gradient.SolidGradient._cast_to(fill.gradient).value.color_points
            self.assertEqual((fill.angle, fill.reverse, stops[0].location), (33.0, True, 100))
            fill_layer(image.layers[index]).fill_settings = color
            self.assertEqual(fill_layer(image.layers[index]).fill_type, fs.FillType.COLOR)
            image.save(out)
        theirs = outside.oracle_json("layer_effects/psd_tools_fills", out)[out]
        self.assertIn([index, "SoCo", {"color": [12, 34, 56]}], theirs)
        self.assertFalse(any(i == index and key == "GdFl" for i, key, _ in theirs))


@unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
@unittest.skipUnless(HAVE_CORPUS, "no corpus")
class TestGradientMapStops(TmpDir):
    def grdm(self, layer):
        cast = layers.layerresources.GrdmResource._cast_as
        return next(cast(r).value for r in layer.resources if cast(r).value is not None)

    def test_stops_equal_what_psd_tools_reads_and_edits_are_written(self):
        files = sorted(glob.glob(os.path.join(CORPUS, "psdtools", "layers", "gradient-map-*.psd")))
        theirs = outside.oracle_json("layer_effects/psd_tools_gradient_maps", *files)
        for path in files:
            with PsdImage(path) as image:
                records = list(image.layers)
                for index, colors, opacities in theirs[path]:
                    with self.subTest(file=os.path.basename(path), layer=index):
                        r = self.grdm(records[index])
                        self.assertEqual([[p.location, p.median_point_location] for p in r.color_points], colors)
                        self.assertEqual([[p.location, p.median_point_location, round(p.opacity * 255 / 100)]
                                          for p in r.transparency_points], opacities)
        out = self.path("map.psd")
        with PsdImage(files[0]) as image:
            index = theirs[files[0]][0][0]
            r = self.grdm(image.layers[index])
            r.color_points[1].location = 3000
            half = fs.GradientTransparencyPoint()
            half.opacity = 50.0
            half.location = 2048
            r.transparency_points = [r.transparency_points[0], half]
            image.save(out)
        (i, colors, opacities), = outside.oracle_json("layer_effects/psd_tools_gradient_maps", out)[out]
        self.assertEqual(colors[1][0], 3000)
        self.assertEqual(opacities[1], [2048, 50, 128])


class TestResourceNodes(unittest.TestCase):
    def test_pattern_fill_nodes(self):
        tts = layers.layerresources.typetoolinfostructures
        nodes = list(fs.PatternFillSettings.generate_lfx_2_resource_nodes(
            "Pnt ", Color.from_argb(255, 1, 2, 3), "Dots", "abc", 50.0, True, psd.PointF(3.0, 4.0)))
        self.assertEqual([n.key_name.class_name for n in nodes], ["Clr ", "Ptrn", "Scl ", "Lnkd", "phase"])
        self.assertIsNotNone(tts.DescriptorStructure._cast_as(nodes[0]).value)
        self.assertEqual(tts.UnitStructure._cast_to(nodes[2]).value.value, 50.0)
        self.assertTrue(tts.BooleanStructure._cast_to(nodes[3]).value.value)
        # None names the default point class and empty names.
        again = list(fs.PatternFillSettings().generate_lfx_2_resource_nodes(
            None, Color.from_argb(255, 1, 2, 3), None, None, 100.0, False, psd.PointF(0.0, 0.0)))
        self.assertEqual(len(again), 5)
        with self.assertRaises(TypeError):
            fs.PatternFillSettings.generate_lfx_2_resource_nodes(None, Color.from_argb(255, 1, 2, 3), None, None,
                                                                 1.0, False, None)

    def test_solid_gradient_nodes(self):
        nodes = list(gradient.SolidGradient.generate_lfx_2_resource_nodes())
        self.assertEqual([n.key_name.class_name for n in nodes], ["Nm  ", "GrdF", "Intr", "Clrs", "Trns"])


def psd_tools_effect(path, cls):
    """The descriptor psd-tools reads for the first effect of class `cls` on
    the last record with effects, whether stored alone or in a list of its
    kind."""
    index, lfx2 = outside.oracle_json("layer_effects/psd_tools_lfx2", path)[-1]
    for value in lfx2.values():
        for d in (value if isinstance(value, list) else [value]):
            if isinstance(d, dict) and d.get("_class") == cls:
                return d
    raise AssertionError("psd-tools finds no %s effect in %s" % (cls, sorted(lfx2)))


def descriptor_rgb(d):
    return [round(d[k]) for k in ("Rd  ", "Grn ", "Bl  ")]


def percent(level):
    """A module opacity (0-255) as the percentage the descriptor stores."""
    return level * 100.0 / 255


def walk(target, path):
    """Follows a dotted path of members; a name of a fill settings or
    gradient class on the way casts to it."""
    for name in path.split("."):
        kind = getattr(fs, name, None) or getattr(gradient, name, None)
        target = kind._cast_to(target).value if name[:1].isupper() else getattr(target, name)
    return target


def assign(target, path, value):
    head, _, last = path.rpartition(".")
    setattr(walk(target, head) if head else target, last, value)


def comparable(value):
    if isinstance(value, Color):
        return ("argb", value.to_argb() & 0xFFFFFFFF)
    if isinstance(value, gradient.BaseGradient) and gradient.SolidGradient._cast_as(value).value is not None:
        solid = gradient.SolidGradient._cast_as(value).value
        return ([(p.location, p.median_point_location) for p in solid.color_points],
                [(p.location, p.opacity) for p in solid.transparency_points])
    if hasattr(value, "components"):
        return [(c.full_name, c.value) for c in value.components]
    return value


RawColorHelper = psd.fileformats.psd.core.rawcolor.RawColorHelper


def noise_gradient(model, seed):
    noise = gradient.NoiseGradient()
    noise.rnd_number_seed = seed
    noise.roughness = 3000
    noise.color_model = model
    noise.show_transparency = True
    noise.use_vector_color = False
    return noise


# Each effect kind with values of its own: how it is added, the values set
# (member path, value), and what psd-tools must read in its descriptor.
EFFECT_VALUES = [
    ("inner shadow", "IrSh", lambda o: o.add_inner_shadow(), None,
     [("color", Color.from_argb(255, 10, 200, 30)), ("angle", 60), ("use_global_light", False), ("distance", 6),
      ("spread", 25), ("size", 4), ("noise", 3), ("blend_mode", BlendMode(fourcc(b"mul "))), ("opacity", 153)],
     {"Clr ": [10, 200, 30], "lagl": 60, "uglg": False, "Dstn": 6, "Ckmt": 25, "blur": 4, "Nose": 3, "Md  ": "Mltp",
      "Opct": percent(153)}),
    ("outer glow", "OrGl", lambda o: o.add_outer_glow(), None,
     [("fill_color.ColorFillSettings.color", Color.from_argb(255, 250, 120, 5)), ("size", 14), ("spread", 30),
      ("range", 70), ("jitter", 8), ("is_soft_blend", False), ("blend_mode", BlendMode(fourcc(b"lite"))),
      ("opacity", 204)],
     {"Clr ": [250, 120, 5], "blur": 14, "Ckmt": 30, "Inpr": 70, "ShdN": 8, "GlwT": "PrBL", "Md  ": "Lghn",
      "Opct": percent(204)}),
    ("pattern overlay", "patternFill", lambda o: o.add_pattern_overlay(), None,
     [("settings.pattern_name", "Checks"), ("settings.pattern_id", "0a1b2c3d-0000-4000-8000-00000000abcd"),
      ("settings.scale", 250.0), ("settings.angle", 30.0), ("settings.align_with_layer", False),
      ("blend_mode", BlendMode(fourcc(b"over"))), ("opacity", 102)],
     {"Ptrn": {"Nm  ": "Checks", "Idnt": "0a1b2c3d-0000-4000-8000-00000000abcd"}, "Scl ": 250.0, "Angl": 30.0,
      "Algn": False, "Md  ": "Ovrl", "Opct": percent(102)}),
    ("colour stroke", "FrFX", lambda o: o.add_stroke(fs.FillType.COLOR), None,
     [("size", 7), ("position", fx.StrokePosition.CENTER),
      ("fill_settings.ColorFillSettings.color", Color.from_argb(255, 40, 50, 60)), ("opacity", 230)],
     {"Sz  ": 7, "Styl": "CtrF", "PntT": "SClr", "Clr ": [40, 50, 60], "Opct": percent(230)}),
    ("gradient stroke", "FrFX", lambda o: o.add_stroke(fs.FillType.GRADIENT), None,
     [("size", 5), ("position", fx.StrokePosition.OUTSIDE),
      ("fill_settings.GradientFillSettings.angle", 45.0), ("fill_settings.GradientFillSettings.scale", 60),
      ("fill_settings.GradientFillSettings.reverse", True),
      ("fill_settings.GradientFillSettings.gradient_type", fs.GradientType.REFLECTED)],
     {"Sz  ": 5, "Styl": "OutF", "PntT": "GrFl", "Angl": 45.0, "Scl ": 60, "Rvrs": True, "Type": "Rflc"}),
    ("pattern stroke", "FrFX", lambda o: o.add_stroke(fs.FillType.PATTERN), None,
     [("size", 3), ("position", fx.StrokePosition.INSIDE),
      ("fill_settings.PatternFillSettings.pattern_name", "Dots"),
      ("fill_settings.PatternFillSettings.pattern_id", "11112222-3333-4444-5555-666677778888"),
      ("fill_settings.PatternFillSettings.scale", 75.0)],
     {"Sz  ": 3, "Styl": "InsF", "PntT": "Ptrn", "Ptrn": {"Nm  ": "Dots", "Idnt": "11112222-3333-4444-5555-666677778888"},
      "Scl ": 75.0}),
    # The limits are in percent, the colour components then transparency.
    ("noise gradient overlay", "GrFl", lambda o: o.add_gradient_overlay(),
     lambda e: setattr(e.settings, "gradient", noise_gradient(gradient.NoiseColorModel.RGB, 4242)),
     [("settings.gradient.NoiseGradient.minimum_color", RawColorHelper.create_argb_16_bit_color(0, 0, 13107, 0)),
      ("settings.gradient.NoiseGradient.maximum_color",
       RawColorHelper.create_argb_16_bit_color(65535, 65535, 52428, 65535)),
      ("settings.gradient.NoiseGradient.use_vector_color", True), ("settings.angle", 15.0)],
     {"Grad": {"GrdF": "ClNs", "RndS": 4242, "Smth": 3000, "ClrS": "RGBC", "ShTr": True, "VctC": True,
               "Mnm ": [0, 20, 0, 0], "Mxm ": [100, 80, 100, 100]}, "Angl": 15.0}),
    ("Lab noise gradient overlay", "GrFl", lambda o: o.add_gradient_overlay(),
     lambda e: setattr(e.settings, "gradient", noise_gradient(gradient.NoiseColorModel.LAB, 7)),
     [("settings.gradient.NoiseGradient.show_transparency", False)],
     {"Grad": {"GrdF": "ClNs", "RndS": 7, "Smth": 3000, "ClrS": "LbCl", "ShTr": False, "VctC": False}}),
]


class TestEffectValuesReadByPsdTools(TmpDir):
    def test_each_effect_kind_keeps_its_values(self):
        for name, cls, add, prepare, values, theirs in EFFECT_VALUES:
            with self.subTest(effect=name):
                out = self.path("values.psd")
                with square_document() as image:
                    effect = add(image.layers[-1].blending_options)
                    if prepare is not None:
                        prepare(effect)
                    for path, value in values:
                        assign(effect, path, value)
                    image.save(out)
                with PsdImage(out) as image:
                    effect, = image.layers[-1].blending_options.effects
                    for path, value in values:
                        self.assertEqual(comparable(walk(effect, path)), comparable(value), path)
                if not outside.HAVE_PSD_TOOLS:
                    continue
                self.check_descriptor(psd_tools_effect(out, cls), theirs)

    def check_descriptor(self, found, wanted):
        for key, value in wanted.items():
            self.assertIn(key, found)
            if isinstance(value, dict):
                self.check_descriptor(found[key], value)
            elif key == "Clr ":
                self.assertEqual(descriptor_rgb(found[key]), value)
            elif isinstance(value, float):
                self.assertAlmostEqual(found[key], value, places=3, msg=key)
            else:
                self.assertEqual(found[key], value, key)


def pixels(image):
    return [p & 0xFFFFFFFF for p in image.load_argb_32_pixels(image.bounds)]


def configured(effect, **values):
    for name, value in values.items():
        setattr(effect, name, value)
    return effect


NORMAL = BlendMode(fourcc(b"norm"))


# Red, green / blue, half-transparent white.
TWO_BY_TWO = (0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF)


def give_pattern(settings):
    """Gives pattern settings (new ones name no pattern yet) the 2x2 pattern
    above as their own."""
    settings.pattern_width = 2
    settings.pattern_height = 2
    settings.pattern_data = [v - (1 << 32) for v in TWO_BY_TWO]


def with_pattern(overlay):
    give_pattern(overlay.settings)
    return overlay

# Each effect kind on the 8x8 square at (6, 6) of a 20x20 document, with the
# pixels (x, y) it must change and those it must leave as they were.
EFFECT_RENDERS = [
    # Light from above (90 degrees) casts the shadow 4 pixels down.
    ("drop shadow", lambda o: configured(o.add_drop_shadow(), use_global_light=False, angle=90, distance=4, size=0,
                                         spread=0, opacity=255, blend_mode=NORMAL),
     [(10, 16), (6, 17)], [(10, 3), (3, 10), (16, 10)]),
    # The same light darkens the square's top edge from inside.
    ("inner shadow", lambda o: configured(o.add_inner_shadow(), use_global_light=False, angle=90, distance=3,
                                          size=0, opacity=255, blend_mode=NORMAL),
     [(10, 6), (10, 8)], [(10, 12), (10, 2), (10, 16)]),
    ("outer glow", lambda o: configured(o.add_outer_glow(), size=4, opacity=255, blend_mode=NORMAL),
     [(10, 5), (5, 10), (14, 10)], [(10, 10), (1, 1), (10, 0)]),
    ("colour overlay", lambda o: configured(o.add_color_overlay(), color=Color.from_argb(255, 0, 255, 0)),
     [(6, 6), (10, 10), (13, 13)], [(5, 10), (10, 14), (0, 0)]),
    ("gradient overlay", lambda o: o.add_gradient_overlay(),
     [(6, 6), (10, 10), (13, 13)], [(5, 10), (10, 14), (0, 0)]),
    ("pattern overlay", lambda o: with_pattern(o.add_pattern_overlay()),
     [(6, 6), (10, 10), (13, 13)], [(5, 10), (10, 14), (0, 0)]),
    ("stroke", lambda o: configured(o.add_stroke(fs.FillType.COLOR), size=2, position=fx.StrokePosition.OUTSIDE),
     [(10, 4), (10, 5), (15, 10)], [(10, 10), (10, 2), (17, 10)]),
    ("gradient stroke", lambda o: configured(o.add_stroke(fs.FillType.GRADIENT), size=2,
                                             position=fx.StrokePosition.INSIDE),
     [(10, 6), (10, 7), (13, 10)], [(10, 10), (10, 5), (15, 10)]),
    ("pattern stroke", lambda o: patterned_stroke(configured(o.add_stroke(fs.FillType.PATTERN), size=2,
                                                             position=fx.StrokePosition.CENTER)),
     [(10, 5), (10, 6), (14, 10)], [(10, 10), (10, 3), (16, 10)]),
]


def patterned_stroke(stroke):
    give_pattern(fs.PatternFillSettings._cast_to(stroke.fill_settings).value)
    return stroke


class TestEffectsInTheRender(unittest.TestCase):
    def test_each_effect_shows_and_switching_it_off_restores_the_render(self):
        for name, add, changed, kept in EFFECT_RENDERS:
            with self.subTest(effect=name):
                with square_document() as image:
                    width = image.width
                    before = pixels(image)
                    options = image.layers[-1].blending_options
                    effect = add(options)
                    after = pixels(image)
                    at = lambda pix, x, y: "%08x" % pix[y * width + x]
                    for x, y in changed:
                        self.assertNotEqual(at(after, x, y), at(before, x, y), "(%d, %d) unchanged" % (x, y))
                    for x, y in kept:
                        self.assertEqual(at(after, x, y), at(before, x, y), "(%d, %d) changed" % (x, y))
                    effect.is_visible = False
                    self.assertEqual(pixels(image), before, "hidden")
                    effect.is_visible = True
                    self.assertEqual(pixels(image), after, "shown again")
                    options.are_effects_enabled = False
                    self.assertEqual(pixels(image), before, "effects off")
                    options.are_effects_enabled = True
                    self.assertEqual(pixels(image), after, "effects on again")


def three_stops():
    solid = gradient.SolidGradient()
    point = solid.add_color_point()
    point.location = 2048
    point.median_point_location = 25
    solid.transparency_points[1].opacity = 40.0
    return solid


# A new fill layer of each kind: the values set on its fill (member path,
# value) and what psd-tools must read in its fill block.
NEW_FILLS = [
    (fs.FillType.COLOR, fs.ColorFillSettings, "SoCo",
     [("color", Color.from_argb(255, 9, 99, 199))],
     {"color": [9, 99, 199]}),
    (fs.FillType.GRADIENT, fs.GradientFillSettings, "GdFl",
     [("angle", 33.0), ("gradient_type", fs.GradientType.DIAMOND), ("reverse", True), ("dither", True),
      ("gradient", three_stops())],
     {"angle": 33.0, "type": "Dmnd", "reverse": True, "dither": True,
      "stops": [[0, 50], [4096, 50], [2048, 25]], "opacities": [[0, 100.0], [4096, 40.0]]}),
    (fs.FillType.PATTERN, fs.PatternFillSettings, "PtFl",
     [("scale", 70.0), ("pattern_name", "Checks"), ("pattern_id", "0a1b2c3d-0000-4000-8000-00000000abcd")],
     {"scale": 70.0, "pattern": ["Checks", "0a1b2c3d-0000-4000-8000-00000000abcd"]}),
]


class TestNewFillLayers(TmpDir):
    def test_a_fill_layer_of_each_kind_saved_and_read_back(self):
        out = self.path("fills.psd")
        with PsdImage(30, 30) as image:
            for kind, cls, key, values, theirs in NEW_FILLS:
                layer = layers.filllayers.FillLayer.create_instance(kind)
                layer.name = key
                image.add_layer(layer)
                layer = fill_layer(image.layers[-1])
                settings = cls._cast_to(layer.fill_settings).value
                for path, value in values:
                    assign(settings, path, value)
                layer.fill_settings = settings
            indices = {l.name: i for i, l in enumerate(image.layers)}
            image.save(out)
        with PsdImage(out) as image:
            for kind, cls, key, values, theirs in NEW_FILLS:
                with self.subTest(kind=kind):
                    layer = fill_layer(image.layers[indices[key]])
                    self.assertIsNotNone(layer)
                    self.assertEqual(layer.fill_type, kind)
                    settings = fill_of(image.layers[indices[key]])
                    self.assertIsInstance(settings, cls)
                    for path, value in values:
                        self.assertEqual(comparable(walk(settings, path)), comparable(value), path)
        if not outside.HAVE_PSD_TOOLS:
            return
        found = {(i, key): want for i, key, want in
                 outside.oracle_json("layer_effects/psd_tools_fills", out)[out]}
        for kind, cls, key, values, theirs in NEW_FILLS:
            with self.subTest(kind=kind, reader="psd-tools"):
                self.assertIn((indices[key], key), found)
                got = found[(indices[key], key)]
                for name, value in theirs.items():
                    self.assertEqual(got.get(name), value, name)


    def test_a_new_fill_layer_draws_its_fill_and_its_edits(self):
        red, green, blue = TWO_BY_TWO[:3]

        def colour(settings):
            settings.color = Color.from_argb(255, 9, 99, 199)
            return lambda pix, width: self.assertEqual(set(pix), {0xFF0963C7})

        def linear(settings):
            # From the start colour (black) on the left to white on the right.
            settings.angle = 0.0

            def check(pix, width):
                rows = [pix[y * width:(y + 1) * width] for y in range(len(pix) // width)]
                self.assertTrue(all(row == rows[0] for row in rows))
                levels = [p & 0xFF for p in rows[0]]
                self.assertEqual(levels, sorted(levels))
                self.assertLess(levels[0], 16)
                self.assertGreater(levels[-1], 239)
            return check

        def pattern(settings):
            give_pattern(settings)

            def check(pix, width):
                # The tile repeats over the canvas, two pixels a side.
                self.assertTrue({red, green, blue} <= {pix[0], pix[1], pix[width], pix[width + 1]})
                self.assertEqual([pix[2], pix[2 * width], pix[2 * width + 3]], [pix[0], pix[0], pix[1]])
            return check

        for kind, cls, edit in ((fs.FillType.COLOR, fs.ColorFillSettings, colour),
                                (fs.FillType.GRADIENT, fs.GradientFillSettings, linear),
                                (fs.FillType.PATTERN, fs.PatternFillSettings, pattern)):
            with self.subTest(kind=kind):
                with square_document() as image:
                    before = pixels(image)
                    image.add_layer(layers.filllayers.FillLayer.create_instance(kind))
                    layer = fill_layer(image.layers[-1])
                    settings = cls._cast_to(layer.fill_settings).value
                    check = edit(settings)
                    layer.fill_settings = settings
                    check(pixels(image), image.width)
                    image.layers[-1].is_visible = False
                    self.assertEqual(pixels(image), before)


COLORMODES = os.path.join(CORPUS, "psdtools", "colormodes")
FOUR_COLOURS = [-0x1000000 | v for v in (0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF)]


def own_pattern():
    settings = fs.PatternFillSettings()
    settings.pattern_width = 2
    settings.pattern_height = 2
    settings.pattern_data = FOUR_COLOURS
    return settings


@unittest.skipUnless(HAVE_CORPUS, "no corpus")
class TestGradientAndPatternEffectsInEveryColourMode(unittest.TestCase):
    def test_drawn_in_cmyk_gray_and_lab_documents(self):
        def gradient_overlay(options):
            options.add_gradient_overlay()

        def gradient_stroke(options):
            stroke = options.add_stroke(fs.FillType.GRADIENT)
            stroke.size = 1
            stroke.position = fx.StrokePosition.INSIDE

        def pattern_overlay(options):
            # Colours away from the gradient's stops (blue, red, yellow): a
            # red pattern pixel where the gradient beneath is red would
            # leave it as it was, the red of both being the same.
            settings = own_pattern()
            settings.pattern_data = [-0x1000000 | v for v in (0x804020, 0x20A040, 0x4060C0, 0xFFFFFF)]
            options.add_pattern_overlay().settings = settings

        # The layer covers the 4 x 4 canvas: an inside stroke of 1 px
        # leaves the middle four pixels.
        kinds = ((gradient_overlay, 16), (gradient_stroke, 12), (pattern_overlay, 16))
        for name in ("4x4_8bit_cmyk.psd", "4x4_8bit_grayscale.psd", "4x4_8bit_lab.psd"):
            for add, changed in kinds:
                with self.subTest(file=name, effect=add.__name__):
                    with PsdImage(os.path.join(COLORMODES, name)) as image:
                        before = pixels(image)
                        add(image.layers[-1].blending_options)
                        after = pixels(image)
                        self.assertEqual(sum(1 for a, b in zip(after, before) if a != b), changed)


class TestStripesAndLinks(unittest.TestCase):
    def test_stripes_are_written_as_their_code_and_drawn(self):
        def render(method):
            with square_document() as image:
                overlay = image.layers[-1].blending_options.add_gradient_overlay()
                overlay.settings.angle = 0.0
                if method is not None:
                    overlay.settings.interpolation_method = method
                out = io.BytesIO()
                image.save(out)
                return pixels(image), out.getvalue()

        classic, _ = render(fs.InterpolationMethod.CLASSIC)
        stripes, data = render(fs.InterpolationMethod.STRIPES)
        self.assertEqual(fs.InterpolationMethod.STRIPES, fourcc(b"GIMs"))
        self.assertIn(b"GIMs", data)
        with PsdImage(io.BytesIO(data)) as back:
            self.assertEqual(back.layers[-1].blending_options.effects[0].settings.interpolation_method,
                             fs.InterpolationMethod.STRIPES)
        # Two stops, black then white: the square is black up to the end.
        square = [stripes[y * 20 + x] for y in range(6, 14) for x in range(6, 14)]
        self.assertEqual(set(square), {0xFF000000})
        self.assertNotEqual(classic, stripes)

    def test_a_pattern_overlay_unlinked_by_either_member(self):
        # A square at an odd corner: tiles linked with it start there.
        def render(**settings):
            with PsdImage(20, 20) as image:
                n = 8 * 8
                image.add_layer(Layer(Rectangle(5, 7, 8, 8), bytes([9]) * n, bytes([9]) * n, bytes([9]) * n, "sq"))
                overlay = image.layers[-1].blending_options.add_pattern_overlay()
                pattern = own_pattern()
                for key, value in settings.items():
                    setattr(pattern, key, value)
                overlay.settings = pattern
                back = overlay.settings
                return pixels(image), (back.linked, back.align_with_layer)

        linked, flags = render()
        self.assertEqual(flags, (True, True))
        self.assertEqual(linked[7 * 20 + 5], 0xFFFF0000)  # the pattern's corner at the layer's
        for settings, want in ((dict(linked=False), (False, True)), (dict(align_with_layer=False), (False, False)),
                               (dict(align_with_layer=False, linked=True), (True, True))):
            with self.subTest(**settings):
                drawn, flags = render(**settings)
                self.assertEqual(flags, want)
                if want[0]:
                    self.assertEqual(drawn, linked)
                else:
                    # From the canvas corner instead: a blue pixel (odd row, even column).
                    self.assertEqual(drawn[7 * 20 + 5], 0xFFFFFFFF)
                    self.assertNotEqual(drawn, linked)


def changed(a, b):
    return sum(1 for p, q in zip(a, b) if p != q)


def of_kind(options, cls):
    return [e for e in options.effects if isinstance(e, cls)]


@unittest.skipUnless(HAVE_CORPUS, "no corpus")
class TestEffectsOfListsAndLegacyBlocks(TmpDir):
    """Newer files keep shadows, overlays and strokes as lists of effects;
    older ones keep effects only in the legacy block."""

    def items(self, path):
        return outside.oracle_json("layer_effects/psd_tools_effect_items", path)

    def test_every_effect_of_a_list_is_listed_and_edited_in_place(self):
        src = os.path.join(CORPUS, "psdtools", "effects", "effects-enabled.psd")
        out = self.path("strokes.psd")
        with PsdImage(src) as image:
            options = records_of(image)[1].blending_options
            strokes = of_kind(options, fx.StrokeEffect)
            self.assertEqual(len(strokes), 2)
            # Drawn bottom first: the list holds the topmost first.
            strokes[0].size = 7
            strokes[1].size = 3
            # Switched on in its list item, the stroke is drawn.
            shown = pixels(image)
            strokes[0].is_visible = True
            self.assertGreater(changed(pixels(image), shown), 0)
            strokes[0].is_visible = False
            self.assertEqual(changed(pixels(image), shown), 0)
            image.save(out)
        with PsdImage(out) as image:
            strokes = of_kind(records_of(image)[1].blending_options, fx.StrokeEffect)
            self.assertEqual([s.size for s in strokes], [7, 3])
        if outside.HAVE_PSD_TOOLS:
            items = dict(self.items(out)[1][1])
            self.assertEqual([e[2] for e in items["frameFXMulti"]], [3, 7])
            self.assertNotIn("FrFX", items)

    def test_an_effect_added_beside_a_list_joins_it_and_is_drawn(self):
        src = os.path.join(CORPUS, "psdtools", "blend-and-clipping.psd")
        out = self.path("added.psd")
        with PsdImage(src) as image:
            layer = records_of(image)[1]
            options = layer.blending_options
            before = len(options.effects)
            shown = pixels(image)
            # The list holds only Photoshop's unused shadow: the new one
            # takes its place.
            shadow = options.add_drop_shadow()
            shadow.distance = 8
            shadow.opacity = 255
            self.assertEqual(len(options.effects), before)
            self.assertIsInstance(options.effects[0], fx.DropShadowEffect)
            self.assertGreater(changed(pixels(image), shown), 100)
            # A second joins the list, below the first.
            second = options.add_drop_shadow()
            second.distance = 2
            self.assertEqual([e.distance for e in of_kind(options, fx.DropShadowEffect)], [2, 8])
            # The unused glow Photoshop keeps is no glow: one can be added.
            options.add_outer_glow().size = 9
            image.save(out)
        with PsdImage(out) as image:
            shadows = of_kind(records_of(image)[1].blending_options, fx.DropShadowEffect)
            self.assertEqual([s.distance for s in shadows], [2, 8])
        if outside.HAVE_PSD_TOOLS:
            items = dict(self.items(out)[1][1])
            self.assertNotIn("DrSh", items)
            self.assertEqual([e[3] for e in items["dropShadowMulti"]], [8, 2])
            self.assertEqual(items["OrGl"][0][:3], ["OrGl", True, 9])

    def test_removal_and_reordering_act_on_list_items(self):
        src = os.path.join(CORPUS, "psdtools", "effects", "effects-enabled.psd")
        out = self.path("reordered.psd")
        with PsdImage(src) as image:
            options = records_of(image)[1].blending_options
            effects = list(options.effects)
            first, second = [e for e in effects if isinstance(e, fx.StrokeEffect)]
            first.size, second.size = 11, 12
            others = [e for e in effects if not isinstance(e, fx.StrokeEffect)]
            options.effects = others + [second, first]
            self.assertEqual([e.size for e in of_kind(options, fx.StrokeEffect)], [12, 11])
            image.save(out)
            options.effects = others + [first]
            self.assertEqual([e.size for e in of_kind(options, fx.StrokeEffect)], [11])
            # Views move with their effects; one taken off refuses.
            first.size = 13
            self.assertEqual([e.size for e in of_kind(options, fx.StrokeEffect)], [13])
            with self.assertRaises(RuntimeError):
                second.size
            first.size = 11
            # The last effect of a list takes the list with it.
            kept = [e for e in options.effects if not isinstance(e, fx.DropShadowEffect)]
            options.effects = kept
            self.assertFalse(any(isinstance(e, fx.DropShadowEffect) for e in options.effects))
            saved = self.path("removed.psd")
            image.save(saved)
        if outside.HAVE_PSD_TOOLS:
            items = dict(self.items(out)[1][1])
            self.assertEqual([e[2] for e in items["frameFXMulti"]], [11, 12])
            items = dict(self.items(saved)[1][1])
            self.assertEqual([e[2] for e in items["frameFXMulti"]], [11])
            self.assertNotIn("dropShadowMulti", items)
            # The kinds without a class keep their places.
            self.assertEqual([k for k in items if k in ("IrGl", "ebbl", "ChFX")], ["IrGl", "ebbl", "ChFX"])

    def legacy_only(self):
        src = os.path.join(CORPUS, "agpsd", "effects", "src.psd")
        out = self.path("legacy.psd")
        with PsdImage(src) as image:
            for layer in image.layers:
                layer.resources = [r for r in layer.resources if r.key != fourcc(b"lfx2")]
            image.save(out)
        return out

    def test_effects_only_in_the_legacy_block_are_listed_and_kept_by_edits(self):
        path = self.legacy_only()
        out = self.path("edited.psd")
        with PsdImage(path) as image:
            layer = records_of(image)[2]
            shadows = [e for e in layer.blending_options.effects if isinstance(e, fx.DropShadowEffect) and e.is_visible]
            self.assertEqual(len(shadows), 1)
            shown = pixels(image)
            # Writing a value back makes the object-based block of every
            # effect of the legacy one: the render stays.
            shadows[0].opacity = shadows[0].opacity
            self.assertEqual(changed(pixels(image), shown), 0)
            shadows[0].opacity = 10
            self.assertGreater(changed(pixels(image), shown), 0)
            image.save(out)
        with PsdImage(out) as image:
            shadow = next(e for e in records_of(image)[2].blending_options.effects
                          if isinstance(e, fx.DropShadowEffect) and e.is_visible)
            self.assertEqual(shadow.opacity, 10)
        if outside.HAVE_PSD_TOOLS:
            index, items, legacy = self.items(out)[2]
            kinds = [k for k, _ in items]
            # Inner glow and bevel have no class; they move along.
            for kind in ("DrSh", "IrSh", "OrGl", "IrGl", "ebbl", "SoFi"):
                self.assertIn(kind, kinds)
            self.assertAlmostEqual(dict(items)["DrSh"][0][4], 10 * 100 / 255, places=3)
            # The legacy block follows the edit.
            self.assertTrue(legacy)
            self.assertEqual(legacy_records(out)[2]["dsdw"]["opacity"], 10)

    def test_an_effect_added_to_a_legacy_layer_keeps_the_legacy_effects(self):
        path = self.legacy_only()
        with PsdImage(path) as image:
            layer = records_of(image)[2]
            kinds = [type(e) for e in layer.blending_options.effects]
            shown = pixels(image)
            layer.blending_options.add_stroke(fs.FillType.COLOR).is_visible = False
            self.assertEqual([type(e) for e in layer.blending_options.effects], kinds + [fx.StrokeEffect])
            self.assertEqual(changed(pixels(image), shown), 0)
            # The legacy block's switched-off records are unused kinds.
            layer.blending_options.add_inner_shadow()
            with self.assertRaises(RuntimeError):
                layer.blending_options.add_drop_shadow()

    @unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
    def test_the_legacy_block_follows_removals_and_added_kinds_it_has_no_record_for(self):
        src = os.path.join(CORPUS, "agpsd", "effects", "src.psd")
        out = self.path("stale.psd")
        before = self.items(src)
        with PsdImage(src) as image:
            records = records_of(image)
            # Layer 2's drop shadow removed; layer 0 (a gradient overlay)
            # takes a stroke, which the legacy block has no record for.
            options = records[2].blending_options
            options.effects = [e for e in options.effects if not isinstance(e, fx.DropShadowEffect)]
            records[0].blending_options.add_stroke(fs.FillType.COLOR)
            image.save(out)
        after = self.items(out)
        self.assertTrue(before[2][2] and before[0][2])
        self.assertNotIn("DrSh", dict(after[2][1]))
        # The removed shadow loses its legacy record; the others stay.
        old, new = legacy_records(src), legacy_records(out)
        self.assertEqual(set(old[2]) - set(new[2]), {"dsdw"})
        self.assertEqual({k: v for k, v in old[2].items() if k != "dsdw"}, new[2])
        self.assertEqual(new[0], old[0])
        self.assertEqual([r[2] for r in after], [r[2] for r in before])


def legacy_block_at(data, n):
    """Where the payload of the n-th legacy effects block of a file starts."""
    at = -1
    for _ in range(n + 1):
        at = data.find(b"8BIMlrFX", at + 1)
    return at + 12


def legacy_records(path):
    return outside.oracle_json("layer_effects/psd_tools_legacy_records", path)


class TestLegacyBlockFollowsEdits(TmpDir):
    """Files with both effects blocks keep the legacy one in step with
    edits, for readers that know only it."""

    SRC = os.path.join(CORPUS, "agpsd", "effects", "src.psd")

    def effect(self, image, index, cls):
        return next(e for e in records_of(image)[index].blending_options.effects if isinstance(e, cls))

    @unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
    @unittest.skipUnless(HAVE_CORPUS, "no corpus")
    def test_edited_settings_reach_the_legacy_records_and_nothing_else(self):
        out = self.path("edited.psd")
        before = legacy_records(self.SRC)
        with PsdImage(self.SRC) as image:
            shadow = self.effect(image, 2, fx.DropShadowEffect)
            shadow.distance, shadow.size, shadow.opacity = 9, 4, 100
            shadow.color = psd.Color.from_argb(255, 0, 0, 255)
            glow = self.effect(image, 4, fx.OuterGlowEffect)
            intensity = glow.intensity
            glow.size = 12
            image.save(out)
        after = legacy_records(out)
        old, new = before[2]["dsdw"], after[2]["dsdw"]
        self.assertEqual((new["distance"], new["blur"], new["opacity"]), (9 << 16, 4 << 16, 100))
        for key in ("color", "native_color"):
            self.assertEqual(new[key], {"id": 0, "values": [0, 0, 65535, 0]})
        # What the edit did not reach keeps its bytes.
        self.assertEqual({k: v for k, v in new.items() if k not in ("distance", "blur", "opacity", "color",
                                                                     "native_color")},
                         {k: v for k, v in old.items() if k not in ("distance", "blur", "opacity", "color",
                                                                     "native_color")})
        self.assertEqual(after[4]["oglw"]["blur"], 12 << 16)
        self.assertEqual(after[4]["oglw"]["intensity"], intensity)
        self.assertEqual({k: v for k, v in after[4].items() if k != "oglw"},
                         {k: v for k, v in before[4].items() if k != "oglw"})
        self.assertEqual([r for i, r in enumerate(after) if i not in (2, 4)],
                         [r for i, r in enumerate(before) if i not in (2, 4)])
        with PsdImage(out) as image:
            self.assertEqual(self.effect(image, 2, fx.DropShadowEffect).distance, 9)
            self.assertEqual(self.effect(image, 4, fx.OuterGlowEffect).intensity, intensity)

    @unittest.skipUnless(HAVE_CORPUS, "no corpus")
    def test_an_unreadable_legacy_block_is_left_as_it_is(self):
        with open(self.SRC, "rb") as f:
            data = bytearray(f.read())
        # Layer 2's legacy block: its second record claims more bytes than
        # the block has.
        at = legacy_block_at(data, 2)
        first = int.from_bytes(data[at + 4 + 8:at + 4 + 12], "big")
        second = at + 4 + 12 + first
        data[second + 8:second + 12] = b"\xff\xff\xff\x00"
        length = int.from_bytes(data[at - 4:at], "big")
        block = bytes(data[at:at + length])
        src = self.path("fuzzed.psd")
        out = self.path("fuzzed-edited.psd")
        with open(src, "wb") as f:
            f.write(data)
        with PsdImage(src) as image:
            self.effect(image, 2, fx.DropShadowEffect).distance = 9
            image.save(out)
        with open(out, "rb") as f:
            saved = f.read()
        at = legacy_block_at(saved, 2)
        self.assertEqual(saved[at:at + int.from_bytes(saved[at - 4:at], "big")], block)
        with PsdImage(out) as image:
            self.assertEqual(self.effect(image, 2, fx.DropShadowEffect).distance, 9)

if __name__ == "__main__":
    unittest.main()
