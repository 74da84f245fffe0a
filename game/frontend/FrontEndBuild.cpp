// The front end made from its authored scene, once: saved settings, the
// two-camera path every screen is drawn through (the scene camera renders
// the menu into a texture the display camera shows on a quad), the page
// divider, the menu's audio sources, the carousel pages, the panels, the
// sounds, the songs' score targets and the title opening.  Every object it
// looks up by name is required: a missing one stops it with an error line
// naming the role, and the front end stays unbuilt.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/actors/TextureSheetLoader.h"
#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/text/GlyphDrawItem.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::Vector3;

// The order is part of the code: BuildPages turns entries 0 and 1 into the page's two arrows, 2 to
// 9 into item icons 0 to 7, and 10 and 11 into its two button sprites. Entry 10 is also read by
// index for the sign wheel and for panel 18, so inserting a name shifts all of these.
const char* const FrontEndController::kPageSpriteNames[12] = {"ArrowPrev", "ArrowNext", "Item1", "Item2", "Item3", "Item4",
                                                              "Item5",     "Item6",     "Item7", "Item8", "ButtonBack", "ButtonStart"};
// These pair by index with kTitleButtonTextNames: the text at index 2 gets the sprite at index 2
// as its touch target, so both tables have to be reordered together.
const char* const FrontEndController::kTitleButtonNames[4] = {"TitleButton1", "TitleButton2", "TitleButton3", "TitleButton4"};
const char* const FrontEndController::kTitleButtonTextNames[4] = {"TitleButtonText1", "TitleButtonText2", "TitleButtonText3", "TitleButtonText4"};
const char* const FrontEndController::kTouchMarkerNames[2] = {"TouchMarker1", "TouchMarker2"};
// The index carries meaning: a text with name 0 becomes a hit rect with m_Direction true, one with
// name 1 gets false.
const char* const FrontEndController::kButtonTextNames[2] = {"ButtonText1", "ButtonText2"};
// Panels 1, 4 and 5 exist once for game pads and once for touch controls.
const char* const FrontEndController::kPanelNames[kPanelCount] = {
    "Panel00", "PauseMenu", "ScorePanel", "Panel03", "SkipDialog", "SettingsList", "DisplayList", "ExtraList", "ChapterUnlock", "TunnelUnlock",
    "LevelUnlock", "Panel11", "Panel12", "SignWheel", "UnlockGroup", "LockedPageA", "LockedPageB", "StateBackdrop", "WheelLocked", "UnlockNotice"};
// This table runs parallel to kPanelNames, and the index is the panel's key. Where both tables
// hold the same name, BuildPanels treats the panel as shared and looks for no second variant to
// switch off; where they differ, both objects must be in the scene.
const char* const FrontEndController::kTouchPanelNames[kPanelCount] = {
    "Panel00", "PauseMenuTouch", "ScorePanel", "Panel03", "SkipDialogTouch", "SettingsListTouch", "DisplayList", "ExtraList", "ChapterUnlock",
    "TunnelUnlock", "LevelUnlock", "Panel11", "Panel12", "SignWheel", "UnlockGroup", "LockedPageA", "LockedPageB", "StateBackdrop", "WheelLocked",
    "UnlockNotice"};

namespace
{
// Save values Build settles: the control scheme (touch), value 5, the
// display choice (2 or 3 kept, anything else 2) and the hint allowances.
constexpr int32_t kControlValue = 2, kFiveValue = 5, kDisplayValue = 6;
constexpr int32_t kMusicGroup = 7;
// Both are indexes into m_Sounds, not sound ids. They fall in the range whose entries hold channel
// numbers, with -1 for no channel, which is why Build tests for >= 0 before using them.
constexpr int32_t kWheelSoundA = 3, kOpeningMusic = 6;
// Layouts run from 0 to 7, and kNoPage is the number just past them. The slot array has nine
// entries, so index 8 is still a valid, empty slot. kHiddenOption counts options from 1, as the
// option names do.
constexpr int32_t kTitleLayout = 3, kLayouts = 8, kTitlePages = 9, kNoPage = 8, kHiddenOption = 5;
constexpr int32_t kCopyPanel = 14, kTextPoolSize = 64;

Ref<System::String> Str(const std::string& s) { return rt::NewString(s.c_str()); }
// Leaves the null test to the engine's own equality operator instead of comparing the pointer, so
// the answer is whatever the engine counts as null.
bool IsNull(Z::Object* o) { return Z::Object::op_Equality(o, nullptr); }
Ref<SceneUtil> Util() { return Services::GetObjectFactory()->GetSceneUtil(); }
// A null object gives an empty string, so callers can compare names without a test of their own:
// the comparison simply fails.
std::string Name(Z::Object* o) { return IsNull(o) ? std::string() : rt::ToUtf8(o->get_name().Get()); }

// Gathers the components from inactive objects too, which matters because variants and rows may be
// switched off. The caller gets a fresh list it may change: BuildPages takes the overlay text out
// of a page's labels and appends dot copies to its quads.
template<class T>
Ref<List<Ref<T>>> Collect(Ref<Z::GameObject> root)
{
    Ref<List<Ref<T>>> list = rt::New<List<Ref<T>>>();
    root->GetComponentsInChildren<T>(true, list.Get());
    return list;
}

// Compares the name of the item's game object and returns the first match in list order, so with
// duplicate names the earlier one wins. Null entries are skipped, and a null result means no
// match; whether that is an error is left to the caller.
template<class T>
Ref<T> Named(List<Ref<T>>* list, const char* name)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (Ref<T> item = list->get_Item(i); !IsNull(item.Get()) && Name(item->get_gameObject().Get()) == name)
            return item;
    return nullptr;
}

Ref<Z::GameObject> Child(Ref<Z::GameObject> root, const char* name) { return SceneUtil::FindChildByName(root, rt::NewString(name), true); }

// A node under `root` by name (inactive included); null when missing.
Ref<SceneNode> Node(Ref<Z::GameObject> root, const char* name) { return Util()->FindNode(root, rt::NewString(name), true); }

// The node's place as its base too: showing it at rest puts it back there.
void PlaceNode(SceneNode* node, Vector3 position)
{
    // The node's stored position, the live transform and, where there is one, the recorded state
    // are written together. Setting the transform alone would leave the other two holding the old
    // place.
    node->m_localPosition = position;
    node->m_hTransform->set_localPosition(position);
    if (node->m_hTransformState != nullptr)
        node->m_hTransformState->m_position = position;
}

// Hides or shows through the renderer and leaves the game object active, so its components and
// children stay as they are. A null component or one without a renderer is passed over quietly.
void SetRendererEnabled(Z::Component* c, bool on)
{
    if (IsNull(c))
        return;
    if (Ref<Z::Renderer> r = c->get_gameObject()->GetComponent<Z::Renderer>(); !IsNull(r.Get()))
        r->set_enabled(on);
}

// A missing object leaves no entry instead of a null one, so readers of these maps need
// TryGetValue, as the label lookup in SetUpPanel does. Add throws on a key that is already taken;
// BuildPanels catches that and stops the build.
template<class V>
void Register(Ref<System::Collections::Generic::Dictionary<int32_t, Ref<V>>> map, int32_t key, Ref<V> value)
{
    if (!IsNull(value.Get()))
        map->Add(key, value);
}

// Returns false so that the bool builders can report and fail in a single return statement. Build
// itself returns void and calls ReportMissing directly.
bool Missing(const char* role, Ref<System::String> name)
{
    FrontEndController::ReportMissing(role, name);
    return false;
}

template<class W>
void StartAll(List<Ref<W>>* list)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (W* w = list->get_Item(i).Get(); !IsNull(w))
            w->Init();
}
// A page's dots after the first spread over twice their row's distance from
// the page centre, the row's own dot at its origin.
void SpreadDots(MenuPage* page)
{
    const int32_t n = page != nullptr && page->m_hDots != nullptr ? page->m_hDots->get_Length() : 0;
    // One dot or none leaves this null and ends the method, which also keeps the division by n - 1
    // below from dividing by zero.
    MenuQuad* first = n > 1 ? (*page->m_hDots)[0].Get() : nullptr;
    if (first == nullptr || first->get_transform()->get_parent() == nullptr)
        return;
    const float spacing = std::fabs(2.0f * first->get_transform()->get_parent()->get_localPosition().x) / static_cast<float>(n - 1);
    for (int32_t d = 1; d < n; ++d)
        if (MenuQuad* dot = (*page->m_hDots)[d].Get(); dot != nullptr)
            dot->get_transform()->set_localPosition(Vector3(spacing * static_cast<float>(d), 0.0f, 0.0f));
}
}  // namespace

// BuildMenuLayout appends to both lists without creating them. Slots whose layout is not built
// keep empty lists, so their counts read 0.
void MenuSlot::Ctor()
{
    m_hOptionTexts = rt::New<List<Ref<MenuTextLabel>>>();
    m_hOptionNodes = rt::New<List<Ref<SceneNode>>>();
}

// Only writes the error line. Stopping is up to the caller, which has to return after it.
void FrontEndController::ReportMissing(const char* role, Ref<System::String> name)
{
    Z::Debug::LogError(Str(std::string("Front end not built: the scene has no ") + role + " \"" + rt::ToUtf8(name.Get()) + "\""));
}

// The result is how far half the view height exceeds 540, capped at 160. A 1000 by 610 screen has
// a ratio of 0.61, which gives 585.6, cut to 585, and a lift of 45. A 4:3 screen would give about
// 180 and gets 160. For 16:9 or wider the max picks 1 and the lift is 0, and a width of 0 ends up
// there too.
int32_t FrontEndController::ScreenLiftFor(int32_t width, int32_t height)
{
    // Half the reference height, grown with screens taller than 16:9.
    const float ratio = width > 0 ? static_cast<float>(height) / static_cast<float>(width) : 0.0f;
    const int32_t half = static_cast<int32_t>(540.0f * std::max(1.0f, ratio / ScreenMetrics::kInverseAspect));
    return std::min(half - 540, 160);
}

// The two nodes and their base positions are set when SetUpPanel handles panel 13, so the first
// call has to come after BuildPanels. Before that the nodes are null and just the lift value is
// updated.
void FrontEndController::ApplyScreenLift()
{
    m_fScreenLift = static_cast<float>(ScreenLiftFor(Z::Screen::get_width(), Z::Screen::get_height()));
    if (m_hWheelAnchor != nullptr)
        PlaceNode(m_hWheelAnchor.Get(), m_WheelAnchorBase + Vector3(0.0f, m_fScreenLift, 0.0f));
    // The subtitle climbs three eighths as far as the wheel anchor: 60 at the full lift of 160, 30
    // at a lift of 80.
    if (m_hSubtitleNode != nullptr)
        PlaceNode(m_hSubtitleNode.Get(), m_SubtitleBase + Vector3(0.0f, m_fScreenLift / 160.0f * 60.0f, 0.0f));
}

// The steps lean on each other: the menu layer is needed for the camera mask and the objects'
// layers, the audio for the sources and page previews, the digit settings for the counters made
// with the pages and panels, and the panels for the edge anchors and the lift. An early return
// keeps what was made so far, with m_Built still false.
void FrontEndController::Build()
{
    m_Built = false;
    m_hPanels = rt::New<KeyMap<MenuGroup>>();
    m_hTouchButtons = rt::New<List<Ref<MenuHitRect>>>();
    // The page list is emptied, not replaced. BuildPages takes each new page's id from the list's
    // count, so it has to start at 0.
    m_hPages->Clear();
    m_hScreens = rt::New<KeyMapObjects>();
    m_hSpriteItems = rt::New<KeyMap<MenuQuad>>();
    m_hTextItems = rt::New<KeyMap<MenuTextLabel>>();
    // 1, 2, 3: loading priority, saved settings, the game input.
    Z::Application::set_backgroundLoadingPriority(Z::ThreadPriority::High);
    Ref<SaveData> save = Services::GetSaveData();
    // Loading comes first so that the values set below replace the stored ones. The display value
    // is the exception: a stored 2 or 3 survives.
    save->Load();
    save->SetValue(kFiveValue, 1);
    save->SetValue(kControlValue, 3);
    if (const int32_t display = save->GetValue(kDisplayValue); display != 2 && display != 3)
        save->SetValue(kDisplayValue, 2);
    if (Ref<GameInput> input = Services::GetInput(); input != nullptr)
        input->Setup(true);
    // 4: the sign wheel's and the song unlock's tuning, their ramps baked.
    if (!LoadTuningPrefabs())
        return;
    // The results screen's timings, curves and rank texts.
    LoadResultsTuning();
    m_MenuLayer = Z::LayerMask::NameToLayer(Str(kMenuLayerName));
    // The layer number is used as a shift count for the display camera's culling mask below, so a
    // negative answer has to stop the build here.
    if (m_MenuLayer < 0)
        return ReportMissing("menu layer", Str(kMenuLayerName));

    // 6: the render path.
    const int32_t width = std::max(1, Z::Screen::get_width()), height = std::max(1, Z::Screen::get_height());
    // How much taller the screen is than the reference shape at the same width, with 1 as the
    // floor. With a 16:9 reference, 1200 by 900 gives 900 / 675 = 1.33 and an orthographic size of
    // 720; 1920 by 1080 gives 1 and 540. UpdateLayout repeats this formula, so the two have to
    // change together.
    const float tall = std::max(1.0f, static_cast<float>(height) / (static_cast<float>(width) / ScreenMetrics::kAspect));
    const float orthoSize = 540.0f * tall;
    m_hSceneTexture = rt::New<Z::RenderTexture>(width, height, 24, 0);
    m_hSceneTexture->set_name(Str(kSceneTextureName));
    Ref<Z::GameObject> sceneCamera = Z::GameObject::Find(Str(kSceneCameraName).Get());
    if (sceneCamera == nullptr || IsNull(sceneCamera->GetComponent<Z::Camera>().Get()))
        return ReportMissing("scene camera", Str(kSceneCameraName));
    m_hRenderCameraNode = Util()->WrapGameObject(sceneCamera);
    PlaceNode(m_hRenderCameraNode.Get(), Vector3(0.0f, 0.0f, -1000.0f));
    m_hRenderCamera = m_hRenderCameraNode->m_hGameObject->GetComponent<Z::Camera>();
    m_hRenderCamera->set_eventMask(0);
    m_hRenderCamera->set_orthographicSize(orthoSize);
    m_hRenderCamera->set_rect(Z::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    // From here on the scene camera draws into the texture and not onto the screen. What the
    // player sees depends on the display camera and the quad set up below.
    m_hRenderCamera->set_targetTexture(m_hSceneTexture);
    m_hRenderCamera->set_allowMSAA(false);
    // Lower than the display camera's -1, so the scene texture is filled before the quad that
    // shows it is drawn.
    m_hRenderCamera->set_depth(-2.0f);

    Ref<Z::GameObject> quad = Z::GameObject::Find(Str(kScreenQuadName).Get());
    Ref<Z::Renderer> quadRenderer = quad != nullptr ? quad->GetComponent<Z::Renderer>() : nullptr;
    // The renderer alone is not enough: its shared material is the source of the transition
    // material made further down.
    if (IsNull(quadRenderer.Get()) || IsNull(quadRenderer->get_sharedMaterial().Get()))
        return ReportMissing("screen quad", Str(kScreenQuadName));
    m_hCameraNode = Util()->CreateNode(Str(kDisplayCameraName), nullptr);
    m_hCamera = m_hCameraNode->m_hGameObject->AddComponent<Z::Camera>();
    m_hCamera->set_eventMask(0);
    m_hCamera->set_depth(-1.0f);
    m_hCamera->set_farClipPlane(1024.0f);
    m_hCamera->set_allowHDR(false);
    m_hCamera->set_allowMSAA(false);
    m_hCamera->set_orthographic(true);
    m_hCamera->set_useOcclusionCulling(false);
    m_hCamera->set_orthographicSize(orthoSize);
    // Sets a single bit, so the display camera draws that one layer; layer 9, for instance, would
    // give a mask of 512.
    m_hCamera->set_cullingMask(1 << m_MenuLayer);
    m_hCamera->set_backgroundColor(Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    m_hCamera->set_clearFlags(2);
    m_hCameraNode->m_hTransform->SetSiblingIndex(0);
    m_hScreenQuad = Util()->WrapGameObject(quad);
    quad->set_name(Str(kScreenQuadName));
    m_hScreenQuad->m_hTransform->SetParent(m_hCameraNode->m_hTransform, false);
    // The quad is a child of the display camera, so this is 600 units in front of it, inside the
    // far plane of 1024 set above. A greater distance has to be matched by that plane.
    PlaceNode(m_hScreenQuad.Get(), Vector3(0.0f, 0.0f, 600.0f));
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    metrics->Refresh();
    const float aspectFactor = metrics->GetAspectFactor();
    // The orthographic size is half the view's height, so tall * 1080 is the full height: a size
    // of 720 goes with a quad 1440 high. UpdateLayout sets both again from the same factor;
    // changing one alone would leave a border or cut the picture.
    m_hScreenQuad->m_hTransform->set_localScale(Vector3(aspectFactor * 1920.0f, tall * 1080.0f, 1.0f));
    // Works on a copy of the shared material, so the transition value and the scene texture are
    // not written into the material other objects may share.
    m_hTransitionMaterial = rt::New<Z::Material>(quadRenderer->get_sharedMaterial());
    m_hTransitionMaterial->SetFloat(Str(kTransitionProperty), 0.0f);
    m_hTransitionMaterial->set_mainTexture(m_hSceneTexture);
    quadRenderer->set_sharedMaterial(m_hTransitionMaterial);
    m_hWipeRenderer = quadRenderer;

    // 7: the divider grows from its left edge during page moves.
    Ref<Z::GameObject> stage = Z::GameObject::Find(Str(kMenuStageName).Get());
    if (stage == nullptr)
        return ReportMissing("menu stage", Str(kMenuStageName));
    // The result is used just for the test. The prefab is instantiated by name below, where a
    // missing one could no longer be reported by its role.
    if (Util()->LoadPrefab(Str(kDividerPrefab)) == nullptr)
        return ReportMissing("divider prefab", Str(kDividerPrefab));
    m_hDivider = Util()->InstantiateNamedPrefab(Str(kDividerPrefab), stage, Vector3(0.0f, 0.0f, 800.0f), Vector3(1.0f, tall * 1080.0f, 1.0f),
                                                Vector3(0.0f, 0.0f, 0.0f));
    m_hDivider->m_hGameObject->set_name(Str(kDividerName));
    // The mesh is made the divider's own before its vertices are moved; otherwise the shift would
    // reach everything else that shares it.
    if (Ref<Z::Mesh> mesh = Util()->MakeNodeMeshUnique(m_hDivider); mesh != nullptr)
    {
        Ref<rt::Array<Vector3>> v = mesh->get_vertices();
        // Moving the vertices half a unit to the right puts the left edge of a mesh spanning -0.5
        // to 0.5 at x = 0, spanning 0 to 1. Scaling x then stretches it to the right while the
        // left edge stays put.
        for (int32_t i = 0; i < v->get_Length(); ++i)
            (*v)[i].x += 0.5f;
        mesh->set_vertices(v);
        Ref<rt::Array<Z::Vector2>> uv = mesh->get_uv();
        // Coordinates are capped at 0.99, so a corner at 1 reads just inside the texture's edge.
        // The min with the array's length covers a mesh with fewer than four coordinates.
        for (int32_t i = 0; i < std::min(4, uv->get_Length()); ++i)
            (*uv)[i] = Z::Vector2(std::min((*uv)[i].x, 0.99f), std::min((*uv)[i].y, 0.99f));
        mesh->set_uv(uv);
    }
    m_hDividerMaterial = Util()->MakeNodeMaterialUnique(m_hDivider);
    if (m_hDividerMaterial != nullptr)
        m_hDividerMaterial->set_color(Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    if (!IsNull(m_hDivider->m_hRenderer.Get()))
        m_hDivider->m_hRenderer->set_enabled(false);

    // 8: the menu's six sources.
    Ref<Z::GameObject> menuRoot = Z::GameObject::Find(Str(kMenuRootName).Get());
    if (menuRoot == nullptr)
        return ReportMissing("menu root", Str(kMenuRootName));
    // The title comes before any level has started the game's audio: its
    // mixer groups and sound table are what the sources and sounds below
    // take (a second start does nothing).
    Ref<GameAudioManager> audio = Services::GetAudio();
    audio->Init();
    m_hUnlockSource = audio->AddAudioSource(menuRoot, nullptr, kMusicGroup, false);
    m_hPageCueSourceA = audio->AddAudioSource(menuRoot, nullptr, kMusicGroup, false);
    m_hPageCueSourceB = audio->AddAudioSource(menuRoot, nullptr, kMusicGroup, false);
    m_hMusicSource = audio->AddAudioSource(menuRoot, nullptr, kMusicGroup, true);
    m_hAuxSource1 = audio->AddAudioSource(menuRoot, nullptr, kMusicGroup, false);
    m_hLevelSource = audio->AddAudioSource(menuRoot, nullptr, kMusicGroup, false);

    // 9: the pages; pages 1 to 22 show their next-page arrow.  Their score
    // rows are made of the digit prefab.
    if (Util()->LoadPrefab(Str(MenuDigitCounter::kPrefabName)) == nullptr)
        return ReportMissing("score digit prefab", Str(MenuDigitCounter::kPrefabName));
    // The score rows' digits read the menu's digit atlas when the bundle
    // has one; without it they keep the plain quads.
    if (Ref<MenuDigitSettings> digits = MenuDigitCounter::GetSettings(); digits->m_hTexture == nullptr)
        digits->m_hTexture = Z::Resources::Load<Z::Texture2D>(Str(kDigitAtlasResource));
    // The score panel's total is centred on the HUD's digit quad.
    if (Z::Object::op_Equality(ScoreSystem::GetHudPrefab().Get(), nullptr))
        return ReportMissing("score digit prefab", Str(ScoreSystem::kHudPrefab));
    // Filled in just when no texture is set yet, so settings already in place are kept, spacing
    // included. This has to happen before BuildPanels, which creates the score display that
    // belongs to these settings.
    if (Ref<MenuDigitSettings> total = ScoreDigitDisplay::GetSettings(); total->m_hTexture == nullptr)
    {
        total->m_hTexture = Z::Resources::Load<Z::Texture2D>(Str(kScoreDigitAtlasResource));
        total->m_fSpacing = kScoreDigitSpacing;
    }
    if (!BuildPages(menuRoot))
        return;
    for (int32_t p = 1; p < kRequiredPages; ++p)
    {
        // The count is tested before the page is fetched, so too short a carousel ends in an error
        // line naming the first absent page number and not in a failed list access.
        if (p >= GetPageCount())
            return ReportMissing("carousel page", Str(std::to_string(p)));
        SetRendererEnabled(m_hPages->get_Item(p)->m_hSpriteB.Get(), true);
    }
    RefreshPageLocks();

    // 10: the panels, the title page's first colours and the tall-screen lift.
    if (!BuildPanels())
        return;
    m_hTextureUsers = Collect<MenuTile>(stage);
    if (IsNull(m_hTextureAssets.Get()))
        m_hTextureAssets = GetComponent<TextureSheetLoader>();
    // Gathers the screen-edge anchors of the pages and registered panels into one list, which is
    // kept because UpdateLayout applies them again on a size change. The panels are fetched with
    // TryGetValue since the last one may be absent.
    m_hEdgeAnchors = rt::New<List<Ref<MenuScreenAnchor>>>(32);
    auto anchorsOf = [this](Ref<Z::GameObject> go) {
        Ref<List<Ref<MenuScreenAnchor>>> found = Collect<MenuScreenAnchor>(go);
        for (int32_t a = 0; a < found->get_Count(); ++a)
            m_hEdgeAnchors->Add(found->get_Item(a));
    };
    for (int32_t p = 0; p < GetPageCount(); ++p)
        anchorsOf(m_hPages->get_Item(p)->m_hNode->m_hGameObject);
    for (int32_t i = 0; i < kPanelCount; ++i)
        if (Ref<Z::GameObject> panel; m_hScreens->TryGetValue(i, &panel) && panel != nullptr)
            anchorsOf(panel);
    StartAll(m_hEdgeAnchors.Get());
    ApplyScreenLift();

    // 11: the sounds, fixed channels for entries 0-4 and 6-11.
    Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels();
    for (int32_t i = 0; i < kSoundCount; ++i)
    {
        // Entry 3 is looked up under the prefix followed by "03". The table mixes two kinds of
        // number: entries 0 to 4 and 6 to 11 hold a channel, or -1 when the sound or the channel
        // manager is missing, while entry 5 and those from 12 hold the sound id itself, where 0
        // stands for not found. Callers must know which kind an index gives.
        char name[32];
        std::snprintf(name, sizeof name, "%s%02d", kSoundPrefix, static_cast<int>(i));
        const int32_t id = audio->GetSoundId(Str(name));
        const bool channel = i <= 11 && i != 5;
        (*m_Sounds)[i] = channel ? (id != 0 && channels != nullptr ? channels->AddChannelForSound(id) : -1) : id;
    }

    // 12, 13: state 1 without its entry actions; the songs' score targets.
    m_State = 1;
    m_CurrentPage = m_TargetPage = 0;
    // A first threshold of zero is taken as a save whose progress has not been set up. The reset
    // comes before RefreshSongProgress, and SaveAndSync comes after both so that their results are
    // included.
    if (save->GetRankThreshold(0, 0) == 0)
        ResetProgress();
    save->SetValue(FrontEndController::kHintValueA, 1);
    save->SetValue(FrontEndController::kHintValueB, 1);
    RefreshSongProgress();
    save->SaveAndSync();

    // 14, 15: the wheel option shown again, its sound rebound; no title text.
    if (m_hWheelOption != nullptr)
        m_hWheelOption->m_hGameObject->SetActive(true);
    // Skipped when the entry is -1, since that is no channel number.
    if (channels != nullptr && (*m_Sounds)[kWheelSoundA] >= 0)
        channels->AssignChannel((*m_Sounds)[kWheelSoundA], audio->GetSoundId(Str(std::string(kSoundPrefix) + "03")));
    if (!IsNull(m_hTitleText.Get()))
        m_hTitleText->SetText(Str(""));

    // 17: the title opening runs from its start once the session settles,
    // its music started once.
    m_OpeningPending = m_AwaitSession = true;
    m_SessionIdleFrames = 0;
    m_fOpeningTime = 0.0f;
    m_fSplashDissolve = 1.0f;
    FindOpeningSplash();
    ColourTitlePage();
    m_fOpeningAnimation = 0.0f;
    PlayOpeningAnimation();
    m_PrologMusic = false;
    m_PrologCuePending = false;
    m_PrologPending = false;
    m_fMusicDelay = OpeningLogoTime;
    if (channels != nullptr && (*m_Sounds)[kOpeningMusic] >= 0)
        channels->PlayChannel((*m_Sounds)[kOpeningMusic], false, false);
    // The pages' titles exist from here on: a start before the build had
    // none to ask for.
    CollectMenuCharacters();
    RequestMenuGlyphs();
    LoadPageImages();
    // Set last, once nothing can return early any more. Until then UpdateLayout does nothing, so
    // it cannot run on a half-made front end.
    m_Built = true;
}

// Repeats the parts of Build that depend on the screen size, on the objects Build made; pages and
// panels are kept. Edge anchors are applied before the dots are spread, because a dot row's new x
// decides the spacing.
void FrontEndController::UpdateLayout()
{
    if (!m_Built)
        return;
    RequestMenuGlyphs();
    const int32_t width = std::max(1, Z::Screen::get_width()), height = std::max(1, Z::Screen::get_height());
    const float tall = std::max(1.0f, static_cast<float>(height) / (static_cast<float>(width) / ScreenMetrics::kAspect));
    // The old texture is released before its replacement is made. The scene camera and the
    // transition material both refer to it, so both are given the new one below; leaving one out
    // would have it work with a released texture.
    if (!IsNull(m_hSceneTexture.Get()))
        m_hSceneTexture->Release();
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    metrics->Refresh();
    if (m_hScreenQuad != nullptr)
        m_hScreenQuad->m_hTransform->set_localScale(Vector3(metrics->GetAspectFactor() * 1920.0f, tall * 1080.0f, 1.0f));
    m_hSceneTexture = rt::New<Z::RenderTexture>(width, height, 24, 0);
    m_hSceneTexture->set_name(Str(kSceneTextureName));
    m_hSceneTexture->set_antiAliasing(1);
    if (!IsNull(m_hRenderCamera.Get()))
        m_hRenderCamera->set_targetTexture(m_hSceneTexture);
    if (m_hTransitionMaterial != nullptr)
        m_hTransitionMaterial->set_mainTexture(m_hSceneTexture);
    // Both cameras get the same size: the scene camera frames the menu with it, and the display
    // camera has to match the quad scaled above.
    for (Z::Camera* camera : {m_hRenderCamera.Get(), m_hCamera.Get()})
        if (!IsNull(camera))
            camera->set_orthographicSize(540.0f * tall);
    if (m_hDivider != nullptr)
    {
        // Just y is replaced. The x scale is the divider's current width, so a resize during a
        // page move does not reset its growth.
        m_hDivider->m_localScale.y = tall * 1080.0f;
        m_hDivider->m_hTransform->set_localScale(m_hDivider->m_localScale);
    }
    if (m_hEdgeAnchors != nullptr)
        for (int32_t i = 0; i < m_hEdgeAnchors->get_Count(); ++i)
            if (MenuScreenAnchor* anchor = m_hEdgeAnchors->get_Item(i).Get(); !IsNull(anchor))
                anchor->Apply();
    // The first set's dot rows follow their rows again.
    for (int32_t p = 1; m_hPages != nullptr && p <= std::min(kLastFirstSetPage, m_hPages->get_Count() - 1); ++p)
        SpreadDots(m_hPages->get_Item(p).Get());
    // The lift from the positions Build stored, so repeated size changes
    // do not add up.
    ApplyScreenLift();
}

// Works in three passes: list the active children and count the songs, settle the touch or
// game-pad variant of each, then build the page records. The count has to be complete before the
// third pass, since the dot row of a first-set page is as long as the whole set. A false result
// means the missing object has already been reported.
bool FrontEndController::BuildPages(Ref<Z::GameObject> menuRoot)
{
    const bool touch = Services::GetInput() != nullptr && Services::GetInput()->IsTouchControlsActive(false);
    Ref<Z::Transform> root = menuRoot->get_transform();
    // The pages are listed before anything is changed, because the overlay text is later moved
    // directly under this same root. Looping over the live children would then meet it as if it
    // were a page.
    Ref<List<Ref<Z::GameObject>>> children = rt::New<List<Ref<Z::GameObject>>>();
    m_SongCount = 0;
    for (int32_t i = 0; i < root->get_childCount(); ++i)
    {
        Ref<Z::GameObject> child = root->GetChild(i)->get_gameObject();
        if (!child->get_activeSelf())
            continue;
        children->Add(child);
        // The title page is not counted, and the count stops at kLastFirstSetPage, so further
        // pages do not lengthen the dot rows.
        if (Name(child.Get()) != kTitlePageName && m_SongCount < kLastFirstSetPage)
            ++m_SongCount;
    }
    // The variant for the controls in use; the title page keeps its other
    // one, inactive.
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        Ref<Z::GameObject> child = children->get_Item(i);
        Ref<Z::GameObject> touchVariant = Child(child, kTouchVariant), padVariant = Child(child, kPadVariant);
        if (touchVariant == nullptr || padVariant == nullptr)
        {
            return Missing(touchVariant == nullptr ? "touch variant of page" : "game-pad variant of page", child->get_name());
        }
        Ref<Z::GameObject> used = touch ? touchVariant : padVariant, other = touch ? padVariant : touchVariant;
        used->SetActive(true);
        if (Name(child.Get()) == kTitlePageName)
            other->SetActive(false);
        else
        {
            // Detached before it is destroyed, so it leaves the page at once whenever the engine
            // carries out the Destroy. The Collect calls below include inactive objects and would
            // otherwise pick up the discarded variant's sprites and texts.
            other->get_transform()->SetParent(nullptr, false);
            Z::Object::Destroy(other.Get());
        }
    }
    m_hTitleButtons = rt::NewArray<Ref<MenuQuad>>(4);
    m_TitleButtonIndex = rt::NewArray<int32_t>(4);
    // -1 marks a title button without a touch target, and stays that way when the game-pad variant
    // is in use.
    for (int32_t i = 0; i < 4; ++i)
        (*m_TitleButtonIndex)[i] = -1;
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        Ref<Z::GameObject> child = children->get_Item(i);
        Ref<MenuPage> page = rt::New<MenuPage>();
        // The count before the page is added, so a page's id equals its index in the list. Song
        // numbers are this id minus 1, which relies on the title page being the first child.
        page->m_id = m_hPages->get_Count();
        page->m_hNode = Util()->WrapGameObject(child);
        const bool title = Name(child.Get()) == kTitlePageName;
        PlaceNode(page->m_hNode.Get(), Vector3(0.0f, 0.0f, title ? 0.0f : 900.0f));
        page->m_hLayeredItems = Collect<LayeredMenuItem>(child);
        page->m_hQuads = Collect<MenuQuad>(child);
        page->m_hLabels = Collect<MenuTextLabel>(child);
        page->m_hTiles = Collect<MenuTile>(child);
        page->m_hColorSource = child->GetComponent<MenuColorSet>();
        StartAll(page->m_hLayeredItems.Get());
        StartAll(page->m_hQuads.Get());
        StartAll(page->m_hLabels.Get());
        StartAll(page->m_hTiles.Get());
        if (title)
        {
            m_hLogoParts = Collect<MenuEmblem>(child);
            for (int32_t k = 0; k < m_hLogoParts->get_Count(); ++k)
                m_hLogoParts->get_Item(k)->Init();
            // BuildTitleMenu returns nothing, so a missing option is passed back through this
            // flag. It is cleared first so that an earlier failure does not count again.
            m_TitleMenuMissing = false;
            BuildTitleMenu(page);
            if (m_TitleMenuMissing)
                return false;
            for (int32_t b = 0; b < 4; ++b)
                (*m_hTitleButtons)[b] = Named(page->m_hQuads.Get(), kTitleButtonNames[b]);
            m_hTitleText = Named(page->m_hLabels.Get(), kTitleTextName);
            if (touch)
                for (int32_t t = 0; t < page->m_hLabels->get_Count(); ++t)
                {
                    Ref<MenuTextLabel> text = page->m_hLabels->get_Item(t);
                    for (int32_t b = 0; b < 4; ++b)
                        if (Name(text->get_gameObject().Get()) == kTitleButtonTextNames[b])
                        {
                            // The list's count is noted before the rect is added, so it is the
                            // index the rect is about to take. m_Direction comes out true for
                            // buttons 0 and 2 and false for 1 and 3.
                            Ref<MenuHitRect> hit = rt::New<MenuHitRect>();
                            hit->m_hText = text;
                            hit->m_hSprite = (*m_hTitleButtons)[b];
                            hit->m_Direction = b % 2 == 0;
                            (*m_TitleButtonIndex)[b] = m_hTouchButtons->get_Count();
                            m_hTouchButtons->Add(hit);
                        }
                }
            // The title page has no song, so it is finished here and skips the settings, score
            // rows, items and dots that the other pages must have.
            child->SetActive(false);
            m_hPages->Add(page);
            continue;
        }
        page->m_hSettings = child->GetComponentInChildren<MenuSongSettings>(true);
        if (IsNull(page->m_hSettings.Get()))
        {
            return Missing("song settings of page", child->get_name());
        }
        MenuSongSettings* settings = page->m_hSettings.Get();
        if (!IsNull(settings->m_hPreviewClip.Get()))
        {
            page->m_hPreviewSource = child->AddComponent<Z::AudioSource>();
            page->m_hPreviewSource->set_clip(settings->m_hPreviewClip);
            page->m_hPreviewSource->set_loop(true);
            // The preview starts silent and does not play on awake, so nothing is heard until
            // other code starts the source and raises its volume.
            page->m_hPreviewSource->set_volume(0.0f);
            page->m_hPreviewSource->set_playOnAwake(false);
            page->m_hPreviewSource->set_spatialBlend(0.0f);
            page->m_hPreviewSource->set_outputAudioMixerGroup(Services::GetAudio()->GetGroup(0));
            // Its filter comes after it: a source added beside a filter on
            // an active object starts on awake before it has its clip, and
            // a clip-less start with a filter there only warns.
            page->m_hLowPass = child->AddComponent<Z::AudioLowPassFilter>();
            page->m_hLowPass->set_enabled(false);
        }
        // The record's two ramps, when it has them: the flow colours the
        // level's start and its end with them.
        auto rampOf = [](Ref<Z::Texture> t) {
            Ref<Z::Texture2D> t2 = rt::Cast<Z::Texture2D>(t);
            return t2 != nullptr && !IsNull(t2.Get()) ? Services::GetObjectFactory()->GetRampCurve(t2, 0, 0) : Ref<CurveRGBA>();
        };
        page->m_hRampA = rampOf(settings->m_hRampTextureA);
        page->m_hRampB = rampOf(settings->m_hRampTextureB);
        // Score rows: best, three thresholds, clear.
        struct Row
        {
            std::string name;
            const char* role;
        };
        const Row rows[5] = {{kBestRowName, "best-score row of page"},
                             {std::string(kThresholdRowPrefix) + "1", "threshold row 1 of page"},
                             {std::string(kThresholdRowPrefix) + "2", "threshold row 2 of page"},
                             {std::string(kThresholdRowPrefix) + "3", "threshold row 3 of page"},
                             {kClearRowName, "clear-score row of page"}};
        // Follows the order of the table above: 0 is the best score, 1 to 3 the thresholds, 4 the
        // clear score. All five are found before the first counter is made, so a missing row stops
        // the page before any counter exists.
        Ref<Z::GameObject> rowObjects[5];
        for (int32_t r = 0; r < 5; ++r)
            if ((rowObjects[r] = Child(child, rows[r].name.c_str())) == nullptr)
            {
                return Missing(rows[r].role, child->get_name());
            }
        page->m_hBestDisplay = rt::New<MenuDigitCounter>(rowObjects[0], Str(kDigitName), 1, 0.0f, 0.0f);
        for (int32_t k = 0; k < 3; ++k)
        {
            (*page->m_hThresholdLabels)[k] = rowObjects[1 + k]->GetComponentInChildren<MenuTextLabel>(true);
            (*page->m_hThresholdDisplays)[k] = rt::New<MenuDigitCounter>(rowObjects[1 + k], Str(kDigitName), 0, 0.0f, 0.0f);
        }
        page->m_hClearLabel = rowObjects[4]->GetComponentInChildren<MenuTextLabel>(true);
        page->m_hClearDisplay = rt::New<MenuDigitCounter>(rowObjects[4], Str(kDigitName), 0, 0.0f, 0.0f);
        // Page sprites by name.
        for (int32_t n = 0; n < 12; ++n)
        {
            // A sprite that is not found is stored as null. For the arrows and buttons that is
            // accepted, while the eight item icons are checked further down and a missing one
            // stops the build.
            Ref<MenuQuad> sprite = Named(page->m_hQuads.Get(), kPageSpriteNames[n]);
            if (n == 0)
                page->m_hSpriteA = sprite;
            else if (n == 1)
                page->m_hSpriteB = sprite;
            else if (n < 10)
                (*page->m_hItemIcons)[n - 2] = sprite;
            else if (n == 10)
                page->m_hButtonSpriteA = sprite;
            else
                page->m_hButtonSpriteB = sprite;
        }
        page->m_hCaption = Named(page->m_hLabels.Get(), kCaptionName);
        if (Ref<MenuTextLabel> overlay = Named(page->m_hLabels.Get(), kOverlayTextName); !IsNull(overlay.Get()))
        {
            m_hOverlayText = overlay;
            overlay->get_gameObject()->SetActive(false);
        }
        if (!IsNull(m_hOverlayText.Get()))
        {
            // Runs from the end so that RemoveAt does not make the loop skip the entry that moves
            // into the gap.
            for (int32_t t = page->m_hLabels->get_Count() - 1; t >= 0; --t)
                if (page->m_hLabels->get_Item(t) == m_hOverlayText)
                    page->m_hLabels->RemoveAt(t);
            // The text becomes a child of the menu root and keeps its world position. It then no
            // longer depends on the page it was found on, which is switched off at the end of this
            // pass.
            m_hOverlayText->get_transform()->SetParent(root, true);
            m_hOverlayText->get_gameObject()->set_layer(m_MenuLayer);
        }
        for (MenuQuad* arrow : {page->m_hSpriteA.Get(), page->m_hSpriteB.Get()})
            if (!IsNull(arrow))
                page->m_hMarkerSprites->Add(arrow);
        // These markers and button texts are gathered for touch controls alone; with a game pad,
        // m_hMarkerSprites holds just the arrows found above and m_hButtonTexts gets no entry
        // here.
        if (touch)
        {
            for (int32_t q = 0; q < page->m_hQuads->get_Count(); ++q)
                if (const std::string n = Name(page->m_hQuads->get_Item(q)->get_gameObject().Get());
                    n == kTouchMarkerNames[0] || n == kTouchMarkerNames[1])
                    page->m_hMarkerSprites->Add(page->m_hQuads->get_Item(q));
            for (int32_t t = 0; t < page->m_hLabels->get_Count(); ++t)
            {
                Ref<MenuTextLabel> text = page->m_hLabels->get_Item(t);
                const std::string n = Name(text->get_gameObject().Get());
                if (n != kButtonTextNames[0] && n != kButtonTextNames[1])
                    continue;
                Ref<MenuHitRect> hit = rt::New<MenuHitRect>();
                hit->m_hText = text;
                // The first name gives direction true and the page's first button sprite, the
                // second gives false and the other sprite. A sprite that was not found leaves the
                // rect with a null one.
                hit->m_Direction = n == kButtonTextNames[0];
                hit->m_hSprite = hit->m_Direction ? page->m_hButtonSpriteA : page->m_hButtonSpriteB;
                m_hTouchButtons->Add(hit);
                page->m_hButtonTexts->Add(text);
            }
        }
        // Collectibles: the row centred on the song's count, collected ones
        // on the texture's right half.
        const int32_t s = page->m_id - 1, count = std::clamp(settings->m_itemCount, 0, 8);
        Ref<Z::GameObject> itemRow = Child(child, kItemRowName);
        if (itemRow == nullptr)
        {
            return Missing("item row of page", child->get_name());
        }
        for (int32_t k = 0; k < 8; ++k)
            if (IsNull((*page->m_hItemIcons)[k].Get()))
            {
                return Missing((std::string("item icon ") + std::to_string(k + 1) + " of page").c_str(), child->get_name());
            }
        Ref<Z::Transform> itemTransform = itemRow->get_transform();
        // Moves the row 36 to the left for each item after the first: 8 items shift it by -252,
        // and 1 item leaves it where it is. A count of 0 shifts it 36 to the right, which does not
        // show because the loop below hides all eight icons.
        itemTransform->set_localPosition(itemTransform->get_localPosition() + Vector3(static_cast<float>(count - 1) * -36.0f, 0.0f, 0.0f));
        const int32_t bits = Services::GetSaveData()->GetSongFlags(s);
        // Bit k of the song's flags belongs to icon k. With flags of 5, icons 0 and 2 use the
        // texture's right half (offset 0.5) and the others the left. Icons from count upwards are
        // hidden but still get their offset.
        for (int32_t k = 0; k < 8; ++k)
        {
            MenuQuad* icon = (*page->m_hItemIcons)[k].Get();
            SetRendererEnabled(icon, k < count);
            icon->SetTextureOffset((bits >> k) & 1 ? 0.5f : 0.0f, 0.0f);
        }
        // Dots: a row of the song count on first-set pages, the page's own
        // dot opaque and fading 0.05 a step away.
        Ref<Z::GameObject> dotRow = Child(child, kDotRowName);
        if (dotRow == nullptr || dotRow->get_transform()->get_childCount() == 0 ||
            IsNull(dotRow->get_transform()->GetChild(0)->GetComponent<MenuQuad>().Get()))
        {
            return Missing(dotRow == nullptr ? "dot row of page" : "dot template of page", child->get_name());
        }
        const int32_t n = page->m_id > kLastFirstSetPage ? 2 : m_SongCount;
        // The array has at least one slot because the template is stored at index 0 without a
        // test. Pages past the first set get two dots, whatever the song count.
        page->m_hDots = rt::NewArray<Ref<MenuQuad>>(std::max(n, 1));
        Ref<Z::GameObject> dotTemplate = dotRow->get_transform()->GetChild(0)->get_gameObject();
        (*page->m_hDots)[0] = dotTemplate->GetComponent<MenuQuad>();
        // Each copy is made in the row when the row is active (it keeps the
        // template's local pose either way), without a second walk to move
        // it there: a first-set page makes 22 of them.
        const bool rowActive = dotRow->get_activeInHierarchy();
        for (int32_t d = 1; d < n; ++d)
        {
            Ref<Z::GameObject> dot = rowActive ? Z::Object::Instantiate<Z::GameObject>(dotTemplate.Get(), dotRow->get_transform().Get(), false)
                                               : Z::Object::Instantiate<Z::GameObject>(dotTemplate.Get());
            dot->set_name(Str(std::to_string(d)));
            if (!rowActive)
                dot->get_transform()->SetParent(dotRow->get_transform(), false);
            Ref<MenuQuad> sprite = dot->GetComponent<MenuQuad>();
            // StartAll went over the page's quads before this copy existed, so the copy is started
            // here and then added to the list, where later work on the page's quads will find it.
            sprite->Init();
            page->m_hQuads->Add(sprite);
            (*page->m_hDots)[d] = sprite;
        }
        SpreadDots(page.Get());
        // On page 3 the dot at index 2 is fully opaque, index 1 gets 0.95 and index 0 gets 0.9.
        // The distance is capped at 16 steps, so the farthest dots stay at 0.2 and do not fade
        // out.
        if (page->m_id <= kLastFirstSetPage)
            for (int32_t m = 0; m < n; ++m)
                (*page->m_hDots)[m]->SetAlphaB(1.0f - 0.05f * static_cast<float>(std::min(std::abs(page->m_id - 1 - m), 16)));
        // Done after the dot copies have joined the page, so that they get the menu layer as well.
        Util()->SetLayerRecursively(child->get_transform(), m_MenuLayer);
        child->SetActive(false);
        m_hPages->Add(page);
    }
    return true;
}

void FrontEndController::BuildTitleMenu(Ref<MenuPage> page)
{
    m_TitleMenuLayout = kTitleLayout;
    // Slots are made for all nine indexes, although just one layout is filled in, so code can
    // index the array with any layout number or with kNoPage and find a slot.
    m_hTitleMenuPages = rt::NewArray<Ref<MenuSlot>>(kTitlePages);
    for (int32_t i = 0; i < kTitlePages; ++i)
        (*m_hTitleMenuPages)[i] = rt::New<MenuSlot>();
    m_TitleMenuHomePage = m_TitleMenuPage = kTitleLayout;
    m_TitleMenuPreviousPage = kNoPage;
    m_TitleMenuCursor[0] = m_TitleMenuCursor[1] = 1;
    m_SavedCursor = 1;
    // Starts the clock at the full length of the out and in transitions together, so the menu
    // begins as if a page change had just ended.
    m_fTitleMenuTime = TitlescreenMenu->CarouselTransitionOutDuration + TitlescreenMenu->CarouselTransitionInDuration;
    for (int32_t v = 0; v < kLayouts; ++v)
        if (v != kTitleLayout)
            HideMenuLayout(page, v);
    BuildMenuLayout(page, kTitleLayout);
}

// A layout that is not in the scene is passed over without an error, since there is nothing to
// hide.
void FrontEndController::HideMenuLayout(Ref<MenuPage> page, int32_t variant)
{
    if (Ref<Z::GameObject> layout = Child(page->m_hNode->m_hGameObject, (kLayoutPrefix + std::to_string(variant)).c_str()); layout != nullptr)
        layout->SetActive(false);
}

// Fills the slot of one layout with its options. A layout that does not exist leaves the slot with
// empty lists and is no error, but an option missing from an existing layout sets
// m_TitleMenuMissing, which makes BuildPages fail.
void FrontEndController::BuildMenuLayout(Ref<MenuPage> page, int32_t variant)
{
    Ref<Z::GameObject> titlePage = page->m_hNode->m_hGameObject;
    Ref<Z::GameObject> layout = Child(titlePage, (kLayoutPrefix + std::to_string(variant)).c_str());
    if (layout == nullptr)
        return;
    MenuSlot* slot = (*m_hTitleMenuPages)[variant].Get();
    slot->m_hRoot = layout->get_transform();
    layout->SetActive(true);
    const int32_t children = layout->get_transform()->get_childCount();
    // Option numbers start at 1, and the layout's child count sets how many are expected: 7
    // children mean options 01 to 06. Adding a child to the layout therefore requires an option
    // with the next number.
    for (int32_t j = 1; j < children; ++j)
    {
        char name[48];
        std::snprintf(name, sizeof name, "%s%d%s%02d", kOptionPrefix, static_cast<int>(variant), kOptionSeparator, static_cast<int>(j));
        Ref<SceneNode> option = Node(titlePage, name);
        if (option == nullptr)
        {
            m_TitleMenuMissing = true;
            return ReportMissing("title menu option", Str(name));
        }
        // The hidden option goes into neither list, so later options move up by one: with options
        // 1 to 6, list index 4 is option 6. Code that turns a list index into an option number has
        // to allow for this.
        if (j == kHiddenOption)
        {
            option->m_hGameObject->SetActive(false);
            continue;
        }
        // The two lists grow together and share their indexes. An option without an active text
        // still adds its null, which keeps them in step.
        slot->m_hOptionNodes->Add(option);
        slot->m_hOptionTexts->Add(option->m_hGameObject->GetComponentInChildren<MenuTextLabel>(false));
    }
    slot->m_hSpareNode = Node(titlePage, (kSparePrefix + std::to_string(variant)).c_str());
    if (slot->m_hSpareNode != nullptr)
        slot->m_hSpareText = slot->m_hSpareNode->m_hGameObject->GetComponentInChildren<MenuTextLabel>(false);
    AnimateTitleMenuPage(variant, 0.0f, 0.0f);
}


bool FrontEndController::BuildPanels()
{
    const bool touch = Services::GetInput() != nullptr && Services::GetInput()->IsTouchControlsActive(false);
    auto find = [](const char* name) { return Z::GameObject::Find(Str(name).Get()); };
    // Two spare copies of the unlock group beside it.
    Ref<Z::GameObject> group14 = find(kPanelNames[kCopyPanel]);
    if (group14 == nullptr)
        return Missing("unlock group panel", Str(kPanelNames[kCopyPanel]));
    // The copies are made before the loop below sets the group up, so they start from the authored
    // state. They take names of their own, and this method registers neither of them as a panel.
    for (int32_t c = 1; c <= 2; ++c)
    {
        Ref<Z::GameObject> copy = Z::Object::Instantiate<Z::GameObject>(group14.Get());
        copy->set_name(Str(kPanelCopyName + std::to_string(c)));
        copy->get_transform()->SetParent(group14->get_transform()->get_parent(), false);
    }
    for (int32_t i = 0; i < kPanelCount; ++i)
    {
        Ref<Z::GameObject> padPanel = find(kPanelNames[i]), touchPanel = find(kTouchPanelNames[i]);
        Ref<Z::GameObject> panel = touch ? touchPanel : padPanel;
        // Where the two names differ, the variant that is not in use must exist as well: it is
        // switched off here, and its absence stops the build even though nothing else in this pass
        // needs it.
        if (std::string(kPanelNames[i]) != kTouchPanelNames[i])
        {
            Ref<Z::GameObject> unused = touch ? padPanel : touchPanel;
            if (unused == nullptr)
                return Missing("unused panel variant", Str(touch ? kPanelNames[i] : kTouchPanelNames[i]));
            unused->SetActive(false);
        }
        if (panel == nullptr)
        {
            // Every later step reaches the panels by key: only the last may
            // be left out.
            if (i == kPanelCount - 1)
                continue;
            return Missing("panel", Str(touch ? kTouchPanelNames[i] : kPanelNames[i]));
        }
        // Unlike on the pages, the variants inside a panel are optional, and a panel with neither
        // is used as it is. A discarded one is detached before Destroy so that the Collect calls
        // below do not find it.
        Ref<Z::GameObject> touchVariant = Child(panel, kTouchVariant), padVariant = Child(panel, kPadVariant);
        Ref<Z::GameObject> used = touch ? touchVariant : padVariant, other = touch ? padVariant : touchVariant;
        if (used != nullptr)
            used->SetActive(true);
        if (other != nullptr)
        {
            other->get_transform()->SetParent(nullptr, false);
            Z::Object::Destroy(other.Get());
        }
        Ref<MenuGroup> group = rt::New<MenuGroup>();
        group->m_hNode = Util()->WrapGameObject(panel);
        PlaceNode(group->m_hNode.Get(), Vector3(0.0f, 0.0f, 900.0f));
        group->m_hLayeredItems = Collect<LayeredMenuItem>(panel);
        group->m_hQuads = Collect<MenuQuad>(panel);
        group->m_hLabels = Collect<MenuTextLabel>(panel);
        group->m_hColorSource = panel->GetComponent<MenuColorSet>();
        StartAll(group->m_hLayeredItems.Get());
        StartAll(group->m_hQuads.Get());
        StartAll(group->m_hLabels.Get());
        // Enough copies of every text material for the panel's texts.
        GlyphMaterialPool::ReserveAll(kTextPoolSize);
        // The panel's index is its key in both maps. Key 19 is missing when the scene leaves out
        // the last panel, so lookups of that one need TryGetValue.
        m_hPanels->Add(i, group);
        m_hScreens->Add(i, panel);
        // A key registered twice is a set-up fault of the scene.
        try
        {
            // A false result has already been reported by the step that failed. Exceptions from
            // the set-up are caught below and turned into an error line with the panel's name, so
            // both ways end with the front end unbuilt.
            if (!SetUpPanel(i, group, touch))
                return false;
        }
        catch (System::Exception* e)
        {
            // A key registered twice or a list entry the panel lacks.
            Z::Debug::LogError(Str("Front end not built: panel " + Name(panel.Get()) + ": " + rt::ToUtf8(e->get_Message().Get())));
            return false;
        }
        // Comes after the set-up so that objects added to the panel there take the menu layer too.
        Util()->SetLayerRecursively(panel->get_transform(), m_MenuLayer);
        panel->SetActive(false);
    }
    return true;
}

// Files a panel's numbered sprites and texts under keys shared by the whole menu, so a new key
// must not clash with one from another panel. Sprites and texts have separate maps, and the same
// number may appear in both. Missing sprites and texts are skipped, while a missing node makes the
// result false.
bool FrontEndController::SetUpPanel(int32_t i, Ref<MenuGroup> group, bool touch)
{
    Ref<Z::GameObject> panel = group->m_hNode->m_hGameObject;
    auto sprite = [&](int32_t n) { return Named(group->m_hQuads.Get(), ("Sprite" + std::to_string(n)).c_str()); };
    auto text = [&](int32_t n) { return Named(group->m_hLabels.Get(), ("Text" + std::to_string(n)).c_str()); };
    // Finds a text through the sprite already registered under the same key, so the sprites have
    // to be registered before this is called. If the sprite is missing it returns null, and
    // Register then leaves the text out as well.
    auto label = [&](int32_t key) -> Ref<MenuTextLabel> {
        Ref<MenuQuad> s;
        if (!m_hSpriteItems->TryGetValue(key, &s) || IsNull(s.Get()))
            return nullptr;
        return s->get_gameObject()->GetComponentInChildren<MenuTextLabel>(true);
    };
    bool ok = true;
    // The first missing node of the panel is reported and clears ok; further ones return null
    // without another line. Cases that use a node must test it or ok first.
    auto node = [&](const char* name) -> Ref<SceneNode> {
        Ref<SceneNode> n = Node(panel, name);
        if (n == nullptr && ok)
        {
            ok = false;
            ReportMissing((std::string("node of panel ") + Name(panel.Get())).c_str(), Str(name));
        }
        return n;
    };
    auto touchButton = [&](Ref<MenuTextLabel> t, Ref<MenuQuad> s, bool direction) {
        if (IsNull(t.Get()))
            return;
        Ref<MenuHitRect> hit = rt::New<MenuHitRect>();
        hit->m_hText = t;
        hit->m_hSprite = s;
        hit->m_Direction = direction;
        m_hTouchButtons->Add(hit);
    };
    switch (i)
    {
    case 0:
        Register(m_hTextItems, 1, text(1));
        if (Ref<MenuTextLabel> t = text(2); !IsNull(t.Get()))
            t->SetText(Str(""));
        break;
    case 1:
        m_hPauseList = node("Frame");
        m_hPauseButtonBacks = rt::New<List<Ref<MenuQuad>>>();
        // Sprite1 to Sprite5 take keys 7 to 11, the same keys under which their texts are
        // registered below.
        for (int32_t n = 1; n <= 5; ++n)
            Register(m_hSpriteItems, 6 + n, sprite(n));
        for (int32_t n = 6; n <= 9; ++n)
            if (Ref<MenuQuad> s = sprite(n); !IsNull(s.Get()))
                m_hPauseButtonBacks->Add(s);
        // Sprite9 is also the last one the loop above adds to the button backs, so a change made
        // to that whole list touches the marker too.
        m_hPauseMarker = sprite(9);
        for (int32_t key = 7; key <= 11; ++key)
            Register(m_hTextItems, key, label(key));
        break;
    case 2:
        if (Ref<SceneNode> digits = node("ScoreDigits"); digits != nullptr)
        {
            m_hScoreDisplay = rt::New<ScoreDigitDisplay>(digits->m_hGameObject);
            m_hScoreDisplay->SetValue(1234567);
        }
        // The results digits cycle through the digit record's ramp (only
        // once the game made its tunables: the front end alone builds none).
        if (Ref<GameTunables> tunables = Services::m_hTunables; tunables != nullptr)
            if (Ref<MenuScoreTunables> digits = tunables->GetLevelSelectDigits(); digits != nullptr)
                m_hScoreRamp = Services::GetObjectFactory()->GetRampCurve(digits->m_hScoreRamp, 0, 0);
        Register(m_hTextItems, 44, text(1));
        Register(m_hTextItems, 45, text(2));
        break;
    case 4:
        m_hSkipCard = node("Card");
        if (m_hSkipCard != nullptr && IsMenuObjectAlive(m_hSkipCard->m_hGameObject.Get()))
            m_hSkipCardAnimator = m_hSkipCard->m_hGameObject->GetComponentInChildren<Z::Animator>(true);
        m_hSkipBox = node("Frame");
        m_hSkipExtras = rt::New<List<Ref<MenuQuad>>>();
        // Sprite1 to Sprite3 take keys 4 to 6, and the texts inside them go under the same keys
        // below. Text1 and Text2 stand apart from the sprites and use keys 2 and 3.
        for (int32_t n = 1; n <= 3; ++n)
            Register(m_hSpriteItems, 3 + n, sprite(n));
        for (int32_t n = 4; n <= 5; ++n)
            if (Ref<MenuQuad> s = sprite(n); !IsNull(s.Get()))
                m_hSkipExtras->Add(s);
        for (int32_t key = 4; key <= 6; ++key)
            Register(m_hTextItems, key, label(key));
        Register(m_hTextItems, 2, text(1));
        Register(m_hTextItems, 3, text(2));
        break;
    case 5:
    case 6:
    case 7:
    {
        Ref<SceneNode> frame = node("Frame"), tooltip = node("Tooltip");
        (i == 5 ? m_hSettingsFrame : i == 6 ? m_hDisplayFrame : m_hExtraFrame) = frame;
        (i == 5 ? m_hSettingsTooltip : i == 6 ? m_hDisplayTooltip : m_hExtraTooltip) = tooltip;
        // Stops before the list is built when the frame or the tooltip is missing; the node lookup
        // has already reported it.
        if (!ok)
            return false;
        if (i == 5)
            BuildSettingsList(group);
        else if (i == 6)
            BuildDisplayList(group);
        else
            BuildExtraList(group);
        break;
    }
    case 8:
        m_hChapterSubtitle = node("Subtitle");
        Register(m_hSpriteItems, 31, sprite(1));
        Register(m_hSpriteItems, 32, sprite(2));
        Register(m_hTextItems, 31, label(31));
        Register(m_hTextItems, 32, label(32));
        m_hChapterHearts = rt::New<List<Ref<SceneNode>>>();
        // The hearts start hidden, and each one with a renderer gets its own material, so changing
        // one heart's look leaves the others alone. Children without a renderer are still added,
        // which keeps list positions equal to child positions.
        if (Ref<SceneNode> hearts = node("Hearts"); hearts != nullptr)
            for (int32_t c = 0; c < hearts->m_hTransform->get_childCount(); ++c)
            {
                Ref<SceneNode> heart = Util()->WrapGameObject(hearts->m_hTransform->GetChild(c)->get_gameObject());
                if (!IsNull(heart->m_hRenderer.Get()))
                {
                    heart->m_hRenderer->set_enabled(false);
                    Util()->MakeNodeMaterialUnique(heart);
                }
                m_hChapterHearts->Add(heart);
            }
        break;
    case 9:
        // Sprites 1 to 4 take keys 33 to 36. Each text is looked up right after its sprite is
        // registered, because label goes through that entry.
        for (int32_t n = 1; n <= 4; ++n)
        {
            Register(m_hSpriteItems, 32 + n, sprite(n));
            Register(m_hTextItems, 32 + n, label(32 + n));
        }
        break;
    case 10:
        m_hPanel10Subtitle = node("Subtitle");
        Register(m_hSpriteItems, 37, sprite(1));
        Register(m_hTextItems, 37, label(37));
        break;
    case 13:
        m_hSubtitleNode = node("Subtitle");
        m_hWheelAnchor = node("WheelAnchor");
        m_hWheelOption = node("WheelOption");
        m_hWheelNodeA = node("WheelA");
        m_hWheelNodeB = node("WheelB");
        m_hWheelTouchNode = node("WheelTouch");
        // All six nodes are requested before this test, and the lines below use several of them
        // without a check of their own.
        if (!ok)
            return false;
        // Both positions are read before any lift has been applied, so they are the authored ones.
        // ApplyScreenLift adds the lift to these and not to the current position; reading them
        // after a lift would build it in for good.
        m_WheelAnchorBase = m_hWheelAnchor->m_hTransform->get_localPosition();
        m_SubtitleBase = m_hSubtitleNode->m_hTransform->get_localPosition();
        BuildSignWheel(group);
        if (touch)
        {
            m_hWheelButtonA = Named(group->m_hQuads.Get(), kPageSpriteNames[10]);
            m_hWheelButtonB = Named(group->m_hQuads.Get(), kWheelButtonBName);
            m_hWheelButtonC = Named(group->m_hQuads.Get(), kWheelButtonCName);
            touchButton(Named(group->m_hLabels.Get(), kButtonTextNames[0]), m_hWheelButtonA, true);
            touchButton(Named(group->m_hLabels.Get(), kWheelButtonTextB), m_hWheelButtonB, false);
        }
        else
            m_hWheelTouchNode->m_hGameObject->SetActive(false);
        m_hWheelOption->m_hGameObject->SetActive(false);
        break;
    case 14:
        m_hUnlockTile = panel->GetComponentInChildren<MenuTile>(true);
        if (!IsNull(m_hUnlockTile.Get()))
            m_hUnlockTile->Init();
        break;
    case 15:
    case 16:
        group->m_hTiles = Collect<MenuTile>(panel);
        StartAll(group->m_hTiles.Get());
        // Panels 15 and 16 share this case and differ just in the text key, 39 for the first and
        // 40 for the second.
        Register(m_hTextItems, i == 15 ? 39 : 40, text(1));
        if (touch)
        {
            for (int32_t q = 0; q < group->m_hQuads->get_Count(); ++q)
                if (const std::string n = Name(group->m_hQuads->get_Item(q)->get_gameObject().Get()); n == kTouchMarkerNames[0] || n == kTouchMarkerNames[1])
                    group->m_hMarkerSprites->Add(group->m_hQuads->get_Item(q));
            for (int32_t t = 0; t < group->m_hLabels->get_Count(); ++t)
                if (const std::string n = Name(group->m_hLabels->get_Item(t)->get_gameObject().Get()); n == kButtonTextNames[0] || n == kButtonTextNames[1])
                    group->m_hButtonTexts->Add(group->m_hLabels->get_Item(t));
        }
        break;
    case 17:
        // Switches off the objects of the layered items one by one, so activating the panel later
        // does not by itself bring them back.
        for (int32_t b = 0; b < group->m_hLayeredItems->get_Count(); ++b)
            group->m_hLayeredItems->get_Item(b)->get_gameObject()->SetActive(false);
        break;
    case 18:
        if (touch)
        {
            m_hPanel18Button = Named(group->m_hQuads.Get(), kPageSpriteNames[10]);
            touchButton(Named(group->m_hLabels.Get(), kButtonTextNames[0]), m_hPanel18Button, true);
        }
        break;
    case 19:
        // Sprite1 to Sprite6 take keys 39 to 44.
        for (int32_t n = 1; n <= 6; ++n)
            Register(m_hSpriteItems, 38 + n, sprite(n));
        // Here the text key differs from the sprite key: the texts inside sprites 39 and 40 go
        // under 41 and 42, because text keys 39 and 40 belong to the locked pages of cases 15 and
        // 16. Using the same number for both would throw on the second Add.
        Register(m_hTextItems, 41, label(39));
        Register(m_hTextItems, 42, label(40));
        break;
    default:
        break;
    }
    // Stays true unless a node lookup failed. Some cases carry on past a missing node, and this is
    // where their failure reaches BuildPanels.
    return ok;
}
}  // namespace Game

void Game::MenuSlot::rt_Describe(rt::ClassBuilder<MenuSlot>& b) { b.Ctor<&MenuSlot::Ctor>(); }
void Game::MenuHitRect::rt_Describe(rt::ClassBuilder<MenuHitRect>& b)
{
    // Makes the members known to the runtime by name. The builders above set the text, the sprite
    // and the direction when they create a rect; the other three keep their initial values there.
    b.Field("m_Direction", &MenuHitRect::m_Direction)
        .Field("m_hText", &MenuHitRect::m_hText)
        .Field("m_hSprite", &MenuHitRect::m_hSprite)
        .Field("m_Rect", &MenuHitRect::m_Rect)
        .Field("m_Pressed", &MenuHitRect::m_Pressed)
        .Field("m_fFade", &MenuHitRect::m_fFade);
}

ZERUZ_REGISTER(Game::MenuSlot)
ZERUZ_REGISTER(Game::MenuHitRect)
