// The mesh morph a set piece runs on a partner's model part: a sequence of
// meshes stepped through over a short time while a colour ramp tints the
// part, forward into the last mesh or backward until the part hides.  The
// owner keeps the state in its own fields; this works on references to them.
#pragma once
#include <cstdint>

#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace Game
{
struct MeshMorph
{
    static constexpr int32_t kStart = 1010;
    static constexpr int32_t kReverse = 1011;
    static constexpr int32_t kStop = 1012;

    Ref<ZeruzEngine::MeshFilter>& filter;
    Ref<rt::Array<Ref<ZeruzEngine::Mesh>>>& meshes;
    Ref<RendererPropertyBlock>& block;
    Ref<CurveRGBA>& colours;
    bool& active;
    bool& forward;
    float& time;
    float duration;
    int32_t colourId;

    // Shows mesh k unless it is already shown; the replaced mesh is kept.
    void ShowMesh(int32_t k);
    // Not running, on the last mesh, the tint clear.
    void Stop();
    // One frame: while idle the block takes `idle`.
    void Step(float dt, ZeruzEngine::Color idle);
    // The three morph codes; false for any other.
    bool OnCode(int32_t code);
};
}  // namespace Game
