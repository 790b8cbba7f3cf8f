#pragma once
// The jobs panel as other features open it.

namespace kovali {

// Resource of the jobs panel.
struct JobsUi {
    bool open = false;
};

}  // namespace kovali
