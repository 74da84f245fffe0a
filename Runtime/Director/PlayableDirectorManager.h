// The playable director manager as the engine core uses it: a paused flag
// handed to every director it keeps.  The animation and playables
// subsystem's directors register here when they exist.  Main thread only.
#pragma once
#include <vector>

class PausableDirector
{
public:
    virtual ~PausableDirector() = default;
    virtual void SetPaused(bool paused) = 0;
};

class PlayableDirectorManager
{
public:
    // Stores the flag and passes it to every registered director.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }
    void Register(PausableDirector* director);
    void Unregister(PausableDirector* director);

private:
    bool m_Paused = false;
    std::vector<PausableDirector*> m_Directors;
};

PlayableDirectorManager& GetPlayableDirectorManager();
