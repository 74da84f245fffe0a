/*
 * Start has BuildTexturedQuad put a generated mesh, texture and material on the object's own
 * filter and renderer, then lays the tint over the returned renderer. BuildTexturedQuad is static
 * and takes any behaviour with its shader, so other scripts can get the same untinted quad. The
 * object must already carry a MeshFilter and a MeshRenderer, as both are fetched and used
 * directly.
 */
#include "game/demo/DemoTintedQuad.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace Z = ZeruzEngine;

rt::Ref<Z::Renderer> DemoTintedQuad::BuildTexturedQuad(Z::MonoBehaviour* self, rt::Ref<Z::Shader> shader)
{
    rt::Ref<Z::Mesh> mesh = rt::New<Z::Mesh>();
    rt::Ref<rt::Array<Z::Vector3>> vertices = rt::NewArray<Z::Vector3>(4);
    rt::Ref<rt::Array<Z::Vector2>> uv = rt::NewArray<Z::Vector2>(4);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Corner signs give both position and uv, -1 mapping to 0 and 1 to 1: corner 1, (1, -1), lies
    // at (1, -1, 0) with uv (1, 0).
    for (int32_t i = 0; i < 4; ++i)
    {
        (*vertices)[i] = Z::Vector3(corners[i][0] * kHalfSize, corners[i][1] * kHalfSize, 0.0f);
        (*uv)[i] = Z::Vector2((corners[i][0] + 1.0f) * 0.5f, (corners[i][1] + 1.0f) * 0.5f);
    }
    mesh->set_vertices(vertices);
    mesh->set_uv(uv);
    rt::Ref<rt::Array<int32_t>> triangles = rt::NewArray<int32_t>(6);
    // Two triangles share the diagonal from corner 0 to corner 2. Both wind clockwise with x to
    // the right and y up; reversing one would turn it to face the other way.
    const int32_t order[6] = {0, 2, 1, 0, 3, 2};
    for (int32_t i = 0; i < 6; ++i)
        (*triangles)[i] = order[i];
    mesh->set_triangles(triangles);
    mesh->RecalculateBounds();
    self->GetComponent<Z::MeshFilter>()->set_sharedMesh(mesh);

    // Linear and without mips: the texels reach the screen as they are.
    rt::Ref<Z::Texture2D> texture = rt::New<Z::Texture2D>(2, 2, 4, false, true);
    texture->set_filterMode(0);
    rt::Ref<rt::Array<Z::Color32>> pixels = rt::NewArray<Z::Color32>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*pixels)[i] = Z::Color32(kTexels[i][0], kTexels[i][1], kTexels[i][2], kTexels[i][3]);
    texture->SetPixels32(pixels);
    texture->Apply();

    rt::Ref<Z::Material> material = rt::New<Z::Material>(shader);
    material->set_mainTexture(texture);
    rt::Ref<Z::Renderer> renderer = self->GetComponent<Z::MeshRenderer>();
    renderer->set_sharedMaterial(material);
    return renderer;
}

void DemoTintedQuad::Start()
{
    rt::Ref<Z::Renderer> renderer = BuildTexturedQuad(this, shader);

    // The tint goes into the renderer's block, so the shared material's own colour is left as it
    // was.
    rt::Ref<Z::MaterialPropertyBlock> block = rt::New<Z::MaterialPropertyBlock>();
    block->SetColor(Z::Shader::PropertyToID(ZeruzEngine::Api::Str(Z::Material::kMainColorName)),
                    Z::Color(kTint[0], kTint[1], kTint[2], kTint[3]));
    renderer->SetPropertyBlock(block);
    block->Dispose();
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoTintedQuad)
