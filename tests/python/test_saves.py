"""Saves to a path and what they replace: FIFOs and devices are written
into, read-only files refused, hard links and extended attributes kept, and
a save that fails names the path the caller gave."""

import os
import stat
import unittest

import support
from support import TmpDir

import vemora.psd as psd

PsdImage = psd.fileformats.psd.PsdImage
Layer = psd.fileformats.psd.layers.Layer
Rectangle = psd.Rectangle
PngOptions = psd.imageoptions.PngOptions
ROOT = os.geteuid() == 0


def document(seed=1):
    d = PsdImage(12, 8)
    rect = Rectangle(1, 1, 6, 4)
    n = rect.width * rect.height
    d.add_layer(Layer(rect, bytes([seed]) * n, bytes([2 * seed]) * n, bytes([3 * seed]) * n, "plane"))
    return d


def error_text(call):
    try:
        call()
    except RuntimeError as e:
        return str(e)
    return None


class TestSaves(TmpDir):
    def test_a_fifo_and_a_device_are_written_into(self):
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        # Opened for reading first, so that the save's open does not wait;
        # a small PNG fits in the pipe's buffer.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            document().save(fifo, PngOptions())
            got = os.read(reader, 1 << 16)
        finally:
            os.close(reader)
        self.assertEqual(got[:8], b"\x89PNG\r\n\x1a\n")
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        if not ROOT:
            return
        null, full = self.path("null"), self.path("full")
        os.mknod(null, stat.S_IFCHR | 0o666, os.makedev(1, 3))
        os.mknod(full, stat.S_IFCHR | 0o666, os.makedev(1, 7))
        document().save(null)
        self.assertTrue(stat.S_ISCHR(os.lstat(null).st_mode))
        text = error_text(lambda: document().save(full))
        self.assertIsNotNone(text)
        self.assertIn("IOException", text)
        self.assertIn("'%s'" % full, text)
        self.assertTrue(stat.S_ISCHR(os.lstat(full).st_mode))
        self.assertEqual(sorted(os.listdir(self.tmp.name)), ["full", "null", "pipe"])

    def test_a_file_its_owner_made_read_only_is_refused(self):
        path = self.path("kept.psd")
        document(1).save(path)
        before = open(path, "rb").read()
        os.chmod(path, 0o444)
        text = error_text(lambda: document(2).save(path))
        self.assertIsNotNone(text)
        self.assertIn("System.UnauthorizedAccessException", text)
        self.assertIn("'%s'" % path, text)
        self.assertEqual(open(path, "rb").read(), before)
        self.assertEqual(os.listdir(self.tmp.name), ["kept.psd"])

    def test_hard_links_and_extended_attributes_are_kept(self):
        path, other = self.path("doc.psd"), self.path("other.psd")
        document(1).save(path)
        os.link(path, other)
        try:
            os.setxattr(path, "user.vemora.note", b"kept")
        except OSError:
            self.skipTest("the file system keeps no user attributes")
        # The document read from the file is saved back onto it and still
        # reads as it did.
        image = PsdImage(path)
        pixels = list(image.layers[0].load_argb_32_pixels(Rectangle(0, 0, 6, 4)))
        image.layers[0].name = "renamed"
        image.save(path)
        self.assertEqual(list(image.layers[0].load_argb_32_pixels(Rectangle(0, 0, 6, 4))), pixels)
        self.assertTrue(os.path.samefile(path, other))
        self.assertEqual(os.stat(path).st_nlink, 2)
        self.assertEqual(os.getxattr(path, "user.vemora.note"), b"kept")
        again = PsdImage(other)
        self.assertEqual(again.layers[0].name, "renamed")
        self.assertEqual(list(again.layers[0].load_argb_32_pixels(Rectangle(0, 0, 6, 4))), pixels)
        # A file of one name is replaced, and keeps its attributes too.
        os.unlink(other)
        document(3).save(path)
        self.assertEqual(os.getxattr(path, "user.vemora.note"), b"kept")
        self.assertEqual(sorted(os.listdir(self.tmp.name)), ["doc.psd"])

    def test_a_failed_save_names_the_path_the_caller_gave(self):
        # Files of the child may grow to 16 KiB: the save's write fails.
        path = self.path("out.png")
        result = support.run_python("""
            import resource, signal
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))
            import vemora.psd as psd
            image = psd.fileformats.psd.PsdImage(400, 400)
            options = psd.imageoptions.PngOptions()
            options.compression_level = 0
            try:
                image.save(%r, options)
                print("saved")
            except RuntimeError as e:
                print(e)
            """ % path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("'%s'" % path, result.stdout)
        self.assertNotIn("vemora-tmp", result.stdout)
        self.assertEqual(os.listdir(self.tmp.name), [])

    def test_a_path_with_a_null_character_is_refused(self):
        # The system reads a file name up to its first null character: the
        # path below would name the decoy, which no call may read or replace.
        decoy = self.path("decoy")
        document().save(decoy, PngOptions())
        with open(decoy, "rb") as f:
            before = f.read()
        path = decoy + "\0.png"
        image = document()
        smart = image.smart_object_provider.convert_to_smart_object([0])
        calls = (
            ("PsdImage", lambda: PsdImage(path)),
            ("Image.load", lambda: psd.Image.load(path)),
            ("Image.can_load", lambda: psd.Image.can_load(path)),
            ("save with options", lambda: image.save(path, PngOptions())),
            ("save in its own format", lambda: image.save(path)),
            ("save without overwriting", lambda: image.save(path, False)),
            ("export_contents", lambda: smart.export_contents(path)),
            ("replace_contents", lambda: smart.replace_contents(path)),
            ("relink_to_file", lambda: smart.relink_to_file(path)),
        )
        for name, call in calls:
            with self.subTest(name):
                text = error_text(call)
                self.assertIsNotNone(text)
                self.assertIn("System.ArgumentException", text)
                self.assertIn("Null character in path", text)
        with open(decoy, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.listdir(self.tmp.name), ["decoy"])


if __name__ == "__main__":
    unittest.main()
