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

// Stages 1-4: size, magic, JSON chunk length, header, JSON chunk inside the file.
Status check_container(Upload& upload);
// Stage 5.
Status check_json(Upload& upload);
// Stages 6-7.
Status check_vrm_extension(Upload& upload);
// Stage 8.
Status check_bin_chunk(Upload& upload);
// Stages 9-10.
Status check_resource_counts(const Upload& upload);
// Stage 11.
Status check_gltf(const Upload& upload);
// Stages 12-13.
Status check_buffers(const Upload& upload);
// Stages 14-16.
Status check_nodes(Upload& upload);
Status check_hierarchy_depth(const Upload& upload);
Status check_humanoid(const Upload& upload);
// Stages 17-18.
Status check_accessors(const Upload& upload);
Status check_skins(const Upload& upload);
// Stage 19.
Status check_expressions(const Upload& upload);
// Stage 20.
Status check_world_transforms(const Upload& upload);
// Stage 21.
Status check_geometry_budgets(Upload& upload);
// Stage 22.
Status check_textures(Upload& upload);
// Stage 23.
Status check_spring_bones(const Upload& upload);
// Stage 24.
Status check_geometry_values(const Upload& upload);
// Stage 25.
Status check_image_data(const Upload& upload);
// Stage 26.
Metadata build_metadata(const Upload& upload);

}  // namespace kovali::avatar_contract::detail
