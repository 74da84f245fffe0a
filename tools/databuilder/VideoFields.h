// Video players and clips in the builder's descriptions.
//   VideoPlayer: clip REF, url TEXT, source 0|1, rendermode N, camera REF,
//     texture REF, renderer REF, property NAME, aspect N, alpha F, layout N,
//     playonawake, loop, waitforfirstframe, skipondrop, framereadyevents,
//     enabled (0/1), speed F, audiomode N, timereference N, tracks N,
//     audiosource TRACK REF, volume TRACK F, mute TRACK 0|1, track TRACK 0|1.
//   VideoClip: name TEXT, originalpath TEXT, size W H, proxy W H, framerate F,
//     framecount N, format N, splitalpha 0|1, pixelaspect NUM DEN,
//     audiotrack CHANNELS RATE [LANGUAGE], resource PATH OFFSET SIZE,
//     pack FILE (the movie's bytes appended to the scene's resource file,
//     its size, frame rate and count and audio tracks read from it).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct RuntimeTypeRecord;
class VideoClip;
namespace Zeruz
{
class VideoPlayer;
}

// The instance id of a described object of the given class, 0 when none.
typedef std::function<int32_t(const std::string& reference, const RuntimeTypeRecord* type)> VideoFieldResolver;

bool ApplyVideoPlayerField(Zeruz::VideoPlayer& player, const std::string& key, const std::vector<std::string>& values, const VideoFieldResolver& resolve);
bool ApplyVideoClipField(VideoClip& clip, const std::string& key, const std::vector<std::string>& values);
bool PackVideoClip(VideoClip& clip, const std::string& resourceFile, const std::string& moviePath, std::string& error);
