// The font asset: a static (bitmap) font with a baked glyph table, or a
// dynamic one whose glyphs FreeType rasterises on demand into the font's own
// 8-bit alpha texture.  The data and the face and glyph work live in the
// font's FontImpl.
//
// Thread rule: main thread, except loading, which may run on the loading
// thread before the asset is published.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedTypes.h"

class Material;
class Texture;

namespace TextRendering
{
class FontImpl;

class Font : public NamedObject
{
    ZERUZ_OBJECT_TYPE(Font)
    ZERUZ_DECLARE_TRANSFER(Font)
public:
    explicit Font(MemLabelId label);
    ~Font() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;

    FontImpl& GetImpl() { return *m_Impl; }
    const FontImpl& GetImpl() const { return *m_Impl; }

    // The texture's instance ID: m_Texture when it resolves, else the
    // "_MainTex" of the default material, else 0.
    int32_t GetFontTexture() const;
    Texture* GetFontTexturePtr() const;
    bool IsDynamic() const;
    int32_t GetDefaultMaterial() const { return m_DefaultMaterial.m_InstanceID; }
    void SetDefaultMaterial(int32_t instanceID) { m_DefaultMaterial.m_InstanceID = instanceID; }
    void SetTexture(int32_t instanceID) { m_Texture.m_InstanceID = instanceID; }
    int32_t GetTextureReference() const { return m_Texture.m_InstanceID; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    bool HasCharacter(uint32_t code);

    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 16;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;

private:
    FontImpl* m_Impl;
};

// The built-in "Arial.ttf", or null when the built-in resources lack it.
Font* GetDefaultFont();

void RegisterFontClass();
} // namespace TextRendering
