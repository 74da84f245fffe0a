// The input layer's start-up and shut-down, and the choice of the sensor and
// controller sources for the host the application runs on.
#pragma once

#include "Classes/Input/GameControllers.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchTracking.h"

#include <functional>

// At graphics start-up: creates the input-system back end when the player
// settings ask for it, then switches touch tracking on (with a fresh touch
// pool and input frame 1) or, when the old input manager is disabled, off.
void InitInput();
// At engine shut-down.
void ShutdownInput();

namespace app { class Application; }

// Sensors and controllers follow the host: SDL's on the desktop (read after
// every display-link tick, so pushed samples and controller changes reach
// the input-system devices), injected ones headless, none elsewhere.  The
// system version decides which controller elements exist.
void SetupHostInput(app::Application& application, std::function<const char*()> systemVersion);
