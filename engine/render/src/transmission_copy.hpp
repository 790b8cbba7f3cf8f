#pragma once
// The copy of the lit colour that transmissive surfaces (glass) sample for what lies behind
// them, with its mip chain for the blur of rough glass, and the lit program's uniforms for it.
// A copy the driver cannot make is reported once and transmission stays off.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include <engine/render/material.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/view_effects.hpp>

namespace engine::render {

class TransmissionCopy {
  public:
    using Reporter = std::function<void(RenderErrorKind, std::string)>;
    // The texture unit the copy is bound to while glass draws.
    static constexpr std::uint32_t unit = 12;

    explicit TransmissionCopy(Reporter report);
    TransmissionCopy(const TransmissionCopy&) = delete;
    TransmissionCopy& operator=(const TransmissionCopy&) = delete;
    ~TransmissionCopy();

    bool available() const { return !failed_; }
    // Copies colour attachment 0 of `lit_framebuffer` (multisampled or not) of `size`, builds
    // its mips, binds it to `unit` and leaves `lit_framebuffer` bound for drawing. False when
    // the copy cannot be made (reported the first time).
    bool copy(std::uint32_t lit_framebuffer, glm::uvec2 size);
    // Per program: the copy's unit, its mip count and the blur's samples.
    void set_view(std::uint32_t program, const ScreenSpaceTransmission& settings);
    // Per material: its transmission, or none while no copy is there to show.
    void set_material(std::uint32_t program, const StandardMaterial& material, bool shown);

  private:
    struct Locations {
        int transmission = -1;
        int ior = -1;
        int thickness = -1;
        int behind = -1;
        int levels = -1;
        int taps = -1;
    };
    const Locations& locations(std::uint32_t program);
    void release();

    Reporter report_;
    bool failed_ = false;
    glm::uvec2 size_{0};
    std::uint32_t levels_ = 0;
    std::uint32_t texture_ = 0;
    std::uint32_t framebuffer_ = 0;
    std::unordered_map<std::uint32_t, Locations> locations_;
};

}  // namespace engine::render
