/*
 * Writes the clip byte by byte, low byte first, so the result does not depend on the machine's
 * byte order. wav lays down the header through the put helpers, then the samples.
 */
#include "kovali/chat/capture.hpp"

namespace kovali::mic_audio {
namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// The array bound of 5 is four letters and the terminator, which is not written.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> wav(std::span<const std::int16_t> samples) {
    constexpr std::uint32_t kRate = 16'000;
    constexpr std::uint16_t kBytesPerFrame = 2;
    // A clip is at most 15 s, far below the 4 GiB a RIFF size can state.
    const auto data = static_cast<std::uint32_t>(samples.size() * kBytesPerFrame);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data);
    put_tag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes, plus the
    // data.
    put_u32(out, data + 36);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, 1);  // mono
    put_u32(out, kRate);
    put_u32(out, kRate * kBytesPerFrame);
    put_u16(out, kBytesPerFrame);
    put_u16(out, 16);
    put_tag(out, "data");
    put_u32(out, data);
    // The cast keeps the two's complement bits, so -1 is written as FF FF.
    for (std::int16_t s : samples)
        put_u16(out, static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace kovali::mic_audio
