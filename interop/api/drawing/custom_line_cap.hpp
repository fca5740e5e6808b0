// CustomLineCap: a line cap drawn from paths.
#pragma once

#include "gen/interop/drawing/custom_line_cap_base.hpp"

namespace vemora::interop::api {

class CustomLineCapModel : public gen::CustomLineCapBase {};

}  // namespace vemora::interop::api
