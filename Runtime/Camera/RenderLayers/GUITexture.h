// Textures drawn straight to the screen, without a renderer or a camera: a
// quad or a nine-slice grid in the device's dynamic vertex buffer, corners
// snapped to the pixel grid the GUI matrices and screen size describe.
//
// Thread rule: main thread only (the dynamic vertex buffer is the main
// thread's).
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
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

// The GUI pixel space of a target of width x height pixels while it lives:
// the viewport over the whole target, a projection from pixels with the
// origin at the top left and y growing down (depth -1 to 100), identity
// view and world; the same projection is the GUI matrix and the target size
// the GUI screen size, so snapping follows the target's pixels.  It puts
// back the device's matrices and viewport, the GUI matrices and the screen
// size it found.
class GUIPixelSpaceScope
{
public:
    GUIPixelSpaceScope(GfxDevice& device, int width, int height);
    ~GUIPixelSpaceScope();
    GUIPixelSpaceScope(const GUIPixelSpaceScope&) = delete;
    GUIPixelSpaceScope& operator=(const GUIPixelSpaceScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection, m_GUIMatrix, m_GUIInverse;
    RectInt m_Viewport;
    float m_ScreenWidth, m_ScreenHeight;
};

// The pixel size of the device's active colour target (the back buffer's
// when no texture is bound), or (0, 0) when it has none.
void GetActiveGUITargetSize(GfxDevice& device, int& width, int& height);

GUIPoint GUIPixelSnapPoint(GUIPoint p, GUIPoint* pixel = nullptr);
GUIRect GUIPixelSnapRect(const GUIRect& r, GUIRect* pixelRect = nullptr);

// Device-pixel alignment of the immediate-mode GUI: the target's pixel size
// (0 switches alignment off) and the matrix from GUI space to clip space
// with its inverse; rects and points then snap to whole target pixels.
void SetDevicePixelAlignment(int width, int height, const Matrix4x4f& matrix, const Matrix4x4f& inverse);
GUIRect AlignRectToDevicePixels(const GUIRect& r);
GUIPoint AlignPointToDevicePixels(GUIPoint p);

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
