// Smart-object contents drawn onto their placement, against the pixels
// Photoshop stored for the same contents and transform.
#include "psd/support/compare.hpp"
#include "vemora/engine/image/smart_object.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/psd/placed_layer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vemora::engine::image {
namespace {

// Every corpus smart object drawn again from its embedded contents and
// transform, against the layer pixels Photoshop stored: an upright box,
// contents reduced (which Photoshop filters with a cubic stretched over
// each pixel's footprint), a perspective quadrilateral and a custom warp (whose
// right and bottom edges Photoshop draws some tenths of a pixel further
// out than the mesh's outline lies). One line per layer: the mean error,
// the share of pixels off by more than 8 levels, and the alpha of the
// pixels at the edges.
TEST(SmartObjectPlacement, CorpusLayersDrawnAgain) {
    const char* env = std::getenv("VEMORA_CORPUS");
    const std::filesystem::path root = env ? env : VEMORA_DEFAULT_CORPUS;
    struct Case {
        const char* file;
        double mean, edge;  // ceilings
    };
    const Case cases[] = {
        {"agpsd/smart-filter-blur/src.psd", 0.5, 4},
        {"agpsd/smart-object-curves/src.psd", 0.1, 1},
        {"agpsd/psb-test/src.psb", 0.7, 8},
        {"agpsd/placed-transform/src.psd", 0.4, 18},
        {"agpsd/mesh-transform/src.psd", 1.5, 55},
        {"psdtools/smart-object-slice.psd", 0.5, 8},
        {"psdtools/smart-object-slice.psb", 0.5, 8},
        {"psdtools/layers/smartobject-layer.psd", 0.1, 1},
        {"psdtools/layers-minimal/smartobject-layer.psd", 0.1, 1},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const auto path = root / k.file;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not found";
        const psd::Document doc = psd::Document::open(path.string());
        for (const psd::Layer& layer : doc.layers()) {
            const psd::TaggedBlock* b = layer.blocks().find(psd::fourcc("SoLd"));
            if (!b) b = layer.blocks().find(psd::fourcc("SoLE"));
            if (!b) continue;
            const psd::SmartObjectRecord s = psd::parse_smart_object(b->data);
            const std::vector<std::uint8_t> contents = testing::embedded_contents(doc, s.descriptor);
            ASSERT_FALSE(contents.empty()) << layer.name();
            psd::Layer again = layer;
            render_smart_object(doc, again, contents);
            const Raster drawn = doc.layer_rgba(again), stored = doc.layer_rgba(layer);
            const testing::PlacedFigures f = testing::placed_figures(drawn, again.bounds().left, again.bounds().top,
                                                                     stored, layer.bounds().left, layer.bounds().top);
            std::printf(
                "%s '%s': mean error %.3f, over 8 levels %.2f%%, %d edge pixels: alpha %.1f stored, %.1f drawn, "
                "error %.1f\n",
                k.file, layer.name().c_str(), f.mean, f.over_8, f.edge_pixels, f.edge_alpha_b, f.edge_alpha_a,
                f.edge_alpha_error);
            EXPECT_LE(f.mean, k.mean) << layer.name();
            EXPECT_LE(f.edge_alpha_error, k.edge) << layer.name();
            ++n;
        }
    }
    EXPECT_EQ(n, 9);
}

}  // namespace
}  // namespace vemora::engine::image
