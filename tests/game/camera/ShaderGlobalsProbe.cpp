/*
 * Reads global shader values back from the engine and prepares graphics state so that render
 * textures can be made. AllowRenderTextures hands out a heap record of the old caps and of any
 * device it made; RestoreRenderTextures undoes both and frees the record. So each pointer goes
 * back exactly once, and nested pairs are undone in reverse order.
 */
#include "tests/game/camera/ShaderGlobalsProbe.h"

#include <limits>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace gametest
{
namespace
{
FastPropertyName Name(int32_t id)
{
    FastPropertyName n;
    n.index = id;
    return n;
}
}  // namespace

float GlobalFloat(int32_t id)
{
    const ShaderPropertySheet& sheet = GetGlobalShaderProperties();
    const int i = sheet.FindPropertyOfKind(Name(id), kShaderPropFloat);
    // NaN equals nothing, itself included, so a missing property fails an equality check against
    // any number, 0 too.
    return i < 0 ? std::numeric_limits<float>::quiet_NaN() : sheet.GetFloat(i);
}

void GlobalVector(int32_t id, float* xyzw)
{
    const ShaderVector4f v = GetGlobalShaderProperties().GetVectorByName(Name(id));
    xyzw[0] = v.x, xyzw[1] = v.y, xyzw[2] = v.z, xyzw[3] = v.w;
}

bool GlobalKeyword(const char* name) { return GetDefaultPassContext().keywords.IsEnabled(CreateShaderKeyword(name)); }
}  // namespace gametest

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
// Declared beside the render texture, whose header clashes with the
// device header's texture names.
void CreateRenderSurfaceRegistry();
void DestroyRenderSurfaceRegistry();

namespace gametest
{
namespace
{
struct SavedGraphics
{
    GraphicsCaps caps;
    // Stays null when a device was already there, which tells the restore step to leave that one
    // in place.
    GfxDeviceNull* device = nullptr;
};
}  // namespace

void* AllowRenderTextures()
{
    SavedGraphics* saved = new SavedGraphics;
    saved->caps = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npotSupport = 2;
    caps.maxRenderTextureSize = 2048;
    for (uint32_t& usage : caps.formatUsage)
        usage = 0xFFFFFFFFu;
    if (PeekRealGfxDevice() == nullptr)
    {
        saved->device = new GfxDeviceNull;
        SetRealGfxDevice(saved->device);
        SetGfxDevice(saved->device);
        CreateRenderSurfaceRegistry();
    }
    return saved;
}

void RestoreRenderTextures(void* p)
{
    SavedGraphics* saved = static_cast<SavedGraphics*>(p);
    if (saved->device != nullptr)
    {
        // Undoes the setup backwards: the registry goes while its device is still set, and both
        // device pointers are cleared before the delete.
        DestroyRenderSurfaceRegistry();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete saved->device;
    }
    GetGraphicsCaps() = saved->caps;
    delete saved;
}
}  // namespace gametest
