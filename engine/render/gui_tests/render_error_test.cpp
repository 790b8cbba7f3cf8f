// GL errors reach the render-error handler with their kind.
#include <epoxy/gl.h>

#include "render_fixture.hpp"

namespace engine::render {
namespace {

// Checks how GL trouble turns into render errors, from a live frame down to the plain mapping
// functions. The first two tests provoke a failure while rendering and read what the fixture's
// error handler collected. The later ones pass GL codes and debug message types straight to the
// functions, without opening a window.
TEST_F(RenderTest, InvalidGlCallIsReportedAsValidationOnce) {
    // Passes of other modules run their own GL code inside the frame.
    Frame frame;
    frame.interface = [] { glEnable(0xFFFF); };
    renderer->render(frame);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors.front().kind, RenderErrorKind::Validation);
    EXPECT_FALSE(errors.front().message.empty());
}

TEST_F(RenderTest, BrokenExtensionShaderIsReportedAndSkipped) {
    StandardMaterial m;
    m.extension_glsl = "this is not glsl";
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.items.push_back({mesh(cuboid(glm::vec3(1))), renderer->add_material(m)});
    const Image image = draw(frame);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().kind, RenderErrorKind::Validation);
    // The box would cover the middle of the 96-pixel window, so black there is the clear colour
    // and shows that nothing was drawn in its place.
    EXPECT_TRUE(near(pixel_at(image, 48, 48), {0, 0, 0}));
}

struct CodeCase {
    const char* name;
    std::uint32_t code;
    RenderErrorKind kind;
};

class GlErrorCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(GlErrorCodeTest, MapsToKind) {
    EXPECT_EQ(classify_gl_error(GetParam().code), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, GlErrorCodeTest,
    ::testing::Values(CodeCase{"out_of_memory", GL_OUT_OF_MEMORY, RenderErrorKind::OutOfMemory},
                      CodeCase{"invalid_enum", GL_INVALID_ENUM, RenderErrorKind::Internal},
                      CodeCase{"invalid_operation", GL_INVALID_OPERATION,
                               RenderErrorKind::Internal}),
    [](const auto& info) { return std::string(info.param.name); });

// Drivers also send performance hints and other notices through the debug callback; these must not
// count as errors.
TEST(DebugMessage, OnlyErrorTypeCounts) {
    EXPECT_TRUE(is_debug_error(GL_DEBUG_TYPE_ERROR));
    EXPECT_FALSE(is_debug_error(GL_DEBUG_TYPE_PERFORMANCE));
    EXPECT_FALSE(is_debug_error(GL_DEBUG_TYPE_OTHER));
}

}  // namespace
}  // namespace engine::render
