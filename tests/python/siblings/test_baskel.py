import io
import sys
import unittest

from vemora.baskel import BytesAsStream


def call(name, *args):
    def step(stream):
        return getattr(stream, name)(*args)
    step.__name__ = "%s%r" % (name, args)
    return step


def readinto(size, wrap=bytearray):
    def step(stream):
        target = wrap(bytearray(size)) if wrap is memoryview else wrap(size)
        count = stream.readinto(target)
        return count, bytes(target)
    step.__name__ = "readinto(%s(%d))" % (wrap.__name__, size)
    return step


# Scenarios a BytesAsStream must go through exactly as io.BytesIO does:
# the same results, the same exception types, the same content and position.
SCENARIOS = [
    ("read sizes", b"hello world",
     [call("read"), call("seek", 0), call("read", 0), call("read", 5), call("read", None), call("seek", 2),
      call("read", -3), call("read", 100), call("read", "x"), call("read", 1, 2)]),
    ("write past the end pads with zeros", b"ab",
     [call("seek", 5), call("write", b"xy"), call("seek", 0, 2), call("seek", 10), call("write", b""),
      call("tell"), call("seek", 0), call("read")]),
    ("overwrite in the middle", b"abcdef",
     [call("seek", 2), call("write", b"XY"), call("read"), call("seek", 4), call("write", b"123456"), call("read")]),
    ("seek from start, position and end", b"0123456789",
     [call("seek", 3), call("seek", 2, 1), call("seek", -4, 2), call("read", 2), call("seek", -100, 1),
      call("seek", 100, 0), call("read"), call("seek", -1, 2), call("read"), call("seek", 5, 2)]),
    ("seek errors", b"abc",
     [call("seek", -1), call("seek", 0, 3), call("seek", 0, -1), call("seek", "1"), call("seek", 1.0),
      call("seek"), call("tell")]),
    ("readinto", b"abcdef",
     [readinto(4), readinto(4), readinto(4), readinto(0), call("seek", 1), readinto(3, memoryview),
      call("readinto", bytes(2)), call("readinto", "xy"), call("readinto", None)]),
    ("truncate within the content", b"abcdefgh",
     [call("seek", 6), call("truncate", 3), call("tell"), call("read"), call("seek", 2), call("truncate"),
      call("truncate", 0), call("truncate", -1), call("truncate", "x"), call("write", b"z")]),
    ("write argument types", b"",
     [call("write", bytearray(b"ab")), call("write", memoryview(b"cd")), call("write", "text"),
      call("write", None), call("write", 5), call("write", memoryview(b"abcd")[::2])]),
    ("capabilities", b"abc",
     [call("readable"), call("writable"), call("seekable"), call("flush"), call("getvalue")]),
    ("closed", b"abc",
     [call("close"), call("read"), readinto(2), call("write", b"x"), call("seek", 0), call("tell"),
      call("truncate"), call("flush"), call("readable"), call("writable"), call("seekable"), call("getvalue"),
      call("close")]),
]


def outcome(step, stream):
    try:
        return "value", step(stream)
    except Exception as error:
        return "error", type(error)


def state(stream):
    if stream.closed:
        return "closed"
    return stream.tell(), stream.getvalue()


class BehavesLikeBytesIO(unittest.TestCase):
    def test_scenarios(self):
        for title, initial, steps in SCENARIOS:
            reference, stream = io.BytesIO(initial), BytesAsStream(initial)
            for number, step in enumerate(steps):
                with self.subTest(scenario=title, step=number, call=step.__name__):
                    self.assertEqual(outcome(step, stream), outcome(step, reference))
                    self.assertEqual(state(stream), state(reference))


class OwnBehaviour(unittest.TestCase):
    def test_truncate_beyond_the_end_extends_with_zero_bytes(self):
        stream = BytesAsStream(b"abc")
        stream.seek(1)
        self.assertEqual(stream.truncate(6), 6)
        self.assertEqual((stream.tell(), stream.getvalue()), (1, b"abc\0\0\0"))
        stream.seek(8)
        self.assertEqual(stream.truncate(), 8)
        self.assertEqual(stream.getvalue(), b"abc" + bytes(5))

    def test_initial_content_is_a_copy(self):
        source = bytearray(b"abc")
        stream = BytesAsStream(initial_bytes=source)
        source[0] = ord("z")
        self.assertEqual(stream.getvalue(), b"abc")
        self.assertEqual(stream.tell(), 0)
        self.assertEqual(BytesAsStream(memoryview(b"xyz")[1:]).getvalue(), b"yz")
        self.assertEqual(BytesAsStream(None).getvalue(), b"")
        with self.assertRaises(TypeError):
            BytesAsStream("text")

    def test_its_own_type_not_an_io_stream(self):
        stream = BytesAsStream()
        self.assertEqual(type(stream).__module__ + "." + type(stream).__name__, "vemora.baskel.BytesAsStream")
        self.assertNotIsInstance(stream, io.IOBase)
        # The bridge's raw I/O callbacks insist on exact bools.
        self.assertIs(type(stream.closed), bool)
        self.assertIs(stream.readable(), True)
        with self.assertRaises(AttributeError):
            stream.closed = True

    def test_with_statement_closes(self):
        with BytesAsStream(b"a") as stream:
            self.assertFalse(stream.closed)
        self.assertTrue(stream.closed)
        with self.assertRaises(ValueError):
            stream.__enter__()

    def test_sizes_beyond_memory_fail_cleanly(self):
        stream = BytesAsStream(b"abc")
        stream.seek(sys.maxsize)
        with self.assertRaises(OverflowError):
            stream.write(b"x")
        stream.seek(2 ** 62)
        with self.assertRaises(MemoryError):
            stream.write(b"x")
        with self.assertRaises(MemoryError):
            stream.truncate()
        self.assertEqual(stream.getvalue(), b"abc")


if __name__ == "__main__":
    unittest.main()
