#pragma once
// A seekable source of encoded bytes: a file in memory, a file on disk, or ranges fetched from
// a server. A failed read is an error, never the end of the data.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::audio {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Copies up to out.size() bytes from the current position; 0 only at the end.
    virtual std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) = 0;
    // Moves to `offset` from the start; an offset past the end is an error.
    virtual std::expected<void, std::string> seek(std::uint64_t offset) = 0;
    virtual std::uint64_t position() const = 0;
    // The whole length, when the source knows it.
    virtual std::optional<std::uint64_t> length() const = 0;
};

// Bytes shared in memory.
class MemoryByteSource final : public ByteSource {
  public:
    explicit MemoryByteSource(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
        : bytes_(std::move(bytes)) {}
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override;
    std::expected<void, std::string> seek(std::uint64_t offset) override;
    std::uint64_t position() const override { return position_; }
    std::optional<std::uint64_t> length() const override { return bytes_->size(); }

  private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::uint64_t position_ = 0;
};

}  // namespace engine::audio
