/*
 * Builds a flat water grid, a relief texture and a material in code, then hands them to a wave
 * actor that shapes the surface. The texture goes both to the material and to the actor, so
 * drawing and height reading share one source. Start does all the building; Update just uploads
 * the surface again with constant inputs.
 */
#include "game/actors/DemoWaveWater.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoWaveWater::Start()
{
    // 32 / 0.5 + 1 gives 65 columns and 21 / 0.5 + 1 gives 43 rows; the extra one closes the far
    // edge.
    const int32_t columns = static_cast<int32_t>(2.0f * kHalfX / kSpacing) + 1;
    const int32_t rows = static_cast<int32_t>(2.0f * kHalfZ / kSpacing) + 1;
    rt::Ref<Z::Mesh> mesh = rt::New<Z::Mesh>();
    rt::Ref<rt::Array<Z::Vector3>> vertices = rt::NewArray<Z::Vector3>(columns * rows);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            (*vertices)[c + r * columns] = Z::Vector3(-kHalfX + kSpacing * float(c), 0.0f, -kHalfZ + kSpacing * float(r));
    // One cell fewer than vertices each way, two triangles a cell: 64 * 42 * 6 = 16128 indices.
    rt::Ref<rt::Array<int32_t>> triangles = rt::NewArray<int32_t>((columns - 1) * (rows - 1) * 6);
    int32_t n = 0;
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c + 1 < columns; ++c)
        {
            // In the first cell a, b, d and e are 0, 1, 65 and 66. Both triangles share the
            // diagonal from a to e and have the same winding, so the whole grid faces one way.
            const int32_t a = c + r * columns, b = a + 1, d = a + columns, e = d + 1;
            for (int32_t v : {a, d, e, a, e, b})
                (*triangles)[n++] = v;
        }
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    mesh->RecalculateBounds();
    // The object must already carry a mesh filter, and a mesh renderer for the material below.
    GetComponent<Z::MeshFilter>()->set_sharedMesh(mesh);

    // Linear, point-filtered and kept readable: the actor reads the same
    // bytes the shader fetches.
    rt::Ref<Z::Texture2D> relief = rt::New<Z::Texture2D>(kReliefW, kReliefH, 4, false, true);
    relief->set_filterMode(0);
    rt::Ref<rt::Array<Z::Color32>> pixels = rt::NewArray<Z::Color32>(kReliefW * kReliefH);
    // The height sits in the alpha byte and the colour is constant. Column 3 of row 2 gives 111 +
    // 142 + 20 = 273, which wraps to 17.
    for (int32_t r = 0; r < kReliefH; ++r)
        for (int32_t c = 0; c < kReliefW; ++c)
            (*pixels)[c + r * kReliefW] = Z::Color32(90, 90, 90, ReliefByte(c, r));
    relief->SetPixels32(pixels);
    // SetPixels32 changes the copy in memory; Apply is what sends it to the graphics card.
    relief->Apply(false, false);

    rt::Ref<Z::Material> material = rt::New<Z::Material>(shader);
    material->SetTextureImpl(Z::Shader::PropertyToID(Z::Api::Str("_ReliefTex")), relief);
    rt::Ref<Z::Renderer> renderer = GetComponent<Z::MeshRenderer>();
    renderer->set_sharedMaterial(material);

    m_hActor = get_gameObject()->AddComponent<WaveRideActor>();
    WaveRideActor* a = m_hActor.Get();
    a->m_fAmplitudeA = kAmplitudeA;
    a->m_fAmplitudeB = kAmplitudeB;
    a->m_fWaveRadius = kRadius;
    a->m_fFrequencyAX = kFrequencyAX;
    a->m_fFrequencyAZ = kFrequencyAZ;
    a->m_fFrequencyBX = kFrequencyBX;
    a->m_fFrequencyBZ = kFrequencyBZ;
    a->m_hHeightTexture = relief;
    a->m_hWaterMaterial = material;
    // Takes no arguments, so the height texture has to be on the actor before this call.
    a->BuildHeightGrid();
    a->m_vZoneCentre = Z::Vector3(kZoneCentre[0], kZoneCentre[1], kZoneCentre[2]);
    a->m_vZoneHalfSize = Z::Vector3(kZoneHalf[0], kZoneHalf[1], kZoneHalf[2]);
    rt::Ref<rt::Array<rt::Ref<Z::Renderer>>> renderers = rt::NewArray<rt::Ref<Z::Renderer>>(1);
    (*renderers)[0] = renderer;
    a->CollectWaterRenderers(renderers);
}

void DemoWaveWater::Update()
{
    if (m_hActor == nullptr)
        return;
    const Z::Vector3 centre(kCentre[0], kCentre[1], kCentre[2]);
    m_hActor.Get()->UploadSurface(kPhase, centre, centre);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoWaveWater)
