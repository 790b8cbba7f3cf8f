#pragma once
// A direct reader for chunk files in their plain form, beside the general strict reader.
//
// Chunk files are read on every download, and the general reader's tree and binding cost more
// than the file's hash. This reader takes the bytes straight into a WorldChunk, but only when
// everything in them is plain: ASCII strings without escapes, short decimal numbers without an
// exponent, each key once, no unknown key. On anything else it gives up (returns none), and the
// general reader reads the file again and words its error. Whatever it accepts, the general
// reader accepts with the same value: the tests and the fuzz target compare the two.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kovali/world_contract/world_chunk.hpp"

namespace kovali::world_contract::regions::detail {

std::optional<WorldChunk> read_plain_chunk(std::string_view bytes);

// The general strict reader alone, as WorldChunk::read falls back to it.
std::expected<WorldChunk, std::string> read_chunk_document(std::string_view bytes);

}  // namespace kovali::world_contract::regions::detail
