// Front-end pictures revealed, pulsed and turned by shader values: a tile
// shows one cell of a 3 x 3 picture atlas page; an emblem's numbered child
// renderers share up to eight material copies with a staggered phase.  Both
// write a phase, a progress and a reveal vector whose last two values
// follow one pair of curves in the first half of the progress and another
// pair in the second.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

namespace Game
{
// The front end's picture atlas pages, in page order.
struct MenuTextureSet : System::Object
{
    Ref<List<Ref<ZeruzEngine::Texture>>> m_hTextures;
    void Ctor() { m_hTextures = rt::New<List<Ref<ZeruzEngine::Texture>>>(); }
    ZERUZ_CLASS(MenuTextureSet, System::Object, "Game.dll", "Game", "MenuTextureSet");
};

// The property names tiles and emblems write.
struct MenuRevealShader
{
    static constexpr const char kTileTexture[] = "_TileTex";
    static constexpr const char kCell[] = "_TileCell";
    static constexpr int32_t kPhaseEntry = 14;
    static constexpr int32_t kProgressEntry = 15;
    static constexpr const char kReveal[] = "_Reveal";
    static constexpr const char kTurn[] = "_Turn";
    static constexpr int32_t kTintEntry = 6;
    static constexpr int32_t kGlowEntry = 13;
    static constexpr int32_t kValueEntry = 3;
    static constexpr int32_t kSwitchEntry = 0;
    static constexpr const char kEmblemTexture[] = "_EmblemTex";

    // (base.x, base.y, base.z + Z(u) k, base.w + W(u) k), u running over
    // each half of the progress with its own curve pair.
    static ZeruzEngine::Vector4 RevealVector(ZeruzEngine::Vector4 base, float progress, float k, Ref<ZeruzEngine::AnimationCurve> z1,
                                             Ref<ZeruzEngine::AnimationCurve> w1, Ref<ZeruzEngine::AnimationCurve> z2,
                                             Ref<ZeruzEngine::AnimationCurve> w2);
};

struct TextureSheetLoader;

struct MenuTile : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kCellsPerPage = 9;
    static constexpr float kPageSize = 2040.0f;
    static constexpr float kCellSize = 680.0f;

    int32_t m_index;
    Ref<ZeruzEngine::AnimationCurve> m_hScaleCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hBobCurve;
    float m_fSpinSpeed;
    Ref<ZeruzEngine::AnimationCurve> m_hRevealCurveZ1;
    Ref<ZeruzEngine::AnimationCurve> m_hRevealCurveW1;
    Ref<ZeruzEngine::AnimationCurve> m_hRevealCurveZ2;
    Ref<ZeruzEngine::AnimationCurve> m_hRevealCurveW2;
    Ref<ZeruzEngine::Texture> m_hTexture;
    ZeruzEngine::Vector2 m_size;
    ZeruzEngine::Vector4 m_cellST;
    Ref<SceneNode> m_hNode;
    float m_fAngle;
    ZeruzEngine::Vector4 m_revealBase;

    void Ctor();
    void Init();
    void SetPage(Ref<MenuTextureSet> pages);
    // The decoded sheet number index div 9 of the set (none when the set
    // has no such sheet).
    void SetAtlas(Ref<TextureSheetLoader> sheets);
    void ClearTexture();
    void SetScale(float k);
    void SetOffset(float x, float y);
    void SetTint(float r, float g, float b, float a);
    void SetGlow(float v);
    void SetValue(float v);
    void SetSwitch(bool on);
    bool GetScreenRect(ZeruzEngine::Rect* rect);
    void Animate(bool still, float dt, float offsetY, float weight, float t, float progress);
    Ref<SceneNode> GetNode() { return m_hNode; }
    Ref<ZeruzEngine::Material> GetMaterial();

    ZERUZ_CLASS(MenuTile, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuTile");
};

struct MenuEmblem : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kParts = 8;
    static constexpr const char kPartPrefix[] = "Part";

    Ref<ZeruzEngine::Texture> m_hTexture;
    Ref<ZeruzEngine::AnimationCurve> m_hScaleCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hBobCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hRevealCurveZ1;
    Ref<ZeruzEngine::AnimationCurve> m_hRevealCurveW1;
    Ref<ZeruzEngine::AnimationCurve> m_hRevealCurveZ2;
    Ref<ZeruzEngine::AnimationCurve> m_hRevealCurveW2;
    Ref<SceneNode> m_hNode;
    Ref<rt::Array<Ref<ZeruzEngine::Material>>> m_hMaterials;
    ZeruzEngine::Vector4 m_revealBase;

    void Ctor();
    void Init();
    void Animate(float scale, float t, float phase, float gap);
    Ref<SceneNode> GetNode() { return m_hNode; }

    ZERUZ_CLASS(MenuEmblem, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuEmblem");
};

// The names the front end uses for the same classes.
using AtlasTile = MenuTile;
using SegmentedSprite = MenuEmblem;
}  // namespace Game
