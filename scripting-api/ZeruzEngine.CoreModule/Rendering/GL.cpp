/*
 * Forwards immediate-mode drawing calls to the engine, each through a function type matching the
 * argument list in the call's name. Scalars go by value, while matrices and colours go by address.
 * Nothing is kept here, so matrix and primitive state carries over between calls on the engine's
 * side.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GL.h"

namespace ZeruzEngine
{
namespace
{
typedef void GLThreeFloatsFn(float, float, float);
typedef void GLVoidFn();
typedef void GLModeFn(int32_t);
// Input matrix, flag, output matrix: the two pointers share a type, so swapping them would still
// compile.
typedef void GLProjectionFn(Matrix4x4*, int32_t, Matrix4x4*);
typedef void GLClearFn(int32_t, int32_t, Color*, float);
}  // namespace

void GL::Vertex3(float x, float y, float z)
{
    ZERUZ_INTERNAL_CALL(GLThreeFloatsFn, "ZeruzEngine.GL::Vertex3(System.Single,System.Single,System.Single)")(x, y, z);
}

void GL::TexCoord3(float x, float y, float z)
{
    ZERUZ_INTERNAL_CALL(GLThreeFloatsFn, "ZeruzEngine.GL::TexCoord3(System.Single,System.Single,System.Single)")(x, y, z);
}

void GL::PushMatrix()
{
    ZERUZ_INTERNAL_CALL(GLVoidFn, "ZeruzEngine.GL::PushMatrix()")();
}

void GL::PopMatrix()
{
    ZERUZ_INTERNAL_CALL(GLVoidFn, "ZeruzEngine.GL::PopMatrix()")();
}

void GL::LoadOrtho()
{
    ZERUZ_INTERNAL_CALL(GLVoidFn, "ZeruzEngine.GL::LoadOrtho()")();
}

void GL::Begin(int32_t mode)
{
    ZERUZ_INTERNAL_CALL(GLModeFn, "ZeruzEngine.GL::Begin(System.Int32)")(mode);
}

void GL::End()
{
    ZERUZ_INTERNAL_CALL(GLVoidFn, "ZeruzEngine.GL::End()")();
}

Matrix4x4 GL::GetGPUProjectionMatrix(Matrix4x4 proj, bool renderIntoTexture)
{
    Matrix4x4 result{};
    // The engine writes its answer through the last pointer; proj is a by-value copy, so the
    // caller's matrix stays untouched.
    ZERUZ_INTERNAL_CALL(GLProjectionFn, "ZeruzEngine.GL::GetGPUProjectionMatrix_Injected(ZeruzEngine.Matrix4x4&,System.Boolean,ZeruzEngine.Matrix4x4&)")(
        &proj, renderIntoTexture ? 1 : 0, &result);
    return result;
}

void GL::GLClear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
{
    ZERUZ_INTERNAL_CALL(GLClearFn, "ZeruzEngine.GL::GLClear_Injected(System.Boolean,System.Boolean,ZeruzEngine.Color&,System.Single)")(
        clearDepth ? 1 : 0, clearColor ? 1 : 0, &backgroundColor, depth);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::GL)
