// Fuzzes the engine-data parser and the type-tool records: any bytes as
// engine data text, as a 'TySh' record and as a legacy 'tySh' record. Engine exceptions are the
// expected way to refuse input; a crash, a sanitizer report, or parsed text
// that does not write back to the bytes it was read from is a finding.
// Parsed text also goes through the text model and an edit of it, and
// the list of text objects with one added, and their paths; short texts are
// drawn onto a small document.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/text_render.hpp"
#include "vemora/engine/psd/type_tool.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace vemora::engine;
using namespace vemora::engine::psd;

namespace {

void engine_data(std::span<const std::uint8_t> bytes) {
    text::EngineData d;
    try {
        d = text::parse(bytes);
    } catch (const Exception&) {
        return;
    }
    const auto again = text::write(d);
    if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    // The texts of a document's text objects, as 'Txt2' engine data, and
    // one more added.
    const std::size_t objects = text::text_objects(d).size();
    // The paths text objects are laid along, of every object (those
    // without a text among them) and one past them.
    const std::size_t count = text::text_object_count(d);
    if (count < objects) std::abort();
    for (std::size_t i = 0; i <= count; ++i) try {
            if (const auto path = text::text_path(d, i))
                if (path->segments.empty() || !(path->start <= path->end)) std::abort();
        } catch (const Exception&) {
        }
    try {
        text::EngineData more = d;
        (void)text::add_text_object(more, u"x", {0, 0, 10, 5});
        if (text::text_objects(text::parse(text::write(more))).size() != objects + 1) std::abort();
    } catch (const Exception&) {
    }
    try {
        text::TextDocument doc(d);
        (void)doc.fonts();
        if (doc.text().size() <= 64) {
            static const TypeToolBlock point = [] {
                const auto plain = text::default_engine_data(u"x", u"DejaVuSans", 20, {1, 1, 0, 0});
                return make_type_tool(plain, u"x", {1, 0, 0, 1, 10, 30}, {0, -16, 40, 4});
            }();
            (void)text::render(point, doc, 64, 48);
        }
        if (doc.apply()) std::abort();
        for (const text::Portion& p : doc.portions()) (void)doc.style_value(p, "FontSize");
        auto& ps = doc.portions();
        if (!ps.empty()) {
            ps.insert(ps.begin(), doc.make_portion(&ps.back(), u"x\r"));
            ps.back().text += u"y";
        }
        doc.apply();
        text::TextDocument back(text::parse(text::write(doc.data())));
        if (back.text() != doc.text()) std::abort();
    } catch (const Exception&) {
    }
}

void record(std::span<const std::uint8_t> bytes) {
    TypeToolBlock b;
    try {
        b = parse_type_tool(bytes);
    } catch (const Exception&) {
        return;
    }
    const auto again = encode(b);
    if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    (void)b.bounds();
    (void)b.plain_text();
    (void)b.text_index();
}

void legacy_record(std::span<const std::uint8_t> bytes) {
    LegacyTypeToolBlock b;
    try {
        b = parse_legacy_type_tool(bytes);
    } catch (const Exception&) {
        return;
    }
    const auto again = encode(b);
    if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    // An edit of the entries, written and read again.
    if (!b.fonts.empty()) b.fonts.front().design_vector.push_back(1);
    if (!b.styles.empty()) b.styles.pop_back();
    b.lines.push_back({});
    const LegacyTypeToolBlock back = parse_legacy_type_tool(encode(b));
    if (back.lines.size() != b.lines.size() || back.styles.size() != b.styles.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    engine_data(bytes);
    record(bytes);
    legacy_record(bytes);
    return 0;
}
