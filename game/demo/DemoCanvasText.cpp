/*
 * Builds a text mesh by hand and gives it to the canvas renderer, from scratch in each Update. The
 * text generator produces four vertices per glyph; these are split into position, colour and UV
 * arrays, joined by an index array and put into a new mesh. The font ties the two halves together:
 * it lays out the glyphs and also supplies the material and texture they are drawn with.
 */
#include "game/demo/DemoCanvasText.h"

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

// Needs a text mesh with a font and a canvas renderer on the same object.
void DemoCanvasText::Update()
{
    rt::Ref<Z::Font> font = GetComponent<Z::TextMesh>()->get_font();
    Z::TextGenerationSettings settings;
    settings.font = font;
    settings.color = Z::Color(1, 1, 1, 1);
    settings.fontSize = kFontSize;
    settings.lineSpacing = 1;
    settings.scaleFactor = 1;
    settings.textAnchor = Z::TextAnchor::MiddleCenter;
    settings.generationExtents = Z::Vector2(400, 100);
    settings.pivot = Z::Vector2(0.5f, 0.5f);
    // Overflow: the text is never wrapped or cut.
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    rt::Ref<Z::TextGenerator> generator = rt::New<Z::TextGenerator>();
    generator->Populate(Z::Api::Str("Hello"), settings);
    rt::Ref<Z::TextGenerator::VertexList> verts = generator->get_verts();
    // Rounds down to whole quads, so 22 vertices would give 20 and the index loop never refers to
    // a missing corner; no vertices give empty arrays.
    const int32_t count = verts->get_Count() / 4 * 4;
    rt::Ref<rt::Array<Z::Vector3>> positions = rt::NewArray<Z::Vector3>(count);
    rt::Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(count);
    rt::Ref<rt::Array<Z::Vector2>> uv = rt::NewArray<Z::Vector2>(count);
    rt::Ref<rt::Array<int32_t>> triangles = rt::NewArray<int32_t>(count / 4 * 6);
    for (int32_t i = 0; i < count; ++i)
    {
        // The generator's colours have byte channels and the mesh takes floats from 0 to 1, so 255
        // becomes 1.0.
        const Z::UIVertex& v = verts->get_Item(i);
        (*positions)[i] = v.position;
        (*colours)[i] = Z::Color(v.color.r / 255.0f, v.color.g / 255.0f, v.color.b / 255.0f, v.color.a / 255.0f);
        (*uv)[i] = v.uv0;
    }
    // The quads are copied: the generator's native side goes now, not at
    // some later collection.
    generator->Dispose();
    // Each glyph's four corners, as two triangles.
    const int32_t order[6] = {0, 1, 2, 2, 3, 0};
    // Quad 1 fills indices 6 to 11 with 4, 5, 6, 6, 7, 4: both triangles share the diagonal
    // between its first and third corners.
    for (int32_t q = 0; q < count / 4; ++q)
        for (int32_t k = 0; k < 6; ++k)
            (*triangles)[6 * q + k] = 4 * q + order[k];
    rt::Ref<Z::Mesh> mesh = rt::New<Z::Mesh>();
    mesh->set_vertices(positions);
    mesh->set_colors(colours);
    mesh->set_uv(uv);
    mesh->set_triangles(triangles);
    rt::Ref<Z::CanvasRenderer> renderer = GetComponent<Z::CanvasRenderer>();
    rt::Ref<Z::Material> material = font->get_material();
    renderer->set_materialCount(1);
    renderer->SetMaterial(material, material->get_mainTexture());
    renderer->SetMesh(mesh);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoCanvasText)
