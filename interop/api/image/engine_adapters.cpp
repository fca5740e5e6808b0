#include "api/image/engine_adapters.hpp"

#include "api/convert.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/color/pixel_data_format_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"

#include <limits>

namespace vemora::interop::api {

namespace {

namespace ed = engine::drawing;

// Any palette object, read through its members.
class PaletteAdapter final : public ed::IColorPalette {
public:
    explicit PaletteAdapter(std::shared_ptr<api::IColorPalette> palette) : palette_(std::move(palette)) {}
    std::int32_t entries_count() const override { return palette_->get_EntriesCount(); }
    std::vector<std::int32_t> argb_32_entries() const override {
        auto entries = palette_->get_Argb32Entries();
        return entries ? entries->items : std::vector<std::int32_t>{};
    }
    std::vector<ed::Color> entries() const override {
        std::vector<ed::Color> out;
        if (auto entries = palette_->get_Entries())
            for (const Color& c : entries->items) out.push_back(c.value);
        return out;
    }
    bool is_compact_palette() const override { return palette_->get_IsCompactPalette(); }
    std::int32_t get_nearest_color_index(std::int32_t argb) const override {
        return palette_->call_000_GetNearestColorIndex(argb);
    }
    std::int32_t get_nearest_color_index(const ed::Color& color) const override {
        return palette_->call_001_GetNearestColorIndex(Color(color));
    }
    std::int32_t get_argb_32_color(std::int32_t index) const override {
        return palette_->call_000_GetArgb32Color(index);
    }
    ed::Color get_color(std::int32_t index) const override { return palette_->call_000_GetColor(index).value; }

private:
    std::shared_ptr<api::IColorPalette> palette_;
};

std::shared_ptr<PixelDataFormat> format_model(const ed::PixelDataFormat& format) {
    // Formats are immutable; the model shares the engine's object.
    return std::make_shared<PixelDataFormat>(std::const_pointer_cast<ed::PixelDataFormat>(format.shared_from_this()));
}

std::int32_t length_of(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw engine::OverflowException("The array is too long for a .NET array.");
    return static_cast<std::int32_t>(size);
}

class ConverterAdapter final : public ed::IColorConverter {
public:
    explicit ConverterAdapter(std::shared_ptr<api::IColorConverter> converter) : converter_(std::move(converter)) {}
    std::int32_t convert(const ed::PixelDataFormat& source_format, std::span<const std::uint8_t> data,
                         std::int32_t offset, std::int32_t bit_start, std::int32_t samples_count,
                         std::int32_t lines_count, const ed::PixelDataFormat& dest_format,
                         std::span<std::uint8_t> output_data, std::int32_t output_offset) override {
        return converter_->call_000_Convert(format_model(source_format), Bytes{data.data(), length_of(data.size())},
                                            offset, bit_start, samples_count, lines_count, format_model(dest_format),
                                            Buffer{output_data.data(), length_of(output_data.size())}, output_offset);
    }

private:
    std::shared_ptr<api::IColorConverter> converter_;
};

}  // namespace

std::shared_ptr<ed::IColorPalette> engine_palette_of(const std::shared_ptr<IColorPalette>& palette) {
    if (!palette) return nullptr;
    if (auto* own = dynamic_cast<ColorPalette*>(palette.get())) return own->object;
    return std::make_shared<PaletteAdapter>(palette);
}

std::shared_ptr<ed::IColorConverter> engine_converter_of(const std::shared_ptr<IColorConverter>& converter) {
    if (!converter) return nullptr;
    return std::make_shared<ConverterAdapter>(converter);
}

void Argb32LoaderAdapter::process(const ed::Rectangle& part, std::span<const std::int32_t> pixels,
                                  const ed::Point& start, const ed::Point& end) {
    loader_->call_000_Process(Rectangle(part),
                              make_array<std::int32_t>(std::vector<std::int32_t>(pixels.begin(), pixels.end())),
                              Point(start), Point(end));
}

void ColorLoaderAdapter::process(const ed::Rectangle& part, std::span<const std::int32_t> pixels,
                                 const ed::Point& start, const ed::Point& end) {
    std::vector<Color> colors;
    colors.reserve(pixels.size());
    for (std::int32_t argb : pixels) colors.emplace_back(ed::Color::from_argb(argb));
    loader_->call_000_Process(Rectangle(part), std::make_shared<Array<Color>>(std::move(colors)), Point(start),
                              Point(end));
}

void RawLoaderAdapter::process(const ed::Rectangle& part, std::span<const std::uint8_t> data, const ed::Point& start,
                               const ed::Point& end) {
    loader_->call_000_Process(Rectangle(part), Bytes{data.data(), length_of(data.size())}, Point(start), Point(end));
}

}  // namespace vemora::interop::api
