/*
 * Parses version texts into five numbers, orders them, and holds the engine's own parsed version.
 * ParseVersion moves a Parser cursor along the text, and each step either fills a field or logs an
 * error and stops the parse. Static initialisers fill the engine version and reset it to zeros at
 * cleanup.
 */
#include "Runtime/Strings/Common/Version.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Strings/Format.h"

namespace
{
EngineVersion s_EngineVersion;

void InitializeEngineVersion(void*)
{
    s_EngineVersion = ParseVersion(kEngineVersionText);
}

void CleanupEngineVersion(void*)
{
    s_EngineVersion = EngineVersion();
}

ZERUZ_STATIC_INITIALIZER(s_EngineVersionRecord, InitializeEngineVersion, CleanupEngineVersion, 0, nullptr);

struct Parser
{
    const char* p;

    void Fail(const char* expected)
    {
        core::string message = Format("Invalid version provided - %s or end of string expected, got %c", expected, *p);
        ErrorString(message.c_str());
    }

    bool Number(int32_t& field)
    {
        // The end of the text counts as 0, so "2018" parses like "2018.0.0f0".
        if (*p == 0)
        {
            field = 0;
            return true;
        }
        if (*p < '0' || *p > '9')
        {
            Fail("number digit(0 - 9)");
            return false;
        }
        // Unsigned arithmetic makes overflow wrap instead of being undefined: 4294967297 reads as
        // 1.
        uint32_t value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            value = value * 10u + static_cast<uint32_t>(*p - '0');
        field = static_cast<int32_t>(value);
        return true;
    }

    bool SeparatedNumber(int32_t& field)
    {
        if (*p == 0)
        {
            field = 0;
            return true;
        }
        if (*p != '.')
        {
            Fail("separator (.)");
            return false;
        }
        ++p;
        return Number(field);
    }
};
}

EngineVersion ParseVersion(const char* text)
{
    EngineVersion v;
    Parser parser{text ? text : ""};
    // The first failure skips the remaining fields, leaving releaseType at 0, the same value as
    // kVersionAlpha.
    if (!parser.Number(v.major) || !parser.SeparatedNumber(v.minor) || !parser.SeparatedNumber(v.revision))
        return v;
    char c = *parser.p;
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + ('a' - 'A'));
    switch (c)
    {
    // The cursor stays on the terminator, so the Number call below sets build to 0.
    case 0: v.releaseType = kVersionFinal; break;
    case 'a': v.releaseType = kVersionAlpha; ++parser.p; break;
    case 'b': v.releaseType = kVersionBeta; ++parser.p; break;
    case 'f': v.releaseType = kVersionFinal; ++parser.p; break;
    case 'p': v.releaseType = kVersionPatch; ++parser.p; break;
    // Whatever follows an "x" is not read, and build stays 0.
    case 'x': v.releaseType = kVersionExperimental; return v;
    default: parser.Fail("release type(a|b|f|p|x)"); return v;
    }
    parser.Number(v.build);
    return v;
}

// The first differing field decides: 2018.4.27f2 is less than 2018.4.27p1, because final (2) is
// below patch (3) and build is not reached. Equal versions give false, as sorting requires.
bool VersionLess(const EngineVersion& a, const EngineVersion& b)
{
    const int32_t fa[] = {a.major, a.minor, a.revision, a.releaseType, a.build};
    const int32_t fb[] = {b.major, b.minor, b.revision, b.releaseType, b.build};
    for (int i = 0; i < 5; ++i)
    {
        if (fa[i] != fb[i])
            return fa[i] < fb[i];
    }
    return false;
}

const EngineVersion& GetEngineVersion()
{
    return s_EngineVersion;
}
