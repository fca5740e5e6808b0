// vemora.psd._drelon._interop: the wrappers of .NET streams, collections,
// enumerables and disposables, their casting builtins, type objects and
// the module initialiser.
#include "../module.hpp"
#include "../errors.hpp"
#include "../identifiers.hpp"
#include "interop_types.hpp"
#include "proxies.hpp"
#include "wrappers.hpp"

#include <type_traits>

namespace {

// ---------------------------------------------------------------- builtins

// The six builtins of one interop type. They always make wrappers of that
// same type; `_cast_as` builds its argument as `_cast_to` does.
template <class Proxy, PyTypeObject* Type, const PyHostState& (*State)()>
struct Builtins {
    static constexpr bool kClassLike = std::is_same_v<decltype(Proxy::m_btp_IsAssignable), int32_t (*)(void*)>;

    static bool invalidate() { return fn_raise_host_state(State()); }

    static PyShBuiltins make(bool cast_as) {
        const Proxy& p = Proxy::get_instance();
        PyShBuiltins b{Type,    invalidate, kClassLike, p.m_btp_TypeOf, cast_as ? p.m_btp_CastAs : p.m_btp_CastTo,
                       nullptr, nullptr,    nullptr,    nullptr,        nullptr,
                       nullptr};
        if constexpr (kClassLike) {
            b.reinterpret = p.m_btp_ReInterpretObj;
            b.is_assignable_handle = p.m_btp_IsAssignable;
        } else {
            b.is_assignable_variant = p.m_btp_IsAssignable;
        }
        return b;
    }
    static const PyShBuiltins& casting() {
        static const PyShBuiltins b = make(false);
        return b;
    }
    static const PyShBuiltins& casting_as() {
        static const PyShBuiltins b = make(true);
        return b;
    }

    static PyObject* type_of(PyObject*, PyObject*) { return fn_builtin_type_of(casting()); }
    static PyObject* cast_to(PyObject*, PyObject* x) { return fn_builtin_cast_to(casting(), x); }
    static PyObject* cast_as(PyObject*, PyObject* x) { return fn_builtin_cast_to(casting_as(), x); }
    static PyObject* cast_from(PyObject*, PyObject*) { return fn_builtin_cast_stub(); }
    static PyObject* is_assignable(PyObject*, PyObject* x) { return fn_builtin_is_assignable(casting(), x); }
    static PyObject* reinterpret_obj(PyObject*, PyObject* x) {
        if constexpr (kClassLike)
            return fn_builtin_reinterpret(casting(), x);
        else
            return fn_builtin_reinterpret_refused(Type, x);
    }

    static PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
        if (invalidate()) return nullptr;
        PyObject* self = PyType_GenericNew(type, args, kwargs);
        if (self && Type == &wrpPye_tyds_StreamWrapper) wrpPye_init_fields_stream(self);
        return self;
    }
};

using DisposableB =
    Builtins<PyHost_ph_Disposable, &wrpPye_tyds_IDisposableWrapper, wrpPye_uafn_idisposable_get_aggregate_host_state>;
using IterB = Builtins<PyHost_ph_Iter, &wrpPye_tyds_IterWrapper, wrpPye_uafn_iter_get_aggregate_host_state>;
using IterableB =
    Builtins<PyHost_ph_Iterable, &wrpPye_tyds_IterableWrapper, wrpPye_uafn_iterable_get_aggregate_host_state>;
using IColB = Builtins<PyHost_ph_ICol, &wrpPye_tyds_IColWrapper, wrpPye_uafn_icol_get_aggregate_host_state>;
using IListB = Builtins<PyHost_ph_IList, &wrpPye_tyds_IListWrapper, wrpPye_uafn_ilist_get_aggregate_host_state>;
using RoColBaseB =
    Builtins<PyHost_ph_RoColBase, &wrpPye_tyds_RoColBaseWrapper, wrpPye_uafn_rocolbase_get_aggregate_host_state>;
using ColBaseB = Builtins<PyHost_ph_ColBase, &wrpPye_tyds_ColBaseWrapper, wrpPye_uafn_colbase_get_aggregate_host_state>;
using ArrayB = Builtins<PyHost_ph_Array, &wrpPye_tyds_ArrayWrapper, wrpPye_aufn_array_get_aggregate_host_state>;
using ArrListB = Builtins<PyHost_ph_ArrList, &wrpPye_tyds_ArrListWrapper, wrpPye_uafn_arrlist_get_aggregate_host_state>;
using StreamB = Builtins<PyHost_ph_Stream, &wrpPye_tyds_StreamWrapper, wrpPye_uafn_stream_get_aggregate_host_state>;

// --------------------------------------------------------- method tables

#define M(name, function, flags) \
    { name, fn_method(function), flags, nullptr }
#define GET_TYPE M("get_type", wrapClrObject_get_type, METH_NOARGS)
#define BUILTINS(B)                                                                                         \
    M("_type_of", B::type_of, METH_NOARGS | METH_STATIC), M("_cast_to", B::cast_to, METH_O | METH_STATIC),  \
        M("_cast_from", B::cast_from, METH_O), M("_is_assignable", B::is_assignable, METH_O | METH_STATIC), \
        M("_reinterpret_obj", B::reinterpret_obj, METH_O | METH_STATIC),                                    \
        M("_cast_as", B::cast_as, METH_O | METH_STATIC), {                                                  \
        nullptr, nullptr, 0, nullptr                                                                        \
    }
#define ENTER_EXIT(exit) M("__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS), M("__exit__", exit, METH_VARARGS)
#define COLLECTION_METHODS                                                                     \
    M("count", wrpPye_bltp_icol_count, METH_O), M("copy", wrpPye_bltp_icol_copy, METH_NOARGS), \
        M("contains", wrpPye_bltp_icol_contains, METH_O)
#define LIST_METHODS                                                                                       \
    M("append", wrpPye_bltp_ilist_append, METH_O), M("insert", wrpPye_bltp_ilist_insert, METH_VARARGS),    \
        M("extend", wrpPye_bltp_ilist_extend, METH_O), M("remove", wrpPye_bltp_ilist_remove, METH_O),      \
        M("pop", wrpPye_bltp_ilist_pop, METH_VARARGS), M("clear", wrpPye_bltp_ilist_clear, METH_NOARGS),   \
        M("index", wrpPye_bltp_ilist_index_by, METH_VARARGS), M("count", wrpPye_bltp_ilist_count, METH_O), \
        M("contains", wrpPye_bltp_ilist_contains, METH_O),                                                 \
        M("sort", wrpPye_bltp_ilist_sort, METH_VARARGS | METH_KEYWORDS),                                   \
        M("reverse", wrpPye_bltp_ilist_reverse, METH_NOARGS), M("copy", wrpPye_bltp_ilist_copy, METH_NOARGS)

PyMethodDef wrpPye_tymd_IDisposableWrapper[] = {ENTER_EXIT(wrpPye_bltp_idisposable_exit), GET_TYPE,
                                                BUILTINS(DisposableB)};
PyMethodDef wrpPye_tymd_IterWrapper[] = {GET_TYPE, BUILTINS(IterB)};
PyMethodDef wrpPye_tymd_IterableWrapper[] = {GET_TYPE, BUILTINS(IterableB)};
PyMethodDef wrpPye_tymd_IColWrapper[] = {COLLECTION_METHODS, GET_TYPE, BUILTINS(IColB)};
PyMethodDef wrpPye_tymd_IListWrapper[] = {LIST_METHODS, GET_TYPE, BUILTINS(IListB)};
PyMethodDef wrpPye_tymd_RoColBaseWrapper[] = {COLLECTION_METHODS, GET_TYPE, BUILTINS(RoColBaseB)};
PyMethodDef wrpPye_tymd_ColBaseWrapper[] = {LIST_METHODS, GET_TYPE, BUILTINS(ColBaseB)};
PyMethodDef wrpPye_tymd_ArrayWrapper[] = {M("index", wrpPye_bltp_array_index, METH_VARARGS),
                                          M("count", wrpPye_bltp_array_count, METH_O),
                                          M("sort", wrpPye_bltp_array_sort, METH_VARARGS | METH_KEYWORDS),
                                          M("reverse", wrpPye_bltp_array_reverse, METH_NOARGS),
                                          M("copy", wrpPye_bltp_array_copy, METH_NOARGS),
                                          M("contains", wrpPye_bltp_array_contains, METH_O),
                                          GET_TYPE,
                                          BUILTINS(ArrayB)};
PyMethodDef wrpPye_tymd_ArrListWrapper[] = {M("extend", wrpPye_bltp_arrlist_extend, METH_O),
                                            M("append", wrpPye_bltp_arrlist_append, METH_O),
                                            M("insert", wrpPye_bltp_arrlist_insert, METH_VARARGS),
                                            M("remove", wrpPye_bltp_arrlist_remove, METH_O),
                                            M("pop", wrpPye_bltp_arrlist_pop, METH_VARARGS),
                                            M("clear", wrpPye_bltp_arrlist_clear, METH_NOARGS),
                                            M("index", wrpPye_bltp_arrlist_index, METH_VARARGS),
                                            M("count", wrpPye_bltp_arrlist_count, METH_O),
                                            M("sort", wrpPye_bltp_arrlist_sort, METH_VARARGS | METH_KEYWORDS),
                                            M("reverse", wrpPye_bltp_arrlist_reverse, METH_NOARGS),
                                            M("copy", wrpPye_bltp_arrlist_copy, METH_NOARGS),
                                            M("contains", wrpPye_bltp_arrlist_contains, METH_O),
                                            GET_TYPE,
                                            BUILTINS(ArrListB)};
PyMethodDef wrpPye_tymd_StreamWrapper[] = {M("close", wrpPye_bltp_stream_close, METH_NOARGS),
                                           M("flush", wrpPye_bltp_stream_flush, METH_NOARGS),
                                           M("readable", wrpPye_bltp_stream_readable, METH_NOARGS),
                                           M("seekable", wrpPye_bltp_stream_seekable, METH_NOARGS),
                                           M("writable", wrpPye_bltp_stream_writable, METH_NOARGS),
                                           M("tell", wrpPye_bltp_stream_tell, METH_NOARGS),
                                           M("seek", wrpPye_bltp_stream_seek, METH_VARARGS),
                                           M("truncate", wrpPye_bltp_stream_truncate, METH_VARARGS),
                                           M("write", wrpPye_bltp_stream_write, METH_O),
                                           M("writelines", wrpPye_bltp_stream_writelines, METH_O),
                                           M("readline", wrpPye_bltp_stream_readline, METH_VARARGS),
                                           M("readlines", wrpPye_bltp_stream_readlines, METH_VARARGS),
                                           M("readinto", wrpPye_bltp_stream_readinto, METH_O),
                                           M("read", wrpPye_bltp_stream_read, METH_VARARGS),
                                           M("readall", wrpPye_bltp_stream_readall, METH_NOARGS),
                                           M("fileno", wrpPye_bltp_stream_fileno, METH_NOARGS),
                                           M("isatty", wrpPye_bltp_stream_isatty, METH_NOARGS),
                                           GET_TYPE,
                                           ENTER_EXIT(wrpPye_bltp_stream_exit),
                                           BUILTINS(StreamB)};

#undef LIST_METHODS
#undef COLLECTION_METHODS
#undef ENTER_EXIT
#undef BUILTINS
#undef GET_TYPE
#undef M

// ----------------------------------------------------------- slot tables

PySequenceMethods wrpPye_tysd_IColWrapper = [] {
    PySequenceMethods s{};
    s.sq_length = wrpPye_bltp_icol_sq_length;
    s.sq_concat = wrpPye_bltp_icol_sq_concat;
    s.sq_repeat = wrpPye_bltp_icol_sq_repeat;
    s.sq_contains = wrpPye_bltp_icol_sq_contains;
    return s;
}();

PySequenceMethods wrpPye_tysd_IListWrapper = [] {
    PySequenceMethods s{};
    s.sq_length = wrpPye_bltp_icol_sq_length;
    s.sq_concat = wrpPye_bltp_ilist_sq_concat;
    s.sq_repeat = wrpPye_bltp_ilist_sq_repeat;
    s.sq_item = wrpPye_bltp_ilist_sq_item;
    s.sq_ass_item = wrpPye_bltp_ilist_sq_ssitem;
    s.sq_contains = wrpPye_bltp_ilist_sq_contains;
    s.sq_inplace_concat = wrpPye_bltp_ilist_sq_inplace_concat;
    s.sq_inplace_repeat = wrpPye_bltp_ilist_sq_inplace_repeat;
    return s;
}();
PyMappingMethods wrpPye_tygd_IListWrapper{wrpPye_bltp_icol_sq_length, wrpPye_bltp_ilist_mp_subscript,
                                          wrpPye_bltp_ilist_mp_ssubscript};

#define VEMORA_ARRAY_SLOTS(Name, prefix, inplace) \
    PySequenceMethods wrpPye_tysd_##Name = [] {   \
        PySequenceMethods s{};                    \
        s.sq_length = prefix##_sq_length;         \
        s.sq_concat = prefix##_sq_concat;         \
        s.sq_repeat = prefix##_sq_repeat;         \
        s.sq_item = prefix##_sq_item;             \
        s.sq_ass_item = prefix##_sq_ssitem;       \
        s.sq_contains = prefix##_sq_contains;     \
        inplace;                                  \
        return s;                                 \
    }();                                          \
    PyMappingMethods wrpPye_tygd_##Name{prefix##_sq_length, prefix##_mp_subscript, prefix##_mp_ssubscript};

VEMORA_ARRAY_SLOTS(ArrayWrapper, wrpPye_bltp_array, (void)0)
VEMORA_ARRAY_SLOTS(ArrListWrapper, wrpPye_bltp_arrlist,
                   (s.sq_inplace_concat = wrpPye_bltp_arrlist_sq_inplace_concat,
                    s.sq_inplace_repeat = wrpPye_bltp_arrlist_sq_inplace_repeat))
#undef VEMORA_ARRAY_SLOTS

PyBufferProcs wrpPye_tybp_ShlBufferView{wrpPye_blpt_shl_buffer_getbuffer, wrpPye_blpt_shl_buffer_releasebuffer};

}  // namespace

// ----------------------------------------------------------- type objects

PyTypeObject fn_interop_type(const PyShInteropTypeSlots& s) {
    PyTypeObject type = fn_static_type_base();
    type.tp_name = s.name;
    type.tp_basicsize = s.basic_size ? s.basic_size : static_cast<Py_ssize_t>(sizeof(PyClrObject));
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_dealloc = wrapClrObject_tp_dealloc;
    type.tp_hash = wrapClrObject_hash;
    type.tp_richcompare = wrapClrObject_tp_richcompare;
    type.tp_init = wrapClrObject_tp_init_fault;
    type.tp_alloc = PyType_GenericAlloc;
    type.tp_new = s.new_slot;
    type.tp_iter = s.iter;
    type.tp_iternext = s.iternext;
    type.tp_as_sequence = s.sequence;
    type.tp_as_mapping = s.mapping;
    type.tp_getset = s.properties;
    type.tp_methods = s.methods;
    type.tp_base = s.base;
    return type;
}

PyTypeObject wrpPye_tyds_IDisposableWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._IDisposableWrapper", 0, DisposableB::tp_new, nullptr, nullptr,
                     nullptr, nullptr, nullptr, wrpPye_tymd_IDisposableWrapper, nullptr});
PyTypeObject wrpPye_tyds_IterWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._IterWrapper", 0, IterB::tp_new, wrpPye_bltp_iter_iter,
                     wrpPye_bltp_iter_iternext, nullptr, nullptr, nullptr, wrpPye_tymd_IterWrapper, nullptr});
PyTypeObject wrpPye_tyds_IterableWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._IterableWrapper", 0, IterableB::tp_new, wrpPye_bltp_iterable_iter,
                     nullptr, nullptr, nullptr, nullptr, wrpPye_tymd_IterableWrapper, nullptr});
PyTypeObject wrpPye_tyds_IColWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._IColWrapper", 0, IColB::tp_new, wrpPye_bltp_iterable_iter, nullptr,
                     &wrpPye_tysd_IColWrapper, nullptr, fn_property_table<wrpPye_bltp_icol_length>("length"),
                     wrpPye_tymd_IColWrapper, nullptr});
PyTypeObject wrpPye_tyds_IListWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._IListWrapper", 0, IListB::tp_new, wrpPye_bltp_iterable_iter, nullptr,
                     &wrpPye_tysd_IListWrapper, &wrpPye_tygd_IListWrapper,
                     fn_property_table<wrpPye_bltp_icol_length>("length"), wrpPye_tymd_IListWrapper, nullptr});
PyTypeObject wrpPye_tyds_RoColBaseWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._RoColBaseWrapper", 0, RoColBaseB::tp_new, wrpPye_bltp_iterable_iter,
                     nullptr, &wrpPye_tysd_IColWrapper, nullptr, fn_property_table<wrpPye_bltp_icol_length>("length"),
                     wrpPye_tymd_RoColBaseWrapper, nullptr});
PyTypeObject wrpPye_tyds_ColBaseWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._ColBaseWrapper", 0, ColBaseB::tp_new, wrpPye_bltp_iterable_iter,
                     nullptr, &wrpPye_tysd_IListWrapper, &wrpPye_tygd_IListWrapper,
                     fn_property_table<wrpPye_bltp_icol_length>("length"), wrpPye_tymd_ColBaseWrapper, nullptr});
PyTypeObject wrpPye_tyds_ArrayWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._ArrayWrapper", 0, ArrayB::tp_new, wrpPye_bltp_iterable_iter, nullptr,
                     &wrpPye_tysd_ArrayWrapper, &wrpPye_tygd_ArrayWrapper,
                     fn_property_table<wrpPye_bltp_array_length>("length"), wrpPye_tymd_ArrayWrapper, nullptr});
PyTypeObject wrpPye_tyds_ArrListWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._ArrListWrapper", 0, ArrListB::tp_new, wrpPye_bltp_iterable_iter,
                     nullptr, &wrpPye_tysd_ArrListWrapper, &wrpPye_tygd_ArrListWrapper,
                     fn_property_table<wrpPye_bltp_arrlist_length>("length"), wrpPye_tymd_ArrListWrapper, nullptr});
PyTypeObject wrpPye_tyds_StreamWrapper =
    fn_interop_type({"vemora.psd._drelon._interop._StreamWrapper", static_cast<Py_ssize_t>(sizeof(PyShStreamObject)),
                     StreamB::tp_new, wrpPye_bltp_stream_iter, wrpPye_bltp_stream_iternext, nullptr, nullptr,
                     fn_property_table<wrpPye_bltp_stream_closed>("closed"), wrpPye_tymd_StreamWrapper, nullptr});

// Only a buffer slot: no constructor, default release.
PyTypeObject wrpPye_tyds_ShlBufferView = [] {
    PyTypeObject type = fn_static_type_base();
    type.tp_name = "vemora.psd._drelon._interop._ShlBufferView";
    type.tp_basicsize = sizeof(PyShlBufferView);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_as_buffer = &wrpPye_tybp_ShlBufferView;
    return type;
}();

// ---------------------------------------------------------------- module

namespace {

PyModuleDef wrpPye_mlds_FFFFFF_interop_wrappers = fn_module_def("vemora.psd._drelon._interop", nullptr);

struct InteropTypeEntry {
    PyTypeObject* type;
    const char* name;
    PyTypeObject* interfaces[3];
    int interface_count;
    bool wrapper;  // carries the host and castable markers
};

}  // namespace

PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers() {
    const char* module_name = wrpPye_mlds_FFFFFF_interop_wrappers.m_name;
    PyShRef module(PyModule_Create2(&wrpPye_mlds_FFFFFF_interop_wrappers, 1013));
    if (!module) {
        PyShlErr_ModuleInitializationInternalError(kInitErrCreateModule, module_name);
        return nullptr;
    }
    PyTypeObject* iterable = &wrpPye_tyds_IterableWrapper;
    PyTypeObject* icol = &wrpPye_tyds_IColWrapper;
    PyTypeObject* ilist = &wrpPye_tyds_IListWrapper;
    const InteropTypeEntry entries[] = {
        {&wrpPye_tyds_IDisposableWrapper, "_IDisposableWrapper", {}, 0, true},
        {&wrpPye_tyds_IterWrapper, "_IterWrapper", {}, 0, true},
        {iterable, "_IterableWrapper", {}, 0, true},
        {icol, "_IColWrapper", {iterable}, 1, true},
        {ilist, "_IListWrapper", {iterable, icol}, 2, true},
        {&wrpPye_tyds_RoColBaseWrapper, "_RoColBaseWrapper", {iterable, icol}, 2, true},
        {&wrpPye_tyds_ColBaseWrapper, "_ColBaseWrapper", {iterable, icol, ilist}, 3, true},
        {&wrpPye_tyds_ArrayWrapper, "_ArrayWrapper", {iterable, icol, ilist}, 3, true},
        {&wrpPye_tyds_ArrListWrapper, "_ArrListWrapper", {iterable, icol, ilist}, 3, true},
        {&wrpPye_tyds_ShlBufferView, "_ShlBufferView", {}, 0, false},
        {&wrpPye_tyds_StreamWrapper, "_StreamWrapper", {&wrpPye_tyds_IDisposableWrapper}, 1, true},
    };
    for (const InteropTypeEntry& e : entries) {
        const char* full_name = e.type->tp_name;
        if (PyType_Ready(e.type) < 0) {
            PyShlErr_TypeInitializationInternalError(kInitErrReadyType, full_name);
            return nullptr;
        }
        if (e.interface_count) {
            if (!fn_set_any_ifcs_markattr(e.type, PyWrpIdMarkattr_AdditionalInterfaces, e.interface_count,
                                          e.interfaces)) {
                PyShlErr_TypeInitializationInternalError(kInitErrAdditionalIfcs, full_name);
                return nullptr;
            }
            if (!fn_set_any_ifcs_markattr(e.type, PyWrpIdMarkattr_ImplicitInterfaces, e.interface_count,
                                          e.interfaces)) {
                PyShlErr_TypeInitializationInternalError(kInitErrImplicitIfcs, full_name);
                return nullptr;
            }
        }
        if (e.wrapper) {
            if (!fn_set_obj_type_host_markattr(e.type)) {
                PyShlErr_TypeInitializationInternalError(kInitErrHostMarker, full_name);
                return nullptr;
            }
            if (!fn_set_castable_type_markattr(e.type, Py_None)) {
                PyShlErr_TypeInitializationInternalError(kInitErrCastableMarker, full_name);
                return nullptr;
            }
            PyType_Modified(e.type);
        }
        Py_INCREF(e.type);
        if (PyModule_AddObject(module.get(), e.name, reinterpret_cast<PyObject*>(e.type)) < 0) {
            PyShlErr_TypeInitializationInternalError(kInitErrAddType, module_name, full_name);
            Py_DECREF(e.type);
            return nullptr;
        }
    }
    return module.release();
}
