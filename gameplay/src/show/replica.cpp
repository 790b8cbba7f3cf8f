/*
 * Rebuilds a drawable game from a received view: the saved state restores a mode, and scenes are
 * then composed from it for a given time. Show games and missions differ only in the registry and
 * key used.
 */
#include "kovali/gameplay/show/replica.hpp"

namespace kovali_gameplay::show {

std::optional<Replica> Replica::create(Kind kind, ShowView view, const games::Registry& registry) {
    // An already parsed tree is preferred; the text is parsed only when there is none. A state
    // that cannot be restored yields no replica.
    const json::Value tree = view.state.parsed();
    auto mode = tree ? registry.restore(kind, tree)
                     : registry.restore(kind, std::string_view(view.state.text));
    if (!mode)
        return std::nullopt;
    view.state.drop_tree();  // the replica keeps the text only
    return Replica(std::move(view), std::move(mode));
}

std::optional<Replica> Replica::mission(std::string_view id, ShowView view,
                                        const mission::Registry& registry) {
    const json::Value tree = view.state.parsed();
    auto mode =
        tree ? registry.restore(id, tree) : registry.restore(id, std::string_view(view.state.text));
    if (!mode)
        return std::nullopt;
    view.state.drop_tree();
    return Replica(std::move(view), std::move(mode));
}

Replica::Replica(ShowView view, std::unique_ptr<Mode> mode)
    : view_(std::move(view)), mode_(std::move(mode)) {}

Scene Replica::scene(std::uint64_t t, std::optional<std::uint32_t> viewer) const {
    return compose(*mode_, t, viewer, view_.fx, view_.origin.y - view_.ground);
}

// Builds a throwaway mode just to read its stage, with a fixed seed of 0.
std::optional<Stage> stage_of(Kind kind, const games::Registry& registry) {
    const auto mode = registry.create(kind, 0);
    if (!mode)
        return std::nullopt;
    return mode->d_stage();
}

}  // namespace kovali_gameplay::show
