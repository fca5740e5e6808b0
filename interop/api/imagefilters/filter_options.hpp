// The box, median and bilateral filter options, and the bases of the
// convolution and deconvolution ones.
#pragma once

#include "gen/interop/imagefilters/imagefilters/filteroptions/big_rectangular_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/bilateral_smoothing_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/convolution_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/deconvolution_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/filter_options_base_model.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/median_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/small_rectangular_filter_options_base.hpp"

namespace vemora::interop::api::imagefilters::filteroptions {

// Lets shared code reach the settings inside an engine filter whose concrete type it does not
// know. The hooks belong together: change a copy, pass it to check_convolution, and write it
// through convolution() only once the check has returned.
class ConvolutionFilterOptionsModel : public gen::ConvolutionFilterOptionsBase {
protected:
    virtual engine::imaging::ConvolutionSettings& convolution() = 0;
    // Refuses the filter when the change leaves it out of range, and then
    // keeps the values it had.
    virtual void check_convolution(const engine::imaging::ConvolutionSettings& candidate) = 0;
};

// The same pair of hooks for deconvolution, with the same order: check first, then write.
class DeconvolutionFilterOptionsModel : public gen::DeconvolutionFilterOptionsBase {
protected:
    virtual engine::imaging::DeconvolutionSettings& deconvolution() = 0;
    virtual void check_deconvolution(const engine::imaging::DeconvolutionSettings& candidate) = 0;
};

// F must derive from ConvolutionSettings, since convolution() returns that part of the filter by
// reference, and Base must bring in the virtual hooks overridden here.
template <class Base, class F>
class ConvolutionModel : public FilterModel<Base, F> {
public:
    using FilterModel<Base, F>::FilterModel;

protected:
    engine::imaging::ConvolutionSettings& convolution() override { return *this->object; }
    // Settings is deduced as ConvolutionSettings, so check_settings swaps only that part in a copy
    // of F and checks the whole filter; nothing is stored.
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

// Stands for the same engine BoxFilter type as SmallRectangularFilterOptionsModel, so only the
// values held in the filter can tell the two apart once the engine has it.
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
    // Starts from the engine filter's own defaults and replaces only the size. It runs no check
    // itself; checked() is the step that refuses a bad filter.
    static Engine with_size(int size) {
        Engine f;
        f.size = size;
        return f;
    }
};

}  // namespace vemora::interop::api::imagefilters::filteroptions
