// Which loaded items are drawn to no pixel so that their shaders are ready before the view
// shows them: one of each draw state the view has not drawn yet, each once, in its list, as many
// a frame as the budget lets.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "../src/shader_warmup.hpp"

namespace engine::render {
namespace {

// Checks how shader warm-up picks items and spreads their draws over frames. Each frame starts
// with a plan, which takes the key of every item and the list of what the view draws, and lists
// one item for each key not seen so far. The caller then walks those lists, asks before each draw
// whether the budget allows it and reports the seconds it took. Keys stay known across plans, so
// an item drawn once is not listed again. The remaining tests cover the helpers that decide
// whether an item can be drawn, whether it lies ahead of the camera and which texture settings
// need a shader of their own.
WarmKey key(std::uint32_t variant, std::uint8_t list = 0) {
    WarmKey k;
    k.variant = variant;
    k.list = list;
    return k;
}

class ShaderWarmupTest : public ::testing::Test {
  protected:
    // Draws every unseen item the budget lets, each taking `seconds`.
    std::vector<std::uint32_t> draw_unseen(double seconds) {
        std::vector<std::uint32_t> drawn;
        for (const auto* list :
             {&warmup.unseen().opaque, &warmup.unseen().blended, &warmup.unseen().transmissive}) {
            for (const std::uint32_t item : *list) {
                // Asked before each draw, not after: the draw that overruns the budget still
                // counts, and the rest stay waiting.
                if (!warmup.may_draw()) {
                    return drawn;
                }
                // The list is being walked while this is called, so reporting a draw must not
                // change the lists; the next plan does that.
                warmup.drawn(item, seconds);
                drawn.push_back(item);
            }
        }
        return drawn;
    }
    // The position in this vector is the item's number in the lists; an empty entry is an item
    // that cannot be drawn.
    std::vector<std::optional<WarmKey>> keys;
    ShaderWarmup warmup{0.05};
};

TEST_F(ShaderWarmupTest, ListsOneItemOfEachKeyNotDrawnYetInItsKeysList) {
    // Item 0 the view draws; 1 and 2 share a key; 3 the view cannot draw; 5 shares 0's key.
    keys = {key(1), key(2), key(2), std::nullopt, key(3, 1), key(1), key(4, 2)};
    // Drawing item 0 marks its key as seen, which is why item 5 is not listed either.
    DrawList drawn;
    drawn.opaque = {0};
    warmup.plan(keys, drawn);
    EXPECT_EQ(warmup.unseen().opaque, std::vector<std::uint32_t>{1});
    EXPECT_EQ(warmup.unseen().blended, std::vector<std::uint32_t>{4});
    EXPECT_EQ(warmup.unseen().transmissive, std::vector<std::uint32_t>{6});
    EXPECT_EQ(warmup.unseen().opaque_batches, (std::vector<Batch>{{0, 1}}));
    EXPECT_EQ(warmup.waiting(), 3U);
    // Draws that take no time leave the budget untouched, so one pass clears all three.
    draw_unseen(0.0);
    EXPECT_EQ(warmup.waiting(), 0U);
    // Drawn once, not again, whichever item of the key the view loads next.
    keys.push_back(key(2));
    // The view draws nothing this time, yet items 0 and 5 stay unlisted: a key seen in an earlier
    // plan is remembered.
    warmup.plan(keys, DrawList{});
    EXPECT_TRUE(warmup.unseen().opaque.empty());
    EXPECT_TRUE(warmup.unseen().blended.empty());
    EXPECT_TRUE(warmup.unseen().transmissive.empty());
    EXPECT_TRUE(warmup.unseen().opaque_batches.empty());
}

// Item 0 has the base key and is drawn by the view; item 1 differs in one field. If comparison
// ignored that field, item 1 would pass for already seen and its shader would not be readied. A
// new field of the key needs a row here.
TEST_F(ShaderWarmupTest, EveryPartOfTheDrawStateMakesAKeyOfItsOwn) {
    const WarmKey base = key(1);
    struct Case {
        const char* what;
        void (*change)(WarmKey&);
    };
    const Case cases[] = {
        {"variant", [](WarmKey& k) { k.variant = 2; }},
        {"extension", [](WarmKey& k) { k.extension = 7; }},
        {"a texture's sampling", [](WarmKey& k) { k.textures[3] = 5; }},
        {"additive", [](WarmKey& k) { k.additive = true; }},
        {"depth bias", [](WarmKey& k) { k.depth_bias = true; }},
        {"laid first", [](WarmKey& k) { k.laid_first = true; }},
        {"vertex arrays", [](WarmKey& k) { k.vertex_arrays = 3; }},
        {"samples", [](WarmKey& k) { k.samples = 4; }},
    };
    for (const Case& c : cases) {
        // A new object for each row, so that keys seen in earlier rows cannot affect this one.
        ShaderWarmup fresh;
        WarmKey changed = base;
        c.change(changed);
        keys = {base, changed};
        DrawList drawn;
        drawn.opaque = {0};
        fresh.plan(keys, drawn);
        EXPECT_EQ(fresh.unseen().opaque, std::vector<std::uint32_t>{1}) << c.what;
        // Equal hashes would still be legal for unequal keys; this shows that the field is mixed
        // into the hash.
        EXPECT_NE(WarmKeyHash{}(base), WarmKeyHash{}(changed)) << c.what;
    }
}

TEST_F(ShaderWarmupTest, AFrameDrawsUntilItsDrawsTookTheBudgetAndLeavesTheRestToTheNext) {
    struct Case {
        const char* what;
        double seconds_each;
        std::vector<std::size_t> drawn_per_frame;
        double budget = 0.05;
    };
    // With 0.03 s a draw and a budget of 0.05 s, the first draw leaves room, the second brings the
    // total to 0.06 s and the third waits, so five keys take frames of 2, 2 and 1. A draw of 0.4 s
    // overruns alone but is still made, so each frame makes progress. An infinite budget is never
    // used up.
    const Case cases[] = {
        {"cheap draws all in one frame", 0.001, {5}},
        {"one compile a frame", 0.4, {1, 1, 1, 1, 1}},
        {"two within the budget", 0.03, {2, 2, 1}},
        {"loading: every compile in the first frame",
         0.4,
         {5},
         std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        ShaderWarmup budgeted;
        budgeted.set_budget(c.budget);
        keys = {key(1), key(2), key(3, 1), key(4, 1), key(5, 2)};
        std::vector<std::size_t> per_frame;
        // Five keys need five frames at most; the limit ends the loop even if waiting never
        // reaches zero.
        for (int frame = 0; frame < 10; ++frame) {
            // Nothing else marks a new frame here, so planning must also start the budget afresh.
            budgeted.plan(keys, DrawList{});
            if (budgeted.waiting() == 0) {
                break;
            }
            std::size_t drawn = 0;
            for (const auto* list : {&budgeted.unseen().opaque, &budgeted.unseen().blended,
                                     &budgeted.unseen().transmissive}) {
                for (const std::uint32_t item : *list) {
                    if (budgeted.may_draw()) {
                        budgeted.drawn(item, c.seconds_each);
                        ++drawn;
                    }
                }
            }
            per_frame.push_back(drawn);
        }
        EXPECT_EQ(per_frame, c.drawn_per_frame) << c.what;
        EXPECT_EQ(budgeted.readied(), keys.size()) << c.what;
    }
}

// An item passes only if it shares a layer bit with the camera, its mesh has a non-empty sphere
// and its material is known. Handles index the two vectors directly: material 4 is the last valid
// one, while mesh 7 and material 9 lie past the end and must be refused, not read.
TEST(ShaderWarmupDrawableTest, LeavesOutOtherLayersRemovedMeshesAndUnknownMaterials) {
    // Mesh 2 was removed (an empty sphere); materials 0 to 4 are known.
    const std::vector<BoundingSphere> bounds{{}, {glm::vec3(0), 1.0F}, {}};
    const std::vector<std::uint8_t> blends{0, 0, 0, 1, 2};
    const ExtractInputs view{.camera_layers = 1, .mesh_bounds = bounds, .material_blends = blends};
    struct Case {
        const char* what;
        DrawItem item;
        bool drawable;
    };
    DrawItem other_layer{MeshHandle{1}, MaterialHandle{1}};
    // Bit 1, while the camera has only bit 0.
    other_layer.render_layers = 2;
    const Case cases[] = {
        {"drawable", {MeshHandle{1}, MaterialHandle{4}}, true},
        {"other layer", other_layer, false},
        {"removed mesh", {MeshHandle{2}, MaterialHandle{1}}, false},
        {"no mesh", {MeshHandle{0}, MaterialHandle{1}}, false},
        {"unknown mesh", {MeshHandle{7}, MaterialHandle{1}}, false},
        {"unknown material", {MeshHandle{1}, MaterialHandle{9}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawable_in(view, c.item), c.drawable) << c.what;
    }
}

TEST(ShaderWarmupAheadTest, CountsWhatReachesInFrontOfTheCameraWithItsPlacedSphere) {
    // The camera at (0, 0, 10) looking down -Z; a sphere of radius 1 about (0, 0, 1) in the
    // item's own space.
    const glm::vec3 eye{0, 0, 10};
    const glm::vec3 forward{0, 0, -1};
    // The centre lies off the item's origin on purpose, so it has to go through the model matrix.
    // Without that, the halved sphere would seem 0.2 m behind with a reach of 0.5 m and count as
    // ahead.
    const BoundingSphere bounds{glm::vec3(0, 0, 1), 1.0F};
    struct Case {
        const char* what;
        glm::mat4 model;
        bool ahead;
    };
    const glm::mat4 at_origin(1.0F);
    // Only depth along the view direction matters, not the offset to the side: the sphere 5 m to
    // the right has its centre 0.5 m behind and a radius of 1, so it reaches 0.5 m ahead.
    const Case cases[] = {
        {"in front", at_origin, true},
        {"beside the camera, reaching ahead", glm::translate(at_origin, {5, 0, 9.5F}), true},
        {"behind", glm::translate(at_origin, {0, 0, 11}), false},
        // Scaled twice, its centre lies 1.5 m behind and it reaches 2 m.
        {"behind, grown to reach ahead",
         glm::scale(glm::translate(at_origin, {0, 0, 9.5F}), glm::vec3(2)), true},
        // Halved, its centre lies 0.7 m behind and it reaches 0.5 m.
        {"shrunk behind", glm::scale(glm::translate(at_origin, {0, 0, 10.2F}), glm::vec3(0.5F)),
         false},
    };
    for (const Case& c : cases) {
        DrawItem item{MeshHandle{1}, MaterialHandle{1}};
        item.model = c.model;
        EXPECT_EQ(ahead_of(eye, forward, bounds, item), c.ahead) << c.what;
    }
}

TEST(TextureSamplingTest, TellsApartWhatTheDriverCompilesForAndNothingElse) {
    const ImageSampler linear;
    // A 64 x 64 texture has 7 levels down to 1 x 1, so the base case is a full chain.
    const std::uint16_t base = texture_sampling(64, 64, 7, true, linear);
    EXPECT_NE(base, 0);
    struct Case {
        const char* what;
        std::uint16_t sampling;
        bool same;
    };
    ImageSampler nearest = linear;
    // Each sampler from here on is a copy of the linear one with a single setting changed, apart
    // from the one-level range, which needs both clamps.
    nearest.mag_filter = Filter::Nearest;
    ImageSampler clamped = linear;
    clamped.address_v = AddressMode::ClampToEdge;
    ImageSampler mirrored = linear;
    mirrored.address_u = AddressMode::MirroredRepeat;
    ImageSampler no_mip_blend = linear;
    no_mip_blend.mipmap_filter = Filter::Nearest;
    ImageSampler anisotropic = linear;
    anisotropic.anisotropy = 8;
    // The driver's chains have 15 levels at most: clamps at or beyond them cut nothing.
    ImageSampler far_clamp = linear;
    far_clamp.lod_max_clamp = 32.0F;
    ImageSampler cut_chain = linear;
    // The chain's levels run from 0 to 6, so a maximum of 4 cuts off the last two.
    cut_chain.lod_max_clamp = 4.0F;
    ImageSampler raised_floor = linear;
    raised_floor.lod_min_clamp = 1.0F;
    ImageSampler one_level_range = linear;
    one_level_range.lod_min_clamp = 2.0F;
    one_level_range.lod_max_clamp = 2.0F;
    const Case cases[] = {
        {"another power-of-two size", texture_sampling(512, 128, 10, true, linear), true},
        {"a clamp beyond every chain", texture_sampling(64, 64, 7, true, far_clamp), true},
        {"a clamp that cuts the chain", texture_sampling(64, 64, 7, true, cut_chain), false},
        {"levels from the second on", texture_sampling(64, 64, 7, true, raised_floor), false},
        {"a range of one level", texture_sampling(64, 64, 7, true, one_level_range), false},
        {"a single level", texture_sampling(64, 64, 1, true, linear), false},
        {"width not a power of two", texture_sampling(100, 64, 7, true, linear), false},
        {"height not a power of two", texture_sampling(64, 60, 6, true, linear), false},
        {"linear colour", texture_sampling(64, 64, 7, false, linear), false},
        {"nearest magnification", texture_sampling(64, 64, 7, true, nearest), false},
        {"clamped", texture_sampling(64, 64, 7, true, clamped), false},
        {"mirrored", texture_sampling(64, 64, 7, true, mirrored), false},
        {"nearest mip level", texture_sampling(64, 64, 7, true, no_mip_blend), false},
        {"anisotropic", texture_sampling(64, 64, 7, true, anisotropic), false},
    };
    for (const Case& c : cases) {
        // Compares whether the codes match, not their values, so the encoding may change freely.
        EXPECT_EQ(c.sampling == base, c.same) << c.what;
    }
    // A range of one level is sampled otherwise than a range of several that both clamps cut.
    ImageSampler cut_range = linear;
    cut_range.lod_min_clamp = 1.0F;
    cut_range.lod_max_clamp = 4.0F;
    EXPECT_NE(texture_sampling(64, 64, 7, true, one_level_range),
              texture_sampling(64, 64, 7, true, cut_range));
}

}  // namespace
}  // namespace engine::render
