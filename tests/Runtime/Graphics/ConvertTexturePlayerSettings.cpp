// The player settings of the conversion tests on GLES, apart from the device
// header (both define the colour type).
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"

Object* InstallLinearPlayerSettingsForConvertTest()
{
    PlayerSettings* settings =
        static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    settings->m_ActiveColorSpace = 1;
    SetManagerPtrInContext(kPlayerSettings, settings);
    return settings;
}

void RemovePlayerSettingsForConvertTest(Object* settings)
{
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    DestroySingleObject(settings);
}
