// Interned names used for attribute look-ups and method calls, made once at
// start-up and never released.
#pragma once

#include "pysh.hpp"

#define VEMORA_IDENTIFIERS(X)                                             \
    X(PyWrpIdStr_Empty, "")                                               \
    X(PyWrpIdRawIo_Write, "write")                                        \
    X(PyWrpIdRawIo_ReadInto, "readinto")                                  \
    X(PyWrpIdRawIo_Seek, "seek")                                          \
    X(PyWrpIdRawIo_Flush, "flush")                                        \
    X(PyWrpIdRawIo_Close, "close")                                        \
    X(PyWrpIdRawIo_Closed, "closed")                                      \
    X(PyWrpIdRawIo_Readable, "readable")                                  \
    X(PyWrpIdRawIo_Writable, "writable")                                  \
    X(PyWrpIdRawIo_Seekable, "seekable")                                  \
    X(PyWrpIdRawIo_Tell, "tell")                                          \
    X(PyWrpIdRawIo_Truncate, "truncate")                                  \
    X(PyWrpIdMarkattr_VemoraClrHost, "_vemora_clr_host")                  \
    X(PyWrpIdMarkattr_VemoraClrCastableObj, "_vemora_clr_castable_obj")   \
    X(PyWrpIdMarkattr_ExternalAncestor, "_external_ancestor")             \
    X(PyWrpIdMarkattr_AdditionalInterfaces, "_additional_interfaces")     \
    X(PyWrpIdMarkattr_ImplicitInterfaces, "_implicit_interfaces")         \
    X(PyWrpIdTypeName_IntEnum, "IntEnum")                                 \
    X(PyWrpIdTypeName_IntFlag, "IntFlag")                                 \
    X(PyWrpIdTypeName_Uuid, "UUID")                                       \
    X(PyWrpIdTypeName_Decimal, "Decimal")                                 \
    X(PyWrpIdTypeName_DecimalTuple, "DecimalTuple")                       \
    X(PyWrpIdTypeName_RawIOBase, "RawIOBase")                             \
    X(PyWrpIdTypeName_BufferedIOBase, "BufferedIOBase")                   \
    X(PyWrpIdTypeName_BytesAsStream, "BytesAsStream")                     \
    X(PyWrpIdTypeName_DateTime, "datetime")                               \
    X(PyWrpIdTypeName_TimeZone, "timezone")                               \
    X(PyWrpIdTypeName_PurePath, "PurePath")                               \
    X(PyWrpIdPath_FsPath, "__fspath__")                                   \
    X(PyWrpIdUuid_BytesLe, "bytes_le")                                    \
    X(PyWrpIdDecimal_Exponent, "exponent")                                \
    X(PyWrpIdDecimal_Sign, "sign")                                        \
    X(PyWrpIdDecimal_Digits, "digits")                                    \
    X(PyWrpIdDecimal_AsTuple, "as_tuple")                                 \
    X(PyWrpIdDateTime_Tzinfo, "tzinfo")                                   \
    X(PyWrpIdDateTime_UtcOffset, "utcoffset")                             \
    X(PyWrpIdDateTime_Utc, "utc")                                         \
    X(PyWrpIdList_Extend, "extend")                                       \
    X(PyWrpIdList_Pop, "pop")                                             \
    X(PyWrpIdList_Clear, "clear")                                         \
    X(PyWrpIdList_Remove, "remove")                                       \
    X(PyWrpIdList_Index, "index")                                         \
    X(PyWrpIdOsPath_DirName, "dirname")                                   \
    X(PyWrpIdOsPath_Join, "join")                                         \
    X(PyWrpIdTraceBack_FormatException, "format_exception")               \
    X(PyWrpIdTraceBack_FormatExceptionOnly, "format_exception_only")      \
    X(PyWrpIdTraceBack_FormatExceptionWarning, "FormatCallbackException") \
    X(PyWrpIdTraceBack_Unknown, "<unknown>")                              \
    X(PyWrpIdType_Qualname, "__qualname__")                               \
    X(PyWrpIdOwn_Version, "VERSION")                                      \
    X(PyWrpIdOwn_BackwardCompatibilityThreshold, "_BACKWARD_COMPATIBILITY_THRESHOLD")

#define VEMORA_DECLARE_IDENTIFIER(global, text) extern PyObject* global;
VEMORA_IDENTIFIERS(VEMORA_DECLARE_IDENTIFIER)
#undef VEMORA_DECLARE_IDENTIFIER

// Fills the globals in table order; 0, or -1 with an error pending.
int fn_intern_identifiers();
