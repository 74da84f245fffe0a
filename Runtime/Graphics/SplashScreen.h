// The start-up splash: a background (a colour or a slowly zooming sprite),
// the project's logos one after another, each fading in and out, optionally
// the engine's logo below them, then a short fade of the whole screen.  The
// shell asks each frame whether the fade has begun and pauses the splash
// while the first scene finishes loading; the frame renderer draws it before
// the cameras.  Main thread only.  Times come from the time manager's clock,
// so a virtual clock drives the splash exactly.
#pragma once
#include <cstdint>

#include "Runtime/Utilities/CallbackArray.h"

class GfxDevice;
class Material;
class Object;
class Texture;

namespace Splash
{
// A rectangle in pixels (splash layout) or in texture space (UVs).
struct SplashRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

struct SplashColor
{
    float r = 0, g = 0, b = 0, a = 0;
};

// What the splash needs of a sprite: its texture, its rectangle and that
// rectangle's place inside the texture, both in pixels.  Sprites are not
// built yet; the query answers false until they are.
struct SplashSpriteData
{
    Texture* texture = nullptr;
    SplashRect rect;
    SplashRect textureRect;
};
typedef bool (*SplashSpriteQuery)(Object* sprite, SplashSpriteData& out);
void SetSplashSpriteQuery(SplashSpriteQuery query);

enum SplashPhase
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashFadingOut = 2,
    kSplashFinished = 3,
};

struct SplashScreenState
{
    float backgroundZoom = 0, logoZoom = 0;
    int state = kSplashNotStarted;
    float totalDuration = 0;
    double splashStart = 0, phaseStart = 0, phaseDuration = 0, pauseStart = 0;
    int32_t backgroundSprite = 0;  // instance id of the sprite last chosen
    Texture* engineLogo = nullptr;
    Texture* logoTexture = nullptr;
    SplashRect logoUVs;
    Material* guiMaterial = nullptr;
    int logoIndex = 0;
    float logoAspect = 1, engineLogoAspect = 1;
    SplashColor logoTint;
    bool started = false;
    bool paused = false;
    bool showEngineLogo = false;
    bool released = false;  // the objects held were freed after the end
};

class SplashScreen
{
public:
    static void Begin(bool started);
    static void Update();
    static bool IsFinished();
    static bool HasReachedFadeOut();
    static bool IsEnabled();
    static void SetPaused(bool paused);
    static void Render();
    static void SetState(int state);
    static void Unload();
    static void Draw(bool clearBackground);

    // Logo i of the list becomes the current logo; false past the end.
    static bool SelectLogo(int index);
    static void SelectBuiltinLogo(float duration);
    static void DrawLogo(const SplashRect& rect, Texture* texture, const SplashRect& uvs, bool zoomAnimated, bool topAligned,
                         SplashColor color, float aspect, float scale, double now, double start, double end);
    static void DrawQuad(const SplashRect& rect, Texture* texture, const SplashColor& color, const SplashRect& uvs);

    // Called with the new state whenever it changes.
    static CallbackArray1<int>& GetStateCallbacks();
    static const SplashScreenState& GetState();
    // Drops the state (tests, shutdown): the next use starts over.
    static void ResetForTests();
};

// The splash's maths, each as the drawing uses it.
float SplashSRGBToLinear(float c);
SplashColor SplashLinearise(SplashColor color, bool linearSpace);
// The background colour by the overlay rule (before linearising).
SplashColor SplashOverlayColor(SplashColor background, bool hasSprite, float opacity, int logoStyle);
// Smooth fade of the final phase: the background's alpha factor 1 - s.
float SplashFadeOutFactor(double sincePhaseStart);
// The logo's fade: 0 before start and after end, ramping over 0.8 s.
float SplashLogoAlpha(double now, double start, double end);
// The logo's growth factor while its phase runs out.
float SplashLogoZoomFactor(bool zoomAnimated, double now, double end, float logoZoom);
// The background UVs' scale about their centre.
float SplashBackgroundUVScale(float backgroundZoom, float totalDuration, double sinceSplashStart);
// The logos' box on a screen, and the engine logo's band in it.
SplashRect SplashLogoBox(float screenWidth, float screenHeight);
SplashRect SplashEngineLogoBand(float screenWidth, float screenHeight, bool belowProjectLogos);
// The logo's rectangle inside rect: fitted by aspect, zoomed, centred.
SplashRect SplashFitLogo(const SplashRect& rect, bool topAligned, float aspect, float scale, float zoomFactor);
// One immediate-mode quad over rect with the UVs' matching corners, in half
// of the colour (the GUI texture shader doubles it).
void SplashEmitQuad(GfxDevice& device, const SplashRect& rect, const SplashColor& color, const SplashRect& uvs);
// The background sprite's instance id for a screen, or 0.
int32_t SplashChooseBackground(float screenWidth, float screenHeight, int32_t landscape, int32_t portrait);
} // namespace Splash
