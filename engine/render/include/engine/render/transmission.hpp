#pragma once
// Screen-space transmission: surfaces that let light through (glass) are drawn after the opaque
// ones and the sky over a copy of what lies behind them. A camera's steps split them, back to
// front, into that many shares with a fresh copy before each, so glass seen through glass shows
// what the glass behind it drew; beyond the last copy the glass in front sees nothing new.

#include <cstdint>
#include <vector>

#include <engine/render/extract.hpp>
#include <engine/render/view_effects.hpp>

namespace engine::render {

// The samples of the blur over what lies behind a rough surface.
std::uint32_t transmission_taps(TransmissionQuality quality);

// The runs of `batches` (in draw order) each drawn after a fresh copy: `steps` shares as even
// as can be, never an empty one; none when steps is 0.
std::vector<Batch> transmission_shares(std::uint32_t batches, std::uint32_t steps);

}  // namespace engine::render
