// The text mesh component: lays out its text through the cached text
// generators and writes the quads into a mesh of its own, one submesh per
// material, which the game object's mesh renderer draws.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"

class Mesh;

namespace TextRendering
{
class Font;
}

namespace TextRenderingPrivate
{
class TextMesh : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(TextMesh)
    ZERUZ_DECLARE_TRANSFER(TextMesh)
public:
    explicit TextMesh(MemLabelId label);
    ~TextMesh() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;

    void RebuildMesh();
    void SetupRenderer();
    Mesh* GetMesh();
    TextRendering::Font* GetFont() const;
    // Six 16-bit indices per quad into one submesh per material; false, with
    // the mesh emptied, when the quads need more than 65536 vertices.
    static bool WriteQuadIndices(Mesh& mesh, const std::vector<int32_t>& quadsPerMaterial);

    void SetText(const char* text) { m_Text = text; }
    const core::string& GetText() const { return m_Text; }
    void SetFont(int32_t fontID) { m_Font.m_InstanceID = fontID; }

    core::string m_Text;
    PPtr<TextRendering::Font> m_Font;
    float m_OffsetZ = 0;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_RichText = true;

private:
    Mesh* m_Mesh = nullptr;
};

void RegisterTextMeshClass();
// Every text mesh of the scene regenerates its mesh.
void RebuildAllTextMeshes();
} // namespace TextRenderingPrivate
