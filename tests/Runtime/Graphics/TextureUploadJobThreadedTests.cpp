// The image-preparation job of the texture upload on job workers against the
// same job run inline: the prepared images must be identical.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
struct PreparedImages
{
    std::vector<uint8_t> loaded, main, unscaled;
    TextureUploadInstruction instruction;
};

void SetUpPreparation(PreparedImages& p, uint32_t seed)
{
    p.loaded.resize(100 * 60 * 4);
    for (size_t i = 0; i < p.loaded.size(); ++i)
        p.loaded[i] = uint8_t((i * 2654435761u + seed) >> 13);
    TextureUploadInstruction& r = p.instruction;
    r.loaded.pixels = p.loaded.data();
    r.loaded.imageSize = int64_t(p.loaded.size());
    r.loaded.width = 100;
    r.loaded.height = 60;
    r.loaded.imageCount = r.loaded.mipCount = 1;
    r.loaded.format = kTexFormatRGBA32;
    for (TextureImageDescription* d : {&r.mainImage, &r.unscaledImage})
    {
        d->width = 128;
        d->height = 64;
        d->imageCount = 1;
        d->mipCount = 8;
        d->format = kTexFormatRGBA32;
        d->imageSize = CalculateImageMipMapsSize(128, 64, kTexFormatRGBA32, 8);
    }
    p.main.assign(size_t(r.mainImage.imageSize), 0);
    p.unscaled.assign(size_t(r.unscaledImage.imageSize), 0);
    r.mainImage.pixels = p.main.data();
    r.unscaledImage.pixels = p.unscaled.data();
    r.flags = 4 | 8;
}

void PrepareTrampoline(void* data) { PrepareUploadImagesJob(*static_cast<TextureUploadInstruction*>(data)); }

TEST(TextureUploadJobThreads, WorkersPrepareTheSameImagesAsTheCallingThread)
{
    PreparedImages inlined;
    SetUpPreparation(inlined, 5);
    ASSERT_EQ(GetJobQueueThreadCount(), 0u);
    RunJobOrInline(&PrepareTrampoline, &inlined.instruction);

    CreateJobQueue("Job", "Worker", 3);
    ASSERT_GE(GetJobQueueThreadCount(), 1u);
    std::vector<PreparedImages> threaded(4);
    for (PreparedImages& p : threaded)
    {
        SetUpPreparation(p, 5);
        RunJobOrInline(&PrepareTrampoline, &p.instruction);
    }
    DestroyJobQueue();
    for (const PreparedImages& p : threaded)
    {
        EXPECT_EQ(p.main, inlined.main);
        EXPECT_EQ(p.unscaled, inlined.unscaled);
    }
    // The padded image holds the source where it lies.
    EXPECT_EQ(inlined.unscaled[(7 * 128 + 9) * 4], inlined.loaded[(7 * 100 + 9) * 4]);
}
} // namespace
