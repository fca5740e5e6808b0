// Prints the engine's tables of descriptor records as JSON, for the tests
// that walk every row through the module: one entry per kind of record
// (its family and name), each row its key, type, unit, what an absent
// item reads as, and the values an enumeration takes.
#include "vemora/engine/psd/adjustment_schema.hpp"
#include "vemora/engine/psd/effect_schema.hpp"
#include "vemora/engine/psd/fill_schema.hpp"
#include "vemora/engine/psd/smart_filter_schema.hpp"
#include "vemora/engine/psd/stroke_style.hpp"

#include <cstdio>
#include <span>
#include <string>

namespace {

using namespace vemora::engine::psd;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when schema::Type grows. The results are string literals, which no caller has to free.
const char* type_name(schema::Type t) {
    switch (t) {
        case schema::Type::Boolean:
            return "bool";
        case schema::Type::Number:
            return "number";
        case schema::Type::Integer:
            return "integer";
        case schema::Type::Enumeration:
            return "enum";
        case schema::Type::Color:
            return "color";
        case schema::Type::Contour:
            return "contour";
        case schema::Type::Object:
            return "object";
        case schema::Type::Text:
            return "text";
        case schema::Type::List:
            return "list";
        case schema::Type::Raw:
            return "raw";
    }
    // Reached for a value that matches no case; the row then prints an empty type and the output
    // stays well formed.
    return "";
}

// A null pointer becomes the bare word null, so the tests can tell an absent text from an empty
// one, which prints as a pair of quotes. The text a"b comes out as "a\"b".
std::string quoted(const char* s) {
    if (!s) return "null";
    std::string out = "\"";
    for (const char* c = s; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

// Lives outside print because the separator between entries must carry over from one call to the
// next, across all the loops in main.
bool first_kind = true;

template <class Item>
void print(const char* family, const char* kind, std::span<const schema::Spec<Item>> rows) {
    std::printf("%s\n  {\"family\": %s, \"kind\": %s, \"rows\": [", first_kind ? "" : ",", quoted(family).c_str(),
                quoted(kind).c_str());
    first_kind = false;
    bool first = true;
    for (const schema::Spec<Item>& s : rows) {
        // 17 significant digits let a double be read back exactly. The strings made by quoted are
        // temporaries that last until the printf call ends, so their c_str() pointers hold.
        std::printf(
            "%s\n    {\"key\": %s, \"type\": \"%s\", \"unit\": %s, \"number\": %.17g, \"enum_type\": %s, "
            "\"enum_value\": %s, \"values\": [",
            first ? "" : ",", quoted(s.key).c_str(), type_name(s.type), quoted(s.unit).c_str(), s.number,
            quoted(s.enum_type).c_str(), quoted(s.enum_value).c_str());
        // A row without values leaves an empty list.
        for (std::size_t i = 0; i < s.values.size(); ++i)
            std::printf("%s%s", i ? ", " : "", quoted(s.values[i]).c_str());
        std::printf("]}");
        first = false;
    }
    std::printf("\n  ]}");
}

}  // namespace

int main() {
    std::printf("[");
    for (const effects::KindKeys& k : effects::kinds) print("effects", k.name, effects::table(k.kind));
    // Counting and casting relies on the kinds being numbered from 0 without gaps; effects needs
    // no cast, as its own list of kinds is walked.
    for (std::size_t i = 0; i < fills::kind_count; ++i) {
        const auto kind = static_cast<fills::Kind>(i);
        print("fills", fills::name_of(kind), fills::table(kind));
    }
    print("stroke_style", "stroke style", stroke_style::table());
    for (std::size_t i = 0; i < smart_filters::kind_count; ++i) {
        const auto kind = static_cast<smart_filters::Kind>(i);
        print("smart_filters", smart_filters::name_of(kind), smart_filters::table(kind));
    }
    for (std::size_t i = 0; i < adjustment_records::kind_count; ++i) {
        const auto kind = static_cast<adjustment_records::Kind>(i);
        print("adjustments", adjustment_records::name_of(kind), adjustment_records::table(kind));
    }
    std::printf("\n]\n");
    return 0;
}
