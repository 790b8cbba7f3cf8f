#include "json_document.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace kovali::avatar_contract::detail {
namespace {

// Forwards the events to nlohmann's tree builder and refuses what it would silently accept: a
// key given twice (it keeps the last) and unbounded nesting.
class StrictSax {
  public:
    explicit StrictSax(Json& root) : builder_(root, false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return builder_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return builder_.string(value); }
    bool binary(Json::binary_t& value) { return builder_.binary(value); }

    bool start_object(std::size_t size) {
        if (!enter())
            return false;
        keys_.emplace_back();
        return builder_.start_object(size);
    }
    bool key(Json::string_t& value) {
        if (!keys_.back().insert(value).second)
            return false;
        return builder_.key(value);
    }
    bool end_object() {
        keys_.pop_back();
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t size) {
        if (!enter())
            return false;
        return builder_.start_array(size);
    }
    bool end_array() {
        --depth_;
        return builder_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

  private:
    bool enter() { return ++depth_ <= max_json_depth; }

    nlohmann::detail::json_sax_dom_parser<Json> builder_;
    std::vector<std::set<std::string, std::less<>>> keys_;
    std::size_t depth_ = 0;
};

}  // namespace

std::optional<Json> parse_json(std::span<const std::uint8_t> text) {
    // nlohmann's lexer takes a zero byte for the end of the input; in JSON text it is never
    // valid (not whitespace, and escaped inside strings).
    if (std::find(text.begin(), text.end(), std::uint8_t{0}) != text.end())
        return std::nullopt;
    Json root;
    StrictSax sax(root);
    try {
        if (!Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json,
                             true)) {
            return std::nullopt;
        }
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return root;
}

}  // namespace kovali::avatar_contract::detail
