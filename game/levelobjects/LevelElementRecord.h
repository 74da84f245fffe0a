// The level's authored element record, as the shared record tables resolve
// it: three leading values, eight small sub-records, a curve, four lists, a
// ninth sub-record, a fifth list and a last value.  The level objects'
// issue gives the sub-records their authored fields.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
#define ZERUZ_ELEMENT_PART(Name)                                                         \
    struct Name : System::Object                                                         \
    {                                                                                    \
        ZERUZ_CLASS(Name, System::Object, "Game.dll", "Game", #Name) {}                  \
    };
ZERUZ_ELEMENT_PART(ElementSampler)
ZERUZ_ELEMENT_PART(ElementMotion)
ZERUZ_ELEMENT_PART(ElementTiming)
ZERUZ_ELEMENT_PART(ElementPlacement)
ZERUZ_ELEMENT_PART(ElementAppearance)
ZERUZ_ELEMENT_PART(ElementSound)
ZERUZ_ELEMENT_PART(ElementReaction)
ZERUZ_ELEMENT_PART(ElementTrigger)
ZERUZ_ELEMENT_PART(ElementPrompt)
#undef ZERUZ_ELEMENT_PART

struct LevelElementRecord : System::Object
{
    int32_t m_iKind;
    int32_t m_iFrame;
    float m_fValue;
    Ref<ElementSampler> m_hSampler;
    Ref<ElementMotion> m_hMotion;
    Ref<ElementTiming> m_hTiming;
    Ref<ElementPlacement> m_hPlacement;
    Ref<ElementAppearance> m_hAppearance;
    Ref<ElementSound> m_hSound;
    Ref<ElementReaction> m_hReaction;
    Ref<ElementTrigger> m_hTrigger;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    Ref<List<int32_t>> m_hInts;
    Ref<List<float>> m_hFloats;
    Ref<List<ZeruzEngine::Vector3>> m_hPoints;
    Ref<List<Ref<System::String>>> m_hNames;
    Ref<ElementPrompt> m_hPrompt;
    Ref<List<ZeruzEngine::Vector2>> m_hOffsets;
    float m_fEndValue;
    ZERUZ_CLASS(LevelElementRecord, System::Object, "Game.dll", "Game", "LevelElementRecord");
};
}  // namespace Game
