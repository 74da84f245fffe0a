// Lens-flare entries and their per-camera fades: index reuse, fade timing
// at 60 frames a second, flares beyond the far clip or off the viewport,
// and the texture cells of the layouts.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Jobs/JobQueue.h"

namespace flaretest
{
// Viewport x, y from x / -z and y / -z; the depth is -z.
FlareCameraView ViewAlongMinusZ(const void* camera, float farClip)
{
    FlareCameraView v;
    v.camera = camera;
    v.farClip = farClip;
    // With the rest zero, the three entries below give clip x = x, y = y and w = -z. The point
    // (0.5, 0.5, -5) has w = 5 and lands at 0.1, 0.1 after the divide.
    v.worldToClip.SetZero();
    v.worldToClip.Get(0, 0) = 1;
    v.worldToClip.Get(1, 1) = 1;
    v.worldToClip.Get(3, 2) = -1;
    // A fixed step makes the frame counts exact: speed 3 moves a fade by 3 / 60 = 0.05 a frame.
    v.deltaTime = 1.0f / 60.0f;
    return v;
}

class FlareManagerTest : public testing::Test
{
protected:
    // The queue is up before a test body runs and goes down after the body's local FlareManager is
    // destroyed.
    void SetUp() override { CreateJobQueue("Job", "Worker", 2); }
    void TearDown() override { DestroyJobQueue(); }
    // Only the addresses matter, as camera keys. Two members have different addresses even though
    // both hold 0.
    const int m_CameraA = 0, m_CameraB = 0;
};

TEST_F(FlareManagerTest, AFreedIndexIsReusedWithItsFadesResetInEveryCamera)
{
    FlareManager flares;
    // Camera A is added before the flares and camera B after them, which covers both ways a fade
    // list gets its length: growing with AddFlare, or sized to the existing entries.
    flares.AddCamera(&m_CameraA);
    EXPECT_EQ(flares.AddFlare(1), 0);
    EXPECT_EQ(flares.AddFlare(1), 1);
    flares.AddCamera(&m_CameraB);
    ASSERT_EQ(flares.GetFades(&m_CameraB)->size(), 2u);
    // Both cameras see flare 1 fade in a little.
    flares.UpdateFlare(1, 5, nullptr, false, ColorRGBAf(1, 1, 1, 1), 6, 1.0f, 3.0f);
    // UpdateFlare is given no position here, so the test writes one into the entry directly. It
    // puts the flare on the axis at depth 5, inside the far clip of 100.
    const_cast<FlareEntry&>(flares.GetEntries()[1]).position = Vector3f(0, 0, -5);
    // Removing flare 0 must not shift flare 1, whose fades are still read at index 1 below.
    flares.RemoveFlare(0);
    flares.UpdateOcclusion(ViewAlongMinusZ(&m_CameraA, 100));
    flares.UpdateOcclusion(ViewAlongMinusZ(&m_CameraB, 100));
    EXPECT_GT((*flares.GetFades(&m_CameraA))[1], 0.0f);
    EXPECT_GT((*flares.GetFades(&m_CameraB))[1], 0.0f);
    flares.RemoveFlare(1);
    // Both indices are free now, and they come back lowest first, although 1 was freed last.
    EXPECT_EQ(flares.AddFlare(1), 0);
    EXPECT_EQ(flares.AddFlare(1), 1);
    // The fade was above zero before the removal, so a zero here shows that reuse cleared it; the
    // new flare would otherwise start partly visible.
    EXPECT_EQ((*flares.GetFades(&m_CameraA))[1], 0.0f);
    EXPECT_EQ((*flares.GetFades(&m_CameraB))[1], 0.0f);
    // With no free index left the entry is appended, and camera A's list grows from 2 to 3.
    EXPECT_EQ(flares.AddFlare(1), 2);
    EXPECT_EQ(flares.GetFades(&m_CameraA)->size(), 3u);
    EXPECT_EQ(flares.GetFades(nullptr), nullptr);
}

TEST_F(FlareManagerTest, FadeSpeedThreeShowsAFlareInAThirdOfASecondAndHidesItInTwoThirds)
{
    FlareManager flares;
    flares.AddCamera(&m_CameraA);
    const int index = flares.AddFlare(1);
    flares.UpdateFlare(index, 5, nullptr, false, ColorRGBAf(1, 1, 1, 1), 6, 1.0f, 3.0f);
    // No flare is added or removed after this, so the reference keeps naming the same entry.
    FlareEntry& e = const_cast<FlareEntry&>(flares.GetEntries()[size_t(index)]);
    e.position = Vector3f(0.5f, 0.5f, -5);
    const FlareCameraView view = ViewAlongMinusZ(&m_CameraA, 100);
    // Gives the 1-based frame on which the fade first equals the wanted value, or -1 after 120
    // frames. Use it for the ends 0 and 1: summed float steps of 0.05 need not hit a value in
    // between exactly.
    auto framesUntil = [&](float wanted) {
        for (int frame = 1; frame <= 120; ++frame)
        {
            flares.UpdateOcclusion(view);
            if ((*flares.GetFades(&m_CameraA))[size_t(index)] == wanted)
                return frame;
        }
        return -1;
    };
    // 1 / 0.05 = 20 frames, with one frame of slack for float rounding.
    EXPECT_NEAR(framesUntil(1.0f), 20, 1);
    // Beyond the far clip distance it fades out at half the speed.
    const FlareCameraView near = ViewAlongMinusZ(&m_CameraA, 4);
    // The lambda is tied to the other view, so the search is written out again; -1 means not found
    // yet and keeps the loop going.
    int frames = -1;
    for (int frame = 1; frame <= 120 && frames < 0; ++frame)
    {
        flares.UpdateOcclusion(near);
        if ((*flares.GetFades(&m_CameraA))[size_t(index)] == 0.0f)
            frames = frame;
    }
    // Half speed is 0.025 a frame, so going from 1 to 0 takes 40 frames.
    EXPECT_NEAR(frames, 40, 1);
    // Off the viewport it stays hidden.
    e.position = Vector3f(20, 0, -5);
    // x / -z = 20 / 5 = 4 is outside the viewport, while depth 5 is within this view's far clip.
    // The fade is already 0, so a result of 1 means the first update left it there.
    EXPECT_EQ(framesUntil(0.0f), 1);
}

TEST(FlareTextureCells, LayoutsPlaceTheirImages)
{
    struct Case
    {
        int layout, image;
        FlareTextureCell want;
    };
    // The inset that pulls cell edges inwards, passed for both axes.
    const float h = 0.01f;
    // Layout 4 reads as a 3 by 3 grid: image 5 = 1 * 3 + 2 is column 2, row 1, hence u from 2/3
    // and v from 1/3 to 2/3. Some edges in layout 1 sit on 0 or 0.75 with no inset.
    const Case cases[] = {
        {0, 0, {h, 1 - h, h, 0.5f - h}},
        {0, 4, {0.5f + h, 1 - h, 0.75f + h, 1 - h}},
        {1, 0, {0, 1 - h, 0, 0.5f - h}},
        {1, 2, {0, 0.5f - h, 0.75f, 1 - h}},
        {1, 10, {0.75f + h, 1 - h, 0.875f + h, 1 - h}},
        {2, 0, {h, 1 - h, h, 1 - h}},
        {4, 5, {2.0f / 3 + h, 1 - h, 1.0f / 3 + h, 2.0f / 3 - h}},
    };
    for (const Case& c : cases)
    {
        const FlareTextureCell got = FlareImageCell(c.layout, c.image, h, h);
        EXPECT_FLOAT_EQ(got.ua, c.want.ua) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(got.ub, c.want.ub) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(got.va, c.want.va) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(got.vb, c.want.vb) << c.layout << "/" << c.image;
    }
}

TEST(FlareGeometry, ElementsLieAlongTheLineThroughTheScreenCentreWithGammaBrightness)
{
    FlareDrawRecord flare;
    // Identity both ways makes world and view space the same, so the position can be compared with
    // the vertices directly.
    flare.view.SetIdentity();
    flare.inverseView.SetIdentity();
    flare.position = Vector3f(2, 0, -10);
    flare.brightness = 0.5f;
    // Image 0 of this layout spans the whole texture, so the corner coordinates are plain 0 and 1.
    flare.textureLayout = 2;
    FlareElement e;
    e.size = 10.0f;
    e.color = ColorRGBAf(1, 1, 1, 1);
    // Position 0 is the flare itself, 1 the screen centre and 2 the mirror point: x = 2 * (1 -
    // position) gives 2, 0 and -2.
    for (float position : {0.0f, 1.0f, 2.0f})
    {
        e.position = position;
        flare.elements.push_back(e);
    }
    // The caller sizes the arrays: four vertices and six indices an element, so 12 and 18 for
    // three.
    std::vector<FlareVertex> v(12);
    std::vector<uint16_t> idx(18);
    WriteFlareGeometry(flare, v.data(), idx.data());
    // The second quad is the pattern 0, 1, 2, 0, 2, 3 shifted by its first vertex, 4.
    EXPECT_EQ((std::vector<uint16_t>(idx.begin() + 6, idx.begin() + 12)), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    // The half size is depth x size / 100 = -1: the first corner is the
    // centre + (1, 1), with the cell's right u and (flipped) bottom v.
    const float centres[3] = {2, 0, -2};
    // Vertices 0 and 2 of a quad are opposite corners, so their x values lie one unit either side
    // of the centre.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(v[size_t(4 * k)].x, centres[k] + 1) << k;
        EXPECT_FLOAT_EQ(v[size_t(4 * k)].y, 1) << k;
        EXPECT_FLOAT_EQ(v[size_t(4 * k + 2)].x, centres[k] - 1) << k;
        EXPECT_FLOAT_EQ(v[size_t(4 * k)].z, -10) << k;
    }
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[2].u, 0.0f);
    EXPECT_EQ(v[2].v, 0.0f);
    // Brightness 0.5 is about 0.735 in gamma: 188 of 255 in every channel.
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(int((v[0].color >> shift) & 0xFF), 188, 1) << shift;
}
}  // namespace flaretest
