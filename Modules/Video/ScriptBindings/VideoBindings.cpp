// The engine side of the video player's two internal calls: each turns the
// managed object into its native player (the bindings' null-object
// exception when there is none) and forwards.
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

using Zeruz::VideoPlayer;

namespace
{
void VideoPlayer_Play(ScriptingObjectPtr self)
{
    BindingCall([&](ScriptingExceptionPtr* exception) -> int {
        if (VideoPlayer* player = BindingSelf<VideoPlayer>(self, exception))
            player->Play(VideoPlayer::kPlayConditionScript);
        return 0;
    });
}

int32_t VideoPlayer_get_isPlaying(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        VideoPlayer* player = BindingSelf<VideoPlayer>(self, exception);
        return player != nullptr && player->IsPlaying() ? 1 : 0;
    });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Video.VideoPlayer::Play", VideoPlayer_Play)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Video.VideoPlayer::get_isPlaying", VideoPlayer_get_isPlaying)
