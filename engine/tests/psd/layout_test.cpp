// The general rules of a record's layout, on small records of their own:
// length-prefixed items that keep the padding they were read with, and a
// repeat that ends at the first item running past its bytes.
#include "psd/layout.hpp"

#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A u32 length, that many bytes, and the zeros up to four the bytes hold.
struct PaddedItem {
    Bytes body;
    std::size_t padding = 0;
    bool kept = false;
};
struct PaddedList {
    std::vector<PaddedItem> items;
    Bytes tail;
};

// A u16 key, a u32 size and the body; the list ends at one that runs past.
struct ProbeItem {
    std::uint16_t key = 0;
    Bytes body;
};
struct ProbeList {
    std::vector<ProbeItem> items;
    bool cut = false;
    Bytes tail;
};

}  // namespace

template <>
struct vemora::engine::psd::detail::Layout<PaddedList> {
    template <class IO>
    static void fields(IO& io, Ref<IO, PaddedList> list) {
        io.repeated(list.items, 4, [](IO& o, auto& item) {
            o.template sized_keeping_padding<std::uint32_t>(4, "an item", item.padding, item.kept,
                                                            [&](IO& e) { e.rest(item.body); });
        });
        io.rest(list.tail);
    }
};

template <>
struct vemora::engine::psd::detail::Layout<ProbeItem> {
    template <class IO>
    static void fields(IO& io, Ref<IO, ProbeItem> item) {
        io.u16(item.key);
        io.require(item.key != 0xFFFF, [] { return std::string("a key of 0xFFFF"); });
        io.sized_bytes(item.body);
    }
};

template <>
struct vemora::engine::psd::detail::Layout<ProbeList> {
    template <class IO>
    static void fields(IO& io, Ref<IO, ProbeList> list) {
        const bool cut = io.fitting(list.items, 6, [](IO& o, auto& item) { o.record(item); });
        if constexpr (IO::reading) list.cut = cut;
        io.rest(list.tail);
    }
};

namespace {

TEST(Layout, LengthPrefixedItemsKeepThePaddingTheyWereReadWith) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::size_t> padding;
        Bytes tail;
    };
    const Case cases[] = {
        {"full padding", {0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 1, 9, 0, 0, 0}, {1, 3}, {}},
        {"none at the end", {0, 0, 0, 3, 1, 2, 3}, {0}, {}},
        {"only the zeros there are", {0, 0, 0, 2, 1, 2, 0, 5}, {1}, {5}},
        {"none after a multiple of four", {0, 0, 0, 4, 1, 2, 3, 4, 0, 0}, {0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PaddedList list = layout::read<PaddedList>(c.bytes, "a list");
        ASSERT_EQ(list.items.size(), c.padding.size());
        for (std::size_t i = 0; i < c.padding.size(); ++i) {
            EXPECT_EQ(list.items[i].padding, c.padding[i]) << i;
            EXPECT_TRUE(list.items[i].kept);
        }
        EXPECT_EQ(list.tail, c.tail);
        EXPECT_EQ(layout::write(list), c.bytes);
    }
    // An item not as read is padded to four.
    PaddedList edited = layout::read<PaddedList>(cases[1].bytes, "a list");
    edited.items[0].kept = false;
    EXPECT_EQ(layout::write(edited), (Bytes{0, 0, 0, 3, 1, 2, 3, 0}));
    // A length past the bytes is refused.
    EXPECT_THROW(layout::read<PaddedList>(Bytes{0, 0, 0, 9, 1, 2}, "a list"), ImageLoadException);
}

TEST(Layout, RepeatEndsAtTheFirstItemThatRunsPastItsBytes) {
    const Bytes first = {0, 1, 0, 0, 0, 2, 7, 7};
    struct Case {
        const char* what;
        Bytes after;  // the bytes after the first item
        bool cut;
    };
    const Case cases[] = {
        {"all fit", {}, false},
        {"too few for another", {0, 2, 0, 0, 0}, false},
        {"a size past the end", {0, 2, 0, 0, 0, 9, 1, 2, 3}, true},
        {"a body cut short", {0, 2, 0, 0, 0, 4, 1}, true},
        {"a size that fits no item", {0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = first;
        bytes.insert(bytes.end(), c.after.begin(), c.after.end());
        const ProbeList list = layout::read<ProbeList>(bytes, "a list");
        ASSERT_EQ(list.items.size(), 1u);
        EXPECT_EQ(list.items[0].key, 1);
        EXPECT_EQ(list.items[0].body, (Bytes{7, 7}));
        EXPECT_EQ(list.cut, c.cut);
        EXPECT_EQ(list.tail, c.after);
        EXPECT_EQ(layout::write(list), bytes);
    }
    // Only running past the bytes ends the list: an item the layout
    // refuses for what it holds is refused.
    Bytes refused = first;
    refused.insert(refused.end(), {0xFF, 0xFF, 0, 0, 0, 0});
    EXPECT_THROW(layout::read<ProbeList>(refused, "a list"), ImageLoadException);
}

}  // namespace
