"""Run-time settings from Python: interrupting a long save, composite or
load through InterruptMonitor (from another thread, which runs while the
operation works), the image and file sources, the process-wide buffer
size hint, and the load options of PSD, PNG and JPEG 2000 files."""

import gc
import io
import os
import struct
import sys
import threading
import time
import unittest
import zlib

import support
import vemora.psd as psd
import outside

Image = psd.Image
PsdImage = psd.fileformats.psd.PsdImage
PngOptions = psd.imageoptions.PngOptions
PsdOptions = psd.imageoptions.PsdOptions
InterruptMonitor = psd.multithreading.InterruptMonitor
Configuration = psd.memorymanagement.Configuration
sources = psd.sources
loadoptions = psd.imageloadoptions

INTERRUPTED = r"^Proxy error\(Vemora\.PSD\.CoreExceptions\.OperationInterruptedException\)"


def png_bytes(width, height, extra_chunks=()):
    """An 8-bit RGB PNG of a diagonal ramp, with `extra_chunks` (type, data,
    damaged) placed after the header."""
    def chunk(kind, data, damaged=False):
        crc = zlib.crc32(kind + data) ^ (0xFFFFFFFF if damaged else 0)
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes((x + y) % 256 for x in range(width) for _ in range(3)) for y in range(height))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    for kind, data, damaged in extra_chunks:
        out += chunk(kind, data, damaged)
    return out + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


class ModulesTest(unittest.TestCase):

    def test_modules_and_their_types(self):
        expected = {
            "imageloadoptions": {"Jpeg2000LoadOptions", "PngLoadOptions", "PsdLoadOptions", "ReadOnlyMode"},
            "memorymanagement": {"Configuration"},
            "multithreading": {"InterruptMonitor"},
            "palettehelper": {"AdjustPalette"},
            "progressmanagement": {"EventType", "ProgressEventHandlerInfo"},
            "sources": {"FileCreateSource", "FileOpenSource", "FileSource", "StreamSource"},
            "dithering": {"DitheringMode"},
            "customfonthandler": {"CustomFontData"},
            "asynctask": {"AsyncTask", "AsyncTaskException", "AsyncTaskProgress", "IAsyncTask", "IAsyncTaskState"},
        }
        for name, types in expected.items():
            with self.subTest(module=name):
                module = getattr(psd, name)
                self.assertEqual(module.__package__, "vemora.psd")
                self.assertFalse(hasattr(module, "__path__"))
                self.assertEqual({n for n in dir(module) if not n.startswith("__")}, types)
        EventType = psd.progressmanagement.EventType
        self.assertIs(EventType(3), EventType.PRE_PROCESSING)
        self.assertEqual(EventType.FINALIZATION, 5)
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            psd.progressmanagement.ProgressEventHandlerInfo()
        psd.palettehelper.AdjustPalette()
        with self.assertRaises(TypeError):
            psd.palettehelper.AdjustPalette(0)
        self.assertIs(psd.imageloadoptions.ReadOnlyMode(2), psd.imageloadoptions.ReadOnlyMode.METADATA_EDIT)


class AsyncTaskTest(unittest.TestCase):

    def test_records_and_interfaces(self):
        import datetime
        tasks = psd.asynctask
        for cls in (tasks.AsyncTask, tasks.IAsyncTask, tasks.IAsyncTaskState):
            with self.subTest(cls=cls.__name__), self.assertRaisesRegex(TypeError, "type has no available constructor"):
                cls()
        progress = tasks.AsyncTaskProgress(50, datetime.timedelta(seconds=2))
        self.assertEqual(progress.PROGRESS_PERCENTAGE, 50)
        self.assertEqual(progress.DURATION, datetime.timedelta(seconds=2))
        progress = tasks.AsyncTaskProgress(progress_percentage=7, duration=datetime.timedelta(microseconds=3))
        self.assertEqual((progress.PROGRESS_PERCENTAGE, progress.DURATION), (7, datetime.timedelta(microseconds=3)))
        with self.assertRaisesRegex(TypeError, "can't build TimeSpan from 'float'"):
            tasks.AsyncTaskProgress(50, 2.0)
        with self.assertRaisesRegex(TypeError, "integer argument expected, got 'bool'"):
            tasks.AsyncTaskProgress(True, datetime.timedelta())
        error = tasks.AsyncTaskException("stopped")
        self.assertEqual(str(error), "Vemora.PSD.AsyncTask.AsyncTaskException: stopped")
        self.assertNotIsInstance(error, BaseException)
        with self.assertRaisesRegex(TypeError, "can't build String from 'int'"):
            tasks.AsyncTaskException(1)
        self.assertIs(tasks.IAsyncTask._is_assignable(object()), False)
        with self.assertRaisesRegex(TypeError, "cannot convert from  "):
            tasks.IAsyncTask._reinterpret_obj(error)


class InterruptMonitorTest(unittest.TestCase):

    def tearDown(self):
        InterruptMonitor.set_thread_local_instance(None)

    def test_members_and_thread_local_instance(self):
        monitor = InterruptMonitor()
        self.assertIs(monitor.is_interrupted, False)
        self.assertIsNone(monitor.interrupt())
        self.assertIs(monitor.is_interrupted, True)
        with self.assertRaises(TypeError):
            InterruptMonitor(1)

        self.assertIsNone(InterruptMonitor.thread_local_instance)
        InterruptMonitor.set_thread_local_instance(monitor)
        first, second = InterruptMonitor.thread_local_instance, InterruptMonitor.thread_local_instance
        self.assertIsNot(first, second)
        self.assertEqual(first, second)
        self.assertEqual(first, monitor)
        with self.assertRaisesRegex(TypeError, "can't build InterruptMonitor value from 'int'"):
            InterruptMonitor.set_thread_local_instance(1)
        # Each Python thread has its own.
        seen = []
        worker = threading.Thread(target=lambda: seen.append(InterruptMonitor.thread_local_instance))
        worker.start()
        worker.join()
        self.assertEqual(seen, [None])
        InterruptMonitor.set_thread_local_instance(None)
        self.assertIsNone(InterruptMonitor.thread_local_instance)

    def test_image_property(self):
        with PsdImage(4, 4) as image:
            self.assertIsNone(image.interrupt_monitor)
            monitor = InterruptMonitor()
            image.interrupt_monitor = monitor
            self.assertEqual(image.interrupt_monitor, monitor)
            with self.assertRaisesRegex(TypeError, "can't build InterruptMonitor value from 'str'"):
                image.interrupt_monitor = "monitor"
            image.interrupt_monitor = None
            self.assertIsNone(image.interrupt_monitor)

    def test_another_thread_interrupts_a_long_save_and_no_file_is_left(self):
        folder = support.temp_folder(self)
        target = os.path.join(folder, "large.png")
        failures = []
        with PsdImage(6000, 6000) as image:
            monitor = InterruptMonitor()
            image.interrupt_monitor = monitor

            def writing():
                # A save writes into a temporary file in its target's folder
                # first (one without a name where the file system allows):
                # one of the process's open files lies there.
                for fd in os.listdir("/proc/self/fd"):
                    try:
                        if os.readlink("/proc/self/fd/" + fd).startswith(folder + "/"):
                            return True
                    except OSError:
                        pass
                return False

            def interrupt_once_writing():
                # This thread runs while the save works.
                deadline = time.monotonic() + 60
                while not writing():
                    if time.monotonic() > deadline:
                        failures.append("the save never started writing")
                        return
                    time.sleep(0.001)
                monitor.interrupt()

            interrupter = threading.Thread(target=interrupt_once_writing)
            interrupter.start()
            try:
                with self.assertRaisesRegex(RuntimeError, INTERRUPTED):
                    image.save(target, PngOptions())
            finally:
                interrupter.join()
            self.assertEqual(failures, [])
            self.assertTrue(monitor.is_interrupted)
            self.assertEqual(os.listdir(folder), [], "a partial output was left")

            # A fresh monitor lets the same image save whole.
            image.interrupt_monitor = InterruptMonitor()
            small = os.path.join(folder, "small.png")
            with PsdImage(64, 32) as other:
                other.interrupt_monitor = monitor
                with self.assertRaisesRegex(RuntimeError, INTERRUPTED):
                    other.save(small, PngOptions())
                self.assertFalse(os.path.exists(small))
                other.interrupt_monitor = None
                other.save(small, PngOptions())
            with Image.load(small) as back:
                self.assertEqual((back.width, back.height), (64, 32))

    def test_interrupted_save_to_a_stream_writes_nothing(self):
        out = io.BytesIO(b"kept")
        with PsdImage(300, 200) as image:
            monitor = InterruptMonitor()
            monitor.interrupt()
            image.interrupt_monitor = monitor
            for options in (PngOptions(), PsdOptions()):
                with self.subTest(options=type(options).__name__):
                    with self.assertRaisesRegex(RuntimeError, INTERRUPTED):
                        image.save(out, options)
                    self.assertEqual(out.getvalue(), b"kept")

    def test_the_thread_monitor_stops_loads_and_composites(self):
        folder = support.temp_folder(self)
        path = os.path.join(folder, "doc.psd")
        with PsdImage(256, 128) as image:
            image.save(path, PsdOptions())
        monitor = InterruptMonitor()
        monitor.interrupt()
        InterruptMonitor.set_thread_local_instance(monitor)
        with self.assertRaisesRegex(RuntimeError, INTERRUPTED):
            Image.load(path)
        with open(path, "rb") as fh, self.assertRaisesRegex(RuntimeError, INTERRUPTED):
            Image.load(fh)
        InterruptMonitor.set_thread_local_instance(None)
        with PsdImage(path) as image:
            # The image's own monitor comes before the thread's.
            image.interrupt_monitor = monitor
            with self.assertRaisesRegex(RuntimeError, INTERRUPTED):
                image.cache_data()
            self.assertFalse(image.is_cached)
            image.interrupt_monitor = InterruptMonitor()
            image.cache_data()
            self.assertTrue(image.is_cached)

    def test_another_thread_interrupts_a_load_from_a_python_stream(self):
        folder = support.temp_folder(self)
        path = os.path.join(folder, "doc.psd")
        with PsdImage(800, 600) as image:
            options = PsdOptions()
            options.compression_method = psd.fileformats.psd.CompressionMethod.RAW
            image.save(path, options)
        with open(path, "rb") as fh:
            data = fh.read()
        self.assertGreater(len(data), 1 << 20)  # many blocks
        started, interrupted = threading.Event(), threading.Event()

        class Slow(io.RawIOBase):
            # The load reads block by block; from its second block on it
            # waits until the other thread has interrupted it.
            def __init__(self):
                self.inner = io.BytesIO(data)
                self.reads = 0

            def readable(self):
                return True

            def seekable(self):
                return True

            def seek(self, offset, whence=0):
                return self.inner.seek(offset, whence)

            def tell(self):
                return self.inner.tell()

            def readinto(self, buffer):
                self.reads += 1
                if self.reads == 1:
                    started.set()
                else:
                    interrupted.wait(30)
                return self.inner.readinto(buffer)

        monitor = InterruptMonitor()
        InterruptMonitor.set_thread_local_instance(monitor)

        def interrupt_once_reading():
            started.wait(30)
            monitor.interrupt()
            interrupted.set()

        interrupter = threading.Thread(target=interrupt_once_reading)
        interrupter.start()
        stream = Slow()
        try:
            with self.assertRaisesRegex(RuntimeError, INTERRUPTED):
                Image.load(stream)
        finally:
            interrupter.join()
        self.assertTrue(interrupted.is_set())
        self.assertLess(stream.inner.tell(), len(data))  # it stopped before the end
        InterruptMonitor.set_thread_local_instance(None)
        with Image.load(Slow()) as image:
            self.assertEqual((image.width, image.height), (800, 600))

    def test_other_threads_run_while_an_image_saves(self):
        # Without a monitor: the save still lets the interpreter go, and
        # nothing is lost.
        folder = support.temp_folder(self)
        ticks = []
        stop = threading.Event()

        def tick():
            while not stop.is_set():
                ticks.append(1)
                time.sleep(0.001)

        with PsdImage(3000, 3000) as image:
            ticker = threading.Thread(target=tick)
            ticker.start()
            try:
                before = len(ticks)
                image.save(os.path.join(folder, "out.png"), PngOptions())
                during = len(ticks) - before
            finally:
                stop.set()
                ticker.join()
        self.assertGreater(during, 0)
        with Image.load(os.path.join(folder, "out.png")) as back:
            self.assertEqual(back.width, 3000)


class SourcesTest(unittest.TestCase):

    def test_constructors_and_properties(self):
        folder = support.temp_folder(self)
        path = os.path.join(folder, "created.bin")
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            sources.FileSource()
        created = sources.FileCreateSource(path)
        self.assertEqual(created.file_path, path)
        self.assertIs(created.is_temporal, False)
        self.assertIs(sources.FileCreateSource(file_path=path, is_temporal=True).is_temporal, True)
        with self.assertRaises(TypeError) as cm:
            sources.FileCreateSource(path, 1)
        self.assertIsInstance(cm.exception.args[0], list)
        self.assertEqual(len(cm.exception.args[0]), 2)
        import pathlib
        with self.assertRaisesRegex(TypeError, "can't build String from '%s'" % type(pathlib.PurePath(path)).__name__):
            sources.FileOpenSource(pathlib.PurePath(path))
        opened = sources.FileOpenSource(path)
        self.assertEqual(opened.file_path, path)
        self.assertIs(opened.is_temporal, False)
        self.assertIsInstance(opened, psd.Source)
        self.assertEqual(opened._cast_from(object()).code, 0)

    def test_file_sources_hand_out_containers_of_their_file(self):
        folder = support.temp_folder(self)
        path = os.path.join(folder, "data.bin")
        with open(path, "wb") as fh:
            fh.write(b"old contents")
        # Creating empties the file when its container is asked for.
        created = sources.FileCreateSource(path)
        self.assertEqual(os.path.getsize(path), 12)
        with created.get_stream_container() as container:
            container.write(b"new")
        with open(path, "rb") as fh:
            self.assertEqual(fh.read(), b"new")
        with sources.FileOpenSource(path).get_stream_container() as opened:
            self.assertEqual(bytes(opened.to_bytes()), b"new")
        # A temporary file goes with its container.
        temp = os.path.join(folder, "temp.bin")
        with sources.FileCreateSource(temp, True).get_stream_container():
            self.assertTrue(os.path.exists(temp))
        self.assertFalse(os.path.exists(temp))
        with self.assertRaisesRegex(RuntimeError, "FileNotFoundException"):
            sources.FileOpenSource(os.path.join(folder, "missing.bin")).get_stream_container()

    def test_stream_source_keeps_its_stream_as_long_as_needed(self):
        stream = io.BytesIO(b"abc")
        base = sys.getrefcount(stream)
        source = sources.StreamSource(stream)
        self.assertIs(source.stream, stream)
        self.assertIs(source.dispose_stream, False)
        self.assertGreater(sys.getrefcount(stream), base)
        container = source.get_stream_container()
        del source
        gc.collect()
        # The container still reads the stream.
        with container:
            self.assertEqual(bytes(container.to_bytes()), b"abc")
        self.assertFalse(stream.closed)
        del container
        gc.collect()
        self.assertEqual(sys.getrefcount(stream), base)

        owned = io.BytesIO(b"xyz")
        source = sources.StreamSource(owned, dispose_stream=True)
        self.assertIs(source.dispose_stream, True)
        with source.get_stream_container():
            self.assertFalse(owned.closed)
        self.assertTrue(owned.closed)

    def test_stream_source_arguments(self):
        with self.assertRaises(TypeError) as cm:
            sources.StreamSource(b"bytes")
        self.assertEqual(len(cm.exception.args[0]), 2)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            sources.StreamSource(None)
        with self.assertRaises(TypeError):
            sources.StreamSource(io.BytesIO(), 1)
        self.assertEqual(sources.StreamSource(io.BytesIO())._cast_from(1).code, 0)


class OptionsSettingsTest(unittest.TestCase):

    def test_source_of_save_options(self):
        folder = support.temp_folder(self)
        path = os.path.join(folder, "target.png")
        options = PngOptions()
        self.assertIsNone(options.source)
        options.source = sources.FileCreateSource(path)
        back = options.source
        self.assertIs(type(back), psd.Source)
        with back.get_stream_container() as container:
            container.write(b"png")
        with open(path, "rb") as fh:
            self.assertEqual(fh.read(), b"png")
        # A copy of the options shares the source.
        self.assertEqual(options.clone().source, back)
        with self.assertRaisesRegex(TypeError, "can't build Source value from 'str'"):
            options.source = path
        options.source = None
        self.assertIsNone(options.source)

    def test_buffer_size_hints_of_options_and_load_options(self):
        for options in (PngOptions(), PsdOptions(), loadoptions.PsdLoadOptions(), psd.LoadOptions()):
            with self.subTest(options=type(options).__name__):
                self.assertEqual(options.buffer_size_hint, 0)
                options.buffer_size_hint = 3
                self.assertEqual(options.buffer_size_hint, 3)
                with self.assertRaises(OverflowError):
                    options.buffer_size_hint = 2 ** 31
        # A save under a small hint writes what one without writes.
        with PsdImage(600, 400) as image:
            plain, hinted = io.BytesIO(), io.BytesIO()
            image.save(plain, PngOptions())
            options = PngOptions()
            options.buffer_size_hint = 1
            image.save(hinted, options)
        self.assertEqual(plain.getvalue(), hinted.getvalue())
        options = loadoptions.PsdLoadOptions()
        options.buffer_size_hint = 1
        with Image.load(io.BytesIO(plain.getvalue()), options) as image:
            self.assertEqual(image.width, 600)

    def test_dithering_mode_and_custom_font_data(self):
        DitheringMode = psd.dithering.DitheringMode
        DitheringMethod = psd.DitheringMethod
        mode = DitheringMode()
        with self.assertRaises(TypeError):
            DitheringMode(1)
        self.assertIsNone(mode.custom_palette)
        mode.method = DitheringMethod.FLOYD_STEINBERG_DITHERING
        mode.bits = 4
        self.assertIs(mode.method, DitheringMethod.FLOYD_STEINBERG_DITHERING)
        self.assertEqual(mode.bits, 4)
        palette = psd.ColorPalette([-16777216, -1])
        mode.custom_palette = palette
        self.assertEqual(list(mode.custom_palette.argb_32_entries), [-16777216, -1])
        with self.assertRaisesRegex(OverflowError, "value '2147483648' is out of the INT32 range"):
            mode.bits = 2 ** 31
        with self.assertRaisesRegex(TypeError, "can't build DitheringMethod value from 'int'"):
            mode.method = 1

        CustomFontData = psd.customfonthandler.CustomFontData
        data = bytearray(b"\0\1\0\0font")
        font = CustomFontData("Sans", data)
        data[0] = 9  # the object keeps its own copy
        self.assertEqual(font.font_name, "Sans")
        self.assertEqual(font.font_data, bytearray(b"\0\1\0\0font"))
        self.assertIsInstance(font.font_data, bytearray)
        with self.assertRaisesRegex(TypeError, "can't build byte\\[\\] from 'str'"):
            CustomFontData("Sans", "font")
        with self.assertRaises(AttributeError):
            font.font_name = "Serif"
        self.assertEqual(psd.ResolutionUnit.CM, 2)


class ConfigurationTest(unittest.TestCase):

    def tearDown(self):
        Configuration.set_buffer_size_hint(0)

    def test_buffer_size_hint(self):
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            Configuration()
        self.assertIsInstance(Configuration.buffer_size_hint, int)
        Configuration.set_buffer_size_hint(65536)
        self.assertEqual(Configuration.buffer_size_hint, 65536)
        for bad, error in ((2 ** 31, OverflowError), (True, TypeError), (1.5, TypeError)):
            with self.subTest(value=bad), self.assertRaises(error):
                Configuration.set_buffer_size_hint(bad)
        with self.assertRaises(TypeError):
            Configuration.set_buffer_size_hint(value=1)
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
            Configuration.set_buffer_size_hint(-1)
        self.assertEqual(Configuration.buffer_size_hint, 65536)

    def test_a_small_hint_composites_the_same_pixels(self):
        # One megabyte holds fewer rows than the compositor takes by
        # default: the composite comes in more, smaller windows.
        with PsdImage(700, 500) as image:
            out = io.BytesIO()
            image.save(out, PngOptions())
        Configuration.set_buffer_size_hint(1)
        with PsdImage(700, 500) as image:
            small = io.BytesIO()
            image.save(small, PngOptions())
        self.assertEqual(small.getvalue(), out.getvalue())


class LoadOptionsTest(unittest.TestCase):

    def test_psd_load_options(self):
        options = loadoptions.PsdLoadOptions()
        self.assertIsInstance(options, psd.LoadOptions)
        with self.assertRaises(TypeError):
            loadoptions.PsdLoadOptions(1)
        with self.assertRaises(TypeError):
            loadoptions.PsdLoadOptions(read_only_mode=True)
        self.assertEqual(options._cast_from(1).code, 0)
        ReadOnlyMode = loadoptions.ReadOnlyMode
        self.assertEqual([(m.name, int(m)) for m in ReadOnlyMode],
                         [("NONE", 0), ("DEFAULT", 1), ("METADATA_EDIT", 2)])
        with self.assertRaisesRegex(TypeError, "can't build ReadOnlyMode value from 'int'"):
            options.read_only_type = 2
        with self.assertRaisesRegex(TypeError, "can't build bool from 'int'"):
            options.read_only_mode = 1
        # A document opens with them as with the base options.
        folder = support.temp_folder(self)
        path = os.path.join(folder, "doc.psd")
        with PsdImage(20, 10) as image:
            image.save(path, PsdOptions())
        with Image.load(path, options) as image:
            self.assertEqual((image.width, image.height), (20, 10))

    def test_png_strict_mode(self):
        options = loadoptions.PngLoadOptions()
        self.assertIs(options.strict_mode, False)
        damaged = png_bytes(6, 4, [(b"tEXt", b"Comment\0damaged", True)])
        with Image.load(io.BytesIO(damaged), options) as image:
            self.assertEqual(image.width, 6)
        options.strict_mode = True
        self.assertIs(options.strict_mode, True)
        with self.assertRaisesRegex(RuntimeError, "PngImageException"):
            Image.load(io.BytesIO(damaged), options)
        with Image.load(io.BytesIO(png_bytes(6, 4)), options) as image:
            self.assertEqual(image.height, 4)
        with self.assertRaisesRegex(TypeError, "can't build bool from 'int'"):
            options.strict_mode = 1

    def test_jpeg2000_maximum_decoding_time(self):
        options = loadoptions.Jpeg2000LoadOptions()
        for value in (-1, 0, 2147483647, 30):
            options.maximum_decoding_time = value
            self.assertEqual(options.maximum_decoding_time, value)
        with self.assertRaisesRegex(OverflowError, "value '2147483648' is out of the INT32 range"):
            options.maximum_decoding_time = 2147483648
        with self.assertRaisesRegex(TypeError, "integer argument expected, got 'bool'"):
            options.maximum_decoding_time = True
        if not outside.HAVE_PILLOW:
            self.skipTest("Pillow is not installed")
        # Within the limit a file decodes as without one.
        j2k = outside.oracle("runtime_options/jpeg2000_file")
        with Image.load(io.BytesIO(j2k), options) as image:
            self.assertEqual((image.width, image.height), (40, 30))


if __name__ == "__main__":
    unittest.main()
