#pragma once

// The forms of the audio files the game server offers: where they may live and what a speech
// WAV must look like.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kovali::network::dialogue {

// origin with its path replaced by `path`, when `path` is "/public/audio/" or "/api/muse/audio/"
// + 36 hex digits or hyphens + ".wav" and the origin is an absolute http(s) URL with a host.
std::optional<std::string> audio_url(std::string_view origin, std::string_view path);

// A RIFF/WAVE file of 44 to 8,388,608 bytes: one PCM "fmt " (mono, 24 kHz, 16 bits) before one
// non-empty, even "data" chunk; every chunk inside the block, the last ending at its end.
bool valid_wav(std::span<const std::uint8_t> bytes);

}  // namespace kovali::network::dialogue
