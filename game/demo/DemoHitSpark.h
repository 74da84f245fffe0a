// A script of the demo's level effects variant: on the frame a speed pad
// of the level is first counted hit it takes a copy of the pooled hit
// spark, puts it above the pad's gate, registers it with the runner (so a
// reset returns it) and gives it back after its life.  It logs the take,
// the return and the spark's place and camera each frame it is out, with
// the pool's free count, so a run shows the pool handing the copy out.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct LevelRunner;

// Every line it logs starts with this.
inline constexpr const char kHitSparkLogPrefix[] = "[HitSpark] ";

struct DemoHitSpark : ZeruzEngine::MonoBehaviour
{
    rt::Ref<LevelRunner> runner;
    // The pool's name, the spark's height above the gate and its life.
    rt::Ref<System::String> m_hPoolName;
    float m_fLift;
    float m_fLife;
    // The pads seen hit so far (one bit each, the first 31), the spark out and its age.
    int32_t m_iPadsHit;
    rt::Ref<ZeruzEngine::GameObject> m_hSpark;
    float m_fAge;
    void LateUpdate();
    ZERUZ_CLASS(DemoHitSpark, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoHitSpark");
};
}  // namespace Game
