/*
 * Moves the input, time and graphics settings between stored data and live state, and registers
 * their classes. Each Transfer body serves reading and writing alike, so the order, names and
 * alignment of its calls make up the stored layout. Graphics and time values land in the object's
 * own members, while the input class works on the process-wide input manager. A light flag that a
 * read changes goes out through a single hook, which another part of the program installs.
 * Registration hands over each class's static type record, factory and size.
 */
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Input/InputManagerTransfer.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"

#include <type_traits>

RuntimeTypeRecord InputManagerSettings::s_TypeRecord;
RuntimeTypeRecord GraphicsSettings::s_TypeRecord;
RuntimeTypeRecord TimeManagerSettings::s_TypeRecord;

template<class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    // The mode is stored before the shader, although the struct declares them the other way round.
    // The order of these calls is the stored one, so reordering the members is harmless and
    // reordering the calls is not.
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

template<class TransferFunction>
void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderingPath, "renderingPath");
    transfer.Transfer(hdrMode, "hdrMode");
    transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
    transfer.Transfer(enableLPPV, "enableLPPV");
    transfer.Transfer(useHDR, "useHDR");
    // Three 4-byte integers and four one-byte flags already end on a multiple of four; the call
    // keeps the next tier aligned if the number of flags changes.
    transfer.Align();
}

namespace
{
// A one-word bit set, stored as an array of one unsigned int.
struct GraphicsDefineBits
{
    std::vector<uint32_t> words;
    static const char* GetTypeString() { return "fixed_bitset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(words, "Array");
        transfer.Align();
    }
};
}

template<class TransferFunction>
void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shaderPlatform, "shaderPlatform");
    const char* names[3] = {"defines_Tier1", "defines_Tier2", "defines_Tier3"};
    for (int i = 0; i < 3; ++i)
    {
        // Each tier's word passes through a temporary set, so one body serves both directions.
        // Writing sends the current word and gets it back unchanged; reading replaces the vector,
        // so stored words {5, 9} give 5 and an empty set gives 0.
        GraphicsDefineBits bits;
        bits.words.assign(1, defines[i]);
        transfer.Transfer(bits, names[i]);
        // A stored set of another size keeps its first word.
        defines[i] = bits.words.empty() ? 0u : bits.words[0];
    }
    transfer.Align();
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // The by-name read compares the stored version at the end of this method: version 10 clears
    // the two light flags, version 11 keeps them.
    transfer.SetVersion(12);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Align();
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Align();
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis", 0x200000);
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    transfer.Transfer(m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    transfer.Align();
    // True for the one reader that can tell whether a field was present. The calls under "if
    // constexpr" are not instantiated for other transfer types, which therefore need no such
    // member.
    constexpr bool kByName = std::is_same_v<TransferFunction, SafeBinaryReader>;
    // Read into a local, so that the stored value can be compared with the member before it is
    // replaced. When writing, the local simply carries the member's value out.
    bool linear = m_LightsUseLinearIntensity;
    transfer.Transfer(linear, "m_LightsUseLinearIntensity");
    bool readLinear = true;
    if constexpr (kByName)
        readLinear = transfer.DidReadLastProperty();
    // The hook runs on a real change: a member of false and a stored true update the member and
    // call it, while equal values or a field that was not found leave both alone.
    if (transfer.IsReading() && readLinear && linear != m_LightsUseLinearIntensity)
    {
        m_LightsUseLinearIntensity = linear;
        ApplyLightsUseLinearIntensity(linear);
    }
    else if (!transfer.IsReading())
        m_LightsUseLinearIntensity = linear;
    bool temperature = m_LightsUseColorTemperature;
    transfer.Transfer(temperature, "m_LightsUseColorTemperature");
    bool readTemperature = true;
    if constexpr (kByName)
        readTemperature = transfer.DidReadLastProperty();
    // The hook takes just the linear flag, so a changed colour temperature sends that flag again
    // as a signal. If one read changes both flags, the hook runs twice.
    if (transfer.IsReading() && readTemperature && temperature != m_LightsUseColorTemperature)
    {
        m_LightsUseColorTemperature = temperature;
        ApplyLightsUseLinearIntensity(m_LightsUseLinearIntensity);
    }
    transfer.Transfer(m_LogWhenShaderIsCompiled, "m_LogWhenShaderIsCompiled");
    if constexpr (kByName)
    {
        // Older data had no meaning for the two flags.
        if (transfer.IsVersionSmallerOrEqual(10))
            m_LightsUseLinearIntensity = m_LightsUseColorTemperature = false;
    }
}
ZERUZ_IMPLEMENT_TRANSFER(GraphicsSettings)

void GraphicsSettings::ResetDefaults()
{
    // Goes through the kind lookup, so kBuiltinShaderCount and the switch there must cover the
    // same entries. The modes alone are set; the shader references stay as they are.
    for (int kind = 0; kind < kBuiltinShaderCount; ++kind)
        GetBuiltinShaderSettings(kind).m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0, 0, 1);
    m_LightsUseLinearIntensity = m_LightsUseColorTemperature = m_LogWhenShaderIsCompiled = false;
}

// The kind numbers differ from the stored order: kind 2 is the legacy deferred entry, which
// Transfer handles fourth. The result refers to a member, so writing through it changes the
// settings directly.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int kind)
{
    switch (kind)
    {
        case 1: return m_DeferredReflections;
        case 2: return m_LegacyDeferred;
        case 3: return m_ScreenSpaceShadows;
        case 4: return m_DepthNormals;
        case 5: return m_MotionVectors;
        case 6: return m_LightHalo;
        case 7: return m_LensFlare;
        default: return m_Deferred;
    }
}

// The first matching entry wins. The list has to be read before this is called, since the search
// covers what it holds at that moment.
void GraphicsSettings::SelectPlatformShaderDefines(int shaderPlatform)
{
    for (const PlatformShaderDefines& entry : m_ShaderDefinesPerShaderCompiler)
        if (entry.shaderPlatform == shaderPlatform)
        {
            // A copy, so the current defines stay valid when the list is later read again; a
            // changed list takes effect at the next selection.
            m_CurrentPlatformDefines = entry;
            return;
        }
}

// The cast gives null for an empty slot and also for an object of another class, so callers have
// one case to test.
GraphicsSettings* GetGraphicsSettings() { return dynamic_cast<GraphicsSettings*>(GetManagerPtrFromContext(kGraphicsSettings)); }

namespace
{
LightsUseLinearIntensityHook s_LightsUseLinearIntensityHook = nullptr;
}

// There is a single slot: a later hook replaces the earlier one, and null removes it. Installing
// does not replay the current flag, so the installer has to fetch it if it matters.
void SetLightsUseLinearIntensityHook(LightsUseLinearIntensityHook hook) { s_LightsUseLinearIntensityHook = hook; }

void ApplyLightsUseLinearIntensity(bool linear)
{
    if (s_LightsUseLinearIntensityHook != nullptr)
        s_LightsUseLinearIntensityHook(linear);
}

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
    // Swapping with an empty temporary also gives up the old buffer, which clear() would normally
    // keep.
    std::string().swap(input.compositionString);
}

void InputManagerSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    GetInputManager().ResetInputAxes();
}

template<class TransferFunction>
void TimeManagerSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Three of these names contain spaces. They are the stored field names that a by-name read
    // looks for, so they must not be changed to match the members.
    transfer.Transfer(m_FixedTimestep, "Fixed Timestep");
    transfer.Transfer(m_MaximumAllowedTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}
ZERUZ_IMPLEMENT_TRANSFER(TimeManagerSettings)

void TimeManagerSettings::Reset()
{
    GlobalGameManager::Reset();
    // The same four values are the member initialisers in the header. Change both together, or a
    // reset object will differ from a new one.
    m_FixedTimestep = 0.02f;
    m_MaximumAllowedTimestep = 1.0f / 3.0f;
    m_TimeScale = 1.0f;
    m_MaximumParticleTimestep = 0.03f;
}

void RegisterTimeManagerSettingsClass()
{
    // The record carries the name "TimeManager", not that of the C++ class; the input class below
    // likewise goes by a shorter name.
    RegisterObjectClass(&TimeManagerSettings::s_TypeRecord, {"TimeManager", "", 5, TypeOf<GlobalGameManager>(), false, false},
        &ProduceObjectOfClass<TimeManagerSettings>, sizeof(TimeManagerSettings), "Core");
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

// The three classes registered above all name GlobalGameManager as their base, and none of them is
// the base of another.
void RegisterProjectSettingsClasses()
{
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterInputManagerClass();
    RegisterGraphicsSettingsClass();
    RegisterTimeManagerSettingsClass();
}
