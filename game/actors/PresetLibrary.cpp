/*
 * Looks up presets by name or by number and bakes a curve into a one-row texture that shaders read
 * through a global name. FindPreset searches only the list and GetPreset reads only the array, so
 * a preset held in one is not found through the other. BakeRamp owns the texture it makes and
 * replaces it on each call, so a changed curve shows only after another bake.
 */
#include "game/actors/PresetLibrary.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Ordinal comparison; a missing name equals only a missing name.
bool SameText(Ref<System::String> a, Ref<System::String> b) { return a == nullptr ? b == nullptr : b != nullptr && a->Equals(b.Get()); }
}  // namespace

// Each curve gets its own object, so editing one leaves the other alone. Fields not assigned here
// get no default from this overload.
void PresetLibraryPreset::Ctor(int32_t kind)
{
    m_iKind = kind;
    m_sName = rt::NewString("");
    m_fTime = 1.0f;
    m_vPairA = m_vPairB = m_vPairC = m_vPairD = Z::Vector2(1.0f, 1.0f);
    m_hCurveA = rt::New<Z::AnimationCurve>();
    m_bFlag = true;
    m_hCurveB = rt::New<Z::AnimationCurve>();
}

// Only the list is created; the array may stay null, which GetPreset allows for.
void PresetLibrary::Ctor() { m_hPresets = rt::New<List<Ref<Preset>>>(); }

void PresetLibrary::BakeRamp()
{
    // Without a curve the previous texture and the shader global stay as they are.
    if (m_hRampCurve == nullptr)
        return;
    // The old texture is destroyed first, or each bake would leave one behind. The engine's
    // equality also counts an already destroyed object as null, so it is not destroyed twice.
    if (!Z::Object::op_Equality(m_hRampTexture.Get(), nullptr))
        Z::Object::DestroyImmediate(m_hRampTexture.Get());
    m_hRampTexture = nullptr;
    Ref<Z::Texture2D> t = rt::New<Z::Texture2D>(kRampWidth, 1, kAlpha8, false);
    t->set_filterMode(kBilinear);
    t->set_wrapMode(kClamp);
    // The last texel samples the curve at 127/128, not at 1.
    for (int32_t i = 0; i < kRampWidth; ++i)
    {
        // The value goes into all four channels, so alpha carries it too. Texel 0 samples the
        // curve at 0 and texel 64 at 64/128, which is 0.5.
        const float v = m_hRampCurve->Evaluate(float(i) / float(kRampWidth));
        t->SetPixel(i, 0, Z::Color(v, v, v, v));
    }
    // SetPixel changes only the copy in memory; Apply uploads it for the shaders.
    t->Apply();
    m_hRampTexture = t;
    // Has to follow each bake, because the texture published before has been destroyed.
    Z::Shader::SetGlobalTexture(rt::NewString(kRampGlobalName), t);
}

// Goes through the list in order, so the first of several equal names wins. Null entries and
// presets whose kind is not 0 are passed over, and null is returned when nothing matches.
Ref<PresetLibrary::Preset> PresetLibrary::FindPreset(Ref<System::String> name)
{
    if (m_hPresets == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_hPresets->get_Count(); ++i)
    {
        Ref<Preset> p = m_hPresets->get_Item(i);
        if (p != nullptr && p->m_iKind == 0 && SameText(p->m_sName, name))
            return p;
    }
    return nullptr;
}

Ref<PresetLibrary::Preset> PresetLibrary::GetPreset(int32_t n)
{
    // Numbers start at 1: with three presets, 1 reads element 0 and 3 reads element 2, while 0 and
    // 4 give null. Unlike FindPreset, the kind is not looked at.
    if (n < 1 || m_hPresetArray == nullptr || n > m_hPresetArray->get_Length())
        return nullptr;
    return (*m_hPresetArray)[n - 1];
}
}  // namespace Game

void Game::PresetLibraryPreset::rt_Describe(rt::ClassBuilder<PresetLibraryPreset>& b)
{
    // The cast picks the overload without arguments, since the name alone would be ambiguous.
    b.Ctor<static_cast<void (PresetLibraryPreset::*)()>(&PresetLibraryPreset::Ctor)>()
        .Field("m_iKind", &PresetLibraryPreset::m_iKind)
        .Field("m_sName", &PresetLibraryPreset::m_sName)
        .Field("m_fTime", &PresetLibraryPreset::m_fTime)
        .Field("m_hObjectA", &PresetLibraryPreset::m_hObjectA)
        .Field("m_vPixelsA", &PresetLibraryPreset::m_vPixelsA)
        .Field("m_vPixelsB", &PresetLibraryPreset::m_vPixelsB)
        .Field("m_vPairA", &PresetLibraryPreset::m_vPairA)
        .Field("m_vPairB", &PresetLibraryPreset::m_vPairB)
        .Field("m_fValueA", &PresetLibraryPreset::m_fValueA)
        .Field("m_fValueB", &PresetLibraryPreset::m_fValueB)
        .Field("m_vPairE", &PresetLibraryPreset::m_vPairE)
        .Field("m_vPixelsC", &PresetLibraryPreset::m_vPixelsC)
        .Field("m_vPixelsD", &PresetLibraryPreset::m_vPixelsD)
        .Field("m_vPairC", &PresetLibraryPreset::m_vPairC)
        .Field("m_vPairD", &PresetLibraryPreset::m_vPairD)
        .Field("m_fValueD", &PresetLibraryPreset::m_fValueD)
        .Field("m_fValueE", &PresetLibraryPreset::m_fValueE)
        .Field("m_hObjectB", &PresetLibraryPreset::m_hObjectB)
        .Field("m_hCurveA", &PresetLibraryPreset::m_hCurveA)
        .Field("m_bFlag", &PresetLibraryPreset::m_bFlag)
        .Field("m_hCurveB", &PresetLibraryPreset::m_hCurveB)
        .Flags(rt::kClassSerializable);
}

void Game::PresetLibrary::rt_Describe(rt::ClassBuilder<PresetLibrary>& b)
{
    // The baked texture is registered as private because BakeRamp makes it from the curve.
    b.Ctor<&PresetLibrary::Ctor>()
        .Field("m_hPresetArray", &PresetLibrary::m_hPresetArray)
        .Field("m_hPresets", &PresetLibrary::m_hPresets)
        .Field("m_hRampCurve", &PresetLibrary::m_hRampCurve)
        .Field("m_hRampTexture", &PresetLibrary::m_hRampTexture, rt::kFieldPrivate)
        .Method<&PresetLibrary::BakeRamp>("BakeRamp")
        .Method<&PresetLibrary::FindPreset>("FindPreset");
}

ZERUZ_REGISTER(Game::PresetLibraryPreset)
ZERUZ_REGISTER(Game::PresetLibrary)
