// A character's effect switch: a blend value written to every renderer
// block of the character, faded in and out along curves, with the rig's
// Animator layer 1.  An effect on a rig that ends early leaves an
// after-image that slides along the track behind the character.
#pragma once
#include <cstdint>

#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace Game
{
struct CharacterRig;
struct Character;
using BlockList = List<Ref<RendererPropertyBlock>>;

struct AfterImagePart : System::Object
{
    bool m_bStarted;
    float m_fAge;
    float m_fLateralOffset;
    float m_fTrackDistance;
    float m_fStartAngle;
    Ref<SceneNode> m_hNode;
    ZERUZ_CLASS(AfterImagePart, System::Object, "Game.dll", "Game", "AfterImagePart")
    {
        b.Field("m_bStarted", &AfterImagePart::m_bStarted)
            .Field("m_fAge", &AfterImagePart::m_fAge)
            .Field("m_fLateralOffset", &AfterImagePart::m_fLateralOffset)
            .Field("m_fTrackDistance", &AfterImagePart::m_fTrackDistance)
            .Field("m_fStartAngle", &AfterImagePart::m_fStartAngle)
            .Field("m_hNode", &AfterImagePart::m_hNode);
    }
};

struct AfterImage : System::Object
{
    float m_fAge;
    float m_fSpawnLateral;
    float m_fSpawnLevelTime;
    float m_fSpawnDistance;
    float m_fSpeed;
    float m_fHeight;
    int32_t m_iZone;
    Ref<SceneNode> m_hModel;
    Ref<List<Ref<AfterImagePart>>> m_hParts;
    Ref<RendererPropertyBlock> m_hBlock;
    ZeruzEngine::Vector3 m_vOffset;
    ZeruzEngine::Quaternion m_qPoseRotation;
    ZeruzEngine::Quaternion m_qStartRotation;
    bool m_bHasSurface;
    ZeruzEngine::Vector3 m_vSurfaceOffset;
    ZeruzEngine::Quaternion m_qSurfaceRoll;

    void Ctor();
    // Back to the pooled state: parts to their pool, the model to the
    // prefab pool, the block emptied.
    void Clear();
    ZERUZ_CLASS(AfterImage, System::Object, "Game.dll", "Game", "AfterImage")
    {
        b.Ctor<&AfterImage::Ctor>()
            .Field("m_fAge", &AfterImage::m_fAge)
            .Field("m_fSpawnLateral", &AfterImage::m_fSpawnLateral)
            .Field("m_fSpawnLevelTime", &AfterImage::m_fSpawnLevelTime)
            .Field("m_fSpawnDistance", &AfterImage::m_fSpawnDistance)
            .Field("m_fSpeed", &AfterImage::m_fSpeed)
            .Field("m_fHeight", &AfterImage::m_fHeight)
            .Field("m_iZone", &AfterImage::m_iZone)
            .Field("m_hModel", &AfterImage::m_hModel)
            .Field("m_hParts", &AfterImage::m_hParts)
            .Field("m_hBlock", &AfterImage::m_hBlock)
            .Field("m_vOffset", &AfterImage::m_vOffset)
            .Field("m_qPoseRotation", &AfterImage::m_qPoseRotation)
            .Field("m_qStartRotation", &AfterImage::m_qStartRotation)
            .Field("m_bHasSurface", &AfterImage::m_bHasSurface)
            .Field("m_vSurfaceOffset", &AfterImage::m_vSurfaceOffset)
            .Field("m_qSurfaceRoll", &AfterImage::m_qSurfaceRoll);
    }
};

struct CharacterFx : ZeruzEngine::MonoBehaviour
{
    // Shader property table entries: the effect float, the blend float and
    // the tint colour.
    static constexpr int32_t kEffectProperty = 0;
    static constexpr int32_t kBlendProperty = 1;
    static constexpr int32_t kTintProperty = 5;
    static constexpr int32_t kPoolSize = 8;
    static constexpr const char kAfterImagePrefab[] = "Characters/AfterImage";

    float m_fFadeDuration;
    bool m_bDriveEffectFloat;
    Ref<ZeruzEngine::AnimationCurve> m_hFadeInCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hFadeOutCurve;
    Ref<CharacterRig> m_hRig;
    int32_t m_iCharacterIndex;
    bool m_bInitialised;
    bool m_bResetThisFrame;
    bool m_bHasRig;
    float m_fBlend;
    float m_fProgress;
    float m_fFadeSpeed;
    int32_t m_iState;
    int32_t m_iTarget;
    Ref<BlockList> m_hBlocks;
    float m_fAfterImageLifetime;
    float m_fAfterImageExtraTime;
    Ref<CurveRGBA> m_hAfterImageRamp;
    Ref<List<Ref<AfterImage>>> m_hAfterImages;

    void Ctor();
    static void CreatePools();
    void Init(int32_t characterIndex, Ref<BlockList> blocks);
    void Begin(float fadeTime);
    void End(bool keepPose, float fadeTime);
    void Reset(bool shown, bool resume, float progress);
    // A fade over the default time: out ends the effect (1 to 0), else it
    // begins (0 to 1).
    void StartFade(bool out)
    {
        if (out)
            End(false, 0.0f);
        else
            Begin(0.0f);
    }
    void Update(float deltaTime, float levelTime);
    void ApplyAfterImageBlocks();
    void ClearAfterImages();
    float GetBlend() { return m_fBlend; }
    bool IsOff() { return m_iState == 0; }
    bool IsFadingIn() { return m_iState != m_iTarget && m_iTarget == 1; }
    bool IsFadingOut() { return m_iState != m_iTarget && m_iTarget == 0; }
    // The fade speed for an explicit time: the default duration for 1/60 s
    // or less.
    float FadeSpeedFor(float fadeTime);
    Ref<Character> GetOwner();

    ZERUZ_CLASS(CharacterFx, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CharacterFx")
    {
        constexpr uint32_t hidden = rt::kFieldPrivate | rt::kFieldNotSerialized;
        b.Ctor<&CharacterFx::Ctor>()
            .Field("m_fFadeDuration", &CharacterFx::m_fFadeDuration)
            .Field("m_bDriveEffectFloat", &CharacterFx::m_bDriveEffectFloat)
            .Field("m_hFadeInCurve", &CharacterFx::m_hFadeInCurve)
            .Field("m_hFadeOutCurve", &CharacterFx::m_hFadeOutCurve)
            .Field("m_hRig", &CharacterFx::m_hRig)
            .Field("m_iCharacterIndex", &CharacterFx::m_iCharacterIndex, hidden)
            .Field("m_bInitialised", &CharacterFx::m_bInitialised, hidden)
            .Field("m_bResetThisFrame", &CharacterFx::m_bResetThisFrame, hidden)
            .Field("m_bHasRig", &CharacterFx::m_bHasRig, hidden)
            .Field("m_fBlend", &CharacterFx::m_fBlend, hidden)
            .Field("m_fProgress", &CharacterFx::m_fProgress, hidden)
            .Field("m_fFadeSpeed", &CharacterFx::m_fFadeSpeed, hidden)
            .Field("m_iState", &CharacterFx::m_iState, hidden)
            .Field("m_iTarget", &CharacterFx::m_iTarget, hidden)
            .Field("m_hBlocks", &CharacterFx::m_hBlocks, hidden)
            .Field("m_fAfterImageLifetime", &CharacterFx::m_fAfterImageLifetime, hidden)
            .Field("m_fAfterImageExtraTime", &CharacterFx::m_fAfterImageExtraTime)
            .Field("m_hAfterImageRamp", &CharacterFx::m_hAfterImageRamp, hidden)
            .Field("m_hAfterImages", &CharacterFx::m_hAfterImages, hidden);
    }

private:
    void SetOnBlocks(int32_t entry, float value);
    void SpawnAfterImage(bool keepPose);
    void MoveAfterImage(Ref<AfterImage> image, float deltaTime, float total);
    // Puts one part where the image shows it at that distance and share of
    // its life; false when the part has no node or the character no track.
    bool PlaceAfterImagePart(Ref<AfterImage> image, Ref<AfterImagePart> part, float distance, float t);
};
}  // namespace Game
