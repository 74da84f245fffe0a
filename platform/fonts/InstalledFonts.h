// The shell's view of the fonts installed on the system: one record per
// installed face and the best match for a family name and style, answered by
// fontconfig.  The text module builds its own tables from these.
//
// Thread rule: main thread.
#pragma once
#include <string>
#include <vector>

struct InstalledFontRecord
{
    std::string family;
    std::string path;
    bool hasPath = false;
    bool bold = false;
    bool italic = false;
};

// Every installed face, read from fontconfig on each call.
std::vector<InstalledFontRecord> GetInstalledFontRecords();

// The installed face that matches (family, bold, italic) best; a record
// without a path when fontconfig answers nothing.  A family that is not
// installed is answered by one of its configured same-face aliases (a
// metric-compatible replacement), never by the system's default face.
InstalledFontRecord FindInstalledFontRecord(const char* family, bool bold, bool italic);

// Frees fontconfig's configuration and caches; the next query loads them
// again.
void ReleaseInstalledFonts();

