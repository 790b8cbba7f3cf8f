#pragma once
// The scanner behind parse(); the SAX reader that words its errors is declared with parse().
#include <optional>
#include <string_view>

#include "kovali/text/json_document.hpp"

namespace kovali::json::detail {

// The document when the text is well-formed and every number is within the double range; none
// otherwise (parse() then asks parse_with_sax why).
std::optional<Document> scan(std::string_view text, const ParseOptions& options);

}  // namespace kovali::json::detail
