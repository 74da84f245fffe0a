// A set piece that places the session's player 6 along a stretch of track
// it reaches by the end of a frame segment, shows the level's tagged
// objects from a frame on, pops a group of children in one after another
// from beside an animated object, and runs that object through its window.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/levelobjects/FrameWindow.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct PlayerPathDriver : LevelActor
{
    // Where the track is at the end of a segment, and how far the level's
    // timing curve carries a rider over the segment.
    struct TrackPose : System::Object
    {
        float m_fEndTime;
        float m_fStartTime;
        float m_fLength;
        ZeruzEngine::Vector3 m_vPosition;
        ZeruzEngine::Vector3 m_vForward;
        ZeruzEngine::Vector3 m_vUp;

        void Ctor();
        bool Contains(float t) { return m_fStartTime <= t && t <= m_fEndTime; }
        ZERUZ_CLASS(TrackPose, System::Object, "Game.dll", "Game", "PlayerPathDriver/TrackPose")
        {
            b.Ctor<&TrackPose::Ctor>()
                .Field("m_fEndTime", &TrackPose::m_fEndTime)
                .Field("m_fStartTime", &TrackPose::m_fStartTime)
                .Field("m_fLength", &TrackPose::m_fLength)
                .Field("m_vPosition", &TrackPose::m_vPosition)
                .Field("m_vForward", &TrackPose::m_vForward)
                .Field("m_vUp", &TrackPose::m_vUp);
        }
    };

    static constexpr int32_t kPartnerSlot = 6;
    static constexpr float kPopRise = 0.5f;
    static constexpr const char kTag[] = "Finish";
    static constexpr const char kStartState[] = "Start";
    static constexpr const char kShowState[] = "Show";
    static constexpr const char kEndState[] = "End";
    static constexpr const char kPopState[] = "Pop";
    static constexpr const char kPopReaction[] = "PopIn";

    int32_t m_iPoseStartFrame;
    int32_t m_iPoseEndFrame;
    int32_t m_iShowFrame;
    Ref<ZeruzEngine::Transform> m_hPoseCopy;
    int32_t m_iCopyFrame;
    Ref<ZeruzEngine::Transform> m_hPopParent;
    Ref<ZeruzEngine::AnimationCurve> m_hPopBlendCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hPopHeightCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hPopScaleCurve;
    int32_t m_iPopInterval;
    int32_t m_iPopStartFrame;
    int32_t m_iShowStartFrame;
    int32_t m_iShowEndFrame;
    Ref<ZeruzEngine::Animator> m_hShowAnimator;
    Ref<TrackPose> m_hPose;
    Ref<FrameWindow> m_hHideWindow;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hTagged;
    bool m_bShown;
    bool m_bCopying;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hPopChildren;
    Ref<List<ZeruzEngine::Vector3>> m_hPopTargets;
    float m_fPopCurveEnd;
    bool m_bShowing;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeekCompleted() override;
    void Reset(float levelTime);
    void Tick(float dt, float levelTime) override;
    // Puts a session player on the pose, `blend` of the way from the
    // segment's length behind its end.
    void PlacePlayer(Ref<TrackPose> pose, int32_t index, float time, float blend);

    ZERUZ_CLASS(PlayerPathDriver, LevelActor, "Game.dll", "Game", "PlayerPathDriver");

private:
    void TickPops(float levelTime, int32_t frame);
    void TickShow(int32_t frame);
    // The level camera's extra behaviour, on while the shown object runs.
    void ShowExtraCamera(bool on);
    void QuietPartner(float levelTime);
};
}  // namespace Game
