// The shared resources of GUI drawing: the four GUI materials made on first
// use from their hidden shaders, the 16 x 16 clip texture with the matrix
// that maps the current clip rect onto it, the fonts styles fall back to,
// the default skin and the block pool of the dispatch's sorted calls.
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Math/Matrix4x4.h"

class BlockPool;
class Material;
class Object;
struct GUIStyle;
namespace TextRendering
{
class Font;
}

Material* GetIMGUIBlitMaterial();
Material* GetIMGUIClipMaterial();
Material* GetIMGUIClipTextMaterial();
Material* GetIMGUIRoundedRectMaterial();

// Makes rect the current GUI clip rect and sets the device's GUI
// clip-texture matrix from it.
void SetGUIClipRect(const GUIRect& rect);
GUIRect GetGUIClipRect();
// The matrix that maps the rect onto the clip texture's inner 14 x 14
// texels (texture coordinates 0.0625 to 0.9375).
Matrix4x4f GUIClipTextureMatrixFor(const GUIRect& rect);

TextRendering::Font* GetStyleFont(const GUIStyle& style);
TextRendering::Font* GetBuiltinDefaultFont();
void SetStyleDefaultFont(int32_t fontInstanceID);
// The default skin's managed object, or null (logged).
void* GetDefaultSkin();

// Forgets the materials and the clip texture: the next draw makes them.
void ResetGUIResources();
// The clip texture, made when missing (null without a graphics device).
Object* GetGUIClipTexture();
// Made from code: 16 x 16, alpha only, transparent one-texel border.
Object* CreateGUIClipTexture();

BlockPool& GetSortedGUICallPool();
void CreateSortedGUICallPool();
void DestroySortedGUICallPool();
