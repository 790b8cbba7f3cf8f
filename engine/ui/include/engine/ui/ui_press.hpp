#pragma once
// Whether the primary button's press of this frame landed on the UI: on a node with an
// Interaction or Focusable under the pointer, or on a visible node that blocks the pointer
// (FocusPolicy::block) above them. The interaction step writes it every frame, before the
// features' systems run; a press on the bare view, and a frame without a press, leave it false.
// Features that act on a press in the 3D view leave a press the UI took alone.

namespace engine::ui {

struct UiPress {
    bool taken = false;
};

}  // namespace engine::ui
