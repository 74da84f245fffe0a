// Mesh effects: components beside a graphic that edit its geometry after
// it is built (a shadow copy, four outline copies, positions into uv1).
//
// Thread rule: main thread.
#pragma once
#include "ui/Core/Graphic.h"

namespace ZeruzUI
{
// Base of the mesh effects: a subclass supplies the VertexHelper form, and the older Mesh form is
// built on top of it here.
struct MeshEffectBase : UIComponentBase, IMeshModifier
{
    Ref<Graphic> m_Graphic;

    Ref<Graphic> get_graphic();
    [[deprecated("use IMeshModifier.ModifyMesh (VertexHelper verts) instead")]]
    void ModifyMesh(Ref<Mesh> mesh) override;
    void ModifyMesh(Ref<VertexHelper> helper) override = 0;
    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;

    ZERUZ_CLASS(MeshEffectBase, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "MeshEffectBase");
};

// Outline inherits these settings and the pass routine, and replaces only ModifyMesh.
struct Shadow : MeshEffectBase
{
    Color m_ShadowColor;
    Vector2 m_ShadowOffset;
    bool m_MultiplyAlpha;

    void Ctor();
    Color get_shadowColor() { return m_ShadowColor; }
    void set_shadowColor(Color value);
    Vector2 get_shadowOffset() { return m_ShadowOffset; }
    void set_shadowOffset(Vector2 value);
    bool get_multiplyAlpha() { return m_MultiplyAlpha; }
    void set_multiplyAlpha(bool value);
    void AppendShadowPass(List<UIVertex>* verts, Color32 color, int32_t start, int32_t end, float x, float y);
    void ApplyShadowPass(List<UIVertex>* verts, Color32 color, int32_t start, int32_t end, float x, float y)
    {
        AppendShadowPass(verts, color, start, end, x, y);
    }
    // Declaring this overload hides the base class's Mesh overload by name; the using-declaration
    // that follows brings it back for callers holding a Shadow.
    void ModifyMesh(Ref<VertexHelper> helper) override;
    using MeshEffectBase::ModifyMesh;
    // The colour in 8 bits: clamped, scaled and truncated.
    static Color32 ToShadow32(Color c);

    ZERUZ_CLASS(Shadow, MeshEffectBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Shadow");
};

// Uses Shadow's colour, offset and alpha settings for copies in four diagonal directions. Each
// vertex of the triangle stream becomes five, so the cost grows quickly on large meshes.
struct Outline : Shadow
{
    void ModifyMesh(Ref<VertexHelper> helper) override;
    using MeshEffectBase::ModifyMesh;
    ZERUZ_CLASS(Outline, Shadow, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Outline");
};

// Moves nothing and adds no vertices; it only gives a shader the local x and y through uv1.
struct PositionAsUV1 : MeshEffectBase
{
    void ModifyMesh(Ref<VertexHelper> helper) override;
    using MeshEffectBase::ModifyMesh;
    ZERUZ_CLASS(PositionAsUV1, MeshEffectBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "PositionAsUV1");
};
}  // namespace ZeruzUI
