/*
 * Runs one particle command, picked by the mode field, once in Start, then logs that mode.
 */
#include "game/demo/DemoParticleScript.h"

#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
void DemoParticleScript::Start()
{
    using ZeruzEngine::ParticleSystem;
    // The particle system must sit on this same game object, as every mode uses it.
    rt::Ref<ParticleSystem> system = GetComponent<ParticleSystem>();
    switch (mode)
    {
    case 0: system->Emit(1); break;
    case 1: system->Play(); break;
    case 2:
    {
        // The params override only what is set here; the system's own settings supply the rest.
        ParticleSystem::EmitParams params;
        params.set_position(ZeruzEngine::Vector3(0.0f, -2.0f, 0.0f));
        params.set_startSize(0.5f);
        params.set_startColor(ZeruzEngine::Color32(255, 0, 0, 255));
        system->Emit(params, 1);
        break;
    }
    // Mode 3 lands here, and so does any other value outside 0 to 2.
    default: system->Stop(true, ZeruzEngine::ParticleSystemStopBehavior::StopEmittingAndClear); break;
    }
    ZeruzEngine::Debug::Log(rt::NewString((std::string(kParticleScriptLogPrefix) + "mode " + std::to_string(mode) + " done").c_str()));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoParticleScript)
