#pragma once
// The Chakra Petch faces (SIL Open Font License 1.1) and the fallback face, DejaVu Sans Mono
// (Bitstream Vera licence), compiled into the library at build time.

#include <cstdint>
#include <span>

namespace engine::ui {

std::span<const std::uint8_t> chakra_petch_medium_ttf();
std::span<const std::uint8_t> chakra_petch_bold_ttf();
std::span<const std::uint8_t> fallback_ttf();

}  // namespace engine::ui
