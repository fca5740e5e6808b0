// Converter functions taken at start-up from the capsules of the sibling
// modules, and the cast-result constructor of vemora.tennic.
#pragma once

#include "pysh.hpp"

#include "../siblings/include/vemora/sketra/records.h"

using PyShConvPyToClr = int (*)(PyObject* object, void* out);
using PyShConvClrToPy = PyObject* (*)(void* value);
using PyShConvClrEnumToPy = PyObject* (*)(int32_t value);
using PyShTranPyToClr = int (*)(PyObject* object, void** handle);
using PyShCastOpResultNew = PyObject* (*)(int code, PyObject* value);

// The single list of borrowed converters, as type and name. X is applied once per entry, so the
// declarations below and the definitions in sibling_capsules.cpp cannot drift apart. A new entry
// also needs a row in one of the capsule tables there, or its pointer stays null. The type column
// has to agree with the function the sibling exports, because the pointer is copied through void*
// and a mismatch goes unnoticed by the compiler.
#define VEMORA_SIBLING_GLOBALS(X)                                             \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_E74D7825_Region)             \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_56D518C3_Rectangle)          \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_9003D9E4_RectangleF)         \
    X(PyShConvPyToClr, wrpPyl_convcaps_py_to_clr_EDE1485C_PointF)             \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_EDE1485C_PointF)             \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_7C757331_Pen)                \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_7C71CA59_Matrix)             \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_38F75AAE_Image)              \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_832AD8F2_ImageAttributes)    \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_440538F9_Font)               \
    X(PyShConvPyToClr, wrpPyl_convcaps_py_to_clr_0C3D3D49_GraphicsUnit)       \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_BD0F1185_ColorMatrix)        \
    X(PyShConvPyToClr, wrpPyl_convcaps_py_to_clr_9AB10FD3_ColorMap)           \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_9AB10FD3_ColorMap)           \
    X(PyShConvPyToClr, wrpPyl_convcaps_py_to_clr_52DA2AC5_Color)              \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_52DA2AC5_Color)              \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_CB134F16_ColorBlend)         \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_9FD5C346_GraphicsPath)       \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_69488E53_StringFormat)       \
    X(PyShConvClrEnumToPy, wrpPyl_convcaps_clr_to_py_A553C1D8_RotateFlipType) \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_318BC93D_Brush)              \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_0C548EAB_Bitmap)             \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_C08ECFAB_Type)               \
    X(PyShTranPyToClr, wrpPyl_trancaps_py_to_clr_C08ECFAB_Type)               \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_359C4ED8_Object)             \
    X(PyShTranPyToClr, wrpPyl_trancaps_py_to_clr_359C4ED8_Object)             \
    X(PyShConvClrToPy, wrpPyl_convcaps_clr_to_py_738AFABA_Enum)

// Gives extern declarations, so including this header from several sources creates no duplicate
// definitions.
#define VEMORA_DECLARE_SIBLING_GLOBAL(type, name) extern type name;
VEMORA_SIBLING_GLOBALS(VEMORA_DECLARE_SIBLING_GLOBAL)
#undef VEMORA_DECLARE_SIBLING_GLOBAL

extern "C" __attribute__((visibility("default"))) PyShCastOpResultNew PyShCastOpResult_New;

// Imports vemora.sketra and vemora.mirvane with their version checks and
// takes the 22 capsules: 0, or -1 with ImportError pending.
int wrpPyl_ciap_AFE8B5DB_psd();

// get_pyinstaller_hook_dirs() of the root module, and its general worker.
PyObject* wrpPy_bltp_FFFFFFFF_get_pyinstaller_hook_dirs(PyObject* self, PyObject* unused);
// names must hold at least count strings. The result is a new list of count + 1 paths, the first
// for the module's own directory and the rest in the order of names; on failure it is null with an
// exception pending.
PyObject* fn_get_pyinstaller_hook_dirs(PyModuleDef* definition, const char* const names[], int count, const char* leaf);
// The extern matters: a const array at namespace scope would otherwise have internal linkage, and
// the method table in root.cpp could not refer to it.
extern const char wrpPy_bltp_FFFFFFFF_get_pyinstaller_hook_dirs_doc[];
