// Arrays and lists given as arguments: a call frame enters every object
// they carry as it enters an object given on its own, so the call holds the
// lock of each carried object's document and refuses a disposed one (an
// element never handed out is the array's document's); an array that holds
// itself, or a nesting deeper than any member takes, ends the walk instead
// of recursing without end.
#include "vemora/interop/collections.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vemora::interop {
namespace {

// A document of its own: what an image is to the guard.
class Document final : public Object {
public:
    static inline const TypeInfo type_info{"Tests.Document", TypeInfo::Kind::Class, &kObjectType};
    Document() { make_own_guard(); }
    const TypeInfo& type() const override { return type_info; }
    Custody custody() const override { return Custody::Own; }
};

// A part of a document: it takes the guard of whatever hands it out.
class Part final : public Object {
public:
    static inline const TypeInfo type_info{"Tests.Part", TypeInfo::Kind::Class, &kObjectType};
    const TypeInfo& type() const override { return type_info; }
};

using Documents = Array<std::shared_ptr<Document>>;
using Objects = Array<ObjectRef>;

struct Carrier {
    const char* name;
    std::function<ObjectRef(const std::shared_ptr<Document>&)> of;
};

const Carrier kCarriers[] = {
    {"typed array", [](const auto& d) { return std::make_shared<Documents>(std::vector<std::shared_ptr<Document>>{d}); }},
    {"untyped array", [](const auto& d) { return std::make_shared<Objects>(std::vector<ObjectRef>{nullptr, d}); }},
    {"typed list",
     [](const auto& d) { return std::make_shared<List<std::shared_ptr<Document>>>(std::vector<std::shared_ptr<Document>>{d}); }},
    {"array list", [](const auto& d) { return std::make_shared<ArrayList>(std::vector<ObjectRef>{d}); }},
    {"array of arrays",
     [](const auto& d) {
         auto inner = std::make_shared<Objects>(std::vector<ObjectRef>{d});
         return std::make_shared<Array<std::shared_ptr<Objects>>>(std::vector<std::shared_ptr<Objects>>{nullptr, inner});
     }},
};

// True when another thread cannot enter `document` while this thread's
// `frame` is open, and can once it is closed.
bool held_by(std::optional<CallFrame>& frame, const std::shared_ptr<Document>& document) {
    std::atomic<bool> entered{false};
    std::thread other([&] {
        CallFrame its;
        its.enter(*document);
        entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bool held = !entered;
    frame.reset();
    other.join();
    return held && entered;
}

TEST(CarriedArguments, TheCallHoldsTheDocumentOfEveryObjectCarried) {
    for (const Carrier& carrier : kCarriers) {
        auto own = std::make_shared<Document>(), other = std::make_shared<Document>();
        ObjectRef given = carrier.of(other);
        std::optional<CallFrame> frame(std::in_place);
        frame->enter(*own);
        frame->argument(*given);
        EXPECT_TRUE(held_by(frame, other)) << carrier.name;
    }
}

TEST(CarriedArguments, AnObjectOfADisposedDocumentIsRefused) {
    for (const Carrier& carrier : kCarriers) {
        auto own = std::make_shared<Document>(), other = std::make_shared<Document>();
        ObjectRef given = carrier.of(other);
        other->guard()->dispose();
        CallFrame frame;
        frame.enter(*own);
        EXPECT_THROW(frame.argument(*given), engine::ObjectDisposedException) << carrier.name;
    }
}

// An object given where any value is taken (a dictionary's key, a value to
// compare with) is entered as a typed argument is, and so is what it carries.
TEST(CarriedArguments, AnObjectGivenAsAnyValueIsEnteredAsATypedOne) {
    for (const bool carried : {false, true}) {
        auto own = std::make_shared<Document>(), other = std::make_shared<Document>();
        const ObjectRef given = carried ? kCarriers[1].of(other) : ObjectRef(other);
        void* handle = make_handle(given);
        const VariantArg arg{variant_tags::RefHandle, 0, handle};
        {
            std::optional<CallFrame> frame(std::in_place);
            frame->enter(*own);
            EXPECT_EQ(variant_arg(&arg), given);
            EXPECT_TRUE(held_by(frame, other)) << carried;
        }
        other->guard()->dispose();
        CallFrame frame;
        frame.enter(*own);
        EXPECT_THROW(variant_arg(&arg), engine::ObjectDisposedException) << carried;
        release_handle(handle);
    }
}

TEST(CarriedArguments, AnElementNeverHandedOutBelongsToTheCarriersDocument) {
    // An array a member of `other` answered: its elements are other's,
    // though only the array crossed (none of them was read yet).
    auto own = std::make_shared<Document>(), other = std::make_shared<Document>();
    auto inner = std::make_shared<Objects>(std::vector<ObjectRef>{std::make_shared<Part>()});
    auto answered = std::make_shared<Array<std::shared_ptr<Objects>>>(std::vector<std::shared_ptr<Objects>>{inner});
    answered->handed_out(other->guard());
    {
        std::optional<CallFrame> frame(std::in_place);
        frame->enter(*own);
        frame->argument(*answered);
        EXPECT_TRUE(held_by(frame, other));
    }
    other->guard()->dispose();
    CallFrame frame;
    frame.enter(*own);
    try {
        frame.argument(*answered);
        ADD_FAILURE() << "not refused";
    } catch (const engine::ObjectDisposedException& e) {
        EXPECT_NE(std::string(e.what()).find("Object name: 'Part'"), std::string::npos) << e.what();
    }
}

TEST(CarriedArguments, AnArrayThatHoldsItselfIsWalkedOnceAndDeepNestingRefused) {
    auto own = std::make_shared<Document>(), other = std::make_shared<Document>();
    auto itself = std::make_shared<Objects>(std::vector<ObjectRef>{nullptr, other});
    itself->items[0] = itself;
    {
        std::optional<CallFrame> frame(std::in_place);
        frame->enter(*own);
        frame->argument(*itself);
        EXPECT_TRUE(held_by(frame, other));
    }
    itself->items[0] = nullptr;  // no cycle left to keep it alive

    ObjectRef nested = other;
    for (int depth = 0; depth < 16; ++depth) nested = std::make_shared<Objects>(std::vector<ObjectRef>{nested});
    {
        CallFrame frame;
        frame.enter(*own);
        EXPECT_NO_THROW(frame.argument(*nested));  // sixteen arrays deep: walked
    }
    nested = std::make_shared<Objects>(std::vector<ObjectRef>{nested});
    CallFrame frame;
    frame.enter(*own);
    EXPECT_THROW(frame.argument(*nested), engine::ArgumentException);
}

}  // namespace
}  // namespace vemora::interop
