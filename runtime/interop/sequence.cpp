#include "sequence.hpp"

#include <climits>

bool fn_check_args_count_out_of_range(Py_ssize_t count, const char* name, Py_ssize_t min, Py_ssize_t max) {
    if (count >= min && count <= max) return false;
    bool below = count < min;
    Py_ssize_t bound = below ? min : max;
    PyErr_Format(PyExc_TypeError, "%.150s%s takes %s %d argument%s (%zd given)", name ? name : "function",
                 name ? "()" : "",
                 min == max ? "exactly"
                 : below    ? "at least"
                            : "at most",
                 static_cast<int>(bound), bound == 1 ? "" : "s", count);
    return true;
}

int fn_conv_py_obj_to_ssize_t(PyObject* object, Py_ssize_t* out) {
    if (!Py_TYPE(object)->tp_as_number || !Py_TYPE(object)->tp_as_number->nb_index) {
        PyErr_Format(PyExc_TypeError, "argument should be integer or None, not '%.200s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    Py_ssize_t v = PyNumber_AsSsize_t(object, PyExc_OverflowError);
    if (v == -1 && PyErr_Occurred()) return 0;
    *out = v;
    return 1;
}

bool fn_conv_py_optional_to_ssize_t(PyObject* args, Py_ssize_t* out) {
    PyObject* first = PyTuple_GET_ITEM(args, 0);
    if (first == Py_None) return true;
    return fn_conv_py_obj_to_ssize_t(first, out) == 1;
}

bool PyShlObject_HasLength(PyObject* object) {
    PyTypeObject* t = Py_TYPE(object);
    return (t->tp_as_sequence && t->tp_as_sequence->sq_length) || (t->tp_as_mapping && t->tp_as_mapping->mp_length);
}

bool PyShlObject_HasIter(PyObject* object) {
    return Py_TYPE(object)->tp_iter || PySequence_Check(object);
}

#if PY_VERSION_HEX < 0x03070000

// The interpreter's slice unpacking and adjusting of 3.7, which these
// versions lack or export differently.
int PyShlSlice_Unpack35(PyObject* object, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t* step) {
    PySliceObject* r = reinterpret_cast<PySliceObject*>(object);
    if (r->step == Py_None) {
        *step = 1;
    } else {
        if (!_PyEval_SliceIndex(r->step, step)) return -1;
        if (*step == 0) {
            PyErr_SetString(PyExc_ValueError, "slice step cannot be zero");
            return -1;
        }
        // So that -step cannot overflow.
        if (*step < -PY_SSIZE_T_MAX) *step = -PY_SSIZE_T_MAX;
    }
    if (r->start == Py_None) {
        *start = *step < 0 ? PY_SSIZE_T_MAX : 0;
    } else if (!_PyEval_SliceIndex(r->start, start)) {
        return -1;
    }
    if (r->stop == Py_None) {
        *stop = *step < 0 ? PY_SSIZE_T_MIN : PY_SSIZE_T_MAX;
    } else if (!_PyEval_SliceIndex(r->stop, stop)) {
        return -1;
    }
    return 0;
}

Py_ssize_t PyShlSlice_AdjustIndices35(Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t step) {
    if (*start < 0) {
        *start += length;
        if (*start < 0) *start = step < 0 ? -1 : 0;
    } else if (*start >= length) {
        *start = step < 0 ? length - 1 : length;
    }
    if (*stop < 0) {
        *stop += length;
        if (*stop < 0) *stop = step < 0 ? -1 : 0;
    } else if (*stop >= length) {
        *stop = step < 0 ? length - 1 : length;
    }
    if (step < 0) {
        if (*stop < *start) return (*start - *stop - 1) / (-step) + 1;
    } else if (*start < *stop) {
        return (*stop - *start - 1) / step + 1;
    }
    return 0;
}

#define VEMORA_SLICE_UNPACK PyShlSlice_Unpack35
#define VEMORA_SLICE_ADJUST PyShlSlice_AdjustIndices35
#else
#define VEMORA_SLICE_UNPACK PySlice_Unpack
#define VEMORA_SLICE_ADJUST PySlice_AdjustIndices
#endif

bool fn_check_int32_index(Py_ssize_t index) {
    if (index >= INT32_MIN && index <= INT32_MAX) return true;
    PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", index);
    return false;
}

bool fn_check_int32_count(Py_ssize_t count) {
    if (count >= INT32_MIN && count <= INT32_MAX) return true;
    PyErr_Format(PyExc_OverflowError, "the value of 'count' (%zi) is out of the INT32 range", count);
    return false;
}

bool fn_source_record(PyObject* object, VariantArg* record) {
    int kind;
    if (!fn_is_this_module_clr_instance(object, &kind) && !fn_is_instance_has_host_markattr(object, &kind))
        return false;
    record->tag = kind;
    record->value = fn_handle_of(object);
    return true;
}

int fn_index_key(PyObject* key, Py_ssize_t length, Py_ssize_t* index) {
    if (!Py_TYPE(key)->tp_as_number || !Py_TYPE(key)->tp_as_number->nb_index) return 0;
    Py_ssize_t i = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (i == -1 && PyErr_Occurred()) return -1;
    if (i < 0) i += length;
    *index = i;
    return 1;
}

bool fn_slice_key(PyObject* key, Py_ssize_t length, PyShSlice* slice) {
    Py_ssize_t start, stop, step;
    if (VEMORA_SLICE_UNPACK(key, &start, &stop, &step) < 0) return false;
    slice->count = VEMORA_SLICE_ADJUST(length, &start, &stop, step);
    slice->start = start;
    slice->step = step;
    return true;
}

int fn_bad_key(PyObject* key) {
    PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
    return -1;
}

PyObject* fn_new_result_list(Py_ssize_t length, Py_ssize_t copies, Py_ssize_t extra) {
    const Py_ssize_t most = PY_SSIZE_T_MAX / static_cast<Py_ssize_t>(sizeof(PyObject*));
    if (length < 0 || copies < 0 || extra < 0 || (copies && length > most / copies) || length * copies > most - extra)
        return PyErr_NoMemory();
    return PyList_New(length * copies + extra);
}

PyObject* fn_missing_element() {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "a .NET element came back without a value");
    return nullptr;
}

void fn_failed_code(int code, const char* index_error) {
    if (code == 2) {
        // .NET reports the index only by its code.
        PyErr_Clear();
        PyErr_SetString(PyExc_IndexError, index_error);
    } else if (!PyErr_Occurred()) {
        PyErr_Format(PyExc_RuntimeError, "the .NET call failed (code %d) without reporting an error", code);
    }
}
