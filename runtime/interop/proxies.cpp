#include "proxies.hpp"

#include "proxy_members.hpp"
#include "wrappers.hpp"

// ------------------------------------------------------------------ proxies

#define VEMORA_PROXY_INSTANCE(Proxy)     \
    const Proxy& Proxy::get_instance() { \
        static const Proxy instance;     \
        return instance;                 \
    }

VEMORA_PROXY_INSTANCE(PyHost_ph_Disposable)
VEMORA_PROXY_INSTANCE(PyHost_ph_Iter)
VEMORA_PROXY_INSTANCE(PyHost_ph_Iterable)
VEMORA_PROXY_INSTANCE(PyHost_ph_ICol)
VEMORA_PROXY_INSTANCE(PyHost_ph_IList)
VEMORA_PROXY_INSTANCE(PyHost_ph_Array)
VEMORA_PROXY_INSTANCE(PyHost_ph_ArrList)
VEMORA_PROXY_INSTANCE(PyHost_ph_ColBase)
VEMORA_PROXY_INSTANCE(PyHost_ph_RoColBase)
VEMORA_PROXY_INSTANCE(PyHost_ph_Stream)
#undef VEMORA_PROXY_INSTANCE

PyHost_ph_Disposable::PyHost_ph_Disposable() : PyShHostProxy("Vemora.Drelon.Interop.SiApiDisposable") {
    bind({VEMORA_ASSIGNABLE_MEMBER VEMORA_INTERFACE_CAST_MEMBERS});
}

PyHost_ph_Iter::PyHost_ph_Iter() : PyShHostProxy("Vemora.Drelon.Interop.SiApiEnumerator") {
    bind({member("MoveNext", m_MoveNext), VEMORA_ASSIGNABLE_MEMBER VEMORA_INTERFACE_CAST_MEMBERS});
}

PyHost_ph_Iterable::PyHost_ph_Iterable() : PyShHostProxy("Vemora.Drelon.Interop.SiApiEnumerable") {
    bind({member("GetEnumerator", m_GetEnumerator),
          member("CreateInstanceFromPyIterable", m_CreateInstanceFromPyIterable),
          VEMORA_ASSIGNABLE_MEMBER VEMORA_INTERFACE_CAST_MEMBERS});
}

PyHost_ph_ICol::PyHost_ph_ICol() : PyShHostProxy("Vemora.Drelon.Interop.SiApiCntCollection") {
    bind({member("SqLength", m_SqLength), member("SqContains", m_SqContains), member("CountOf", m_CountOf),
          member("CreateInstanceFromPyList", m_CreateInstanceFromPyList),
          member("CreateInstanceFromPyIterable", m_CreateInstanceFromPyIterable),
          VEMORA_ASSIGNABLE_MEMBER VEMORA_INTERFACE_CAST_MEMBERS});
}

PyHost_ph_IList::PyHost_ph_IList() : PyShHostProxy("Vemora.Drelon.Interop.SiApiCntList") {
    bind({member("SqGetItem", m_SqGetItem),
          member("SqGetItemNoCheck", m_SqGetItemNoCheck),
          member("SqSetItem", m_SqSetItem),
          member("SqSetItemNoCheck", m_SqSetItemNoCheck),
          member("Add", m_Add),
          member("Insert", m_Insert),
          member("Remove", m_Remove),
          member("RemoveAt", m_RemoveAt),
          member("Pop", m_Pop),
          member("Clear", m_Clear),
          member("SqInplaceConcat", m_SqInplaceConcat),
          member("SqInplaceRepeat", m_SqInplaceRepeat),
          member("MpSetItems", m_MpSetItems),
          member("MpRemoveItems", m_MpRemoveItems),
          member("Reverse", m_Reverse),
          member("Sort", m_Sort),
          member("IndexBy", m_IndexBy),
          member("SqContains", m_SqContains),
          member("CountOf", m_CountOf),
          VEMORA_FROM_PYTHON_MEMBERS VEMORA_ASSIGNABLE_MEMBER VEMORA_INTERFACE_CAST_MEMBERS});
}

PyHost_ph_Array::PyHost_ph_Array() : PyShHostProxy("Vemora.Drelon.Interop.SiApiArray") {
    bind({VEMORA_ARRAY_ACCESS_MEMBERS VEMORA_FROM_PYTHON_MEMBERS VEMORA_ASSIGNABLE_MEMBER VEMORA_CLASS_CAST_MEMBERS});
}

PyHost_ph_ArrList::PyHost_ph_ArrList() : PyShHostProxy("Vemora.Drelon.Interop.SiApiArrayList") {
    bind({VEMORA_GROWABLE_LIST_MEMBERS VEMORA_FROM_PYTHON_MEMBERS VEMORA_ASSIGNABLE_MEMBER VEMORA_CLASS_CAST_MEMBERS});
}

PyShCollectionBaseProxy::PyShCollectionBaseProxy(const char* type_key) : PyShHostProxy(type_key) {
    bind({VEMORA_FROM_PYTHON_MEMBERS VEMORA_ASSIGNABLE_MEMBER VEMORA_CLASS_CAST_MEMBERS});
}

PyHost_ph_Stream::PyHost_ph_Stream() : PyShHostProxy("Vemora.Drelon.Interop.SiApiStream") {
    bind({member("CanRead", m_CanRead), member("CanSeek", m_CanSeek), member("CanWrite", m_CanWrite),
          member("Length", m_Length), member("Position", m_Position), member("Close", m_Close),
          member("Flush", m_Flush), member("Read", m_Read), member("Seek", m_Seek), member("SetLength", m_SetLength),
          member("Write", m_Write), VEMORA_ASSIGNABLE_MEMBER VEMORA_CLASS_CAST_MEMBERS});
}

// ----------------------------------------------------------------- validity

// Each record consults exactly the proxies whose members the type's own
// slots and methods call, own proxy first.
#define VEMORA_HOST_STATE(function, Proxy, ...)                                                     \
    const PyHostState& function() {                                                                 \
        static const PyHostState state = fn_build_host_state(Proxy::get_instance(), {__VA_ARGS__}); \
        return state;                                                                               \
    }

VEMORA_HOST_STATE(wrpPye_uafn_idisposable_get_aggregate_host_state, PyHost_ph_Disposable)
VEMORA_HOST_STATE(wrpPye_uafn_iter_get_aggregate_host_state, PyHost_ph_Iter)
VEMORA_HOST_STATE(wrpPye_uafn_iterable_get_aggregate_host_state, PyHost_ph_Iterable)
VEMORA_HOST_STATE(wrpPye_uafn_icol_get_aggregate_host_state, PyHost_ph_ICol, wrpPye_bltp_iterable_is_not_valid)
VEMORA_HOST_STATE(wrpPye_uafn_ilist_get_aggregate_host_state, PyHost_ph_IList, wrpPye_bltp_icollection_is_not_valid,
                  wrpPye_bltp_iterable_is_not_valid)
VEMORA_HOST_STATE(wrpPye_uafn_rocolbase_get_aggregate_host_state, PyHost_ph_RoColBase,
                  wrpPye_bltp_icollection_is_not_valid, wrpPye_bltp_iterable_is_not_valid)
VEMORA_HOST_STATE(wrpPye_uafn_colbase_get_aggregate_host_state, PyHost_ph_ColBase, wrpPye_bltp_ilist_is_not_valid,
                  wrpPye_bltp_icollection_is_not_valid, wrpPye_bltp_iterable_is_not_valid)
VEMORA_HOST_STATE(wrpPye_aufn_array_get_aggregate_host_state, PyHost_ph_Array, wrpPye_bltp_iterable_is_not_valid)
VEMORA_HOST_STATE(wrpPye_uafn_arrlist_get_aggregate_host_state, PyHost_ph_ArrList, wrpPye_bltp_iterable_is_not_valid)
VEMORA_HOST_STATE(wrpPye_uafn_stream_get_aggregate_host_state, PyHost_ph_Stream)
#undef VEMORA_HOST_STATE

namespace {

// The interface-like kinds answer for their own proxy alone.
bool proxy_not_valid(const PyShHostProxy& proxy, std::string* msg) {
    if (!proxy.is_not_valid()) return false;
    if (msg) *msg = proxy.error_msg();
    return true;
}

}  // namespace

bool wrpPye_bltp_idisposable_is_not_valid(std::string* msg) {
    return proxy_not_valid(PyHost_ph_Disposable::get_instance(), msg);
}
bool wrpPye_bltp_iter_is_not_valid(std::string* msg) {
    return proxy_not_valid(PyHost_ph_Iter::get_instance(), msg);
}
bool wrpPye_bltp_iterable_is_not_valid(std::string* msg) {
    return proxy_not_valid(PyHost_ph_Iterable::get_instance(), msg);
}
bool wrpPye_bltp_icollection_is_not_valid(std::string* msg) {
    return proxy_not_valid(PyHost_ph_ICol::get_instance(), msg);
}
bool wrpPye_bltp_ilist_is_not_valid(std::string* msg) {
    return proxy_not_valid(PyHost_ph_IList::get_instance(), msg);
}
bool wrpPye_bltp_array_is_not_valid(std::string* msg) {
    return fn_query_host_state(wrpPye_aufn_array_get_aggregate_host_state(), msg);
}
bool wrpPye_bltp_arrlist_is_not_valid(std::string* msg) {
    return fn_query_host_state(wrpPye_uafn_arrlist_get_aggregate_host_state(), msg);
}
bool wrpPye_bltp_colbase_is_not_valid(std::string* msg) {
    return fn_query_host_state(wrpPye_uafn_colbase_get_aggregate_host_state(), msg);
}
bool wrpPye_bltp_rocolbase_is_not_valid(std::string* msg) {
    return fn_query_host_state(wrpPye_uafn_rocolbase_get_aggregate_host_state(), msg);
}
bool wrpPye_bltp_stream_is_not_valid(std::string* msg) {
    return fn_query_host_state(wrpPye_uafn_stream_get_aggregate_host_state(), msg);
}
