#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovali::text {

// The debug form of a text in diagnostic lines: in double quotes; a double quote, a backslash,
// a tab, a carriage return, a line feed and a NUL written as \" \\ \t \r \n \0; any other
// non-printable character (C0 and C1 controls, DEL, and the invisible format characters such
// as U+00AD, U+200B..U+200F, U+2028..U+202E, U+2060..U+2064, U+FEFF) as \u{hex} with its code
// point in lower-case hexadecimal. Invalid UTF-8 is first replaced by U+FFFD.
std::string debug_form(std::string_view text);

// An optional text: Some("...") with the text in its debug form, or None.
std::string debug_optional(std::optional<std::string_view> text);

// An optional number: Some(7) or None.
std::string debug_optional(std::optional<std::uint32_t> number);

// A 32-bit float in its shortest round-trip digits, with ".0" added to a whole number so that it
// still reads as a float ("1.0", "-0.5", "1e+20"); NaN and the infinities as NaN, inf, -inf.
std::string debug_float(float number);

// A position: its three components in the float form, "[1.0, 2.5, -3.0]". Scripts parse this.
std::string debug_position(float x, float y, float z);

}  // namespace kovali::text
