// A small JSON reader for test expectations.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::testing {

// Holds one field per kind, of which only the one that matches kind_ is filled. The accessors do
// not check the kind: number() on a string answers 0, and array() on an object is empty.
class Json {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    static Json parse(std::string_view text);  // throws std::runtime_error

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool boolean() const { return bool_; }
    double number() const { return number_; }
    const std::string& string() const { return string_; }
    const std::vector<Json>& array() const { return array_; }
    // Tells a missing key from one whose value is null, which the index operator cannot.
    bool has(const std::string& key) const { return object_.count(key) != 0; }
    // Missing keys read as null.
    const Json& operator[](const std::string& key) const;

private:
    friend class JsonParser;
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> array_;
    std::map<std::string, Json> object_;
};

}  // namespace vemora::engine::testing
