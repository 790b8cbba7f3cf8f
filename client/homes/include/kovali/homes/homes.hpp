#pragma once
// The homes as other features read them: the homes mirror and panel resource, and the homes
// panel itself.

#include "kovali/homes/homes_panel.hpp"
#include "kovali/homes/homes_ui.hpp"
