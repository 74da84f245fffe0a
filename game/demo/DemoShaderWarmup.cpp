/*
 * Hands the whole warm-up to one engine call, made when Start runs.
 */
#include "game/demo/DemoShaderWarmup.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
void DemoShaderWarmup::Start()
{
    ZeruzEngine::Shader::WarmupAllShaders();
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoShaderWarmup)
