// The binding cache and the state reset, on Mesa's software rasteriser.
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "MesaDevice.h"

namespace
{
// Drives the cached GL setters against a live context and compares the exact list of GL calls that
// comes out. Record() opens a fresh list, Calls() returns it, and Only() picks out the calls of
// one kind, so each check covers what ran since the last Record(). The function table carries the
// cache from step to step inside a test, so earlier setters decide which later calls are skipped,
// and reordering steps changes the expected lists.
class GlesState : public MesaDevice
{
};

using CallList = std::vector<std::string>;
}

TEST_F(GlesState, ConstantAttributesFollowFormatAndOffset)
{
    typedef void(GL_APIENTRY * GetAttribFv)(GLuint, GLenum, GLfloat*);
    const auto getAttrib = reinterpret_cast<GetAttribFv>(GetGlProcAddress("glGetVertexAttribfv"));
    ASSERT_NE(getAttrib, nullptr);
    struct Case
    {
        int format;
        uint64_t offset;
        float value[4];
    };
    // Both format and byte offset choose the constant: format 2 gives (1, 0, 0, 1) at offset 4 and
    // (1, 1, 1, 1) at offset 8, while offset 6 gives zeros.
    const Case cases[] = {
        {0, 0, {0, 0, -1, 0}}, {0, 12, {1, 0, 0, -1}}, {2, 0, {0, 0, 1, 0}},
        {2, 4, {1, 0, 0, 1}},  {2, 8, {1, 1, 1, 1}},   {2, 6, {0, 0, 0, 0}},
    };
    GLuint buffer = 0;
    m_Table.glGenBuffers(1, &buffer);
    for (const Case& c : cases)
    {
        // Turns attribute 1 on with a real stride of 12, so that the stride-0 call below has an
        // enabled array to disable in every round.
        SetGlVertexAttrib(m_Table, 1, buffer, 0, 3, 12, 0);
        Record();
        SetGlVertexAttrib(m_Table, 1, buffer, c.format, 4, 0, c.offset);
        const auto calls = Calls();
        EXPECT_EQ(Only(calls, "glDisableVertexAttribArray"), CallList{"glDisableVertexAttribArray(1)"});
        EXPECT_EQ(Only(calls, "glVertexAttrib"), CallList{"glVertexAttrib4fv(1, p)"});
        // No expected value contains a 9, so a query that writes nothing cannot pass.
        GLfloat v[4] = {9, 9, 9, 9};
        getAttrib(1, GL_CURRENT_VERTEX_ATTRIB, v);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i], c.value[i]) << c.format << "/" << c.offset << " component " << i;
        // Attribute 1 is bit 1 of the mask, hence 2u.
        EXPECT_EQ(m_Table.cache.enabledAttribMask & 2u, 0u);
    }
    // The same pointer attribute twice: one enable, one pointer call.
    Record();
    SetGlVertexAttrib(m_Table, 2, buffer, 11, 2, 8, 16);
    SetGlVertexAttrib(m_Table, 2, buffer, 11, 2, 8, 16);
    EXPECT_EQ(Calls(), (CallList{"glEnableVertexAttribArray(2)", "glVertexAttribIPointer(2, 2, 5125, 8, p)"}));
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
    m_Table.glDeleteBuffers(1, &buffer);
}

TEST_F(GlesState, CachedSettersSkipUnchangedValues)
{
    Record();
    // The cache already holds mode 3 at this point, so even the first call sends nothing.
    SetGlCullMode(m_Table, 3);
    SetGlCullMode(m_Table, 3);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_Table.cache.cullMode, 3u);
    Record();
    // Culling is already on, so mode 1 changes just the face (1028, GL_FRONT); mode 0 then
    // disables GL_CULL_FACE (2884).
    SetGlCullMode(m_Table, 1);
    SetGlCullMode(m_Table, 0);
    EXPECT_EQ(Calls(), (CallList{"glCullFace(1028)", "glDisable(2884)"}));

    // Clip distances: only the changed bits.
    m_Caps.gles.hasClipDistance = true;
    Record();
    // From an empty mask, 0b101 enables distances 0 and 2 (12288 and 12290), 0b100 then drops
    // distance 0, and the repeat sends nothing.
    SetGlClipDistances(m_Table, 0b101);
    SetGlClipDistances(m_Table, 0b100);
    SetGlClipDistances(m_Table, 0b100);
    EXPECT_EQ(Calls(), (CallList{"glEnable(12288)", "glEnable(12290)", "glDisable(12288)"}));
    m_Caps.gles.hasClipDistance = false;
    Record();
    // Without the capability the call also leaves the cached mask at 0b100, which the next step
    // depends on.
    SetGlClipDistances(m_Table, 0);
    EXPECT_TRUE(Calls().empty());

    // The current program is not sent again, the patch count and clip mask are.
    m_Caps.gles.hasClipDistance = true;
    m_Caps.shaderCapsFlags |= 0x20000u;
    GLuint program = m_Table.glCreateProgram();
    UseGlProgram(m_Table, program, 1);
    GlesDeviceFlags flags;
    Record();
    // Going from the cached 0b100 to 0b1 enables distance 0 and disables distance 2. No
    // glUseProgram appears because UseGlProgram made this program current before recording began.
    SetActiveGlProgram(m_Table, flags, program, 1, 3, 0b1);
    EXPECT_EQ(Calls(), (CallList{"glPatchParameteri(36466, 3)", "glEnable(12288)", "glDisable(12290)"}));
    EXPECT_TRUE(flags.transformsDirty);
    SetGlClipDistances(m_Table, 0);
    UseGlProgram(m_Table, 0, 0);
    m_Table.glDeleteProgram(program);
    // The program was never linked, which glUseProgram rejects, so a pending error is read and
    // dropped here.
    GlError();

    float color[4] = {1, 0, 0, 1};
    Record();
    // An empty clear mask and flush mode 2 issue no GL call at all.
    ClearGl(m_Table, 0, color, true, 0, 1.0f);
    FlushGl(m_Table, 2);
    EXPECT_TRUE(Calls().empty());
    Record();
    // 17408 is 0x4000 | 0x400, colour plus stencil. The colour mask lets just alpha through for
    // this clear and is opened again afterwards; no depth value is sent because the depth bit is
    // absent.
    ClearGl(m_Table, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, color, true, 7, 1.0f);
    FlushGl(m_Table, 0);
    EXPECT_EQ(Calls(), (CallList{"glColorMask(0, 0, 0, 1)", "glClearColor(1, 0, 0, 1)", "glClearStencil(7)",
                                 "glClear(17408)", "glColorMask(1, 1, 1, 1)", "glFlush()"}));

    Record();
    EnableGlCap(m_Table, kGlesCapBlend);
    EnableGlCap(m_Table, kGlesCapBlend);
    DisableGlCap(m_Table, kGlesCapBlend);
    DisableGlCap(m_Table, kGlesCapBlend);
    EXPECT_EQ(Calls(), (CallList{"glEnable(3042)", "glDisable(3042)"}));

    // With caching off every setter issues its call.
    m_Table.cachingEnabled = false;
    Record();
    // Blending is already off and the cull mode already 0, so with the cache in use both calls
    // would be skipped.
    DisableGlCap(m_Table, kGlesCapBlend);
    SetGlCullMode(m_Table, 0);
    EXPECT_EQ(Calls(), (CallList{"glDisable(3042)", "glDisable(2884)"}));
    m_Table.cachingEnabled = true;
}

TEST_F(GlesState, ResetForgetsStencilAndBufferBindings)
{
    // Read mask 0xFF and write mask 0x0F show up below as 255 and 15. Compare function 3 becomes
    // GL_EQUAL (514) for the front face and 8 becomes GL_ALWAYS (519) for the back.
    const GlesStencilDesc stencil = {1, 0xFF, 0x0F, 0, 3, 2, 0, 0, 8, 0, 1, 0};
    SetGlStencilState(m_Table, &stencil, 4);
    Record();
    SetGlStencilState(m_Table, &stencil, 4);
    EXPECT_TRUE(Calls().empty());
    BindGlBufferTarget(m_Table, 1, 0);

    ResetGlState(m_Table);
    // 0xFFFFFFFF marks a binding as unknown. If reset stored 0 instead, the later bind of buffer 0
    // would look unchanged and be skipped.
    for (int kind = 0; kind < kGlesBufferTargetKinds; ++kind)
        EXPECT_EQ(m_Table.cache.buffers[kind], 0xFFFFFFFFu) << kind;
    EXPECT_TRUE(m_Table.cachingEnabled);
    EXPECT_EQ(m_Table.textureCache.activeUnit, 0);
    Record();
    // The same description that was skipped before the reset is now sent in full, starting with
    // the enable of the stencil test (2960).
    SetGlStencilState(m_Table, &stencil, 4);
    BindGlBufferTarget(m_Table, 1, 0);
    BindGlBufferTarget(m_Table, 1, 0);
    EXPECT_EQ(Calls(), (CallList{"glEnable(2960)", "glStencilFuncSeparate(1028, 514, 4, 255)",
                                 "glStencilOpSeparate(1028, 7680, 7680, 7681)",
                                 "glStencilFuncSeparate(1029, 519, 4, 255)",
                                 "glStencilOpSeparate(1029, 0, 7680, 7680)", "glStencilMask(15)",
                                 "glBindBuffer(34962, 0)"}));
    GLint v = 0;
    m_Table.glGetIntegerv(GL_STENCIL_FUNC, &v);
    EXPECT_EQ(v, GL_EQUAL);
    // A new GL context has GL_LESS and an unpack alignment of 4, so these two values differ from
    // GL's own defaults.
    m_Table.glGetIntegerv(GL_DEPTH_FUNC, &v);
    EXPECT_EQ(v, GL_ALWAYS);
    m_Table.glGetIntegerv(GL_UNPACK_ALIGNMENT, &v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesState, ResetOrderAndForeignVertexArrays)
{
    Record();
    ResetGlState(m_Table);
    const auto calls = Calls();
    ASSERT_GE(calls.size(), 10u);
    EXPECT_EQ(calls[0], "glDisable(2929)");
    EXPECT_EQ(CallList(calls.begin() + 1, calls.begin() + 7),
              (CallList{"glDisable(3042)", "glDisable(32926)", "glDisable(2960)", "glDisable(32823)",
                        "glDisable(3089)", "glEnable(3024)"}));
    // Units bound from the last down to 0, then the baseline of pixel stores.
    const auto active = Only(calls, "glActiveTexture");
    // At most 32 units are reset, even when the driver offers more. Ending on unit 0 (33984,
    // GL_TEXTURE0) agrees with the cached active unit of 0.
    ASSERT_EQ(static_cast<int>(active.size()), std::min(m_Caps.maxTextureUnits, 32));
    EXPECT_EQ(active.back(), "glActiveTexture(33984)");
    EXPECT_EQ(Only(calls, "glDisableVertexAttribArray").size(), static_cast<size_t>(m_Caps.gles.maxVertexAttribs));
    EXPECT_EQ(Only(calls, "glUseProgram"), CallList{"glUseProgram(0)"});
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));

    // A vertex array of another context is never bound.
    const GlesNamePair mine = GenGlVertexArray(m_Table);
    GlesNamePair foreign = mine;
    // Same name, different context: the context half of the pair alone makes it foreign.
    foreign.context = m_Table.currentContext + 1;
    Record();
    BindGlVertexArray(m_Table, foreign);
    BindGlVertexArray(m_Table, mine);
    BindGlVertexArray(m_Table, mine);
    // The foreign name is replaced by 0xFFFFFFFF, which GL refuses with the GL_INVALID_OPERATION
    // expected below. The second bind of the own array is skipped.
    EXPECT_EQ(Calls(), (CallList{"glBindVertexArray(4294967295)", "glBindVertexArray(" + std::to_string(mine.name) + ")"}));
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    EXPECT_TRUE(IsGlVertexArray(m_Table, mine));
    EXPECT_FALSE(IsGlVertexArray(m_Table, foreign));
    BindGlVertexArray(m_Table, GlesNamePair());
    m_Table.glDeleteVertexArrays(1, &mine.name);
}
