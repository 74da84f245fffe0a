// Render, compute and blit encoders: validation at encoding time, a trace
// entry per command, and the work the GPU-order thread carries out.
#include "platform/metal/MetalInternal.h"

#include <algorithm>
#include <cstring>

using metal_standin::FormatInfo;
using metal_standin::GetFormatInfo;
using metal_standin::LevelView;
using metal_standin::GLExecutor;
using metal_standin::RenderState;
using metal_standin::ComputeState;

namespace
{
// Converts an unsigned Metal argument to the signed type the trace stores. The explicit cast
// matters in the braced argument lists passed to Record, where an implicit unsigned-to-signed
// conversion would be a narrowing error.
int64_t I(NSUInteger v)
{
    return static_cast<int64_t>(v);
}

// Builds the name used in validation messages: "color attachment" and 2 give "color attachment 2".
std::string Index(const char* what, NSUInteger i)
{
    return std::string(what) + " " + std::to_string(i);
}

// Where a pass attachment's pixels live, fixed when the pass is encoded.
struct AttachmentTarget
{
    // A counted reference, because the target is captured by queued work that runs after the
    // encoder call has returned. The texture has to outlive that work, whatever the caller does
    // with its own reference.
    MTLRef<MTLTexture> texture;
    // At most one of slice and plane is non-zero. Target picks which one applies from the texture
    // type and leaves the other at 0.
    NSUInteger slice = 0, level = 0, plane = 0;
    bool is3D = false;
};

// Maps an attachment's level, slice and depth plane onto one layer of storage. A 3D texture with
// slice 0 and depth plane 5 gives slice 0, plane 5. A 2D array texture with slice 5 gives slice 5,
// plane 0, and its depth plane is ignored.
AttachmentTarget Target(MTLTexture* texture, NSUInteger level, NSUInteger slice, NSUInteger depthPlane)
{
    AttachmentTarget t;
    t.texture = MTLRef<MTLTexture>(texture);
    t.level = level;
    t.is3D = texture->textureType() == MTLTextureType3D;
    t.slice = t.is3D ? 0 : slice;
    t.plane = t.is3D ? depthPlane : 0;
    return t;
}

// The bytes of the attachment's layer (its depth plane for 3D textures).
uint8_t* LayerBytes(const AttachmentTarget& t, LevelView& v)
{
    // The view is handed back through v even when the function returns null, so callers test the
    // returned pointer before they use any size or format from v.
    v = metal_standin::GetLevelView(t.texture.get(), t.slice, t.level);
    if (v.image == nullptr || t.plane >= v.depth)
        return nullptr;
    // Planes of a level lie one after another, imageBytes apart. With imageBytes of 4096, plane 3
    // starts at byte 12288.
    return v.image->data() + t.plane * v.imageBytes;
}

// Writes one colour, or one depth and stencil pair, over the whole layer. The value is encoded
// once in the texture's own format and then replicated as raw bytes. imageBytes already counts the
// samples, so a multisampled layer has each of its samples filled. A target with no storage behind
// it is skipped.
void FillTarget(const AttachmentTarget& t, const float value[4])
{
    LevelView v;
    uint8_t* p = LayerBytes(t, v);
    if (p == nullptr)
        return;
    // Room for one encoded pixel. A format used as a pass attachment must not need more than 16
    // bytes per pixel, or both the encode and the copy below would run past this array.
    uint8_t pixel[16];
    metal_standin::EncodePixel(*v.info, value, pixel);
    // One pixel, then the filled part copied onto the rest, doubling.
    const size_t step = v.info->bytes;
    // Rounds down to whole pixels so the copies never write a partial one. Zero means that not
    // even one pixel fits, and the first memcpy would then already overrun.
    const size_t whole = v.imageBytes / step * step;
    if (whole == 0)
        return;
    memcpy(p, pixel, step);
    // The filled part doubles until the remainder is smaller. With 4-byte pixels and 40 bytes to
    // fill, filled goes 4, 8, 16, 32 and then 40, the last copy being cut to 8 bytes. Source and
    // destination never overlap because n is at most filled, which is what lets memcpy be used.
    for (size_t filled = step; filled < whole;)
    {
        const size_t n = std::min(filled, whole - filled);
        memcpy(p + filled, p, n);
        filled += n;
    }
    metal_standin::Touch(t.texture.get());
}

// Contents left undefined by a store action: a pattern a read-back shows.
void ScribbleTarget(const AttachmentTarget& t)
{
    // Works on the single layer the pass rendered to. Other slices, levels and depth planes of the
    // same texture keep their contents.
    LevelView v;
    uint8_t* p = LayerBytes(t, v);
    if (p != nullptr)
        memset(p, 0xA5, v.imageBytes);
    metal_standin::Touch(t.texture.get());
}

// Averages the samples of each source pixel into one destination pixel, converting through float
// so the two formats may differ. Only the area common to both layers is written. If either layer
// has no storage the destination stays as it was.
void ResolveTarget(const AttachmentTarget& from, const AttachmentTarget& to)
{
    LevelView a, b;
    uint8_t* src = LayerBytes(from, a);
    uint8_t* dst = LayerBytes(to, b);
    if (src == nullptr || dst == nullptr)
        return;
    NSUInteger w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    // Both ends have to allow arithmetic, the source for decoding to floats and the destination
    // for encoding the mean.
    bool compute = metal_standin::CanComputeWith(*a.info) && metal_standin::CanComputeWith(*b.info);
    for (NSUInteger y = 0; y < h; ++y)
    {
        for (NSUInteger x = 0; x < w; ++x)
        {
            // Offset gives the position of a pixel's first sample. The samples of one pixel are
            // adjacent, so sample i lies i pixel sizes further on.
            const uint8_t* s = src + a.Offset(x, y, 0);
            uint8_t* d = dst + b.Offset(x, y, 0);
            if (!compute)
            {
                // Values that cannot be averaged are resolved by taking sample 0 unchanged. This
                // is a raw byte copy, so it needs equal pixel sizes. With different sizes the
                // destination pixel is left alone.
                if (a.info->bytes == b.info->bytes)
                    memcpy(d, s, b.info->bytes);
                continue;
            }
            // The mean is taken for each channel separately. Four samples with red 1, 1, 0 and 0
            // sum to 2 and give 0.5. A source with one sample divides by 1, which makes this a
            // plain format conversion.
            float sum[4] = {0, 0, 0, 0};
            for (NSUInteger i = 0; i < a.samples; ++i)
            {
                float v[4];
                metal_standin::DecodePixel(*a.info, s + i * a.info->bytes, v);
                for (int c = 0; c < 4; ++c)
                    sum[c] += v[c];
            }
            for (float& c : sum)
                c /= static_cast<float>(a.samples);
            metal_standin::EncodePixel(*b.info, sum, d);
        }
    }
    metal_standin::Touch(to.texture.get());
}

// True for the two actions that write a resolve texture. It says nothing about whether the
// multisampled contents survive, which is what Stores answers.
bool IsResolve(MTLStoreAction a)
{
    return a == MTLStoreActionMultisampleResolve || a == MTLStoreActionStoreAndMultisampleResolve;
}

// True when the attachment itself must keep its contents after the pass. A plain
// MultisampleResolve is not among these, so OnEnd scribbles over the multisampled source once it
// has been resolved.
bool Stores(MTLStoreAction a)
{
    return a == MTLStoreActionStore || a == MTLStoreActionStoreAndMultisampleResolve;
}

// Tells whether a copy region lies wholly in one level. An empty view fails, and so does a region
// with a zero dimension, which the callers rely on when they later compute size minus one.
bool RegionInside(const LevelView& v, MTLOrigin o, MTLSize s)
{
    if (v.image == nullptr || s.width == 0 || s.height == 0 || s.depth == 0)
        return false;
    // Each origin is compared first, so the subtraction after it cannot wrap below zero, and
    // origin plus size is never formed, so it cannot overflow. In a level 8 wide, origin 6 with
    // width 4 fails because 4 exceeds the 2 columns left.
    if (o.x > v.width || s.width > v.width - o.x || o.y > v.height || s.height > v.height - o.y || o.z > v.depth ||
        s.depth > v.depth - o.z)
        return false;
    // Compressed regions start on block corners.
    return o.x % v.info->blockWidth == 0 && o.y % v.info->blockHeight == 0;
}
}

namespace metal_standin
{
// Resolves a slice and level of a texture, possibly a view of another one, to the storage behind
// it. Callers must test image before using the other fields, since an out-of-range request or a
// texture without storage returns early with the view unfilled.
LevelView GetLevelView(MTLTexture* texture, NSUInteger slice, NSUInteger level)
{
    LevelView v;
    TextureStorage* s = texture->storage();
    // Slice and level arguments are relative to the texture, while storage is indexed from its own
    // start. For a view that begins at parent level 2, level 1 is storage level 3.
    NSUInteger storageSlice = texture->parentRelativeSlice() + slice;
    NSUInteger storageLevel = texture->parentRelativeLevel() + level;
    // This checks against the storage, not against the texture's own counts. A view that exposes
    // fewer levels than its parent can therefore pass with a level it does not have, which is why
    // the blit copies also check sliceCount and mipmapLevelCount.
    if (s == nullptr || storageSlice >= s->slices || storageLevel >= s->levels)
        return v;
    v.image = &s->Image(storageSlice, storageLevel);
    // The format comes from the texture while the sizes come from the storage, so a view with
    // another pixel format reads the same bytes under its own format.
    v.info = GetFormatInfo(texture->pixelFormat());
    v.width = s->LevelWidth(storageLevel);
    v.height = s->LevelHeight(storageLevel);
    v.depth = s->LevelDepth(storageLevel);
    v.samples = s->samples;
    // Samples are folded into the row size here, so code that steps by rowBytes or imageBytes must
    // not multiply by the sample count again.
    v.rowBytes = RowBytes(*v.info, v.width) * v.samples;
    // Rows are counted in blocks. A format with blocks 4 texels high has 2 block rows in a level 8
    // texels high. imageBytes covers one depth plane, not the whole level.
    v.imageBytes = v.rowBytes * BlockRows(*v.info, v.height);
    return v;
}

// Returns a copy of the level with its depth planes, or an empty vector when the slice or level
// has no storage. No lock is taken here, so the caller must make sure that nothing writes the
// texture meanwhile.
std::vector<uint8_t> ReadLevelUnlocked(MTLTexture* texture, NSUInteger slice, NSUInteger level)
{
    LevelView v = GetLevelView(texture, slice, level);
    return v.image != nullptr ? *v.image : std::vector<uint8_t>();
}
}

// ---- shared encoder behaviour

MTLCommandEncoderBase::MTLCommandEncoderBase(const char* className, MTLCommandBuffer* buffer, MTLTraceEncoder kind)
    : MTLObject(className), m_Device(buffer->device()), m_Buffer(buffer), m_Kind(kind), m_Index(buffer->m_EncoderCount++)
{
    // The encoder holds one reference to its buffer. endEncoding gives it back, and the destructor
    // does so only if encoding never ended, so it is released exactly once.
    buffer->retain();
    // Begin compares this pointer with the encoder to decide whether commands are still accepted.
    // Once it no longer points here, the encoder is closed for recording.
    buffer->m_OpenEncoder = this;
}

// Handles an encoder dropped without endEncoding. It does not run OnEnd, so draws, dispatches and
// store actions gathered so far are not queued. Work added while encoding, such as load actions
// and blit copies, is already in the buffer and stays there.
MTLCommandEncoderBase::~MTLCommandEncoderBase()
{
    if (!m_Ended)
    {
        // Reported only while the buffer still regards this encoder as open. If the buffer has let
        // go of it, there is no pointer to clear, but the reference taken in the constructor still
        // has to be released.
        if (m_Buffer->m_OpenEncoder == this)
        {
            Report(MTLValidation::kInvalidArgument, std::string(className()) + " released without endEncoding");
            m_Buffer->m_OpenEncoder = nullptr;
        }
        m_Buffer->release();
    }
}

// Passes a finding on to the device. Reporting does not stop anything by itself. The caller
// decides whether to return, repair the value or carry on.
void MTLCommandEncoderBase::Report(MTLValidation kind, const std::string& message)
{
    m_Device->reportValidation(kind, message);
}

// The gate at the start of the encoder commands. A false result means the problem has been
// reported, and the caller must return before it records or queues anything.
bool MTLCommandEncoderBase::Begin(const char* op)
{
    // Tested before the open-encoder check for two reasons. An ended encoder is no longer the open
    // one either, so the other order would report the wrong kind. And m_Buffer may no longer be
    // valid once endEncoding has released it.
    if (m_Ended)
    {
        Report(MTLValidation::kEncodeAfterEnd, std::string(op) + " on a " + className() + " after endEncoding");
        return false;
    }
    if (m_Buffer->m_OpenEncoder != this)
    {
        // The buffer was committed with this encoder still open.
        Report(MTLValidation::kEncodeAfterCommit, std::string(op) + " on an encoder whose command buffer was committed");
        return false;
    }
    return true;
}

// Tags the entry with the encoder's kind and its index in the buffer, so the trace can tell apart
// several encoders of one kind.
void MTLCommandEncoderBase::Record(const char* op, std::initializer_list<int64_t> args)
{
    m_Buffer->Record(m_Kind, m_Index, op, args.begin(), args.size());
}

void MTLCommandEncoderBase::Record(const char* op, const std::vector<int64_t>& args)
{
    m_Buffer->Record(m_Kind, m_Index, op, args.data(), args.size());
}

// Closes the encoder: the trace entry first, then the subclass's final work through OnEnd, then
// the state that makes Begin refuse further commands. A second call stops at Begin and is
// reported, so OnEnd runs at most once.
void MTLCommandEncoderBase::endEncoding()
{
    if (!Begin("endEncoding"))
        return;
    Record("endEncoding");
    // Must run while the buffer is still held and this encoder is still open, because the
    // overrides add work to m_Buffer.
    OnEnd();
    m_Ended = true;
    // Cleared before the release below, since that release may drop the last reference and destroy
    // the buffer. Nothing may touch m_Buffer after it.
    m_Buffer->m_OpenEncoder = nullptr;
    MTLCommandBuffer* buffer = m_Buffer;
    buffer->release();
}

// ---- render encoder

namespace
{
// Copies the attachments by value into a descriptor owned by the encoder. The encoder can then
// drop textures and correct store actions without changing the caller's descriptor, and the caller
// may reuse or edit its own while the pass is being encoded.
void CopyPass(const MTLRenderPassDescriptor& from, MTLRenderPassDescriptor& to)
{
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
        to.colorAttachments[i] = from.colorAttachments[i];
    to.depthAttachment = from.depthAttachment;
    to.stencilAttachment = from.stencilAttachment;
}
}

// Validates the pass, traces it and queues its load actions straight away, so they precede
// whatever OnEnd queues later. Faulty attachments are reported and removed or repaired, not
// treated as fatal, so the encoder is usable afterwards with what remains.
MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer* buffer, MTLRenderPassDescriptor* descriptor)
    : MTLCommandEncoderBase("MTLRenderCommandEncoder", buffer, MTLTraceEncoder::kRender),
      m_Pass(MTLRef<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor()))
{
    CopyPass(*descriptor, *m_Pass);
    MTLRenderPassDescriptor& pass = *m_Pass;
    std::vector<int64_t> args;

    // An attachment that cannot be used is left out of the pass.
    auto check = [&](MTLRenderPassAttachmentDescriptor& a, const std::string& name, bool depth, bool stencil) {
        // A null texture is simply an unused attachment and is not reported.
        MTLTexture* t = a.texture.get();
        if (t == nullptr)
            return;
        // The tests run on after a failure so that one pass reports each of its problems. The
        // texture is dropped at the end if any test cleared this flag.
        bool ok = true;
        if ((t->usage() & MTLTextureUsageRenderTarget) == 0)
        {
            Report(MTLValidation::kMissingUsage, name + " texture lacks MTLTextureUsageRenderTarget");
            ok = false;
        }
        // A colour attachment must be neither depth nor stencil. The depth flag selects the
        // opposite test below, and a combined depth-stencil format can serve as both the depth and
        // the stencil attachment.
        bool colorFormat = !metal_standin::IsDepthFormat(t->pixelFormat()) && !metal_standin::IsStencilFormat(t->pixelFormat());
        if (!stencil && (depth ? !metal_standin::IsDepthFormat(t->pixelFormat()) : !colorFormat))
        {
            Report(MTLValidation::kInvalidArgument, name + " texture has the wrong kind of pixel format");
            ok = false;
        }
        if (stencil && !metal_standin::IsStencilFormat(t->pixelFormat()))
        {
            Report(MTLValidation::kInvalidArgument, name + " texture has no stencil");
            ok = false;
        }
        // A 3D texture halves its depth with each level, never going below 1. With depth 8, level
        // 2 has 2 planes and level 4 has 1. Other texture types have a single plane, so their
        // depthPlane must be 0.
        NSUInteger planes = t->textureType() == MTLTextureType3D ? std::max<NSUInteger>(1, t->depth() >> a.level) : 1;
        if (a.level >= t->mipmapLevelCount() || a.slice >= t->sliceCount() || a.depthPlane >= planes)
        {
            Report(MTLValidation::kOutOfRange, name + " level, slice or depth plane out of range");
            ok = false;
        }
        // A missing or unusable resolve texture does not remove the attachment. The store action
        // falls back to a plain store, so the rendered samples are kept and OnEnd has no resolve
        // to carry out.
        if (IsResolve(a.storeAction))
        {
            MTLTexture* r = a.resolveTexture.get();
            if (r == nullptr)
            {
                Report(MTLValidation::kMissingResolveTexture, name + " store action resolves but has no resolve texture");
                a.storeAction = MTLStoreActionStore;
            }
            else if (r->sampleCount() != 1 || (r->usage() & MTLTextureUsageRenderTarget) == 0 ||
                     a.resolveLevel >= r->mipmapLevelCount() || a.resolveSlice >= r->sliceCount())
            {
                Report(MTLValidation::kInvalidArgument, name + " resolve texture is not a single-sample render target in range");
                a.storeAction = MTLStoreActionStore;
                a.resolveTexture.reset();
            }
        }
        if (!ok)
            a.texture.reset();
    };
    // Each usable colour attachment adds three numbers to the trace: its index, load action and
    // store action. Unused slots add nothing, so the index is needed to tell which attachment a
    // group belongs to. The values are read after check, so a corrected store action is what
    // appears.
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        check(pass.colorAttachments[i], Index("color attachment", i), false, false);
        if (pass.colorAttachments[i].texture)
        {
            args.insert(args.end(), {i, I(pass.colorAttachments[i].loadAction), I(pass.colorAttachments[i].storeAction)});
        }
    }
    check(pass.depthAttachment, "depth attachment", true, false);
    check(pass.stencilAttachment, "stencil attachment", false, true);
    // Recorded after the checks, so the trace describes the pass as it will run and not as it was
    // requested.
    Record("renderCommandEncoderWithDescriptor:", std::move(args));

    // Load actions run when the pass starts on the GPU.
    struct Load
    {
        // Targets are resolved now and carried by value, so the queued work does not look at the
        // pass descriptor again.
        AttachmentTarget target;
        float value[4];
        bool clear;
    };
    std::vector<Load> loads;
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        MTLRenderPassColorAttachmentDescriptor& a = pass.colorAttachments[i];
        if (!a.texture)
            continue;
        // Memoryless attachments have no earlier contents to load, so they are filled even when
        // the load action is not a clear. In that case the colour is zero, not the descriptor's
        // clear colour.
        bool memoryless = a.texture->storageMode() == MTLStorageModeMemoryless;
        if (a.loadAction == MTLLoadActionClear || memoryless)
        {
            Load l{Target(a.texture.get(), a.level, a.slice, a.depthPlane), {0, 0, 0, 0}, a.loadAction == MTLLoadActionClear};
            if (l.clear)
            {
                l.value[0] = static_cast<float>(a.clearColor.red);
                l.value[1] = static_cast<float>(a.clearColor.green);
                l.value[2] = static_cast<float>(a.clearColor.blue);
                l.value[3] = static_cast<float>(a.clearColor.alpha);
            }
            loads.push_back(std::move(l));
        }
    }
    // A combined depth-stencil texture clears both parts at once.
    MTLTexture* depthTex = pass.depthAttachment.texture.get();
    // The two attachments often share one texture. The comparisons below keep such a texture from
    // being filled twice, where the second fill would overwrite the depth written by the first.
    MTLTexture* stencilTex = pass.stencilAttachment.texture.get();
    if (depthTex != nullptr && (pass.depthAttachment.loadAction == MTLLoadActionClear || depthTex->storageMode() == MTLStorageModeMemoryless))
    {
        // Depth travels in channel 0 and stencil in channel 1 of the value given to EncodePixel. A
        // clear to depth 1 and stencil 3 on a shared texture is passed as {1, 3, 0, 0}.
        float stencil = 0;
        if (stencilTex == depthTex)
            stencil = static_cast<float>(pass.stencilAttachment.loadAction == MTLLoadActionClear ? pass.stencilAttachment.clearStencil : 0);
        Load l{Target(depthTex, pass.depthAttachment.level, pass.depthAttachment.slice, pass.depthAttachment.depthPlane),
               {static_cast<float>(pass.depthAttachment.clearDepth), stencil, 0, 0},
               true};
        loads.push_back(std::move(l));
    }
    // A stencil texture of its own gets its own fill, with channel 0 left at zero.
    if (stencilTex != nullptr && stencilTex != depthTex &&
        (pass.stencilAttachment.loadAction == MTLLoadActionClear || stencilTex->storageMode() == MTLStorageModeMemoryless))
    {
        Load l{Target(stencilTex, pass.stencilAttachment.level, pass.stencilAttachment.slice, pass.stencilAttachment.depthPlane),
               {0, static_cast<float>(pass.stencilAttachment.clearStencil), 0, 0},
               true};
        loads.push_back(std::move(l));
    }
    if (!loads.empty())
    {
        // The vector is moved into the closure, which then owns the texture references until the
        // work is destroyed. With nothing to fill, no work is queued.
        m_Buffer->AddWork([loads = std::move(loads)] {
            for (const Load& l : loads)
                FillTarget(l.target, l.value);
        });
    }
    // Without execution the encoder still validates and traces, but m_Replay stays null. That is
    // why each command tests it before storing anything for playback.
    if (m_Buffer->m_Core->execute)
    {
        m_Replay = std::make_shared<metal_standin::RenderReplay>();
        // The replay shares the encoder's pass descriptor and does not copy it, so store actions
        // set later in the encoding are visible through it too.
        m_Replay->pass = m_Pass;
    }
}

// Queues the rest of the pass: first the recorded draws, then the resolves and store actions.
// Targets are worked out here and not in the constructor, because store actions may be left
// unknown until encoding ends.
void MTLRenderCommandEncoder::OnEnd()
{
    MTLRenderPassDescriptor& pass = *m_Pass;
    struct Store
    {
        // The attachment rendered to, and below it the texture a resolve writes. The second is
        // filled in only when doResolve is set.
        AttachmentTarget target;
        AttachmentTarget resolve;
        bool doResolve;
        bool keep;
    };
    std::vector<Store> stores;
    auto settle = [&](MTLRenderPassAttachmentDescriptor& a, const std::string& name) {
        if (!a.texture)
            return;
        // An unknown action is allowed up to this point so that the setters can fill it in.
        // Leaving it is reported and treated as a store, which keeps the contents instead of
        // scribbling on them.
        if (a.storeAction == MTLStoreActionUnknown)
        {
            Report(MTLValidation::kUnresolvedStoreAction, name + " store action still unknown at endEncoding");
            a.storeAction = MTLStoreActionStore;
        }
        if (a.texture->storageMode() == MTLStorageModeMemoryless && Stores(a.storeAction))
            Report(MTLValidation::kInvalidArgument, name + " is memoryless and cannot be stored");
        Store s;
        s.target = Target(a.texture.get(), a.level, a.slice, a.depthPlane);
        // Both parts are needed: the action may ask for a resolve while the texture is absent, and
        // Target reads the texture's type without a null test.
        s.doResolve = IsResolve(a.storeAction) && a.resolveTexture;
        if (s.doResolve)
            s.resolve = Target(a.resolveTexture.get(), a.resolveLevel, a.resolveSlice, a.resolveDepthPlane);
        // Decides whether the attachment survives. DontCare and a plain MultisampleResolve give
        // false, Store and StoreAndMultisampleResolve give true, and a memoryless texture gives
        // false whatever the action says.
        s.keep = Stores(a.storeAction) && a.texture->storageMode() != MTLStorageModeMemoryless;
        stores.push_back(std::move(s));
    };
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
        settle(pass.colorAttachments[i], Index("color attachment", i));
    settle(pass.depthAttachment, "depth attachment");
    // A texture shared by depth and stencil is settled once, under the depth attachment's store
    // action.
    if (pass.stencilAttachment.texture.get() != pass.depthAttachment.texture.get())
        settle(pass.stencilAttachment, "stencil attachment");
    // The draws run between the load and the store actions.
    if (m_Replay && m_Replay->anyDraw)
    {
        // Ownership moves into the closure. This keeps the replay object at the same address,
        // which the draw commands stored inside it depend on.
        std::shared_ptr<metal_standin::RenderReplay> replay = std::move(m_Replay);
        // A plain pointer, so the device core has to outlive the queued work.
        metal_standin::DeviceCore* core = m_Buffer->m_Core.get();
        m_Buffer->AddWork([replay, core] {
            // The executor is fetched when the work runs, not at encoding time. If there is none
            // the pass is skipped, while the store work queued after it still runs.
            if (GLExecutor* e = core->Executor())
                e->RunPass(*replay);
        });
    }
    // Drops a recording that contained no draw, along with the references it held. State changes
    // without a draw have nothing to act on.
    m_Replay.reset();
    m_Buffer->AddWork([stores = std::move(stores)] {
        for (const Store& s : stores)
        {
            // The resolve has to come before the scribble. For a plain MultisampleResolve both
            // apply, and the other order would average the scribble pattern into the resolve
            // texture.
            if (s.doResolve)
                ResolveTarget(s.target, s.resolve);
            if (!s.keep)
                ScribbleTarget(s.target);
        }
    });
    m_Pipeline.reset();
}

// Supplies a store action that the descriptor left unknown. Once a known action is in place a
// further call is reported and ignored, and so is an index outside the attachment array. OnEnd
// reads the result.
void MTLRenderCommandEncoder::setColorStoreAction(MTLStoreAction action, NSUInteger index)
{
    if (!Begin("setColorStoreAction:atIndex:"))
        return;
    // The index test stands first so that an out-of-range index is never used to read the array.
    if (index >= static_cast<NSUInteger>(kMTLMaxColorAttachments) || m_Pass->colorAttachments[index].storeAction != MTLStoreActionUnknown)
    {
        Report(MTLValidation::kInvalidArgument, Index("setColorStoreAction:atIndex: on attachment", index) +
                                                    " whose store action was not left unknown");
        return;
    }
    Record("setColorStoreAction:atIndex:", {I(action), I(index)});
    m_Pass->colorAttachments[index].storeAction = action;
    // Checked after the action is stored and traced, so the trace shows what was asked for while
    // the pass falls back to a plain store.
    if (IsResolve(action) && !m_Pass->colorAttachments[index].resolveTexture)
    {
        Report(MTLValidation::kMissingResolveTexture, Index("color attachment", index) + " resolves but has no resolve texture");
        m_Pass->colorAttachments[index].storeAction = MTLStoreActionStore;
    }
}

// Works like setColorStoreAction, for the single depth attachment. When depth and stencil share a
// texture, this action is the one that decides what happens to it at the end of the pass.
void MTLRenderCommandEncoder::setDepthStoreAction(MTLStoreAction action)
{
    if (!Begin("setDepthStoreAction:"))
        return;
    if (m_Pass->depthAttachment.storeAction != MTLStoreActionUnknown)
    {
        Report(MTLValidation::kInvalidArgument, "setDepthStoreAction: whose store action was not left unknown");
        return;
    }
    Record("setDepthStoreAction:", {I(action)});
    m_Pass->depthAttachment.storeAction = action;
    // The constructor could not check this, since the action was still unknown then. The fallback
    // keeps the depth contents.
    if (IsResolve(action) && !m_Pass->depthAttachment.resolveTexture)
    {
        Report(MTLValidation::kMissingResolveTexture, "depth attachment resolves but has no resolve texture");
        m_Pass->depthAttachment.storeAction = MTLStoreActionStore;
    }
}

// Takes effect at the end of the pass only when the stencil attachment has a texture of its own,
// because OnEnd settles a shared texture through the depth attachment.
void MTLRenderCommandEncoder::setStencilStoreAction(MTLStoreAction action)
{
    if (!Begin("setStencilStoreAction:"))
        return;
    if (m_Pass->stencilAttachment.storeAction != MTLStoreActionUnknown)
    {
        Report(MTLValidation::kInvalidArgument, "setStencilStoreAction: whose store action was not left unknown");
        return;
    }
    Record("setStencilStoreAction:", {I(action)});
    m_Pass->stencilAttachment.storeAction = action;
    if (IsResolve(action) && !m_Pass->stencilAttachment.resolveTexture)
    {
        Report(MTLValidation::kMissingResolveTexture, "stencil attachment resolves but has no resolve texture");
        m_Pass->stencilAttachment.storeAction = MTLStoreActionStore;
    }
}

// Keeps the pipeline in two places: m_Pipeline serves the checks on later draws at encoding time,
// and the stored command sets it again during playback.
void MTLRenderCommandEncoder::setRenderPipelineState(MTLRenderPipelineState* state)
{
    if (!Begin("setRenderPipelineState:"))
        return;
    // The pointer value identifies the object in the trace. It is the same for repeated uses of
    // one pipeline but differs from run to run.
    Record("setRenderPipelineState:", {static_cast<int64_t>(reinterpret_cast<intptr_t>(state))});
    m_Pipeline = MTLRef<MTLRenderPipelineState>(state);
    if (m_Replay)
    {
        // The command captures a raw pointer, so keep holds the reference that makes the pointer
        // valid until the replay has run. The other setters that capture objects follow the same
        // pattern.
        m_Replay->keep.emplace_back(state);
        m_Replay->commands.push_back([state](GLExecutor&, RenderState& s) { s.pipeline = state; });
    }
}

// States GLES lacks (line fill, depth clamp) are traced and drawn as GLES can.
#define ZERUZ_MTL_SIMPLE(method, selector, type, apply)                                      \
    void MTLRenderCommandEncoder::method(type value)                                         \
    {                                                                                        \
        if (!Begin(selector))                                                                \
            return;                                                                          \
        Record(selector, {I(value)});                                                        \
        if (m_Replay)                                                                        \
            m_Replay->commands.push_back([value](GLExecutor&, RenderState & s) { apply; });  \
    }
// Each line expands to a setter that checks, traces and stores one value. The fill and clip mode
// entries give void casts as their action, so their commands leave the render state as it is.
ZERUZ_MTL_SIMPLE(setStencilReferenceValue, "setStencilReferenceValue:", uint32_t, s.stencilReference = value)
ZERUZ_MTL_SIMPLE(setCullMode, "setCullMode:", MTLCullMode, s.cull = value)
ZERUZ_MTL_SIMPLE(setFrontFacingWinding, "setFrontFacingWinding:", MTLWinding, s.winding = value)
ZERUZ_MTL_SIMPLE(setTriangleFillMode, "setTriangleFillMode:", MTLTriangleFillMode, (void)s; (void)value)
ZERUZ_MTL_SIMPLE(setDepthClipMode, "setDepthClipMode:", MTLDepthClipMode, (void)s; (void)value)
#undef ZERUZ_MTL_SIMPLE

void MTLRenderCommandEncoder::setDepthStencilState(MTLDepthStencilState* state)
{
    if (!Begin("setDepthStencilState:"))
        return;
    // Traced by address, as the pipeline is, because the state object has no other identity here.
    Record("setDepthStencilState:", {static_cast<int64_t>(reinterpret_cast<intptr_t>(state))});
    if (m_Replay)
    {
        m_Replay->keep.emplace_back(state);
        m_Replay->commands.push_back([state](GLExecutor&, RenderState& s) { s.depthStencil = state; });
    }
}

// The three floats are traced in thousandths and truncated toward zero, so a bias of 1.25 appears
// as 1250 and 0.0004 as 0. Playback receives the exact bias and slope scale, and the clamp goes to
// the trace alone.
void MTLRenderCommandEncoder::setDepthBias(float bias, float slopeScale, float clamp)
{
    if (!Begin("setDepthBias:slopeScale:clamp:"))
        return;
    Record("setDepthBias:slopeScale:clamp:", {static_cast<int64_t>(bias * 1000), static_cast<int64_t>(slopeScale * 1000),
                                               static_cast<int64_t>(clamp * 1000)});
    if (m_Replay)
        m_Replay->commands.push_back([bias, slopeScale](GLExecutor&, RenderState& s) {
            s.depthBias = bias;
            s.slopeScale = slopeScale;
        });
}

void MTLRenderCommandEncoder::setViewport(MTLViewport v)
{
    if (!Begin("setViewport:"))
        return;
    // The trace drops fractions: an origin of 10.5 is recorded as 10. The command below captures
    // the full viewport, including its depth range.
    Record("setViewport:", {static_cast<int64_t>(v.originX), static_cast<int64_t>(v.originY), static_cast<int64_t>(v.width),
                            static_cast<int64_t>(v.height)});
    if (m_Replay)
        m_Replay->commands.push_back([v](GLExecutor&, RenderState& s) {
            s.viewport = v;
            // Tells the executor that a viewport was set explicitly, which the values alone could
            // not show.
            s.hasViewport = true;
        });
}

// The rectangle is passed on without being compared with the size of the attachments. hasScissor
// marks it as set, in the same way as the viewport.
void MTLRenderCommandEncoder::setScissorRect(MTLScissorRect r)
{
    if (!Begin("setScissorRect:"))
        return;
    Record("setScissorRect:", {I(r.x), I(r.y), I(r.width), I(r.height)});
    if (m_Replay)
        m_Replay->commands.push_back([r](GLExecutor&, RenderState& s) {
            s.scissor = r;
            s.hasScissor = true;
        });
}

// Reports textures that a shader may not sample. It returns nothing, and its callers go on to
// trace and bind the texture regardless. Null is accepted as an unbind. A framebuffer-only texture
// is reported as that alone, without a second report about its usage flags.
void MTLRenderCommandEncoder::CheckTexture(const char* op, MTLTexture* texture)
{
    if (texture == nullptr)
        return;
    if (texture->isFramebufferOnly())
        Report(MTLValidation::kFramebufferOnlyRead, std::string(op) + " binds a framebuffer-only texture for sampling");
    else if ((texture->usage() & MTLTextureUsageShaderRead) == 0)
        Report(MTLValidation::kMissingUsage, std::string(op) + " binds a texture without MTLTextureUsageShaderRead");
}

// Expands to the resource setters of one shader stage. Stage forms the method names and the traced
// selectors, and S picks the row of the state arrays. A buffer index or range past the argument
// limit is reported and dropped before tracing. Textures and samplers past the limit are traced
// but not stored for playback, which protects the fixed-size arrays. Array arguments are read
// during the call, so callers may reuse them at once. The Offset setter changes a binding's offset
// and leaves its buffer in place.
#define ZERUZ_MTL_BUFFER_STAGE(Stage, S)                                                                                \
    void MTLRenderCommandEncoder::set##Stage##Buffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index)         \
    {                                                                                                                  \
        if (!Begin("set" #Stage "Buffer:offset:atIndex:"))                                                             \
            return;                                                                                                    \
        if (index >= static_cast<NSUInteger>(kMTLMaxBufferArguments) || (buffer != nullptr && offset > buffer->length())) \
        {                                                                                                              \
            Report(MTLValidation::kOutOfRange, "set" #Stage "Buffer:offset:atIndex: index or offset out of range");    \
            return;                                                                                                    \
        }                                                                                                              \
        Record("set" #Stage "Buffer:offset:atIndex:", {buffer != nullptr ? 1 : 0, I(offset), I(index)});              \
        if (m_Replay)                                                                                                  \
        {                                                                                                              \
            if (buffer != nullptr)                                                                                     \
                m_Replay->keep.emplace_back(buffer);                                                               \
            m_Replay->commands.push_back([=](GLExecutor&, RenderState& s) { s.buffers[S][index] = {buffer, offset}; }); \
        }                                                                                                              \
    }                                                                                                                  \
    void MTLRenderCommandEncoder::set##Stage##BufferOffset(NSUInteger offset, NSUInteger index)                       \
    {                                                                                                                  \
        if (!Begin("set" #Stage "BufferOffset:atIndex:"))                                                              \
            return;                                                                                                    \
        Record("set" #Stage "BufferOffset:atIndex:", {I(offset), I(index)});                                           \
        if (m_Replay && index < static_cast<NSUInteger>(kMTLMaxBufferArguments))                                      \
            m_Replay->commands.push_back([=](GLExecutor&, RenderState& s) { s.buffers[S][index].offset = offset; });   \
    }                                                                                                                  \
    void MTLRenderCommandEncoder::set##Stage##Buffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSRange range) \
    {                                                                                                                  \
        if (!Begin("set" #Stage "Buffers:offsets:withRange:"))                                                         \
            return;                                                                                                    \
        if (range.location + range.length > static_cast<NSUInteger>(kMTLMaxBufferArguments))                          \
        {                                                                                                              \
            Report(MTLValidation::kOutOfRange, "set" #Stage "Buffers:offsets:withRange: range out of range");          \
            return;                                                                                                    \
        }                                                                                                              \
        Record("set" #Stage "Buffers:offsets:withRange:", {I(range.location), I(range.length)});                       \
        for (NSUInteger i = 0; m_Replay && i < range.length; ++i)                                                      \
        {                                                                                                              \
            MTLBuffer* b = buffers[i];                                                                                 \
            NSUInteger o = offsets[i], at = range.location + i;                                                        \
            m_Replay->keep.emplace_back(b);                                                                            \
            m_Replay->commands.push_back([=](GLExecutor&, RenderState& s) { s.buffers[S][at] = {b, o}; });             \
        }                                                                                                              \
    }                                                                                                                  \
    void MTLRenderCommandEncoder::set##Stage##Texture(MTLTexture* texture, NSUInteger index)                          \
    {                                                                                                                  \
        if (!Begin("set" #Stage "Texture:atIndex:"))                                                                   \
            return;                                                                                                    \
        CheckTexture("set" #Stage "Texture:atIndex:", texture);                                                        \
        Record("set" #Stage "Texture:atIndex:", {texture != nullptr ? 1 : 0, I(index)});                              \
        if (m_Replay && index < static_cast<NSUInteger>(kMTLMaxBufferArguments))                                      \
        {                                                                                                              \
            m_Replay->keep.emplace_back(texture);                                                                      \
            m_Replay->commands.push_back([=](GLExecutor&, RenderState& s) { s.textures[S][index] = texture; });        \
        }                                                                                                              \
    }                                                                                                                  \
    void MTLRenderCommandEncoder::set##Stage##Textures(MTLTexture* const* textures, NSRange range)                    \
    {                                                                                                                  \
        if (!Begin("set" #Stage "Textures:withRange:"))                                                                \
            return;                                                                                                    \
        for (NSUInteger i = 0; i < range.length; ++i)                                                                  \
            CheckTexture("set" #Stage "Textures:withRange:", textures[i]);                                             \
        Record("set" #Stage "Textures:withRange:", {I(range.location), I(range.length)});                              \
        for (NSUInteger i = 0; m_Replay && i < range.length && range.location + i < static_cast<NSUInteger>(kMTLMaxBufferArguments); ++i) \
        {                                                                                                              \
            MTLTexture* t = textures[i];                                                                               \
            NSUInteger at = range.location + i;                                                                        \
            m_Replay->keep.emplace_back(t);                                                                            \
            m_Replay->commands.push_back([=](GLExecutor&, RenderState& s) { s.textures[S][at] = t; });                 \
        }                                                                                                              \
    }                                                                                                                  \
    void MTLRenderCommandEncoder::set##Stage##SamplerState(MTLSamplerState* sampler, NSUInteger index)                \
    {                                                                                                                  \
        if (!Begin("set" #Stage "SamplerState:atIndex:"))                                                              \
            return;                                                                                                    \
        Record("set" #Stage "SamplerState:atIndex:", {sampler != nullptr ? 1 : 0, I(index)});                         \
        if (m_Replay && index < static_cast<NSUInteger>(kMTLMaxBufferArguments))                                      \
        {                                                                                                              \
            m_Replay->keep.emplace_back(sampler);                                                                      \
            m_Replay->commands.push_back([=](GLExecutor&, RenderState& s) { s.samplers[S][index] = sampler; });        \
        }                                                                                                              \
    }                                                                                                                  \
    void MTLRenderCommandEncoder::set##Stage##SamplerStates(MTLSamplerState* const* samplers, NSRange range)          \
    {                                                                                                                  \
        if (!Begin("set" #Stage "SamplerStates:withRange:"))                                                           \
            return;                                                                                                    \
        Record("set" #Stage "SamplerStates:withRange:", {I(range.location), I(range.length)});                         \
        for (NSUInteger i = 0; m_Replay && i < range.length && range.location + i < static_cast<NSUInteger>(kMTLMaxBufferArguments); ++i) \
        {                                                                                                              \
            MTLSamplerState* t = samplers[i];                                                                          \
            NSUInteger at = range.location + i;                                                                        \
            m_Replay->keep.emplace_back(t);                                                                            \
            m_Replay->commands.push_back([=](GLExecutor&, RenderState& s) { s.samplers[S][at] = t; });                 \
        }                                                                                                              \
    }
// The vertex stage uses row 0 and the fragment stage row 1 of the buffers, textures and samplers
// arrays. The executor has to read them by the same numbering.
ZERUZ_MTL_BUFFER_STAGE(Vertex, 0)
ZERUZ_MTL_BUFFER_STAGE(Fragment, 1)
#undef ZERUZ_MTL_BUFFER_STAGE

void MTLRenderCommandEncoder::setTessellationFactorBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger instanceStride)
{
    if (!Begin("setTessellationFactorBuffer:offset:instanceStride:"))
        return;
    Record("setTessellationFactorBuffer:offset:instanceStride:", {buffer != nullptr ? 1 : 0, I(offset), I(instanceStride)});
    // Only the presence of a factor buffer is remembered, for the check in drawPatches. Passing
    // null clears it again.
    m_HasTessFactors = buffer != nullptr;
}

void MTLRenderCommandEncoder::setTessellationFactorScale(float scale)
{
    if (!Begin("setTessellationFactorScale:"))
        return;
    // Traced in thousandths, as the trace holds integers.
    Record("setTessellationFactorScale:", {static_cast<int64_t>(scale * 1000.0f)});
}

// Common checks before a draw: the encoder is open, a pipeline is set, and the pipeline's formats
// and sample count match the pass. It stops at the first failure, so a faulty draw gives one
// report. After true, callers may dereference m_Pipeline.
bool MTLRenderCommandEncoder::CheckDraw(const char* op)
{
    if (!Begin(op))
        return false;
    if (!m_Pipeline)
    {
        Report(MTLValidation::kNoPipeline, std::string(op) + " without a render pipeline state");
        return false;
    }
    const MTLRenderPassDescriptor& pass = *m_Pass;
    const MTLRenderPipelineState& p = *m_Pipeline;
    // Zero means that no attachment has given a sample count yet. The first colour attachment that
    // is present decides, and depth is asked only if there is none.
    NSUInteger passSamples = 0;
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        MTLTexture* t = pass.colorAttachments[i].texture.get();
        MTLPixelFormat f = t != nullptr ? t->pixelFormat() : MTLPixelFormatInvalid;
        if (t != nullptr && passSamples == 0)
            passSamples = t->sampleCount();
        // Empty slots are compared too. They count as MTLPixelFormatInvalid, so a pipeline that
        // expects a colour in a slot the pass leaves empty is rejected, and so is the reverse. An
        // attachment dropped by the constructor's checks shows up here as such a mismatch.
        if (f != p.colorFormats[i])
        {
            Report(MTLValidation::kPipelinePassMismatch,
                   std::string(op) + ": " + Index("color attachment", i) + " pixel format " + std::to_string(f) +
                       " but the pipeline has " + std::to_string(p.colorFormats[i]));
            return false;
        }
    }
    MTLTexture* depth = pass.depthAttachment.texture.get();
    MTLTexture* stencil = pass.stencilAttachment.texture.get();
    MTLPixelFormat df = depth != nullptr ? depth->pixelFormat() : MTLPixelFormatInvalid;
    MTLPixelFormat sf = stencil != nullptr ? stencil->pixelFormat() : MTLPixelFormatInvalid;
    // Depth and stencil follow the same rule as the colours: an absent attachment matches only a
    // pipeline that declares the invalid format for it.
    if (df != p.depthFormat || sf != p.stencilFormat)
    {
        Report(MTLValidation::kPipelinePassMismatch, std::string(op) + ": depth or stencil pixel format differs from the pipeline's");
        return false;
    }
    if (passSamples == 0 && depth != nullptr)
        passSamples = depth->sampleCount();
    // A count still at zero skips this test, since there is nothing to compare with. A 4-sample
    // colour attachment needs a pipeline with sampleCount 4.
    if (passSamples != 0 && passSamples != p.sampleCount)
    {
        Report(MTLValidation::kPipelinePassMismatch, std::string(op) + ": pass has " + std::to_string(passSamples) +
                                                         " samples, the pipeline " + std::to_string(p.sampleCount));
        return false;
    }
    return true;
}

// Follows the pattern of the draw methods: check, trace, then hand a DrawCall to AddDraw. A draw
// that fails a check appears in neither the trace nor the playback.
void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType type, NSUInteger vertexStart, NSUInteger vertexCount,
                                             NSUInteger instanceCount, NSUInteger baseInstance)
{
    const char* op = "drawPrimitives:vertexStart:vertexCount:instanceCount:baseInstance:";
    if (!CheckDraw(op))
        return;
    // Tessellation pipelines are drawn through drawPatches, which makes the opposite check.
    if (m_Pipeline->tessellation)
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " with a tessellation pipeline");
        return;
    }
    Record(op, {I(type), I(vertexStart), I(vertexCount), I(instanceCount), I(baseInstance)});
    metal_standin::DrawCall call;
    call.type = type;
    call.vertexStart = vertexStart;
    call.count = vertexCount;
    call.instanceCount = instanceCount;
    call.baseInstance = baseInstance;
    AddDraw(call);
}

// Takes the vertex and instance counts from a buffer. They are not read here, so work queued
// earlier may still write them before the draw is played back.
void MTLRenderCommandEncoder::drawPrimitivesIndirect(MTLPrimitiveType type, MTLBuffer* indirectBuffer, NSUInteger offset)
{
    const char* op = "drawPrimitives:indirectBuffer:indirectBufferOffset:";
    if (!CheckDraw(op))
        return;
    // Metal's arguments for a non-indexed indirect draw are four 32-bit values, 16 bytes. The
    // offset is compared first so that the subtraction cannot wrap. In a 64-byte buffer offset 48
    // is accepted, while 52 leaves 12 bytes and is rejected.
    if (indirectBuffer == nullptr || offset > indirectBuffer->length() || indirectBuffer->length() - offset < 16)
    {
        Report(MTLValidation::kOutOfRange, std::string(op) + " arguments lie outside the indirect buffer");
        return;
    }
    Record(op, {I(type), I(offset)});
    metal_standin::DrawCall call;
    call.type = type;
    call.indirectBuffer = indirectBuffer;
    call.indirectOffset = offset;
    AddDraw(call);
}

void MTLRenderCommandEncoder::drawIndexedPrimitives(MTLPrimitiveType type, NSUInteger indexCount, MTLIndexType indexType,
                                                    MTLBuffer* indexBuffer, NSUInteger indexBufferOffset,
                                                    NSUInteger instanceCount, NSInteger baseVertex, NSUInteger baseInstance)
{
    const char* op = "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:baseVertex:baseInstance:";
    if (!CheckDraw(op))
        return;
    // Bytes per index, used below for both the alignment of the offset and the number of indices
    // that fit.
    NSUInteger size = indexType == MTLIndexTypeUInt32 ? 4 : 2;
    // Dividing the bytes left by the index size avoids overflowing a product of count and size.
    // With 16-bit indices, a 100-byte buffer and offset 10, up to 45 indices pass. The test for
    // offset beyond length comes before the subtraction it protects.
    if (indexBuffer == nullptr || indexBufferOffset % size != 0 || indexBufferOffset > indexBuffer->length() ||
        indexCount > (indexBuffer->length() - indexBufferOffset) / size)
    {
        Report(MTLValidation::kOutOfRange, std::string(op) + " indices lie outside the index buffer");
        return;
    }
    // baseVertex goes in without the cast helper because it is already signed and may be negative.
    Record(op, {I(type), I(indexCount), I(indexType), I(indexBufferOffset), I(instanceCount), baseVertex, I(baseInstance)});
    metal_standin::DrawCall call;
    call.type = type;
    call.indexed = true;
    call.count = indexCount;
    call.indexType = indexType;
    call.indexBuffer = indexBuffer;
    call.indexOffset = indexBufferOffset;
    call.instanceCount = instanceCount;
    call.baseVertex = baseVertex;
    call.baseInstance = baseInstance;
    AddDraw(call);
}

// Checks that the argument block lies inside its buffer and that the index offset does not pass
// the end. The index count is stored in the indirect buffer, so the range of indices cannot be
// checked while encoding.
void MTLRenderCommandEncoder::drawIndexedPrimitivesIndirect(MTLPrimitiveType type, MTLIndexType indexType,
                                                            MTLBuffer* indexBuffer, NSUInteger indexBufferOffset,
                                                            MTLBuffer* indirectBuffer, NSUInteger indirectBufferOffset)
{
    const char* op = "drawIndexedPrimitives:indexType:indexBuffer:indexBufferOffset:indirectBuffer:indirectBufferOffset:";
    if (!CheckDraw(op))
        return;
    // The indexed argument block is five 32-bit values, 20 bytes. As above, each offset is
    // compared with the length before anything is subtracted.
    if (indexBuffer == nullptr || indexBufferOffset > indexBuffer->length() || indirectBuffer == nullptr ||
        indirectBufferOffset > indirectBuffer->length() || indirectBuffer->length() - indirectBufferOffset < 20)
    {
        Report(MTLValidation::kOutOfRange, std::string(op) + " arguments lie outside their buffers");
        return;
    }
    Record(op, {I(type), I(indexType), I(indexBufferOffset), I(indirectBufferOffset)});
    metal_standin::DrawCall call;
    call.type = type;
    call.indexed = true;
    call.indexType = indexType;
    call.indexBuffer = indexBuffer;
    call.indexOffset = indexBufferOffset;
    call.indirectBuffer = indirectBuffer;
    call.indirectOffset = indirectBufferOffset;
    AddDraw(call);
}

// Stores a checked draw for playback. It reads m_Pipeline without a null test, so it must follow a
// successful CheckDraw. The resources bound by earlier setters are already held by the replay,
// which leaves the index and indirect buffers to be added here.
void MTLRenderCommandEncoder::AddDraw(const metal_standin::DrawCall& call)
{
    if (!m_Replay)
        return;
    // A pipeline whose functions carry no GLSL ES twin draws nothing.
    const MTLRenderPipelineDescriptor& d = *m_Pipeline->descriptor;
    if (!d.vertexFunction->standInTwin() || (d.fragmentFunction && !d.fragmentFunction->standInTwin()))
        return;
    for (MTLBuffer* b : {call.indexBuffer, call.indirectBuffer})
        if (b != nullptr)
            m_Replay->keep.emplace_back(b);
    // OnEnd queues the pass for the executor only when this is set.
    m_Replay->anyDraw = true;
    // Small captures: the command is stored without an allocation of its own.
    const metal_standin::RenderReplay* replay = m_Replay.get();
    // The draw is remembered by position and not by address, because a later push_back may move
    // the elements of draws. The replay is captured as a plain pointer since the command lives
    // inside that same replay. A shared pointer would form a cycle and never be freed.
    const size_t n = m_Replay->draws.size();
    m_Replay->draws.push_back(call);
    m_Replay->commands.push_back([replay, n](GLExecutor& e, RenderState& s) { e.Draw(s, replay->draws[n]); });
}

// Validates and traces a patch draw. It needs a pipeline built for tessellation and a factor
// buffer set earlier on this encoder. CheckDraw runs first, since the pipeline is dereferenced
// right after it.
void MTLRenderCommandEncoder::drawPatches(NSUInteger controlPoints, NSUInteger patchStart, NSUInteger patchCount,
                                          MTLBuffer* patchIndexBuffer, NSUInteger patchIndexBufferOffset,
                                          NSUInteger instanceCount, NSUInteger baseInstance)
{
    const char* op = "drawPatches:patchStart:patchCount:patchIndexBuffer:patchIndexBufferOffset:instanceCount:baseInstance:";
    if (!CheckDraw(op))
        return;
    if (!m_Pipeline->tessellation || !m_HasTessFactors)
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " needs a tessellation pipeline and a tessellation factor buffer");
        return;
    }
    // The patch index buffer is optional, so the trace holds 1 or 0 for its presence beside its
    // offset.
    Record(op, {I(controlPoints), I(patchStart), I(patchCount), patchIndexBuffer != nullptr ? 1 : 0, I(patchIndexBufferOffset),
                I(instanceCount), I(baseInstance)});
}

// ---- compute encoder

MTLComputeCommandEncoder::MTLComputeCommandEncoder(MTLCommandBuffer* buffer)
    : MTLCommandEncoderBase("MTLComputeCommandEncoder", buffer, MTLTraceEncoder::kCompute)
{
    // The trace entry comes first, so it precedes the entries of the commands that follow. As in
    // the render encoder, a replay is created only when the device executes work.
    Record("computeCommandEncoder");
    if (buffer->m_Core->execute)
        m_Replay = std::make_shared<metal_standin::ComputeReplay>();
}

// Queues the recorded dispatches as a single piece of work, so the commands run in the order they
// were encoded. An encoder that only set state queues nothing.
void MTLComputeCommandEncoder::OnEnd()
{
    if (m_Replay && m_Replay->anyDispatch)
    {
        // Moving the pointer lets the closure own the recording after the encoder is gone. The
        // reset further down then only matters when nothing was dispatched.
        std::shared_ptr<metal_standin::ComputeReplay> replay = std::move(m_Replay);
        metal_standin::DeviceCore* core = m_Buffer->m_Core.get();
        m_Buffer->AddWork([replay, core] {
            // A null executor at run time makes the dispatches do nothing.
            if (GLExecutor* e = core->Executor())
                e->RunCompute(*replay);
        });
    }
    m_Replay.reset();
    m_Pipeline.reset();
}

// m_Pipeline answers the checks in CheckDispatch and AddDispatch during encoding, while the stored
// command switches the pipeline at the matching point of the playback.
void MTLComputeCommandEncoder::setComputePipelineState(MTLComputePipelineState* state)
{
    if (!Begin("setComputePipelineState:"))
        return;
    Record("setComputePipelineState:", {static_cast<int64_t>(reinterpret_cast<intptr_t>(state))});
    m_Pipeline = MTLRef<MTLComputePipelineState>(state);
    if (m_Replay)
    {
        m_Replay->keep.emplace_back(state);
        m_Replay->commands.push_back([state](GLExecutor&, ComputeState& s) { s.pipeline = state; });
    }
}

// Binds a buffer or, with null, clears the slot. An offset equal to the length is accepted. A
// rejected call leaves the earlier binding in force, and it is not traced.
void MTLComputeCommandEncoder::setBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    if (!Begin("setBuffer:offset:atIndex:"))
        return;
    if (index >= static_cast<NSUInteger>(kMTLMaxBufferArguments) || (buffer != nullptr && offset > buffer->length()))
    {
        Report(MTLValidation::kOutOfRange, "setBuffer:offset:atIndex: index or offset out of range");
        return;
    }
    Record("setBuffer:offset:atIndex:", {buffer != nullptr ? 1 : 0, I(offset), I(index)});
    if (m_Replay)
    {
        m_Replay->keep.emplace_back(buffer);
        m_Replay->commands.push_back([=](GLExecutor&, ComputeState& s) { s.buffers[index] = {buffer, offset}; });
    }
}

// Moves the offset of whatever buffer playback has bound to the slot by then, so it relies on an
// earlier setBuffer or setBuffers. An index past the limit is traced but not stored.
void MTLComputeCommandEncoder::setBufferOffset(NSUInteger offset, NSUInteger index)
{
    if (!Begin("setBufferOffset:atIndex:"))
        return;
    Record("setBufferOffset:atIndex:", {I(offset), I(index)});
    if (m_Replay && index < static_cast<NSUInteger>(kMTLMaxBufferArguments))
        m_Replay->commands.push_back([=](GLExecutor&, ComputeState& s) { s.buffers[index].offset = offset; });
}

// Binds consecutive slots. The range is accepted or refused as a whole, so a refused call changes
// no slot. The arrays are read here and captured entry by entry, so the caller need not keep them.
void MTLComputeCommandEncoder::setBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSRange range)
{
    if (!Begin("setBuffers:offsets:withRange:"))
        return;
    if (range.location + range.length > static_cast<NSUInteger>(kMTLMaxBufferArguments))
    {
        Report(MTLValidation::kOutOfRange, "setBuffers:offsets:withRange: range out of range");
        return;
    }
    Record("setBuffers:offsets:withRange:", {I(range.location), I(range.length)});
    for (NSUInteger i = 0; m_Replay && i < range.length; ++i)
    {
        MTLBuffer* b = buffers[i];
        // Entry i of the arrays goes to slot location + i: a range with location 4 and length 2
        // fills slots 4 and 5.
        NSUInteger o = offsets[i], at = range.location + i;
        m_Replay->keep.emplace_back(b);
        m_Replay->commands.push_back([=](GLExecutor&, ComputeState& s) { s.buffers[at] = {b, o}; });
    }
}

// Accepts a texture with either shader-read or shader-write usage, since a kernel may do both. The
// render encoder's CheckTexture insists on read. Faults are reported but the texture is still
// traced and bound, and null clears the slot.
void MTLComputeCommandEncoder::setTexture(MTLTexture* texture, NSUInteger index)
{
    if (!Begin("setTexture:atIndex:"))
        return;
    if (texture != nullptr)
    {
        if (texture->isFramebufferOnly())
            Report(MTLValidation::kFramebufferOnlyRead, "setTexture:atIndex: binds a framebuffer-only texture");
        else if ((texture->usage() & (MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite)) == 0)
            Report(MTLValidation::kMissingUsage, "setTexture:atIndex: binds a texture without shader usage");
    }
    Record("setTexture:atIndex:", {texture != nullptr ? 1 : 0, I(index)});
    if (m_Replay && index < static_cast<NSUInteger>(kMTLMaxBufferArguments))
    {
        m_Replay->keep.emplace_back(texture);
        m_Replay->commands.push_back([=](GLExecutor&, ComputeState& s) { s.textures[index] = texture; });
    }
}

void MTLComputeCommandEncoder::setTextures(MTLTexture* const* textures, NSRange range)
{
    if (!Begin("setTextures:withRange:"))
        return;
    for (NSUInteger i = 0; i < range.length; ++i)
        if (textures[i] != nullptr && textures[i]->isFramebufferOnly())
            Report(MTLValidation::kFramebufferOnlyRead, "setTextures:withRange: binds a framebuffer-only texture");
    Record("setTextures:withRange:", {I(range.location), I(range.length)});
}

void MTLComputeCommandEncoder::setSamplerState(MTLSamplerState* sampler, NSUInteger index)
{
    if (!Begin("setSamplerState:atIndex:"))
        return;
    Record("setSamplerState:atIndex:", {sampler != nullptr ? 1 : 0, I(index)});
}

void MTLComputeCommandEncoder::setSamplerStates(MTLSamplerState* const*, NSRange range)
{
    if (!Begin("setSamplerStates:withRange:"))
        return;
    Record("setSamplerStates:withRange:", {I(range.location), I(range.length)});
}

void MTLComputeCommandEncoder::setStageInRegion(MTLRegion r)
{
    if (!Begin("setStageInRegion:"))
        return;
    Record("setStageInRegion:", {I(r.origin.x), I(r.origin.y), I(r.origin.z), I(r.size.width), I(r.size.height), I(r.size.depth)});
}

// Common checks before a dispatch, with t as the threadgroup size. After true, the caller may
// dereference m_Pipeline.
bool MTLComputeCommandEncoder::CheckDispatch(const char* op, MTLSize t)
{
    if (!Begin(op))
        return false;
    if (!m_Pipeline)
    {
        Report(MTLValidation::kNoPipeline, std::string(op) + " without a compute pipeline state");
        return false;
    }
    // A single zero dimension makes the product zero, so one comparison catches all three. For a
    // pipeline that allows 64 threads, 8 x 8 x 1 passes and 8 x 8 x 2 does not.
    if (t.width * t.height * t.depth == 0 || t.width * t.height * t.depth > m_Pipeline->maxTotalThreadsPerThreadgroup())
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " threads per threadgroup out of range");
        return false;
    }
    return true;
}

// Here g counts threadgroups and t threads in each of them. Both are traced, and the group counts
// alone go on to playback.
void MTLComputeCommandEncoder::dispatchThreadgroups(MTLSize g, MTLSize t)
{
    const char* op = "dispatchThreadgroups:threadsPerThreadgroup:";
    if (!CheckDispatch(op, t))
        return;
    Record(op, {I(g.width), I(g.height), I(g.depth), I(t.width), I(t.height), I(t.depth)});
    AddDispatch(g, nullptr, 0);
}

// Stores a dispatch of either kind. A direct one comes with group counts and a null buffer, an
// indirect one with zero counts and a buffer. It must follow a successful CheckDispatch. A
// function without a twin is traced by the caller but adds nothing here, and so does not set
// anyDispatch.
void MTLComputeCommandEncoder::AddDispatch(MTLSize groups, MTLBuffer* indirect, NSUInteger offset)
{
    if (!m_Replay || !m_Pipeline->function()->standInTwin())
        return;
    m_Replay->anyDispatch = true;
    m_Replay->keep.emplace_back(indirect);
    // The closure has copies of the counts and offset and a raw buffer pointer, which the entry
    // added to keep just above makes valid.
    m_Replay->commands.push_back([=](GLExecutor& e, ComputeState& s) {
        e.Dispatch(s, groups.width, groups.height, groups.depth, indirect, offset);
    });
}

// Takes the group counts from a buffer. As with indirect draws, only their position is checked
// here and not their values.
void MTLComputeCommandEncoder::dispatchThreadgroupsWithIndirectBuffer(MTLBuffer* indirectBuffer, NSUInteger offset, MTLSize t)
{
    const char* op = "dispatchThreadgroupsWithIndirectBuffer:indirectBufferOffset:threadsPerThreadgroup:";
    if (!CheckDispatch(op, t))
        return;
    // The indirect arguments are three 32-bit group counts, 12 bytes. In a 32-byte buffer offset
    // 20 is the last one accepted.
    if (indirectBuffer == nullptr || offset > indirectBuffer->length() || indirectBuffer->length() - offset < 12)
    {
        Report(MTLValidation::kOutOfRange, std::string(op) + " arguments lie outside the indirect buffer");
        return;
    }
    Record(op, {I(offset), I(t.width), I(t.height), I(t.depth)});
    AddDispatch(MTLSize{0, 0, 0}, indirectBuffer, offset);
}

// ---- blit encoder

MTLBlitCommandEncoder::MTLBlitCommandEncoder(MTLCommandBuffer* buffer)
    : MTLCommandEncoderBase("MTLBlitCommandEncoder", buffer, MTLTraceEncoder::kBlit)
{
    // No replay is set up for blits. Each command queues its own work at once, so copies keep
    // their order within the encoder.
    Record("blitCommandEncoder");
}

void MTLBlitCommandEncoder::copyFromBuffer(MTLBuffer* source, NSUInteger sourceOffset, MTLBuffer* destination,
                                           NSUInteger destinationOffset, NSUInteger size)
{
    const char* op = "copyFromBuffer:sourceOffset:toBuffer:destinationOffset:size:";
    if (!Begin(op))
        return;
    // Sizes are compared with the bytes that remain after each offset, which avoids overflow in
    // offset plus size. With a 256-byte source and offset 200, size 56 passes and 57 fails. A size
    // of zero is accepted.
    if (source == nullptr || destination == nullptr || sourceOffset > source->length() ||
        size > source->length() - sourceOffset || destinationOffset > destination->length() ||
        size > destination->length() - destinationOffset)
    {
        Report(MTLValidation::kOutOfRange, std::string(op) + " range lies outside a buffer");
        return;
    }
    Record(op, {I(sourceOffset), I(destinationOffset), I(size)});
    // The closure copies these references, so the caller may release both buffers as soon as this
    // call returns.
    MTLRef<MTLBuffer> src(source), dst(destination);
    m_Buffer->AddWork([src, dst, sourceOffset, destinationOffset, size] {
        // Source bytes are read when the work runs, so they include the results of work queued
        // before it. memmove allows the two ranges to overlap when both buffers are the same one.
        memmove(dst->bytes() + destinationOffset, src->bytes() + sourceOffset, size);
    });
}

// Copies a region between textures as raw blocks without converting values. The copied size is the
// source's, checked against both textures. Failures are reported in order and the first one ends
// the call with no trace entry.
void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel,
                                            MTLOrigin sourceOrigin, MTLSize sourceSize, MTLTexture* destination,
                                            NSUInteger destinationSlice, NSUInteger destinationLevel,
                                            MTLOrigin destinationOrigin)
{
    const char* op = "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:"
                     "destinationLevel:destinationOrigin:";
    if (!Begin(op))
        return;
    if (source == nullptr || destination == nullptr)
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " with a nil texture");
        return;
    }
    if (source->isFramebufferOnly() || destination->isFramebufferOnly())
    {
        Report(MTLValidation::kFramebufferOnlyRead, std::string(op) + " with a framebuffer-only texture");
        return;
    }
    const FormatInfo* si = GetFormatInfo(source->pixelFormat());
    const FormatInfo* di = GetFormatInfo(destination->pixelFormat());
    // The formats need not be equal, only alike in layout: the same bytes per block and the same
    // block shape. Equal sample counts are required because each row carries all samples of its
    // pixels.
    if (si->bytes != di->bytes || si->blockWidth != di->blockWidth || si->blockHeight != di->blockHeight ||
        source->sampleCount() != destination->sampleCount())
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " between textures of incompatible formats or sample counts");
        return;
    }
    // Safe to ask for before the ranges are checked, because a slice or level outside the storage
    // gives a view without an image, which RegionInside rejects.
    LevelView sv = metal_standin::GetLevelView(source, sourceSlice, sourceLevel);
    LevelView dv = metal_standin::GetLevelView(destination, destinationSlice, destinationLevel);
    // The slice and level tests are needed beside the view lookup. The lookup knows only the
    // limits of the storage, and a texture view may expose less than that.
    if (sourceSlice >= source->sliceCount() || sourceLevel >= source->mipmapLevelCount() ||
        destinationSlice >= destination->sliceCount() || destinationLevel >= destination->mipmapLevelCount() ||
        !RegionInside(sv, sourceOrigin, sourceSize) || !RegionInside(dv, destinationOrigin, sourceSize))
    {
        Report(MTLValidation::kOutOfRange, std::string(op) + " region lies outside a texture");
        return;
    }
    Record(op, {I(sourceSlice), I(sourceLevel), I(sourceOrigin.x), I(sourceOrigin.y), I(sourceOrigin.z), I(sourceSize.width),
                I(sourceSize.height), I(sourceSize.depth), I(destinationSlice), I(destinationLevel), I(destinationOrigin.x),
                I(destinationOrigin.y), I(destinationOrigin.z)});
    MTLRef<MTLTexture> src(source), dst(destination);
    m_Buffer->AddWork([=] {
        LevelView a = metal_standin::GetLevelView(src.get(), sourceSlice, sourceLevel);
        LevelView b = metal_standin::GetLevelView(dst.get(), destinationSlice, destinationLevel);
        // Rows are rows of blocks. For blocks 4 texels high, a region of height 8 has 2 rows,
        // starting at y and y + 4. Multiplying by the sample count matches how GetLevelView sizes
        // its rows.
        size_t rowBytes = metal_standin::RowBytes(*a.info, sourceSize.width) * a.samples;
        size_t rows = metal_standin::BlockRows(*a.info, sourceSize.height);
        // Copies row by row, since the two levels may differ in width and so in the distance
        // between rows. memmove is used because source and destination may be the same texture.
        for (NSUInteger z = 0; z < sourceSize.depth; ++z)
            for (size_t r = 0; r < rows; ++r)
                memmove(b.image->data() + b.Offset(destinationOrigin.x, destinationOrigin.y + r * b.info->blockHeight,
                                                  destinationOrigin.z + z),
                       a.image->data() + a.Offset(sourceOrigin.x, sourceOrigin.y + r * a.info->blockHeight, sourceOrigin.z + z),
                       rowBytes);
        metal_standin::Touch(dst.get());
    });
}

// Copies a texture region into a buffer with a caller-chosen spacing of rows and images. The
// destination size is worked out here, so the queued work needs no checks of its own.
void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel,
                                            MTLOrigin sourceOrigin, MTLSize sourceSize, MTLBuffer* destination,
                                            NSUInteger destinationOffset, NSUInteger bytesPerRow, NSUInteger bytesPerImage)
{
    const char* op = "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toBuffer:destinationOffset:"
                     "destinationBytesPerRow:destinationBytesPerImage:";
    if (!Begin(op))
        return;
    if (source == nullptr || destination == nullptr)
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " with a nil argument");
        return;
    }
    if (source->isFramebufferOnly())
    {
        Report(MTLValidation::kFramebufferOnlyRead, std::string(op) + " reads a framebuffer-only texture");
        return;
    }
    // The buffer layout has one value per pixel, so a multisampled source is refused. The row size
    // below can then leave the sample count out.
    if (source->sampleCount() != 1)
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " from a multisampled texture");
        return;
    }
    LevelView sv = metal_standin::GetLevelView(source, sourceSlice, sourceLevel);
    if (sourceSlice >= source->sliceCount() || sourceLevel >= source->mipmapLevelCount() ||
        !RegionInside(sv, sourceOrigin, sourceSize))
    {
        Report(MTLValidation::kOutOfRange, std::string(op) + " region lies outside the texture");
        return;
    }
    size_t rowBytes = metal_standin::RowBytes(*sv.info, sourceSize.width);
    size_t rows = metal_standin::BlockRows(*sv.info, sourceSize.height);
    // bytesPerImage matters only when there is more than one depth plane. With depth 1 it is
    // multiplied by zero wherever it is used, so 0 is an acceptable value.
    if (bytesPerRow < rowBytes || (sourceSize.depth > 1 && bytesPerImage < bytesPerRow * rows))
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " bytes per row or image too small");
        return;
    }
    // The last row needs only its own bytes.
    NSUInteger need = (sourceSize.depth - 1) * bytesPerImage + (rows - 1) * bytesPerRow + rowBytes;
    // A 10 x 3 region of 4-byte pixels with 64 bytes per row needs 2 * 64 + 40 = 168 bytes, not
    // 192. The subtractions in that sum cannot wrap, because RegionInside has already refused a
    // zero height or depth.
    if (destinationOffset > destination->length() || need > destination->length() - destinationOffset)
    {
        Report(MTLValidation::kOutOfRange, std::string(op) + " destination range lies outside the buffer");
        return;
    }
    Record(op, {I(sourceSlice), I(sourceLevel), I(sourceOrigin.x), I(sourceOrigin.y), I(sourceOrigin.z), I(sourceSize.width),
                I(sourceSize.height), I(sourceSize.depth), I(destinationOffset), I(bytesPerRow), I(bytesPerImage)});
    // References for the closure, which may run after the caller has released both objects.
    MTLRef<MTLTexture> src(source);
    MTLRef<MTLBuffer> dst(destination);
    m_Buffer->AddWork([=] {
        LevelView a = metal_standin::GetLevelView(src.get(), sourceSlice, sourceLevel);
        // Bytes between the end of a row and the start of the next, and between images, are not
        // written, so the buffer keeps what it had there.
        for (NSUInteger z = 0; z < sourceSize.depth; ++z)
            for (size_t r = 0; r < rows; ++r)
                memcpy(dst->bytes() + destinationOffset + z * bytesPerImage + r * bytesPerRow,
                       a.image->data() + a.Offset(sourceOrigin.x, sourceOrigin.y + r * a.info->blockHeight, sourceOrigin.z + z),
                       rowBytes);
    });
}

// Fills each level after the first from the one before it, for each slice. The texture must be
// single-sampled and of a format whose pixels can be averaged. With one level the loop body never
// runs, though the command is still traced.
void MTLBlitCommandEncoder::generateMipmapsForTexture(MTLTexture* texture)
{
    const char* op = "generateMipmapsForTexture:";
    if (!Begin(op))
        return;
    if (texture == nullptr)
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " with nil");
        return;
    }
    if (texture->isFramebufferOnly())
    {
        Report(MTLValidation::kFramebufferOnlyRead, std::string(op) + " on a framebuffer-only texture");
        return;
    }
    const FormatInfo* info = GetFormatInfo(texture->pixelFormat());
    // Filtering decodes pixels to float and encodes the mean again, which is only possible for
    // formats that allow arithmetic.
    if (!metal_standin::CanComputeWith(*info) || texture->sampleCount() != 1)
    {
        Report(MTLValidation::kInvalidArgument, std::string(op) + " on a texture whose format cannot be filtered");
        return;
    }
    Record(op, {I(texture->mipmapLevelCount())});
    MTLRef<MTLTexture> t(texture);
    m_Buffer->AddWork([t] {
        // A box filter over 2x2 (x2 in depth) texels per level.
        for (NSUInteger s = 0; s < t->sliceCount(); ++s)
        {
            // Levels must be built in ascending order, because each reads the result of the
            // previous one.
            for (NSUInteger l = 1; l < t->mipmapLevelCount(); ++l)
            {
                LevelView a = metal_standin::GetLevelView(t.get(), s, l - 1);
                LevelView b = metal_standin::GetLevelView(t.get(), s, l);
                for (NSUInteger z = 0; z < b.depth; ++z)
                    for (NSUInteger y = 0; y < b.height; ++y)
                        for (NSUInteger x = 0; x < b.width; ++x)
                        {
                            float sum[4] = {0, 0, 0, 0};
                            int n = 0;
                            for (NSUInteger dz = 0; dz < 2; ++dz)
                                for (NSUInteger dy = 0; dy < 2; ++dy)
                                    for (NSUInteger dx = 0; dx < 2; ++dx)
                                    {
                                        // Clamping to the last texel handles levels that are
                                        // already 1 wide, high or deep. At width 1, x * 2 + 1 is 1
                                        // and becomes 0, so the single column is read twice.
                                        NSUInteger sx = std::min(a.width - 1, x * 2 + dx);
                                        NSUInteger sy = std::min(a.height - 1, y * 2 + dy);
                                        NSUInteger sz = std::min(a.depth - 1, z * 2 + dz);
                                        float v[4];
                                        metal_standin::DecodePixel(*a.info, a.image->data() + a.Offset(sx, sy, sz), v);
                                        for (int c = 0; c < 4; ++c)
                                            sum[c] += v[c];
                                        // Clamped reads are counted as well, so n ends at 8. In a
                                        // 2D texture both dz steps read the same plane, and eight
                                        // reads of four texels divided by 8 still give their mean.
                                        ++n;
                                    }
                            for (float& c : sum)
                                c /= static_cast<float>(n);
                            // The mean is encoded in the texture's own format, so the next level
                            // is filtered from rounded values and not from the floats held here.
                            metal_standin::EncodePixel(*b.info, sum, b.image->data() + b.Offset(x, y, z));
                        }
            }
        }
        metal_standin::Touch(t.get());
    });
}
