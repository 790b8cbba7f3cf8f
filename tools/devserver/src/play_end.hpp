#pragma once
// A run's request that the city game being played end at once, played to its end in one step
// as it would have been with every player standing as they stand now: the devserver asks for it
// on SIGUSR1, so a run that has seen what it judges of the play need not wait out its clock.

namespace devserver {

// Safe to call from a signal handler.
void request_play_end() noexcept;
// Whether a request came since the last call, taking it.
bool take_play_end() noexcept;

}  // namespace devserver
