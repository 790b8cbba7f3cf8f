#pragma once
// What a frame draws, read from the ECS: the meshes with their material and global transform on
// visible entities, the lights and the cameras. Needs no GPU: the GPU copies of the assets are
// named by a table that the render plugin fills as it uploads them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <engine/asset/handle.hpp>
#include <engine/ecs/world.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/handles.hpp>

namespace engine::render {

// GPU copies of mesh and material assets by asset id. Assets met for the first time are handed
// to the upload callbacks; an upload that cannot be made yet (the asset is not loaded) is asked
// for again next frame, one refused for good (`refused`) only after a change of the asset.
class RenderAssetTable {
  public:
    struct Upload {
        MeshHandle mesh;
        MaterialHandle material;
        // True: do not ask again until the asset changes.
        bool refused = false;
    };
    std::function<Upload(asset::AssetId<mesh::Mesh>)> upload_mesh;
    std::function<Upload(asset::AssetId<mesh::StandardMaterial>)> upload_material;

    // The GPU copy, uploaded on first use; none when there is none (yet).
    MeshHandle mesh(asset::AssetId<mesh::Mesh> id);
    MaterialHandle material(asset::AssetId<mesh::StandardMaterial> id);

    void set_mesh(asset::AssetId<mesh::Mesh> id, MeshHandle handle);
    void set_material(asset::AssetId<mesh::StandardMaterial> id, MaterialHandle handle);
    // Forgets the copy (returned, none when there was none), so the next use uploads again.
    MeshHandle forget_mesh(asset::AssetId<mesh::Mesh> id);
    MaterialHandle forget_material(asset::AssetId<mesh::StandardMaterial> id);
    // Every material copy, for a change that touches them all (a texture went).
    std::vector<std::pair<asset::AssetId<mesh::StandardMaterial>, MaterialHandle>> materials()
        const;

    struct Entry {
        std::uint32_t handle = 0;
        bool refused = false;
    };
    // Entries by asset index: open addressing with linear probing, looked up for every drawn
    // entity each frame.
    class Entries {
      public:
        const Entry* find(std::uint64_t index) const;
        void set(std::uint64_t index, Entry entry);
        // The entry's handle (0 when there was none); the entry goes.
        std::uint32_t erase(std::uint64_t index);
        template <class F>
        void for_each(F f) const {
            for (const Slot& slot : slots_) {
                if (slot.index != empty) {
                    f(slot.index, slot.entry);
                }
            }
        }

      private:
        static constexpr std::uint64_t empty = ~std::uint64_t{0};
        struct Slot {
            std::uint64_t index = empty;
            Entry entry;
        };
        std::size_t home(std::uint64_t index) const;
        std::vector<Slot> slots_;
        std::size_t used_ = 0;
    };

  private:
    Entries meshes_;
    Entries materials_;
};

// The meshes of the world as draw items, in query order (items of entities whose assets have
// no GPU copy are left out). `items` is cleared first; its storage is reused.
void extract_meshes(ecs::World& world, RenderAssetTable& assets, std::vector<DrawItem>& items);

// Resource: draws no entity makes yet that the app knows will come, such as a material kept for
// what streams in later. Each is handed to the renderer as a hidden item every frame, so the
// shader warm-up readies its draw state before an entity first draws it (in the frames shown
// while loading, ahead of the walk). For the state to be the one the entities will draw in,
// `mesh` has the vertex attributes of their meshes (its shape does not count) and
// `receives_shadows` says what theirs will.
struct ShaderWarmupDraws {
    struct Draw {
        asset::Handle<mesh::Mesh> mesh;
        asset::Handle<mesh::StandardMaterial> material;
        bool receives_shadows = true;
    };
    std::vector<Draw> draws;
};

// Appends the resource's draws whose assets have a GPU copy to `items`, hidden.
void extract_warmup_draws(const ecs::World& world, RenderAssetTable& assets,
                          std::vector<DrawItem>& items);

// The light components and the AmbientLight resource (the default ambient light without one),
// the first Atmosphere component and the fog volumes.
void extract_lights(ecs::World& world, Frame& frame);

// On a camera entity: its own passes, run in this order (see CustomPass).
struct CustomPasses {
    std::vector<CustomPass> passes;
};

// A pass that a feature offers every camera. `values` reads the camera entity's components and
// gives the pass's values for this frame, or nothing to leave the camera without the pass.
struct CameraPass {
    std::string name;
    std::string fragment_glsl;
    std::function<std::optional<std::vector<glm::vec4>>(const ecs::World&, ecs::Entity)> values;
    bool reads_normals = true;
};

// Resource: the features' passes, run after each camera's own CustomPasses in this order.
struct CameraPasses {
    std::vector<CameraPass> passes;
};

// On a camera entity: the camera draws into an offscreen texture of this size instead of the
// window. The render plugin makes the texture and adds CameraTargetTexture; until then, and when
// it cannot be made, the camera draws nothing.
struct CameraTexture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Added by the render plugin to a CameraTexture camera whose texture could not be made: why.
// It is not tried again while the camera asks for the same size.
struct CameraTextureFailed {
    std::string reason;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// On a UI image node: the node shows the texture of this camera (a CameraTexture camera), and
// nothing while the camera has none. The render plugin keeps its ImageNode in step.
struct CameraImage {
    ecs::Entity camera;
};

// Sets the light of every toon material that follows the sun (mesh::ToonLight::from_sun) to the
// first visible directional light, dark without one. The render plugin runs it in PostUpdate
// after visibility propagation.
void keep_toon_lights_at_sun(ecs::World& world);

// Gives every CameraImage node the ImageNode of its camera's texture, or takes it away.
void show_camera_images(ecs::World& world);

// The texture a CameraTexture camera draws into; materials sample `texture`, other GL passes
// (UI images) `gl_texture`.
struct CameraTargetTexture {
    RenderTargetHandle target;
    TextureHandle texture;
    std::uint32_t gl_texture = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A camera entity's view of the frame, in drawing order.
struct CameraView {
    ecs::Entity entity;
    Camera camera;
    // An AmbientLight component on the camera entity: this camera's ambient light in place of
    // the app's.
    std::optional<AmbientLight> ambient;
};

// The active cameras with their view from the global transform, their layers from a
// RenderLayers component when they have one, their effects from the effect components on the
// entity (view_effects.hpp, AtmosphereSettings, CustomPasses and the CameraPasses resource,
// ShadowFiltering) and the
// ClearColor default filled in, ordered by target (render textures first, then the window)
// and `order`.
// The key of the camera entity's view (Camera::view_key).
std::uint64_t camera_view_key(ecs::Entity camera);
void extract_cameras(ecs::World& world, glm::vec4 default_clear, std::vector<CameraView>& out);

// After a frame: temporal anti-aliasing components asked to reset have had it.
void clear_history_resets(ecs::World& world);

}  // namespace engine::render
