// Hands the GUI module's start-up and shutdown to the runtime module list
// when the static-initialiser pass runs, ahead of engine start-up.
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
void IMGUIModuleStartupInit(void*) { SetRuntimeModuleStages(kModuleIMGUI, &CreateIMGUIModule, &DestroyIMGUIModule); }
void IMGUIModuleStartupCleanup(void*) { SetRuntimeModuleStages(kModuleIMGUI, nullptr, nullptr); }
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_IMGUIModuleStartup, IMGUIModuleStartupInit, IMGUIModuleStartupCleanup, 0, nullptr);
