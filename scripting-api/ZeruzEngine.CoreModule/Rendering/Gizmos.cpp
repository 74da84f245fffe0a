/*
 * Hands each gizmo call to the engine, passing vectors, colours and matrices as addresses of
 * by-value parameters, which stay valid until the call returns. Colour and matrix are set through
 * separate calls and no copy of them is held here.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Gizmos.h"

namespace ZeruzEngine
{
namespace
{
// Shared by three calls: the line reads the pair as two end points, the cubes as centre and size.
typedef void GizmoTwoPointsFn(Vector3*, Vector3*);
typedef void GizmoIconFn(Vector3*, System::String*, int32_t);
// Serves both colour calls: the getter's pointer is written by the engine, the setter's is read.
typedef void GizmoColorFn(Color*);
typedef void GizmoMatrixFn(Matrix4x4*);
}  // namespace

void Gizmos::DrawLine(Vector3 from, Vector3 to)
{
    ZERUZ_INTERNAL_CALL(GizmoTwoPointsFn, "ZeruzEngine.Gizmos::DrawLine_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)")(&from, &to);
}

void Gizmos::DrawWireCube(Vector3 center, Vector3 size)
{
    ZERUZ_INTERNAL_CALL(GizmoTwoPointsFn, "ZeruzEngine.Gizmos::DrawWireCube_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)")(&center, &size);
}

void Gizmos::DrawCube(Vector3 center, Vector3 size)
{
    ZERUZ_INTERNAL_CALL(GizmoTwoPointsFn, "ZeruzEngine.Gizmos::DrawCube_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)")(&center, &size);
}

void Gizmos::DrawIcon(Vector3 center, Ref<System::String> name, bool allowScaling)
{
    ZERUZ_INTERNAL_CALL(GizmoIconFn, "ZeruzEngine.Gizmos::DrawIcon_Injected(ZeruzEngine.Vector3&,System.String,System.Boolean)")(
        &center, name.Get(), allowScaling ? 1 : 0);
}

Color Gizmos::get_color()
{
    // Gives the engine a defined place to write the colour.
    Color result(0, 0, 0, 0);
    ZERUZ_INTERNAL_CALL(GizmoColorFn, "ZeruzEngine.Gizmos::get_color_Injected(ZeruzEngine.Color&)")(&result);
    return result;
}

void Gizmos::set_color(Color value)
{
    ZERUZ_INTERNAL_CALL(GizmoColorFn, "ZeruzEngine.Gizmos::set_color_Injected(ZeruzEngine.Color&)")(&value);
}

void Gizmos::set_matrix(Matrix4x4 value)
{
    ZERUZ_INTERNAL_CALL(GizmoMatrixFn, "ZeruzEngine.Gizmos::set_matrix_Injected(ZeruzEngine.Matrix4x4&)")(&value);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Gizmos)
