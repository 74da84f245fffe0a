// The game audio manager's own arithmetic and records: group levels, the
// linear parameter, the scale and offset tables, the score sequence, the
// preload list, and the sound table in both versions with hostile counts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "tests/game/GameTestSupport.h"

namespace gameaudiotest
{
using namespace Game;
using gametest::Bits;
using gametest::Thrown;
namespace Z = ZeruzEngine;
typedef System::IO::BinaryWriter Writer;

// The two factor fields keep whatever a new SoundEntry gives them, so a case that depends on their
// values must set them itself after this call.
static Ref<SoundEntry> Sound(int32_t id, const char* name, int32_t group, const char* label, const char* clip)
{
    Ref<SoundEntry> e = rt::New<SoundEntry>();
    e->m_iId = id;
    e->m_hName = rt::NewString(name);
    e->m_iGroup = group;
    e->m_hLabel = rt::NewString(label);
    e->m_hClip = rt::NewString(clip);
    return e;
}

static Ref<rt::Array<uint8_t>> Bytes(Ref<System::IO::MemoryStream> s) { return s->ToArray(); }

// Built from a pointer range and not from a C string, so zero bytes in the binary table do not cut
// the text short.
static std::string Text(Ref<rt::Array<uint8_t>> a) { return std::string(a->data(), a->data() + a->get_Length()); }

TEST(GameAudioManager, GroupLevelsWeightBaseAndOffsetByTheScale)
{
    // The expected values fit scale * (base + offset) + (1 - scale) * -80, with the offset left
    // out when the flag is set. First row: 0.5 * (-10 + 4) - 40 = -43; second row, without the 4:
    // 0.5 * -10 - 40 = -45. At scale 0 neither base nor offset counts and the level is the floor
    // of -80.
    struct Case
    {
        float scale, baseDb, offsetDb;
        bool withoutOffsets;
        float expected;
    } cases[] = {
        {0.5f, -10.0f, 4.0f, false, -43.0f},
        {0.5f, -10.0f, 4.0f, true, -45.0f},
        {1.0f, -6.0f, 0.0f, false, -6.0f},
        {0.0f, -6.0f, 12.0f, false, -80.0f},
        {1.0f, 0.0f, -3.0f, false, -3.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(GameAudioManager::GroupLevel(c.scale, c.baseDb, c.offsetDb, c.withoutOffsets)), Bits(c.expected))
            << c.scale << " " << c.baseDb << " " << c.offsetDb;
    // The scale maps to decibels on a straight line from -80 at 0 to 0 at 1, not on a logarithm,
    // so half way is exactly -40.
    EXPECT_EQ(GameAudioManager::LinearToDb(0.5f), -40.0f);
    EXPECT_EQ(GameAudioManager::LinearToDb(0.0f), -80.0f);
    EXPECT_EQ(GameAudioManager::LinearToDb(1.0f), 0.0f);
}

TEST(GameAudioManager, ScalesAndOffsetsChangeOnlyTheirEntries)
{
    Ref<GameAudioManager> a = rt::New<GameAudioManager>();
    // A new manager's scales are 0, and a product with 0 would stay 0, so the multiplying calls
    // below need a start of 1.
    for (int32_t i = 0; i < GameAudioManager::kGroups; ++i)
        (*a->m_hGroupScale)[i] = 1.0f;
    EXPECT_EQ(a->SetGroupScale1And9(true, 0.5f).Get(), a.Get());
    // With true the factor multiplies what is there: the call above took groups 1 and 9 from 1 to
    // 0.5, and this one takes them to 0.25. The setter returns the manager itself, so calls can be
    // chained.
    a->SetGroupScale1And9(true, 0.5f);
    for (int32_t i = 0; i < GameAudioManager::kGroups; ++i)
        EXPECT_EQ((*a->m_hGroupScale)[i], i == 1 || i == 9 ? 0.25f : 1.0f) << i;
    a->SetGroupScale0(false, 0.75f);
    EXPECT_EQ(a->GetGroupScale0(), 0.75f);
    EXPECT_EQ(a->SetGroupScale8(true, 0.5f), 0.5f);
    a->SetGroupScale6(0.0f);
    EXPECT_EQ((*a->m_hGroupScale)[6], 0.0f);

    a->SetGroupOffset(3, false, 4.0f);
    // With true the value is added to the offset already held: 4.0 - 1.5 = 2.5.
    a->SetGroupOffset(3, true, -1.5f);
    // Indices -1 and 10 lie just outside the groups at either end. Both calls must be ignored,
    // which the loop below sees as every group but 3 still at 0.
    a->SetGroupOffset(-1, false, 9.0f);
    a->SetGroupOffset(10, true, 9.0f);
    for (int32_t i = 0; i < GameAudioManager::kGroups; ++i)
        EXPECT_EQ((*a->m_hGroupOffset)[i], i == 3 ? 2.5f : 0.0f) << i;
    a->ResetGroupOffsets();
    EXPECT_EQ((*a->m_hGroupOffset)[3], 0.0f);
}

TEST(GameAudioManager, TheSoundSequenceCursorWraps)
{
    Ref<GameAudioManager> a = rt::New<GameAudioManager>();
    // With no sequence set, the answer is 0 and the cursor is put back to 0, wherever it stood
    // before.
    int32_t cursor = 5;
    EXPECT_EQ(a->NextInSoundSequence(&cursor), 0);
    EXPECT_EQ(cursor, 0);
    Ref<rt::Array<int32_t>> values = rt::NewArray<int32_t>(3);
    (*values)[0] = 40, (*values)[1] = 50, (*values)[2] = 60;
    a->SetSoundSequence(values);
    EXPECT_EQ(a->GetSoundSequenceCount(), 3);
    EXPECT_EQ(a->GetSoundSequenceItem(1), 50);
    // The cursor moves first and is read afterwards: from 2 it steps to 3, which is the count,
    // wraps to 0 and gives 40. A cursor that starts at 0 therefore gives the second item, 50.
    cursor = 2;
    EXPECT_EQ(a->NextInSoundSequence(&cursor), 40);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(a->NextInSoundSequence(&cursor), 50);
    EXPECT_EQ(cursor, 1);
    // To hear the sequence from its first item a caller starts the cursor at -1, which steps to 0.
    cursor = -1;
    EXPECT_EQ(a->NextInSoundSequence(&cursor), 40);
    EXPECT_EQ(cursor, 0);
}

TEST(GameAudioManager, APreloadClipIsKeptOnce)
{
    Ref<GameAudioManager> a = rt::New<GameAudioManager>();
    // Two clips with nothing set on them still count as different, so the list compares the
    // objects and not their contents.
    Ref<Z::AudioClip> clip = rt::New<Z::AudioClip>(), other = rt::New<Z::AudioClip>();
    EXPECT_TRUE(a->AddPreloadClip(clip));
    EXPECT_FALSE(a->AddPreloadClip(clip));
    EXPECT_TRUE(a->AddPreloadClip(other));
    EXPECT_EQ(a->m_hPreloadClips->get_Count(), 2);
}

TEST(GameAudioManager, ASoundTableReadsBackInOrderAndVersion4HasNoLabels)
{
    Ref<GameAudioManager> source = rt::New<GameAudioManager>();
    source->m_hSoundEntries->Add(Sound(12, "jump", 1, "Jump", "sfx_jump"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the c
    // of "clair" is one. The name is not ASCII, so it also checks the text encoding, and id 3
    // after id 12 shows that entries are not sorted.
    source->m_hSoundEntries->Add(Sound(3, "\xc3\xa9" "clair", 9, "", "sfx_flash"));
    source->m_hSoundEntries->get_Item(1)->m_fFactorA = 0.0f;
    source->m_hSoundEntries->get_Item(1)->m_fFactorB = 0.25f;
    source->m_hTableCurve->AddKey(Z::Keyframe(0.0f, 1.0f, 0.0f, -0.1f));
    source->m_hTableCurve->AddKey(Z::Keyframe(40.0f, 0.0f, -0.1f, 0.0f));
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    source->WriteSoundTable(rt::New<Writer>(out));
    Ref<rt::Array<uint8_t>> v5 = Bytes(out);
    // The magic number and then version 5, each as a little-endian 32-bit integer.
    const uint8_t head[8] = {0xAE, 0x36, 0xBC, 0x01, 5, 0, 0, 0};
    EXPECT_EQ(std::memcmp(v5->data(), head, 8), 0);

    Ref<GameAudioManager> back = rt::New<GameAudioManager>();
    back->ReadSoundTable(v5);
    ASSERT_EQ(back->m_hSoundEntries->get_Count(), 2);
    EXPECT_EQ(back->m_hSoundEntries->get_Item(0)->m_iId, 12);
    EXPECT_EQ(back->m_hSoundEntries->get_Item(1)->m_iId, 3);
    SoundEntry* e = back->m_hSoundEntries->get_Item(1).Get();
    EXPECT_EQ(e->m_iGroup, 9);
    EXPECT_EQ(rt::ToUtf8(e->m_hClip.Get()), "sfx_flash");
    EXPECT_EQ(Bits(e->m_fFactorA), Bits(0.0f));
    EXPECT_EQ(Bits(e->m_fFactorB), Bits(0.25f));
    EXPECT_EQ(rt::ToUtf8(back->m_hSoundEntries->get_Item(0)->m_hLabel.Get()), "Jump");
    EXPECT_EQ(back->GetSoundId(rt::NewString("jump")), 12);
    EXPECT_EQ(back->GetSoundId(rt::NewString("\xc3\xa9" "clair")), 3);
    // A name the table does not hold gives 0, not an exception.
    EXPECT_EQ(back->GetSoundId(rt::NewString("absent")), 0);
    ASSERT_EQ(back->m_hTableCurve->get_length(), 2);
    EXPECT_EQ(Bits(back->m_hTableCurve->GetKey(1).m_Time), Bits(40.0f));
    EXPECT_EQ(Bits(back->m_hTableCurve->GetKey(0).m_OutTangent), Bits(-0.1f));

    // The same table in version 4: no label strings.
    Ref<System::IO::MemoryStream> old = rt::New<System::IO::MemoryStream>();
    // Written by hand, since WriteSoundTable puts out version 5. The order is magic, version,
    // entry count, entries, key count, keys, and each field must stand exactly where
    // ReadSoundTable looks for it.
    Ref<Writer> w = rt::New<Writer>(old);
    w->WriteInt32(GameAudioManager::kMagic);
    w->WriteInt32(4);
    w->WriteInt32(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        SoundEntry* s = source->m_hSoundEntries->get_Item(i).Get();
        w->WriteInt32(s->m_iId);
        ObjectFactory::WriteString(w, s->m_hName);
        w->WriteInt32(s->m_iGroup);
        ObjectFactory::WriteString(w, s->m_hClip);
        w->WriteSingle(s->m_fFactorA);
        w->WriteSingle(s->m_fFactorB);
    }
    w->WriteInt32(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const Z::Keyframe k = source->m_hTableCurve->GetKey(i);
        w->WriteSingle(k.m_Time), w->WriteSingle(k.m_Value), w->WriteSingle(k.m_InTangent), w->WriteSingle(k.m_OutTangent);
    }
    Ref<GameAudioManager> fromOld = rt::New<GameAudioManager>();
    fromOld->ReadSoundTable(Bytes(old));
    ASSERT_EQ(fromOld->m_hSoundEntries->get_Count(), 2);
    // The label that version 4 lacks becomes an empty string and not null, so it can be measured
    // and saved again.
    EXPECT_EQ(fromOld->m_hSoundEntries->get_Item(0)->m_hLabel->get_Length(), 0);
    EXPECT_EQ(rt::ToUtf8(fromOld->m_hSoundEntries->get_Item(0)->m_hClip.Get()), "sfx_jump");
    EXPECT_EQ(fromOld->m_hTableCurve->get_length(), 2);

    // Saved again it is version 5, with the labels empty.
    char path[] = "/tmp/sound-table-XXXXXX";
    // mkstemp writes the final name into the array, creates the file and returns it open. Just the
    // name is wanted here, so the descriptor is closed at once.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    GameAudioManager::s_hSavePath = rt::NewString(path);
    EXPECT_TRUE(fromOld->SaveSoundTable());
    // The save path is static and shared by every manager, so it is cleared before a later case
    // can save to this file.
    GameAudioManager::s_hSavePath = nullptr;
    std::ifstream in(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    // The trip through version 4 lost "Jump", the one label that was not empty. With it blanked
    // here too, the two files must agree byte for byte.
    source->m_hSoundEntries->get_Item(0)->m_hLabel = rt::NewString("");
    Ref<System::IO::MemoryStream> expected = rt::New<System::IO::MemoryStream>();
    source->WriteSoundTable(rt::New<Writer>(expected));
    EXPECT_EQ(saved, Text(Bytes(expected)));
}

TEST(GameAudioManager, OtherVersionsHostileCountsAndRepeatedKeys)
{
    Ref<GameAudioManager> source = rt::New<GameAudioManager>();
    source->m_hSoundEntries->Add(Sound(1, "a", 1, "", "c"));
    source->m_hTableCurve->AddKey(Z::Keyframe(10.0f, 0.0f, 0.0f, 0.0f));
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    source->WriteSoundTable(rt::New<Writer>(out));
    Ref<rt::Array<uint8_t>> good = Bytes(out);
    // Entry: id 4, name 4+1, group 4, label 4, clip 4+1, factors 8 = 30.
    const int32_t keyCountAt = 12 + 30;
    // Each row overwrites one 32-bit field of a good table: magic at 0, version at 4, entry count
    // at 8, key count at 42. A bad header or entry count leaves the manager empty, while a bad key
    // count costs just the curve and keeps the entry. A count of 2 with bytes for one key yields
    // no keys, not one.
    struct Case
    {
        const char* what;
        int32_t offset;
        int32_t value;
        int32_t entries, keys;
    } cases[] = {
        {"another magic", 0, 29111983, 0, 0},
        {"version 3", 4, 3, 0, 0},
        {"version 6", 4, 6, 0, 0},
        {"a negative count", 8, -1, 0, 0},
        {"a huge count", 8, 0x7FFFFFFF, 0, 0},
        {"a negative key count", keyCountAt, -1, 1, 0},
        {"a key count beyond the bytes", keyCountAt, 2, 1, 0},
        {"a zero key count", keyCountAt, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each row, so that one row's damage does not carry over into the next.
        Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(good->get_Length());
        std::memcpy(bytes->data(), good->data(), static_cast<size_t>(good->get_Length()));
        std::memcpy(bytes->data() + c.offset, &c.value, 4);
        Ref<GameAudioManager> a = rt::New<GameAudioManager>();
        // A damaged table is dropped quietly, without an exception.
        EXPECT_EQ(Thrown([&] { a->ReadSoundTable(bytes); }), "") << c.what;
        EXPECT_EQ(a->m_hSoundEntries->get_Count(), c.entries) << c.what;
        EXPECT_EQ(a->m_hTableCurve->get_length(), c.keys) << c.what;
        // The lookup by name still works when the curve part was rejected.
        EXPECT_EQ(a->GetSoundId(rt::NewString("a")), c.entries ? 1 : 0) << c.what;
    }

    for (const char* second : {"b", "a"})
    {
        Ref<GameAudioManager> twice = rt::New<GameAudioManager>();
        twice->m_hSoundEntries->Add(Sound(1, "a", 1, "", "c"));
        // The rounds repeat one key each: "b" comes with id 1 again under a new name, and "a"
        // comes with a new id 2 under the same name. Writing accepts both tables; reading either
        // one throws, so ids and names must each be unique.
        twice->m_hSoundEntries->Add(Sound(second[0] == 'a' ? 2 : 1, second, 1, "", "c"));
        Ref<System::IO::MemoryStream> s = rt::New<System::IO::MemoryStream>();
        twice->WriteSoundTable(rt::New<Writer>(s));
        EXPECT_EQ(Thrown([&] { rt::New<GameAudioManager>()->ReadSoundTable(Bytes(s)); }), "ArgumentException") << second;
    }
}
}  // namespace gameaudiotest

namespace gameaudiotest
{
TEST(GameAudioManager, AWorldWithoutTheMixerReportsItAndSetsNothingUp)
{
    // No resources here: every start-up reports the missing mixer, leaves
    // the tables as a new manager has them, and a later call tries again.
    Ref<GameAudioManager> audio = rt::New<GameAudioManager>();
    for (int32_t attempt = 0; attempt < 2; ++attempt)
    {
        // A new capture for each attempt, so one message each time proves that the second call
        // reported the missing mixer again.
        gametest::LogCapture log;
        std::string message;
        ASSERT_EQ(Thrown([&] { audio->Init(); }, &message), "") << message;
        ASSERT_EQ(log.Messages().size(), 1u) << attempt;
        EXPECT_EQ(log.Messages()[0], "Game audio cannot start: the mixer \"Audio/GameMixer\" is missing");
        EXPECT_FALSE(audio->IsInitialised());
        EXPECT_EQ(audio->GetMixer().Get(), nullptr);
        EXPECT_EQ(audio->m_hGameplayGroups->get_Count(), 0);
        for (int32_t i = 0; i < GameAudioManager::kGroups; ++i)
        {
            EXPECT_EQ(audio->GetGroup(i).Get(), nullptr) << i;
            EXPECT_EQ(audio->m_hGroupScale->data()[i], 0.0f) << i;
        }
    }
}

TEST(GameAudioManager, MixerParametersWithoutTheMixerSetNothing)
{
    // Presentation ticks set the mixer's parameters every frame, also in a
    // world whose mixer is missing: each setter must then do nothing.
    Ref<GameAudioManager> audio = rt::New<GameAudioManager>();
    gametest::LogCapture log;
    audio->Init();
    // If a mixer were found, the setters below would have something to act on and the case would
    // prove nothing, so it stops here.
    ASSERT_EQ(audio->GetMixer().Get(), nullptr);
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"A", [&] { audio->SetMixerParameterA(0.5f); }},
        {"B", [&] { audio->SetMixerParameterB(0.5f); }},
        {"C", [&] { audio->SetMixerParameterC(0.25f); }},
        {"D", [&] { audio->SetMixerParameterDLinear(1.0f); }},
        {"groups", [&] { audio->ApplyGroupVolumes(false); }},
        {"groups without offsets", [&] { audio->ApplyGroupVolumes(true); }},
    };
    for (const auto& setter : setters)
    {
        std::string message;
        EXPECT_EQ(Thrown(setter.second, &message), "") << setter.first << ": " << message;
    }
    // Setter A was called with 0.5 above, yet the getter still gives 1: without a mixer the value
    // is not remembered either.
    EXPECT_EQ(audio->GetMixerParameterA(), 1.0f);
}
}  // namespace gameaudiotest
