/*
 * Carries playback notices from the engine to script handlers and forwards the player's own calls
 * to the engine. A notice enters through a static Invoke...Callback_Internal function, which packs
 * the player and any payload into an array of pointers; RaiseOn then reads the matching delegate
 * field of that player and invokes it if it is set. The delegate types' Invoke methods pack their
 * arguments the same way for callers that already hold a delegate. In these arrays objects go in
 * as their own pointer and plain values as the address of the parameter, so an array is good only
 * during the call.
 */
#include "scripting-api/ZeruzEngine.VideoModule/VideoModule.h"

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

namespace ZeruzEngine::Video
{
namespace
{
typedef void VoidCall(void*);
// The engine's answer is read as a 32-bit integer and compared with zero, so any non-zero value
// counts as true.
typedef int32_t BoolGet(void*);

// The member pointer selects the event, so one template serves all eight. The untyped args must
// match the handler's signature in number, order and type, which the compiler cannot check.
template<class Handler>
void RaiseOn(rt::Ref<VideoPlayer> source, Handler* VideoPlayer::* field, void** args)
{
    // Through the reference, so a null source raises NullReferenceException.
    Handler* handler = source.operator->()->*field;
    // A null field means nobody subscribed. Test and call use the same local copy, so a change to
    // the field in between cannot turn the call into one on null.
    if (handler != nullptr)
        Delegates::Invoke(handler, args);
}
}  // namespace

void VideoSourceEvent::Invoke(rt::Ref<VideoPlayer> source)
{
    void* slots[1] = {source.GetObject()};
    Delegates::Invoke(this, slots);
}
void VideoErrorEvent::Invoke(rt::Ref<VideoPlayer> source, rt::Ref<System::String> message)
{
    void* slots[2] = {source.GetObject(), message.GetObject()};
    Delegates::Invoke(this, slots);
}
void VideoFrameEvent::Invoke(rt::Ref<VideoPlayer> source, int64_t frameIdx)
{
    // For frame 120 the second slot points to an int64_t holding 120; putting the number itself in
    // the slot would make it be read as an address.
    void* slots[2] = {source.GetObject(), &frameIdx};
    Delegates::Invoke(this, slots);
}
void VideoTimeEvent::Invoke(rt::Ref<VideoPlayer> source, double seconds)
{
    void* slots[2] = {source.GetObject(), &seconds};
    Delegates::Invoke(this, slots);
}

void VideoPlayer::Play() { ZERUZ_INTERNAL_CALL(VoidCall, "ZeruzEngine.Video.VideoPlayer::Play()")(this); }
bool VideoPlayer::get_isPlaying() { return ZERUZ_INTERNAL_CALL(BoolGet, "ZeruzEngine.Video.VideoPlayer::get_isPlaying()")(this) != 0; }

void VideoPlayer::InvokePrepareCompletedCallback_Internal(rt::Ref<VideoPlayer> source)
{
    void* args[1] = {source.GetObject()};
    RaiseOn(source, &VideoPlayer::prepareCompleted, args);
}
void VideoPlayer::InvokeLoopPointReachedCallback_Internal(rt::Ref<VideoPlayer> source)
{
    void* args[1] = {source.GetObject()};
    RaiseOn(source, &VideoPlayer::loopPointReached, args);
}
void VideoPlayer::InvokeStartedCallback_Internal(rt::Ref<VideoPlayer> source)
{
    void* args[1] = {source.GetObject()};
    RaiseOn(source, &VideoPlayer::started, args);
}
void VideoPlayer::InvokeFrameDroppedCallback_Internal(rt::Ref<VideoPlayer> source)
{
    void* args[1] = {source.GetObject()};
    RaiseOn(source, &VideoPlayer::frameDropped, args);
}
void VideoPlayer::InvokeErrorReceivedCallback_Internal(rt::Ref<VideoPlayer> source, rt::Ref<System::String> message)
{
    void* args[2] = {source.GetObject(), message.GetObject()};
    RaiseOn(source, &VideoPlayer::errorReceived, args);
}
void VideoPlayer::InvokeSeekCompletedCallback_Internal(rt::Ref<VideoPlayer> source)
{
    void* args[1] = {source.GetObject()};
    RaiseOn(source, &VideoPlayer::seekCompleted, args);
}
void VideoPlayer::InvokeFrameReadyCallback_Internal(rt::Ref<VideoPlayer> source, int64_t frameIdx)
{
    void* args[2] = {source.GetObject(), &frameIdx};
    RaiseOn(source, &VideoPlayer::frameReady, args);
}
void VideoPlayer::InvokeClockResyncOccurredCallback_Internal(rt::Ref<VideoPlayer> source, double seconds)
{
    void* args[2] = {source.GetObject(), &seconds};
    RaiseOn(source, &VideoPlayer::clockResyncOccurred, args);
}
}  // namespace ZeruzEngine::Video

namespace ZeruzEngine::Experimental::Video
{
bool VideoClipPlayable::Equals(const System::Object* other) const
{
    // The order matters: null is ruled out before the class is read, and the class is matched
    // before unboxing, so a box of another type gives false. The unboxed value then selects the
    // by-value overload.
    return other != nullptr && other->rt_class == rt::ClassOf<VideoClipPlayable>() &&
           Equals(rt::Unbox<VideoClipPlayable>(const_cast<System::Object*>(other)));
}
}  // namespace ZeruzEngine::Experimental::Video

ZERUZ_REGISTER(ZeruzEngine::Video::VideoRenderMode)
ZERUZ_REGISTER(ZeruzEngine::Video::Video3DLayout)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoAspectRatio)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoTimeSource)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoTimeReference)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoSource)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoAudioOutputMode)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoSourceEvent)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoErrorEvent)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoFrameEvent)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoTimeEvent)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoClip)
ZERUZ_REGISTER(ZeruzEngine::Video::VideoPlayer)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Video::VideoClipPlayable)
