// Registration of the project-wide managers start-up loads, and the
// managers of subsystems not built yet: held in their slots by class so the
// slot checks of start-up hold, with no settings of their own so far.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The stored face of the input manager (Runtime/Input): its axis list is
// read into and written from the one process-wide manager.
class InputManagerSettings : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(InputManagerSettings)
    ZERUZ_DECLARE_TRANSFER(InputManagerSettings)
public:
    explicit InputManagerSettings(MemLabelId label) : GlobalGameManager(label) {}
    // The manager's reset: the default axes, no composition text.
    void Reset() override;
    // Runs the axis reset of a consistency check.
    void CheckConsistency() override;
};

class GraphicsSettings : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(GraphicsSettings)
public:
    explicit GraphicsSettings(MemLabelId label) : GlobalGameManager(label) {}
};

// Player settings, build settings, and the two above ("InputManager",
// "GraphicsSettings").  The quality settings are Runtime/Graphics's.
void RegisterInputManagerClass();
void RegisterGraphicsSettingsClass();
// The four project-settings classes (player, build, input and graphics
// settings).
void RegisterProjectSettingsClasses();

// The loaded player settings' splash-screen switch; the default when no
// player settings are loaded.
bool IsLoadedSplashScreenEnabled(bool defaultValue);
