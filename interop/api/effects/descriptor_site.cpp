#include "api/effects/descriptor_site.hpp"

#include "vemora/engine/color/formulas.hpp"
#include "vemora/engine/color/single.hpp"
#include "vemora/engine/composite/effect_bounds.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/layer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

namespace vemora::interop::api::styling {

namespace epsd = engine::psd;

std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes) {
    while (bytes.size() % 4) bytes.push_back(0);
    return bytes;
}

void drop_padding(std::vector<std::uint8_t>& tail) {
    if (tail.size() < 4 && std::all_of(tail.begin(), tail.end(), [](std::uint8_t b) { return b == 0; })) tail.clear();
}

desc::Identifier key_of(std::string_view key) {
    return key.size() == 4 ? desc::Identifier(key) : desc::Identifier::string(key);
}

namespace {

class OwnSite : public DescriptorSite {
public:
    explicit OwnSite(desc::Descriptor d) : d_(std::move(d)) {}
    desc::Descriptor read() const override { return d_; }
    void edit(const std::function<void(desc::Descriptor&)>& change) override { change(d_); }

private:
    desc::Descriptor d_;
};

class ItemSite : public DescriptorSite {
public:
    ItemSite(Site parent, std::string key, std::string class_id)
        : parent_(std::move(parent)), key_(std::move(key)), class_id_(std::move(class_id)) {}
    desc::Descriptor read() const override {
        const desc::Descriptor p = parent_->read();
        if (const desc::Descriptor* o = p.object(key_)) return *o;
        desc::Descriptor empty;
        empty.class_id = key_of(class_id_);
        return empty;
    }
    void edit(const std::function<void(desc::Descriptor&)>& change) override {
        parent_->edit([&](desc::Descriptor& p) {
            desc::Descriptor* o = p.object(key_);
            if (!o) {
                desc::Descriptor made;
                made.class_id = key_of(class_id_);
                o = p.set(key_of(key_), desc::Value::of_object(std::move(made))).object.get();
            }
            change(*o);
        });
    }

    std::shared_ptr<engine::psd::Document> document() const override { return parent_->document(); }
    void document_changed() override { parent_->document_changed(); }
    std::optional<std::int16_t> expansion_count() const override { return parent_->expansion_count(); }
    bool set_expansion_count(std::int16_t v) override { return parent_->set_expansion_count(v); }
    engine::psd::TaggedBlocks* layer_blocks() const override { return parent_->layer_blocks(); }

private:
    Site parent_;
    std::string key_, class_id_;
};

class PresentItemSite : public DescriptorSite {
public:
    PresentItemSite(Site parent, std::string key) : parent_(std::move(parent)), key_(std::move(key)) {}
    desc::Descriptor read() const override {
        desc::Descriptor p = parent_->read();
        return *item(p);
    }
    void edit(const std::function<void(desc::Descriptor&)>& change) override {
        parent_->edit([&](desc::Descriptor& p) { change(*item(p)); });
    }

    std::shared_ptr<engine::psd::Document> document() const override { return parent_->document(); }
    void document_changed() override { parent_->document_changed(); }
    engine::psd::TaggedBlocks* layer_blocks() const override { return parent_->layer_blocks(); }

private:
    desc::Descriptor* item(desc::Descriptor& p) const {
        desc::Descriptor* o = p.object(key_);
        if (!o)
            throw engine::InvalidOperationException("The '" + key_ +
                                                    "' effect is no longer part of the layer's style.");
        return o;
    }
    Site parent_;
    std::string key_;
};

class ListElementSite : public DescriptorSite {
public:
    ListElementSite(Site parent, std::string key, std::size_t index)
        : parent_(std::move(parent)), key_(std::move(key)), index_(index) {}
    desc::Descriptor read() const override {
        const desc::Descriptor p = parent_->read();
        return *element(const_cast<desc::Descriptor&>(p));
    }
    void edit(const std::function<void(desc::Descriptor&)>& change) override {
        parent_->edit([&](desc::Descriptor& p) { change(*element(p)); });
    }

    std::shared_ptr<engine::psd::Document> document() const override { return parent_->document(); }
    void document_changed() override { parent_->document_changed(); }
    engine::psd::TaggedBlocks* layer_blocks() const override { return parent_->layer_blocks(); }

private:
    // A stop removed from its gradient leaves its views without an
    // element: they refuse rather than read a neighbour.
    desc::Descriptor* element(desc::Descriptor& p) const {
        desc::Value* list = p.find(key_);
        if (!list || list->type != desc::type::list || index_ >= list->list.size() || !list->list[index_].object)
            throw engine::InvalidOperationException("The gradient stop is no longer part of its gradient.");
        return list->list[index_].object.get();
    }
    Site parent_;
    std::string key_;
    std::size_t index_;
};

constexpr epsd::FourCC kLfx2 = epsd::fourcc("lfx2");

// What Photoshop writes for a layer whose style has no effect yet: the
// effects' scale and the switch that turns them all on.
desc::Descriptor empty_effects() {
    desc::Descriptor d;
    d.items.push_back({"Scl ", desc::Value::of_unit_float(epsd::fourcc("#Prc"), 100)});
    d.items.push_back({desc::Identifier::string("masterFXSwitch"), desc::Value::of_bool(true)});
    return d;
}

// The descriptor of a record's block (`Block` an EffectsBlock or a
// DescriptorBlock), made with `made_body` on the first edit when the
// record has none; every edit marks the document's composite stale.
template <class Block>
class LayerBlockSite : public DescriptorSite {
public:
    // `edited` (when given) sees the descriptor before and after each edit,
    // with the record's blocks, to keep the record's other blocks in step.
    using Edited = std::function<void(const desc::Descriptor&, const desc::Descriptor&, epsd::TaggedBlocks&)>;
    LayerBlockSite(std::shared_ptr<engine::image::LayerImage> image, epsd::FourCC key,
                   std::function<desc::Descriptor()> made_body, std::size_t offset = 0, Edited edited = nullptr)
        : image_(std::move(image)), key_(key), made_(std::move(made_body)), offset_(offset),
          edited_(std::move(edited)) {}
    desc::Descriptor read() const override {
        const epsd::TaggedBlock* b = image_->record().blocks().find(key_);
        if (!b) return made_();
        return parse(b->data).body;
    }
    void edit(const std::function<void(desc::Descriptor&)>& change) override {
        epsd::TaggedBlocks& blocks = image_->record().blocks();
        Block block;
        std::vector<std::uint8_t> data;
        if (const epsd::TaggedBlock* b = blocks.find(key_)) {
            block = parse(b->data);
            data.assign(b->data.begin(), b->data.begin() + static_cast<std::ptrdiff_t>(offset_));
        } else {
            block.body = made_();
        }
        std::optional<desc::Descriptor> before;
        if (edited_) before = block.body;
        change(block.body);
        if (edited_) edited_(*before, block.body, blocks);
        drop_padding(block.tail);
        const std::vector<std::uint8_t> body = padded(epsd::encode(block));
        data.insert(data.end(), body.begin(), body.end());
        blocks.set_data(key_, std::move(data)).padding = 0;
        image_->appearance_changed();
    }
    std::shared_ptr<engine::psd::Document> document() const override { return image_->document(); }
    void document_changed() override { image_->appearance_changed(); }
    engine::psd::TaggedBlocks* layer_blocks() const override { return &image_->record().blocks(); }
    const void* owner() const override { return image_.get(); }

private:
    Block parse(std::span<const std::uint8_t> bytes) const {
        if (bytes.size() < offset_)
            throw engine::FormatException("The '" + epsd::fourcc_string(key_) + "' block ends before its descriptor.");
        bytes = bytes.subspan(offset_);
        if constexpr (std::is_same_v<Block, epsd::EffectsBlock>)
            return epsd::parse_effects_block(bytes, epsd::fourcc_string(key_).c_str());
        else
            return epsd::parse_descriptor_block(bytes, key_);
    }
    std::shared_ptr<engine::image::LayerImage> image_;
    epsd::FourCC key_;
    std::function<desc::Descriptor()> made_;
    std::size_t offset_;
    Edited edited_;
};

constexpr epsd::FourCC kLrfx = epsd::fourcc("lrFX");

// The effects a layer without an lfx2 block shows: those of its legacy
// block when it has one (which the compositor draws then), else none. An
// edit writes them all into the new lfx2 block with the change. The legacy
// block keeps a record of every kind it knows, switched off where the
// layer has no such effect: those are not present, as Photoshop writes a
// kind a style does not use.
desc::Descriptor effects_of_record(const engine::image::LayerImage& image) {
    const epsd::TaggedBlock* b = image.record().blocks().find(kLrfx);
    if (!b) return empty_effects();
    desc::Descriptor d = engine::composite::legacy_effects_descriptor(b->data);
    for (desc::Item& item : d.items)
        if (item.value.object && !item.value.object->boolean("enab", false))
            item.value.object->set(desc::Identifier::string("present"), desc::Value::of_bool(false));
    return d;
}

// The legacy block records drop and inner shadows, glows, bevels and the
// colour overlay, and the switch over them all. Readers that know lfx2
// take it over the legacy block, but those that know only the legacy
// block would draw what an edit of these kinds changed or removed: its
// records follow the edit, keeping what only they hold. A block that
// cannot be read is left as it is.
void follow_in_legacy_block(const desc::Descriptor& before, const desc::Descriptor& after,
                            epsd::TaggedBlocks& blocks) {
    const epsd::TaggedBlock* b = blocks.find(kLrfx);
    if (!b) return;
    if (std::optional<std::vector<std::uint8_t>> data =
            engine::composite::legacy_effects_after_edit(b->data, before, after);
        data && *data != b->data)
        blocks.set_data(kLrfx, std::move(*data));
}

}  // namespace

Site own_site(desc::Descriptor d) {
    return std::make_shared<OwnSite>(std::move(d));
}
Site item_site(Site parent, std::string key, std::string class_id) {
    return std::make_shared<ItemSite>(std::move(parent), std::move(key), std::move(class_id));
}
Site present_item_site(Site parent, std::string key) {
    return std::make_shared<PresentItemSite>(std::move(parent), std::move(key));
}
Site list_element_site(Site parent, std::string key, std::size_t index) {
    return std::make_shared<ListElementSite>(std::move(parent), std::move(key), index);
}
Site layer_effects_site(std::shared_ptr<engine::image::LayerImage> image) {
    engine::image::LayerImage* record = image.get();
    return std::make_shared<LayerBlockSite<epsd::EffectsBlock>>(
        std::move(image), kLfx2, [record] { return effects_of_record(*record); }, 0, &follow_in_legacy_block);
}
Site layer_block_site(std::shared_ptr<engine::image::LayerImage> image, epsd::FourCC key,
                      std::function<desc::Descriptor()> made_body, std::size_t offset) {
    return std::make_shared<LayerBlockSite<epsd::DescriptorBlock>>(std::move(image), key, std::move(made_body),
                                                                   offset);
}

// ------------------------------------------------------------ item values

engine::drawing::Color color_of(const desc::Descriptor& c) {
    auto channel = [](double v) { return static_cast<std::int32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    const std::string& cls = c.class_id.text;
    if (cls == "RGBC") {
        if (c.find("Rd  "))
            return engine::drawing::Color::from_argb(255, channel(c.number("Rd  ", 0)), channel(c.number("Grn ", 0)),
                                                     channel(c.number("Bl  ", 0)));
        return engine::drawing::Color::from_argb(255, channel(c.number("redFloat", 0) * 255),
                                                 channel(c.number("greenFloat", 0) * 255),
                                                 channel(c.number("blueFloat", 0) * 255));
    }
    if (cls == "Grsc") {
        const std::int32_t g = channel((100 - c.number("Gry ", 0)) * 255 / 100);
        return engine::drawing::Color::from_argb(255, g, g, g);
    }
    throw engine::NotSupportedException("The colour is stored in the '" + cls +
                                        "' colour space, which is not converted to RGB here.");
}

desc::Descriptor rgb_descriptor(const engine::drawing::Color& c) {
    desc::Descriptor d;
    d.class_id = "RGBC";
    d.items.push_back({"Rd  ", desc::Value::of_double(c.r())});
    d.items.push_back({"Grn ", desc::Value::of_double(c.g())});
    d.items.push_back({"Bl  ", desc::Value::of_double(c.b())});
    return d;
}

namespace {

engine::psd::ColorComponent::Ptr component(std::uint8_t bits, const char* name, double fraction) {
    auto c = std::make_shared<engine::psd::ColorComponent>(bits, name);
    c->set_value(static_cast<std::uint64_t>(
        std::llround(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0) * double(c->max_value()))));
    return c;
}

engine::psd::RawColor::Ptr raw_of(std::vector<engine::psd::ColorComponent::Ptr> parts, std::int16_t mode) {
    auto raw =
        std::make_shared<engine::psd::RawColor>(engine::drawing::ArrayArg<engine::psd::ColorComponent::Ptr>(parts));
    raw->set_color_mode(mode);
    return raw;
}

}  // namespace

namespace {

std::array<const char*, 4> limit_names(int model) {
    if (model == 6) return {"Lightness", "A", "B", "Alpha"};
    if (model == 4)
        throw engine::NotSupportedException("The limits of an HSB noise gradient have no raw colour components.");
    return {"Red", "Green", "Blue", "Alpha"};
}

}  // namespace

engine::psd::RawColor::Ptr limits_color(const std::array<double, 4>& f, int model) {
    const auto names = limit_names(model);
    std::vector<engine::psd::ColorComponent::Ptr> parts;
    for (std::size_t i : {std::size_t{3}, std::size_t{0}, std::size_t{1}, std::size_t{2}})
        parts.push_back(component(16, names[i], f[i]));
    return raw_of(std::move(parts), static_cast<std::int16_t>(model == 6 ? 9 : 3));
}

std::array<std::optional<double>, 4> limits_of(const engine::psd::RawColor& c, int model) {
    const auto names = limit_names(model);
    std::array<std::optional<double>, 4> out;
    bool any = false;
    for (std::size_t i = 0; i < 4; ++i)
        for (const auto& p : c.components())
            if (p && p->full_name() == names[i]) {
                out[i] = double(p->value()) / double(p->max_value());
                any = any || i < 3;
            }
    if (!any)
        throw engine::ArgumentException(std::string("The raw colour has none of the ") + names[0] + ", " + names[1] +
                                        " and " + names[2] +
                                        " components of the gradient's colour model. (Parameter 'value')");
    return out;
}

std::int16_t color_mode_of(const desc::Descriptor& c) {
    const std::string& cls = c.class_id.text;
    if (cls == "CMYC") return 4;
    if (cls == "LbCl") return 9;
    if (cls == "Grsc") return 1;
    if (cls == "RGBC" || cls == "HSBC") return 3;
    throw engine::NotSupportedException("The colour is stored in the '" + cls +
                                        "' colour space, which has no mode here.");
}

engine::psd::RawColor::Ptr raw_color_of(const desc::Descriptor& c) {
    const std::int16_t mode = color_mode_of(c);
    const engine::composite::GradientColor g = engine::composite::parse_color(c);
    const auto& v = g.values;
    switch (mode) {
        case 4:
            return raw_of({component(16, "Cyan", v[0] / 100), component(16, "Magenta", v[1] / 100),
                           component(16, "Yellow", v[2] / 100), component(16, "Black", v[3] / 100)},
                          4);
        case 9:
            return raw_of({component(16, "Lightness", v[0] / 100), component(16, "A", (v[1] + 128) / 255),
                           component(16, "B", (v[2] + 128) / 255)},
                          9);
        case 1:
            return raw_of({component(16, "Gray", 1 - v[0] / 100)}, 1);
        default:
            break;
    }
    const auto rgb = g.to_rgb();
    return raw_of({component(8, "Alpha", 1), component(8, "Red", rgb[0]), component(8, "Green", rgb[1]),
                   component(8, "Blue", rgb[2])},
                  3);
}

desc::Descriptor color_descriptor_of(const engine::psd::RawColor& c) {
    auto part = [&](const char* name) -> std::optional<double> {
        for (const auto& p : c.components())
            if (p && p->full_name() == name) return double(p->value()) / double(p->max_value());
        return std::nullopt;
    };
    auto has = [&](std::initializer_list<const char*> names) {
        return std::all_of(names.begin(), names.end(), [&](const char* n) { return part(n).has_value(); });
    };
    desc::Descriptor d;
    if (has({"Red", "Green", "Blue"})) {
        d.class_id = "RGBC";
        d.items.push_back({"Rd  ", desc::Value::of_double(*part("Red") * 255)});
        d.items.push_back({"Grn ", desc::Value::of_double(*part("Green") * 255)});
        d.items.push_back({"Bl  ", desc::Value::of_double(*part("Blue") * 255)});
    } else if (has({"Cyan", "Magenta", "Yellow", "Black"})) {
        d.class_id = "CMYC";
        d.items.push_back({"Cyn ", desc::Value::of_double(*part("Cyan") * 100)});
        d.items.push_back({"Mgnt", desc::Value::of_double(*part("Magenta") * 100)});
        d.items.push_back({"Ylw ", desc::Value::of_double(*part("Yellow") * 100)});
        d.items.push_back({"Blck", desc::Value::of_double(*part("Black") * 100)});
    } else if (has({"Lightness", "A", "B"})) {
        d.class_id = "LbCl";
        d.items.push_back({"Lmnc", desc::Value::of_double(*part("Lightness") * 100)});
        d.items.push_back({"A   ", desc::Value::of_double(*part("A") * 255 - 128)});
        d.items.push_back({"B   ", desc::Value::of_double(*part("B") * 255 - 128)});
    } else if (has({"Gray"})) {
        d.class_id = "Grsc";
        d.items.push_back({"Gry ", desc::Value::of_double((1 - *part("Gray")) * 100)});
    } else {
        throw engine::ArgumentException(
            "The raw colour has no RGB, CMYK, Lab or gray components to make a colour of. (Parameter 'value')");
    }
    return d;
}

desc::Descriptor color_in_mode(const desc::Descriptor& c, std::int16_t mode) {
    if (mode != 1 && mode != 3 && mode != 4 && mode != 9)
        throw engine::ArgumentOutOfRangeException(
            "A stop's colour is RGB (3), CMYK (4), Lab (9) or grayscale (1). (Parameter 'value')");
    if (color_mode_of(c) == mode) return c;
    const auto rgb = engine::composite::parse_color(c).to_rgb();
    desc::Descriptor d;
    switch (mode) {
        case 1: {
            // Gray keeps the luminance of the colour, as ink.
            const auto lab = engine::color::srgb_to_lab(static_cast<std::uint8_t>(std::lround(rgb[0] * 255)),
                                                        static_cast<std::uint8_t>(std::lround(rgb[1] * 255)),
                                                        static_cast<std::uint8_t>(std::lround(rgb[2] * 255)));
            const auto gray = engine::color::lab_to_srgb(lab[0], 0, 0);
            d.class_id = "Grsc";
            d.items.push_back({"Gry ", desc::Value::of_double((1 - gray[0] / 255.0) * 100)});
            return d;
        }
        case 4: {
            const auto ink = engine::color::plain_cmyk(rgb[0], rgb[1], rgb[2]);
            d.class_id = "CMYC";
            d.items.push_back({"Cyn ", desc::Value::of_double(ink[0] * 100)});
            d.items.push_back({"Mgnt", desc::Value::of_double(ink[1] * 100)});
            d.items.push_back({"Ylw ", desc::Value::of_double(ink[2] * 100)});
            d.items.push_back({"Blck", desc::Value::of_double(ink[3] * 100)});
            return d;
        }
        case 9: {
            const auto lab = engine::color::srgb_to_lab(static_cast<std::uint8_t>(std::lround(rgb[0] * 255)),
                                                        static_cast<std::uint8_t>(std::lround(rgb[1] * 255)),
                                                        static_cast<std::uint8_t>(std::lround(rgb[2] * 255)));
            d.class_id = "LbCl";
            d.items.push_back({"Lmnc", desc::Value::of_double(lab[0])});
            d.items.push_back({"A   ", desc::Value::of_double(lab[1])});
            d.items.push_back({"B   ", desc::Value::of_double(lab[2])});
            return d;
        }
        default:
            break;
    }
    d.class_id = "RGBC";
    d.items.push_back({"Rd  ", desc::Value::of_double(rgb[0] * 255)});
    d.items.push_back({"Grn ", desc::Value::of_double(rgb[1] * 255)});
    d.items.push_back({"Bl  ", desc::Value::of_double(rgb[2] * 255)});
    return d;
}

double number_of(const desc::Descriptor& d, std::string_view key, double when_absent) {
    const desc::Value* v = d.find(key);
    if (!v) return when_absent;
    if (const auto n = v->as_number()) return *n;
    throw engine::FormatException("The descriptor's '" + std::string(key) + "' item is no number.");
}

void set_number(desc::Descriptor& d, std::string_view key, double v, const char* unit) {
    desc::Value* old = d.find(key);
    if (old && (old->type == desc::type::double_ || old->type == desc::type::unit_float))
        old->number = v;
    else if (old && (old->type == desc::type::integer || old->type == desc::type::large_integer))
        old->integer = static_cast<std::int64_t>(std::llround(v));
    else if (unit)
        d.set(key_of(key), desc::Value::of_unit_float(epsd::fourcc(unit), v));
    else
        d.set(key_of(key), desc::Value::of_double(v));
}

void set_integer(desc::Descriptor& d, std::string_view key, std::int64_t v) {
    desc::Value* old = d.find(key);
    if (old && (old->type == desc::type::integer || old->type == desc::type::large_integer))
        old->integer = v;
    else if (old && (old->type == desc::type::double_ || old->type == desc::type::unit_float))
        old->number = static_cast<double>(v);
    else
        d.set(key_of(key), desc::Value::of_integer(static_cast<std::int32_t>(v)));
}

std::optional<std::string> enum_of(const desc::Descriptor& d, std::string_view key) {
    const desc::Value* v = d.find(key);
    if (!v) return std::nullopt;
    if (v->type != desc::type::enumerated)
        throw engine::FormatException("The descriptor's '" + std::string(key) + "' item is no enumeration.");
    return v->id2.text;
}

void set_enum(desc::Descriptor& d, std::string_view key, std::string_view type, std::string_view value) {
    d.set(key_of(key), desc::Value::of_enum(key_of(type), key_of(value)));
}

engine::psd::BlendMode blend_mode_of(const desc::Descriptor& d, std::string_view key) {
    const std::optional<std::string> name = enum_of(d, key);
    if (!name) return epsd::BlendMode::Normal;
    if (const auto mode = desc::blend_mode_of_name(*name)) return *mode;
    throw engine::FormatException("The blend mode '" + *name + "' is not one the library knows.");
}

void set_blend_mode(desc::Descriptor& d, std::string_view key, engine::psd::BlendMode mode) {
    const std::optional<desc::Identifier> name = desc::blend_mode_name_of(mode);
    if (!name)
        throw engine::ArgumentException("The blend mode '" + epsd::fourcc_string(static_cast<epsd::FourCC>(mode)) +
                                        "' cannot be given to a layer effect. (Parameter 'value')");
    d.set(key_of(key), desc::Value::of_enum("BlnM", *name));
}

std::uint8_t opacity_of(const desc::Descriptor& d, std::string_view key) {
    const double percent = number_of(d, key, 100);
    return static_cast<std::uint8_t>(std::clamp(std::lround(percent * 255 / 100), 0L, 255L));
}

void set_opacity(desc::Descriptor& d, std::string_view key, std::uint8_t v) {
    set_number(d, key, v * 100.0 / 255, "#Prc");
}

}  // namespace vemora::interop::api::styling

namespace vemora::interop::api::styling {

desc::Value color_stop(const engine::drawing::Color& c, std::int32_t location, std::int32_t midpoint) {
    desc::Descriptor s;
    s.class_id = "Clrt";
    s.items.push_back({"Clr ", desc::Value::of_object(rgb_descriptor(c))});
    s.items.push_back({"Type", desc::Value::of_enum("Clry", "UsrS")});
    s.items.push_back({"Lctn", desc::Value::of_integer(location)});
    s.items.push_back({"Mdpn", desc::Value::of_integer(midpoint)});
    return desc::Value::of_object(std::move(s));
}

desc::Value transparency_stop(double opacity, std::int32_t location, std::int32_t midpoint) {
    desc::Descriptor s;
    s.class_id = "TrnS";
    s.items.push_back({"Opct", desc::Value::of_unit_float(engine::psd::fourcc("#Prc"), opacity)});
    s.items.push_back({"Lctn", desc::Value::of_integer(location)});
    s.items.push_back({"Mdpn", desc::Value::of_integer(midpoint)});
    return desc::Value::of_object(std::move(s));
}

desc::Descriptor default_gradient() {
    using engine::drawing::Color;
    desc::Descriptor g;
    g.class_id = "Grdn";
    g.items.push_back({"Nm  ", desc::Value::of_text(u"Custom")});
    g.items.push_back({"GrdF", desc::Value::of_enum("GrdF", "CstS")});
    g.items.push_back({"Intr", desc::Value::of_double(4096)});
    g.items.push_back({"Clrs", desc::Value::of_list({color_stop(Color::from_argb(255, 0, 0, 0), 0, 50),
                                                     color_stop(Color::from_argb(255, 255, 255, 255), 4096, 50)})});
    g.items.push_back(
        {"Trns", desc::Value::of_list({transparency_stop(100, 0, 50), transparency_stop(100, 4096, 50)})});
    return g;
}

void add_color_fill(desc::Descriptor& d, const engine::drawing::Color& c) {
    d.set("Clr ", desc::Value::of_object(rgb_descriptor(c)));
}

namespace {

desc::Descriptor point(double h, double v) {
    desc::Descriptor p;
    p.class_id = "Pnt ";
    p.items.push_back({"Hrzn", desc::Value::of_unit_float(engine::psd::fourcc("#Prc"), h)});
    p.items.push_back({"Vrtc", desc::Value::of_unit_float(engine::psd::fourcc("#Prc"), v)});
    return p;
}

}  // namespace

void add_gradient_fill(desc::Descriptor& d) {
    d.set("Grad", desc::Value::of_object(default_gradient()));
    d.set("Angl", desc::Value::of_unit_float(engine::psd::fourcc("#Ang"), 90));
    d.set("Type", desc::Value::of_enum("GrdT", "Lnr "));
    d.set("Rvrs", desc::Value::of_bool(false));
    d.set("Dthr", desc::Value::of_bool(false));
    d.set("Algn", desc::Value::of_bool(true));
    d.set("Scl ", desc::Value::of_unit_float(engine::psd::fourcc("#Prc"), 100));
    d.set("Ofst", desc::Value::of_object(point(0, 0)));
}

void add_pattern_fill(desc::Descriptor& d) {
    desc::Descriptor pattern;
    pattern.class_id = "Ptrn";
    pattern.items.push_back({"Nm  ", desc::Value::of_text(u"")});
    pattern.items.push_back({"Idnt", desc::Value::of_text(u"")});
    d.set("Ptrn", desc::Value::of_object(std::move(pattern)));
    d.set("Scl ", desc::Value::of_unit_float(engine::psd::fourcc("#Prc"), 100));
    d.set("Lnkd", desc::Value::of_bool(true));
    desc::Descriptor phase;
    phase.class_id = "Pnt ";
    phase.items.push_back({"Hrzn", desc::Value::of_double(0)});
    phase.items.push_back({"Vrtc", desc::Value::of_double(0)});
    d.set("phase", desc::Value::of_object(std::move(phase)));
}

}  // namespace vemora::interop::api::styling
