/*
 * Steps a mesh filter through a list of meshes over a set time while a colour ramp tints the part.
 * OnCode starts, reverses or stops the run, and Step moves the clock each frame and picks mesh and
 * tint from it. Since the state is held by reference, each change lands directly in the owner's
 * fields.
 */
#include "game/character/MeshMorph.h"

#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// An engine object can be destroyed while script references to it remain; the cleared native
// pointer shows that, so a null test alone is not enough.
bool MorphAlive(Z::Object* o)
{
    return o != nullptr && o->m_CachedPtr != nullptr;
}
}  // namespace

void MeshMorph::ShowMesh(int32_t k)
{
    // Out-of-range indices are ignored, so callers may pass length - 1 for an empty list, which is
    // -1.
    if (!MorphAlive(filter.Get()) || meshes == nullptr || k < 0 || k >= meshes->get_Length())
        return;
    Ref<Z::Mesh> mesh = (*meshes)[k];
    if (filter->get_sharedMesh().Get() == mesh.Get())
        return;
    // The scene utility does the swap when there is one; otherwise the filter is set directly.
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    if (Ref<SceneUtil> util = factory != nullptr ? factory->GetSceneUtil() : nullptr)
        util->ReplaceMesh(filter->get_gameObject(), mesh, true);
    filter->set_sharedMesh(mesh);
}

void MeshMorph::Stop()
{
    active = false;
    if (meshes != nullptr)
        ShowMesh(meshes->get_Length() - 1);
    if (block != nullptr)
    {
        block->SetColor(colourId, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        block->Apply();
    }
}

void MeshMorph::Step(float dt, Z::Color idle)
{
    if (block == nullptr)
        return;
    const Z::Color clear(0.0f, 0.0f, 0.0f, 0.0f);
    if (!active)
    {
        block->SetColor(colourId, idle);
        block->Apply();
        return;
    }
    // A reverse run counts down from the duration, so the same share p walks meshes and ramp
    // backwards.
    time += forward ? dt : -dt;
    // A duration of 0 counts as complete rather than dividing by it.
    const float p = duration > 0.0f ? Z::Mathf::Clamp01(time / duration) : 1.0f;
    if (colours != nullptr)
        block->SetColor(colourId, colours->Evaluate(p));
    block->Apply();
    const int32_t n = meshes != nullptr ? meshes->get_Length() : 0;
    // With 4 meshes p = 0.5 shows mesh 2; p = 1 would give 4 and is clamped to 3.
    if (n > 0)
        ShowMesh(Z::Mathf::Clamp(static_cast<int32_t>(p * static_cast<float>(n)), 0, n - 1));
    // The forward end leaves the last mesh showing with a clear tint. The backward end hides the
    // whole object instead, which kStart or kStop shows again.
    if (forward && time > duration)
    {
        active = false;
        ShowMesh(n - 1);
        block->SetColor(colourId, clear);
        block->Apply();
    }
    else if (!forward && time <= 0.0f)
    {
        active = false;
        if (MorphAlive(filter.Get()))
            filter->get_gameObject()->SetActive(false);
    }
}

bool MeshMorph::OnCode(int32_t code)
{
    const int32_t last = meshes != nullptr ? meshes->get_Length() - 1 : -1;
    switch (code)
    {
    case kStart:
        forward = active = true;
        time = 0.0f;
        ShowMesh(0);
        if (MorphAlive(filter.Get()))
            filter->get_gameObject()->SetActive(true);
        return true;
    case kReverse:
        forward = false;
        active = true;
        time = duration;
        ShowMesh(last);
        return true;
    case kStop:
        active = false;
        time = 0.0f;
        ShowMesh(last);
        if (MorphAlive(filter.Get()))
            filter->get_gameObject()->SetActive(true);
        return true;
    default:
        return false;
    }
}
}  // namespace Game
