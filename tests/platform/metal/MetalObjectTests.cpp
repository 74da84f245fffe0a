// Reference counting and per-thread autorelease pools, class objects and
// selector probes, device capability probes and the API choice.
#include "MetalTestSupport.h"
#include "Runtime/Logging/LogAssert.h"

#include <dlfcn.h>
#include <string>
#include <thread>

namespace
{
// Counts Probe destructions across the whole test program. It is a plain int, so each test that
// reads it sets it to zero first, and a test that lets another thread destroy probes reads it
// after joining that thread.
int g_Destroyed = 0;

// An object whose end can be observed: the destructor runs when the last reference goes, so
// g_Destroyed tells when a release or a pool drain freed something.
class Probe : public MTLObject
{
public:
    Probe() : MTLObject("Probe") {}
    ~Probe() override { ++g_Destroyed; }
};

int g_Errors = 0;
// Log callback for the test without a pool. The mode is a bit mask, so an entry counts when its
// kError bit is set, whatever other bits it carries.
bool CountErrors(const LogEntry& entry)
{
    if (entry.mode & kError)
        ++g_Errors;
    return false;  // counted, not printed
}
}

TEST(MetalObjects, AutoreleasedObjectsLiveUntilTheirOwnPoolIsPopped)
{
    // Probes left in an earlier test's pool are destroyed after that test's last check, so the
    // count has to start afresh here.
    g_Destroyed = 0;
    {
        MTLAutoreleasePool outer;
        // Created with one reference, which autorelease hands to the outer pool. The raw pointer
        // stays valid until that pool is popped.
        Probe* kept = new Probe();
        kept->autorelease();
        {
            MTLAutoreleasePool inner;
            (new Probe())->autorelease();
            Probe* retained = new Probe();
            retained->autorelease();
            // The count goes from 1 to 2 here and back to 1 with the release below. The reference
            // that remains is the one the inner pool will drop.
            retained->retain();
            // The count covers the innermost pool: two objects are pending here although the outer
            // pool holds a third.
            EXPECT_EQ(MTLAutoreleasePoolPendingCount(), 2u);
            // Popping the inner pool releases only its own objects.
            retained->release();
            EXPECT_EQ(retained->retainCount(), 1u);
        }
        // Both inner probes are gone, while the one in the outer pool still has its single
        // reference.
        EXPECT_EQ(g_Destroyed, 2);
        EXPECT_EQ(kept->retainCount(), 1u);
        EXPECT_EQ(MTLAutoreleasePoolPendingCount(), 1u);
    }
    EXPECT_EQ(g_Destroyed, 3);

    // Popping an outer token drains the pools pushed after it as well.
    void* a = MTLAutoreleasePoolPush();
    (new Probe())->autorelease();
    // The token is dropped on purpose: this pool has no pop of its own and must be drained by
    // popping the token below it.
    MTLAutoreleasePoolPush();
    (new Probe())->autorelease();
    MTLAutoreleasePoolPop(a);
    // Three probes from the scoped pools plus one from each of the two pushed pools.
    EXPECT_EQ(g_Destroyed, 5);
    EXPECT_EQ(MTLAutoreleasePoolPendingCount(), 0u);
}

TEST(MetalObjects, EachThreadDrainsOnlyItsOwnPools)
{
    g_Destroyed = 0;
    // Stays in place for the whole test, so its probe is not destroyed before the last check and
    // must not show up in any count below.
    MTLAutoreleasePool pool;
    (new Probe())->autorelease();
    // The lambda's own pool is destroyed as the thread function returns, so both of its probes are
    // gone by the time join returns.
    std::thread other([] {
        MTLAutoreleasePool theirs;
        (new Probe())->autorelease();
        (new Probe())->autorelease();
        EXPECT_EQ(MTLAutoreleasePoolPendingCount(), 2u);
    });
    // Joining orders the other thread's increments before the read below. Reading g_Destroyed
    // earlier would be a data race.
    other.join();
    EXPECT_EQ(g_Destroyed, 2);
    EXPECT_EQ(MTLAutoreleasePoolPendingCount(), 1u);

    // With no pool in place the object is reported and kept until the
    // thread ends.
    g_Errors = 0;
    // Installed before the thread starts and removed after it has joined, so the thread's error is
    // counted and later tests log as usual.
    SetLogEntryCallback(&CountErrors);
    std::thread bare([] { (new Probe())->autorelease(); });
    bare.join();
    SetLogEntryCallback(nullptr);
    EXPECT_EQ(g_Errors, 1);
    // Two probes from the first thread and one from the thread without a pool, freed as that
    // thread ended.
    EXPECT_EQ(g_Destroyed, 3);
}

TEST(MetalObjects, StrongReferencesRetainAndAdoptionDoesNot)
{
    g_Destroyed = 0;
    Probe* p = new Probe();
    {
        // Adopt takes over the reference that new created, so the count stays at 1. Had it
        // retained, the probe would outlive the scope and the last check would see 0 destroyed.
        MTLRef<Probe> adopted = MTLRef<Probe>::Adopt(p);
        MTLRef<Probe> copy = adopted;
        EXPECT_EQ(p->retainCount(), 2u);
        // Moving hands the reference over without touching the count and leaves the source empty,
        // so two owners remain: adopted and moved.
        MTLRef<Probe> moved = std::move(copy);
        EXPECT_EQ(p->retainCount(), 2u);
        EXPECT_FALSE(copy);
    }
    // Both owners left the scope, taking the count from 2 to 0. From here p dangles and must not
    // be used.
    EXPECT_EQ(g_Destroyed, 1);
}

TEST(MetalObjects, FrameworkClassesAndProtocolProbes)
{
    MetalFrameworkBundle bundle;
    // Lookups give null until the bundle is loaded, even for a class that is found afterwards.
    EXPECT_EQ(bundle.classNamed("MTLTextureDescriptor"), nullptr);
    ASSERT_TRUE(bundle.Load());
    const char* names[] = {"MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
                           "MTLComputePipelineDescriptor", "MTLRenderPipelineColorAttachmentDescriptor",
                           "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
                           "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
                           "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
                           "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor",
                           "MTLCompileOptions", "MTLStageInputOutputDescriptor", "MTLHeapDescriptor",
                           "MTLBufferLayoutDescriptor", "MTLAttributeDescriptor"};
    for (const char* name : names)
    {
        MTLClass* c = bundle.classNamed(name);
        // Fatal rather than an expectation, because the next line dereferences the class.
        ASSERT_NE(c, nullptr) << name;
        EXPECT_STREQ(c->name(), name);
    }
    EXPECT_EQ(bundle.classNamed("MTLNoSuchDescriptor"), nullptr);

    // Needs no null check: the loop above has already found this name, or the test has stopped
    // there.
    MTLClass* heap = bundle.classNamed("MTLHeapDescriptor");
    EXPECT_TRUE(heap->hasProperty("storageMode"));
    EXPECT_TRUE(heap->respondsToSelector("setSize:"));
    // An existing setter is not added again; a new one is, once. Added
    // methods stay for the process, so each run of the case adds its own.
    static int run = 0;
    // The first run in a process probes "setZeruzProbe1:", a repeated run "setZeruzProbe2:". With
    // a fixed name the second run would find the method already present and fail.
    const std::string probe = "setZeruzProbe" + std::to_string(++run) + ":";
    EXPECT_FALSE(heap->addMethod("setStorageMode:"));
    EXPECT_FALSE(heap->respondsToSelector(probe.c_str()));
    EXPECT_TRUE(heap->addMethod(probe.c_str()));
    EXPECT_FALSE(heap->addMethod(probe.c_str()));
    EXPECT_TRUE(heap->respondsToSelector(probe.c_str()));

    MTLObject* made = bundle.classNamed("MTLTextureDescriptor")->newInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->className(), "MTLTextureDescriptor");
    // newInstance returns a reference the caller owns, so it is released here, before the bundle
    // is unloaded.
    made->release();
    bundle.Unload();

    // Local to this test and hides the file's Probe class from here to the end of the function.
    struct Probe
    {
        const char* protocol;
        const char* selector;
        bool declared;
    } probes[] = {
        {"MTLRenderCommandEncoder", "setVertexBufferOffset:atIndex:", true},
        {"MTLTexture", "newTextureViewWithPixelFormat:textureType:levels:slices:", true},
        {"MTLFunction", "setLabel:", true},
        {"MTLTexture", "setVertexBufferOffset:atIndex:", false},
        {"MTLNoSuchProtocol", "setLabel:", false},
    };
    // The last two rows cover the two ways to fail: a real selector asked of a protocol that does
    // not declare it, and a known selector asked of an unknown protocol.
    for (const Probe& p : probes)
        EXPECT_EQ(MTLProtocolDeclaresSelector(p.protocol, p.selector), p.declared) << p.protocol << " " << p.selector;
}

TEST(MetalObjects, DeviceProbesFollowTheConfiguration)
{
    MTLStandInDeviceConfig config;
    config.name = "Probe GPU";
    // Bit n stands for the feature set whose enum value is n. With one bit set, the other sets in
    // the table must answer false, since none is implied by another.
    config.featureSets = 1u << MTLFeatureSet_iOS_GPUFamily1_v3;
    // Bit n stands for n samples per pixel, so the mask is 2 + 16 = 18 and the loop below gets
    // true for 1 and 4, false for 2 and 8.
    config.sampleCounts = (1u << 1) | (1u << 4);
    metal_test::Fixture f(config);
    EXPECT_EQ(f.device->name(), "Probe GPU");
    struct
    {
        MTLFeatureSet set;
        bool answer;
    } sets[] = {{MTLFeatureSet_iOS_GPUFamily1_v3, true},
                {MTLFeatureSet_iOS_GPUFamily2_v1, false},
                {MTLFeatureSet_iOS_GPUFamily3_v1, false},
                {MTLFeatureSet_iOS_GPUFamily3_v2, false}};
    for (const auto& s : sets)
        EXPECT_EQ(f.device->supportsFeatureSet(s.set), s.answer) << s.set;
    for (NSUInteger n : {1, 2, 4, 8})
        EXPECT_EQ(f.device->supportsTextureSampleCount(n), n == 1 || n == 4) << n;
    // A sample count the device lacks makes no texture.
    EXPECT_FALSE(f.Texture(MTLPixelFormatRGBA8Unorm, 4, 4, MTLTextureUsageRenderTarget, MTLStorageModePrivate, 2));
    EXPECT_TRUE(f.Texture(MTLPixelFormatRGBA8Unorm, 4, 4, MTLTextureUsageRenderTarget, MTLStorageModePrivate, 4));
    EXPECT_TRUE(f.device->respondsToSelector("setLabel:"));
}

// The shell asks for the system default device when it chooses the
// rendering API: Metal only when the host enabled the stand-in, else it
// falls through to GLES.
TEST(MetalStandIn, TheRenderingApiIsGlesByDefaultAndMetalWithTheHostOption)
{
    enum Api
    {
        kGLES,
        kMetal
    };
    auto choose = []() {
        MTLDevice* device = MTLCreateSystemDefaultDevice();
        Api api = device != nullptr ? kMetal : kGLES;
        MTLRelease(device);
        return api;
    };
    // The switch belongs to the process, so this holds as long as no earlier test leaves it on.
    // The test turns it off again further down for the same reason.
    EXPECT_FALSE(ZeruzMetalStandInEnabled());
    EXPECT_EQ(choose(), kGLES);

    ZeruzMetalStandInEnable(true);
    // The switch has two sets of names over one state: it is set through one here and read through
    // the other, and turned off below the opposite way round.
    EXPECT_TRUE(IsMetalStandInEnabled());
    EXPECT_EQ(choose(), kMetal);
    // One process-wide device.
    MTLDevice* a = MTLCreateSystemDefaultDevice();
    MTLDevice* b = MTLCreateSystemDefaultDevice();
    // Both calls return the same object, yet each hands out a reference of its own, hence the two
    // releases.
    EXPECT_EQ(a, b);
    MTLRelease(a);
    MTLRelease(b);

    SetMetalStandInEnabled(false);
    EXPECT_EQ(choose(), kGLES);

    // The shell finds both entries on the main program.
    void* self = dlopen(nullptr, RTLD_NOW);
    // A null file name gives a handle for the main program itself. The lookups use unmangled
    // names, so both functions need C linkage and must stay exported in the program's dynamic
    // symbol table.
    ASSERT_NE(self, nullptr);
    EXPECT_NE(dlsym(self, "MTLCreateSystemDefaultDevice"), nullptr);
    EXPECT_NE(dlsym(self, "ZeruzMetalStandInEnable"), nullptr);
    dlclose(self);
}
