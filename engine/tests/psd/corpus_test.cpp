// Conformance on real files: every document of the corpus parses, decodes,
// saves byte for byte as read and re-reads equal after saving with other
// compressions and as PSB; the cases of agpsd/ also match what the
// collecting project read (data.json, layer-N.png, canvas.png).
//
// The corpus root comes from VEMORA_CORPUS (default: the shared corpus
// beside the project). Ends with "N passed, N failed"; exits non-zero only
// on failures, not on the known limitations listed below.
#include "support/compare.hpp"
#include "support/json.hpp"
#include "support/png.hpp"
#include "vemora/engine/psd/document.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::Json;
using vemora::engine::testing::RgbaImage;

namespace {

// Cases that cannot pass yet, with the reason. Keep this honest and short.
const std::map<std::string, std::string> known_limitations = {
    {"agpsd 16bits",
     "canvas.png is black: the collecting project did not decode this 16-bit RLE merged image, "
     "which holds flat white (the file says it has no real merged data)"},
};

// A file that cannot be opened comes back as an empty vector, not as an error, so it is the
// caller's parser or comparison that notices.
std::vector<std::uint8_t> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Not derived from std::exception, so main needs its own handler for it; that also keeps a failed
// check apart from an exception thrown by the engine.
struct Failure {
    std::string what;
};
[[noreturn]] void fail(const std::string& what) {
    throw Failure{what};
}

// Saves to memory and opens the result as a second, separate document, so a comparison with `d`
// covers both the writer and the reader without touching the disk.
Document reread(const Document& d, const SaveOptions& o) {
    auto out = std::make_shared<MemoryStream>();
    d.save(*out, o);
    auto bytes = out->take_bytes();
    return Document::open(std::make_shared<MemoryStream>(std::move(bytes), false));
}

// Every typed resource and block re-encodes from its decoded value to the
// bytes it was read from, up to the zero padding (at most three bytes) that
// a layer-level length counts: one layout serves both directions.
template <class Item, class Decode, class Encode>
void check_typed(const Item& item, const std::string& what, Decode decode, Encode encode) {
    // The decoded value is a variant whose first alternative stands for "no typed layout"; such
    // items have nothing to re-encode and count as fine.
    const auto value = decode(item);
    if (value.index() == 0) return;  // kept as bytes only
    const std::vector<std::uint8_t> again = encode(value);
    const std::vector<std::uint8_t>& was = item.data;
    // The size test has to come first: both sizes are unsigned, so the subtraction would wrap if
    // the new encoding were longer, and std::equal would read past the end of `was`. With 12 bytes
    // read and 10 encoded, the first 10 must match and the other 2 must be zero.
    const bool same = again.size() <= was.size() && was.size() - again.size() <= 3 &&
                      std::equal(again.begin(), again.end(), was.begin()) &&
                      std::all_of(was.begin() + static_cast<std::ptrdiff_t>(again.size()), was.end(),
                                  [](std::uint8_t b) { return b == 0; });
    if (!same)
        fail(what + " does not re-encode to the bytes it was read from (" + std::to_string(again.size()) +
             " bytes against " + std::to_string(was.size()) + ")");
}

// Covers the three places where typed data sits: image resources, document-level blocks and the
// blocks of each layer. The description passed along only serves the failure message.
void check_typed_layouts(const Document& d) {
    for (const ImageResource& r : d.resources().items())
        check_typed(r, "image resource " + std::to_string(r.id), decode_resource, encode_resource);
    auto blocks = [&](const TaggedBlocks& list, const std::string& where) {
        for (const TaggedBlock& b : list.items())
            check_typed(b, "the '" + fourcc_string(b.key) + "' block of " + where, decode_block, encode_block);
    };
    blocks(d.global_blocks(), "the document");
    for (const Layer& l : d.layers()) blocks(l.blocks(), "a layer");
}

// The plain save comes after everything has been decoded and rendered, so it also proves that
// reading pixels leaves the stored bytes untouched. The variants are then saved from that same
// document.
void check_round_trips(const fs::path& file) {
    const std::vector<std::uint8_t> original = slurp(file);
    Document d = Document::open(file.string());
    check_typed_layouts(d);
    d.decode_all();
    (void)d.merged_rgba();
    // The pixels are dropped; these calls only have to finish without throwing.
    for (const Layer& l : d.layers()) (void)d.layer_rgba(l);
    MemoryStream out;
    d.save(out);
    // Sizes are compared first because std::equal takes its length from `original` alone and would
    // overrun a shorter output.
    if (out.bytes().size() != original.size() || !std::equal(original.begin(), original.end(), out.bytes().begin()))
        fail("an unchanged save is not byte-identical (" + std::to_string(out.bytes().size()) + " vs " +
             std::to_string(original.size()) + " bytes)");
    // Each variant sets either the compression or the file version and leaves the other unset, so
    // a failure points to one of the two.
    const std::pair<const char*, SaveOptions> variants[] = {
        {"RLE", SaveOptions{Compression::RLE, std::nullopt}},
        {"ZIP with prediction", SaveOptions{Compression::ZipPrediction, std::nullopt}},
        {"raw", SaveOptions{Compression::Raw, std::nullopt}},
        {"as PSB", SaveOptions{std::nullopt, PsdVersion::Psb}},
        {"as PSD", SaveOptions{std::nullopt, PsdVersion::Psd}},
    };
    for (const auto& [name, options] : variants) {
        Document back = reread(d, options);
        // An empty string means equal; otherwise it holds the first-hand reason for the failure
        // message.
        const std::string why = testing::compare_documents(d, back);
        if (!why.empty()) fail(std::string("saved ") + name + ", re-read differs: " + why);
    }
}

// ---- agpsd expectations ------------------------------------------------------

std::string blend_text(BlendMode m) {
    return std::string(blend_mode_name(m));
}

// The expected images went through a premultiplied 8-bit canvas: colour
// was multiplied by alpha (truncating) and divided again (rounding), which
// loses colour where alpha is low. Ours get the same treatment to compare.
void premultiply_round_trip(Raster& r) {
    // The integer divisions run left to right and the order matters. Colour 200 at alpha 100
    // becomes 200*100/255 = 78, then (78*255+50)/100 = 199; at alpha 3 it drops to 170. The result
    // cannot exceed 255, since the premultiplied value is at most alpha. Opaque pixels would come
    // back unchanged and are skipped; alpha 0 gives black and avoids a division by zero.
    for (int y = 0; y < r.height(); ++y) {
        std::uint8_t* p = r.row(y);
        for (int x = 0; x < r.width(); ++x, p += 4) {
            const int a = p[3];
            if (a == 255) continue;
            for (int c = 0; c < 3; ++c) p[c] = a ? static_cast<std::uint8_t>((p[c] * a / 255 * 255 + a / 2) / a) : 0;
        }
    }
}

// `unmatted`: colour of partly transparent pixels was recovered from colour
// stored over white; our recovery and theirs may round a premultiplied
// value apart by one, so those pixels compare premultiplied, within one.
void compare_rgba(Raster ours, const RgbaImage& png, int tolerance, const std::string& what, bool unmatted = false) {
    // `ours` is passed by value, so this changes only the local copy.
    if (!unmatted) premultiply_round_trip(ours);
    // Must precede the loop, which uses one set of row and column indices for both images.
    if (ours.width() != png.width || ours.height() != png.height)
        fail(what + ": size " + std::to_string(ours.width()) + "x" + std::to_string(ours.height()) + " vs " +
             std::to_string(png.width) + "x" + std::to_string(png.height));
    int worst = 0;
    std::size_t where = 0;
    for (int y = 0; y < ours.height(); ++y) {
        const std::uint8_t* a = ours.row(y);
        const std::uint8_t* b = png.pixels.data() + static_cast<std::size_t>(y) * png.width * 4;
        // `x` counts bytes, not pixels. `x | 3` is the alpha byte of the same pixel: for x = 5 it
        // is 7.
        for (int x = 0; x < png.width * 4; ++x) {
            // Colour under full transparency carries no meaning.
            if (a[(x | 3)] == 0 && b[(x | 3)] == 0) continue;
            const int alpha = a[x | 3];
            int d = std::abs(a[x] - b[x]);
            // At alpha 10, colours 200 and 180 premultiply to 8 and 7; the difference of one is
            // forgiven and d is 0 instead of 20. Alpha bytes, and pixels whose alphas disagree,
            // keep the plain difference.
            if (unmatted && (x & 3) != 3 && alpha > 0 && alpha < 255 && alpha == b[x | 3])
                d = std::max(0, std::abs((a[x] * alpha + 127) / 255 - (b[x] * alpha + 127) / 255) - 1);
            if (d > worst) worst = d, where = static_cast<std::size_t>(y) * png.width * 4 + x;
        }
    }
    // `where` is the byte offset of the first byte with the largest difference. In an image 10
    // wide, offset 54 is pixel 13, reported as 3,1 channel 2.
    if (worst > tolerance)
        fail(what + ": differs by " + std::to_string(worst) + " at pixel " + std::to_string(where / 4 % png.width) +
             "," + std::to_string(where / 4 / png.width) + " channel " + std::to_string(where % 4));
}

// RGBA 8-bit the way the expectations were made from deeper samples.
Raster as_expected_8bit(const Raster& deep, int depth) {
    Raster out(deep.width(), deep.height(), PixelFormat::rgba8());
    for (int y = 0; y < deep.height(); ++y)
        for (int x = 0; x < deep.width() * 4; ++x) {
            // `deep` must hold four float samples per pixel, nominally 0 to 1.
            float v = deep.row_as<float>(y)[x];
            // Samples of 32-bit documents are treated as linear light and get a 2.2 gamma, so 0.5
            // becomes 186 rather than 128; alpha stays linear. Clamping before the power keeps
            // negative samples from turning into NaN.
            if (depth == 32 && (x & 3) != 3) v = std::pow(std::clamp(v, 0.0f, 1.0f), 1.0f / 2.2f);
            out.row(y)[x] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        }
    return out;
}

// `make` renders in the sample type it is given. Documents deeper than 8 bits are rendered as
// float so that the reduction to 8 bits happens here, by the expectations' rules, and not in the
// engine.
Raster rgba_for_png(const Document& d, const std::function<Raster(SampleType)>& make) {
    if (d.depth() <= 8) return make(SampleType::UInt8);
    return as_expected_8bit(make(SampleType::Float32), d.depth());
}

// Walks our layer tree and the JSON tree in step, stopping at the first mismatch. `n` numbers the
// layer-N.png files and is shared by reference through the recursion, so it must advance in
// exactly the order the images were numbered: depth first, children before the next sibling.
void compare_tree(const Document& d, const std::vector<LayerNode>& nodes, const Json& children, const fs::path& dir,
                  int& n, const std::string& path) {
    if (children.array().size() != nodes.size())
        fail(path + ": " + std::to_string(nodes.size()) + " layers vs " + std::to_string(children.array().size()));
    // Only 8-bit documents must match exactly; other depths go through a conversion that may round
    // differently by one.
    const int tolerance = d.depth() == 8 ? 0 : 1;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Layer& l = d.layers()[nodes[i].layer];
        const Json& j = children.array()[i];
        const std::string where = path + "/" + j["name"].string();
        if (l.name() != j["name"].string()) fail(where + ": name '" + l.name() + "'");
        const Rect b = l.bounds();
        if (b.top != j["top"].number() || b.left != j["left"].number() || b.bottom != j["bottom"].number() ||
            b.right != j["right"].number())
            fail(where + ": bounds");
        if (blend_text(l.effective_blend_mode()) != j["blendMode"].string())
            fail(where + ": blend mode " + blend_text(l.effective_blend_mode()) + " vs " + j["blendMode"].string());
        // Opacity is a byte here and a fraction in the JSON: 128 is compared as 0.50196. One step
        // is about 0.0039, so the margin absorbs decimal rounding but no real difference.
        if (std::abs(l.opacity() / 255.0 - j["opacity"].number()) > 1e-6) fail(where + ": opacity");
        if (!l.visible() != j["hidden"].boolean()) fail(where + ": hidden");
        if ((l.clipping() != 0) != j["clipping"].boolean()) fail(where + ": clipping");
        // The presence of the key marks a group, even if its list is empty.
        const bool group = j.has("children");
        if (group != l.is_group()) fail(where + ": group structure");
        if (group) {
            // A group uses up an image number only if it has a mask, and does so before its
            // children: with n at 0, a masked group takes 0 and its first child layer 1.
            if (l.mask()) ++n;
            compare_tree(d, nodes[i].children, j["children"], dir, n, where);
            continue;
        }
        // The number is taken even if the layer has no image or is empty, otherwise all later
        // layers would be compared with the wrong file.
        const int index = n++;
        const fs::path png = dir / ("layer-" + std::to_string(index) + ".png");
        if (fs::exists(png) && !l.bounds().empty()) {
            const Raster ours = rgba_for_png(d, [&](SampleType t) { return d.layer_rgba(l, t); });
            compare_rgba(ours, testing::read_png_rgba(png.string()), tolerance, where + " pixels");
        }
    }
}

void check_agpsd_case(const fs::path& dir) {
    fs::path file = dir / "src.psd";
    if (!fs::exists(file)) file = dir / "src.psb";
    const std::vector<std::uint8_t> text = slurp(dir / "data.json");
    const Json j = Json::parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    Document d = Document::open(file.string());
    const Header& h = d.header();
    if (h.width != j["width"].number() || h.height != j["height"].number() || h.channels != j["channels"].number() ||
        h.depth != j["bitsPerChannel"].number() || static_cast<int>(h.color_mode) != j["colorMode"].number())
        fail("header differs from data.json");
    int n = 0;
    compare_tree(d, d.layer_tree(), j["children"], dir, n, "");
    // An image with merged alpha is compared as unmatted, which skips the canvas round trip and
    // allows the premultiplied margin.
    if (fs::exists(dir / "canvas.png")) {
        const Raster ours = rgba_for_png(d, [&](SampleType t) { return d.merged_rgba(t); });
        compare_rgba(ours, testing::read_png_rgba((dir / "canvas.png").string()), d.depth() == 8 ? 0 : 1,
                     "merged image", d.merged_alpha());
    }
}

}  // namespace

int main() {
    const char* env = std::getenv("VEMORA_CORPUS");
    // An empty variable counts as unset.
    const fs::path root = env && *env ? env : VEMORA_DEFAULT_CORPUS;
    if (!fs::is_directory(root)) {
        std::printf("corpus not found at %s\n0 passed, 1 failed\n", root.string().c_str());
        return 1;
    }
    std::vector<std::pair<std::string, std::function<void()>>> cases;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".psd" || ext == ".psb")) files.push_back(e.path());
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    // The recursive scan includes agpsd/, so those documents get the round trips here as well as
    // their own case below. The path is captured by value because the case runs after this loop
    // has ended.
    for (const fs::path& f : files)
        cases.emplace_back("file " + fs::relative(f, root).string(), [f] { check_round_trips(f); });
    if (fs::is_directory(root / "agpsd")) {
        std::vector<fs::path> dirs;
        for (const auto& e : fs::directory_iterator(root / "agpsd"))
            if (e.is_directory() && fs::exists(e.path() / "data.json")) dirs.push_back(e.path());
        std::sort(dirs.begin(), dirs.end());
        // The case name is the key looked up in known_limitations: directory 16bits becomes "agpsd
        // 16bits".
        for (const fs::path& d : dirs)
            cases.emplace_back("agpsd " + d.filename().string(), [d] { check_agpsd_case(d); });
    }
    int passed = 0, failed = 0, known = 0;
    for (const auto& [name, run] : cases) {
        std::string error;
        // A throw ends only its own case; the text left in `error` marks it as not passed and the
        // loop goes on.
        try {
            run();
        } catch (const Failure& f) {
            error = f.what;
        } catch (const std::exception& e) {
            error = std::string("exception: ") + e.what();
        }
        const auto lim = known_limitations.find(name);
        if (error.empty()) {
            ++passed;
            if (lim != known_limitations.end()) std::printf("NOTE %s passes; take it off the list\n", name.c_str());
        } else if (lim != known_limitations.end()) {
            // Counted apart from `failed`, so it does not affect the exit code.
            ++known;
            std::printf("KNOWN %s: %s (%s)\n", name.c_str(), lim->second.c_str(), error.c_str());
        } else {
            ++failed;
            std::printf("FAIL %s: %s\n", name.c_str(), error.c_str());
        }
    }
    std::printf("%d known limitations\n", known);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
