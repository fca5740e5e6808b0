"""Every row of the engine's tables of effect, fill, stroke, smart filter
and adjustment records, walked through the module: an item the record
leaves out reads, through Python, as the table says and is drawn as the
value read; a value set through Python reads back, is drawn, and is drawn
as the same value written into the record directly. The tables come from
the engine itself (engine_schema_tables), so a row added there is walked
here, or this test says it is not."""

import hashlib
import io
import json
import os
import struct
import subprocess
import unittest

import vemora.psd as psd
import descriptor_codec as dc
import support

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
fx = layers.layereffects
fs = layers.fillsettings
gradient = layers.gradient
sr = layers.layerresources.strokeresources
lr = layers.layerresources
sf = layers.smartfilters
BlendMode = psd.fileformats.core.blending.BlendMode
Color = psd.Color
Layer = layers.Layer
Rectangle = psd.Rectangle
Registry = layers.LayerResourcesRegistry

CORPUS = support.CORPUS
SHAPE = os.path.join(CORPUS, "psdtools", "path-operations", "combine.psd")
SMART = os.path.join(CORPUS, "agpsd", "smart-filter-blur", "src.psd")


def tables():
    tool = os.path.join(support.BUILD_DIR, "engine", "tests", "engine_schema_tables")
    return json.loads(subprocess.check_output([tool], stdin=subprocess.DEVNULL, timeout=120).decode("utf-8"))


def fourcc(code):
    return struct.unpack(">I", code)[0]


def pixels(image):
    """The composite, as a digest (the pixels themselves say little in a
    failure)."""
    data = struct.pack(">%dI" % (image.width * image.height),
                       *[p & 0xFFFFFFFF for p in image.load_argb_32_pixels(image.bounds)])
    return hashlib.sha1(data).hexdigest()


# ------------------------------------------------------------ blocks

# Where the versioned descriptor starts in a block's data.
DESCRIPTOR_AT = {b"lfx2": 4, b"GdFl": 0, b"PtFl": 0, b"SoCo": 0, b"vstk": 0, b"SoLd": 8, b"CgEd": 0, b"blwh": 0,
                 b"vibA": 0}


def resource(layer, key):
    for r in layer.resources:
        if r.key & 0xFFFFFFFF == fourcc(key):
            return r
    raise AssertionError("the layer has no %r block" % key)


def block_data(layer, key):
    buf = io.BytesIO()
    resource(layer, key).save(psd.StreamContainer(buf), 1)
    b = buf.getvalue()
    return b[12:12 + struct.unpack(">I", b[8:12])[0]]


def edit_block(layer, key, change):
    """Rewrites the block's descriptor with `change` applied, as a block of
    the record read anew."""
    data = block_data(layer, key)
    at = DESCRIPTOR_AT[key] + 4
    d, end = dc.read(data, at)
    change(d)
    data = data[:at] + dc.write(d) + data[end:]
    new = Registry.load_resource_by_first_supported_descriptor(
        io.BytesIO(b"8BIM" + key + struct.pack(">I", len(data)) + data), 1)
    layer.resources = [new if r.key & 0xFFFFFFFF == fourcc(key) else r for r in layer.resources]


def at_path(d, path):
    """The descriptor reached from `d` by item keys and list indices."""
    for step in path:
        v = d[step][1] if isinstance(step, int) else d.find(step)[1]
        d = v
    return d


# ------------------------------------------------------------ conversions

MODES = {"Nrml": b"norm", "Mltp": b"mul ", "Scrn": b"scrn", "Dfrn": b"diff"}


class Conv(object):
    """How a row's value reads through Python, a value other than the
    default, and the item that stores a Python value."""

    def default(self, row):
        raise NotImplementedError

    def another(self, row):
        raise NotImplementedError

    def raw(self, row, v):
        raise NotImplementedError


class Whole(Conv):
    def __init__(self, other=9):
        self.other = other

    def default(self, row):
        return int(round(row["number"]))

    def another(self, row):
        return self.other if self.default(row) != self.other else self.other + 3

    def raw(self, row, v):
        return dc.integer(v) if row["type"] == "integer" else dc.number(v, row["unit"])


class Real(Whole):
    def __init__(self, other=37.0):
        Whole.__init__(self, other)

    def default(self, row):
        return float(row["number"])


class Byte(Conv):
    """Percent items as the 0..255 of layers."""

    def default(self, row):
        return int(round(row["number"] * 255 / 100))

    def another(self, row):
        return 128

    def raw(self, row, v):
        return dc.number(v * 100.0 / 255, row["unit"])


class Flag(Conv):
    def default(self, row):
        return row["number"] != 0

    def another(self, row):
        return not self.default(row)

    def raw(self, row, v):
        return dc.flag(v)


class Mode(Conv):
    def default(self, row):
        return BlendMode(fourcc(MODES[row["enum_value"]]))

    def another(self, row):
        return BlendMode(fourcc(MODES["Dfrn"]))

    def raw(self, row, v):
        name = [k for k, code in MODES.items() if fourcc(code) == int(v)][0]
        return dc.enum(row["enum_type"], name)


class Choice(Conv):
    """An enumeration whose values the object model numbers as the row
    lists them (or through `order`, the API values in the row's order)."""

    def __init__(self, enum, order=None):
        self.enum = enum
        self.order = order

    def of(self, index):
        return self.order[index] if self.order else self.enum(index)

    def default(self, row):
        return self.of(row["values"].index(row["enum_value"]))

    def another(self, row):
        return self.of((row["values"].index(row["enum_value"]) + 1) % len(row["values"]))

    def raw(self, row, v):
        index = self.order.index(v) if self.order else int(v)
        return dc.enum(row["enum_type"], row["values"][index])


class Codes(Choice):
    """An enumeration the API gives as its four-character code."""

    def of(self, index):
        return self.enum(index)


class Soft(Conv):
    """A glow's technique as whether it is soft."""

    def default(self, row):
        return row["enum_value"] == "SfBL"

    def another(self, row):
        return not self.default(row)

    def raw(self, row, v):
        return dc.enum(row["enum_type"], "SfBL" if v else "PrBL")


class Text(Conv):
    def __init__(self, absent=None):
        self.absent = absent

    def default(self, row):
        return self.absent

    def another(self, row):
        return "Ab1"

    def raw(self, row, v):
        return ("TEXT", v)


class Paint(Conv):
    """A colour: a record without one draws nothing (so these rows are
    marked "!"), and only set values are drawn."""

    def default(self, row):
        return None

    def another(self, row):
        return Color.from_argb(255, 9, 99, 199)

    def raw(self, row, v):
        return dc.rgb(v.r, v.g, v.b)


class Dashes(Conv):
    def default(self, row):
        return []

    def another(self, row):
        return [3.0, 1.0]

    def raw(self, row, v):
        return ("VlLs", [dc.number(x, "#Nne") for x in v])


# ------------------------------------------------------------ places

class Place(object):
    """A document holding one record of a kind, the block and path that
    hold the record, and the Python object that reads it."""

    key = None
    path = ()

    def make(self):
        raise NotImplementedError

    def layer(self, image):
        return image.layers[-1]

    def obj(self, image):
        raise NotImplementedError

    def record(self, d):
        return at_path(d, self.path)

    def edit(self, image, change):
        edit_block(self.layer(image), self.key, lambda d: change(self.record(d)))
        self.redraw(image)

    def redraw(self, image):
        pass

    def pixels(self, image):
        return pixels(image)


def square_document():
    """A square over a gray background, so that blend modes show."""
    image = PsdImage(20, 20)
    image.add_layer(Layer(Rectangle(0, 0, 20, 20), bytes([90]) * 400, bytes([140]) * 400, bytes([60]) * 400, "back"))
    n = 8 * 8
    image.add_layer(Layer(Rectangle(6, 6, 8, 8), bytes([200]) * n, bytes([30]) * n, bytes([40]) * n, "square"))
    return image


class EffectPlace(Place):
    key = b"lfx2"

    def __init__(self, single, cls, add):
        self.single, self.cls, self.add = single, cls, add

    def make(self):
        image = square_document()
        self.add(self.layer(image).blending_options)
        return image

    def obj(self, image):
        for e in self.layer(image).blending_options.effects:
            got = self.cls._cast_as(e).value
            if got is not None:
                return got
        raise AssertionError("no %s" % self.cls.__name__)

    def record(self, d):
        return d.find(self.single)[1]


class FillPlace(Place):
    """A fill layer of the kind, over a square; its fill settings, or an
    object reached from them."""

    def __init__(self, kind, key, path=(), reach=None, prepare=None):
        self.kind, self.key, self.path = kind, key, tuple(path)
        self.reach = reach or (lambda settings: settings)
        self.prepare = prepare

    def make(self):
        image = square_document()
        image.add_layer(layers.filllayers.FillLayer.create_instance(self.kind))
        layer = self.layer(image)
        if self.prepare:
            self.prepare(layer, self)
        layer.update()
        return image

    def layer(self, image):
        return layers.filllayers.FillLayer._cast_as(image.layers[-1]).value

    def settings(self, image):
        cls = {fs.FillType.COLOR: fs.ColorFillSettings, fs.FillType.GRADIENT: fs.GradientFillSettings,
               fs.FillType.PATTERN: fs.PatternFillSettings}[self.kind]
        return cls._cast_to(self.layer(image).fill_settings).value

    def obj(self, image):
        return self.reach(self.settings(image))

    def redraw(self, image):
        # The fill's stored pixels were painted from the settings as they
        # were: the layer is drawn from its settings as they are now.
        self.layer(image).update()


class GdFlPlace(FillPlace):
    """The same gradient fill read through its block's resource."""

    def obj(self, image):
        return lr.GdFlResource._cast_to(resource(self.layer(image), b"GdFl")).value


class ShapePlace(Place):
    """The corpus shape layer with a vector stroke, drawn from its outline
    and stroke style; its stroke settings, or its vstk resource."""

    key = b"vstk"

    def __init__(self, as_resource=False):
        self.as_resource = as_resource

    def make(self):
        image = PsdImage._cast_to(psd.Image.load(SHAPE)).value
        layer = self.layer(image)
        layer.update()
        return image

    def layer(self, image):
        for l in image.layers:
            shape = layers.ShapeLayer._cast_as(l).value
            if shape is not None and shape.stroke is not None:
                return shape
        raise AssertionError("no shape layer with a stroke")

    def obj(self, image):
        if self.as_resource:
            return sr.VstkResource._cast_to(resource(self.layer(image), b"vstk")).value
        return sr.StrokeSettings._cast_to(self.layer(image).stroke).value

    def pixels(self, image):
        # The layer's stored pixels were painted from its settings as they
        # were: it is drawn from its settings as they are now.
        self.layer(image).update()
        return pixels(image)


class SmartPlace(Place):
    """The corpus' blurred smart object, its filter list (or one filter of
    its own put first in it) drawn over its contents; the layer's pixels."""

    key = b"SoLd"

    def __init__(self, path, reach, first=None):
        self.path, self.reach, self.first = tuple(path), reach, first

    def make(self):
        image = PsdImage._cast_to(psd.Image.load(SMART)).value
        if self.first:
            # The same filter each time: a new noise filter draws a seed of
            # its own.
            if not hasattr(self, "made"):
                self.made = self.first()
            fx = self.layer(image).smart_filters
            fx.filters = [self.made.clone()] + list(fx.filters)[1:]
        return image

    def layer(self, image):
        for l in image.layers:
            smart = layers.smartobjects.SmartObjectLayer._cast_as(l).value
            if smart is not None:
                return smart
        raise AssertionError("no smart-object layer")

    def obj(self, image):
        return self.reach(self.layer(image).smart_filters)

    def pixels(self, image):
        layer = self.layer(image)
        layer.smart_filters.update_resource_values()
        data = struct.pack(">%dI" % (layer.width * layer.height),
                           *[p & 0xFFFFFFFF for p in layer.load_argb_32_pixels(Rectangle(0, 0, layer.width,
                                                                                             layer.height))])
        return hashlib.sha1(data).hexdigest()


class AdjustmentPlace(Place):
    """A new adjustment layer of the kind over a square; its block's
    resource."""

    def __init__(self, key, cls, add):
        self.key, self.cls, self.add = key, cls, add

    def make(self):
        image = square_document()
        self.add(image)
        return image

    def obj(self, image):
        return self.cls._cast_to(resource(self.layer(image), self.key)).value


def pattern_fill(layer, place):
    s = fs.PatternFillSettings._cast_to(layer.fill_settings).value
    s.pattern_width = 2
    s.pattern_height = 2
    s.pattern_data = [v - (1 << 32) for v in (0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF)]
    layer.fill_settings = s


def with_offset(layer, place):
    s = fs.GradientFillSettings._cast_to(layer.fill_settings).value
    s.horizontal_offset = 0.0
    s.vertical_offset = 0.0


def with_phase(layer, place):
    pattern_fill(layer, place)
    s = fs.PatternFillSettings._cast_to(layer.fill_settings).value
    s.horizontal_offset = 0
    s.vertical_offset = 0


def noise_gradient(layer, place):
    s = fs.GradientFillSettings._cast_to(layer.fill_settings).value
    s.gradient = gradient.NoiseGradient()


def solid(settings):
    return gradient.SolidGradient._cast_to(settings.gradient).value


def noise(settings):
    return gradient.NoiseGradient._cast_to(settings.gradient).value


def shadow(add):
    return lambda options: getattr(options, add)()


DROP = EffectPlace("DrSh", fx.DropShadowEffect, shadow("add_drop_shadow"))
INNER = EffectPlace("IrSh", fx.InnerShadowEffect, shadow("add_inner_shadow"))
GLOW = EffectPlace("OrGl", fx.OuterGlowEffect, shadow("add_outer_glow"))
COLOR_OVERLAY = EffectPlace("SoFi", fx.ColorOverlayEffect, shadow("add_color_overlay"))
GRADIENT_OVERLAY = EffectPlace("GrFl", fx.GradientOverlayEffect, shadow("add_gradient_overlay"))
def pattern_overlay(options):
    overlay = options.add_pattern_overlay()
    s = fs.PatternFillSettings()
    s.pattern_width = 2
    s.pattern_height = 2
    s.pattern_data = [v - (1 << 32) for v in (0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF)]
    overlay.settings = s


PATTERN_OVERLAY = EffectPlace("patternFill", fx.PatternOverlayEffect, pattern_overlay)
STROKE = EffectPlace("FrFX", fx.StrokeEffect, lambda options: options.add_stroke(fs.FillType.COLOR))

GRADIENT_FILL = FillPlace(fs.FillType.GRADIENT, b"GdFl")
GRADIENT_RESOURCE = GdFlPlace(fs.FillType.GRADIENT, b"GdFl")
OFFSET = FillPlace(fs.FillType.GRADIENT, b"GdFl", ["Ofst"], prepare=with_offset)
SOLID = FillPlace(fs.FillType.GRADIENT, b"GdFl", ["Grad"], reach=solid)
NOISE = FillPlace(fs.FillType.GRADIENT, b"GdFl", ["Grad"], reach=noise, prepare=noise_gradient)
NOISE_RESOURCE = GdFlPlace(fs.FillType.GRADIENT, b"GdFl", ["Grad"], prepare=noise_gradient)
COLOR_STOP = FillPlace(fs.FillType.GRADIENT, b"GdFl", ["Grad", "Clrs", 0], reach=lambda s: solid(s).color_points[0])
ALPHA_STOP = FillPlace(fs.FillType.GRADIENT, b"GdFl", ["Grad", "Trns", 0],
                       reach=lambda s: solid(s).transparency_points[0])
PATTERN_FILL = FillPlace(fs.FillType.PATTERN, b"PtFl", prepare=pattern_fill)
PHASE = FillPlace(fs.FillType.PATTERN, b"PtFl", ["phase"], prepare=with_phase)
PATTERN_REF = FillPlace(fs.FillType.PATTERN, b"PtFl", ["Ptrn"], prepare=pattern_fill)
COLOR_FILL = FillPlace(fs.FillType.COLOR, b"SoCo")
SHAPE_STROKE = ShapePlace()
VSTK = ShapePlace(as_resource=True)

FILTER = ["filterFX", "filterFXList", 0]
STYLE = SmartPlace(["filterFX"], lambda fx: fx)
ENTRY = SmartPlace(FILTER, lambda fx: fx.filters[0])
BLEND = SmartPlace(FILTER + ["blendOptions"], lambda fx: fx.filters[0])
BLUR = SmartPlace(FILTER + ["Fltr"], lambda fx: sf.GaussianBlurSmartFilter._cast_to(fx.filters[0]).value)
NOISE_FILTER = SmartPlace(FILTER + ["Fltr"], lambda fx: sf.AddNoiseSmartFilter._cast_to(fx.filters[0]).value,
                          first=lambda: sf.AddNoiseSmartFilter())
DISPLACE = SmartPlace(FILTER + ["Fltr"], lambda fx: sf.DisplaceSmartFilter._cast_to(fx.filters[0]).value,
                      first=lambda: sf.DisplaceSmartFilter(SHAPE, True))

W, R, B, F, M, T = Whole(), Real(), Byte(), Flag(), Mode(), Text()
CAPS = Choice(sr.LineCapType, [sr.LineCapType.BUTT_CAP, sr.LineCapType.ROUND_CAP, sr.LineCapType.SQUARE_CAP])
JOINS = Choice(sr.LineJoinType, [sr.LineJoinType.MITER_JOIN, sr.LineJoinType.ROUND_JOIN, sr.LineJoinType.BEVEL_JOIN])
NOISE_MODELS = Choice(gradient.NoiseColorModel,
                      [gradient.NoiseColorModel.RGB, gradient.NoiseColorModel.HSB, gradient.NoiseColorModel.LAB])
METHODS = Choice(fs.InterpolationMethod, [fs.InterpolationMethod(fourcc(c)) for c in
                                          (b"Gcls", b"Perc", b"Lnr ", b"Smoo", b"GIMs")])

# (kind, key) -> the places and properties that read and write the row:
# (place, property, conversion, whether a value other than the default
# changes what a small document shows).
COMMON = {"enab": ("is_visible", F, True), "Md  ": ("blend_mode", M, True), "Opct": ("opacity", B, True)}
# The angle of a new shadow is the global light's.
SHADOW = {"Clr ": ("!color", Paint(), True), "uglg": ("use_global_light", F, False), "lagl": ("angle", W, False),
          "Dstn": ("distance", W, True), "Ckmt": ("spread", Whole(60), True), "blur": ("size", W, True),
          "Nose": ("noise", W, True)}
WALKED = {}


def walk(kind, place, rows):
    for key, (name, conv, visible) in rows.items():
        WALKED.setdefault((kind, key), []).append((place, name, conv, visible))


for kind, place, extra in (("drop shadow", DROP, dict(SHADOW, layerConceals=("knocks_out", F, False))),
                           ("inner shadow", INNER, SHADOW),
                           ("outer glow", GLOW, {"GlwT": ("is_soft_blend", Soft(), True),
                                                 "Ckmt": ("spread", Whole(60), True),
                                                 "blur": ("size", W, True),
                                                 "Nose": ("noise", W, True), "ShdN": ("jitter", W, False),
                                                 "AntA": ("is_anti_aliasing", F, False),
                                                 "Inpr": ("range", W, True)}),
                           ("color overlay", COLOR_OVERLAY, {"Clr ": ("!color", Paint(), True)}),
                           ("gradient overlay", GRADIENT_OVERLAY, {}),
                           ("pattern overlay", PATTERN_OVERLAY, {}),
                           ("stroke", STROKE, {"Styl": ("position", Choice(fx.StrokePosition), True),
                                               "Sz  ": ("size", W, True),
                                               "overprint": ("overprint", F, False)})):
    walk(kind, place, dict(COMMON, **extra))

for place, scale in ((GRADIENT_FILL, W), (GRADIENT_RESOURCE, R)):
    walk("gradient fill", place, {"Angl": ("angle", R, True), "Type": ("gradient_type", Choice(fs.GradientType), True),
                                  "Rvrs": ("reverse", F, True), "Dthr": ("dither", F, True),
                                  "Algn": ("align_with_layer", F, False), "Scl ": ("scale", scale, True),
                                  "gradientsInterpolationMethod": ("interpolation_method", METHODS, True)})
# The new gradient runs upwards: a horizontal offset moves it along itself.
walk("gradient offset", OFFSET, {"Hrzn": ("horizontal_offset", R, False), "Vrtc": ("vertical_offset", R, True)})
walk("gradient", SOLID, {"Nm  ": ("gradient_name", T, False), "Intr": ("interpolation", W, True)})
walk("gradient", NOISE, {"ShTr": ("show_transparency", F, True), "VctC": ("use_vector_color", F, True),
                         "ClrS": ("color_model", NOISE_MODELS, True), "RndS": ("rnd_number_seed", W, True),
                         "Smth": ("roughness", W, True)})
walk("gradient", NOISE_RESOURCE, {"VctC": ("use_vector_color", F, True), "Smth": ("roughness", W, True),
                                  "RndS": ("rnd_number_seed", W, True), "Intr": ("gradient_interval", R, False)})
# A first stop's midpoint lies before it: it mixes nothing.
walk("colour stop", COLOR_STOP, {"Lctn": ("location", Whole(900), True),
                                 "Mdpn": ("median_point_location", W, False)})
walk("transparency stop", ALPHA_STOP, {"Opct": ("opacity", R, True), "Lctn": ("location", Whole(900), False),
                                       "Mdpn": ("median_point_location", W, False)})
walk("pattern fill", PATTERN_FILL, {"Scl ": ("scale", R, True), "Lnkd": ("linked", F, False),
                                    "Algn": ("align_with_layer", F, False), "Angl": ("angle", R, True)})
walk("pattern phase", PHASE, {"Hrzn": ("horizontal_offset", W, True), "Vrtc": ("vertical_offset", W, True)})
walk("pattern", PATTERN_REF, {"Nm  ": ("pattern_name", T, False)})
walk("colour fill", COLOR_FILL, {"Clr ": ("!color", Paint(), True)})
walk("stroke style", SHAPE_STROKE, {"strokeEnabled": ("enabled", F, True), "strokeStyleLineWidth": ("size", R, True),
                                    # The outline is closed: its stroke has no ends.
                                    "strokeStyleLineCapType": ("line_cap", CAPS, False),
                                    "strokeStyleLineJoinType": ("line_join", JOINS, True),
                                    "strokeStyleLineAlignment": ("line_alignment",
                                                                 Choice(fx.StrokePosition), True),
                                    "strokeStyleLineDashSet": ("line_dash_set", Dashes(), True)})
walk("stroke style", VSTK, {"strokeStyleVersion": ("stroke_style_version", W, False),
                            "strokeEnabled": ("stroke_enabled", F, True), "fillEnabled": ("fill_enabled", F, True),
                            "strokeStyleLineWidth": ("stroke_style_line_width", R, True),
                            "strokeStyleMiterLimit": ("stroke_style_miter_limit", R, False),
                            "strokeStyleScaleLock": ("stroke_style_scale_lock", F, False),
                            "strokeStyleStrokeAdjust": ("stroke_style_stroke_adjust", F, False),
                            "strokeStyleBlendMode": ("stroke_style_blend_mode", M, True),
                            "strokeStyleOpacity": ("stroke_style_opacity", W, True),
                            "strokeStyleResolution": ("stroke_style_resolution", R, False)})

# The filters of a smart object. Read-only members ("=" before the name)
# are walked as read; "!" marks an item whose absence draws nothing (the
# engine refuses a blur of no radius), walked where it is set.
for key in ("validAtPosition", "filterMaskEnable", "filterMaskLinked", "filterMaskExtendWithWhite"):
    walk("smart filters", STYLE, {key: ("=" + {"validAtPosition": "is_valid_at_position",
                                               "filterMaskEnable": "is_mask_enabled",
                                               "filterMaskLinked": "is_mask_linked",
                                               "filterMaskExtendWithWhite": "is_mask_extend_with_white"}[key],
                                        F, False)})
walk("smart filters", STYLE, {"enab": ("=is_enabled", F, True)})
walk("smart filter", ENTRY, {"enab": ("is_enabled", F, True), "Nm  ": ("=name", Text(""), False),
                             "filterID": ("=filter_id", W, False)})
walk("smart filter blending", BLEND, {"Opct": ("opacity", R, True), "Md  ": ("=blend_mode", M, False)})
walk("gaussian blur", BLUR, {"Rds ": ("!radius", Real(6.0), True)})
walk("add noise", NOISE_FILTER, {"Dstr": ("distribution", Choice(sf.NoiseDistribution), True),
                                 "Nose": ("amount_noise", R, True), "Mnch": ("is_monochromatic", F, True)})
walk("displace", DISPLACE, {"HrzS": ("horizontal_scale", R, True), "VrtS": ("vertical_scale", R, True),
                            "DspM": ("displacement_method", Choice(sf.DisplacementMethod), False),
                            "UndA": ("undefined_areas", Choice(sf.UndefinedAreas), True),
                            "DspF": ("=displacement_map_path", T, False)})

BRIGHTNESS = AdjustmentPlace(b"CgEd", lr.CgEdResource, lambda i: i.add_brightness_contrast_adjustment_layer(25, -10))
BLACK_WHITE = AdjustmentPlace(b"blwh", lr.BlwhResource, lambda i: i.add_black_white_adjustment_layer())
VIBRANCE = AdjustmentPlace(b"vibA", lr.VibAResource, lambda i: i.add_vibrance_adjustment_layer())
walk("brightness/contrast", BRIGHTNESS, {"Vrsn": ("version", W, False), "Brgh": ("brightness", W, True),
                                         "Cntr": ("contrast", W, True),
                                         "means": ("mean_value_for_brightness_and_contrast", W, False),
                                         "Lab ": ("lab_color", F, False), "useLegacy": ("use_legacy", F, True),
                                         "Auto": ("auto", F, False)})
walk("black and white", BLACK_WHITE, {"Rd  ": ("reds", W, True), "Yllw": ("yellows", W, False),
                                      "Grn ": ("greens", W, False), "Cyn ": ("cyans", W, False),
                                      "Bl  ": ("blues", W, False), "Mgnt": ("magentas", W, False),
                                      "useTint": ("use_tint", F, True), "bwPresetKind": ("bw_preset_kind", W, False),
                                      "blackAndWhitePresetFileName": ("black_and_white_preset_file_name", T, False)})
walk("vibrance", VIBRANCE, {"vibrance": ("vibrance", W, True), "Strt": ("saturation", W, True)})

# Rows no Python member reads or writes as a value of its own, and why.
NOT_WALKED = {
    "present": "switched on with the effect's visibility",
    "showInDialog": "not part of the object model",
    "AntA": "not part of the object model",
    "TrnS": "a contour, which the object model does not expose",
    "MpgS": "a contour, which the object model does not expose",
    "PntT": "chooses the class of the stroke's fill settings",
}
NOT_WALKED_KINDS = {
    "satin": "no class in the object model",
    "inner glow": "no class in the object model",
    "bevel and emboss": "no class in the object model",
}
NOT_WALKED_ROWS = {
    ("outer glow", "Clr "): "the glow's fill settings, a colour fill over the effect",
    ("stroke", "Clr "): "the stroke's fill settings, a colour fill over the effect",
    ("gradient fill", "Grad"): "the gradient, walked as its own kind",
    ("gradient fill", "Ofst"): "the offset, walked as its own kind",
    ("pattern fill", "Ptrn"): "the pattern, walked as its own kind",
    ("pattern fill", "phase"): "the phase, walked as its own kind",
    ("pattern fill", "Clr "): "drawn by nothing",
    ("gradient", "GrdF"): "read only: the class of the gradient",
    ("gradient", "Clrs"): "the stops, walked as their own kind",
    ("gradient", "Trns"): "the stops, walked as their own kind",
    ("gradient", "gradientsInterpolationMethod"): "read through the fill's interpolation method",
    ("gradient", "Mnm "): "raw colours of a noise gradient's limits",
    ("gradient", "Mxm "): "raw colours of a noise gradient's limits",
    ("colour stop", "Clr "): "a raw colour of the stop's own mode",
    ("colour stop", "Type"): "not part of the object model",
    ("pattern", "Idnt"): "names the document's pattern the pixels come from",
    ("stroke style", "strokeStyleLineDashOffset"): "moves dashes by a whole number of widths only",
    ("stroke style", "strokeStyleContent"): "the stroke's fill settings",
    ("stroke style", "strokeStyleLineCapWidth"): "the object model's own: the width's where none is set",
    ("smart object", "filterFX"): "the filter list, walked as its own kind",
    ("smart filters", "filterFXList"): "the filters, walked as their own kinds",
    ("smart filter", "blendOptions"): "the blending, walked as its own kind",
    ("smart filter", "Fltr"): "the settings, walked as their kinds",
    ("smart filter", "hasoptions"): "not part of the object model",
    ("smart filter", "FrgC"): "not part of the object model",
    ("smart filter", "BckC"): "not part of the object model",
    ("add noise", "FlRs"): "the seed each new filter draws for itself",
    ("displace", "DspD"): "the map's file, embedded",
    ("curves", "Adjs"): "no class in the object model",
    ("black and white", "tintColor"): "a colour the object model packs into one number",
}


class TestEveryRowThroughPython(unittest.TestCase):
    def test_every_row_is_walked_or_says_why_not(self):
        for t in tables():
            for row in t["rows"]:
                where = (t["kind"], row["key"])
                with self.subTest(kind=t["kind"], key=row["key"]):
                    self.assertTrue(where in WALKED or row["key"] in NOT_WALKED or t["kind"] in NOT_WALKED_KINDS or
                                    where in NOT_WALKED_ROWS, "a row no Python member walks")

    def test_absent_items_read_as_drawn_and_set_values_are_drawn(self):
        if not (os.path.exists(SHAPE) and os.path.exists(SMART)):
            self.skipTest("no corpus")
        rows = {(t["kind"], r["key"]): r for t in tables() for r in t["rows"]}
        walked = 0
        for where, uses in sorted(WALKED.items(), key=lambda i: i[0]):
            row = rows.get(where)
            self.assertIsNotNone(row, "%s is no row of the tables" % (where,))
            for place, name, conv, visible in uses:
                with self.subTest(kind=where[0], key=where[1], member="%s.%s" % (type(place).__name__, name)):
                    self.walk_row(row, place, name, conv, visible)
                    walked += 1
        self.assertGreater(walked, 80)

    def walk_row(self, row, place, name, conv, visible):
        key = row["key"]
        read_only, absent_drawn = name.startswith("="), not name.startswith("!")
        name = name.lstrip("=!")
        # The item left out: it reads as the table says, and is drawn as
        # the value read written into the record is.
        image = place.make()
        place.edit(image, lambda d: d.remove(key))
        read = getattr(place.obj(image), name)
        if isinstance(conv, Dashes):
            read = list(read)
        if conv.default(row) is not None or isinstance(conv, Text):
            self.assertEqual(read, conv.default(row), "read where the item is absent")
        if absent_drawn:
            absent = place.pixels(image)
            if read is not None:
                same = place.make()
                place.edit(same, lambda d: d.set(key, conv.raw(row, read)))
                self.assertEqual(place.pixels(same), absent, "the value read is not the value drawn")
        if read_only:
            return
        # Another value set through Python: read back and drawn, as that
        # value written into the record is.
        value = conv.another(row)
        setattr(place.obj(image), name, value)
        got = getattr(place.obj(image), name)
        self.assertEqual(list(got) if isinstance(value, list) else got, value, "read back")
        drawn = place.pixels(image)
        if visible and absent_drawn:
            self.assertNotEqual(drawn, absent, "a value set is not drawn")
        raw = place.make()
        place.edit(raw, lambda d: d.set(key, conv.raw(row, value)))
        self.assertEqual(place.pixels(raw), drawn, "drawn otherwise than the value written into the record")
        got = getattr(place.obj(raw), name)
        self.assertEqual(list(got) if isinstance(value, list) else got, value, "read from the record")


if __name__ == "__main__":
    unittest.main()
