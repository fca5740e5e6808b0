// The hand-written interop models as the module meets them: delegates
// resolved by type key and member key, called with handles and argument
// records, errors arriving through the exception callback.
#include "gen/interop/color/cmyk_color_model.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/color/pixel_data_format_model.hpp"
#include "gen/interop/geometry/string_format_model.hpp"
#include "vemora/interop/callbacks.hpp"
#include "vemora/interop/collections.hpp"
#include "vemora/interop/object.hpp"
#include "vemora/interop/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Looks up a member by type key and member key. As delegate() below uses it, zero means success
// and the function's address is written to `out`.
extern "C" int vemora_clr_assembly_resolve(const char* type_key, const char* member_key, void** out);

namespace {

using namespace vemora::interop;
namespace api = vemora::interop::api;
namespace d = vemora::engine::drawing;

// The keys are passed on verbatim. A class and the interface it serves have separate ones, and a
// test picks which entry to use by the key alone.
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
// Members shared by objects of different classes, such as Dispose, equality, hash and text, are
// resolved under this key.
constexpr const char* kObjectHost = "Vemora.Drelon.Interop.ObjectHost";

// A delegate of the assembly, typed as the module calls it.
template <class Signature>
Signature* delegate(const char* type_key, const std::string& member_key) {
    // Starting from null catches a lookup that reports success without writing an address.
    void* fn = nullptr;
    // Throwing fails the test with the member's name, where calling a null pointer would end the
    // whole run.
    if (vemora_clr_assembly_resolve(type_key, member_key.c_str(), &fn) != 0 || !fn)
        throw std::runtime_error("no delegate " + member_key);
    // Nothing checks the cast. The Signature a test writes must agree with the exported function
    // in its result and parameters, or the call is undefined.
    return reinterpret_cast<Signature*>(fn);
}

// A handle the test owns.
class Handle {
public:
    explicit Handle(void* handle = nullptr) : handle_(handle) {}
    // The source is left null, so a handle is released by one owner only. Declaring the moves also
    // rules out copying.
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        // Swapping hands the old handle to `other`, whose destructor then releases it.
        std::swap(handle_, other.handle_);
        return *this;
    }
    // Runs for an empty or moved-from Handle too, so release_handle also gets null.
    ~Handle() { release_handle(handle_); }

    void* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    template <class T>
    T& as() const {
        // Casting to a reference throws std::bad_cast when the object is of another class, so a
        // wrong type fails the test. The result refers to the object itself, not to a copy.
        return dynamic_cast<T&>(deref_handle(handle_));
    }
    // The record of a handle argument (value type, interface, array or
    // equality operand: a handle record is tag 0 for all of them).
    const VariantArg* arg() {
        // The record is stored in this Handle, so the pointer returned is good only while the
        // Handle lives and stays in place. It is rebuilt on each call and so follows a handle
        // moved in meanwhile.
        record_ = VariantArg{variant_tags::ColHandle, 0, handle_};
        return &record_;
    }

private:
    void* handle_;
    VariantArg record_{};
};

template <class T>
Handle array_of(std::vector<T> items) {
    // T has to be the model's element type, since Array<T> is a separate class for each one and
    // the callee sees just a handle.
    return Handle(make_handle(std::make_shared<Array<T>>(std::move(items))));
}

template <class Model>
std::vector<Model> items_of(const Handle& array) {
    // Returns a copy, so the items can be used after the handle is gone. Asking for the wrong
    // element type throws from as().
    return array.as<Array<Model>>().items;
}

// The module's side of the callbacks: strings and bytes are heap objects the
// test takes back; the exception callback keeps what it was told.
struct Reported {
    std::string type;
    std::string message;
};

// SetUp puts the test's callbacks into the module's table, the delegates report through them, and
// TearDown restores the table. Two conditions then hold for a test to pass: every error it caused
// was fetched, and as many handles are alive as before it began.
class InteropModels : public ::testing::Test {
protected:
    void SetUp() override {
        ModuleCallbacks& cb = module_callbacks();
        // The old table is copied before any entry is replaced, as `cb` refers to the live one.
        saved_ = cb;
        cb.str_builder = [](const char16_t* data, std::int32_t count) -> PyRef {
            // The caller receives a heap object it must pass to take_string, which frees it; a
            // string left untaken would leak.
            return new std::u16string(data, static_cast<std::size_t>(count));
        };
        cb.bytes_builder = [](const std::uint8_t* data, std::int32_t count) -> PyRef {
            // The matching owner for this one is take_bytes, which casts back to the same vector
            // type.
            return new std::vector<std::uint8_t>(data, data + count);
        };
        cb.exception = [](PyRef type, PyRef message) {
            // Both strings are freed here even when the test never looks at the report. A second
            // error replaces an unread first one, so a test expecting several has to fetch them
            // one by one. The lambda captures nothing and can reach the report because it is
            // static.
            reported_ = Reported{take_string(type), take_string(message)};
        };
        // Being static, the report outlives a test, so it is cleared before each one.
        reported_.reset();
        handles_before_ = live_handle_count();
    }
    void TearDown() override {
        module_callbacks() = saved_;
        // An error that no test line fetched ends up here, so calls made without a check are
        // covered as well. The text is built only on failure, which keeps the dereference away
        // from an empty report.
        EXPECT_FALSE(reported_) << "unexpected " << reported_->type << ": " << reported_->message;
        // The test body's Handles are already destroyed when this runs, so a difference means that
        // a call leaked a handle or released one too many.
        EXPECT_EQ(live_handle_count(), handles_before_) << "a call kept or lost a handle";
    }

    static std::string take_string(PyRef text) {
        // Takes ownership at once. The cast must name the type that the string callback allocated.
        std::unique_ptr<std::u16string> owned(static_cast<std::u16string*>(text));
        // The marker lets a comparison tell a null string from an empty one.
        return owned ? utf16_to_utf8(*owned) : std::string("<null>");
    }
    static std::vector<std::uint8_t> take_bytes(PyRef bytes) {
        std::unique_ptr<std::vector<std::uint8_t>> owned(static_cast<std::vector<std::uint8_t>*>(bytes));
        // Null and empty look alike in the result, so the refusal checks compare the raw pointer
        // with nullptr instead.
        return owned ? *owned : std::vector<std::uint8_t>{};
    }
    // The error the last calls reported, which is then cleared.
    static Reported error() {
        // The placeholder lets a test assert that nothing was reported by comparing the type.
        if (!reported_) return {"<none>", ""};
        Reported r = *reported_;
        reported_.reset();
        return r;
    }
    static void expect_error(const std::string& type, const std::string& message) {
        // Going through error() clears the report, which is what lets TearDown accept an error
        // that was expected.
        Reported r = error();
        EXPECT_EQ(r.type, type);
        EXPECT_EQ(r.message, message);
    }

    static Handle color(const d::Color& value) { return Handle(make_handle(std::make_shared<api::Color>(value))); }
    static PyStringArg text(const char* s) {
        // The record only points at the characters, so the text has to outlive it; the tests pass
        // literals.
        return PyStringArg{static_cast<std::int32_t>(std::char_traits<char>::length(s)), 1, s};
    }
    // A null string is marked by length -1 and a null pointer, which keeps it apart from an empty
    // one of length 0.
    static constexpr PyStringArg kNullText{-1, 1, nullptr};
    // The record is present but its handle is null. Passing nullptr in place of the record is
    // another form of null, and the ICC test below uses both.
    static constexpr VariantArg kNullArray{variant_tags::ColHandle, 0, nullptr};

private:
    static inline std::optional<Reported> reported_;
    ModuleCallbacks saved_;
    std::size_t handles_before_ = 0;
};

// For every entry of the engine's colour list the test follows a round trip: static getter, value,
// packed number, name, known-colour number, and back to a colour.
TEST_F(InteropModels, NamedColoursAreTheKnownColours) {
    auto from_known = delegate<void*(std::int32_t)>(kColor, "call_000_FromKnownColor");
    auto to_known = delegate<std::int32_t(void*)>(kColor, "call_000_ToKnownColor");
    auto name = delegate<PyRef(void*)>(kColor, "get_Name");
    int count = 0;
// #Name turns the entry into text, so one list entry yields the member key, the expected name and
// the failure label. `snake` names the engine's function for the same colour.
#define CHECK_NAMED_COLOR(Name, snake, argb)                                                  \
    {                                                                                         \
        Handle c(delegate<void*()>(kColor, "getsa_" #Name)());                                \
        EXPECT_EQ(c.as<api::Color>().value, d::Color::snake()) << #Name;                      \
        EXPECT_EQ(static_cast<std::uint32_t>(c.as<api::Color>().value.to_argb()), argb) << #Name; \
        EXPECT_EQ(take_string(name(c.get())), #Name);                                         \
        std::int32_t known = to_known(c.get());                                               \
        EXPECT_EQ(known, static_cast<std::int32_t>(d::KnownColor::Name));                     \
        Handle same(from_known(known));                                                       \
        EXPECT_EQ(same.as<api::Color>().value, c.as<api::Color>().value) << #Name;            \
        ++count;                                                                              \
    }
    // The list macro applies the check to each entry, so a colour added there is tested without a
    // change here.
    VEMORA_DRAWING_KNOWN_COLORS(CHECK_NAMED_COLOR)
#undef CHECK_NAMED_COLOR
    EXPECT_EQ(count, d::kKnownColorCount);

    Handle empty(delegate<void*()>(kColor, "getsa_Empty")());
    EXPECT_TRUE(delegate<bool(void*)>(kColor, "get_IsEmpty")(empty.get()));
    // The empty colour isn't a named one, and its number is 0.
    EXPECT_EQ(to_known(empty.get()), 0);
}

TEST_F(InteropModels, ColourArraysConvertElementByElement) {
    // The set mixes opaque, half transparent, fully transparent and empty colours, since alpha is
    // what the conversions have to deal with.
    const std::vector<d::Color> colors = {d::Color::red(), d::Color::from_argb(0x80, 10, 200, 30),
                                          d::Color::dark_blue(), d::Color::transparent(), d::Color::empty()};
    std::vector<api::Color> models(colors.begin(), colors.end());
    Handle pixels = array_of(models);

    Handle cmyk(delegate<void*(const VariantArg*)>(kColor, "call_000_ToCmyk")(pixels.arg()));
    ASSERT_TRUE(cmyk) << error().message;
    auto cmyk_items = items_of<api::CmykColor>(cmyk);
    ASSERT_EQ(cmyk_items.size(), colors.size());
    std::vector<std::int32_t> packed;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        EXPECT_EQ(cmyk_items[i].value, d::Color::to_cmyk(colors[i])) << i;
        // Collects the packed values so the helper's int form can be compared with the object
        // form.
        packed.push_back(static_cast<std::int32_t>(cmyk_items[i].value.to_value()));
    }
    // The packed form of the same conversion, and back to colours.
    Handle ints(delegate<void*(const VariantArg*)>(kCmykColorHelper, "call_003_ToCmyk")(pixels.arg()));
    EXPECT_EQ(items_of<std::int32_t>(ints), packed);
    Handle back(delegate<void*(const VariantArg*)>(kCmykColor, "call_000_ToColor")(cmyk.arg()));
    auto back_items = items_of<api::Color>(back);
    ASSERT_EQ(back_items.size(), colors.size());
    // The results are checked against the engine's own way back and not against the starting
    // colours, which a trip through CMYK need not restore.
    for (std::size_t i = 0; i < colors.size(); ++i)
        EXPECT_EQ(back_items[i].value, d::CmykColor::to_color(cmyk_items[i].value)) << i;

    // Null profile streams stand for the default profiles.
    Handle icc(delegate<void*(const VariantArg*)>(kColor, "call_001_ToCmykIcc")(pixels.arg()));
    // One stream is passed as a record with a null handle and the other as no record at all; both
    // must be taken as null.
    Handle icc_null_streams(delegate<void*(const VariantArg*, const VariantArg*, const VariantArg*)>(
        kColor, "call_002_ToCmykIcc")(pixels.arg(), &kNullArray, nullptr));
    ASSERT_TRUE(icc && icc_null_streams) << error().message;
    auto icc_items = items_of<api::CmykColor>(icc);
    ASSERT_EQ(icc_items.size(), colors.size());
    // The expected values come from the engine called without any profile argument, which is its
    // default case.
    for (std::size_t i = 0; i < colors.size(); ++i)
        EXPECT_EQ(icc_items[i].value, d::Color::to_cmyk_icc(colors[i])) << i;
    EXPECT_EQ(items_of<api::CmykColor>(icc_null_streams).size(), colors.size());

    // An empty array converts to an empty one; a null array is refused.
    Handle none = array_of(std::vector<api::Color>{});
    Handle empty(delegate<void*(const VariantArg*)>(kColor, "call_000_ToCmyk")(none.arg()));
    EXPECT_TRUE(items_of<api::CmykColor>(empty).empty());
    // A refused call returns a null handle in addition to the report, and expect_error then takes
    // the report away.
    EXPECT_EQ(delegate<void*(const VariantArg*)>(kColor, "call_000_ToCmyk")(&kNullArray), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'pixels')");
    // The parameter named in the message is that of the member called: 'cmykPixels' here, 'pixels'
    // above.
    EXPECT_EQ(delegate<void*(const VariantArg*)>(kCmykColor, "call_000_ToArgb32")(&kNullArray), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'cmykPixels')");
}

TEST_F(InteropModels, CmykBytesCrossAsBytes) {
    auto to_bytes = delegate<PyRef(const VariantArg*, std::int32_t, std::int32_t)>(kCmykColorHelper,
                                                                                  "call_000_ToCmykBytes");
    // Red, white and black, in that order; the two numbers in the calls below are a start index
    // and a count within this array.
    Handle argb = array_of(std::vector<std::int32_t>{
        static_cast<std::int32_t>(0xFFFF0000u), static_cast<std::int32_t>(0xFFFFFFFFu),
        static_cast<std::int32_t>(0xFF000000u)});
    // From index 1, two pixels: white has no ink at all, and black is pure K, so the eight bytes
    // end in 255.
    EXPECT_EQ(take_bytes(to_bytes(argb.arg(), 1, 2)), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 255}));
    // Red is full magenta and yellow, which also shows that the bytes run in the order C, M, Y, K.
    EXPECT_EQ(take_bytes(to_bytes(argb.arg(), 0, 1)), (std::vector<std::uint8_t>{0, 255, 255, 0}));
    // Start 2 with count 2 would need four elements and there are three. No bytes object is made,
    // so null comes back.
    EXPECT_EQ(to_bytes(argb.arg(), 2, 2), nullptr);
    expect_error("System.ArgumentException",
                 "Offset and length were out of bounds for the array or count is greater than the number of "
                 "elements from index to the end of the source collection.");
    // A start and count of 0 are in range even for an empty array, so the null alone must cause
    // the refusal.
    EXPECT_EQ(to_bytes(&kNullArray, 0, 0), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'argbPixels')");
}

TEST_F(InteropModels, PalettesServeTheirInterface) {
    const auto red = static_cast<std::int32_t>(0xFFFF0000u);
    const auto green = static_cast<std::int32_t>(0xFF00FF00u);
    const auto blue = static_cast<std::int32_t>(0xFF0000FFu);
    // Both repeats are covered: red directly after itself and blue with green in between.
    Handle entries = array_of(std::vector<std::int32_t>{red, red, blue, green, blue});

    // A compact palette drops repeated entries, the first kept.
    Handle compact(delegate<void*(const VariantArg*, bool)>(kColorPalette, "ctor_000_ColorPalette")(entries.arg(), true));
    ASSERT_TRUE(compact) << error().message;
    Handle argb(delegate<void*(void*)>(kIColorPalette, "get_Argb32Entries")(compact.get()));
    // The order decides the indices used below: blue is entry 1 and green is entry 2.
    EXPECT_EQ(items_of<std::int32_t>(argb), (std::vector<std::int32_t>{red, blue, green}));
    EXPECT_EQ(delegate<std::int32_t(void*)>(kIColorPalette, "get_EntriesCount")(compact.get()), 3);
    Handle dark_green = color(d::Color::dark_green());
    EXPECT_EQ(delegate<std::int32_t(void*, const VariantArg*)>(kIColorPalette, "call_001_GetNearestColorIndex")(
                  compact.get(), dark_green.arg()),
              2);
    // The same entries read as Color models, this time through the class key.
    Handle colors(delegate<void*(void*)>(kColorPalette, "get_Entries")(compact.get()));
    auto color_items = items_of<api::Color>(colors);
    ASSERT_EQ(color_items.size(), 3u);
    EXPECT_EQ(color_items[1].value, d::Color::from_argb(blue));

    // A copy through the interface keeps the entries in a new palette.
    Handle copy(delegate<void*(const VariantArg*)>(kColorPalette, "call_001_CopyPalette")(compact.arg()));
    ASSERT_TRUE(copy) << error().message;
    EXPECT_NE(&copy.as<api::ColorPalette>(), &compact.as<api::ColorPalette>());
    // The compact flag is copied along with the entries.
    EXPECT_TRUE(delegate<bool(void*)>(kColorPalette, "get_IsCompactPalette")(copy.get()));
    EXPECT_EQ(delegate<std::int32_t(void*)>(kColorPalette, "get_EntriesCount")(copy.get()), 3);
    EXPECT_EQ(delegate<std::int32_t(void*, std::int32_t)>(kColorPalette, "call_000_GetArgb32Color")(copy.get(), 3), 0);
    expect_error("System.IndexOutOfRangeException", "Index was outside the bounds of the array.");

    // The standard palettes come back as interface results naming their class.
    PyObjectOutArg out{};
    delegate<void(PyObjectOutArg*)>(kColorPaletteHelper, "call_000_Create4Bit")(&out);
    Handle four_bit(out.handle);
    ASSERT_TRUE(four_bit) << error().message;
    // The caller declared just an interface, so the identity tells it which class to wrap the
    // handle in.
    EXPECT_EQ(out.type_identity, TypeInfo::identity_of("Vemora.PSD.ColorPalette"));
    EXPECT_EQ(delegate<std::int32_t(void*)>(kIColorPalette, "get_EntriesCount")(four_bit.get()), 16);
    auto has_transparent = delegate<bool(const VariantArg*)>(kColorPaletteHelper, "call_000_HasTransparentColors");
    EXPECT_FALSE(has_transparent(four_bit.arg()));
    Handle with_clear = array_of(std::vector<api::Color>{d::Color::red(), d::Color::transparent()});
    Handle clear(delegate<void*(const VariantArg*)>(kColorPalette, "ctor_003_ColorPalette")(with_clear.arg()));
    EXPECT_TRUE(has_transparent(clear.arg()));

    // What needs the image core says so; a null entry list is refused.
    delegate<void(void*, std::int32_t, PyObjectOutArg*)>(kColorPaletteHelper, "call_000_GetCloseImagePalette")(
        nullptr, 16, &out);
    expect_error("System.NotImplementedException",
                 "not implemented: Vemora.PSD.ColorPaletteHelper.GetCloseImagePalette(RasterImage image, int32 "
                 "entries_count)");
    EXPECT_EQ(delegate<void*(const VariantArg*)>(kColorPalette, "ctor_001_ColorPalette")(&kNullArray), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'argb32Entries')");
}

// The copy is taken before the dispose, so the test can show both that the disposed object refuses
// its members and that the copy shares nothing with it.
TEST_F(InteropModels, DisposedStringFormatRefusesItsMembers) {
    auto disposed = delegate<bool(void*)>(kDisposableObject, "get_Disposed");
    auto dispose = delegate<void(void*)>(kObjectHost, "Dispose");
    auto alignment = delegate<std::int32_t(void*)>(kStringFormat, "get_Alignment");
    auto copy_of = delegate<void*(void*)>(kStringFormat, "ctor_002_StringFormat");

    Handle format(delegate<void*()>(kStringFormat, "ctor_000_StringFormat")());
    delegate<void(void*, std::int32_t)>(kStringFormat, "set_Alignment")(format.get(), 1);
    // Both numbers are exact in binary, so comparing floats for equality is sound here.
    Handle tabs = array_of(std::vector<float>{8.0f, 16.5f});
    delegate<void(void*, float, const VariantArg*)>(kStringFormat, "call_000_SetTabStops")(format.get(), 2.0f,
                                                                                            tabs.arg());
    Handle copy(copy_of(format.get()));
    EXPECT_EQ(alignment(copy.get()), 1);
    Handle copied_tabs(delegate<void*(void*)>(kStringFormat, "get_TabStops")(copy.get()));
    EXPECT_EQ(items_of<float>(copied_tabs), (std::vector<float>{8.0f, 16.5f}));
    EXPECT_FALSE(disposed(format.get()));

    // Disposing is not releasing: the handle stays valid, get_Disposed still answers, and the
    // Handle's destructor releases it at the end.
    dispose(format.get());
    dispose(format.get());  // a second dispose does nothing
    EXPECT_TRUE(disposed(format.get()));
    const std::string refused = "Cannot access a disposed object.\nObject name: 'StringFormat'.";
    // The result is ignored because an int can't express failure; the report is what counts.
    alignment(format.get());
    expect_error("System.ObjectDisposedException", refused);
    EXPECT_EQ(delegate<void*(void*)>(kStringFormat, "call_000_DeepClone")(format.get()), nullptr);
    expect_error("System.ObjectDisposedException", refused);
    EXPECT_EQ(copy_of(format.get()), nullptr);
    expect_error("System.ObjectDisposedException", refused);
    // The copy is a format of its own.
    EXPECT_FALSE(disposed(copy.get()));
    EXPECT_EQ(alignment(copy.get()), 1);

    // The base class disposes the same way on its own, without a derived class adding state.
    Handle plain(delegate<void*()>(kDisposableObject, "ctor_000_DisposableObject")());
    EXPECT_FALSE(disposed(plain.get()));
    dispose(plain.get());
    EXPECT_TRUE(disposed(plain.get()));
}

// The font settings members take no object, so what they change is shared by the whole process.
// The test removes its replacements and resets the settings so that later tests start clean.
TEST_F(InteropModels, StringArraysAndNullStrings) {
    auto set_replacements =
        delegate<void(const PyStringArg*, const VariantArg*)>(kFontSettings, "call_000_SetFontReplacements");
    auto replacements = delegate<void*(const PyStringArg*)>(kFontSettings, "call_000_GetFontReplacements");
    auto font_name = text("Some Font");
    auto other_case = text("SOME FONT");

    Handle names = array_of(std::vector<String>{"Second Choice", "Third Choice"});
    set_replacements(&font_name, names.arg());
    // Set under "Some Font" and found under "SOME FONT": the lookup ignores case.
    Handle got(replacements(&other_case));
    EXPECT_EQ(items_of<String>(got), (std::vector<String>{"Second Choice", "Third Choice"}));

    // A null inside the list is refused and named after the list parameter, whereas a null list is
    // a valid request to remove.
    Handle with_null = array_of(std::vector<String>{"Second Choice", std::nullopt});
    set_replacements(&font_name, with_null.arg());
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'fontNames')");
    set_replacements(&font_name, &kNullArray);  // a null list removes the replacements
    Handle removed(replacements(&font_name));
    // A font without replacements gives an empty array, not a null one.
    EXPECT_TRUE(items_of<String>(removed).empty());

    // A null default font name reads back as a null string, with no error.
    delegate<void(const PyStringArg*)>(kFontSettings, "setsa_DefaultFontName")(&kNullText);
    // A null result alone doesn't mean failure. Here no report may follow it, and TearDown would
    // flag one.
    EXPECT_EQ(delegate<PyRef()>(kFontSettings, "getsa_DefaultFontName")(), nullptr);
    delegate<void()>(kFontSettings, "call_000_Reset")();
    // The default name is back after the reset, so the null set above doesn't linger.
    EXPECT_EQ(take_string(delegate<PyRef()>(kFontSettings, "getsa_DefaultFontName")()), "Arial");
}

TEST_F(InteropModels, FontsAndFormatsCompareByContentPalettesByIdentity) {
    // The left operand is a plain handle and the right one a record, since equality accepts
    // operands of different kinds.
    auto equals = delegate<bool(void*, const VariantArg*)>(kObjectHost, "IsEqualsOfObj");
    auto hash = delegate<std::int32_t(void*)>(kObjectHost, "GetHashOfObj");
    auto to_string = delegate<std::int32_t(void*, PyRef*)>(kObjectHost, "ToStringOfObj");
    auto new_font = delegate<void*(const PyStringArg*, float)>(kFont, "ctor_001_Font");

    auto arial = text("Arial");
    Handle a(new_font(&arial, 12.0f));
    Handle b(new_font(&arial, 12.0f));
    EXPECT_TRUE(equals(a.get(), b.arg()));
    // Objects that compare equal must hash equal, or they would get lost in a hash table.
    EXPECT_EQ(hash(a.get()), hash(b.get()));
    PyRef s = nullptr;
    // The text arrives through the second parameter, and a return value of 1 means that it was
    // written.
    ASSERT_EQ(to_string(a.get(), &s), 1);
    EXPECT_EQ(take_string(s), "[Font: Name=Arial, Size=12, Units=3, GdiCharSet=1, GdiVerticalFont=False]");
    // Builds a font from an existing one with style 1, which get_Bold reports as bold. The style
    // is part of the content, so the two fonts aren't equal.
    Handle bold(delegate<void*(void*, std::int32_t)>(kFont, "ctor_000_Font")(a.get(), 1));
    EXPECT_TRUE(delegate<bool(void*)>(kFont, "get_Bold")(bold.get()));
    EXPECT_FALSE(equals(a.get(), bold.arg()));
    Handle clone(delegate<void*(void*)>(kFont, "call_000_DeepClone")(bold.get()));
    EXPECT_TRUE(equals(bold.get(), clone.arg()));
    EXPECT_EQ(new_font(&kNullText, 12.0f), nullptr);
    expect_error("System.ArgumentNullException", "Value cannot be null. (Parameter 'familyName')");

    Handle rgb(delegate<void*()>(kPixelDataFormat, "getsa_Rgb32Bpp")());
    Handle rgb_twice(delegate<void*()>(kPixelDataFormat, "getsa_Rgb32Bpp")());
    // Equality has to hold whether the getter returns one shared object or makes a new one each
    // time.
    EXPECT_TRUE(equals(rgb.get(), rgb_twice.arg()));
    EXPECT_EQ(hash(rgb.get()), hash(rgb_twice.get()));
    Handle bits(delegate<void*(void*)>(kPixelDataFormat, "get_ChannelBits")(rgb.get()));
    EXPECT_EQ(items_of<std::int32_t>(bits), rgb.as<api::PixelDataFormat>().object->channel_bits());

    Handle entries = array_of(std::vector<std::int32_t>{1, 2});
    auto new_palette = delegate<void*(const VariantArg*)>(kColorPalette, "ctor_001_ColorPalette");
    Handle p(new_palette(entries.arg()));
    Handle q(new_palette(entries.arg()));
    // Same entries, still unequal: palettes compare as objects, unlike the fonts and formats
    // above.
    EXPECT_FALSE(equals(p.get(), q.arg()));
    // The counterpart: one palette on both sides, passed as a handle and as a record, is equal to
    // itself.
    EXPECT_TRUE(equals(p.get(), p.arg()));
}

}  // namespace
