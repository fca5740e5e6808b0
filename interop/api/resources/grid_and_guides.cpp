/*
 * Exposes the grid and guides block of a document and the single guides in it. The block's
 * accessors go through value() and edit(), whereas a GuideResource works on an engine guide of its
 * own. Guides therefore travel by copy: get_Guides hands out copies, the caller changes them, and
 * set_Guides must be called to bring the changes into the block.
 */
#include "gen/interop/resources/fileformats/psd/resources/grid_and_guides_resouce_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/guide_resource_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;

GridAndGuidesResouceModel::GridAndGuidesResouceModel() {
    init(epsd::resource_id::grid_and_guides, epsd::GridAndGuides{});
}

std::shared_ptr<GridAndGuidesResouce> GridAndGuidesResouce::ctor_000_GridAndGuidesResouce() {
    return std::make_shared<GridAndGuidesResouce>();
}
std::shared_ptr<Array<std::shared_ptr<GuideResource>>> GridAndGuidesResouce::get_Guides() {
    std::vector<std::shared_ptr<GuideResource>> out;
    // Each guide is copied into a new engine object, so set_Location on a returned guide does not
    // move the one in the block.
    for (const epsd::Guide& g : value().guides)
        out.push_back(std::make_shared<GuideResource>(std::make_shared<epsd::Guide>(g)));
    return std::make_shared<Array<std::shared_ptr<GuideResource>>>(std::move(out));
}
void GridAndGuidesResouce::set_Guides(const std::shared_ptr<Array<std::shared_ptr<GuideResource>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<epsd::Guide> guides;
    // The new list is finished before edit() is called, so a null guide halfway through throws
    // with the block's guides unchanged. An empty array is accepted and removes the guides.
    for (const auto& g : v->items) {
        if (!g) throw engine::ArgumentNullException("A guide is null. (Parameter 'value')");
        guides.push_back(*g->object);
    }
    edit([&](Value& x) { x.guides = std::move(guides); });
}
int32_t GridAndGuidesResouce::get_GuideCount() {
    // Counted from the list itself, so there is no separate number to keep in step after
    // set_Guides.
    return static_cast<int32_t>(value().guides.size());
}
int32_t GridAndGuidesResouce::get_HeaderVersion() {
    return static_cast<int32_t>(value().version);
}
void GridAndGuidesResouce::set_HeaderVersion(int32_t v) {
    edit([&](Value& x) { x.version = static_cast<std::uint32_t>(v); });
}
int32_t GridAndGuidesResouce::get_GridCycleX() {
    return static_cast<int32_t>(value().grid_cycle_x);
}
void GridAndGuidesResouce::set_GridCycleX(int32_t v) {
    // Stored unsigned with the same 32 bits: -1 becomes 4294967295 and reads back as -1.
    edit([&](Value& x) { x.grid_cycle_x = static_cast<std::uint32_t>(v); });
}
int32_t GridAndGuidesResouce::get_GridCycleY() {
    return static_cast<int32_t>(value().grid_cycle_y);
}
void GridAndGuidesResouce::set_GridCycleY(int32_t v) {
    edit([&](Value& x) { x.grid_cycle_y = static_cast<std::uint32_t>(v); });
}

// ------------------------------------------------------------ GuideResource

std::shared_ptr<GuideResource> GuideResource::ctor_000_GuideResource() {
    return std::make_shared<GuideResource>(std::make_shared<Engine>());
}
int32_t GuideResource::get_Location() {
    return object->location;
}
void GuideResource::set_Location(int32_t v) {
    object->location = v;
}
GuideDirection GuideResource::get_Direction() {
    return static_cast<GuideDirection>(object->direction);
}
void GuideResource::set_Direction(GuideDirection v) {
    const auto d = static_cast<std::uint8_t>(v);
    // Directions 0 and 1 pass; 2 throws before the assignment, so the guide keeps its old
    // direction.
    if (d > 1)
        throw engine::ArgumentOutOfRangeException("The guide direction " + std::to_string(d) +
                                                  " is unknown. (Parameter 'value')");
    object->direction = d;
}
// A guide's bytes in the block: its location and its direction.
int32_t GuideResource::getsa_GuideResourceSize() {
    // Four bytes of location and one of direction, so two guides take 10 bytes.
    return 5;
}

}  // namespace vemora::interop::api::fileformats::psd::resources
