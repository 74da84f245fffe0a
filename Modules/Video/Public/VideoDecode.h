// The video decode shader's passes: the hidden material made from
// "Hidden/VideoDecode", the table that maps pass numbers to the shader's
// passes by name, the blits that convert or copy frames into render
// textures, and the composite draw of a frame onto the current target.
// Main thread only.
#pragma once
#include <cstdint>

class Material;
class RenderTexture;
class Texture;

struct VideoDecodePass
{
    int32_t pass = -1;
    Material* material = nullptr;
};

enum { kVideoDecodePassCount = 13 };

// Builds the table when it is not built; an index outside the table gives an
// empty entry.
VideoDecodePass& GetVideoDecodePass(int entry);
bool IsVideoDecodeAvailable();
void InitVideoDecodePasses();
bool BlitVideoDecodePass(int entry, Texture* source, RenderTexture* target, const float scale[2], const float offset[2]);
bool BlitVideoDecodePlanes(int entry, Texture* first, Texture* second, RenderTexture* target);
bool BlitVideoDecodePlanes3(int entry, Texture* first, Texture* second, Texture* third, RenderTexture* target);
bool DrawVideoComposite(Texture* source, int stereoLayout, float x0, float y0, float x1, float y1, float z, float s0, float t0, float s1, float t1,
    float alpha);
// The texture rectangle and right-eye offset of a stereo-packed layout (1 side
// by side, 2 over-under; others leave the rectangle and give no offset).
void ApplyVideoStereoLayout(int stereoLayout, float& s0, float& t0, float& s1, float& t1, float rightEyeOffset[4]);
void ReleaseVideoDecodeResources();
void RegisterVideoDecodeDeviceHook();
void UnregisterVideoDecodeDeviceHook();
