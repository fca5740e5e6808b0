// What the tests of the hand-written interop models share: delegates
// resolved by type key and member key, handles the test owns, and a fixture
// that takes the module's side of the callbacks. A named namespace, so that
// every unit of the test program has the one fixture class.
#pragma once

#include "gen/interop/color/cmyk_color_model.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/color/pixel_data_format_model.hpp"
#include "gen/interop/geometry/string_format_model.hpp"
#include "vemora/interop/callbacks.hpp"
#include "vemora/interop/collections.hpp"
#include "vemora/interop/object.hpp"
#include "vemora/interop/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern "C" int vemora_clr_assembly_resolve(const char* type_key, const char* member_key, void** out);

namespace vemora::interop::tests {

using namespace vemora::interop;
namespace api = vemora::interop::api;

// What a simple shell command (a program and its arguments) prints,
// without the last line break (Pillow under Debian's python3 reads the
// files the tests write). It reads nothing, and is killed with all it
// started when it hangs, so that the test fails instead of holding the run.
inline std::string command_output(const std::string& command) {
    FILE* p = ::popen(("/usr/bin/timeout -s KILL 300 " + command + " </dev/null").c_str(), "r");
    if (!p) return "<no python>";
    std::string out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}
namespace d = vemora::engine::drawing;

constexpr const char* kColor = "WrpNs_Vemora.WrpNs_PSD.WrpCs_Color_342FE80E";
constexpr const char* kCmykColor = "WrpNs_Vemora.WrpNs_PSD.WrpCs_CmykColo_A8DABD8E";
constexpr const char* kCmykColorHelper = "WrpNs_Vemora.WrpNs_PSD.WrpCs_CmykColo_C6E05467";
constexpr const char* kIColorPalette = "WrpNs_Vemora.WrpNs_PSD.WrpCs_IColorPa_68AD57B7";
constexpr const char* kColorPalette = "WrpNs_Vemora.WrpNs_PSD.WrpCs_ColorPal_112EA87D";
constexpr const char* kColorPaletteHelper = "WrpNs_Vemora.WrpNs_PSD.WrpCs_ColorPal_8F551CE9";
constexpr const char* kPixelDataFormat = "WrpNs_Vemora.WrpNs_PSD.WrpCs_PixelDat_DAAB05F9";
constexpr const char* kFont = "WrpNs_Vemora.WrpNs_PSD.WrpCs_Font_5237490B";
constexpr const char* kFontSettings = "WrpNs_Vemora.WrpNs_PSD.WrpCs_FontSett_E756B2AC";
constexpr const char* kStringFormat = "WrpNs_Vemora.WrpNs_PSD.WrpCs_StringFo_BF027441";
constexpr const char* kDisposableObject = "WrpNs_Vemora.WrpNs_PSD.WrpCs_Disposab_6401A281";
constexpr const char* kObjectHost = "Vemora.Drelon.Interop.ObjectHost";

// A delegate of the assembly, typed as the module calls it.
template <class Signature>
Signature* delegate(const char* type_key, const std::string& member_key) {
    void* fn = nullptr;
    if (vemora_clr_assembly_resolve(type_key, member_key.c_str(), &fn) != 0 || !fn)
        throw std::runtime_error("no delegate " + member_key);
    return reinterpret_cast<Signature*>(fn);
}

// A handle the test owns.
class Handle {
public:
    explicit Handle(void* handle = nullptr) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle() { release_handle(handle_); }

    void* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    template <class T>
    T& as() const {
        return dynamic_cast<T&>(deref_handle(handle_));
    }
    // The record of a handle argument (value type, interface, array or
    // equality operand: a handle record is tag 0 for all of them).
    const VariantArg* arg() {
        record_ = VariantArg{variant_tags::ColHandle, 0, handle_};
        return &record_;
    }

private:
    void* handle_;
    VariantArg record_{};
};

template <class T>
Handle array_of(std::vector<T> items) {
    return Handle(make_handle(std::make_shared<Array<T>>(std::move(items))));
}

template <class Model>
std::vector<Model> items_of(const Handle& array) {
    return array.as<Array<Model>>().items;
}

// The module's side of the callbacks: strings and bytes are heap objects the
// test takes back; the exception callback keeps what it was told.
struct Reported {
    std::string type;
    std::string message;
};

class InteropModels : public ::testing::Test {
protected:
    void SetUp() override {
        ModuleCallbacks& cb = module_callbacks();
        saved_ = cb;
        cb.str_builder = [](const char16_t* data, std::int32_t count) -> PyRef {
            return new std::u16string(data, static_cast<std::size_t>(count));
        };
        cb.bytes_builder = [](const std::uint8_t* data, std::int32_t count) -> PyRef {
            return new std::vector<std::uint8_t>(data, data + count);
        };
        cb.exception = [](PyRef type, PyRef message) { reported_ = Reported{take_string(type), take_string(message)}; };
        reported_.reset();
        handles_before_ = live_handle_count();
    }
    void TearDown() override {
        module_callbacks() = saved_;
        EXPECT_FALSE(reported_) << "unexpected " << reported_->type << ": " << reported_->message;
        EXPECT_EQ(live_handle_count(), handles_before_) << "a call kept or lost a handle";
    }

    static std::string take_string(PyRef text) {
        std::unique_ptr<std::u16string> owned(static_cast<std::u16string*>(text));
        return owned ? utf16_to_utf8(*owned) : std::string("<null>");
    }
    static std::vector<std::uint8_t> take_bytes(PyRef bytes) {
        std::unique_ptr<std::vector<std::uint8_t>> owned(static_cast<std::vector<std::uint8_t>*>(bytes));
        return owned ? *owned : std::vector<std::uint8_t>{};
    }
    // The error the last calls reported, which is then cleared.
    static Reported error() {
        if (!reported_) return {"<none>", ""};
        Reported r = *reported_;
        reported_.reset();
        return r;
    }
    static void expect_error(const std::string& type, const std::string& message) {
        Reported r = error();
        EXPECT_EQ(r.type, type);
        EXPECT_EQ(r.message, message);
    }

    static Handle color(const d::Color& value) { return Handle(make_handle(std::make_shared<api::Color>(value))); }
    static PyStringArg text(const char* s) {
        return PyStringArg{static_cast<std::int32_t>(std::char_traits<char>::length(s)), 1, s};
    }
    static constexpr PyStringArg kNullText{-1, 1, nullptr};
    static constexpr VariantArg kNullArray{variant_tags::ColHandle, 0, nullptr};

private:
    static inline std::optional<Reported> reported_;
    ModuleCallbacks saved_;
    std::size_t handles_before_ = 0;
};

}  // namespace vemora::interop::tests
