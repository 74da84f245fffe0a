// Hands the GUI module's start-up and shutdown to the runtime module list
// when the static-initialiser pass runs, ahead of engine start-up; makes the
// sorted-call pool then, and at the engine's static clean-up forgets the GUI
// materials and clip texture and frees the pool.
#include "Modules/IMGUI/GUIResources.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
void IMGUIModuleStartupInit(void*)
{
    CreateSortedGUICallPool();
    SetRuntimeModuleStages(kModuleIMGUI, &CreateIMGUIModule, &DestroyIMGUIModule);
}
void IMGUIModuleStartupCleanup(void*)
{
    SetRuntimeModuleStages(kModuleIMGUI, nullptr, nullptr);
    ResetGUIResources();
    DestroySortedGUICallPool();
}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_IMGUIModuleStartup, IMGUIModuleStartupInit, IMGUIModuleStartupCleanup, 0, nullptr);
