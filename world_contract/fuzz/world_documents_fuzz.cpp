// Feeds untrusted bytes to the six world document readers and their validators. The first
// byte picks the document; the rest is its body. Validation runs against small fixed documents.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "../src/chunk_reader.hpp"
#include "../tests/fixtures.hpp"
#include "kovali/text/json_document.hpp"
#include "kovali/world_contract/sha256.hpp"

namespace {

using namespace kovali::world_contract;

struct Fixed {
    AssetCatalog catalog = fixtures::catalog();
    CityManifest manifest = fixtures::manifest();
    fixtures::GeneratedAtlas world = fixtures::atlas_3x3();
};

const Fixed& fixed() {
    static const Fixed f;
    return f;
}

void walk(kovali::json::Value v) {
    for (kovali::json::Value child : v) {
        (void)child.key();
        (void)child.raw();
        walk(child);
    }
}

// Whatever the plain chunk reader takes, the general reader reads the same, floats bit for bit.
void check_plain_chunk_reader(std::string_view body) {
    auto plain = regions::detail::read_plain_chunk(body);
    if (!plain)
        return;
    auto general = regions::detail::read_chunk_document(body);
    bool same = general && *general == *plain;
    for (std::size_t i = 0; same && i < plain->placements.size(); ++i) {
        const Vec3& a = plain->placements[i].translation;
        const Vec3& b = general->placements[i].translation;
        same = std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
               std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
               std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
    }
    if (!same) {
        std::fprintf(stderr, "chunk readers disagree: %s\n",
                     general ? "different chunks" : general.error().c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const Fixed& f = fixed();
    std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    // The seeds start with an ASCII digit: "0" to "6" pick the cases below in order.
    switch ((data[0] + 1) % 7) {
        case 0:
            if (auto c = AssetCatalog::read(body)) {
                if (c->validate())
                    (void)f.manifest.validate(*c);
            }
            break;
        case 1:
            if (auto m = CityManifest::read(body))
                (void)m->validate(f.catalog);
            break;
        case 2:
            if (auto p = presentation::CityPresentation::read(body)) {
                (void)p->validate(f.catalog, f.manifest);
            }
            break;
        case 3:
            if (auto a = regions::WorldAtlas::read(body)) {
                if (a->validate(f.catalog)) {
                    (void)a->desired_chunks({a->spawn.x, a->spawn.z}, 2560);
                    (void)a->region_at({a->spawn.x, a->spawn.z});
                }
            }
            break;
        case 4: {
            // A descriptor that matches the bytes, so the reader and validator are reached.
            regions::ChunkDescriptor request = f.world.atlas.chunks.front();
            request.bytes = static_cast<std::uint32_t>(body.size());
            request.sha256 = sha256_hex(body);
            (void)regions::decode_world_chunk(body, request, f.world.atlas, f.catalog);
            check_plain_chunk_reader(body);
            if (auto c = regions::WorldChunk::read(body))
                (void)c->validate(f.world.atlas, f.catalog);
            break;
        }
        case 5:
            if (auto v = vehicles::VehicleCatalog::read(body))
                (void)v->validate();
            break;
        default:
            if (auto doc = kovali::json::parse(body))
                walk(doc->root());
            break;
    }
    return 0;
}
