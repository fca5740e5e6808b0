/*
 * Describes which pages of a document a save takes, and turns that into the engine's selection.
 * The constructors reduce page lists, ranges, titles and single pages to a mode with a list of
 * pages or titles, and pass these through the public setters so that the same checks apply.
 * Optional lists keep "not set" apart from "set but empty". At the save, selection() gathers the
 * fields and reads the per-page rasterization settings from the objects the caller assigned.
 */
#include "gen/interop/imageoptions/imageoptions/multi_page_options_model.hpp"

#include "api/convert.hpp"
#include "gen/interop/imageoptions/imageoptions/vector_rasterization_options_model.hpp"

#include <string>

namespace vemora::interop::api::imageoptions {

using Selection = engine::formats::MultiPageSelection;

namespace {

// A null array means not set and gives nullopt, while an empty array gives an empty list. A null
// entry throws, with what naming it: "A page title must not be null."
std::optional<std::vector<std::string>> strings_of(const std::shared_ptr<Array<String>>& array, const char* what) {
    if (!array) return std::nullopt;
    std::vector<std::string> out;
    for (const String& s : array->items) {
        if (!s) throw engine::ArgumentNullException(std::string("A ") + what + " must not be null.");
        out.push_back(*s);
    }
    return out;
}

// The reverse of strings_of: an unset list becomes a null array, and an empty one stays an empty
// array.
std::shared_ptr<Array<String>> array_of(const std::optional<std::vector<std::string>>& items) {
    return items ? make_array<String>(*items) : nullptr;
}

// The pages of ranges, in order.
std::vector<std::int32_t> pages_of(const std::shared_ptr<Array<std::shared_ptr<IntRange>>>& ranges) {
    // Unlike the plain page list, where null means not set, a null array of ranges is refused.
    if (!ranges) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'ranges')");
    std::vector<std::int32_t> pages;
    for (const auto& range : ranges->items) {
        if (!range) throw engine::ArgumentNullException("A page range must not be null. (Parameter 'ranges')");
        // Ranges are joined in the order given, without sorting or removing repeats: values {1, 2}
        // and {2, 3} give 1, 2, 2, 3.
        pages.insert(pages.end(), range->values.begin(), range->values.end());
    }
    return pages;
}

// Shared by the constructors that select something. A null page or title list leaves that field
// unset, but the mode is set regardless.
std::shared_ptr<MultiPageOptions> made(Selection::Mode mode, std::optional<std::vector<std::int32_t>> pages,
                                       std::optional<std::vector<std::string>> titles,
                                       const engine::drawing::Rectangle& area = {}) {
    auto model = std::make_shared<MultiPageOptions>();
    model->set_Mode(static_cast<MultiPageMode>(mode));
    if (pages) model->set_Pages(make_array<std::int32_t>(*pages));
    if (titles) model->set_PageTitles(make_array<String>(*titles));
    // Goes through the setter, so a constructor given an area with a negative size throws just as
    // the property does. Without an area argument a default rectangle is stored.
    model->set_ExportArea(Rectangle(area));
    return model;
}

std::optional<std::vector<std::int32_t>> ints_of(const std::shared_ptr<Array<std::int32_t>>& array) {
    if (!array) return std::nullopt;
    return array->items;
}

}  // namespace

// Fields that are not set keep the Selection's own defaults. A null rasterization entry is passed
// on as a null pointer and not skipped, so positions hold: {null, A} gives two entries with A
// still second. If it were dropped, A would move to the first place.
Selection MultiPageOptionsModel::selection() const {
    Selection s;
    s.mode = static_cast<Selection::Mode>(mode_);
    if (pages_) s.pages = *pages_;
    if (titles_) s.titles = *titles_;
    if (layer_names_) s.layer_names = *layer_names_;
    s.export_area = {export_area_.x(), export_area_.y(), export_area_.width(), export_area_.height()};
    s.merge_layers = merge_layers_;
    // The settings as they are at the save: the objects are the caller's.
    if (page_rasterization_)
        for (const auto& options : page_rasterization_->items)
            s.page_rasterization.push_back(
                options ? std::make_shared<const engine::formats::VectorRasterization>(options->rasterization())
                        : nullptr);
    return s;
}

// Nothing selected: every page.
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_000_MultiPageOptions() {
    return std::make_shared<MultiPageOptions>();
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_001_MultiPageOptions(
    const std::shared_ptr<Array<int32_t>>& pages) {
    // The mode is Pages even when the array is null; the list is then simply not set.
    return made(Selection::Mode::Pages, ints_of(pages), std::nullopt);
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_002_MultiPageOptions(
    const std::shared_ptr<Array<int32_t>>& pages, const Rectangle& export_area) {
    return made(Selection::Mode::Pages, ints_of(pages), std::nullopt, export_area.value);
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_003_MultiPageOptions(
    const std::shared_ptr<Array<String>>& page_titles) {
    return made(Selection::Mode::Titles, std::nullopt, strings_of(page_titles, "page title"));
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_004_MultiPageOptions(
    const std::shared_ptr<Array<String>>& page_titles, const Rectangle& export_area) {
    return made(Selection::Mode::Titles, std::nullopt, strings_of(page_titles, "page title"), export_area.value);
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_005_MultiPageOptions(
    const std::shared_ptr<Array<std::shared_ptr<IntRange>>>& ranges) {
    // The engine receives the joined page numbers under the mode Range, not the bounds of each
    // range.
    return made(Selection::Mode::Range, pages_of(ranges), std::nullopt);
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_006_MultiPageOptions(
    const std::shared_ptr<Array<std::shared_ptr<IntRange>>>& ranges, const Rectangle& export_area) {
    return made(Selection::Mode::Range, pages_of(ranges), std::nullopt, export_area.value);
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_007_MultiPageOptions(const std::shared_ptr<IntRange>& range) {
    // Must come before range->values is read below, and it names the parameter in the error.
    if (!range) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'range')");
    return made(Selection::Mode::Range, range->values, std::nullopt);
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_008_MultiPageOptions(const std::shared_ptr<IntRange>& range,
                                                                              const Rectangle& export_area) {
    if (!range) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'range')");
    return made(Selection::Mode::Range, range->values, std::nullopt, export_area.value);
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_009_MultiPageOptions(int32_t page) {
    // A single page becomes a list of one: 3 gives {3}. The number is not compared with a page
    // count here, as no document is known yet.
    return made(Selection::Mode::Pages, std::vector<std::int32_t>{page}, std::nullopt);
}
std::shared_ptr<MultiPageOptions> MultiPageOptions::ctor_010_MultiPageOptions(int32_t page,
                                                                              const Rectangle& export_area) {
    return made(Selection::Mode::Pages, std::vector<std::int32_t>{page}, std::nullopt, export_area.value);
}

// Replaces the pages rather than adding to them, and switches the mode to Range. pages_of runs
// first, so a null range throws before either field has changed. Titles and the export area stay
// as they were.
void MultiPageOptions::call_000_InitPages(const std::shared_ptr<Array<std::shared_ptr<IntRange>>>& ranges) {
    pages_ = pages_of(ranges);
    mode_ = static_cast<std::int32_t>(Selection::Mode::Range);
}

std::shared_ptr<Array<int32_t>> MultiPageOptions::get_Pages() {
    return pages_ ? make_array<std::int32_t>(*pages_) : nullptr;
}
// Changes only the list, not the mode: a caller moving from titles to pages has to set the mode
// too.
void MultiPageOptions::set_Pages(const std::shared_ptr<Array<int32_t>>& v) {
    pages_ = ints_of(v);
}
std::shared_ptr<Array<String>> MultiPageOptions::get_PageTitles() {
    return array_of(titles_);
}
void MultiPageOptions::set_PageTitles(const std::shared_ptr<Array<String>>& v) {
    titles_ = strings_of(v, "page title");
}
Rectangle MultiPageOptions::get_ExportArea() {
    return Rectangle(export_area_);
}
// A width or height of zero passes, and so does a negative x or y; only a size such as -1 by 10 is
// refused, with the old area kept.
void MultiPageOptions::set_ExportArea(const Rectangle& v) {
    if (v.value.width() < 0 || v.value.height() < 0)
        throw engine::ArgumentException("The export area must not have a negative size. (Parameter 'value')");
    export_area_ = v.value;
}
MultiPageMode MultiPageOptions::get_Mode() {
    return static_cast<MultiPageMode>(mode_);
}
// Accepts 0 to 3, so 4 throws with "The multi-page mode 4 is no MultiPageMode." The number is
// later cast to the engine's Selection::Mode, so the two enums must keep the same values.
void MultiPageOptions::set_Mode(MultiPageMode v) {
    auto value = static_cast<std::int32_t>(v);
    if (value < 0 || value > 3)
        throw engine::ArgumentOutOfRangeException("The multi-page mode " + std::to_string(value) +
                                                  " is no MultiPageMode. (Parameter 'value')");
    mode_ = value;
}
// Kept by reference, as assigned; null entries draw their pages as the
// save's own settings say.
std::shared_ptr<Array<std::shared_ptr<VectorRasterizationOptions>>> MultiPageOptions::get_PageRasterizationOptions() {
    return page_rasterization_;
}
void MultiPageOptions::set_PageRasterizationOptions(
    const std::shared_ptr<Array<std::shared_ptr<VectorRasterizationOptions>>>& v) {
    page_rasterization_ = v;
}

std::shared_ptr<Array<String>> MultiPageOptions::get_OutputLayersNames() {
    return array_of(layer_names_);
}
// Replaces the whole list, and null unsets it. A null entry throws before the assignment, so the
// earlier names remain. The names play no part in the mode.
void MultiPageOptions::set_OutputLayersNames(const std::shared_ptr<Array<String>>& v) {
    layer_names_ = strings_of(v, "layer name");
}
bool MultiPageOptions::get_MergeLayers() {
    return merge_layers_;
}
void MultiPageOptions::set_MergeLayers(bool v) {
    merge_layers_ = v;
}

}  // namespace vemora::interop::api::imageoptions
