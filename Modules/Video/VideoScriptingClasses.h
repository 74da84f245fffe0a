// The Video module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.VideoModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ScriptingClassTable.h"

// One list feeds both the struct's fields and the lookup rows in the source file, so a row added
// here reaches both at the same place in the order. Class rows give nullptr as the method; method
// rows repeat the class that holds the method. The four rows in the internal namespace are marked
// optional, the other eighteen required.
#define ZERUZ_VIDEO_SCRIPTING_CLASSES(X) \
    X(VideoClipPlayable, false, kRequired, "ZeruzEngine.Experimental.Video", "VideoClipPlayable", nullptr) \
    X(Video3DLayout, false, kRequired, "ZeruzEngine.Video", "Video3DLayout", nullptr) \
    X(VideoAspectRatio, false, kRequired, "ZeruzEngine.Video", "VideoAspectRatio", nullptr) \
    X(VideoAudioOutputMode, false, kRequired, "ZeruzEngine.Video", "VideoAudioOutputMode", nullptr) \
    X(VideoClip, false, kRequired, "ZeruzEngine.Video", "VideoClip", nullptr) \
    X(VideoPlayer, false, kRequired, "ZeruzEngine.Video", "VideoPlayer", nullptr) \
    X(VideoPlayer_InvokeClockResyncOccurredCallback_Internal, true, kRequired, "ZeruzEngine.Video", "VideoPlayer", "InvokeClockResyncOccurredCallback_Internal") \
    X(VideoPlayer_InvokeErrorReceivedCallback_Internal, true, kRequired, "ZeruzEngine.Video", "VideoPlayer", "InvokeErrorReceivedCallback_Internal") \
    X(VideoPlayer_InvokeFrameDroppedCallback_Internal, true, kRequired, "ZeruzEngine.Video", "VideoPlayer", "InvokeFrameDroppedCallback_Internal") \
    X(VideoPlayer_InvokeFrameReadyCallback_Internal, true, kRequired, "ZeruzEngine.Video", "VideoPlayer", "InvokeFrameReadyCallback_Internal") \
    X(VideoPlayer_InvokeLoopPointReachedCallback_Internal, true, kRequired, "ZeruzEngine.Video", "VideoPlayer", "InvokeLoopPointReachedCallback_Internal") \
    X(VideoPlayer_InvokePrepareCompletedCallback_Internal, true, kRequired, "ZeruzEngine.Video", "VideoPlayer", "InvokePrepareCompletedCallback_Internal") \
    X(VideoPlayer_InvokeSeekCompletedCallback_Internal, true, kRequired, "ZeruzEngine.Video", "VideoPlayer", "InvokeSeekCompletedCallback_Internal") \
    X(VideoPlayer_InvokeStartedCallback_Internal, true, kRequired, "ZeruzEngine.Video", "VideoPlayer", "InvokeStartedCallback_Internal") \
    X(VideoRenderMode, false, kRequired, "ZeruzEngine.Video", "VideoRenderMode", nullptr) \
    X(VideoSource, false, kRequired, "ZeruzEngine.Video", "VideoSource", nullptr) \
    X(VideoTimeReference, false, kRequired, "ZeruzEngine.Video", "VideoTimeReference", nullptr) \
    X(VideoTimeSource, false, kRequired, "ZeruzEngine.Video", "VideoTimeSource", nullptr) \
    X(VideoError, false, kOptional, "ZeruzEngineInternal.Video", "VideoError", nullptr) \
    X(VideoPixelFormat, false, kOptional, "ZeruzEngineInternal.Video", "VideoPixelFormat", nullptr) \
    X(VideoPlayback, false, kOptional, "ZeruzEngineInternal.Video", "VideoPlayback", nullptr) \
    X(VideoPlaybackMgr, false, kOptional, "ZeruzEngineInternal.Video", "VideoPlaybackMgr", nullptr)

// Holds the resolved handles, one pointer field per row, in list order. The static members
// describe the lookup and take no room in the object.
struct VideoScriptingClasses
{
// The flag picks the field's type at compile time: VideoPlayer, with false, becomes a
// ScriptingClassPtr, while VideoPlayer_InvokeStartedCallback_Internal, with true, becomes a
// ScriptingMethodPtr.
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    ZERUZ_VIDEO_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
// Fourteen classes and eight methods make 22 pointers, 176 bytes where a pointer takes 8. Adding
// or removing a row means changing this count, or the build stops here.
static_assert(sizeof(VideoScriptingClasses) == 22 * sizeof(void*), "22 slots");

VideoScriptingClasses& GetVideoScriptingClasses();
// Build, release, get and the built test go through the same holder type, so they act on one
// table.
void BuildVideoScriptingClasses();
void ReleaseVideoScriptingClasses();
bool IsVideoScriptingClassesBuilt();
