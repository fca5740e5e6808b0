/*
 * Stores a 5 by 5 colour matrix as 25 floats in one row-by-row array, and a pair of old and new
 * colours for remapping. The matrix can be filled from an array of rows, read back as rows, or
 * reached one element at a time, and all three ways share the same index rule. Nothing is
 * calculated with the colours here; the classes only hold the values.
 */
#include "api/convert.hpp"
#include "gen/interop/drawing/color_map_model.hpp"
#include "gen/interop/drawing/color_matrix_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

std::shared_ptr<ColorMatrix> ColorMatrix::ctor_000_ColorMatrix() {
    return std::make_shared<ColorMatrix>();
}

// The grid must be five rows of five: anything else would leave elements
// undefined or drop some silently.
std::shared_ptr<ColorMatrix> ColorMatrix::ctor_001_ColorMatrix(
    const std::shared_ptr<Array<std::shared_ptr<Array<float>>>>& new_color_matrix) {
    // The outer array and its length are tested before a matrix is made. Rows are tested one by
    // one in the loop, since the outer array may hold null rows or rows of different lengths.
    if (!new_color_matrix) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'newColorMatrix')");
    if (new_color_matrix->items.size() != 5)
        throw engine::ArgumentException("A color matrix has five rows. (Parameter 'newColorMatrix')");
    // Starts as the identity and is overwritten row by row. If a later row is refused, the
    // exception drops this half-filled object, so the caller does not get a mix of given and
    // identity values.
    auto out = std::make_shared<ColorMatrix>();
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& row = new_color_matrix->items[i];
        if (!row || row->items.size() != 5)
            throw engine::ArgumentException(
                "Each row of a color matrix has five elements. (Parameter 'newColorMatrix')");
        // Row i starts at i * 5: the element in row 2, column 3 goes to m[13], the one
        // get_Matrix23 reads.
        for (std::size_t j = 0; j < 5; ++j) out->m[i * 5 + j] = row->items[j];
    }
    return out;
}

// Makes new arrays on each call, so editing the returned grid leaves the matrix as it was. The
// result has the five by five form that the constructor taking a grid accepts, so it can be passed
// back there for a copy.
std::shared_ptr<Array<std::shared_ptr<Array<float>>>> ColorMatrix::call_000_GetMatrix() {
    std::vector<std::shared_ptr<Array<float>>> rows;
    // The end of the range is exclusive: row 4 copies m[20] up to m[24], with m.begin() + 25 as
    // its end.
    for (std::size_t i = 0; i < 5; ++i)
        rows.push_back(std::make_shared<Array<float>>(std::vector<float>(m.begin() + i * 5, m.begin() + i * 5 + 5)));
    return std::make_shared<Array<std::shared_ptr<Array<float>>>>(std::move(rows));
}

// In the accessors from here on, the first digit is the row and the second the column, both
// counted from 0: element RC is m[R * 5 + C], so Matrix31 is m[16]. The setters take the value as
// it is, NaN and infinity included.
float ColorMatrix::get_Matrix00() {
    return m[0];
}
void ColorMatrix::set_Matrix00(float v) {
    m[0] = v;
}
float ColorMatrix::get_Matrix01() {
    return m[1];
}
void ColorMatrix::set_Matrix01(float v) {
    m[1] = v;
}
float ColorMatrix::get_Matrix02() {
    return m[2];
}
void ColorMatrix::set_Matrix02(float v) {
    m[2] = v;
}
float ColorMatrix::get_Matrix03() {
    return m[3];
}
void ColorMatrix::set_Matrix03(float v) {
    m[3] = v;
}
float ColorMatrix::get_Matrix04() {
    return m[4];
}
void ColorMatrix::set_Matrix04(float v) {
    m[4] = v;
}
float ColorMatrix::get_Matrix10() {
    return m[5];
}
void ColorMatrix::set_Matrix10(float v) {
    m[5] = v;
}
float ColorMatrix::get_Matrix11() {
    return m[6];
}
void ColorMatrix::set_Matrix11(float v) {
    m[6] = v;
}
float ColorMatrix::get_Matrix12() {
    return m[7];
}
void ColorMatrix::set_Matrix12(float v) {
    m[7] = v;
}
float ColorMatrix::get_Matrix13() {
    return m[8];
}
void ColorMatrix::set_Matrix13(float v) {
    m[8] = v;
}
float ColorMatrix::get_Matrix14() {
    return m[9];
}
void ColorMatrix::set_Matrix14(float v) {
    m[9] = v;
}
float ColorMatrix::get_Matrix20() {
    return m[10];
}
void ColorMatrix::set_Matrix20(float v) {
    m[10] = v;
}
float ColorMatrix::get_Matrix21() {
    return m[11];
}
void ColorMatrix::set_Matrix21(float v) {
    m[11] = v;
}
float ColorMatrix::get_Matrix22() {
    return m[12];
}
void ColorMatrix::set_Matrix22(float v) {
    m[12] = v;
}
float ColorMatrix::get_Matrix23() {
    return m[13];
}
void ColorMatrix::set_Matrix23(float v) {
    m[13] = v;
}
float ColorMatrix::get_Matrix24() {
    return m[14];
}
void ColorMatrix::set_Matrix24(float v) {
    m[14] = v;
}
float ColorMatrix::get_Matrix30() {
    return m[15];
}
void ColorMatrix::set_Matrix30(float v) {
    m[15] = v;
}
float ColorMatrix::get_Matrix31() {
    return m[16];
}
void ColorMatrix::set_Matrix31(float v) {
    m[16] = v;
}
float ColorMatrix::get_Matrix32() {
    return m[17];
}
void ColorMatrix::set_Matrix32(float v) {
    m[17] = v;
}
float ColorMatrix::get_Matrix33() {
    return m[18];
}
void ColorMatrix::set_Matrix33(float v) {
    m[18] = v;
}
float ColorMatrix::get_Matrix34() {
    return m[19];
}
void ColorMatrix::set_Matrix34(float v) {
    m[19] = v;
}
float ColorMatrix::get_Matrix40() {
    return m[20];
}
void ColorMatrix::set_Matrix40(float v) {
    m[20] = v;
}
float ColorMatrix::get_Matrix41() {
    return m[21];
}
void ColorMatrix::set_Matrix41(float v) {
    m[21] = v;
}
float ColorMatrix::get_Matrix42() {
    return m[22];
}
void ColorMatrix::set_Matrix42(float v) {
    m[22] = v;
}
float ColorMatrix::get_Matrix43() {
    return m[23];
}
void ColorMatrix::set_Matrix43(float v) {
    m[23] = v;
}
float ColorMatrix::get_Matrix44() {
    return m[24];
}
void ColorMatrix::set_Matrix44(float v) {
    m[24] = v;
}
// These three counts describe the fixed size of m: five elements along each of two dimensions make
// 25. They must change together with the array and the loops above.
int32_t ColorMatrix::getsa_MatrixDimensionElementsCount() {
    return 5;
}
int32_t ColorMatrix::getsa_MatrixDimensionsCount() {
    return 2;
}
int32_t ColorMatrix::getsa_MatrixTotalElementsCount() {
    return 25;
}

std::shared_ptr<ColorMap> ColorMap::ctor_000_ColorMap() {
    return std::make_shared<ColorMap>();
}
// The map holds plain engine colours. The getters wrap them in a new interop Color and the setters
// take the value out of one, so the map shares no object with the caller.
Color ColorMap::get_OldColor() {
    return Color(old_color);
}
void ColorMap::set_OldColor(const Color& v) {
    old_color = v.value;
}
Color ColorMap::get_NewColor() {
    return Color(new_color);
}
void ColorMap::set_NewColor(const Color& v) {
    new_color = v.value;
}

}  // namespace vemora::interop::api
