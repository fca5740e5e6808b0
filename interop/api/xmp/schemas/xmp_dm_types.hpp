// The values of the xmpDM schema: the closed choices (audio channel and
// sample types, time formats) as the texts XMP writes for them, and the
// ProjectLink, Time and Timecode structures as their xmpDM fields.
#pragma once

#include "api/xmp/types/complex/complex_type_base.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/audio_channel_type_base.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/audio_sample_type_base.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/project_link_base.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/project_type_base.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/time_base.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/time_format_base.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/timecode_base.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vemora::interop::api::xmp::types::derived {
class Rational;
}

namespace vemora::interop::api::xmp::schemas::xmpdm {

class TimeFormat;

// One value of a closed choice, held as its XMP text. Two values of the
// same choice are equal when their texts are.
template <class Base>
class ChoiceModel : public Base {
public:
    ChoiceModel() = default;
    explicit ChoiceModel(std::string_view text) : text(text) {}
    std::string text;
    std::int32_t hash_code() const override {
        return static_cast<std::int32_t>(std::hash<std::string>{}(text));
    }
    bool equals(const Object& other) const override {
        auto* that = dynamic_cast<const ChoiceModel*>(&other);
        return that && that->text == text;
    }
};

class AudioChannelTypeModel : public ChoiceModel<gen::AudioChannelTypeBase> {
public:
    using ChoiceModel::ChoiceModel;
};

class AudioSampleTypeModel : public ChoiceModel<gen::AudioSampleTypeBase> {
public:
    using ChoiceModel::ChoiceModel;
};

class TimeFormatModel : public ChoiceModel<gen::TimeFormatBase> {
public:
    using ChoiceModel::ChoiceModel;
};

// xmpDM:path and xmpDM:type. The type starts as a movie, as .NET's
// default enumeration value does.
class ProjectLinkModel : public gen::ProjectLinkBase, public types::complex::StructureFields {
public:
    ProjectLinkModel();
    ProjectType kind = ProjectType::MOVIE;

protected:
    void sync_fields() override;
};

// xmpDM:scale (a rational, null when none is given) and xmpDM:value.
class TimeModel : public gen::TimeBase, public types::complex::StructureFields {
public:
    TimeModel();
    std::shared_ptr<types::derived::Rational> scale;
    std::int32_t value = 0;

protected:
    void sync_fields() override;
};

// xmpDM:timeFormat and xmpDM:timeValue.
class TimecodeModel : public gen::TimecodeBase, public types::complex::StructureFields {
public:
    TimecodeModel();
    std::shared_ptr<TimeFormat> format;
    String time_value;

protected:
    void sync_fields() override;
};

}  // namespace vemora::interop::api::xmp::schemas::xmpdm
