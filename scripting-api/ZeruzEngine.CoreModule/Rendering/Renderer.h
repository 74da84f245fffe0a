// Renderers as scripts see them: whether they draw, whether a camera saw
// them, their world bounds, sorting values, materials and property block.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace ZeruzEngine
{
struct Renderer : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isVisible();
    int32_t get_sortingLayerID();
    int32_t get_sortingOrder();
    Bounds get_bounds();

    // The renderer's own copy of its first material, made on first access.
    Ref<Material> get_material() { return GetMaterial(); }
    void set_material(Ref<Material> value) { SetMaterial(value); }
    Ref<Material> get_sharedMaterial() { return GetSharedMaterial(); }
    void set_sharedMaterial(Ref<Material> value) { SetMaterial(value); }
    // A new array on every call, of the renderer's own copies.
    Ref<rt::Array<Ref<Material>>> get_materials() { return GetMaterialArray(); }

    // A null or disposed block clears the renderer's block.
    void SetPropertyBlock(Ref<MaterialPropertyBlock> properties) { Internal_SetPropertyBlock(properties); }
    // Fills the caller's block; a null or disposed one raises.
    void GetPropertyBlock(Ref<MaterialPropertyBlock> dest) { Internal_GetPropertyBlock(dest); }

    Ref<Material> GetMaterial();
    Ref<Material> GetSharedMaterial();
    void SetMaterial(Ref<Material> material);
    Ref<rt::Array<Ref<Material>>> GetMaterialArray();
    void Internal_SetPropertyBlock(Ref<MaterialPropertyBlock> properties);
    void Internal_GetPropertyBlock(Ref<MaterialPropertyBlock> dest);

    ZERUZ_CLASS(Renderer, Component, ZERUZ_CORE_MODULE, "ZeruzEngine", "Renderer")
    {
        b.Method<&Renderer::get_enabled>("get_enabled");
        b.Method<&Renderer::set_enabled>("set_enabled");
        b.Method<&Renderer::get_isVisible>("get_isVisible");
        b.Method<&Renderer::get_sortingLayerID>("get_sortingLayerID");
        b.Method<&Renderer::get_sortingOrder>("get_sortingOrder");
        b.Method<&Renderer::get_bounds>("get_bounds");
        b.Method<&Renderer::get_material>("get_material");
        b.Method<&Renderer::set_material>("set_material");
        b.Method<&Renderer::get_sharedMaterial>("get_sharedMaterial");
        b.Method<&Renderer::set_sharedMaterial>("set_sharedMaterial");
        b.Method<&Renderer::get_materials>("get_materials");
        b.Method<&Renderer::SetPropertyBlock>("SetPropertyBlock");
        b.Method<&Renderer::GetPropertyBlock>("GetPropertyBlock");
    }
};

// Draws the mesh of the mesh filter on its game object.
struct MeshRenderer : Renderer
{
    // Named by the engine's class table so the class stays in the build.
    void DontStripMeshRenderer() {}

    ZERUZ_CLASS(MeshRenderer, Renderer, ZERUZ_CORE_MODULE, "ZeruzEngine", "MeshRenderer")
    {
        b.Method<&MeshRenderer::DontStripMeshRenderer>("DontStripMeshRenderer");
    }
};

// A renderer that deforms its mesh by bones and blend shapes.
struct SkinnedMeshRenderer : Renderer
{
    Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(Ref<Mesh> value);
    // 0 for an index past the mesh's blend shapes or the stored weights.
    float GetBlendShapeWeight(int32_t index);
    // An index past the mesh's blend shapes is logged by the engine.
    void SetBlendShapeWeight(int32_t index, float value);

    ZERUZ_CLASS(SkinnedMeshRenderer, Renderer, ZERUZ_CORE_MODULE, "ZeruzEngine", "SkinnedMeshRenderer")
    {
        b.Method<&SkinnedMeshRenderer::get_sharedMesh>("get_sharedMesh", rt::kMethodPublic)
            .Method<&SkinnedMeshRenderer::set_sharedMesh>("set_sharedMesh", rt::kMethodPublic)
            .Method<&SkinnedMeshRenderer::GetBlendShapeWeight>("GetBlendShapeWeight", rt::kMethodPublic)
            .Method<&SkinnedMeshRenderer::SetBlendShapeWeight>("SetBlendShapeWeight", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine
