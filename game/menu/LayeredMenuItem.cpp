/*
 * Drives the layered material of one menu quad. The constructor makes sure the shared name and id
 * tables exist, Init then wraps the object's node, takes a material and works out each layer's
 * starting scale and offset, and Animate moves those offsets on and writes colours, textures and
 * vectors to the material. Init has to come before the offset, depth and scale calls, which go
 * through the node it stores. The tables are static, so all items use one set.
 */
#include "game/menu/LayeredMenuItem.h"

#include "game/menu/MenuWidgetUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// Makes a new curve on each call, so the two pulse curves of an item are separate objects and
// changing one leaves the other alone.
Ref<Z::AnimationCurve> EaseInOut()
{
    Ref<Z::KeyframeArray> keys = rt::NewArray<Z::Keyframe>(2);
    (*keys)[0] = Z::Keyframe(0.0f, 0.0f, 0.0f, 0.0f);
    (*keys)[1] = Z::Keyframe(1.0f, 1.0f, 0.0f, 0.0f);
    return rt::New<Z::AnimationCurve>(keys);
}

// The parameter is a reference to an array of exactly kLayers entries, so a list declared with
// another length does not compile.
Ref<rt::Array<Ref<System::String>>> Names(const char* const (&names)[LayeredMenuItem::kLayers])
{
    Ref<rt::Array<Ref<System::String>>> a = rt::NewArray<Ref<System::String>>(LayeredMenuItem::kLayers);
    for (int32_t i = 0; i < LayeredMenuItem::kLayers; ++i)
        (*a)[i] = rt::NewString(names[i]);
    return a;
}

// Keeps the order of the names: entry i is the id of name i, which lets one layer index serve the
// texture, vector and layer lists alike.
Ref<rt::Array<int32_t>> Ids(Ref<rt::Array<Ref<System::String>>> names)
{
    Ref<rt::Array<int32_t>> a = rt::NewArray<int32_t>(names->get_Length());
    for (int32_t i = 0; i < names->get_Length(); ++i)
        (*a)[i] = Z::Shader::PropertyToID((*names)[i]);
    return a;
}
}  // namespace

void MenuTextureLayer::Ctor()
{
    m_width = 512;
    m_height = 512;
    m_scrollSpeed = Z::Vector2(0.0f, 0.0f);
}

void LayeredMenuItem::EnsureNames()
{
    // This one table stands for all of them: the rest are filled in the same call, so a non-null
    // value here means the ids are ready too.
    if (s_hLayerNames != nullptr)
        return;
    static const char* const kLayerNames[kLayers] = {"Base", "Glow", "Sweep", "Detail", "Noise", "Overlay"};
    static const char* const kTextureNames[kLayers] = {"_Layer0Tex", "_Layer1Tex", "_Layer2Tex", "_Layer3Tex", "_Layer4Tex", "_Layer5Tex"};
    static const char* const kVectorNames[kLayers] = {"_Layer0ST", "_Layer1ST", "_Layer2ST", "_Layer3ST", "_Layer4ST", "_Layer5ST"};
    s_hLayerNames = Names(kLayerNames);
    s_hTextureNames = Names(kTextureNames);
    s_hVectorNames = Names(kVectorNames);
    // The ids are looked up from the string arrays, so those must be filled first.
    s_hTextureIds = Ids(s_hTextureNames);
    s_hVectorIds = Ids(s_hVectorNames);
    s_pulseIdA = Z::Shader::PropertyToID(rt::NewString(kPulseColorA));
    s_pulseIdB = Z::Shader::PropertyToID(rt::NewString(kPulseColorB));
}

void LayeredMenuItem::Ctor()
{
    EnsureNames();
    // Rest and pulse colours start equal, so the pulse shows no change until one of a pair is set.
    m_pulseColorA = m_restColorA = m_pulseColorB = m_restColorB = Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
    m_hPulseCurveA = EaseInOut();
    m_hPulseCurveB = EaseInOut();
    m_hLayers = rt::New<List<Ref<MenuTextureLayer>>>();
    m_hScaleCurve = rt::New<Z::AnimationCurve>();
    // Both arrays have the full six entries however many layers the list holds, so an index below
    // kLayers is valid in them.
    m_layerST = rt::NewArray<Z::Vector4>(kLayers);
    m_layerDrift = rt::NewArray<Z::Vector2>(kLayers);
}

// Returns null before Init or when the renderer is gone, and callers skip their material writes
// then. It reads the shared material, so Init's OwnMaterial call is what keeps writes from
// reaching other items.
Ref<Z::Material> LayeredMenuItem::GetMaterial()
{
    if (m_hNode == nullptr || Z::Object::op_Equality(m_hNode->m_hRenderer.Get(), nullptr))
        return nullptr;
    return m_hNode->m_hRenderer->get_sharedMaterial();
}

void LayeredMenuItem::Init()
{
    m_hNode = MenuWidget::WrapOwn(this);
    MenuWidget::OwnMaterial(m_hNode->m_hRenderer);
    const int32_t n = s_hLayerNames->get_Length();
    // Layers beyond the sixth are ignored, and a shorter list leaves the remaining entries
    // untouched.
    for (int32_t i = 0; i < n && i < m_hLayers->get_Count(); ++i)
    {
        MenuTextureLayer* layer = m_hLayers->get_Item(i).Get();
        // x and y are how often the texture repeats across the reference screen: a 512 by 512
        // layer gets 3840 / 512 = 7.5 and 2160 / 512 = about 4.22. Width and height must not be
        // zero.
        Z::Vector4 st(kReferenceWidth / float(layer->m_width), kReferenceHeight / float(layer->m_height), 0.0f, 0.0f);
        // The two sweep layers start aligned to the screen's corner.
        if (i == 2 || i == 5)
        {
            // For a 512 wide layer this is (512 - 3840) / 3840, about -0.87; a layer of the
            // reference size gets 0.
            st.z = float(layer->m_width - int32_t(kReferenceWidth)) / kReferenceWidth;
            st.w = float(layer->m_height - int32_t(kReferenceHeight)) / kReferenceHeight;
        }
        (*m_layerST)[i] = st;
    }
}

void LayeredMenuItem::SetTint(float r, float g, float b, float a)
{
    if (Ref<Z::Material> m = GetMaterial())
        m->SetColor(ShaderPropertyIds::Get(kTintEntry), Z::Color(r, g, b, a));
}

void LayeredMenuItem::SetGlow(float v)
{
    if (Ref<Z::Material> m = GetMaterial())
        m->SetFloat(ShaderPropertyIds::Get(kGlowEntry), v);
}

void LayeredMenuItem::SetOffset(float x, float y) { MenuWidget::OffsetFromRecorded(m_hNode, x, y); }

void LayeredMenuItem::SetDepthOffset(float z)
{
    // A reference, so the new z also stays in the recorded transform state, and x and y keep what
    // was last recorded there. z is counted from the node's original position, so calling twice
    // with 2 gives base + 2, not base + 4.
    Z::Vector3& p = m_hNode->m_hTransformState->m_position;
    p.z = m_hNode->m_localPosition.z + z;
    m_hNode->m_hTransform->set_localPosition(p);
}

// Stores a step that Animate adds on every call until it is replaced; it is not scaled by time or
// weight. Indices outside the list or the six slots are ignored.
void LayeredMenuItem::SetLayerDrift(int32_t layer, float dx, float dy)
{
    if (layer >= 0 && layer < m_hLayers->get_Count() && layer < kLayers)
        (*m_layerDrift)[layer] = Z::Vector2(dx, dy);
}

void LayeredMenuItem::Animate(bool keepScale, float dt, float weight, float t)
{
    Ref<Z::Material> m = GetMaterial();
    if (m != nullptr)
    {
        // The curve value times the weight sets the distance from rest to pulse colour; a weight
        // of 0 gives the rest colour.
        m->SetColor(s_pulseIdA, Z::Color::Lerp(m_restColorA, m_pulseColorA, m_hPulseCurveA->Evaluate(t) * weight));
        m->SetColor(s_pulseIdB, Z::Color::Lerp(m_restColorB, m_pulseColorB, m_hPulseCurveB->Evaluate(t) * weight));
    }
    const int32_t n = m_hLayers->get_Count() < kLayers ? m_hLayers->get_Count() : kLayers;
    // Textures are written on every call, so a texture swapped in a layer shows at the next one.
    for (int32_t i = 0; i < n; ++i)
        if (m != nullptr)
            m->SetTexture((*s_hTextureIds)[i], m_hLayers->get_Item(i)->m_hTexture);
    for (int32_t i = 0; i < n; ++i)
    {
        const MenuTextureLayer* layer = m_hLayers->get_Item(i).Get();
        Z::Vector4& st = (*m_layerST)[i];
        // The offset builds up in m_layerST even while there is no material. With speed 0.5, dt
        // 0.02, weight 1 and drift 0.001 it grows by 0.011.
        st.z += layer->m_scrollSpeed.x * dt * weight + (*m_layerDrift)[i].x;
        st.w += layer->m_scrollSpeed.y * dt * weight + (*m_layerDrift)[i].y;
        if (m != nullptr)
            m->SetVector((*s_hVectorIds)[i], st);
    }
    // Weight blends from the recorded scale to the curve's: a curve value of 1.2 at weight 0.5
    // gives 1.1. keepScale forces the factor to 1.
    MenuWidget::ScaleFromRecorded(m_hNode, Z::Mathf::Lerp(1.0f, m_hScaleCurve->Evaluate(t), keepScale ? 0.0f : weight));
}

void MenuTextureLayer::rt_Describe(rt::ClassBuilder<MenuTextureLayer>& b)
{
    b.Ctor<&MenuTextureLayer::Ctor>()
        .Field("m_hTexture", &MenuTextureLayer::m_hTexture)
        .Field("m_width", &MenuTextureLayer::m_width)
        .Field("m_height", &MenuTextureLayer::m_height)
        .Field("m_scrollSpeed", &MenuTextureLayer::m_scrollSpeed)
        .Flags(rt::kClassSerializable);
}

void LayeredMenuItem::rt_Describe(rt::ClassBuilder<LayeredMenuItem>& b)
{
    // The layer arrays, the node and the id tables are not described, so nothing that works from
    // this description sees them.
    b.Ctor<&LayeredMenuItem::Ctor>()
        .Field("m_pulseColorA", &LayeredMenuItem::m_pulseColorA)
        .Field("m_restColorA", &LayeredMenuItem::m_restColorA)
        .Field("m_hPulseCurveA", &LayeredMenuItem::m_hPulseCurveA)
        .Field("m_pulseColorB", &LayeredMenuItem::m_pulseColorB)
        .Field("m_restColorB", &LayeredMenuItem::m_restColorB)
        .Field("m_hPulseCurveB", &LayeredMenuItem::m_hPulseCurveB)
        .Field("m_hLayers", &LayeredMenuItem::m_hLayers)
        .Field("m_hScaleCurve", &LayeredMenuItem::m_hScaleCurve)
        .StaticField("s_hLayerNames", &s_hLayerNames)
        .StaticField("s_hTextureNames", &s_hTextureNames)
        .StaticField("s_hVectorNames", &s_hVectorNames)
        .Method<&LayeredMenuItem::Init>("Init");
}
}  // namespace Game

ZERUZ_REGISTER(Game::MenuTextureLayer)
ZERUZ_REGISTER(Game::LayeredMenuItem)
