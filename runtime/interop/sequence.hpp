// The list behaviour of every .NET-backed sequence wrapper: the interop
// collection, list, array and array-list wrappers and the typed generic
// arrays and lists. One set of algorithms, parameterised by a policy that
// says how the wrapper's elements cross:
//
//   using Elem;                            a converted Python value
//   static void preset(Elem&);             before converting into it
//   static int convert(PyObject*, Elem*);  1, or 0 with an error set
//   static int32_t length(void* h);        "SqLength"
//   static int get_item(void* h, int32_t i, PyObject** out);
//                                          0 (out set), 2 index out of range,
//                                          other: failure with an error set
//   static PyObject* get_nocheck(void* h, int32_t i);  new reference or null
//   ... and the members each algorithm names (set_item, contains, sort,
//   add, pop, ...), which forward to the wrapper's proxy.
//
// Flags: kFixedSize (arrays: no deletion, no growth), kByEnumeration
// (collections without an indexer: +, * and copy enumerate),
// kEnsureCapacity (array lists and typed lists grow before extending),
// kLowestContiguous (a contiguous slice deletion passes its lowest index).
//
// Indices and counts cross as 32-bit values; slices read as new Python
// lists; slice assignment needs exactly as many items as the slice.
#pragma once

#include "../template.hpp"
#include "interop_types.hpp"

// --------------------------------------------------------------- helpers

// True (after raising the argument-count TypeError) when count is outside
// min..max.
bool fn_check_args_count_out_of_range(Py_ssize_t count, const char* name, Py_ssize_t min, Py_ssize_t max);
// An object with the index slot as an index-sized integer: 1, or 0 with
// TypeError "argument should be integer or None, not '...'".
int fn_conv_py_obj_to_ssize_t(PyObject* object, Py_ssize_t* out);
// The first argument of `args`: None leaves *out unchanged.
bool fn_conv_py_optional_to_ssize_t(PyObject* args, Py_ssize_t* out);
bool PyShlObject_HasLength(PyObject* object);
bool PyShlObject_HasIter(PyObject* object);

#if PY_VERSION_HEX < 0x03070000
int PyShlSlice_Unpack35(PyObject* slice, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t* step);
Py_ssize_t PyShlSlice_AdjustIndices35(Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t step);
#endif

// False with OverflowError "the index (%zi) is out of the INT32 range".
bool fn_check_int32_index(Py_ssize_t index);
// False with OverflowError "the value of 'count' (%zi) is out of the INT32 range".
bool fn_check_int32_count(Py_ssize_t count);
// The wrapper test of slice assignment and extend: a .NET wrapper gives
// its source record {kind, handle}.
bool fn_source_record(PyObject* object, VariantArg* record);

struct PyShSlice {
    Py_ssize_t start;
    Py_ssize_t step;
    Py_ssize_t count;
};

// The index of a subscript key made non-negative against `length`: 1 an
// index, 0 not an index key, -1 failed.
int fn_index_key(PyObject* key, Py_ssize_t length, Py_ssize_t* index);
// A slice key resolved against `length`: false with an error set.
bool fn_slice_key(PyObject* key, Py_ssize_t length, PyShSlice* slice);
int fn_bad_key(PyObject* key);
// A length read from .NET: false when negative with an error pending.
inline bool fn_length_ok(int32_t length) {
    return length >= 0 || !PyErr_Occurred();
}
// The result list of an operation (length x copies + extra places), or
// MemoryError when that does not fit a list.
PyObject* fn_new_result_list(Py_ssize_t length, Py_ssize_t copies, Py_ssize_t extra = 0);
// A null element from .NET: the pending error, or one saying so.
PyObject* fn_missing_element();
// A failure code from .NET: 2 raises IndexError with `index_error`; any
// other keeps the pending error (or says that none was reported).
void fn_failed_code(int code, const char* index_error);

// A converted element that borrows its Python object: both live until the
// element has been passed to .NET.
template <class P>
struct PyShElem {
    typename P::Elem value;
    PyShElem() { P::preset(value); }
    int convert(PyObject* object) { return P::convert(object, &value); }
};

// -------------------------------------------------------------- algorithms

template <class P>
struct PyShSeq {
    static void* handle(PyObject* self) { return fn_handle_of(self); }

    // Reads the length: false when .NET failed.
    static bool read_length(PyObject* self, Py_ssize_t* length) {
        int32_t n = P::length(handle(self));
        if (!fn_length_ok(n)) return false;
        *length = n;
        return true;
    }

    static Py_ssize_t sq_length(PyObject* self) {
        Py_ssize_t n;
        return read_length(self, &n) ? n : -1;
    }

    static PyObject* length_property(PyObject* self, void*) {
        Py_ssize_t n;
        return read_length(self, &n) ? PyLong_FromSsize_t(n) : nullptr;
    }

    // ------------------------------------------------------ reading

    static PyObject* item_at(PyObject* self, Py_ssize_t index) {
        if (!fn_check_int32_index(index)) return nullptr;
        PyObject* out = nullptr;
        int code = P::get_item(handle(self), static_cast<int32_t>(index), &out);
        if (code == 0) return out;
        fn_failed_code(code, "list index out of range");
        return nullptr;
    }

    static PyObject* sq_item(PyObject* self, Py_ssize_t index) { return item_at(self, index); }

    // The elements at start, start + step, ... as a new list.
    static PyObject* read_slice(PyObject* self, const PyShSlice& s) {
        PyShRef list(PyList_New(s.count));
        if (!list) return nullptr;
        for (Py_ssize_t k = 0; k < s.count; ++k) {
            PyObject* item = P::get_nocheck(handle(self), static_cast<int32_t>(s.start + k * s.step));
            if (!item) return fn_missing_element();
            PyList_SET_ITEM(list.get(), k, item);
        }
        return list.release();
    }

    static PyObject* mp_subscript(PyObject* self, PyObject* key) {
        Py_ssize_t length;
        if (!read_length(self, &length)) return nullptr;
        Py_ssize_t index;
        int kind = fn_index_key(key, length, &index);
        if (kind < 0) return nullptr;
        if (kind) return item_at(self, index);
        if (!PySlice_Check(key)) {
            fn_bad_key(key);
            return nullptr;
        }
        PyShSlice s;
        if (!fn_slice_key(key, length, &s)) return nullptr;
        if (s.count < 1) return PyList_New(0);
        return read_slice(self, s);
    }

    // ------------------------------------------------------ writing

    static int delete_refused() {
        PyErr_SetString(PyExc_ValueError, "elements removing not supported");
        return -1;
    }

    static int store(PyObject* self, Py_ssize_t index, PyObject* value) {
        if (!fn_check_int32_index(index)) return -1;
        int32_t code;
        if (value) {
            PyShElem<P> e;
            if (!e.convert(value)) return -1;
            code = P::set_item(handle(self), static_cast<int32_t>(index), e.value);
        } else if constexpr (P::kFixedSize) {
            return delete_refused();
        } else {
            code = P::remove_at(handle(self), static_cast<int32_t>(index));
        }
        if (code == 0) return 0;
        fn_failed_code(code, "list index out of range");
        return -1;
    }

    static int sq_ass_item(PyObject* self, Py_ssize_t index, PyObject* value) {
        if (P::kFixedSize && !value) return delete_refused();
        return store(self, index, value);
    }

    static int set_nocheck(PyObject* self, Py_ssize_t position, PyObject* item) {
        PyShElem<P> e;
        if (!e.convert(item)) return -1;
        P::set_nocheck(handle(self), static_cast<int32_t>(position), e.value);
        return PyErr_Occurred() ? -1 : 0;
    }

    static int size_mismatch(Py_ssize_t given, Py_ssize_t wanted) {
        PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", given,
                     wanted);
        return -1;
    }

    static int assign_slice(PyObject* self, const PyShSlice& s, PyObject* value) {
        if (PyList_CheckExact(value) || PyTuple_CheckExact(value)) {
            if (PySequence_Fast_GET_SIZE(value) != s.count)
                return size_mismatch(PySequence_Fast_GET_SIZE(value), s.count);
            for (Py_ssize_t k = 0; k < s.count; ++k) {
                // A converter may run Python code that changes the list.
                if (k >= PySequence_Fast_GET_SIZE(value)) {
                    PyErr_SetString(PyExc_RuntimeError, "the assigned list changed size during the assignment");
                    return -1;
                }
                PyShRef item(PySequence_Fast_GET_ITEM(value, k));
                Py_INCREF(item.get());
                if (set_nocheck(self, s.start + k * s.step, item.get()) < 0) return -1;
            }
            return 0;
        }
        if (!PySequence_Check(value) || !Py_TYPE(value)->tp_as_sequence->sq_length) {
            PyErr_SetString(PyExc_TypeError, "must assign iterable to extended slice");
            return -1;
        }
        Py_ssize_t m = PySequence_Size(value);
        if (m < 0) return -1;
        if (m != s.count) return size_mismatch(m, s.count);
        VariantArg source{0, 0, nullptr};
        if (fn_source_record(value, &source)) {
            int32_t done = P::mp_set_items(handle(self), &source, static_cast<int32_t>(s.start),
                                           static_cast<int32_t>(s.count), static_cast<int32_t>(s.step));
            if (PyErr_Occurred()) return -1;
            if (done == 1) return 0;
        }
        for (Py_ssize_t k = 0; k < s.count; ++k) {
            PyShRef item(PySequence_GetItem(value, k));
            if (!item) return -1;
            // The element borrows the item until .NET has it.
            if (set_nocheck(self, s.start + k * s.step, item.get()) < 0) return -1;
        }
        return 0;
    }

    // .NET removes the elements from the highest position down, so those
    // still to be removed keep their indices.
    static int delete_slice(PyObject* self, PyShSlice s) {
        if (s.step > 0) {
            s.start += (s.count - 1) * s.step;
            s.step = -s.step;
        }
        if (P::kLowestContiguous && s.step == -1) s.start = s.start - s.count + 1;
        if (s.start < 0) s.start = 0;
        P::mp_remove(handle(self), static_cast<int32_t>(s.start), static_cast<int32_t>(s.count),
                     static_cast<int32_t>(s.step));
        return PyErr_Occurred() ? -1 : 0;
    }

    static int mp_ass_subscript(PyObject* self, PyObject* key, PyObject* value) {
        Py_ssize_t length;
        if (!read_length(self, &length)) return -1;
        Py_ssize_t index;
        int kind = fn_index_key(key, length, &index);
        if (kind < 0) return -1;
        if (kind) {
            if (P::kFixedSize && !value) return delete_refused();
            return store(self, index, value);
        }
        if (!PySlice_Check(key)) return fn_bad_key(key);
        PyShSlice s;
        if (!fn_slice_key(key, length, &s)) return -1;
        if (value) return assign_slice(self, s, value);
        if constexpr (P::kFixedSize)
            return delete_refused();
        else
            return delete_slice(self, s);
    }

    // ------------------------------------------------------ searching

    // The .NET answer of "SqContains", or -1 on failure.
    static int sq_contains(PyObject* self, PyObject* value) {
        PyShElem<P> e;
        if (!e.convert(value)) return -1;
        int32_t r = P::contains(handle(self), e.value);
        if (PyErr_Occurred()) return -1;
        return r != 0;
    }

    static PyObject* contains(PyObject* self, PyObject* value) {
        int r = sq_contains(self, value);
        return r < 0 ? nullptr : PyBool_FromLong(r);
    }

    static PyObject* count(PyObject* self, PyObject* value) {
        PyShElem<P> e;
        if (!e.convert(value)) return nullptr;
        int32_t r = P::count_of(handle(self), e.value);
        if (PyErr_Occurred()) return nullptr;
        return PyLong_FromLong(r);
    }

    static PyObject* index(PyObject* self, PyObject* args) {
        PyShElem<P> e;
        Py_ssize_t start = 0, stop = 0;
        if (!PyArg_ParseTuple(args, "O&|nn:index", fn_converter(&P::convert), &e.value, &start, &stop)) return nullptr;
        if (!fn_check_int32_index(start) || !fn_check_int32_index(stop)) return nullptr;
        Py_ssize_t given = PyTuple_GET_SIZE(args);
        int32_t r = P::index_by(handle(self), given > 1, static_cast<int32_t>(start), given > 2,
                                static_cast<int32_t>(stop), e.value);
        if (PyErr_Occurred()) return nullptr;
        if (r < 0) {
            PyErr_SetString(PyExc_ValueError, "value is not in list");
            return nullptr;
        }
        return PyLong_FromLong(r);
    }

    static PyObject* sort(PyObject* self, PyObject* args, PyObject* kwargs) {
        static const char* const keywords[] = {"key", "reverse", nullptr};
        PyObject* key = Py_None;
        PyObject* reverse = Py_False;
        if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|OO:sort", const_cast<char**>(keywords), &key, &reverse))
            return nullptr;
        if (key != Py_None) {
            PyErr_SetString(PyExc_ValueError, "custom sorting key is not supported");
            return nullptr;
        }
        int descending = PyObject_IsTrue(reverse);
        if (descending < 0) return nullptr;
        P::sort(handle(self), descending);
        return fn_result_void();
    }

    static PyObject* reverse(PyObject* self, PyObject*) {
        P::reverse(handle(self));
        return fn_result_void();
    }

    // ------------------------------------------------ copies into lists

    // Fills places 0 .. length-1 of `list` with the wrapper's elements,
    // each also in the places of every further copy.
    // `replace_errors`: an error while enumerating becomes the short-count
    // ValueError (concatenation) instead of failing as it is (repetition).
    static bool fill(PyObject* self, PyObject* list, Py_ssize_t length, Py_ssize_t copies,
                     bool replace_errors = false) {
        if constexpr (P::kByEnumeration) {
            PyShRef iterator(PyObject_GetIter(self));
            if (!iterator) {
                if (!PyErr_Occurred())
                    PyErr_SetString(PyExc_ValueError, "the collection was modified during the operation");
                return false;
            }
            Py_ssize_t k = 0;
            while (PyObject* item = PyIter_Next(iterator.get())) {
                if (k >= length) {
                    Py_DECREF(item);
                    PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
                    return false;
                }
                place(list, item, k++, length, copies);
            }
            if (PyErr_Occurred()) {
                if (!replace_errors) return false;
                PyErr_Clear();
                k = -1;
            }
            if (k < length) {
                PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
                return false;
            }
            return true;
        } else {
            for (Py_ssize_t i = 0; i < length; ++i) {
                PyObject* item = P::get_nocheck(handle(self), static_cast<int32_t>(i));
                if (!item) {
                    fn_missing_element();
                    return false;
                }
                place(list, item, i, length, copies);
            }
            return true;
        }
    }

    // One new object shared by every copy.
    static void place(PyObject* list, PyObject* item, Py_ssize_t i, Py_ssize_t length, Py_ssize_t copies) {
        PyList_SET_ITEM(list, i, item);
        for (Py_ssize_t c = 1; c < copies; ++c) {
            Py_INCREF(item);
            PyList_SET_ITEM(list, i + c * length, item);
        }
    }

    static PyObject* sq_repeat(PyObject* self, Py_ssize_t n) {
        Py_ssize_t copies = n > 0 ? n : 0;
        Py_ssize_t length;
        if (!read_length(self, &length)) return nullptr;
        if (copies == 0 || length <= 0) return PyList_New(0);
        PyShRef list(fn_new_result_list(length, copies));
        if (!list || !fill(self, list.get(), length, copies)) return nullptr;
        return list.release();
    }

    static PyObject* copy(PyObject* self, PyObject*) { return sq_repeat(self, 1); }

    static PyObject* sq_concat(PyObject* self, PyObject* other) {
        Py_ssize_t length;
        if (!read_length(self, &length)) return nullptr;
        if (length < 0) length = 0;
        if (PyList_CheckExact(other) || PyTuple_CheckExact(other)) {
            // The items as they are now: filling may run Python code.
            PyShRef items(PyList_CheckExact(other) ? PyList_GetSlice(other, 0, PY_SSIZE_T_MAX)
                                                   : (Py_INCREF(other), other));
            if (!items) return nullptr;
            Py_ssize_t s = PySequence_Fast_GET_SIZE(items.get());
            PyShRef list(fn_new_result_list(length, 1, s));
            if (!list || !fill(self, list.get(), length, 1, true)) return nullptr;
            for (Py_ssize_t k = 0; k < s; ++k) {
                PyObject* item = PySequence_Fast_GET_ITEM(items.get(), k);
                Py_INCREF(item);
                PyList_SET_ITEM(list.get(), length + k, item);
            }
            return list.release();
        }
        if (PySequence_Check(other) && Py_TYPE(other)->tp_as_sequence->sq_length) {
            Py_ssize_t s = PySequence_Size(other);
            if (s < 0) return nullptr;
            PyShRef list(fn_new_result_list(length, 1, s));
            if (!list || !fill(self, list.get(), length, 1, true)) return nullptr;
            for (Py_ssize_t k = 0; k < s; ++k) {
                PyObject* item = PySequence_GetItem(other, k);
                if (!item) return nullptr;
                PyList_SET_ITEM(list.get(), length + k, item);
            }
            return list.release();
        }
        if (PyShlObject_HasIter(other)) {
            PyShRef list(fn_new_result_list(length, 1));
            if (!list || !fill(self, list.get(), length, 1, true)) return nullptr;
            PyShRef iterator(PyObject_GetIter(other));
            if (!iterator) {
                if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "argument must be iterable");
                return nullptr;
            }
            while (PyObject* item = PyIter_Next(iterator.get())) {
                int r = PyList_Append(list.get(), item);
                Py_DECREF(item);
                if (r < 0) return nullptr;
            }
            if (PyErr_Occurred()) return nullptr;
            return list.release();
        }
        PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
        return nullptr;
    }

    // --------------------------------------------------- list methods

    static bool add(PyObject* self, PyObject* value) {
        PyShElem<P> e;
        if (!e.convert(value)) return false;
        P::add(handle(self), e.value);
        return !PyErr_Occurred();
    }

    static PyObject* append(PyObject* self, PyObject* value) {
        return add(self, value) ? fn_py_return_none() : nullptr;
    }

    static PyObject* insert(PyObject* self, PyObject* args) {
        Py_ssize_t index;
        PyShElem<P> e;
        if (!PyArg_ParseTuple(args, "nO&:insert", &index, fn_converter(&P::convert), &e.value)) return nullptr;
        if (!fn_check_int32_index(index)) return nullptr;
        P::insert(handle(self), static_cast<int32_t>(index), e.value);
        return fn_result_void();
    }

    static PyObject* remove(PyObject* self, PyObject* value) {
        PyShElem<P> e;
        if (!e.convert(value)) return nullptr;
        int32_t removed = P::remove(handle(self), e.value);
        if (PyErr_Occurred()) return nullptr;
        if (!removed) {
            PyErr_SetString(PyExc_ValueError, "list.remove(x): x not in list");
            return nullptr;
        }
        Py_RETURN_NONE;
    }

    static PyObject* pop(PyObject* self, PyObject* args) {
        Py_ssize_t given = PyTuple_GET_SIZE(args);
        if (fn_check_args_count_out_of_range(given, "pop", 0, 1)) return nullptr;
        Py_ssize_t index = 0;
        if (given == 1 && !fn_conv_py_optional_to_ssize_t(args, &index)) return nullptr;
        if (!fn_check_int32_index(index)) return nullptr;
        PyObject* out = nullptr;
        int code = P::pop(handle(self), static_cast<int32_t>(given), static_cast<int32_t>(index), &out);
        if (code == 0) return out;
        if (code == 1)
            PyErr_SetString(PyExc_IndexError, "pop from empty list");
        else
            fn_failed_code(code, "pop index out of range");
        return nullptr;
    }

    static PyObject* clear(PyObject* self, PyObject*) {
        P::clear(handle(self));
        return fn_result_void();
    }

    static bool ensure_capacity(PyObject* self, Py_ssize_t count) {
        if constexpr (P::kEnsureCapacity) {
            if (!fn_check_int32_count(count)) return false;
            P::ensure_capacity(handle(self), static_cast<int32_t>(count));
            return !PyErr_Occurred();
        } else {
            (void)self;
            (void)count;
            return true;
        }
    }

    static bool extend_from(PyObject* self, PyObject* other) {
        VariantArg source{0, 0, nullptr};
        if (fn_source_record(other, &source)) {
            int32_t done = P::inplace_concat(handle(self), &source);
            if (PyErr_Occurred()) return false;
            if (done == 1) return true;
        }
        if (PyList_CheckExact(other) || PyTuple_CheckExact(other)) {
            if (!ensure_capacity(self, PySequence_Fast_GET_SIZE(other))) return false;
            // Index by index: appending may run Python code that changes it.
            for (Py_ssize_t k = 0; k < PySequence_Fast_GET_SIZE(other); ++k) {
                PyShRef item(PySequence_Fast_GET_ITEM(other, k));
                Py_INCREF(item.get());
                if (!add(self, item.get())) return false;
            }
            return true;
        }
        if (PySequence_Check(other) && Py_TYPE(other)->tp_as_sequence->sq_length) {
            Py_ssize_t n = PySequence_Size(other);
            if (n < 0) return !PyErr_Occurred();
            if (!ensure_capacity(self, n)) return false;
            for (Py_ssize_t k = 0; k < n; ++k) {
                PyShRef item(PySequence_GetItem(other, k));
                if (!item || !add(self, item.get())) return false;
            }
            return true;
        }
        if (PyShlObject_HasIter(other)) {
            PyShRef iterator(PyObject_GetIter(other));
            if (!iterator) {
                if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "argument must be iterable");
                return false;
            }
            while (PyObject* raw = PyIter_Next(iterator.get())) {
                PyShRef item(raw);
                if (!add(self, item.get())) return false;
            }
            return !PyErr_Occurred();
        }
        PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
        return false;
    }

    static PyObject* extend(PyObject* self, PyObject* other) {
        return extend_from(self, other) ? fn_py_return_none() : nullptr;
    }

    static PyObject* sq_inplace_concat(PyObject* self, PyObject* other) {
        if (!extend_from(self, other)) return nullptr;
        Py_INCREF(self);
        return self;
    }

    static PyObject* sq_inplace_repeat(PyObject* self, Py_ssize_t n) {
        if (!fn_check_int32_count(n)) return nullptr;
        P::inplace_repeat(handle(self), static_cast<int32_t>(n));
        if (PyErr_Occurred()) return nullptr;
        Py_INCREF(self);
        return self;
    }

    // ------------------------------------------------------ tables

    // The slot tables of a fixed array, of a resizable list and of a
    // collection without an indexer.
    static PySequenceMethods* sequence_slots() {
        static PySequenceMethods slots = [] {
            PySequenceMethods s{};
            s.sq_length = sq_length;
            s.sq_concat = sq_concat;
            s.sq_repeat = sq_repeat;
            s.sq_contains = sq_contains;
            if constexpr (!P::kByEnumeration) {
                s.sq_item = sq_item;
                s.sq_ass_item = sq_ass_item;
                if constexpr (!P::kFixedSize) {
                    s.sq_inplace_concat = sq_inplace_concat;
                    s.sq_inplace_repeat = sq_inplace_repeat;
                }
            }
            return s;
        }();
        return &slots;
    }

    static PyMappingMethods* mapping_slots() {
        static PyMappingMethods slots{sq_length, mp_subscript, mp_ass_subscript};
        return &slots;
    }

    static PyGetSetDef* properties() { return fn_property_table<length_property>("length"); }
};
