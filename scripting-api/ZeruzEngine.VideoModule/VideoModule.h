// The video module of the scripting API: the video player with its two
// internal calls and eight events, the four delegate types of those events,
// the clip asset, the enumerations the engine's class table names and the
// clip playable value.  The engine raises the events through the static
// invokers, by name.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Playables/PlayableHandle.h"

// Shared by the registrations below, so the enums, delegates and classes are all filed under one
// assembly.
#define ZERUZ_VIDEO_MODULE "ZeruzEngine.VideoModule.dll"

namespace ZeruzEngine::Video
{
// The delegate types take a player in their signatures and the player holds delegates as fields,
// so one side has to be declared ahead.
struct VideoPlayer;

// No class below uses these enums; they exist to be found by name, so they are not dead code.
// Their numbers are the interface and belong to one enum each: APIOnly is 4 here but 3 in
// VideoAudioOutputMode.
enum class VideoRenderMode : int32_t { CameraFarPlane = 0, CameraNearPlane = 1, RenderTexture = 2, MaterialOverride = 3, APIOnly = 4 };
enum class Video3DLayout : int32_t { No3D = 0, SideBySide3D = 1, OverUnder3D = 2 };
enum class VideoAspectRatio : int32_t { NoScaling = 0, FitVertically = 1, FitHorizontally = 2, FitInside = 3, FitOutside = 4, Stretch = 5 };
enum class VideoTimeSource : int32_t { AudioDSPTimeSource = 0, GameTimeSource = 1 };
enum class VideoTimeReference : int32_t { Freerun = 0, InternalTime = 1, ExternalTime = 2 };
// Zero is a real choice, not an unset marker: a zeroed value reads as VideoClip.
enum class VideoSource : int32_t { VideoClip = 0, Url = 1 };
enum class VideoAudioOutputMode : int32_t { None = 0, AudioSource = 1, Direct = 2, APIOnly = 3 };
}  // namespace ZeruzEngine::Video

// Each enum needs its line here and a matching ZERUZ_REGISTER in VideoModule.cpp; a new one has to
// be added in both places.
ZERUZ_ENUM(ZeruzEngine::Video::VideoRenderMode, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoRenderMode")
ZERUZ_ENUM(ZeruzEngine::Video::Video3DLayout, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "Video3DLayout")
ZERUZ_ENUM(ZeruzEngine::Video::VideoAspectRatio, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoAspectRatio")
ZERUZ_ENUM(ZeruzEngine::Video::VideoTimeSource, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoTimeSource")
ZERUZ_ENUM(ZeruzEngine::Video::VideoTimeReference, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoTimeReference")
ZERUZ_ENUM(ZeruzEngine::Video::VideoSource, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoSource")
ZERUZ_ENUM(ZeruzEngine::Video::VideoAudioOutputMode, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoAudioOutputMode")

namespace ZeruzEngine::Video
{
// Shared by the five events that report nothing but the player. A handler attached to several of
// them cannot tell from its argument which one fired.
struct VideoSourceEvent : System::MulticastDelegate
{
    void Invoke(rt::Ref<VideoPlayer> source);
    ZERUZ_CLASS(VideoSourceEvent, System::MulticastDelegate, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoSourceEvent")
    {
        b.Method<&VideoSourceEvent::Invoke>("Invoke");
    }
};

// Used by errorReceived alone; the text follows the player, and both travel as object pointers.
struct VideoErrorEvent : System::MulticastDelegate
{
    void Invoke(rt::Ref<VideoPlayer> source, rt::Ref<System::String> message);
    ZERUZ_CLASS(VideoErrorEvent, System::MulticastDelegate, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoErrorEvent")
    {
        b.Method<&VideoErrorEvent::Invoke>("Invoke");
    }
};

// The frame index is 64 bits wide and is handed over by address, so a handler has to declare the
// same width to read it correctly.
struct VideoFrameEvent : System::MulticastDelegate
{
    void Invoke(rt::Ref<VideoPlayer> source, int64_t frameIdx);
    ZERUZ_CLASS(VideoFrameEvent, System::MulticastDelegate, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoFrameEvent")
    {
        b.Method<&VideoFrameEvent::Invoke>("Invoke");
    }
};

// Has the same shape as the frame event but carries a double. The two are separate types, so a
// handler for one cannot be attached to the other by mistake.
struct VideoTimeEvent : System::MulticastDelegate
{
    void Invoke(rt::Ref<VideoPlayer> source, double seconds);
    ZERUZ_CLASS(VideoTimeEvent, System::MulticastDelegate, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoTimeEvent")
    {
        b.Method<&VideoTimeEvent::Invoke>("Invoke");
    }
};

struct VideoClip : Object
{
    // The body is empty because a clip has no fields or methods here; registering it gives scripts
    // and the engine a type to refer to.
    ZERUZ_CLASS(VideoClip, Object, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoClip") {}
};

// The handlers are kept per player, unlike the static canvas event, so a subscription to one
// player hears nothing from another.
struct VideoPlayer : Behaviour
{
    // Null is the starting state and means no subscriber; raising the event then does nothing. The
    // field's type fixes the signature its handlers must have.
    VideoSourceEvent* prepareCompleted = nullptr;
    VideoSourceEvent* loopPointReached = nullptr;
    VideoSourceEvent* started = nullptr;
    VideoSourceEvent* frameDropped = nullptr;
    VideoErrorEvent* errorReceived = nullptr;
    VideoSourceEvent* seekCompleted = nullptr;
    VideoTimeEvent* clockResyncOccurred = nullptr;
    VideoFrameEvent* frameReady = nullptr;

    void Play();
    bool get_isPlaying();

    // The field is passed so that it can be replaced, and the last argument gives the direction:
    // true adds the handler, false removes it. Both methods of a pair must name the same field;
    // five fields share this type, so a wrong one would still compile.
    void add_prepareCompleted(VideoSourceEvent* value) { Delegates::ExchangeField(prepareCompleted, value, true); }
    void remove_prepareCompleted(VideoSourceEvent* value) { Delegates::ExchangeField(prepareCompleted, value, false); }
    void add_loopPointReached(VideoSourceEvent* value) { Delegates::ExchangeField(loopPointReached, value, true); }
    void remove_loopPointReached(VideoSourceEvent* value) { Delegates::ExchangeField(loopPointReached, value, false); }
    void add_started(VideoSourceEvent* value) { Delegates::ExchangeField(started, value, true); }
    void remove_started(VideoSourceEvent* value) { Delegates::ExchangeField(started, value, false); }
    void add_frameDropped(VideoSourceEvent* value) { Delegates::ExchangeField(frameDropped, value, true); }
    void remove_frameDropped(VideoSourceEvent* value) { Delegates::ExchangeField(frameDropped, value, false); }
    // errorReceived is the only field of its type, so here a wrong field or handler is caught by
    // the compiler.
    void add_errorReceived(VideoErrorEvent* value) { Delegates::ExchangeField(errorReceived, value, true); }
    void remove_errorReceived(VideoErrorEvent* value) { Delegates::ExchangeField(errorReceived, value, false); }
    void add_seekCompleted(VideoSourceEvent* value) { Delegates::ExchangeField(seekCompleted, value, true); }
    void remove_seekCompleted(VideoSourceEvent* value) { Delegates::ExchangeField(seekCompleted, value, false); }
    void add_clockResyncOccurred(VideoTimeEvent* value) { Delegates::ExchangeField(clockResyncOccurred, value, true); }
    void remove_clockResyncOccurred(VideoTimeEvent* value) { Delegates::ExchangeField(clockResyncOccurred, value, false); }
    void add_frameReady(VideoFrameEvent* value) { Delegates::ExchangeField(frameReady, value, true); }
    void remove_frameReady(VideoFrameEvent* value) { Delegates::ExchangeField(frameReady, value, false); }

    // Called by the engine by name; a null source raises NullReferenceException.
    static void InvokePrepareCompletedCallback_Internal(rt::Ref<VideoPlayer> source);
    // Static, so the engine passes the player as an ordinary argument. That player both supplies
    // the delegate field and becomes the handler's first argument.
    static void InvokeLoopPointReachedCallback_Internal(rt::Ref<VideoPlayer> source);
    static void InvokeStartedCallback_Internal(rt::Ref<VideoPlayer> source);
    static void InvokeFrameDroppedCallback_Internal(rt::Ref<VideoPlayer> source);
    // The parameters follow the order of VideoErrorEvent::Invoke, because they are packed for the
    // handler in that order; a change to one has to be made in the other.
    static void InvokeErrorReceivedCallback_Internal(rt::Ref<VideoPlayer> source, rt::Ref<System::String> message);
    static void InvokeSeekCompletedCallback_Internal(rt::Ref<VideoPlayer> source);
    // The index reaches the handler as the address of this parameter, so it stays valid while the
    // handlers run and no longer.
    static void InvokeFrameReadyCallback_Internal(rt::Ref<VideoPlayer> source, int64_t frameIdx);
    static void InvokeClockResyncOccurredCallback_Internal(rt::Ref<VideoPlayer> source, double seconds);

    ZERUZ_CLASS(VideoPlayer, Behaviour, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Video", "VideoPlayer")
    {
        // Each delegate is registered as a private field under the event's own name, the layout a
        // C# field-like event has. The add and remove methods are not in this list, so they cannot
        // be found by name through it. The Invoke...Callback_Internal entries must keep their
        // exact spelling, since the engine looks them up by it.
        b.Field("prepareCompleted", &VideoPlayer::prepareCompleted, rt::kFieldPrivate)
            .Field("loopPointReached", &VideoPlayer::loopPointReached, rt::kFieldPrivate)
            .Field("started", &VideoPlayer::started, rt::kFieldPrivate)
            .Field("frameDropped", &VideoPlayer::frameDropped, rt::kFieldPrivate)
            .Field("errorReceived", &VideoPlayer::errorReceived, rt::kFieldPrivate)
            .Field("seekCompleted", &VideoPlayer::seekCompleted, rt::kFieldPrivate)
            .Field("clockResyncOccurred", &VideoPlayer::clockResyncOccurred, rt::kFieldPrivate)
            .Field("frameReady", &VideoPlayer::frameReady, rt::kFieldPrivate)
            .Method<&VideoPlayer::Play>("Play")
            .Method<&VideoPlayer::get_isPlaying>("get_isPlaying")
            .Method<&VideoPlayer::InvokePrepareCompletedCallback_Internal>("InvokePrepareCompletedCallback_Internal")
            .Method<&VideoPlayer::InvokeLoopPointReachedCallback_Internal>("InvokeLoopPointReachedCallback_Internal")
            .Method<&VideoPlayer::InvokeStartedCallback_Internal>("InvokeStartedCallback_Internal")
            .Method<&VideoPlayer::InvokeFrameDroppedCallback_Internal>("InvokeFrameDroppedCallback_Internal")
            .Method<&VideoPlayer::InvokeErrorReceivedCallback_Internal>("InvokeErrorReceivedCallback_Internal")
            .Method<&VideoPlayer::InvokeSeekCompletedCallback_Internal>("InvokeSeekCompletedCallback_Internal")
            .Method<&VideoPlayer::InvokeFrameReadyCallback_Internal>("InvokeFrameReadyCallback_Internal")
            .Method<&VideoPlayer::InvokeClockResyncOccurredCallback_Internal>("InvokeClockResyncOccurredCallback_Internal");
    }
};
}  // namespace ZeruzEngine::Video

namespace ZeruzEngine::Experimental::Video
{
// A value that wraps a single handle: copying it copies the handle and leaves both copies
// referring to the same playable.
struct VideoClipPlayable
{
    Playables::PlayableHandle m_Handle;
    // Returns a copy, so a caller cannot change the stored handle through it.
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    // Same native handle and version.
    bool Equals(VideoClipPlayable other) const { return Playables::PlayableHandle::op_Equality(m_Handle, other.m_Handle); }
    // The boxed form: another boxed VideoClipPlayable compared as above.
    bool Equals(const System::Object* other) const;
    // Registered as a value type, which is why the object form of Equals has to deal with boxes.
    ZERUZ_STRUCT(VideoClipPlayable, ZERUZ_VIDEO_MODULE, "ZeruzEngine.Experimental.Video", "VideoClipPlayable", false)
    {
        b.Field("m_Handle", &VideoClipPlayable::m_Handle, rt::kFieldPrivate);
    }
};
}  // namespace ZeruzEngine::Experimental::Video
