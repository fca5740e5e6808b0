// The drawing conversions: this module's objects made into the objects of
// the sibling drawing module, which its own converters wrap.
#pragma once

#include "gen/interop/extensions/extensions/brush_extensions_base.hpp"
#include "gen/interop/extensions/extensions/color_blend_extensions_base.hpp"
#include "gen/interop/extensions/extensions/color_extensions_base.hpp"
#include "gen/interop/extensions/extensions/color_map_extensions_base.hpp"
#include "gen/interop/extensions/extensions/color_matrix_extensions_base.hpp"
#include "gen/interop/extensions/extensions/file_format_extensions_base.hpp"
#include "gen/interop/extensions/extensions/font_extensions_base.hpp"
#include "gen/interop/extensions/extensions/graphics_path_extensions_base.hpp"
#include "gen/interop/extensions/extensions/image_attributes_extensions_base.hpp"
#include "gen/interop/extensions/extensions/image_extensions_base.hpp"
#include "gen/interop/extensions/extensions/matrix_extensions_base.hpp"
#include "gen/interop/extensions/extensions/pen_extensions_base.hpp"
#include "gen/interop/extensions/extensions/point_extensions_base.hpp"
#include "gen/interop/extensions/extensions/rectangle_extensions_base.hpp"
#include "gen/interop/extensions/extensions/region_extensions_base.hpp"
#include "gen/interop/extensions/extensions/rotate_flip_extensions_base.hpp"
#include "gen/interop/extensions/extensions/string_format_extensions_base.hpp"

namespace vemora::interop::api::extensions {

// Gives each conversion set its Model class as an empty subclass of the matching gen base, so all
// behaviour comes from that base and none is added here. The pairing is one to one by name, with
// one include above for each base. No class here declares state or refers to another, so their
// order is free. A further conversion set needs both its include and its own line here.
class BrushExtensionsModel : public gen::BrushExtensionsBase {};
// The public keyword matters on these lines: a class derives privately by default, which would
// hide the base's members from callers and stop a pointer to the model from converting to its
// base.
class ColorBlendExtensionsModel : public gen::ColorBlendExtensionsBase {};
class ColorExtensionsModel : public gen::ColorExtensionsBase {};
class ColorMapExtensionsModel : public gen::ColorMapExtensionsBase {};
class ColorMatrixExtensionsModel : public gen::ColorMatrixExtensionsBase {};
class FileFormatExtensionsModel : public gen::FileFormatExtensionsBase {};
class FontExtensionsModel : public gen::FontExtensionsBase {};
class GraphicsPathExtensionsModel : public gen::GraphicsPathExtensionsBase {};
class ImageAttributesExtensionsModel : public gen::ImageAttributesExtensionsBase {};
class ImageExtensionsModel : public gen::ImageExtensionsBase {};
class MatrixExtensionsModel : public gen::MatrixExtensionsBase {};
class PenExtensionsModel : public gen::PenExtensionsBase {};
class PointExtensionsModel : public gen::PointExtensionsBase {};
class RectangleExtensionsModel : public gen::RectangleExtensionsBase {};
class RegionExtensionsModel : public gen::RegionExtensionsBase {};
class RotateFlipExtensionsModel : public gen::RotateFlipExtensionsBase {};
// With an empty body the class gets only its implicit constructors, so a base constructor that
// takes arguments could be used here only after a using declaration.
class StringFormatExtensionsModel : public gen::StringFormatExtensionsBase {};

}  // namespace vemora::interop::api::extensions
