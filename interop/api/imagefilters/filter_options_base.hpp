// The filter options: each holds the engine filter it stands for, which
// the filter operations of images and documents run. Values are checked
// as they are given, so an options object never holds a filter the engine
// would refuse.
#pragma once

#include "gen/interop/imagefilters/imagefilters/filteroptions/big_rectangular_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/bilateral_smoothing_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/convolution_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/deconvolution_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/filter_options_base_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/gauss_wiener_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/gaussian_blur_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/median_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/motion_wiener_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/sharpen_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/small_rectangular_filter_options_base.hpp"
#include "vemora/engine/imaging/filters.hpp"

#include <memory>
#include <utility>

namespace vemora::interop::api::imagefilters::filteroptions {

class FilterOptionsBaseModel : public gen::FilterOptionsBaseBase {
public:
    // The engine filter these options stand for.
    virtual engine::imaging::Filter engine_filter() const = 0;
};

class ConvolutionFilterOptionsModel : public gen::ConvolutionFilterOptionsBase {
protected:
    virtual engine::imaging::ConvolutionSettings& convolution() = 0;
    // Refuses the filter when the change leaves it out of range, and then
    // keeps the values it had.
    virtual void check_convolution(const engine::imaging::ConvolutionSettings& candidate) = 0;
};

class DeconvolutionFilterOptionsModel : public gen::DeconvolutionFilterOptionsBase {
protected:
    virtual engine::imaging::DeconvolutionSettings& deconvolution() = 0;
    virtual void check_deconvolution(const engine::imaging::DeconvolutionSettings& candidate) = 0;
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

template <class Base, class F>
class ConvolutionModel : public FilterModel<Base, F> {
public:
    using FilterModel<Base, F>::FilterModel;

protected:
    engine::imaging::ConvolutionSettings& convolution() override { return *this->object; }
    void check_convolution(const engine::imaging::ConvolutionSettings& c) override { this->check_settings(c); }
};

template <class Base, class F>
class DeconvolutionModel : public FilterModel<Base, F> {
public:
    using FilterModel<Base, F>::FilterModel;

protected:
    engine::imaging::DeconvolutionSettings& deconvolution() override { return *this->object; }
    void check_deconvolution(const engine::imaging::DeconvolutionSettings& d) override { this->check_settings(d); }
};

class BigRectangularFilterOptionsModel
    : public FilterModel<gen::BigRectangularFilterOptionsBase, engine::imaging::BoxFilter> {
public:
    using FilterModel::FilterModel;
};

class SmallRectangularFilterOptionsModel
    : public FilterModel<gen::SmallRectangularFilterOptionsBase, engine::imaging::BoxFilter> {
public:
    using FilterModel::FilterModel;
};

class MedianFilterOptionsModel : public FilterModel<gen::MedianFilterOptionsBase, engine::imaging::MedianFilter> {
public:
    using FilterModel::FilterModel;
};

class BilateralSmoothingFilterOptionsModel
    : public FilterModel<gen::BilateralSmoothingFilterOptionsBase, engine::imaging::BilateralFilter> {
public:
    using FilterModel::FilterModel;

protected:
    static Engine with_size(int size) {
        Engine f;
        f.size = size;
        return f;
    }
};

class GaussianBlurFilterOptionsModel
    : public ConvolutionModel<gen::GaussianBlurFilterOptionsBase, engine::imaging::GaussianBlurFilter> {
public:
    using ConvolutionModel::ConvolutionModel;

protected:
    static Engine gaussian_blur(int radius, double sigma) {
        Engine f;
        f.radius = radius, f.sigma = sigma;
        return f;
    }
};

class SharpenFilterOptionsModel
    : public ConvolutionModel<gen::SharpenFilterOptionsBase, engine::imaging::SharpenFilter> {
public:
    using ConvolutionModel::ConvolutionModel;

protected:
    static Engine sharpen(int size, double sigma) {
        Engine f;
        f.size = size, f.sigma = sigma;
        return f;
    }
};

class GaussWienerFilterOptionsModel
    : public DeconvolutionModel<gen::GaussWienerFilterOptionsBase, engine::imaging::GaussWienerFilter> {
public:
    using DeconvolutionModel::DeconvolutionModel;

protected:
    static Engine gauss_wiener(int radius, double smooth) {
        Engine f;
        f.radius = radius, f.smooth = smooth;
        return f;
    }
};

class MotionWienerFilterOptionsModel
    : public DeconvolutionModel<gen::MotionWienerFilterOptionsBase, engine::imaging::MotionWienerFilter> {
public:
    using DeconvolutionModel::DeconvolutionModel;

protected:
    static Engine motion_wiener(int length, double smooth, double angle) {
        Engine f;
        f.length = length, f.smooth = smooth, f.angle = angle;
        return f;
    }
};

}  // namespace vemora::interop::api::imagefilters::filteroptions
