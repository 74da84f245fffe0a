// A script of the demo's services variant: it reaches the game's services
// through the locator in a running scene.  On start it logs the screen
// metrics, the factory's persistent root, a ramp curve read from a texture
// it writes, the material the factory makes for its quad (tinted from that
// curve), a box test and the save's run count, loaded, raised by one and
// saved; every frame it writes the session's frame times
// from the engine's and refreshes the metrics, logging both.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kServicesLogPrefix[] = "[DemoServices] ";

struct DemoServices : ZeruzEngine::MonoBehaviour
{
    // The ramp texture's four texels, left to right.
    static constexpr uint8_t kRamp[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // Where the quad's tint is read from the ramp: halfway from its second
    // to its third key.
    static constexpr float kTintTime = 0.375f;
    // The quad's corners lie at (+-kHalfSize, +-kHalfSize, 0) in its object space.
    static constexpr int kHalfSize = 1;
    // The box the factory tests points against: centred here, of unit size.
    static constexpr float kBoxX = 3.0f;

    // The quad's shader, found by name.
    static constexpr const char kShaderName[] = "Demo/Tint";
    // A sound id the table does not define.
    static constexpr int32_t kUndefinedSound = 9999;

    int32_t m_Frame;
    // The screen metrics' change count the log last reported.
    int32_t m_iMetricsSeen;
    void Start();
    void Update();
    ZERUZ_CLASS(DemoServices, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoServices")
    {
        b.Field("m_Frame", &DemoServices::m_Frame, rt::kFieldPrivate)
            .Method<&DemoServices::Start>("Start")
            .Method<&DemoServices::Update>("Update");
    }
};
}  // namespace Game
