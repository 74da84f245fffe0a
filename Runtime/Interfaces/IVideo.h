// The video module's interface as the engine sees it: published by the
// module while its manager exists, null otherwise.
#pragma once

class IVideo
{
public:
    virtual void Reserved() {}
    virtual ~IVideo() = default;
    // Copies frames into the players' render-texture targets.
    virtual void UpdateRenderTextures() = 0;
};

IVideo* GetVideoInterface();
void SetVideoInterface(IVideo* video);
