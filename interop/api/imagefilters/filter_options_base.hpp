// The base of the filter options: each holds the engine filter it stands
// for, which the filter operations of images and documents run. Values are
// checked as they are given, so an options object never holds a filter the
// engine would refuse.
#pragma once

#include "gen/interop/imagefilters/imagefilters/filteroptions/filter_options_base_base.hpp"
#include "vemora/engine/imaging/filters.hpp"

#include <memory>
#include <utility>

namespace vemora::interop::api::imagefilters::filteroptions {

class FilterOptionsBaseModel : public gen::FilterOptionsBaseBase {
public:
    // The engine filter these options stand for.
    virtual engine::imaging::Filter engine_filter() const = 0;
};

// A concrete options class over its engine filter F.
template <class Base, class F>
class FilterModel : public EngineObject<Base, F> {
public:
    using EngineObject<Base, F>::EngineObject;
    engine::imaging::Filter engine_filter() const override { return *this->object; }

protected:
    static std::shared_ptr<F> checked(F filter) {
        engine::imaging::check_filter(filter);
        return std::make_shared<F>(std::move(filter));
    }
    template <class Field, class V>
    void update(Field field, V v) {
        F candidate = *this->object;
        candidate.*field = v;
        engine::imaging::check_filter(candidate);
        *this->object = std::move(candidate);
    }
    // The filter with the settings a base class changes.
    template <class Settings>
    void check_settings(const Settings& settings) {
        F candidate = *this->object;
        static_cast<Settings&>(candidate) = settings;
        engine::imaging::check_filter(candidate);
    }
};

}  // namespace vemora::interop::api::imagefilters::filteroptions
