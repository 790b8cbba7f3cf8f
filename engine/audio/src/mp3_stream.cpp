/*
 * Pulls MP3 data from a ByteSource through libmpg123's reader callbacks and returns it as 16-bit
 * PCM blocks with their frame positions. open() configures the library and reads as far as the
 * first header; next_block() then decodes frame by frame, and seek() picks the sample frame to go
 * on from. These two share a pair of counters: next_frame numbers the output, and skip says how
 * much decoded sound to drop before the target. The callbacks can only signal failure, so the
 * source's own error text waits in Io and is checked before the library's status.
 */
#include <engine/audio/mp3_stream.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <utility>

#include <mpg123.h>

#include <fmt/core.h>

namespace engine::audio {

// What libmpg123's reader callbacks reach: the source and the first error it gave, which
// stays until the caller has seen it.
struct Mp3Stream::Io {
    std::unique_ptr<ByteSource> source;
    std::optional<std::string> error;
};

struct Mp3Stream::Handle {
    mpg123_handle* mh = nullptr;
    // libmpg123 holds a raw pointer to this object, so it lives on the heap and keeps its address
    // when the stream is moved. The destructor body deletes the library handle before this member
    // goes.
    std::unique_ptr<Io> io;
    std::uint64_t next_frame = 0;  // the sample frame the next block starts with
    std::uint64_t skip = 0;        // sample frames of preroll still to drop
    std::uint64_t frame_end = 0;   // the byte just after the last frame decoded
    ~Handle() {
        if (mh != nullptr) {
            mpg123_delete(mh);
        }
    }
};

namespace {

// A seek decodes this many MPEG frames before the target and drops their samples: the bit
// reservoir, the overlap of the transform and the synthesis filter then hold what decoding
// from the start would have put there, so the samples from the target on come out the same.
constexpr std::uint64_t kPrerollFrames = 4;

mpg123_ssize_t read_callback(void* handle, void* buffer, size_t size) {
    auto* io = static_cast<Mp3Stream::Io*>(handle);
    auto got = io->source->read(std::span(static_cast<std::uint8_t*>(buffer), size));
    if (!got) {
        io->error = got.error();
        return -1;
    }
    // A count of 0 tells the library that the data has ended.
    return static_cast<mpg123_ssize_t>(*got);
}

off_t seek_callback(void* handle, off_t offset, int whence) {
    auto* io = static_cast<Mp3Stream::Io*>(handle);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<std::int64_t>(io->source->position());
    } else if (whence == SEEK_END) {
        std::optional<std::uint64_t> length = io->source->length();
        // No error is recorded here: an unknown length only rules out seeking from the end, and a
        // recorded error would make the calling method fail.
        if (!length) {
            return -1;
        }
        base = static_cast<std::int64_t>(*length);
    }
    const std::int64_t target = base + offset;
    // Position 10 with an offset of -20 gives -10, which would become a huge offset once cast to
    // unsigned.
    if (target < 0) {
        return -1;
    }
    if (auto moved = io->source->seek(static_cast<std::uint64_t>(target)); !moved) {
        io->error = moved.error();
        return -1;
    }
    return static_cast<off_t>(target);
}

std::string library_error(mpg123_handle* mh) {
    return fmt::format("MP3: {}", mpg123_strerror(mh));
}

}  // namespace

Mp3Stream::Mp3Stream(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Mp3Stream::Mp3Stream(Mp3Stream&&) noexcept = default;
Mp3Stream& Mp3Stream::operator=(Mp3Stream&&) noexcept = default;
Mp3Stream::~Mp3Stream() = default;

std::expected<Mp3Stream, std::string> Mp3Stream::open(std::unique_ptr<ByteSource> source,
                                                      Mp3Options options) {
    int err = MPG123_OK;
    auto handle = std::make_unique<Handle>();
    handle->mh = mpg123_new(nullptr, &err);
    if (handle->mh == nullptr) {
        return std::unexpected(fmt::format("MP3: {}", mpg123_plain_strerror(err)));
    }
    mpg123_handle* mh = handle->mh;
    // Gapless mode trims the padding that the encoder added, where the file describes it, so frame
    // 0 is the first sample of the actual sound.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Fuzzy seeking would let the library guess byte positions, while seek() needs the exact frame
    // it landed on.
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_FUZZY, 0.0);
    if (!options.resync) {
        // Damaged data between frames then gives an error instead of being skipped in search of
        // the next header.
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_NO_RESYNC, 0.0);
    }
    if (!options.peek_end) {
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_NO_PEEK_END, 0.0);
    }
    mpg123_format_none(mh);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    // Has to be asked before the source is moved into Io on the next line.
    const std::optional<std::uint64_t> length = source->length();
    handle->io = std::make_unique<Io>(Io{std::move(source), std::nullopt});
    // The callbacks must be in place before the handle is opened. There is no cleanup callback,
    // because Handle owns the Io.
    if (mpg123_replace_reader_handle(mh, read_callback, seek_callback, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh, handle->io.get()) != MPG123_OK) {
        return std::unexpected(library_error(mh));
    }
    // The size helps the library to work out the track's length; one that does not fit off_t is
    // left out.
    if (length && *length <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        mpg123_set_filesize(mh, static_cast<off_t>(*length));
    }
    // `handle` is empty from here on, but `mh` still points to the library handle that the stream
    // now owns.
    Mp3Stream stream(std::move(handle));
    // The format is known once the first frame's header has been read.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    const int status = mpg123_getformat(mh, &rate, &channels, &encoding);
    // Checked first, since a failed read would otherwise be reported as missing audio.
    if (stream.handle_->io->error) {
        return std::unexpected(*stream.handle_->io->error);
    }
    if (status != MPG123_OK) {
        return std::unexpected("No audio in the MP3 data");
    }
    stream.format_ = {static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels)};
    return stream;
}

std::optional<std::uint64_t> Mp3Stream::frames() const {
    // Negative when the length is unknown; otherwise it may be an estimate, as the file is not
    // scanned here.
    const off_t length = mpg123_length(handle_->mh);
    if (length < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(length);
}

std::expected<std::optional<PcmBlock>, std::string> Mp3Stream::next_block() {
    mpg123_handle* mh = handle_->mh;
    while (true) {
        off_t frame_number = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int status = mpg123_decode_frame(mh, &frame_number, &audio, &bytes);
        if (handle_->io->error) {
            // Taking the error out clears it, so it is reported once and does not spoil a later
            // call.
            return std::unexpected(*std::exchange(handle_->io->error, std::nullopt));
        }
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            format_ = {static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels)};
            // This status only announces the format; the samples come with the next decode call.
            continue;
        }
        if (status == MPG123_DONE) {
            if (ends_inside_frame()) {
                return std::unexpected("MP3 data ends inside a frame");
            }
            return std::nullopt;
        }
        if (status != MPG123_OK) {
            return std::unexpected(library_error(mh));
        }
        // Noted before the check for empty output, so that frames trimmed away whole also count
        // when ends_inside_frame() looks for the end of the last one. A frame of 417 bytes at
        // offset 1000 ends at 1417.
        mpg123_frameinfo info{};
        if (mpg123_info(mh, &info) == MPG123_OK && info.framesize > 0) {
            handle_->frame_end = static_cast<std::uint64_t>(mpg123_framepos(mh)) +
                                 static_cast<std::uint64_t>(info.framesize);
        }
        if (bytes == 0) {
            continue;  // a frame whose samples the gapless trim removed whole
        }
        // At least 1, as it is used as a divisor below.
        const std::size_t channels = std::max<std::uint16_t>(format_.channels, 1);
        const auto* samples = reinterpret_cast<const std::int16_t*>(audio);
        std::size_t count = bytes / sizeof(std::int16_t);
        // Drops what is left of the preroll, which may cover several blocks. With skip at 500 and
        // a block of 1152 frames, 500 are dropped, next_frame rises by 500 and 652 frames are
        // returned.
        const std::size_t dropped = std::min<std::uint64_t>(handle_->skip, count / channels);
        handle_->skip -= dropped;
        handle_->next_frame += dropped;
        samples += dropped * channels;
        count -= dropped * channels;
        if (count == 0) {
            continue;
        }
        PcmBlock block;
        block.format = format_;
        block.first_frame = handle_->next_frame;
        // Copied because the library reuses its output buffer for the next frame.
        block.samples.assign(samples, samples + count);
        handle_->next_frame += count / channels;
        return block;
    }
}

bool Mp3Stream::ends_inside_frame() {
    // libmpg123 ends quietly when the data stops inside a frame; a frame header right after
    // the last whole frame shows that the file was cut there. Tags that follow the audio
    // ("TAG", "APETAGEX") do not start with a frame sync.
    ByteSource& source = *handle_->io->source;
    const std::optional<std::uint64_t> length = source.length();
    // With no known length or no decoded frame nothing can be judged, and a last frame that
    // reaches the end of the data was not followed by a cut one.
    if (!length || handle_->frame_end == 0 || handle_->frame_end >= *length) {
        return false;
    }
    std::array<std::uint8_t, 2> head{};
    // If the source cannot be moved or read here, the stream counts as having ended normally.
    if (!source.seek(handle_->frame_end)) {
        return false;
    }
    const auto got = source.read(head);
    if (!got || *got == 0) {
        return false;
    }
    // A frame header starts with eleven set bits: 0xFF, then a byte whose top three bits are set,
    // such as 0xFB. If only one byte is left, 0xFF alone is enough.
    return head[0] == 0xFF && (*got < 2 || (head[1] & 0xE0) == 0xE0);
}

std::expected<void, std::string> Mp3Stream::seek(std::uint64_t frame) {
    // Larger values would not survive the cast to off_t below.
    if (frame > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return std::unexpected("Seek past the end of the MP3 data");
    }
    // The library gives a negative value when it does not know the samples per frame; the preroll
    // is then 0.
    const std::uint64_t preroll =
        kPrerollFrames * static_cast<std::uint64_t>(std::max(mpg123_spf(handle_->mh), 0));
    // At 1152 samples per MPEG frame the preroll is 4608: a seek to 10000 starts at 5392, and one
    // to 3000 starts at 0.
    const std::uint64_t start = frame > preroll ? frame - preroll : 0;
    const off_t at = mpg123_seek(handle_->mh, static_cast<off_t>(start), SEEK_SET);
    if (handle_->io->error) {
        return std::unexpected(*std::exchange(handle_->io->error, std::nullopt));
    }
    if (at < 0) {
        return std::unexpected(library_error(handle_->mh));
    }
    // Samples can be dropped up to the target but not recovered, and the subtraction below would
    // wrap.
    if (static_cast<std::uint64_t>(at) > frame) {
        return std::unexpected("MP3 seek overshot its target");
    }
    // Counted from where the library really landed, not from `start`. Landing at 5392 for a target
    // of 10000 sets skip to 4608, and next_block() then returns a block that begins at 10000.
    handle_->next_frame = static_cast<std::uint64_t>(at);
    handle_->skip = frame - static_cast<std::uint64_t>(at);
    return {};
}

}  // namespace engine::audio
