// TransparencySupporter: an object with an opacity, the base of Pen.
#pragma once

#include "gen/interop/drawing/transparency_supporter_base.hpp"

namespace vemora::interop::api {

class TransparencySupporterModel : public gen::TransparencySupporterBase {
public:
    // How opaque what the object draws is: 0 (invisible) to 1 (as its
    // colours say), multiplying their alpha.
    float opacity = 1.0f;
};

}  // namespace vemora::interop::api
