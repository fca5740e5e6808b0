// Compares two documents field by field and pixel by pixel.
#pragma once

#include "vemora/engine/psd/document.hpp"

#include <string>

namespace vemora::engine::testing {

// Empty when equal, else what differs first.
std::string compare_documents(const psd::Document& a, const psd::Document& b);

}  // namespace vemora::engine::testing
