/*
 * Captures audio from the default recording device through SDL and hands the raw samples to a
 * callback. The host yields an input device, which opens the SDL device when its format is first
 * asked for and later passes it, still paused, to the stream it builds. play() unpauses it, and
 * from then on SDL's audio thread calls back into OpenDevice, which turns the byte buffer into a
 * typed span. Shared ownership of OpenDevice keeps the SDL device open, and each holder of an
 * AudioSubsystem keeps SDL's audio part initialized.
 */
#include <engine/audio/capture.hpp>

#include <utility>

#include <SDL.h>

namespace engine::audio {

namespace {

// The SYS constants mean the machine's own byte order, so samples in the opposite order end up as
// Unknown.
SampleFormat format_of(SDL_AudioFormat format) {
    switch (format) {
        case AUDIO_S8:
            return SampleFormat::I8;
        case AUDIO_U8:
            return SampleFormat::U8;
        case AUDIO_S16SYS:
            return SampleFormat::I16;
        case AUDIO_U16SYS:
            return SampleFormat::U16;
        case AUDIO_S32SYS:
            return SampleFormat::I32;
        case AUDIO_F32SYS:
            return SampleFormat::F32;
        default:
            return SampleFormat::Unknown;
    }
}

// One reference to SDL's audio subsystem.
class AudioSubsystem {
  public:
    // SDL counts these initializations, so several holders can exist at once; a failed one returns
    // null and leaves nothing to quit.
    static std::unique_ptr<AudioSubsystem> acquire() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return nullptr;
        }
        return std::unique_ptr<AudioSubsystem>(new AudioSubsystem());
    }
    ~AudioSubsystem() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
    AudioSubsystem(const AudioSubsystem&) = delete;
    AudioSubsystem& operator=(const AudioSubsystem&) = delete;

  private:
    AudioSubsystem() = default;
};

// An open (paused) capture device and the callbacks its audio thread calls.
class OpenDevice {
  public:
    // On failure the half-built device is simply dropped: id_ is still 0, so the destructor closes
    // nothing. The error text is copied into a string first, because SDL reuses its message
    // buffer.
    static std::expected<std::shared_ptr<OpenDevice>, std::string> open() {
        auto device = std::shared_ptr<OpenDevice>(new OpenDevice());
        device->subsystem_ = AudioSubsystem::acquire();
        if (!device->subsystem_) {
            return std::unexpected(std::string(SDL_GetError()));
        }
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = &OpenDevice::callback;
        // A raw pointer to this object, which is why it lives on the heap and cannot be copied. It
        // stays valid for the callback because the destructor closes the device first.
        want.userdata = device.get();
        SDL_AudioSpec have{};
        // The device's own rate, format and channels; a changed block size gives garbage on
        // some drivers, so that one stays fixed.
        device->id_ = SDL_OpenAudioDevice(
            nullptr, 1, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE & ~SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (device->id_ == 0) {
            return std::unexpected(std::string(SDL_GetError()));
        }
        // SDL opens devices paused, so these fields are set before the audio thread delivers any
        // samples.
        device->sdl_format_ = have.format;
        device->config_ = InputConfig{static_cast<std::uint32_t>(have.freq), have.channels,
                                      format_of(have.format)};
        return device;
    }
    // The device is closed in the body, before the members are destroyed, so on_data_ and the
    // subsystem reference outlast the last callback.
    ~OpenDevice() {
        if (id_ != 0) {
            SDL_CloseAudioDevice(id_);
        }
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;

    const InputConfig& config() const { return config_; }

    void set_callback(InputDataCallback on_data) {
        // The lock keeps SDL's audio thread out of callback() while the function object is
        // replaced.
        SDL_LockAudioDevice(id_);
        on_data_ = std::move(on_data);
        SDL_UnlockAudioDevice(id_);
    }
    void start() { SDL_PauseAudioDevice(id_, 0); }

  private:
    OpenDevice() = default;

    static void callback(void* user, Uint8* stream, int length) {
        auto* self = static_cast<OpenDevice*>(user);
        if (!self->on_data_) {
            return;
        }
        // SDL gives the length in bytes while the spans count samples over all channels: 4096
        // bytes are 2048 samples of 16 bits or 1024 floats.
        auto bytes = static_cast<std::size_t>(length);
        switch (self->sdl_format_) {
            case AUDIO_S16SYS:
                self->on_data_(std::span(reinterpret_cast<const std::int16_t*>(stream), bytes / 2));
                break;
            case AUDIO_U16SYS:
                self->on_data_(
                    std::span(reinterpret_cast<const std::uint16_t*>(stream), bytes / 2));
                break;
            case AUDIO_S32SYS:
                self->on_data_(std::span(reinterpret_cast<const std::int32_t*>(stream), bytes / 4));
                break;
            case AUDIO_F32SYS:
                self->on_data_(std::span(reinterpret_cast<const float*>(stream), bytes / 4));
                break;
            default:
                break;
        }
    }

    std::unique_ptr<AudioSubsystem> subsystem_;
    SDL_AudioDeviceID id_ = 0;
    SDL_AudioFormat sdl_format_ = 0;
    InputConfig config_;
    InputDataCallback on_data_;
};

class SdlInputStream : public InputStream {
  public:
    explicit SdlInputStream(std::shared_ptr<OpenDevice> device) : device_(std::move(device)) {}
    // SDL_PauseAudioDevice returns no status, so this reports success in every case.
    std::expected<void, std::string> play() override {
        device_->start();
        return {};
    }

  private:
    std::shared_ptr<OpenDevice> device_;
};

class SdlInputDevice : public InputDevice {
  public:
    explicit SdlInputDevice(std::unique_ptr<AudioSubsystem> subsystem)
        : subsystem_(std::move(subsystem)) {}

    // SDL tells a device's format only by opening it; the open device is kept for the stream.
    std::expected<InputConfig, std::string> default_config() override {
        // Opened once and reused, so repeated calls return the same configuration and
        // build_input_stream() gets the very device that was described.
        if (!device_) {
            auto device = OpenDevice::open();
            if (!device) {
                return std::unexpected(device.error());
            }
            device_ = std::move(*device);
        }
        return device_->config();
    }

    std::expected<std::unique_ptr<InputStream>, std::string> build_input_stream(
        const InputConfig& config, InputDataCallback on_data, InputErrorCallback) override {
        // Makes sure that device_ is set before it is used below, even if the caller never asked
        // for the configuration.
        if (auto known = default_config(); !known) {
            return std::unexpected(known.error());
        }
        // The device is already open with one fixed configuration, so just that one can be
        // accepted, and only if capture_accepts() takes its format.
        if (config != device_->config() || !capture_accepts(config.format)) {
            return std::unexpected(std::string("The device does not offer this configuration"));
        }
        // SDL reports no errors of a running capture device, so on_error is never called.
        device_->set_callback(std::move(on_data));
        // The stream takes over the open device and device_ becomes null, so the next call opens a
        // new one. The stream holds its own subsystem reference through it and can outlive this
        // object.
        return std::make_unique<SdlInputStream>(std::exchange(device_, nullptr));
    }

  private:
    std::unique_ptr<AudioSubsystem> subsystem_;
    std::shared_ptr<OpenDevice> device_;
};

class SdlCaptureHost : public CaptureHost {
  public:
    std::unique_ptr<InputDevice> default_input_device() override {
        auto subsystem = AudioSubsystem::acquire();
        // The argument 1 asks for capture devices. The subsystem is checked first because SDL can
        // count devices only once it is initialized.
        if (!subsystem || SDL_GetNumAudioDevices(1) <= 0) {
            return nullptr;
        }
        return std::make_unique<SdlInputDevice>(std::move(subsystem));
    }
};

}  // namespace

std::unique_ptr<CaptureHost> sdl_capture_host() {
    return std::make_unique<SdlCaptureHost>();
}

}  // namespace engine::audio
