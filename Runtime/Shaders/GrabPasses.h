// Grab passes: copies of what has been rendered so far into temporary
// render textures, bound as texture properties for the passes after them.
// "_GrabTexture" (no name in the pass) is copied at every grab; a named
// grab is copied once per camera and shared until ReleaseGrabTextures.
//
// Thread rule: main thread (the thread recording draws).
#pragma once
#include <cstdint>
#include <map>

#include "Runtime/Shaders/GrabPassBinding.h"

class Camera;
class RenderTexture;
struct PassApplyContext;
struct RenderSurfaceBase;
struct RenderTextureDesc;

// The temporary texture description of a grab in the camera's current target.
RenderTextureDesc BuildGrabTextureDesc(const Camera& camera, int rect[4]);

// A grab texture for the name: the default one is replaced by a new
// texture each time; a named one is reused (reused = true, no copy) once
// taken. With grabNow a new texture receives the pixels at once. Null when
// the pool gives none.
RenderTexture* GetGrabTexture(const Camera& camera, int32_t& propertyID, bool defaultName, bool grabNow, bool& reused);

// The immediate grab of a pass for the render manager's current camera,
// bound in the context's global sheet.
void ApplyGrabPass(int32_t passGrabName, const PassApplyContext& context);

// Grabs prepared ahead of drawing by a render loop.
struct GrabRecord
{
    RenderSurfaceBase* surface = nullptr;
    RenderTexture* texture = nullptr;
    int rect[4] = {0, 0, 0, 0};
    GrabTextureFacts facts;  // identity and size of the texture, as bound
    uint8_t flags = 0;  // bit 0: the default name; bit 1: reused or already copied
};
using GrabRecordMap = std::map<int32_t, GrabRecord>;

bool PrepareGrab(GrabRecordMap& map, int32_t passGrabName, const Camera& camera);
void ApplyPreparedGrab(int32_t passGrabName, const PassApplyContext& context, GrabRecordMap& map);

// After each camera: every grab texture goes back to the pool.
void ReleaseGrabTextures();
// Graphics shutdown: the pool is gone, so the textures are only forgotten.
void ForgetGrabTextures();
// Makes grab passes grab when applied (the render manager installs it).
void InstallGrabPasses();

// For tests: the current default texture and the named list's size.
RenderTexture* PeekDefaultGrabTexture();
int GetNamedGrabTextureCount();
