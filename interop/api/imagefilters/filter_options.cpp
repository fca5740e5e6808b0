// The settings that the convolution and deconvolution filters share, read
// and written through the concrete filter that holds them.
#include "gen/interop/imagefilters/imagefilters/filteroptions/convolution_filter_options_model.hpp"
#include "gen/interop/imagefilters/imagefilters/filteroptions/deconvolution_filter_options_model.hpp"

namespace vemora::interop::api::imagefilters::filteroptions {

namespace {

// Changes one field in an all-or-nothing way: the value goes into a copy, the copy is checked, and
// only then is it written back. The check must refuse by throwing, as its result is ignored. If
// factor is 1 and a new value is refused, factor is still 1 afterwards.
template <class Settings, class Field, class V, class Check>
void change(Settings& settings, Field field, V v, Check&& check) {
    Settings candidate = settings;
    candidate.*field = v;
    // Must stay ahead of the assignment below, or a refused value would remain in the filter.
    check(candidate);
    settings = candidate;
}

}  // namespace

double ConvolutionFilterOptions::get_Factor() {
    return convolution().factor;
}
void ConvolutionFilterOptions::set_Factor(double v) {
    // The check receives the whole candidate, with the new factor beside the current bias, not the
    // value alone.
    change(convolution(), &engine::imaging::ConvolutionSettings::factor, v,
           [&](const auto& c) { check_convolution(c); });
}
int32_t ConvolutionFilterOptions::get_Bias() {
    return convolution().bias;
}
void ConvolutionFilterOptions::set_Bias(int32_t v) {
    change(convolution(), &engine::imaging::ConvolutionSettings::bias, v, [&](const auto& c) { check_convolution(c); });
}

double DeconvolutionFilterOptions::get_Snr() {
    return deconvolution().snr;
}
void DeconvolutionFilterOptions::set_Snr(double v) {
    // Same route as the convolution setters, but with the deconvolution check.
    change(deconvolution(), &engine::imaging::DeconvolutionSettings::snr, v,
           [&](const auto& d) { check_deconvolution(d); });
}
double DeconvolutionFilterOptions::get_Brightness() {
    return deconvolution().brightness;
}
void DeconvolutionFilterOptions::set_Brightness(double v) {
    change(deconvolution(), &engine::imaging::DeconvolutionSettings::brightness, v,
           [&](const auto& d) { check_deconvolution(d); });
}
bool DeconvolutionFilterOptions::get_Grayscale() {
    return deconvolution().grayscale;
}
void DeconvolutionFilterOptions::set_Grayscale(bool v) {
    // Written directly, without change(), because both values of a bool are acceptable.
    deconvolution().grayscale = v;
}
// The deconvolution transforms its whole area at once, never in bands.
bool DeconvolutionFilterOptions::get_IsPartialLoaded() {
    // The answer is asked of the engine for the concrete filter, not fixed here, so it follows the
    // engine's own rule.
    return engine::imaging::filters_in_bands(engine_filter());
}

}  // namespace vemora::interop::api::imagefilters::filteroptions
