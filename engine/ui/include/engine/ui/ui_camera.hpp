#pragma once
// Component on a camera entity: the screen UI (every node tree) is drawn over this camera's
// image. The render plugin shows this camera in the window, with the UI on top.

namespace engine::ui {

struct IsDefaultUiCamera {};

}  // namespace engine::ui
