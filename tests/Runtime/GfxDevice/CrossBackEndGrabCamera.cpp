// The camera side of the cross-back-end grab scene, apart from the shader
// headers (their texture kinds clash with the texture classes'): a camera
// of the scene's size made current so that grab passes grab, and the
// grab textures and the temporary pool gone with the back end.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"

namespace crossbackendtest
{
namespace
{
RenderLoopTestCamera g_Camera;
bool g_Started = false;
}  // namespace

void StartGrabCamera(int size)
{
    if (g_Started)
        return;
    g_Started = true;
    InstallRenderLoopTestTargets();
    InitializeRenderManager();
    g_Camera = MakeRenderLoopTestCamera(size);
    GetRenderManager().SetCurrentCamera(g_Camera.camera);
}

void StopGrabCamera()
{
    if (!g_Started)
        return;
    g_Started = false;
    ReleaseGrabTextures();
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroyRenderLoopTestCamera(g_Camera);
    ResetRenderLoopTestTargets();
    CleanupRenderManager();
}

void RegisterGrabCameraTypes()
{
    RegisterRenderLoopTestCameraTypes();
}
}  // namespace crossbackendtest
