// The quality settings' description lines:
//   nolevels                  empties the level list
//   level NAME                selects the level of that name (the name may
//                             hold blanks), appending a default record so
//                             named when the list has none
//   levelfield FIELD VALUE    sets a field of the selected level by its
//                             stored name ("antiAliasing 4", "lodBias 1.5",
//                             "softParticles 1")
//   current N                 the current level's index
//   strippedlod N             the lowest LOD level the built data keeps
#pragma once
#include <string>
#include <vector>

class QualitySettings;

// selected: the index "level" chose, -1 before; false for an unknown or
// malformed line, with the reason in error.
bool ApplyQualityField(QualitySettings& settings, int& selected, const std::string& key, const std::vector<std::string>& values,
    std::string& error);
