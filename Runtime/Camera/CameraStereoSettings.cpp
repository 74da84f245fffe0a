// The project's stereo rendering path, read apart from the camera code: the
// stored player settings' header clashes with the shell's settings view the
// camera includes.
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"

int GetCameraStereoRenderingPath()
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    return player != nullptr ? player->m_StereoRenderingPath : 0;
}
