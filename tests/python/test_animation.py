"""The animation timeline from Python: frames, delays, disposal, loop
count and layer states read from the corpus documents that carry an
animation, edits that reach the document and survive a save and a reopen,
the argument rules of the five types, and the animation saved as the
active frame's composite and as an animated GIF that Pillow decodes."""

import glob
import io
import json
import os
import tempfile
import unittest

import vemora.psd as psd
import outside
import support
from outside import HAVE_PILLOW, HAVE_PSD_TOOLS

animation = psd.fileformats.psd.layers.animation
Timeline = animation.Timeline
Frame = animation.Frame
LayerState = animation.LayerState
LayerStateEffects = animation.LayerStateEffects
FrameDisposalMethod = animation.FrameDisposalMethod
BlendMode = psd.fileformats.core.blending.BlendMode
PsdImage = psd.fileformats.psd.PsdImage
PngOptions = psd.imageoptions.PngOptions
GifOptions = getattr(psd.imageoptions, "GifOptions", None)
Point = psd.Point

CORPUS = support.CORPUS
OFFSET = os.path.join(CORPUS, "agpsd", "animation-offset", "src.psd")
EFFECTS = os.path.join(CORPUS, "agpsd", "animation-effects", "src.psd")


def read_bytes(path):
    with open(path, "rb") as fh:
        return fh.read()


def saved(image):
    out = io.BytesIO()
    image.save(out)
    return out.getvalue()


def pillow_frames(data):
    """Frame count, durations (ms), loop and each frame's RGBA bytes of a GIF."""
    return outside.oracle_json("animation/gif_frames", input=data)


def pillow_png(data):
    import base64
    w, h, b = outside.oracle("animation/png_rgba", input=data).decode().split(" ")
    return int(w), int(h), base64.b64decode(b)


# Ways layer 2 ("Layer 1") of OFFSET leaves the document.
LAYER_2_TAKEN_OUT = (
    ("layers", lambda image: setattr(image, "layers", [l for l in image.layers if l.name != "Layer 1"])),
    ("merge_layers", lambda image: image.merge_layers(image.layers[0], image.layers[1])),
)


def pixel(rgba, width, x, y):
    i = (y * width + x) * 4
    return tuple(rgba[i:i + 4])


@unittest.skipUnless(os.path.exists(OFFSET), "no corpus at " + CORPUS)
class TimelineReadTest(unittest.TestCase):

    def test_frames_and_states_of_the_corpus_cases(self):
        with PsdImage(OFFSET) as image:
            t = image.timeline
            self.assertIsInstance(t, Timeline)
            frames = t.frames
            self.assertEqual([f.id for f in frames], [2118567514, 2122752457])
            self.assertEqual([f.delay for f in frames], [50, 50])
            self.assertEqual([f.disposal_method for f in frames], [FrameDisposalMethod.AUTOMATIC] * 2)
            self.assertEqual((t.active_frame_index, t.loopes_count, t.fs_id, t.af_st), (1, 0, 0, 0))
            states = frames[0].layer_states
            self.assertEqual([s.id for s in states], [1, 2])
            moved = states[1]
            self.assertEqual((moved.position_offset.x, moved.position_offset.y), (-38, 51))
            self.assertTrue(moved.enabled)
            self.assertEqual((moved.opacity, moved.fill_opacity), (100.0, 100.0))
            self.assertEqual(moved.blend_mode, BlendMode.NORMAL)
            self.assertEqual((frames[1].layer_states[1].position_offset.x,
                              frames[1].layer_states[1].position_offset.y), (0, 0))
        with PsdImage(EFFECTS) as image:
            t = image.timeline
            self.assertEqual(t.loopes_count, 1)
            first, second = [f.layer_states[1] for f in t.frames]
            self.assertFalse(first.state_effects.is_visible)
            self.assertTrue(second.state_effects.is_visible)
            self.assertAlmostEqual(second.opacity, 52.94, places=2)
            self.assertEqual(first.opacity, 100.0)

    def test_documents_with_one_frame_and_without_animation(self):
        files = [f for f in sorted(glob.glob(os.path.join(CORPUS, "psdtools", "*.ps[db]")))
                 if b"AnDs" in read_bytes(f) and os.path.getsize(f) < 300000]
        self.assertTrue(files)
        for path in files:
            with self.subTest(file=os.path.basename(path)), PsdImage(path) as image:
                t = image.timeline
                self.assertGreaterEqual(len(t.frames), 1)
                self.assertTrue(0 <= t.active_frame_index < len(t.frames))
                for f in t.frames:
                    self.assertEqual(len(f.layer_states), 0)
        with PsdImage(os.path.join(CORPUS, "psdtools", "text.psd")) as image:
            frames = image.timeline.frames
            self.assertEqual([f.delay for f in frames], [1000])
            self.assertEqual(image.timeline.loopes_count, 1)
        plain = [f for f in sorted(glob.glob(os.path.join(CORPUS, "psdtools", "*.psd")))
                 if b"mani" not in read_bytes(f)][:1]
        for path in plain:
            with PsdImage(path) as image:
                self.assertEqual(len(image.timeline.frames), 0)


@unittest.skipUnless(os.path.exists(OFFSET), "no corpus at " + CORPUS)
class TimelineEditTest(unittest.TestCase):

    def test_reading_the_timeline_keeps_the_save_unchanged(self):
        for path in (OFFSET, EFFECTS):
            data = read_bytes(path)
            with self.subTest(file=path), PsdImage(io.BytesIO(data)) as image:
                t = image.timeline
                [f.layer_states for f in t.frames]
                t.loopes_count = t.loopes_count
                self.assertEqual(saved(image), data)

    def test_edits_survive_save_and_reopen(self):
        with PsdImage(OFFSET) as image:
            t = image.timeline
            f0, f1 = t.frames
            f0.delay = 125
            f1.disposal_method = FrameDisposalMethod.DISPOSE
            t.loopes_count = 3
            t.switch_active_frame(0)
            s = f1.layer_states[1]
            s.position_offset = Point(7, -9)
            s.opacity = 40
            s.fill_opacity = 60.5
            s.enabled = False
            s.blend_mode = BlendMode.MULTIPLY
            s.horizontal_fx_rf = 1.5
            # A second read of the timeline sees the edits.
            again = image.timeline.frames[1].layer_states[1]
            self.assertEqual(again.opacity, 40.0)
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as back:
            t = back.timeline
            f0, f1 = t.frames
            self.assertEqual((f0.delay, f1.disposal_method, t.loopes_count, t.active_frame_index),
                             (125, FrameDisposalMethod.DISPOSE, 3, 0))
            s = f1.layer_states[1]
            self.assertEqual((s.position_offset.x, s.position_offset.y), (7, -9))
            self.assertEqual((s.opacity, s.fill_opacity, s.enabled, s.blend_mode, s.horizontal_fx_rf),
                             (40.0, 60.5, False, BlendMode.MULTIPLY, 1.5))
            # Frame 0 keeps its own state.
            kept = f0.layer_states[1]
            self.assertEqual((kept.position_offset.x, kept.enabled), (-38, True))

    def test_record_edits_are_the_active_frames(self):
        # The records show the active frame (1): a layer edited through its
        # record is so in that frame's state, also once saved, while frame 0
        # keeps its own settings and switching to it and back goes from the
        # edit.
        with PsdImage(OFFSET) as image:
            layer = image.layers[1]
            layer.opacity = 100
            layer.is_visible = False
            state = image.timeline.frames[1].layer_states[1]
            self.assertAlmostEqual(state.opacity, 100 / 2.55)
            self.assertFalse(state.enabled)
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as back:
            t = back.timeline
            f0, f1 = t.frames
            self.assertAlmostEqual(f1.layer_states[1].opacity, 100 / 2.55)
            self.assertFalse(f1.layer_states[1].enabled)
            self.assertEqual((f0.layer_states[1].opacity, f0.layer_states[1].enabled), (100.0, True))
            layer = back.layers[1]
            t.switch_active_frame(0)
            self.assertEqual((layer.opacity, layer.is_visible), (255, True))
            t.switch_active_frame(1)
            self.assertEqual((layer.opacity, layer.is_visible), (100, False))

    def test_frames_replaced_reordered_and_refused(self):
        with PsdImage(OFFSET) as image:
            t = image.timeline
            f0, f1 = t.frames
            extra = Frame()
            extra.id = 77
            extra.delay = 20
            state = LayerState()
            state.id = 2
            state.position_offset = Point(3, 4)
            extra.layer_states = [state]
            t.frames = [f1, f0, extra]
            data = saved(image)
            with PsdImage(io.BytesIO(data)) as back:
                frames = back.timeline.frames
                self.assertEqual([f.id for f in frames], [2122752457, 2118567514, 77])
                self.assertEqual([s.id for s in frames[2].layer_states], [2])
                self.assertEqual(frames[2].layer_states[0].position_offset.x, 3)
            # A state of a layer the document lacks is refused and undone.
            bad = LayerState()
            bad.id = 999
            with self.assertRaises(RuntimeError):
                extra.layer_states = [state, bad]
            self.assertEqual(len(extra.layer_states), 1)
            with self.assertRaises(RuntimeError):
                state.id = 999
            self.assertEqual(state.id, 2)
            # So is a second state of one layer in a frame, which it could
            # not hold.
            other = LayerState()
            other.id = 1
            extra.layer_states = [state, other]
            with self.assertRaisesRegex(RuntimeError, "two states of layer id 2"):
                other.id = 2
            self.assertEqual(sorted(s.id for s in extra.layer_states), [1, 2])
            with self.assertRaises(RuntimeError):
                extra.layer_states = [state, state]
            extra.layer_states = [state]
            self.assertEqual(saved(image), data)
            with self.assertRaises(RuntimeError):
                t.frames = None
            with self.assertRaises(TypeError):
                t.frames = 5
            with self.assertRaises(RuntimeError):
                t.frames[0].delay = -1
            with self.assertRaises(RuntimeError):  # frames are told apart by their ids
                extra.id = 2122752457
            self.assertEqual(extra.id, 77)
            self.assertEqual(saved(image), data)

    def test_a_layer_taken_out_takes_its_states_out_of_the_frames(self):
        # The timeline read before the layer went keeps working: its frames
        # no longer hold the states of layer 2, frames still switch, and
        # saves carry the frames without them.
        for name, take_out in LAYER_2_TAKEN_OUT:
            with self.subTest(removed_by=name), PsdImage(OFFSET) as image:
                t = image.timeline
                self.assertEqual([[s.id for s in f.layer_states] for f in t.frames], [[1, 2], [1, 2]])
                take_out(image)
                self.assertEqual([[s.id for s in f.layer_states] for f in t.frames], [[1], [1]])
                t.switch_active_frame(0)
                self.assertEqual(t.active_frame_index, 0)
                t.frames[0].delay = 30
                data = saved(image)
                gif = io.BytesIO()
                t.save(gif, GifOptions())
                self.assertEqual(gif.getvalue()[:6], b"GIF89a")
                with PsdImage(io.BytesIO(data)) as back:
                    self.assertEqual(len(back.layers), 1)
                    frames = back.timeline.frames
                    self.assertEqual([f.delay for f in frames], [30, 50])
                    self.assertEqual([[s.id for s in f.layer_states] for f in frames], [[1], [1]])
                    self.assertEqual(back.timeline.active_frame_index, 0)
                # A state of a layer the document never had is still refused.
                bad = LayerState()
                bad.id = 2
                with self.assertRaises(RuntimeError):
                    t.frames[1].layer_states = [bad]

    @unittest.skipUnless(HAVE_PSD_TOOLS, "no psd-tools")
    def test_frame_lists_and_settings_as_psd_tools_reads_them(self):
        def reordered(t):
            t.frames = list(reversed(t.frames))

        def first_removed(t):
            t.frames = t.frames[1:]

        def added(t):
            frame = Frame()
            frame.id = 77
            frame.delay = 15
            states = []
            for layer in (1, 2):
                state = LayerState()
                state.id = layer
                states.append(state)
            states[1].enabled = False
            states[1].opacity = 40
            frame.layer_states = states
            t.frames = list(t.frames) + [frame]

        def set_in_frame_0(t):
            state = t.frames[0].layer_states[1]
            state.enabled = False
            state.opacity = 25
            state.position_offset = Point(5, -6)

        for name, edit in (("reordered", reordered), ("first removed", first_removed), ("added", added),
                           ("settings", set_in_frame_0)):
            with self.subTest(edit=name):
                with PsdImage(OFFSET) as image:
                    edit(image.timeline)
                    expected = described(image.timeline)
                    data = saved(image)
                with PsdImage(io.BytesIO(data)) as back:
                    self.assertEqual(described(back.timeline), expected)
                self.assertEqual(psd_tools_described(data), expected)

    def test_a_frame_added_without_states_keeps_the_others_in_place(self):
        # Layer 2 stands at (90, 17) in frame 1 and 38 left, 51 lower in
        # frame 0; a frame added with no states shows it at its own place,
        # and passing through it moves it nowhere else, once saved too.
        with PsdImage(OFFSET) as image:
            t = image.timeline
            bare = Frame()
            bare.id = 5
            t.frames = list(t.frames) + [bare]
            layer = image.layers[1]
            places = []
            for index in (0, 2, 1, 0, 2, 0):
                t.switch_active_frame(index)
                places.append((layer.left, layer.top))
            self.assertEqual(places, [(52, 68), (90, 17), (90, 17), (52, 68), (90, 17), (52, 68)])
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as back:
            t = back.timeline
            self.assertEqual([f.id for f in t.frames][2], 5)
            layer = back.layers[1]
            self.assertEqual((layer.left, layer.top), (52, 68))
            for index, place in ((2, (90, 17)), (1, (90, 17)), (0, (52, 68))):
                t.switch_active_frame(index)
                self.assertEqual((layer.left, layer.top), place)

    def test_frame_offsets_turn_and_scale_with_the_document(self):
        # Frame 0 moves layer 2 by (-38, 51) from frame 1. Switching to it
        # after a turn, flip, resize or crop of the document puts the layer
        # where the same operation puts it from frame 0.
        ops = [("turn right", lambda im: im.rotate_flip(psd.RotateFlipType.ROTATE_90_FLIP_NONE), 0),
               ("turn left", lambda im: im.rotate_flip(psd.RotateFlipType.ROTATE_270_FLIP_NONE), 0),
               ("mirror", lambda im: im.rotate_flip(psd.RotateFlipType.ROTATE_NONE_FLIP_X), 0),
               ("upside down", lambda im: im.rotate_flip(psd.RotateFlipType.ROTATE_180_FLIP_NONE), 0),
               ("half size", lambda im: im.resize(100, 100), 1),
               ("crop", lambda im: im.crop(psd.Rectangle(10, 10, 180, 180)), 0)]

        def bounds(layer):
            return layer.left, layer.top, layer.right, layer.bottom

        for name, operate, slack in ops:
            with self.subTest(operation=name):
                with PsdImage(OFFSET) as image:
                    image.timeline.switch_active_frame(0)
                    operate(image)
                    expected = bounds(image.layers[1])
                with PsdImage(OFFSET) as image:
                    operate(image)
                    image.timeline.switch_active_frame(0)
                    got = bounds(image.layers[1])
                    data = saved(image)
                for a, b in zip(got, expected):
                    self.assertLessEqual(abs(a - b), slack, (got, expected))
                with PsdImage(io.BytesIO(data)) as back:
                    back.timeline.switch_active_frame(1)
                    back.timeline.switch_active_frame(0)
                    self.assertEqual(bounds(back.layers[1]), got)

    def test_frame_offsets_scaled_past_the_stored_range_stay_at_its_ends(self):
        with PsdImage(OFFSET) as image:
            image.timeline.frames[0].layer_states[1].position_offset = psd.Point(2000000000, -2000000000)
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as image:
            image.resize(400, 400)
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as back:
            offset = back.timeline.frames[0].layer_states[1].position_offset
            self.assertEqual((offset.x, offset.y), (2147483647, -2147483648))

    def test_switch_active_frame_is_range_checked(self):
        with PsdImage(OFFSET) as image:
            t = image.timeline
            before = saved(image)
            for bad in (-1, 2, 1 << 30):
                with self.subTest(index=bad), self.assertRaises(RuntimeError):
                    t.switch_active_frame(bad)
                self.assertEqual(t.active_frame_index, 1)
            self.assertEqual(saved(image), before)
            t.switch_active_frame(target_active_frame_index=0)
            self.assertEqual(image.timeline.active_frame_index, 0)

    def test_state_effects(self):
        with PsdImage(EFFECTS) as image:
            fx = image.timeline.frames[1].layer_states[1].state_effects
            self.assertIsInstance(fx, LayerStateEffects)
            fx.is_visible = False
            self.assertFalse(image.timeline.frames[1].layer_states[1].state_effects.is_visible)
            with self.assertRaises(RuntimeError):
                fx.remove_effect_at(1)
            fx.remove_effect_at(0)
            with self.assertRaises(RuntimeError):
                fx.remove_effect_at(0)
            fx.clear_layer_style()
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as back:
            self.assertFalse(back.timeline.frames[1].layer_states[1].state_effects.is_visible)


    def test_state_effects_added_edited_and_saved(self):
        layereffects = psd.fileformats.psd.layers.layereffects
        FillType = psd.fileformats.psd.layers.fillsettings.FillType
        with PsdImage(EFFECTS) as image:
            fx = image.timeline.frames[1].layer_states[1].state_effects
            before = [type(e).__name__ for e in fx.effects]
            fx.clear_layer_style()
            self.assertEqual(len(fx.effects), 0)
            shadow = fx.add_drop_shadow()
            shadow.distance = 7
            shadow.color = psd.Color.from_argb(255, 10, 20, 30)
            stroke = fx.add_stroke(fill_type=FillType.COLOR)
            stroke.size = 5
            glow = fx.add_outer_glow()
            for add in (fx.add_drop_shadow, fx.add_outer_glow):
                with self.subTest(again=add.__name__), self.assertRaisesRegex(RuntimeError, "InvalidOperation"):
                    add()
            # The other frames keep theirs.
            other = [type(e).__name__ for e in image.timeline.frames[0].layer_states[1].state_effects.effects]
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as back:
            effects = back.timeline.frames[1].layer_states[1].state_effects.effects
            self.assertEqual([type(e) for e in effects],
                             [layereffects.DropShadowEffect, layereffects.StrokeEffect, layereffects.OuterGlowEffect])
            self.assertEqual(effects[0].distance, 7)
            self.assertEqual(effects[0].color.to_argb() & 0xFFFFFFFF, 0xFF0A141E)
            self.assertEqual(effects[1].size, 5)
            self.assertEqual([type(e).__name__ for e in back.timeline.frames[0].layer_states[1].state_effects.effects],
                             other)
            self.assertTrue(before)

    def test_each_effect_kind_is_added_once(self):
        FillType = psd.fileformats.psd.layers.fillsettings.FillType
        state = LayerState()
        fx = state.state_effects
        made = [fx.add_color_overlay(), fx.add_gradient_overlay(), fx.add_pattern_overlay(), fx.add_inner_shadow(),
                fx.add_stroke(FillType.GRADIENT)]
        self.assertEqual([type(e).__name__ for e in fx.effects],
                         ["ColorOverlayEffect", "GradientOverlayEffect", "PatternOverlayEffect", "InnerShadowEffect",
                          "StrokeEffect"])
        self.assertEqual([type(e).__name__ for e in made], [type(e).__name__ for e in fx.effects])
        with self.assertRaisesRegex(TypeError, "can't build FillType value from 'int'"):
            fx.add_stroke(1)


def layer_id(layer):
    Lyid = psd.fileformats.psd.layers.layerresources.LyidResource
    return next(Lyid._cast_as(r).value.value for r in layer.resources if r.key == Lyid.TYPE_TOOL_KEY)


def described(timeline):
    """Each frame's id and delay and its states' layer, visibility, offset
    and opacity."""
    return [(f.id, f.delay, [(s.id, s.enabled, s.position_offset.x, s.position_offset.y, round(s.opacity, 2))
                             for s in f.layer_states]) for f in timeline.frames]


def psd_tools_described(data):
    """The same as psd-tools reads a saved document (its states in layer
    order, a state that says nothing of a setting at the default)."""
    j = outside.oracle_json("animation/psd_tools_timeline", input=data)
    out = []
    for f in j["frames"]:
        states = []
        for layer, entry in j["layers"].items():
            for s in entry["states"]:
                if f["id"] in s["frames"]:
                    x, y = s["ofst"] or (0, 0)
                    states.append((int(layer), True if s["enab"] is None else s["enab"], x, y,
                                   round(100.0 if s["opacity"] is None else s["opacity"], 2)))
        out.append((f["id"], f["delay"], states))
    return out


@unittest.skipUnless(os.path.exists(OFFSET), "no corpus at " + CORPUS)
class HeldTimelineTest(unittest.TestCase):
    """Timeline objects a caller keeps across an operation on the document
    see what it did: an edit made through them afterwards writes the
    document's animation as it is now, not as it was when they were read."""

    OPERATIONS = [
        ("turn right", lambda im: im.rotate_flip(psd.RotateFlipType.ROTATE_90_FLIP_NONE)),
        ("turn left", lambda im: im.rotate_flip(psd.RotateFlipType.ROTATE_270_FLIP_NONE)),
        ("mirror", lambda im: im.rotate_flip(psd.RotateFlipType.ROTATE_NONE_FLIP_X)),
        ("upside down", lambda im: im.rotate_flip(psd.RotateFlipType.ROTATE_180_FLIP_NONE)),
        ("half size", lambda im: im.resize(100, 100)),
        ("crop", lambda im: im.crop(psd.Rectangle(10, 10, 180, 180))),
        ("turn with a grown canvas", lambda im: im.rotate(30, True, psd.Color.from_argb(255, 255, 255, 255))),
        ("opacity of the record", lambda im: setattr(im.layers[1], "opacity", 100)),
    ]

    def test_an_edit_after_an_operation_keeps_what_it_did(self):
        for name, operate in self.OPERATIONS:
            with self.subTest(operation=name):
                with PsdImage(OFFSET) as image:
                    operate(image)
                    expected = described(image.timeline)
                    record = image.layers[1].opacity
                with PsdImage(OFFSET) as image:
                    t = image.timeline
                    f0, f1 = t.frames
                    moved = f0.layer_states[1]
                    operate(image)
                    # The objects held are still the timeline's, and show
                    # the document as it is now.
                    self.assertEqual(described(t), expected)
                    self.assertEqual((moved.position_offset.x, moved.position_offset.y), expected[0][2][1][2:4])
                    f0.delay = 33
                    t.loopes_count = 2
                    self.assertEqual(image.layers[1].opacity, record)
                    data = saved(image)
                expected[0] = (expected[0][0], 33, expected[0][2])
                with PsdImage(io.BytesIO(data)) as back:
                    self.assertEqual(described(back.timeline), expected)
                    self.assertEqual(back.timeline.loopes_count, 2)
                if HAVE_PSD_TOOLS:
                    self.assertEqual(psd_tools_described(data), expected)

    # What the active frame's states follow from the layer records, each
    # with a read of it; a rename changes none of them.
    RECORD_EDITS = [
        ("opacity", lambda l: setattr(l, "opacity", 100), lambda s: round(s.opacity, 2)),
        ("fill opacity", lambda l: setattr(l, "fill_opacity", 100), lambda s: round(s.fill_opacity, 2)),
        ("visibility", lambda l: setattr(l, "is_visible", False), lambda s: s.enabled),
        ("blend mode", lambda l: setattr(l, "blend_mode_key", BlendMode.MULTIPLY), lambda s: s.blend_mode),
        ("name", lambda l: setattr(l, "name", "renamed"), lambda s: (s.enabled, round(s.opacity, 2))),
    ]

    def test_a_held_state_sees_each_record_edit(self):
        # Frame 1 is the active one: its state held across an edit of the
        # layer's record reads as a timeline read afterwards does.
        for name, edit, read in self.RECORD_EDITS:
            with self.subTest(edit=name):
                with PsdImage(OFFSET) as image:
                    edit(image.layers[1])
                    expected = read(image.timeline.frames[1].layer_states[1])
                with PsdImage(OFFSET) as image:
                    state = image.timeline.frames[1].layer_states[1]
                    before = read(state)
                    edit(image.layers[1])
                    self.assertEqual(read(state), expected)
                    if name == "name":
                        self.assertEqual(read(state), before)

    def test_a_removed_layer_leaves_no_states_to_a_layer_given_its_id(self):
        # Layer 2 goes and a new layer takes its id: the new layer has no
        # state in any frame, in a timeline held from before or read
        # afterwards, and stays where it is drawn when the frames switch.
        for name, take_out in LAYER_2_TAKEN_OUT:
            for held in (True, False):
                with self.subTest(removed_by=name, held=held), PsdImage(OFFSET) as image:
                    t = image.timeline
                    states = t.frames[0].layer_states
                    take_out(image)
                    added = image.add_regular_layer()
                    self.assertEqual(layer_id(added), 2)
                    if not held:
                        t = image.timeline
                    self.assertEqual([[s.id for s in f.layer_states] for f in t.frames], [[1], [1]])
                    # A state held from before is the caller's own now.
                    states[1].opacity = 10
                    t.frames[0].delay = 30
                    place = (added.left, added.top)
                    t.switch_active_frame(0)
                    self.assertEqual((added.left, added.top), place)
                    data = saved(image)
                with PsdImage(io.BytesIO(data)) as back:
                    self.assertEqual([[s.id for s in f.layer_states] for f in back.timeline.frames], [[1], [1]])
                    self.assertEqual([f.delay for f in back.timeline.frames], [30, 50])
                if HAVE_PSD_TOOLS:
                    self.assertEqual([[s[0] for s in f[2]] for f in psd_tools_described(data)], [[1], [1]])


@unittest.skipUnless(os.path.exists(OFFSET), "no corpus at " + CORPUS)
class BroughtLayerTest(unittest.TestCase):

    def test_a_layer_brought_under_another_id_moves_with_its_own_states(self):
        # The copy of layer 2 from another document of the same animation
        # comes as layer 3: it has the states it holds in every frame, and
        # follows them as layer 2 does, once saved too, where they name it.
        with PsdImage(OFFSET) as other, PsdImage(OFFSET) as image:
            image.add_layer(other.layers[1])
            copy = image.layers[2]
            self.assertEqual(layer_id(copy), 3)
            t = image.timeline
            self.assertEqual([[s.id for s in f.layer_states] for f in t.frames], [[1, 2, 3], [1, 2, 3]])
            t.switch_active_frame(0)
            original = image.layers[1]
            self.assertEqual((copy.left, copy.top), (original.left, original.top))
            self.assertEqual((copy.left, copy.top), (52, 68))
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as back:
            frames = back.timeline.frames
            self.assertEqual([[s.id for s in f.layer_states] for f in frames], [[1, 2, 3], [1, 2, 3]])
            back.timeline.switch_active_frame(1)
            self.assertEqual((back.layers[2].left, back.layers[2].top), (90, 17))
        if HAVE_PSD_TOOLS:
            layers = outside.oracle_json("animation/psd_tools_timeline", input=data)["layers"]
            self.assertEqual({k: v["LaID"] for k, v in layers.items()}, {"1": 1, "2": 2, "3": 3})


@unittest.skipUnless(os.path.exists(OFFSET), "no corpus at " + CORPUS)
class TimelineSaveToPathTest(unittest.TestCase):
    """A timeline save to a path replaces the file only once the whole
    output is written: a refused save leaves what was there."""

    def test_a_refused_save_leaves_the_file_as_it_was(self):
        disposed = PngOptions()
        disposed.__exit__(None, None, None)
        lone = Timeline()
        lone.frames = [Frame()]
        with PsdImage(OFFSET) as image, PsdImage(6, 4) as flat, tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "out.png")
            cases = [("disposed options", image.timeline, disposed),
                     ("no document", lone, PngOptions()),
                     ("no frames", flat.timeline, PngOptions())]
            for what, timeline, options in cases:
                with self.subTest(case=what):
                    with open(path, "wb") as fh:
                        fh.write(b"kept")
                    with self.assertRaises(RuntimeError):
                        timeline.save(path, options)
                    self.assertEqual(read_bytes(path), b"kept")
                    self.assertEqual(os.listdir(tmp), ["out.png"])
            image.timeline.save(path, PngOptions())
            self.assertEqual(read_bytes(path)[:8], b"\x89PNG\r\n\x1a\n")


class ArgumentRulesTest(unittest.TestCase):

    def test_constructors_and_conversions(self):
        with self.assertRaises(TypeError):
            Timeline(1)
        with self.assertRaises(TypeError):
            Frame(x=1)
        with self.assertRaises(TypeError):
            LayerState(None)
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            LayerStateEffects()
        t, f, s = Timeline(), Frame(), LayerState()
        t.loopes_count = 65535
        self.assertEqual(t.loopes_count, 65535)
        with self.assertRaisesRegex(OverflowError, "UINT16"):
            t.loopes_count = 65536
        with self.assertRaises(OverflowError):
            t.loopes_count = -1
        with self.assertRaisesRegex(TypeError, "integer argument expected, got 'bool'"):
            f.id = True
        with self.assertRaisesRegex(TypeError, "can't build bool from 'int'"):
            s.enabled = 1
        s.opacity = 50
        self.assertEqual(s.opacity, 50.0)
        with self.assertRaisesRegex(TypeError, "can't build FrameDisposalMethod value from 'int'"):
            f.disposal_method = 2
        f.disposal_method = FrameDisposalMethod.DISPOSE
        self.assertIs(f.disposal_method, FrameDisposalMethod.DISPOSE)
        with self.assertRaisesRegex(TypeError, "can't build Point value from 'NoneType'"):
            s.position_offset = None
        with self.assertRaisesRegex(TypeError, "can't build Array value from 'int'"):
            t.frames = 5
        for name in ("active_frame_index",):
            with self.assertRaises(AttributeError):
                setattr(t, name, 1)
        with self.assertRaises(AttributeError):
            s.state_effects = None
        self.assertIs(FrameDisposalMethod(1), FrameDisposalMethod.DO_NOT_DISPOSE)
        with self.assertRaises(ValueError):
            FrameDisposalMethod(3)
        # A timeline of no document keeps its values and has nothing to save.
        t.frames = [f]
        self.assertEqual(len(t.frames), 1)
        with self.assertRaises(RuntimeError):
            t.save(io.BytesIO(), PngOptions())
        with self.assertRaises(TypeError) as caught:
            t.save(42, PngOptions())
        self.assertEqual(len(caught.exception.args[0]), 2)
        self.assertIn("can't build String from 'int'", caught.exception.args[0][0])
        self.assertIn("can't build Stream from 'int'", caught.exception.args[0][1])
        with self.assertRaises(RuntimeError):  # a null path reaches .NET and is refused there
            t.save(None, PngOptions())
        with tempfile.TemporaryDirectory() as tmp, open(os.path.join(tmp, "t.txt"), "w") as text:
            with self.assertRaises(TypeError):
                t.save(text, PngOptions())
        with self.assertRaisesRegex(TypeError, "can't build ImageOptionsBase value from 'int'"):
            t.save(output_stream=io.BytesIO(), options=3)
        # A state of no document takes effects as values of its own.
        shadow = s.state_effects.add_drop_shadow()
        shadow.distance = 9
        self.assertEqual(s.state_effects.effects[0].distance, 9)
        with self.assertRaises(TypeError):
            s.state_effects.add_drop_shadow(1)


@unittest.skipUnless(os.path.exists(OFFSET), "no corpus at " + CORPUS)
@unittest.skipUnless(HAVE_PILLOW, "no Pillow")
class TimelineSaveTest(unittest.TestCase):

    def frame_png(self, image, index):
        t = image.timeline
        t.switch_active_frame(index)
        out = io.BytesIO()
        t.save(out, PngOptions())
        return pillow_png(out.getvalue())

    def test_a_non_gif_save_writes_the_active_frame(self):
        with PsdImage(OFFSET) as image:
            # The active frame is what the document's own composite shows.
            composite = io.BytesIO()
            image.save(composite, PngOptions())
            w, h, doc = pillow_png(composite.getvalue())
            _, _, active = self.frame_png(image, 1)
            self.assertTrue(active == doc)
            # In frame 0 the layer stands 38 pixels left and 51 lower.
            _, _, first = self.frame_png(image, 0)
            self.assertTrue(first != active)
            x, y = 131, 58  # inside the layer in frame 1
            self.assertEqual(pixel(first, w, x - 38, y + 51), pixel(active, w, x, y))
            with tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "frame.png")
                image.timeline.save(path, PngOptions())
                self.assertTrue(pillow_png(read_bytes(path))[2] == first)

    def test_a_frame_is_drawn_with_its_state_effects(self):
        with PsdImage(EFFECTS) as image:
            # In frame 1 the layer of id 2 is drawn at 135/255 opacity over
            # white; its centre is opaque blue.
            w, _, before = self.frame_png(image, 1)
            centre = pixel(before, w, 125, 74)
            state = next(s for s in image.timeline.frames[1].layer_states if s.id == 2)
            fx = state.state_effects
            fx.clear_layer_style()
            overlay = fx.add_color_overlay()
            overlay.color = psd.Color.from_argb(255, 255, 0, 0)
            _, _, after = self.frame_png(image, 1)
            red = pixel(after, w, 125, 74)
            self.assertNotEqual(red, centre)
            self.assertEqual(red[0], 255)
            for v in red[1:3]:
                self.assertAlmostEqual(v, 120, delta=2)

    @unittest.skipIf(GifOptions is None, "no GifOptions yet")
    def test_gif_frames_durations_and_loop(self):
        for path, loop in ((OFFSET, 0), (EFFECTS, None)):
            with self.subTest(file=path), PsdImage(path) as image:
                t = image.timeline
                delays = [f.delay for f in t.frames]
                out = io.BytesIO()
                t.save(out, GifOptions())
                gif = pillow_frames(out.getvalue())
                self.assertEqual(gif["n"], len(delays))
                self.assertEqual(gif["durations"], [d * 10 for d in delays])
                self.assertEqual(gif["loop"], loop)
                import base64
                for i, encoded in enumerate(gif["frames"]):
                    w, h, png = self.frame_png(image, i)
                    frame = base64.b64decode(encoded)
                    diff = sum(abs(a - b) for a, b in zip(frame, png)) / len(png)
                    self.assertLess(diff, 4.0, "frame %d" % i)


if __name__ == "__main__":
    unittest.main()
