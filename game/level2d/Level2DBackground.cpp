/*
 * Drives the backdrop's material and quad through one shared node, m_hNode. Init has to run first:
 * it wraps the game object, gives the renderer its own material and turns each layer's pixel size
 * into a tiling vector. After that Step advances the phases and texture offsets by the frame time
 * and writes colours, textures, vectors and scale out again. SetOffset and SetDepth move the quad
 * relative to its authored place, while SetTint and SetFade write straight to the material.
 */
#include "game/level2d/Level2DBackground.h"

#include <cmath>

#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
// The index is the layer number, shared with kLayerProperties, the layers list and
// m_aLayerVectors, so all four must keep the same order.
const char* const Level2DBackground::kTextureProperties[kLayers] = {"_Layer0Tex", "_Layer1Tex", "_Layer2Tex",
                                                                     "_Layer3Tex", "_Layer4Tex", "_Layer5Tex"};
const char* const Level2DBackground::kLayerProperties[kLayers] = {"_Layer0ST", "_Layer1ST", "_Layer2ST", "_Layer3ST", "_Layer4ST", "_Layer5ST"};

void Level2DBackground::Ctor()
{
    const Z::Color black(0.0f, 0.0f, 0.0f, 1.0f);
    colourA1 = colourA2 = colourB1 = colourB2 = black;
    // The list starts empty, but Init and Step read kLayers entries by index, so six layers must
    // be in it before Init.
    layers = rt::New<List<Ref<Level2DBackgroundLayer>>>();
    scaleCurve = rt::New<Z::AnimationCurve>();
    m_aLayerVectors = rt::NewArray<Z::Vector4>(kLayers);
}

Ref<Z::Material> Level2DBackground::Material()
{
    // After Init the shared slot holds this backdrop's own copy, so changes made through it stay
    // with this quad.
    return m_hNode->m_hRenderer->get_sharedMaterial();
}

void Level2DBackground::Init()
{
    get_transform()->set_localScale(Z::Vector3(kWidth, kHeight, 1.0f));
    m_hNode = Services::GetObjectFactory()->GetSceneUtil()->WrapGameObject(get_gameObject());
    // Its own copy, so that backdrops sharing a material step apart.
    Ref<Z::Renderer> renderer = m_hNode->m_hRenderer;
    renderer->set_sharedMaterial(rt::New<Z::Material>(renderer->get_sharedMaterial()));
    for (int32_t i = 0; i < kLayers; ++i)
    {
        Ref<Level2DBackgroundLayer> layer = layers->get_Item(i);
        const float w = static_cast<float>(layer->width);
        const float h = static_cast<float>(layer->height);
        // x and y are the repeats across the screen, z and w the offset. A 512 x 512 layer repeats
        // 3840 / 512 = 7.5 times across and about 4.22 times down. Neither size may be 0.
        Z::Vector4 v(kWidth / w, kHeight / h, 0.0f, 0.0f);
        // The third and sixth layers are centred on the screen.
        if (i == 2 || i == 5)
        {
            v.z = (w - kWidth) / kWidth;
            v.w = (h - kHeight) / kHeight;
        }
        (*m_aLayerVectors)[i] = v;
    }
}

void Level2DBackground::SetTint(Z::Color tint)
{
    // Step never writes the tint or the fade, so a value set here or in SetFade holds until the
    // next call.
    Material()->SetColor(rt::NewString(kTintProperty), tint);
}

void Level2DBackground::SetFade(float fade)
{
    Material()->SetFloat(rt::NewString(kFadeProperty), fade);
}

void Level2DBackground::SetOffset(float dx, float dy)
{
    Ref<TransformState> state = m_hNode->m_hTransformState;
    // Added to the authored position, not the current one, so calling this twice with dx = 5
    // leaves the quad 5 units off, not 10. z keeps what SetDepth last stored.
    state->m_position.x = m_hNode->m_localPosition.x + dx;
    state->m_position.y = m_hNode->m_localPosition.y + dy;
    m_hNode->m_hTransform->set_localPosition(state->m_position);
}

void Level2DBackground::SetDepth(float dz)
{
    Ref<TransformState> state = m_hNode->m_hTransformState;
    state->m_position.z = m_hNode->m_localPosition.z + dz;
    m_hNode->m_hTransform->set_localPosition(state->m_position);
}

void Level2DBackground::Step(float dt, float f, float p)
{
    Ref<TransformState> state = m_hNode->m_hTransformState;
    // Phases are in radians: at f = 1 the first colour pair takes 2 pi / 4, about 1.57 seconds,
    // for a full swing and the second half that. f = 0 freezes both, and the scrolling too.
    m_fPhaseA += 4.0f * dt * f;
    m_fPhaseB += 8.0f * dt * f;
    Ref<Z::Material> material = Material();
    // The sine's -1..1 is mapped to 0..1 for the blend, so phase 0 shows the midpoint of the two
    // colours.
    material->SetColor(rt::NewString(kColourAProperty), Z::Color::Lerp(colourA1, colourA2, (std::sin(m_fPhaseA) + 1.0f) * 0.5f));
    material->SetColor(rt::NewString(kColourBProperty), Z::Color::Lerp(colourB1, colourB2, (std::sin(m_fPhaseB) + 1.0f) * 0.5f));
    for (int32_t i = 0; i < kLayers; ++i)
        material->SetTexture(rt::NewString(kTextureProperties[i]), layers->get_Item(i)->texture);
    for (int32_t i = 0; i < kLayers; ++i)
    {
        // The offsets grow without bound; the shader wraps them.
        Z::Vector4& v = (*m_aLayerVectors)[i];
        const Z::Vector2 speed = layers->get_Item(i)->scrollSpeed;
        v.z += speed.x * dt * f;
        v.w += speed.y * dt * f;
        material->SetVector(rt::NewString(kLayerProperties[i]), v);
    }
    // f scales only the curve's distance from 1: a curve value of 1.2 gives 1.1 at f = 0.5 and no
    // pulse at f = 0.
    const float pulse = 1.0f + (scaleCurve->Evaluate(p) - 1.0f) * f;
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    state->m_scale.x = m_hNode->m_localScale.x * pulse * ui;
    state->m_scale.y = m_hNode->m_localScale.y * pulse * ui;
    m_hNode->m_hTransform->set_localScale(state->m_scale);
}
}  // namespace Game

void Game::Level2DBackgroundLayer::rt_Describe(rt::ClassBuilder<Level2DBackgroundLayer>& b)
{
    b.Ctor<&Level2DBackgroundLayer::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("texture", &Level2DBackgroundLayer::texture)
        .Field("width", &Level2DBackgroundLayer::width)
        .Field("height", &Level2DBackgroundLayer::height)
        .Field("scrollSpeed", &Level2DBackgroundLayer::scrollSpeed);
}

void Game::Level2DBackground::rt_Describe(rt::ClassBuilder<Level2DBackground>& b)
{
    // The last four fields are run-time state, built or advanced by Ctor, Init and Step, and so
    // are kept out of serialization.
    b.Ctor<&Level2DBackground::Ctor>()
        .Field("colourA1", &Level2DBackground::colourA1)
        .Field("colourA2", &Level2DBackground::colourA2)
        .Field("colourB1", &Level2DBackground::colourB1)
        .Field("colourB2", &Level2DBackground::colourB2)
        .Field("layers", &Level2DBackground::layers)
        .Field("scaleCurve", &Level2DBackground::scaleCurve)
        .Field("m_fPhaseA", &Level2DBackground::m_fPhaseA, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fPhaseB", &Level2DBackground::m_fPhaseB, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_aLayerVectors", &Level2DBackground::m_aLayerVectors, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hNode", &Level2DBackground::m_hNode, rt::kFieldPrivate | rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::Level2DBackgroundLayer)
ZERUZ_REGISTER(Game::Level2DBackground)
