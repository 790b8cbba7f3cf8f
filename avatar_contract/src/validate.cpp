/*
 * Runs the validation stages one after another over a single Upload and returns either the
 * metadata or the message of the stage that failed. The Upload carries what one stage finds to the
 * next, so a stage may rely on everything before it in the list, and moving one can break those
 * after it. The plain entry point is the same run with the standard budget and scale.
 */
#include "kovali/avatar_contract/contract.hpp"
#include "upload.hpp"

namespace kovali::avatar_contract {

std::expected<Metadata, std::string> validate_budget(std::span<const std::uint8_t> file,
                                                     std::uint64_t texture_budget,
                                                     std::uint64_t scale) {
    using namespace detail;
    // Holds a view of the caller's bytes, not a copy, so the file has to stay alive for the whole
    // call.
    Upload upload{.file = file, .texture_budget = texture_budget, .scale = scale};
    // The contract's order: the first failing stage decides the message.
    const auto stages = {
        +[](Upload& u) { return check_container(u); },
        +[](Upload& u) { return check_json(u); },
        +[](Upload& u) { return check_vrm_extension(u); },
        +[](Upload& u) { return check_bin_chunk(u); },
        +[](Upload& u) { return check_resource_counts(u); },
        +[](Upload& u) { return check_gltf(u); },
        +[](Upload& u) { return check_buffers(u); },
        +[](Upload& u) { return check_nodes(u); },
        +[](Upload& u) { return check_hierarchy_depth(u); },
        +[](Upload& u) { return check_humanoid(u); },
        +[](Upload& u) { return check_accessors(u); },
        +[](Upload& u) { return check_skins(u); },
        +[](Upload& u) { return check_expressions(u); },
        +[](Upload& u) { return check_world_transforms(u); },
        +[](Upload& u) { return check_geometry_budgets(u); },
        +[](Upload& u) { return check_textures(u); },
        +[](Upload& u) { return check_spring_bones(u); },
        +[](Upload& u) { return check_geometry_values(u); },
        +[](Upload& u) { return check_image_data(u); },
    };
    // The plus signs turn the lambdas into plain function pointers, giving the list one element
    // type although some stages take a const Upload.
    for (const auto stage : stages) {
        if (auto status = stage(upload); !status)
            return std::unexpected(std::move(status.error()));
    }
    return build_metadata(upload);
}

std::expected<Metadata, std::string> validate(std::span<const std::uint8_t> file) {
    return validate_budget(file, standard_texture_budget, standard_scale);
}

}  // namespace kovali::avatar_contract
