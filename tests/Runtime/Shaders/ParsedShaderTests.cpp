// The runtime form of whole shaders: queue names, the subshader chosen by
// level of detail and render pipeline, use-passes, fallbacks and dependencies
// found through the name registry, and unsupported passes removed.
#include <gtest/gtest.h>

#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"

namespace parsedshadertest
{
using namespace runtimetest;

// The name is matched without regard to case and an offset is added to its base queue:
// "transparent+1" gives 3000 + 1, "Geometry-100" gives 2000 - 100, and "Background 5" gives 1000 +
// 5 with a space in place of the sign. Other trailing text rejects the name, and an offset too
// large for an int saturates at 2147483647.
TEST(QueueNames, NamesWithOffsets)
{
    const struct
    {
        const char* text;
        bool found;
        int queue;
    } cases[] = {{"Transparent", true, 3000}, {"transparent+1", true, 3001}, {"Geometry-100", true, 1900},
        {"Overlay", true, 4000}, {"Background 5", true, 1005}, {"AlphaTest", true, 2450}, {"GeometryX", false, 0},
        {"", false, 0}, {"Geometry+99999999999999", true, 2147483647}};
    for (const auto& c : cases)
    {
        int queue = 0;
        EXPECT_EQ(c.found, ParseQueueName(c.text, queue)) << c.text;
        // The 0 in the table's rejected rows is only a filler: what the parser leaves in the
        // output after a failure is not checked.
        if (c.found)
        {
            EXPECT_EQ(c.queue, queue) << c.text;
        }
    }
}

class ParsedShaders : public RuntimeTest
{
};

TEST_F(ParsedShaders, AnUndefinedQueueIsLoggedAndTheDefaultKept)
{
    OutputCapture capture;
    Shader* shader = Keep(BuildShader("Q", {SubShader({NormalPass("P")}, 0, {{"Queue", "GeometryX"}})}));
    // The rejected tag leaves the queue at 2000, the same base that "Geometry-100" counts from.
    EXPECT_EQ(2000, shader->GetShaderFormShader()->queue);
    // At least one entry is asked for, not exactly one, so reading the tags more than once during
    // a build does not fail the test.
    EXPECT_LE(1, capture.CountEntry("Shader Q uses undefined Queue: 'GeometryX'"));
    Shader* ok = Keep(BuildShader("T", {SubShader({NormalPass("P")}, 0, {{"Queue", "Transparent+1"}})}));
    EXPECT_EQ(3001, ok->GetShaderFormShader()->queue);
    EXPECT_EQ(3001, ok->GetShaderFormShader()->GetSubShaderQueue(0));
}

TEST_F(ParsedShaders, LevelOfDetailAndRenderPipelineChooseTheSubShader)
{
    // The limit has to be set before the build, because the active index is read straight after
    // it. With 200 the subshader of level 300 is too detailed and the one of level 100 is taken.
    SetGlobalMaximumShaderLOD(200);
    Shader* shader = Keep(BuildShader("Lod", {SubShader({NormalPass("High")}, 300), SubShader({NormalPass("Low")}, 100)}));
    ParsedShader* runtime = shader->GetShaderFormShader();
    EXPECT_EQ(1, runtime->activeSubShader);
    SetGlobalMaximumShaderLOD(2147483647);
    // The choice is stored in the runtime form, so the test asks for it again after changing the
    // global limit. Now 300 fits as well, and the earlier subshader wins.
    runtime->ChooseSubShaders(shader);
    EXPECT_EQ(0, runtime->activeSubShader);

    // The first subshader is tagged for pipeline X and is passed over until that pipeline is the
    // global one; the untagged second subshader serves until then.
    Shader* pipeline = Keep(BuildShader("Pipe",
        {SubShader({NormalPass("Srp")}, 0, {{"RenderPipeline", "X"}}), SubShader({NormalPass("Builtin")})}));
    EXPECT_EQ(1, pipeline->GetShaderFormShader()->activeSubShader);
    SetGlobalRenderPipeline("X");
    pipeline->GetShaderFormShader()->ChooseSubShaders(pipeline);
    EXPECT_EQ(0, pipeline->GetShaderFormShader()->activeSubShader);
    SetGlobalRenderPipeline("");
}

TEST_F(ParsedShaders, UsePassTakesEveryPassOfTheNameInAnyCase)
{
    // Other is registered before User is built, since the use-pass finds its source by name. Two
    // passes of the first subshader match, and the match in the second subshader is not taken, so
    // User ends up with 1 + 2 = 3 passes.
    Register(BuildShader("Other", {SubShader({NormalPass("ShadowCaster", {{"LIGHTMODE", "ShadowCaster"}}),
                                             NormalPass("Forward"), NormalPass("SHADOWCASTER")}),
                                      SubShader({NormalPass("shadowcaster")})}));
    Shader* user = Keep(BuildShader("User", {SubShader({NormalPass("Own"), UsePass("Other/SHADOWCASTER")})}));
    ParsedSubShader* sub = user->GetShaderFormShader()->subShaders[0];
    ASSERT_EQ(3u, sub->passes.size());
    EXPECT_EQ("ShadowCaster", sub->passes[1]->name);
    EXPECT_EQ("SHADOWCASTER", sub->passes[2]->name);
    EXPECT_EQ(2, sub->passes[1]->refCount) << "shared with Other";
    // Two passes came from Other, yet it is listed once as a dependency.
    ASSERT_EQ(1u, user->GetDependencies().size());

    // A use-pass that finds nothing drops its subshader.
    Shader* missing = Keep(BuildShader("Missing", {SubShader({UsePass("Nobody/Pass")}), SubShader({NormalPass("Ok")})}));
    ASSERT_EQ(1u, missing->GetShaderFormShader()->subShaders.size());
    EXPECT_EQ("Ok", missing->GetShaderFormShader()->subShaders[0]->passes[0]->name);
}

TEST_F(ParsedShaders, FallbacksAppendCopiesAndReportWhatIsMissing)
{
    Register(BuildShader("Base", {SubShader({NormalPass("B")}, 0, {{"Queue", "Overlay"}})}));
    OutputCapture capture;
    Shader* a = Keep(BuildShader("A", {SubShader({NormalPass("A")})}, "Base"));
    ParsedShader* runtime = a->GetShaderFormShader();
    // The fallback's subshader goes behind the shader's own, so index 0 stays A's and index 1
    // comes from Base.
    ASSERT_EQ(2u, runtime->subShaders.size());
    EXPECT_TRUE(runtime->subShaders[1]->fromFallback);
    EXPECT_EQ(4000, runtime->subShaders[1]->queue) << "read again from the copied tags";

    // A shader naming itself as fallback gets nothing appended and its fallback name is emptied,
    // which keeps it from depending on itself.
    Shader* self = Keep(BuildShader("Self", {SubShader({NormalPass("S")})}, "Self"));
    EXPECT_EQ(1u, self->GetShaderFormShader()->subShaders.size());
    EXPECT_TRUE(self->GetShaderFormShader()->fallbackName.empty());

    // A fallback drawing with the error shader lends nothing.
    Shader* error = Keep(BuildShader("Error", {SubShader({NormalPass("E")})}));
    // The default form is set before Broken is built, because a shader without subshaders has only
    // that form to draw with.
    Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
    Register(BuildShader("Broken", {}));
    // D's only pass is unavailable and its fallback lends nothing, so D ends up unsupported. The
    // fallback exists by name, hence a message other than the one for a name that is not found.
    Shader* d = Keep(BuildShader("D", {SubShader({NormalPass("D", {}, "unavailable")})}, "Broken"));
    EXPECT_FALSE(d->IsSupported());
    EXPECT_NE(std::string::npos, capture.console.find("Shader 'D': failed to set fallback shader 'Broken'\n"));

    Keep(BuildShader("C", {SubShader({NormalPass("C")})}, "Nowhere"));
    EXPECT_NE(std::string::npos, capture.console.find("Shader 'C': fallback shader 'Nowhere' not found\n"));
    // The capture has been running since before Self was built, so this covers both fallback
    // messages.
    EXPECT_EQ(std::string::npos, capture.console.find("'Self'"));
}

TEST_F(ParsedShaders, UnsupportedPassesAndSubShadersAreRemoved)
{
    GetGraphicsCaps().renderTextureSupport = 1;
    OutputCapture capture;
    // Only a grab pass survives: the subshader goes with the warning.
    Shader* grab = Keep(BuildShader("Grabby",
        {SubShader({GrabPass(), NormalPass("Fwd", {{"LIGHTMODE", "ForwardBase"}}, "unavailable")}), SubShader({NormalPass("Ok")})}));
    ASSERT_EQ(1u, grab->GetShaderFormShader()->subShaders.size());
    EXPECT_EQ("Ok", grab->GetShaderFormShader()->subShaders[0]->passes[0]->name);
    EXPECT_NE(std::string::npos, capture.console.find("WARNING: Shader Unsupported: 'Grabby' - All passes removed\n"));

    // A failing pass of a path takes the other passes of that path along.
    Shader* path = Keep(BuildShader("Paths", {SubShader({NormalPass("Base", {{"LIGHTMODE", "ForwardBase"}}),
                                                  NormalPass("Add", {{"LIGHTMODE", "ForwardAdd"}}, "unavailable"),
                                                  NormalPass("Caster", {{"LIGHTMODE", "ShadowCaster"}})})}));
    ParsedSubShader* sub = path->GetShaderFormShader()->subShaders[0];
    // ForwardBase and ForwardAdd belong to one path, so the failing Add pass removes Base too. The
    // shadow caster is outside that path and stays.
    ASSERT_EQ(1u, sub->passes.size());
    EXPECT_EQ("Caster", sub->passes[0]->name);
    // The index is counted after the removal: the caster was third in the source and is now at 0.
    EXPECT_EQ(0, sub->shadowCasterPass);

    // A failing pass without a light mode dooms the subshader silently.
    capture.console.clear();
    Shader* plain = Keep(BuildShader("Plain", {SubShader({NormalPass("P", {}, "unavailable")}), SubShader({NormalPass("Q")})}));
    EXPECT_EQ(1u, plain->GetShaderFormShader()->subShaders.size());
    EXPECT_EQ(std::string::npos, capture.console.find("Plain"));
}

TEST_F(ParsedShaders, TagQueriesAndPathSubShaders)
{
    Shader* shader = Keep(BuildShader("Paths",
        {SubShader({NormalPass("V", {{"LIGHTMODE", "Vertex"}})}, 0, {{"RenderType", "Opaque"}}),
            SubShader({NormalPass("F", {{"LIGHTMODE", "ForwardBase"}}), NormalPass("D", {{"LIGHTMODE", "MotionVectors"}})},
                0, {{"IgnoreProjector", "True"}})}));
    ParsedShader* runtime = shader->GetShaderFormShader();
    EXPECT_EQ(0, runtime->pathSubShaders[0]);
    // ForwardBase in the second subshader would fill entry 2, but the Vertex pass already gave
    // entry 0 to subshader 0, so entry 2 stays at -1.
    EXPECT_EQ(-1, runtime->pathSubShaders[2]) << "a lower path has an earlier subshader";
    EXPECT_EQ(-1, runtime->pathSubShaders[5]);
    EXPECT_EQ(GetShaderTagID("Opaque"), runtime->FindTagValue(kShaderTagRenderType, true));
    // With true the tag in the second subshader is not seen and 0 comes back for no value; with
    // false the search reaches that subshader too.
    EXPECT_EQ(0, runtime->FindTagValue(kShaderTagIgnoreProjector, true));
    EXPECT_EQ(GetShaderTagID("True"), runtime->FindTagValue(kShaderTagIgnoreProjector, false));
    // This query answers with the subshader's index, so a miss has to be -1, as 0 is a valid
    // answer.
    EXPECT_EQ(1, shader->GetSubShaderWithTagValue(kShaderTagIgnoreProjector, GetShaderTagID("True")));
    EXPECT_EQ(-1, shader->GetSubShaderWithTagValue(kShaderTagDisableBatching, kShaderTagTrue));
}
}  // namespace parsedshadertest
