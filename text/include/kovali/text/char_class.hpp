#pragma once
// Unicode character classes from a generated table (Unicode 15.0).

namespace kovali::text {

// The Alphabetic property: letters of every script, letter numbers and other alphabetic marks.
bool is_alphabetic(char32_t c);

// General categories Nd, Nl and No: digits, letter numbers and other numbers of every script.
bool is_numeric(char32_t c);

}  // namespace kovali::text
