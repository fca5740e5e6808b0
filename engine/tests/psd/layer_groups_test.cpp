/*
 * Checks how flat layer lists are read and edited as nested groups, and how artboards and fill
 * layers are stored in a layer's tagged blocks. Lists run bottom first, so a group is a divider
 * record, then its children, then the start record that carries its name. Most tests build a small
 * document, edit it through the library's free functions and compare the result with a text form
 * of the tree, often again after a save and reopen. Group lookups are also compared with a slow
 * reference reading of the tree, over random lists, random edits and several threads. Record
 * indices shift with each insert, removal or move, so the tests look layers up by name again after
 * an edit.
 */
#include "vemora/engine/psd/layer_groups.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;

namespace {

// An environment variable that is unset or set to an empty string falls back to the path fixed at
// build time.
fs::path corpus() {
    const char* env = std::getenv("VEMORA_CORPUS");
    return env && *env ? env : VEMORA_DEFAULT_CORPUS;
}

// Saves to memory and parses the bytes again, so what a test checks on the result went through the
// file format and is not state left in d.
Document reopened(const Document& d) {
    MemoryStream out;
    d.save(out);
    return Document::open(std::make_shared<MemoryStream>(out.take_bytes()));
}

// The tree as text: names, groups in brackets, bottom first.
std::string shape(const LayerList& layers, const std::vector<LayerNode>& nodes) {
    // Each node holds an index into layers, so nodes must come from a tree built on this same list
    // in its present state. A group with no children prints as its name followed by [].
    std::string out;
    for (const LayerNode& n : nodes) {
        if (!out.empty()) out += ' ';
        out += layers[n.layer].name();
        if (layers[n.layer].is_group()) out += "[" + shape(layers, n.children) + "]";
    }
    return out;
}
std::string shape(const Document& d) {
    return shape(d.layers(), d.layer_tree());
}

// Every start paired with a divider, nothing unmatched.
bool paired(const LayerList& layers) {
    // Walking upwards, a divider opens a group and a start closes it. A start met at depth 0 has
    // no divider below it, and a depth above 0 at the end means a divider without a start.
    int depth = 0;
    for (const Layer& l : layers) {
        if (l.is_section_divider()) ++depth;
        if (l.is_group() && --depth < 0) return false;
    }
    return depth == 0;
}

// Gives the lowest record with that name, dividers included. The index holds until the next
// insert, removal or move. A missing name throws, which fails the test at once instead of letting
// a bad index through.
std::size_t find(const LayerList& layers, const std::string& name) {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name() == name) return i;
    throw std::runtime_error("no layer " + name);
}

// A [G1: b, G2[c], d] e
Document sample() {
    // The finished list is 0 a, 1 G1's divider, 2 b, 3 G2's divider, 4 c, 5 G2, 6 d, 7 G1, 8 e.
    // The spans and parents the tests expect follow from these indices.
    Document d = Document::create(64, 64);
    d.add_layer("a", Rect{0, 0, 4, 4});
    std::size_t g = d.add_group("G1");
    Layer b;
    b.set_name("b");
    b.set_bounds(Rect{10, 20, 30, 40});
    insert_child(d.layers(), g, 0, std::make_shared<Layer>(b));
    // b went in beneath G1's start record and pushed it up by one, so the old g no longer points
    // at G1.
    g = find(d.layers(), "G1");
    // Position 1 puts G2 above b. The group starts closed, and its depth of 8 bits and 3 colour
    // channels are passed in because the function gets a layer list and not the document.
    const std::size_t g2 = insert_child_group(d.layers(), g, 1, "G2", false, 8, 3);
    Layer c;
    c.set_name("c");
    c.set_bounds(Rect{5, 50, 15, 60});
    insert_child(d.layers(), g2, 0, std::make_shared<Layer>(c));
    g = find(d.layers(), "G1");
    Layer dd;
    // d gets no bounds, so it adds nothing to G1's bounds while still counting as a child.
    dd.set_name("d");
    insert_child(d.layers(), g, 2, std::make_shared<Layer>(dd));
    d.add_layer("e", Rect{0, 0, 2, 2});
    return d;
}

TEST(LayerGroups, InsertsKeepTheTreeAndSurviveASave) {
    Document d = sample();
    EXPECT_EQ(shape(d), "a G1[b G2[c] d] e");
    EXPECT_TRUE(paired(d.layers()));
    EXPECT_EQ(shape(reopened(d)), "a G1[b G2[c] d] e");

    const std::size_t g1 = find(d.layers(), "G1");
    EXPECT_EQ(group_children(d.layers(), g1).size(), 3u);
    // Without a group the top level is meant: a, G1 and e. Layers inside G1 do not count, nor do
    // divider records.
    EXPECT_EQ(group_children(d.layers(), std::nullopt).size(), 3u);
    EXPECT_EQ(parent_group(d.layers(), find(d.layers(), "c")), find(d.layers(), "G2"));
    EXPECT_EQ(parent_group(d.layers(), find(d.layers(), "b")), g1);
    EXPECT_EQ(parent_group(d.layers(), find(d.layers(), "e")), std::nullopt);
    // Start and divider must lead to each other: from 7 to 1 and back to 7 in the sample.
    const auto divider = group_divider(d.layers(), g1);
    ASSERT_TRUE(divider);
    EXPECT_EQ(divider_group(d.layers(), *divider), g1);
    EXPECT_EQ(layer_span(d.layers(), g1).size(), 7u);  // b, G2 (3), d, start, divider

    // Positions past the children are refused, and nothing changes.
    EXPECT_THROW(insert_child(d.layers(), g1, 4, std::make_shared<Layer>()), ArgumentOutOfRangeException);
    // A plain layer cannot take children. That is a plain argument error, unlike a position beyond
    // the last child, which is a range error.
    EXPECT_THROW(insert_child(d.layers(), find(d.layers(), "a"), 0, std::make_shared<Layer>()), ArgumentException);
    EXPECT_EQ(shape(d), "a G1[b G2[c] d] e");
}

// A new group's start and divider carry an empty plane of the
// transparency and of every colour channel, as other writers' records do:
// readers that check each record against the document's channels refuse
// records without them.
TEST(LayerGroups, NewGroupRecordsHoldTheDocumentsChannels) {
    const std::vector<std::pair<ColorMode, int>> modes = {
        {ColorMode::Grayscale, 1}, {ColorMode::RGB, 3}, {ColorMode::CMYK, 4}};
    for (const auto& [mode, colors] : modes) {
        for (const int depth : {8, 16}) {
            SCOPED_TRACE(std::to_string(colors) + " colour channels, depth " + std::to_string(depth));
            Document d = Document::create(8, 6, mode, depth, colors);
            const std::size_t outer = d.add_group("Outer");
            // Inner goes inside Outer, so the records of a nested group are checked along with
            // those add_group makes.
            insert_child_group(d.layers(), outer, 0, "Inner", false, depth, colors);
            const Document back = reopened(d);
            // Two groups make four records: Outer's divider, Inner's divider, Inner's start and
            // Outer's start.
            ASSERT_EQ(back.layers().size(), 4u);
            // The document in memory and the reopened one must both hold the planes, so a writer
            // that filled them in while saving would not be enough.
            for (const Document* doc : std::vector<const Document*>{&d, &back}) {
                for (const auto& record : doc->layers()) {
                    SCOPED_TRACE(record.name());
                    std::vector<int> ids;
                    for (const Channel& c : record.channels()) {
                        ids.push_back(c.id());
                        EXPECT_TRUE(c.pixels().empty());
                    }
                    // Transparency has id -1 and comes first, then the colours from 0 up: RGB
                    // expects -1, 0, 1, 2. The comparison covers order as well as content.
                    std::vector<int> want{-1};
                    for (int c = 0; c < colors; ++c) want.push_back(c);
                    EXPECT_EQ(ids, want);
                }
            }
        }
    }
}

TEST(LayerGroups, EmptyPlanesAreGivenOnlyToRecordsWithoutPixels) {
    Layer bare;  // no channels at all
    give_empty_planes(bare, 4);
    std::vector<int> ids;
    for (const Channel& c : bare.channels()) ids.push_back(c.id());
    EXPECT_EQ(ids, (std::vector<int>{-1, 0, 1, 2, 3}));

    Layer partial;  // one plane already there stays the one it was
    // The plane is present but has no samples, so the record still counts as one without pixels
    // and gets the missing ones.
    partial.set_channel(1, PlaneFormat{0, 0, 8}, {});
    give_empty_planes(partial, 3);
    // With three colours the full set is -1, 0, 1, 2. Channel 1 exists, so three planes are added,
    // and it stays in front because the new ones go after it.
    EXPECT_EQ(partial.channels().size(), 4u);
    EXPECT_EQ(partial.channels().front().id(), 1);

    Layer drawn;  // a record with pixels is left as it is
    drawn.set_bounds(Rect{0, 0, 2, 2});
    drawn.set_channel(0, PlaneFormat{2, 2, 8}, std::vector<std::uint8_t>(4, 9));
    give_empty_planes(drawn, 3);
    // The count stays at one, although two colours and the transparency are absent here.
    EXPECT_EQ(drawn.channels().size(), 1u);
}

TEST(LayerGroups, RemovalsAndMovesKeepStartsPairedWithDividers) {
    // One edit and the tree it must leave. The lambdas capture nothing, which lets them convert to
    // plain function pointers.
    struct Case {
        const char* what;
        void (*edit)(LayerList&);
        const char* expected;
    };
    // Removing or moving either record of a group takes the whole span along. Removing G1 by its
    // divider therefore drops records 1 to 7 of the sample and leaves a and e. For a move into a
    // group, the position counts children: e at 1 in G2 lands above c.
    const Case cases[] = {
        {"remove a nested group", [](LayerList& l) { remove_layer(l, find(l, "G2")); }, "a G1[b d] e"},
        {"remove by the divider", [](LayerList& l) { remove_layer(l, *group_divider(l, find(l, "G1"))); }, "a e"},
        {"remove a plain layer", [](LayerList& l) { remove_layer(l, find(l, "b")); }, "a G1[G2[c] d] e"},
        {"move a group to the top", [](LayerList& l) { move_layer(l, find(l, "G2"), l.size()); }, "a G1[b d] e G2[c]"},
        {"move a group to the bottom", [](LayerList& l) { move_layer(l, find(l, "G1"), 0); }, "G1[b G2[c] d] a e"},
        {"move a layer into a group", [](LayerList& l) { move_into_group(l, find(l, "e"), find(l, "G2"), 1); },
         "a G1[b G2[c e] d]"},
        {"move a group out", [](LayerList& l) { move_into_group(l, find(l, "G2"), std::nullopt, 0); },
         "G2[c] a G1[b d] e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh sample, so no edit builds on the one before.
        Document d = sample();
        c.edit(d.layers());
        EXPECT_TRUE(paired(d.layers()));
        EXPECT_EQ(shape(d), c.expected);
        EXPECT_EQ(shape(reopened(d)), c.expected);
    }
}

TEST(LayerGroups, MovingAGroupIntoItselfIsRefusedAndChangesNothing) {
    Document d = sample();
    LayerList& l = d.layers();
    // c lies at index 4, inside G1's own span of 1 to 7, so the target would vanish with the
    // records being moved.
    EXPECT_THROW(move_layer(l, find(l, "G1"), find(l, "c")), ArgumentException);
    EXPECT_THROW(move_into_group(l, find(l, "G1"), find(l, "G2"), 0), ArgumentException);
    // G2 has one child, so position 5 is past its end. The final check on the shape shows that
    // none of the refused moves left the list half changed.
    EXPECT_THROW(move_into_group(l, find(l, "a"), find(l, "G2"), 5), ArgumentOutOfRangeException);
    EXPECT_EQ(shape(d), "a G1[b G2[c] d] e");
}

TEST(LayerGroups, BoundsAreTheUnionOfTheChildren) {
    Document d = sample();
    const LayerList& l = d.layers();
    // Edges are top, left, bottom, right. b is 10, 20, 30, 40 and c is 5, 50, 15, 60, so the
    // smaller near edges and larger far edges give 5, 20, 30, 60. c counts for G1 too, although it
    // sits a level deeper.
    EXPECT_EQ(group_bounds(l, find(l, "G1")), (Rect{5, 20, 30, 60}));
    EXPECT_EQ(group_bounds(l, find(l, "G2")), (Rect{5, 50, 15, 60}));
    // Adding a group at the bottom of the top level shifts the other records, but the index
    // returned is that of the new start and can be used directly.
    const std::size_t empty = insert_child_group(d.layers(), std::nullopt, 0, "E", true, 8, 3);
    EXPECT_TRUE(group_bounds(d.layers(), empty).empty());
}

// Turns a record into a group start or a divider by giving it an lsct block of type t. The two
// optional parts of the block are left out.
Layer& mark(Layer& l, SectionType t) {
    l.blocks().set(SectionDividerBlock{fourcc("lsct"), t, std::nullopt, std::nullopt});
    return l;
}

// Searches depth first for the node whose own layer is index. Divider indices are not matched, so
// a divider yields null even when its group is in the tree.
const LayerNode* tree_node(const std::vector<LayerNode>& nodes, std::size_t index) {
    for (const LayerNode& n : nodes) {
        if (n.layer == index) return &n;
        if (const LayerNode* inner = tree_node(n.children, index)) return inner;
    }
    return nullptr;
}

// The union of a group's layers as the tree reads them.
Rect tree_bounds(const LayerList& layers, const std::vector<LayerNode>& nodes, std::size_t group) {
    const LayerNode* n = tree_node(nodes, group);
    // Plain layers, dividers and records missing from the tree get a default rectangle, which is
    // the answer group_bounds must also give for them.
    if (!n || !layers[group].is_group()) return Rect{};
    Rect out;
    bool any = false;
    // A stack of nodes still to visit replaces recursion. The order of visits does not matter, as
    // a union comes out the same either way.
    std::vector<const LayerNode*> open;
    for (const LayerNode& c : n->children) open.push_back(&c);
    while (!open.empty()) {
        const LayerNode* c = open.back();
        open.pop_back();
        for (const LayerNode& k : c->children) open.push_back(&k);
        const Rect& b = layers[c->layer].bounds();
        // A group's own rectangle is skipped, but its children were put on the stack just above,
        // so nested layers still count. Empty layers are skipped because their edges would stretch
        // the union.
        if (layers[c->layer].is_group() || b.empty()) continue;
        // The first rectangle found is taken whole, which keeps the starting value of out from
        // entering the union.
        out = any ? Rect{std::min(out.top, b.top), std::min(out.left, b.left), std::max(out.bottom, b.bottom),
                         std::max(out.right, b.right)}
                  : b;
        any = true;
    }
    return out;
}

// After edits, and in files whose starts and dividers do not pair up, a
// group's bounds and children are those of the layers the tree puts in it.
TEST(LayerGroups, BoundsFollowEditsAndUnpairedStructures) {
    struct Case {
        const char* what;
        void (*edit)(Document&);
        std::vector<std::pair<const char*, Rect>> expected;  // groups by name
    };
    // Hidden layers still count towards bounds. A start without a divider takes in what lies below
    // it on its level: G0, added at index 1, holds a and gets 0, 0, 4, 4. A divider without a
    // start changes no group's bounds.
    const Case cases[] = {
        {"as made", [](Document&) {}, {{"G1", {5, 20, 30, 60}}, {"G2", {5, 50, 15, 60}}}},
        {"a layer moved", [](Document& d) { d.layers()[find(d.layers(), "c")].set_bounds({40, 0, 50, 10}); },
         {{"G1", {10, 0, 50, 40}}, {"G2", {40, 0, 50, 10}}}},
        {"a layer moved out",
         [](Document& d) { move_into_group(d.layers(), find(d.layers(), "b"), std::nullopt, 0); },
         {{"G1", {5, 50, 15, 60}}, {"G2", {5, 50, 15, 60}}}},
        {"a layer moved in",
         [](Document& d) { move_into_group(d.layers(), find(d.layers(), "e"), find(d.layers(), "G2"), 0); },
         {{"G1", {0, 0, 30, 60}}, {"G2", {0, 0, 15, 60}}}},
        {"a nested group removed", [](Document& d) { remove_layer(d.layers(), find(d.layers(), "G2")); },
         {{"G1", {10, 20, 30, 40}}}},
        {"a layer hidden", [](Document& d) { d.layers()[find(d.layers(), "b")].set_visible(false); },
         {{"G1", {5, 20, 30, 60}}}},
        {"a layer added",
         [](Document& d) {
             Layer f;
             f.set_bounds({60, 60, 64, 64});
             insert_child(d.layers(), find(d.layers(), "G2"), 1, std::make_shared<Layer>(f));
         },
         {{"G1", {5, 20, 64, 64}}, {"G2", {5, 50, 64, 64}}}},
        {"a start below all without its divider",
         [](Document& d) { mark(d.add_layer("G0", {0, 0, 0, 0}, 1), SectionType::OpenFolder); },
         {{"G0", {0, 0, 4, 4}}, {"G1", {5, 20, 30, 60}}}},
        {"a stray divider at the bottom",
         [](Document& d) { mark(d.add_layer("</x>", {0, 0, 0, 0}, 0), SectionType::SectionDivider); },
         {{"G1", {5, 20, 30, 60}}, {"G2", {5, 50, 15, 60}}}},
        {"the outer divider gone",
         [](Document& d) {
             // Without its divider G1 reaches down to the bottom of the list and takes in a as
             // well. Joining 0, 0, 4, 4 to the former 5, 20, 30, 60 gives 0, 0, 30, 60.
             const std::size_t divider = *group_divider(d.layers(), find(d.layers(), "G1"));
             d.layers().erase(d.layers().begin() + static_cast<std::ptrdiff_t>(divider));
         },
         {{"G1", {0, 0, 30, 60}}, {"G2", {5, 50, 15, 60}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = sample();
        c.edit(d);
        const LayerList& l = d.layers();
        // The tree is built after the edit, since its nodes hold indices that an edit would make
        // stale.
        const auto tree = build_layer_tree(l);
        for (const auto& [name, want] : c.expected) EXPECT_EQ(group_bounds(l, find(l, name)), want) << name;
        // Each record is checked, not just the named groups, so plain layers and dividers must
        // answer with an empty rectangle and no children.
        for (std::size_t i = 0; i < l.size(); ++i) {
            EXPECT_EQ(group_bounds(l, i), tree_bounds(l, tree, i)) << "record " << i << " " << l[i].name();
            std::vector<std::size_t> children;
            if (const LayerNode* n = tree_node(tree, i); n && l[i].is_group())
                for (const LayerNode& c : n->children) children.push_back(c.layer);
            EXPECT_EQ(group_children(l, i), children) << "record " << i << " " << l[i].name();
        }
    }
}

// The tree's answers read the slow way, straight from build_layer_tree.
struct TreeAnswers {
    // A reference, so the list must outlive this object. The tree is built once on construction
    // and does not follow later edits. This member has to stay ahead of tree, whose initialiser
    // reads it.
    const LayerList& layers;
    std::vector<LayerNode> tree = build_layer_tree(layers);

    // Finds the node that owns a record, whether index is its layer or its divider. Null means the
    // tree has no place for the record, as with a divider that has no start.
    const LayerNode* holding(std::size_t index) const {
        std::vector<const LayerNode*> open;
        for (const LayerNode& n : tree) open.push_back(&n);
        while (!open.empty()) {
            const LayerNode* n = open.back();
            open.pop_back();
            if (n->layer == index || (n->divider && *n->divider == index)) return n;
            for (const LayerNode& c : n->children) open.push_back(&c);
        }
        return nullptr;
    }
    // First and last record of a node with everything inside it, both inclusive. For G1 in the
    // sample the divider gives 1 and the start gives 7. Without a divider, the lowest child sets
    // the first index.
    static LayerSpan span_of(const LayerNode& n) {
        LayerSpan s{n.layer, n.layer};
        if (n.divider) s.first = std::min(s.first, *n.divider);
        for (const LayerNode& c : n.children) {
            const LayerSpan cs = span_of(c);
            s.first = std::min(s.first, cs.first);
            s.last = std::max(s.last, cs.last);
        }
        return s;
    }
    LayerSpan span(std::size_t index) const {
        const LayerNode* n = holding(index);
        // A record outside the tree spans just itself.
        return n ? span_of(*n) : LayerSpan{index, index};
    }
    // Works both ways: a group start gives its divider, if it has one, and a divider gives its
    // start. Plain layers and unmatched dividers give nothing.
    std::optional<std::size_t> pair(std::size_t index) const {
        const LayerNode* n = holding(index);
        if (!n) return std::nullopt;
        if (n->layer == index) return layers[index].is_group() ? n->divider : std::nullopt;
        return n->layer;
    }
    // The innermost group on the way down whose records hold the index.
    std::optional<std::size_t> parent(std::size_t index) const {
        std::optional<std::size_t> found;
        const std::vector<LayerNode>* level = &tree;
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (const LayerNode& n : *level) {
                // A group is not its own parent, so its start and its divider both stop the
                // descent here and keep the group around them.
                if (n.layer == index || (n.divider && *n.divider == index) || n.children.empty()) continue;
                if (!span_of(n).contains(index)) continue;
                found = n.layer;
                // The running loop still walks the old level, so the break below is needed to
                // start again on the children.
                level = &n.children;
                deeper = true;
                break;
            }
        }
        return found;
    }
    bool visible(std::size_t index) const {
        // A paired divider follows its group: its own flag is ignored and the start and the groups
        // around it decide. An unpaired one has just its own flag, and groups around it are not
        // asked.
        if (layers[index].is_section_divider()) {
            std::optional<std::size_t> at = pair(index);
            if (!at) return layers[index].visible();
            for (; at; at = parent(*at))
                if (!layers[*at].visible()) return false;
            return true;
        }
        // A layer shows when it and each group around it are visible. One hidden group on the way
        // up is enough to hide it.
        for (std::optional<std::size_t> at = index; at; at = parent(*at))
            if (!layers[*at].visible()) return false;
        return true;
    }
};

void expect_tree_answers(const LayerList& l) {
    // Built anew on each call, so the expected answers match the list as it is now, while the
    // functions under test may still hold a reading from before the last edit.
    const TreeAnswers want{l};
    for (std::size_t i = 0; i < l.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const LayerSpan s = layer_span(l, i), ws = want.span(i);
        EXPECT_EQ(std::pair(s.first, s.last), std::pair(ws.first, ws.last));
        EXPECT_EQ(parent_group(l, i), want.parent(i));
        // The library must return nothing when asked for the divider of a record that is no group,
        // and likewise below for the group of a record that is no divider.
        EXPECT_EQ(group_divider(l, i), l[i].is_group() ? want.pair(i) : std::nullopt);
        EXPECT_EQ(divider_group(l, i), l[i].is_section_divider() ? want.pair(i) : std::nullopt);
        EXPECT_EQ(visible_in_groups(l, i), want.visible(i));
    }
}

// A random record: a layer, a start (open or closed) or a divider, some hidden.
Layer random_record(std::mt19937& rng, int kind) {
    // Kind 0 stays a plain layer. Names can repeat, so failures are reported by index. About one
    // record in four is hidden.
    Layer l;
    l.set_name("r" + std::to_string(rng() % 1000));
    if (kind == 1) mark(l, SectionType::OpenFolder);
    if (kind == 2) mark(l, SectionType::ClosedFolder);
    if (kind == 3) mark(l, SectionType::SectionDivider);
    l.set_visible(rng() % 4 != 0);
    return l;
}

// Records nested as the file pairs them, or not at all.
LayerList random_records(std::mt19937& rng, bool pairs) {
    LayerList l;
    // Zero is possible, so empty lists are tried too.
    const std::size_t n = rng() % 40;
    std::size_t open = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int kind = static_cast<int>(rng() % 4);
        // In a paired list a start may come only while a divider is open below it. A draw other
        // than 0 becomes a start, open or closed, half the time when one is open, and a divider
        // otherwise.
        if (pairs && kind != 0) kind = open > 0 && rng() % 2 ? 1 + static_cast<int>(rng() % 2) : 3;
        if (pairs && kind == 3) ++open;
        if (pairs && (kind == 1 || kind == 2)) --open;
        l.push_back(random_record(rng, kind));
    }
    // Starts for the dividers still open go on top, so a paired list can end up longer than n.
    // Three dividers in a row, for example, are followed by three starts.
    for (; pairs && open > 0; --open) l.push_back(random_record(rng, 1));
    return l;
}

TEST(LayerGroups, TreeAnswersMatchTheTreeAfterRandomEdits) {
    // Fixed seeds give each case the same random numbers on each run.
    const std::tuple<const char*, bool, unsigned> cases[] = {
        {"paired", true, 1},
        {"paired, other seed", true, 7},
        {"unpaired", false, 3},
        {"unpaired, other seed", false, 11},
    };
    for (const auto& [what, pairs, seed] : cases) {
        SCOPED_TRACE(what);
        std::mt19937 rng(seed);
        for (int trial = 0; trial < 40; ++trial) {
            LayerList l = random_records(rng, pairs);
            expect_tree_answers(l);
            // Stops editing at the first failure, so the report points at the step that broke and
            // not at those that follow from it.
            for (int step = 0; step < 12 && !HasFailure(); ++step) {
                const std::size_t n = l.size();
                // The remainder by zero has to be avoided on an empty list. Cases that need a
                // record check n again.
                const std::size_t at = n ? rng() % n : 0;
                switch (rng() % 9) {
                    case 0:
                        l.insert(l.begin() + static_cast<std::ptrdiff_t>(rng() % (n + 1)),
                                 random_record(rng, static_cast<int>(rng() % 4)));
                        break;
                    case 1:
                        if (n) l.erase(l.begin() + static_cast<std::ptrdiff_t>(at));
                        break;
                    case 2:
                        // Changes the kind of a record in place and can unpair a list that was
                        // paired, so all the lookups must cope with the new nesting.
                        if (n) mark(l[at], static_cast<SectionType>(rng() % 4));
                        break;
                    case 3:
                        if (n) l[at].blocks().remove(fourcc("lsct"));
                        break;
                    case 4:
                        if (n) l[at].set_visible(!l[at].visible());
                        break;
                    case 5:
                        if (n) remove_layer(l, at);
                        break;
                    case 6:
                        // A group may be told to move into itself, which is refused with an
                        // exception. That is a valid outcome here, and the check after the switch
                        // still runs on the list as it was left.
                        if (n) try {
                                move_layer(l, at, rng() % (n + 1));
                            } catch (const ArgumentException&) {
                            }
                        break;
                    case 7:
                        insert_child_group(l, std::nullopt, 0, "g", rng() % 2, 8, 3);
                        break;
                    case 8:
                        // A block renamed in place through writable access.
                        if (n)
                            if (TaggedBlock* b = l[at].blocks().find(fourcc("lsct"))) b->key = fourcc("lsdk");
                        break;
                }
                expect_tree_answers(l);
            }
            // Copies and moves answer for their own records.
            LayerList copy = l;
            if (!copy.empty()) copy.erase(copy.begin());
            // The copy lost its lowest record, so its indices differ from the original's. A
            // reading shared between the two would give wrong answers for one of them.
            expect_tree_answers(copy);
            expect_tree_answers(l);
            LayerList moved = std::move(copy);
            expect_tree_answers(moved);
            // Whatever the moved-from list holds now, its lookups must agree with a tree built
            // from it, and not repeat answers from before the move.
            expect_tree_answers(copy);
        }
    }
}

// What counts as an edit of the tree's shape: lookups of other blocks, which
// readers make all the time through writable records, keep the tree's
// reading; writable access to section blocks or to all blocks, and writes,
// do not.
TEST(LayerGroups, OnlyAccessThatCanReshapeTheTreeCountsAsAnEdit) {
    LayerList l;
    l.emplace_back();
    // Gives the record a block that has nothing to do with groups, so the lookup below finds
    // something. No section block is set here.
    l.back().blocks().set_data(fourcc("luni"), {0, 0, 0, 0});
    struct Case {
        const char* what;
        std::function<void(Layer&)> access;
        bool counts;
    };
    // Access counts when it hands out a writable pointer or list through which a section block
    // could be changed later, since such a change would go unseen. This holds even though the
    // record was given no lsct block, and removing a key that was not set counts as well.
    const std::vector<Case> cases = {
        {"a lookup of another block", [](Layer& r) { (void)r.blocks().find(fourcc("luni")); }, false},
        {"a read of all blocks", [](Layer& r) { (void)std::as_const(r.blocks()).items(); }, false},
        {"writable access to the section block", [](Layer& r) { (void)r.blocks().find(fourcc("lsct")); }, true},
        {"writable access to the old section block", [](Layer& r) { (void)r.blocks().find(fourcc("lsdk")); }, true},
        {"writable access to all blocks", [](Layer& r) { (void)r.blocks().items(); }, true},
        {"a write", [](Layer& r) { r.blocks().set_data(fourcc("luni"), {0, 0, 0, 1}); }, true},
        {"a removal", [](Layer& r) { r.blocks().remove(fourcc("zzzz")); }, true},
    };
    for (const Case& c : cases) {
        // The record is fetched through the writable list after this reading, so reaching it must
        // not count as an edit either.
        const std::uint64_t before = record_edits();
        c.access(l.back());
        // Tests whether the counter moved, not by how much, so one access may count several times.
        EXPECT_EQ(record_edits() != before, c.counts) << c.what;
    }
}

TEST(LayerGroups, TreeAnswersAreSharedByReadersOnSeveralThreads) {
    std::mt19937 rng(5);
    const LayerList l = random_records(rng, true);
    // Computed before the threads start and then just read, so the readers can share it without a
    // lock.
    const TreeAnswers want{l};
    std::vector<std::thread> readers;
    // Mismatches are summed across threads and checked once, after all have been joined.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                // Each thread does this in rounds 0, 10, 20, 30 and 40. The counter is not tied to
                // one list, so it moves while other threads are looking up answers. The list l
                // does not change, so the answers must not either.
                if (round % 10 == 0) count_record_edit();  // another document's edit
                for (std::size_t i = 0; i < l.size(); ++i)
                    if (parent_group(l, i) != want.parent(i) || visible_in_groups(l, i) != want.visible(i)) ++wrong;
            }
        });
    // The threads use the locals above by reference and must end before those go out of scope.
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(LayerGroups, OpenStateAndBlendModeLiveInTheSectionBlock) {
    Document d = sample();
    LayerList& l = d.layers();
    // add_group makes an open group by default, while G2 was asked to be closed.
    EXPECT_TRUE(group_is_open(l[find(l, "G1")]));
    EXPECT_FALSE(group_is_open(l[find(l, "G2")]));
    set_group_open(l[find(l, "G2")], true);
    set_group_blend_mode(l[find(l, "G1")], BlendMode::Multiply);
    Document r = reopened(d);
    EXPECT_TRUE(group_is_open(r.layers()[find(r.layers(), "G2")]));
    // The mode set on the group start must come back from the saved section block as the one in
    // effect for the group.
    EXPECT_EQ(r.layers()[find(r.layers(), "G1")].effective_blend_mode(), BlendMode::Multiply);
    EXPECT_THROW(set_group_open(l[find(l, "a")], true), ArgumentException);
}

TEST(Artboards, ReadFromTheCorpusAndWrittenBack) {
    const fs::path p = corpus() / "agpsd" / "artboards" / "src.psd";
    // The corpus is optional: without the file the test is reported as skipped, not failed.
    if (!fs::exists(p)) GTEST_SKIP() << "no corpus";
    Document d = Document::open(p.string());
    struct Want {
        const char* name;
        Rect rect;
        Artboard::Background background;
        std::array<double, 3> color;
    };
    const Want wants[] = {
        {"white board", Rect{0, 0, 722, 1082}, Artboard::Background::White, {255, 255, 255}},
        {"transparent board", Rect{0, 1182, 722, 2264}, Artboard::Background::Transparent, {83, 83, 83}},
        {"custom board", Rect{799, 279, 1257, 877}, Artboard::Background::Other, {217, 117, 117}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        // Edges are stored as doubles and cast to whole pixels for the comparison below. The
        // colour is read for each background kind, so the transparent board still reports one.
        const auto a = read_artboard(d.layers()[find(d.layers(), w.name)]);
        ASSERT_TRUE(a);
        EXPECT_EQ((Rect{int(a->top), int(a->left), int(a->bottom), int(a->right)}), w.rect);
        EXPECT_EQ(a->background, w.background);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a->color[c], w.color[c], 0.5);
    }
    // An ordinary group has no artboard, and the reader says so with an empty result.
    EXPECT_FALSE(read_artboard(d.layers()[find(d.layers(), "Group 1")]));

    Layer& custom = d.layers()[find(d.layers(), "custom board")];
    // Changes a copy of what was read, so the fields left alone go back as they were. The checks
    // after reopening cover both: left becomes 300, while right stays 877 and the colour stays 217
    // under a black background.
    Artboard a = *read_artboard(custom);
    a.left = 300;
    a.background = Artboard::Background::Black;
    write_artboard(custom, a);
    Document r = reopened(d);
    const auto b = read_artboard(r.layers()[find(r.layers(), "custom board")]);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->left, 300);
    EXPECT_EQ(b->right, 877);
    EXPECT_EQ(b->background, Artboard::Background::Black);
    EXPECT_NEAR(b->color[0], 217, 0.5);
}

TEST(Artboards, AGroupWithoutOneGetsABlock) {
    Document d = sample();
    Layer& g = d.layers()[find(d.layers(), "G1")];
    EXPECT_FALSE(read_artboard(g));
    // The first four values are top, left, bottom, right, which is why top reads back as 1 and
    // right as 4.
    write_artboard(g, Artboard{1, 2, 3, 4, Artboard::Background::Other, {10, 20, 30}, u""});
    // Saving keeps the order of records, so an index found in d also fits the reopened document.
    const auto a = read_artboard(reopened(d).layers()[find(d.layers(), "G1")]);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->top, 1);
    EXPECT_EQ(a->right, 4);
    EXPECT_EQ(a->color[2], 30);
}

TEST(Artboards, TheirRectangleRoundsEdgesAndKeepsWithinBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Edges go to the nearest whole pixel, with 20.5 going up to 21 and 300.49 down to 300. An
    // infinite edge lies at 0 like NaN and is not moved to the billion limit, which applies to
    // finite values such as 1e12.
    struct Case {
        double top, left, bottom, right;
        Rect want;
    } cases[] = {
        {10.4, 20.5, 99.6, 300.49, Rect{10, 21, 100, 300}},
        // An edge stored as no finite number lies at 0.
        {nan, 5, 40, nan, Rect{0, 5, 40, 0}},
        {-inf, inf, 40, 60, Rect{0, 0, 40, 60}},
        // Far edges are held within a billion pixels; an inverted board is empty.
        {-1e12, 0, 1e12, 10, Rect{-1000000000, 0, 1000000000, 10}},
        {50, 80, 10, 20, Rect{50, 80, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        Artboard a;
        a.top = c.top, a.left = c.left, a.bottom = c.bottom, a.right = c.right;
        const Rect r = a.rect();
        EXPECT_EQ(std::tie(r.top, r.left, r.bottom, r.right),
                  std::tie(c.want.top, c.want.left, c.want.bottom, c.want.right));
    }
    // The edges of an inverted board are passed on unswapped, as the last case above shows. It is
    // the rectangle's own test that then reports it as empty.
    Artboard inverted;
    inverted.top = 50, inverted.left = 80, inverted.bottom = 10, inverted.right = 20;
    EXPECT_TRUE(inverted.rect().empty());
}

}  // namespace

namespace {

TEST(FillLayers, KindsAreReadFromTheFillBlockAndSurviveASave) {
    Document d = Document::create(16, 16);
    for (FillKind k : {FillKind::Color, FillKind::Gradient, FillKind::Pattern})
        d.layers().push_back(make_fill_layer(k, 8));
    // The shape comes last, at index 3, and its fill is a solid colour, hence the second Color in
    // the expected list.
    d.layers().push_back(make_shape_layer(8));
    const Document r = reopened(d);
    ASSERT_EQ(r.layers().size(), 4u);
    const FillKind want[] = {FillKind::Color, FillKind::Gradient, FillKind::Pattern, FillKind::Color};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fill_kind(r.layers()[i]), want[i]);
        // A layer is either a shape or a fill layer, not both: a shape has a fill kind, yet does
        // not count as a fill layer.
        EXPECT_EQ(is_shape_layer(r.layers()[i]), i == 3);
        EXPECT_EQ(is_fill_layer(r.layers()[i]), i != 3);
        // The block's descriptor reads back.
        const FourCC key = i == 1 ? fourcc("GdFl") : i == 2 ? fourcc("PtFl") : fourcc("SoCo");
        // The key follows the index: gradient at 1, pattern at 2, and solid colour for both the
        // fill layer at 0 and the shape at 3.
        EXPECT_NO_THROW(descriptor::parse_versioned(r.layers()[i].blocks().find(key)->data));
    }
    // A value outside the enumeration is refused instead of giving a layer with no usable fill.
    EXPECT_THROW(make_fill_layer(static_cast<FillKind>(7), 8), ArgumentOutOfRangeException);
}

TEST(FillLayers, DroppingStoredPixelsKeepsMasksAndSettings) {
    Document d = Document::create(16, 16);
    Layer shape = make_shape_layer(8);
    shape.set_bounds(Rect{2, 3, 6, 9});
    // Top 2, left 3, bottom 6, right 9 make a plane 6 wide and 4 high, so 24 samples at 8 bits.
    // Plane formats take width first.
    shape.set_channel(0, PlaneFormat{6, 4, 8}, std::vector<std::uint8_t>(24, 200));
    shape.set_channel(channel_id::transparency, PlaneFormat{6, 4, 8}, std::vector<std::uint8_t>(24, 255));
    shape.mask() = LayerMask{};
    shape.mask()->bounds = Rect{0, 0, 2, 2};
    shape.set_channel(channel_id::user_mask, PlaneFormat{2, 2, 8}, std::vector<std::uint8_t>(4, 128));
    ASSERT_TRUE(drop_stored_fill_pixels(shape));
    // The rectangle collapses onto its top left corner and keeps that position, 2 and 3.
    EXPECT_TRUE(shape.bounds().empty());
    EXPECT_EQ(shape.bounds().top, 2);
    EXPECT_EQ(shape.bounds().left, 3);
    // The colour channel stays in the record with no samples, while the mask below keeps its 2 by
    // 2 plane.
    EXPECT_TRUE(shape.channel(0)->pixels().empty());
    EXPECT_EQ(shape.channel(channel_id::user_mask)->pixels().size(), 4u);
    EXPECT_TRUE(is_shape_layer(shape));
    d.layers().push_back(std::move(shape));
    const Document r = reopened(d);
    EXPECT_TRUE(r.layers()[0].bounds().empty());
    EXPECT_TRUE(is_shape_layer(r.layers()[0]));

    // A layer of pixels has no settings to be drawn from: it keeps them.
    Layer plain;
    plain.set_bounds(Rect{0, 0, 2, 2});
    EXPECT_FALSE(drop_stored_fill_pixels(plain));
    EXPECT_EQ(plain.bounds(), (Rect{0, 0, 2, 2}));
}

// A shape layer of the newer form: its fill kept in a vscg block after the
// fill's key, its outline in a vsms block.
Layer vscg_shape(FillKind kind) {
    Layer made = make_fill_layer(kind, 8);
    // Takes the first block as the fill, so make_fill_layer must put it there. The pointer reaches
    // into made, which has to live until the bytes are copied.
    const TaggedBlock* fill = made.blocks().items().data();
    std::vector<std::uint8_t> data;
    // Writes the key with its high byte first, so the four letters stand in reading order ahead of
    // the descriptor.
    for (int s = 24; s >= 0; s -= 8) data.push_back(static_cast<std::uint8_t>(fill->key >> s));
    data.insert(data.end(), fill->data.begin(), fill->data.end());
    Layer l = make_shape_layer(8);
    // With the plain fill block gone, the kind can be read from vscg alone. A shape made with a
    // gradient would otherwise still carry a solid colour.
    l.blocks().remove(fourcc("SoCo"));
    l.blocks().find(fourcc("vmsk"))->key = fourcc("vsms");
    l.blocks().set_data(fourcc("vscg"), std::move(data));
    return l;
}

TEST(FillLayers, ShapesKeepTheirFillInTheVscgBlock) {
    for (FillKind k : {FillKind::Color, FillKind::Gradient, FillKind::Pattern}) {
        SCOPED_TRACE(static_cast<int>(k));
        const Layer l = vscg_shape(k);
        EXPECT_EQ(fill_kind(l), k);
        EXPECT_TRUE(is_shape_layer(l));
        EXPECT_FALSE(is_fill_layer(l));
        const std::optional<FillBlock> b = fill_block(l);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->key, fourcc("vscg"));
        // The offset skips the four bytes of the content key, and the descriptor is parsed from
        // there.
        EXPECT_EQ(b->offset, 4u);
        EXPECT_NO_THROW(descriptor::parse_versioned(
            std::span<const std::uint8_t>(l.blocks().find(b->key)->data).subspan(b->offset)));
    }
    // A content key that is no fill's makes no fill.
    Layer odd = vscg_shape(FillKind::Color);
    odd.blocks().find(fourcc("vscg"))->data.edit()[0] = 'X';
    EXPECT_FALSE(fill_kind(odd));
    EXPECT_FALSE(is_shape_layer(odd));
    // Two bytes cannot hold the four-byte key, so the length has to be checked before it is read.
    odd.blocks().find(fourcc("vscg"))->data.edit().resize(2);
    EXPECT_FALSE(fill_kind(odd));
}

TEST(FillLayers, FillsAreWrittenWhereTheLayerKeepsThem) {
    const std::vector<std::uint8_t> gradient =
        make_fill_layer(FillKind::Gradient, 8).blocks().find(fourcc("GdFl"))->data;
    // In the vscg block, after the new kind's key; no fill block is added.
    Document d = Document::create(16, 16);
    d.layers().push_back(vscg_shape(FillKind::Color));
    // Key order and number are taken before the write. Comparing them after a reopen shows that
    // the fill was replaced inside vscg and that no GdFl block was added beside it.
    const std::vector<FourCC> keys_before = [&] {
        std::vector<FourCC> k;
        for (const TaggedBlock& b : d.layers()[0].blocks().items()) k.push_back(b.key);
        return k;
    }();
    write_fill(d.layers()[0], FillKind::Gradient, gradient);
    const Document r = reopened(d);
    const Layer& shape = r.layers()[0];
    std::vector<FourCC> keys_after;
    for (const TaggedBlock& b : shape.blocks().items()) keys_after.push_back(b.key);
    EXPECT_EQ(keys_after, keys_before);
    EXPECT_EQ(fill_kind(shape), FillKind::Gradient);
    EXPECT_TRUE(is_shape_layer(shape));
    const std::vector<std::uint8_t>& v = shape.blocks().find(fourcc("vscg"))->data;
    ASSERT_GE(v.size(), 4u);
    EXPECT_EQ(std::string(v.begin(), v.begin() + 4), "GdFl");
    // The saved block may be longer than what was written, so the size is tested as a lower bound
    // and just the gradient's own bytes are compared.
    ASSERT_GE(v.size(), 4 + gradient.size());  // and the writer's padding
    EXPECT_TRUE(std::equal(gradient.begin(), gradient.end(), v.begin() + 4));

    // A fill block takes the new kind's key in its place.
    Layer fill = make_fill_layer(FillKind::Color, 8);
    // A second block after the fill makes the position visible: a new fill block put at the end
    // would leave lnsr in front and fail the check below.
    fill.blocks().set_data(fourcc("lnsr"), {'l', 'a', 'y', 'r'});
    write_fill(fill, FillKind::Gradient, gradient);
    EXPECT_EQ(fill.blocks().items().front().key, fourcc("GdFl"));
    EXPECT_FALSE(fill.blocks().find(fourcc("SoCo")));
    EXPECT_EQ(fill_kind(fill), FillKind::Gradient);
    // A layer without a fill gets a fill block.
    Layer plain;
    // Gradient bytes serve as the pattern's data here. The test looks at the key the block gets,
    // not at whether its content suits the kind.
    write_fill(plain, FillKind::Pattern, gradient);
    EXPECT_TRUE(plain.blocks().find(fourcc("PtFl")));
    EXPECT_THROW(write_fill(plain, static_cast<FillKind>(5), gradient), ArgumentOutOfRangeException);
}

TEST(FillLayers, CorpusShapeAndFillLayersAreRecognised) {
    // States whether the file holds at least one shape layer and at least one fill layer, not how
    // many.
    struct Case {
        const char* file;
        bool any_shape, any_fill;
    };
    const Case cases[] = {
        {"agpsd/vector-layer/src.psd", true, false},
        {"psdtools/gradient-fill.psd", false, true},
        // Shapes whose fill lives in their vscg block.
        {"psdtools/path-operations/combine.psd", true, false},
        {"agpsd/gradient/src.psd", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path p = corpus() / c.file;
        // Skipping leaves the whole test, so the first file that is absent also ends the cases
        // after it.
        if (!fs::exists(p)) GTEST_SKIP() << "no corpus";
        const Document d = Document::open(p.string());
        bool shape = false, fill = false;
        // Goes over the flat list, so layers inside groups are looked at without walking the tree.
        for (const Layer& l : d.layers()) {
            shape |= is_shape_layer(l);
            fill |= is_fill_layer(l);
        }
        EXPECT_EQ(shape, c.any_shape);
        EXPECT_EQ(fill, c.any_fill);
    }
}

}  // namespace
