// A set piece driving the session's player 0 and player 6 by level frame:
// the rig loops fade in over frames 210..230, an animator flag toggles at
// four authored frames, a group of pieces spins out after a start frame,
// and a series of bursts fires late in the level.
#pragma once
#include <cstdint>
#include <limits>

#include "game/actors/LevelActor.h"
#include "game/character/MeshMorph.h"
#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/TransformState.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct PlayerModelDriver : LevelActor
{
    static constexpr int32_t kPartnerSlot = 6;
    static constexpr int32_t kFadeStartFrame = 210;
    static constexpr int32_t kFadeFrames = 20;
    static constexpr int32_t kFxEndFrame = 10119;
    static constexpr int32_t kPoseForcedAfterFrame = 12419;
    static constexpr int32_t kBurstFrame = 12606;
    static constexpr int32_t kToggleCount = 4;
    static constexpr float kPieceYawDegrees = 1920.0f;
    static constexpr float kBurstShakeAmplitude = 0.2f;
    static constexpr float kBurstShakeDuration = 0.05f;
    static constexpr int32_t kBurstReaction = 1;
    static constexpr const char kToggleParameter[] = "Toggle";
    static constexpr const char kAnimParameterA[] = "BlendA";
    static constexpr const char kAnimParameterB[] = "BlendB";
    static constexpr const char kCopiedParameter[] = "Speed";
    static constexpr const char kSecondStateA[] = "CueA";
    static constexpr const char kSecondStateB[] = "CueB";
    static constexpr const char kLoopSoundA[] = "SetPieceLoopA";
    static constexpr const char kLoopSoundB[] = "SetPieceLoopB";
    static constexpr const char kStopSoundA[] = "SetPieceStopA";
    static constexpr const char kStopSoundB[] = "SetPieceStopB";
    static constexpr int32_t kStopEventA = 5625;
    static constexpr int32_t kStopEventB = 5628;
    static constexpr int32_t kSecondStateCodeA = 1020;
    static constexpr int32_t kSecondStateCodeB = 1021;
    static constexpr int32_t kMorphColourEntry = 5;
    // The shader globals the section step writes, in its order.
    static constexpr const char* kGlobalNames[6] = {"_SetPieceAnchor", "_SetPiecePlayer", "_SetPieceSection",
                                                    "_SetPieceTurnedDir", "_SetPieceDir", "_SetPieceTurn"};
    static constexpr int32_t kAttachment = 3;
    static constexpr float kSectionLead = 500.0f;

    Ref<System::Object> m_hSectionCheck;
    ZeruzEngine::Vector3 m_vGlobalsDir;
    ZeruzEngine::Vector3 m_vGlobalsOffset;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hSectionObjects;
    Ref<ZeruzEngine::GameObject> m_hCarried;
    Ref<ZeruzEngine::Animator> m_hSideAnimator;
    Ref<ZeruzEngine::AnimationCurve> m_hSideWeightCurve;
    int32_t m_iPiecesStartFrame;
    Ref<ZeruzEngine::AnimationCurve> m_hPiecePosCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hPieceYawCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hPieceScaleCurve;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hPieces;
    Ref<ZeruzEngine::AnimationCurve> m_hMixCurve;
    Ref<rt::Array<Ref<ZeruzEngine::Mesh>>> m_hMorphMeshes;
    Ref<ZeruzEngine::Texture> m_hMorphRamp;
    int32_t m_iAnimFrame;
    Ref<ZeruzEngine::AnimationCurve> m_hAnimCurveA;
    Ref<ZeruzEngine::AnimationCurve> m_hAnimCurveB;
    Ref<System::Object> m_hBurstObject;
    int32_t m_iBurstCount;
    float m_fBurstInterval;
    float m_fBurstAngleMin;
    float m_fBurstAngleMax;
    Ref<ZeruzEngine::Transform> m_hPoseCopy;
    Ref<ZeruzEngine::Transform> m_hSpawnParent;
    Ref<rt::Array<int32_t>> m_hToggleFrames;
    int32_t m_iToggleIndex;
    bool m_bToggle;
    Ref<rt::Array<float>> m_hPieceSpeeds;
    Ref<rt::Array<Ref<TransformState>>> m_hPieceStates;
    int32_t m_iBurstsDone;
    float m_fBurstTimer;
    int32_t m_iLoopSoundA;
    int32_t m_iLoopSoundB;
    int32_t m_iStopSoundA;
    int32_t m_iStopSoundB;
    bool m_bMorphing;
    Ref<ZeruzEngine::MeshFilter> m_hMorphFilter;
    float m_fMorphDuration;
    float m_fMorphStart;
    bool m_bMorphForward;
    Ref<CurveRGBA> m_hMorphColours;
    Ref<RendererPropertyBlock> m_hMorphBlock;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeekCompleted() override;
    void OnLevelReset(bool deactivating) override;
    void TickLast(float dt, float levelTime) override;
    bool OnLevelEvent(int32_t id, Ref<System::Object> object) override;
    bool OnObjectEvent(Ref<System::Object> object, int32_t code) override;
    void Reset(float levelTime);
    void Tick(float dt, float levelTime) override;
    void TickLate(float dt, float levelTime) override;
    void TickA(float dt, float levelTime);
    void TickB(float dt, float levelTime);
    void TickC(float levelTime);
    // The event hooks by id and by code; false when the id or code is not
    // one of the set piece's.
    bool OnEventId(int32_t id);
    bool OnEventCode(int32_t code);
    // The section's shader globals from the partner's attachment position,
    // the player's position, the section object's local position, the
    // section's turn in degrees and the level's value.
    void ApplyShaderGlobals(ZeruzEngine::Vector3 attachment, ZeruzEngine::Vector3 player, ZeruzEngine::Vector3 section, float angle, float value);
    // The carried object goes back under the level's first anchor.
    void Reparent();

    // Rig loop volume at a frame, unclamped: 0 at frame 210, 1 at 230.
    static float FadeAt(int32_t frame);

    ZERUZ_CLASS(PlayerModelDriver, LevelActor, "Game.dll", "Game", "PlayerModelDriver");

private:
    void PosePiece(int32_t i, float u);
    void PosePieces(int32_t frame);
    void StartBurst(bool first);
    MeshMorph Morph();
    void TickSections(Ref<Character> player, Ref<Character> partner);
};
}  // namespace Game
