// Fuzz target: any bytes as a movie, read the way the players read them
// (frames in order, a seek, frames for given times).  Pictures are capped
// small so that a forged header cannot make every run allocate hundreds of
// megabytes.
#include "platform/video/MediaFile.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string why;
    std::unique_ptr<video::MediaFile> file =
        video::MediaFile::Open(video::MakeMemorySource(std::vector<uint8_t>(data, data + size), "fuzz"), &why, 256 * 256);
    if (file == nullptr)
        return 0;
    for (int i = 0; i < 24; ++i)
    {
        CMSampleBufferRef s = file->NextVideoFrame();
        if (s == nullptr)
            break;
        CFRelease(s);
    }
    file->SeekVideo(0.35);
    CFRelease(file->NextVideoFrame());
    CFRelease(file->VideoFrameAt(0.1));
    CFRelease(file->VideoFrameAt(0.05));
    return 0;
}
