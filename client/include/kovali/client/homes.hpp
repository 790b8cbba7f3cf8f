#pragma once
// The homes panel as other features open and read it.

namespace kovali {

// Resource of the homes panel.
struct HomesUi {
    bool open = false;
};

}  // namespace kovali
