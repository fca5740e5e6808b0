// Re-renders a paragraph text layer whose text wraps into 100 lines at
// 24 pt in Arial (drawn with its metric twin), as an edit of the text does:
// engine data parsed into the text model, shaping, line breaking, outlines
// and coverage into RGBA pixels; and first, before any glyph is drawn, a
// 500-word paragraph from the edit of its text to the layer's new pixels,
// against the goal of 50 ms. Pango and cairo draw the same text in the
// same box for comparison when Debian's Python bindings of Pango are
// installed; both times and their ratio are printed. And an edit of every
// layer of documents of 100, 500 and 2000 short text layers whose texts
// the document's text engine data ('Txt2') holds too; and text objects
// added one by one to the text engine data of a document.
#include "support/measure.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/text_render.hpp"
#include "vemora/engine/psd/type_tool.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::bench::best_ms;
namespace tx = vemora::engine::psd::text;

namespace {

// Words of ordinary prose: about 14 words fit a line of the box.
std::string prose(int words) {
    static const char* kWords[] = {"the",   "layer",  "holds",   "text",     "that",  "wraps", "inside",
                                   "its",   "box",    "while",   "glyphs",   "keep",  "their", "shapes",
                                   "and",   "lines",  "follow",  "leading",  "under", "every", "paragraph",
                                   "style", "colour", "kerning", "tracking", "of",    "a",     "document"};
    std::string out;
    for (int i = 0; i < words; ++i) {
        if (i) out += ' ';
        out += kWords[(i * 7 + i / 5) % (sizeof kWords / sizeof kWords[0])];
    }
    return out;
}

constexpr double size = 24, box_width = 1000;

// A paragraph text layer of `text` in a box `width` wide and tall enough
// for 100 lines.
TypeToolBlock paragraph_layer(const std::u16string& u, double width = box_width) {
    tx::EngineData data = tx::default_engine_data(u, u"ArialMT", size, {1, 0, 0, 0});
    tx::Node& shapes = data.root.find("EngineDict")->set("Rendered", tx::Node::dict()).set("Shapes", tx::Node::dict());
    tx::Node child = tx::Node::dict();
    tx::Node photoshop = tx::Node::dict();
    photoshop.set("ShapeType", tx::Node::integer(1));
    tx::Node bounds = tx::Node::array();
    for (double v : {0.0, 0.0, width, 100 * size * 1.2 + 50}) bounds.push(tx::Node::real(v));
    photoshop.set("BoxBounds", std::move(bounds));
    child.set("Cookie", tx::Node::dict()).set("Photoshop", std::move(photoshop));
    shapes.set("Children", tx::Node::array()).push(std::move(child));
    return make_type_tool(data, u, {1, 0, 0, 1, 10, 10}, {0, 0, width, 100 * size * 1.2});
}

// A document of `layers` text layers of one short line each, their texts
// held by the document's text engine data as well, one object a layer.
Document text_layers_document(int layers) {
    Document doc = Document::create(1000, 1000);
    const std::string empty = "\n\n<<\n>>";
    tx::EngineData all = tx::parse(std::vector<std::uint8_t>(empty.begin(), empty.end()));
    for (int i = 0; i < layers; ++i) {
        const std::string words = prose(4 + i % 5);
        const std::u16string u(words.begin(), words.end());
        const double x = 10 + (i % 20) * 45, y = 30 + (i / 20 % 40) * 24;
        const std::int32_t object = tx::add_text_object(all, u, {0, 0, 0, 0});
        TypeToolBlock b = make_type_tool(tx::default_engine_data(u, u"ArialMT", 12, {1, 0, 0, 0}), u,
                                         {1, 0, 0, 1, x, y}, {0, -10, 200, 4});
        b.text.set(descriptor::Identifier("TextIndex"), descriptor::Value::of_integer(object));
        Layer& layer = doc.add_layer(words, Rect{static_cast<std::int32_t>(y - 10), static_cast<std::int32_t>(x),
                                                 static_cast<std::int32_t>(y + 4), static_cast<std::int32_t>(x + 200)});
        layer.blocks().set_data(fourcc("TySh"), encode(b));
    }
    doc.global_blocks().set_data(fourcc("Txt2"), tx::write(all));
    return doc;
}

// An edit of a text layer's text as `update_text` makes it: the record
// and its engine data read, the text replaced by one portion, both written
// back, the text drawn (along its path, if the document's text engine data
// gives it one) and the layer's pixels replaced by it.
void edit_text(Document& doc, Layer& layer, const std::u16string& text) {
    TypeToolBlock b = parse_type_tool(layer.blocks().find(fourcc("TySh"))->data);
    tx::TextDocument d(tx::parse(*b.engine_data()));
    tx::Portion p = d.make_portion(d.portions().empty() ? nullptr : &d.portions().front(), text);
    d.portions().assign(1, std::move(p));
    d.apply();
    b.set_engine_data(tx::write(d.data()));
    b.text.set(descriptor::Identifier("Txt "), descriptor::Value::of_text(d.text()));
    tx::RenderOptions options;
    options.path = tx::path_of(doc, b);
    const tx::RenderedText r = tx::render(b, d, static_cast<int>(doc.width()), static_cast<int>(doc.height()), options);
    layer.blocks().set_data(fourcc("TySh"), encode(b));
    image::write_text_pixels(doc, layer, r);
}

}  // namespace

int main() {
    // An edit of a 500-word paragraph layer of a document, as `update_text`
    // makes it: the record and its engine data read, the text replaced by one
    // portion, the engine data and the record written back, the text drawn
    // and the layer's channels replaced by the new pixels.
    {
        Document doc = Document::create(1100, 1000);
        const std::string before = prose(480);
        Layer& layer = doc.add_layer("text", Rect{0, 0, 1000, 1100});
        layer.blocks().set_data(fourcc("TySh"),
                                encode(paragraph_layer(std::u16string(before.begin(), before.end()))));
        const std::string after = prose(500);
        const std::u16string edited(after.begin(), after.end());
        auto edit = [&] { edit_text(doc, layer, edited); };
        // The font is found and opened once per process, before the edit (a
        // word drawn); the first edit then draws every glyph of its text, and
        // the next ones find most of them drawn at their phases already.
        {
            const TypeToolBlock word = paragraph_layer(u"text");
            (void)tx::render(word, tx::TextDocument(tx::parse(*word.engine_data())), 100, 100);
        }
        const auto t = vemora::bench::Clock::now();
        edit();
        const double first = vemora::bench::ms_since(t);
        const double again = best_ms(5, edit);
        std::printf("engine: 500 words, 24 pt, from the edit to the layer's pixels: first %.1f ms, again %.1f ms "
                    "(goal 50)\n", first, again);
    }

    std::string text;
    int lines = 0;
    // Grow the text until it wraps into 100 lines.
    for (int words = 1400;; words += 20) {
        text = prose(words);
        const std::u16string u(text.begin(), text.end());
        const TypeToolBlock block = paragraph_layer(u);
        const tx::RenderedText r = tx::render(block, tx::TextDocument(tx::parse(*block.engine_data())), 1100, 3000);
        lines = static_cast<int>(std::lround((r.bounds.bottom - r.bounds.top) / (size * 1.2)));
        if (lines >= 100) break;
    }
    const std::u16string u(text.begin(), text.end());
    const TypeToolBlock block = paragraph_layer(u);
    const std::vector<std::uint8_t> engine_data = *block.engine_data();

    std::size_t ink = 0;
    const double ours = best_ms(5, [&] {
        tx::TextDocument doc(tx::parse(engine_data));
        const tx::RenderedText r = tx::render(block, doc, 1100, 3000);
        ink = static_cast<std::size_t>(r.rgba.width()) * r.rgba.height();
    });
    std::printf("engine: %d lines, %zu words, 24 pt: %.1f ms (%zu pixels)\n", lines,
                static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ') + 1), ours, ink);

    // A 500-word paragraph, as an edit of a shorter text layer re-renders.
    {
        const std::string short_text = prose(500);
        const TypeToolBlock b = paragraph_layer(std::u16string(short_text.begin(), short_text.end()));
        const std::vector<std::uint8_t> d = *b.engine_data();
        const double ms = best_ms(5, [&] { (void)tx::render(b, tx::TextDocument(tx::parse(d)), 1100, 3000); });
        std::printf("engine: 500 words, 24 pt: %.1f ms\n", ms);
    }
    // A long paragraph in a box about a word wide: every word makes a row,
    // all of them broken before the box's first 100 are drawn.
    {
        const std::string words = prose(8000);
        const TypeToolBlock b = paragraph_layer(std::u16string(words.begin(), words.end()), 120);
        const std::vector<std::uint8_t> d = *b.engine_data();
        const double ms = best_ms(3, [&] { (void)tx::render(b, tx::TextDocument(tx::parse(d)), 1100, 3000); });
        std::printf("engine: 8000 words in a box 120 px wide, 24 pt: %.1f ms\n", ms);
    }

    // Every layer of a document of many text layers edited in turn: each
    // edit costs the same whatever the number of layers.
    for (int layers : {100, 500, 2000}) {
        Document doc = text_layers_document(layers);
        const std::size_t txt2 = doc.global_blocks().find(fourcc("Txt2"))->data.size();
        int round = 0;
        const double ms = best_ms(2, [&] {
            ++round;
            for (std::size_t i = 0; i < doc.layers().size(); ++i) {
                const std::string words = prose(3 + static_cast<int>(i + round) % 5);
                edit_text(doc, doc.layers()[i], std::u16string(words.begin(), words.end()));
            }
        });
        std::printf("engine: %d text layers (Txt2 %zu KiB), every layer's text edited: %.1f ms, %.3f ms a layer\n",
                    layers, txt2 / 1024, ms, ms / layers);
    }

    // Text objects added to a document's text engine data one by one, as
    // a script adds a record a layer, then the block read once (as a save
    // reads it): each object costs the same whatever the number before it.
    for (int objects : {100, 500, 2000}) {
        const double ms = best_ms(2, [&] {
            Document doc = Document::create(1000, 1000);
            const std::string empty = "\n\n<<\n>>";
            doc.global_blocks().set_data(fourcc("Txt2"), std::vector<std::uint8_t>(empty.begin(), empty.end()));
            for (int i = 0; i < objects; ++i) {
                const std::string words = prose(4 + i % 5);
                tx::add_text_object(
                    doc.global_blocks(), std::u16string(words.begin(), words.end()),
                    {10.0 * (i % 20), 24.0 * (i / 20 % 40), 10.0 * (i % 20) + 200, 24.0 * (i / 20 % 40) + 20});
            }
            (void)std::as_const(doc.global_blocks()).find(fourcc("Txt2"))->data.size();
        });
        std::printf(
            "engine: %d text objects added to a document's Txt2 one by one, then read: %.1f ms, %.3f ms an object\n",
            objects, ms, ms / objects);
    }

    const auto path = std::filesystem::temp_directory_path() / "vemora-bench-text.txt";
    std::ofstream(path) << text;
    const std::string cmd = "/usr/bin/python3 " VEMORA_BENCH_PANGO_SCRIPT " " + path.string() + " 'Liberation Sans' " +
                            std::to_string(size) + " " + std::to_string(static_cast<int>(box_width)) +
                            " 3000 2>/dev/null";
    double pango = 0;
    int pango_lines = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%lf %d", &pango, &pango_lines) != 2) pango = 0;
        pclose(p);
    }
    std::filesystem::remove(path);
    if (pango > 0)
        std::printf("pango/cairo: %d lines: %.1f ms; engine / pango: %.2f\n", pango_lines, pango, ours / pango);
    else
        std::printf("pango/cairo: not available (Debian's python3-gi with gir1.2-pango-1.0)\n");
    return 0;
}
