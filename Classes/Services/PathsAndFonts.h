// The shell's standard folders as C strings, the ordered list of system fonts
// to fall back on for characters a font lacks, and the switch that decides
// whether a managed exception escaping an engine call ends the process.
//
// Folder answers are heap copies made on first success and kept for the life
// of the process; callers never free them.  A folder that is not known
// answers null and is asked for again next time.
#pragma once

extern "C" {
const char* GetDocumentsPath();
const char* GetLibraryPath();
const char* GetCachesPath();
// Null-terminated list of font names, ordered by the preferred language:
// computed on first use, the same list from then on.
const char* const* GetCJKFontFallbackOrder();
bool AbortOnManagedException();
}

// Forgets the cached folders and font order (a test's "next run"); earlier
// answers stay valid.
void ResetPathAndFontCaches();
