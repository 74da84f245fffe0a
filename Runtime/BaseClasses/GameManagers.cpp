/*
 * Gives each settings struct a single shared instance, built with its default values when first
 * asked for.
 */
#include "Runtime/BaseClasses/GameManagers.h"

namespace shellview
{
BuildSettings& GetBuildSettings()
{
    static BuildSettings settings;
    return settings;
}

PlayerSettings& GetPlayerSettings()
{
    static PlayerSettings settings;
    return settings;
}

QualitySettings& GetQualitySettings()
{
    static QualitySettings settings;
    return settings;
}
} // namespace shellview
