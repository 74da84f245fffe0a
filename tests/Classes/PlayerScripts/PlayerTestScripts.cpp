// Game scripts that only the test player carries: they act as a game's
// script would at the points the player binary tests look at.
#include <csignal>
#include <cstdio>
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/PlayerPrefs.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace PlayerTests
{
namespace
{
void Say(const char* prefix, const std::string& text)
{
    ZeruzEngine::Debug::Log(rt::NewString((std::string(prefix) + text).c_str()));
}

const char kPrefsPrefix[] = "[PrefsWithoutSave] ";
}  // namespace

// Logs the three preferences it finds at Start, then sets them without
// saving.  With `killOnResume` set, the first resume after a pause changes
// them once more and kills the process, as the system ends a background
// application: only what the pause wrote may survive.
struct PrefsWithoutSave : ZeruzEngine::MonoBehaviour
{
    int32_t killOnResume;

    void Start()
    {
        using ZeruzEngine::PlayerPrefs;
        char line[256];
        std::snprintf(line, sizeof line, "read %d %.9g '%s'", PlayerPrefs::GetInt(rt::NewString("probe int"), -1),
                      static_cast<double>(PlayerPrefs::GetFloat(rt::NewString("probe float"), -1.0f)),
                      rt::ToUtf8(PlayerPrefs::GetString(rt::NewString("probe string"), rt::NewString("none")).Get()).c_str());
        Say(kPrefsPrefix, line);
        PlayerPrefs::SetInt(rt::NewString("probe int"), 42);
        PlayerPrefs::SetFloat(rt::NewString("probe float"), 2.5f);
        PlayerPrefs::SetString(rt::NewString("probe string"), rt::NewString("set without Save"));
        Say(kPrefsPrefix, "set");
    }

    void OnApplicationPause(bool paused)
    {
        Say(kPrefsPrefix, paused ? "paused" : "resumed");
        if (paused || killOnResume == 0)
            return;
        using ZeruzEngine::PlayerPrefs;
        PlayerPrefs::SetInt(rt::NewString("probe int"), 7);
        PlayerPrefs::SetFloat(rt::NewString("probe float"), 0.25f);
        PlayerPrefs::SetString(rt::NewString("probe string"), rt::NewString("after the last sync"));
        Say(kPrefsPrefix, "killed");
        std::fflush(stdout);
        ::raise(SIGKILL);
    }

    ZERUZ_CLASS(PrefsWithoutSave, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "PrefsWithoutSave")
    {
        b.Field("killOnResume", &PrefsWithoutSave::killOnResume, rt::kFieldPublic)
            .Method<&PrefsWithoutSave::Start>("Start")
            .Method<&PrefsWithoutSave::OnApplicationPause>("OnApplicationPause");
    }
};

// Throws from Start, which nothing in the script catches.
struct ThrowsInStart : ZeruzEngine::MonoBehaviour
{
    void Start() { rt::RaiseNamed("System", "InvalidOperationException", "thrown by the test script"); }

    ZERUZ_CLASS(ThrowsInStart, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "ThrowsInStart")
    {
        b.Method<&ThrowsInStart::Start>("Start");
    }
};

// Logs the "Horizontal" axis every frame, at 60 frames a second.
struct AxisProbe : ZeruzEngine::MonoBehaviour
{
    void Awake() { ZeruzEngine::Application::set_targetFrameRate(60); }

    void Update()
    {
        char line[64];
        std::snprintf(line, sizeof line, "%.9g", static_cast<double>(ZeruzEngine::Input::GetAxis(rt::NewString("Horizontal"))));
        Say("[AxisProbe] ", line);
    }

    ZERUZ_CLASS(AxisProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "AxisProbe")
    {
        b.Method<&AxisProbe::Awake>("Awake").Method<&AxisProbe::Update>("Update");
    }
};

// Logs the mouse messages its game object receives.
struct MouseProbe : ZeruzEngine::MonoBehaviour
{
    void OnMouseDown() { Say("[MouseProbe] ", "OnMouseDown"); }
    void OnMouseUp() { Say("[MouseProbe] ", "OnMouseUp"); }

    ZERUZ_CLASS(MouseProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "PlayerTests", "MouseProbe")
    {
        b.Method<&MouseProbe::OnMouseDown>("OnMouseDown").Method<&MouseProbe::OnMouseUp>("OnMouseUp");
    }
};
}  // namespace PlayerTests

ZERUZ_REGISTER(PlayerTests::MouseProbe)
ZERUZ_REGISTER(PlayerTests::PrefsWithoutSave)
ZERUZ_REGISTER(PlayerTests::ThrowsInStart)
ZERUZ_REGISTER(PlayerTests::AxisProbe)
