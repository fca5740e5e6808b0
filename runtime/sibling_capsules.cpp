/*
 * Fills the converter function pointers borrowed from vemora.sketra and vemora.mirvane, and lists
 * the PyInstaller hook directories. Two tables pair a capsule name with the elements to copy and
 * the globals that receive them; take_capsules imports a sibling and then walks its table. The
 * converters are null until wrpPyl_ciap_AFE8B5DB_psd fills them, so it must return 0 before code
 * that calls them runs.
 */
#include "sibling_capsules.hpp"

#include "errors.hpp"
#include "identifiers.hpp"
#include "version.hpp"

// Makes one null-initialised definition per list entry, matching the extern declarations the
// header makes from the same list.
#define VEMORA_DEFINE_SIBLING_GLOBAL(type, name) type name = nullptr;
VEMORA_SIBLING_GLOBALS(VEMORA_DEFINE_SIBLING_GLOBAL)
#undef VEMORA_DEFINE_SIBLING_GLOBAL

extern "C" {
PyShCastOpResultNew PyShCastOpResult_New = nullptr;
}

namespace {

const int kSiblingReference[4] = {24, 5, 3, 0};

// One capsule and the elements copied out of it.
struct CapsuleTake {
    // Full dotted name, which PyCapsule_Import also compares with the name stored in the capsule.
    const char* name;
    int element_a;
    void** global_a;
    int element_b;  // -1: none
    void** global_b;
};

// Erases the function type of a global so that one table can hold converters of different
// signatures.
template <class T>
void** slot(T& global) {
    return reinterpret_cast<void**>(&global);
}

// e is the element's index and g the global it goes to; -1 and nullptr mark the second pair as
// absent.
#define ONE(name, e, g) \
    { name, e, slot(g), -1, nullptr }
#define TWO(name, e1, g1, e2, g2) \
    { name, e1, slot(g1), e2, slot(g2) }

// In this table index 0 goes to Python-to-.NET converters and index 1 to .NET-to-Python ones.
// Swapping them would still compile, because slot() drops the signature.
const CapsuleTake kSketraCapsules[] = {
    ONE("vemora.sketra._C_APIT_Region", 1, wrpPyl_convcaps_clr_to_py_E74D7825_Region),
    ONE("vemora.sketra._C_APITV1_Rectangle", 1, wrpPyl_convcaps_clr_to_py_56D518C3_Rectangle),
    ONE("vemora.sketra._C_APITV1_RectangleF", 1, wrpPyl_convcaps_clr_to_py_9003D9E4_RectangleF),
    TWO("vemora.sketra._C_APITV1_PointF", 0, wrpPyl_convcaps_py_to_clr_EDE1485C_PointF, 1,
        wrpPyl_convcaps_clr_to_py_EDE1485C_PointF),
    ONE("vemora.sketra._C_APIT_Pen", 1, wrpPyl_convcaps_clr_to_py_7C757331_Pen),
    ONE("vemora.sketra.drawing2d._C_APIT_Matrix", 1, wrpPyl_convcaps_clr_to_py_7C71CA59_Matrix),
    ONE("vemora.sketra._C_APIT_Image", 1, wrpPyl_convcaps_clr_to_py_38F75AAE_Image),
    ONE("vemora.sketra.imaging._C_APIT_ImageAttributes", 1, wrpPyl_convcaps_clr_to_py_832AD8F2_ImageAttributes),
    ONE("vemora.sketra._C_APIT_Font", 1, wrpPyl_convcaps_clr_to_py_440538F9_Font),
    ONE("vemora.sketra._C_APIT_GraphicsUnit", 0, wrpPyl_convcaps_py_to_clr_0C3D3D49_GraphicsUnit),
    ONE("vemora.sketra.imaging._C_APIT_ColorMatrix", 1, wrpPyl_convcaps_clr_to_py_BD0F1185_ColorMatrix),
    TWO("vemora.sketra.imaging._C_APIT_ColorMap", 0, wrpPyl_convcaps_py_to_clr_9AB10FD3_ColorMap, 1,
        wrpPyl_convcaps_clr_to_py_9AB10FD3_ColorMap),
    TWO("vemora.sketra._C_APITV1_Color", 0, wrpPyl_convcaps_py_to_clr_52DA2AC5_Color, 1,
        wrpPyl_convcaps_clr_to_py_52DA2AC5_Color),
    ONE("vemora.sketra.drawing2d._C_APIT_ColorBlend", 1, wrpPyl_convcaps_clr_to_py_CB134F16_ColorBlend),
    ONE("vemora.sketra.drawing2d._C_APIT_GraphicsPath", 1, wrpPyl_convcaps_clr_to_py_9FD5C346_GraphicsPath),
    ONE("vemora.sketra._C_APIT_StringFormat", 1, wrpPyl_convcaps_clr_to_py_69488E53_StringFormat),
    ONE("vemora.sketra._C_APIT_RotateFlipType", 1, wrpPyl_convcaps_clr_to_py_A553C1D8_RotateFlipType),
    ONE("vemora.sketra._C_APIT_Brush", 1, wrpPyl_convcaps_clr_to_py_318BC93D_Brush),
    ONE("vemora.sketra._C_APIT_Bitmap", 1, wrpPyl_convcaps_clr_to_py_0C548EAB_Bitmap),
};

// Here the elements sit at 1 and 2, not 0 and 1: first the .NET-to-Python converter, then the one
// that yields a handle from a Python object.
const CapsuleTake kMirvaneCapsules[] = {
    TWO("vemora.mirvane._C_APIT_Type", 1, wrpPyl_convcaps_clr_to_py_C08ECFAB_Type, 2,
        wrpPyl_trancaps_py_to_clr_C08ECFAB_Type),
    TWO("vemora.mirvane._C_APIT_Object", 1, wrpPyl_convcaps_clr_to_py_359C4ED8_Object, 2,
        wrpPyl_trancaps_py_to_clr_359C4ED8_Object),
    ONE("vemora.mirvane._C_APIT_Enum", 1, wrpPyl_convcaps_clr_to_py_738AFABA_Enum),
};

#undef ONE
#undef TWO

// Imports the sibling with its version check, then each capsule in order,
// copying the listed elements before the next capsule is imported.
template <std::size_t N>
int take_capsules(const char* sibling, const CapsuleTake (&capsules)[N]) {
    // The version check comes before any capsule is read, so a mismatched sibling is turned away
    // before its pointers are copied.
    PyShRef module(PyShImport_ImportRefModule("vemora.psd", sibling, kSiblingReference));
    if (!module) return -1;
    for (const CapsuleTake& c : capsules) {
        // The capsule holds a bare array of pointers with no length, so an index in the table must
        // exist in the sibling's array.
        auto* elements = static_cast<void**>(PyCapsule_Import(c.name, 0));
        if (!elements) {
            PyShlErr_CapsuleImportError(c.name);
            return -1;
        }
        *c.global_a = elements[c.element_a];
        // global_b is null for a ONE entry, whose element_b of -1 must not be used as an index.
        if (c.global_b) *c.global_b = elements[c.element_b];
    }
    return 0;
}

}  // namespace

int wrpPyl_ciap_AFE8B5DB_psd() {
    if (take_capsules("vemora.sketra", kSketraCapsules) < 0) return -1;
    return take_capsules("vemora.mirvane", kMirvaneCapsules);
}

const char wrpPy_bltp_FFFFFFFF_get_pyinstaller_hook_dirs_doc[] =
    "Function required by PyInstaller. Returns paths to module\nPyInstaller hooks. Not intended to be called "
    "explicitly.\n\n";

PyObject* fn_get_pyinstaller_hook_dirs(PyModuleDef* definition, const char* const names[], int count,
                                       const char* leaf) {
    PyObject* module = PyState_FindModule(definition);  // borrowed
    if (!module) {
        // The lookup can return null with no exception set, and a null result handed to Python
        // needs one.
        if (!PyErr_Occurred()) PyErr_Format(PyExc_SystemError, "module '%s' is not loaded", definition->m_name);
        return nullptr;
    }
    PyShRef file(PyModule_GetFilenameObject(module));
    if (!file) return nullptr;
    PyShRef os_path(PyImport_ImportModule("os.path"));
    if (!os_path) {
        PyShlErr_UnableToImportModule("os.path");
        return nullptr;
    }
    PyShRef dirname(PyObject_GetAttr(os_path.get(), PyWrpIdOsPath_DirName));
    if (!dirname) return nullptr;
    PyShRef join(PyObject_GetAttr(os_path.get(), PyWrpIdOsPath_Join));
    if (!join) return nullptr;
    PyShRef base(PyObject_CallFunctionObjArgs(dirname.get(), file.get(), nullptr));
    if (!base) return nullptr;
    // One slot more than there are names, as slot 0 is for the base directory itself: the root's
    // five names give six entries.
    PyShRef list(PyList_New(count + 1));
    if (!list) return nullptr;
    for (int i = 0; i <= count; ++i) {
        // With base /x and leaf __pyinstaller, i = 0 joins /x and __pyinstaller, while i = 1 with
        // the name psd joins /x, psd and __pyinstaller.
        PyShRef args(i == 0 ? Py_BuildValue("(Os)", base.get(), leaf)
                            : Py_BuildValue("(Oss)", base.get(), names[i - 1], leaf));
        if (!args) return nullptr;
        PyObject* path = PyObject_Call(join.get(), args.get(), nullptr);
        // The slots from i onward are still null here, which the list's deallocation tolerates.
        if (!path) return nullptr;
        PyList_SET_ITEM(list.get(), i, path);  // steals
    }
    return list.release();
}
