#pragma once
// MP3 decoding from a seekable byte source, one MPEG frame at a time, through libmpg123. The
// samples keep the file's own rate and channel count (16-bit signed, interleaved); a block
// says which format it has, so a change of format inside a file reaches the caller. Seeking
// is sample-accurate: after seek(frame) the next block starts with exactly the samples that
// decoding from the start gives at that frame. A read failure of the source is reported as
// that error, never taken for the end of the file.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <engine/audio/byte_source.hpp>
#include <engine/audio/mp3_decoder.hpp>

namespace engine::audio {

struct PcmBlock {
    Mp3Format format;
    std::uint64_t first_frame = 0;  // the index of its first sample frame in the file
    std::vector<std::int16_t> samples;
};

struct Mp3Options {
    // Skip damaged data to the next frame header; off, a damaged frame is an error.
    bool resync = true;
    // Look at the end of the source for tags before decoding (one more read far away).
    bool peek_end = true;
};

class Mp3Stream {
  public:
    // Reads until the format of the first frame is known; "No audio in the MP3 data" when the
    // source holds no MPEG audio.
    static std::expected<Mp3Stream, std::string> open(std::unique_ptr<ByteSource> source,
                                                      Mp3Options options = {});
    Mp3Stream(Mp3Stream&&) noexcept;
    Mp3Stream& operator=(Mp3Stream&&) noexcept;
    ~Mp3Stream();

    Mp3Format format() const { return format_; }
    // Sample frames in the file, when the file says (a LAME or Xing header) or the source's
    // length allows an estimate.
    std::optional<std::uint64_t> frames() const;

    // The next decoded MPEG frame; none at the end of the file. A file cut inside a frame
    // ends with the error "MP3 data ends inside a frame" instead.
    std::expected<std::optional<PcmBlock>, std::string> next_block();

    // Moves so that the next block starts at sample frame `frame`.
    std::expected<void, std::string> seek(std::uint64_t frame);

    struct Io;

  private:
    struct Handle;
    explicit Mp3Stream(std::unique_ptr<Handle> handle);
    bool ends_inside_frame();
    std::unique_ptr<Handle> handle_;
    Mp3Format format_;
};

}  // namespace engine::audio
