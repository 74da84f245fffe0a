#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"

#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"

RuntimeTypeRecord InputManagerSettings::s_TypeRecord;
RuntimeTypeRecord GraphicsSettings::s_TypeRecord;
RuntimeTypeRecord QualitySettings::s_TypeRecord;

void RegisterInputManagerClass()
{
    RegisterObjectClass(&InputManagerSettings::s_TypeRecord, {"InputManager", "", 13, TypeOf<GlobalGameManager>(), false, false},
        &ProduceObjectOfClass<InputManagerSettings>, sizeof(InputManagerSettings), "Core");
}

void RegisterGraphicsSettingsClass()
{
    RegisterObjectClass(&GraphicsSettings::s_TypeRecord, {"GraphicsSettings", "", 30, TypeOf<GlobalGameManager>(), false, false},
        &ProduceObjectOfClass<GraphicsSettings>, sizeof(GraphicsSettings), "Core");
}

void RegisterQualitySettingsClass()
{
    RegisterObjectClass(&QualitySettings::s_TypeRecord, {"QualitySettings", "", 47, TypeOf<GlobalGameManager>(), false, false},
        &ProduceObjectOfClass<QualitySettings>, sizeof(QualitySettings), "Core");
}

void RegisterProjectSettingsClasses()
{
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterInputManagerClass();
    RegisterGraphicsSettingsClass();
    RegisterQualitySettingsClass();
}
