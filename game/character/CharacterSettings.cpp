/*
 * Supplies the default values that the settings records assign when constructed, the bodies of the
 * two helper components' methods, and the registration of the types. The curve and array factories
 * allocate anew on every call, so changing one record's curve leaves the others alone.
 */
#include "game/character/CharacterSettings.h"

#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace SettingTypes
{
Curve Flat(float value)
{
    Curve c = rt::New<Z::AnimationCurve>();
    c->AddKey(Z::Keyframe(0.0f, value, 0.0f, 0.0f));
    c->AddKey(Z::Keyframe(1.0f, value, 0.0f, 0.0f));
    return c;
}

Curve Empty()
{
    return rt::New<Z::AnimationCurve>();
}

Str EmptyString()
{
    return rt::NewString("");
}

Entries FourEntries()
{
    Entries entries = rt::NewArray<Ref<ColourCurveEntry>>(4);
    // Each slot gets its own entry; one shared entry would make an edit to one colour show in all
    // four.
    for (int32_t i = 0; i < 4; ++i)
        (*entries)[i] = rt::New<ColourCurveEntry>();
    return entries;
}

Floats CurveArrayConstants()
{
    static const float kConstants[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    Floats values = rt::NewArray<float>(5);
    for (int32_t i = 0; i < 5; ++i)
        (*values)[i] = kConstants[i];
    return values;
}
}  // namespace SettingTypes

Ref<IKKit::BipedComponent> IKComponentCache::GetIK()
{
    // A failed lookup leaves the field null, so the next call searches again.
    if (!m_hCached)
        m_hCached = get_gameObject()->GetComponent<IKKit::BipedComponent>();
    return m_hCached;
}

void EditorOnlyMarker::Awake()
{
    // Passing this removes only the component; its game object stays.
    if (Z::Application::get_isPlaying())
        Z::Object::Destroy(this);
}
}  // namespace Game

ZERUZ_REGISTER(Game::ColourCurveEntry)
ZERUZ_REGISTER(Game::ColourCurveSettings)
ZERUZ_REGISTER(Game::CountScaleSettings)
ZERUZ_REGISTER(Game::FlatCurveSettings)
ZERUZ_REGISTER(Game::SizeSettings)
ZERUZ_REGISTER(Game::TimedSettings)
ZERUZ_REGISTER(Game::ScaleSettings)
ZERUZ_REGISTER(Game::CurveArraySettings)
ZERUZ_REGISTER(Game::EmptyComponentA)
ZERUZ_REGISTER(Game::EmptyComponentB)
ZERUZ_REGISTER(Game::EmptyComponentC)
ZERUZ_REGISTER(Game::IKComponentCache)
ZERUZ_REGISTER(Game::EditorOnlyMarker)
ZERUZ_REGISTER(Game::SortValue)
