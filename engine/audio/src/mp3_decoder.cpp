/*
 * Decodes MP3 data that the caller pushes in pieces, using libmpg123's feed mode. feed() hands
 * over bytes and read() returns interleaved 16-bit samples, so the two are called in turn; a
 * read() result of 0 means that more input is needed or the stream is over. read() also fills in
 * the format when the library announces it, and reset() starts a new stream on the same handle.
 */
#include <engine/audio/mp3_decoder.hpp>

#include <mpg123.h>

#include <fmt/core.h>

namespace engine::audio {

struct Mp3Decoder::Handle {
    mpg123_handle* mh = nullptr;
    ~Handle() {
        // The pointer is null when mpg123_new failed in create().
        if (mh != nullptr) {
            mpg123_delete(mh);
        }
    }
};

namespace {

std::string error_of(mpg123_handle* mh) {
    return fmt::format("MP3: {}", mpg123_strerror(mh));
}

}  // namespace

Mp3Decoder::Mp3Decoder(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Mp3Decoder::Mp3Decoder(Mp3Decoder&&) noexcept = default;
Mp3Decoder& Mp3Decoder::operator=(Mp3Decoder&&) noexcept = default;
// Defaulted here because deleting the Handle needs its full definition, which only this file has.
Mp3Decoder::~Mp3Decoder() = default;

std::expected<Mp3Decoder, std::string> Mp3Decoder::create() {
    int err = MPG123_OK;
    auto handle = std::make_unique<Handle>();
    handle->mh = mpg123_new(nullptr, &err);
    if (handle->mh == nullptr) {
        return std::unexpected(fmt::format("MP3: {}", mpg123_plain_strerror(err)));
    }
    mpg123_param(handle->mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Always 16-bit signed output, at whatever standard rate and channel count the file has.
    mpg123_format_none(handle->mh);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
        // The accepted formats were just cleared, so each rate has to be allowed again or files
        // using it could not be decoded.
        mpg123_format(handle->mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open_feed(handle->mh) != MPG123_OK) {
        return std::unexpected(error_of(handle->mh));
    }
    return Mp3Decoder(std::move(handle));
}

std::expected<void, std::string> Mp3Decoder::feed(std::span<const std::uint8_t> bytes) {
    if (mpg123_feed(handle_->mh, bytes.data(), bytes.size()) != MPG123_OK) {
        return std::unexpected(error_of(handle_->mh));
    }
    return {};
}

std::expected<std::size_t, std::string> Mp3Decoder::read(std::span<std::int16_t> out) {
    while (true) {
        std::size_t done = 0;
        int status = mpg123_read(handle_->mh, out.data(), out.size_bytes(), &done);
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle_->mh, &rate, &channels, &encoding);
            // The format can change in mid-stream, so it belongs to the samples read from here on.
            format_ =
                Mp3Format{static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels)};
            // A format notice without samples must not be returned as 0, which would look like a
            // need for more input.
            if (done == 0) {
                continue;
            }
        } else if (status != MPG123_OK && status != MPG123_NEED_MORE && status != MPG123_DONE) {
            return std::unexpected(error_of(handle_->mh));
        }
        // Counts single samples, not frames: 4608 bytes are 2304 samples, or 1152 stereo frames.
        // Samples decoded before the input ran out are returned as well.
        return done / sizeof(std::int16_t);
    }
}

std::expected<void, std::string> Mp3Decoder::reset() {
    // Closing drops the old stream but keeps the handle's settings, so the formats allowed in
    // create() still hold. format_ keeps its old value until read() meets a new one.
    mpg123_close(handle_->mh);
    if (mpg123_open_feed(handle_->mh) != MPG123_OK) {
        return std::unexpected(error_of(handle_->mh));
    }
    return {};
}

}  // namespace engine::audio
