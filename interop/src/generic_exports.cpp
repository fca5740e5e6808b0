#include "vemora/interop/generic_exports.hpp"

namespace vemora::interop::generic {

void ElementExports::add(const char* kind, std::pair<const MemberExport*, std::size_t> members) {
    keys_.push_back(std::string("Vemora.Drelon.Generic.") + kind + element_id_);
    types_.push_back(TypeExport{keys_.back().c_str(), members.first, members.second});
}

void ElementExports::register_all() const {
    for (const TypeExport& t : types_) register_type_exports(t);
}

}  // namespace vemora::interop::generic
