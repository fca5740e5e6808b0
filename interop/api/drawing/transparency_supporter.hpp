// TransparencySupporter: an object with an opacity, the base of Pen.
#pragma once

#include "gen/interop/drawing/transparency_supporter_base.hpp"

namespace vemora::interop::api {

class TransparencySupporterModel : public gen::TransparencySupporterBase {};

}  // namespace vemora::interop::api
