// Immediate-mode drawing from scripts: primitives made of vertices and
// texture coordinates, the matrix stacks, the orthographic load, clears of
// the current target and the device's projection matrix.  Main thread,
// between a camera's setup and its end, or into the active target.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"

namespace ZeruzEngine
{
struct GL : System::Object
{
    // The primitive modes Begin takes; any other raises ArgumentException.
    static constexpr int32_t LINES = 1;
    static constexpr int32_t LINE_STRIP = 2;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;

    static void Vertex3(float x, float y, float z);
    static void TexCoord3(float x, float y, float z);
    static void TexCoord2(float x, float y) { TexCoord3(x, y, 0.0f); }
    static void PushMatrix();
    static void PopMatrix();
    static void LoadOrtho();
    static void Begin(int32_t mode);
    static void End();
    static Matrix4x4 GetGPUProjectionMatrix(Matrix4x4 proj, bool renderIntoTexture);
    static void GLClear(bool clearDepth, bool clearColor, Color backgroundColor, float depth);
    // Clears depth to 1.
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor) { GLClear(clearDepth, clearColor, backgroundColor, 1.0f); }

    ZERUZ_CLASS(GL, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "GL")
    {
        b.Method<&GL::Vertex3>("Vertex3")
            .Method<&GL::TexCoord3>("TexCoord3")
            .Method<&GL::TexCoord2>("TexCoord2")
            .Method<&GL::PushMatrix>("PushMatrix")
            .Method<&GL::PopMatrix>("PopMatrix")
            .Method<&GL::LoadOrtho>("LoadOrtho")
            .Method<&GL::Begin>("Begin")
            .Method<&GL::End>("End")
            .Method<&GL::GetGPUProjectionMatrix>("GetGPUProjectionMatrix")
            .Method<&GL::GLClear>("GLClear")
            .Method<&GL::Clear>("Clear");
    }
};
}  // namespace ZeruzEngine
