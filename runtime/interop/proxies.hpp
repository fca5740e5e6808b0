// The host proxies of the interop wrapper types: one process-wide object per
// .NET abstraction of the interop assembly, binding its members in a fixed
// order on first use. The members are public function pointers named after
// their member keys; the wrapper functions call them directly.
#pragma once

#include "../template.hpp"

// The builtins of the interface-like kinds (disposables, enumerators,
// enumerables, collections, lists): the object goes as a {kind, handle}
// record.
struct PyShInterfaceBuiltinMembers {
    int32_t (*m_btp_IsAssignable)(const VariantArg*) = nullptr;
    int32_t (*m_btp_TypeOf)(void**) = nullptr;
    int32_t (*m_btp_CastTo)(const VariantArg*, void**) = nullptr;
    int32_t (*m_btp_CastAs)(const VariantArg*, void**) = nullptr;
};

class PyHost_ph_Disposable final : public PyShHostProxy, public PyShInterfaceBuiltinMembers {
public:
    static const PyHost_ph_Disposable& get_instance();

private:
    PyHost_ph_Disposable();
};

class PyHost_ph_Iter final : public PyShHostProxy, public PyShInterfaceBuiltinMembers {
public:
    static const PyHost_ph_Iter& get_instance();
    // 0 a new reference to the next element in out, 1 exhausted, else failure.
    int32_t (*m_MoveNext)(void* enumerator, PyObject** out) = nullptr;

private:
    PyHost_ph_Iter();
};

class PyHost_ph_Iterable final : public PyShHostProxy, public PyShInterfaceBuiltinMembers {
public:
    static const PyHost_ph_Iterable& get_instance();
    // Negative on failure; otherwise the enumerator in out.
    int32_t (*m_GetEnumerator)(void* enumerable, PyObjectOutArg* out) = nullptr;
    void* (*m_CreateInstanceFromPyIterable)(void* iterable) = nullptr;

private:
    PyHost_ph_Iterable();
};

class PyHost_ph_ICol final : public PyShHostProxy, public PyShInterfaceBuiltinMembers {
public:
    static const PyHost_ph_ICol& get_instance();
    int32_t (*m_SqLength)(void*) = nullptr;
    int32_t (*m_SqContains)(void*, const VariantArg*) = nullptr;
    int32_t (*m_CountOf)(void*, const VariantArg*) = nullptr;
    void* (*m_CreateInstanceFromPyList)(void* list) = nullptr;
    void* (*m_CreateInstanceFromPyIterable)(void* iterable) = nullptr;

private:
    PyHost_ph_ICol();
};

// The members every list-like proxy has, with untyped elements: values go
// to .NET as variants, elements come back as Python objects .NET built.
struct PyShUntypedListMembers {
    int32_t (*m_SqLength)(void*) = nullptr;
    int32_t (*m_SqContains)(void*, const VariantArg*) = nullptr;
    int32_t (*m_CountOf)(void*, const VariantArg*) = nullptr;
    // 0 done (out holds a new reference), 2 index out of range, else failure.
    int32_t (*m_SqGetItem)(void*, int32_t index, PyObject** out) = nullptr;
    PyObject* (*m_SqGetItemNoCheck)(void*, int32_t index) = nullptr;
    int32_t (*m_SqSetItem)(void*, int32_t index, const VariantArg*) = nullptr;
    void (*m_SqSetItemNoCheck)(void*, int32_t index, const VariantArg*) = nullptr;
    // 1 when .NET copied the source's elements itself.
    int32_t (*m_MpSetItems)(void*, const VariantArg* source, int32_t start, int32_t count, int32_t step) = nullptr;
    void (*m_Reverse)(void*) = nullptr;
    void (*m_Sort)(void*, int32_t descending) = nullptr;
    int32_t (*m_IndexBy)(void*, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop,
                         const VariantArg*) = nullptr;
    // Lists and array lists only.
    int32_t (*m_Add)(void*, const VariantArg*) = nullptr;
    void (*m_Insert)(void*, int32_t index, const VariantArg*) = nullptr;
    int32_t (*m_Remove)(void*, const VariantArg*) = nullptr;
    int32_t (*m_RemoveAt)(void*, int32_t index) = nullptr;
    // 0 done (out holds the removed element), 1 empty, 2 out of range, else failure.
    int32_t (*m_Pop)(void*, int32_t has_index, int32_t index, PyObject** out) = nullptr;
    void (*m_Clear)(void*) = nullptr;
    int32_t (*m_SqInplaceConcat)(void*, const VariantArg* source) = nullptr;
    void (*m_SqInplaceRepeat)(void*, int32_t count) = nullptr;
    void (*m_MpRemoveItems)(void*, int32_t start, int32_t count, int32_t step) = nullptr;
    void (*m_EnsureCapacity)(void*, int32_t count) = nullptr;
    void* (*m_CreateInstanceFromPyList)(void* list) = nullptr;
    void* (*m_CreateInstanceFromPySequence)(void* sequence) = nullptr;
};

class PyHost_ph_IList final : public PyShHostProxy, public PyShUntypedListMembers, public PyShInterfaceBuiltinMembers {
public:
    static const PyHost_ph_IList& get_instance();

private:
    PyHost_ph_IList();
};

// The builtins of the class-like kinds (arrays, array lists, collection
// bases, streams): assignability takes the reference handle itself.
struct PyShClassBuiltinMembers {
    int32_t (*m_btp_IsAssignable)(void*) = nullptr;
    int32_t (*m_btp_TypeOf)(void**) = nullptr;
    int32_t (*m_btp_CastTo)(const VariantArg*, void**) = nullptr;
    int32_t (*m_btp_ReInterpretObj)(void*, void**) = nullptr;
    int32_t (*m_btp_CastAs)(const VariantArg*, void**) = nullptr;
};

class PyHost_ph_Array final : public PyShHostProxy, public PyShUntypedListMembers, public PyShClassBuiltinMembers {
public:
    static const PyHost_ph_Array& get_instance();

private:
    PyHost_ph_Array();
};

class PyHost_ph_ArrList final : public PyShHostProxy, public PyShUntypedListMembers, public PyShClassBuiltinMembers {
public:
    static const PyHost_ph_ArrList& get_instance();

private:
    PyHost_ph_ArrList();
};

// The two collection-base proxies: the same members under their own keys.
class PyShCollectionBaseProxy : public PyShHostProxy, public PyShClassBuiltinMembers {
public:
    void* (*m_CreateInstanceFromPyList)(void* list) = nullptr;
    void* (*m_CreateInstanceFromPySequence)(void* sequence) = nullptr;

protected:
    explicit PyShCollectionBaseProxy(const char* type_key);
};

class PyHost_ph_ColBase final : public PyShCollectionBaseProxy {
public:
    static const PyHost_ph_ColBase& get_instance();

private:
    PyHost_ph_ColBase() : PyShCollectionBaseProxy("Vemora.Drelon.Interop.SiApiCollectionBase") {}
};

class PyHost_ph_RoColBase final : public PyShCollectionBaseProxy {
public:
    static const PyHost_ph_RoColBase& get_instance();

private:
    PyHost_ph_RoColBase() : PyShCollectionBaseProxy("Vemora.Drelon.Interop.SiApiReadOnlyCollectionBase") {}
};

class PyHost_ph_Stream final : public PyShHostProxy, public PyShClassBuiltinMembers {
public:
    static const PyHost_ph_Stream& get_instance();
    bool (*m_CanRead)(void*) = nullptr;
    bool (*m_CanSeek)(void*) = nullptr;
    bool (*m_CanWrite)(void*) = nullptr;
    int64_t (*m_Length)(void*) = nullptr;
    int64_t (*m_Position)(void*) = nullptr;
    void (*m_Close)(void*) = nullptr;
    void (*m_Flush)(void*) = nullptr;
    int32_t (*m_Read)(void*, uint8_t* destination, int32_t count) = nullptr;
    int64_t (*m_Seek)(void*, int64_t offset, int32_t origin) = nullptr;
    // Flag 1: truncate at the current position (the length is then 0).
    int64_t (*m_SetLength)(void*, int32_t at_position, int64_t length) = nullptr;
    void (*m_Write)(void*, const uint8_t* source, int32_t count) = nullptr;

private:
    PyHost_ph_Stream();
};

// The validity records of the ten wrapper types.
const PyHostState& wrpPye_uafn_idisposable_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_iter_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_iterable_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_icol_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_ilist_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_rocolbase_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_colbase_get_aggregate_host_state();
const PyHostState& wrpPye_aufn_array_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_arrlist_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_stream_get_aggregate_host_state();
