// The texture base as the format, read-back and binding code see it.  The
// texture classes implement these queries.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"

enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

class Texture
{
public:
    virtual ~Texture() = default;

    // The stored ID, or the ID the texture answers for binding when not.
    virtual uint32_t GetTextureID(bool storedID) const = 0;
    virtual TextureDimension GetDimension() const = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetDepthOrArrayLength() const { return 1; }
    virtual int GetMipmapCount() const { return 1; }
    virtual bool GetStoredColorSpaceIsSRGB() const = 0;
    // kTexFormatNone for render textures.
    virtual TextureFormat GetTextureFormat() const = 0;
    virtual RenderTextureFormat GetRenderTextureFormat() const { return kRTFormatCount; }
    virtual bool IsRenderTexture() const { return false; }

    // Binding-record queries: the two further properties, texel size and
    // the size reported for the chosen ID kind.
    virtual int32_t GetBindingProperty(int index) const = 0;
    virtual float GetTexelSizeX() const = 0;
    virtual float GetTexelSizeY() const = 0;
    virtual int GetBindingWidth(bool storedID) const = 0;
    virtual int GetBindingHeight(bool storedID) const = 0;
    // HDR encoding of the texture's colours (see GetTextureDecodeValues).
    virtual int GetUsageMode() const { return 0; }
};
