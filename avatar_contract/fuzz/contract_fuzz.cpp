// Runs the avatar contract and preparation over arbitrary bytes: neither may crash, hang or
// read out of bounds, and a prepared avatar must pass the contract.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovali/avatar_contract/contract.hpp"
#include "kovali/avatar_contract/prepare.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const auto checked = kovali::avatar_contract::validate(file);
    const auto prepared = kovali::avatar_contract::prepare(file);
    if (prepared && !kovali::avatar_contract::validate(prepared->glb))
        std::abort();
    // What passes the standard contract passes the enlarged first check of preparation too.
    if (checked && !kovali::avatar_contract::validate_budget(
                       file, kovali::avatar_contract::prepare_texture_budget,
                       kovali::avatar_contract::prepare_scale)) {
        std::abort();
    }
    return 0;
}
