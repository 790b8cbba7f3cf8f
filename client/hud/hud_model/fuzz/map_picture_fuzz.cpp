// Feeds arbitrary bytes as the minimap's view, footprints (from city documents and show stages)
// and stage boxes: the picture must keep its size and paint only inside the disc, whatever the
// floats, NaN and infinities included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kovali/hud/map_view.hpp"

namespace {

float take(const std::uint8_t*& data, std::size_t& size) {
    float value = 0.0f;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hud_model::View view;
    view.center_x = take(data, size);
    view.center_z = take(data, size);
    view.forward_x = take(data, size);
    view.forward_z = take(data, size);
    view.range = take(data, size);
    std::vector<hud_model::Footprint> shapes;
    while (size >= 17 && shapes.size() < 64) {
        hud_model::Footprint f;
        f.kind = static_cast<hud_model::FootprintKind>(data[0] % 5);
        ++data;
        --size;
        f.center_x = take(data, size);
        f.center_z = take(data, size);
        f.half_x = take(data, size);
        f.half_z = take(data, size);
        shapes.push_back(f);
        (void)hud_model::stage_box_footprint({f.center_x, view.range, f.center_z},
                                             {f.half_x, f.half_z, f.half_x}, view.center_x);
    }
    constexpr std::uint32_t side = 24;
    const std::vector<std::uint8_t> picture = hud_model::rasterize(side, view, shapes);
    const std::vector<std::uint8_t> disc = hud_model::rasterize(side, view, {});
    if (picture.size() != side * side * 4)
        std::abort();
    for (std::size_t i = 3; i < picture.size(); i += 4)
        if (picture[i] != disc[i])
            std::abort();
    (void)view.marker({view.center_x, view.forward_x}, view.range);
    (void)view.bearing({view.forward_z, view.range});
    return 0;
}
