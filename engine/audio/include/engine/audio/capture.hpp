#pragma once
// Microphone capture. The platform side is an interface (CaptureHost -> InputDevice ->
// InputStream) so tests can stand in for devices; sdl_capture_host() is the real one.
// open_capture() runs the usual steps on top of it: default device, its default configuration,
// the caller's check of that configuration, the sample format check, building and starting the
// stream; incoming blocks reach the caller converted to floats.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::audio {

// Unknown: a format the platform reports that has no name here (never accepted).
enum class SampleFormat : std::uint8_t { I8, U8, I16, U16, I24, I32, U32, F32, F64, Unknown };

struct InputConfig {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    SampleFormat format = SampleFormat::F32;
    friend bool operator==(const InputConfig&, const InputConfig&) = default;
};

// One block of interleaved samples, in one of the formats capture accepts.
using InputBlock = std::variant<std::span<const std::int16_t>, std::span<const std::uint16_t>,
                                std::span<const std::int32_t>, std::span<const float>>;

// I16, U16, I32 and F32.
bool capture_accepts(SampleFormat format);
// Replaces `out` with the block as floats: i16 / 2^15, u16 with its top bit flipped / 2^15,
// i32 / 2^31, f32 unchanged. Reuses out's storage.
void to_float(const InputBlock& block, std::vector<float>& out);

// Recording runs while the stream lives; dropping it stops the recording.
class InputStream {
  public:
    virtual ~InputStream() = default;
    virtual std::expected<void, std::string> play() = 0;
};

using InputDataCallback = std::function<void(const InputBlock&)>;
using InputErrorCallback = std::function<void(std::string_view)>;

class InputDevice {
  public:
    virtual ~InputDevice() = default;
    virtual std::expected<InputConfig, std::string> default_config() = 0;
    // Callbacks run on the platform's audio thread.
    virtual std::expected<std::unique_ptr<InputStream>, std::string> build_input_stream(
        const InputConfig& config, InputDataCallback on_data, InputErrorCallback on_error) = 0;
};

class CaptureHost {
  public:
    virtual ~CaptureHost() = default;
    // Null when there is no input device.
    virtual std::unique_ptr<InputDevice> default_input_device() = 0;
};

// SDL2 capture: the default capture device opened in its own format (rate, channels and sample
// format may differ from what is asked; the block size may not, which avoids garbage blocks on
// some drivers).
std::unique_ptr<CaptureHost> sdl_capture_host();

struct CaptureError {
    enum class Kind : std::uint8_t {
        NoDevice,                 // no input device
        Unavailable,              // no default configuration, or the stream failed to build/start
        ConfigRefused,            // the caller's check refused the configuration
        UnsupportedSampleFormat,  // not one of capture_accepts
    };
    Kind kind;
    std::string detail;  // the platform's text for Unavailable
};

struct CaptureHandlers {
    // Sees the device's configuration first; returning false ends with ConfigRefused.
    std::function<bool(const InputConfig&)> accept_config;
    // Interleaved float samples, on the audio thread; the span is reused between blocks.
    std::function<void(std::span<const float>)> on_samples;
    // Errors of the running stream, on the audio thread; recording goes on.
    std::function<void(std::string_view)> on_stream_error;
};

std::expected<std::unique_ptr<InputStream>, CaptureError> open_capture(CaptureHost& host,
                                                                       CaptureHandlers handlers);

}  // namespace engine::audio
