// The front end as the flow sees it, in the form of a game without menus:
// its state number, its selection and overlay flags, its two background
// colours and the camera they go to.  Nothing is selected, no overlay is
// open and no transition of its own is offered.
#pragma once
#include <cstdint>

#include "game/menu/MenuGroup.h"
#include "game/menu/MenuTextLabel.h"
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace ZeruzEngine
{
struct Camera;
struct Texture;
}  // namespace ZeruzEngine

namespace Game
{
using rt::Ref;
struct CurveRGBA;
struct TransitionDef;
struct GlyphTextMesh;

struct FrontEndController : ZeruzEngine::MonoBehaviour
{
    // Items above this index of the level list are story levels.
    static constexpr int32_t kLastPlainItem = 24;

    int32_t m_iState;
    // The level flag, the selected level item (-1 none) and the two
    // overlay flags whose conjunction is the modal overlay.
    bool m_bLevelFlag;
    int32_t m_iSelectedItem;
    bool m_bOverlayShown;
    bool m_bOverlayModal;
    // The results were closed by a quit from them.
    bool m_bResultsClosed;
    float m_fModalFadeTime;
    ZeruzEngine::Color m_colourA;
    ZeruzEngine::Color m_colourB;
    Ref<ZeruzEngine::Camera> m_hCamera;
    int32_t m_iLayoutRefreshes;

    // Menu progress: the carousel's pages (0 the title page, song s on
    // page s + 1), the page whose level runs, the page a campaign started
    // from (-1 none, 26 the special last page), the finished level opens
    // the next page, the first finish of the last page of the first set,
    // the unlock sequences still to show, the sign wheel's side.
    static constexpr int32_t kLastFirstSetPage = 23;
    static constexpr int32_t kSpecialPage = 26;
    Ref<System::Collections::Generic::List<Ref<MenuPage>>> m_hPages;
    int32_t m_CurrentPage;
    int32_t m_ReturnPage;
    bool m_CampaignMode;
    bool m_UnlockNext;
    bool m_FinalPageFinished;
    Ref<System::Collections::Generic::List<int32_t>> m_UnlockQueue;
    bool m_WheelSideB;

    // The option lists: entry and choice sprites and texts by key, the
    // entries' labels and markers, each list's entry keys in screen order.
    template<class V>
    using KeyMap = System::Collections::Generic::Dictionary<int32_t, Ref<V>>;
    Ref<KeyMap<MenuQuad>> m_hSpriteItems;
    Ref<KeyMap<MenuQuad>> m_hChoiceSprites;
    Ref<KeyMap<MenuTextLabel>> m_hTextItems;
    Ref<KeyMap<MenuTextLabel>> m_hChoiceTexts;
    Ref<KeyMap<MenuTextLabel>> m_hEntryLabels;
    Ref<KeyMap<MenuQuad>> m_hEntryMarkers;
    Ref<System::Collections::Generic::List<int32_t>> m_SettingsKeys;
    Ref<System::Collections::Generic::List<int32_t>> m_DisplayKeys;
    Ref<System::Collections::Generic::List<int32_t>> m_ExtraSettingsKeys;
    // The lists' name tables (object name to index), made once.
    using NameTable = System::Collections::Generic::Dictionary<Ref<System::String>, int32_t>;
    static inline Ref<NameTable> s_hSettingsSprites, s_hSettingsLabels, s_hDisplaySprites, s_hExtraSprites, s_hExtraLabels;

    void Ctor();
    void SetState(int32_t state) { m_iState = state; }
    int32_t GetState() { return m_iState; }
    void Update(float) {}
    bool IsStoryLevelSelected() { return m_bLevelFlag && m_iSelectedItem > kLastPlainItem; }
    bool IsSpecialSelection() { return false; }
    bool IsSelectionMode1() { return false; }
    bool IsResultsStepActive() { return false; }
    // Its pause screen has opened; a game without menus has none.
    virtual bool HasPendingRequest() { return false; }
    bool IsModalOverlayOpen() { return m_bOverlayShown && m_bOverlayModal; }
    bool IsItem26Selected() { return m_iSelectedItem == 26; }
    bool ConsumeRequest(int32_t, bool) { return false; }
    // Without a selected item there is no transition of its own.
    Ref<TransitionDef> GetEnterTransition(bool* fade, float* seconds, Ref<ZeruzEngine::Texture>* texture, Ref<System::Object>* a,
                                          Ref<System::Object>* b, Ref<CurveRGBA>* colours);
    Ref<TransitionDef> GetLeaveTransition(bool* fade, float* seconds, Ref<ZeruzEngine::Texture>* texture, Ref<System::Object>* a,
                                          Ref<System::Object>* b, Ref<CurveRGBA>* colours)
    {
        return GetEnterTransition(fade, seconds, texture, a, b, colours);
    }
    void AnimateTransition(Ref<System::Object>, Ref<System::Object>, bool, float, float) {}
    ZeruzEngine::Color GetColourA() { return m_colourA; }
    ZeruzEngine::Color GetColourB() { return m_colourB; }
    void SetBackgroundColour(ZeruzEngine::Color c);
    float GetModalFadeTime() { return m_fModalFadeTime; }
    float GetItem26TimeScale() { return 1.0f; }
    void PlaySelectionCue() {}
    void PlayLeaveCue() {}
    void EnableMenuView() {}
    void RefreshLayout() { ++m_iLayoutRefreshes; }
    void MarkUnlocked(int32_t) {}
    int32_t GetSelectedStart() { return -1; }
    // No notice overlay and no level items: nothing to show, hide or read.
    void ShowSlowLoadNotice() {}
    void HideSlowLoadNotice(bool) {}
    bool IsNoticeGone() { return true; }
    void RefreshItemsFromSave() {}

    int32_t GetPageCount() { return m_hPages != nullptr ? m_hPages->get_Count() : 0; }
    bool IsPageLocked(int32_t page);
    void RefreshSongProgress();
    void RefreshPageLocks();
    void RefreshMarkersFirstSet(int32_t page);
    void RefreshMarkersSecondSet(int32_t page);
    void LayoutScoreWidgets(int32_t page);
    void ResetProgress();
    // The finished level's score and collected-item bits, as the score
    // system's result gives them.
    void RecordLevelResult(int32_t score, int32_t itemBits);
    void RefreshPage(int32_t page);

    void BuildSettingsList(Ref<MenuGroup> group);
    void BuildDisplayList(Ref<MenuGroup> group);
    void BuildExtraList(Ref<MenuGroup> group);
    void RegisterSettingsEntry(int32_t key, Ref<MenuQuad> sprite);
    void RegisterDisplayEntry(int32_t key, Ref<MenuQuad> sprite);
    void RegisterExtraEntry(int32_t key, Ref<MenuQuad> sprite);
    void LoadSettingsChoices();
    // The 24 colours of the sign wheel, alpha 1.
    static ZeruzEngine::Color GetMenuColour(int32_t i);
    // The scene's object names of the lists' entries, choices, markers
    // and labels.
    static Ref<System::String> EntryName(int32_t key);
    static Ref<System::String> ChoiceName(int32_t value);
    static Ref<System::String> MarkerName(int32_t key);
    static Ref<System::String> LabelName(int32_t key);
    // The level number of the page's song record, 0 without one.
    int32_t LevelNumberOf(int32_t page);

    // The glyph texts that refreshed themselves since the last draw: each
    // is drawn once, then the list starts over (one front end a process).
    static inline Ref<System::Collections::Generic::List<Ref<GlyphTextMesh>>> s_hTexts;
    static void RegisterText(Ref<GlyphTextMesh> text);
    // The menu labels that animated while active this frame, drawn with
    // the texts.
    static inline Ref<System::Collections::Generic::List<Ref<MenuTextLabel>>> s_hLabels;
    static void AddLabelToDraw(Ref<MenuTextLabel> label);
    static void DrawTexts();
    // The front end's frame end draws them.
    void LateUpdate() { DrawTexts(); }
    static int32_t RegisteredTextCount() { return s_hTexts == nullptr ? 0 : s_hTexts->get_Count(); }

    ZERUZ_CLASS(FrontEndController, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "FrontEndController");
};
}  // namespace Game
