/*
 * Moves the mouth morphs of player avatars with chat voice loudness: `lips` looks up the voice of
 * the avatar's parent player, advances the stored mouth opening and hands it to `write_mouth`.
 */
#include "kovali/avatars/avatar_lips.hpp"

namespace kovali::avatar {

namespace ecs = engine::ecs;

void write_mouth(const Lips& lips, float open,
                 const ecs::Query<engine::mesh::MorphWeights&>& morphs) {
    for (const LipTarget& target : lips.targets) {
        auto weights = morphs.get(target.entity);
        // Sets the weight outright instead of adding: a target weight of 0.5 at an opening of 0.6
        // writes 0.3.
        if (weights && weights.read().weights.size() > target.index)
            weights->weights[target.index] = target.weight * open;
    }
}

void lips(ecs::Res<engine::time::Time> time, std::optional<ecs::Res<Chat>> chat,
          ecs::Query<const ecs::Parent&, Lips&, ecs::Without<Face>> mouths,
          ecs::Query<const Player&> players, ecs::Query<engine::mesh::MorphWeights&> morphs) {
    for (auto [parent, lips_mut] : mouths) {
        auto player = players.get(parent.get());
        if (!player)
            continue;
        // Only chat voices move mouths here.
        const std::optional<float> voice = chat ? (*chat)->speaking(player->id) : std::nullopt;
        const bool speaking = voice.has_value();
        const float amplitude = voice.value_or(0.0f);
        const Lips& current = lips_mut.read();
        // A silent mouth is skipped only once its opening is exactly zero; until then it still
        // advances, so it can close after the voice ends.
        if (current.targets.empty() || (!speaking && current.mouth.open == 0.0f))
            continue;
        const float open = lips_mut->mouth.advance(time->delta_secs(), speaking, amplitude);
        write_mouth(lips_mut.read(), open, morphs);
    }
}

}  // namespace kovali::avatar
