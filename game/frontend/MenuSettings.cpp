/*
 * Gives the menus' settings and unlock tuning objects their starting values and describes their
 * fields by name to the runtime. Construction runs from the outside in: the two outer objects
 * create the nested ones, whose own Ctor methods fill in the few defaults they have. Each
 * rt_Describe hands the builder that Ctor and pairs a name string with a member pointer, and the
 * registrations at the end name the same types. RampTexture is the one lookup, turning a flat
 * index into a texture held by the nested objects.
 */
#include "game/frontend/MenuSettings.h"

#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
// Only the two colours get a value, opaque white; the two ramps are not assigned here, so
// RampTexture can hand back null for a side that exists.
void MenuSettingsSide::Ctor()
{
    ItemColor = HeaderColor = ZeruzEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
}
// Empty, but still needed: rt_Describe takes its address for the builder. The same holds for the
// idle beat's Ctor below.
void MenuSettingsWheelMove::Ctor() {}
void MenuSettingsSpin::Ctor() { TimeToReachMinMax = 1.0f; }
void MenuSettingsIdleBeat::Ctor() {}

// The two sides are separate objects of one type, as are the two wheel moves, so changing one side
// or direction leaves its counterpart alone.
void MenuSettings::Ctor()
{
    SideChangeTime = 1.0f;
    SideChangeColor = ZeruzEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    ASide = rt::New<MenuSettingsSide>();
    BSide = rt::New<MenuSettingsSide>();
    TitlescreenToZodiac = rt::New<MenuSettingsWheelMove>();
    ZodiacToTitlescreen = rt::New<MenuSettingsWheelMove>();
    RotationBasedReversable = rt::New<MenuSettingsSpin>();
    IdleBeat = rt::New<MenuSettingsIdleBeat>();
}

// Maps 0 to 3 to the sides' text ramps and 4 to 7 to the idle beat's ramps. A missing nested
// object or an index outside 0 to 7 gives null, so callers must check the result.
Ref<ZeruzEngine::Texture2D> MenuSettings::RampTexture(int32_t i)
{
    // Matters only for indices 0 to 3. Index 3, for example, is not below 2, so it picks BSide,
    // and the switch then returns that side's SolvedTextRamp.
    MenuSettingsSide* side = i < 2 ? ASide.Get() : BSide.Get();
    switch (i)
    {
    case 0:
    case 2: return side != nullptr ? side->RiddleTextRamp : nullptr;
    case 1:
    case 3: return side != nullptr ? side->SolvedTextRamp : nullptr;
    // From here the chosen side is ignored; even indices belong to the A side and odd ones to the
    // B side.
    case 4: return IdleBeat != nullptr ? IdleBeat->SignRampASide : nullptr;
    case 5: return IdleBeat != nullptr ? IdleBeat->SignRampBSide : nullptr;
    case 6: return IdleBeat != nullptr ? IdleBeat->WheelRampASide : nullptr;
    case 7: return IdleBeat != nullptr ? IdleBeat->WheelRampBSide : nullptr;
    default: return nullptr;
    }
}

// Only the six times are set; the other described fields get no value here.
void UnlockTuningValues::Ctor()
{
    // The sequence's lengths until the prefab tunes them.
    CameraTime = TileScaleTime = StartTime = 1.0f;
    MoveTime = 0.4f;
    OpenTime = RevealTime = 2.0f;
}

void UnlockTuning::Ctor() { m_hValues = rt::New<UnlockTuningValues>(); }
}  // namespace Game

void Game::MenuSettingsSide::rt_Describe(rt::ClassBuilder<MenuSettingsSide>& b)
{
    b.Ctor<&MenuSettingsSide::Ctor>()
        .Field("ItemColor", &MenuSettingsSide::ItemColor)
        .Field("HeaderColor", &MenuSettingsSide::HeaderColor)
        .Field("RiddleTextRamp", &MenuSettingsSide::RiddleTextRamp)
        .Field("SolvedTextRamp", &MenuSettingsSide::SolvedTextRamp)
        .Flags(rt::kClassSerializable);
}

void Game::MenuSettingsWheelMove::rt_Describe(rt::ClassBuilder<MenuSettingsWheelMove>& b)
{
    b.Ctor<&MenuSettingsWheelMove::Ctor>()
        .Field("WheelScaleUniform", &MenuSettingsWheelMove::WheelScaleUniform)
        .Field("WheelOffsetY", &MenuSettingsWheelMove::WheelOffsetY)
        .Field("SignAlphaFade", &MenuSettingsWheelMove::SignAlphaFade)
        .Flags(rt::kClassSerializable);
}

// WheelScaleUniform is also a field of the wheel move and the idle beat; each type holds its own.
void Game::MenuSettingsSpin::rt_Describe(rt::ClassBuilder<MenuSettingsSpin>& b)
{
    b.Ctor<&MenuSettingsSpin::Ctor>()
        .Field("TimeToReachMinMax", &MenuSettingsSpin::TimeToReachMinMax)
        .Field("WheelScaleUniform", &MenuSettingsSpin::WheelScaleUniform)
        .Flags(rt::kClassSerializable);
}

// The wheel ramps come first here, while RampTexture numbers the sign ramps first, so its indices
// don't follow this list's order.
void Game::MenuSettingsIdleBeat::rt_Describe(rt::ClassBuilder<MenuSettingsIdleBeat>& b)
{
    using R = MenuSettingsIdleBeat;
    b.Ctor<&R::Ctor>()
        .Field("WheelRampASide", &R::WheelRampASide)
        .Field("WheelRampBSide", &R::WheelRampBSide)
        .Field("WheelScaleUniform", &R::WheelScaleUniform)
        .Field("WheelOffsetX", &R::WheelOffsetX)
        .Field("WheelOffsetY", &R::WheelOffsetY)
        .Field("SignRampASide", &R::SignRampASide)
        .Field("SignRampBSide", &R::SignRampBSide)
        .Field("SignScaleUniform", &R::SignScaleUniform)
        .Field("SignOffsetX", &R::SignOffsetX)
        .Field("SignOffsetY", &R::SignOffsetY)
        .Field("HeaderScaleUniform", &R::HeaderScaleUniform)
        .Field("HeaderOffsetX", &R::HeaderOffsetX)
        .Field("HeaderOffsetY", &R::HeaderOffsetY)
        .Flags(rt::kClassSerializable);
}

// Unlike the nested types, this one and UnlockTuning set no kClassSerializable flag.
void Game::MenuSettings::rt_Describe(rt::ClassBuilder<MenuSettings>& b)
{
    using M = MenuSettings;
    b.Ctor<&M::Ctor>()
        .Field("SideBTitleKey", &M::SideBTitleKey)
        .Field("SideATitleKey", &M::SideATitleKey)
        .Field("NamePrefixA", &M::NamePrefixA)
        .Field("NamePrefixB", &M::NamePrefixB)
        .Field("SideChangeTime", &M::SideChangeTime)
        .Field("SideChangeColor", &M::SideChangeColor)
        .Field("SideChangeFade", &M::SideChangeFade)
        .Field("SideChangeCamOrtho", &M::SideChangeCamOrtho)
        .Field("ASide", &M::ASide)
        .Field("BSide", &M::BSide)
        .Field("TitlescreenToZodiac", &M::TitlescreenToZodiac)
        .Field("ZodiacToTitlescreen", &M::ZodiacToTitlescreen)
        .Field("RotationBasedReversable", &M::RotationBasedReversable)
        .Field("IdleBeat", &M::IdleBeat);
}

void Game::UnlockTuningValues::rt_Describe(rt::ClassBuilder<UnlockTuningValues>& b)
{
    using U = UnlockTuningValues;
    b.Ctor<&U::Ctor>()
        .Field("CameraTime", &U::CameraTime)
        .Field("CameraOrthoOffset", &U::CameraOrthoOffset)
        .Field("TileScaleTime", &U::TileScaleTime)
        .Field("TileScale", &U::TileScale)
        .Field("StartTime", &U::StartTime)
        .Field("StartChannelVolume", &U::StartChannelVolume)
        .Field("MoveTime", &U::MoveTime)
        .Field("StartBackdropFade", &U::StartBackdropFade)
        .Field("OpenTime", &U::OpenTime)
        .Field("ChannelVolume", &U::ChannelVolume)
        .Field("MusicPitch", &U::MusicPitch)
        .Field("MusicVolume", &U::MusicVolume)
        .Field("RampA", &U::RampA)
        .Field("RampB", &U::RampB)
        .Field("EmblemOffsetX", &U::EmblemOffsetX)
        .Field("EmblemOffsetY", &U::EmblemOffsetY)
        .Field("EmblemScale", &U::EmblemScale)
        .Field("RevealTime", &U::RevealTime)
        .Field("PageFade", &U::PageFade)
        .Field("TitleAlpha", &U::TitleAlpha)
        .Field("TitleScale", &U::TitleScale)
        .Field("EmblemShade", &U::EmblemShade)
        .Field("EmblemRevealOffsetX", &U::EmblemRevealOffsetX)
        .Field("EmblemRevealOffsetY", &U::EmblemRevealOffsetY)
        .Field("EmblemRevealScale", &U::EmblemRevealScale)
        .Field("RampC", &U::RampC)
        .Field("RampD", &U::RampD)
        .Field("TileShade", &U::TileShade)
        .Field("TileOffsetX", &U::TileOffsetX)
        .Field("TileOffsetY", &U::TileOffsetY)
        .Field("TileScaleReveal", &U::TileScaleReveal)
        .Flags(rt::kClassSerializable);
}

void Game::UnlockTuning::rt_Describe(rt::ClassBuilder<UnlockTuning>& b)
{
    // The described name differs from the member's, m_hValues, so the string must be kept apart
    // from any renaming of the member.
    b.Ctor<&UnlockTuning::Ctor>().Field("UnlockTuning", &UnlockTuning::m_hValues);
}

// These stand outside the namespace, hence the qualified names.
ZERUZ_REGISTER(Game::MenuSettingsSide)
ZERUZ_REGISTER(Game::MenuSettingsWheelMove)
ZERUZ_REGISTER(Game::MenuSettingsSpin)
ZERUZ_REGISTER(Game::MenuSettingsIdleBeat)
ZERUZ_REGISTER(Game::MenuSettings)
ZERUZ_REGISTER(Game::UnlockTuningValues)
ZERUZ_REGISTER(Game::UnlockTuning)
