#include "game/demo/DemoSparks.h"

#include <cstdio>
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace Game
{
namespace
{
void SayFromSparks(const std::string& what)
{
    // The game time to a hundredth: when the puff ends is the point of the line.
    char at[32];
    std::snprintf(at, sizeof at, "%.2f", static_cast<double>(ZeruzEngine::Time::get_time()));
    ZeruzEngine::Debug::Log(rt::NewString((kSparksLogPrefix + what + " at time " + at).c_str()));
}
}  // namespace

void DemoSparks::Start() { SayFromSparks("Start"); }

void DemoSparks::OnParticleSystemStopped() { SayFromSparks("OnParticleSystemStopped"); }
}  // namespace Game

ZERUZ_REGISTER(Game::DemoSparks)
