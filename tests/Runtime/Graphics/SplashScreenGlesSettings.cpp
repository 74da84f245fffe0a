// The player settings of the GLES splash tests, kept apart from the device
// headers, which declare the settings' colour record again.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"

Object* InstallSplashGlesPlayerSettings()
{
    Object* settings = Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerPtrInContext(kPlayerSettings, settings);
    return settings;
}

void SetSplashGlesColorSpace(Object* settings, int colorSpace)
{
    static_cast<PlayerSettings*>(settings)->m_ActiveColorSpace = colorSpace;
}

void RemoveSplashGlesPlayerSettings(Object* settings)
{
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    DestroySingleObject(settings);
}

void RegisterSplashGlesPlayerSettingsClass()
{
    RegisterPlayerSettingsClass();
}
