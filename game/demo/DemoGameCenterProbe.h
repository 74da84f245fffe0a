// A camera script of the demo's social variant: signs the local player in
// through the social platform, loads the achievements, reports the probe's
// achievement at 50 percent, and after the camera has drawn stamps the
// player's photo in the top left corner with a square beside it that is
// green when the loaded achievements already held the probe's at 50 or
// more (a run after the one that reported it), red when they did not.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.GameCenterModule/GameCenterModule.h"

namespace Game
{
struct DemoGameCenterProbe : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::SocialPlatforms::GameCenter::GameCenterPlatform> platform;
    rt::Ref<ZeruzEngine::Texture2D> marker;
    int32_t loaded;  // 0 not yet, 1 loaded without the probe's progress, 2 with it

    void Start();
    void OnPostRender();
    void OnAuthenticated(bool success);
    void OnAchievements(rt::Ref<rt::Array<rt::Ref<ZeruzEngine::SocialPlatforms::Achievement>>> list);
    void OnReported(bool success);
    ZERUZ_CLASS(DemoGameCenterProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoGameCenterProbe")
    {
        b.Field("platform", &DemoGameCenterProbe::platform, rt::kFieldPrivate)
            .Field("marker", &DemoGameCenterProbe::marker, rt::kFieldPrivate)
            .Field("loaded", &DemoGameCenterProbe::loaded, rt::kFieldPrivate)
            .Method<&DemoGameCenterProbe::Start>("Start")
            .Method<&DemoGameCenterProbe::OnPostRender>("OnPostRender")
            .Method<&DemoGameCenterProbe::OnAuthenticated>("OnAuthenticated")
            .Method<&DemoGameCenterProbe::OnAchievements>("OnAchievements")
            .Method<&DemoGameCenterProbe::OnReported>("OnReported");
    }
};
}  // namespace Game
