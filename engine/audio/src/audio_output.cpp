/*
 * Opens the default SDL playback device, whose callback pulls interleaved stereo floats from a
 * shared Mixer. An AudioOutput can hold a device with its mixer, a mixer that the caller drives by
 * hand, or just an error text. Failing to open sound is thus an ordinary value: callers find out
 * by testing the mixer for null.
 */
#include <engine/audio/audio_output.hpp>

#include <SDL.h>

#include <fmt/core.h>

namespace engine::audio {

// An open SDL output device whose callback runs the mixer.
class AudioOutput::Device {
  public:
    Device(SDL_AudioDeviceID id, std::shared_ptr<Mixer> mixer)
        : id_(id), mixer_(std::move(mixer)) {}
    ~Device() {
        // Closing waits for a running callback to finish, so the mixer, released after this body,
        // outlives the last mix() call.
        SDL_CloseAudioDevice(id_);
        // Balances the SDL_InitSubSystem call in open_default.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    static void callback(void* user, Uint8* stream, int length) {
        auto* mixer = static_cast<Mixer*>(user);
        // SDL gives the length in bytes: 1024 stereo frames of 4-byte floats are 8192 bytes, hence
        // 2048 floats.
        mixer->mix(std::span(reinterpret_cast<float*>(stream),
                             static_cast<std::size_t>(length) / sizeof(float)));
    }

  private:
    SDL_AudioDeviceID id_;
    std::shared_ptr<Mixer> mixer_;
};

AudioOutput::AudioOutput(AudioOutput&&) noexcept = default;
AudioOutput& AudioOutput::operator=(AudioOutput&&) noexcept = default;
AudioOutput::~AudioOutput() {
    // The device goes first: its callback uses the mixer.
    device_.reset();
}

AudioOutput AudioOutput::open_default() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return unavailable(fmt::format("No audio output: {}", SDL_GetError()));
    }
    constexpr std::uint32_t kRate = 48000;
    auto mixer = std::make_shared<Mixer>(kRate);
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Device::callback;
    // SDL keeps only this raw pointer; the shared_ptr held by Device keeps the mixer alive for it.
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        // The message is copied out before the subsystem is shut down.
        std::string reason = fmt::format("No audio output: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return unavailable(std::move(reason));
    }
    AudioOutput output;
    output.mixer_ = mixer;
    output.device_ = std::make_unique<Device>(id, std::move(mixer));
    // SDL opens devices paused, so the callback starts running only here, once the output owns
    // both mixer and device.
    SDL_PauseAudioDevice(id, 0);
    return output;
}

AudioOutput AudioOutput::unavailable(std::string reason) {
    AudioOutput output;
    output.error_ = std::move(reason);
    return output;
}

AudioOutput AudioOutput::manual(std::uint32_t sample_rate) {
    AudioOutput output;
    output.mixer_ = std::make_shared<Mixer>(sample_rate);
    return output;
}

}  // namespace engine::audio
