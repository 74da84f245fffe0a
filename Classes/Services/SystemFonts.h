// Installed fonts for the engine's dynamic fonts: the list of every font with
// its names, file and traits, the system user-interface font under the name
// "System Font", and the best match for a family with a wanted style.
// Fonts come from fontconfig's configuration ($FONTCONFIG_FILE when set).
#pragma once
#include <vector>

#include "Runtime/Strings/String.h"

struct SystemFontInfo
{
    core::string name;    // PostScript name
    core::string family;
    core::string style;
    core::string path;    // empty when unknown or 256 bytes or longer
    bool bold = false;
    bool italic = false;
};

SystemFontInfo GetSystemUIFontInfo();
// Only the family is binding: the style is a preference, and a family that is
// not installed answers the empty record, unless the configuration names a
// same-face replacement for it (a metric-compatible family), which answers.
SystemFontInfo FindSystemFont(const core::string& family, bool bold, bool italic);
std::vector<SystemFontInfo> EnumerateSystemFonts();
// Drops the loaded font configuration so the next call reads it again.
void ResetSystemFontConfiguration();
// Drops the configuration and frees fontconfig's caches, at shutdown.
void ReleaseSystemFonts();
