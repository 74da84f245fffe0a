// The choice of programs for a whole pass on a Metal-typed null device:
// retries past variants the back end cannot run, the purge of rejected
// variants, the bound on retries, and the error shader's stand-in programs.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"

namespace passtest
{
using namespace programtest;

// Any two distinct indices serve here, as the tests compare whole keyword sets and never look a
// keyword up by name.
enum
{
    kKeywordA = 60,
    kKeywordB = 61,
};

// An empty list gives the empty set, which the tests use as the plain variant that is left when no
// better match can run.
ShaderKeywordSet Keywords(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int k : keywords)
        set.Enable(k);
    return set;
}

// A stage program of variants (keyword set, code); vertex stages make
// Metal vertex programs, the others fragment ones.
ParsedProgram* Stage(int stage, std::initializer_list<std::pair<ShaderKeywordSet, const char*>> variants)
{
    // The new program carries one reference that belongs to the caller. Place hands it on and
    // releases it, while a test that calls AddProgram itself has to release it too.
    ParsedProgram* program = new ParsedProgram(static_cast<int>(variants.size()), stage);
    // The type number steers the Metal hook: 23 makes it build a vertex program, 24 a fragment
    // one. strlen leaves the terminator out, so "" becomes a variant with zero bytes of code.
    for (const auto& v : variants)
        program->AddSubProgram(
            new ParsedSubProgram("pass", stage == 1 ? 23 : 24, v.second, std::strlen(v.second), nullptr, v.first));
    return program;
}

// Adds the program and drops the caller's reference, so the pass state is left as the owner. The
// pointer must not be used afterwards except through GetProgram.
void Place(PassRenderState& state, int stage, ParsedProgram* program)
{
    state.AddProgram(stage, program);
    program->Release();
}

// The query is a plain function pointer without user data, so the pass it answers with has to be
// reached through a global.
PassRenderState* g_ErrorPass = nullptr;
const PassRenderState* ErrorPass()
{
    return g_ErrorPass;
}

class PassSelection : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The registries and deferred lists are shared by the whole process. Both are emptied here
        // because an earlier test's shader IDs would break the exact comparisons below.
        ClearShaderVariantRegistries();
        DrainDeferredLists();
        m_Shader.reset(NewShader());
    }
    static void DrainDeferredLists()
    {
        // Taking the changes empties the lists, and the two vectors are simply dropped.
        std::vector<int32_t> recheck, replace;
        TakeDeferredShaderChanges(recheck, replace);
    }
    void TearDown() override
    {
        // The query and the pointer lead into m_ErrorPass, a member of this fixture, so both are
        // cleared before the fixture goes away.
        SetErrorShaderPassQuery(nullptr);
        g_ErrorPass = nullptr;
        ProgramTest::TearDown();
    }
    void InstallErrorShader()
    {
        Place(m_ErrorPass, 1, Stage(1, {{Keywords({}), ""}}));
        Place(m_ErrorPass, 2, Stage(2, {{Keywords({}), "error"}}));
        g_ErrorPass = &m_ErrorPass;
        SetErrorShaderPassQuery(&ErrorPass);
    }
    int Select(PassRenderState& state, const ShaderKeywordSet& keywords)
    {
        // m_Out is not reset between calls, so a check after a second Select sees what that
        // selection wrote over the first one's result.
        PassApplyContext context;
        context.keywords = keywords;
        return SelectPassPrograms(state, m_Shader.get(), context, m_Out);
    }
    int Id() const { return m_Shader->GetInstanceID(); }

    ShaderPtr m_Shader;
    PassRenderState m_ErrorPass;
    ParsedSubProgram* m_Out[kPassProgramSlots] = {};
};

// The {A} variants match best, but the fragment's code starts with "bad". Its set is rejected and
// purged from both stages, and the same call then settles on the empty set. The vertex variant is
// dropped although nothing failed in it, which keeps both stages on one keyword set.
TEST_F(PassSelection, FailedVariantMakesTheSameApplicationChooseTheNextBest)
{
    PassRenderState state;
    Place(state, 1, Stage(1, {{Keywords({kKeywordA}), ""}, {Keywords({}), ""}}));
    Place(state, 2, Stage(2, {{Keywords({kKeywordA}), "bad"}, {Keywords({}), "good"}}));
    EXPECT_EQ(Select(state, Keywords({kKeywordA})), kSelectOk);
    ASSERT_NE(m_Out[1], nullptr);
    ASSERT_NE(m_Out[2], nullptr);
    EXPECT_EQ(m_Out[1]->keywords, Keywords({}));
    EXPECT_EQ(m_Out[2]->keywords, Keywords({}));
    EXPECT_EQ(m_Out[0], nullptr);
    // Vertex variants with empty code never reach the hook, so they add nothing to this count.
    EXPECT_EQ(MetalCreations(), 2);  // the failing fragment and the good one
    EXPECT_EQ(state.GetRejectedSets(), std::vector<ShaderKeywordSet>{Keywords({kKeywordA})});
    // Both stages lost their rejected variant.
    EXPECT_EQ(state.GetProgram(1)->GetVariantCount(), 1u);
    EXPECT_EQ(state.GetProgram(2)->GetVariantCount(), 1u);
    EXPECT_FALSE(state.HasRejectedVariants());
    EXPECT_FALSE(state.broken);

    // A repeated selection has to hand back the same variant with its program already made, hence
    // the unchanged pointer here and the unchanged count of 2 below.
    ParsedSubProgram* const fragment = m_Out[2];
    EXPECT_EQ(Select(state, Keywords({kKeywordA})), kSelectOk);
    EXPECT_EQ(m_Out[2], fragment);
    // No variant has keyword B, so the empty set is chosen again.
    EXPECT_EQ(Select(state, Keywords({kKeywordB})), kSelectOk);
    EXPECT_EQ(MetalCreations(), 2);
    // A failure that a retry got past does not mark the shader as failed.
    EXPECT_FALSE(HasShaderFailedVariants(Id()));
}

// Asking for A tries "bad" first, then falls to the {B} variant, whose code also starts with
// "bad". With no fragment left the selection fails, both with and without an error shader to
// borrow programs from.
TEST_F(PassSelection, StageWithEveryVariantFailingFails)
{
    for (bool withErrorShader : {false, true})
    {
        // The first round leaves the shader marked as failed, which would hide a missing mark in
        // the second.
        ClearShaderVariantRegistries();
        if (withErrorShader)
            InstallErrorShader();
        PassRenderState state;
        Place(state, 1, Stage(1, {{Keywords({}), ""}}));
        Place(state, 2, Stage(2, {{Keywords({kKeywordA}), "bad"}, {Keywords({kKeywordB}), "bad too"}}));
        EXPECT_EQ(Select(state, Keywords({kKeywordA})), kSelectFailed);
        EXPECT_TRUE(state.broken);
        EXPECT_TRUE(HasShaderFailedVariants(Id()));
        // Borrowed programs alone do not count as using the error shader; that needs the
        // kSelectErrorShader result.
        EXPECT_FALSE(IsShaderUsingErrorShader(Id()));
        // Queued for the recheck that drops what cannot run.
        EXPECT_EQ(GetShaderRecheckList(), std::vector<int32_t>{Id()});
        EXPECT_TRUE(GetShaderReplaceList().empty());
        // Clearing the registries leaves the recheck list as it is, so it is drained here to let
        // the next round start empty.
        DrainDeferredLists();
        if (withErrorShader)
        {
            // The outputs are the error pass's own variants, not copies, so comparing pointers is
            // enough.
            EXPECT_EQ(m_Out[1], m_ErrorPass.GetProgram(1)->GetVariant(0));
            EXPECT_EQ(m_Out[2], m_ErrorPass.GetProgram(2)->GetVariant(0));
            EXPECT_NE(m_Out[2]->GetGpuProgram(), nullptr);
        }
        else
        {
            for (ParsedSubProgram* out : m_Out)
                EXPECT_EQ(out, nullptr);
        }
    }
}

TEST_F(PassSelection, RetriesStopAfterTen)
{
    PassRenderState state;
    ParsedProgram* fragment = new ParsedProgram(12, 2);
    // Each variant gets a keyword of its own, 100 to 111, so one rejection removes exactly one
    // variant.
    for (int k = 0; k < 12; ++k)
        fragment->AddSubProgram(new ParsedSubProgram("pass", 24, "bad", 3, nullptr, Keywords({100 + k})));
    Place(state, 2, fragment);
    EXPECT_EQ(Select(state, Keywords({})), kSelectFailed);
    // Ten attempts each create one program and reject one set, which leaves 12 - 10 = 2 variants
    // untried.
    EXPECT_EQ(MetalCreations(), 10);
    EXPECT_EQ(state.GetProgram(2)->GetVariantCount(), 2u);
    EXPECT_TRUE(HasShaderFailedVariants(Id()));
}

TEST_F(PassSelection, LinkedFragmentWithoutVertexDrawsWithTheErrorShader)
{
    {
        // A fragment program without a vertex stage is accepted as long as it is not linked, so
        // the failure below comes from the linked stage and not from the empty vertex slot.
        PassRenderState plain;
        Place(plain, 2, Stage(2, {{Keywords({}), "good"}}));
        EXPECT_EQ(Select(plain, Keywords({})), kSelectOk);
        EXPECT_NE(m_Out[2], nullptr);
    }
    PassRenderState state;
    Place(state, 2, Stage(2, {{Keywords({}), "linked"}}));
    // Without the error shader's programs the stand-in cannot draw.
    EXPECT_EQ(Select(state, Keywords({})), kSelectFailed);
    EXPECT_EQ(m_Out[2], nullptr);
    EXPECT_TRUE(HasShaderFailedVariants(Id()));

    ClearShaderVariantRegistries();
    InstallErrorShader();
    // The same pass state is selected again, so the failed attempt above must not have used up its
    // linked variant.
    EXPECT_EQ(Select(state, Keywords({})), kSelectErrorShader);
    EXPECT_EQ(m_Out[1], m_ErrorPass.GetProgram(1)->GetVariant(0));
    EXPECT_EQ(m_Out[2], m_ErrorPass.GetProgram(2)->GetVariant(0));
    EXPECT_TRUE(IsShaderUsingErrorShader(Id()));
    EXPECT_FALSE(HasShaderFailedVariants(Id()));
    // Queued to be replaced by the error shader as a whole.
    EXPECT_EQ(GetShaderReplaceList(), std::vector<int32_t>{Id()});
    EXPECT_EQ(GetShaderRecheckList(), std::vector<int32_t>{Id()}) << "from the failed selection before the error shader existed";
}

TEST_F(PassSelection, PlacingProgramsCarriesTheirRejectedSets)
{
    PassRenderState state;
    // A program with no variants can never be drawn with: adding it marks the pass broken and
    // leaves the slot null.
    ParsedProgram* unusable = new ParsedProgram(0, 1);
    state.AddProgram(1, unusable);
    unusable->Release();
    EXPECT_TRUE(state.broken);
    EXPECT_EQ(state.GetProgram(1), nullptr);

    PassRenderState other;
    ParsedProgram* program = Stage(2, {{Keywords({kKeywordA}), "good"}});
    // The set is rejected before the program joins the pass, so the pass can know of it only by
    // taking it over in AddProgram.
    program->RejectKeywordSet(Keywords({kKeywordA}));
    other.AddProgram(2, program);
    EXPECT_EQ(other.GetRejectedSets(), std::vector<ShaderKeywordSet>{Keywords({kKeywordA})});
    EXPECT_TRUE(other.HasRejectedVariants());
    other.PurgeRejected();
    // The purge removes the stage's one variant, and a stage left empty breaks the pass. The test
    // still holds its own reference, so the count can be read from the program directly.
    EXPECT_TRUE(other.broken);
    EXPECT_EQ(program->GetVariantCount(), 0u);
    program->Release();
}
}  // namespace passtest
