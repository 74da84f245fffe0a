// The two tuning components the front end loads from prefabs when it is
// built: the sign wheel's (`MenuSettings`, its two sides, the way in and
// out, the spin and the idle beat) and the song unlock sequence's
// (`UnlockTuning`).  Their ramp textures are baked into colour curves by
// the build; the components themselves are only read.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "platform/managed/Corlib.h"

namespace ZeruzEngine
{
struct AnimationCurve;
struct Texture2D;
}  // namespace ZeruzEngine

namespace Game
{
using rt::Ref;

// One side of the wheel: the signs' and headers' colours and the ramps of
// a locked (riddle) and an unlocked (solved) sign's text.
struct MenuSettingsSide : System::Object
{
    ZeruzEngine::Color ItemColor, HeaderColor;
    Ref<ZeruzEngine::Texture2D> RiddleTextRamp, SolvedTextRamp;
    void Ctor();
    ZERUZ_CLASS(MenuSettingsSide, System::Object, "Game.dll", "Game", "MenuSettingsSide");
};

// The wheel's way in from the title or out to it.
struct MenuSettingsWheelMove : System::Object
{
    Ref<ZeruzEngine::AnimationCurve> WheelScaleUniform, WheelOffsetY, SignAlphaFade;
    void Ctor();
    ZERUZ_CLASS(MenuSettingsWheelMove, System::Object, "Game.dll", "Game", "MenuSettingsWheelMove");
};

// The wheel's scale by how fast it spins.
struct MenuSettingsSpin : System::Object
{
    float TimeToReachMinMax;
    Ref<ZeruzEngine::AnimationCurve> WheelScaleUniform;
    void Ctor();
    ZERUZ_CLASS(MenuSettingsSpin, System::Object, "Game.dll", "Game", "MenuSettingsSpin");
};

// The wheel, signs and headers over the music's bar.
struct MenuSettingsIdleBeat : System::Object
{
    Ref<ZeruzEngine::Texture2D> WheelRampASide, WheelRampBSide;
    Ref<ZeruzEngine::AnimationCurve> WheelScaleUniform, WheelOffsetX, WheelOffsetY;
    Ref<ZeruzEngine::Texture2D> SignRampASide, SignRampBSide;
    Ref<ZeruzEngine::AnimationCurve> SignScaleUniform, SignOffsetX, SignOffsetY;
    Ref<ZeruzEngine::AnimationCurve> HeaderScaleUniform, HeaderOffsetX, HeaderOffsetY;
    void Ctor();
    ZERUZ_CLASS(MenuSettingsIdleBeat, System::Object, "Game.dll", "Game", "MenuSettingsIdleBeat");
};

struct MenuSettings : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kPrefab[] = "prefabs/FrontEnd/MenuSettings";
    static constexpr const char kComponent[] = "MenuSettings";
    static constexpr int32_t kRampCount = 8;

    Ref<System::String> SideBTitleKey, SideATitleKey;
    Ref<System::String> NamePrefixA, NamePrefixB;
    float SideChangeTime;
    ZeruzEngine::Color SideChangeColor;
    Ref<ZeruzEngine::AnimationCurve> SideChangeFade, SideChangeCamOrtho;
    Ref<MenuSettingsSide> ASide, BSide;
    Ref<MenuSettingsWheelMove> TitlescreenToZodiac, ZodiacToTitlescreen;
    Ref<MenuSettingsSpin> RotationBasedReversable;
    Ref<MenuSettingsIdleBeat> IdleBeat;

    // The eight ramp textures in the order the build bakes them: the two
    // sides' riddle and solved texts, the signs' beat ramps, the wheel's.
    Ref<ZeruzEngine::Texture2D> RampTexture(int32_t i);
    void Ctor();
    ZERUZ_CLASS(MenuSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuSettings");
};

// The song unlock sequence's values, the component's one group.
struct UnlockTuningValues : System::Object
{
    float CameraTime;
    Ref<ZeruzEngine::AnimationCurve> CameraOrthoOffset;
    float TileScaleTime;
    Ref<ZeruzEngine::AnimationCurve> TileScale;
    float StartTime;
    Ref<ZeruzEngine::AnimationCurve> StartChannelVolume;
    float MoveTime;
    Ref<ZeruzEngine::AnimationCurve> StartBackdropFade;
    float OpenTime;
    Ref<ZeruzEngine::AnimationCurve> ChannelVolume, MusicPitch, MusicVolume;
    Ref<ZeruzEngine::Texture2D> RampA, RampB;
    Ref<ZeruzEngine::AnimationCurve> EmblemOffsetX, EmblemOffsetY, EmblemScale;
    float RevealTime;
    Ref<ZeruzEngine::AnimationCurve> PageFade, TitleAlpha, TitleScale;
    Ref<ZeruzEngine::AnimationCurve> EmblemShade, EmblemRevealOffsetX, EmblemRevealOffsetY, EmblemRevealScale;
    Ref<ZeruzEngine::Texture2D> RampC, RampD;
    Ref<ZeruzEngine::AnimationCurve> TileShade, TileOffsetX, TileOffsetY, TileScaleReveal;
    void Ctor();
    ZERUZ_CLASS(UnlockTuningValues, System::Object, "Game.dll", "Game", "UnlockTuningValues");
};

struct UnlockTuning : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kPrefab[] = "prefabs/FrontEnd/UnlockTuning";
    static constexpr const char kComponent[] = "UnlockTuning";
    // Serialized as "UnlockTuning", the group its fields are authored under.
    Ref<UnlockTuningValues> m_hValues;
    void Ctor();
    ZERUZ_CLASS(UnlockTuning, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "UnlockTuning");
};
}  // namespace Game
