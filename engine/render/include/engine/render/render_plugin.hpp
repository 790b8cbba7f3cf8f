#pragma once
// Drives the renderer from the app: creates it on the primary window (if one is open), draws every
// frame the window camera (the entity with a Camera and a GlobalTransform that carries
// ui::IsDefaultUiCamera, else the first such entity) over the clear colour, then the UI nodes
// over it, and serves screenshot requests. Add it after the window plugin. Before the UI's
// interaction set it feeds the UI pointer from the primary window's cursor and left button.
// Inserts ClearColor, LightClustering, MeshAllocatorSettings and Screenshots unless present.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/render/image.hpp>

namespace engine::render {

// Resource: what the window shows where nothing is drawn (sRGB with alpha).
struct ClearColor {
    glm::vec4 srgb{0.0F, 0.0F, 0.0F, 1.0F};
};

// The claim of one screenshot request on its image.
struct ScreenshotTicket {
    std::uint64_t id = 0;
    friend bool operator==(ScreenshotTicket, ScreenshotTicket) = default;
};

// Resource: screenshot requests. Each requester asks with request() and takes its own copy of
// the window image of the next frame drawn (or why there is none) with take(); requests made
// in the same frame all get that frame's image.
class Screenshots {
  public:
    ScreenshotTicket request();
    // The result for the ticket, once; nothing while it is pending or after it was taken.
    std::optional<std::expected<Image, std::string>> take(ScreenshotTicket ticket);
    bool pending(ScreenshotTicket ticket) const;

    // The renderer's side: the requests the frame about to be drawn serves, then their result.
    bool any_waiting() const { return !waiting_.empty(); }
    void deliver(const std::expected<Image, std::string>& result);

  private:
    std::uint64_t next_ = 1;
    std::vector<std::uint64_t> waiting_;
    std::vector<std::pair<std::uint64_t, std::expected<Image, std::string>>> ready_;
};

class RenderPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::render
