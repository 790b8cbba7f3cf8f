/*
 * Gates the latest sample on readiness, epoch and age; age is cut to whole milliseconds, so 249.9
 * ms still passes and 250 ms does not.
 */
#include "session_input.hpp"

namespace kovali::network {

protocol::ClientInput connection_input(const InputSample& latest, std::uint64_t session_epoch,
                                       bool ready, std::chrono::steady_clock::time_point now) {
    auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - latest.published);
    if (ready && latest.epoch == session_epoch && age.count() < kInputFreshMs) {
        return latest.input;
    }
    return protocol::ClientInput{};
}

}  // namespace kovali::network
