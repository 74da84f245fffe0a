/*
 * Turns a component's UTF-8 string into a mesh of glyph quads and gives that mesh to the
 * MeshRenderer on the same game object. SetupRenderer attaches the mesh and fills an empty first
 * material slot. RebuildMesh takes the layout from the shared generator cache, places it by anchor
 * and alignment, and writes one submesh per text material. Both run after loading on an active
 * object, while adding the component runs only the setup. The component owns the mesh and destroys
 * it in its cleanup.
 */
#include "Modules/TextRendering/Public/TextMesh.h"

#include <algorithm>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Strings/ConvertUTF.h"

template<>
struct SerializeTraits<ColorRGBA32>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        // Red is the lowest byte: r=1, g=2, b=3, a=4 packs to 0x04030201. The unpacking below
        // picks up a value that was read, and gives back the same colour when the transfer only
        // writes.
        uint32_t rgba = uint32_t(data.r) | uint32_t(data.g) << 8 | uint32_t(data.b) << 16 | uint32_t(data.a) << 24;
        transfer.Transfer(rgba, "rgba");
        data = ColorRGBA32(uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24));
    }
};

namespace TextRenderingPrivate
{
RuntimeTypeRecord TextMesh::s_TypeRecord;

namespace
{
// At one quad per byte, 16383 bytes make 65532 vertices, which 16-bit indices can still address.
constexpr size_t kMaxTextMeshBytes = 16383;

TextRendering::Font* s_TextMeshDefaultFont = nullptr;
// Separate from the pointer, so that a lookup that found no font is remembered too and not
// repeated.
bool s_TextMeshDefaultFontLookedUp = false;

void TextMeshComponentAdded(void* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(receiver)->SetupRenderer();
}

void TextMeshClassPostInit()
{
    if (kOnDidAddComponent.messageIndex >= 0)
        MessageHandler::Get().RegisterMessageCallback(TypeOf<TextMesh>(), kOnDidAddComponent, &TextMeshComponentAdded,
                                                      kOnDidAddComponent.parameterType);
}

// The byte count of the text's first at most limit bytes that ends on a
// whole UTF-8 sequence.
size_t TextMeshWholeSequenceLength(const core::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t cut = limit;
    // Back up over continuation bytes to the start of the sequence the limit
    // splits, unless that sequence ends exactly at the limit.
    size_t start = cut;
    // text[cut] is the first byte to be dropped; it exists because the text is longer than the
    // limit. With limit 5 and a two-byte sequence at bytes 4 and 5, text[5] is a continuation
    // byte, so start falls to 4 and the sequence is dropped whole.
    while (start > 0 && (uint8_t(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}
} // namespace

TextMesh::TextMesh(MemLabelId label) : Zeruz::Component(label), m_Text(label) {}

TextMesh::~TextMesh() = default;

void TextMesh::CleanupBeforeDestroy()
{
    // GetMesh created this mesh for the component alone, so it has to go with the component.
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
    m_Mesh = nullptr;
    Zeruz::Component::CleanupBeforeDestroy();
}

void TextMesh::Reset()
{
    Zeruz::Component::Reset();
    m_OffsetZ = 0;
    m_CharacterSize = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kAlignBytesFlag);
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle", 0x800000);
    transfer.Transfer(m_RichText, "m_RichText", kAlignBytesFlag);
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}
ZERUZ_IMPLEMENT_TRANSFER(TextMesh)

void TextMesh::AwakeFromLoad(int awakeMode)
{
    Zeruz::Component::AwakeFromLoad(awakeMode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
    {
        // The setup comes first because it alone fills the material slot; RebuildMesh then builds
        // the geometry and attaches the mesh again.
        SetupRenderer();
        RebuildMesh();
    }
}

TextRendering::Font* TextMesh::GetFont() const
{
    // The font is held by instance ID, so it is resolved on each call. An ID that resolves to
    // nothing, or to an object of another type, falls back to the default font, which may itself
    // be null; callers check for that.
    Object* o = Object::IDToPointer(m_Font.m_InstanceID);
    if (o != nullptr && o->Is<TextRendering::Font>())
        return static_cast<TextRendering::Font*>(o);
    if (!s_TextMeshDefaultFontLookedUp)
    {
        s_TextMeshDefaultFontLookedUp = true;
        s_TextMeshDefaultFont = TextRendering::GetDefaultFont();
    }
    return s_TextMeshDefaultFont;
}

Mesh* TextMesh::GetMesh()
{
    // Created on first use, so the pointer stays null until the renderer setup or a rebuild needs
    // it.
    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->Reset();
        m_Mesh->AwakeFromLoad(4);
        m_Mesh->SetHideFlags(61);
    }
    return m_Mesh;
}

void TextMesh::SetupRenderer()
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    renderer->SetMeshFromFilter(GetMesh()->GetInstanceID());
    if (renderer->GetMaterialCount() >= 1)
    {
        Object* slot0 = Object::IDToPointer(renderer->GetMaterial(0));
        TextRendering::Font* font = GetFont();
        // Only a slot whose ID resolves to no object gets the font's material; a material already
        // assigned is kept.
        if (slot0 == nullptr && font != nullptr)
            renderer->SetMaterialIDAt(0, font->GetDefaultMaterial());
    }
}

void TextMesh::RebuildMesh()
{
    size_t bytes = m_Text.size();
    if (bytes > kMaxTextMeshBytes)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "String too long for TextMesh (length %zu). Cutting off characters.", bytes);
        bytes = TextMeshWholeSequenceLength(m_Text, kMaxTextMeshBytes);
    }
    // UTF-16 never needs more units than the UTF-8 text has bytes (a four-byte sequence gives two
    // units). The extra element keeps the buffer non-empty for an empty text.
    std::vector<uint16_t> units(bytes + 1);
    size_t count = 0;
    UTF8ToUTF16(m_Text.c_str(), bytes, units.data(), count);
    units.resize(std::min(count, bytes));
    TextRendering::Font* font = GetFont();
    // The cache owns the result, and a purge or flush destroys it, so the reference is used only
    // within this call. The final 5 is the number of frames the entry may stay unused.
    TextRendering::CachedTextGenerator& g = TextRendering::GetCachedTextGenerator(
        units.data(), units.size(), font != nullptr ? &font->GetImpl() : nullptr, m_Anchor, m_Alignment, m_RichText, false, m_Color, m_FontSize,
        0, m_TabSize, m_LineSpacing, 1.0f, m_FontStyle, 5);
    const float w = g.textRect.width, h = g.textRect.height;
    // The negative width and doubled height make GetOrigin return the shift that puts the anchor
    // at the local origin, given that y is flipped below. For w=10 and h=4, anchor 0 gives (0, 0),
    // anchor 4 gives (-5, 2) and anchor 8 gives (-10, 4).
    TextRendering::TextPoint origin = g.GetOrigin(TextRendering::Rectf{0, 0, -w, 2 * h});
    // Alignment moves the origin back to the right: with w=10 and anchor 4, x goes from -5 to 0
    // for alignment 1 and to 5 for alignment 2.
    if (m_Alignment == 1)
        origin.x += w / 2;
    else if (m_Alignment == 2)
        origin.x += w;
    const float k = (font != nullptr ? font->GetImpl().m_PixelScale : 1.0f) * m_CharacterSize;
    Mesh& mesh = *GetMesh();
    mesh.Clear(false);
    const size_t quads = g.vertices.size() / 4;
    // 65536 vertices, or 16384 quads, is the most that 16-bit indices reach. Above that no
    // vertices are copied.
    if (quads != 0 && quads * 4 <= 65536)
    {
        std::vector<Vector3f> positions;
        std::vector<uint8_t> colours;
        std::vector<float> uvs;
        positions.reserve(g.vertices.size());
        for (const TextRendering::LayoutVertex& v : g.vertices)
        {
            // Layout y is subtracted because it grows downwards while mesh y grows upwards.
            // m_OffsetZ is added after scaling, so the character size does not change it.
            positions.emplace_back(k * (v.x + origin.x), k * (origin.y - v.y), k * v.z + m_OffsetZ);
            colours.insert(colours.end(), {v.colour.r, v.colour.g, v.colour.b, v.colour.a});
            uvs.insert(uvs.end(), {v.u, v.v});
        }
        mesh.SetVertices(positions.data(), positions.size());
        mesh.SetColors32(colours.data(), positions.size());
        mesh.SetUVs(0, uvs.data(), 2, positions.size());
    }
    if (quads != 0 && WriteQuadIndices(mesh, g.quadsPerMaterial))
    {
        const TextRendering::Rectf r = g.textRect;
        const Vector3f centre(k * (r.x + r.width / 2 + origin.x), k * (origin.y - (r.y + r.height / 2)), m_OffsetZ);
        AABB bounds;
        bounds.center = centre;
        // A negative character size mirrors the text, but extents must not be negative, hence the
        // absolute value. The depth is zero because the text is treated as flat.
        bounds.extent = Vector3f(std::fabs(k) * r.width / 2, std::fabs(k) * r.height / 2, 0);
        mesh.SetBounds(bounds);
    }
    if (GetGameObjectPtr() != nullptr)
        if (MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>())
            renderer->SetMeshFromFilter(mesh.GetInstanceID());
}

// Relies on the vertices being sorted by material, so that running counts are enough to find each
// material's quads. Returns false only when the vertex limit is exceeded, after emptying the mesh.
bool TextMesh::WriteQuadIndices(Mesh& mesh, const std::vector<int32_t>& quadsPerMaterial)
{
    int64_t total = 0;
    for (int32_t q : quadsPerMaterial)
        total += q;
    if (total == 0)
        return true;
    if (total * 4 > 65536)
    {
        ErrorString("Text mesh generation is limited to 64K vertices!");
        mesh.Clear(false);
        return false;
    }
    mesh.SetSubMeshCount(uint32_t(std::max<size_t>(quadsPerMaterial.size(), 1)), false);
    uint32_t first = 0;
    for (size_t m = 0; m < quadsPerMaterial.size(); ++m)
    {
        std::vector<uint16_t> indices;
        for (int32_t q = 0; q < quadsPerMaterial[m]; ++q)
        {
            // For counts {2, 3}, material 1 starts at quad 2, so its first v is 8 and its first
            // indices are 9, 10, 8, 10, 11, 8.
            const uint16_t v = uint16_t((first + uint32_t(q)) * 4);
            indices.insert(indices.end(), {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v});
        }
        // A material without quads still gets its empty index list, so submesh numbers stay equal
        // to material numbers.
        mesh.SetIndices(indices.data(), uint32_t(indices.size()), uint32_t(m), kPrimitiveTriangles, kSetIndicesFrom16Bit);
        first += uint32_t(quadsPerMaterial[m]);
    }
    return true;
}

void RebuildAllTextMeshes()
{
    // The generator cache must be flushed before this runs; otherwise RebuildMesh finds the entry
    // for the unchanged text and copies its old texture coordinates.
    std::vector<Object*> meshes;
    Object::FindObjectsOfType(TypeOf<TextMesh>(), meshes);
    for (Object* o : meshes)
        static_cast<TextMesh*>(o)->RebuildMesh();
}

void RegisterTextMeshClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&TextMesh::s_TypeRecord, {"TextMesh", "TextRenderingPrivate", 102, TypeOf<Zeruz::Component>(), false, false},
                        &ProduceObjectOfClass<TextMesh>, sizeof(TextMesh), "TextRendering", nullptr, &TextMeshClassPostInit);
}
} // namespace TextRenderingPrivate
