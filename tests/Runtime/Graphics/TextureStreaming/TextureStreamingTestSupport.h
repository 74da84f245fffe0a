// Shared set-up of the mip streaming tests: streamed textures on the null
// device, a quality level whose streaming fields each test sets, and
// stand-in renderers the manager sees through its scene source.
#pragma once
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/TextureStreaming/TextureStreamingManager.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Jobs/JobQueue.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

namespace streamingtest
{
// A renderer as the manager sees it.
struct FakeRenderer
{
    bool active = true;
    bool hasMesh = true;
    float centre[3] = {};
    float extents[3] = {};
    std::vector<StreamingTextureUse> uses;
    // Starts at -1 and is reached by the manager only through the source's index getter and
    // setter, so a test can read here which slot the renderer was given.
    int32_t index = -1;
    // Counts every gathering of texture uses, including those that fail for want of a mesh.
    int collects = 0;
};

// The Renderer pointer is only a disguise for a FakeRenderer. It must not be used as a real
// Renderer, and the manager may touch it solely through the callbacks of FakeSource.
inline FakeRenderer* AsFake(Renderer* r) { return reinterpret_cast<FakeRenderer*>(r); }
inline Renderer* AsRenderer(FakeRenderer* r) { return reinterpret_cast<Renderer*>(r); }

// Holds plain pointers whose objects belong to the fixture's m_Renderers. Being static, the list
// outlives each test, so TearDown has to empty it before the renderers are freed.
inline std::vector<FakeRenderer*>& SceneRenderers()
{
    static std::vector<FakeRenderer*> s;
    return s;
}

inline const TextureStreamingSceneSource& FakeSource()
{
    // The entries are matched to the struct's members by position, so their order must follow its
    // declaration. The lambdas capture nothing and reach the scene through SceneRenderers.
    static const TextureStreamingSceneSource s = {
        [](Renderer* r) { return AsFake(r)->active; },
        [](Renderer* r, float c[3], float e[3]) {
            for (int k = 0; k < 3; ++k)
            {
                c[k] = AsFake(r)->centre[k];
                e[k] = AsFake(r)->extents[k];
            }
        },
        [](Renderer* r, std::vector<StreamingTextureUse>& out) {
            ++AsFake(r)->collects;
            // Without a mesh the answer is false and `out` is left as it came. The call has
            // already been counted by then.
            if (!AsFake(r)->hasMesh)
                return false;
            out = AsFake(r)->uses;
            return true;
        },
        [](const Renderer* r) { return reinterpret_cast<const FakeRenderer*>(r)->index; },
        [](Renderer* r, int32_t i) { AsFake(r)->index = i; },
        [](int32_t) -> Renderer* { return nullptr; },
        [](std::vector<Renderer*>& out) {
            for (FakeRenderer* r : SceneRenderers())
                out.push_back(AsRenderer(r));
        },
        [](dynamic_array<StreamingCamera>&) {},
    };
    return s;
}

inline StreamingCamera MakeCamera(float x, float y, float z, float fov = 60.0f, int height = 1080)
{
    StreamingCamera c;
    c.position[0] = x;
    c.position[1] = y;
    c.position[2] = z;
    c.fieldOfView = fov;
    c.viewportHeight = height;
    return c;
}

class StreamingTest : public texturetest::TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps().hasMipStreaming = true;
        m_Quality = static_cast<::QualitySettings*>(
            Object::Produce(TypeOf<::QualitySettings>(), TypeOf<::QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(m_Quality);
        QualitySetting defaults[::QualitySettings::kDefaultLevelCount];
        ::QualitySettings::InitializeDefaultLevels(defaults);
        // The settings hold exactly one level, a copy of the first default, which Level() hands
        // out for a test to change.
        m_Quality->m_QualitySettings.assign(1, defaults[0]);
        SetManagerPtrInContext(kQualitySettings, m_Quality);
        // Made last, once the capability flag is on and the quality settings are in the context.
        m_Manager.reset(new TextureStreamingManager(FakeSource()));
    }
    void TearDown() override
    {
        // The manager goes first, while the textures and fake renderers it was given still exist.
        // The renderers themselves are freed at the very end.
        m_Manager.reset();
        SceneRenderers().clear();
        // Pending uploads end before their textures go.
        GetTextureUploadService().Update();
        SetManagerPtrInContext(kQualitySettings, nullptr);
        TextureTest::TearDown();
        m_Objects.clear();
        m_Renderers.clear();
    }
    QualitySetting& Level() { return m_Quality->m_QualitySettings[0]; }
    // A texture of `size` x `size` RGBA32 with its full chain, whose pixels
    // the resource file is said to hold.
    Texture2D* MakeStreamed(int size, int priority = 0, bool mips = true, const char* path = "streamed.resS")
    {
        Texture2D* t = Make();
        EXPECT_TRUE(t->InitTexture(size, size, kTexFormatRGBA32, mips ? kTexInitMipChain : 0u));
        StreamingInfo info;
        info.offset = 0;
        // The complete size counts the whole chain: 32 x 32 RGBA32 with mips gives 4 * (1024 + 256
        // + 64 + 16 + 4 + 1) = 5460 bytes, without mips 4096. It can be asked for only after
        // InitTexture.
        info.size = uint32_t(t->GetCompleteImageSize());
        info.path = path;
        t->SetStreamedData(info);
        t->SetStreamingMipmaps(true, priority);
        return t;
    }
    Texture2D* Register(Texture2D* t)
    {
        m_Manager->AddTexture(t);
        return t;
    }
    // Puts the renderer in the list the scene source reports, but does not tell the manager. A
    // test that adds one while streaming already runs also has to call AddRendererIfInitialised.
    // The returned pointer stays good as m_Renderers grows, because only the unique_ptrs move.
    FakeRenderer* AddRenderer(std::vector<Texture2D*> textures, float z = 10.0f)
    {
        m_Renderers.emplace_back(new FakeRenderer());
        FakeRenderer* r = m_Renderers.back().get();
        r->centre[2] = z;
        for (Texture2D* t : textures)
            r->uses.push_back({t->GetInstanceID(), 1.0f, 1.0f, 1.0f});
        SceneRenderers().push_back(r);
        return r;
    }
    void Activate(float budgetMB = 512.0f)
    {
        // The budget is set before streaming is switched on, so activation already works with it.
        m_Manager->SetMemoryBudget(budgetMB);
        m_Manager->SetActive(true);
    }
    void Frame(const StreamingCamera* camera = nullptr)
    {
        if (camera != nullptr)
            m_Manager->GetExtraCameras().push_back(*camera);
        m_Manager->Update();
        // Waiting here lets Target read the finished results of this frame's job.
        m_Manager->WaitForJob();
    }
    // The texture must have a slot, so Register comes first: a slot of -1 would turn into a huge
    // index.
    int Loading(const Texture2D* t) const { return m_Manager->GetData().textures[size_t(t->GetStreamingSlot())].LoadingMip(); }
    int Target(const Texture2D* t) const { return m_Manager->GetResults().textures[size_t(t->GetStreamingSlot())].targetMip; }

    ::QualitySettings* m_Quality = nullptr;
    std::unique_ptr<TextureStreamingManager> m_Manager;
    std::vector<std::unique_ptr<FakeRenderer>> m_Renderers;
};
} // namespace streamingtest
