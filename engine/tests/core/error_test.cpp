/*
 * Checks how failures become a type name and a message, and how oversized images are refused.
 * Small lambdas throw real or imitated runtime errors, report_of catches them and hands them to
 * error_report, and the test compares the resulting names and texts. The other tests call
 * check_image_size at and past its limit, and raise engine exceptions a second time through
 * raise_with to see that their type survives.
 */
#include "vemora/engine/error.hpp"
#include "vemora/engine/raster.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

using namespace vemora::engine;

namespace {

// Runs f and returns the report of what it threw. Catching by reference hands error_report the
// original object rather than a sliced copy; a type not derived from std::exception would escape
// into the test.
template <class F>
ErrorReport report_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return error_report(e);
    }
    // An empty type name equals none of the expected ones, so a lambda that throws nothing fails
    // its comparison.
    return {"", "nothing thrown"};
}

}  // namespace

// Failures of the C++ runtime are reported as what they amount to, in
// words of their own: never the runtime's text.
TEST(ErrorReport, RuntimeFailuresGetTextsOfTheirOwn) {
    struct Case {
        ErrorReport report;
        const char* type;
    };
    // The reports are made while the array is initialised, so each exception is already gone when
    // the loop reads its report.
    const Case cases[] = {
        {report_of([] { std::vector<int> v(std::vector<int>().max_size() + 1); }), "System.OutOfMemoryException"},
        {report_of([] { throw std::bad_alloc(); }), "System.OutOfMemoryException"},
        {report_of([] { (void)std::vector<int>().at(3); }), "System.IndexOutOfRangeException"},
        {report_of([] { (void)std::stoi("x"); }), "System.FormatException"},
        {report_of([] { throw std::overflow_error("bitset::to_ulong"); }), "System.OverflowException"},
        {report_of([] { (void)std::optional<int>().value(); }), "System.InvalidOperationException"},
        {report_of([] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }),
         "System.SystemException"},
        {report_of([] { throw std::logic_error("basic_string: construction from null is not valid"); }),
         "System.Exception"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.report.type_name, c.type) << c.report.message;
        for (const char* runtime : {"std::", "vector", "basic_string", "stoi", "bitset", "bad_"})
            EXPECT_EQ(c.report.message.find(runtime), std::string::npos) << c.report.message;
        EXPECT_FALSE(c.report.message.empty());
    }
    // Engine errors are reported as they are.
    const ErrorReport own = report_of([] { throw ArgumentOutOfRangeException("The width. (Parameter 'width')"); });
    EXPECT_STREQ(own.type_name, "System.ArgumentOutOfRangeException");
    EXPECT_EQ(own.message, "The width. (Parameter 'width')");
}

// A size an argument asks for is checked against what an image may hold.
TEST(ErrorReport, ImageSizesBeyondTheLimitNameTheirArgument) {
    EXPECT_NO_THROW(check_image_size(32768, 32768, "size"));  // exactly the limit
    // A zero side makes the area 0, so one long side alone is no reason to refuse.
    EXPECT_NO_THROW(check_image_size(0, 1 << 30, "size"));
    // 32768x32768 is 2^30 pixels; the first pair is one row more and the last is 2^31. The middle
    // product does not fit in 32 bits, so the sides are held as 64-bit values.
    for (auto [w, h] : {std::pair<std::int64_t, std::int64_t>{32768, 32769}, {2147483647, 2147483647}, {1 << 30, 2}}) {
        try {
            check_image_size(w, h, "newWidth");
            ADD_FAILURE() << w << "x" << h;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_NE(e.message().find("(Parameter 'newWidth')"), std::string::npos) << e.message();
            EXPECT_NE(e.message().find(std::to_string(w) + "x" + std::to_string(h)), std::string::npos);
        }
    }
}

// An error raised again with another message keeps the type it stands for,
// however it is caught.
TEST(ErrorReport, AnErrorRaisedWithAnotherMessageKeepsItsType) {
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { throw FormatException("bad"); }, "System.FormatException"},
        {[] { throw EndOfStreamException("bad"); }, "System.IO.EndOfStreamException"},
        {[] { throw ImageLoadException("bad"); }, "Vemora.PSD.CoreExceptions.ImageLoadException"},
        {[] { throw Exception("bad"); }, "System.Exception"},
    };
    for (const auto& [raise, type] : cases) {
        bool caught = false;
        try {
            try {
                raise();
            } catch (const Exception& e) {
                // This handler knows only the base class, so the type has to come from the object
                // itself. The new exception leaves the inner try and lands in the outer handler.
                e.raise_with("again: " + e.message());
            }
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.type_name()), type);
            EXPECT_EQ(e.message(), "again: bad");
            caught = true;
        }
        EXPECT_TRUE(caught) << type;
    }
}
