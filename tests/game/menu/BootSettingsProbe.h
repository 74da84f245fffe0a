// The engine-side values the boot settings write, read where the scripts
// cannot read them back.  Kept apart from
// the scripting headers, whose names clash with the engine's.
#pragma once

namespace gametest
{
struct BootSettings
{
    int targetFrameRate;
    int sleepTimeout;
    unsigned autorotation;
};
BootSettings ReadBootSettings();
// Every orientation enabled, sleep after 5 s, 30 fps: values the boot
// settings all change.
void ResetBootSettings();
}  // namespace gametest
