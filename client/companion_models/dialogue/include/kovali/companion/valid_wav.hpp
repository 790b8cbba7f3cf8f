#pragma once

// The one WAV form the game server's speech audio takes.

#include <cstdint>
#include <span>

namespace kovali::dialogue {

// A RIFF/WAVE file of 44 to 8,388,608 bytes whose RIFF size plus 8 is its length: one PCM
// "fmt " (mono, 24 kHz, 16 bits) before one non-empty, even "data" chunk, other chunks skipped,
// every chunk (with its pad byte) inside the block and the last ending at its end.
bool valid_wav(std::span<const std::uint8_t> bytes);

}  // namespace kovali::dialogue
