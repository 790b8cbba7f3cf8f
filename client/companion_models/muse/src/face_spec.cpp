/*
 * Reads an avatar's JSON, taken from the GLB chunk or from the whole input, and collects its head
 * node and expression binds. The nodes are first flattened into a table, because both the humanoid
 * bones and the blend-shape binds refer to them by number. Lookups on absent or mistyped values
 * yield an empty Value that later lookups accept, so a file without the VRM extension passes
 * through the same steps and ends as an empty FaceSpec.
 */
#include "kovali/companion/face_spec.hpp"

#include <array>
#include <optional>
#include <string_view>

#include <engine/glb/glb.hpp>
#include "kovali/platform/file_read.hpp"
#include "kovali/text/json_document.hpp"

namespace kovali::muse {

namespace {

using json::Kind;
using json::Value;

// Lookups that find nothing on a missing or mistyped value.
Value member(Value value, std::string_view key) {
    // The first test lets calls be chained: a failed inner lookup gives an empty Value, and the
    // outer one then returns empty as well.
    return value && value.is_object() ? value.find(key) : Value{};
}
bool is(Value value, Kind kind) {
    return value && value.kind() == kind;
}
std::optional<std::uint64_t> unsigned_of(Value value) {
    if (is(value, Kind::number) && value.number_kind() == json::NumberKind::unsigned_integer)
        return value.unsigned_value();
    return std::nullopt;
}

// What the lookups need of one node, read once.
struct NodeFacts {
    std::string name;
    // Kept apart from `mesh` because a node without a mesh takes no binds, whereas one whose mesh
    // is mistyped still matches a bind whose mesh is none.
    bool has_mesh = false;
    std::optional<std::uint64_t> mesh;  // none when "mesh" is not an unsigned integer
};

std::string head_of(Value vrm, const std::vector<NodeFacts>& nodes) {
    std::string head;
    const Value bones = member(member(vrm, "humanoid"), "humanBones");
    if (!is(bones, Kind::array))
        return head;
    for (Value bone : bones) {
        const Value kind = member(bone, "bone");
        const auto node = unsigned_of(member(bone, "node"));
        // The index comes from the file, so it is checked before use. The loop does not stop at a
        // match; if several bones are called "head", the last with a valid node wins.
        if (is(kind, Kind::string) && kind.string() == "head" && node && *node < nodes.size())
            head = nodes[*node].name;
    }
    return head;
}

// One bind per node that uses the bind's mesh; a mesh that is not an unsigned integer is
// "none", which matches a node's mesh that is none too. A list stops growing at the limit.
void add_binds(Value binds, const std::vector<NodeFacts>& nodes, std::vector<FaceBind>& out) {
    for (Value bind : binds) {
        const auto mesh = unsigned_of(member(bind, "mesh"));
        const auto index = static_cast<std::size_t>(unsigned_of(member(bind, "index")).value_or(0));
        const Value weight = member(bind, "weight");
        // A missing or non-numeric weight counts as 100, which the division below turns into 1.0;
        // a weight of 50 becomes 0.5.
        const float full =
            is(weight, Kind::number) ? static_cast<float>(weight.double_value()) : 100.0f;
        for (const NodeFacts& node : nodes) {
            if (!node.has_mesh || node.mesh != mesh)
                continue;
            // Tested before each push, so a list never exceeds the limit. The list may already
            // hold binds from earlier groups of the same preset, and these count too. One bind
            // whose mesh is used by three nodes takes three places.
            if (out.size() >= kFaceBindLimit)
                return;
            out.push_back(FaceBind{node.name, index, full / 100.0f});
        }
    }
}

void add_expressions(Value vrm, const std::vector<NodeFacts>& nodes, FaceSpec& face) {
    const Value groups = member(member(vrm, "blendShapeMaster"), "blendShapeGroups");
    if (!is(groups, Kind::array))
        return;
    for (Value group : groups) {
        const Value preset = member(group, "presetName");
        if (!is(preset, Kind::string))
            continue;
        // Stays null for any other preset, and the group is then skipped.
        std::vector<FaceBind>* list = nullptr;
        if (preset.string() == "blink")
            list = &face.blink;
        else if (preset.string() == "a")
            list = &face.mouth;
        else if (preset.string() == "joy")
            list = &face.joy;
        const Value binds = member(group, "binds");
        if (list == nullptr || !is(binds, Kind::array) || binds.size() == 0)
            continue;
        add_binds(binds, nodes, *list);
    }
}

}  // namespace

FaceSpec face_spec_bytes(std::span<const std::uint8_t> bytes) {
    // Treats the input as glTF JSON unless the GLB check below replaces it with the JSON chunk.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (engine::glb::is_glb(bytes)) {
        const auto chunk = engine::glb::json_chunk(bytes);
        if (!chunk)
            return {};
        text = *chunk;
    }
    const auto document = json::parse(text);
    if (!document || !document->root().is_object())
        return {};
    const Value root = document->root();
    std::vector<NodeFacts> nodes;
    if (const Value list = member(root, "nodes"); is(list, Kind::array)) {
        // Every element gets an entry, even a malformed one, since an entry's position must equal
        // the node number used by bones and binds.
        for (Value node : list) {
            const Value mesh = member(node, "mesh");
            const Value name = member(node, "name");
            nodes.push_back(NodeFacts{is(name, Kind::string) ? std::string(name.string()) : "",
                                      static_cast<bool>(mesh), unsigned_of(mesh)});
        }
    }
    const Value vrm = member(member(root, "extensions"), "VRM");
    FaceSpec face;
    face.head = head_of(vrm, nodes);
    add_expressions(vrm, nodes, face);
    return face;
}

FaceSpec face_spec(const std::filesystem::path& path) {
    const auto bytes = platform::read_file(path);
    return bytes ? face_spec_bytes(*bytes) : FaceSpec{};
}

std::vector<FaceSpec> load_faces(const std::filesystem::path& asset_root) {
    constexpr std::array<std::string_view, 2> defaults{"default_female.vrm", "default_female1.vrm"};
    std::vector<FaceSpec> faces;
    // An unreadable file still adds an empty entry, which keeps the second avatar at index 1.
    for (const std::string_view name : defaults)
        faces.push_back(face_spec(asset_root / "vrms" / name));
    return faces;
}

}  // namespace kovali::muse
