/*
 * Gives the tests sources whose samples are known in advance, and a way to measure how long a
 * voice sounds. A VectorSource reads a vector once from front to back, or again after rewind(); a
 * VectorPlayable is the reusable form, which makes a fresh source for each open(). constant()
 * builds a level signal, so audible_frames() can count its frames by looking for samples that are
 * not zero.
 */
#pragma once
// Sources with known samples for mixer tests.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <engine/audio/sample_source.hpp>

namespace audio_test {

class VectorSource : public engine::audio::SampleSource {
  public:
    VectorSource(std::vector<float> samples, std::uint16_t channels, std::uint32_t rate)
        : samples_(std::move(samples)), channels_(channels), rate_(rate) {}
    std::uint16_t channels() const override { return channels_; }
    std::uint32_t sample_rate() const override { return rate_; }
    // Counts samples, not frames. next_ never exceeds the size, so the subtraction cannot wrap,
    // and at the end the result is 0.
    std::size_t read(std::span<float> out) override {
        std::size_t n = std::min(out.size(), samples_.size() - next_);
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(next_), n, out.begin());
        next_ += n;
        return n;
    }
    bool rewind() override {
        next_ = 0;
        return true;
    }

  private:
    std::vector<float> samples_;
    std::uint16_t channels_;
    std::uint32_t rate_;
    std::size_t next_ = 0;
};

class VectorPlayable : public engine::audio::Playable {
  public:
    VectorPlayable(std::vector<float> samples, std::uint16_t channels, std::uint32_t rate)
        : samples_(std::move(samples)), channels_(channels), rate_(rate) {}
    std::unique_ptr<engine::audio::SampleSource> open() const override {
        // The new source gets its own copy of the samples, so sources opened from one playable
        // keep separate positions.
        return std::make_unique<VectorSource>(samples_, channels_, rate_);
    }

  private:
    std::vector<float> samples_;
    std::uint16_t channels_;
    std::uint32_t rate_;
};

// `frames` mono frames of one value.
inline std::unique_ptr<VectorSource> constant(float value, std::size_t frames,
                                              std::uint32_t rate = 48000) {
    return std::make_unique<VectorSource>(std::vector<float>(frames, value), 1, rate);
}

// Mixes until the voice of `control` is empty (at most `limit` frames) and counts the frames
// whose left sample is not silent.
template <class Mixer, class Control>
std::size_t audible_frames(Mixer& mixer, const Control& control, std::size_t limit) {
    // 512 floats are 256 stereo frames, which is why mixed grows by 256 a block.
    std::vector<float> block(512);
    std::size_t audible = 0;
    for (std::size_t mixed = 0; !control->empty.load() && mixed < limit; mixed += 256) {
        mixer.mix(block);
        for (std::size_t i = 0; i < block.size(); i += 2) {
            // The block in which the voice ends is counted too. A zero inside the source would be
            // taken for silence, so the source should hold none.
            audible += block[i] != 0.0f ? 1 : 0;
        }
    }
    return audible;
}

}  // namespace audio_test
