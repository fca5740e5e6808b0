// The Gaussian blur and sharpen options over their convolution base, and
// the Gauss and motion Wiener options over their deconvolution base.
#pragma once

#include "gen/interop/imagefilters/imagefilters/filteroptions/convolution_filter_options_model.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/deconvolution_filter_options_model.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/gauss_wiener_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/gaussian_blur_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/motion_wiener_filter_options_base.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/sharpen_filter_options_base.hpp"

namespace vemora::interop::api::imagefilters::filteroptions {

// The four classes here share one pattern: the base carries the common settings, and a protected
// static helper builds the engine filter from the few values that are specific to the class.
class GaussianBlurFilterOptionsModel
    : public ConvolutionModel<gen::GaussianBlurFilterOptionsBase, engine::imaging::GaussianBlurFilter> {
public:
    using ConvolutionModel::ConvolutionModel;

protected:
    // Static, so a derived class can call it for a constructor argument before the object exists.
    // With radius 5 and sigma 4.0 only those two fields are set; the rest stay as default
    // construction leaves them.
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
    // The integer goes to size, not to a radius as in the blur.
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
    // The second value is smooth; no sigma is taken, so that of the engine filter is not set here.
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
    // Smooth comes before angle. Both are doubles, so swapping them at a call would compile
    // without complaint.
    static Engine motion_wiener(int length, double smooth, double angle) {
        Engine f;
        f.length = length, f.smooth = smooth, f.angle = angle;
        return f;
    }
};

}  // namespace vemora::interop::api::imagefilters::filteroptions
