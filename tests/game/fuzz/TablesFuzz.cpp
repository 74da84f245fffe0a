// Fuzz target for the game's tables: the first byte picks the table (0:
// spawn definitions, 1: reactions, 2: sounds, 3: a text table), the rest are
// the table's bytes.  A read may end only at the end of the data or at a
// repeated id; what a binary read gave is written again and must read back
// the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/services/DataRegistry.h"
#include "game/services/GameAudioManager.h"
#include "game/services/Localization.h"
#include "game/services/ReactionTable.h"
#include "tests/game/fuzz/RecordsFuzzSupport.h"

namespace
{
using rt::Ref;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "table fuzz: %s\n", what);
    std::abort();
}

Ref<Game::DataRegistry> ReadSpawnTable(Ref<rt::Array<uint8_t>> bytes)
{
    Ref<Game::DataRegistry> r = rt::New<Game::DataRegistry>();
    r->m_hStateTable = rt::New<Game::SpawnStateTable>();
    r->ReadTable(bytes);
    return r;
}

void CheckSpawnTable(Ref<rt::Array<uint8_t>> bytes)
{
    Ref<Game::DataRegistry> first = ReadSpawnTable(bytes);
    if (first->m_hStateTable.Get()->m_hStates->get_Count() < first->GetCount())
        Fail("a definition without a state");
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    first->WriteTable(rt::New<System::IO::BinaryWriter>(out));
    Ref<Game::DataRegistry> second = ReadSpawnTable(out->ToArray());
    if (second->GetCount() != first->GetCount())
        Fail("a written table reads back with another count");
    for (int32_t i = 0; i < first->GetCount(); ++i)
    {
        Game::SpawnDefinition* a = first->m_hRecords->get_Item(i).Get();
        Game::SpawnDefinition* b = second->m_hRecords->get_Item(i).Get();
        if (a->m_iId != b->m_iId || a->m_iDetachFrame != b->m_iDetachFrame || !a->m_hBoneName->Equals(b->m_hBoneName.Get()) ||
            std::memcmp((*a->m_hLayerDurations).data(), (*b->m_hLayerDurations).data(), 4 * Game::SpawnDefinition::kLayers) != 0)
            Fail("a written definition reads back changed");
    }
}

void CheckReactionTable(Ref<rt::Array<uint8_t>> bytes)
{
    Ref<Game::ReactionTable> first = rt::New<Game::ReactionTable>();
    first->ReadTable(bytes);
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    first->WriteTable(rt::New<System::IO::BinaryWriter>(out));
    Ref<Game::ReactionTable> second = rt::New<Game::ReactionTable>();
    second->ReadTable(out->ToArray());
    if (second->GetCount() != first->GetCount())
        Fail("a written reaction file reads back with another count");
    for (int32_t i = 0; i < first->GetCount(); ++i)
    {
        Game::ReactionEntry* a = first->m_hEntries->get_Item(i).Get();
        Game::ReactionEntry* b = second->m_hEntries->get_Item(i).Get();
        // Curves are the record fuzz target's: keys at equal or NaN times
        // need not survive a second read.
        if (a->m_iId != b->m_iId || a->m_iTriggerCode != b->m_iTriggerCode || !a->m_hName->Equals(b->m_hName.Get()) ||
            (a->m_iTriggerCode != -1 && first->GetByCode(a->m_iTriggerCode).Get() == nullptr))
            Fail("a written reaction reads back changed");
    }
}

void CheckSoundTable(Ref<rt::Array<uint8_t>> bytes)
{
    Ref<Game::GameAudioManager> first = rt::New<Game::GameAudioManager>();
    first->ReadSoundTable(bytes);
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    first->WriteSoundTable(rt::New<System::IO::BinaryWriter>(out));
    Ref<Game::GameAudioManager> second = rt::New<Game::GameAudioManager>();
    second->ReadSoundTable(out->ToArray());
    if (second->m_hSoundEntries->get_Count() != first->m_hSoundEntries->get_Count() ||
        second->m_hTableCurve->get_length() != first->m_hTableCurve->get_length())
        Fail("a written sound table reads back with another count");
    for (int32_t i = 0; i < first->m_hSoundEntries->get_Count(); ++i)
    {
        Game::SoundEntry* a = first->m_hSoundEntries->get_Item(i).Get();
        Game::SoundEntry* b = second->m_hSoundEntries->get_Item(i).Get();
        if (a->m_iId != b->m_iId || !a->m_hClip->Equals(b->m_hClip.Get()) || !a->m_hLabel->Equals(b->m_hLabel.Get()) ||
            first->GetSoundId(a->m_hName) != a->m_iId)
            Fail("a written sound reads back changed");
    }
}

// Any text is a table: every line stores or is skipped, nothing raises,
// and every marked key stored is answered with its text.
void CheckTextTable(const uint8_t* data, size_t size)
{
    static Ref<Game::Localization> s_Localization;
    if (s_Localization == nullptr)
        s_Localization = rt::New<Game::Localization>();
    Game::Localization* l = s_Localization.Get();
    l->m_hTexts = rt::New<System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>>();
    l->ReadTable(rt::NewString(reinterpret_cast<const char*>(data), size));
    l->m_hTexts->ForEach([l](const Ref<System::String>& key, const Ref<System::String>& text) {
        if (key.Get() == nullptr || text.Get() == nullptr)
            Fail("a text table stored a null");
        if (l->HasText(key) && !l->LocalizeName(key)->Equals(text.Get()))
            Fail("a stored text is not the one looked up");
    });
}

bool IsAllowed(System::Exception* e)
{
    const char* name = e->rt_class->name.c_str();
    return std::strcmp(name, "EndOfStreamException") == 0 || std::strcmp(name, "ArgumentException") == 0;
}
}  // namespace

__attribute__((noinline)) static int RunInput(const uint8_t* data, size_t size)
{
    gamefuzz::StartRuntime();
    if (size < 1)
        return 0;
    Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(static_cast<int64_t>(size - 1));
    if (size > 1)
        std::memcpy(bytes->data(), data + 1, size - 1);
    try
    {
        switch (data[0] % 4)
        {
        case 3:
            CheckTextTable(data + 1, size - 1);
            break;
        case 2:
            CheckSoundTable(bytes);
            break;
        case 1:
            CheckReactionTable(bytes);
            break;
        default:
            CheckSpawnTable(bytes);
            break;
        }
    }
    catch (System::Exception* e)
    {
        if (!IsAllowed(e))
        {
            std::fprintf(stderr, "table fuzz: %s raised: %s\n", e->rt_class->name.c_str(), rt::ToUtf8(e->get_Message().Get()).c_str());
            std::abort();
        }
    }
    return 0;
}

// The wrappers an input made hold native records: they are collected when
// the input ends, from below its frame, so the leak check (which cannot see
// the collector's heap) finds none left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = RunInput(data, size);
    gamefuzz::CollectAtInputEnd();
    return result;
}
