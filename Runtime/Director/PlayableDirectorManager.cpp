/*
 * Keeps a list of directors it does not own and fans one paused flag out to them, through a single
 * shared instance.
 */
#include "Runtime/Director/PlayableDirectorManager.h"

#include <algorithm>

void PlayableDirectorManager::SetPaused(bool paused)
{
    // Stored before the loop, so a director that asks IsPaused while being notified sees the new
    // value.
    m_Paused = paused;
    // A director may leave while hearing of the change.
    const std::vector<PausableDirector*> directors = m_Directors;
    for (PausableDirector* d : directors)
        d->SetPaused(paused);
}

void PlayableDirectorManager::Register(PausableDirector* director)
{
    // A second registration is ignored, which keeps it to one call per change.
    if (director != nullptr && std::find(m_Directors.begin(), m_Directors.end(), director) == m_Directors.end())
        m_Directors.push_back(director);
}

void PlayableDirectorManager::Unregister(PausableDirector* director)
{
    m_Directors.erase(std::remove(m_Directors.begin(), m_Directors.end(), director), m_Directors.end());
}

PlayableDirectorManager& GetPlayableDirectorManager()
{
    static PlayableDirectorManager manager;
    return manager;
}
