// The drawing classes of vemora.sketra: thin holders of .NET handles.
#include "sketra/sketra.h"

#include "common/foreign_handle.h"

namespace vemora::sketra {
namespace {

using siblings::capsule_slot;
using siblings::handle_type;

constexpr char kDoc[] = "A .NET drawing object held by its handle; made by vemora.psd, not by Python code.";

PyTypeObject region_type = handle_type("vemora.sketra.Region", kDoc);
PyTypeObject pen_type = handle_type("vemora.sketra.Pen", kDoc);
PyTypeObject image_type = handle_type("vemora.sketra.Image", kDoc);
PyTypeObject bitmap_type = handle_type("vemora.sketra.Bitmap", kDoc, &image_type);
PyTypeObject font_type = handle_type("vemora.sketra.Font", kDoc);
PyTypeObject string_format_type = handle_type("vemora.sketra.StringFormat", kDoc);
PyTypeObject brush_type = handle_type("vemora.sketra.Brush", kDoc);
PyTypeObject matrix_type = handle_type("vemora.sketra.drawing2d.Matrix", kDoc);
PyTypeObject color_blend_type = handle_type("vemora.sketra.drawing2d.ColorBlend", kDoc);
PyTypeObject graphics_path_type = handle_type("vemora.sketra.drawing2d.GraphicsPath", kDoc);
PyTypeObject image_attributes_type = handle_type("vemora.sketra.imaging.ImageAttributes", kDoc);
PyTypeObject color_matrix_type = handle_type("vemora.sketra.imaging.ColorMatrix", kDoc);
PyTypeObject color_map_type = handle_type("vemora.sketra.imaging.ColorMap", kDoc);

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
