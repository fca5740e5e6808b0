// The interop layer's collections without the module: the typed list
// members (no Python type reaches them yet), the two slice-removal rules,
// Python index semantics, and the untyped view that .NET gives arrays.
#include "vemora/interop/generic_exports.hpp"

#include <gtest/gtest.h>

namespace vemora::interop {
namespace {

using M = generic::Members<std::int32_t>;

// The constructor makes the handle and the destructor releases it, so one release matches one
// make_handle even when an ASSERT leaves the test early. list_of returns it as a temporary, which
// is built in place and never copied.
struct Handle {
    explicit Handle(ObjectRef object) : value(make_handle(std::move(object))) {}
    ~Handle() { release_handle(value); }
    void* value;
};

// Returns a copy, so a comparison sees the list as it was at that moment and holds no reference
// into it.
std::vector<std::int32_t> items(void* h) {
    return object_of<List<std::int32_t>>(h, List<std::int32_t>::list_type()).items;
}

Handle list_of(std::vector<std::int32_t> v) {
    return Handle(std::make_shared<List<std::int32_t>>(std::move(v)));
}

// Going from the highest index down lets each element be erased without shifting the positions
// still to be erased.
TEST(RemovalPositions, BothRulesWalkFromTheHighestIndexDown) {
    struct Case {
        std::int32_t start, count, step;
        bool lowest;
        std::vector<std::size_t> positions;
    } cases[] = {
        {1, 3, -1, true, {3, 2, 1}},   // del a[1:4] on an array list: lowest index, count, -1
        {3, 3, -1, false, {3, 2, 1}},  // the same slice on a list: highest index
        {4, 3, -2, true, {4, 2, 0}},   // del a[::2] on six elements
        {4, 3, -2, false, {4, 2, 0}}, {0, 0, -1, false, {}},
    };
    // The flag matters only for the step of -1 here: start 1 with count 3 is the lowest index and
    // gives 3, 2, 1, while without the flag start 3 is the highest and gives the same. With a step
    // of -2, start 4 is the highest under both rules.
    for (const Case& c : cases)
        EXPECT_EQ(removal_positions(c.start, c.count, c.step, c.lowest, 6), c.positions) << c.start << "," << c.count;
    // Taken as the lowest index, 5 with count 3 would reach 7, past the last index 5.
    EXPECT_THROW(removal_positions(5, 3, -1, true, 6), engine::ArgumentOutOfRangeException);
    // Position 0 lies within the six elements, so it is the positive step that is refused.
    EXPECT_THROW(removal_positions(0, 1, 1, false, 6), engine::ArgumentException);
}

TEST(PythonIndices, CountFromTheEndAndClampAsListsDo) {
    // A negative index has the length added once: -1 becomes 2, while -4 becomes -1 and is no
    // index at all. Insertion clamps instead, so -10 gives 0 and 10 gives 3, the end.
    EXPECT_EQ(python_index(-1, 3), 2u);
    EXPECT_EQ(python_index(3, 3), std::nullopt);
    EXPECT_EQ(python_index(-4, 3), std::nullopt);
    EXPECT_EQ(python_insert_index(-1, 3), 2u);
    EXPECT_EQ(python_insert_index(-10, 3), 0u);
    EXPECT_EQ(python_insert_index(10, 3), 3u);
    // With no stop given the range runs to the length: -2 of 5 is 3, hence 3 to 5. A start behind
    // the stop gives an empty range at the start, 4 to 4, not a reversed one.
    EXPECT_EQ(python_search_range(true, -2, false, 0, 5), (std::pair<std::size_t, std::size_t>(3, 5)));
    EXPECT_EQ(python_search_range(true, 4, true, 2, 5), (std::pair<std::size_t, std::size_t>(4, 4)));
}

TEST(TypedList, MembersAnswerWithTheCodesOfTheContract) {
    Handle h = list_of({1, 2, 3});
    std::int32_t out = 0;
    EXPECT_EQ(M::ListCommon::SqGetItem(h.value, 2, &out), 0);
    EXPECT_EQ(out, 3);
    EXPECT_EQ(M::ListCommon::SqGetItem(h.value, 3, &out), 2);
    EXPECT_EQ(M::ListCommon::SqGetItem(h.value, -1, &out), 2);  // the module has made indices non-negative
    EXPECT_EQ(M::RemoveAt(h.value, 5), 2);
    // With three elements -1 means position 2, so 9 lands before the 3; 100 is clamped to the end.
    M::Insert(h.value, -1, 9);  // before the last, as list.insert does
    M::Insert(h.value, 100, 8);
    EXPECT_EQ(items(h.value), (std::vector<std::int32_t>{1, 2, 9, 3, 8}));
    EXPECT_EQ(M::Pop(h.value, 0, 0, &out), 0);  // no index: the last
    EXPECT_EQ(out, 8);
    // The list is now 1, 2, 9, 3, so -2 means position 2.
    EXPECT_EQ(M::Pop(h.value, 1, -2, &out), 0);
    EXPECT_EQ(out, 9);
    EXPECT_EQ(M::Pop(h.value, 1, 7, &out), 2);
    // This 2 is a position and not an error code: the list is 1, 2, 3 again and the search starts
    // at its last element. The next search stops before position 2 and answers -1 for not found.
    EXPECT_EQ(M::ListCommon::IndexBy(h.value, 1, -1, 0, 0, 3), 2);
    EXPECT_EQ(M::ListCommon::IndexBy(h.value, 1, 0, 1, 2, 3), -1);
    // Here 0 means that the value was absent and 1 that it was removed.
    EXPECT_EQ(M::Remove(h.value, 7), 0);
    EXPECT_EQ(M::Remove(h.value, 1), 1);
    Handle empty = list_of({});
    // An empty list has its own code, 1, apart from the 2 for an index out of range.
    EXPECT_EQ(M::Pop(empty.value, 0, 0, &out), 1);
}

TEST(TypedList, BulkMembers) {
    Handle h = list_of({1, 2, 3, 4, 5, 6});
    M::MpRemoveItems(h.value, 1, 3, -1);  // del a[1:4]
    EXPECT_EQ(items(h.value), (std::vector<std::int32_t>{1, 5, 6}));
    M::SqInplaceRepeat(h.value, 2);
    EXPECT_EQ(items(h.value), (std::vector<std::int32_t>{1, 5, 6, 1, 5, 6}));
    M::MpRemoveItems(h.value, 4, 3, -2);  // del a[::2]
    EXPECT_EQ(items(h.value), (std::vector<std::int32_t>{5, 1, 6}));
    VariantArg self{0, 0, h.value};
    EXPECT_EQ(M::SqInplaceConcat(h.value, &self), 1);  // the list extended by itself: a snapshot
    EXPECT_EQ(items(h.value), (std::vector<std::int32_t>{5, 1, 6, 5, 1, 6}));
    Handle source = list_of({7, 8});
    VariantArg from{0, 0, source.value};
    // Start 0, count 2 and step 3 name positions 0 and 3. The count must equal the source's
    // length; on a mismatch the call answers 0 and leaves the list as it was, which the sorted
    // result below confirms.
    EXPECT_EQ(M::ListCommon::MpSetItems(h.value, &from, 0, 2, 3), 1);  // a[::3] = source
    EXPECT_EQ(items(h.value), (std::vector<std::int32_t>{7, 1, 6, 8, 1, 6}));
    EXPECT_EQ(M::ListCommon::MpSetItems(h.value, &from, 0, 3, 1), 0);  // sizes differ: left to the module
    M::ListCommon::Sort(h.value, 1);
    EXPECT_EQ(items(h.value), (std::vector<std::int32_t>{8, 7, 6, 6, 1, 1}));
    M::SqInplaceRepeat(h.value, 0);
    EXPECT_TRUE(items(h.value).empty());
}

TEST(TypedList, EnumerationFailsOnceTheListChanged) {
    auto list = std::make_shared<List<std::int32_t>>(std::vector<std::int32_t>{1, 2});
    ObjectRef e = list->get_enumerator();
    auto& enumerator = dynamic_cast<Enumerator<std::int32_t>&>(*e);
    std::int32_t v = 0;
    ASSERT_TRUE(enumerator.next(v));
    list->push(3);
    // One element was still to come, yet the push makes the next step throw instead of yielding
    // it.
    EXPECT_THROW(enumerator.next(v), engine::InvalidOperationException);
}

TEST(TypedArray, TheUntypedViewBoxesAndRefusesGrowth) {
    auto array = std::make_shared<Array<std::int32_t>>(std::vector<std::int32_t>{3, 1});
    // The view shares the array's storage: what is set through it shows up in array->items.
    IList& list = *array;
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(object_equals(list.get(0), std::make_shared<Boxed<std::int32_t>>(3)));
    EXPECT_FALSE(object_equals(list.get(0), std::make_shared<Boxed<std::int64_t>>(3)));  // other type, other value
    list.set(1, std::make_shared<Boxed<std::int32_t>>(5));
    EXPECT_EQ(array->items[1], 5);
    EXPECT_THROW(list.set(0, std::make_shared<BoxedString>("x")), engine::InvalidCastException);
    EXPECT_THROW(list.add(nullptr), engine::NotSupportedException);
    EXPECT_THROW(list.get(2), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(list.index_of(std::make_shared<Boxed<std::int32_t>>(5)), 1);
    // An array keeps its length when cleared; its elements go back to zero.
    list.clear();
    EXPECT_EQ(array->items, (std::vector<std::int32_t>{0, 0}));
    EXPECT_STREQ(array->type().full_name(), "System.Int32[]");
    EXPECT_TRUE(kArrayType.is_assignable_from(array->type()));
    EXPECT_TRUE(kIListType.is_assignable_from(array->type()));
    EXPECT_TRUE(enumerable_type_info("System.Int32").is_assignable_from(array->type()));
}

TEST(UntypedOrder, NullFirstAndOnlyLikeWithLike) {
    ObjectRef one = std::make_shared<Boxed<double>>(1.0), two = std::make_shared<Boxed<double>>(2.0);
    EXPECT_LT(object_compare(nullptr, one), 0);
    EXPECT_LT(object_compare(one, two), 0);
    EXPECT_EQ(object_compare(two, std::make_shared<Boxed<double>>(2.0)), 0);
    // Values of different types have no order, so comparing them throws instead of returning an
    // arbitrary sign.
    EXPECT_THROW(object_compare(one, std::make_shared<BoxedString>("a")), engine::InvalidOperationException);
}

}  // namespace
}  // namespace vemora::interop
