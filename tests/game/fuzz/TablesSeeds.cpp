// Writes the seed inputs of the table fuzz target with the tables' own
// writers: spawn tables of 0, 1 and 3 definitions and reaction files of 0,
// 1 and 3 entries, sound tables of 0, 1 and 3 sounds, two text tables, texts in and beyond ASCII, curves and non-default numbers.
#include <cstdio>
#include <string>

#include "game/services/DataRegistry.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ReactionTable.h"
#include "tests/game/fuzz/RecordsFuzzSupport.h"
#include "tests/support/fuzz/SeedFolder.h"

namespace
{
using rt::Ref;

// Fills a registry in memory and returns what its own WriteTable emits, so the seed follows the
// format the table's writer currently uses. The loop index also picks a slot in m_hLayerDurations,
// so definitions must not exceed that array's length.
std::string SpawnTable(int definitions)
{
    Ref<Game::DataRegistry> r = rt::New<Game::DataRegistry>();
    for (int i = 0; i < definitions; ++i)
    {
        Ref<Game::SpawnDefinition> d = rt::New<Game::SpawnDefinition>();
        // Ids run 1, 11, 21; they must stay distinct because a repeated id ends a read early.
        d->m_iId = 10 * i + 1;
        // The literal is split because the c of "clat" is a hex digit and would otherwise be taken
        // into the \xa9 escape.
        d->m_hName = rt::NewString(i % 2 ? "\xc3\xa9" "clat" : "spark");
        d->m_hPrefabPath = rt::NewString("Prefabs/Spawn/Spark");
        d->m_hStateName = rt::NewString("Burst");
        // Gives 0x81, 0x40 and 0x20 for the three definitions.
        d->m_iLayerMask = 0x81 >> i;
        (*d->m_hLayerDurations)[i] = 0.5f * float(i + 1);
        d->m_iStartFrame = 15 * i;
        d->m_bUseState = i == 2;
        d->m_hBoneName = rt::NewString(i ? "hand" : "");
        // Runs -1, 0, 1, so the largest table covers a negative, a zero and a positive frame.
        d->m_iDetachFrame = i - 1;
        r->m_hRecords->Add(d);
    }
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    r->WriteTable(rt::New<System::IO::BinaryWriter>(out));
    Ref<rt::Array<uint8_t>> a = out->ToArray();
    // The explicit length keeps zero bytes, at which a plain C string conversion would stop.
    return std::string(reinterpret_cast<const char*>(a->data()), static_cast<size_t>(a->get_Length()));
}

std::string ReactionFile(int entries)
{
    Ref<Game::ReactionTable> t = rt::New<Game::ReactionTable>();
    for (int i = 0; i < entries; ++i)
    {
        Ref<Game::ReactionEntry> e = rt::New<Game::ReactionEntry>();
        e->m_iId = i + 1;
        e->m_hName = rt::NewString(i % 2 ? "\xc3\xa9" "clat" : (i ? "land" : "hit"));
        e->m_iTriggerCode = 18 + i;
        e->m_iDuration = 30 * i;
        // Entry i gets i + 1 keys: the third has times 0, 0.1, 0.2 with values 1, 0.8, 0.6.
        for (int k = 0; k < i + 1; ++k)
            e->m_hAmplitude1->AddKey(ZeruzEngine::Keyframe(0.1f * float(k), 1.0f - 0.2f * float(k), 0.0f, 0.0f));
        e->m_hFrequency2->AddKey(ZeruzEngine::Keyframe(0.0f, 100.0f + float(i), 0.0f, 0.0f));
        e->m_fRumbleDuration = 0.1f * float(i);
        t->m_hEntries->Add(e);
    }
    (*t->m_hGainA)[1] = 0.5f;
    (*t->m_hGainB)[2] = 2.0f;
    // The gains above are set outside the loop, so the file with no entries is written with them
    // too.
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    t->WriteTable(rt::New<System::IO::BinaryWriter>(out));
    Ref<rt::Array<uint8_t>> a = out->ToArray();
    return std::string(reinterpret_cast<const char*>(a->data()), static_cast<size_t>(a->get_Length()));
}

std::string SoundTable(int sounds)
{
    Ref<Game::GameAudioManager> a = rt::New<Game::GameAudioManager>();
    for (int i = 0; i < sounds; ++i)
    {
        Ref<Game::SoundEntry> e = rt::New<Game::SoundEntry>();
        e->m_iId = 100 + i;
        // Names must differ between sounds: the fuzz target looks each name up and expects that
        // entry's own id.
        e->m_hName = rt::NewString(i % 2 ? "\xc3\xa9" "cho" : (i ? "land" : "jump"));
        e->m_iGroup = i * 4;
        e->m_hLabel = rt::NewString(i ? "Label" : "");
        e->m_hClip = rt::NewString("sfx");
        e->m_fFactorA = 0.5f * float(i);
        a->m_hSoundEntries->Add(e);
        // The curve belongs to the table, not the sound; three sounds add keys (0, 1), (10, 0.75)
        // and (20, 0.5).
        a->m_hTableCurve->AddKey(ZeruzEngine::Keyframe(10.0f * float(i), 1.0f - 0.25f * float(i), 0.0f, 0.0f));
    }
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    a->WriteSoundTable(rt::New<System::IO::BinaryWriter>(out));
    Ref<rt::Array<uint8_t>> b = out->ToArray();
    return std::string(reinterpret_cast<const char*>(b->data()), static_cast<size_t>(b->get_Length()));
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Must come before the builders below, which allocate managed objects.
    gamefuzz::StartRuntime();
    fuzzseeds::SeedFolder seeds(argv[1]);
    // The first argument to Add is the table kind, matching the cases of the fuzz target's switch.
    for (int definitions : {0, 1, 3})
        seeds.Add(0, SpawnTable(definitions));
    for (int entries : {0, 1, 3})
        seeds.Add(1, ReactionFile(entries));
    for (int sounds : {0, 1, 3})
        seeds.Add(2, SoundTable(sounds));
    // Mixes CRLF and LF endings, a blank line, an escaped \n that stays two characters, references
    // to other keys and one key that is never defined.
    seeds.Add(3, "TXT_A = Apple;\r\nTXT_B = Two\\nlines with TXT_A;\nTXT_C = \"TXT_B\" TXT_MISSING;\n\nTXT_D = after;\n");
    seeds.Add(3, "TXT_RTL = \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7;\nTXT_PLAIN = \xe2\x82\xac" "x;\n");
    return seeds.Ok() ? 0 : 1;
}
