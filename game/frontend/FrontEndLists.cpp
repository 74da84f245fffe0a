// The front end's three option lists, recognised by the names of their
// screen's objects and filed under fixed integer keys: entries 12-19
// (settings), 20-22 (display), 23-30 (the third list); choices 0-32, 33-40
// and 41-59, which are at once the keys of their sprites and the values of
// the entries' selectors.
#include <string>
#include <vector>

#include "game/frontend/FrontEndController.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
namespace
{
namespace Z = ZeruzEngine;
using IntList = System::Collections::Generic::List<int32_t>;
using NameTable = FrontEndController::NameTable;

// What a sprite name stands for in a list.
enum Kind : int32_t { kEntry = 0, kChoice = 1, kMarker = 2 };
// An entry and its marker share one key, so kind is what tells them apart: in the settings list
// key 12 occurs once as kEntry and once as kMarker.
struct Role
{
    Kind kind;
    int32_t key;
};

// The constant description of one list, which BuildList reads. The name tables store positions in
// sprites and labels, so a table may only be used with the ListTables it was made from.
struct ListTables
{
    std::vector<Role> sprites;  // by sprite name index
    std::vector<int32_t> labels;  // entry key by label name index
    std::vector<int32_t> entries;  // entries in the order their values and texts are filled
    // Runs parallel to entries: values[e] belongs to entries[e], not to key e, so the two must be
    // reordered together and have the same length.
    std::vector<std::vector<int32_t>> values;  // per entry of `entries`, in adding order
    std::vector<int32_t> choices;  // choices in the order their texts are filled
    // False skips the entries' own texts; the choices' texts are filled either way.
    bool entryTexts;
};

std::vector<int32_t> Range(int32_t first, int32_t last)
{
    std::vector<int32_t> v;
    for (int32_t i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

const ListTables& Settings()
{
    // Built on the first call and kept for the process, so the returned reference stays valid.
    static const ListTables t = [] {
        ListTables l;
        for (int32_t k = 12; k <= 19; ++k)
            l.sprites.push_back({kEntry, k});
        for (int32_t c = 0; c <= 32; ++c)
            l.sprites.push_back({kChoice, c});
        for (int32_t k : {12, 13, 16, 17, 18, 14, 15, 19})
            l.sprites.push_back({kMarker, k});
        l.labels = Range(12, 19);
        l.entries = {12, 13, 16, 17, 18, 14, 15, 19};
        // Paired by position with the line above: 12 gets 2, 1, 0, 5, 4, 3, while the sixth set,
        // {8}, goes to entry 14. LoadSettingsChoices selects among these values, so a change here
        // must be matched there.
        l.values = {{2, 1, 0, 5, 4, 3}, {6, 7}, {11, 10}, {13, 12}, Range(14, 31), {8}, {9}, {32}};
        l.choices = Range(0, 32);
        l.entryTexts = true;
        return l;
    }();
    return t;
}

const ListTables& Display()
{
    static const ListTables t = [] {
        ListTables l;
        for (int32_t k = 20; k <= 22; ++k)
            l.sprites.push_back({kEntry, k});
        for (int32_t c : {33, 34, 35, 36, 37, 39, 38, 40})
            l.sprites.push_back({kChoice, c});
        for (int32_t k = 20; k <= 22; ++k)
            l.sprites.push_back({kMarker, k});
        l.labels = Range(20, 22);
        l.entries = Range(20, 22);
        l.values = {{33, 34, 35, 36, 37}, {39, 38}, {40}};
        l.choices = {33, 34, 35, 36, 37, 39, 38, 40};
        l.entryTexts = true;
        return l;
    }();
    return t;
}

const ListTables& Extra()
{
    static const ListTables t = [] {
        ListTables l;
        // These follow no numeric order, and needn't: a sprite's position only leads back to its
        // Role, which carries the real key. This list has no markers.
        for (int32_t k : {23, 24, 25, 26, 29, 30, 28, 27})
            l.sprites.push_back({kEntry, k});
        for (int32_t c : {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 56, 57, 58, 59, 54, 55, 52, 53})
            l.sprites.push_back({kChoice, c});
        l.labels = {23, 24, 25, 26, 29, 30, 28, 27};
        l.entries = Range(23, 30);
        // Here entries run 23 to 30 in order, unlike sprites and labels, so {52, 53} belongs to 27
        // and {59, 58} to 30.
        l.values = {{41, 42, 43, 44}, {45, 46, 47}, {48, 49}, {50, 51}, {52, 53}, {54, 55}, {56, 57}, {59, 58}};
        l.choices = {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 56, 57, 59, 58, 54, 55, 52, 53};
        l.entryTexts = false;
        return l;
    }();
    return t;
}

Ref<System::String> SpriteName(const Role& r)
{
    // Each kind has its own prefix, so equal numbers don't clash: entry 12, choice 12 and marker
    // 12 give "Entry12", "Choice12" and "Marker12".
    return r.kind == kEntry ? FrontEndController::EntryName(r.key) : r.kind == kChoice ? FrontEndController::ChoiceName(r.key) : FrontEndController::MarkerName(r.key);
}

// A name table: object name to its index, made once for the process.
Ref<NameTable> SpriteTable(const ListTables& l, Ref<NameTable>& slot)
{
    // A filled slot is returned as it is, without looking at l, so each slot must stay with one
    // list.
    if (slot == nullptr)
    {
        slot = rt::New<NameTable>();
        for (size_t i = 0; i < l.sprites.size(); ++i)
            slot->Add(SpriteName(l.sprites[i]), int32_t(i));
    }
    return slot;
}

Ref<NameTable> LabelTable(const ListTables& l, Ref<NameTable>& slot)
{
    if (slot == nullptr)
    {
        slot = rt::New<NameTable>();
        for (size_t i = 0; i < l.labels.size(); ++i)
            slot->Add(FrontEndController::LabelName(l.labels[i]), int32_t(i));
    }
    return slot;
}

Ref<System::String> NameOf(Z::Component* widget) { return widget->get_gameObject()->get_name(); }

template<class T>
Ref<MenuTextLabel> TextOn(Ref<T> widget)
{
    Ref<MenuTextLabel> t = widget->get_gameObject()->template GetComponent<MenuTextLabel>();
    // The engine's own equality decides whether a component was found; whatever it holds equal to
    // null comes back as a plain nullptr.
    return Z::Object::op_Equality(t.Get(), nullptr) ? nullptr : t;
}

Ref<System::String> Named(const char* prefix, int32_t n) { return rt::NewString((std::string(prefix) + std::to_string(n)).c_str()); }

// Red, green and blue on a 0 to 255 scale, one row per colour index.
const float kColours[24][3] = {{112, 46, 209}, {0, 65, 230},  {242, 101, 34}, {186, 2, 198}, {236, 0, 140},  {219, 0, 6},
                               {255, 144, 0},  {255, 46, 95}, {0, 232, 203},  {255, 242, 0}, {73, 255, 84},  {0, 138, 255},
                               {0, 46, 255},   {0, 46, 230},  {17, 147, 136}, {186, 2, 198}, {234, 3, 170},  {219, 0, 6},
                               {41, 171, 231}, {226, 43, 107}, {0, 191, 167}, {148, 53, 255}, {43, 181, 52}, {0, 138, 255}};
}  // namespace

Ref<System::String> FrontEndController::EntryName(int32_t key) { return Named("Entry", key); }
Ref<System::String> FrontEndController::ChoiceName(int32_t value) { return Named("Choice", value); }
Ref<System::String> FrontEndController::MarkerName(int32_t key) { return Named("Marker", key); }
Ref<System::String> FrontEndController::LabelName(int32_t key) { return Named("Label", key); }

Z::Color FrontEndController::GetMenuColour(int32_t i)
{
    // The index is used as it comes, so callers must keep i within 0 to 23. Row 1, {0, 65, 230},
    // becomes about (0, 0.25, 0.90) with full alpha.
    const float* c = kColours[i];
    return Z::Color(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
}

namespace
{
// Steps 1 to 5 of a list's build; the caller registers entries its way.
template<class Register>
void BuildList(FrontEndController* fe, Ref<MenuGroup> group, const ListTables& l, Ref<NameTable> sprites, Ref<NameTable> labels, IntList* keys,
               Register registerEntry)
{
    // Only this list's keys are emptied. The maps filled below are shared by the three lists,
    // whose keys and choice values don't overlap.
    keys->Clear();
    for (int32_t i = 0; i < group->m_hQuads->get_Count(); ++i)
    {
        Ref<MenuQuad> sprite = group->m_hQuads->get_Item(i);
        int32_t index = -1;
        // Empty slots and sprites whose names aren't in the table are passed over, so a group may
        // hold other sprites as well.
        if (sprite == nullptr || !sprites->TryGetValue(NameOf(sprite.Get()), &index))
            continue;
        const Role& r = l.sprites[size_t(index)];
        if (r.kind == kEntry)
            registerEntry(r.key, sprite);
        else if (r.kind == kChoice)
            fe->m_hChoiceSprites->Add(r.key, sprite);
        else
            fe->m_hEntryMarkers->Add(r.key, sprite);
    }
    for (int32_t i = 0; i < group->m_hLabels->get_Count(); ++i)
    {
        Ref<MenuTextLabel> text = group->m_hLabels->get_Item(i);
        int32_t index = -1;
        if (text == nullptr)
            continue;
        // With a table the name is looked up once; without one, the branch below compares it with
        // each label name in turn. Both file the text under the entry's key.
        if (labels != nullptr ? labels->TryGetValue(NameOf(text.Get()), &index) : false)
            fe->m_hEntryLabels->Add(l.labels[size_t(index)], text);
        else if (labels == nullptr)
            for (size_t k = 0; k < l.labels.size(); ++k)
                if (NameOf(text.Get())->Equals(FrontEndController::LabelName(l.labels[k]).Get()))
                    fe->m_hEntryLabels->Add(l.labels[k], text);
    }
    // This needs the sprite pass finished: the selectors are reached through m_hSpriteItems, so
    // the group must have supplied a sprite for every key in l.entries.
    for (size_t e = 0; e < l.entries.size(); ++e)
    {
        Ref<MenuQuad> sprite = fe->m_hSpriteItems->get_Item(l.entries[e]);
        Ref<OptionSelector> entry = sprite->GetEntry();
        for (int32_t v : l.values[e])
            entry->AddValue(v);
    }
    if (l.entryTexts)
        for (int32_t key : l.entries)
            fe->m_hTextItems->Add(key, TextOn(fe->m_hSpriteItems->get_Item(key)));
    // A choice sprite without a MenuTextLabel still gets its key here, with a null text.
    for (int32_t value : l.choices)
        fe->m_hChoiceTexts->Add(value, TextOn(fe->m_hChoiceSprites->get_Item(value)));
}

void Register(FrontEndController* fe, IntList* keys, int32_t key, Ref<MenuQuad> sprite)
{
    fe->m_hSpriteItems->Add(key, sprite);
    keys->Add(key);
    // The index is taken after the add, so the first entry gets 0 and keys[index] gives back its
    // key. It follows the sprites' order in the group, not the numeric order of the keys.
    sprite->SetMenuIndex(keys->get_Count() - 1);
}
}  // namespace

// The key list used here must be the one BuildSettingsList hands to BuildList, which empties it
// first; otherwise menu indices wouldn't start at 0.
void FrontEndController::RegisterSettingsEntry(int32_t key, Ref<MenuQuad> sprite) { Register(this, m_SettingsKeys.Get(), key, sprite); }
void FrontEndController::RegisterDisplayEntry(int32_t key, Ref<MenuQuad> sprite) { Register(this, m_DisplayKeys.Get(), key, sprite); }
void FrontEndController::RegisterExtraEntry(int32_t key, Ref<MenuQuad> sprite) { Register(this, m_ExtraSettingsKeys.Get(), key, sprite); }

void FrontEndController::BuildSettingsList(Ref<MenuGroup> group)
{
    const ListTables& l = Settings();
    BuildList(this, group, l, SpriteTable(l, s_hSettingsSprites), LabelTable(l, s_hSettingsLabels), m_SettingsKeys.Get(),
              [this](int32_t key, Ref<MenuQuad> s) { RegisterSettingsEntry(key, s); });
    // Comes last because the saved choices are selected on selectors that BuildList has just given
    // their values.
    LoadSettingsChoices();
}

void FrontEndController::BuildDisplayList(Ref<MenuGroup> group)
{
    const ListTables& l = Display();
    // Its three label names are compared one by one.
    BuildList(this, group, l, SpriteTable(l, s_hDisplaySprites), nullptr, m_DisplayKeys.Get(),
              [this](int32_t key, Ref<MenuQuad> s) { RegisterDisplayEntry(key, s); });
}

void FrontEndController::BuildExtraList(Ref<MenuGroup> group)
{
    const ListTables& l = Extra();
    BuildList(this, group, l, SpriteTable(l, s_hExtraSprites), LabelTable(l, s_hExtraLabels), m_ExtraSettingsKeys.Get(),
              [this](int32_t key, Ref<MenuQuad> s) { RegisterExtraEntry(key, s); });
}

// Turns saved numbers into the choice values of the settings entries. Entries 14, 15 and 19, with
// one value each, aren't touched.
void FrontEndController::LoadSettingsChoices()
{
    Ref<SaveData> save = Services::GetSaveData();
    auto entry = [&](int32_t key) { return m_hSpriteItems->get_Item(key)->GetEntry(); };
    const int32_t quality = save->GetValue(1);
    // Saved 0 to 2 are choice values already. Anything else leaves the selector as it stands,
    // though entry 12 also offers 3 to 5.
    if (quality >= 0 && quality <= 2)
        entry(12)->SelectValue(quality);
    const int32_t mode = save->GetValue(6);
    // Saved 2 selects choice 6 and saved 3 selects 7; other numbers change nothing.
    if (mode == 2 || mode == 3)
        entry(13)->SelectValue(mode == 2 ? 6 : 7);
    // Unlike the two above, this and the following entries always select something: any saved
    // number but 1 falls to choice 10 here and 12 below.
    entry(16)->SelectValue(save->GetValue(7) == 1 ? 11 : 10);
    entry(17)->SelectValue(save->GetValue(11) == 1 ? 13 : 12);
    const int32_t language = save->GetValue(0);
    // Shifts 3 to 19 onto choices 15 to 31, so 3 gives 15 and 19 gives 31. Everything else, such
    // as 0, selects 14, the first value of entry 18.
    entry(18)->SelectValue(language >= 3 && language <= 19 ? language + 12 : 14);
}
}  // namespace Game
