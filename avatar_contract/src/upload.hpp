#pragma once
// The state of one validation: the file, its two chunks, the document and what each stage
// leaves for the later ones. Each stage is a function over it, run in the contract's order.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "json_terms.hpp"
#include "kovali/avatar_contract/contract.hpp"

namespace kovali::avatar_contract::detail {

using Bytes = std::span<const std::uint8_t>;

struct Upload {
    Bytes file{};
    std::uint64_t texture_budget = standard_texture_budget;
    std::uint64_t scale = standard_scale;

    std::uint32_t json_length = 0;  // J, as stored
    Bytes json_text{};
    Bytes bin{};
    Json document{};
    const Json* vrm = nullptr;  // "VRM" of "extensions"

    std::uint64_t node_count = 0;
    std::vector<std::optional<std::uint64_t>> parents{};  // per node, from "children"
    std::uint64_t triangle_count = 0;
    std::uint64_t texture_bytes = 0;
};

// The stages in the contract's order (see validate.cpp).
// 1-4: file size and magic, JSON chunk length, header, JSON chunk inside the file.
Status check_container(Upload& upload);
// 5: the JSON document.
Status check_json(Upload& upload);
// 6-7: no VRM 1.0, a VRM 0.x extension.
Status check_vrm_extension(Upload& upload);
// 8: the single BIN chunk.
Status check_bin_chunk(Upload& upload);
// 9-10: resource counts, no animations.
Status check_resource_counts(const Upload& upload);
// 11: a valid glTF 2.0 binary document.
Status check_gltf(const Upload& upload);
// 12-13: the one embedded buffer and the buffer views.
Status check_buffers(const Upload& upload);
// 14-16: nodes, hierarchy depth, humanoid bones.
Status check_nodes(Upload& upload);
Status check_hierarchy_depth(const Upload& upload);
Status check_humanoid(const Upload& upload);
// 17-18: accessors, skins.
Status check_accessors(const Upload& upload);
Status check_skins(const Upload& upload);
// 19: expression groups.
Status check_expressions(const Upload& upload);
// 20: world transforms.
Status check_world_transforms(const Upload& upload);
// 21: primitives and geometry budgets.
Status check_geometry_budgets(Upload& upload);
// 22: images, textures and the GPU budget.
Status check_textures(Upload& upload);
// 23: spring bones.
Status check_spring_bones(const Upload& upload);
// 24: decoded positions and indices.
Status check_geometry_values(const Upload& upload);
// 25: complete image decoding.
Status check_image_data(const Upload& upload);
// 26: the summary.
Metadata build_metadata(const Upload& upload);

}  // namespace kovali::avatar_contract::detail
