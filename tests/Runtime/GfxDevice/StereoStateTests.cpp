// The device's stereo record over a back end that records what it is asked
// to do: start-up values, matrix writes into the two images, refused kinds,
// saved constants and the per-eye draws of mode 1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/StereoState.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
// Each call is turned into a short string and appended in call order, so a test can compare a
// whole sequence at once. Draws go to a list of their own, which holds the eye that was current at
// the moment of the draw.
struct RecordingBackEnd : StereoBackEnd
{
    std::vector<std::string> calls;
    std::vector<int> drawEyes;
    const StereoState* state = nullptr;

    void ApplyEyeViewport(const RectInt& rect) override { calls.push_back("viewport " + std::to_string(rect.x)); }
    void SetEyeScissorRects(const RectInt&, const RectInt&) override { calls.push_back("scissors"); }
    void ApplyEyeScissor(const RectInt&) override { calls.push_back("scissor"); }
    void SetActiveEye(int eye, bool afterDraw) override { calls.push_back("eye " + std::to_string(eye) + (afterDraw ? " after" : "")); }
    void RegisterConstantBuffer(int set, const char* name, const StereoConstantImage&) override
    {
        calls.push_back("register " + std::to_string(set) + " " + name);
    }
    void UploadConstantBuffer(int set, const StereoConstantImage&) override { calls.push_back("upload " + std::to_string(set)); }
    void UpdateConstantBufferMatrix(int set, size_t offset, const Matrix4x4f&) override
    {
        calls.push_back("matrix " + std::to_string(set) + " " + std::to_string(offset));
    }
    void UpdateConstantBufferVector(int set, size_t offset, const float[4]) override
    {
        calls.push_back("vector " + std::to_string(set) + " " + std::to_string(offset));
    }
    // The eye is not an argument of the draw, so it is read back from the state; `state` has to
    // point at the driving StereoState before the first draw.
    void DrawStereo(const StereoDrawArguments&, bool) override { drawEyes.push_back(state->GetCurrentEye()); }
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// The comparison is exact, with no tolerance: it looks for entries that were not written, not for
// small ones.
bool IsZero(const Matrix4x4f& m)
{
    for (float f : m.m_Data)
        if (f != 0.0f)
            return false;
    return true;
}

class Stereo : public testing::Test
{
protected:
    // InitStereo already calls the back end to register the buffers, so `calls` is not empty when
    // a test body starts. Tests that compare the full list clear it first.
    void SetUp() override
    {
        m_BackEnd.state = &m_State;
        m_State.InitStereo(&m_BackEnd, nullptr);
    }
    RecordingBackEnd m_BackEnd;
    StereoState m_State;
};

TEST(StereoDefaults, DefaultBackEndAndStartValues)
{
    StereoState state;
    // The default back end is there before InitStereo runs, and passing null to InitStereo leaves
    // it in place.
    EXPECT_EQ(&state.GetBackEnd(), &DefaultGfxDeviceImpl::Get());
    state.InitStereo(nullptr, nullptr);
    EXPECT_EQ(&state.GetBackEnd(), &DefaultGfxDeviceImpl::Get());
    EXPECT_EQ(state.GetCurrentEye(), 2);
    EXPECT_EQ(state.GetEyeMask(), 3);
    EXPECT_EQ(state.GetStereoRenderingMode(), 0);
    Matrix4x4f view;
    // The matrix starts as identity, so finding zeros afterwards proves that the getter wrote to
    // it.
    view.SetIdentity();
    state.GetStereoMatrix(0, kStereoKindView, &view);
    EXPECT_TRUE(IsZero(view));
    // Read as scale x, scale y, offset x, offset y: an x of 1 lands at 1 * 0.5 + 0 = 0.5 for eye 0
    // and at 1 * 0.5 + 0.5 = 1 for eye 1, so the eyes share the width half and half.
    const float mono[4] = {1, 1, 0, 0}, first[4] = {0.5f, 1, 0, 0}, second[4] = {0.5f, 1, 0.5f, 0};
    EXPECT_EQ(std::memcmp(state.GetMonoImage().eyeScaleOffset[1], mono, sizeof mono), 0);
    EXPECT_EQ(std::memcmp(state.GetPerEyeImage().eyeScaleOffset[0], first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(state.GetPerEyeImage().eyeScaleOffset[1], second, sizeof second), 0);
}

TEST_F(Stereo, BuffersRegisteredUnderTheirNames)
{
    // A fatal check, because the next lines index the first two entries. Further calls after them
    // are allowed.
    ASSERT_GE(m_BackEnd.calls.size(), 2u);
    EXPECT_EQ(m_BackEnd.calls[0], "register 0 ZeruzStereoGlobals");
    EXPECT_EQ(m_BackEnd.calls[1], "register 1 ZeruzStereoGlobals_LeftRight");
}

TEST_F(Stereo, CameraToWorldOfBothEyesGoesToTheMonoImageOnly)
{
    // Drops the registration calls, so that the list compared below holds only what the matrix
    // write causes.
    m_BackEnd.calls.clear();
    m_State.SetStereoMatrix(2, kStereoKindCameraToWorld, Translation(3, 4, 5));
    // The camera position is the translation column of the matrix, with 1 as the fourth component.
    const float expected[4] = {3, 4, 5, 1};
    EXPECT_EQ(std::memcmp(m_State.GetMonoImage().worldSpaceCameraPos[0], expected, sizeof expected), 0);
    const float zero[4] = {};
    EXPECT_EQ(std::memcmp(m_State.GetMonoImage().worldSpaceCameraPos[1], zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(m_State.GetPerEyeImage().worldSpaceCameraPos[0], zero, sizeof zero), 0);
    // One matrix write leads to two uploads, as the position derived from it is a constant of its
    // own. The 128 bytes from 896 to 1024 are room for two matrices of 64 bytes.
    const std::vector<std::string> uploads = {"matrix 0 896", "vector 0 1024"};
    EXPECT_EQ(m_BackEnd.calls, uploads);
    Matrix4x4f back;
    m_State.GetStereoMatrix(2, kStereoKindCameraToWorld, &back);
    EXPECT_FLOAT_EQ(back.Get(1, 3), 4.0f);
}

TEST_F(Stereo, RefusedKinds)
{
    struct Case
    {
        int kind;
        bool setRefused, getRefused;
    };
    // Setting and getting are refused independently: kind 3 can be read but not written, while
    // kind 4 allows both.
    const Case cases[] = {{2, true, true}, {3, true, false}, {7, true, true}, {99, true, true}, {4, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        LogCapture log;
        // Writes for eye 1 land in the per-eye image, so a byte copy of it shows whether a refused
        // write changed anything at all.
        const StereoConstantImage before = m_State.GetPerEyeImage();
        m_State.SetStereoMatrix(1, c.kind, Translation(1, 2, 3));
        if (c.setRefused)
        {
            ASSERT_EQ(LogCapture::Entries().size(), 2u);
            EXPECT_EQ(LogCapture::Entries()[0].message, "Trying to set an unsupported stereo matrix.");
            EXPECT_EQ(LogCapture::Entries()[1].message, "Invalid param to SetStereoMatrix()");
            EXPECT_EQ(std::memcmp(&before, &m_State.GetPerEyeImage(), sizeof before), 0);
        }
        else
            EXPECT_TRUE(LogCapture::Entries().empty());
        // The count of 1 below relies on this second capture starting empty, without the two
        // messages of the refused write.
        LogCapture getLog;
        // The sevens are a marker: a refused read has to leave the caller's matrix as it was.
        Matrix4x4f out = Translation(7, 7, 7);
        m_State.GetStereoMatrix(1, c.kind, &out);
        if (c.getRefused)
        {
            ASSERT_EQ(LogCapture::Entries().size(), 1u);
            EXPECT_EQ(LogCapture::Entries()[0].message, "Trying to get an unsupported stereo matrix.");
            EXPECT_FLOAT_EQ(out.Get(0, 3), 7.0f);
        }
        else
            EXPECT_TRUE(LogCapture::Entries().empty());
    }
}

TEST_F(Stereo, ViewWriteDerivesInverseAndViewProjection)
{
    // The scale of 2 reveals the order of the product. Projection * view gives an x shift of 2 * 1
    // = 2, whereas view * projection would give 1.
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(0, 0) = 2.0f;
    m_State.SetStereoMatrix(1, kStereoKindProjection, projection);
    m_State.SetStereoMatrix(1, kStereoKindView, Translation(1, 0, 0));
    // This is a reference to the live image, so the checks after the broadcast below see the new
    // values without fetching it again.
    const StereoConstantImage& image = m_State.GetPerEyeImage();
    EXPECT_FLOAT_EQ(image.inverseView[1].Get(0, 3), -1.0f);
    EXPECT_FLOAT_EQ(image.viewProjection[1].Get(0, 3), 2.0f);
    EXPECT_TRUE(IsZero(image.view[0]));
    Matrix4x4f vp;
    m_State.GetStereoMatrix(1, kStereoKindViewProjection, &vp);
    EXPECT_FLOAT_EQ(vp.Get(0, 3), 2.0f);
    // Broadcast: a both-eyes view write also sets each eye's view.
    m_State.SetBroadcastMono(true);
    m_State.SetStereoMatrix(2, kStereoKindView, Translation(0, 5, 0));
    EXPECT_FLOAT_EQ(image.view[0].Get(1, 3), 5.0f);
    EXPECT_FLOAT_EQ(image.view[1].Get(1, 3), 5.0f);
    EXPECT_FLOAT_EQ(m_State.GetMonoImage().view[0].Get(1, 3), 5.0f);
}

TEST_F(Stereo, SavedConstantsComeBackWithOneUpload)
{
    m_State.SetStereoMatrix(0, kStereoKindWorldToCamera, Translation(1, 1, 1));
    m_State.SaveStereoConstants();
    EXPECT_TRUE(m_State.AreConstantsSaved());
    m_State.SetStereoMatrix(0, kStereoKindWorldToCamera, Translation(9, 9, 9));
    // Only the calls of the restore are of interest: a single upload of the whole of set 1, with
    // no write per matrix and nothing for set 0.
    m_BackEnd.calls.clear();
    m_State.RestoreStereoConstants();
    EXPECT_FALSE(m_State.AreConstantsSaved());
    EXPECT_EQ(m_BackEnd.calls, std::vector<std::string>{"upload 1"});
    EXPECT_FLOAT_EQ(m_State.GetPerEyeImage().worldToCamera[0].Get(0, 3), 1.0f);
}

TEST_F(Stereo, DrawsPerModeAndEyeMask)
{
    struct Case
    {
        int mode, mask;
        std::vector<int> eyes;
        int eyeAfter;
    };
    // Mode 0 draws once and leaves the eye at 2. Mode 1 draws once for each bit of the mask, bit 0
    // for eye 0 and bit 1 for eye 1, and stays on the last eye drawn. Mode 3 draws once with eye
    // 0. Mode 7 draws nothing, yet the eye still ends at 0.
    const Case cases[] = {
        {0, 3, {2}, 2},
        {1, 3, {0, 1}, 1},
        {1, 1, {0}, 0},
        {1, 2, {1}, 1},
        {3, 3, {0}, 0},
        {7, 3, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.mask);
        // The current eye outlasts a draw, so each row gets a new state that starts from eye 2.
        StereoState state;
        RecordingBackEnd backEnd;
        backEnd.state = &state;
        state.InitStereo(&backEnd, nullptr);
        state.SetStereoRenderingMode(c.mode);
        state.SetEyeMask(c.mask);
        state.StereoDraw(StereoDrawArguments());
        EXPECT_EQ(backEnd.drawEyes, c.eyes);
        EXPECT_EQ(state.GetCurrentEye(), c.eyeAfter);
    }
}
}  // namespace
