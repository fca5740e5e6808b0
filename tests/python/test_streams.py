"""Streams both ways: .NET streams as Python binary streams (_StreamWrapper),
and Python binary streams (io.BytesIO, real files, RawIOBase subclasses,
BytesAsStream) driven by .NET through the raw-I/O callbacks, with their
errors, the buffer views lent to them and the references kept of them."""

import io
import os
import sys
import tempfile
import traceback
import unittest

import support
import vemora.baskel
import vemora.psd as psd

import interop_access as ia
from interop_access import interop


class Raw(io.RawIOBase):
    """A raw stream over bytes, written the way Python users write one."""

    def __init__(self, data=b"", seekable=True):
        self.data = bytearray(data)
        self.pos = 0
        self._seekable = seekable

    def readable(self):
        return True

    def writable(self):
        return True

    def seekable(self):
        return self._seekable

    def readinto(self, b):
        n = min(len(b), len(self.data) - self.pos)
        b[:n] = self.data[self.pos:self.pos + n]
        self.pos += n
        return n

    def write(self, b):
        b = bytes(b)
        self.data[self.pos:self.pos + len(b)] = b
        self.pos += len(b)
        return len(b)

    def seek(self, offset, whence=0):
        self.pos = [offset, self.pos + offset, len(self.data) + offset][whence]
        return self.pos

    def tell(self):
        return self.pos

    def truncate(self, size=None):
        del self.data[self.pos if size is None else size:]
        return len(self.data)


class DotnetStreamTest(unittest.TestCase):
    """A .NET memory or file stream through the _StreamWrapper methods."""

    def test_reading(self):
        s = ia.memory_stream(b"ab\ncd")
        self.assertEqual((s.readable(), s.seekable(), s.writable(), s.isatty(), s.closed), (True, True, True, False, False))
        self.assertEqual((s.readline(), s.tell(), s.readline(), s.readline()), (b"ab\n", 3, b"cd", b""))
        s.seek(0)
        self.assertEqual((s.readline(2), s.tell()), (b"ab", 2))
        s.seek(0)
        self.assertEqual(list(s), [b"ab\n", b"cd"])
        s.seek(0)
        self.assertEqual((s.readlines(), s.seek(0), s.readlines(1), s.read()), ([b"ab\n", b"cd"], 0, [b"ab\n"], b"cd"))
        for size in (None, -5):
            s.seek(0)
            self.assertEqual(s.read(size), b"ab\ncd")
        s.seek(1)
        self.assertEqual((s.read(0), s.read(2), s.readall(), s.seek(-1, 2), s.read()), (b"", b"b\n", b"cd", 4, b"d"))
        buffer = bytearray(4)
        s.seek(0)
        self.assertEqual((s.readinto(buffer), buffer, s.readinto(bytearray())), (4, bytearray(b"ab\nc"), 0))

    def test_unbounded_reads_grow_to_any_size(self):
        data = bytes(range(256)) * 400
        s = ia.memory_stream(data)
        self.assertEqual(s.read(), data)
        s.seek(0)
        self.assertEqual(s.readline(), data[:data.index(b"\n") + 1])

    def test_writing(self):
        s = ia.memory_stream()
        self.assertEqual((s.write(b"hello"), s.write(bytearray(b" ")), s.write(memoryview(b"world"))), (5, 1, 5))
        s.writelines([b"!", b"?"])
        self.assertEqual(ia.stream_bytes(s), b"hello world!?")
        self.assertEqual((s.truncate(5), s.tell(), ia.stream_bytes(s)), (5, 5, b"hello"))
        s.seek(2)
        self.assertEqual((s.truncate(), ia.stream_bytes(s)), (2, b"he"))
        s.flush()

    def test_argument_errors(self):
        s = ia.memory_stream(b"abc")
        for call, error, text in [
            (lambda: s.read(1, 2), TypeError, "read() takes at most 1 argument (2 given)"),
            (lambda: s.read("x"), TypeError, "argument should be integer or None, not 'str'"),
            (lambda: s.seek(-1), ValueError, "negative seek value -1"),
            (lambda: s.seek(0, 3), ValueError, "invalid whence (3, should be 0, 1 or 2)"),
            (lambda: s.seek(0, -1), ValueError, "invalid whence (-1, should be 0, 1 or 2)"),
            (lambda: s.seek("x"), TypeError, "integer argument expected, got 'str'"),
            (lambda: s.truncate("x"), TypeError, "integer argument expected, got 'str'"),
            (lambda: s.write("text"), TypeError, "write argument must be bytes-like object, not 'str'"),
            (lambda: s.write(None), TypeError, "write argument must be bytes-like object, not 'None'"),
            (lambda: s.write(memoryview(b"abcd")[::2]), TypeError,
             "write argument must be bytes-like object, not 'memoryview'"),
            (lambda: s.readinto(bytes(4)), TypeError,
             "readinto argument must be read-write bytes-like object, not 'bytes'"),
            (lambda: s.fileno(), ValueError, "fileno method is not supported"),
        ]:
            with self.assertRaises(error) as cm:
                call()
            self.assertEqual(str(cm.exception), text)
        self.assertEqual(s.seek(-1, 2), 2)

    def test_closing(self):
        s = ia.memory_stream(b"abc")
        s.close()
        s.close()
        self.assertIs(s.closed, True)
        for call in (s.read, s.readline, s.tell, s.flush, s.readable, lambda: s.write(b"x"), lambda: s.seek(0)):
            with self.assertRaisesRegex(ValueError, "I/O operation on closed stream"):
                call()
        with self.assertRaisesRegex(ValueError, "fileno method is not supported"):
            s.fileno()
        with self.assertRaises(RuntimeError):  # next() asks the closed .NET stream
            next(s)
        with ia.memory_stream(b"x") as t:
            self.assertEqual(t.read(), b"x")
        self.assertIs(t.closed, True)
        with self.assertRaises(KeyError):
            with ia.memory_stream() as t:
                raise KeyError("from the block")
        self.assertIs(t.closed, True)

    def test_a_file_stream(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "f.bin")
            with ia.file_stream(path, 1) as s:
                s.write(b"line 1\nline 2\n")
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"line 1\nline 2\n")
            with ia.file_stream(path, 0) as s:
                self.assertEqual((s.writable(), list(s)), (False, [b"line 1\n", b"line 2\n"]))
                with self.assertRaisesRegex(RuntimeError, "NotSupportedException"):
                    s.write(b"x")

    def test_line_reading_needs_a_seekable_stream(self):
        s = ia.kept_stream(Raw(b"a\nb", seekable=False))
        text = "the operation supported only for seekable inner streams. the inner stream is not seekable"
        for call in (s.readline, s.readlines, lambda: iter(s)):
            with self.assertRaises(TypeError) as cm:
                call()
            self.assertEqual(str(cm.exception), text)
        self.assertEqual(s.read(), b"a\nb")

    def test_builtins_and_the_type(self):
        s = ia.memory_stream()
        t = interop._StreamWrapper
        self.assertEqual(str(t._type_of()), "System.IO.Stream")
        self.assertEqual(str(s.get_type()), "System.IO.MemoryStream")
        self.assertEqual((t._is_assignable(s), t._is_assignable(None), t._is_assignable(ia.array_list([]))),
                         (True, False, False))
        self.assertIs(type(t._cast_to(s).value), t)
        self.assertEqual(t._cast_to(ia.array_list([])).code, 0)
        self.assertIs(type(interop._IDisposableWrapper._cast_to(s).value), interop._IDisposableWrapper)
        self.assertEqual(t._additional_interfaces, {interop._IDisposableWrapper})
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            t()


def python_streams(test, data):
    """The kinds of Python binary streams a .NET stream parameter takes,
    each over `data`, with a function that reads back what it holds; the
    file's folder goes when `test` ends."""
    d = support.temp_folder(test)
    path = os.path.join(d, "s.bin")
    with open(path, "wb") as f:
        f.write(data)

    def file_contents():
        f.flush()
        with open(path, "rb") as g:
            return g.read()

    f = open(path, "r+b")
    raw = Raw(data)
    baskel = vemora.baskel.BytesAsStream(data)
    bytesio = io.BytesIO(data)
    return [(bytesio, bytesio.getvalue), (f, file_contents), (raw, lambda: bytes(raw.data)),
            (baskel, baskel.getvalue)]


class PythonStreamTest(unittest.TestCase):
    """Python streams as .NET drives them."""

    def test_every_kind_of_python_stream(self):
        script = "c l t r 3 t s 1 0 r 2 s -2 2 r 5 s 7 0 L 3 t w 4142 t s 0 0 a s 2 0 b B 378 f t l"
        expected = "rws 10 0 303132 3 1 3132 8 3839 7 ok 3 ok 5 0 3031324142 2 50 ok ok 4 5"
        for stream, contents in python_streams(self, b"0123456789"):
            with self.subTest(stream=type(stream).__name__):
                self.assertEqual(ia.stream_script(stream, script), expected)
                self.assertEqual(contents(), b"012zB")  # 378 is 0x17A: its low byte, z
                stream.close()

    def test_truncation_keeps_the_position_inside(self):
        for position, expected in ((7, "3"), (2, "2")):
            b = io.BytesIO(b"0123456789")
            b.seek(position)
            self.assertEqual(ia.stream_script(b, "L 3 t"), "ok " + expected)

    def test_a_write_only_file(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "w.bin")
            with open(path, "wb") as f:
                self.assertEqual(ia.stream_script(f, "c w 00ff t"), "ws ok 2")
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"\x00\xff")
                with self.assertRaises(RuntimeError) as cm:
                    ia.stream_script(f, "w 00")
                self.assertIn("UnsupportedOperation", str(cm.exception))

    def test_a_failing_readinto_surfaces_and_leaves_nothing(self):
        class Failing(Raw):
            def readinto(self, b):
                raise ValueError("boom")

        stream = Failing(b"abc")
        before = sys.getrefcount(stream), ia.live_handles()
        for _ in range(5):
            with self.assertRaises(RuntimeError) as cm:
                ia.stream_script(stream, "r 3")
            self.assertIn("Vemora.Drelon.Interop.PythonException", str(cm.exception))
            self.assertIn("ValueError: boom", str(cm.exception))
            self.assertIn("readinto", str(cm.exception))  # the Python traceback goes along
            with self.assertRaises(RuntimeError):
                ia.kept_stream(stream).read()
        self.assertIsNone(sys.exc_info()[0])
        self.assertEqual((sys.getrefcount(stream), ia.live_handles()), before)
        self.assertEqual(ia.stream_script(Raw(b"abc"), "r 3"), "616263")

    def test_interrupts_and_exits_reach_the_caller_as_themselves(self):
        class Stop(BaseException):
            pass

        class Raising(Raw):
            def readinto(self, b):
                raise self.error

        stream = Raising(b"abc")
        before = sys.getrefcount(stream), ia.live_handles()
        for error in (KeyboardInterrupt("ctrl-c"), SystemExit(3), MemoryError("full"), Stop("stop")):
            stream.error = error
            for call in (lambda: ia.stream_script(stream, "r 3"), lambda: ia.kept_stream(stream).read()):
                with self.subTest(error=type(error).__name__):
                    try:
                        call()
                    except BaseException as e:
                        caught = e
                    else:
                        self.fail("nothing raised")
                    self.assertIs(caught, error)
                    # Raised where the callback raised it.
                    frames = [frame.name for frame in traceback.extract_tb(caught.__traceback__)]
                    self.assertEqual(frames[-1], "readinto")
                    del caught
            # Ordinary errors afterwards keep their form: nothing is left over.
            stream.error = ValueError("plain")
            with self.assertRaises(RuntimeError) as cm:
                ia.stream_script(stream, "r 3")
            self.assertIn("ValueError: plain", str(cm.exception))
        del cm, error
        stream.error = None
        self.assertIsNone(sys.exc_info()[0])
        self.assertEqual((sys.getrefcount(stream), ia.live_handles()), before)

    def test_error_messages_keep_embedded_nuls(self):
        class Failing(Raw):
            def readinto(self, b):
                raise ValueError("before\0after")

        with self.assertRaises(RuntimeError) as cm:
            ia.stream_script(Failing(), "r 3")
        self.assertIn("ValueError: before\0after", str(cm.exception))

    def test_negative_positions_are_refused(self):
        class Negative(Raw):
            def seek(self, offset, whence=0):
                return -5

            def tell(self):
                return -7

        for script, text in (("s 0 0", "OSError: seek() returned a negative position (-5)"),
                             ("t", "OSError: tell() returned a negative position (-7)"),
                             ("l", "OSError: seek() returned a negative position (-5)")):
            with self.subTest(script=script):
                with self.assertRaises(RuntimeError) as cm:
                    ia.stream_script(Negative(b"abc"), script)
                self.assertIn(text, str(cm.exception))

    def test_counts_outside_the_buffer_are_refused(self):
        class Lying(Raw):
            def readinto(self, b):
                return len(b) + 5

            def write(self, b):
                return -1

        for script, text in (("r 3", "OSError: readinto() returned 8, outside 0 to 3"),
                             ("w 0102", "OSError: write() returned -1, outside 0 to 2"),
                             ("b", "OSError: readinto() returned 6, outside 0 to 1")):
            with self.assertRaises(RuntimeError) as cm:
                ia.stream_script(Lying(), script)
            self.assertIn(text, str(cm.exception))

    def test_streams_that_take_or_give_nothing(self):
        class Blocked(Raw):
            def readinto(self, b):
                return None

            def write(self, b):
                return None

        self.assertEqual(ia.stream_script(Blocked(), "r 3"), "-")  # no bytes: the end, as .NET reads it
        with self.assertRaises(RuntimeError) as cm:
            ia.stream_script(Blocked(), "b")
        self.assertIn("OSError: no bytes are available for reading", str(cm.exception))
        with self.assertRaises(RuntimeError) as cm:
            ia.stream_script(Blocked(), "w 01")
        self.assertIn("took none of the bytes", str(cm.exception))

    def test_a_kept_buffer_view_no_longer_reaches_dotnet_memory(self):
        class Keeping(Raw):
            def readinto(self, b):
                self.kept = b
                return super().readinto(b)

        class KeepingAnExport(Raw):
            def readinto(self, b):
                self.kept = memoryview(b)
                return 0

        stream = Keeping(b"abc")
        self.assertEqual(ia.stream_script(stream, "r 2"), "6162")
        self.assertIs(type(stream.kept), memoryview)  # as io hands buffers to raw streams
        with self.assertRaisesRegex(ValueError, "released memoryview"):
            stream.kept[0]
        with self.assertRaises(RuntimeError) as cm:
            ia.stream_script(KeepingAnExport(b"abc"), "r 2")
        self.assertIn("BufferError: readinto() kept a buffer of the memory lent to it", str(cm.exception))
        with self.assertRaises(TypeError):
            interop._ShlBufferView()

    def test_write_views_are_read_only(self):
        class Checking(Raw):
            def write(self, b):
                self.readonly = memoryview(b).readonly
                return super().write(b)

        stream = Checking()
        ia.stream_script(stream, "w 0102")
        self.assertIs(stream.readonly, True)

    def test_the_closed_flag_must_be_a_bool(self):
        class Odd(Raw):
            closed = 0

        with self.assertRaises(RuntimeError) as cm:
            ia.stream_script(Odd(), "c")
        self.assertIn("TypeError: An error occurred while checking if the stream is closed", str(cm.exception))

    def test_length_of_closed_and_unseekable_streams(self):
        closed = io.BytesIO(b"abc")
        closed.close()
        for stream, text in ((closed, "ObjectDisposedException"), (Raw(b"ab", seekable=False), "NotSupportedException")):
            with self.assertRaises(RuntimeError) as cm:
                ia.stream_script(stream, "l")
            self.assertIn(text, str(cm.exception))
        self.assertEqual(ia.stream_script(closed, "c"), "-")  # a closed stream can nothing

    def test_a_failing_close_is_reported_and_keeps_the_error_state(self):
        class BadClose(Raw):
            def close(self):
                raise OSError("cannot close")

        seen = []
        old = getattr(sys, "unraisablehook", None)
        if old is None:
            self.skipTest("no unraisable hook before Python 3.8")
        sys.unraisablehook = lambda u: seen.append(u.exc_value)
        try:
            self.assertEqual(ia.stream_script(BadClose(), "x t"), "ok 0")
        finally:
            sys.unraisablehook = old
        self.assertEqual([str(e) for e in seen], ["cannot close"])

    def test_a_kept_python_stream_holds_its_own_reference(self):
        stream = io.BytesIO(b"kept bytes")
        before = sys.getrefcount(stream)
        wrapper = ia.kept_stream(stream)
        self.assertEqual(sys.getrefcount(stream), before + 1)
        self.assertEqual((wrapper.read(4), wrapper.tell(), stream.tell()), (b"kept", 4, 4))
        wrapper.seek(0)
        self.assertEqual(wrapper.readline(), b"kept bytes")
        del wrapper
        self.assertEqual(sys.getrefcount(stream), before)
        closing = io.BytesIO(b"x")
        with ia.kept_stream(closing):
            pass
        self.assertIs(closing.closed, True)  # disposing the .NET stream closes the Python one

    def test_a_python_stream_comes_back_as_itself(self):
        stream = io.BytesIO()
        out = ia.echo_stream(stream)
        self.assertEqual((out.kind, out.value), (2, id(stream)))
        dotnet = ia.memory_stream(b"x")
        out = ia.echo_stream(dotnet)
        self.assertEqual(out.kind, 1)
        self.assertNotEqual(out.value, None)
        ia.as_type(out.value, interop._StreamWrapper)  # takes the new handle over

    def test_references_and_handles_around_repeated_calls(self):
        streams = [stream for stream, _ in python_streams(self, b"0123456789")]

        def counts():
            return [sys.getrefcount(stream) for stream in streams], ia.live_handles()

        before = counts()
        for _ in range(10):
            for stream in streams:
                ia.stream_script(stream, "s 0 0 r 4 w 41 l t c")
                ia.kept_stream(stream).read(2)
        del stream
        self.assertEqual(counts(), before)
        for stream in streams:
            stream.close()


class StreamArgumentTest(unittest.TestCase):
    """What a generated member with a .NET stream parameter accepts."""

    def refused(self, value):
        helper = getattr(psd, "CmykColorHelper", None)
        if helper is None:
            self.skipTest("waits for the description of CmykColorHelper")
        with self.assertRaises(TypeError) as cm:
            helper.to_argb_icc([0], value, value)
        return " ".join(str(x) for x in cm.exception.args[0])

    def test_refused_values(self):
        for value, name in ((io.StringIO(), "_io.StringIO"), ("text", "str"), (psd.Point(1, 1), "vemora.psd.Point"),
                            (5, "int"), (ia.array_list([]), "vemora.psd._drelon._interop._ArrListWrapper")):
            with self.subTest(value=name):
                self.assertIn("can't build Stream from '%s'" % name, self.refused(value))


if __name__ == "__main__":
    unittest.main()
