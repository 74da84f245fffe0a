#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"

#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Input/InputManagerTransfer.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord InputManagerSettings::s_TypeRecord;
RuntimeTypeRecord GraphicsSettings::s_TypeRecord;

template<class TransferFunction>
void InputManagerSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    TransferInputManagerAxes(GetInputManager(), transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(InputManagerSettings)

void InputManagerSettings::Reset()
{
    GlobalGameManager::Reset();
    InputManager& input = GetInputManager();
    input.MakeDefaultAxes();
    std::string().swap(input.compositionString);
}

void InputManagerSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    GetInputManager().ResetInputAxes();
}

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

void RegisterProjectSettingsClasses()
{
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterInputManagerClass();
    RegisterGraphicsSettingsClass();
}
