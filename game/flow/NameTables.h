// The names the level flow gives the session's characters: the scene
// node and the model prefab of each character slot (0 the player, 1 to 17
// the extra characters) and the default model.
#pragma once
#include <cstdint>

namespace Game
{
struct NameTables
{
    static constexpr int32_t kCharacterCount = 18;
    static constexpr const char kDefaultModelName[] = "Rider";
    static constexpr const char* kCharacterNodeNames[kCharacterCount] = {
        "Player",   "Rider01", "Rider02", "Rider03", "Rider04", "Rider05", "Rider06", "Rider07", "Rider08",
        "Rider09",  "Rider10", "Rider11", "Rider12", "Rider13", "Rider14", "Rider15", "Rider16", "Rider17"};
    static constexpr const char* kCharacterModelNames[kCharacterCount] = {
        "Rider", "Rider", "Rider", "Rider", "Rider", "Rider", "Rider", "Rider", "Rider",
        "Rider", "Rider", "Rider", "Rider", "Rider", "Rider", "Rider", "Rider", "Rider"};
};
}  // namespace Game
