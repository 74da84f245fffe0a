// Animation clips from curve descriptions, built into their runtime
// constant with the engine's own clip build.
#pragma once
#include <functional>
#include <string>
#include <vector>

class AnimationClip;
class Object;
struct RuntimeTypeRecord;

// The object a reference of the description names ("ID" in this file,
// "FILE:ID" in another), null when there is none.
typedef std::function<Object*(const std::string& reference, const RuntimeTypeRecord* type)> ClipAssetObjectFinder;

// One field of an "AnimationClip" description:
//   name TEXT | samplerate N | legacy 0|1 | loop 0|1 | compressed 0|1 | range START STOP
//   wrapmode 0|1|2|4|8                      (the legacy player's wrap mode)
//   float PATH CLASS ATTRIBUTE [script=REF] T:V ...   (PATH "-" for the root; keys joined linearly)
//   pptr PATH CLASS ATTRIBUTE [script=REF] T:REF ...  (REF "0" for no object)
//   muscle SLOT T:V ...                     (a humanoid curve: slot 0..199 of the
//                                            animator's curve table, 42 + n body muscle n)
//   position|scale|euler PATH T:X,Y,Z ...   rotation PATH T:X,Y,Z,W ...
//   event TIME FUNCTION [string=TEXT] [float=F] [int=N] [object=REF] [options=N]
// The constant is rebuilt after every field, so the stored clip always
// carries the one its curves make.
bool ApplyAnimationClipField(AnimationClip& clip, const std::string& key, const std::vector<std::string>& values, std::string& error,
    const ClipAssetObjectFinder& find = ClipAssetObjectFinder());
