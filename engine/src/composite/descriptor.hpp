// A read-only view of action descriptors, the key/value trees that layer
// effects, fill layers and artboards are stored in. Only what compositing
// needs to decide is read; the bytes themselves stay in their blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemora::engine::composite::detail {

struct Descriptor;

struct DescriptorValue {
    enum class Type : std::uint8_t { Other, Object, List, Number, Text, Enum, Integer, Boolean };
    Type type = Type::Other;
    double number = 0;  // doub, UntF (unit in `text`), long
    bool boolean = false;
    std::string text;  // enum value, unit, or TEXT (UTF-8)
    std::shared_ptr<const Descriptor> object;
    std::vector<DescriptorValue> list;
};

struct Descriptor {
    std::string class_id;
    std::vector<std::pair<std::string, DescriptorValue>> items;

    const DescriptorValue* find(std::string_view key) const;
    const Descriptor* object(std::string_view key) const;
    bool boolean(std::string_view key, bool when_absent) const;
    double number(std::string_view key, double when_absent) const;
};

// Parses a descriptor body (class name, class id, items); `bytes` starts at
// the body. Throws FormatException when the bytes do not form one.
Descriptor parse_descriptor(std::span<const std::uint8_t> bytes);
// The same after `skip` bytes of block header and the u32 descriptor
// version (16).
Descriptor parse_versioned_descriptor(std::span<const std::uint8_t> bytes, std::size_t skip);

}  // namespace vemora::engine::composite::detail
