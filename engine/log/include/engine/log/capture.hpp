#pragma once
// A capture hook for tests: while a Capture lives, every line the filter lets through is also
// kept in it, from any thread. Lines still go to standard error. Captures may nest; each sees
// the lines written during its own lifetime.
//
//   engine::log::Capture capture;
//   save_preferences(...);
//   EXPECT_TRUE(capture.contains(engine::log::Level::Warn, "chat", "could not be saved"));

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <engine/log/level.hpp>

namespace engine::log {

struct Line {
    Level level;
    std::string target;
    std::string message;
};

class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The lines so far, in the order they were written.
    std::vector<Line> lines() const;
    // Whether a line of this level and exact target has a message containing the text.
    bool contains(Level level, std::string_view target, std::string_view text) const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace engine::log
