#pragma once
// Server texts in the diagnostic lines that scripts read: the missions' requests and the
// narration's lines print ids and texts the server chose.

#include <string>
#include <string_view>

namespace kovali::mission_visuals {

// A server text for a diagnostic line: control characters escaped so it stays one line.
std::string line_safe(std::string_view text);

}  // namespace kovali::mission_visuals
