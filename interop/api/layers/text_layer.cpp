// Text layers: the type-tool block read and written, the text model made
// over it, and the edits of the whole text.
#include "api/layers/text_layer.hpp"

#include <optional>
#include <string>

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/geometry/font_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text/text_font_info_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/warp/warp_settings_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/psd/text_render.hpp"
#include "vemora/engine/psd/warp.hpp"
#include "vemora/interop/text.hpp"

#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers {

namespace epsd = engine::psd;
namespace etx = engine::psd::text;
namespace d = engine::psd::descriptor;

namespace {

constexpr epsd::FourCC kTySh = epsd::fourcc("TySh");
constexpr epsd::FourCC kLegacyTySh = epsd::fourcc("tySh");

// The records of a document with a type-tool block come back as text layers.
const bool text_kind_registered = [] {
    LayerModel::add_maker([](const std::shared_ptr<engine::image::LayerImage>& image) -> std::shared_ptr<Layer> {
        const epsd::Layer& r = *image->record_ref();
        if (r.is_group() || r.is_section_divider() || !r.blocks().find(kTySh)) return nullptr;
        return std::make_shared<TextLayer>(image);
    });
    return true;
}();

std::int32_t orientation_of(const epsd::TypeToolBlock& b) {
    const d::Value* v = b.text.find("Ornt");
    return v && v->type == d::type::enumerated && v->id2.text == "Vrtc" ? 2 : 0;
}

}  // namespace

epsd::TypeToolBlock TextLayerModel::block() const {
    const epsd::TaggedBlock* b = record().blocks().find(kTySh);
    if (!b) throw engine::InvalidOperationException("The layer holds no text.");
    return epsd::parse_type_tool(b->data);
}

void TextLayerModel::put_block(const epsd::TypeToolBlock& b) {
    write_block(record(), b);
    appearance_changed();
}

// The type-tool block written into the record. A Photoshop 5 record of the
// text (`tySh`) beside it describes the text as it was: once the block
// changes, the old record would show readers that know only it a text
// that is no longer the layer's, so it is dropped, as Photoshop drops it
// when it saves such a layer.
void TextLayerModel::write_block(epsd::Layer& record, const epsd::TypeToolBlock& b) {
    std::vector<std::uint8_t> bytes = epsd::encode(b);
    const epsd::TaggedBlock* now = record.blocks().find(kTySh);
    if (!now || now->data != bytes) record.blocks().remove(kLegacyTySh);
    record.blocks().set_data(kTySh, std::move(bytes));
}

const std::shared_ptr<text::TextState>& TextLayerModel::state() {
    if (state_) return state_;
    const epsd::TypeToolBlock b = block();
    const std::vector<std::uint8_t>* data = b.engine_data();
    if (!data) throw engine::InvalidOperationException("The layer's text has no engine data.");
    auto s = std::make_shared<text::TextState>();
    s->doc = etx::TextDocument(etx::parse(*data));
    for (const etx::Portion& p : s->doc.portions()) s->portions.push_back(std::make_shared<etx::Portion>(p));
    s->orientation = orientation_of(b);
    // The text objects may outlive the layer model: they write through it
    // only while it lives.
    TextLayerModel* self = this;
    std::weak_ptr<const Object> alive = shared_from_this();
    s->commit = [self, alive](text::TextState& st) {
        if (alive.expired()) throw engine::InvalidOperationException("The text's layer no longer exists.");
        self->commit(st);
    };
    state_ = std::move(s);
    return state_;
}

void TextLayerModel::commit(text::TextState& st) {
    epsd::TypeToolBlock b = block();
    const int before = orientation_of(b);
    st.apply_portions();
    const std::vector<std::uint8_t> data = etx::write(st.doc.data());
    if (!b.engine_data() || *b.engine_data() != data) b.set_engine_data(data);
    const std::u16string plain = st.doc.text();
    // A layer named after its text is named after the new text; a name of
    // its own stays.
    std::optional<std::string> renamed;
    if (const std::u16string was = b.plain_text(); was != plain) {
        b.text.set(d::Identifier("Txt "), d::Value::of_text(plain));
        if (record().name() == utf16_to_utf8(epsd::text_layer_name(was)))
            renamed = utf16_to_utf8(epsd::text_layer_name(plain));
    }
    if (before != st.orientation)
        b.text.set(d::Identifier("Ornt"), d::Value::of_enum("Ornt", st.orientation == 2 ? "Vrtc" : "Hrzn"));
    if (st.doc.writing_direction() != st.orientation) {
        st.doc.set_writing_direction(st.orientation);
        b.set_engine_data(etx::write(st.doc.data()));
    }
    // (A text that cannot be drawn leaves the layer as it was, its name too.)
    render(b, st.doc, true);
    if (renamed) record().set_name(*renamed);
}

// The block is written into the record and the layer's pixels become the
// rendered text, so that the composite and every export show it. Documents
// of other modes than RGB and grayscale keep the pixels they have. The text
// is drawn before anything is written: a warp that cannot be drawn leaves
// the layer as it was.
void TextLayerModel::render(const epsd::TypeToolBlock& block, etx::TextDocument& doc, bool text_update) {
    epsd::TypeToolBlock b = block;
    epsd::Document* d = document();
    const epsd::ColorMode mode = d->color_mode();
    // A warped text keeps the pixels it has when the document was opened
    // without warp repaints.
    if ((mode != epsd::ColorMode::RGB && mode != epsd::ColorMode::Grayscale) ||
        (!d->warp_repaint_allowed() && !engine::psd::warp::is_identity(b.warp))) {
        write_block(record(), b);
        appearance_changed();
        return;
    }
    const int width = static_cast<int>(d->width()), height = static_cast<int>(d->height());
    etx::RenderOptions options;
    options.ignore_box_width = text_update && d->text_width_ignored_on_update();
    options.path = etx::path_of(*d, b);
    etx::RenderedText r = etx::render(b, doc, width, height, options);
    // Box text that grew past its box widens the box to its widest line,
    // so that the record lays the text out as it is drawn.
    if (const auto box = doc.box_bounds(); options.ignore_box_width && box) {
        const bool vertical = doc.writing_direction() == 2;
        const double along = vertical ? (*box)[3] - (*box)[1] : (*box)[2] - (*box)[0];
        if (r.widest_line > along) {
            doc.set_box_width(std::ceil(r.widest_line));
            b.set_engine_data(etx::write(doc.data()));
            r = etx::render(b, doc, width, height, options);
        }
    }
    write_block(record(), b);
    substitutions_ = r.substitutions;
    engine::image::write_text_pixels(*d, record(), r);
    record_changed();
}

void TextLayerModel::replace_text(const String& text, const std::optional<double>& size,
                                  const std::optional<engine::drawing::Color>& color,
                                  const std::optional<engine::drawing::Point>& left_top) {
    if (!text) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'text')");
    if (size) text::check_font_size(*size);
    const auto& st = state();
    const etx::Portion* first = st->portions.empty() ? nullptr : st->portions.front().get();
    auto p = std::make_shared<etx::Portion>(st->doc.make_portion(first, text::paragraph_text(text)));
    if (size) {
        etx::Node& style = p->style();
        if (etx::Node* n = style.find("FontSize"); n && n->kind == etx::Node::Kind::Number) {
            n->set_number(*size);
        } else {
            style.set("FontSize", etx::Node::real(*size));
        }
    }
    if (color) {
        etx::Node c = etx::Node::dict();
        c.set("Type", etx::Node::integer(1));
        etx::Node values = etx::Node::array();
        for (std::uint8_t v : {color->a(), color->r(), color->g(), color->b()}) values.push(etx::Node::real(v / 255.0));
        c.set("Values", std::move(values));
        p->style().set("FillColor", std::move(c));
    }
    st->portions.assign(1, p);
    commit(*st);
    if (left_top) {
        // The text moves with the layer: the transform's translation by the
        // distance from the layer's corner to the new one.
        epsd::TypeToolBlock b = block();
        const epsd::Rect& r = record().bounds();
        b.transform[4] += double(left_top->x()) - r.left;
        b.transform[5] += double(left_top->y()) - r.top;
        render(b, st->doc, true);
    }
}

// ---------------------------------------------------------------- members

void TextLayer::call_000_UpdateText(const String& text) {
    replace_text(text, std::nullopt, std::nullopt, std::nullopt);
}
void TextLayer::call_001_UpdateText(const String& text, float font_size) {
    replace_text(text, font_size, std::nullopt, std::nullopt);
}
void TextLayer::call_002_UpdateText(const String& text, const Color& color) {
    replace_text(text, std::nullopt, color.value, std::nullopt);
}
void TextLayer::call_003_UpdateText(const String& text, float font_size, const Color& color) {
    replace_text(text, font_size, color.value, std::nullopt);
}
void TextLayer::call_004_UpdateText(const String& text, const Point& left_top_coordinate, float font_size) {
    replace_text(text, font_size, std::nullopt, left_top_coordinate.value);
}
void TextLayer::call_005_UpdateText(const String& text, const Point& left_top_coordinate, const Color& color) {
    replace_text(text, std::nullopt, color.value, left_top_coordinate.value);
}
void TextLayer::call_006_UpdateText(const String& text, const Point& left_top_coordinate) {
    replace_text(text, std::nullopt, std::nullopt, left_top_coordinate.value);
}
void TextLayer::call_007_UpdateText(const String& text, const Point& left_top_coordinate, float font_size,
                                    const Color& color) {
    replace_text(text, font_size, color.value, left_top_coordinate.value);
}

std::shared_ptr<Array<std::shared_ptr<text::TextFontInfo>>> TextLayer::call_000_GetFonts() {
    std::vector<std::shared_ptr<text::TextFontInfo>> out;
    for (const etx::FontInfo& f : state()->doc.fonts())
        out.push_back(std::make_shared<text::TextFontInfo>(std::make_shared<etx::FontInfo>(f)));
    return std::make_shared<Array<std::shared_ptr<text::TextFontInfo>>>(std::move(out));
}

String TextLayer::get_Text() {
    return text::string_of(block().plain_text());
}

// The text the layer's text model holds now, with the edits not yet
// written back (the Text property reads the record).
String TextLayer::get_InnerText() {
    std::u16string s;
    for (const auto& p : state()->portions) s += p->text;
    return text::string_of(s);
}

// The text's box: the 'bounds' item of the text descriptor, in the text's
// own coordinates.
RectangleF TextLayer::get_TextBoundBox() {
    const epsd::TypeToolBlock b = block();
    const d::Descriptor* box = b.text.object("bounds");
    if (!box) return engine::drawing::RectangleF();
    const double l = box->number("Left", 0), t = box->number("Top ", 0);
    const double r = box->number("Rght", 0), bo = box->number("Btom", 0);
    return engine::drawing::RectangleF(float(l), float(t), float(r - l), float(bo - t));
}
void TextLayer::set_TextBoundBox(const RectangleF& v) {
    epsd::TypeToolBlock b = block();
    d::Descriptor box;
    if (const d::Descriptor* old = b.text.object("bounds"))
        box = *old;
    else
        box.class_id = "bounds";
    const engine::drawing::RectangleF& r = v.value;
    auto put = [&](const char* key, double x) {
        if (d::Value* old = box.find(key); old && old->type == d::type::unit_float) {
            old->number = x;
        } else {
            box.set(d::Identifier(key), d::Value::of_unit_float(epsd::fourcc("#Pnt"), x));
        }
    };
    put("Left", r.x());
    put("Top ", r.y());
    put("Rght", double(r.x()) + r.width());
    put("Btom", double(r.y()) + r.height());
    b.text.set(d::Identifier("bounds"), d::Value::of_object(std::move(box)));
    put_block(b);
}

std::shared_ptr<Font> TextLayer::get_Font() {
    const auto& st = state();
    if (st->portions.empty()) return nullptr;
    auto t = text::make_text(st);
    auto style = t->get_Items()->items.front()->get_Style();
    const String name = style->get_FontName();
    return std::make_shared<Font>(std::make_shared<engine::drawing::Font>(
        name ? std::optional<std::string_view>(*name) : std::nullopt, float(style->get_FontSize())));
}

std::shared_ptr<text::IText> TextLayer::get_TextData() {
    return text::make_text(state());
}

Color TextLayer::get_TextColor() {
    const auto& st = state();
    if (st->portions.empty()) return engine::drawing::Color::from_argb(255, 0, 0, 0);
    return text::make_text(st)->get_Items()->items.front()->get_Style()->get_FillColor();
}

std::shared_ptr<Array<double>> TextLayer::get_TransformMatrix() {
    const epsd::TypeToolBlock b = block();
    return std::make_shared<Array<double>>(std::vector<double>(b.transform.begin(), b.transform.end()));
}
void TextLayer::set_TransformMatrix(const std::shared_ptr<Array<double>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    if (v->items.size() != 6)
        throw engine::ArgumentException("A transform matrix has six values (xx, xy, yx, yy, tx, ty), not " +
                                        std::to_string(v->items.size()) + ".");
    for (double x : v->items)
        if (!std::isfinite(x)) throw engine::ArgumentException("The values of a transform matrix must be finite.");
    epsd::TypeToolBlock b = block();
    std::copy(v->items.begin(), v->items.end(), b.transform.begin());
    render(b, state()->doc, false);
}

// Text is resized as Photoshop scales a type layer: the text's transform
// is scaled about the layer's top left corner so that its ink takes the new
// size, and the outlines are drawn again at that scale, sharp whatever the
// resampling asked for.
void TextLayer::call_000_Resize(int32_t new_width, int32_t new_height, ResizeType resize_type) {
    (void)resize_type;
    if (new_width <= 0 || new_height <= 0)
        throw engine::ArgumentOutOfRangeException("The new width and height must be positive.");
    const epsd::Rect r = record().bounds();
    if (r.empty()) throw engine::InvalidOperationException("The text layer has no pixels to resize.");
    const double sx = double(new_width) / r.width(), sy = double(new_height) / r.height();
    epsd::TypeToolBlock b = block();
    auto& t = b.transform;
    t = {t[0] * sx, t[1] * sy, t[2] * sx, t[3] * sy, r.left + (t[4] - r.left) * sx, r.top + (t[5] - r.top) * sy};
    render(b, state()->doc, false);
}

// The record's warp descriptor, kept in step: every edit through the
// settings writes the type-tool block again. The settings hold the layer
// weakly, so they outlive it harmlessly.
std::shared_ptr<warp::WarpSettings> TextLayer::get_WarpSettings() {
    auto descriptor = std::make_shared<engine::psd::descriptor::Descriptor>(block().warp);
    std::weak_ptr<Object> weak = shared_from_this();
    return warp::warp_settings_over(std::move(descriptor), [weak](const engine::psd::descriptor::Descriptor& w) {
        auto self = std::dynamic_pointer_cast<TextLayer>(weak.lock());
        if (!self) return;
        epsd::TypeToolBlock b = self->block();
        b.warp = w;
        write_block(self->record(), b);
    });
}

void TextLayer::set_WarpSettings(const std::shared_ptr<warp::WarpSettings>& v) {
    epsd::TypeToolBlock b = block();
    if (v) {
        b.warp = v->warp();
    } else {
        // No warp: the style none, bent by nothing; other items stay.
        engine::psd::warp::set_style(b.warp, engine::psd::warp::Style::None);
        engine::psd::warp::set_value(b.warp, 0);
        engine::psd::warp::set_perspective(b.warp, 0);
        engine::psd::warp::set_perspective_other(b.warp, 0);
    }
    write_block(record(), b);
}

}  // namespace vemora::interop::api::fileformats::psd::layers

namespace vemora::interop::api::fileformats::psd {

namespace {

// New text is set as Photoshop sets it by default: 12 pt, black, in the
// default font, as point text whose baseline starts one ascent below the
// rectangle's top.
constexpr double kNewTextSize = 12;
constexpr double kAscent = 0.8;

}  // namespace

std::shared_ptr<layers::TextLayer> PsdImage::call_000_AddTextLayer(const String& text, const Rectangle& rect) {
    namespace epsd = engine::psd;
    if (!text) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'text')");
    namespace etx = engine::psd::text;
    const std::u16string plain = layers::text::paragraph_text(text);
    const engine::drawing::Rectangle& r = rect.value;
    engine::check_image_size(r.width(), r.height(), "rect");
    const etx::EngineData data = etx::default_engine_data(plain, u"ArialMT", kNewTextSize, {1, 0, 0, 0});
    const double ascent = kNewTextSize * kAscent;
    const engine::psd::TypeToolBlock block =
        engine::psd::make_type_tool(data, plain, {1, 0, 0, 1, double(r.x()), double(r.y()) + ascent},
                                    {0, -ascent, double(r.width()), double(r.height()) - ascent});
    psd().take_written_pixels(true);
    epsd::Document& d = document();
    epsd::Layer& record = d.add_layer(utf16_to_utf8(epsd::text_layer_name(plain)),
                                      epsd::rect_of_area(r.x(), r.y(), r.width(), r.height()));
    record.blocks().set_data(epsd::fourcc("TySh"), engine::psd::encode(block));
    psd().layers_changed();
    auto layer = std::dynamic_pointer_cast<layers::TextLayer>(layer_at(d.layers().size() - 1));
    // The new layer's pixels are its rendered text.
    if (layer) layer->get_TextData()->call_000_UpdateLayerData();
    return layer;
}

}  // namespace vemora::interop::api::fileformats::psd
