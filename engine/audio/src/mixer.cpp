/*
 * Mixes many sources into one interleaved stereo float buffer. play() leaves a new Voice in
 * incoming_ under a mutex, and mix(), run by the audio thread, moves it on to voices_, which has
 * no lock. Each voice resamples its source to the output rate and adds itself to the buffer.
 * Volume, pause, stop and end of playback travel through atomics in the SinkControl shared with
 * the sink, so mix() never has to wait for another thread's lock.
 */
#include <engine/audio/mixer.hpp>

#include <algorithm>
#include <array>

namespace engine::audio {

namespace {
// Sources with more channels are refused; of those played, the first two are heard.
constexpr std::size_t kMaxChannels = 8;
}  // namespace

// One playing source, resampled to the output rate by linear interpolation between the two
// frames around the read position. Only the audio thread touches it once taken over.
struct Mixer::Voice {
    static constexpr std::size_t kChunkFrames = 256;

    std::unique_ptr<SampleSource> source;
    std::shared_ptr<SinkControl> control;
    std::uint16_t channels;
    double rate_ratio;  // source frames per output frame at speed 1

    std::array<float, kChunkFrames * kMaxChannels> chunk{};
    // Whole frames held in `chunk` and the index of the next unread one. When they are equal the
    // chunk is used up, which is also the initial state, so the first next_frame refills.
    std::size_t chunk_frames = 0;
    std::size_t chunk_next = 0;
    bool source_done = false;

    // The frames before and after the read position, as (left, right), and the position's
    // fraction between them. `tail` marks that `after` lies past the end (silence).
    std::array<float, 2> before{};
    std::array<float, 2> after{};
    double fraction = 0.0;
    bool tail = false;
    bool primed = false;
    bool ended = false;

    // The last two initialisers read the `source` member, since the parameter has been moved from;
    // the member must therefore stay declared before them. A 44100 Hz source on a 48000 Hz output
    // gets a ratio of 0.91875.
    Voice(std::unique_ptr<SampleSource> s, std::shared_ptr<SinkControl> c, std::uint32_t out_rate)
        : source(std::move(s)),
          control(std::move(c)),
          channels(source->channels()),
          rate_ratio(static_cast<double>(source->sample_rate()) / out_rate) {}

    // The next source frame as (left, right); false at the end.
    bool next_frame(std::array<float, 2>& frame) {
        if (chunk_next == chunk_frames) {
            if (!refill()) {
                return false;
            }
        }
        const float* f = chunk.data() + chunk_next * channels;
        // Mono goes to both ears.
        frame = channels == 1 ? std::array<float, 2>{f[0], f[0]} : std::array<float, 2>{f[0], f[1]};
        ++chunk_next;
        return true;
    }

    // Loads the next chunk, returning false once the source is used up and either looping is off
    // or it cannot rewind. Looping is checked only at that point, so switching it off lets the
    // current pass play out.
    bool refill() {
        while (true) {
            if (source_done) {
                if (!control->looping.load(std::memory_order_relaxed) || !source->rewind()) {
                    return false;
                }
                source_done = false;
            }
            std::size_t want = kChunkFrames * channels;
            std::size_t got = source->read(std::span(chunk.data(), want));
            // A short read is taken as the end of the source. Its samples are still played; the
            // rewind or the end comes with the next refill.
            if (got < want) {
                source_done = true;
            }
            // The division drops an incomplete frame at the end.
            chunk_frames = got / channels;
            chunk_next = 0;
            if (chunk_frames > 0) {
                return true;
            }
        }
    }

    // Advances by one source frame.
    void step() {
        before = after;
        // The last real frame gets one more interval, in which it fades to the silence in `after`;
        // the voice ends on the step after that.
        if (tail) {
            ended = true;
            return;
        }
        if (!next_frame(after)) {
            after = {0.0f, 0.0f};
            tail = true;
        }
    }

    void render(std::span<float> out) {
        if (!primed) {
            primed = true;
            // Interpolation needs two frames, and they are read here so that the source is first
            // read during mixing, not in play().
            if (!next_frame(before)) {
                ended = true;
                return;
            }
            if (!next_frame(after)) {
                after = {0.0f, 0.0f};
                tail = true;
            }
        }
        const SinkControl& c = *control;
        // Settings are read once per block, so a change is heard from the next mix() call on.
        float gain = c.muted.load(std::memory_order_relaxed)
                         ? 0.0f
                         : c.volume.load(std::memory_order_relaxed);
        float left = gain * c.left_gain.load(std::memory_order_relaxed);
        float right = gain * c.right_gain.load(std::memory_order_relaxed);
        // A negative speed counts as 0, at which the voice holds its position.
        double increment = rate_ratio * std::max(0.0f, c.speed.load(std::memory_order_relaxed));
        for (std::size_t i = 0; i + 1 < out.size() && !ended; i += 2) {
            auto t = static_cast<float>(fraction);
            out[i] += left * (before[0] + (after[0] - before[0]) * t);
            out[i + 1] += right * (before[1] + (after[1] - before[1]) * t);
            fraction += increment;
            // Output and source frames do not advance one to one. With an increment of 0.91875 the
            // fraction goes 0, 0.91875, then 1.8375, which takes one step and leaves 0.8375; with
            // an increment of 2 each output frame takes two steps.
            while (fraction >= 1.0 && !ended) {
                fraction -= 1.0;
                step();
            }
        }
    }
};

Mixer::Mixer(std::uint32_t sample_rate) : sample_rate_(sample_rate) {
    // Up to 64 voices, the vectors need not grow on the audio thread.
    incoming_.reserve(64);
    voices_.reserve(64);
}

Mixer::~Mixer() = default;

void Mixer::play(std::unique_ptr<SampleSource> source, std::shared_ptr<SinkControl> control) {
    // A refused source is reported as already ended, so its sink can be cleaned up as usual. The
    // channel limit also keeps reads inside the voice's fixed chunk array.
    if (!source || source->sample_rate() == 0 || source->channels() == 0 ||
        source->channels() > kMaxChannels) {
        control->empty.store(true);
        return;
    }
    // Built before the lock is taken, which keeps the time short in which mix() would find it
    // held.
    auto voice = std::make_unique<Voice>(std::move(source), std::move(control), sample_rate_);
    std::lock_guard lock(incoming_mutex_);
    incoming_.push_back(std::move(voice));
}

void Mixer::mix(std::span<float> out) {
    // If play() holds the lock, its voices join in a later block; waiting here could make the
    // output stutter.
    if (std::unique_lock lock(incoming_mutex_, std::try_to_lock); lock.owns_lock()) {
        for (auto& voice : incoming_) {
            voices_.push_back(std::move(voice));
        }
        incoming_.clear();
    }
    std::fill(out.begin(), out.end(), 0.0f);
    for (std::size_t i = 0; i < voices_.size();) {
        Voice& voice = *voices_[i];
        if (!voice.control->stop_requested.load(std::memory_order_relaxed) &&
            !voice.control->paused.load(std::memory_order_relaxed)) {
            voice.render(out);
        }
        // The stop flag is tested apart from rendering so that a paused voice can be stopped too.
        if (voice.ended || voice.control->stop_requested.load(std::memory_order_relaxed)) {
            // This must precede the next line, which destroys the voice. The last voice fills the
            // gap, so `i` stays put to give that one its turn.
            voice.control->empty.store(true);
            voices_[i] = std::move(voices_.back());
            voices_.pop_back();
        } else {
            ++i;
        }
    }
    float global = global_volume_.load(std::memory_order_relaxed);
    for (float& sample : out) {
        // Clamping comes after the global volume: two voices adding up to 1.6 at a global volume
        // of 0.5 give 0.8 and are not clipped.
        sample = std::clamp(sample * global, -1.0f, 1.0f);
    }
    active_.store(voices_.size(), std::memory_order_relaxed);
}

}  // namespace engine::audio
