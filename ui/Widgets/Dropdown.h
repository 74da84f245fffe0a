// A selectable showing the selected option of a list in a caption, which
// opens a pop-up list cloned from an inactive template: one toggle entry
// an option, on its own sorting canvas over a full-screen blocker that
// closes it, fading in and out over 0.15 s of unscaled time.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"
#include "ui/Core/Image.h"
#include "ui/Core/Text.h"
#include "ui/Core/Tweens.h"
#include "ui/Widgets/Toggle.h"

namespace ZeruzUI
{
using ZeruzEngine::RectTransform;
using ZeruzEngine::Sprite;

// One choice in the list. Text and image are both optional: null text gives an empty caption, and
// without an image the image component is switched off.
struct DropdownOption : System::Object
{
    Ref<System::String> m_Text;
    Ref<Sprite> m_Image;

    void Ctor() {}
    void Ctor(Ref<System::String> text) { m_Text = text; }
    void Ctor(Ref<Sprite> image) { m_Image = image; }
    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value) { m_Text = value; }
    Ref<Sprite> get_image() { return m_Image; }
    void set_image(Ref<Sprite> value) { m_Image = value; }
    ZERUZ_CLASS(DropdownOption, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "OptionData")
    {
        // There are three Ctor overloads, so the cast is needed to name the one without parameters
        // for the runtime.
        b.Flags(rt::kClassSerializable)
            .Field("m_Text", &DropdownOption::m_Text, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_Image", &DropdownOption::m_Image, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
            .Ctor<static_cast<void (DropdownOption::*)()>(&DropdownOption::Ctor)>();
    }
};

// Wraps the option list in an object of its own. Dropdown::get_options hands the inner list out
// unchecked, so m_Options must not be left null.
struct DropdownOptionList : System::Object
{
    Ref<List<Ref<DropdownOption>>> m_Options;

    void Ctor() { m_Options = rt::New<List<Ref<DropdownOption>>>(); }
    Ref<List<Ref<DropdownOption>>> get_options() { return m_Options; }
    void set_options(Ref<List<Ref<DropdownOption>>> value) { m_Options = value; }
    ZERUZ_CLASS(DropdownOptionList, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "OptionDataList")
    {
        b.Flags(rt::kClassSerializable)
            .Field("m_Options", &DropdownOptionList::m_Options, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
            .Ctor<&DropdownOptionList::Ctor>();
    }
};

// Raised by Dropdown::set_value with the new index, after clamping.
struct DropdownValueEvent : ZeruzEngine::Events::ZeruzEvent<int32_t>
{
    ZERUZ_CLASS(DropdownValueEvent, ZeruzEngine::Events::ZeruzEvent<int32_t>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "DropdownEvent")
    {
        b.Flags(rt::kClassSerializable);
    }
};

// One entry of an open list.
struct DropdownEntry : UIComponentBase, virtual IPointerEnterReceiver, virtual ICancelReceiver
{
    // PrepareTemplate fills these four on the template's item; a cloned entry then has its own
    // copies that point into the clone.
    Ref<Text> m_Text;
    Ref<Image> m_Image;
    Ref<RectTransform> m_RectTransform;
    Ref<Toggle> m_Toggle;

    Ref<Text> get_text() { return m_Text; }
    void set_text(Ref<Text> value) { m_Text = value; }
    Ref<Image> get_image() { return m_Image; }
    void set_image(Ref<Image> value) { m_Image = value; }
    Ref<RectTransform> get_rectTransform() { return m_RectTransform; }
    void set_rectTransform(Ref<RectTransform> value) { m_RectTransform = value; }
    Ref<Toggle> get_toggle() { return m_Toggle; }
    void set_toggle(Ref<Toggle> value) { m_Toggle = value; }
    void OnPointerEnter(Ref<PointerEventInfo> eventInfo) override;
    void OnCancel(Ref<BaseEventInfo> eventInfo) override;
    ZERUZ_CLASS(DropdownEntry, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "DropdownItem");
};

// The members fall into two groups. m_Template to m_OnValueChanged are the settings that last;
// m_ListInstance, m_Blocker and m_Entries belong to one open list and are emptied when it goes.
struct Dropdown : Selectable, virtual IPointerClickReceiver, virtual ISubmitReceiver, virtual ICancelReceiver
{
    Ref<RectTransform> m_Template;
    Ref<Text> m_CaptionText;
    Ref<Image> m_CaptionImage;
    Ref<Text> m_ItemText;
    Ref<Image> m_ItemImage;
    // Index into the options. set_value keeps it in range, but it can exceed the list when options
    // are removed later, so readers clamp it.
    int32_t m_Value;
    Ref<DropdownOptionList> m_Options;
    Ref<DropdownValueEvent> m_OnValueChanged;
    // Null exactly when no list exists. It outlives m_Blocker by the length of the fade-out.
    Ref<ZeruzEngine::GameObject> m_ListInstance;
    Ref<ZeruzEngine::GameObject> m_Blocker;
    // In option order: entry i shows option i. The inactive item the entries were cloned from is
    // not in here.
    Ref<List<Ref<DropdownEntry>>> m_Entries;
    Ref<TweenDriver<FloatTween>> m_ListFader;
    // Set once PrepareTemplate has equipped the template, so later opens skip the checks and do
    // not add the components twice.
    bool m_TemplateReady;

    static Ref<DropdownOption> s_NoOption;

    void Ctor();
    Ref<RectTransform> get_template() { return m_Template; }
    void set_template(Ref<RectTransform> value);
    Ref<Text> get_captionText() { return m_CaptionText; }
    void set_captionText(Ref<Text> value);
    Ref<Image> get_captionImage() { return m_CaptionImage; }
    void set_captionImage(Ref<Image> value);
    Ref<Text> get_itemText() { return m_ItemText; }
    void set_itemText(Ref<Text> value);
    Ref<Image> get_itemImage() { return m_ItemImage; }
    void set_itemImage(Ref<Image> value);
    // The live list, not a copy. After changing it directly, call RefreshCaption, which the
    // setters and AddOptions do themselves.
    Ref<List<Ref<DropdownOption>>> get_options() { return m_Options->m_Options; }
    void set_options(Ref<List<Ref<DropdownOption>>> value);
    Ref<DropdownValueEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<DropdownValueEvent> value) { m_OnValueChanged = value; }
    // Returns the stored index without clamping it to the present options.
    int32_t get_value() { return m_Value; }
    void set_value(int32_t value);
    void AddOptions(Ref<List<Ref<DropdownOption>>> options);
    void AddOptions(Ref<List<Ref<System::String>>> texts);
    void AddOptions(Ref<List<Ref<Sprite>>> images);
    void ClearOptions();
    void RefreshCaption();

    void OnPointerClick(Ref<PointerEventInfo> eventInfo) override;
    void OnSubmit(Ref<BaseEventInfo> eventInfo) override;
    void OnCancel(Ref<BaseEventInfo> eventInfo) override;
    void OpenList();
    void CloseList();
    // Still true while a closed list fades out, because the instance is cleared after the delay.
    bool get_isListOpen() { return !m_ListInstance.IsNull(); }
    // An entry's toggle changed: keeps it on, takes its option, closes.
    void OnEntryToggledFrom(Ref<Toggle> toggle);

    // The virtual functions from here to DiscardEntry make and remove the objects of an open list.
    // A subclass can override them to reuse objects, as long as a matching pair is replaced
    // together and the list keeps its canvas and canvas group, which are read without a check.
    virtual Ref<ZeruzEngine::GameObject> BuildBlocker(Ref<ZeruzEngine::Canvas> canvas);
    virtual void DiscardBlocker(Ref<ZeruzEngine::GameObject> blocker);
    virtual Ref<ZeruzEngine::GameObject> InstantiateList(Ref<ZeruzEngine::GameObject> templateObject);
    virtual void DiscardList(Ref<ZeruzEngine::GameObject> list);
    virtual Ref<DropdownEntry> InstantiateEntry(Ref<DropdownEntry> entryTemplate);
    // Empty because entries are children of the list and are destroyed with it.
    virtual void DiscardEntry(Ref<DropdownEntry>) {}

    void Awake() override;
    void Start() override;

    ZERUZ_CLASS(Dropdown, Selectable, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Dropdown");

private:
    void PrepareTemplate();
    Ref<DropdownEntry> AddEntry(Ref<DropdownOption> option, Ref<DropdownEntry> entryTemplate, Ref<List<Ref<DropdownEntry>>> entries);
    // Fades from the current alpha; the overload below takes an explicit start, which opening uses
    // to begin at 0.
    void FadeList(float duration, float to);
    void FadeList(float duration, float from, float to);
    void SetListAlpha(float alpha);
    // The blocker's click listener. It takes no arguments, as the button's event passes none.
    void OnBlockerClicked() { CloseList(); }
    static rt::Coroutine DestroyListAfter(Ref<Dropdown> dropdown, float delay);
};
}  // namespace ZeruzUI
