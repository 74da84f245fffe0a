/*
 * Converts line-based text into the binary sound, reaction and spawn tables. Write picks a
 * converter by kind; the converter fills a normal game object line by line and has that object
 * write itself, so the byte layout is not repeated here. Blank lines are skipped. A line that does
 * not fit raises an ArgumentException quoting it, so a text with one bad line yields no bytes at
 * all.
 */
#include "game/services/GameDataWriter.h"

#include <cerrno>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "game/services/DataRegistry.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ReactionTable.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Never returns, which lets callers go on after the test as if the line were good.
[[noreturn]] void Refuse(const std::string& line)
{
    rt::RaiseNamed("System", "ArgumentException", ("cannot read the table line '" + line + "'").c_str());
}

// The whole word must be a decimal number: for 12a the parse stops at the a and the line is
// refused.
int32_t Int(const std::string& word, const std::string& line)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise refuse
    // a good number.
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    // Where long has 64 bits, 3000000000 parses without an error and only the range test catches
    // it; where it has 32, errno does.
    if (word.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        Refuse(line);
    return static_cast<int32_t>(v);
}

float Float(const std::string& word, const std::string& line)
{
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    // The empty word needs its own test, because there the parse ends at the terminating null just
    // as it does after a complete number. Quotes with nothing between them produce such a word.
    if (word.empty() || *end != '\0')
        Refuse(line);
    return v;
}

// A sound line holds id, name, group, clip, two factors and an optional label; a rolloff line
// holds time and value. The manager serves only as a container and is never initialised. Repeated
// ids or names are not noticed here but raise an error when ReadSoundTable builds its maps.
Ref<rt::Array<uint8_t>> SoundTable(const std::string& text)
{
    Ref<GameAudioManager> audio = rt::New<GameAudioManager>();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        // A word in double quotes may hold spaces: the game looks some
        // sounds up by names of two words.
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> std::quoted(word);)
            w.push_back(word);
        if (w.empty())
            continue;
        if (w[0] == "sound" && w.size() >= 7)
        {
            Ref<SoundEntry> e = rt::New<SoundEntry>();
            e->m_iId = Int(w[1], line);
            e->m_hName = rt::NewString(w[2].c_str());
            e->m_iGroup = Int(w[3], line);
            e->m_hClip = rt::NewString(w[4].c_str());
            e->m_fFactorA = Float(w[5], line);
            e->m_fFactorB = Float(w[6], line);
            std::string label;
            // The words from the eighth on are joined with single spaces, so a label needs no
            // quotes: heavy door arrives as two words and becomes one text. Without further words
            // the label is empty.
            for (size_t i = 7; i < w.size(); ++i)
                label += (i > 7 ? " " : "") + w[i];
            e->m_hLabel = rt::NewString(label.c_str());
            audio->m_hSoundEntries->Add(e);
        }
        else if (w[0] == "rolloff" && w.size() == 3)
            audio->m_hTableCurve->AddKey(Z::Keyframe(Float(w[1], line), Float(w[2], line)));
        else
            Refuse(line);
    }
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    audio->WriteSoundTable(rt::New<System::IO::BinaryWriter>(out));
    return out->ToArray();
}
// Splits at white space and gives quotes no meaning, so names in reaction and spawn texts cannot
// contain spaces.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    return w;
}

// Lines depend on their order: a curve line belongs to the latest reaction line and is refused
// before the first. A gains line fills the first gain array with its first half and the second
// with the rest; a later gains line overwrites an earlier one.
Ref<rt::Array<uint8_t>> ReactionFile(const std::string& text)
{
    Ref<ReactionTable> table = rt::New<ReactionTable>();
    Ref<ReactionEntry> last;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        if (w[0] == "reaction" && w.size() == 10)
        {
            last = rt::New<ReactionEntry>();
            last->m_iId = Int(w[1], line);
            last->m_hName = rt::NewString(w[2].c_str());
            last->m_iTriggerCode = Int(w[3], line);
            last->m_iDuration = Int(w[4], line);
            last->m_fGain1 = Float(w[5], line);
            last->m_fGain2 = Float(w[6], line);
            last->m_fRumbleDuration = Float(w[7], line);
            last->m_fRumbleStrength1 = Float(w[8], line);
            last->m_fRumbleStrength2 = Float(w[9], line);
            // The table and last share the same entry, so curve lines that follow still reach it.
            table->m_hEntries->Add(last);
        }
        else if (w[0] == "curve" && w.size() >= 4 && w.size() % 2 == 0 && last != nullptr)
        {
            Ref<Z::AnimationCurve> curve = w[1] == "amplitude1" ? last->m_hAmplitude1 : w[1] == "frequency1" ? last->m_hFrequency1
                                         : w[1] == "amplitude2" ? last->m_hAmplitude2 : w[1] == "frequency2" ? last->m_hFrequency2 : nullptr;
            // Reached when the second word names none of the four curves.
            if (curve == nullptr)
                Refuse(line);
            // Keys are pairs of time and value. The even word count makes sure w[i + 1] exists:
            // curve amplitude1 0 0 0.5 1 has six words and gives the keys (0, 0) and (0.5, 1).
            for (size_t i = 2; i < w.size(); i += 2)
                curve->AddKey(Z::Keyframe(Float(w[i], line), Float(w[i + 1], line)));
        }
        else if (w[0] == "gains" && w.size() == 1 + 2 * ReactionTable::kGains)
            for (int32_t i = 0; i < ReactionTable::kGains; ++i)
            {
                (*table->m_hGainA)[i] = Float(w[1 + i], line);
                (*table->m_hGainB)[i] = Float(w[1 + ReactionTable::kGains + i], line);
            }
        else
            Refuse(line);
    }
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    table->WriteTable(rt::New<System::IO::BinaryWriter>(out));
    return out->ToArray();
}

// A text word of a spawn line: "-" stands for the empty text.
Ref<System::String> SpawnText(const std::string& word)
{
    return rt::NewString(word == "-" ? "" : word.c_str());
}

// Accepts exactly 0 or 1, so a word such as true is refused instead of being read as off.
bool SpawnFlag(const std::string& word, const std::string& line)
{
    if (word != "0" && word != "1")
        Refuse(line);
    return word == "1";
}

Ref<rt::Array<uint8_t>> SpawnTable(const std::string& text)
{
    Ref<DataRegistry> registry = rt::New<DataRegistry>();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        // Fields are found by position alone, so the count must be exact before any is read. An
        // empty text has to be written as a dash, or the words after it would move up.
        if (w[0] != "spawn" || w.size() != 25)
            Refuse(line);
        Ref<SpawnDefinition> d = rt::New<SpawnDefinition>();
        d->m_iId = Int(w[1], line);
        d->m_hName = SpawnText(w[2]);
        d->m_hPrefabPath = SpawnText(w[3]);
        d->m_hTag = SpawnText(w[4]);
        d->m_hStateName = SpawnText(w[5]);
        d->m_iLayerMask = Int(w[6], line);
        // Words 7 to 14 are set aside for the durations, so kLayers cannot go above 8 without
        // running into the start frame at 15.
        for (int32_t i = 0; i < SpawnDefinition::kLayers; ++i)
            (*d->m_hLayerDurations)[i] = Float(w[7 + i], line);
        d->m_iStartFrame = Int(w[15], line);
        d->m_bFlagA = SpawnFlag(w[16], line);
        d->m_iAttachMode = Int(w[17], line);
        d->m_iPlayerIndex = Int(w[18], line);
        d->m_hBoneName = SpawnText(w[19]);
        d->m_vVector = ZeruzEngine::Vector3(Float(w[20], line), Float(w[21], line), Float(w[22], line));
        d->m_iDetachFrame = Int(w[23], line);
        d->m_bUseState = SpawnFlag(w[24], line);
        registry->m_hRecords->Add(d);
    }
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    registry->WriteTable(rt::New<System::IO::BinaryWriter>(out));
    return out->ToArray();
}
}  // namespace

// Null means a null argument or an unknown kind, which must match exactly, in lower case. A
// malformed text raises instead, and an empty text gives the bytes of an empty table.
Ref<rt::Array<uint8_t>> GameDataWriter::Write(Ref<System::String> kind, Ref<System::String> text)
{
    if (kind == nullptr || text == nullptr)
        return nullptr;
    if (rt::ToUtf8(kind.Get()) == "soundtable")
        return SoundTable(rt::ToUtf8(text.Get()));
    if (rt::ToUtf8(kind.Get()) == "reactions")
        return ReactionFile(rt::ToUtf8(text.Get()));
    if (rt::ToUtf8(kind.Get()) == "spawntable")
        return SpawnTable(rt::ToUtf8(text.Get()));
    return nullptr;
}
}  // namespace Game

ZERUZ_REGISTER(Game::GameDataWriter)
