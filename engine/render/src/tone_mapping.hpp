#pragma once
// The tone mapping programs, one per variant: the curve, the grading and bloom's glow are left
// out of the program when unused instead of being skipped on a uniform, since the software
// rasteriser runs both sides of every branch.

#include <cstdint>
#include <expected>
#include <string>
#include <unordered_map>

#include <engine/render/frame.hpp>

namespace engine::render {

struct ToneMapVariant {
    Tonemapping curve = Tonemapping::None;
    bool grading = false;
    // The grading turns the hue.
    bool turns_hue = false;
    // Bit i: grading section i (shadows, midtones, highlights) raises to a power (its contrast
    // or gamma is not 1); the others leave it out.
    std::uint8_t powered_sections = 0;
    bool glow = false;
    // Where nothing was drawn the target keeps what it holds (no clear colour).
    bool keeps_uncovered = false;
    friend bool operator==(const ToneMapVariant&, const ToneMapVariant&) = default;
};

// The fragment shader of the variant, "#version" line and defines first.
std::string tone_map_fragment(const ToneMapVariant& variant);

class ToneMapPrograms {
  public:
    // Links the plain variant (no curve, grading or glow), the one every other falls back to.
    static std::expected<ToneMapPrograms, std::string> create();
    ToneMapPrograms(ToneMapPrograms&& other) noexcept;
    ToneMapPrograms& operator=(ToneMapPrograms&& other) noexcept;
    ToneMapPrograms(const ToneMapPrograms&) = delete;
    ToneMapPrograms& operator=(const ToneMapPrograms&) = delete;
    ~ToneMapPrograms();

    // The variant's program, linked on first use; when it fails to link, the plain one and the
    // compiler's log in `error`.
    std::uint32_t program(const ToneMapVariant& variant, std::string* error);

  private:
    ToneMapPrograms() = default;
    std::uint32_t plain_ = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> linked_;
};

}  // namespace engine::render
