"""A small reader and writer of action descriptors, independent of the
module, for tests that take items out of a block or write them raw.

A descriptor is a Descriptor (its name, its class and its items in order);
an identifier is a str (a four-character code) or a Key (a string of
another length, as the format stores names such as "masterFXSwitch"); a
value is a (type, payload) pair: ("bool", True), ("doub", 1.5),
("UntF", ("#Prc", 50.0)), ("long", 3), ("enum", (type, value)),
("TEXT", "name"), ("Objc", Descriptor), ("VlLs", [values]). Other types
keep their bytes as ("raw", (type, bytes)) and are written back as read."""

import struct


class Key(str):
    """An identifier stored as a string rather than as a code."""


def ident(text):
    """The identifier the format stores `text` as."""
    return text if len(text) == 4 else Key(text)


class Descriptor(object):
    def __init__(self, class_id="null", items=None, name=""):
        self.name = name
        self.class_id = ident(class_id) if not isinstance(class_id, Key) else class_id
        self.items = list(items or [])

    def find(self, key):
        for k, v in self.items:
            if k == key:
                return v
        return None

    def set(self, key, value):
        for i, (k, _) in enumerate(self.items):
            if k == key:
                self.items[i] = (k, value)
                return
        self.items.append((ident(key), value))

    def remove(self, key):
        self.items = [(k, v) for k, v in self.items if k != key]


class _Reader(object):
    def __init__(self, data, at=0):
        self.data = data
        self.at = at

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("descriptor bytes end early")
        out = self.data[self.at:self.at + n]
        self.at += n
        return out

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def unicode(self):
        n = self.u32()
        return self.take(2 * n).decode("utf-16-be").rstrip("\0")

    def identifier(self):
        n = self.u32()
        if n == 0:
            return self.take(4).decode("latin-1")
        return Key(self.take(n).decode("latin-1"))

    def descriptor(self):
        name = self.unicode()
        class_id = self.identifier()
        items = []
        for _ in range(self.u32()):
            key = self.identifier()
            items.append((key, self.value(self.take(4).decode("latin-1"))))
        return Descriptor(class_id, items, name)

    def value(self, t):
        if t in ("Objc", "GlbO"):
            return (t, self.descriptor())
        if t == "VlLs":
            return (t, [self.value(self.take(4).decode("latin-1")) for _ in range(self.u32())])
        if t == "doub":
            return (t, struct.unpack(">d", self.take(8))[0])
        if t == "UntF":
            unit = self.take(4).decode("latin-1")
            return (t, (unit, struct.unpack(">d", self.take(8))[0]))
        if t == "TEXT":
            return (t, self.unicode())
        if t == "enum":
            return (t, (self.identifier(), self.identifier()))
        if t == "long":
            return (t, struct.unpack(">i", self.take(4))[0])
        if t == "comp":
            return (t, struct.unpack(">q", self.take(8))[0])
        if t == "bool":
            return (t, self.take(1) != b"\0")
        if t in ("alis", "tdta"):
            n = self.u32()
            return ("raw", (t, struct.pack(">I", n) + self.take(n)))
        raise ValueError("no reader here for descriptor items of type %r" % t)


def _identifier(v):
    if isinstance(v, Key):
        b = v.encode("latin-1")
        return struct.pack(">I", len(b)) + b
    return struct.pack(">I", 0) + v.encode("latin-1")


def _unicode(text):
    text = text + "\0"
    return struct.pack(">I", len(text)) + text.encode("utf-16-be")


def _value(v):
    t, p = v
    if t in ("Objc", "GlbO"):
        return write(p)
    if t == "VlLs":
        return struct.pack(">I", len(p)) + b"".join(_typed(e) for e in p)
    if t == "doub":
        return struct.pack(">d", p)
    if t == "UntF":
        return p[0].encode("latin-1") + struct.pack(">d", p[1])
    if t == "TEXT":
        return _unicode(p)
    if t == "enum":
        return _identifier(p[0]) + _identifier(p[1])
    if t == "long":
        return struct.pack(">i", p)
    if t == "comp":
        return struct.pack(">q", p)
    if t == "bool":
        return b"\1" if p else b"\0"
    if t == "raw":
        return p[1]
    raise ValueError("no writer here for %r" % t)


def _typed(v):
    t = v[1][0] if v[0] == "raw" else v[0]
    return t.encode("latin-1") + _value(v)


def write(d):
    out = _unicode(d.name) + _identifier(d.class_id) + struct.pack(">I", len(d.items))
    for k, v in d.items:
        out += _identifier(k) + _typed(v)
    return out


def read(data, at=0):
    """The descriptor at `at`, and where it ends."""
    r = _Reader(data, at)
    d = r.descriptor()
    return d, r.at


# Values as the format writes them.
def number(v, unit=None):
    return ("UntF", (unit, float(v))) if unit else ("doub", float(v))


def integer(v):
    return ("long", int(v))


def flag(v):
    return ("bool", bool(v))


def enum(type_id, value):
    return ("enum", (ident(type_id), ident(value)))


def obj(d):
    return ("Objc", d)


def rgb(r, g, b):
    return obj(Descriptor("RGBC", [("Rd  ", number(r)), ("Grn ", number(g)), ("Bl  ", number(b))]))
