#pragma once
// The error text of a result, or "accepted" when it holds a value.

#include <expected>
#include <string>

namespace kovali::avatar_contract {

template <class T>
std::string message_of(const std::expected<T, std::string>& result) {
    return result ? std::string("accepted") : result.error();
}

}  // namespace kovali::avatar_contract
