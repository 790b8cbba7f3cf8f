#pragma once

#include <string>
#include <string_view>

namespace kovali::text {

// The debug form of a text in diagnostic lines: in double quotes; a double quote, a backslash,
// a tab, a carriage return, a line feed and a NUL written as \" \\ \t \r \n \0; any other
// non-printable character (C0 and C1 controls, DEL, and the invisible format characters such
// as U+00AD, U+200B..U+200F, U+2028..U+202E, U+2060..U+2064, U+FEFF) as \u{hex} with its code
// point in lower-case hexadecimal. Invalid UTF-8 is first replaced by U+FFFD.
std::string debug_form(std::string_view text);

}  // namespace kovali::text
