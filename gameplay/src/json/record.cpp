#include "kovali/gameplay/json/record.hpp"

namespace kovali_gameplay::json::detail {

Error check_failed(Value value, const std::string& problem) {
    return value.document().error_at(value.offset(), "invalid value: " + problem);
}

Error bad_map_key(Value member, std::string_view expected) {
    return member.document().error_at(
        member.key_offset(),
        fmt::format("invalid value: key \"{}\", expected {} in decimal", member.key(), expected));
}

Error duplicate_map_key(Value member) {
    return member.document().error_at(member.key_offset(),
                                      fmt::format("duplicate key `{}`", member.key()));
}

}  // namespace kovali_gameplay::json::detail
