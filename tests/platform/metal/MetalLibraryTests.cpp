// Libraries from source: entry points, stage inputs and patches, compile
// errors; pipeline creation failures.
#include "MetalTestSupport.h"

using metal_test::Fixture;

TEST(MetalLibraries, EntryPointsAreFoundByQualifierWithTheirStageInputs)
{
    Fixture f;
    // The source mixes real entry points with decoys: a function in a comment, one inside a string
    // literal and a template helper without a qualifier. The last entry point has its patch
    // attribute ahead of the vertex qualifier, so a scan that expects the qualifier first on the
    // line would miss it.
    const char* source = R"(
#include <metal_stdlib>
using namespace metal;
// vertex float4 commented(int x) { }
struct VIn
{
    float4 position [[attribute(0)]];
    half4 colour [[attribute(3)]];
};
struct CP { float3 p [[attribute(1)]]; };
struct PatchIn
{
    patch_control_point<CP> cp;
    float4 extra [[attribute(2)]];
};
template <typename T> T twice(T v) { return v * 2; }
vertex float4 mtlClearVertexShader(VIn in [[stage_in]], constant float4x4& m [[buffer(0)]])
{
    const char* s = "fragment half4 notAnEntry() {";
    return in.position;
}
fragment half4 mtlClearFragmentShader(float4 p [[position]]) { return half4(1); }
kernel void patchKernel(uint id [[thread_position_in_grid]]) { }
[[patch(quad, 4)]] vertex float4 postTess(PatchIn in [[stage_in]]) { return in.extra; }
)";
    NSError* error = nullptr;
    MTLRef<MTLCompileOptions> options = MTLRef<MTLCompileOptions>::Adopt(new MTLCompileOptions());
    // Differs from the default, which the next test shows to be enabled, so the value read back
    // must have come from these options.
    options->setFastMathEnabled(false);
    MTLRef<MTLLibrary> lib = MTLRef<MTLLibrary>::Adopt(f.device->newLibraryWithSource(source, options.get(), &error));
    ASSERT_TRUE(lib);
    EXPECT_EQ(error, nullptr);
    EXPECT_FALSE(lib->fastMathEnabled());
    // The whole list is compared, so a decoy that slipped in would fail here, and so would an
    // order other than that of the source.
    EXPECT_EQ(lib->functionNames(),
              (std::vector<std::string>{"mtlClearVertexShader", "mtlClearFragmentShader", "patchKernel", "postTess"}));

    struct Expect
    {
        const char* name;
        MTLFunctionType type;
        MTLPatchType patch;
        // -1 marks a function that is not a patch function; for postTess the 4 comes from
        // patch(quad, 4).
        NSInteger controlPoints;
    } expected[] = {
        {"mtlClearVertexShader", MTLFunctionTypeVertex, MTLPatchTypeNone, -1},
        {"mtlClearFragmentShader", MTLFunctionTypeFragment, MTLPatchTypeNone, -1},
        {"patchKernel", MTLFunctionTypeKernel, MTLPatchTypeNone, -1},
        {"postTess", MTLFunctionTypeVertex, MTLPatchTypeQuad, 4},
    };
    for (const Expect& e : expected)
    {
        MTLRef<MTLFunction> fn = MTLRef<MTLFunction>::Adopt(lib->newFunctionWithName(e.name));
        ASSERT_TRUE(fn) << e.name;
        EXPECT_EQ(fn->name(), e.name);
        EXPECT_EQ(fn->functionType(), e.type) << e.name;
        EXPECT_EQ(fn->patchType(), e.patch) << e.name;
        EXPECT_EQ(fn->patchControlPointCount(), e.controlPoints) << e.name;
    }
    // The lookup gives nil for a name that is not an entry point. Nothing is owned in that case,
    // so the result needs no Adopt.
    EXPECT_EQ(lib->newFunctionWithName("commented"), nullptr);
    EXPECT_EQ(lib->newFunctionWithName("notAnEntry"), nullptr);
    EXPECT_EQ(lib->newFunctionWithName("twice"), nullptr);

    MTLRef<MTLFunction> clear = MTLRef<MTLFunction>::Adopt(lib->newFunctionWithName("mtlClearVertexShader"));
    const std::vector<MTLVertexAttribute>& in = clear->vertexAttributes();
    // Only the members of the stage_in struct count; the buffer argument m is not an attribute.
    // The index is the number in the attribute qualifier and not the position in the struct, so
    // the second member, colour, has index 3.
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].name, "position");
    EXPECT_EQ(in[0].attributeIndex, 0u);
    EXPECT_EQ(in[0].attributeType, MTLDataTypeFloat4);
    EXPECT_EQ(in[1].attributeIndex, 3u);
    EXPECT_EQ(in[1].attributeType, MTLDataTypeHalf4);

    MTLRef<MTLFunction> post = MTLRef<MTLFunction>::Adopt(lib->newFunctionWithName("postTess"));
    const std::vector<MTLVertexAttribute>& stage = post->stageInputAttributes();
    // The control point member is replaced by the fields of CP, so cp yields the float3 p, flagged
    // as control point data. The plain member extra is flagged as data for the whole patch and
    // keeps its index 2.
    ASSERT_EQ(stage.size(), 2u);
    EXPECT_TRUE(stage[0].patchControlPointData);
    EXPECT_EQ(stage[0].attributeType, MTLDataTypeFloat3);
    EXPECT_TRUE(stage[1].patchData);
    EXPECT_EQ(stage[1].attributeIndex, 2u);
}

TEST(MetalLibraries, SourceThatDoesNotScanFailsWithDescriptionAndReason)
{
    Fixture f;
    struct Case
    {
        const char* source;
        const char* reasonHas;
    } cases[] = {
        {"vertex float4 v() {\n  return 0;\n", "program_source:1:"},
        {"fragment half4 p() { return 1; }\n}\n", "program_source:2:"},
        {"kernel void k(uint i [[thread_position_in_grid]) { }", "unbalanced"},
        {"/* never closed\nvertex float4 v() { }", "unterminated"},
        {"#error the build wanted this\n", "the build wanted this"},
        {"vertex float4 v() { return 0; }\nvertex float4 v() { return 1; }\n", "redefinition of 'v'"},
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, so an error left by an earlier one cannot satisfy the assert below.
        NSError* error = nullptr;
        MTLLibrary* lib = f.device->newLibraryWithSource(c.source, nullptr, &error);
        EXPECT_EQ(lib, nullptr) << c.source;
        ASSERT_NE(error, nullptr) << c.source;
        EXPECT_EQ(error->localizedDescription(), "Compilation failed");
        // Only a part of the reason is matched, which leaves the rest of the wording free to
        // change.
        EXPECT_NE(error->localizedFailureReason().find(c.reasonHas), std::string::npos) << error->localizedFailureReason();
    }
    // A library without entry points compiles; asking it for one gives nil.
    NSError* error = nullptr;
    MTLRef<MTLLibrary> empty = MTLRef<MTLLibrary>::Adopt(f.device->newLibraryWithSource("struct S { int a; };", nullptr, &error));
    ASSERT_TRUE(empty);
    // Null options mean the defaults, and fast math is on by default.
    EXPECT_TRUE(empty->fastMathEnabled());
    EXPECT_EQ(empty->newFunctionWithName("vprog"), nullptr);
}

TEST(MetalLibraries, PipelineCreationFailuresReturnNilWithAReason)
{
    Fixture f;
    NSError* error = nullptr;
    // One library supplies a function of each kind, so the cases below can put a valid function in
    // the wrong place. Here t is the patch function that the tessellation cases need.
    MTLRef<MTLLibrary> lib = MTLRef<MTLLibrary>::Adopt(f.device->newLibraryWithSource(
        "vertex float4 v() { return 0; }\nfragment half4 p() { return 1; }\nkernel void k() { }\n"
        "[[patch(triangle, 3)]] vertex float4 t() { return 0; }",
        nullptr, &error));
    ASSERT_TRUE(lib);
    MTLRef<MTLFunction> v = MTLRef<MTLFunction>::Adopt(lib->newFunctionWithName("v"));
    MTLRef<MTLFunction> p = MTLRef<MTLFunction>::Adopt(lib->newFunctionWithName("p"));
    MTLRef<MTLFunction> k = MTLRef<MTLFunction>::Adopt(lib->newFunctionWithName("k"));
    MTLRef<MTLFunction> t = MTLRef<MTLFunction>::Adopt(lib->newFunctionWithName("t"));

    struct Case
    {
        const char* what;
        // Applies one change to a descriptor that is otherwise valid, so the outcome can be put
        // down to that change. The first case changes nothing and proves that the starting point
        // is accepted.
        std::function<void(MTLRenderPipelineDescriptor*)> set;
        bool ok;
    } cases[] = {
        {"complete", [&](MTLRenderPipelineDescriptor*) {}, true},
        {"no vertex function", [&](MTLRenderPipelineDescriptor* d) { d->vertexFunction.reset(); }, false},
        {"fragment function as vertex", [&](MTLRenderPipelineDescriptor* d) { d->vertexFunction = p; }, false},
        {"kernel as fragment", [&](MTLRenderPipelineDescriptor* d) { d->fragmentFunction = k; }, false},
        {"blending on an integer format", [&](MTLRenderPipelineDescriptor* d) {
             // Format and blending are refused only together: the next case uses the same integer
             // format without blending and succeeds.
             d->colorAttachments[0].pixelFormat = MTLPixelFormatRGBA32Uint;
             d->colorAttachments[0].blendingEnabled = true;
         }, false},
        {"integer format without blending", [&](MTLRenderPipelineDescriptor* d) {
             d->colorAttachments[0].pixelFormat = MTLPixelFormatRGBA32Uint;
         }, true},
        {"depth format as colour", [&](MTLRenderPipelineDescriptor* d) {
             d->colorAttachments[0].pixelFormat = MTLPixelFormatDepth32Float;
         }, false},
        {"unsupported sample count", [&](MTLRenderPipelineDescriptor* d) { d->sampleCount = 8; }, false},
        {"tessellation factor above 16", [&](MTLRenderPipelineDescriptor* d) {
             // Both tessellation cases use the patch function, so the factor of 64 is what gets
             // refused. The last case sets no factor and thus relies on the descriptor's default
             // being accepted.
             d->vertexFunction = t;
             d->maxTessellationFactor = 64;
         }, false},
        {"tessellation factor 16", [&](MTLRenderPipelineDescriptor* d) { d->vertexFunction = t; }, true},
    };
    for (const Case& c : cases)
    {
        // Built anew on each turn, so that no case inherits the change of the one before.
        MTLRef<MTLRenderPipelineDescriptor> d = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
        d->vertexFunction = v;
        d->fragmentFunction = p;
        d->colorAttachments[0].pixelFormat = MTLPixelFormatBGRA8Unorm;
        // Runs after the valid values are set, so the case's change overrides them.
        c.set(d.get());
        NSError* e = nullptr;
        MTLRef<MTLRenderPipelineState> s =
            MTLRef<MTLRenderPipelineState>::Adopt(f.device->newRenderPipelineStateWithDescriptor(d.get(), &e));
        // State and error exclude each other: success gives a state and leaves the error null,
        // failure gives nil and sets the error.
        EXPECT_EQ(static_cast<bool>(s), c.ok) << c.what;
        EXPECT_EQ(e == nullptr, c.ok) << c.what;
        if (e != nullptr)
        {
            EXPECT_FALSE(e->localizedDescription().empty());
            EXPECT_FALSE(e->localizedFailureReason().empty());
        }
    }
    MTLRef<MTLComputePipelineState> ok = MTLRef<MTLComputePipelineState>::Adopt(f.device->newComputePipelineStateWithFunction(k.get(), &error));
    EXPECT_TRUE(ok);
    // The state hands back the very function object it was made from, not an equal copy.
    EXPECT_EQ(ok->function(), k.get());
    // A vertex function is refused for a compute pipeline. Adopting the nil result gives an empty
    // reference, which tests as false.
    EXPECT_FALSE(MTLRef<MTLComputePipelineState>::Adopt(f.device->newComputePipelineStateWithFunction(v.get(), &error)));
    ASSERT_NE(error, nullptr);
    // The reason has to name the offending function, in quotes.
    EXPECT_NE(error->localizedFailureReason().find("'v'"), std::string::npos);
    // Failed creations are reported through the error argument alone and leave no validation
    // report behind.
    EXPECT_TRUE(f.device->validationReports().empty());
}
