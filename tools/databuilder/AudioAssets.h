// Audio content of the data builder: clip resource files packed from audio
// files or made here (a click track in 16-bit PCM, IMA ADPCM or Vorbis), and
// the fields of clips, sources and low-pass filters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class AudioClip;
class AudioSource;
class AudioLowPassFilter;

// Where resource files go for this build; every build starts them afresh.
void BeginAudioResources(const std::string& outputFolder);
// Appends bytes to a resource file of the output folder (begun afresh by the
// first write of a build; audio and video clips share it) and answers where
// they start.
bool AppendResourceBytes(const std::string& resourceFile, const std::string& bytes, uint64_t& offset, std::string& error);

// A field of a clip ("name", "pack PATH", "clicktrack BPM BEATS RATE
// [pcm|adpcm|vorbis [STRENGTH]]", "tone HZ SECONDS RATE [AMPLITUDE]", "loadtype N", "preload 0/1",
// "background 0/1"),
// whose resource data goes to RESOURCEFILE in the output folder.
bool ApplyAudioClipField(AudioClip& clip, const std::string& resourceFile, const std::string& key, const std::vector<std::string>& values, std::string& error);
// The click track: a short click at the start of every beat, mono, each
// starting at `strength`.
std::vector<float> MakeClickTrack(int rate, double bpm, int beats, float strength = 0.8f);
// 16-bit PCM and 4-bit IMA ADPCM WAV files of mono float samples.
std::string EncodePcm16Wav(const std::vector<float>& samples, int rate);
std::string EncodeImaAdpcmWav(const std::vector<float>& samples, int rate);
// An Ogg Vorbis stream of mono float samples (empty on failure).
std::string EncodeVorbis(const std::vector<float>& samples, int rate);
