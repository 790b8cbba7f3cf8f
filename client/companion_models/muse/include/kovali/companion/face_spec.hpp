#pragma once
// Which morph targets make an avatar blink, open its mouth and smile, and which node is its
// head, read straight from its VRM 0.x file (GLB or glTF JSON), never from a loaded scene.
// Every failure gives the empty FaceSpec: a face description is never an error.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kovali::muse {

// Most binds kept per expression list. Binds multiply by the nodes that share a mesh, so a
// hostile file of a few megabytes could otherwise ask for billions.
inline constexpr std::size_t kFaceBindLimit = 4096;

// One morph target that a face expression moves.
struct FaceBind {
    std::string node;       // name of a node that uses the bind's mesh (empty if unnamed)
    std::size_t index = 0;  // morph target within that mesh
    float weight = 1.0f;    // full-strength weight, 0..1 (the file's 0..100 divided by 100)

    friend bool operator==(const FaceBind&, const FaceBind&) = default;
};

struct FaceSpec {
    std::vector<FaceBind> blink;  // blend-shape groups of preset "blink"
    std::vector<FaceBind> mouth;  // preset "a" (mouth open)
    std::vector<FaceBind> joy;    // preset "joy" (smile)
    std::string head;             // node the humanoid maps to the bone "head"; empty if none

    bool empty() const { return blink.empty() && mouth.empty() && joy.empty() && head.empty(); }
    friend bool operator==(const FaceSpec&, const FaceSpec&) = default;
};

// The face of a whole VRM file's content. Pure: no file access, callable on any thread.
[[nodiscard]] FaceSpec face_spec_bytes(std::span<const std::uint8_t> bytes);

// The face of the file at path; an unreadable file gives the empty FaceSpec.
[[nodiscard]] FaceSpec face_spec(const std::filesystem::path& path);

// The faces of the two default avatars, "vrms/default_female.vrm" then
// "vrms/default_female1.vrm" under the asset root; a missing file gives an empty entry, so the
// list always has two entries, aligned with the avatar library.
[[nodiscard]] std::vector<FaceSpec> load_faces(const std::filesystem::path& asset_root);

// Resource: one FaceSpec per avatar-library index, the two default avatars first, then one for
// every custom avatar in the order the library adds them. Entries are never removed.
struct Faces {
    std::vector<FaceSpec> specs;
};

}  // namespace kovali::muse
