// The scalar XMP values: Boolean, Date, Integer and Real, each rendering the
// text XMP stores for it.
#pragma once

#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_boolean_base.hpp"
#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_date_base.hpp"
#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_integer_base.hpp"
#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_real_base.hpp"
#include "vemora/engine/formats/xmp.hpp"

#include <cstdint>

namespace vemora::interop::api::xmp::types::basic {

class XmpBooleanModel : public gen::XmpBooleanBase {
public:
    bool value = false;
};

class XmpDateModel : public gen::XmpDateBase {
public:
    // The date as XMP writes it, at the precision it was given; `value`
    // is the same instant as the DateTime it crossed as.
    engine::formats::xmp::Date date;
    DateTimeValue value{};
};

class XmpIntegerModel : public gen::XmpIntegerBase {
public:
    std::int64_t value = 0;
};

class XmpRealModel : public gen::XmpRealBase {
public:
    float value = 0;
};

}  // namespace vemora::interop::api::xmp::types::basic
