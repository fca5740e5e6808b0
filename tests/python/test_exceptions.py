"""The library's exception classes as Python sees them: wrapper objects
that hold a message and fields, never Python exceptions; the errors of the
library's operations reach Python as RuntimeError."""

import io
import unittest

import vemora.psd as psd
ce = psd.coreexceptions
compressors = ce.compressors
imageformats = ce.imageformats
fa = psd.flatarray.exceptions
TiffOptionsError = psd.imageoptions.TiffOptionsError

MESSAGE_ONLY = [ce.FrameworkException, ce.CompressorException, ce.OperationInterruptedException,
                ce.DataMissmatchError, ce.IndexOutOFRangeException, ce.RdOptimizationError, ce.ImageException,
                ce.ImageCreateException, ce.ImageLoadException, ce.ImageSaveException,
                compressors.DeflateCompressorException, compressors.LzwCompressorException,
                compressors.RleCompressorException, imageformats.BmpImageException, imageformats.GifImageException,
                imageformats.Jpeg2000Exception, imageformats.JpegException, imageformats.PngImageException,
                imageformats.PsdImageArgumentException, imageformats.PsdImageException]


class ModulesTest(unittest.TestCase):

    def test_packages(self):
        self.assertEqual(ce.__path__, [])
        self.assertEqual(ce.__package__, "vemora.psd.coreexceptions")
        for leaf in (compressors, imageformats):
            self.assertEqual(leaf.__package__, "vemora.psd.coreexceptions")
            self.assertFalse(hasattr(leaf, "__path__"))
        flat = psd.flatarray
        self.assertEqual(flat.__path__, [])
        self.assertEqual(flat.__package__, "vemora.psd.flatarray")
        self.assertEqual(fa.__package__, "vemora.psd.flatarray")
        self.assertFalse(hasattr(imageformats, "ErrorReason"))
        names = {n for n in dir(compressors) if not n.startswith("__")}
        self.assertEqual(names, {"DeflateCompressorException", "LzwCompressorException", "RleCompressorException"})

    def test_class_tree(self):
        self.assertTrue(issubclass(ce.CompressorException, ce.FrameworkException))
        self.assertTrue(issubclass(compressors.LzwCompressorException, ce.CompressorException))
        self.assertFalse(issubclass(ce.LimitMemoryException, ce.FrameworkException))
        self.assertFalse(issubclass(imageformats.PngImageException, ce.ImageException))
        self.assertTrue(issubclass(imageformats.JpegLoadException, imageformats.JpegException))
        self.assertTrue(issubclass(imageformats.PsdImageResourceException, imageformats.PsdImageException))
        self.assertTrue(issubclass(imageformats.TiffImageException, ce.ImageException))
        for cls in MESSAGE_ONLY + [ce.LimitMemoryException, ce.StreamReadException, fa.FlatArrayException]:
            with self.subTest(cls.__name__):
                self.assertFalse(issubclass(cls, BaseException))
                with self.assertRaises(TypeError):
                    type("Sub", (cls,), {})

    def test_not_raisable(self):
        e = ce.FrameworkException("text")
        with self.assertRaises(TypeError):
            raise e
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            fa.FlatArrayException()


class ConstructorsTest(unittest.TestCase):

    def test_message_constructors(self):
        for cls in MESSAGE_ONLY:
            with self.subTest(cls.__name__):
                by_position, by_keyword, null = cls("text"), cls(message="text"), cls(None)
                self.assertIn("text", str(by_position))
                self.assertIn(cls.__name__, str(by_keyword))
                self.assertIn("was thrown", str(null))
                with self.assertRaises(TypeError) as e:
                    cls()
                self.assertNotIsInstance(e.exception.args[0], list)
                with self.assertRaisesRegex(TypeError, "can't build String from 'int'"):
                    cls(5)
                with self.assertRaises(TypeError):
                    cls("a", "b")

    def test_overloads(self):
        self.assertIn("was thrown", str(ce.XmpException()))
        self.assertIn("m", str(ce.XmpException(message="m")))
        with self.assertRaises(TypeError) as e:
            ce.XmpException(5)
        self.assertEqual(len(e.exception.args[0]), 2)
        self.assertEqual(ce.LimitMemoryException("m").reduce_memory_factor, 0)
        self.assertEqual(ce.LimitMemoryException("m", reduce_memory_factor=4).reduce_memory_factor, 4)
        for bad in (4.0, True):
            with self.assertRaises(TypeError) as e:
                ce.LimitMemoryException("m", bad)
            self.assertEqual(len(e.exception.args[0]), 2)
        s = ce.StreamReadException("m", 10, 4)
        self.assertEqual((s.expected_read_count, s.actual_read_count), (10, 4))
        self.assertEqual(ce.StreamReadException("m").expected_read_count, 0)
        with self.assertRaises(TypeError) as e:
            ce.StreamReadException("m", 2147483648, 0)
        self.assertEqual(len(e.exception.args[0]), 2)
        self.assertIn("INT32", e.exception.args[0][1])

    def test_fields(self):
        m = ce.LimitMemoryException("m", 3)
        m.reduce_memory_factor = 7
        self.assertEqual(m.reduce_memory_factor, 7)
        with self.assertRaisesRegex(TypeError, "integer argument expected"):
            m.reduce_memory_factor = True
        with self.assertRaises(OverflowError):
            m.reduce_memory_factor = 2 ** 63
        self.assertEqual(m.reduce_memory_factor, 7)
        s = ce.StreamReadException("m", 1, 2)
        with self.assertRaises(AttributeError):
            s.expected_read_count = 5

        reason = imageformats.JpegLoadException.ErrorReason
        self.assertEqual(reason.NOT_ENOUGH_DATA, 1)
        j = imageformats.JpegLoadException("m", reason.NOT_ENOUGH_DATA)
        self.assertIs(j.reason, reason.NOT_ENOUGH_DATA)
        self.assertEqual(imageformats.JpegLoadException("m").reason, reason.BASIC_ERROR)
        j.reason = reason.BASIC_ERROR
        self.assertIs(j.reason, reason.BASIC_ERROR)
        with self.assertRaisesRegex(TypeError, "can't build ErrorReason value from 'int'"):
            j.reason = 1
        with self.assertRaises(TypeError) as e:
            imageformats.JpegLoadException("m", 0)
        self.assertEqual(len(e.exception.args[0]), 2)

        t = imageformats.TiffImageException(error=TiffOptionsError.NO_COLOR_MAP)
        self.assertIs(t.options_error, TiffOptionsError.NO_COLOR_MAP)
        self.assertIs(imageformats.TiffImageException("m", TiffOptionsError.PHOTOMETRIC_SPP_MISMATCH).options_error,
                      TiffOptionsError.PHOTOMETRIC_SPP_MISMATCH)
        self.assertIs(imageformats.TiffImageException(None).options_error, TiffOptionsError.NO_ERROR)
        with self.assertRaises(TypeError) as e:
            imageformats.TiffImageException()
        self.assertEqual(len(e.exception.args[0]), 3)
        with self.assertRaises(AttributeError):
            t.options_error = TiffOptionsError.NO_ERROR

        r = imageformats.PsdImageResourceException("m", None)
        self.assertIsNone(r.resource)
        with self.assertRaisesRegex(TypeError, "can't build ResourceBlock value from 'int'"):
            imageformats.PsdImageResourceException("m", 1)

    def test_casts_and_assignability(self):
        c = ce.CompressorException("m")
        self.assertTrue(ce.FrameworkException._is_assignable(c))
        self.assertFalse(ce.ImageException._is_assignable(c))
        self.assertFalse(ce.ImageException._is_assignable(1))
        cast = ce.FrameworkException._cast_as(c)
        self.assertIs(type(cast.value), ce.FrameworkException)
        self.assertIsNone(fa.FlatArrayException._cast_as(None).value)


class OperationErrorsTest(unittest.TestCase):

    def test_failures_reach_python_as_runtime_error(self):
        # The error names the library's class, but is no object of it.
        with self.assertRaisesRegex(RuntimeError, r"Proxy error\(.*ImageLoadException") as cm:
            psd.Image.load(io.BytesIO(b"not an image at all"))
        self.assertNotIsInstance(cm.exception, ce.ImageLoadException)


if __name__ == "__main__":
    unittest.main()
