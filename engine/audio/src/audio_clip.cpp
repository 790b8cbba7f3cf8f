/*
 * Turns WAV or MP3 bytes into a clip and opens independent readers that hand the mixer float
 * samples. Loading picks the format from the first bytes and validates it: a WAV by its header, an
 * MP3 by one full decoding pass whose samples are thrown away. The clip then keeps only the
 * encoded bytes, the format and, for WAV, the parsed header. Each reader holds its own position
 * and a share of the bytes, so playbacks do not disturb each other and can outlive the clip.
 */
#include <engine/audio/audio_clip.hpp>

#include <algorithm>
#include <array>
#include <cstring>

#include <engine/audio/mp3_stream.hpp>

namespace engine::audio {

namespace {

bool looks_like_wav(const std::vector<std::uint8_t>& b) {
    // The length test comes first, as the comparisons read up to byte 11. Bytes 4 to 7, the RIFF
    // size, are not compared.
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 &&
           std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

class WavReader : public SampleSource {
  public:
    WavReader(AudioClip::Bytes bytes, WavInfo info) : bytes_(std::move(bytes)), info_(info) {}
    std::uint16_t channels() const override { return info_.channels; }
    std::uint32_t sample_rate() const override { return info_.sample_rate; }
    std::size_t read(std::span<float> out) override {
        std::size_t total = info_.frames() * info_.channels;
        // next_ never passes total, so the subtraction cannot wrap; at the end n is 0, which tells
        // the caller the source has ended.
        std::size_t n = std::min(out.size(), total - next_);
        if (info_.encoding == WavEncoding::S16) {
            // The common case, read straight from the bytes.
            const std::uint8_t* at = bytes_->data() + info_.data_offset + 2 * next_;
            for (std::size_t i = 0; i < n; ++i, at += 2) {
                // Little-endian: bytes 0x00 0xC0 give 0xC000, which the cast turns into -16384,
                // and the division into -0.5.
                auto v = static_cast<std::int16_t>(at[0] | at[1] << 8);
                out[i] = static_cast<float>(v) / 32768.0f;
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = wav_sample(info_, *bytes_, next_ + i);
            }
        }
        next_ += n;
        return n;
    }
    bool rewind() override {
        next_ = 0;
        return true;
    }

  private:
    AudioClip::Bytes bytes_;
    WavInfo info_;
    std::size_t next_ = 0;
};

// Decodes while it plays: one MPEG frame at a time from the bytes in memory.
class Mp3Reader : public SampleSource {
  public:
    Mp3Reader(Mp3Stream stream, std::uint16_t channels, std::uint32_t rate)
        : stream_(std::move(stream)), channels_(channels), rate_(rate) {}
    std::uint16_t channels() const override { return channels_; }
    std::uint32_t sample_rate() const override { return rate_; }

    std::size_t read(std::span<float> out) override {
        std::size_t written = 0;
        while (written < out.size()) {
            // Decodes only when the last block is used up, so a block longer than `out` carries
            // over to the next call.
            if (next_ == pcm_.size() && !decode_more()) {
                break;
            }
            const std::size_t n = std::min(out.size() - written, pcm_.size() - next_);
            for (std::size_t i = 0; i < n; ++i) {
                out[written + i] = static_cast<float>(pcm_[next_ + i]) / 32768.0f;
            }
            written += n;
            next_ += n;
        }
        // Returns whole frames only: 7 samples written in stereo count as 6.
        return written - written % channels_;
    }

    bool rewind() override {
        if (!stream_.seek(0)) {
            return false;
        }
        // Drops what is left of the old block, which would otherwise play before the samples from
        // the start.
        pcm_.clear();
        next_ = 0;
        return true;
    }

  private:
    bool decode_more() {
        auto block = stream_.next_block();
        // channels_ was fixed when the reader was opened, so a block with another count would be
        // interleaved wrongly; playback ends there instead.
        if (!block || !*block || (*block)->format.channels != channels_) {
            return false;  // the end, a fault the load did not see, or a change of layout
        }
        pcm_ = std::move((*block)->samples);
        next_ = 0;
        return true;
    }

    Mp3Stream stream_;
    std::uint16_t channels_;
    std::uint32_t rate_;
    std::vector<std::int16_t> pcm_;
    std::size_t next_ = 0;
};

// Decodes the whole file once, so that a cut or broken file fails its load rather than its
// playback.
std::expected<Mp3Format, std::string> check_mp3(const AudioClip::Bytes& bytes) {
    auto stream = Mp3Stream::open(std::make_unique<MemoryByteSource>(bytes));
    if (!stream) {
        return std::unexpected(stream.error());
    }
    // The first frame's format stands for the whole clip.
    const Mp3Format format = stream->format();
    bool any = false;
    while (true) {
        auto block = stream->next_block();
        if (!block) {
            return std::unexpected(block.error());
        }
        if (!*block) {
            break;
        }
        any = true;
    }
    if (!any) {
        return std::unexpected("No audio in the MP3 data");
    }
    return format;
}

}  // namespace

std::expected<AudioClip, std::string> AudioClip::from_bytes(Bytes bytes) {
    if (!bytes) {
        return std::unexpected("No audio data");
    }
    AudioClip clip;
    // Anything without the WAV signature is tried as MP3, so unknown data fails with an MP3 error.
    if (looks_like_wav(*bytes)) {
        auto info = parse_wav(*bytes);
        if (!info) {
            return std::unexpected(info.error());
        }
        clip.kind_ = Kind::Wav;
        clip.wav_ = *info;
        clip.channels_ = info->channels;
        clip.sample_rate_ = info->sample_rate;
    } else {
        auto format = check_mp3(bytes);
        if (!format) {
            return std::unexpected(format.error());
        }
        clip.kind_ = Kind::Mp3;
        clip.channels_ = format->channels;
        clip.sample_rate_ = format->sample_rate;
    }
    clip.bytes_ = std::move(bytes);
    return clip;
}

std::unique_ptr<SampleSource> AudioClip::open() const {
    if (kind_ == Kind::Wav) {
        return std::make_unique<WavReader>(bytes_, wav_);
    }
    auto stream = Mp3Stream::open(std::make_unique<MemoryByteSource>(bytes_));
    // Null tells the caller that this clip cannot be played.
    if (!stream) {
        return nullptr;
    }
    return std::make_unique<Mp3Reader>(std::move(*stream), channels_, sample_rate_);
}

}  // namespace engine::audio
