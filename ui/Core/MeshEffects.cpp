/*
 * Edits the vertices a graphic has built, through the VertexHelper handed to each effect's
 * ModifyMesh. Enabling, disabling, animating or setting a property only marks the graphic's
 * vertices dirty, and the effect shows once the graphic rebuilds. Shadow and Outline flatten the
 * mesh to a triangle stream in a pooled list, append copies pass by pass and write the whole
 * stream back, while PositionAsUV1 rewrites vertices in place.
 */
#include "ui/Core/MeshEffects.h"

#include "ui/Core/DeprecatedMembers.h"

namespace ZeruzUI
{
namespace
{
// Raises the list's capacity to exactly `capacity` in one step, where adding
// would double it again and again.
void RaiseCapacity(List<UIVertex>* verts, int32_t capacity)
{
    if (verts->get_Capacity() >= capacity)
        return;
    Ref<rt::Array<UIVertex>> bigger = rt::NewArray<UIVertex>(capacity);
    const int32_t n = verts->get_Count();
    for (int32_t i = 0; i < n; ++i)
        bigger->data()[i] = verts->_items->data()[i];
    // Only the backing array is swapped; the count stays the same, so the new slots are spare
    // room, not vertices.
    verts->_items = bigger;
}
}  // namespace

Ref<Graphic> MeshEffectBase::get_graphic()
{
    // Remembered once found; while there is no Graphic the search is repeated on each call and
    // null is returned, so callers test the result.
    if (m_Graphic.IsNull())
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

// The old mesh form's own definition: gcc counts it as a use.
ZERUZ_UI_USES_DEPRECATED_BEGIN
void MeshEffectBase::ModifyMesh(Ref<Mesh> mesh)
{
    // The helper starts from the mesh's content, the subclass's VertexHelper overload edits it,
    // and FillMesh writes the result back into the same mesh.
    Ref<VertexHelper> helper = rt::New<VertexHelper>(mesh);
    try
    {
        ModifyMesh(helper);
        helper->FillMesh(mesh);
    }
    catch (...)
    {
        helper->Dispose();
        throw;
    }
    helper->Dispose();
}
ZERUZ_UI_USES_DEPRECATED_END

void MeshEffectBase::OnEnable()
{
    if (!get_graphic().IsNull())
        get_graphic()->MarkVerticesDirty();
}

void MeshEffectBase::OnDisable()
{
    if (!get_graphic().IsNull())
        get_graphic()->MarkVerticesDirty();
}

void MeshEffectBase::OnDidApplyAnimationProperties()
{
    if (!get_graphic().IsNull())
        get_graphic()->MarkVerticesDirty();
}

void MeshEffectBase::rt_Describe(rt::ClassBuilder<MeshEffectBase>& b)
{
    b.Implements<IMeshModifier>().Field("m_Graphic", &MeshEffectBase::m_Graphic, rt::kFieldPrivate | rt::kFieldNotSerialized);
}

// --- shadow --------------------------------------------------------------------------------------------

void Shadow::Ctor()
{
    m_ShadowColor = Color(0, 0, 0, 0.5f);
    m_ShadowOffset = Vector2(1, -1);
    m_MultiplyAlpha = true;
}

void Shadow::set_shadowColor(Color value)
{
    m_ShadowColor = value;
    if (!get_graphic().IsNull())
        get_graphic()->MarkVerticesDirty();
}

void Shadow::set_shadowOffset(Vector2 value)
{
    // Each component is limited to -600 to 600 before the comparison, so asking for 900 while 600
    // is stored counts as no change. The threshold is on the squared distance, a move of about
    // 0.00001.
    auto limit = [](float v) { return v > 600 ? 600.0f : (v < -600 ? -600.0f : v); };
    value = Vector2(limit(value.x), limit(value.y));
    const float dx = value.x - m_ShadowOffset.x, dy = value.y - m_ShadowOffset.y;
    if (dx * dx + dy * dy < 9.9999994e-11f)
        return;
    m_ShadowOffset = value;
    if (!get_graphic().IsNull())
        get_graphic()->MarkVerticesDirty();
}

void Shadow::set_multiplyAlpha(bool value)
{
    m_MultiplyAlpha = value;
    if (!get_graphic().IsNull())
        get_graphic()->MarkVerticesDirty();
}

Color32 Shadow::ToShadow32(Color c)
{
    auto byte = [](float v) { return static_cast<uint8_t>((v < 0 ? 0 : (v > 1 ? 1 : v)) * 255.0f); };
    Color32 out;
    out.r = byte(c.r);
    out.g = byte(c.g);
    out.b = byte(c.b);
    out.a = byte(c.a);
    return out;
}

// Each source vertex is copied to the end unchanged and its old slot becomes the shadow, so
// shadows come first in the stream and are drawn beneath the originals. With six vertices and the
// range 0 to 6, slots 0 to 5 become shadow and 6 to 11 hold the originals.
void Shadow::AppendShadowPass(List<UIVertex>* verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    RaiseCapacity(verts, verts->get_Count() + end - start);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex v = verts->get_Item(i);
        verts->Add(v);
        v.position.x += x;
        v.position.y += y;
        Color32 shadow = color;
        // Slot i still holds the original here, so its own alpha is multiplied in: 127 with a
        // vertex alpha of 128 gives 16256 / 255, cut to 63.
        if (m_MultiplyAlpha)
            shadow.a = static_cast<uint8_t>((static_cast<int32_t>(color.a) * static_cast<int32_t>(verts->get_Item(i).color.a)) / 255);
        v.color = shadow;
        verts->set_Item(i, v);
    }
}

void Shadow::ModifyMesh(Ref<VertexHelper> helper)
{
    if (!IsActive())
        return;
    Ref<List<UIVertex>> stream = SharedListPool<UIVertex>::Get();
    helper->GetTriangleStream(stream);
    AppendShadowPass(stream.Get(), ToShadow32(m_ShadowColor), 0, stream->get_Count(), m_ShadowOffset.x, m_ShadowOffset.y);
    // The stream already contains the original triangles; without this they would be in the mesh
    // twice.
    helper->Clear();
    helper->AddTriangleStream(stream);
    SharedListPool<UIVertex>::Release(stream);
}

void Shadow::rt_Describe(rt::ClassBuilder<Shadow>& b)
{
    b.Field("m_ShadowColor", &Shadow::m_ShadowColor, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_ShadowOffset", &Shadow::m_ShadowOffset, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_MultiplyAlpha", &Shadow::m_MultiplyAlpha, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Ctor<&Shadow::Ctor>();
}

void Outline::ModifyMesh(Ref<VertexHelper> helper)
{
    if (!IsActive())
        return;
    Ref<List<UIVertex>> stream = SharedListPool<UIVertex>::Get();
    helper->GetTriangleStream(stream);
    const int32_t n = stream->get_Count();
    // The four copies and the source: one growth for all four passes.
    RaiseCapacity(stream.Get(), 5 * n);
    const Color32 colour = ToShadow32(m_ShadowColor);
    const float dx = m_ShadowOffset.x, dy = m_ShadowOffset.y;
    // Each pass starts where the previous one put the untouched copies. For n = 6 the passes start
    // at 0, 6, 12 and 18, and the originals finish in slots 24 to 29, above the four offset
    // copies.
    AppendShadowPass(stream.Get(), colour, 0, n, dx, dy);
    AppendShadowPass(stream.Get(), colour, n, 2 * n, dx, -dy);
    AppendShadowPass(stream.Get(), colour, 2 * n, 3 * n, -dx, dy);
    AppendShadowPass(stream.Get(), colour, 3 * n, 4 * n, -dx, -dy);
    helper->Clear();
    helper->AddTriangleStream(stream);
    SharedListPool<UIVertex>::Release(stream);
}

void Outline::rt_Describe(rt::ClassBuilder<Outline>&) {}

void PositionAsUV1::ModifyMesh(Ref<VertexHelper> helper)
{
    UIVertex v;
    // Covers the vertices present at this moment, so copies made by an effect that ran earlier get
    // their uv1 too.
    for (int32_t i = 0; i < helper->get_vertexCount(); ++i)
    {
        helper->ReadVertex(&v, i);
        v.uv1 = Vector2(v.position.x, v.position.y);
        helper->WriteVertex(v, i);
    }
}

void PositionAsUV1::rt_Describe(rt::ClassBuilder<PositionAsUV1>&) {}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::MeshEffectBase)
ZERUZ_REGISTER(ZeruzUI::Shadow)
ZERUZ_REGISTER(ZeruzUI::Outline)
ZERUZ_REGISTER(ZeruzUI::PositionAsUV1)
