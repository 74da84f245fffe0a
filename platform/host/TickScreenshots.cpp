/*
 * Writes the frames presented at chosen ticks as PNG files. Install hooks Tick into the run loop,
 * Tick counts from 1 and writes the shots that match, and Finish reports those whose tick never
 * came. The observer captures this, so the object must outlive the loop's use of it.
 */
#include "platform/host/TickScreenshots.h"

#include "platform/app/RunLoop.h"
#include "platform/gl/FramePNG.h"

#include <cstdio>

namespace host
{
// m_Written is sized from m_Shots because the parameter is already moved from, so m_Shots must be
// declared first.
TickScreenshots::TickScreenshots(std::vector<TickScreenshot> shots, PresentedFrameSource source, bool readBackAlways)
    : m_Shots(std::move(shots)), m_Written(m_Shots.size(), false), m_Source(source), m_ReadBackAlways(readBackAlways)
{
}

// The frame a tick draws is presented by the copy at that tick's end at the
// latest, so turning read-back on after the tick before is soon enough.
void TickScreenshots::ReadBackFor(long long tick) const
{
    if (m_ReadBackAlways)
        return;
    bool wanted = false;
    for (const TickScreenshot& shot : m_Shots)
        wanted = wanted || shot.tick == tick;
    SetEAGLPresentReadBack(wanted);
}

void TickScreenshots::Install(app::RunLoop& loop)
{
    if (m_Shots.empty())
        return;
    ReadBackFor(1);
    loop.AddTickObserver([this] { Tick(); });
}

void TickScreenshots::Tick()
{
    ++m_Ticks;
    EAGLFrame frame;
    bool haveFrame = false;
    for (size_t i = 0; i < m_Shots.size(); ++i)
    {
        if (m_Shots[i].tick != m_Ticks)
            continue;
        // One copy serves every shot of the tick.
        if (!haveFrame && !(m_Source != nullptr && m_Source(frame)))
        {
            fprintf(stderr, "zeruz-player: --screenshot-at: no frame was presented by tick %lld; %s was not written\n", m_Ticks,
                    m_Shots[i].file.c_str());
            // Marks the shot as dealt with so Finish does not report it again; m_Failed keeps the
            // failure.
            m_Written[i] = true;
            m_Failed = true;
            continue;
        }
        haveFrame = true;
        std::string error;
        if (!WriteFramePNG(frame, m_Shots[i].file, error))
        {
            fprintf(stderr, "zeruz-player: --screenshot-at: %s\n", error.c_str());
            m_Failed = true;
        }
        m_Written[i] = true;
    }
    // For a single shot at tick 5, read-back goes on at the end of tick 4 and off at the end of
    // tick 5.
    ReadBackFor(m_Ticks + 1);
}

bool TickScreenshots::Finish() const
{
    bool ok = !m_Failed;
    for (size_t i = 0; i < m_Shots.size(); ++i)
        if (!m_Written[i])
        {
            fprintf(stderr, "zeruz-player: --screenshot-at: the run ended before tick %lld; %s was not written\n", m_Shots[i].tick,
                    m_Shots[i].file.c_str());
            ok = false;
        }
    return ok;
}
}
