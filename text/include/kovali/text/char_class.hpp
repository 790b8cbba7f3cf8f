#pragma once
// Unicode character classes from a generated table (Unicode 15.0).

namespace kovali::text {

// The Alphabetic property: letters of every script, letter numbers and other alphabetic marks.
bool is_alphabetic(char32_t c);

// General categories Nd, Nl and No: digits, letter numbers and other numbers of every script.
bool is_numeric(char32_t c);

// The Lowercase property: lower-case letters and the other characters Unicode counts as such
// (ª, º, modifier letters).
bool is_lowercase(char32_t c);

// The White_Space property: the 25 space, tab, line and paragraph separator characters.
bool is_whitespace(char32_t c);

// The Cased and Case_Ignorable properties, which decide where a Greek sigma is final.
bool is_cased(char32_t c);
bool is_case_ignorable(char32_t c);

}  // namespace kovali::text
