// A recording of the GL calls made through the contexts' entry-point tables,
// for tests that check which buffers a rendering surface builds, resolves,
// discards and presents.  While recording is on, every context hands out a
// table whose entries note the call (or count it, see below) ("glBindFramebuffer(36160, 3)": integer
// arguments in decimal, floating-point ones with %g, pointers as "p") and
// then call the real entry point.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GLESFunctions;

void StartGLESCallRecording();
// Ends the recording and hands over the calls noted since the start.
std::vector<std::string> StopGLESCallRecording();
bool IsGLESCallRecording();
// Notes a platform call that is not a GL entry point (a layer's present).
void NoteGLESCall(const std::string& call);
// Counting mode (for benchmarks): the wrapped entries only count their calls
// while it is on, with no text made.
void StartGLESCallCounting();
// Ends counting and answers the calls counted since the start.
uint64_t StopGLESCallCounting();
bool IsGLESCallCounting();
void CountGLESCall();
// The recording table over `real` (made once per table); `real` itself while
// recording is off.
const GLESFunctions* RecordingGLESFunctions(const GLESFunctions* real);
