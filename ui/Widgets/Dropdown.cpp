/*
 * Builds a drop-down selector: a click or submit clones an inactive template into a pop-up list,
 * gives it one toggle entry per option, and puts a click-catching blocker behind it. The first
 * successful open checks the template and equips it, and m_TemplateReady remembers that. A
 * non-null m_ListInstance means a list exists and stops a second open; closing removes the blocker
 * at once, while a coroutine destroys the list after its fade. A pick travels from the entry's
 * toggle through its listener to OnEntryToggledFrom, which turns the entry's place among its
 * siblings into an index for set_value.
 */
#include "ui/Widgets/Dropdown.h"

#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/CustomYieldInstruction.h"
#include "ui/EventSystem/EventSystem.h"
#include "ui/EventSystem/GraphicRaycaster.h"
#include "ui/Widgets/Button.h"

namespace ZeruzUI
{
namespace
{
// Seconds, used both as the length of the fade and as the delay before the list is destroyed. The
// two uses belong together: a shorter delay would cut the fade-out off, a longer one would leave
// an invisible list that still blocks reopening.
constexpr float kListFade = 0.15f;
// Given to the template's canvas and so to its clones; the blocker takes one less, 29999. That
// order puts the list in front of the blocker, so entries get their clicks and the rest of the
// canvas does not.
constexpr int32_t kListSortingOrder = 30000;

// A reference can be set while the engine object behind it already counts as null, so both tests
// are needed. The pointer test has to come first because the second one calls through the
// reference.
template<class T>
bool DropdownAlive(const Ref<T>& r)
{
    return r.Get() != nullptr && !r->ScriptingEqualsNull();
}

// The toggle listener of one entry of an open list.
struct DropdownEntryListener : System::Object
{
    // A toggle's event passes just a bool, which does not say which toggle changed. One listener
    // object per entry carries that toggle and the dropdown to report to.
    Ref<Dropdown> m_Owner;
    Ref<Toggle> m_Toggle;
    // The bool is ignored because OnEntryToggledFrom reads the state from the toggle itself.
    void Heard(bool) { m_Owner->OnEntryToggledFrom(m_Toggle); }
    ZERUZ_CLASS(DropdownEntryListener, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "DropdownEntryListener")
    {
        b.Field("m_Owner", &DropdownEntryListener::m_Owner, rt::kFieldPrivate).Field("m_Toggle", &DropdownEntryListener::m_Toggle, rt::kFieldPrivate);
    }
};

void TemplateError(const char* message, Ref<ZeruzEngine::Object> context)
{
    ZeruzEngine::Debug::LogError(Ref<System::Object>(rt::NewString(message)), context);
}

// Whether `t` is `root` or below it.
bool AtOrBelowItem(Ref<Transform> t, Ref<Transform> root) { return t.Get() == root.Get() || t->IsChildOf(root); }
}  // namespace

// The blank option shown when the list is empty, shared by all dropdowns and therefore not to be
// written to. Its null text and image let RefreshCaption run one path for both the empty and the
// filled case.
Ref<DropdownOption> Dropdown::s_NoOption;

// An Attribute call applies to the field described just before it, so a field and its
// SerializeField have to stay together when lines are moved.
void DropdownEntry::rt_Describe(rt::ClassBuilder<DropdownEntry>& b)
{
    b.Implements<IPointerEnterReceiver>().Method<&DropdownEntry::OnPointerEnter>("OnPointerEnter")
        .Implements<ICancelReceiver>().Method<&DropdownEntry::OnCancel>("OnCancel")
        .Field("m_Text", &DropdownEntry::m_Text, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Image", &DropdownEntry::m_Image, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_RectTransform", &DropdownEntry::m_RectTransform, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Toggle", &DropdownEntry::m_Toggle, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>();
}

// Hovering selects the entry, so the pointer and the arrow keys move one shared selection instead
// of each marking an entry of its own.
void DropdownEntry::OnPointerEnter(Ref<PointerEventInfo>)
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (!system.IsNull())
        system->SetSelectedObject(get_gameObject(), system->get_selectionEventCache());
}

// While a list is open the selection is normally on an entry, so cancel arrives here and not at
// the dropdown. The dropdown is looked up among the parents, which works when the template, whose
// parent also receives the list, lies below it.
void DropdownEntry::OnCancel(Ref<BaseEventInfo>)
{
    Ref<Dropdown> dropdown = GetComponentInParent<Dropdown>();
    if (DropdownAlive(dropdown))
        dropdown->CloseList();
}

// The strings are the names the runtime sees, and some differ from the C++ members: m_ListInstance
// is described as m_Dropdown, m_Entries as m_Items and m_TemplateReady as validTemplate. Settings
// are marked for serialization, while the state of an open list is marked as not serialized.
void Dropdown::rt_Describe(rt::ClassBuilder<Dropdown>& b)
{
    using ZeruzEngine::SerializeField;
    b.Implements<IPointerClickReceiver>().Method<&Dropdown::OnPointerClick>("OnPointerClick")
        .Implements<ISubmitReceiver>().Method<&Dropdown::OnSubmit>("OnSubmit")
        .Implements<ICancelReceiver>().Method<&Dropdown::OnCancel>("OnCancel")
        .Field("m_Template", &Dropdown::m_Template, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_CaptionText", &Dropdown::m_CaptionText, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_CaptionImage", &Dropdown::m_CaptionImage, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_ItemText", &Dropdown::m_ItemText, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_ItemImage", &Dropdown::m_ItemImage, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_Value", &Dropdown::m_Value, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_Options", &Dropdown::m_Options, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_OnValueChanged", &Dropdown::m_OnValueChanged, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_Dropdown", &Dropdown::m_ListInstance, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_Blocker", &Dropdown::m_Blocker, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_Items", &Dropdown::m_Entries, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_AlphaTweenRunner", &Dropdown::m_ListFader, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("validTemplate", &Dropdown::m_TemplateReady, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .StaticField("s_NoOptionData", &Dropdown::s_NoOption, rt::kFieldPrivate)
        .Ctor<&Dropdown::Ctor>();
}

void Dropdown::Ctor()
{
    // get_options reads through this object without a check, so it has to exist before a setter,
    // RefreshCaption or OpenList runs.
    m_Options = rt::New<DropdownOptionList>();
    m_OnValueChanged = rt::New<DropdownValueEvent>();
    m_Entries = rt::New<List<Ref<DropdownEntry>>>();
    m_TemplateReady = false;
    // Made by the first dropdown constructed and reused by later ones.
    if (s_NoOption.IsNull())
        s_NoOption = rt::New<DropdownOption>();
    Selectable::Ctor();
}

void Dropdown::set_template(Ref<RectTransform> value)
{
    m_Template = value;
    RefreshCaption();
}

void Dropdown::set_captionText(Ref<Text> value)
{
    m_CaptionText = value;
    RefreshCaption();
}

void Dropdown::set_captionImage(Ref<Image> value)
{
    m_CaptionImage = value;
    RefreshCaption();
}

void Dropdown::set_itemText(Ref<Text> value)
{
    m_ItemText = value;
    RefreshCaption();
}

void Dropdown::set_itemImage(Ref<Image> value)
{
    m_ItemImage = value;
    RefreshCaption();
}

// Keeps the caller's list itself, not a copy. Options the caller adds to it later appear at the
// next open, but the caption follows only after a RefreshCaption.
void Dropdown::set_options(Ref<List<Ref<DropdownOption>>> value)
{
    m_Options->m_Options = value;
    RefreshCaption();
}

// Stores the clamped index and tells listeners. With three options and m_Value at 0, a call with 7
// stores 2 and invokes the event with 2. Nothing happens when the index is the current one or when
// there are no options.
void Dropdown::set_value(int32_t value)
{
    const int32_t count = get_options()->get_Count();
    if (value == m_Value || count == 0)
        return;
    // The empty list was turned away above, so the upper bound here is at least 0. The value and
    // the caption are both updated before the event, so a listener that reads them finds the new
    // state.
    m_Value = ZeruzEngine::Mathf::Clamp(value, 0, count - 1);
    RefreshCaption();
    ZeruzEngine::UISystemProfilerApi::AddMarker(rt::NewString("Dropdown.value"), Ref<ZeruzEngine::Object>(this));
    m_OnValueChanged->Invoke(m_Value);
}

// Appends to the present options. The caption needs a refresh even though m_Value is untouched:
// the first option added to an empty list replaces the blank one on show.
void Dropdown::AddOptions(Ref<List<Ref<DropdownOption>>> options)
{
    for (int32_t i = 0; i < options->get_Count(); ++i)
        get_options()->Add(options->get_Item(i));
    RefreshCaption();
}

void Dropdown::AddOptions(Ref<List<Ref<System::String>>> texts)
{
    for (int32_t i = 0; i < texts->get_Count(); ++i)
        get_options()->Add(rt::New<DropdownOption>(texts->get_Item(i)));
    RefreshCaption();
}

void Dropdown::AddOptions(Ref<List<Ref<Sprite>>> images)
{
    for (int32_t i = 0; i < images->get_Count(); ++i)
        get_options()->Add(rt::New<DropdownOption>(images->get_Item(i)));
    RefreshCaption();
}

// Leaves m_Value as it is and shows the blank option. If options are added again, the caption
// picks the one at the old index, clamped to the new count.
void Dropdown::ClearOptions()
{
    get_options()->Clear();
    RefreshCaption();
}

// Copies the selected option into the caption. The index is clamped for this read without changing
// m_Value, because options can be removed after a value was set: with m_Value 4 and two options
// left, option 1 is shown.
void Dropdown::RefreshCaption()
{
    Ref<DropdownOption> option = s_NoOption;
    const int32_t count = get_options()->get_Count();
    if (count > 0)
        option = get_options()->get_Item(ZeruzEngine::Mathf::Clamp(m_Value, 0, count - 1));
    // An option made from an image alone has null text, which is shown as an empty string.
    if (DropdownAlive(m_CaptionText))
        m_CaptionText->set_text(option->m_Text.IsNull() ? rt::NewString("") : option->m_Text);
    if (DropdownAlive(m_CaptionImage))
    {
        m_CaptionImage->set_sprite(option->m_Image);
        // The image component is switched off when the option has no usable sprite, so it does not
        // draw without one.
        m_CaptionImage->set_enabled(!option->m_Image.IsNull() && !option->m_Image->ScriptingEqualsNull());
    }
}

void Dropdown::Awake()
{
    Selectable::Awake();
    m_ListFader = rt::New<TweenDriver<FloatTween>>();
    // The fader is bound to this component before any FadeList call can play a tween on it.
    m_ListFader->Bind(this);
    if (DropdownAlive(m_CaptionImage))
        m_CaptionImage->set_enabled(DropdownAlive(m_CaptionImage->get_sprite()));
    // The template serves as a pattern to clone from and is not meant to be seen itself, so it is
    // hidden from the start.
    if (DropdownAlive(m_Template))
        m_Template->get_gameObject()->SetActive(false);
}

void Dropdown::Start()
{
    Selectable::Start();
    RefreshCaption();
}

void Dropdown::OnPointerClick(Ref<PointerEventInfo>) { OpenList(); }
void Dropdown::OnSubmit(Ref<BaseEventInfo>) { OpenList(); }
void Dropdown::OnCancel(Ref<BaseEventInfo>) { CloseList(); }

// Checks the template and adds what each clone will need: a DropdownEntry on the item, and a
// canvas, raycaster and canvas group on the root. m_TemplateReady is set on the last line, so
// after a refusal the next open checks again and logs again. Both exits past the null test leave
// the template inactive.
void Dropdown::PrepareTemplate()
{
    m_TemplateReady = false;
    if (!DropdownAlive(m_Template))
    {
        TemplateError("The dropdown template is not assigned. The template needs to be assigned and must have a child GameObject with a Toggle component serving as the item.",
                      this);
        return;
    }
    Ref<ZeruzEngine::GameObject> templateObject = m_Template->get_gameObject();
    // The search for the toggle below passes over inactive objects, so the template has to be
    // active while it is examined.
    templateObject->SetActive(true);
    Ref<Toggle> toggle = m_Template->GetComponentInChildren<Toggle>();
    const char* refusal = nullptr;
    // The item must be a child because entries are cloned beside it, under its parent. That parent
    // must be a RectTransform because OpenList casts it and sizes it without a check. Text and
    // image must lie within the item, since cloning an item redirects only references to objects
    // inside it; a label outside would be shared by all entries.
    if (!DropdownAlive(toggle) || toggle->get_transform().Get() == m_Template.Get())
        refusal = "The dropdown template is not valid. The template must have a child GameObject with a Toggle component serving as the item.";
    else if (dynamic_cast<RectTransform*>(toggle->get_transform()->get_parent().Get()) == nullptr)
        refusal = "The dropdown template is not valid. The child GameObject with a Toggle component (the item) must have a RectTransform on its parent.";
    else if (DropdownAlive(m_ItemText) && !AtOrBelowItem(m_ItemText->get_transform(), toggle->get_transform()))
        refusal = "The dropdown template is not valid. The Item Text must be on the item GameObject or children of it.";
    else if (DropdownAlive(m_ItemImage) && !AtOrBelowItem(m_ItemImage->get_transform(), toggle->get_transform()))
        refusal = "The dropdown template is not valid. The Item Image must be on the item GameObject or children of it.";
    if (refusal != nullptr)
    {
        TemplateError(refusal, m_Template);
        templateObject->SetActive(false);
        return;
    }
    // The component goes on the template's own item, so a clone arrives with its DropdownEntry
    // already pointing at its own text, image and toggle.
    Ref<DropdownEntry> entry = toggle->get_gameObject()->AddComponent<DropdownEntry>();
    entry->m_Text = m_ItemText;
    entry->m_Image = m_ItemImage;
    entry->m_Toggle = toggle;
    entry->m_RectTransform = Ref<RectTransform>(dynamic_cast<RectTransform*>(toggle->get_transform().Get()));
    Ref<ZeruzEngine::Canvas> canvas = templateObject->GetComponent<ZeruzEngine::Canvas>();
    // Parts the template already has are kept and only absent ones are added, though the sorting
    // of an existing canvas is overwritten here.
    if (canvas.IsNull())
        canvas = templateObject->AddComponent<ZeruzEngine::Canvas>();
    // A canvas nested in another uses its own sorting order only with this override on.
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(kListSortingOrder);
    if (templateObject->GetComponent<GraphicRaycaster>().IsNull())
        templateObject->AddComponent<GraphicRaycaster>();
    if (templateObject->GetComponent<ZeruzEngine::CanvasGroup>().IsNull())
        templateObject->AddComponent<ZeruzEngine::CanvasGroup>();
    templateObject->SetActive(false);
    m_TemplateReady = true;
}

// Clones the template, measures the item, adds the entries, sizes the content, keeps the list on
// the canvas, places the entries and starts the fade. The order matters: measuring needs the item
// active and the content at its template size, and placing needs the final number of entries.
void Dropdown::OpenList()
{
    // m_ListInstance stays set during the fade-out, so a click in the moment after closing does
    // not open a second list.
    if (!IsActive() || !IsInteractable() || !m_ListInstance.IsNull())
        return;
    if (!m_TemplateReady)
    {
        PrepareTemplate();
        if (!m_TemplateReady)
            return;
    }
    Ref<List<Ref<ZeruzEngine::Canvas>>> canvases = rt::New<List<Ref<ZeruzEngine::Canvas>>>();
    get_gameObject()->GetComponentsInParent<ZeruzEngine::Canvas>(false, canvases.Get());
    if (canvases->get_Count() == 0)
        return;
    // The search starts at this object and goes up, so item 0 is the nearest canvas. The blocker
    // will cover it, and the edge test below is made against it.
    Ref<ZeruzEngine::Canvas> rootCanvas = canvases->get_Item(0);

    Ref<ZeruzEngine::GameObject> templateObject = m_Template->get_gameObject();
    templateObject->SetActive(true);
    m_ListInstance = InstantiateList(templateObject);
    m_ListInstance->set_name(rt::NewString("Dropdown List"));
    m_ListInstance->SetActive(true);
    Ref<RectTransform> listRect = m_ListInstance->GetComponent<RectTransform>();
    // False keeps the local layout values instead of the world position, so the list lands where
    // the template is laid out.
    listRect->SetParent(m_Template->get_parent(), false);

    // This is the copy of the item inside the new list, not the one in the template. The entries
    // are cloned from it.
    Ref<DropdownEntry> entryTemplate = m_ListInstance->GetComponentInChildren<DropdownEntry>();
    Ref<RectTransform> content(dynamic_cast<RectTransform*>(entryTemplate->m_RectTransform->get_parent().Get()));
    entryTemplate->get_gameObject()->SetActive(true);
    const ZeruzEngine::Rect c = content->get_rect();
    const ZeruzEngine::Rect e = entryTemplate->m_RectTransform->get_rect();
    const Vector3 l3 = entryTemplate->m_RectTransform->get_localPosition();
    const Vector2 l(l3.x, l3.y);
    // The offsets are the gaps between the item and the content around it, both in the content's
    // space. If the content spans y -28 to 0 and a 20 high item sits with its centre at -14,
    // offsetMin.y is -10 + 28 - 14 = 4 and offsetMax.y is 10 - 0 - 14 = -4, so 4 units below and 4
    // above.
    const Vector2 offsetMin = e.get_min() - c.get_min() + l;
    const Vector2 offsetMax = e.get_max() - c.get_max() + l;
    const Vector2 s = e.get_size();

    m_Entries->Clear();
    Ref<Toggle> previous;
    for (int32_t i = 0; i < get_options()->get_Count(); ++i)
    {
        Ref<DropdownEntry> entry = AddEntry(get_options()->get_Item(i), entryTemplate, m_Entries);
        if (!DropdownAlive(entry))
            continue;
        Ref<Toggle> toggle = entry->m_Toggle;
        // Set before the listener is attached. The other way round, marking the current option
        // would count as a pick and close the list while it is being built.
        toggle->set_isOn(i == m_Value);
        Ref<DropdownEntryListener> listener = rt::New<DropdownEntryListener>();
        listener->m_Owner = this;
        listener->m_Toggle = toggle;
        toggle->onValueChanged->AddListener(ZeruzEngine::Events::ZeruzAction<bool>::Bind<&DropdownEntryListener::Heard>(listener));
        // Starting the selection on the current option lets the arrow keys go on from there.
        if (toggle->get_isOn())
            toggle->Select();
        // Links neighbours in both directions: down or right goes to the next entry, up or left to
        // the previous one. The links are edited in copies and must be set back. The copy of the
        // previous entry already holds its own backward link from the round before, which is why
        // it is read and not made new.
        if (!previous.IsNull())
        {
            Navigation before = previous->get_navigation();
            Navigation here = toggle->get_navigation();
            before.m_Mode = NavigationMode::Explicit;
            here.m_Mode = NavigationMode::Explicit;
            before.m_SelectOnDown = toggle;
            before.m_SelectOnRight = toggle;
            here.m_SelectOnLeft = previous;
            here.m_SelectOnUp = previous;
            previous->set_navigation(before);
            toggle->set_navigation(here);
        }
        previous = toggle;
    }
    const int32_t n = m_Entries->get_Count();
    // Height for all entries plus the gaps measured above. With the 20 high item, gaps of 4 and
    // three options this is 60 + 4 + 4 = 68.
    content->set_sizeDelta(Vector2(content->get_sizeDelta().x, s.y * static_cast<float>(n) + offsetMin.y - offsetMax.y));
    // The list shrinks to short content but does not grow to long content. A list 150 high around
    // 68 of content loses 82; content taller than the list leaves its height alone.
    const float extra = listRect->get_rect().get_height() - content->get_rect().get_height();
    if (extra > 0.0f)
        listRect->set_sizeDelta(Vector2(listRect->get_sizeDelta().x, listRect->get_sizeDelta().y - extra));

    // Keep the list on the canvas: flip it on an axis where a corner leaves.
    Ref<rt::Array<Vector3>> corners = rt::NewArray<Vector3>(4);
    listRect->GetWorldCorners(corners);
    Ref<RectTransform> canvasRect(dynamic_cast<RectTransform*>(rootCanvas->get_transform().Get()));
    const ZeruzEngine::Rect r = canvasRect->get_rect();
    // Axis 0 is horizontal and 1 vertical, and each is judged alone: a list that leaves the canvas
    // at the bottom is flipped vertically and keeps its horizontal place. A corner exactly on the
    // edge counts as inside. The test follows the shrinking above, since it must see the final
    // size.
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (int32_t k = 0; k < 4; ++k)
        {
            const Vector3 p = canvasRect->InverseTransformPoint(corners->data()[k]);
            const float v = axis == 0 ? p.x : p.y;
            const float lo = axis == 0 ? r.get_xMin() : r.get_yMin(), hi = axis == 0 ? r.get_xMax() : r.get_yMax();
            outside |= v < lo || v > hi;
        }
        if (outside)
            ZeruzEngine::RectTransformUtility::FlipLayoutOnAxis(listRect, axis, false, false);
    }

    for (int32_t i = 0; i < n; ++i)
    {
        Ref<RectTransform> er = m_Entries->get_Item(i)->m_RectTransform;
        // Both vertical anchors go to the content's bottom edge, which makes the y values below
        // plain distances from it and sizeDelta.y the real height.
        er->set_anchorMin(Vector2(er->get_anchorMin().x, 0));
        er->set_anchorMax(Vector2(er->get_anchorMax().x, 0));
        // Counts from the bottom so that the first option ends on top. With three entries 20 high,
        // a lower gap of 4 and a pivot of 0.5, entry 0 sits at 4 + 40 + 10 = 54 and entry 2 at 4 +
        // 0 + 10 = 14.
        er->set_anchoredPosition(Vector2(er->get_anchoredPosition().x, offsetMin.y + s.y * static_cast<float>(n - 1 - i) + s.y * er->get_pivot().y));
        er->set_sizeDelta(Vector2(er->get_sizeDelta().x, s.y));
    }
    FadeList(kListFade, 0.0f, 1.0f);
    templateObject->SetActive(false);
    // The item stays in the list as an inactive first child and is not destroyed:
    // OnEntryToggledFrom subtracts one for it.
    entryTemplate->get_gameObject()->SetActive(false);
    // Built after the list because BuildBlocker reads the sorting layer and order from the list's
    // canvas.
    m_Blocker = BuildBlocker(rootCanvas);
}

Ref<DropdownEntry> Dropdown::AddEntry(Ref<DropdownOption> option, Ref<DropdownEntry> entryTemplate, Ref<List<Ref<DropdownEntry>>> entries)
{
    Ref<DropdownEntry> entry = InstantiateEntry(entryTemplate);
    // Reparenting puts the clone last among its siblings, after the item it came from. Option i
    // therefore sits at child i + 1, which OnEntryToggledFrom relies on.
    entry->m_RectTransform->SetParent(entryTemplate->m_RectTransform->get_parent(), false);
    entry->get_gameObject()->SetActive(true);
    // The entry is not in the list yet, so the count is its own index: the first option named Red
    // gives "Item 0: Red".
    std::string name = "Item " + std::to_string(entries->get_Count());
    if (!option->m_Text.IsNull())
        name += ": " + rt::ToUtf8(option->m_Text.Get());
    entry->get_gameObject()->set_name(rt::NewString(name.c_str()));
    // The item may have been saved switched on, so each clone starts off and OpenList then marks
    // the chosen one.
    if (DropdownAlive(entry->m_Toggle))
        entry->m_Toggle->set_isOn(false);
    if (DropdownAlive(entry->m_Text))
        entry->m_Text->set_text(option->m_Text);
    if (DropdownAlive(entry->m_Image))
    {
        entry->m_Image->set_sprite(option->m_Image);
        entry->m_Image->set_enabled(DropdownAlive(option->m_Image));
    }
    entries->Add(entry);
    return entry;
}

// Makes an invisible button that fills the canvas just behind the list, so a click beside the list
// closes it instead of reaching the controls underneath.
Ref<ZeruzEngine::GameObject> Dropdown::BuildBlocker(Ref<ZeruzEngine::Canvas> canvas)
{
    Ref<ZeruzEngine::GameObject> blocker = rt::New<ZeruzEngine::GameObject>(rt::NewString("Blocker"));
    Ref<RectTransform> rect = blocker->AddComponent<RectTransform>();
    rect->SetParent(canvas->get_transform(), false);
    // Anchors at opposite corners with no size difference make the blocker follow the size of the
    // canvas.
    rect->set_anchorMin(Vector2(0, 0));
    rect->set_anchorMax(Vector2(1, 1));
    rect->set_sizeDelta(Vector2(0, 0));
    Ref<ZeruzEngine::Canvas> own = blocker->AddComponent<ZeruzEngine::Canvas>();
    own->set_overrideSorting(true);
    Ref<ZeruzEngine::Canvas> listCanvas = m_ListInstance->GetComponent<ZeruzEngine::Canvas>();
    // The order is compared within a sorting layer, so the layer has to be the list's as well for
    // "one less" to mean directly behind it.
    own->set_sortingLayerID(listCanvas->get_sortingLayerID());
    own->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    blocker->AddComponent<GraphicRaycaster>();
    // An image draws through a canvas renderer beside it.
    blocker->AddComponent<ZeruzEngine::CanvasRenderer>();
    // Fully transparent, yet still a graphic that the raycaster can hit; without an image the
    // button would get no clicks.
    blocker->AddComponent<Image>()->set_color(Color(0, 0, 0, 0));
    Ref<Button> button = blocker->AddComponent<Button>();
    button->get_onClick()->AddListener(ZeruzEngine::Events::ZeruzAction<>::Bind<&Dropdown::OnBlockerClicked>(this));
    return blocker;
}

void Dropdown::DiscardBlocker(Ref<ZeruzEngine::GameObject> blocker) { ZeruzEngine::Object::Destroy(blocker.Get()); }

Ref<ZeruzEngine::GameObject> Dropdown::InstantiateList(Ref<ZeruzEngine::GameObject> templateObject)
{
    return ZeruzEngine::Object::Instantiate(templateObject.Get());
}

void Dropdown::DiscardList(Ref<ZeruzEngine::GameObject> list) { ZeruzEngine::Object::Destroy(list.Get()); }

Ref<DropdownEntry> Dropdown::InstantiateEntry(Ref<DropdownEntry> entryTemplate)
{
    return ZeruzEngine::Object::Instantiate(entryTemplate.Get());
}

// Starts from the alpha the list has now. If it is closed while still fading in, say at 0.4, it
// fades from 0.4 to 0 without a jump.
void Dropdown::FadeList(float duration, float to)
{
    Ref<ZeruzEngine::CanvasGroup> group = m_ListInstance->GetComponent<ZeruzEngine::CanvasGroup>();
    FadeList(duration, group->get_alpha(), to);
}

void Dropdown::FadeList(float duration, float from, float to)
{
    if (to == from)
        return;
    FloatTween tween{};
    tween.m_Duration = duration;
    tween.m_From = from;
    tween.m_To = to;
    // Unscaled time keeps the fade running when the game's time scale is 0, and matches the
    // real-time wait in DestroyListAfter.
    tween.m_UseUnscaledTime = true;
    tween.SetTarget(ZeruzEngine::Events::ZeruzAction<float>::Bind<&Dropdown::SetListAlpha>(this));
    m_ListFader->Play(tween);
}

void Dropdown::SetListAlpha(float alpha)
{
    // A tween step may arrive when the list is already gone, so the instance is checked on each
    // step.
    if (!m_ListInstance.IsNull())
        m_ListInstance->GetComponent<ZeruzEngine::CanvasGroup>()->set_alpha(alpha);
}

// Takes the two parts down at different times: the blocker at once, so the controls behind it work
// during the fade, and the list when the fade is over. With nothing open it just selects the
// dropdown.
void Dropdown::CloseList()
{
    if (!m_ListInstance.IsNull())
    {
        FadeList(kListFade, 0.0f);
        if (IsActive())
        {
            Ref<System::Collections::IEnumerator> routine = DestroyListAfter(this, kListFade);
            StartCoroutine(routine.Get());
        }
    }
    if (!m_Blocker.IsNull())
    {
        DiscardBlocker(m_Blocker);
        m_Blocker = nullptr;
    }
    // The selection was on an entry that is about to go; it returns to the dropdown so that
    // keyboard navigation has a place to continue.
    Select();
}

// Static, with the dropdown passed as a Ref that the coroutine keeps for as long as it is
// suspended. Clearing m_ListInstance comes last and is what allows the next open.
rt::Coroutine Dropdown::DestroyListAfter(Ref<Dropdown> dropdown, float delay)
{
    co_yield Ref<System::Object>(rt::New<ZeruzEngine::WaitForSecondsRealtime>(delay));
    // The entries are offered to DiscardEntry before the list goes, because destroying the list
    // takes its children with it and a subclass that keeps entries needs them whole.
    for (int32_t i = 0; i < dropdown->m_Entries->get_Count(); ++i)
        if (!dropdown->m_Entries->get_Item(i).IsNull())
            dropdown->DiscardEntry(dropdown->m_Entries->get_Item(i));
    dropdown->m_Entries->Clear();
    if (DropdownAlive(dropdown->m_ListInstance))
        dropdown->DiscardList(dropdown->m_ListInstance);
    dropdown->m_ListInstance = nullptr;
}

void Dropdown::OnEntryToggledFrom(Ref<Toggle> toggle)
{
    // Clicking the option already chosen switches its toggle off. It is switched on again, because
    // a pick must end with the picked entry on.
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    Ref<Transform> t = toggle->get_transform();
    Ref<Transform> parent = t->get_parent();
    int32_t position = -1;
    for (int32_t i = 0; parent.Get() != nullptr && i < parent->get_childCount(); ++i)
        if (parent->GetChild(i).Get() == t.Get())
            position = i;
    // The first child is the inactive entry template.
    const int32_t index = position - 1;
    // Child 2 gives index 1, the second option. The item itself, child 0, gives -1, and a toggle
    // not found under its parent gives -2; both are ignored.
    if (index < 0)
        return;
    // Picking the current option leaves the value and the event alone but still closes the list.
    set_value(index);
    CloseList();
}
}  // namespace ZeruzUI

// One line for each class described with ZERUZ_CLASS in this widget. DropdownEntryListener lives
// in an unnamed namespace, so its line has to stay in this source file.
ZERUZ_REGISTER(ZeruzUI::DropdownOption)
ZERUZ_REGISTER(ZeruzUI::DropdownOptionList)
ZERUZ_REGISTER(ZeruzUI::DropdownValueEvent)
ZERUZ_REGISTER(ZeruzUI::DropdownEntry)
ZERUZ_REGISTER(ZeruzUI::DropdownEntryListener)
ZERUZ_REGISTER(ZeruzUI::Dropdown)
