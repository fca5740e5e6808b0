// The timeline saved as an animated GIF through its model: every frame
// composited by the engine with its own states, the frames' delays and the
// loop count in the file. Pillow (Debian's python3) reads the file back.
// (The Python tests reach the same save through GIF options once the
// module has them.)
#include "models_fixture.hpp"

#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/frame_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/layer_state_effects_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/layer_state_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/animation/timeline_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/stream.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vemora::interop::tests {
namespace {

namespace anim = api::fileformats::psd::layers::animation;

// Options that ask for GIF, as the GIF options class will.
class GifTestOptions final : public api::ImageOptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override { return engine::formats::GifOptions{}; }
    std::shared_ptr<api::ImageOptionsBase> clone_options() const override { return std::make_shared<GifTestOptions>(); }
};

std::filesystem::path corpus_case(const char* name) {
    const char* env = std::getenv("VEMORA_CORPUS");
    const std::filesystem::path root = env && *env ? env : VEMORA_DEFAULT_CORPUS;
    return root / "agpsd" / name / "src.psd";
}

// Removal counts the effects as the list shows them: an effect kind
// without a class (an inner glow here) is not listed and not counted.
TEST(TimelineModel, RemovingAnEffectUsesTheIndexOfTheListedEffects) {
    namespace desc = engine::psd::descriptor;
    const auto src = corpus_case("animation-effects");
    if (!std::filesystem::exists(src)) GTEST_SKIP() << "no corpus";
    auto doc = std::make_shared<engine::psd::Document>(engine::psd::Document::open(src.string()));
    auto stored = engine::psd::animation::Timeline::read(*doc);
    ASSERT_GE(stored.frames.size(), 2u);
    ASSERT_GE(stored.frames[1].layer_states.size(), 2u);
    desc::Descriptor& fx = stored.frames[1].layer_states[1].effects_for_edit();
    ASSERT_TRUE(fx.find("FrFX"));
    desc::Descriptor glow;
    glow.class_id = "IrGl";
    glow.set("enab", desc::Value::of_bool(true));
    fx.items.insert(fx.items.begin(), {"IrGl", desc::Value::of_object(std::move(glow))});
    stored.write(*doc);

    api::fileformats::psd::PsdImage image(std::make_shared<engine::image::PsdImage>(doc));
    const auto effects =
        image.get_Timeline()->get_Frames()->items[1]->get_LayerStates()->items[1]->get_StateEffects();
    ASSERT_EQ(effects->get_Effects()->items.size(), 1u);  // the stroke
    EXPECT_THROW(effects->call_000_RemoveEffectAt(1), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(effects->call_000_RemoveEffectAt(-1), engine::ArgumentOutOfRangeException);
    effects->call_000_RemoveEffectAt(0);
    EXPECT_TRUE(effects->get_Effects()->items.empty());

    const auto after = engine::psd::animation::Timeline::read(*doc);
    const desc::Descriptor* left = after.frames[1].layer_states[1].effects();
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->find("FrFX"));
    EXPECT_TRUE(left->find("IrGl"));
}

TEST(TimelineModel, SavesTheFramesAsAnAnimatedGif) {
    const auto src = corpus_case("animation-offset");
    if (!std::filesystem::exists(src)) GTEST_SKIP() << "no corpus";
    auto doc = std::make_shared<engine::psd::Document>(engine::psd::Document::open(src.string()));
    api::fileformats::psd::PsdImage image(std::make_shared<engine::image::PsdImage>(doc));
    const std::shared_ptr<anim::Timeline> timeline = image.get_Timeline();
    const auto frames = timeline->get_Frames();
    ASSERT_EQ(frames->items.size(), 2u);
    frames->items[1]->set_Delay(25);
    timeline->set_LoopesCount(4);

    const auto path =
        std::filesystem::temp_directory_path() / ("vemora-timeline-" + std::to_string(::getpid()) + ".gif");
    timeline->call_000_Save(path.string(), std::make_shared<GifTestOptions>());
    const std::string script =
        "import sys\nfrom PIL import Image, ImageSequence\nim = Image.open(sys.argv[1])\n"
        "print(im.n_frames, [f.info.get(\"duration\") for f in ImageSequence.Iterator(im)], im.info.get(\"loop\"))\n";
    EXPECT_EQ(command_output("/usr/bin/python3 -c '" + script + "' '" + path.string() + "'"), "2 [500, 250] 3");

    // Each frame is the engine's composite of that frame's states.
    std::ifstream in(path, std::ios::binary);
    engine::MemoryStream gif(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    const auto decoded = engine::formats::decode_gif(gif);
    ASSERT_EQ(decoded.size(), 2u);
    const auto t = engine::psd::animation::Timeline::read(*doc);
    for (std::size_t i = 0; i < 2; ++i) {
        const engine::Raster expected = engine::composite::render_frame(t, *doc, i);
        const auto got = decoded[i].raster.bytes();
        ASSERT_EQ(got.size(), expected.bytes().size());
        double diff = 0;
        for (std::size_t k = 0; k < got.size(); ++k) diff += std::abs(int(got[k]) - int(expected.bytes()[k]));
        EXPECT_LT(diff / static_cast<double>(got.size()), 3.0) << "frame " << i;
    }
    // The two frames differ where the layer moved.
    EXPECT_FALSE(std::equal(decoded[0].raster.bytes().begin(), decoded[0].raster.bytes().end(),
                            decoded[1].raster.bytes().begin()));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace vemora::interop::tests
