#pragma once
// Unicode upper- and lower-casing of whole texts, from a generated table (Unicode 15.0). The
// mappings are the full, locale-independent ones: a character may become several ("ß" becomes
// "SS", "İ" becomes "i" followed by a combining dot above), and a capital sigma becomes the
// final form "ς" at the end of a word. Invalid UTF-8 sequences become U+FFFD.

#include <string>
#include <string_view>

namespace kovali::text {

std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

}  // namespace kovali::text
