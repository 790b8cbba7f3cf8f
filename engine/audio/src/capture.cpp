/*
 * Opens the host's default input device and delivers its samples to the caller as floats.
 * open_capture checks the device, its configuration, the caller's consent and the sample format in
 * that order, and reports the first failure as a CaptureError. Once the stream plays, its blocks
 * pass through to_float on their way to on_samples.
 */
#include <engine/audio/capture.hpp>

#include <bit>

namespace engine::audio {

bool capture_accepts(SampleFormat format) {
    // Keep this list in step with to_float, whose last branch divides by 2^31 and so suits 32-bit
    // integers only.
    return format == SampleFormat::I16 || format == SampleFormat::U16 ||
           format == SampleFormat::I32 || format == SampleFormat::F32;
}

void to_float(const InputBlock& block, std::vector<float>& out) {
    // Clearing keeps the capacity, so a reused vector stops allocating once it has held the
    // largest block.
    out.clear();
    std::visit(
        [&out](auto samples) {
            using T = typename decltype(samples)::element_type;
            for (T s : samples) {
                // The element type of a span over const samples includes the const; compared with
                // plain float it would not match.
                if constexpr (std::is_same_v<T, const float>) {
                    out.push_back(s);
                } else if constexpr (std::is_same_v<T, const std::int16_t>) {
                    // Maps -32768 to -1.0 and 32767 to just below 1.0.
                    out.push_back(static_cast<float>(s) / 32768.0f);
                } else if constexpr (std::is_same_v<T, const std::uint16_t>) {
                    // Unsigned samples have silence at 32768. Flipping the top bit moves it to
                    // zero: 0x8000 becomes 0, 0x0000 becomes -32768 and 0xFFFF becomes 32767.
                    auto flipped =
                        std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(s ^ 0x8000u));
                    out.push_back(static_cast<float>(flipped) / 32768.0f);
                } else {
                    out.push_back(static_cast<float>(s) / 2147483648.0f);
                }
            }
        },
        block);
}

std::expected<std::unique_ptr<InputStream>, CaptureError> open_capture(CaptureHost& host,
                                                                       CaptureHandlers handlers) {
    using Kind = CaptureError::Kind;
    std::unique_ptr<InputDevice> device = host.default_input_device();
    if (!device) {
        return std::unexpected(CaptureError{Kind::NoDevice, {}});
    }
    auto config = device->default_config();
    if (!config) {
        return std::unexpected(CaptureError{Kind::Unavailable, config.error()});
    }
    // The caller is asked before any stream is built, so a refusal leaves nothing to undo. An
    // unset handler accepts every configuration.
    if (handlers.accept_config && !handlers.accept_config(*config)) {
        return std::unexpected(CaptureError{Kind::ConfigRefused, {}});
    }
    if (!capture_accepts(config->format)) {
        return std::unexpected(CaptureError{Kind::UnsupportedSampleFormat, {}});
    }
    auto on_samples = std::move(handlers.on_samples);
    // The conversion buffer lives with the callback and is reused for every block.
    auto on_data = [on_samples = std::move(on_samples),
                    buffer = std::vector<float>()](const InputBlock& block) mutable {
        to_float(block, buffer);
        if (on_samples) {
            on_samples(buffer);
        }
    };
    auto on_error = [on_stream_error = std::move(handlers.on_stream_error)](std::string_view text) {
        if (on_stream_error) {
            on_stream_error(text);
        }
    };
    // The device object is destroyed when this function returns, so the stream has to work without
    // it.
    auto stream = device->build_input_stream(*config, std::move(on_data), std::move(on_error));
    if (!stream) {
        return std::unexpected(CaptureError{Kind::Unavailable, stream.error()});
    }
    // A stream that fails to start is destroyed on return, so the caller gets either a started
    // stream or an error.
    if (auto started = (*stream)->play(); !started) {
        return std::unexpected(CaptureError{Kind::Unavailable, started.error()});
    }
    return std::move(*stream);
}

}  // namespace engine::audio
