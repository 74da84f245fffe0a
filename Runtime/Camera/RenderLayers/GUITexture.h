// Textures drawn straight to the screen, without a renderer or a camera: a
// quad or a nine-slice grid in the device's dynamic vertex buffer, corners
// snapped to the pixel grid the GUI matrices and screen size describe.
//
// Thread rule: main thread only (the dynamic vertex buffer is the main
// thread's).
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

class Material;
class Object;
class ShaderPropertySheet;

struct GUIRect
{
    float x = 0, y = 0, width = 0, height = 0;
};
struct GUIPoint
{
    float x = 0, y = 0;
};
struct GUIVector4
{
    float x = 0, y = 0, z = 0, w = 0;
};

void SetGUIMatrices(const Matrix4x4f& matrix, const Matrix4x4f& inverse);
void SetGUIScreenSize(float width, float height);
const Matrix4x4f& GetGUIMatrix();
GUIPoint GetGUIScreenSize();

GUIPoint GUIPixelSnapPoint(GUIPoint p, GUIPoint* pixel = nullptr);
GUIRect GUIPixelSnapRect(const GUIRect& r, GUIRect* pixelRect = nullptr);

// Finds the two GUI shaders by name and makes their materials once; a shader
// not found is looked up again next time.
void LoadGUIShaders();
Material* GetGUITextureMaterial();
Material* GetGUIRoundedRectMaterial();
// Forgets the materials (they are destroyed with the objects that made them).
void ForgetGUIShaders();

// The texture is any texture object (or null).
void SetGUITextureProperties(ShaderPropertySheet& sheet, Object* texture);
void SetGUIRectProperties(ShaderPropertySheet& sheet, const GUIRect& rect, const GUIVector4& borderWidths, const GUIVector4& cornerRadiuses);

void DrawGUITexture(const GUIRect& screenRect, Object* texture, const GUIRect& sourceRect, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, uint32_t color, const GUIVector4& borderWidths, const GUIVector4& cornerRadiuses, Material* material,
                    int pass);
void DrawGUITexture(const GUIRect& screenRect, Object* texture, uint32_t color, Material* material, int pass);
void DrawGUITexture(const GUIRect& screenRect, Object* texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
                    uint32_t color, Material* material, int pass);
