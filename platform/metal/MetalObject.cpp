// Reference counting, autorelease pools, errors, class objects and probes.
#include "platform/metal/MetalInternal.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstring>

// ---- reference counting

MTLObject* MTLObject::retain()
{
    // Relaxed order is enough, because the caller must already hold a reference, so the object
    // cannot go away during the call.
    m_RetainCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void MTLObject::release()
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference was just
    // dropped. The acquire-release order makes writes done by other threads before their own
    // release visible to the one that deletes. Objects must therefore come from new.
    int64_t previous = m_RetainCount.fetch_sub(1, std::memory_order_acq_rel);
    if (previous == 1)
        delete this;
    else if (previous <= 0)
        FatalErrorMsg("Metal: over-release of a %s", m_ClassName);
}

NSUInteger MTLObject::retainCount() const
{
    // A snapshot only: other threads may change the count before the caller looks at it, so it
    // suits diagnostics and not decisions about ownership.
    return static_cast<NSUInteger>(m_RetainCount.load(std::memory_order_acquire));
}

namespace
{
// Each pool is a mark in one per-thread stack of pending objects.
struct ThreadPools
{
    // Each entry owes one release, so an object autoreleased twice is listed twice.
    std::vector<MTLObject*> objects;
    // Holds the size of objects at the time of each push. With marks {0, 3} and five objects, the
    // outer pool owns entries 0 to 2 and the inner one 3 and 4.
    std::vector<size_t> marks;
    std::vector<MTLObject*> orphans;  // autoreleased with no pool in place

    ~ThreadPools()
    {
        // Closes pools the thread left open, innermost first, as the token of the newest pool
        // equals the number of marks. This comes before the orphans, because objects autoreleased
        // once the last mark is gone are added to that list.
        while (!marks.empty())
            MTLAutoreleasePoolPop(reinterpret_cast<void*>(marks.size()));
        // Releasing may orphan further objects: take them in turns.
        while (!orphans.empty())
        {
            // Taken off the list before the release, since a destructor may append to the same
            // vector.
            MTLObject* o = orphans.back();
            orphans.pop_back();
            o->release();
        }
    }
};

ThreadPools& Pools()
{
    // One instance per thread, so the pool functions need no lock. A pool must be popped on the
    // thread that pushed it.
    static thread_local ThreadPools pools;
    return pools;
}
}

// Leaves the retain count alone and defers one release to the innermost pool of the calling
// thread. A caller that wants the object beyond that pool must retain it.
MTLObject* MTLObject::autorelease()
{
    ThreadPools& pools = Pools();
    if (pools.marks.empty())
    {
        ErrorStringMsg("Metal: %s autoreleased with no autorelease pool in place; kept until the thread ends", m_ClassName);
        pools.orphans.push_back(this);
        return this;
    }
    pools.objects.push_back(this);
    return this;
}

void* MTLAutoreleasePoolPush()
{
    ThreadPools& pools = Pools();
    // Everything appended to objects from here on belongs to the new pool.
    pools.marks.push_back(pools.objects.size());
    // Tokens count from 1 so that a token is never null.
    return reinterpret_cast<void*>(pools.marks.size());
}

// Popping an outer pool also closes those nested in it. With marks {0, 3, 7}, token 2 cuts marks
// to {0} and releases down to three objects; token 3 is then refused, being greater than the one
// mark left.
void MTLAutoreleasePoolPop(void* token)
{
    ThreadPools& pools = Pools();
    size_t depth = reinterpret_cast<size_t>(token);
    // 0 is the null token, which a push never returns. In either case nothing is released.
    if (depth == 0 || depth > pools.marks.size())
    {
        ErrorString("Metal: autorelease pool popped out of order");
        return;
    }
    // Must be read before the resize below, which drops this entry.
    size_t mark = pools.marks[depth - 1];
    pools.marks.resize(depth - 1);
    // Releasing may autorelease more objects into this pool: drain until
    // nothing above the mark is left.
    while (pools.objects.size() > mark)
    {
        MTLObject* o = pools.objects.back();
        // Popped before the release, as the release can run a destructor that pushes onto the same
        // vector.
        pools.objects.pop_back();
        o->release();
    }
}

// Counts the innermost pool only: five objects with marks {0, 3} give 2. Orphans are not included.
size_t MTLAutoreleasePoolPendingCount()
{
    ThreadPools& pools = Pools();
    // Also keeps back() from being called on an empty vector, which is undefined.
    if (pools.marks.empty())
        return 0;
    return pools.objects.size() - pools.marks.back();
}

// The strings are taken by value and moved into place, so temporaries are not copied again.
NSError::NSError(std::string domain, NSInteger code, std::string description, std::string failureReason)
    : MTLObject("NSError"), m_Domain(std::move(domain)), m_Code(code), m_Description(std::move(description)),
      m_FailureReason(std::move(failureReason))
{
}

// Returns string literals, so the caller never frees them. With no default label, compilers can
// warn when a new enumerator has no case here; the final return covers values outside the
// enumeration.
const char* MTLValidationName(MTLValidation kind)
{
    switch (kind)
    {
        case MTLValidation::kTwoOpenEncoders: return "two open encoders";
        case MTLValidation::kEncodeAfterEnd: return "encoding after endEncoding";
        case MTLValidation::kEncodeAfterCommit: return "encoding into a committed command buffer";
        case MTLValidation::kCommitTwice: return "command buffer committed twice";
        case MTLValidation::kCommitWithOpenEncoder: return "commit with an open encoder";
        case MTLValidation::kPipelinePassMismatch: return "pipeline does not match the render pass";
        case MTLValidation::kMissingUsage: return "texture usage missing";
        case MTLValidation::kCPUAccessPrivate: return "CPU access to private storage";
        case MTLValidation::kFramebufferOnlyRead: return "framebuffer-only texture read";
        case MTLValidation::kIncompatibleView: return "incompatible texture view";
        case MTLValidation::kOutOfRange: return "region out of range";
        case MTLValidation::kNoPipeline: return "no pipeline state set";
        case MTLValidation::kUnresolvedStoreAction: return "store action left unknown";
        case MTLValidation::kMissingResolveTexture: return "resolve without resolve texture";
        case MTLValidation::kHandlerAfterCommit: return "completed handler added after commit";
        case MTLValidation::kInvalidArgument: return "invalid argument";
    }
    return "unknown";
}

// ---- class objects and selectors

namespace
{
// Gives each creatable class a plain function pointer for the class table, since the address of a
// constructor cannot be taken. The caller owns the new object.
template <class T>
MTLObject* Make()
{
    return new T();
}

struct ProtocolSelectors
{
    const char* name;
    std::vector<std::string> selectors;
};

// Built once, on first use, and only read afterwards, so lookups take no lock. Selectors are
// compared as exact strings, which makes each colon part of the name.
const std::vector<ProtocolSelectors>& Protocols()
{
    static const std::vector<ProtocolSelectors> table = {
        {"MTLRenderCommandEncoder",
         {"setRenderPipelineState:", "setDepthStencilState:", "setStencilReferenceValue:", "setCullMode:",
          "setFrontFacingWinding:", "setTriangleFillMode:", "setDepthBias:slopeScale:clamp:", "setDepthClipMode:",
          "setViewport:", "setScissorRect:", "setVertexBuffer:offset:atIndex:", "setVertexBufferOffset:atIndex:",
          "setVertexBuffers:offsets:withRange:", "setFragmentBuffer:offset:atIndex:", "setFragmentBufferOffset:atIndex:",
          "setFragmentBuffers:offsets:withRange:", "setVertexTexture:atIndex:", "setVertexTextures:withRange:",
          "setFragmentTexture:atIndex:", "setFragmentTextures:withRange:", "setVertexSamplerState:atIndex:",
          "setVertexSamplerStates:withRange:", "setFragmentSamplerState:atIndex:", "setFragmentSamplerStates:withRange:",
          "setTessellationFactorBuffer:offset:instanceStride:", "drawPrimitives:vertexStart:vertexCount:",
          "drawPrimitives:vertexStart:vertexCount:instanceCount:baseInstance:",
          "drawPrimitives:indirectBuffer:indirectBufferOffset:",
          "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:",
          "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:baseVertex:baseInstance:",
          "drawIndexedPrimitives:indexType:indexBuffer:indexBufferOffset:indirectBuffer:indirectBufferOffset:",
          "drawPatches:patchStart:patchCount:patchIndexBuffer:patchIndexBufferOffset:instanceCount:baseInstance:",
          "setColorStoreAction:atIndex:", "setDepthStoreAction:", "setStencilStoreAction:", "endEncoding", "setLabel:"}},
        {"MTLComputeCommandEncoder",
         {"setComputePipelineState:", "setBuffer:offset:atIndex:", "setBufferOffset:atIndex:",
          "setBuffers:offsets:withRange:", "setTexture:atIndex:", "setTextures:withRange:", "setSamplerState:atIndex:",
          "setSamplerStates:withRange:", "setStageInRegion:", "dispatchThreadgroups:threadsPerThreadgroup:",
          "dispatchThreadgroupsWithIndirectBuffer:indirectBufferOffset:threadsPerThreadgroup:", "endEncoding",
          "setLabel:"}},
        {"MTLBlitCommandEncoder",
         {"copyFromBuffer:sourceOffset:toBuffer:destinationOffset:size:",
          "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:destinationLevel:"
          "destinationOrigin:",
          "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toBuffer:destinationOffset:"
          "destinationBytesPerRow:destinationBytesPerImage:",
          "generateMipmapsForTexture:", "endEncoding", "setLabel:"}},
        {"MTLTexture",
         {"replaceRegion:mipmapLevel:withBytes:bytesPerRow:",
          "replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:",
          "getBytes:bytesPerRow:fromRegion:mipmapLevel:",
          "getBytes:bytesPerRow:bytesPerImage:fromRegion:mipmapLevel:slice:", "newTextureViewWithPixelFormat:",
          "newTextureViewWithPixelFormat:textureType:levels:slices:", "setPurgeableState:", "makeAliasable", "setLabel:"}},
        {"MTLBuffer", {"contents", "length", "setPurgeableState:", "makeAliasable", "setLabel:"}},
        {"MTLFunction", {"setLabel:", "name", "functionType", "patchType", "patchControlPointCount", "vertexAttributes",
                         "stageInputAttributes"}},
        {"MTLCommandBuffer",
         {"addCompletedHandler:", "enqueue", "commit", "waitUntilScheduled", "waitUntilCompleted", "status",
          "GPUStartTime", "GPUEndTime", "renderCommandEncoderWithDescriptor:", "computeCommandEncoder",
          "blitCommandEncoder", "presentDrawable:", "setLabel:"}},
    };
    return table;
}

// Guards the selector lists, which addMethod can grow while other threads query the same class.
std::mutex g_ClassMutex;

// A row gives the class name, its properties, the selectors added at run time (none at first) and
// a factory. A null factory marks a class that newInstance cannot create. classNamed hands out
// pointers into this vector, so adding or removing rows after start-up would leave them dangling.
std::vector<MTLClass>& Classes()
{
    static std::vector<MTLClass> classes = {
        {"MTLDepthStencilDescriptor", {"depthCompareFunction", "depthWriteEnabled", "frontFaceStencil", "backFaceStencil", "label"}, {}, &Make<MTLDepthStencilDescriptor>},
        {"MTLStencilDescriptor", {"stencilCompareFunction", "stencilFailureOperation", "depthFailureOperation", "depthStencilPassOperation", "readMask", "writeMask"}, {}, &Make<MTLStencilDescriptor>},
        {"MTLRenderPipelineDescriptor", {"vertexFunction", "fragmentFunction", "vertexDescriptor", "colorAttachments", "depthAttachmentPixelFormat", "stencilAttachmentPixelFormat", "sampleCount", "alphaToCoverageEnabled", "label"}, {}, &Make<MTLRenderPipelineDescriptor>},
        {"MTLComputePipelineDescriptor", {"computeFunction", "stageInputDescriptor", "label"}, {}, &Make<MTLComputePipelineDescriptor>},
        {"MTLRenderPipelineColorAttachmentDescriptor", {"pixelFormat", "blendingEnabled", "writeMask"}, {}, nullptr},
        {"MTLRenderPassDescriptor", {"colorAttachments", "depthAttachment", "stencilAttachment"}, {}, &Make<MTLRenderPassDescriptor>},
        {"MTLRenderPassAttachmentDescriptor", {"texture", "level", "slice", "depthPlane", "resolveTexture", "loadAction", "storeAction"}, {}, nullptr},
        {"MTLRenderPassColorAttachmentDescriptor", {"texture", "clearColor", "loadAction", "storeAction"}, {}, nullptr},
        {"MTLRenderPassDepthAttachmentDescriptor", {"texture", "clearDepth", "loadAction", "storeAction"}, {}, nullptr},
        {"MTLRenderPassStencilAttachmentDescriptor", {"texture", "clearStencil", "loadAction", "storeAction"}, {}, nullptr},
        {"MTLSamplerDescriptor", {"minFilter", "magFilter", "mipFilter", "maxAnisotropy", "sAddressMode", "tAddressMode", "rAddressMode", "label"}, {}, &Make<MTLSamplerDescriptor>},
        {"MTLVertexDescriptor", {"attributes", "layouts"}, {}, &Make<MTLVertexDescriptor>},
        {"MTLVertexAttributeDescriptor", {"format", "offset", "bufferIndex"}, {}, nullptr},
        {"MTLVertexBufferLayoutDescriptor", {"stride", "stepFunction", "stepRate"}, {}, nullptr},
        {"MTLTextureDescriptor", {"textureType", "pixelFormat", "width", "height", "depth", "mipmapLevelCount", "sampleCount", "arrayLength", "usage", "storageMode", "cpuCacheMode"}, {}, &Make<MTLTextureDescriptor>},
        {"MTLCompileOptions", {"fastMathEnabled"}, {}, &Make<MTLCompileOptions>},
        {"MTLStageInputOutputDescriptor", {"attributes", "layouts", "indexType", "indexBufferIndex"}, {}, &Make<MTLStageInputOutputDescriptor>},
        {"MTLHeapDescriptor", {"size", "storageMode", "cpuCacheMode"}, {}, &Make<MTLHeapDescriptor>},
        {"MTLBufferLayoutDescriptor", {"stride", "stepFunction", "stepRate"}, {}, nullptr},
        {"MTLAttributeDescriptor", {"format", "offset", "bufferIndex"}, {}, nullptr},
    };
    return classes;
}

// Builds the Objective-C setter name: "readMask" becomes "setreadMask:", then index 3, the first
// letter after "set", is raised to give "setReadMask:".
std::string SetterFor(const std::string& property)
{
    std::string s = "set" + property + ":";
    s[3] = static_cast<char>(toupper(static_cast<unsigned char>(s[3])));
    return s;
}
}

// Looks at declared properties only; setter names and selectors added through addMethod do not
// count.
bool MTLClass::hasProperty(const char* property) const
{
    std::lock_guard<std::mutex> lock(g_ClassMutex);
    for (const std::string& p : m_Properties)
        if (p == property)
            return true;
    return false;
}

namespace
{
// The caller must hold g_ClassMutex. The function does not lock by itself because addMethod calls
// it with the mutex held, and std::mutex cannot be locked twice by one thread. A property answers
// to both its getter and its setter, so "stride" covers "stride" and "setStride:".
bool Answers(const MTLClass& c, const char* selector)
{
    for (const std::string& p : c.m_Properties)
        if (p == selector || SetterFor(p) == selector)
            return true;
    for (const std::string& s : c.m_Selectors)
        if (s == selector)
            return true;
    return false;
}
}

bool MTLClass::respondsToSelector(const char* selector) const
{
    std::lock_guard<std::mutex> lock(g_ClassMutex);
    return Answers(*this, selector);
}

// Returns false if the class already answers the selector, be it through a property or an earlier
// addition. The test and the insertion share one lock, so two threads adding the same selector
// cannot both succeed.
bool MTLClass::addMethod(const char* selector)
{
    std::lock_guard<std::mutex> lock(g_ClassMutex);
    if (Answers(*this, selector))
        return false;
    m_Selectors.push_back(selector);
    return true;
}

// Gives null for classes without a factory, such as MTLVertexAttributeDescriptor, so callers must
// check. Otherwise the caller owns the result.
MTLObject* MTLClass::newInstance() const
{
    return m_Make != nullptr ? m_Make() : nullptr;
}

// Returns null until Load has run and again after Unload. The pointer refers to the shared table
// entry, so it must not be deleted, and methods added through it are seen by later lookups of that
// name.
MTLClass* MetalFrameworkBundle::classNamed(const char* name) const
{
    if (!m_Loaded || name == nullptr)
        return nullptr;
    for (MTLClass& c : Classes())
        if (strcmp(c.m_Name, name) == 0)
            return &c;
    return nullptr;
}

bool MetalFrameworkBundle::Load()
{
    // Loading only opens the gate for classNamed; it cannot fail and may be repeated.
    m_Loaded = true;
    return true;
}

void MetalFrameworkBundle::Unload()
{
    // Only stops new lookups. Class pointers already given out stay valid and added methods are
    // kept.
    m_Loaded = false;
}

// An unknown protocol gives false, the same answer as a missing selector. The match includes
// colons, so "setLabel" does not find "setLabel:".
bool MTLProtocolDeclaresSelector(const char* protocol, const char* selector)
{
    if (protocol == nullptr || selector == nullptr)
        return false;
    for (const ProtocolSelectors& p : Protocols())
    {
        if (strcmp(p.name, protocol) != 0)
            continue;
        for (const std::string& s : p.selectors)
            if (s == selector)
                return true;
    }
    return false;
}

bool MTLObject::respondsToSelector(const char* selector) const
{
    if (selector == nullptr)
        return false;
    // These four are answered whatever the class name. Beyond them, m_ClassName is looked up
    // exactly as stored, so an object whose name has no row in the protocol table answers nothing
    // else.
    if (strcmp(selector, "setLabel:") == 0 || strcmp(selector, "label") == 0 || strcmp(selector, "retain") == 0 ||
        strcmp(selector, "release") == 0)
        return true;
    // Objects answer their protocol's selectors: the class name minus the
    // stand-in's own suffixes is the protocol name.
    return MTLProtocolDeclaresSelector(m_ClassName, selector);
}

// ---- descriptors

MTLTextureDescriptor* MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormat format, NSUInteger width,
                                                                              NSUInteger height, bool mipmapped)
{
    MTLTextureDescriptor* d = new MTLTextureDescriptor();
    d->pixelFormat = format;
    d->width = width;
    d->height = height;
    if (mipmapped)
    {
        // Counts the full mip chain by halving the larger side down to 1: 256 x 64 gives 9 levels,
        // and 5 x 3 goes 5, 2, 1 and gives 3. Without mipmapped, the descriptor's default count
        // stays.
        NSUInteger levels = 1;
        for (NSUInteger s = std::max(width, height); s > 1; s >>= 1)
            ++levels;
        d->mipmapLevelCount = levels;
    }
    // The caller gets no ownership and needs a pool in place on this thread; to keep the
    // descriptor past that pool, retain it.
    d->autorelease();
    return d;
}

// Unlike the factory above, the copy is not autoreleased, so the caller must release it. Members
// are copied one by one: a field added to the descriptor needs a line here, or copies silently
// keep its default.
MTLTextureDescriptor* MTLTextureDescriptor::copy() const
{
    MTLTextureDescriptor* d = new MTLTextureDescriptor();
    d->textureType = textureType;
    d->pixelFormat = pixelFormat;
    d->width = width;
    d->height = height;
    d->depth = depth;
    d->mipmapLevelCount = mipmapLevelCount;
    d->sampleCount = sampleCount;
    d->arrayLength = arrayLength;
    d->usage = usage;
    d->storageMode = storageMode;
    d->cpuCacheMode = cpuCacheMode;
    d->setLabel(label());
    return d;
}

MTLRenderPassDescriptor* MTLRenderPassDescriptor::renderPassDescriptor()
{
    MTLRenderPassDescriptor* d = new MTLRenderPassDescriptor();
    // Same ownership as the texture descriptor factory: valid until the current pool is popped
    // unless retained.
    d->autorelease();
    return d;
}
