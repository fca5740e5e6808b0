// The drawing classes of vemora.sketra: thin holders of .NET handles.
#include "sketra/sketra.h"

#include "common/foreign_handle.h"

namespace vemora::sketra {
namespace {

using siblings::capsule_slot;
using siblings::handle_type;

constexpr char kDoc[] =
    "A .NET drawing object held by its handle; made by vemora.psd, not by Python code. The values it was made "
    "with read as attributes (matrix.elements, pen.width, bitmap.pixels).";

// Attributes of the type first, then the object's state; a name in neither
// keeps the usual AttributeError.
PyObject* drawing_getattro(PyObject* self, PyObject* name) {
    PyObject* found = PyObject_GenericGetAttr(self, name);
    if (found || !PyErr_ExceptionMatches(PyExc_AttributeError)) {
        return found;
    }
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    siblings::PyRef state{siblings::object_state(self)};
    PyObject* item = state ? PyDict_GetItemWithError(state.get(), name) : nullptr;  // borrowed
    if (item || PyErr_Occurred()) {
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        Py_XINCREF(item);
        return item;
    }
    PyErr_Restore(type, value, traceback);
    return nullptr;
}

PyTypeObject drawing_type(const char* name, PyTypeObject* base = nullptr) {
    PyTypeObject type = handle_type(name, kDoc, base);
    type.tp_getattro = drawing_getattro;
    return type;
}

PyTypeObject region_type = drawing_type("vemora.sketra.Region");
PyTypeObject pen_type = drawing_type("vemora.sketra.Pen");
PyTypeObject image_type = drawing_type("vemora.sketra.Image");
PyTypeObject bitmap_type = drawing_type("vemora.sketra.Bitmap", &image_type);
PyTypeObject font_type = drawing_type("vemora.sketra.Font");
PyTypeObject string_format_type = drawing_type("vemora.sketra.StringFormat");
PyTypeObject brush_type = drawing_type("vemora.sketra.Brush");
PyTypeObject matrix_type = drawing_type("vemora.sketra.drawing2d.Matrix");
PyTypeObject color_blend_type = drawing_type("vemora.sketra.drawing2d.ColorBlend");
PyTypeObject graphics_path_type = drawing_type("vemora.sketra.drawing2d.GraphicsPath");
PyTypeObject image_attributes_type = drawing_type("vemora.sketra.imaging.ImageAttributes");
PyTypeObject color_matrix_type = drawing_type("vemora.sketra.imaging.ColorMatrix");
PyTypeObject color_map_type = drawing_type("vemora.sketra.imaging.ColorMap");

// Most drawing classes only come back from .NET: element 1 alone.
template <PyTypeObject& Type>
const VemoraCapsuleSlot kResultApi[] = {nullptr, capsule_slot<VemoraClrToPy>(siblings::handle_to_python<Type>),
                                        nullptr};

// ColorMap is also handed to .NET (arrays of color maps).
const VemoraCapsuleSlot kColorMapApi[] = {
    capsule_slot<VemoraPyToClr>(siblings::python_to_handle<color_map_type>),
    capsule_slot<VemoraClrToPy>(siblings::handle_to_python<color_map_type>), nullptr};

}  // namespace

int add_handle_types(PyObject* const* modules) {
    const siblings::TypeExport exports[] = {
        {kRoot, &region_type, "vemora.sketra._C_APIT_Region", kResultApi<region_type>},
        {kRoot, &pen_type, "vemora.sketra._C_APIT_Pen", kResultApi<pen_type>},
        {kDrawing2D, &matrix_type, "vemora.sketra.drawing2d._C_APIT_Matrix", kResultApi<matrix_type>},
        {kRoot, &image_type, "vemora.sketra._C_APIT_Image", kResultApi<image_type>},
        {kImaging, &image_attributes_type, "vemora.sketra.imaging._C_APIT_ImageAttributes",
         kResultApi<image_attributes_type>},
        {kRoot, &font_type, "vemora.sketra._C_APIT_Font", kResultApi<font_type>},
        {kImaging, &color_matrix_type, "vemora.sketra.imaging._C_APIT_ColorMatrix", kResultApi<color_matrix_type>},
        {kImaging, &color_map_type, "vemora.sketra.imaging._C_APIT_ColorMap", kColorMapApi},
        {kDrawing2D, &color_blend_type, "vemora.sketra.drawing2d._C_APIT_ColorBlend", kResultApi<color_blend_type>},
        {kDrawing2D, &graphics_path_type, "vemora.sketra.drawing2d._C_APIT_GraphicsPath",
         kResultApi<graphics_path_type>},
        {kRoot, &string_format_type, "vemora.sketra._C_APIT_StringFormat", kResultApi<string_format_type>},
        {kRoot, &brush_type, "vemora.sketra._C_APIT_Brush", kResultApi<brush_type>},
        {kRoot, &bitmap_type, "vemora.sketra._C_APIT_Bitmap", kResultApi<bitmap_type>},
    };
    return siblings::add_exports(modules, exports);
}

}  // namespace vemora::sketra
