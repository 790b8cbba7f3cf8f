/*
 * Gives glowing pieces of a newly spawned city model their own animated materials. When a scene
 * instance is ready, dress_instance walks its entities, finds each piece's unmodified emissive
 * look, classifies the glow and picks a motion. CityFx::variant then returns one shared clone per
 * pair of look and motion, and the piece gets that clone together with a VariantUser naming its
 * key. From there animate drives the clones, and the VariantUser components keep them alive.
 * Palette pieces branch off to dress_palette instead.
 */
#include "kovali/environment/city_fx.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include <engine/render/world_extraction.hpp>

#include "kovali/environment/city_animation.hpp"
#include "kovali/environment/city_palette.hpp"

namespace kovali::city_fx {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using city_glow::GlowClass;
using city_glow::Motion;
using city_glow::MotionKind;

namespace {

// Steady and Ticker ignore their payload. Equality and hash of VariantKey both ask this function,
// because keys that compare equal must also hash equally.
bool payload_counts(MotionKind kind) {
    return kind != MotionKind::Steady && kind != MotionKind::Ticker;
}

// SipHash-1-3 with both keys zero, over a byte stream.
class SipHash13 {
  public:
    // Bytes gather in tail_ with the lowest first, and every eighth one flushes a full word. The
    // result therefore doesn't depend on how the input is split between calls.
    void bytes(std::span<const std::uint8_t> data) {
        for (const std::uint8_t b : data) {
            tail_ |= static_cast<std::uint64_t>(b) << (8 * (length_ % 8));
            ++length_;
            if (length_ % 8 == 0) {
                compress(tail_);
                tail_ = 0;
            }
        }
    }
    // Shifting the bytes out lowest first makes the hash independent of the machine's byte order.
    void u64(std::uint64_t v) {
        std::array<std::uint8_t, 8> b{};
        for (std::size_t i = 0; i < 8; ++i) {
            b[i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
        bytes(b);
    }
    // The length goes in first so that neighbouring fields can't run together: "ab" then "c"
    // differs from "a" then "bc".
    void text(std::string_view s) {
        u64(s.size());
        bytes(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    }
    std::uint64_t finish() {
        // At most seven bytes are pending here, so the top byte is free for the low byte of the
        // length. The state is changed for good, so one hasher gives one result.
        compress(tail_ | (static_cast<std::uint64_t>(length_ & 0xff) << 56));
        v_[2] ^= 0xff;
        for (int i = 0; i < 3; ++i) {
            round();
        }
        return v_[0] ^ v_[1] ^ v_[2] ^ v_[3];
    }

  private:
    void round() {
        v_[0] += v_[1];
        v_[1] = std::rotl(v_[1], 13) ^ v_[0];
        v_[0] = std::rotl(v_[0], 32);
        v_[2] += v_[3];
        v_[3] = std::rotl(v_[3], 16) ^ v_[2];
        v_[0] += v_[3];
        v_[3] = std::rotl(v_[3], 21) ^ v_[0];
        v_[2] += v_[1];
        v_[1] = std::rotl(v_[1], 17) ^ v_[2];
        v_[2] = std::rotl(v_[2], 32);
    }
    void compress(std::uint64_t m) {
        v_[3] ^= m;
        round();
        v_[0] ^= m;
    }
    std::array<std::uint64_t, 4> v_{0x736f6d6570736575ULL, 0x646f72616e646f6dULL,
                                    0x6c7967656e657261ULL, 0x7465646279746573ULL};
    std::uint64_t tail_ = 0;
    std::size_t length_ = 0;
};

// The leading flag separates a missing texture (0) from one whose index is 0 (1, then 0). The
// image is identified by its index; its pixels are not read.
void texture(SipHash13& h, const std::optional<mesh::TextureRef>& ref) {
    h.u64(ref ? 1 : 0);
    if (ref) {
        h.u64(ref->image.id().index);
    }
}

// The largest of red, green and blue, passing over channels that are not numbers.
float largest(float r, float g, float b) {
    float m = NAN;
    for (const float c : {r, g, b}) {
        if (!std::isnan(c) && (std::isnan(m) || c > m)) {
            m = c;
        }
    }
    return m;
}

}  // namespace

bool VariantKey::operator==(const VariantKey& other) const {
    return look == other.look && motion.kind == other.motion.kind &&
           (!payload_counts(motion.kind) || motion.payload == other.motion.payload);
}

std::size_t VariantKeyHash::operator()(const VariantKey& key) const {
    const std::uint64_t payload = payload_counts(key.motion.kind) ? key.motion.payload : 0;
    const std::uint64_t mixed =
        key.look ^
        ((static_cast<std::uint64_t>(key.motion.kind) << 8 | payload) * 0x9e3779b97f4a7c15ULL);
    return std::hash<std::uint64_t>{}(mixed);
}

// Emissive holds red, green, blue, alpha and, at index 4, the exposure weight. The look, glow
// class and high take effect only on the call that creates the entry; later calls with an equal
// key get the existing handle, even when the table is full. With no entry, a full table or a
// source that isn't loaded gives nullopt and the caller keeps the old material.
std::optional<MaterialHandle> CityFx::variant(const VariantKey& key, const MaterialHandle& source,
                                              const std::array<float, 5>& emissive,
                                              GlowClass glow_class, bool high,
                                              MaterialStore& materials) {
    if (const auto it = variants.find(key); it != variants.end()) {
        return it->second.material;
    }
    if (variants.size() >= max_variants) {
        return std::nullopt;
    }
    const mesh::StandardMaterial* original = materials.get(source.id());
    if (original == nullptr) {
        return std::nullopt;
    }
    mesh::StandardMaterial clone = *original;
    if (high) {
        clone.opaque_render_method = mesh::OpaqueRendererMethod::Deferred;
    }
    MaterialHandle handle = materials.add(std::move(clone));
    // With written false, needs_write accepts the first look animate computes; until then the
    // clone shows the emissive it copied.
    variants.emplace(key, Variant{.emissive = {emissive[0], emissive[1], emissive[2], emissive[3]},
                                  .material = handle,
                                  .exposure_weight = emissive[4],
                                  .written = false,
                                  .last_peak = 0.0F,
                                  .last_tone = 0.0F,
                                  .last_offset = {},
                                  .glow_class = glow_class});
    return handle;
}

// Only the name, the exact bits of the colour and the two textures count. Materials that agree on
// these share a clone, so any further property that must keep clones apart has to be hashed here.
std::uint64_t look_hash(std::string_view name, float r, float g, float b,
                        const mesh::StandardMaterial& material) {
    SipHash13 h;
    h.text(name);
    for (const float c : {r, g, b}) {
        h.u64(std::bit_cast<std::uint32_t>(c));
    }
    texture(h, material.base_color_texture);
    texture(h, material.emissive_texture);
    return h.finish();
}

// Of each 1000 remainders, 35 flicker (or breathe when the piece is not small), 90 breathe and 875
// get no motion. Seed 5020 leaves 20 and has bit 12 set, so a small piece flickers with payload 1.
std::optional<Motion> drawn_motion(std::uint32_t seed, bool small) {
    const std::uint32_t r = seed % 1000;
    const auto payload = static_cast<std::uint8_t>((seed >> 12) & 1);
    if (r < 35) {
        return Motion{small ? MotionKind::Flicker : MotionKind::Breathe, payload};
    }
    if (r < 125) {
        return Motion{MotionKind::Breathe, payload};
    }
    return std::nullopt;
}

void dress_instance(ecs::Trigger<engine::scene::WorldInstanceReady> ready, Pieces pieces, Kids kids,
                    Dressable dressable, ecs::Res<engine::asset::AssetServer> server,
                    ecs::Res<EnvironmentState> environment,
                    std::optional<ecs::Res<Settings>> settings,
                    ecs::Res<engine::time::RealTime> clock, ecs::Commands commands,
                    ecs::ResMut<CityFx> fx, ecs::ResMut<weather_visuals::SurfaceCache> surfaces,
                    ecs::ResMut<MaterialStore> materials, ecs::ResMut<MeshStore> meshes,
                    ecs::ResMut<ImageStore> images) {
    const ecs::Entity root = ready.target();
    const engine::transform::Transform* placed = pieces.get(root);
    if (placed == nullptr) {
        return;
    }
    // All pieces of the instance use the root's position for their seeds, not their own.
    const city_glow::Vec3 p{placed->translation.x, placed->translation.y, placed->translation.z};
    const bool high = settings && (*settings)->config.render_quality == RenderQuality::high;

    std::vector<ecs::Entity> stack{root};
    std::size_t popped = 0;
    // The limit counts every visited entity, including those without a material to dress.
    while (!stack.empty() && popped < dress_limit) {
        const ecs::Entity e = stack.back();
        stack.pop_back();
        ++popped;
        if (const ecs::Children* children = kids.get(e)) {
            stack.insert(stack.end(), children->begin(), children->end());
        }
        const auto found = dressable.get(e);
        if (!found) {
            continue;
        }
        const auto& [name_component, material3d, mesh3d, bounds] = *found;
        const std::string& name = name_component.name;
        const MaterialHandle& source = material3d.material;
        const auto m = source.id();

        std::array<float, 5> emissive{};
        const auto surface = surfaces->surfaces.find(m);
        const mesh::StandardMaterial* loaded = materials->get(m);
        // The captured look comes first because the surface update rewrites the shared material by
        // hour and wetness, so its current emissive may already be scaled.
        if (surface != surfaces->surfaces.end()) {
            const auto& s = surface->second;
            emissive = {s.emissive.r, s.emissive.g, s.emissive.b, s.emissive.a, s.exposure_weight};
        } else if (loaded != nullptr) {
            emissive = {loaded->emissive.r, loaded->emissive.g, loaded->emissive.b, 1.0F,
                        loaded->emissive_exposure_weight};
        } else {
            continue;
        }
        const float peak = largest(emissive[0], emissive[1], emissive[2]);
        if (peak <= 0.0F) {
            continue;
        }
        const GlowClass glow_class = city_glow::classify(name, peak);
        // Registered by material id even when no surface has been captured yet. One captured under
        // another class is corrected and put on the fresh list, so its glow is worked out again.
        surfaces->classes.insert_or_assign(m, glow_class);
        if (surface != surfaces->surfaces.end() && surface->second.glow_class != glow_class) {
            surface->second.glow_class = glow_class;
            surfaces->fresh.push_back(m);
        }

        const auto path = server->get_path(m.untyped());
        if (!path) {
            continue;
        }
        const std::string key = city_glow::sign_asset(path->path(), name);
        if (loaded == nullptr) {
            continue;
        }
        const std::uint64_t look = look_hash(name, emissive[0], emissive[1], emissive[2], *loaded);

        std::optional<Motion> motion;
        if (name == "NK_ads") {
            // The remainder picks one of three slideshow payloads, 0 to 2, from the sign's key and
            // position.
            const std::uint32_t slot = city_glow::sign_seed(key, 0, p) % 3;
            motion = Motion{MotionKind::Slideshow, static_cast<std::uint8_t>(slot)};
        } else if (name == "NK_fac_led") {
            motion = Motion{MotionKind::Ticker, 0};
        } else if (name == "NK_pal") {
            dress_palette(PaletteSource{.entity = e,
                                        .mesh = mesh3d.mesh.id(),
                                        .material = source,
                                        .glow_class = glow_class,
                                        .emissive = emissive,
                                        .look = look,
                                        .key = key,
                                        .high = high,
                                        .position = p},
                          *fx, PaletteStores{*materials, *meshes, *images}, *environment,
                          clock->elapsed_secs_f64(), commands);
            continue;
        } else if ((glow_class == GlowClass::Sign || glow_class == GlowClass::Neon) &&
                   name != "NK_fac_shop") {
            const glm::vec3 half = bounds != nullptr ? bounds->half_extents() : glm::vec3(0.0F);
            // Small means at most 5 units along each axis. A piece without bounds counts as not
            // small, so it never flickers.
            const bool small = bounds != nullptr && std::max({half.x, half.y, half.z}) <= 2.5F;
            motion = drawn_motion(city_glow::sign_seed(key, 0, p), small);
        }
        // Without a motion the piece stays on its shared material.
        if (!motion) {
            continue;
        }
        const VariantKey variant_key{look, *motion};
        if (auto h = fx->variant(variant_key, source, emissive, glow_class, high, *materials)) {
            // Both components go in together: a clone without a VariantUser would be dropped from
            // the table at the next sweep and no longer be animated.
            commands.entity(e).insert(mesh::MeshMaterial3d{std::move(*h)},
                                      VariantUser{variant_key});
        }
    }
}

void CityFxPlugin::build(engine::app::App& app) {
    // A CityFx that the app inserted beforehand is kept with its contents.
    if (app.world().get_resource<CityFx>() == nullptr) {
        app.insert_resource(CityFx{});
    }
    app.init_resource<engine::render::ShaderWarmupDraws>();
    app.add_observer(dress_instance);
    app.add_systems(engine::app::Startup, ecs::system<&prepare_water>().in_set<CityFxSet>());
    app.add_systems(engine::app::Update, ecs::system<&animate>().in_set<CityFxSet>());
}

}  // namespace kovali::city_fx
