#include <engine/audio/audio_clip.hpp>

#include <algorithm>
#include <array>
#include <cstring>

#include <engine/audio/mp3_decoder.hpp>

namespace engine::audio {

namespace {

bool looks_like_wav(const std::vector<std::uint8_t>& b) {
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 &&
           std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

// Bytes handed to the MP3 decoder at a time: a few frames, so a playback decodes as it goes.
constexpr std::size_t kFeedBytes = 4096;

class WavReader : public SampleSource {
  public:
    WavReader(AudioClip::Bytes bytes, WavInfo info) : bytes_(std::move(bytes)), info_(info) {}
    std::uint16_t channels() const override { return info_.channels; }
    std::uint32_t sample_rate() const override { return info_.sample_rate; }
    std::size_t read(std::span<float> out) override {
        std::size_t total = info_.frames() * info_.channels;
        std::size_t n = std::min(out.size(), total - next_);
        if (info_.encoding == WavEncoding::S16) {
            // The common case, read straight from the bytes.
            const std::uint8_t* at = bytes_->data() + info_.data_offset + 2 * next_;
            for (std::size_t i = 0; i < n; ++i, at += 2) {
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

class Mp3Reader : public SampleSource {
  public:
    Mp3Reader(AudioClip::Bytes bytes, Mp3Decoder decoder, std::uint16_t channels,
              std::uint32_t rate)
        : bytes_(std::move(bytes)),
          decoder_(std::move(decoder)),
          channels_(channels),
          rate_(rate) {}
    std::uint16_t channels() const override { return channels_; }
    std::uint32_t sample_rate() const override { return rate_; }

    std::size_t read(std::span<float> out) override {
        std::size_t written = 0;
        while (written < out.size()) {
            if (pcm_next_ == pcm_size_ && !decode_more()) {
                break;
            }
            std::size_t n = std::min(out.size() - written, pcm_size_ - pcm_next_);
            for (std::size_t i = 0; i < n; ++i) {
                out[written + i] = static_cast<float>(pcm_[pcm_next_ + i]) / 32768.0f;
            }
            written += n;
            pcm_next_ += n;
        }
        // Keep whole frames even if the decoder stopped mid-frame.
        return written - written % channels_;
    }

    bool rewind() override {
        if (!decoder_.reset()) {
            return false;
        }
        fed_ = 0;
        pcm_next_ = pcm_size_ = 0;
        return true;
    }

  private:
    bool decode_more() {
        while (true) {
            auto got = decoder_.read(pcm_);
            if (!got) {
                return false;
            }
            if (*got > 0) {
                pcm_next_ = 0;
                pcm_size_ = *got;
                return true;
            }
            if (fed_ == bytes_->size()) {
                return false;
            }
            std::size_t n = std::min(kFeedBytes, bytes_->size() - fed_);
            if (!decoder_.feed(std::span(*bytes_).subspan(fed_, n))) {
                return false;
            }
            fed_ += n;
        }
    }

    AudioClip::Bytes bytes_;
    Mp3Decoder decoder_;
    std::uint16_t channels_;
    std::uint32_t rate_;
    std::size_t fed_ = 0;
    std::array<std::int16_t, 4608> pcm_{};
    std::size_t pcm_next_ = 0;
    std::size_t pcm_size_ = 0;
};

// Feeds the file until the decoder knows the format and has produced samples.
std::expected<Mp3Format, std::string> probe_mp3(const std::vector<std::uint8_t>& bytes) {
    auto decoder = Mp3Decoder::create();
    if (!decoder) {
        return std::unexpected(decoder.error());
    }
    std::array<std::int16_t, 4608> pcm{};
    std::size_t fed = 0;
    while (true) {
        auto got = decoder->read(pcm);
        if (!got) {
            return std::unexpected(got.error());
        }
        if (*got > 0 && decoder->format()) {
            return *decoder->format();
        }
        if (fed == bytes.size()) {
            return std::unexpected("No audio in the MP3 data");
        }
        std::size_t n = std::min(kFeedBytes, bytes.size() - fed);
        if (auto fedok = decoder->feed(std::span(bytes).subspan(fed, n)); !fedok) {
            return std::unexpected(fedok.error());
        }
        fed += n;
    }
}

}  // namespace

std::expected<AudioClip, std::string> AudioClip::from_bytes(Bytes bytes) {
    if (!bytes) {
        return std::unexpected("No audio data");
    }
    AudioClip clip;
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
        auto format = probe_mp3(*bytes);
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
    auto decoder = Mp3Decoder::create();
    if (!decoder) {
        return nullptr;
    }
    return std::make_unique<Mp3Reader>(bytes_, std::move(*decoder), channels_, sample_rate_);
}

}  // namespace engine::audio
