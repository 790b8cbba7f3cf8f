/*
 * Reads WAV data held in memory without copying it. parse_wav() walks the RIFF chunks, takes the
 * encoding, channels and rate from the format chunk and returns the byte range of the samples.
 * wav_sample() then uses that result to convert single samples to float on demand. The byte
 * helpers check no bounds, so the size checks in parse_wav() must come before each use.
 */
#include <engine/audio/wav.hpp>

#include <algorithm>
#include <cstring>

namespace engine::audio {

namespace {

// Builds the value byte by byte in little-endian order, so neither alignment nor the machine's
// byte order matters. The caller must make sure that four bytes exist at this offset.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// The array type takes a four-letter literal with its terminator; only the four letters are
// compared.
bool id_at(std::span<const std::uint8_t> b, std::size_t at, const char (&id)[5]) {
    return std::memcmp(b.data() + at, id, 4) == 0;
}

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

std::expected<WavEncoding, std::string> encoding_of(std::uint16_t tag, std::uint16_t bits) {
    if (tag == kPcm) {
        switch (bits) {
            case 8:
                return WavEncoding::U8;
            case 16:
                return WavEncoding::S16;
            case 24:
                return WavEncoding::S24;
            case 32:
                return WavEncoding::S32;
            default:
                break;
        }
    } else if (tag == kFloat && bits == 32) {
        return WavEncoding::F32;
    }
    return std::unexpected("Unsupported WAV sample encoding");
}

}  // namespace

std::size_t WavInfo::bytes_per_sample() const {
    switch (encoding) {
        case WavEncoding::U8:
            return 1;
        case WavEncoding::S16:
            return 2;
        case WavEncoding::S24:
            return 3;
        case WavEncoding::S32:
        case WavEncoding::F32:
            return 4;
    }
    return 2;
}

std::expected<WavInfo, std::string> parse_wav(std::span<const std::uint8_t> file) {
    if (file.size() < 12 || !id_at(file, 0, "RIFF") || !id_at(file, 8, "WAVE")) {
        return std::unexpected("Not a RIFF/WAVE file");
    }
    WavInfo info;
    bool have_format = false;
    std::size_t at = 12;
    // Invariant: at never exceeds file.size(), or this unsigned subtraction would wrap. The first
    // check and the one at the loop's end keep it so.
    while (file.size() - at >= 8) {
        std::uint32_t size = u32_at(file, at + 4);
        std::size_t body = at + 8;
        std::size_t available = file.size() - body;
        if (id_at(file, at, "fmt ")) {
            // Both sizes count: the chunk must claim the 16 bytes read below, and the file must
            // really hold them.
            if (size < 16 || available < 16) {
                return std::unexpected("WAV format chunk too short");
            }
            std::uint16_t tag = u16_at(file, body);
            info.channels = u16_at(file, body + 2);
            info.sample_rate = u32_at(file, body + 4);
            std::uint16_t bits = u16_at(file, body + 14);
            if (tag == kExtensible) {
                // The real tag opens the sub-format GUID at offset 24 of the chunk.
                if (size < 40 || available < 40) {
                    return std::unexpected("WAV format chunk too short");
                }
                tag = u16_at(file, body + 24);
            }
            auto encoding = encoding_of(tag, bits);
            if (!encoding) {
                return std::unexpected(encoding.error());
            }
            info.encoding = *encoding;
            if (info.channels == 0 || info.sample_rate == 0) {
                return std::unexpected("WAV without channels or sample rate");
            }
            have_format = true;
        } else if (id_at(file, at, "data")) {
            // The frame size below comes from the format. It also cannot be zero then, since zero
            // channels were refused.
            if (!have_format) {
                return std::unexpected("WAV data before its format");
            }
            // Streamed files often carry a placeholder size: take what the file holds.
            std::size_t length = std::min<std::size_t>(size, available);
            std::size_t frame = info.bytes_per_sample() * info.channels;
            info.data_offset = body;
            // Drops a trailing partial frame: 5 bytes of 16-bit stereo, with 4 bytes to a frame,
            // leave 4.
            info.data_size = length - length % frame;
            return info;
        }
        if (size > available) {
            break;
        }
        // Chunks are padded to an even length that their size does not include: a body of 3 bytes
        // takes up 4.
        at = body + size + (size & 1u);
        // The padding byte may be absent at the end of the file, which would put at one past it.
        if (at > file.size()) {
            break;
        }
    }
    return std::unexpected("WAV without a data chunk");
}

// The index counts samples over all channels, so in stereo the right sample of frame 3 is index 7.
// It must lie within data_size, as nothing is checked here.
float wav_sample(const WavInfo& info, std::span<const std::uint8_t> file, std::size_t index) {
    std::size_t at = info.data_offset + index * info.bytes_per_sample();
    switch (info.encoding) {
        case WavEncoding::U8:
            // Unsigned 8-bit samples have their zero at 128, so 192 becomes 0.5 and 0 becomes -1.
            return (static_cast<float>(file[at]) - 128.0f) / 128.0f;
        case WavEncoding::S16:
            return static_cast<float>(static_cast<std::int16_t>(u16_at(file, at))) / 32768.0f;
        case WavEncoding::S24: {
            // The three bytes go to the top of the word so that their sign bit lands in bit 31,
            // and the shift back by 8 extends it. Bytes 00 00 40 give 0x40000000, then 4194304,
            // then 0.5.
            std::int32_t v =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(file[at]) << 8 |
                                          static_cast<std::uint32_t>(file[at + 1]) << 16 |
                                          static_cast<std::uint32_t>(file[at + 2]) << 24);
            return static_cast<float>(v >> 8) / 8388608.0f;
        }
        case WavEncoding::S32:
            return static_cast<float>(static_cast<std::int32_t>(u32_at(file, at))) / 2147483648.0f;
        case WavEncoding::F32: {
            std::uint32_t bits = u32_at(file, at);
            float value;
            // Copying the bits reinterprets them without breaking aliasing rules. The value is
            // passed on as stored, even outside -1 to 1.
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
    }
    return 0.0f;
}

}  // namespace engine::audio
