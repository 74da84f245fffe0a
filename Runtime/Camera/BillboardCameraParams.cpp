/*
 * Sets the billboard shader inputs for a camera: the face-camera keyword and three built-in
 * vectors. SetBillboardCameraParams computes and writes them directly. For a temporary change,
 * call SaveBillboardCameraParams, then ChangeBillboardCameraParams as often as needed, then
 * RestoreBillboardCameraParams, which brings back the state from before the first change.
 */
#include "Runtime/Camera/BillboardCameraParams.h"

#include <cmath>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
ShaderKeyword BillboardFaceKeyword()
{
    static const ShaderKeyword s_Keyword = CreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS");
    return s_Keyword;
}

// Null when the name is not a built-in vector or its index is out of range; callers then skip the
// value.
ShaderVector4f* BillboardVector(BuiltinValueStore& builtins, const char* name)
{
    int index = -1;
    if (!FindBuiltinVectorName(name, &index) || index < 0 || index >= kBuiltinVectorCount)
        return nullptr;
    return &builtins.GetVector(index);
}

void BillboardWrite(BuiltinValueStore& builtins, const char* name, const ShaderVector4f& value)
{
    // Marked as changed even when the name is not found and nothing is written.
    builtins.changed = 1;
    if (ShaderVector4f* v = BillboardVector(builtins, name))
        *v = value;
}
} // namespace

float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinValueStore& builtins, bool faceCameraPosition, const Matrix4x4f& worldToView,
                               const Vector3f& cameraPosition)
{
    if (faceCameraPosition)
        keywords.Enable(BillboardFaceKeyword());
    else
        keywords.Disable(BillboardFaceKeyword());
    const Vector3f d(worldToView.Get(2, 0), worldToView.Get(2, 1), worldToView.Get(2, 2));
    const Vector3f r(worldToView.Get(0, 0), worldToView.Get(0, 1), worldToView.Get(0, 2));
    const Vector3f up(0, 1, 0);
    // Crossing with up drops the vertical part, so the tangent is horizontal. For d = (0, 0, 1) it
    // is (-1, 0, 0), the normal is (0, 0, 1) and the angle is atan2(1, 0), about 1.5708.
    Vector3f t = Cross(d, up);
    const float lengthSqr = SqrMagnitude(t);
    // Looking straight along up: the view's own right axis.
    t = lengthSqr <= 0.000001f ? r : t / std::sqrt(lengthSqr);
    const Vector3f n = Normalize(Cross(up, t));
    float angle = std::atan2(-t.x, t.z);
    // Moves the angle from atan2's signed range to 0 up to one full turn: -1.5708 becomes about
    // 4.7124.
    if (angle < 0.0f)
        angle += 6.2831855f;
    BillboardWrite(builtins, "zeruz_BillboardTangent", ShaderVector4f{t.x, t.y, t.z, 0.0f});
    BillboardWrite(builtins, "zeruz_BillboardNormal", ShaderVector4f{n.x, n.y, n.z, 0.0f});
    BillboardWrite(builtins, "zeruz_BillboardCameraParams", ShaderVector4f{cameraPosition.x, cameraPosition.y, cameraPosition.z, angle});
    return angle;
}

void SaveBillboardCameraParams(SavedBillboardCameraParams& saved, ShaderKeywordSet& keywords, BuiltinValueStore& builtins)
{
    // Pointers are kept, not copies, so both objects must outlive the saved state.
    saved.keywords = &keywords;
    saved.builtins = &builtins;
    saved.changed = false;
    saved.keywordSet = keywords.IsEnabled(BillboardFaceKeyword());
    if (const ShaderVector4f* v = BillboardVector(builtins, "zeruz_BillboardTangent"))
        saved.tangent = *v;
    if (const ShaderVector4f* v = BillboardVector(builtins, "zeruz_BillboardNormal"))
        saved.normal = *v;
    if (const ShaderVector4f* v = BillboardVector(builtins, "zeruz_BillboardCameraParams"))
        saved.cameraParams = *v;
}

void ChangeBillboardCameraParams(SavedBillboardCameraParams& saved, bool faceCameraPosition, const Matrix4x4f& worldToView, const Vector3f& position)
{
    // Dereferences the saved pointers unchecked, so a save must come first.
    SetBillboardCameraParams(*saved.keywords, *saved.builtins, faceCameraPosition, worldToView, position);
    saved.changed = true;
}

void RestoreBillboardCameraParams(SavedBillboardCameraParams& saved)
{
    // Does nothing unless ChangeBillboardCameraParams ran since the save. Direct calls to
    // SetBillboardCameraParams do not set the mark and are not undone by themselves.
    if (!saved.changed || saved.keywords == nullptr)
        return;
    if (saved.keywordSet)
        saved.keywords->Enable(BillboardFaceKeyword());
    else
        saved.keywords->Disable(BillboardFaceKeyword());
    BillboardWrite(*saved.builtins, "zeruz_BillboardTangent", saved.tangent);
    BillboardWrite(*saved.builtins, "zeruz_BillboardNormal", saved.normal);
    BillboardWrite(*saved.builtins, "zeruz_BillboardCameraParams", saved.cameraParams);
    // Makes a second restore a no-op.
    saved.changed = false;
}
