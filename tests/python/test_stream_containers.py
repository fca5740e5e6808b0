"""Stream containers over Python streams (io.BytesIO, real files, RawIOBase
subclasses) and .NET streams: reads, writes and seeks checked against
io.BytesIO, whole-content copies, file and split containers, sources, and
what a disposed container still allows."""

import gc
import io
import os
import sys
import tempfile
import unittest

import support
import vemora.psd as psd
from vemora.psd import FileStreamContainer, SeekOrigin, SplitStreamContainer, StreamContainer

import interop_access as ia
import test_streams

DISPOSED = r"ObjectDisposedException"


def dispose(container):
    """Disposes a container as Python code does: by leaving a with block."""
    with container:
        pass


class Raw(test_streams.Raw):
    """The raw stream of the stream tests, made to behave as io.BytesIO does
    (a seek before the start fails, a write past the end fills the gap with
    zeros), handing out short reads."""

    chunk = 3

    def readinto(self, b):
        return super().readinto(memoryview(b)[:self.chunk])

    def write(self, b):
        self.data.extend(bytes(max(0, self.pos - len(self.data))))
        return super().write(b)

    def seek(self, offset, whence=0):
        if [offset, self.pos + offset, len(self.data) + offset][whence] < 0:
            raise ValueError("negative seek position")
        return super().seek(offset, whence)


class Backings(object):
    """Makes containers over each kind of stream, with a reader of what the
    stream holds."""

    def __init__(self, test):
        self.test = test
        self.dir = tempfile.mkdtemp()
        test.addCleanup(self._cleanup)
        self.files = []

    def _cleanup(self):
        for f in self.files:
            f.close()
        for name in os.listdir(self.dir):
            os.unlink(os.path.join(self.dir, name))
        os.rmdir(self.dir)

    def make(self, kind, data=b""):
        """(container, reader of the backing's bytes)."""
        if kind == "BytesIO":
            s = io.BytesIO(data)
            return StreamContainer(s), s.getvalue
        if kind == "RawIOBase":
            s = Raw(data)
            return StreamContainer(s), lambda: bytes(s.data)
        if kind == "file w+b":
            path = os.path.join(self.dir, "f%d.bin" % len(self.files))
            f = open(path, "w+b")
            self.files.append(f)
            f.write(data)
            f.seek(0)

            def reader():
                f.flush()
                with open(path, "rb") as g:
                    return g.read()
            return StreamContainer(f), reader
        if kind == ".NET file":
            path = os.path.join(self.dir, "n%d.bin" % len(self.files))
            s = ia.file_stream(path, 1)
            self.files.append(s)
            s.write(data)
            s.seek(0)

            def reader():
                with open(path, "rb") as g:
                    return g.read()
            return StreamContainer(s), reader
        if kind == ".NET memory":
            s = ia.memory_stream(data)
            return StreamContainer(s), lambda: ia.stream_bytes(s)
        raise AssertionError(kind)


KINDS = ("BytesIO", "RawIOBase", "file w+b", ".NET memory", ".NET file")


def apply(target, op, args):
    """One operation on a container or on an io.BytesIO; what it answers,
    or the word 'raises'."""
    try:
        if isinstance(target, io.BytesIO):
            if op == "write":
                target.write(args[0])
                return None
            if op == "read":
                return target.read(args[0])
            if op == "read_byte":
                b = target.read(1)
                return b[0] if b else -1
            if op == "seek":
                return target.seek(args[0], args[1])
            if op == "position":
                return target.tell()
            if op == "length":
                return len(target.getvalue())
            if op == "set_position":
                return target.seek(args[0])
        else:
            if op == "write":
                target.write(args[0])
                return None
            if op == "read":
                buffer = bytearray(args[0])
                n = target.read(buffer)
                return bytes(buffer[:n])
            if op == "read_byte":
                return target.read_byte()
            if op == "seek":
                return target.seek(args[0], SeekOrigin(args[1]))
            if op == "position":
                return target.position
            if op == "length":
                return target.length
            if op == "set_position":
                target.position = args[0]
                return target.position
    except (RuntimeError, ValueError, OSError):
        return "raises"
    raise AssertionError(op)


# Scripts of operations run on a container and on io.BytesIO alike.
SCRIPTS = [
    ("reads to the end", b"hello world", [
        ("read", 5), ("position",), ("read", 0), ("read", 100), ("read", 4), ("read_byte",), ("length",)]),
    ("seek from each origin", b"0123456789", [
        ("seek", 3, 0), ("read", 2), ("seek", -4, 2), ("read_byte",), ("seek", 2, 1), ("read", 3),
        ("seek", 0, 2), ("read", 1), ("seek", -1, 0), ("position",)]),
    ("writes overwrite, then extend", b"abcdef", [
        ("seek", 2, 0), ("write", b"XY"), ("position",), ("read", 1), ("seek", 0, 2), ("write", b"!!"),
        ("length",), ("set_position", 0), ("read", 20)]),
    ("a write past the end fills zeros", b"ab", [
        ("seek", 5, 0), ("write", b"z"), ("length",), ("set_position", 0), ("read", 10), ("read_byte",)]),
    ("empty stream", b"", [("read", 3), ("read_byte",), ("length",), ("write", b""), ("position",)]),
]


class ContainerSemanticsTest(unittest.TestCase):

    def test_operations_match_bytesio(self):
        backings = Backings(self)
        for kind in KINDS:
            for name, data, script in SCRIPTS:
                with self.subTest(kind=kind, script=name):
                    container, backing = backings.make(kind, data)
                    reference = io.BytesIO(data)
                    for step in script:
                        self.assertEqual(apply(container, step[0], step[1:]), apply(reference, step[0], step[1:]),
                                         step)
                    self.assertEqual(backing(), reference.getvalue())
                    self.assertEqual(bytes(container.to_bytes()), reference.getvalue())

    def test_ranges_and_whole_content(self):
        backings = Backings(self)
        for kind in KINDS:
            with self.subTest(kind=kind):
                c, _ = backings.make(kind, b"0123456789")
                c.position = 4
                self.assertIsInstance(c.to_bytes(), bytearray)
                self.assertEqual((c.to_bytes(), c.to_bytes(2, 3), c.to_bytes(10, 0), c.position),
                                 (bytearray(b"0123456789"), bytearray(b"234"), bytearray(), 4))
                buffer = bytearray(b"........")
                self.assertEqual((c.read(buffer, 2, 3), buffer), (3, bytearray(b"..456...")))
                c.write(b"abcdef", 1, 2)
                c.seek_begin()
                self.assertEqual(bytes(c.to_bytes()), b"0123456bc9")
                self.assertEqual((c.position, c.can_read, c.can_seek, c.can_write), (0, True, True, True))
                c.write_byte(255)
                c.length = 3
                self.assertEqual((c.length, bytes(c.to_bytes())), (3, b"\xff12"))
                c.flush()

    def test_stream_property_and_constructor_choice(self):
        s = io.BytesIO(b"x")
        self.assertIs(StreamContainer(s).stream, s)
        self.assertIs(StreamContainer(stream=s, dispose_stream=True).stream, s)
        net = ia.memory_stream(b"abc")
        wrapped = StreamContainer(net).stream
        self.assertIsInstance(wrapped, psd._drelon._interop._StreamWrapper)
        self.assertEqual(wrapped.read(), b"abc")
        with tempfile.TemporaryFile("w+") as text:
            with self.assertRaises(TypeError) as cm:
                StreamContainer(text)
            self.assertEqual(cm.exception.args[0], ["can't build Stream from '_io.TextIOWrapper'"] * 2)

    def test_read_only_file(self):
        with tempfile.NamedTemporaryFile(delete=False) as f:
            f.write(b"kept")
        self.addCleanup(os.unlink, f.name)
        with open(f.name, "rb") as r:
            c = StreamContainer(r)
            self.assertEqual((c.can_read, c.can_write, bytes(c.to_bytes())), (True, False, b"kept"))
            with self.assertRaises(Exception):
                c.write(b"x")
        with open(f.name, "rb") as r:
            self.assertEqual(r.read(), b"kept")

    def test_argument_words(self):
        c = StreamContainer(io.BytesIO(b"abc"))
        for call, error, text in [
            (lambda: c.seek(0, 0), TypeError, "can't build SeekOrigin value from 'int'"),
            (lambda: c.write_byte(256), OverflowError, "value '256' is out of the UINT8 range"),
            (lambda: c.write("text"), TypeError, None),
            (lambda: c.read_byte(1), TypeError, None),
        ]:
            with self.subTest(text=text), self.assertRaises(error) as cm:
                call()
            if text:
                self.assertEqual(str(cm.exception), text)
        self.assertEqual(c.seek(0, SeekOrigin.END), 3)
        self.assertEqual([(m.name, int(m)) for m in SeekOrigin], [("BEGIN", 0), ("CURRENT", 1), ("END", 2)])
        self.assertEqual(StreamContainer.READ_WRITE_BYTES_COUNT, 65536)
        with self.assertRaises((TypeError, AttributeError)):
            StreamContainer.READ_WRITE_BYTES_COUNT = 1
        with self.assertRaisesRegex(TypeError, "_cast_from\\(\\) expects a .Net Type argument, got a int object"):
            c._cast_from(42)
        self.assertEqual(SplitStreamContainer(io.BytesIO())._cast_from(42).code, 0)
        for name in ("position", "length"):
            with self.subTest(name=name), self.assertRaises(TypeError):
                delattr(c, name)
        self.assertEqual(bytes(c.to_bytes()), b"abc")

    def test_overload_choice(self):
        c = StreamContainer(io.BytesIO(b"abc"))
        with self.assertRaises(TypeError) as cm:
            c.to_bytes(0)
        self.assertEqual(len(cm.exception.args[0]), 2)
        with self.assertRaises(TypeError) as cm:
            c.save()
        self.assertEqual(len(cm.exception.args[0]), 6)
        # None is a null stream for the first attempt, not a path.
        with self.assertRaisesRegex(RuntimeError, r"ArgumentNullException.*'destination_stream'"):
            c.save(None)
        self.assertEqual(c.sync_root, c)


class FaultsTest(unittest.TestCase):
    """Caller memory is checked before it is touched; nothing is truncated."""

    def test_read_refuses_read_only_buffers(self):
        c = StreamContainer(io.BytesIO(b"abcd"))
        frozen = bytes(4)
        for args in [(frozen,), (frozen, 0, 4), (memoryview(b"1234"),)]:
            with self.subTest(args=args), self.assertRaises(TypeError) as cm:
                c.read(*args)
            texts = cm.exception.args[0]
            self.assertIn("a writable buffer is required, not '%s'" % type(args[0]).__name__, texts)
        self.assertEqual((frozen, c.position), (bytes(4), 0))
        target = bytearray(4)
        self.assertEqual((c.read(memoryview(target)[1:3]), target), (2, bytearray(b"\0ab\0")))

    def test_offsets_and_counts_are_checked_against_the_buffer(self):
        c = StreamContainer(io.BytesIO(b"0123456789"))
        for offset, count in [(-1, 1), (0, -1), (5, 0), (0, 5), (3, 2), (2**31 - 1, 2), (1, 2**31 - 1)]:
            with self.subTest(offset=offset, count=count):
                buffer = bytearray(b"....")
                with self.assertRaisesRegex(RuntimeError, "Argument"):
                    c.read(buffer, offset, count)
                with self.assertRaisesRegex(RuntimeError, "Argument"):
                    c.write(b"wxyz", offset, count)
                self.assertEqual((buffer, c.position), (bytearray(b"...."), 0))
        self.assertEqual(bytes(c.to_bytes()), b"0123456789")
        self.assertEqual(c.read(bytearray(4), 4, 0), 0)

    def test_to_bytes_ranges_past_the_end_or_too_long_raise(self):
        c = StreamContainer(io.BytesIO(b"0123456789"))
        for position, count in [(0, 11), (8, 3), (11, 0), (-1, 1), (0, -1), (0, 2**31), (2**40, 1), (2**62, 2**62)]:
            with self.subTest(position=position, count=count):
                with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                    c.to_bytes(position, count)
        self.assertEqual(c.to_bytes(0, 10), bytearray(b"0123456789"))

    def test_content_beyond_the_longest_byte_array(self):
        with tempfile.TemporaryDirectory() as d:
            c = FileStreamContainer.create_file_stream(os.path.join(d, "sparse.bin"), True)
            c.length = 2**31 + 5  # sparse: no disk space taken
            c.position = 2**31 + 1
            c.write(b"end")
            with self.assertRaisesRegex(RuntimeError, "OverflowException.*2147483653 bytes"):
                c.to_bytes()
            with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                c.to_bytes(0, 2**31)
            self.assertEqual(bytes(c.to_bytes(2**31, 5)), b"\0end\0")
            dispose(c)


class CopiesTest(unittest.TestCase):

    def test_save_to_streams_and_files(self):
        c = StreamContainer(io.BytesIO(b"hello world"))
        c.position = 6
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "out.bin")
            for call, expected in [
                (lambda out: c.save(out), b"hello world"),
                (lambda out: c.save(out, 2), b"hello world"),
                (lambda out: c.save(out, 4096, 5), b"hello"),
                (lambda out: c.save(destination_stream=out, buffer_size=3, length=0), b""),
            ]:
                out = io.BytesIO()
                call(out)
                self.assertEqual(out.getvalue(), expected)
            for args, expected in [((path,), b"hello world"), ((path, 1), b"hello world"), ((path, 4096, 4), b"hell")]:
                c.save(*args)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), expected)
            with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                c.save(path, 4096, 99)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"hell")  # a failed save leaves the file as it was
            self.assertEqual(os.listdir(d), ["out.bin"])
        self.assertEqual(c.position, 6)
        for args in [(io.BytesIO(), 0), (io.BytesIO(), 16, -1)]:
            with self.subTest(args=args[1:]), self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                c.save(*args)

    def test_a_copy_into_the_stream_it_reads_is_refused(self):
        # Chunks written ahead of the reading would be read again.
        s = io.BytesIO(b"x" * 100)
        c = StreamContainer(s)
        split = SplitStreamContainer(io.BytesIO(b"head"))
        split.insert(1, StreamContainer(s), False)
        for call in [lambda: c.save(s, 7), lambda: c.write_to(StreamContainer(s)), lambda: split.save(s),
                     lambda: c.write_to(split), lambda: split.write_to(c)]:
            with self.assertRaisesRegex(RuntimeError, "ArgumentException.*its own stream"):
                call()
        self.assertEqual(s.getvalue(), b"x" * 100)

    def test_write_to_any_container(self):
        source = StreamContainer(io.BytesIO(b"abc"))
        target = io.BytesIO()
        with tempfile.TemporaryDirectory() as d:
            for other in [StreamContainer(target), SplitStreamContainer(io.BytesIO(b"")),
                          FileStreamContainer.create_file_stream(os.path.join(d, "w.bin"), True)]:
                with self.subTest(type=type(other).__name__):
                    source.write_to(other)
                    source.write_to(other, 2)
                    self.assertEqual(bytes(other.to_bytes()), b"abcab")
                    dispose(other)
        with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
            source.write_to(source)
        with self.assertRaisesRegex(TypeError, "can't build StreamContainer value from '_io.BytesIO'"):
            source.write_to(io.BytesIO())


class FileStreamContainerTest(unittest.TestCase):

    def test_created_opened_and_temporary_files(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "made.bin")
            c = FileStreamContainer.create_file_stream(path, False)
            self.assertIs(type(c), FileStreamContainer)
            self.assertEqual((c.file_path, c.is_created, c.is_temporal, c.is_stream_disposed_on_close),
                             (path, True, False, True))
            c.write(b"content")
            dispose(c)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"content")
            o = FileStreamContainer.open_file_stream(path)
            self.assertEqual((o.is_created, o.is_temporal, bytes(o.to_bytes())), (False, False, b"content"))
            o.is_temporal = True
            with self.assertRaises(TypeError):
                del o.is_temporal
            with o:
                pass
            self.assertFalse(os.path.exists(path))

            t = FileStreamContainer.create_file_stream(None, True)
            temp = t.file_path
            self.assertTrue(os.path.exists(temp))
            del t
            gc.collect()
            self.assertFalse(os.path.exists(temp))  # also when dropped undisposed

            with self.assertRaisesRegex(RuntimeError, "FileNotFoundException"):
                FileStreamContainer.open_file_stream(path)
            with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
                FileStreamContainer.open_file_stream(None)
            with self.assertRaisesRegex(TypeError, "can't build String from 'bytes'"):
                FileStreamContainer.open_file_stream(path.encode())
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            FileStreamContainer()


class SplitStreamContainerTest(unittest.TestCase):

    def test_reads_and_seeks_across_parts(self):
        a, b, c = io.BytesIO(b"abc"), io.BytesIO(b"de"), io.BytesIO(b"fghi")
        split = SplitStreamContainer(a)
        split.insert(1, StreamContainer(c), False)
        split.insert(1, StreamContainer(b), False)
        split.insert(0, StreamContainer(io.BytesIO(b"")), False)
        self.assertEqual((split.length, bytes(split.to_bytes())), (9, b"abcdefghi"))
        reference = io.BytesIO(b"abcdefghi")
        for offset, origin in [(2, 0), (-3, 2), (-6, 1), (8, 0), (9, 0), (12, 0), (-1, 2)]:
            with self.subTest(offset=offset, origin=origin):
                buffer = bytearray(4)
                position = split.seek(offset, SeekOrigin(origin))
                n = split.read(buffer)
                self.assertEqual((position, bytes(buffer[:n])), (reference.seek(offset, origin), reference.read(4)))
        self.assertEqual(bytes(split.to_bytes(2, 5)), b"cdefg")
        # Writes stay inside their parts; past the end the last part grows.
        split.position = 2
        split.write(b"XYZ")
        split.seek(0, SeekOrigin.END)
        split.write_byte(33)
        self.assertEqual((a.getvalue(), b.getvalue(), c.getvalue()), (b"abX", b"YZ", b"fghi!"))
        self.assertEqual(split.read_byte(), -1)
        self.assertIsInstance(split.stream, psd._drelon._interop._StreamWrapper)

    def test_constructors_and_insert_arguments(self):
        inner = StreamContainer(io.BytesIO(b"12"))
        with self.assertRaises(TypeError) as cm:
            SplitStreamContainer(inner)
        self.assertEqual(len(cm.exception.args[0]), 3)
        split = SplitStreamContainer(inner, True)
        self.assertEqual(bytes(split.to_bytes()), b"12")
        with self.assertRaisesRegex(TypeError, "can't build StreamContainer value from '_io.BytesIO'"):
            split.insert(0, io.BytesIO(), False)
        for index in (-1, 2):
            with self.subTest(index=index), self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                split.insert(index, StreamContainer(io.BytesIO(b"x")), False)
        with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
            split.insert(0, split, False)
        dispose(split)
        self.assertTrue(inner.disposed)

    def test_save_overloads(self):
        split = SplitStreamContainer(io.BytesIO(b"ab"), False)
        split.insert(1, StreamContainer(io.BytesIO(b"cd")), False)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "split.bin")
            split.save(path)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"abcd")
            split.save(path, 1, 3)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"abc")
        for args, expected in [((), None), ((1,), None)]:
            out = io.BytesIO()
            split.save(out, *args)
        self.assertEqual(out.getvalue(), b"abcd")
        out = io.BytesIO()
        split.save(out, 2, 3)
        self.assertEqual(out.getvalue(), b"abc")
        with self.assertRaises(TypeError) as cm:
            split.save()
        self.assertEqual(len(cm.exception.args[0]), 6)


class DisposalTest(unittest.TestCase):

    MEMBERS = [
        ("read", lambda c: c.read(bytearray(1))),
        ("read range", lambda c: c.read(bytearray(1), 0, 1)),
        ("write", lambda c: c.write(b"x")),
        ("write range", lambda c: c.write(b"x", 0, 1)),
        ("read_byte", lambda c: c.read_byte()),
        ("write_byte", lambda c: c.write_byte(1)),
        ("seek", lambda c: c.seek(0, SeekOrigin.BEGIN)),
        ("seek_begin", lambda c: c.seek_begin()),
        ("to_bytes", lambda c: c.to_bytes()),
        ("to_bytes range", lambda c: c.to_bytes(0, 0)),
        ("save", lambda c: c.save(io.BytesIO())),
        ("write_to", lambda c: c.write_to(StreamContainer(io.BytesIO()))),
        ("flush", lambda c: c.flush()),
        ("position", lambda c: c.position),
        ("set position", lambda c: setattr(c, "position", 0)),
        ("length", lambda c: c.length),
        ("set length", lambda c: setattr(c, "length", 0)),
        ("can_read", lambda c: c.can_read),
        ("can_seek", lambda c: c.can_seek),
        ("can_write", lambda c: c.can_write),
        ("stream", lambda c: c.stream),
        ("sync_root", lambda c: c.sync_root),
        ("is_stream_disposed_on_close", lambda c: c.is_stream_disposed_on_close),
    ]

    def containers(self, d):
        yield "StreamContainer", StreamContainer(io.BytesIO(b"ab")), []
        yield "SplitStreamContainer", SplitStreamContainer(io.BytesIO(b"ab")), [
            ("insert", lambda c: c.insert(0, StreamContainer(io.BytesIO()), False))]
        yield "FileStreamContainer", FileStreamContainer.create_file_stream(os.path.join(d, "x.bin"), True), [
            ("file_path", lambda c: c.file_path), ("is_temporal", lambda c: c.is_temporal),
            ("set is_temporal", lambda c: setattr(c, "is_temporal", False)), ("is_created", lambda c: c.is_created)]

    def test_every_member_refuses_a_disposed_container(self):
        with tempfile.TemporaryDirectory() as d:
            for name, container, extra in self.containers(d):
                with self.subTest(type=name):
                    self.assertFalse(container.disposed)
                    with container as entered:
                        self.assertIs(entered, container)
                    self.assertTrue(container.disposed)
                    dispose(container)
                    for member, call in self.MEMBERS + extra:
                        with self.subTest(member=member), self.assertRaisesRegex(RuntimeError, DISPOSED):
                            call(container)
                    self.assertTrue(container.disposed)
                    with self.assertRaisesRegex(RuntimeError, DISPOSED):
                        StreamContainer(io.BytesIO()).write_to(container)

    def test_the_stream_is_closed_only_when_owned(self):
        for args, closed in [((), False), ((False,), False), ((True,), True)]:
            with self.subTest(args=args):
                for make in (StreamContainer, SplitStreamContainer):
                    s = io.BytesIO(b"x")
                    c = make(s, *args)
                    self.assertEqual(c.is_stream_disposed_on_close, closed)
                    dispose(c)
                    self.assertEqual(s.closed, closed)
        # The container holds the Python stream until it is disposed.
        s = io.BytesIO(b"x")
        before = sys.getrefcount(s)
        c = StreamContainer(s)
        self.assertGreater(sys.getrefcount(s), before)
        dispose(c)
        self.assertEqual(sys.getrefcount(s), before)
        owned, kept = io.BytesIO(b"1"), io.BytesIO(b"2")
        split = SplitStreamContainer(io.BytesIO(b"0"))
        split.insert(1, StreamContainer(owned, True), True)
        split.insert(1, StreamContainer(kept, True), False)
        dispose(split)
        self.assertEqual((owned.closed, kept.closed), (True, False))


class SourceAndProcessorsTest(unittest.TestCase):

    def test_no_constructors_and_the_builtins(self):
        for t in (psd.Source, psd.IBufferProcessor, psd.IAdvancedBufferProcessor):
            with self.subTest(type=t.__name__), self.assertRaisesRegex(TypeError, "type has no available constructor"):
                t()
        with self.assertRaisesRegex(TypeError, r"^cannot convert from  'vemora.psd.StreamContainer' to 'vemora.psd.IBufferProcessor'$"):
            psd.IBufferProcessor._reinterpret_obj(StreamContainer(io.BytesIO()))
        self.assertIs(psd.IAdvancedBufferProcessor._is_assignable(5), False)
        self.assertIs(psd.IBufferProcessor._is_assignable(StreamContainer(io.BytesIO())), False)
        self.assertEqual(psd.IAdvancedBufferProcessor._additional_interfaces, {psd.IBufferProcessor})
        self.assertEqual([n for n in ("finish_row", "finish_rows", "process_buffer")
                          if hasattr(psd.IAdvancedBufferProcessor, n)], ["finish_row", "finish_rows", "process_buffer"])

    def test_casts_between_the_containers(self):
        split = SplitStreamContainer(io.BytesIO(b"ab"))
        result = StreamContainer._cast_to(split)
        self.assertIs(type(result.value), StreamContainer)
        back = SplitStreamContainer._cast_to(result.value)
        self.assertIs(type(back.value), SplitStreamContainer)
        self.assertEqual(bytes(back.value.to_bytes()), b"ab")
        self.assertIs(FileStreamContainer._is_assignable(split), False)


if __name__ == "__main__":
    unittest.main()
