// The member lists the host proxies of the wrapper types bind, shared by the
// untyped interop proxies and the generic (per element) ones. Each list
// expands, inside the braces of PyShHostProxy::bind, to its members in
// binding order (which is also the order in which a missing member is
// found and reported), each followed by a comma.
#pragma once

// Element access of the arrays. The key of the unchecked setter is spelled
// "SqSetItemNoChek" in the array and array-list types.
#define VEMORA_ARRAY_ACCESS_MEMBERS                                                                       \
    member("SqLength", m_SqLength), member("SqContains", m_SqContains), member("SqGetItem", m_SqGetItem), \
        member("SqGetItemNoCheck", m_SqGetItemNoCheck), member("SqSetItem", m_SqSetItem),                 \
        member("SqSetItemNoChek", m_SqSetItemNoCheck), member("MpSetItems", m_MpSetItems),                \
        member("Reverse", m_Reverse), member("Sort", m_Sort), member("IndexBy", m_IndexBy),               \
        member("CountOf", m_CountOf),

// Element access of the growable lists (array lists and generic lists).
#define VEMORA_GROWABLE_LIST_MEMBERS                                                                               \
    member("SqLength", m_SqLength), member("Add", m_Add), member("Remove", m_Remove), member("Clear", m_Clear),    \
        member("SqContains", m_SqContains), member("SqGetItem", m_SqGetItem),                                      \
        member("SqGetItemNoCheck", m_SqGetItemNoCheck), member("SqSetItem", m_SqSetItem),                          \
        member("SqSetItemNoChek", m_SqSetItemNoCheck), member("Insert", m_Insert), member("RemoveAt", m_RemoveAt), \
        member("Pop", m_Pop), member("SqInplaceConcat", m_SqInplaceConcat),                                        \
        member("SqInplaceRepeat", m_SqInplaceRepeat), member("MpSetItems", m_MpSetItems),                          \
        member("MpRemoveItems", m_MpRemoveItems), member("Reverse", m_Reverse), member("Sort", m_Sort),            \
        member("IndexBy", m_IndexBy), member("CountOf", m_CountOf), member("EnsureCapacity", m_EnsureCapacity),

// Building a .NET collection from a Python list or sequence.
#define VEMORA_FROM_PYTHON_MEMBERS                                  \
    member("CreateInstanceFromPyList", m_CreateInstanceFromPyList), \
        member("CreateInstanceFromPySequence", m_CreateInstanceFromPySequence),

// The casting builtins. Interface-like kinds have no reinterpretation. The
// interop proxies test assignability first, the generic ones last.
#define VEMORA_INTERFACE_CAST_MEMBERS \
    member("btp_TypeOf", m_btp_TypeOf), member("btp_CastTo", m_btp_CastTo), member("btp_CastAs", m_btp_CastAs),
#define VEMORA_CLASS_CAST_MEMBERS                                           \
    member("btp_TypeOf", m_btp_TypeOf), member("btp_CastTo", m_btp_CastTo), \
        member("btp_ReInterpretObj", m_btp_ReInterpretObj), member("btp_CastAs", m_btp_CastAs),
#define VEMORA_ASSIGNABLE_MEMBER member("btp_IsAssignable", m_btp_IsAssignable),
