// The client's copy of a running show: the view it was built from and the game rebuilt from the
// view's saved state, drawn at any show time without ever ticking it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/mission/registry.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/view.hpp"

namespace kovali_gameplay::show {

class Replica {
  public:
    // Restores the kind's game from the view's state; none (the view dropped) when it cannot.
    static std::optional<Replica> create(Kind kind, ShowView view,
                                         const games::Registry& registry = games::registry());
    // Restores a mission's rules from the view's state through the mission registry; none (the
    // view dropped) when the id is not a mission or the state does not read.
    static std::optional<Replica> mission(std::string_view id, ShowView view,
                                          const mission::Registry& registry = mission::registry());
    // The same for a game object the caller restored itself.
    Replica(ShowView view, std::unique_ptr<Mode> mode);

    // The stage at show time t as the given viewer sees it.
    Scene scene(std::uint64_t t, std::optional<std::uint32_t> viewer) const;
    Stage stage() const { return mode_->d_stage(); }

    const ShowView& view() const { return view_; }
    const Mode& mode() const { return *mode_; }

  private:
    ShowView view_;
    std::unique_ptr<Mode> mode_;
};

// The stage of a show kind, asked of a fresh game with seed 0; none without a show game.
std::optional<Stage> stage_of(Kind kind, const games::Registry& registry = games::registry());

}  // namespace kovali_gameplay::show
