#pragma once
// A run's request that the clocks it would otherwise wait out end at once: the joining of a
// city game round closes, its countdown starting, the city game being played runs to its end in
// one step, every player standing as they stand, a car's door that is opening or closing is
// through, a car a hack stopped drives again, whoever lies down gets up, an air taxi cruising
// lands at its pad, a police drone's scan under way identifies its player, a mission that has
// ended sends its player back and clears its result, and a scripted walk still waiting at its
// start sets off. The devserver asks for it on SIGUSR1, so a run that has seen what it judges of
// them need not wait for the rest.

namespace devserver {

// Safe to call from a signal handler.
void request_clock_skip() noexcept;
// Whether a request came since the last call, taking it.
bool take_clock_skip() noexcept;

}  // namespace devserver
