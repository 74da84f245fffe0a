// A section whose riding corridor wraps around at its edges: inside a wrap
// zone a player leaving the corridor on one side reappears at the other
// with its model's and a companion object's animation, a shake, a reaction,
// two screen effects, a sound and a delayed text popup.  Near the edges an
// optional assist pushes the player and a looping sound per edge rises.
// The companion rides on the player's body after a delay, and the touch
// steering glides in two frame windows.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/scene/Curves.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
// A stretch of the track where the corridor wraps: track positions (the
// player's distance times the track's time scale) and the place of its
// screen effects in lines of a 1080-line screen from the centre.
struct WrapZone : System::Object
{
    int32_t m_iScreenY;
    float m_fStart;
    float m_fEnd;
    ZERUZ_CLASS(WrapZone, System::Object, "Game.dll", "Game", "WrapZone")
    {
        b.Flags(rt::kClassSerializable).Field("m_iScreenY", &WrapZone::m_iScreenY).Field("m_fStart", &WrapZone::m_fStart).Field("m_fEnd", &WrapZone::m_fEnd);
    }
};

struct EdgeWrapActor : LevelActor
{
    static constexpr const char* kParameters[3] = {"Lean", "Steer", "Speed"};
    static constexpr const char kBaseState[] = "Ride";
    static constexpr const char kWrapLeftState[] = "WrapLeft";
    static constexpr const char kWrapRightState[] = "WrapRight";
    static constexpr const char kWrapLeftAltState[] = "WrapLeftAlt";
    static constexpr const char kWrapRightAltState[] = "WrapRightAlt";
    static constexpr const char kWrapSound[] = "EdgeWrap";
    static constexpr const char kLeftEdgeSound[] = "EdgeLeft";
    static constexpr const char kRightEdgeSound[] = "EdgeRight";
    static constexpr const char kWrapEffect[] = "EdgeWrapFlash";
    static constexpr int32_t kWrapReaction = 10;
    static constexpr int32_t kPopupKind = 14;
    static constexpr float kPopupDelay = 0.2f;

    int32_t m_iFollowDelay;
    ZeruzEngine::Vector3 m_vHomePosition;
    Ref<ZeruzEngine::Transform> m_hVisual;
    bool m_bEdgeAssist;
    float m_fAssistDistance;
    Ref<ZeruzEngine::AnimationCurve> m_hAssistCurve;
    float m_fProximityDistance;
    Ref<List<Ref<WrapZone>>> m_hWrapZones;
    Ref<FrameWindow> m_hGlideWindowA;
    Ref<FrameWindow> m_hGlideWindowB;
    float m_fFollowDelay;
    Ref<ZeruzEngine::Animator> m_hVisualAnimator;
    int32_t m_iAssistSide;
    bool m_bAssisting, m_bInZone, m_bAssistArmed, m_bPopupPending;
    float m_fSinceWrap;
    float m_fLeftProximity, m_fLeftLevel, m_fRightProximity, m_fRightLevel;
    int32_t m_iWrapSound, m_iLeftEdgeSound, m_iRightEdgeSound;
    // Stand-ins for the wrap tunables: the colours the level's first colour
    // slot flashes through on a wrap and over how many seconds.
    Ref<CurveRGBA> m_hFlashColors;
    float m_fFlashDuration;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override;
    void Tick(float dt, float levelTime) override { UpdateWrap(dt, levelTime); }
    void TickAfterPlayers(float dt, float levelTime) override { UpdateCompanion(dt, levelTime); }
    void OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time) override;
    void UpdateWrap(float dt, float levelTime);
    void UpdateCompanion(float dt, float levelTime);

    ZERUZ_CLASS(EdgeWrapActor, LevelActor, "Game.dll", "Game", "EdgeWrapActor");

private:
    void ClearWrapState();
    void Wrap(bool leftSide, float y);
    void Assist(float left, float right);
    void UpdateEdgeSounds(float dt);
};
}  // namespace Game
