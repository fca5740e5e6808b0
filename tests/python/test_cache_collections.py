"""The process-wide pixel cache (settings, counters, pixels sent to disk and
read back), the build facts, the bounds, size and key interfaces, and the
untyped list and dictionary as Python containers."""

import contextlib
import ctypes
import datetime
import os
import re
import shutil
import tempfile
import unittest

import vemora.psd as psd

import interop_access as ia
from support import run_python

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def project_version():
    """The version the top-level CMakeLists.txt gives the project."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", f.read())
    return m.group(1)


class CacheSettingsTest(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vemora-cache-settings-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.addCleanup(psd.Cache.set_defaults)

    def test_settings_round_trip_on_every_read(self):
        cases = [
            ("set_max_memory_for_cache", "max_memory_for_cache", 512),
            ("set_max_memory_for_cache", "max_memory_for_cache", 0),
            ("set_max_disk_space_for_cache", "max_disk_space_for_cache", 2147483647),
            ("set_exact_reallocate_only", "exact_reallocate_only", True),
            ("set_exact_reallocate_only", "exact_reallocate_only", False),
            ("set_cache_type", "cache_type", psd.CacheType.CACHE_IN_MEMORY_ONLY),
            ("set_cache_type", "cache_type", psd.CacheType.CACHE_ON_DISK_ONLY),
            ("set_cache_type", "cache_type", psd.CacheType.AUTO),
            ("set_cache_folder", "cache_folder", self.folder),
        ]
        for setter, attribute, value in cases:
            with self.subTest(attribute=attribute, value=value):
                self.assertIsNone(getattr(psd.Cache, setter)(value))
                self.assertEqual(getattr(psd.Cache, attribute), value)
                self.assertEqual(getattr(psd.Cache, attribute), value)
                self.assertIs(type(getattr(psd.Cache, attribute)), type(value))

    def test_invalid_values_are_refused_and_change_nothing(self):
        a_file = os.path.join(self.folder, "plain")
        with open(a_file, "w") as f:
            f.write("x")
        psd.Cache.set_cache_folder(self.folder)
        psd.Cache.set_max_memory_for_cache(64)
        psd.Cache.set_max_disk_space_for_cache(128)
        psd.Cache.set_cache_type(psd.CacheType.AUTO)
        cases = [
            ("set_exact_reallocate_only", 1, TypeError, "can't build bool from 'int'"),
            ("set_cache_type", 1, TypeError, "can't build CacheType value from 'int'"),
            ("set_cache_type", psd.ImageFilterType.BIG_RECTANGULAR, TypeError, "can't build CacheType value from"),
            ("set_max_disk_space_for_cache", 2147483648, OverflowError, "out of the INT32 range"),
            ("set_max_memory_for_cache", "5", TypeError, "integer argument expected"),
            ("set_max_memory_for_cache", -1, RuntimeError, "ArgumentOutOfRangeException"),
            ("set_max_disk_space_for_cache", -1, RuntimeError, "ArgumentOutOfRangeException"),
            ("set_cache_folder", None, RuntimeError, "ArgumentNullException"),
            ("set_cache_folder", "", RuntimeError, "ArgumentException"),
            ("set_cache_folder", a_file, RuntimeError, "not a folder"),
            ("set_cache_folder", b"/tmp", TypeError, "can't build String from 'bytes'"),
        ]
        for setter, value, error, text in cases:
            with self.subTest(setter=setter, value=value):
                with self.assertRaisesRegex(error, re.escape(text)):
                    getattr(psd.Cache, setter)(value)
                self.assertEqual((psd.Cache.cache_folder, psd.Cache.max_memory_for_cache,
                                  psd.Cache.max_disk_space_for_cache, psd.Cache.cache_type, psd.Cache.exact_reallocate_only),
                                 (self.folder, 64, 128, psd.CacheType.AUTO, False))

    def test_static_attributes_are_written_only_by_their_setters(self):
        psd.Cache.set_cache_folder(self.folder)
        for attribute, value in (("cache_folder", "/elsewhere"), ("allocated_memory_bytes_count", 1)):
            with self.subTest(attribute=attribute):
                with self.assertRaises(TypeError):
                    setattr(psd.Cache, attribute, value)
        self.assertEqual(psd.Cache.cache_folder, self.folder)
        self.assertFalse(hasattr(psd.Cache, "set_allocated_memory_bytes_count"))
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            psd.Cache()

    def test_set_defaults_restores_the_defaults(self):
        psd.Cache.set_cache_folder(self.folder)
        psd.Cache.set_max_memory_for_cache(3)
        psd.Cache.set_max_disk_space_for_cache(9)
        psd.Cache.set_cache_type(psd.CacheType.CACHE_ON_DISK_ONLY)
        psd.Cache.set_exact_reallocate_only(True)
        self.assertIsNone(psd.Cache.set_defaults())
        self.assertEqual((psd.Cache.cache_folder, psd.Cache.max_memory_for_cache, psd.Cache.max_disk_space_for_cache,
                          psd.Cache.cache_type, psd.Cache.exact_reallocate_only),
                         (tempfile.gettempdir(), 0, 0, psd.CacheType.AUTO, False))

    def test_counters_are_64_bit_counts_of_bytes(self):
        for name in ("allocated_memory_bytes_count", "allocated_disk_bytes_count"):
            with self.subTest(name):
                value = getattr(psd.Cache, name)
                self.assertIs(type(value), int)
                self.assertGreaterEqual(value, 0)

    def test_cache_type_enumeration(self):
        self.assertEqual([(m.name, int(m)) for m in psd.CacheType],
                         [("AUTO", 0), ("CACHE_ON_DISK_ONLY", 1), ("CACHE_IN_MEMORY_ONLY", 2)])
        with self.assertRaises(ValueError):
            psd.CacheType(3)


def _write_png(path, width, height, seed):
    """A PNG of distinct pixels, written without the module."""
    import struct
    import zlib
    rows = b"".join(b"\x00" + bytes(((x * 7 + y * 13 + seed * 31) & 255) for x in range(width * 4))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def _load_or_skip(path):
    try:
        return psd.Image.load(path)
    except (AttributeError, RuntimeError) as e:
        if "NotImplementedException" in str(e) or isinstance(e, AttributeError):
            raise unittest.SkipTest("images do not load yet")
        raise


class PixelCacheTest(unittest.TestCase):
    """Raster images over the memory limit: their pixels go to files in the
    cache folder and come back unchanged."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vemora-pixels-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.folder = os.path.join(self.work, "cache")
        self.addCleanup(psd.Cache.set_defaults)
        self.sources = []
        for i in range(5):
            path = os.path.join(self.work, "image%d.png" % i)
            _write_png(path, 512, 512, i)  # 1 MB of RGBA pixels each
            self.sources.append(path)

    def saved(self, image, name):
        out = os.path.join(self.work, name)
        image.save(out)  # in the format it was loaded from
        with open(out, "rb") as f:
            return f.read()

    def test_spilled_pixels_come_back_identical(self):
        with _load_or_skip(self.sources[0]):
            pass
        reference = []
        for i, path in enumerate(self.sources):
            with psd.Image.load(path) as image:
                reference.append(self.saved(image, "reference%d.png" % i))
        memory_before = psd.Cache.allocated_memory_bytes_count
        disk_before = psd.Cache.allocated_disk_bytes_count

        psd.Cache.set_cache_folder(self.folder)
        psd.Cache.set_max_memory_for_cache(2)
        with contextlib.ExitStack() as disposing:
            images = [disposing.enter_context(psd.Image.load(p)) for p in self.sources]
            on_disk = psd.Cache.allocated_disk_bytes_count - disk_before
            self.assertGreaterEqual(on_disk, 3 << 20)
            self.assertLessEqual(psd.Cache.allocated_memory_bytes_count - memory_before, 2 << 20)
            files = os.listdir(self.folder)
            self.assertEqual(len(files), on_disk >> 20)
            self.assertEqual(sum(os.path.getsize(os.path.join(self.folder, f)) for f in files), on_disk)
            for i, image in enumerate(images):
                with self.subTest(image=i):
                    self.assertEqual(self.saved(image, "again%d.png" % i), reference[i])
                    self.assertLessEqual(psd.Cache.allocated_memory_bytes_count - memory_before, 2 << 20)
        self.assertTrue(all(image.disposed for image in images))
        self.assertEqual(os.listdir(self.folder), [])
        self.assertEqual(psd.Cache.allocated_disk_bytes_count, disk_before)

    def test_cache_files_go_at_exit(self):
        with _load_or_skip(self.sources[0]):
            pass
        r = run_python("""
            import os
            import vemora.psd as psd
            psd.Cache.set_cache_folder(%r)
            psd.Cache.set_max_memory_for_cache(1)
            images = [psd.Image.load(p) for p in %r]
            print(len(os.listdir(psd.Cache.cache_folder)))
        """ % (self.folder, self.sources))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreaterEqual(int(r.stdout.split()[-1]), 3)
        self.assertEqual(os.listdir(self.folder), [])


class BuildVersionInfoTest(unittest.TestCase):

    def test_build_facts_follow_the_project_version(self):
        v = project_version()
        major, minor = (int(x) for x in v.split(".")[:2])
        info = psd.BuildVersionInfo
        self.assertEqual(info.ASSEMBLY_VERSION, v + ".0")
        self.assertTrue(info.FILE_VERSION.startswith(v + "."), info.FILE_VERSION)
        self.assertEqual((info.PRODUCT_MAJOR, info.PRODUCT_MINOR), (major, minor))
        self.assertEqual(info.PRODUCT, "Vemora.PSD")

    def test_release_date_is_a_utc_midnight(self):
        d = psd.BuildVersionInfo.RELEASE_DATE
        self.assertIs(type(d), datetime.datetime)
        self.assertEqual(d.utcoffset(), datetime.timedelta(0))
        self.assertEqual((d.hour, d.minute, d.second, d.microsecond), (0, 0, 0, 0))
        self.assertGreaterEqual(d.year, 2020)

    def test_read_only_and_without_instances(self):
        with self.assertRaises(TypeError):
            psd.BuildVersionInfo.PRODUCT = "x"
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            psd.BuildVersionInfo()
        self.assertEqual(psd.BuildVersionInfo._cast_to(5).code, 0)
        self.assertFalse(psd.BuildVersionInfo._is_assignable(5))
        with self.assertRaisesRegex(TypeError, re.escape("cannot convert from  'int' to 'vemora.psd.BuildVersionInfo'")):
            psd.BuildVersionInfo._reinterpret_obj(5)


class InterfacesTest(unittest.TestCase):

    def test_size_interface_lives_in_its_submodule(self):
        # The root module holds it as an attribute (its submodules are not
        # entered in sys.modules).
        from vemora.psd import interfaces
        IObjectWithSizeF = interfaces.IObjectWithSizeF
        self.assertEqual(interfaces.__package__, "vemora.psd")
        self.assertFalse(hasattr(interfaces, "__path__"))
        self.assertEqual(IObjectWithSizeF.__name__, "IObjectWithSizeF")
        self.assertEqual(IObjectWithSizeF.__module__, "vemora.psd.interfaces")
        self.assertFalse(hasattr(psd, "IObjectWithSizeF"))

    def test_interface_builtins(self):
        IObjectWithSizeF = psd.interfaces.IObjectWithSizeF
        for t in (psd.IObjectWithBounds, IObjectWithSizeF, psd.IKeyedObject):
            with self.subTest(t.__name__):
                with self.assertRaisesRegex(TypeError, "type has no available constructor"):
                    t()
                name = "%s.%s" % (t.__module__, t.__name__)
                with self.assertRaisesRegex(TypeError, re.escape("cannot convert from  'list' to '%s'" % name)):
                    t._reinterpret_obj([])
                with self.assertRaisesRegex(TypeError, re.escape("cannot convert from  'vemora.psd.Point' to '%s'" % name)):
                    t._reinterpret_obj(psd.Point(1, 2))
                self.assertEqual((t._cast_as(None).code, t._cast_as(None).value), (0, None))
                self.assertFalse(t._is_assignable("text"))
                self.assertFalse(t._is_assignable(psd.Point(1, 2)))
        properties = {psd.IObjectWithBounds: ["size", "bounds", "width", "height"],
                      IObjectWithSizeF: ["size_f", "width_f", "height_f"], psd.IKeyedObject: ["key"]}
        for t, names in properties.items():
            for name in names:
                with self.subTest(t=t.__name__, property=name):
                    self.assertEqual(type(t.__dict__[name]).__name__, "getset_descriptor")

    def test_image_filter_type(self):
        self.assertEqual([(m.name, int(m)) for m in psd.ImageFilterType],
                         [("NONE", 0), ("BIG_RECTANGULAR", 1), ("SMALL_RECTANGULAR", 2)])
        self.assertIs(psd.ImageFilterType(1), psd.ImageFilterType.BIG_RECTANGULAR)

    def test_bounds_of_an_image_through_the_interface(self):
        work = tempfile.mkdtemp(prefix="vemora-bounds-")
        self.addCleanup(shutil.rmtree, work, True)
        path = os.path.join(work, "a.png")
        _write_png(path, 7, 3, 1)
        with _load_or_skip(path) as image:
            r = psd.IObjectWithBounds._cast_to(image)
            self.assertNotEqual(r.code, 0)
            bounds = r.value
            self.assertIs(type(bounds), psd.IObjectWithBounds)
            self.assertEqual((bounds.width, bounds.height), (7, 3))
            self.assertEqual((bounds.size.width, bounds.size.height), (7, 3))
            self.assertEqual((bounds.bounds.x, bounds.bounds.y, bounds.bounds.width, bounds.bounds.height), (0, 0, 7, 3))


_dictionary_from = None


def dictionary(keys, values):
    """A NonGenericDictionary the interop layer makes for the tests."""
    global _dictionary_from
    if _dictionary_from is None:
        address = ctypes.c_void_p()
        rc = ia._library.vemora_clr_assembly_resolve(b"Vemora.Drelon.Testing.NonGeneric", b"DictionaryFrom",
                                                     ctypes.byref(address))
        assert rc == 0, rc
        _dictionary_from = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.POINTER(ia.VariantArg),
                                             ctypes.POINTER(ia.VariantArg))(address.value)
    # Tag 2: Python lists that .NET reads in place.
    k = ia.VariantArg(2, 0, id(keys))
    v = ia.VariantArg(2, 0, id(values))
    return _dictionary_from(ctypes.byref(k), ctypes.byref(v))


class NonGenericListTest(unittest.TestCase):

    def test_list_protocol(self):
        L = psd.NonGenericList
        cases = [
            # (what, operation on a fresh list of [3, "a", 1.5, None], expected result, list afterwards)
            ("len", lambda l: len(l), 4, None),
            ("length", lambda l: l.length, 4, None),
            ("index", lambda l: l[1], "a", None),
            ("negative index", lambda l: l[-1], None, None),
            ("slice", lambda l: l[1:3], ["a", 1.5], None),
            ("step slice", lambda l: l[::-2], [None, "a"], None),
            ("iteration", lambda l: list(l), [3, "a", 1.5, None], None),
            ("in", lambda l: "a" in l, True, None),
            ("not in", lambda l: 7 in l, False, None),
            ("contains", lambda l: l.contains(1.5), True, None),
            ("count", lambda l: l.count(3), 1, None),
            ("index of", lambda l: l.index(1.5), 2, None),
            ("index of from", lambda l: l.index(None, 1, 4), 3, None),
            ("concat tuple", lambda l: l + (1, 2), [3, "a", 1.5, None, 1, 2], None),
            ("concat iterator", lambda l: l + iter([1, 2]), [3, "a", 1.5, None, 1, 2], None),
            ("repeat 0", lambda l: l * 0, [], None),
            ("repeat -1", lambda l: l * -1, [], None),
            ("repeat 2", lambda l: len(l * 2), 8, None),
            ("copy", lambda l: l.copy(), [3, "a", 1.5, None], None),
            ("append", lambda l: l.append(True), None, [3, "a", 1.5, None, True]),
            ("insert", lambda l: l.insert(1, 9), None, [3, 9, "a", 1.5, None]),
            ("insert negative", lambda l: l.insert(-1, 9), None, [3, "a", 1.5, 9, None]),
            ("extend", lambda l: l.extend([7, 8]), None, [3, "a", 1.5, None, 7, 8]),
            ("+=", lambda l: l.__iadd__((5,)) is l, True, [3, "a", 1.5, None, 5]),
            ("*=", lambda l: l.__imul__(2) is l, True, [3, "a", 1.5, None] * 2),
            ("remove", lambda l: l.remove("a"), None, [3, 1.5, None]),
            ("pop", lambda l: l.pop(), None, [3, "a", 1.5]),
            ("pop index", lambda l: l.pop(0), 3, ["a", 1.5, None]),
            ("clear", lambda l: l.clear(), None, []),
            ("reverse", lambda l: l.reverse(), None, [None, 1.5, "a", 3]),
            ("set item", lambda l: l.__setitem__(0, "z"), None, ["z", "a", 1.5, None]),
            ("del item", lambda l: l.__delitem__(1), None, [3, 1.5, None]),
            ("set slice in place", lambda l: l.__setitem__(slice(1, 3), ["x", "y"]), None, [3, "x", "y", None]),
            ("del step slice", lambda l: l.__delitem__(slice(0, 4, 2)), None, ["a", None]),
        ]
        for what, operation, expected, after in cases:
            with self.subTest(what):
                source = [3, "a", 1.5, None]
                l = L(source)
                self.assertEqual(operation(l), expected)
                self.assertEqual(list(l), source if after is None else after)
                self.assertEqual(source, [3, "a", 1.5, None])  # the list it was made from is its own

    def test_list_errors(self):
        cases = [
            ("index too far", lambda l: l[4], IndexError, "list index out of range"),
            ("index out of int32", lambda l: l[2147483648], OverflowError, "out of the INT32 range"),
            ("float index", lambda l: l[1.0], TypeError, "list indices must be integers or slices, not float"),
            ("slice size", lambda l: l.__setitem__(slice(1, 3), [1]), ValueError,
             "attempt to assign sequence of size 1 to extended slice of size 2"),
            ("slice from non-iterable", lambda l: l.__setitem__(slice(1, 3), 5), TypeError,
             "must assign iterable to extended slice"),
            ("concat int", lambda l: l + 5, ValueError, "argument must be iterable or sequence"),
            ("remove absent", lambda l: l.remove(42), ValueError, "list.remove(x): x not in list"),
            ("index absent", lambda l: l.index(42), ValueError, "value is not in list"),
            ("pop two", lambda l: l.pop(1, 2), TypeError, "pop"),
            ("sort key", lambda l: l.sort(key=abs), ValueError, "custom sorting key is not supported"),
        ]
        for what, operation, error, text in cases:
            with self.subTest(what):
                l = psd.NonGenericList([1, 2, 3, 4])
                with self.assertRaisesRegex(error, re.escape(text)):
                    operation(l)
                self.assertEqual(list(l), [1, 2, 3, 4])
        with self.assertRaisesRegex(IndexError, "pop from empty list"):
            psd.NonGenericList([]).pop()

    def test_construction_and_sorting(self):
        self.assertEqual(list(psd.NonGenericList(None)), [])
        self.assertEqual(list(psd.NonGenericList((1, "b"))), [1, "b"])  # a sequence
        self.assertEqual(list(psd.NonGenericList(psd.NonGenericList([5, 6]))), [5, 6])
        with self.assertRaisesRegex(TypeError, "can't build List value from 'int'"):
            psd.NonGenericList(5)
        l = psd.NonGenericList([3, 1, 2])
        l.sort()
        self.assertEqual(list(l), [1, 2, 3])
        l.sort(reverse=True)
        self.assertEqual(list(l), [3, 2, 1])
        self.assertIs(type(psd.NonGenericList._cast_to(l).value), psd.NonGenericList)
        self.assertEqual(l.get_type().__str__(), "Vemora.PSD.NonGenericList")

    def test_accepted_where_dotnet_takes_a_list_or_enumerable(self):
        l = psd.NonGenericList([1, "two"])
        self.assertEqual(ia.elements_of(l), [1, "two"])
        markers = {ia.interop._IListWrapper, ia.interop._IColWrapper, ia.interop._IterableWrapper}
        self.assertEqual(set(type(l)._additional_interfaces), markers)
        self.assertEqual(set(type(l)._implicit_interfaces), markers)


class NonGenericDictionaryTest(unittest.TestCase):

    def test_dictionary_protocol(self):
        d = dictionary(["a", 2, "n"], [1, "two", 3.5])
        self.assertIs(type(d), psd.NonGenericDictionary)
        self.assertEqual(len(d), 3)
        self.assertEqual(d.length, 3)
        self.assertEqual(list(d), ["a", 2, "n"])
        self.assertIn(2, d)
        self.assertNotIn("two", d)
        self.assertTrue(d.contains("a"))
        self.assertEqual(d.count("a"), 1)
        self.assertEqual(d.copy(), ["a", 2, "n"])
        self.assertEqual(d + [9], ["a", 2, "n", 9])
        self.assertEqual(d * 2, ["a", 2, "n"] * 2)
        self.assertEqual((d.is_fixed_size, d.is_read_only), (False, False))
        keys, values = d.keys, d.values
        self.assertEqual((len(keys), list(keys)), (3, ["a", 2, "n"]))
        self.assertEqual((len(values), list(values)), (3, [1, "two", 3.5]))
        with self.assertRaises(TypeError):
            d["a"]
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            psd.NonGenericDictionary()

    def test_dictionary_changes(self):
        d = dictionary([], [])
        self.assertIsNone(d.add(key="k", value=[1, 2]))
        d.add(1, None)
        self.assertEqual(list(d), ["k", 1])
        with self.assertRaisesRegex(RuntimeError, "ArgumentException.*same key"):
            d.add("k", 0)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            d.add(None, 0)
        d.remove("absent")
        d.remove(key="k")
        self.assertEqual((list(d), list(d.values)), ([1], [None]))
        d.clear()
        self.assertEqual(len(d), 0)


if __name__ == "__main__":
    unittest.main()
