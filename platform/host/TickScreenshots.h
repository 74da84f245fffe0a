// --screenshot-at: the frame presented at chosen display-link ticks, written
// as PNG once that tick has run.
#pragma once
#include "platform/gl/EAGLLayer.h"
#include "platform/host/HostOptions.h"

#include <vector>

namespace app
{
class RunLoop;
}

namespace host
{
// Copies the frame presented last, once everything drawn before it has
// reached the display; false when nothing was presented.
using PresentedFrameSource = bool (*)(EAGLFrame& frame);

class TickScreenshots
{
public:
    // Presented frames are read back only for the ticks that are shot (a
    // read-back makes the presenting thread wait for the frame), unless
    // readBackAlways says another reader needs every frame.
    TickScreenshots(std::vector<TickScreenshot> shots, PresentedFrameSource source, bool readBackAlways = false);
    // Counts the loop's ticks from here on (the first is tick 1).
    void Install(app::RunLoop& loop);
    // After the run: reports each shot not written on stderr; false when
    // any was not.
    bool Finish() const;

private:
    void Tick();
    void ReadBackFor(long long tick) const;

    std::vector<TickScreenshot> m_Shots;
    std::vector<bool> m_Written;
    PresentedFrameSource m_Source;
    long long m_Ticks = 0;
    bool m_Failed = false;
    bool m_ReadBackAlways = false;
};
}
