// Shader warm-up: one tiny, invisible triangle drawn with each program
// variant of interest before play needs it, so that the device makes its
// programs and pipeline states up front instead of in the middle of a frame.
//
// Thread rule: main thread, outside rendering (between frames or at load).
#pragma once
#include <optional>
#include <vector>

#include "Runtime/Camera/CameraUtil.h"

class DynamicVBO;
class GfxDevice;
class ParsedPass;
class Shader;
struct PassApplyContext;

// The device's dynamic vertex buffer holding 3 zeroed 60-byte vertices (all
// channels of the warm-up layout); null on the no-graphics device or when
// no chunk could be had.
DynamicVBO* PrepareWarmupGeometry(GfxDevice& device);

// Applies the pass for the context's keywords and draws the warm-up chunk
// (once per 32-instance step with instancing).  1 when the pass applied, 0
// when it did not.
int WarmupShaderPass(const Shader& shader, ParsedPass& pass, PassApplyContext& context, DynamicVBO& buffer);

// Every variant of every loaded shader, each distinct pass and program once,
// with the console summary "Shader warmup: N shaders M combinations T.TTTs".
void WarmupAllShaders();

// The same warm-up spread over calls, so that a loading screen keeps its
// frames short: the first step lists the loaded shaders' passes and
// variants, each step draws the next few of them in order, and the last
// prints the summary, its time the sum of the steps'.  The steps count
// programs, not time, so that a run takes the same frames on every
// machine.  A pass whose shader went away between steps is skipped.
class ShaderWarmupRun
{
public:
    ShaderWarmupRun() = default;
    ~ShaderWarmupRun();
    ShaderWarmupRun(const ShaderWarmupRun&) = delete;
    ShaderWarmupRun& operator=(const ShaderWarmupRun&) = delete;

    // Warms up to that many programs (at least one).  True once nothing is
    // left (also when nothing can be drawn); the run is then empty again,
    // and a further step starts a new one.
    bool Step(size_t programs);
    // Warms an even share of what is left over the calls left, this one
    // counted: with one call left, all of it.
    bool StepShare(int callsLeft);

private:
    struct Item
    {
        int shader;
        ParsedPass* pass;
        int variant;
    };
    bool Run(size_t programs, int callsLeft);
    void Collect();
    void Clear();

    bool m_Collected = false;
    size_t m_Next = 0;
    int m_Shaders = 0;
    int m_Combinations = 0;
    double m_Seconds = 0.0;
    std::vector<Item> m_Items;
};

// The frame and matrices a warm-up draws in: a frame is begun when the
// device is outside one (and ended again), the full-screen orthographic
// projection is loaded over the saved matrices while geometry exists.
class WarmupScope
{
public:
    explicit WarmupScope(GfxDevice& device);
    ~WarmupScope();
    WarmupScope(const WarmupScope&) = delete;
    WarmupScope& operator=(const WarmupScope&) = delete;

    // False when the device's state is not valid: nothing may be drawn.
    bool IsValid() const { return m_Valid; }
    // Null when nothing can be drawn.
    DynamicVBO* Geometry() const { return m_Geometry; }

private:
    GfxDevice& m_Device;
    bool m_BegunHere = false;
    bool m_Valid = true;
    DynamicVBO* m_Geometry = nullptr;
    std::optional<DeviceMVPMatricesState> m_Matrices;
};
