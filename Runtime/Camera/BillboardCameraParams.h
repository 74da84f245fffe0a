// The camera vectors billboard shaders orient their quads by, written into
// the device's built-in values whenever a view is set up (a camera's, or a
// light's while its shadow map is drawn), and the save-and-restore that
// shadow rendering wraps around its own views.
#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GfxDeviceStats.h"

class ShaderKeywordSet;

// Sets or clears "BILLBOARD_FACE_CAMERA_POS" and writes the tangent, normal
// and camera parameters (position and the view's angle around up); answers
// the angle.
float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinValueStore& builtins, bool faceCameraPosition, const Matrix4x4f& worldToView,
                               const Vector3f& cameraPosition);

struct SavedBillboardCameraParams
{
    ShaderKeywordSet* keywords = nullptr;
    BuiltinValueStore* builtins = nullptr;
    ShaderVector4f tangent{};
    ShaderVector4f normal{};
    ShaderVector4f cameraParams{};
    bool keywordSet = false;
    bool changed = false;
};

void SaveBillboardCameraParams(SavedBillboardCameraParams& saved, ShaderKeywordSet& keywords, BuiltinValueStore& builtins);
void ChangeBillboardCameraParams(SavedBillboardCameraParams& saved, bool faceCameraPosition, const Matrix4x4f& worldToView, const Vector3f& position);
// Puts back what was saved, only when it was changed since.
void RestoreBillboardCameraParams(SavedBillboardCameraParams& saved);
