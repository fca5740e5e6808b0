/*
 * Answers the size queries of a vector image by asking the engine image on each call, so no size
 * is cached here.
 */
#include "gen/interop/image/vector_image_model.hpp"

namespace vemora::interop::api {

SizeF VectorImage::get_SizeF() {
    return SizeF(vector().size_f());
}
float VectorImage::get_WidthF() {
    return vector().width_f();
}
float VectorImage::get_HeightF() {
    return vector().height_f();
}
int32_t VectorImage::get_Width() {
    return vector().width();
}
int32_t VectorImage::get_Height() {
    return vector().height();
}

}  // namespace vemora::interop::api
