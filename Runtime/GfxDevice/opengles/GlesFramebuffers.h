// Framebuffer objects: the function-table operations on them, the per-context
// cache that keeps one framebuffer per distinct attachment set and holds the
// pending and bound render targets, and the map of GL contexts.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/GfxDevice/opengles/GlesPrograms.h"
#include "Runtime/GfxDevice/opengles/GlesRenderSurface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The pair that names no framebuffer.
constexpr GlesNamePair kNoGlFramebuffer = {0xFFFFFFFFu, kNoGlContext};

// Integer rectangle compared member by member. The all-zero default is an ordinary value that
// compares equal to any other zero rectangle, so it cannot mean "nothing set yet"; the cache keeps
// separate bool flags beside its rectangles for that.
struct GlesRect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const GlesRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    // Defined through operator==, so a member added to the struct has to be compared in one place
    // only.
    bool operator!=(const GlesRect& o) const { return !(*this == o); }
};

// Buffer kinds of a framebuffer blit.
enum GlesBlitKind : int
{
    // These are plain numbers, not bits to be combined. Colour is 0, so colour | depth gives 0 | 1
    // = 1, which is depth alone, and depth | stencil gives 1 | 2 = 3, which is colour and depth.
    // Pass exactly one of the listed values.
    kGlesBlitColor = 0,
    kGlesBlitDepth = 1,
    kGlesBlitStencil = 2,
    kGlesBlitColorAndDepth = 3,
};

// The result is a name paired with a context because GL does not share framebuffer objects between
// contexts: the same number can name different framebuffers in two of them.
GlesNamePair GenGlFramebuffer(GlesFunctionTable& gl);
// 0 draw, 1 read.  A name of another context is bound as -1.
void BindGlFramebuffer(GlesFunctionTable& gl, int which, const GlesNamePair& framebuffer);
GlesNamePair GetBoundGlFramebuffer(const GlesFunctionTable& gl, int which);
// The framebuffer comes in by mutable reference, so the call can change the caller's pair; pass
// the stored pair, not a copy. The default is a parameter because GL itself falls back to binding
// 0 when a bound framebuffer is deleted, and on some platforms the default framebuffer has another
// name.
void DeleteGlFramebuffer(GlesFunctionTable& gl, GlesNamePair& framebuffer, const GlesNamePair& defaultFramebuffer);
// Read attachment 1 leaves the read buffer alone; 3 and above name colour
// attachment (r - 3).
void BlitGlFramebuffer(GlesFunctionTable& gl, const GlesNamePair& source, int readAttachment,
                       const GlesNamePair& destination, const GlesNamePair& intermediate, const GlesRect& sourceRect,
                       const GlesRect& destinationRect, int kind);
// One width and height serve both sides, with no rectangles as in the blit above: OpenGL ES
// demands identical source and destination bounds when the source of a blit is multisampled.
void ResolveGlFramebuffer(GlesFunctionTable& gl, const GlesNamePair& source, int readAttachment,
                          const GlesNamePair& destination, int width, int height, int kind);
// In GL the draw buffer list is state of the framebuffer bound for drawing, not of the context, so
// the target must be bound before this call and the list does not follow to the next framebuffer.
void SetGlDrawBuffers(GlesFunctionTable& gl, int count, const uint32_t* buffers);
// Red, green, blue, alpha, depth and stencil bits, samples and sample
// buffers, coverage samples and buffers.
void QueryGlFramebufferBits(GlesFunctionTable& gl, int32_t bits[10]);
// A bare name is enough here, without a context, because renderbuffers, like textures, are shared
// between the contexts of a share group. Framebuffers are not, hence their pairs.
uint32_t CreateGlRenderbuffer(GlesFunctionTable& gl, int samples, int format, int width, int height);
void DeleteGlRenderbuffer(GlesFunctionTable& gl, uint32_t& renderbuffer);

// Identity of an attachment set, used as the map key of the cache. Two setups share a framebuffer
// only if every field matches: the same texture at slice 0 and at slice 1 makes two keys and so
// two entries. A new property that affects attachment must be added here and to operator<, or
// different setups would be given the same framebuffer.
struct GlesFramebufferKey
{
    int32_t colorCount = 0;
    // Texture and renderbuffer names sit in separate arrays because GL numbers them independently:
    // texture 5 and renderbuffer 5 are different objects and must not produce equal keys. Slots
    // without a name hold 0, which GL never hands out for either kind.
    uint32_t colorTextures[kMaxColorRenderTargets] = {};
    uint32_t colorBuffers[kMaxColorRenderTargets] = {};
    // Compared on its own, so a key with a depth surface whose names are all 0 still differs from
    // a key without depth.
    bool hasDepth = false;
    uint32_t depthTexture = 0;
    uint32_t depthBuffer = 0;
    uint32_t depthSecondBuffer = 0;
    // Mip level, slice and face are held once for the whole set, not per attachment.
    int32_t mipLevel = 0;
    int32_t slice = 0;
    int32_t face = 0;

    static GlesFramebufferKey Of(const RenderTargetSetup& setup);
    // Member by member; inline, since every render-target change walks the
    // map with it.
    bool operator<(const GlesFramebufferKey& o) const
    {
        // Each field decides only when all the earlier ones are equal, which gives the strict
        // ordering std::map needs. For example, two keys that agree on everything up to the mip
        // level, with levels 0 and 1, fall through to that test, and 0 < 1 puts the first one
        // ahead.
        if (colorCount != o.colorCount)
            return colorCount < o.colorCount;
        // The loop covers all slots and does not stop at colorCount, so leftovers in unused slots
        // would split equal setups into separate entries. The zero initialisers keep those slots
        // alike.
        for (int i = 0; i < kMaxColorRenderTargets; ++i)
            if (colorTextures[i] != o.colorTextures[i])
                return colorTextures[i] < o.colorTextures[i];
        for (int i = 0; i < kMaxColorRenderTargets; ++i)
            if (colorBuffers[i] != o.colorBuffers[i])
                return colorBuffers[i] < o.colorBuffers[i];
        // For bool, false sorts before true, so keys without depth come first among otherwise
        // equal ones.
        if (hasDepth != o.hasDepth)
            return hasDepth < o.hasDepth;
        if (depthTexture != o.depthTexture)
            return depthTexture < o.depthTexture;
        if (depthBuffer != o.depthBuffer)
            return depthBuffer < o.depthBuffer;
        if (depthSecondBuffer != o.depthSecondBuffer)
            return depthSecondBuffer < o.depthSecondBuffer;
        if (mipLevel != o.mipLevel)
            return mipLevel < o.mipLevel;
        if (slice != o.slice)
            return slice < o.slice;
        // Last field, so its result is final. Identical keys yield false in both directions, which
        // is how the map recognises them as the same entry.
        return face < o.face;
    }
    // Name 0 fills the empty slots of a key, so a match on 0 would say nothing about a real
    // attachment.
    bool Uses(uint32_t textureId, uint32_t renderbuffer) const;
};

// The cache points to its record and to the context map, while the record owns the cache.
// Declaring both names first breaks that circle, as the cache class needs them only as pointers.
class GlesContextMap;
struct GlesContextRecord;

// Render-target state of one GL context, kept in three setups: default, pending and bound. Pending
// and bound each have their own framebuffer pair and valid flag, so a requested target can differ
// from the one in use until it is committed. Framebuffer names mean nothing in another context, so
// each context record owns a cache of its own.
class GlesFramebufferCache
{
public:
    // The table, link, map and owner are held as raw pointers and are not owned, so all four must
    // outlive the cache. The owner is the record that in turn holds a cache through unique_ptr.
    GlesFramebufferCache(GlesContextRecord* owner, GlesFunctionTable& gl, GlesDeviceLink& link,
                         GlesContextMap* contexts);
    ~GlesFramebufferCache();
    // A copy would hold the same GL names twice, and the second one to delete them could hit names
    // GL has since given to other objects.
    GlesFramebufferCache(const GlesFramebufferCache&) = delete;
    GlesFramebufferCache& operator=(const GlesFramebufferCache&) = delete;

    GlesNamePair GetFramebuffer(const RenderTargetSetup& setup);
    GlesNamePair GetSurfaceFramebuffer(RenderSurfaceBase* surface);
    GlesNamePair GetColorFramebuffer(RenderSurfaceBase* color);
    GlesNamePair GetFramebufferForLayer(RenderSurfaceBase* surface, int slice);
    // The framebuffer name is supplied by the caller here, whereas GetFramebuffer takes nothing
    // but the setup.
    void RegisterFramebuffer(const RenderTargetSetup& setup, const GlesNamePair& framebuffer);
    void SetDefaultSurfaces(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth,
                            const GlesNamePair& defaultFramebuffer);
    void SetDefaultFramebuffer(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth);

    // First of two steps: the setup goes in as pending, and CommitPending is the separate call
    // that follows. Several pending setups in a row therefore need not each cost a bind.
    void SetPendingSetup(const RenderTargetSetup& setup);
    void CommitPending(bool skipClears);
    // 0 the default setup, 1 the pending one.
    void BindSetup(int which);
    // Viewport and scissor are context state in GL, not framebuffer state, so binding another
    // framebuffer leaves the old rectangles in force.
    void SetViewport(const GlesRect& rect);
    void SetScissor(const GlesRect& rect);
    void Reset();
    void BindBackBuffer();
    // Flags 1 colour, 2 depth, 4 stencil.
    void Clear(uint32_t flags, const GfxColor& color, float depth, int stencil);
    void MarkDiscard(RenderSurfaceBase* surface);
    void InvalidateAttachments(uint32_t colorFlags, bool depth);
    void InvalidateDepthStencil(bool onlyWhenDefaultBound);
    // Takes the surface by pointer and is separate from FlushReleases, the call without arguments
    // that works on what has gathered in the cache.
    void ReleaseSurface(RenderSurfaceBase* surface);
    void ForgetSurface(RenderSurfaceBase* surface);
    void FlushReleases();
    // Deleting GL names requires a suitable context to be current on the calling thread, so the
    // moment of this call matters.
    void Destroy();
    GlesBlitProgram& GetBlitProgram();

    // The setup getters return references into the cache, not copies. What the caller sees changes
    // with the next change of the pending, bound or default setup; copy the setup first if it must
    // be restored later.
    const RenderTargetSetup& GetPendingSetup() const { return m_Pending; }
    const RenderTargetSetup& GetBoundSetup() const { return m_Bound; }
    const RenderTargetSetup& GetDefaultSetup() const { return m_Default; }
    bool IsBindingPending() const { return m_BindingPending; }
    bool IsPendingValid() const { return m_PendingValid; }
    bool IsBoundValid() const { return m_BoundValid; }
    // Framebuffer pairs are returned by value, so unlike the setups above they stay as they were
    // when the cache moves on.
    GlesNamePair GetBoundFramebuffer() const { return m_BoundFramebuffer; }
    GlesNamePair GetPendingFramebuffer() const { return m_PendingFramebuffer; }
    GlesNamePair GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    GlesNamePair GetLayeredFramebuffer() const { return m_LayeredFramebuffer; }
    // Counts map entries, that is distinct keys. One framebuffer stored under two keys counts
    // twice.
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }
    const GlesRect& GetRequestedViewport() const { return m_RequestedViewport; }
    const GlesRect& GetRequestedScissor() const { return m_RequestedScissor; }
    // Index 0 to kMaxColorRenderTargets - 1 is a colour attachment and kMaxColorRenderTargets
    // itself is depth. With a limit of 4, for instance, colours are 0 to 3 and depth is 4, while 5
    // would read past the array. The index is not checked, here or in GetStoreAction.
    uint32_t GetLoadAction(int attachment) const { return m_LoadActions[attachment]; }
    uint32_t GetStoreAction(int attachment) const { return m_StoreActions[attachment]; }
    GlesDeviceLink& GetLink() { return *m_Link; }
    GlesFunctionTable& GetTable() { return *m_Gl; }
    GlesContextRecord* GetOwner() { return m_Owner; }

private:
    // mipWarned is a reference, so a single flag in the caller can carry over from one attachment
    // to the next.
    void AttachTexture(const RenderSurfaceGLES* surface, uint32_t attachment, const GlesTextureRecord& record,
                       int mipLevel, int slice, int face, bool& mipWarned);
    void ApplyViewportAndScissor();
    // Entries must go before their names are reused. GL may hand a deleted texture or renderbuffer
    // name out again, and a stale key holding that number would then match a setup with the new
    // object and return a framebuffer built for the old one. Depth can bring a second
    // renderbuffer, hence the third parameter.
    void DropFramebuffersUsing(uint32_t textureId, uint32_t renderbuffer, uint32_t secondRenderbuffer);
    void ClearWithLoadActions(uint32_t flags);

    // Depth takes the slot right after the last colour one, which is why the load and store action
    // arrays have one element more than the colour limit.
    static constexpr int kDepthSlot = kMaxColorRenderTargets;

    // Sorted by GlesFramebufferKey::operator<. The values are plain pairs, so erasing an entry
    // frees no GL object; the framebuffer has to be deleted separately.
    std::map<GlesFramebufferKey, GlesNamePair> m_Framebuffers;
    RenderTargetSetup m_Default;
    RenderTargetSetup m_Bound;
    // Starts as the "no framebuffer" pair and not as 0, because 0 is a real binding in GL: the
    // framebuffer supplied by the window system.
    GlesNamePair m_BoundFramebuffer = kNoGlFramebuffer;
    // Kept apart from the requested rectangles below, so the two can be compared. The flags on the
    // next line tell a rectangle that was really applied from the zero default.
    GlesRect m_AppliedViewport, m_AppliedScissor;
    bool m_ViewportApplied = false, m_ScissorApplied = false;
    bool m_BoundValid = false;
    RenderTargetSetup m_Pending;
    GlesNamePair m_PendingFramebuffer = kNoGlFramebuffer;
    GlesRect m_RequestedViewport, m_RequestedScissor;
    bool m_PendingValid = false;
    // One element per colour attachment plus the depth slot at index kDepthSlot. Both arrays start
    // at 0.
    uint32_t m_LoadActions[kMaxColorRenderTargets + 1] = {};
    uint32_t m_StoreActions[kMaxColorRenderTargets + 1] = {};
    bool m_BindingPending = false;
    // None of these four pointers is owned; the cache must not delete them.
    GlesContextRecord* m_Owner;
    GlesFunctionTable* m_Gl;
    GlesDeviceLink* m_Link;
    GlesContextMap* m_Contexts;
    GlesBlitProgram m_Blit;
    GlesNamePair m_DefaultFramebuffer;
    // Held by value, so these two surfaces live exactly as long as the cache, and pointers to them
    // become invalid with it.
    RenderSurfaceGLES m_BackColor, m_BackDepth;
    // Bare names are enough in these two lists, since textures and renderbuffers are valid in
    // every context of a share group.
    std::vector<uint32_t> m_ReleasedTextures;
    std::vector<uint32_t> m_ReleasedRenderbuffers;
    GlesNamePair m_LayeredFramebuffer = kNoGlFramebuffer;
};

// Everything tied to one GL context. The record owns its cache, and the cache can point back at
// the record, so a record must stay at a fixed address; the context map ensures this by holding
// each one through unique_ptr.
struct GlesContextRecord
{
    uint64_t handle = kNoGlContext;
    // Not owned. Null until it is filled in, as is the cache below, so a freshly made record
    // cannot be used for GL calls yet.
    GlesFunctionTable* gl = nullptr;
    // Destroying the record destroys the cache with it.
    std::unique_ptr<GlesFramebufferCache> framebuffers;
    // Starts with name 0, which in GL is the default vertex array, unlike kNoGlFramebuffer, whose
    // name stands for no object at all.
    GlesNamePair defaultVertexArray = {0, ~0ull};
};

// Holds one record per context handle and remembers two of them, the current and the master. The
// per-context caches are reached through these records, so code that switches GL contexts must
// switch the record too, or it would use framebuffer names from the wrong context.
class GlesContextMap
{
public:
    // The handle that stands for the context current on the calling thread.
    static constexpr uint64_t kCurrentContext = 1;

    // Only stores the address of the link, which must outlive the map. No record exists yet, and
    // both record pointers are null.
    explicit GlesContextMap(GlesDeviceLink& link) : m_Link(&link) {}
    GlesContextMap(const GlesContextMap&) = delete;
    GlesContextMap& operator=(const GlesContextMap&) = delete;

    // The result points at a record owned by the map, so callers must not delete it or keep it
    // once the record is gone. Handle 1 is kCurrentContext and asks for whichever context is
    // current, so it cannot also identify a particular one.
    GlesContextRecord* Select(GlesFunctionTable& gl, uint64_t handle);
    // Pointers obtained earlier from Select, GetCurrent or GetMaster refer to records owned by the
    // map; do not hold them across this call.
    void ReleaseAll();
    // Needed at this level because a texture shared between contexts can be attached to
    // framebuffers in several caches, and a single cache knows only its own.
    void ForgetSurface(RenderSurfaceBase* surface);
    GlesNamePair GetContextDefaultVertexArray();
    GlesNamePair GetContextDefaultFramebuffer() const;
    // Null until a record has been made current, so check it before use. The same goes for
    // GetMaster.
    GlesContextRecord* GetCurrent() const { return m_Current; }
    GlesContextRecord* GetMaster() const { return m_Master; }
    size_t GetRecordCount() const { return m_Records.size(); }

private:
    // The records are allocated separately, so their addresses stay valid when other contexts are
    // added or removed.
    std::map<uint64_t, std::unique_ptr<GlesContextRecord>> m_Records;
    // Handle and pointer describe the same record and must change together, otherwise a comparison
    // of handles would vouch for the wrong record. The master pair below follows the same rule.
    uint64_t m_CurrentHandle = kNoGlContext;
    GlesContextRecord* m_Current = nullptr;
    uint64_t m_MasterHandle = kNoGlContext;
    GlesContextRecord* m_Master = nullptr;
    GlesDeviceLink* m_Link;
};

// The framebuffer cache of the current context record, or null.
GlesFramebufferCache* GetGlesFramebufferCache(const GlesContextMap& contexts);

// The state reset against a context record: its default framebuffer and
// vertex array become the baseline bindings.
void ResetGlState(GlesFunctionTable& gl, const GlesContextRecord& record);
