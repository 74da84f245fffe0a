// A list of rendering commands that scripts record once and attach to a
// camera event, where the engine runs it every frame the camera renders.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace ZeruzEngine
{
namespace Rendering
{
// The points of a camera's frame a buffer can run at.
enum class CameraEvent : int32_t
{
    BeforeDepthTexture = 0,
    AfterDepthTexture = 1,
    BeforeDepthNormalsTexture = 2,
    AfterDepthNormalsTexture = 3,
    BeforeGBuffer = 4,
    AfterGBuffer = 5,
    BeforeLighting = 6,
    AfterLighting = 7,
    BeforeFinalPass = 8,
    AfterFinalPass = 9,
    BeforeForwardOpaque = 10,
    AfterForwardOpaque = 11,
    BeforeImageEffectsOpaque = 12,
    AfterImageEffectsOpaque = 13,
    BeforeSkybox = 14,
    AfterSkybox = 15,
    BeforeForwardAlpha = 16,
    AfterForwardAlpha = 17,
    BeforeImageEffects = 18,
    AfterImageEffects = 19,
    AfterEverything = 20,
    BeforeReflections = 21,
    AfterReflections = 22,
    BeforeHaloAndLensFlares = 23,
    AfterHaloAndLensFlares = 24,
};

// The events a camera runs buffers at are 0..24.
struct CameraEventUtils
{
    static bool IsValid(CameraEvent value) { return static_cast<uint32_t>(value) < 25u; }
};

struct CommandBuffer : System::Object
{
    // The engine's buffer; zero once released.
    void* m_Ptr;

    void Ctor() { m_Ptr = InitBuffer(this); }
    ~CommandBuffer() override;  // the finaliser

    // Gives the engine's buffer back; a camera still holding it keeps it.
    // A second release reaches the engine with no buffer and raises
    // ArgumentNullException.  A released buffer is not finalized again.
    void Release() { Dispose(); }
    void Dispose();
    void Dispose(bool disposing);
    void set_name(Ref<System::String> value);
    void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth = 1.0f);

    static void* InitBuffer(CommandBuffer* buffer);

    ZERUZ_CLASS(CommandBuffer, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Rendering", "CommandBuffer")
    {
        b.Field("m_Ptr", &CommandBuffer::m_Ptr, rt::kFieldPrivate).Ctor<&CommandBuffer::Ctor>().Finalizer();
        b.Method<&CommandBuffer::Release>("Release");
        b.Method<static_cast<void (CommandBuffer::*)()>(&CommandBuffer::Dispose)>("Dispose");
        b.Method<&CommandBuffer::set_name>("set_name");
    }

private:
    void ReleaseBuffer();
};
}  // namespace Rendering
}  // namespace ZeruzEngine
