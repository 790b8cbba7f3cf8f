// Local reflection probes: the captured probes near the camera are placed with their day and
// night captures mixed for the hour. Mixes run on the compute pool and overwrite the shared
// images in place, so probes are never respawned for a new hour.
#include <algorithm>

#include <fmt/format.h>

#include <engine/log/log.hpp>
#include <engine/render/light_probe.hpp>

#include "kovali/city/city_visuals.hpp"
#include "kovali/city/selection.hpp"

namespace kovali::city_visuals {

namespace mesh = engine::mesh;
namespace render = engine::render;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using ImageStore = engine::asset::Assets<mesh::Image>;

namespace {

constexpr std::string_view log_target = "kovali::city_visuals";

// Clamping on all axes keeps filtering from wrapping round to the opposite edge of a face, and the
// high upper limit on detail leaves the whole mip chain usable.
mesh::SamplerOverride cube_sampler() {
    return mesh::SamplerOverride{.mag_filter = mesh::Filter::Linear,
                                 .min_filter = mesh::Filter::Linear,
                                 .mipmap_filter = mesh::Filter::Linear,
                                 .address_u = mesh::AddressMode::ClampToEdge,
                                 .address_v = mesh::AddressMode::ClampToEdge,
                                 .address_w = mesh::AddressMode::ClampToEdge,
                                 .anisotropy_clamp = 1,
                                 .lod_min_clamp = 0.0F,
                                 .lod_max_clamp = 32.0F};
}

// Takes over the bytes and describes them by the map they were laid out for; size is the edge of
// one square face. The format stores each pixel as four half floats, 8 bytes.
mesh::Image cube_image(std::vector<std::uint8_t> bytes, const city_reflections::CapturedMap& like) {
    return mesh::Image{.width = like.size,
                       .height = like.size,
                       .rgba = std::move(bytes),
                       .format = mesh::PixelFormat::Rgba16Float,
                       .mip_levels = like.mip_levels,
                       .sampler = cube_sampler(),
                       .cube = true};
}

// Puts new bytes into an image, keeping its handle. The description follows the map the bytes
// were laid out by, which may differ from the image's (a 128 px day cube after a 256 px night
// one); an image gone from the store drops them.
void replace_pixels(ImageStore& images, const engine::asset::Handle<mesh::Image>& handle,
                    std::vector<std::uint8_t> bytes, const city_reflections::CapturedMap& like) {
    if (!images.contains(handle.id())) {
        return;
    }
    mesh::Image& image = *images.get_mut(handle.id());
    image.width = like.size;
    image.height = like.size;
    image.mip_levels = like.mip_levels;
    image.rgba = std::move(bytes);
}

// Stores a mix (or copy) for the pair: new bytes into its images, or new images.
void store(ReflectionRuntime& runtime, ImageStore& images, const CapturePair& pair,
           const city_reflections::CapturedCube& like, BlendedBytes bytes) {
    if (const auto it = runtime.blended.find(pair); it != runtime.blended.end()) {
        replace_pixels(images, it->second.specular, std::move(bytes.specular), like.specular);
        replace_pixels(images, it->second.diffuse, std::move(bytes.diffuse), like.diffuse);
        // The bucket changes together with both images, so it tells which mix they hold;
        // update_probes compares it to decide whether a new mix is due.
        it->second.bucket = bytes.bucket;
        return;
    }
    BlendedMaps maps{.specular = images.add(cube_image(std::move(bytes.specular), like.specular)),
                     .diffuse = images.add(cube_image(std::move(bytes.diffuse), like.diffuse)),
                     .bucket = bytes.bucket};
    runtime.blended.emplace(pair, std::move(maps));
}

// Removes both images from the store outright, so this is only for pairs that no kept probe uses.
void drop_images(ImageStore& images, const BlendedMaps& maps) {
    images.remove(maps.specular.id());
    images.remove(maps.diffuse.id());
}

// Returns the runtime to its empty state, apart from the loaded capture set. Zeroed times make the
// next active frame select and mix at once, and recording the generation keeps the same change
// from causing another reset. Repeated calls while the probes are off find nothing left to remove.
void reset(ecs::Commands& commands, ImageStore& images, ReflectionRuntime& runtime,
           CityVisualsStats& stats, std::uint64_t generation) {
    for (const auto& [index, entity] : runtime.live) {
        commands.entity(entity).despawn();
    }
    runtime.live.clear();
    for (const auto& [pair, maps] : runtime.blended) {
        drop_images(images, maps);
    }
    runtime.blended.clear();
    runtime.blending.clear();  // dropping a task cancels it
    runtime.selected.clear();
    runtime.selected_from.reset();
    runtime.next_selection = 0.0;
    runtime.next_blend = 0.0;
    runtime.city_generation = generation;
    stats.local_probes = 0;
    stats.pending_blends = 0;
}

// Runs on a pool thread and reads only the captures, touching neither the image store nor the
// runtime. The first cube of the pair is the day capture and the second the night one. The token
// is handed down to both blends, and an error in either gives up the whole result, so a
// half-finished pair is never stored.
BlendResult mix(const ReflectionSet& set, CapturePair pair, std::uint8_t bucket,
                const engine::tasks::CancelToken& token) {
    const auto cancelled = [&token] { return token.cancelled(); };
    const auto& day = set.cubes[pair.first];
    const auto& night = set.cubes[pair.second];
    auto specular = city_reflections::blend_maps(day.specular, night.specular, bucket, cancelled);
    if (!specular) {
        return std::unexpected(specular.error());
    }
    auto diffuse = city_reflections::blend_maps(day.diffuse, night.diffuse, bucket, cancelled);
    if (!diffuse) {
        return std::unexpected(diffuse.error());
    }
    return BlendedBytes{std::move(*specular), std::move(*diffuse), bucket};
}

ecs::Entity spawn_probe(ecs::Commands& commands, const city_reflections::ProbeDescriptor& probe,
                        const BlendedMaps& maps) {
    const glm::vec3 half(probe.half_extents[0], probe.half_extents[1], probe.half_extents[2]);
    // The probe is scaled evenly by its longest edge, and the correction box is given as a
    // fraction of that. Half extents of 10, 5 and 20 give an edge of 40 and a box of 0.25, 0.125
    // and 0.5.
    const float edge = 2.0F * std::max({half.x, half.y, half.z});
    const Transform transform =
        Transform::from_translation({probe.center[0], probe.center[1], probe.center[2]})
            .with_scale(glm::vec3(edge));
    return commands
        .spawn(ecs::Name("Captured street: " + probe.id), LocalReflection{},
               render::LightProbe{.falloff = glm::vec3(probe_falloff)},
               render::ParallaxCorrection{.half_size = half / edge},
               render::EnvironmentMapLight{.diffuse_map = maps.diffuse,
                                           .specular_map = maps.specular,
                                           .intensity = 1.0F,
                                           .affects_lightmapped_mesh_diffuse = true},
               transform, GlobalTransform::from(transform))
        .id();
}

}  // namespace

std::size_t probe_budget(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::low:
            return 1;
        case RenderQuality::medium:
            return 3;
        case RenderQuality::high:
            return 6;
    }
    // Reached only by a value outside the enumeration; it falls back to the medium budget.
    return 3;
}

// Brings probes, images and mixing tasks in line with the camera and the hour. The order matters:
// selection comes first, then whatever it no longer needs is released, finished mixes are stored,
// new ones are started, and last come probes whose images are ready.
void update_probes(ecs::Commands commands, ecs::Res<WorldState> world,
                   ecs::Res<city_stream::CityStream> city, ecs::Res<EnvironmentState> environment,
                   ecs::Res<Settings> settings, ecs::Res<engine::time::Time> time,
                   ecs::Res<engine::tasks::ComputeTaskPool> compute, ViewCameras cameras,
                   ecs::ResMut<ImageStore> image_store, ecs::ResMut<ReflectionRuntime> state,
                   ecs::ResMut<CityVisualsStats> statistics) {
    ReflectionRuntime& runtime = *state;
    ImageStore& images = *image_store;
    CityVisualsStats& stats = *statistics;
    const std::uint64_t generation = city->generation;
    const bool can_run = world->world_ready && environment->atmospheric_lighting && runtime.set;
    // A new city generation clears everything but carries on in the same frame, whereas missing
    // conditions clear and stop. The capture set is tested in can_run, so it can be dereferenced
    // below.
    if (!can_run || runtime.city_generation != generation) {
        reset(commands, images, runtime, stats, generation);
        if (!can_run) {
            return;
        }
    }
    const ReflectionSet& set = *runtime.set;

    glm::vec3 camera(0.0F);
    for (const auto& transform : cameras) {
        camera = transform.translation();
        break;
    }
    const double now = time->elapsed_secs_f64();
    // Compares squares: 64 stands for a move of 8 metres since the last selection, which brings
    // the next one forward.
    const bool moved = runtime.selected_from && glm::dot(camera - *runtime.selected_from,
                                                         camera - *runtime.selected_from) > 64.0F;
    if (now >= runtime.next_selection || !runtime.selected_from || moved) {
        std::vector<city_reflections::Candidate> candidates;
        candidates.reserve(set.probes.size());
        for (std::size_t i = 0; i < set.probes.size(); ++i) {
            candidates.push_back({i, set.probes[i].center});
        }
        // Probes already placed are passed along with separate entry and leave radii, so that
        // selection can treat them differently from newcomers.
        std::set<std::uint64_t> current;
        for (const auto& [index, entity] : runtime.live) {
            current.insert(index);
        }
        runtime.selected = city_reflections::select_nearby(
            candidates, current, {camera.x, camera.y, camera.z},
            probe_budget(settings->config.render_quality), probe_entry_radius, probe_leave_radius);
        runtime.next_selection = now + probe_selection_interval;
        runtime.selected_from = camera;
    }
    const std::vector<std::uint64_t> keep = runtime.selected;
    const auto kept = [&keep](std::size_t index) {
        return std::ranges::find(keep, index) != keep.end();
    };

    for (auto it = runtime.live.begin(); it != runtime.live.end();) {
        if (kept(it->first)) {
            ++it;
        } else {
            commands.entity(it->second).despawn();
            it = runtime.live.erase(it);
        }
    }
    // A set, because several probes may share one capture pair; its images are mixed once and stay
    // as long as any kept probe needs them.
    std::set<CapturePair> wanted;
    for (const std::uint64_t index : keep) {
        if (const auto pair = city_reflections::pair_for_probe(set, index)) {
            wanted.insert(*pair);
        }
    }
    for (auto it = runtime.blended.begin(); it != runtime.blended.end();) {
        if (wanted.contains(it->first)) {
            ++it;
        } else {
            drop_images(images, it->second);
            it = runtime.blended.erase(it);
        }
    }
    // Done before polling, so a result for a pair no longer wanted is not stored. Erasing the task
    // also cancels it.
    std::erase_if(runtime.blending,
                  [&wanted](const auto& entry) { return !wanted.contains(entry.first); });

    std::vector<std::pair<CapturePair, BlendResult>> finished;
    for (auto it = runtime.blending.begin(); it != runtime.blending.end();) {
        if (std::optional<BlendResult> result = it->second.poll()) {
            finished.emplace_back(it->first, std::move(*result));
            it = runtime.blending.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [pair, result] : finished) {
        if (result) {
            // The mix is described by the day cube's layout. The hour may have moved on while it
            // ran; the result is stored all the same under its own bucket, and the next round sees
            // the difference and starts another.
            store(runtime, images, pair, set.cubes[pair.first], std::move(*result));
        } else {
            // After a failure, a pair that had images keeps its older ones, and one without any
            // gets no probe yet. As it is no longer listed as blending, the next round tries it
            // again.
            engine::log::warn(log_target,
                              "City capture blending failed; retaining sky fallback: {}",
                              result.error());
        }
    }

    const std::uint8_t bucket = city_reflections::night_bucket(environment->hour);
    // New mixes start only once per interval, while finished ones are collected in every frame.
    if (now >= runtime.next_blend) {
        runtime.next_blend = now + probe_blend_interval;
        for (const CapturePair& pair : wanted) {
            if (const auto it = runtime.blended.find(pair);
                it != runtime.blended.end() && it->second.bucket == bucket) {
                continue;
            }
            // One task per pair at a time: a running mix is left to finish even if the bucket has
            // changed since it began.
            if (runtime.blending.contains(pair)) {
                continue;
            }
            // At either end of the scale there is nothing to mix, so the day cube (bucket 0) or
            // the night cube (the maximum) is copied right here. The copy is laid out like its own
            // source, which is why that cube is passed on instead of always the day one.
            if (bucket == city_reflections::night_bucket_max || bucket == 0) {
                const auto& cube = set.cubes[bucket == 0 ? pair.first : pair.second];
                store(runtime, images, pair, cube,
                      BlendedBytes{cube.specular.bytes, cube.diffuse.bytes, bucket});
                continue;
            }
            // The task holds its own share of the captures, so they outlive a change of
            // runtime.set while it is still running.
            std::shared_ptr<const ReflectionSet> shared = runtime.set;
            runtime.blending.emplace(
                pair, (*compute)->spawn([shared, pair, bucket](engine::tasks::CancelToken token) {
                    return mix(*shared, pair, bucket, token);
                }));
        }
    }

    // Only probes not yet placed are handled. One whose pair has no images is skipped and tried
    // again next frame, so it appears once its first mix is stored; later mixes reach it through
    // the same image handles.
    for (const std::uint64_t index : keep) {
        if (runtime.live.contains(index)) {
            continue;
        }
        const auto pair = city_reflections::pair_for_probe(set, index);
        const auto maps = pair ? runtime.blended.find(*pair) : runtime.blended.end();
        if (maps == runtime.blended.end()) {
            continue;
        }
        runtime.live.emplace(index, spawn_probe(commands, set.probes[index], maps->second));
    }
    // Counted last, so the numbers include probes spawned and tasks started in this frame.
    stats.local_probes = runtime.live.size();
    stats.pending_blends = runtime.blending.size();
}

}  // namespace kovali::city_visuals
