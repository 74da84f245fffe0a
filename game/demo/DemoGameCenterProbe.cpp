/*
 * Runs the social platform's calls as a chain in which each callback starts the next: sign-in,
 * loading the achievements, then reporting progress. Results are kept in the platform and marker
 * fields, which OnPostRender reads on its own schedule. It therefore draws nothing at first, then
 * the photo, then the marker as well.
 */
#include "game/demo/DemoGameCenterProbe.h"

#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

namespace Game
{
namespace
{
using namespace ZeruzEngine::SocialPlatforms;
using namespace ZeruzEngine::SocialPlatforms::GameCenter;
constexpr const char* kProbeAchievement = "demo.probe";

void Say(const std::string& text) { ZeruzEngine::Debug::Log(rt::NewString(("Social probe: " + text).c_str())); }
std::string Utf8(rt::Ref<System::String> s) { return s.Get() != nullptr ? rt::ToUtf8(s.Get()) : std::string("(null)"); }
}  // namespace

void DemoGameCenterProbe::Start()
{
    platform = rt::New<GameCenterPlatform>();
    platform->Authenticate(platform->GetLocalUser(), BoolCallback::Bind<&DemoGameCenterProbe::OnAuthenticated>(this));
}

// A failed sign-in ends the chain here: no achievements are loaded and nothing is reported.
void DemoGameCenterProbe::OnAuthenticated(bool success)
{
    rt::Ref<LocalUser> user = platform->GetLocalUser();
    Say(std::string("authenticated ") + (success ? "1" : "0") + " as " + Utf8(user->get_userName()) + " (" + Utf8(user->get_id()) + ")");
    if (success)
        platform->LoadAchievements(AchievementsCallback::Bind<&DemoGameCenterProbe::OnAchievements>(this));
}

void DemoGameCenterProbe::OnAchievements(rt::Ref<rt::Array<rt::Ref<Achievement>>> list)
{
    // Stays 0 when the list is empty or lacks the probe's achievement, which then counts as not
    // yet reported.
    double percent = 0.0;
    for (int32_t i = 0; i < list->get_Length(); ++i)
        if (Utf8((*list)[i]->get_id()) == kProbeAchievement)
            percent = (*list)[i]->get_percentCompleted();
    // Exactly 50 counts as held. The log line cuts the fraction off, so 49.9 is logged as 49.
    loaded = percent >= 50.0 ? 2 : 1;
    Say("achievements " + std::to_string(list->get_Length()) + ", probe at " + std::to_string(static_cast<int>(percent)));
    marker = rt::New<ZeruzEngine::Texture2D>(1, 1);
    marker->SetPixel(0, 0, loaded == 2 ? ZeruzEngine::Color(0, 1, 0, 1) : ZeruzEngine::Color(1, 0, 0, 1));
    // SetPixel changes only the copy in main memory; Apply uploads it, and without it the square
    // would not show the colour.
    marker->Apply();
    // Reported only after the loaded progress has been judged, so this run's own report cannot
    // turn the square green.
    platform->ReportProgress(rt::NewString(kProbeAchievement), 50.0, BoolCallback::Bind<&DemoGameCenterProbe::OnReported>(this));
}

void DemoGameCenterProbe::OnReported(bool success) { Say(std::string("reported ") + (success ? "1" : "0")); }

void DemoGameCenterProbe::OnPostRender()
{
    if (platform.Get() == nullptr || !platform->GetLocalUser()->get_authenticated())
        return;
    // The photo spans 16 to 112 pixels across, so the marker at 128 leaves a gap of 16.
    ZeruzEngine::Graphics::DrawTexture(ZeruzEngine::Rect(16.0f, 16.0f, 96.0f, 96.0f), platform->GetLocalUser()->get_image());
    if (marker)
        ZeruzEngine::Graphics::DrawTexture(ZeruzEngine::Rect(128.0f, 16.0f, 32.0f, 32.0f), marker);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoGameCenterProbe)
