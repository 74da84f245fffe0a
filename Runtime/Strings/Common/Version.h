// Version texts: "major.minor.revision<release letter>build", e.g.
// "2018.4.27f1", their parsed form and their ordering.
#pragma once
#include <cstdint>

enum VersionReleaseType : int32_t
{
    kVersionAlpha = 0,        // "a"
    kVersionBeta = 1,         // "b"
    kVersionFinal = 2,        // "f"
    kVersionPatch = 3,        // "p"
    kVersionExperimental = 4, // "x"
};

struct EngineVersion
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    int32_t releaseType = 0;
    int32_t build = 0;
};

// Never fails: at the first error it logs one message and returns the
// fields read so far, zeros after them.  A missing release letter reads as
// "f"; numbers wrap silently.
EngineVersion ParseVersion(const char* text);
// Lexicographic over major, minor, revision, release type, build.
bool VersionLess(const EngineVersion& a, const EngineVersion& b);

// The engine's own version text and its parsed form (zeros until the
// static initialisers ran).
inline constexpr const char kEngineVersionText[] = "2018.4.27f1";
const EngineVersion& GetEngineVersion();
