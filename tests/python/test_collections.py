"""Typed arrays of every element kind, the interop array, list, array-list,
collection and collection-base wrappers, and what .NET reads of Python
lists, sequences and iterables: round trips, the list rules (indices,
slices, assignment, deletion, +, *, copy, sort), errors, and references."""

import os
import sys
import unittest

import vemora.psd as psd

import interop_access as ia
from interop_access import generic, interop
from support import run_python

INT32_RANGE = "the index (2147483648) is out of the INT32 range"


def api(name):
    """An API type whose description may not be there yet."""
    t = getattr(psd, name, None)
    if t is None:
        raise unittest.SkipTest("waits for the description of %s" % name)
    return t


def points(*pairs):
    return [psd.Point(x, y) for x, y in pairs]


# element id, Python items, what reads back
ROUND_TRIPS = [
    ("A4A29720", [1, -1, 2 ** 31 - 1, -2 ** 31], None),
    ("CF33F510", [-128, 127, 0], None),
    ("A2718E40", [-32768, 32767], None),
    ("E7C32114", [-2 ** 63, 2 ** 63 - 1], None),
    ("57AC8DC4", [0, 65535], None),
    ("110A8374", [0, 4294967295], None),
    ("FCB07591", [0.1, 1.5, -2], [0.10000000149011612, 1.5, -2.0]),
    ("1BA766B5", [0.1, 3], [0.1, 3.0]),
    ("CBE911FC", ["a", None, "\u017c\u00f3\u0142w", "\U0001F600", ""], None),
    ("25E8868A", points((1, 2), (-3, 4)), None),
    ("9B7EDA9E", [psd.PointF(1.5, 2), psd.PointF(0, -1)], None),
]


class ElementKindTest(unittest.TestCase):

    def test_round_trips_through_every_element_kind(self):
        for eid, items, expected in ROUND_TRIPS:
            expected = items if expected is None else expected
            for source in (list(items), tuple(items)):  # list reader, sequence reader
                with self.subTest(element=eid, source=type(source).__name__):
                    a = ia.array(eid, source)
                    self.assertIs(type(a), getattr(generic, "_ArrayWrapper_" + eid))
                    self.assertEqual(len(a), len(items))
                    self.assertEqual(a.length, len(items))
                    self.assertEqual(list(a), expected)  # through the typed enumerator
                    self.assertEqual([a[i] for i in range(len(a))], expected)
                    self.assertEqual(a[:], expected)
                    self.assertIs(type(iter(a)), getattr(generic, "_IterWrapper_" + eid))

    def test_arrays_of_arrays(self):
        inner = ia.array("FCB07591", [4.0])
        a = ia.array("F25B175D", [[1, 2.5], None, (3,), inner])
        self.assertIs(type(a[0]), generic._ArrayWrapper_FCB07591)
        self.assertEqual([None if x is None else list(x) for x in a], [[1.0, 2.5], None, [3.0], [4.0]])
        a[1] = [7.0]
        self.assertEqual(list(a[1]), [7.0])
        with self.assertRaisesRegex(TypeError, "can't build Array value from 'int'"):
            a[0] = 5
        with self.assertRaisesRegex(TypeError, "can't build Array value from 'int'"):
            5 in a

    def test_a_bad_item_fails_the_read_with_its_converters_error(self):
        cases = [
            ("A4A29720", [1, "x"], "TypeError: integer argument expected, got 'str'"),
            ("A4A29720", [True], "TypeError: integer argument expected, got 'bool'"),
            ("A2718E40", (1, 2 ** 20), "OverflowError: value '1048576' is out of the INT16 range"),
            ("57AC8DC4", [-1], "OverflowError"),
            ("FCB07591", ["1.0"], "TypeError: numeric argument expected, got 'str'"),
            ("25E8868A", [None], "TypeError: can't build Point value from 'NoneType'"),
            ("F25B175D", [[1.0], 5], "TypeError: can't build Array value from 'int'"),
            ("F25B175D", [["x"]], "TypeError: numeric argument expected, got 'str'"),
        ]
        for eid, source, text in cases:
            with self.subTest(element=eid, source=source):
                with self.assertRaises(RuntimeError) as cm:
                    ia.array(eid, source)
                self.assertIn(text, str(cm.exception))
        self.assertEqual(ia.array("A4A29720", [1]).copy(), [1])  # nothing left pending

    def test_a_list_is_read_from_its_storage(self):
        class Shouting(list):
            def __getitem__(self, i):
                raise AssertionError("the list reader must not call __getitem__")

        self.assertEqual(list(ia.array("A4A29720", Shouting([1, 2]))), [1, 2])

    def test_a_sequence_is_read_through_its_own_item_access(self):
        class Squares:
            def __len__(self):
                return 3

            def __getitem__(self, i):
                if i >= 3:
                    raise IndexError(i)
                return "s%d" % (i * i)

        self.assertEqual(list(ia.array("CBE911FC", Squares())), ["s0", "s1", "s4"])
        self.assertEqual(list(ia.array("CBE911FC", "ab")), ["a", "b"])
        self.assertEqual(list(ia.array("A4A29720", range(3))), [0, 1, 2])

    def test_references_of_read_items_are_all_given_back(self):
        word = "".join(["refcounted", "-word"])  # not interned
        values = (word, word, word)
        before = sys.getrefcount(word), ia.live_handles()
        for _ in range(20):
            ia.array("CBE911FC", values)
            ia.array("CBE911FC", list(values))
        self.assertEqual((sys.getrefcount(word), ia.live_handles()), before)

    def test_null_strings_are_none(self):
        a = ia.array("CBE911FC", [None, "x"])
        self.assertIsNone(a[0])
        self.assertEqual(a.copy(), [None, "x"])
        self.assertEqual(list(a), [None, "x"])


def int_array(*items):
    return ia.array("A4A29720", list(items or (10, 20, 30, 40, 50)))


class ArrayRulesTest(unittest.TestCase):

    def test_indexing(self):
        a = int_array()
        cases = [(0, 10), (-1, 50), (4, 50), (-5, 10)]
        for key, value in cases:
            self.assertEqual(a[key], value, key)
        errors = [
            (5, IndexError, "list index out of range"), (-6, IndexError, "list index out of range"),
            (2 ** 31, OverflowError, INT32_RANGE), (2 ** 70, IndexError, None),
            ("x", TypeError, "list indices must be integers or slices, not str"),
        ]
        for key, error, text in errors:
            with self.assertRaises(error, msg=key) as cm:
                a[key]
            if text:
                self.assertEqual(str(cm.exception), text)

    def test_slices_read_as_new_lists(self):
        a, model = int_array(), [10, 20, 30, 40, 50]
        for s in (slice(1, 3), slice(None, None, -1), slice(5, 2), slice(None, None, 2), slice(-2, None),
                  slice(10, None), slice(4, 0, -2), slice(-100, 100)):
            self.assertEqual(a[s], model[s], s)
        self.assertIsInstance(a[1:3], list)
        empty = ia.array("A4A29720", [])
        self.assertEqual((empty[5:1], empty[::-1]), ([], []))
        with self.assertRaisesRegex(ValueError, "slice step cannot be zero"):
            a[::0]

    def test_assignment(self):
        other = int_array(7, 8)
        cases = [
            (slice(0, 2), [1, 2], [1, 2, 30, 40, 50]),
            (slice(None, None, 2), (9, 9, 9), [9, 20, 9, 40, 9]),
            (slice(1, 3), other, [10, 7, 8, 40, 50]),
            (slice(3, 5), range(2), [10, 20, 30, 0, 1]),
            (slice(1, 1), [], [10, 20, 30, 40, 50]),
            (slice(None, None, -1), [1, 2, 3, 4, 5], [5, 4, 3, 2, 1]),
            (1, 5, [10, 5, 30, 40, 50]),
            (-1, 5, [10, 20, 30, 40, 5]),
        ]
        for key, value, expected in cases:
            with self.subTest(key=key):
                a = int_array()
                a[key] = value
                self.assertEqual(a.copy(), expected)
        errors = [
            (slice(0, 2), [1, 2, 3], ValueError, "attempt to assign sequence of size 3 to extended slice of size 2"),
            (slice(0, 2), [7], ValueError, "attempt to assign sequence of size 1 to extended slice of size 2"),
            (slice(0, 2), 5, TypeError, "must assign iterable to extended slice"),
            (slice(0, 2), iter([1, 2]), TypeError, "must assign iterable to extended slice"),
            (0, "x", TypeError, "integer argument expected, got 'str'"),
            (0, 2 ** 40, OverflowError, "value '1099511627776' is out of the INT32 range"),
            (5, 1, IndexError, "list index out of range"),
            (2 ** 31, 1, OverflowError, INT32_RANGE),
            ("x", 1, TypeError, "list indices must be integers or slices, not str"),
        ]
        for key, value, error, text in errors:
            with self.subTest(key=key, value=value):
                a = int_array()
                with self.assertRaises(error) as cm:
                    a[key] = value
                self.assertEqual(str(cm.exception), text)
                self.assertEqual(len(a), 5)

    def test_an_assignment_stops_at_the_first_bad_item(self):
        a = int_array()
        with self.assertRaises(TypeError):
            a[0:3] = [1, "x", 3]
        self.assertEqual(a.copy(), [1, 20, 30, 40, 50])

    def test_deletion_is_refused(self):
        a = int_array()
        for key in (0, slice(0, 2), slice(None)):
            with self.assertRaises(ValueError, msg=key) as cm:
                del a[key]
            self.assertEqual(str(cm.exception), "elements removing not supported")
        with self.assertRaisesRegex(TypeError, "list indices must be integers or slices, not str"):
            del a["x"]
        self.assertEqual(len(a), 5)

    def test_concatenation_repetition_copy(self):
        a = int_array(1, 2)
        cases = [
            (lambda: a + [3], [1, 2, 3]), (lambda: a + (3,), [1, 2, 3]), (lambda: a + "ab", [1, 2, "a", "b"]),
            (lambda: a + (x for x in [3]), [1, 2, 3]), (lambda: a + {3: 0}, [1, 2, 3]), (lambda: a * 2, [1, 2, 1, 2]),
            (lambda: 2 * a, [1, 2, 1, 2]), (lambda: a * 0, []), (lambda: a * -3, []), (lambda: a.copy(), [1, 2]),
            (lambda: a + a, [1, 2, 1, 2]),
        ]
        for make, expected in cases:
            result = make()
            self.assertIs(type(result), list)
            self.assertEqual(result, expected)
        with self.assertRaisesRegex(ValueError, "argument must be iterable or sequence"):
            a + 5
        with self.assertRaises(MemoryError):
            a * (sys.maxsize // 2)
        b = a
        b += [3]
        self.assertEqual((type(b), b, a.copy()), (list, [1, 2, 3], [1, 2]))
        b = a
        b *= 2
        self.assertEqual((b, a.copy()), ([1, 2, 1, 2], [1, 2]))

    def test_repetition_shares_one_object_per_element(self):
        a = ia.array("25E8868A", points((1, 1)))
        twice = a * 2
        self.assertIs(twice[0], twice[1])

    def test_search_and_order(self):
        a = int_array(3, 1, 2, 1)
        self.assertEqual((a.count(1), a.index(1), a.index(1, 2), a.index(2, 0, 3), 2 in a, 7 in a), (2, 1, 3, 2, True, False))
        self.assertIs(a.contains(3), True)
        for call, error, text in [
            (lambda: a.index(7), ValueError, "value is not in list"),
            (lambda: a.index(1, 0, 2 ** 31), OverflowError, INT32_RANGE),
            (lambda: "x" in a, TypeError, "integer argument expected, got 'str'"),
            (lambda: 2 ** 40 in a, OverflowError, "value '1099511627776' is out of the INT32 range"),
            (lambda: a.sort(key=len), ValueError, "custom sorting key is not supported"),
            (lambda: a.count(None), TypeError, "integer argument expected, got 'NoneType'"),
        ]:
            with self.assertRaises(error) as cm:
                call()
            self.assertEqual(str(cm.exception), text)
        a.sort()
        self.assertEqual(a.copy(), [1, 1, 2, 3])
        a.sort(None, True)
        self.assertEqual(a.copy(), [3, 2, 1, 1])
        a.sort(reverse=False)
        a.reverse()
        self.assertEqual(a.copy(), [3, 2, 1, 1])
        with self.assertRaises(RuntimeError):  # value types have no order
            ia.array("25E8868A", points((1, 1), (0, 0))).sort()

    def test_value_elements_compare_by_value(self):
        a = ia.array("25E8868A", points((1, 2), (3, 4), (1, 2)))
        self.assertEqual((a.count(psd.Point(1, 2)), a.index(psd.Point(3, 4)), psd.Point(5, 5) in a), (2, 1, False))
        a[1] = psd.Point(9, 9)
        self.assertEqual(a[1], psd.Point(9, 9))
        with self.assertRaisesRegex(TypeError, "can't build Point value from 'NoneType'"):
            a[0] = None


class ArrayArgumentTest(unittest.TestCase):
    """What a generated member with an array parameter accepts: a wrapper of
    the array, None, a list or any sequence with a length, passed to .NET
    as themselves."""

    def messages(self, value):
        with self.assertRaises(TypeError) as cm:
            api("CmykColorHelper").to_cmyk(value)
        return [str(m) for m in cm.exception.args[0]]


    def test_refused_values(self):
        cases = [({1, 2}, "set"), ({1: 2}, "dict"), ((x for x in [1]), "generator"), (1.5, "float"),
                 (psd.Point(1, 1), "vemora.psd.Point"),
                 (ia.array("CBE911FC", []), "vemora.psd._drelon._generic._ArrayWrapper_CBE911FC")]
        for value, name in cases:
            with self.subTest(value=name):
                self.assertIn("can't build Array value from '%s'" % name, self.messages(value))

    def test_accepted_values(self):
        # The CMYK of what arrived: ARGB 0 is black (K 255 alone, 0x000000FF);
        # 1 and 2 are the darkest blues (C 255, M 255, Y 0, K 254 or 253).
        cases = [("list", [1, 2], [-65282, -65283]), ("tuple", (1, 2), [-65282, -65283]),
                 ("range", range(2), [255, -65282]), ("empty list", [], []),
                 ("typed array", int_array(1), [-65282]),
                 ("untyped array", ia.untyped_array("A4A29720", [1]), [-65282])]
        helper = api("CmykColorHelper")
        for name, value, expected in cases:
            with self.subTest(value=name):
                result = helper.to_cmyk(value)
                self.assertIs(type(result), generic._ArrayWrapper_A4A29720)
                self.assertEqual(list(result), expected)
        # None crosses as a null array, which the member itself refuses.
        with self.assertRaisesRegex(RuntimeError, r"ArgumentNullException.*'argbPixels'"):
            helper.to_cmyk(None)


class ApiArraysTest(unittest.TestCase):
    """Arrays through members of the API. The behaviour of these members
    comes with their own types; until it is there a test skips."""

    def call(self, function, *args):
        try:
            return function(*args)
        except RuntimeError as e:
            if "NotImplementedException" in str(e):
                self.skipTest("waits for %s" % function.__name__)
            raise

    def test_int32_arrays(self):
        helper = api("CmykColorHelper")
        argb = [-16777216, -1]  # opaque black and white
        cmyk = self.call(helper.to_cmyk, argb)
        self.assertIs(type(cmyk), generic._ArrayWrapper_A4A29720)
        self.assertEqual(list(self.call(helper.to_argb32, cmyk)), argb)
        self.assertEqual(list(self.call(helper.to_argb32, tuple(cmyk))), argb)

    def test_color_arrays(self):
        color, cmyk_color, helper = api("Color"), api("CmykColor"), api("CmykColorHelper")
        colors = [self.call(color.from_argb, 255, r, 0, 0) for r in (0, 255)]
        cmyk = self.call(color.to_cmyk, colors)
        self.assertIs(type(cmyk), generic._ArrayWrapper_A8DABD8E)
        back = self.call(cmyk_color.to_color, cmyk)
        self.assertIs(type(back), generic._ArrayWrapper_342FE80E)
        self.assertEqual(list(back), colors)
        self.assertEqual(list(self.call(cmyk_color.to_color, tuple(cmyk))), colors)
        black_white = self.call(helper.to_argb, self.call(helper.to_cmyk, [-16777216, -1]))
        self.assertEqual(list(black_white), [self.call(color.from_argb, 255, v, v, v) for v in (0, 255)])

    def test_a_list_binds_to_the_first_array_overload(self):
        # The converter does not look at the items: Colors given to an
        # overload set that tries Int32[] first fail while .NET reads them.
        color, helper = api("Color"), api("CmykColorHelper")
        with self.assertRaises(RuntimeError) as cm:
            self.call(helper.to_cmyk, [self.call(color.from_argb, 255, 0, 0, 0)])
        self.assertIn("integer argument expected, got 'vemora.psd.Color'", str(cm.exception))

    def test_float_and_string_arrays(self):
        f = self.call(api("StringFormat"))
        self.call(f.set_tab_stops, 0.5, [1.5, 2.25])
        self.assertEqual(list(self.call(lambda: f.tab_stops)), [1.5, 2.25])
        folders = self.call(api("FontSettings").get_fonts_folders)
        self.assertIs(type(folders), generic._ArrayWrapper_CBE911FC)


class ArrayTypeTest(unittest.TestCase):

    def test_module_holds_the_types_of_the_generated_element_kinds(self):
        names = {n for n in dir(generic) if n.startswith("_") and n[1:2].isupper()}
        arrays = {n[len("_ArrayWrapper_"):] for n in names if n.startswith("_ArrayWrapper_")}
        iterators = {n[len("_IterWrapper_"):] for n in names if n.startswith("_IterWrapper_")}
        self.assertEqual(arrays, iterators)
        self.assertTrue({"A4A29720", "CBE911FC", "FCB07591", "F25B175D", "25E8868A", "9B7EDA9E"} <= arrays)
        for argument_only in ("06BBE5C9", "50C6B2CE", "F372CE9B"):
            self.assertNotIn(argument_only, arrays)
        self.assertIn("_IterableWrapper_A4A29720", names)
        for eid in arrays:
            array_type = getattr(generic, "_ArrayWrapper_" + eid)
            self.assertEqual(array_type.__mro__, (array_type, interop._ArrayWrapper, object))
            self.assertEqual(array_type.__name__, "_ArrayWrapper_" + eid)
            self.assertEqual(getattr(generic, "_IterWrapper_" + eid).__mro__[1:], (object,))

    def test_markers(self):
        ifcs = {interop._IListWrapper, interop._IColWrapper, interop._IterableWrapper}
        self.assertEqual(generic._ArrayWrapper_25E8868A._implicit_interfaces, ifcs)
        self.assertEqual(generic._ArrayWrapper_A4A29720._additional_interfaces, ifcs | {generic._IterableWrapper_A4A29720})
        self.assertEqual(generic._IterableWrapper_A4A29720._implicit_interfaces, {interop._IterableWrapper})
        self.assertEqual(generic._IterWrapper_CBE911FC._additional_interfaces,
                         {interop._IDisposableWrapper, interop._IterWrapper})
        for t in (generic._ArrayWrapper_CBE911FC, generic._IterWrapper_CBE911FC, generic._IterableWrapper_A4A29720):
            self.assertIsNone(t._vemora_clr_host)
            self.assertIsNone(t._vemora_clr_castable_obj)

    def test_no_construction_and_no_subclasses(self):
        for t in (generic._ArrayWrapper_A4A29720, generic._IterWrapper_A4A29720, generic._IterableWrapper_A4A29720):
            with self.assertRaisesRegex(TypeError, "type has no available constructor"):
                t()
            with self.assertRaises(TypeError):
                type("Derived", (t,), {})

    def test_builtins(self):
        a, t = int_array(1), generic._ArrayWrapper_A4A29720
        self.assertEqual(str(t._type_of()), "System.Int32[]")
        self.assertEqual((t._is_assignable(a), t._is_assignable(None), t._is_assignable(psd.Point(1, 1)),
                          t._is_assignable(ia.array("CBE911FC", []))), (True, False, False, False))
        cast = t._cast_to(a)
        self.assertEqual((cast.code, type(cast.value), cast.value.copy()), (1, t, [1]))
        for r in (t._cast_to(5), t._cast_as(None), t._cast_as(psd.Point(1, 1)), a._cast_from(t),
                  t._cast_to(ia.array("CBE911FC", []))):
            self.assertEqual((r.code, r.value), (0, None))
        self.assertEqual(t._cast_to(None).code, 1)  # null casts to a reference type
        self.assertEqual(t._cast_as(a).value.copy(), [1])
        with self.assertRaisesRegex(TypeError, "_reinterpret_obj\\(\\) expects a .Net Object argument, got a float object"):
            t._reinterpret_obj(1.5)
        self.assertEqual(str(a.get_type()), "System.Int32[]")
        self.assertRegex(repr(a), r"^<vemora\.psd\._drelon\._generic\._ArrayWrapper_A4A29720 object at 0x")
        it = generic._IterWrapper_A4A29720
        with self.assertRaises(TypeError) as cm:
            it._reinterpret_obj(5)
        self.assertEqual(str(cm.exception),
                         "cannot convert from  'int' to 'vemora.psd._drelon._generic._IterWrapper_A4A29720'")
        self.assertEqual((it._is_assignable(5), it._is_assignable(None), it._cast_to(5).code, it._cast_as(None).code),
                         (False, False, 0, 0))
        self.assertIs(it._is_assignable(iter(a)), True)
        self.assertEqual(str(it._type_of()), "System.Collections.Generic.IEnumerator`1[System.Int32]")

    def test_iterators(self):
        a = int_array(1, 2)
        first, second = iter(a), iter(a)
        self.assertIsNot(first, second)
        self.assertIs(iter(first), first)
        self.assertEqual((next(first), next(first), next(second)), (1, 2, 1))
        for _ in range(2):  # each next asks .NET again
            with self.assertRaises(StopIteration) as cm:
                next(first)
            self.assertIsNone(cm.exception.value)
        with iter(a) as it:
            self.assertIs(type(it), generic._IterWrapper_A4A29720)
            self.assertEqual(list(it), [1, 2])
        self.assertEqual(list(iter(ia.array("A4A29720", []))), [])

    def test_no_handle_is_left_behind(self):
        before = ia.live_handles()
        for _ in range(10):
            a = int_array()
            a[1:3] = int_array(1, 2)
            list(a)
            a._cast_to(a)
            del a
        self.assertEqual(ia.live_handles(), before)


def array_list(*items):
    return ia.array_list(list(items or (10, 20, 30, 40, 50, 60)))


class ListRulesTest(unittest.TestCase):
    """The list rules on a .NET array list, on the .NET view of a Python
    list and on a collection base: each must leave what a Python list
    would."""

    def lists(self, items):
        python = list(items)
        return [(array_list(*items), "array list"), (ia.list_view(python), "list view"),
                (ia.collection_base(list(items)), "collection base")]

    def test_operations_leave_what_a_python_list_would(self):
        ops = [
            lambda x: x.append(7), lambda x: x.insert(1, 8), lambda x: x.insert(-1, 8), lambda x: x.insert(100, 8),
            lambda x: x.extend([1, 2]), lambda x: x.extend((1,)), lambda x: x.extend(i for i in [3, 4]),
            lambda x: x.extend("ab"), lambda x: x.remove(30), lambda x: x.pop(), lambda x: x.pop(0),
            lambda x: x.pop(-2), lambda x: x.clear(), lambda x: x.reverse(), lambda x: x.sort(reverse=True),
            lambda x: x.__setitem__(slice(1, 3), ["a", "b"]), lambda x: x.__setitem__(-1, None),
            lambda x: x.__delitem__(0), lambda x: x.__delitem__(-1), lambda x: x.__delitem__(slice(1, 4)),
            lambda x: x.__delitem__(slice(4, 1, -1)), lambda x: x.__delitem__(slice(None, None, 2)),
            lambda x: x.__delitem__(slice(None, None, -2)), lambda x: x.__delitem__(slice(0, 0)),
            lambda x: x.__delitem__(slice(None)),
        ]
        for number, op in enumerate(ops):
            for wrapper, name in self.lists([10, 20, 30, 40, 50, 60]):
                with self.subTest(op=number, list=name):
                    model = [10, 20, 30, 40, 50, 60]
                    self.assertEqual(op(wrapper), op(model))
                    self.assertEqual(wrapper.copy(), model)
                    self.assertEqual(len(wrapper), len(model))

    def test_in_place_operations_change_the_dotnet_list(self):
        for wrapper, name in self.lists([1, 2]):
            with self.subTest(list=name):
                same = wrapper
                wrapper += [3]
                self.assertIs(wrapper, same)
                wrapper *= 2
                self.assertIs(wrapper, same)
                self.assertEqual(wrapper.copy(), [1, 2, 3, 1, 2, 3])
                wrapper += wrapper  # handed to .NET whole
                self.assertEqual(len(wrapper), 12)
                wrapper *= 0
                self.assertEqual(wrapper.copy(), [])

    def test_pop_none_takes_the_first_element(self):
        x = array_list(1, 2, 3)
        self.assertEqual((x.pop(None), x.copy()), (1, [2, 3]))

    def test_errors(self):
        x = array_list(1, 2, 3)
        for call, error, text in [
            (lambda: ia.array_list([]).pop(), IndexError, "pop from empty list"),
            (lambda: x.pop(10), IndexError, "pop index out of range"),
            (lambda: x.pop(1, 2), TypeError, "pop() takes at most 1 argument (2 given)"),
            (lambda: x.pop("a"), TypeError, "argument should be integer or None, not 'str'"),
            (lambda: x.remove(9), ValueError, "list.remove(x): x not in list"),
            (lambda: x.index(9), ValueError, "value is not in list"),
            (lambda: x.index(1, 2 ** 31), OverflowError, INT32_RANGE),
            (lambda: x.extend(5), ValueError, "argument must be iterable or sequence"),
            (lambda: x.insert(2 ** 31, 1), OverflowError, INT32_RANGE),
            (lambda: x.__imul__(2 ** 31), OverflowError, "the value of 'count' (2147483648) is out of the INT32 range"),
            (lambda: x.__setitem__(slice(0, 2), [7]), ValueError,
             "attempt to assign sequence of size 1 to extended slice of size 2"),
            (lambda: x.__setitem__(slice(0, 2), 5), TypeError, "must assign iterable to extended slice"),
            (lambda: x[-4], IndexError, "list index out of range"),
            (lambda: x[2 ** 31], OverflowError, INT32_RANGE),
            (lambda: x.sort(key=len), ValueError, "custom sorting key is not supported"),
            (lambda: x + 5, ValueError, "argument must be iterable or sequence"),
        ]:
            with self.assertRaises(error) as cm:
                call()
            self.assertEqual(str(cm.exception), text)
        self.assertEqual(x.copy(), [1, 2, 3])

    def test_untyped_elements_come_back_as_they_went(self):
        p = psd.Point(1, 2)
        values = [None, True, 7, 2 ** 40, 2 ** 63, 1.5, "text", p]
        x = ia.array_list(values)
        self.assertEqual(x.copy(), values)
        self.assertIs(type(x[7]), psd.Point)
        self.assertEqual((x.index(p), p in x, x.count(7)), (7, True, 1))
        nested = ia.array_list([[1, 2], (3, 4)])
        self.assertEqual(nested[0], [1, 2])  # a list goes to .NET as a live view and comes back as itself

    def test_a_list_view_works_on_the_python_list(self):
        python = [1, 2, 3]
        before = sys.getrefcount(python)
        view = ia.list_view(python)
        self.assertEqual(sys.getrefcount(python), before + 1)  # .NET holds its own reference
        view.append(4)
        view[0] = 10
        del view[1]
        self.assertEqual(python, [10, 3, 4])
        self.assertEqual((3 in view, view.index(4), 9 in view), (True, 2, False))
        with self.assertRaisesRegex(ValueError, "list.remove\\(x\\): x not in list"):
            view.remove(9)
        del view
        self.assertEqual(sys.getrefcount(python), before)

    def test_a_sequence_view_is_read_only(self):
        source = (1, "a", None)
        view = ia.list_view(source)
        self.assertEqual((view.copy(), len(view), "a" in view, view.index(None)), ([1, "a", None], 3, True, 2))
        with self.assertRaises(RuntimeError) as cm:
            view.append(1)
        self.assertIn("Collection is read-only", str(cm.exception))

    def test_what_dotnet_enumerates_of_python_objects(self):
        # Tag 2: any iterable, asked for an iterator; tag 3: a sequence read by index.
        cases = [([1, 2], 2, [1, 2]), ((1, 2), 3, [1, 2]), ("ab", 3, ["a", "b"]), ({5: 0}, 2, [5]),
                 ((x * 2 for x in range(3)), 2, [0, 2, 4]), (range(2), 3, [0, 1]), (range(2), 2, [0, 1])]
        for source, tag, expected in cases:
            self.assertEqual(ia.elements(source, tag), expected, source)
        with self.assertRaises(RuntimeError) as cm:
            ia.elements(5, 2)
        self.assertIn("TypeError", str(cm.exception))

    def test_untyped_values_read_from_python(self):
        class Untrue:
            def __bool__(self):
                raise ValueError("no truth")

        # Tag 5 reads a truth value: a failing test is an error, not False.
        self.assertEqual((ia.variant(5, True), ia.variant(5, []), ia.variant(6, 2 ** 40), ia.variant(3, "s")),
                         (True, False, 2 ** 40, "s"))
        with self.assertRaises(RuntimeError) as cm:
            ia.variant(5, Untrue())
        self.assertIn("ValueError: no truth", str(cm.exception))
        with self.assertRaises(RuntimeError) as cm:
            ia.variant(8, 1)
        self.assertIn("NotImplementedException", str(cm.exception))

    def test_code_units(self):
        self.assertEqual((ia.code_units("AB"), ia.code_units(""), ia.code_units("\U0001F600")),
                         ([0x41, 0x42], [], [0xD83D, 0xDE00]))
        with self.assertRaises(RuntimeError) as cm:
            ia.code_units(5)
        self.assertIn("can't build Char from 'int'", str(cm.exception))

    def test_references_and_handles_around_repeated_calls(self):
        word = "".join(["a", "-word"])
        python = [word, 1]
        before = sys.getrefcount(word), sys.getrefcount(python), ia.live_handles()
        for _ in range(20):
            x = ia.array_list(python)
            x.append(word)
            x.extend(python)
            x[0:2] = python
            x.remove(word)
            word in x
            x.copy()
            view = ia.list_view(python)
            view.append(word)
            view.pop()
            list(view)
            ia.elements(python, 2)
            del x, view
        self.assertEqual((sys.getrefcount(word), sys.getrefcount(python), ia.live_handles()), before)


class CollectionWrappersTest(unittest.TestCase):

    def test_collection_and_readonly_collection_base(self):
        source = array_list(3, 1, 2)
        collection = interop._IColWrapper._cast_to(source).value
        readonly = ia.readonly_collection_base([3, 1, 2])
        for c in (collection, readonly):
            with self.subTest(type=type(c).__name__):
                self.assertEqual((len(c), c.length, 2 in c, 5 in c, c.count(1), c.contains(3)),
                                 (3, 3, True, False, 1, True))
                self.assertEqual((list(c), c.copy(), c * 2, 2 * c, c + [9], c + (x for x in [9])),
                                 ([3, 1, 2], [3, 1, 2], [3, 1, 2] * 2, [3, 1, 2] * 2, [3, 1, 2, 9], [3, 1, 2, 9]))
                with self.assertRaises(TypeError):
                    c[0]
                self.assertFalse(hasattr(c, "append"))
                before = c
                c += [1]
                self.assertEqual((type(c), c), (list, [3, 1, 2, 1]))
                self.assertEqual(len(before), 3)

    def test_casts_between_the_interop_types(self):
        x = array_list(1, 2)
        for target, code in [(interop._IListWrapper, 1), (interop._IColWrapper, 1), (interop._IterableWrapper, 1),
                             (interop._ArrayWrapper, 0), (interop._StreamWrapper, 0), (interop._ColBaseWrapper, 0)]:
            r = target._cast_to(x)
            self.assertEqual(r.code, code, target)
            if code:
                self.assertIs(type(r.value), target)
        self.assertIs(type(interop._IListWrapper._cast_as(x).value), interop._IListWrapper)
        self.assertEqual(interop._IColWrapper._cast_to(5).code, 0)
        self.assertEqual((interop._StreamWrapper._is_assignable(None), interop._StreamWrapper._is_assignable("x"),
                          interop._StreamWrapper._is_assignable(psd.Point(1, 1)), interop._IListWrapper._is_assignable(x)),
                         (False, False, False, True))
        with self.assertRaises(TypeError) as cm:
            interop._IterWrapper._reinterpret_obj(1)
        self.assertEqual(str(cm.exception), "cannot convert from  'int' to 'vemora.psd._drelon._interop._IterWrapper'")
        with self.assertRaisesRegex(TypeError, "expects a .Net Object argument, got a int object"):
            interop._ArrayWrapper._reinterpret_obj(1)
        self.assertEqual((x._cast_from(1).code, x._cast_from(1).value), (0, None))
        self.assertEqual(str(interop._IListWrapper._type_of()), "System.Collections.IList")

    def test_iterating_untyped_collections(self):
        x = array_list(1, "a")
        iterable = interop._IterableWrapper._cast_to(x).value
        self.assertEqual(list(iterable), [1, "a"])
        it = iter(x)
        self.assertIs(type(it), interop._IterWrapper)
        self.assertEqual(list(it), [1, "a"])
        with self.assertRaises(StopIteration):
            next(it)

    def test_an_untyped_view_of_a_typed_array(self):
        a = ia.untyped_array("A4A29720", [5, 3, 9])
        self.assertIs(type(a), interop._ArrayWrapper)
        a[0] = 7
        a.sort()
        self.assertEqual((a.copy(), a[-1], a.count(9), a[0:2]), ([3, 7, 9], 9, 1, [3, 7]))
        self.assertFalse(hasattr(a, "append"))
        with self.assertRaises(RuntimeError) as cm:
            a[0] = "x"
        self.assertIn("InvalidCastException", str(cm.exception))
        with self.assertRaisesRegex(ValueError, "elements removing not supported"):
            del a[0]

    def test_interop_types(self):
        names = ["_IDisposableWrapper", "_IterWrapper", "_IterableWrapper", "_IColWrapper", "_IListWrapper",
                 "_RoColBaseWrapper", "_ColBaseWrapper", "_ArrayWrapper", "_ArrListWrapper", "_ShlBufferView",
                 "_StreamWrapper"]
        self.assertEqual(sorted(n for n in dir(interop) if not n.startswith("__")), sorted(names))
        i = interop
        markers = {"_IColWrapper": {i._IterableWrapper}, "_IListWrapper": {i._IterableWrapper, i._IColWrapper},
                   "_ArrayWrapper": {i._IterableWrapper, i._IColWrapper, i._IListWrapper},
                   "_StreamWrapper": {i._IDisposableWrapper}}
        for name, expected in markers.items():
            self.assertEqual(getattr(i, name)._additional_interfaces, expected, name)
            self.assertEqual(getattr(i, name)._implicit_interfaces, expected, name)
        for name in names:
            t = getattr(i, name)
            with self.assertRaises(TypeError, msg=name):
                t()
            with self.assertRaises(TypeError, msg=name):
                type("Derived", (t,), {})
        with self.assertRaisesRegex(TypeError, "type has no available constructor"):
            i._IListWrapper()
        self.assertFalse(hasattr(i._ShlBufferView, "_vemora_clr_host"))


class ValidityTest(unittest.TestCase):
    """Missing members of the interop assembly, each in a process of its own."""

    def check(self, hide, code, expected):
        prelude = "import sys\nsys.path.insert(0, %r)\nimport vemora.psd as psd\n" % os.path.dirname(__file__)
        r = run_python(prelude + code, VEMORA_STANDIN_HIDE=hide)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip().splitlines(), expected)

    REPORT = """
def report(call):
    try:
        call()
        print("no error")
    except TypeError as e:
        print(e)
        if e.__cause__ is not None:
            print("cause:", e.__cause__)
"""

    def test_a_missing_member_names_itself(self):
        i, g = "psd._drelon._interop", "psd._drelon._generic"
        missing = ("While initializing the host for the '%s (Assembly=Pontexa.Vemora.PSD)' type, an error occurred - "
                   "Method '%s' not found (error=-2146233069)")
        cases = [
            ("Vemora.Drelon.Generic.SiApiArray_A4A29720::btp_CastTo", g + "._ArrayWrapper_A4A29720._type_of",
             [missing % ("Vemora.Drelon.Generic.SiApiArray_A4A29720", "btp_CastTo")]),
            ("Vemora.Drelon.Interop.SiApiArray::SqLength", g + "._ArrayWrapper_CBE911FC._type_of",
             ["one or more refereced type is not initialized",
              "cause: " + missing % ("Vemora.Drelon.Interop.SiApiArray", "SqLength")]),
            ("Vemora.Drelon.Generic.SiApiEnumerable_A4A29720::GetEnumerator", g + "._IterableWrapper_A4A29720",
             [missing % ("Vemora.Drelon.Generic.SiApiEnumerable_A4A29720", "GetEnumerator")]),
            ("Vemora.Drelon.Interop.SiApiEnumerable::CreateInstanceFromPyIterable", i + "._IColWrapper",
             ["one or more refereced type is not initialized",
              "cause: " + missing % ("Vemora.Drelon.Interop.SiApiEnumerable", "CreateInstanceFromPyIterable")]),
            ("Vemora.Drelon.Interop.SiApiEnumerable::CreateInstanceFromPyIterable", i + "._StreamWrapper._type_of",
             ["no error"]),
            ("Vemora.Drelon.Interop.SiApiDisposable::btp_CastAs", g + "._IterWrapper_CBE911FC._type_of",
             ["one or more refereced type is not initialized",
              "cause: " + missing % ("Vemora.Drelon.Interop.SiApiDisposable", "btp_CastAs")]),
        ]
        for hide, call, expected in cases:
            with self.subTest(hide=hide, call=call):
                self.check(hide, self.REPORT + "report(%s)\n" % call, expected)

    def test_an_iterator_type_that_cannot_be_made_fails_the_iteration(self):
        code = self.REPORT + """
import interop_access as ia
a = ia.array("A4A29720", [1])
report(lambda: iter(a))
report(lambda: iter(a))
print(ia.live_handles() == 1)
"""
        text = ("While initializing the host for the 'Vemora.Drelon.Generic.SiApiEnumerator_A4A29720 (Assembly="
                "Pontexa.Vemora.PSD)' type, an error occurred - Method 'btp_CastTo' not found (error=-2146233069)")
        self.check("Vemora.Drelon.Generic.SiApiEnumerator_A4A29720::btp_CastTo", code, [text, text, "True"])


if __name__ == "__main__":
    unittest.main()
