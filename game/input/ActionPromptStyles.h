// The looks of the timed-action prompts, on their quad prefabs: each prompt
// quad and ring reads its style once and drops it.  Scales are pixels of a
// 1080-line view.
#pragma once
#include "game/services/TunableRecords.h"

namespace Game
{
#define ZERUZ_ACTION_PROMPT_STYLE(X)                                                                                          \
    X(Float, m_fScaleA, 128.0f) X(Float, m_fScaleB, 128.0f) X(Tex, m_hSpriteTexture, nullptr) X(Tex, m_hTexture, nullptr) \
    X(Ramp, m_hRampA, nullptr) X(Ramp, m_hRampB, nullptr)
ZERUZ_TUNABLE_RECORD(ActionPromptStyle, ZeruzEngine::MonoBehaviour, ZERUZ_ACTION_PROMPT_STYLE)

#define ZERUZ_ACTION_RING_STYLE(X) \
    X(Float, m_fScale, 128.0f) X(Tex, m_hTexture, nullptr) X(Ramp, m_hRampA, nullptr) X(Ramp, m_hRampB, nullptr)
ZERUZ_TUNABLE_RECORD(ActionRingStyle, ZeruzEngine::MonoBehaviour, ZERUZ_ACTION_RING_STYLE)

namespace ActionPromptContent
{
// The two prefabs by resource path, and the objects the quads hang under:
// the flow's HUD camera, else the level's own prompt root.
inline constexpr const char kPromptPrefab[] = "input/actionprompt";
inline constexpr const char kRingPrefab[] = "input/actionring";
inline constexpr const char kHudParent[] = "HudCamera";
inline constexpr const char kLevelParent[] = "ActionPrompts";
}  // namespace ActionPromptContent
}  // namespace Game
