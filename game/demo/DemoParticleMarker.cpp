/*
 * Reaches through a scripting object to the native particle system behind it and copies one
 * particle's position to this object's transform at each Update.
 */
#include "game/demo/DemoParticleMarker.h"

#include <cstdio>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
void DemoParticleMarker::Update()
{
    if (system == nullptr)
        return;
    ::GameObject* native = static_cast<::GameObject*>(system->GetCachedPtr());
    // The native object or its particle system may be absent, and the system may be empty; the
    // marker then stays where it last was.
    ParticleSystem* particles = native != nullptr ? native->QueryComponent<ParticleSystem>() : nullptr;
    if (particles == nullptr || particles->GetParticleCount() == 0)
        return;
    const ParticleSystemParticles& ps = particles->GetParticles();
    // Positions are held per axis, so the second index picks the particle; the count check above
    // makes index 0 valid.
    const ZeruzEngine::Vector3 at(ps.position[0][0], ps.position[1][0], ps.position[2][0]);
    get_transform()->set_position(at);
    // Only updates that found a particle count: the 1st logs, then the 31st.
    if (frames++ % 30 == 0)
    {
        char line[128];
        std::snprintf(line, sizeof line, "particle at (%.3f, %.3f, %.3f) at time %.3f", static_cast<double>(at.x), static_cast<double>(at.y),
                      static_cast<double>(at.z), static_cast<double>(ZeruzEngine::Time::get_time()));
        ZeruzEngine::Debug::Log(rt::NewString((std::string(kParticleMarkerLogPrefix) + line).c_str()));
    }
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoParticleMarker)
