/*
 * Runs the start-up splash as a small state machine over one shared state record and draws it with
 * immediate-mode quads. Render is the per-frame entry: it asks IsFinished, which advances a
 * started splash through Update, then either calls Draw or releases what the splash held. The
 * first Draw of an enabled splash starts it, because Update calls Begin while the state is still
 * not started. Begin fixes the zooms, the total time and the first logo; after that Update steps
 * through the logo list with SelectLogo and then through the fade. The free functions do the
 * timing, colour and layout arithmetic without touching the state.
 */
#include "Runtime/Graphics/SplashScreen.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Splash
{
namespace
{
constexpr const char* kSplashEngineLogoName = "ZeruzSplash-cube.png";
constexpr const char* kSplashShaderName = "Hidden/Internal-GUITexture";
// Lower bound for each logo's phase. It exceeds twice the 0.8 s logo fade, so every logo reaches
// full opacity before it starts to fade out.
constexpr float kSplashMinLogoSeconds = 2.0f;
// SplashFadeOutFactor multiplies time by a literal 2, the reciprocal of this value, so the two
// must change together.
constexpr float kSplashFadeOutSeconds = 0.5f;
constexpr double kSplashLogoFadeSeconds = 0.8;

SplashScreenState* g_SplashState = nullptr;
// While this is null every sprite lookup fails: the background becomes a flat colour and the
// project's logos stay blank.
SplashSpriteQuery g_SplashSpriteQuery = nullptr;

// Creates the state on first use. References taken from here dangle after ResetForTests, which
// deletes the record.
SplashScreenState& SplashStateRef()
{
    if (g_SplashState == nullptr)
        g_SplashState = ZERUZ_NEW(SplashScreenState, kMemPermanent);
    return *g_SplashState;
}

// Kept apart from the state record, so registered callbacks survive ResetForTests.
CallbackArray1<int>& SplashStateCallbacks()
{
    static CallbackArray1<int> callbacks;
    return callbacks;
}

double SplashNow()
{
    return TimeManagerClockNow();
}

// Reads the settings afresh on each call, so callers that need several values take one view and
// reuse it.
SplashSettingsView SplashSettings()
{
    SplashSettingsView view;
    ReadSplashSettings(view);
    return view;
}

// True guarantees a non-null data.texture, which callers dereference without another check. An id
// of 0 means no sprite.
bool SplashSpriteOf(int32_t instanceID, SplashSpriteData& data)
{
    if (instanceID == 0 || g_SplashSpriteQuery == nullptr)
        return false;
    Object* sprite = InstanceIDToObject(instanceID);
    return sprite != nullptr && g_SplashSpriteQuery(sprite, data) && data.texture != nullptr;
}

// The sprite's rectangle as a fraction of its texture.
SplashRect SplashSpriteUVs(const SplashSpriteData& data)
{
    // A 64 x 64 rectangle at (128, 0) in a 256 x 256 texture gives {0.5, 0, 0.25, 0.25}. A texture
    // without size yields the whole range instead of a division by zero.
    const float w = static_cast<float>(data.texture->GetDataWidth());
    const float h = static_cast<float>(data.texture->GetDataHeight());
    if (w <= 0 || h <= 0)
        return {0, 0, 1, 1};
    return {data.textureRect.x / w, data.textureRect.y / h, data.textureRect.width / w, data.textureRect.height / h};
}

// The engine logo's sprite and texture share the built-in resource name.
bool SplashIsEngineLogo(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    // The type is not compared, so the id of either the sprite or the texture counts as the engine
    // logo.
    for (const BuiltinResourceEntry& entry : GetBuiltinResourceManager().GetEntries())
        if (entry.instanceID == instanceID && entry.name != nullptr && std::strcmp(entry.name, kSplashEngineLogoName) == 0)
            return true;
    return false;
}

// Two resources share the name, so the one that is not a Texture2D is taken as the sprite. The 0
// returned when there is none makes SplashSpriteOf fail cleanly.
int32_t SplashEngineLogoSpriteID()
{
    for (const BuiltinResourceEntry& entry : GetBuiltinResourceManager().GetEntries())
        if (entry.name != nullptr && std::strcmp(entry.name, kSplashEngineLogoName) == 0 && entry.type != TypeOf<Texture2D>())
            return entry.instanceID;
    return 0;
}

SplashColor SplashLogoStyleColor(int logoStyle)
{
    return logoStyle != 0 ? SplashColor{1, 1, 1, 1} : SplashColor{0, 0, 0, 1};
}

void SplashDestroyLogoTexture(SplashScreenState& s)
{
    // The engine logo is spared because it belongs to the built-in resource manager and goes back
    // through Unload; any other logo texture is destroyed here.
    if (s.logoTexture != nullptr && s.logoTexture != s.engineLogo)
        DestroySingleObject(s.logoTexture);
    s.logoTexture = nullptr;
}

float SplashClamp01(double v)
{
    return static_cast<float>(std::min(1.0, std::max(0.0, v)));
}
} // namespace

void SetSplashSpriteQuery(SplashSpriteQuery query)
{
    g_SplashSpriteQuery = query;
}

// The standard sRGB decoding curve up to 1, and a plain 2.2 power for brighter values. 0.5 becomes
// about 0.214, and exactly 1 is returned untouched so that white stays exact.
float SplashSRGBToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

SplashColor SplashLinearise(SplashColor color, bool linearSpace)
{
    if (!linearSpace)
        return color;
    return {SplashSRGBToLinear(color.r), SplashSRGBToLinear(color.g), SplashSRGBToLinear(color.b), color.a};
}

// A sprite gets plain white so that its own colours show. A flat colour is pulled towards
// mid-grey, by the share `opacity`, when it lies too close to the logo's colour.
SplashColor SplashOverlayColor(SplashColor c, bool hasSprite, float opacity, int logoStyle)
{
    if (hasSprite)
        return {1, 1, 1, 1};
    if (opacity > 0)
    {
        if (logoStyle == 1)
        {
            const float m = std::max(c.r, std::max(c.g, c.b));
            if (m > 0.5f)
            {
                // At full opacity this brings the brightest channel down to 0.5: for m = 0.8, k =
                // 0.375 and 0.8 * 0.625 = 0.5. At opacity 0.5, k is 0.1875 and the channel stops
                // at 0.65.
                const float k = (1.0f - 0.5f / m) * opacity;
                c = {c.r * (1 - k), c.g * (1 - k), c.b * (1 - k), c.a};
            }
        }
        else
        {
            const float n = std::min(c.r, std::min(c.g, c.b));
            if (n < 0.5f)
            {
                // The mirror case blends towards white until the darkest channel reaches 0.5: for
                // n = 0.2, k = 0.375 and 0.375 + 0.2 * 0.625 = 0.5.
                const float k = (1.0f - 0.5f / (1.0f - n)) * opacity;
                c = {k + c.r * (1 - k), k + c.g * (1 - k), k + c.b * (1 - k), c.a};
            }
        }
    }
    // The configured alpha is dropped here; Draw lowers alpha again during the final fade.
    c.a = 1;
    return c;
}

float SplashFadeOutFactor(double sincePhaseStart)
{
    const double t = std::min(sincePhaseStart, static_cast<double>(kSplashFadeOutSeconds));
    // x runs from 0 to 1 over the half second and is eased by 3x² - 2x³. At 0.25 s x is 0.5 and
    // the factor 0.5; past the end it stays at 0.
    const double x = SplashClamp01(2 * t);
    return static_cast<float>(1.0 - (3 * x * x - 2 * x * x * x));
}

float SplashLogoAlpha(double now, double start, double end)
{
    // The nearer of the two ends decides. In a 2 s phase alpha is 0.5 at 0.4 s, 1 from 0.8 s to
    // 1.2 s and 0.25 at 1.8 s.
    return SplashClamp01(std::min(now - start, end - now) / kSplashLogoFadeSeconds);
}

float SplashLogoZoomFactor(bool zoomAnimated, double now, double end, float logoZoom)
{
    if (!zoomAnimated)
        return 1.0f;
    // Grows towards 1 as the phase ends. With logoZoom 0.6 and 2 s left it is 1 / 1.06, about
    // 0.943.
    return static_cast<float>(1.0 / ((end - now) * logoZoom * 0.05 + 1.0));
}

float SplashBackgroundUVScale(float backgroundZoom, float totalDuration, double sinceSplashStart)
{
    const double z = backgroundZoom * 0.05;
    // Starts at 1 and shrinks, so a smaller part of the sprite fills the screen and the picture
    // seems to approach. With zoom 0.2 and 4 s in total it ends the logos at 1 / 1.04, about 0.96,
    // and goes on shrinking slightly during the fade.
    return static_cast<float>((z * (totalDuration - sinceSplashStart) + 1.0) / (z * totalDuration + 1.0));
}

SplashRect SplashLogoBox(float width, float height)
{
    const float m = std::min(width, height);
    // A centred box halfway in size between the screen and its largest centred square: 1920 x 1080
    // gives {210, 0, 1500, 1080}.
    return {(width - m) / 4, (height - m) / 4, (width + m) / 2, (height + m) / 2};
}

SplashRect SplashEngineLogoBand(float width, float height, bool belowProjectLogos)
{
    const float m = std::min(width, height);
    const SplashRect box = SplashLogoBox(width, height);
    const float bandHeight = 0.21f * m;
    // Below project logos the band is centred at 27.5% of the box height, otherwise at its middle.
    // On 1920 x 1080 it is 226.8 high and starts at 183.6 or 426.6.
    const float y = belowProjectLogos ? box.y + 0.275f * box.height - 0.105f * m : box.y + (box.height - bandHeight) / 2;
    return {box.x, y, box.width, bandHeight};
}

SplashRect SplashFitLogo(const SplashRect& rect, bool topAligned, float aspect, float scale, float zoomFactor)
{
    const float boxWidth = zoomFactor * scale * rect.width;
    const float boxHeight = zoomFactor * scale * rect.height;
    // Tries the full width first and falls back to the full height if that would overflow. A 1200
    // x 432 box with aspect 2 gives 864 x 432. The aspect test keeps a zero aspect out of the
    // division.
    float width = boxWidth, height = aspect > 0 ? boxWidth / aspect : boxHeight;
    if (boxHeight * aspect < boxWidth)
    {
        width = boxHeight * aspect;
        height = boxHeight;
    }
    // With topAligned the scaled box keeps rect.y instead of being centred in rect; the logo is
    // centred inside that box either way.
    const float boxY = topAligned ? rect.y : rect.y + (rect.height - boxHeight) / 2;
    return {rect.x + (rect.width - width) / 2, boxY + (boxHeight - height) / 2, width, height};
}

int32_t SplashChooseBackground(float width, float height, int32_t landscape, int32_t portrait)
{
    // A portrait background stands in only beside a landscape one.
    if (landscape == 0)
        return 0;
    // A square screen takes the landscape sprite, as does a tall one without a portrait sprite.
    if (width < height && portrait != 0)
        return portrait;
    return landscape;
}

CallbackArray1<int>& SplashScreen::GetStateCallbacks()
{
    return SplashStateCallbacks();
}

const SplashScreenState& SplashScreen::GetState()
{
    return SplashStateRef();
}

// Deletes the record alone; the textures and the material it points to are not destroyed with it.
void SplashScreen::ResetForTests()
{
    if (g_SplashState != nullptr)
        ZERUZ_DELETE(g_SplashState, kMemPermanent);
    g_SplashState = nullptr;
}

void SplashScreen::SetState(int state)
{
    // Stored before the callbacks run, so they see the new phase in GetState. The timings of that
    // phase are set by the callers afterwards. There is no comparison with the old state, so every
    // call notifies.
    SplashStateRef().state = state;
    SplashStateCallbacks().Invoke(state);
}

void SplashScreen::SelectBuiltinLogo(float duration)
{
    SplashScreenState& s = SplashStateRef();
    s.phaseDuration = std::max(duration, kSplashMinLogoSeconds);
    s.logoAspect = s.engineLogoAspect;
    s.logoTexture = s.engineLogo;
    s.logoTint = SplashLogoStyleColor(SplashSettings().logoStyle);
    // The whole texture is the fallback when the logo's sprite cannot be resolved.
    s.logoUVs = {0, 0, 1, 1};
    SplashSpriteData sprite;
    if (SplashSpriteOf(SplashEngineLogoSpriteID(), sprite))
        s.logoUVs = SplashSpriteUVs(sprite);
}

bool SplashScreen::SelectLogo(int index)
{
    SplashScreenState& s = SplashStateRef();
    // Done before the range check, so that stepping past the end also frees the last logo.
    SplashDestroyLogoTexture(s);
    const SplashSettingsView settings = SplashSettings();
    if (index < 0 || index >= static_cast<int>(settings.logos.size()))
        return false;
    const SplashLogoEntry& entry = settings.logos[index];
    if (SplashIsEngineLogo(entry.sprite))
    {
        SelectBuiltinLogo(entry.duration);
        return true;
    }
    SplashSpriteData sprite;
    // An entry whose sprite cannot be resolved still takes up its time: logoTexture stays null and
    // DrawQuad skips it.
    if (SplashSpriteOf(entry.sprite, sprite))
    {
        s.logoAspect = sprite.rect.height > 0 ? sprite.rect.width / sprite.rect.height : 1.0f;
        s.logoTexture = sprite.texture;
        s.logoTint = {1, 1, 1, 1};
        s.logoUVs = SplashSpriteUVs(sprite);
    }
    s.phaseDuration = std::max(entry.duration, kSplashMinLogoSeconds);
    return true;
}

void SplashScreen::Begin(bool started)
{
    SetState(kSplashShowingLogos);
    SplashScreenState& s = SplashStateRef();
    const SplashSettingsView settings = SplashSettings();
    // Mode 2 takes both zooms from the settings, mode 1 uses fixed ones, and anything else leaves
    // the picture still.
    if (settings.animation == 2)
    {
        s.backgroundZoom = settings.backgroundZoom;
        s.logoZoom = settings.logoZoom;
    }
    else if (settings.animation == 1)
    {
        s.backgroundZoom = 0.2f;
        s.logoZoom = 0.6f;
    }
    else
        s.backgroundZoom = s.logoZoom = 0;

    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    // A resource file without the logo is no error: the splash goes on
    // without it.
    const BuiltinResourceEntry* logoEntry = builtins.FindEntry(TypeOf<Texture2D>(), kSplashEngineLogoName);
    if (s.engineLogo == nullptr && logoEntry != nullptr && Object::IsInstanceIDValid(logoEntry->instanceID))
        s.engineLogo = static_cast<Texture*>(builtins.GetResource(TypeOf<Texture2D>(), kSplashEngineLogoName));
    if (s.engineLogo != nullptr)
    {
        if (s.guiMaterial == nullptr)
        {
            // Without the GUI texture shader nothing but the clear is drawn.
            s.guiMaterial = CreateSplashMaterial(kSplashShaderName);
        }
        const int h = s.engineLogo->GetDataHeight();
        s.engineLogoAspect = h > 0 ? static_cast<float>(s.engineLogo->GetDataWidth()) / h : 1.0f;
    }

    float total = 0;
    bool engineLogoListed = false;
    for (const SplashLogoEntry& entry : settings.logos)
    {
        // Uses the same minimum as SelectLogo so that the total matches the phases: entries of 1 s
        // and 3 s count as 2 + 3 = 5 s.
        total += std::max(entry.duration, kSplashMinLogoSeconds);
        engineLogoListed = engineLogoListed || SplashIsEngineLogo(entry.sprite);
    }
    s.totalDuration = std::max(total, kSplashMinLogoSeconds);
    // An engine logo in the list gets its own turn, so it is not also shown beneath the others.
    s.showEngineLogo = settings.showEngineLogo && !engineLogoListed;

    s.logoIndex = 0;
    if (!SelectLogo(0))
    {
        // With nothing to show, a zero duration lets Update go straight on to the fade. If the
        // engine logo is wanted it becomes the single phase, and clearing showEngineLogo makes
        // Draw centre it instead of placing it under a project logo.
        s.phaseDuration = 0;
        if (settings.showEngineLogo)
        {
            SelectBuiltinLogo(kSplashMinLogoSeconds);
            s.showEngineLogo = false;
        }
    }
    // Taken after the resources are fetched, so loading time does not eat into the first logo.
    s.splashStart = s.phaseStart = SplashNow();
    s.started = started;
    s.released = false;
}

void SplashScreen::Update()
{
    SplashScreenState& s = SplashStateRef();
    if (s.paused)
        return;
    if (s.state == kSplashNotStarted)
        Begin(false);
    if (s.state == kSplashFinished)
        return;
    const double now = SplashNow();
    // At most one phase ends per call, and the next one starts at `now`. A long frame therefore
    // delays later logos instead of skipping them.
    if (static_cast<float>(now - s.phaseStart) < static_cast<float>(s.phaseDuration))
        return;
    if (s.state == kSplashShowingLogos)
    {
        ++s.logoIndex;
        if (!SelectLogo(s.logoIndex))
        {
            SetState(kSplashFadingOut);
            s.phaseDuration = kSplashFadeOutSeconds;
        }
    }
    else if (s.state == kSplashFadingOut)
    {
        SetState(kSplashFinished);
        s.started = false;
    }
    s.phaseStart = now;
}

// Not a pure query: once the splash has started, asking also advances it. Before the start it
// reports whether the splash is disabled and does not begin it.
bool SplashScreen::IsFinished()
{
    SplashScreenState& s = SplashStateRef();
    if (s.state != kSplashNotStarted)
    {
        Update();
        return s.state == kSplashFinished;
    }
    return !IsEnabled();
}

bool SplashScreen::HasReachedFadeOut()
{
    const int state = SplashStateRef().state;
    return state == kSplashFadingOut || state == kSplashFinished;
}

bool SplashScreen::IsEnabled()
{
    return SplashSettings().showSplash;
}

void SplashScreen::SetPaused(bool paused)
{
    SplashScreenState& s = SplashStateRef();
    // Ignoring a repeated request keeps a second pause from overwriting pauseStart and a second
    // resume from shifting phaseStart twice.
    if (paused == s.paused)
        return;
    // Resuming moves the phase start on by the length of the pause: paused 0.5 s into a logo, the
    // phase continues at 0.5 s however long the pause was.
    if (paused)
        s.pauseStart = SplashNow();
    else
        s.phaseStart += SplashNow() - s.pauseStart;
    s.paused = paused;
}

void SplashScreen::Unload()
{
    SplashScreenState& s = SplashStateRef();
    // logoTexture may be the same object as engineLogo, so it is cleared before the resource is
    // unloaded.
    if (s.logoTexture == s.engineLogo)
        s.logoTexture = nullptr;
    if (s.engineLogo != nullptr)
        GetBuiltinResourceManager().UnloadResource(TypeOf<Texture2D>(), kSplashEngineLogoName);
    s.engineLogo = nullptr;
}

void SplashScreen::Render()
{
    SplashScreenState& s = SplashStateRef();
    if (!IsFinished())
    {
        // The clear stops once the fade begins, so the fading background blends over what is
        // already in the target.
        Draw(s.state < kSplashFadingOut);
        return;
    }
    // The release runs once per splash; Begin clears the flag. A disabled splash also arrives
    // here, without ever having started.
    if (s.released)
        return;
    s.released = true;
    if (s.backgroundSprite != 0)
        DestroySingleObject(Object::IDToPointer(s.backgroundSprite));
    s.backgroundSprite = 0;
    SplashDestroyLogoTexture(s);
    DestroySplashMaterial(s.guiMaterial);
    s.guiMaterial = nullptr;
    Unload();
}

void SplashScreen::DrawQuad(const SplashRect& rect, Texture* texture, const SplashColor& color, const SplashRect& uvs)
{
    SplashScreenState& s = SplashStateRef();
    if (s.guiMaterial == nullptr || texture == nullptr)
        return;
    // A missing material or texture, or a material that cannot be applied, means no quad rather
    // than an error.
    if (!ApplySplashMaterial(*s.guiMaterial, texture->GetInstanceID()))
        return;
    SplashEmitQuad(GetGfxDevice(), rect, color, uvs);
}

void SplashEmitQuad(GfxDevice& device, const SplashRect& rect, const SplashColor& color, const SplashRect& uvs)
{
    device.ImmediateBegin(kImmediateQuads);
    device.ImmediateColor(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f);
    const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    const float u0 = uvs.x, v0 = uvs.y, u1 = uvs.x + uvs.width, v1 = uvs.y + uvs.height;
    // Each texture coordinate is set before the vertex that uses it. The corners go round the
    // rectangle, since a zigzag order would make the quad cross itself.
    device.ImmediateTexCoordAll(u0, v0, 0);
    device.ImmediateVertex(x0, y0, 0);
    device.ImmediateTexCoordAll(u0, v1, 0);
    device.ImmediateVertex(x0, y1, 0);
    device.ImmediateTexCoordAll(u1, v1, 0);
    device.ImmediateVertex(x1, y1, 0);
    device.ImmediateTexCoordAll(u1, v0, 0);
    device.ImmediateVertex(x1, y0, 0);
    device.ImmediateEnd();
}

void SplashScreen::DrawLogo(const SplashRect& rect, Texture* texture, const SplashRect& uvs, bool zoomAnimated, bool topAligned,
                            SplashColor color, float aspect, float scale, double now, double start, double end)
{
    const float alpha = SplashLogoAlpha(now, start, end);
    if (alpha <= 0)
        return;
    const SplashScreenState& s = SplashStateRef();
    const float zoom = SplashLogoZoomFactor(zoomAnimated, now, end, s.logoZoom);
    const SplashRect placed = SplashFitLogo(rect, topAligned, aspect, scale, zoom);
    // Only the colour channels are linearised; the fade is multiplied into alpha afterwards.
    color = SplashLinearise(color, SplashSettings().linearColorSpace);
    color.a *= alpha;
    DrawQuad(placed, texture, color, uvs);
}

void SplashScreen::Draw(bool clearBackground)
{
    // No display device of its own shows a splash on this platform.
    Update();
    SplashScreenState& s = SplashStateRef();
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState())
    {
        device.HandleInvalidState();
        return;
    }
    // A frame is ended below only if it was begun here, so Draw also works inside a caller's
    // frame.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();

    const SplashSettingsView settings = SplashSettings();
    if (clearBackground)
    {
        const SplashColor c = SplashLinearise(settings.background, settings.linearColorSpace);
        device.Clear(7, GfxColor(c.r, c.g, c.b, c.a), 1.0f, 0);
    }

    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the size is 0, which skips all quads below.
    const float width = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    // The projection before the view: setting the view derives the
    // view-projection the shaders read and resets the world matrix.
    LoadPixelMatrixForDisplay(0);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity);

    const double now = SplashNow();
    // The Update above may just have finished the splash, so the state is tested again here.
    if (s.state != kSplashFinished && width > 0 && height > 0)
    {
        const int32_t chosen = SplashChooseBackground(width, height, settings.landscape, settings.portrait);
        // Remembered so that Render can destroy the sprite after the end.
        s.backgroundSprite = chosen;
        SplashSpriteData sprite;
        const bool hasSprite = SplashSpriteOf(chosen, sprite);
        SplashColor background = SplashLinearise(SplashOverlayColor(settings.background, hasSprite, settings.overlayOpacity, settings.logoStyle),
                                                 settings.linearColorSpace);
        // While paused, `now - phaseStart` would include the pause, as phaseStart is corrected on
        // resuming. The factor is left out and the background stays opaque.
        if (s.state == kSplashFadingOut && !s.paused)
            background.a *= SplashFadeOutFactor(now - s.phaseStart);
        const SplashRect screenRect{0, 0, width, height};
        if (hasSprite)
        {
            // If both settings name the same sprite, the landscape UVs are used.
            const bool portrait = chosen == settings.portrait && chosen != settings.landscape;
            const SplashRect uv = portrait ? settings.portraitUVs : settings.landscapeUVs;
            const float c = SplashBackgroundUVScale(s.backgroundZoom, s.totalDuration, now - s.splashStart);
            // Shrinks the UVs about their centre: the full range with c = 0.96 becomes {0.02,
            // 0.02, 0.96, 0.96}.
            const SplashRect zoomed{uv.x + uv.width * (1 - c) / 2, uv.y + uv.height * (1 - c) / 2, uv.width * c, uv.height * c};
            DrawQuad(screenRect, sprite.texture, background, zoomed);
        }
        else
            DrawQuad(screenRect, GetWhiteTexture(), background, {0, 0, 1, 1});

        if (s.state == kSplashShowingLogos)
        {
            const SplashRect box = SplashLogoBox(width, height);
            const double logoEnd = s.phaseStart + s.phaseDuration;
            if (s.showEngineLogo)
            {
                // The project's logo takes the half of the box from height / 2 and is timed by its
                // own phase.
                DrawLogo({box.x, height / 2, box.width, height / 2}, s.logoTexture, s.logoUVs, true, true, s.logoTint, s.logoAspect, 0.8f, now,
                         s.phaseStart, logoEnd);
                // The engine logo is timed against the whole splash, so it stays up while the
                // project logos change above it, and it does not zoom.
                DrawLogo(SplashEngineLogoBand(width, height, true), s.engineLogo, {0, 0, 1, 1}, false, false,
                         SplashLogoStyleColor(settings.logoStyle), s.engineLogoAspect, 1.0f, now, s.splashStart, s.splashStart + s.totalDuration);
            }
            else if (s.logoTexture != nullptr && s.logoTexture == s.engineLogo)
                DrawLogo(SplashEngineLogoBand(width, height, false), s.logoTexture, s.logoUVs, true, false, s.logoTint, s.logoAspect, 1.0f, now,
                         s.phaseStart, logoEnd);
            else
                DrawLogo(box, s.logoTexture, s.logoUVs, true, false, s.logoTint, s.logoAspect, 0.8f, now, s.phaseStart, logoEnd);
        }
    }

    // The world matrix must come last, because setting the view resets it.
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    if (beganFrame)
        device.EndFrame();
}
} // namespace Splash
