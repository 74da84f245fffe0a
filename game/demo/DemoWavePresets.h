// A script of the demo's level effects variant: the level's screen-wave
// presets.  On waking it makes the session's class-wide wave library from
// its entries (each curve a straight line from its first value at 0 to its
// second at the preset's duration).  Each frame it logs the entries of the
// two arrays the session sent to the game view's shader for the waves
// drawn, and the timed-action prompt that is current, which a cue may
// follow.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct ScreenWaveLibrary;

// Every line it logs starts with this.
inline constexpr const char kWavePresetsLogPrefix[] = "[Waves] ";

struct DemoWavePreset : System::Object
{
    Ref<System::String> m_hName;
    int32_t m_iKind;
    float m_fDuration;
    // Curves A to D: (value at 0, value at the duration).
    ZeruzEngine::Vector2 m_vCurveA;
    ZeruzEngine::Vector2 m_vCurveB;
    ZeruzEngine::Vector2 m_vCurveC;
    ZeruzEngine::Vector2 m_vCurveD;
    bool m_bCentred;
    bool m_bPinned;
    ZERUZ_CLASS(DemoWavePreset, System::Object, "Game.dll", "Game", "DemoWavePreset")
    {
        b.Field("m_hName", &DemoWavePreset::m_hName)
            .Field("m_iKind", &DemoWavePreset::m_iKind)
            .Field("m_fDuration", &DemoWavePreset::m_fDuration)
            .Field("m_vCurveA", &DemoWavePreset::m_vCurveA)
            .Field("m_vCurveB", &DemoWavePreset::m_vCurveB)
            .Field("m_vCurveC", &DemoWavePreset::m_vCurveC)
            .Field("m_vCurveD", &DemoWavePreset::m_vCurveD)
            .Field("m_bCentred", &DemoWavePreset::m_bCentred)
            .Field("m_bPinned", &DemoWavePreset::m_bPinned)
            .Flags(rt::kClassSerializable);
    }
};

struct DemoWavePresets : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<DemoWavePreset>>> m_hPresets;
    Ref<ScreenWaveLibrary> m_hLibrary;
    void Awake();
    void OnDestroy();
    void LateUpdate();
    ZERUZ_CLASS(DemoWavePresets, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoWavePresets");
};
}  // namespace Game
