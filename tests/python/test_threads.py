"""One document used from several Python threads at once: every member of
the document and of what belongs to it is serialised by the document's
lock, which a save holds while it reads the document (without the
interpreter lock); a thread that waits for the lock lets go of the
interpreter lock, so a save inside a Python stream's callback goes on; the
save's own callbacks cannot change the document under it."""

import io
import os
import threading
import time
import unittest

import support
from support import run_python

import vemora.psd as psd

PsdImage = psd.fileformats.psd.PsdImage
DOCUMENT = os.path.join(support.CORPUS, "agpsd", "layers", "src.psd")


def hammer(image, edit, rounds):
    """Four threads save `image` to BytesIO while four edit it; answers the
    saves and the errors raised."""
    saves, errors = [], []
    start = threading.Barrier(8)

    def saver():
        start.wait()
        for _ in range(rounds):
            out = io.BytesIO()
            image.save(out)
            saves.append(out.getvalue())

    def editor(k):
        start.wait()
        for i in range(rounds * 3):
            layers = image.layers
            edit(image, layers[i % len(layers)], k, i)

    def guarded(f, *args):
        try:
            f(*args)
        except BaseException as e:  # reported by the test, not lost in the thread
            errors.append(e)

    threads = [threading.Thread(target=guarded, args=(saver,)) for _ in range(4)]
    threads += [threading.Thread(target=guarded, args=(editor, k)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return saves, errors


def rename_and_add(image, layer, k, i):
    layer.name = "t%d-%d" % (k, i)
    image.add_regular_layer()


def write_back(image, layer, k, i):
    layer.name = layer.name
    layer.opacity = layer.opacity


@unittest.skipUnless(os.path.exists(DOCUMENT), "no corpus")
class SavesBesideEditsTest(unittest.TestCase):
    """The two reproducers: saves to BytesIO beside renames and new layers,
    and beside editors that write names and opacities back unchanged."""

    def check(self, edit, rounds=12):
        with PsdImage(DOCUMENT) as image:
            before = [l.name for l in image.layers]
            saves, errors = hammer(image, edit, rounds)
            after = len(image.layers)
        self.assertEqual(errors, [])
        self.assertEqual(len(saves), 4 * rounds)
        for data in saves:
            # Each save is a whole document: one state of it, every layer
            # there and readable, which saves again.
            with PsdImage(io.BytesIO(data)) as back:
                names = [l.name for l in back.layers]
                self.assertTrue(len(before) <= len(names) <= after, len(names))
                if edit is write_back:
                    self.assertEqual(names, before)
                back.save(io.BytesIO())

    def test_saves_beside_renames_and_new_layers(self):
        self.check(rename_and_add, rounds=30)

    def test_saves_beside_unchanged_write_backs(self):
        self.check(write_back, rounds=30)


# A save to a Python stream whose write() sleeps (letting go of the
# interpreter lock) while another thread, holding the interpreter lock,
# calls a member of the same document: that thread waits for the save
# without the interpreter lock, and both finish.
WAIT_FOR_A_SAVE_IN_A_CALLBACK = """
import io, threading, time, vemora.psd as psd
image = psd.fileformats.psd.PsdImage(%r)
inside = threading.Event()

class Slow(io.RawIOBase):
    def __init__(self):
        self.data = io.BytesIO()
    def writable(self):
        return True
    def seekable(self):
        return True
    def seek(self, *a):
        return self.data.seek(*a)
    def tell(self):
        return self.data.tell()
    def write(self, b):
        if not inside.is_set():
            inside.set()
            time.sleep(0.3)
        return self.data.write(b)

stream = Slow()
t = threading.Thread(target=image.save, args=(stream,))
t.start()
inside.wait()
width = image.width
# The save writes its last byte before it lets the document go; whether
# its thread or this one takes the interpreter first after that is open.
written = len(stream.data.getvalue())
t.join()
print("waited for the save:", written == len(stream.data.getvalue()) > 0, width)
"""


@unittest.skipUnless(os.path.exists(DOCUMENT), "no corpus")
class InterpreterLockTest(unittest.TestCase):

    def test_a_waiting_thread_lets_the_save_in_its_callback_go_on(self):
        result = run_python(WAIT_FOR_A_SAVE_IN_A_CALLBACK % DOCUMENT)  # a deadlock times out
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("waited for the save: True", result.stdout)

    def test_a_saves_own_callback_cannot_change_the_document(self):
        with PsdImage(DOCUMENT) as image:
            name = image.layers[0].name
            edits = []

            class Meddling(io.BytesIO):
                def write(self, b):
                    try:
                        image.layers[0].name = "changed mid-save"
                        edits.append("done")
                    except RuntimeError as e:
                        edits.append(str(e))
                    return super().write(b)

            out = Meddling()
            image.save(out)
            self.assertTrue(edits)
            self.assertTrue(all("InvalidOperationException" in e and "busy" in e for e in edits), edits[:1])
            self.assertEqual(image.layers[0].name, name)
            with PsdImage(io.BytesIO(out.getvalue())) as back:
                self.assertEqual(back.layers[0].name, name)

    def test_a_dispose_waits_for_the_save_of_another_thread(self):
        image = PsdImage(DOCUMENT)
        inside = threading.Event()
        outcome = []

        class Slow(io.BytesIO):
            def write(self, b):
                if not inside.is_set():
                    inside.set()
                    time.sleep(0.2)
                return super().write(b)

        def save():
            out = Slow()
            image.save(out)
            outcome.append(len(out.getvalue()))

        t = threading.Thread(target=save)
        t.start()
        inside.wait()
        image.__exit__(None, None, None)  # disposes once the save is done
        t.join()
        self.assertEqual(len(outcome), 1)
        self.assertGreater(outcome[0], 0)
        self.assertTrue(image.disposed)
        with self.assertRaisesRegex(RuntimeError, "ObjectDisposedException"):
            image.width


class Held(io.BytesIO):
    """A stream whose first write() tells `inside` and waits for `go`: the
    document being saved into it stays locked until then."""

    def __init__(self, inside, go):
        super().__init__()
        self.inside, self.go = inside, go

    def write(self, b):
        if not self.inside.is_set():
            self.inside.set()
            self.go.wait(10)
        return super().write(b)


def started(f, *args):
    """Runs f in a daemon thread; answers the thread and its outcome list
    (the error raised, or "done")."""
    outcome = []

    def run():
        try:
            f(*args)
            outcome.append("done")
        except BaseException as e:  # reported by the test, not lost in the thread
            outcome.append(e)

    t = threading.Thread(target=run, daemon=True)
    t.start()
    return t, outcome


@unittest.skipUnless(os.path.exists(DOCUMENT), "no corpus")
class OtherDocumentsTest(unittest.TestCase):
    """A call whose argument belongs to another document, or carries an
    object of another document (an array of its layers' resources, effects,
    knots, ...), holds that document's lock as well as its own."""

    def setUp(self):
        self.a, self.b = PsdImage(DOCUMENT), PsdImage(DOCUMENT)
        self.inside, self.go = threading.Event(), threading.Event()

    def tearDown(self):
        self.go.set()
        self.a.__exit__(None, None, None)
        self.b.__exit__(None, None, None)

    def hold_b(self):
        """Saves b in a thread, held inside its first write until go."""
        out = Held(self.inside, self.go)
        saver = started(self.b.save, out)
        self.assertTrue(self.inside.wait(10))
        return saver, out

    def test_an_argument_of_a_document_being_saved_waits_for_the_save(self):
        target = self.b.layers[1]
        before = bytes(target.load_argb_32_pixels(target.bounds))
        (saver, saved), out = self.hold_b()
        merge, merged = started(self.a.layers[1].merge_layer_to, target)
        merge.join(0.5)
        self.assertTrue(merge.is_alive(), "the merge into b ran during b's save: %s" % merged)
        self.go.set()
        saver.join(10)
        merge.join(10)
        self.assertEqual((saved, merged), (["done"], ["done"]))
        # The save read b as it was before the merge.
        with PsdImage(io.BytesIO(out.getvalue())) as back:
            layer = back.layers[1]
            self.assertEqual(bytes(layer.load_argb_32_pixels(layer.bounds)), before)

    def test_two_calls_each_given_the_others_layer_never_wait_for_each_other(self):
        # While b is held, one thread draws b's layer onto a's, the other
        # a's onto b's: the first holds a and wants b, the second gets b
        # first once the save ends, then wants a. Each lets go of what it
        # holds and takes both in one order, so both finish.
        from vemora.psd import Point
        a_layers, b_layers = self.a.layers, self.b.layers
        (saver, saved), _ = self.hold_b()
        onto_b, b_outcome = started(b_layers[1].draw_image, Point(0, 0), a_layers[2])
        time.sleep(0.2)
        onto_a, a_outcome = started(a_layers[1].draw_image, Point(0, 0), b_layers[2])
        time.sleep(0.2)
        self.go.set()
        for t in (saver, onto_b, onto_a):
            t.join(20)
        self.assertEqual((saved, b_outcome, a_outcome), (["done"], ["done"], ["done"]))

    def test_an_array_of_the_other_documents_objects_waits_for_its_save(self):
        for name, take, give in CARRIED:
            with self.subTest(name):
                a, b = PsdImage(DOCUMENT), PsdImage(DOCUMENT)
                inside, go = threading.Event(), threading.Event()
                try:
                    given = take(b, add_square(b))
                    to = add_square(a)
                    saver, saved = started(b.save, Held(inside, go))
                    self.assertTrue(inside.wait(10))
                    call, called = started(give, a, to, given)
                    call.join(0.5)
                    self.assertTrue(call.is_alive(), "the call ran during b's save: %s" % called)
                    go.set()
                    saver.join(10)
                    call.join(10)
                    self.assertEqual((saved, called), (["done"], ["done"]))
                finally:
                    go.set()
                    a.__exit__(None, None, None)
                    b.__exit__(None, None, None)


def add_square(image):
    """Gives the document a shape layer with one square shape; answers the
    layer."""
    vp = psd.fileformats.core.vectorpaths
    knots = []
    for x, y in ((0.2, 0.2), (0.6, 0.2), (0.6, 0.6), (0.2, 0.6)):
        knot = vp.BezierKnotRecord()
        knot.path_points = [psd.PointF(x, y)] * 3
        knots.append(knot)
    shape = psd.fileformats.psd.layers.layerresources.PathShape()
    shape.set_items(knots)
    layer = image.add_shape_layer()
    layer.path.set_items([shape])
    return layer


def _with_effect(image):
    options = image.layers[1].blending_options
    options.add_drop_shadow()
    return options


# Arrays that carry one document's objects, given to a member of another:
# (name, take, give). take(image, shape_layer) answers the array a member of
# the first document answered (given as it is, not as a Python list);
# give(image, shape_layer, array) gives it to the second's. The shape layers
# are add_square()'s.
CARRIED = (
    ("layer resources", lambda image, _: image.layers[1].resources,
     lambda image, _, given: setattr(image.layers[1], "resources", given)),
    ("image resources", lambda image, _: image.image_resources,
     lambda image, _, given: setattr(image, "image_resources", given)),
    ("effects", lambda image, _: _with_effect(image).effects,
     lambda image, _, given: setattr(image.layers[1].blending_options, "effects", given)),
    ("knots", lambda _, shape: shape.path.get_items()[0].get_items(),
     lambda _, shape, given: shape.path.get_items()[0].set_items(given)),
    ("shapes", lambda _, shape: shape.path.get_items(),
     lambda _, shape, given: shape.path.set_items(given)),
)


# Two threads save two documents into Python streams whose write() touches
# the other document: each holds its own document and would wait for the
# other's for ever. The thread whose wait would close the cycle is refused
# at once; the other save goes on once that one is over. The child bounds
# its own run, so that a regression fails instead of hanging.
CROSSED_SAVES = """
import io, os, threading, vemora.psd as psd
a = psd.fileformats.psd.PsdImage(%r)
b = psd.fileformats.psd.PsdImage(%r)
both_inside = threading.Barrier(2, timeout=10)

class Touching(io.BytesIO):
    def __init__(self, other):
        super().__init__()
        self.other, self.touched = other, False
    def write(self, data):
        if not self.touched:
            self.touched = True
            both_inside.wait()
            self.other.layers[0].name
        return super().write(data)

outcome = {}
def save(name, image, other):
    try:
        out = Touching(other)
        image.save(out)
        outcome[name] = "saved %%d" %% len(out.getvalue())
    except Exception as e:
        outcome[name] = "%%s: %%s" %% (type(e).__name__, e)

threads = [threading.Thread(target=save, args=("a", a, b), daemon=True),
           threading.Thread(target=save, args=("b", b, a), daemon=True)]
for t in threads:
    t.start()
for t in threads:
    t.join(20)
if any(t.is_alive() for t in threads):
    print("hung")
    os._exit(3)
for name in sorted(outcome):
    print(name, " | ".join(outcome[name].splitlines()))
"""


@unittest.skipUnless(os.path.exists(DOCUMENT), "no corpus")
class WaitCycleTest(unittest.TestCase):

    def test_crossed_callbacks_raise_instead_of_hanging(self):
        result = run_python(CROSSED_SAVES % (DOCUMENT, DOCUMENT))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr[-2000:])
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 2, result.stdout)
        # The refused callback's error ends the save it was called from.
        refused = [l for l in lines if "System.InvalidOperationException" in l]
        self.assertEqual(len(refused), 1, result.stdout)
        self.assertIn("waits for an image this thread is using", refused[0])
        self.assertEqual(len([l for l in lines if " saved " in l]), 1, result.stdout)


if __name__ == "__main__":
    unittest.main()
