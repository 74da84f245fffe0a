// The video bundle's script: logs each message its video player's error
// event brings, so a run shows why a clip did not play.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
inline constexpr const char kDemoVideoErrorPrefix[] = "[DemoVideoErrorLog] ";

struct DemoVideoErrorLog : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Component> m_hVideoPlayer;
    void Awake();
    void OnVideoError(rt::Ref<ZeruzEngine::Component> source, rt::Ref<System::String> message);
    ZERUZ_CLASS(DemoVideoErrorLog, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoVideoErrorLog")
    {
        b.Field("m_hVideoPlayer", &DemoVideoErrorLog::m_hVideoPlayer)
            .Method<&DemoVideoErrorLog::Awake>("Awake")
            .Method<&DemoVideoErrorLog::OnVideoError>("OnVideoError");
    }
};
}  // namespace Game
