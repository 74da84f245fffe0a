// The GPU-order thread's replay of encoded work on a GLES 3.2 context of
// the device's own.  Texture memory stays the bytes Metal sees: a pass
// uploads what changed since the GL copy was made, draws, and reads its
// colour attachments back before its store actions run.  Buffers are copied
// range by range as each command reads them, never earlier, so the CPU may
// go on writing other parts of a shared buffer.
#include "platform/metal/MetalInternal.h"

#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <unordered_map>

namespace metal_standin
{
namespace
{
// Runs recorded render and compute commands through GLES and hands the results back to Metal-side
// memory. A set of lookup functions translates formats and enums; the executor's Impl keeps GL
// copies, compiled programs and cached GL state from one pass to the next. RunPass sweeps dead
// copies, attaches the targets, applies load actions, replays the commands that draw, then reads
// colour back. RunCompute sweeps and replays too, and Dispatch copies back its own results. A
// generation number on each copy, compared with the storage's, decides when to upload. Every step
// needs the context that Create makes current on the calling thread.
struct ExecFormat
{
    GLenum internal, format, type;
    int channels;
    // Memory holds blue first while the GL copy is plain RGBA, so UploadSlice swaps bytes 0 and 2
    // of each texel on the way in and ReadBack swaps them again on the way out. Shaders and clears
    // therefore work in RGBA order and need no swap of their own.
    bool swapRB;
    bool floats;  // read back as floats
    bool integer;
    // One byte a texel that shaders read as alpha, colour zero: held as a
    // red texture whose channels are swizzled.
    bool alphaOnly;
};

// Gives the GL triple for one pixel format. False leaves `out` untouched, and that is how callers
// learn that GLES gets no copy of the texture: ColorTexture and CubeTexture then return 0, and
// Attach fails the pass. A format added here must also fit ReadBack, which rebuilds texels from
// `channels`, `type` and the flags.
bool ExecFormatOf(MTLPixelFormat f, ExecFormat& out)
{
    switch (f)
    {
        case MTLPixelFormatRGBA8Unorm: out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, false}; return true;
        case MTLPixelFormatRGBA8Unorm_sRGB: out = {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, false}; return true;
        case MTLPixelFormatBGRA8Unorm: out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true, false, false, false}; return true;
        case MTLPixelFormatBGRA8Unorm_sRGB: out = {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true, false, false, false}; return true;
        case MTLPixelFormatA8Unorm: out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, true}; return true;
        case MTLPixelFormatR8Unorm: out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, false}; return true;
        case MTLPixelFormatRG8Unorm: out = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false, false, false}; return true;
        case MTLPixelFormatRGBA16Float: out = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 4, false, true, false, false}; return true;
        case MTLPixelFormatRGBA32Float: out = {GL_RGBA32F, GL_RGBA, GL_FLOAT, 4, false, true, false, false}; return true;
        case MTLPixelFormatR32Float: out = {GL_R32F, GL_RED, GL_FLOAT, 1, false, true, false, false}; return true;
        case MTLPixelFormatR16Float: out = {GL_R16F, GL_RED, GL_HALF_FLOAT, 1, false, true, false, false}; return true;
        case MTLPixelFormatRG16Float: out = {GL_RG16F, GL_RG, GL_HALF_FLOAT, 2, false, true, false, false}; return true;
        case MTLPixelFormatR32Uint: out = {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 1, false, false, true, false}; return true;
        default: return false;
    }
}

// GL_NONE does double duty: Attach treats it as an attachment it cannot make, while BindTexture
// uses it to tell colour formats from depth and stencil ones.
GLenum ExecDepthFormatOf(MTLPixelFormat f)
{
    switch (f)
    {
        case MTLPixelFormatDepth32Float: return GL_DEPTH_COMPONENT32F;
        case MTLPixelFormatDepth32Float_Stencil8: return GL_DEPTH32F_STENCIL8;
        case MTLPixelFormatStencil8: return GL_STENCIL_INDEX8;
        default: return GL_NONE;
    }
}

GLenum ExecCompare(MTLCompareFunction f)
{
    // Indexed directly by the Metal enum, so the order must follow its values:
    // MTLCompareFunctionLessEqual is 3 and lands on GL_LEQUAL. The bound check on the return keeps
    // a larger value from reading past the table and gives GL_ALWAYS.
    static const GLenum kCompare[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f <= MTLCompareFunctionAlways ? kCompare[f] : GL_ALWAYS;
}

GLenum ExecStencilOp(MTLStencilOperation o)
{
    // In the order of MTLStencilOperation. GL_INCR and GL_DECR are the clamping forms, so they sit
    // at 3 and 4, and the wrapping forms come last at 6 and 7.
    static const GLenum kOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return o <= MTLStencilOperationDecrementWrap ? kOps[o] : GL_KEEP;
}

GLenum ExecBlendFactor(MTLBlendFactor f)
{
    // In the order of MTLBlendFactor, from zero (0) to source alpha saturated (10). Any factor
    // past that entry becomes GL_ONE.
    static const GLenum kFactors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                      GL_SRC_ALPHA_SATURATE};
    return f <= MTLBlendFactorSourceAlphaSaturated ? kFactors[f] : GL_ONE;
}

GLenum ExecBlendOp(MTLBlendOperation o)
{
    // In the order of MTLBlendOperation: add, subtract, reverse subtract, min, max. A value beyond
    // max falls back to adding.
    static const GLenum kOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return o <= MTLBlendOperationMax ? kOps[o] : GL_FUNC_ADD;
}

GLenum ExecPrimitive(MTLPrimitiveType t)
{
    // In the order of MTLPrimitiveType, so a triangle strip, value 4, picks the last entry.
    // Unknown values draw as separate triangles.
    static const GLenum kModes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
    return t <= MTLPrimitiveTypeTriangleStrip ? kModes[t] : GL_TRIANGLES;
}

// Repeat and mirrored repeat have direct GL equivalents here; every other address mode is sampled
// as clamp to edge.
GLint ExecAddress(MTLSamplerAddressMode m)
{
    switch (m)
    {
        case MTLSamplerAddressModeRepeat: return GL_REPEAT;
        case MTLSamplerAddressModeMirrorRepeat: return GL_MIRRORED_REPEAT;
        default: return GL_CLAMP_TO_EDGE;
    }
}

// How one vertex attribute is described to GL. `integer` chooses glVertexAttribIPointer, which
// keeps whole numbers whole, and `bytes` is the attribute's size in memory, from which
// ExecVertexPlan works out how far an element reaches.
struct ExecVertexFormat
{
    GLint size;
    GLenum type;
    GLboolean normalized;
    bool integer;
    NSUInteger bytes;
};

// False for any format not listed, which also covers unused attribute slots; ExecVertexPlan leaves
// those attributes out of the plan. Keep `bytes` equal to component count times component size, as
// in Half4: 4 times 2 is 8. Too small a value would cut the last vertex short in the upload.
bool ExecVertexFormatOf(NSUInteger f, ExecVertexFormat& out)
{
    switch (f)
    {
        case MTLVertexFormatUChar4Normalized: out = {4, GL_UNSIGNED_BYTE, GL_TRUE, false, 4}; return true;
        case MTLVertexFormatHalf2: out = {2, GL_HALF_FLOAT, GL_FALSE, false, 4}; return true;
        case MTLVertexFormatHalf4: out = {4, GL_HALF_FLOAT, GL_FALSE, false, 8}; return true;
        case MTLVertexFormatFloat: out = {1, GL_FLOAT, GL_FALSE, false, 4}; return true;
        case MTLVertexFormatFloat2: out = {2, GL_FLOAT, GL_FALSE, false, 8}; return true;
        case MTLVertexFormatFloat3: out = {3, GL_FLOAT, GL_FALSE, false, 12}; return true;
        case MTLVertexFormatFloat4: out = {4, GL_FLOAT, GL_FALSE, false, 16}; return true;
        case MTLVertexFormatInt: out = {1, GL_INT, GL_FALSE, true, 4}; return true;
        case MTLVertexFormatUInt: out = {1, GL_UNSIGNED_INT, GL_FALSE, true, 4}; return true;
        default: return false;
    }
}

// The GL copy of one slice of a texture's memory (a cube's face, an
// array's layer), or of a whole cube as shaders sample it.
struct ExecMirror
{
    // Weak, so a copy does not keep texture memory alive. It also tells a storage from a later one
    // allocated at the same address, which the raw pointer used as the map key cannot do.
    std::weak_ptr<TextureStorage> owner;
    GLuint texture = 0;       // single-sample colour, or a cube of six faces
    GLuint renderbuffer = 0;  // multisampled colour, and stencil alone
    GLuint depthTexture = 0;  // single-sample depth (with its stencil): shaders sample it
    GLenum depthInternal = GL_NONE;
    // Starts at 0 and is set to the storage's generation after an upload, a clear or a read-back.
    // Equal numbers mean the GL copy can be used as it is.
    uint64_t generation = 0;  // of the bytes the GL copy holds
};

// One attribute within its buffer. `location` is the attribute's index in the Metal vertex
// descriptor, so the GLSL inputs must use the same numbers, and `offset` counts from the start of
// an element.
struct ExecAttributePlan
{
    GLuint location;
    ExecVertexFormat format;
    NSUInteger offset;
};

// One vertex buffer of a pipeline's vertex descriptor and the attributes
// that read it.
struct ExecBufferPlan
{
    // `divisor` is at least 1, because Draw divides instance numbers by it. `extent` may be
    // smaller than `stride`, which lets the last element of a buffer lack its trailing padding.
    NSUInteger buffer, stride, divisor, extent;  // extent: last attribute byte of an element
    MTLVertexStepFunction step;
    std::vector<ExecAttributePlan> attributes;
};

// What ProgramFor caches for a pipeline. A program that failed to compile or link stays cached
// with `ok` false, so later draws and dispatches give up at once and do not compile it again. The
// reflected maps stay empty in that case.
struct ExecProgram
{
    GLuint program = 0;
    bool ok = false;
    std::vector<ExecBufferPlan> vertexPlan;
    std::map<int, GLint> uniformSizes;  // binding: block size
    std::map<int, GLint> storageSizes;  // binding: fixed part of the block
    std::set<int> imageUnits;           // units of the image uniforms
};

// The fixed-function state a draw asks for; set again only when it differs
// from the last draw's.
struct ExecFixedState
{
    // ApplyFixedState also reads the pass's size and whether it has depth and stencil, which are
    // not part of this key. RunPass makes up for that by dropping `fixedValid` at the start of
    // each replay. Any new state that ApplyFixedState reads must be added here or be constant for
    // a whole pass.
    uint64_t pipeline;
    const void* depthStencil;
    uint32_t stencilReference;
    uint32_t cull, winding;
    float depthBias, slopeScale;
    bool hasViewport, hasScissor;
    MTLViewport viewport;
    MTLScissorRect scissor;

    // Viewport and scissor are compared byte by byte, so Draw fills both with zeros when they are
    // unset. Otherwise leftover numbers in an unused rectangle would make equal states look
    // different and force the state to be set again.
    bool operator==(const ExecFixedState& o) const
    {
        return pipeline == o.pipeline && depthStencil == o.depthStencil && stencilReference == o.stencilReference && cull == o.cull &&
               winding == o.winding && depthBias == o.depthBias && slopeScale == o.slopeScale && hasViewport == o.hasViewport &&
               hasScissor == o.hasScissor && memcmp(&viewport, &o.viewport, sizeof(viewport)) == 0 &&
               memcmp(&scissor, &o.scissor, sizeof(scissor)) == 0;
    }
};

// Groups the descriptor's attributes by the buffer they read, so Draw uploads each buffer's range
// once however many attributes share it. With a Float3 at offset 0 and a Float2 at offset 12 in
// one buffer, the result is one plan with two attributes and an extent of 20.
std::vector<ExecBufferPlan> ExecVertexPlan(const MTLVertexDescriptor& vd)
{
    std::vector<ExecBufferPlan> plans;
    for (int a = 0; a < 16; ++a)
    {
        const MTLVertexAttributeDescriptor& attr = vd.attributes[a];
        ExecVertexFormat f;
        // Both tests must come before the layout lookup: the buffer index goes straight into
        // `layouts` here and into the bound buffers in Draw.
        if (!ExecVertexFormatOf(attr.format, f) || attr.bufferIndex >= static_cast<NSUInteger>(kMTLMaxBufferArguments))
            continue;
        auto plan = std::find_if(plans.begin(), plans.end(), [&](const ExecBufferPlan& b) { return b.buffer == attr.bufferIndex; });
        if (plan == plans.end())
        {
            const MTLVertexBufferLayoutDescriptor& layout = vd.layouts[attr.bufferIndex];
            // A step rate of 0 is raised to 1, since Draw divides by this number for per-instance
            // buffers. The extent starts at 0 and grows as attributes are added below.
            plans.push_back(ExecBufferPlan{attr.bufferIndex, layout.stride, std::max<NSUInteger>(1, layout.stepRate), 0,
                                           layout.stepFunction, {}});
            // push_back may move the vector's storage, which invalidates the iterator find_if
            // returned, so it is taken afresh from the end.
            plan = plans.end() - 1;
        }
        plan->extent = std::max(plan->extent, attr.offset + f.bytes);
        plan->attributes.push_back(ExecAttributePlan{static_cast<GLuint>(a), f, attr.offset});
    }
    return plans;
}

// One attachment of the pass being replayed, filled by Attach. A null `texture` means the slot is
// empty. Both pointers are borrowed: the texture belongs to the pass descriptor, the mirror to one
// of the maps in Impl, so neither should be used once the pass is over.
struct ExecAttachment
{
    MTLTexture* texture = nullptr;
    ExecMirror* mirror = nullptr;
    NSUInteger level = 0;
    NSUInteger slice = 0;  // of the storage
    bool multisample = false;
    bool glClears = false;  // a single-sample colour cleared by GL, not uploaded
};
}

// All GL objects and the record of what GL is currently set to. The cached fields below are
// trusted without asking GL, so code that changes the program, an attribute divisor or an enabled
// array has to update the matching field too.
struct GLExecutor::Impl
{
    // Holds the context for as long as the executor lives; `gl` is a plain pointer obtained from
    // it.
    std::shared_ptr<EAGLContext> context;
    const GLESFunctions* gl = nullptr;
    GLuint framebuffer = 0, resolveFramebuffer = 0, resolveTexture = 0, vertexArray = 0;
    GLuint vertexBuffers[kMTLMaxBufferArguments] = {};
    std::map<int, GLuint> uniformBuffers, storageBuffers;
    GLuint indexBuffer = 0;
    // References into these maps stay good while entries are added, because node-based containers
    // do not move their elements. Attachments rely on that when they keep an ExecMirror pointer
    // through a pass in which textures gain new copies.
    std::unordered_map<TextureStorage*, ExecMirror> mirrors;
    // The slices past the first, drawn into or shown by views.
    std::map<std::pair<TextureStorage*, NSUInteger>, ExecMirror> sliceMirrors;
    // Cubes as samplerCube reads them, keyed by their first face's slice.
    std::map<std::pair<TextureStorage*, NSUInteger>, ExecMirror> cubeMirrors;
    // Keyed by pipeline serial. Render and compute pipelines share the map, so a serial must not
    // be used by both kinds.
    std::unordered_map<uint64_t, ExecProgram> programs;
    // Bit n is set while attribute n is enabled in the vertex array object. Together with
    // `divisors` it lets Draw issue just the calls that change something.
    uint32_t enabledAttributes = 0;
    GLuint divisors[16] = {};
    GLuint currentProgram = 0;
    // False forces the next draw to set all fixed-function state, whatever `fixed` holds.
    bool fixedValid = false;
    ExecFixedState fixed{};
    std::set<uint64_t> warned;
    // The pass being replayed.
    ExecAttachment colors[kMTLMaxColorAttachments];
    ExecAttachment depth, stencil;
    // The smallest width and height over the pass's attachments. Zero means nothing is attached,
    // and both RunPass and Draw then give up.
    NSUInteger width = 0, height = 0;
    // Shared by UploadSlice and ReadBack to spare an allocation for each image. Its contents last
    // until the next call of either, so do not keep a pointer into it across calls.
    std::vector<uint8_t> scratch;

    // Creates the GL buffer on first request and writes its name back through the reference, so
    // the same slot is reused by later draws.
    GLuint Buffer(GLuint& name)
    {
        if (name == 0)
            gl->glGenBuffers(1, &name);
        return name;
    }

    // Frees the GL objects of copies whose texture memory is gone. erase returns the next
    // iterator, which is why the loop advances by itself only when the entry is kept.
    template<class Mirrors>
    void SweepMirrors(Mirrors& table)
    {
        for (auto it = table.begin(); it != table.end();)
        {
            if (it->second.owner.expired())
            {
                Release(it->second);
                it = table.erase(it);
            }
            else
                ++it;
        }
    }
    // Names that were never created are 0, which the glDelete calls ignore, so a partly filled or
    // empty mirror can be passed. The names are not reset here; callers erase or overwrite the
    // mirror afterwards.
    void Release(ExecMirror& m)
    {
        gl->glDeleteTextures(1, &m.texture);
        gl->glDeleteTextures(1, &m.depthTexture);
        gl->glDeleteRenderbuffers(1, &m.renderbuffer);
    }
    // Run before a replay starts, while no attachment of the coming pass points into the maps.
    // Erasing entries in the middle of a pass could leave an ExecAttachment with a dangling
    // mirror.
    void Sweep()
    {
        SweepMirrors(mirrors);
        SweepMirrors(sliceMirrors);
        SweepMirrors(cubeMirrors);
    }

    // Guards against a reused address. If the entry under this key belonged to another storage,
    // its GL objects are freed and the mirror starts over at generation 0. A newly inserted entry
    // takes the same path: its owner is empty, so it differs from the texture's storage and
    // receives its owner here.
    static ExecMirror& Fresh(ExecMirror& m, MTLTexture* t, Impl& impl)
    {
        if (m.owner.lock() != t->sharedStorage())
        {
            impl.Release(m);
            m = ExecMirror();
            m.owner = t->sharedStorage();
        }
        return m;
    }

    // An alpha-only format samples as (0, 0, 0, a), as Metal gives it.
    void SwizzleAlphaOnly(GLenum target, const ExecFormat& f)
    {
        if (!f.alphaOnly)
            return;
        gl->glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
        gl->glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
        gl->glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
        gl->glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }

    // Every level of one slice of texture memory into the bound texture's
    // `target` image.
    void UploadSlice(GLenum target, const TextureStorage& s, NSUInteger slice, const ExecFormat& f)
    {
        // Rows in texture memory are packed without padding. Under GL's default alignment of 4, a
        // one-byte format 3 texels wide would have each row read as 4 bytes, skewing the image
        // from the second row on.
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (NSUInteger level = 0; level < s.levels; ++level)
        {
            const std::vector<uint8_t>& bytes = s.Image(slice, level);
            const uint8_t* data = bytes.data();
            if (f.swapRB)
            {
                // The swap works on a copy, as texture memory has to stay in Metal's byte order.
                // For a texel stored as B=10, G=20, R=30, A=255, GL receives 30, 20, 10, 255.
                scratch.assign(bytes.begin(), bytes.end());
                for (size_t i = 0; i + 3 < scratch.size(); i += 4)
                    std::swap(scratch[i], scratch[i + 2]);
                data = scratch.data();
            }
            gl->glTexSubImage2D(target, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(s.LevelWidth(level)),
                                static_cast<GLsizei>(s.LevelHeight(level)), f.format, f.type, data);
        }
    }

    // `slice` counts in the storage; by default the view's first.
    ExecMirror& MirrorOf(MTLTexture* t, NSUInteger slice)
    {
        // Slice 0 has a map keyed by storage alone; later slices use the pair. Either way Fresh
        // checks the owner before the entry is used.
        return Fresh(slice == 0 ? mirrors[t->storage()] : sliceMirrors[{t->storage(), slice}], t, *this);
    }
    ExecMirror& MirrorOf(MTLTexture* t) { return MirrorOf(t, t->parentRelativeSlice()); }

    // A single-sample 2D colour texture with every level of one slice,
    // refreshed from texture memory when that changed.  0 when GLES cannot
    // hold it.
    GLuint ColorTexture(MTLTexture* t, bool upload = true)
    {
        return ColorTexture(t, t->parentRelativeSlice(), upload);
    }
    // `upload` false returns the texture with whatever it holds and leaves the generation behind.
    // Attach asks for this when GL is about to clear the whole copy, and RunPass brings the
    // generation up to date after that clear.
    GLuint ColorTexture(MTLTexture* t, NSUInteger slice, bool upload)
    {
        TextureStorage* s = t->storage();
        ExecFormat f;
        // Multisampled and 3D storage, slices past the end and formats without a GL equivalent are
        // refused before a map entry is made for them.
        if (s == nullptr || s->samples != 1 || s->depth != 1 || slice >= s->slices || !ExecFormatOf(s->format, f))
            return 0;
        ExecMirror& m = MirrorOf(t, slice);
        if (m.texture == 0)
        {
            gl->glGenTextures(1, &m.texture);
            gl->glBindTexture(GL_TEXTURE_2D, m.texture);
            gl->glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(s->levels), f.internal, static_cast<GLsizei>(s->width),
                               static_cast<GLsizei>(s->height));
            SwizzleAlphaOnly(GL_TEXTURE_2D, f);
        }
        // The generation belongs to the whole storage, not to a slice. A change to one layer
        // therefore makes the copies of the other layers upload again when they are next used, and
        // each upload covers all levels so that one number can describe the copy.
        if (upload && m.generation != s->generation)
        {
            gl->glBindTexture(GL_TEXTURE_2D, m.texture);
            UploadSlice(GL_TEXTURE_2D, *s, slice, f);
            m.generation = s->generation;
        }
        return m.texture;
    }

    // A cube's six faces (from the view's first slice) in one GL cube
    // texture with every level, refreshed when texture memory changed.
    GLuint CubeTexture(MTLTexture* t)
    {
        TextureStorage* s = t->storage();
        ExecFormat f;
        const NSUInteger first = t->parentRelativeSlice();
        // All six faces must exist from the view's first slice on, and GL requires cube faces to
        // be square. In an array of 12 slices a view may start at 6, covering 6 to 11, but not at
        // 7.
        if (s == nullptr || s->samples != 1 || s->depth != 1 || first + 6 > s->slices || s->width != s->height ||
            !ExecFormatOf(s->format, f))
            return 0;
        ExecMirror& m = Fresh(cubeMirrors[{s, first}], t, *this);
        if (m.texture == 0)
        {
            gl->glGenTextures(1, &m.texture);
            gl->glBindTexture(GL_TEXTURE_CUBE_MAP, m.texture);
            gl->glTexStorage2D(GL_TEXTURE_CUBE_MAP, static_cast<GLsizei>(s->levels), f.internal, static_cast<GLsizei>(s->width),
                               static_cast<GLsizei>(s->height));
            SwizzleAlphaOnly(GL_TEXTURE_CUBE_MAP, f);
        }
        // Rendering into a face goes through that slice's own 2D copy. The read-back after the
        // pass raises the storage's generation, which is how this separate cube texture learns
        // that it must reload its faces from texture memory.
        if (m.generation != s->generation)
        {
            gl->glBindTexture(GL_TEXTURE_CUBE_MAP, m.texture);
            // GL numbers the six face targets consecutively from positive X, so face n is reached
            // by adding n, in the same order as Metal's slices.
            for (NSUInteger face = 0; face < 6; ++face)
                UploadSlice(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), *s, first + face, f);
            m.generation = s->generation;
        }
        return m.texture;
    }

    // A single-sample depth (or depth and stencil) copy as a texture, so
    // later passes can sample what this one drew.
    GLuint DepthTexture(MTLTexture* t, NSUInteger slice, GLenum internal)
    {
        TextureStorage* s = t->storage();
        ExecMirror& m = MirrorOf(t, slice);
        // The same depth texture can be asked for in its own format or, when paired with a
        // separate stencil texture, in a combined one. glTexStorage2D fixes the format for good,
        // so another format needs another texture.
        if (m.depthTexture != 0 && m.depthInternal != internal)
        {
            gl->glDeleteTextures(1, &m.depthTexture);
            m.depthTexture = 0;
        }
        if (m.depthTexture == 0)
        {
            gl->glGenTextures(1, &m.depthTexture);
            gl->glBindTexture(GL_TEXTURE_2D, m.depthTexture);
            gl->glTexStorage2D(GL_TEXTURE_2D, 1, internal, static_cast<GLsizei>(s->width), static_cast<GLsizei>(s->height));
            m.depthInternal = internal;
        }
        return m.depthTexture;
    }

    // Used where a texture will not do: multisampled attachments and stencil-only images. The
    // storage is allocated once per mirror. A sample count of 1 is passed as 0, which asks GL for
    // an ordinary single-sample renderbuffer.
    GLuint Renderbuffer(MTLTexture* t, NSUInteger slice, GLenum internal)
    {
        TextureStorage* s = t->storage();
        ExecMirror& m = MirrorOf(t, slice);
        if (m.renderbuffer == 0)
        {
            gl->glGenRenderbuffers(1, &m.renderbuffer);
            gl->glBindRenderbuffer(GL_RENDERBUFFER, m.renderbuffer);
            gl->glRenderbufferStorageMultisample(GL_RENDERBUFFER, s->samples > 1 ? static_cast<GLsizei>(s->samples) : 0, internal,
                                                 static_cast<GLsizei>(s->width), static_cast<GLsizei>(s->height));
        }
        return m.renderbuffer;
    }

    // A colour attachment that clears skips the upload: GL clears it.
    // `internalOverride` replaces a depth or stencil copy's own format;
    // `point` GL_NONE describes the attachment without attaching it.
    bool Attach(const MTLRenderPassAttachmentDescriptor& a, GLenum point, bool color, ExecAttachment& out, GLenum internalOverride = GL_NONE)
    {
        MTLTexture* t = a.texture.get();
        // Reset first, so that an attachment left over from the previous pass cannot survive an
        // early return. An empty slot counts as success; failure is kept for attachments GLES
        // cannot take.
        out = ExecAttachment();
        if (t == nullptr)
            return true;
        TextureStorage* s = t->storage();
        // A view that reinterprets the storage in another pixel format is refused, because the
        // mirror is created and uploaded in the storage's own format.
        if (s == nullptr || s->depth != 1 || t->pixelFormat() != s->format)
            return false;
        out.texture = t;
        // A view may begin at a later level and slice, and the descriptor's numbers count from
        // there. A view starting at level 2 with attachment level 1 draws into level 3 of the
        // storage.
        out.level = t->parentRelativeLevel() + a.level;
        out.slice = t->parentRelativeSlice() + a.slice;
        if (out.slice >= s->slices)
            return false;
        out.multisample = s->samples > 1;
        const NSUInteger w = s->LevelWidth(out.level), h = s->LevelHeight(out.level);
        if (width == 0)
        {
            width = w;
            height = h;
        }
        // The drawable area is what all attachments share: a 1024 by 1024 colour target with a 512
        // by 512 depth target gives 512 by 512. The first attachment sets the starting size above,
        // since a minimum taken against 0 would stay 0.
        width = std::min(width, w);
        height = std::min(height, h);
        if (color && !out.multisample)
        {
            ExecFormat f;
            // Only for a single level: the clear stands for the whole GL copy.
            out.glClears = a.loadAction == MTLLoadActionClear && s->levels == 1 && ExecFormatOf(s->format, f) && !f.integer;
            GLuint name = ColorTexture(t, out.slice, !out.glClears);
            if (name == 0)
                return false;
            gl->glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, name, static_cast<GLint>(out.level));
        }
        else
        {
            ExecFormat f;
            GLenum internal = color ? (ExecFormatOf(s->format, f) ? f.internal : GL_NONE) : ExecDepthFormatOf(s->format);
            if (internalOverride != GL_NONE)
                internal = internalOverride;
            // Renderbuffers and depth copies are created with a single level, so anything but
            // level 0 has nothing to attach to.
            if (internal == GL_NONE || out.level != 0)
                return false;
            // Single-sample depth goes to a texture, which BindTexture can later hand to a shader.
            // Stencil alone and all multisampled images take the renderbuffer branch. With `point`
            // at GL_NONE neither branch attaches anything, but size, slice and mirror are still
            // recorded.
            if (!color && !out.multisample && internal != GL_STENCIL_INDEX8)
            {
                if (point != GL_NONE)
                    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, DepthTexture(t, out.slice, internal), 0);
            }
            else if (point != GL_NONE)
                gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, Renderbuffer(t, out.slice, internal));
        }
        out.mirror = &MirrorOf(t, out.slice);
        return true;
    }

    // Colour of the attachment's first pixel: what a multisampled or
    // depth-stencil GL copy is refreshed with when texture memory changed
    // on the CPU side (only clears write those there).
    void FirstPixel(MTLTexture* t, NSUInteger slice, float value[4])
    {
        const FormatInfo* info = GetFormatInfo(t->pixelFormat());
        const std::vector<uint8_t>& bytes = t->storage()->Image(slice, 0);
        // The one pixel stands for the whole image. Values stay zero if the format cannot be
        // decoded or the memory is shorter than a pixel.
        value[0] = value[1] = value[2] = value[3] = 0;
        const bool decodable = info != nullptr && (CanComputeWith(*info) || IsDepthFormat(t->pixelFormat()) || IsStencilFormat(t->pixelFormat()));
        if (decodable && bytes.size() >= info->bytes)
            DecodePixel(*info, bytes.data(), value);
    }

    // Copies what was drawn from GL into texture memory, converting to the storage's own layout.
    // `index` is the colour attachment the image sits on in `framebuffer`. It ends by raising the
    // storage's generation and giving the mirror the same number, so this copy counts as current
    // while other copies of the storage count as stale.
    void ReadBack(int index, const ExecAttachment& a)
    {
        TextureStorage* s = a.texture->storage();
        ExecFormat f;
        // The result can be ignored: a colour attachment or a storage image reaches this point
        // only after its texture was created from the same format table.
        ExecFormatOf(s->format, f);
        const NSUInteger w = s->LevelWidth(a.level), h = s->LevelHeight(a.level);
        // glReadPixels cannot read a multisampled framebuffer, so the samples are first averaged
        // by a blit into a single-sample texture on the second framebuffer. GLES demands equal
        // formats and equal rectangles for such a blit, hence a texture made to match this
        // attachment.
        if (a.multisample)
        {
            // Resolved into a texture of the same format, then read.
            if (resolveTexture != 0)
                gl->glDeleteTextures(1, &resolveTexture);
            gl->glGenTextures(1, &resolveTexture);
            gl->glBindTexture(GL_TEXTURE_2D, resolveTexture);
            gl->glTexStorage2D(GL_TEXTURE_2D, 1, f.internal, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
            gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
            gl->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture, 0);
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            gl->glReadBuffer(GL_COLOR_ATTACHMENT0 + index);
            gl->glBlitFramebuffer(0, 0, static_cast<GLint>(w), static_cast<GLint>(h), 0, 0, static_cast<GLint>(w),
                                  static_cast<GLint>(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer);
            gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
        }
        else
        {
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            gl->glReadBuffer(GL_COLOR_ATTACHMENT0 + index);
        }
        const size_t pixels = static_cast<size_t>(w) * h;
        // Pixels are read as four components whatever the format has: 4 floats or 4 unsigned
        // integers make 16 bytes, 4 normalized bytes make 4. GLES guarantees these RGBA
        // combinations, but not a matching read for narrower formats.
        const size_t texel = f.floats ? 16 : f.integer ? 16 : 4;
        scratch.resize(pixels * texel);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), f.integer ? GL_RGBA_INTEGER : GL_RGBA,
                         f.floats ? GL_FLOAT : f.integer ? GL_UNSIGNED_INT : GL_UNSIGNED_BYTE, scratch.data());
        // Binds both the draw and read targets again, since the steps above may have left them on
        // the resolve framebuffer and RunPass goes on to read further attachments.
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        const FormatInfo& info = *GetFormatInfo(s->format);
        std::vector<uint8_t>& image = s->Image(a.slice, a.level);
        const size_t samples = s->samples;
        // Applies to ordinary RGBA and BGRA bytes with one sample, where the layout read from GL
        // is the layout of the image apart from the channel order. The size test keeps the copy
        // inside the image.
        if (!f.floats && !f.integer && f.channels == 4 && samples == 1 && info.bytes == 4 && image.size() >= pixels * 4)
        {
            // Four bytes a texel as GLES reads them: one copy, then blue and
            // red swapped back for a B-first format.
            memcpy(image.data(), scratch.data(), pixels * 4);
            if (f.swapRB)
                for (size_t p = 0; p < pixels; ++p)
                    std::swap(image[p * 4], image[p * 4 + 2]);
            ++s->generation;
            a.mirror->generation = s->generation;
            return;
        }
        for (size_t p = 0; p < pixels; ++p)
        {
            uint8_t pixel[16];
            const uint8_t* from = scratch.data() + p * texel;
            if (f.floats || f.integer)
            {
                // Keeps the leading channels and drops the rest. For RG16Float, 16 bytes come from
                // GL and two halves, 4 bytes, go to memory. For R32Uint it is 4 of the 16 bytes.
                for (int c = 0; c < f.channels; ++c)
                {
                    if (f.type == GL_HALF_FLOAT)
                    {
                        float v;
                        memcpy(&v, from + c * 4, 4);
                        const uint16_t h16 = FloatToHalf(v);
                        memcpy(pixel + c * 2, &h16, 2);
                    }
                    else
                        memcpy(pixel + c * 4, from + c * 4, 4);
                }
            }
            else
            {
                for (int c = 0; c < f.channels; ++c)
                    pixel[c] = from[c];
                if (f.swapRB)
                    std::swap(pixel[0], pixel[2]);
            }
            // Every sample of a multisampled texture holds the resolved
            // value, so the store action's resolve finds it.
            for (size_t i = 0; i < samples; ++i)
                memcpy(image.data() + (p * samples + i) * info.bytes, pixel, info.bytes);
        }
        // Done once per read-back, after all pixels are written. Without matching numbers the next
        // use would upload bytes that GL already has.
        ++s->generation;
        a.mirror->generation = s->generation;
    }

    // Compiles one stage and attaches it. The shader is deleted straight after being attached,
    // which only marks it: GL keeps it until the program itself goes. `warned` limits the compile
    // message to one per pipeline serial.
    bool Compile(GLuint program, GLenum type, const std::string& text, uint64_t serial)
    {
        GLuint shader = gl->glCreateShader(type);
        const char* source = text.c_str();
        gl->glShaderSource(shader, 1, &source, nullptr);
        gl->glCompileShader(shader);
        GLint ok = 0;
        gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            char log[2048] = {};
            gl->glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
            if (warned.insert(serial).second)
                ErrorStringMsg("Metal stand-in: the GLSL ES twin does not compile: %s", log);
        }
        gl->glAttachShader(program, shader);
        gl->glDeleteShader(shader);
        return ok != 0;
    }

    // Asks the linked program which blocks it really uses, and records their sizes by binding
    // point. BindUniform uses the uniform sizes to limit its copies, while Dispatch uses the
    // presence of a binding among the storage sizes to decide that the kernel may write there.
    void Blocks(ExecProgram& p, GLenum iface, std::map<int, GLint>& sizes)
    {
        GLint count = 0;
        gl->glGetProgramInterfaceiv(p.program, iface, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum props[] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE};
            GLint values[2] = {0, 0};
            gl->glGetProgramResourceiv(p.program, iface, static_cast<GLuint>(i), 2, props, 2, nullptr, values);
            sizes[values[0]] = values[1];
        }
    }

    // The twin lists sampled textures and storage images together as pairs of index and unit, so
    // the program is asked which of its uniforms are images. Those units go into `imageUnits`, and
    // Dispatch binds them with glBindImageTexture.
    void Images(ExecProgram& p)
    {
        GLint count = 0;
        gl->glGetProgramInterfaceiv(p.program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
        for (GLint u = 0; u < count; ++u)
        {
            const GLenum props[] = {GL_TYPE, GL_LOCATION};
            GLint values[2] = {0, -1};
            gl->glGetProgramResourceiv(p.program, GL_UNIFORM, static_cast<GLuint>(u), 2, props, 2, nullptr, values);
            const bool image = values[0] == GL_IMAGE_2D || values[0] == GL_INT_IMAGE_2D || values[0] == GL_UNSIGNED_INT_IMAGE_2D;
            // A uniform without a location cannot be queried with glGetUniformiv, so it is passed
            // over along with everything that is not a 2D image.
            if (!image || values[1] < 0)
                continue;
            GLint unit = 0;
            gl->glGetUniformiv(p.program, values[1], &unit);
            p.imageUnits.insert(unit);
        }
    }

    // The program of a pipeline state, compiled and linked at its first use.
    // The stages are a braced list: a draw asks for its program every time,
    // and a vector made for the asking cost an allocation a draw.
    ExecProgram& ProgramFor(uint64_t serial, std::initializer_list<std::pair<GLenum, const std::string*>> stages)
    {
        auto found = programs.find(serial);
        if (found != programs.end())
            return found->second;
        // The entry exists before compiling starts, so a failure is remembered as well. Map
        // elements do not move on insertion, so the returned reference stays good when further
        // programs are added.
        ExecProgram& p = programs[serial];
        p.program = gl->glCreateProgram();
        bool ok = true;
        for (const auto& stage : stages)
            ok = Compile(p.program, stage.first, *stage.second, serial) && ok;
        if (ok)
        {
            gl->glLinkProgram(p.program);
            GLint linked = 0;
            gl->glGetProgramiv(p.program, GL_LINK_STATUS, &linked);
            if (!linked)
            {
                char log[2048] = {};
                gl->glGetProgramInfoLog(p.program, sizeof(log) - 1, nullptr, log);
                ErrorStringMsg("Metal stand-in: the GLSL ES twins do not link: %s", log);
                ok = false;
            }
        }
        p.ok = ok;
        if (ok)
        {
            Blocks(p, GL_UNIFORM_BLOCK, p.uniformSizes);
            Blocks(p, GL_SHADER_STORAGE_BLOCK, p.storageSizes);
            Images(p);
        }
        return p;
    }

    // Copies the bytes a block binding reads now and binds them. An argument
    // the encoder left unset unbinds the block, as an encoder starts with
    // no arguments: nothing an earlier encoder or draw bound is read.
    void BindUniform(const ExecProgram& p, int binding, const BoundBuffer& b)
    {
        NSUInteger length = 0;
        if (b.buffer != nullptr)
        {
            auto size = p.uniformSizes.find(binding);
            // The offset is limited to the buffer's length before subtracting, because the numbers
            // are unsigned and an offset past the end would wrap to a huge length. With a
            // 1024-byte buffer at offset 768, 256 bytes remain: a 64-byte block copies 64, a
            // 512-byte block copies 256.
            length = b.buffer->length() - std::min(b.offset, b.buffer->length());
            if (size != p.uniformSizes.end())
                length = std::min<NSUInteger>(length, static_cast<NSUInteger>(size->second));
        }
        if (length == 0)
        {
            gl->glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), 0, 0, 0);
            return;
        }
        GLuint name = Buffer(uniformBuffers[binding]);
        gl->glBindBuffer(GL_UNIFORM_BUFFER, name);
        // glBufferData gives the name a new store each time. Draws already issued keep the
        // contents they were given, so one GL buffer per binding serves any number of draws with
        // different arguments.
        gl->glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(length), b.buffer->bytes() + b.offset, GL_STREAM_DRAW);
        gl->glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), name, 0, static_cast<GLsizeiptr>(length));
    }

    // Fixed-function state.  The twin flips y, which turns the winding
    // over: Metal's clockwise front faces are GL's counter-clockwise ones.
    void ApplyFixedState(const RenderState& state, const MTLRenderPipelineDescriptor& d)
    {
        if (state.cull == MTLCullModeNone)
            gl->glDisable(GL_CULL_FACE);
        else
        {
            gl->glEnable(GL_CULL_FACE);
            gl->glCullFace(state.cull == MTLCullModeFront ? GL_FRONT : GL_BACK);
        }
        gl->glFrontFace(state.winding == MTLWindingClockwise ? GL_CCW : GL_CW);
        MTLDepthStencilState* ds = state.depthStencil;
        if (depth.texture != nullptr)
        {
            gl->glEnable(GL_DEPTH_TEST);
            // The test stays on even when nothing is compared, because GL writes no depth while
            // the test is off. A missing depth-stencil state means every fragment passes and depth
            // is left unwritten.
            gl->glDepthFunc(ExecCompare(ds != nullptr ? ds->depthCompareFunction : MTLCompareFunctionAlways));
            gl->glDepthMask(ds != nullptr && ds->depthWriteEnabled ? GL_TRUE : GL_FALSE);
        }
        else
            gl->glDisable(GL_DEPTH_TEST);
        if (stencil.texture != nullptr && ds != nullptr && (ds->hasFrontStencil || ds->hasBackStencil))
        {
            gl->glEnable(GL_STENCIL_TEST);
            const struct
            {
                GLenum face;
                MTLStencilDescriptor* s;
            } faces[] = {{GL_FRONT, ds->frontFaceStencil()}, {GL_BACK, ds->backFaceStencil()}};
            for (const auto& f : faces)
            {
                // A face without a descriptor passes every fragment and keeps its stencil value,
                // so stencil work set up for the other face does not affect it.
                if (f.s == nullptr)
                {
                    gl->glStencilFuncSeparate(f.face, GL_ALWAYS, 0, 0xFF);
                    gl->glStencilOpSeparate(f.face, GL_KEEP, GL_KEEP, GL_KEEP);
                    continue;
                }
                gl->glStencilFuncSeparate(f.face, ExecCompare(f.s->stencilCompareFunction), static_cast<GLint>(state.stencilReference),
                                          f.s->readMask);
                gl->glStencilOpSeparate(f.face, ExecStencilOp(f.s->stencilFailureOperation), ExecStencilOp(f.s->depthFailureOperation),
                                        ExecStencilOp(f.s->depthStencilPassOperation));
                gl->glStencilMaskSeparate(f.face, f.s->writeMask);
            }
        }
        else
            gl->glDisable(GL_STENCIL_TEST);
        // GLES blends every attachment alike: attachment 0's state applies.
        const MTLRenderPipelineColorAttachmentDescriptor& blend = d.colorAttachments[0];
        if (blend.blendingEnabled)
        {
            gl->glEnable(GL_BLEND);
            gl->glBlendFuncSeparate(ExecBlendFactor(blend.sourceRGBBlendFactor), ExecBlendFactor(blend.destinationRGBBlendFactor),
                                    ExecBlendFactor(blend.sourceAlphaBlendFactor), ExecBlendFactor(blend.destinationAlphaBlendFactor));
            gl->glBlendEquationSeparate(ExecBlendOp(blend.rgbBlendOperation), ExecBlendOp(blend.alphaBlendOperation));
        }
        else
            gl->glDisable(GL_BLEND);
        // Metal's write mask has red in the highest bit and alpha in the lowest: 8, 4, 2, 1. A
        // mask of 14 writes red, green and blue and keeps the target's alpha.
        gl->glColorMask((blend.writeMask & 8) != 0, (blend.writeMask & 4) != 0, (blend.writeMask & 2) != 0, (blend.writeMask & 1) != 0);
        // Row 0 of texture memory is GL's row 0 too, and the flipped y puts
        // Metal's top there: viewports and scissors keep their numbers.
        if (state.hasViewport)
        {
            gl->glViewport(static_cast<GLint>(state.viewport.originX), static_cast<GLint>(state.viewport.originY),
                           static_cast<GLsizei>(state.viewport.width), static_cast<GLsizei>(state.viewport.height));
            gl->glDepthRangef(static_cast<float>(state.viewport.znear), static_cast<float>(state.viewport.zfar));
        }
        else
        {
            // Without a viewport from the encoder, the draw covers the area common to all
            // attachments, with the full depth range. It must be set explicitly, or the last
            // draw's viewport would stay in force.
            gl->glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
            gl->glDepthRangef(0, 1);
        }
        if (state.hasScissor)
        {
            gl->glEnable(GL_SCISSOR_TEST);
            gl->glScissor(static_cast<GLint>(state.scissor.x), static_cast<GLint>(state.scissor.y), static_cast<GLsizei>(state.scissor.width),
                          static_cast<GLsizei>(state.scissor.height));
        }
        else
            gl->glDisable(GL_SCISSOR_TEST);
        if (state.depthBias != 0 || state.slopeScale != 0)
        {
            gl->glEnable(GL_POLYGON_OFFSET_FILL);
            // GL takes the slope factor first and the constant bias second. Either one alone is
            // enough to turn the offset on.
            gl->glPolygonOffset(state.slopeScale, state.depthBias);
        }
        else
            gl->glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // The GL copy a shader samples: a cube's faces as one cube texture; a
    // depth texture's copy as its last pass left it (GL holds it).
    void BindTexture(int unit, MTLTexture* t, MTLSamplerState* sampler)
    {
        const bool cube = t != nullptr && (t->textureType() == MTLTextureTypeCube);
        // Tested on the view's format, not on what the mirror happens to hold. A depth texture
        // without a depth copy yet yields name 0 below, and the unit is left without a texture.
        const bool depthFormat = t != nullptr && ExecDepthFormatOf(t->pixelFormat()) != GL_NONE;
        GLuint name = 0;
        if (t != nullptr && depthFormat)
            name = !cube && t->storage() != nullptr && t->storage()->samples == 1 ? MirrorOf(t).depthTexture : 0;
        else if (t != nullptr)
            name = cube ? CubeTexture(t) : ColorTexture(t);
        const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // A texture unit has separate bindings for 2D and cube textures. The one not used by this
        // texture is emptied, so nothing from an earlier draw lingers there.
        gl->glBindTexture(cube ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, 0);
        gl->glBindTexture(target, name);
        if (name == 0)
            return;
        // GLES samples depth without comparison only unfiltered.
        const bool linear = !depthFormat && sampler != nullptr && sampler->minFilter == MTLSamplerMinMagFilterLinear;
        const bool mips = sampler != nullptr && sampler->mipFilter != MTLSamplerMipFilterNotMipmapped && !depthFormat;
        // GL folds Metal's minification and mip filters into one enum. Linear minification with
        // nearest mips becomes GL_LINEAR_MIPMAP_NEAREST, and without mip filtering it is plain
        // GL_LINEAR, which reads the base level alone.
        GLint minFilter = linear ? (mips ? (sampler->mipFilter == MTLSamplerMipFilterLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST) : GL_LINEAR)
                                 : (mips ? (sampler->mipFilter == MTLSamplerMipFilterLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : GL_NEAREST);
        gl->glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
        gl->glTexParameteri(target, GL_TEXTURE_MAG_FILTER,
                            !depthFormat && sampler != nullptr && sampler->magFilter == MTLSamplerMinMagFilterLinear ? GL_LINEAR : GL_NEAREST);
        gl->glTexParameteri(target, GL_TEXTURE_WRAP_S, ExecAddress(sampler != nullptr ? sampler->sAddressMode : MTLSamplerAddressModeClampToEdge));
        gl->glTexParameteri(target, GL_TEXTURE_WRAP_T, ExecAddress(sampler != nullptr ? sampler->tAddressMode : MTLSamplerAddressModeClampToEdge));
        if (cube)
            gl->glTexParameteri(target, GL_TEXTURE_WRAP_R, ExecAddress(sampler != nullptr ? sampler->rAddressMode : MTLSamplerAddressModeClampToEdge));
    }
};

// Returns null when EGL or a GLES 3 context cannot be had, so the caller must be ready to go on
// without an executor. On success the new context is current on the calling thread, and that is
// the thread the executor has to be used from.
std::unique_ptr<GLExecutor> GLExecutor::Create()
{
    if (!IsEGLAvailable())
        return nullptr;
    std::shared_ptr<EAGLContext> context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3, nullptr);
    if (!context || context->GL() == nullptr || !SetCurrentEAGLContext(context))
    {
        ErrorStringMsg("Metal stand-in: no GLES context for the GPU-order thread; command buffers are not executed");
        return nullptr;
    }
    std::unique_ptr<GLExecutor> e(new GLExecutor());
    e->m_Impl = std::make_unique<Impl>();
    Impl& i = *e->m_Impl;
    i.context = std::move(context);
    i.gl = i.context->GL();
    i.gl->glGenFramebuffers(1, &i.framebuffer);
    i.gl->glGenFramebuffers(1, &i.resolveFramebuffer);
    i.gl->glGenVertexArrays(1, &i.vertexArray);
    // Bound here and left bound for the executor's life. Attribute pointers, enabled arrays,
    // divisors and the index buffer binding all live in this object, which is what the cached
    // attribute fields describe.
    i.gl->glBindVertexArray(i.vertexArray);
    return e;
}

// Has to run while the context is still current, because each delete call goes to whichever
// context the thread has. The context is let go of last; the shared pointer in Impl outlives this
// body and drops its reference afterwards.
GLExecutor::~GLExecutor()
{
    Impl& i = *m_Impl;
    const GLESFunctions* gl = i.gl;
    for (auto* table : {&i.sliceMirrors, &i.cubeMirrors})
        for (auto& m : *table)
            i.Release(m.second);
    for (auto& m : i.mirrors)
        i.Release(m.second);
    for (auto& p : i.programs)
        gl->glDeleteProgram(p.second.program);
    gl->glDeleteBuffers(kMTLMaxBufferArguments, i.vertexBuffers);
    for (auto* group : {&i.uniformBuffers, &i.storageBuffers})
        for (auto& b : *group)
            gl->glDeleteBuffers(1, &b.second);
    // Buffers and textures that no draw ever needed still have name 0, which GL skips without an
    // error.
    gl->glDeleteBuffers(1, &i.indexBuffer);
    gl->glDeleteTextures(1, &i.resolveTexture);
    gl->glDeleteVertexArrays(1, &i.vertexArray);
    gl->glDeleteFramebuffers(1, &i.framebuffer);
    gl->glDeleteFramebuffers(1, &i.resolveFramebuffer);
    gl->glFinish();
    SetCurrentEAGLContext(nullptr);
}

// Order matters throughout: stale copies are swept before any mirror pointer is taken, attachments
// are made before the framebuffer is checked, load actions run before the commands, and colour is
// read back once all commands are done. A pass that fails the check returns before its commands
// are replayed and before anything is read back.
void GLExecutor::RunPass(RenderReplay& replay)
{
    Impl& i = *m_Impl;
    const GLESFunctions* gl = i.gl;
    i.Sweep();
    MTLRenderPassDescriptor& pass = *replay.pass;
    i.width = i.height = 0;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, i.framebuffer);
    bool ok = true;
    GLenum drawBuffers[kMTLMaxColorAttachments];
    int last = 0;
    for (int c = 0; c < kMTLMaxColorAttachments; ++c)
    {
        // Attach stands before `&& ok`, so every slot is refilled even after an earlier one
        // failed. Entries from the previous pass are thereby cleared.
        ok = i.Attach(pass.colorAttachments[c], GL_COLOR_ATTACHMENT0 + c, true, i.colors[c]) && ok;
        // GLES allows slot n of the list to name attachment n or nothing. With targets 0 and 2 the
        // list is attachment 0, GL_NONE, attachment 2, and `last` is 3, which keeps shader output
        // numbers equal to Metal's.
        drawBuffers[c] = i.colors[c].texture != nullptr ? GL_COLOR_ATTACHMENT0 + c : GL_NONE;
        if (i.colors[c].texture == nullptr)
            gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + c, GL_TEXTURE_2D, 0, 0);
        else
            last = c + 1;
    }
    MTLTexture* depthTexture = pass.depthAttachment.texture.get();
    MTLTexture* stencilTexture = pass.stencilAttachment.texture.get();
    // The framebuffer object is reused for all passes. This detaches both the depth and the
    // stencil image of the previous one, which a pass without depth would otherwise still draw
    // against.
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depthTexture != nullptr && depthTexture == stencilTexture)
    {
        ok = i.Attach(pass.depthAttachment, GL_DEPTH_STENCIL_ATTACHMENT, false, i.depth) && ok;
        // Sharing the same texture pointer is what later marks the pair as one image, so the load
        // step handles both planes in a single turn.
        i.stencil = i.depth;
    }
    else if (depthTexture != nullptr && stencilTexture != nullptr)
    {
        // GLES draws into no separate depth and stencil images: the pair
        // shares one combined copy, held by the depth texture's mirror.
        // Each plane keeps its own load, clear and refresh.
        const bool sameShape = depthTexture->storage() != nullptr && stencilTexture->storage() != nullptr &&
                               depthTexture->storage()->samples == stencilTexture->storage()->samples;
        // The format override makes the depth texture's copy roomy enough for stencil even if its
        // own format has depth alone. If the sample counts differ, neither Attach runs, and the
        // failed `ok` ends the pass below.
        ok = sameShape && i.Attach(pass.depthAttachment, GL_DEPTH_STENCIL_ATTACHMENT, false, i.depth, GL_DEPTH32F_STENCIL8) && ok;
        // GL_NONE as the attachment point records the stencil texture's size, slice and mirror
        // without attaching an image of its own. That mirror still tracks when the stencil memory
        // was last changed.
        ok = sameShape && i.Attach(pass.stencilAttachment, GL_NONE, false, i.stencil, GL_STENCIL_INDEX8) && ok;
    }
    else
    {
        ok = i.Attach(pass.depthAttachment, GL_DEPTH_ATTACHMENT, false, i.depth) && ok;
        ok = i.Attach(pass.stencilAttachment, GL_STENCIL_ATTACHMENT, false, i.stencil) && ok;
    }
    gl->glDrawBuffers(last, drawBuffers);
    if (!ok || i.width == 0 || gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        ErrorStringMsg("Metal stand-in: a render pass has attachments GLES cannot draw to; its draws are not executed");
        return;
    }
    // Load actions: texture memory already holds cleared or loaded colour
    // (uploaded by the attach); the renderbuffer copies take the clear
    // value, or what the CPU side last wrote.
    gl->glDisable(GL_SCISSOR_TEST);
    // GL clears obey the scissor and the write masks, and the last draw of the previous pass may
    // have narrowed them. All are opened here so the clears below reach every pixel and channel.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glDepthMask(GL_TRUE);
    gl->glStencilMask(0xFF);
    for (int c = 0; c < kMTLMaxColorAttachments; ++c)
    {
        ExecAttachment& a = i.colors[c];
        // Single-sample targets that do not clear in GL were already filled by the upload in
        // Attach, so they need nothing more.
        if (a.texture == nullptr || (!a.multisample && !a.glClears))
            continue;
        const MTLRenderPassColorAttachmentDescriptor& d = pass.colorAttachments[c];
        float value[4] = {0, 0, 0, 0};
        if (d.loadAction == MTLLoadActionClear)
        {
            value[0] = static_cast<float>(d.clearColor.red);
            value[1] = static_cast<float>(d.clearColor.green);
            value[2] = static_cast<float>(d.clearColor.blue);
            value[3] = static_cast<float>(d.clearColor.alpha);
        }
        else if (a.mirror->generation != a.texture->storage()->generation)
            i.FirstPixel(a.texture, a.slice, value);
        else
            continue;
        // The index counts in the draw buffer list, which was laid out so that it equals the
        // attachment number. The value is in RGBA order even for B-first formats, because the GL
        // copy is.
        gl->glClearBufferfv(GL_COLOR, c, value);
        a.mirror->generation = a.texture->storage()->generation;
    }
    for (ExecAttachment* a : {&i.depth, &i.stencil})
    {
        if (a->texture == nullptr || (a == &i.stencil && i.stencil.texture == i.depth.texture))
            continue;
        const bool isDepth = a == &i.depth;
        // True when one texture supplies both planes. The stencil turn of this loop is skipped in
        // that case, and the depth turn takes care of both.
        const bool combined = i.stencil.texture == i.depth.texture;
        float value[4] = {1, 0, 0, 0};
        i.FirstPixel(a->texture, a->slice, value);
        const bool changed = a->mirror->generation != a->texture->storage()->generation;
        const bool depthClears = pass.depthAttachment.loadAction == MTLLoadActionClear;
        const bool stencilClears = pass.stencilAttachment.loadAction == MTLLoadActionClear;
        const float depthValue = depthClears ? static_cast<float>(pass.depthAttachment.clearDepth) : value[0];
        const int stencilValue = stencilClears ? static_cast<int>(pass.stencilAttachment.clearStencil) : static_cast<int>(value[1]);
        // A plane is cleared for two reasons: its load action says so, or its memory was changed
        // since the GL copy was last current. If neither holds, the copy keeps what an earlier
        // pass drew, which is how a load action of load works for depth and stencil.
        const bool clearDepth = isDepth && (depthClears || changed);
        const bool clearStencil = (!isDepth || combined) && (stencilClears || changed);
        // Clears both planes in one call. When just one needs it, the branches below touch that
        // plane alone, so a pass that clears depth but loads stencil keeps the stencil values.
        if (clearDepth && clearStencil)
            gl->glClearBufferfi(GL_DEPTH_STENCIL, 0, depthValue, stencilValue);
        else if (clearDepth)
            gl->glClearBufferfv(GL_DEPTH, 0, &depthValue);
        else if (clearStencil)
        {
            gl->glClearStencil(stencilValue);
            gl->glClear(GL_STENCIL_BUFFER_BIT);
        }
        a->mirror->generation = a->texture->storage()->generation;
    }

    // The clears above changed masks and the scissor test without going through ApplyFixedState,
    // and the attachments may differ from the last pass. The first draw must therefore set
    // everything again.
    i.fixedValid = false;
    // Starts out fresh for each pass and is handed to every command in turn, so what one command
    // sets is seen by those after it and by none in another pass.
    RenderState state;
    for (auto& command : replay.commands)
        command(*this, state);

    for (int c = 0; c < kMTLMaxColorAttachments; ++c)
        if (i.colors[c].texture != nullptr)
            i.ReadBack(c, i.colors[c]);
    // The depth and stencil copies stay authoritative in GL until the CPU
    // side writes their memory again.
    for (ExecAttachment* a : {&i.depth, &i.stencil})
        if (a->texture != nullptr)
            a->mirror->generation = a->texture->storage()->generation;
}

// Carries out one draw: finds the program, resolves indirect arguments, uploads the index and
// vertex ranges the draw reaches, binds each stage's arguments, refreshes fixed state if it
// changed, and issues an instanced GL call. Any early return drops just this draw. It depends on
// the attachments and size that RunPass set up.
void GLExecutor::Draw(RenderState& state, const DrawCall& inDraw)
{
    Impl& i = *m_Impl;
    const GLESFunctions* gl = i.gl;
    MTLRenderPipelineState* pipeline = state.pipeline;
    if (pipeline == nullptr || i.width == 0)
        return;
    MTLRenderPipelineDescriptor& d = *pipeline->descriptor;
    const MTLStandInTwin* vertexTwin = d.vertexFunction ? d.vertexFunction->standInTwin().get() : nullptr;
    const MTLStandInTwin* fragmentTwin = d.fragmentFunction ? d.fragmentFunction->standInTwin().get() : nullptr;
    // A pipeline with no fragment function is allowed and gets the empty shader below. A pipeline
    // whose fragment function lacks a GLSL twin is not drawn.
    if (vertexTwin == nullptr || (d.fragmentFunction && fragmentTwin == nullptr))
        return;
    static const std::string kNoFragment = "#version 310 es\nvoid main() {}\n";
    ExecProgram& p = i.ProgramFor(pipeline->standInSerial, {{GL_VERTEX_SHADER, &vertexTwin->glsl},
                                                           {GL_FRAGMENT_SHADER, fragmentTwin != nullptr ? &fragmentTwin->glsl : &kNoFragment}});
    if (!p.ok)
        return;
    // Worked out at the pipeline's first draw and kept with the program, so the descriptor is not
    // walked again for each draw.
    if (p.vertexPlan.empty() && d.vertexDescriptor)
        p.vertexPlan = ExecVertexPlan(*d.vertexDescriptor);

    // Indirect arguments are read as the command runs.
    DrawCall draw = inDraw;
    if (draw.indirectBuffer != nullptr)
    {
        uint32_t args[5] = {};
        // Indexed arguments are five 32-bit words: index count, instance count, first index, base
        // vertex, base instance. Without indices there are four, with the first vertex in third
        // place.
        memcpy(args, draw.indirectBuffer->bytes() + draw.indirectOffset, draw.indexed ? 20 : 16);
        draw.count = args[0];
        draw.instanceCount = args[1];
        if (draw.indexed)
        {
            // The argument counts indices while the field counts bytes, so a first index of 6 adds
            // 12 bytes for 16-bit indices and 24 for 32-bit ones. It is added to the offset the
            // encoder gave.
            draw.indexOffset += static_cast<NSUInteger>(args[2]) * (draw.indexType == MTLIndexTypeUInt32 ? 4 : 2);
            // The base vertex is signed: the word 0xFFFFFFFF means -1.
            draw.baseVertex = static_cast<int32_t>(args[3]);
            draw.baseInstance = args[4];
        }
        else
        {
            draw.vertexStart = args[2];
            draw.baseInstance = args[3];
        }
    }
    // Has to precede the range arithmetic, which subtracts 1 from both counts and would otherwise
    // go below zero.
    if (draw.count == 0 || draw.instanceCount == 0)
        return;

    if (i.currentProgram != p.program)
    {
        gl->glUseProgram(p.program);
        i.currentProgram = p.program;
    }
    // The vertices the draw reaches.
    NSInteger first = static_cast<NSInteger>(draw.vertexStart), lastVertex = first + static_cast<NSInteger>(draw.count) - 1;
    const NSUInteger indexSize = draw.indexType == MTLIndexTypeUInt32 ? 4 : 2;
    if (draw.indexed)
    {
        const uint8_t* indices = draw.indexBuffer->bytes() + draw.indexOffset;
        // Drops the draw when its indices would run past the end of the index buffer. The pointer
        // above is not read until this has passed.
        if (draw.indexOffset + draw.count * indexSize > draw.indexBuffer->length())
            return;
        uint32_t lo = UINT32_MAX, hi = 0;
        // Finds the lowest and highest index, so that just the vertices between them are uploaded.
        // memcpy is used because the offset need not be aligned for the index type.
        for (NSUInteger k = 0; k < draw.count; ++k)
        {
            uint32_t v = 0;
            if (indexSize == 4)
                memcpy(&v, indices + k * 4, 4);
            else
            {
                uint16_t s = 0;
                memcpy(&s, indices + k * 2, 2);
                v = s;
            }
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // The base vertex is applied here, giving real element numbers in the vertex buffers.
        // Indices from 100 to 103 with a base vertex of 50 reach elements 150 to 153. A negative
        // start has no memory behind it, so the draw is dropped.
        first = static_cast<NSInteger>(lo) + draw.baseVertex;
        lastVertex = static_cast<NSInteger>(hi) + draw.baseVertex;
        if (first < 0)
            return;
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, i.Buffer(i.indexBuffer));
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(draw.count * indexSize), indices, GL_STREAM_DRAW);
    }
    uint32_t enabled = 0;
    // Per vertex buffer the pipeline reads: the byte range of the elements
    // the draw reaches, uploaded once, then every attribute pointed into it.
    for (const ExecBufferPlan& plan : p.vertexPlan)
    {
        const BoundBuffer& bound = state.buffers[0][plan.buffer];
        // Attributes of an unbound buffer keep their bit in `enabled` clear. The loop further down
        // then disables their arrays, and nothing left from an earlier draw is read.
        if (bound.buffer == nullptr)
            continue;
        NSUInteger lo = 0, hi = 0;
        switch (plan.step)
        {
            // Element 0 serves the entire draw, so both bounds stay at 0.
            case MTLVertexStepFunctionConstant: break;
            case MTLVertexStepFunctionPerInstance:
                // Three instances from base instance 10 with a divisor of 1 read elements 10 to
                // 12. The upload begins at the first of them, which is how the base instance takes
                // effect in a GL call that has no such argument.
                lo = draw.baseInstance / plan.divisor;
                hi = (draw.baseInstance + draw.instanceCount - 1) / plan.divisor;
                break;
            default:
                lo = static_cast<NSUInteger>(first);
                hi = static_cast<NSUInteger>(lastVertex);
                break;
        }
        // The end counts the last element up to its last attribute byte. With offset 256, stride
        // 32, extent 28 and elements 10 to 13, the range is 576 to 700, so 124 bytes are copied.
        const NSUInteger begin = bound.offset + lo * plan.stride, end = bound.offset + hi * plan.stride + plan.extent;
        if (end > bound.buffer->length() || begin >= end)
            continue;
        gl->glBindBuffer(GL_ARRAY_BUFFER, i.Buffer(i.vertexBuffers[plan.buffer]));
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(end - begin), bound.buffer->bytes() + begin, GL_STREAM_DRAW);
        for (const ExecAttributePlan& attr : plan.attributes)
        {
            // Offsets are relative to the uploaded range, which starts at element `lo`. GL
            // therefore sees that element as number 0, and the draw call has to count from there.
            const void* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(attr.offset));
            if (attr.format.integer)
                gl->glVertexAttribIPointer(attr.location, attr.format.size, attr.format.type, static_cast<GLsizei>(plan.stride), at);
            else
                gl->glVertexAttribPointer(attr.location, attr.format.size, attr.format.type, attr.format.normalized,
                                          static_cast<GLsizei>(plan.stride), at);
            // A divisor this large keeps every instance on element 0, which is what a constant
            // step means. For per-vertex buffers it is 0, so the attribute advances with each
            // vertex.
            const GLuint divisor = plan.step == MTLVertexStepFunctionConstant ? 0x7FFFFFFFu
                                   : plan.step == MTLVertexStepFunctionPerInstance ? static_cast<GLuint>(plan.divisor)
                                                                                    : 0u;
            if (i.divisors[attr.location] != divisor)
            {
                gl->glVertexAttribDivisor(attr.location, divisor);
                i.divisors[attr.location] = divisor;
            }
            enabled |= 1u << attr.location;
        }
    }
    // Brings the enabled arrays in line with what this draw uploaded, touching just those that
    // differ from the previous draw.
    for (int a = 0; a < 16; ++a)
    {
        const uint32_t bit = 1u << a;
        if ((enabled & bit) && !(i.enabledAttributes & bit))
            gl->glEnableVertexAttribArray(static_cast<GLuint>(a));
        else if (!(enabled & bit) && (i.enabledAttributes & bit))
            gl->glDisableVertexAttribArray(static_cast<GLuint>(a));
    }
    i.enabledAttributes = enabled;

    const MTLStandInTwin* twins[2] = {vertexTwin, fragmentTwin};
    for (int stage = 0; stage < 2; ++stage)
    {
        if (twins[stage] == nullptr)
            continue;
        // Each pair maps a Metal argument index to a GLSL binding. Stage 0 is vertex and stage 1
        // fragment, both here and in the arrays of RenderState. Unset buffers are passed on as
        // well, so that BindUniform can unbind them.
        for (const auto& b : twins[stage]->buffers)
            if (b.first < static_cast<NSUInteger>(kMTLMaxBufferArguments))
                i.BindUniform(p, b.second, state.buffers[stage][b.first]);
        for (const auto& t : twins[stage]->textures)
            if (t.first < static_cast<NSUInteger>(kMTLMaxBufferArguments))
                i.BindTexture(t.second, state.textures[stage][t.first], state.samplers[stage][t.first]);
    }

    ExecFixedState fixed{pipeline->standInSerial, state.depthStencil, state.stencilReference, static_cast<uint32_t>(state.cull),
                         static_cast<uint32_t>(state.winding), state.depthBias, state.slopeScale, state.hasViewport, state.hasScissor,
                         state.hasViewport ? state.viewport : MTLViewport{}, state.hasScissor ? state.scissor : MTLScissorRect{}};
    if (!i.fixedValid || !(fixed == i.fixed))
    {
        i.fixed = fixed;
        i.fixedValid = true;
        i.ApplyFixedState(state, d);
    }

    const GLenum mode = ExecPrimitive(draw.type);
    // Vertex data starts at element `first`, so GL must count from 0. For indices 100 to 103 with
    // a base vertex of 50, `first` is 150 and GL gets 50 - 150 = -100: index 100 becomes element 0
    // of the upload. Without indices the same shift is made by starting at 0.
    if (draw.indexed)
        gl->glDrawElementsInstancedBaseVertex(mode, static_cast<GLsizei>(draw.count),
                                              indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr,
                                              static_cast<GLsizei>(draw.instanceCount), static_cast<GLint>(draw.baseVertex - first));
    else
        gl->glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(draw.count), static_cast<GLsizei>(draw.instanceCount));
}

// Sweeping first frees copies of dead textures even when no render pass comes along to do it. The
// state starts empty for each encoder and is passed from command to command.
void GLExecutor::RunCompute(ComputeReplay& replay)
{
    m_Impl->Sweep();
    ComputeState state;
    for (auto& command : replay.commands)
        command(*this, state);
}

// Runs one kernel and waits for its results. Storage blocks receive the rest of their buffer,
// images are bound directly, and after the dispatch both are copied back to CPU-visible memory. x,
// y and z count threadgroups, and an indirect buffer replaces all three.
void GLExecutor::Dispatch(ComputeState& state, NSUInteger x, NSUInteger y, NSUInteger z, MTLBuffer* indirect, NSUInteger indirectOffset)
{
    Impl& i = *m_Impl;
    const GLESFunctions* gl = i.gl;
    MTLComputePipelineState* pipeline = state.pipeline;
    const MTLStandInTwin* twin = pipeline != nullptr && pipeline->function() ? pipeline->function()->standInTwin().get() : nullptr;
    if (twin == nullptr)
        return;
    ExecProgram& p = i.ProgramFor(pipeline->standInSerial, {{GL_COMPUTE_SHADER, &twin->glsl}});
    if (!p.ok)
        return;
    if (indirect != nullptr)
    {
        uint32_t groups[3] = {};
        memcpy(groups, indirect->bytes() + indirectOffset, sizeof(groups));
        x = groups[0];
        y = groups[1];
        z = groups[2];
    }
    if (x == 0 || y == 0 || z == 0)
        return;
    gl->glUseProgram(p.program);
    // Recorded so that the next Draw notices the change of program and calls glUseProgram for its
    // own.
    i.currentProgram = p.program;
    struct Written
    {
        MTLBuffer* buffer;
        NSUInteger offset, length;
        GLuint name;
        // Kept to find what the kernel changed. It costs a full copy of the bound range for each
        // storage block in each dispatch.
        std::vector<uint8_t> before;  // the bytes handed to the kernel
    };
    std::vector<Written> written;
    for (const auto& b : twin->buffers)
    {
        if (b.first >= static_cast<NSUInteger>(kMTLMaxBufferArguments))
            continue;
        const BoundBuffer& bound = state.buffers[b.first];
        if (bound.buffer == nullptr)
            continue;
        // A binding the program does not list as a storage block is treated as a uniform block,
        // which a kernel cannot write, so nothing has to be copied back for it.
        if (p.storageSizes.count(b.second) == 0)
        {
            i.BindUniform(p, b.second, bound);
            continue;
        }
        // A storage block may reach the end of the buffer.
        const NSUInteger length = bound.buffer->length() - std::min(bound.offset, bound.buffer->length());
        if (length == 0)
            continue;
        GLuint name = i.Buffer(i.storageBuffers[b.second]);
        gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, name);
        gl->glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(length), bound.buffer->bytes() + bound.offset, GL_STREAM_COPY);
        gl->glBindBufferRange(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(b.second), name, 0, static_cast<GLsizeiptr>(length));
        const uint8_t* bytes = bound.buffer->bytes() + bound.offset;
        written.push_back({bound.buffer, bound.offset, length, name, std::vector<uint8_t>(bytes, bytes + length)});
    }
    std::vector<MTLTexture*> images;
    for (const auto& t : twin->textures)
    {
        if (t.first >= static_cast<NSUInteger>(kMTLMaxBufferArguments))
            continue;
        MTLTexture* texture = state.textures[t.first];
        ExecFormat f;
        // Units that are not image uniforms are sampled. The null sampler gives nearest filtering
        // and clamping to the edge.
        if (p.imageUnits.count(t.second) == 0)
            i.BindTexture(t.second, texture, nullptr);
        else if (texture != nullptr && ExecFormatOf(texture->pixelFormat(), f) && i.ColorTexture(texture) != 0)
        {
            // Level 0 of the texture as an image; read back once written.
            gl->glBindImageTexture(static_cast<GLuint>(t.second), i.ColorTexture(texture), 0, GL_FALSE, 0, GL_READ_WRITE, f.internal);
            images.push_back(texture);
        }
    }
    gl->glDispatchCompute(static_cast<GLuint>(x), static_cast<GLuint>(y), static_cast<GLuint>(z));
    // Makes the kernel's buffer and image writes visible to the mapping and the pixel reads below,
    // which could otherwise return older contents.
    gl->glMemoryBarrier(GL_ALL_BARRIER_BITS);
    // What the kernel changed goes back to the buffers' bytes, and only
    // that: the CPU may be writing other parts of a shared buffer meanwhile.
    for (const Written& w : written)
    {
        gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, w.name);
        const uint8_t* mapped =
            static_cast<const uint8_t*>(gl->glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(w.length), GL_MAP_READ_BIT));
        // Walks the range in runs of differing bytes. If 1 2 3 4 5 became 1 9 9 4 6, it copies two
        // bytes at position 1 and one byte at position 4. A byte written with the value it already
        // had is not copied. When mapping fails, the loop does not run and the buffer keeps its
        // bytes.
        for (NSUInteger at = 0; mapped != nullptr && at < w.length;)
        {
            if (mapped[at] == w.before[at])
            {
                ++at;
                continue;
            }
            NSUInteger end = at + 1;
            while (end < w.length && mapped[end] != w.before[end])
                ++end;
            memcpy(w.buffer->bytes() + w.offset + at, mapped + at, end - at);
            at = end;
        }
        gl->glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    }
    for (MTLTexture* texture : images)
    {
        // Borrows the pass read-back for a storage image: level 0 of the view's slice goes on
        // colour attachment 0 of the shared framebuffer, which is where ReadBack looks for index
        // 0. Every image bound for the kernel is read back, whether or not it was written.
        ExecAttachment a;
        a.texture = texture;
        a.slice = texture->parentRelativeSlice();
        a.mirror = &i.MirrorOf(texture);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, i.framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, a.mirror->texture, 0);
        i.ReadBack(0, a);
        // Detached again so that the framebuffer does not carry the kernel's image on to the next
        // use.
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
}
}
