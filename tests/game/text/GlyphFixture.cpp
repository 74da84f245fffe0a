/*
 * Brings the object model and scripting runtime up once for the whole test program and takes them
 * down after the last test. Class registration comes before the object model starts, and the
 * script manager is produced only once the runtime runs. Teardown empties the managed heap first,
 * while the native side still exists.
 */
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
namespace
{
MonoManager* g_Mono = nullptr;

class GlyphEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterShaderRuntime();
        RegisterRendererClasses();
        RegisterMeshClass();
        RegisterTexture2DClass();
        TextRendering::RegisterFontClass();
        TextRenderingPrivate::RegisterTextMeshClass();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        CreateFileSystem();
        const char* const args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        GetScreenManagerIPhone();
        // The object factory makes no scene objects here.
        SetIsWorldPlaying(false);
        g_Mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.TextRenderingModule.dll", "Game.dll"})
            g_Mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Pairs with the assembly names by position: 2 for the three engine assemblies, 1 for
        // Game.dll. Both lists are filled before AwakeFromLoad.
        g_Mono->m_AssemblyTypes = {2, 2, 2, 1};
        g_Mono->AwakeFromLoad(0);
    }
    void TearDown() override
    {
        // A static reference would keep the factory alive through the collections below.
        Game::Services::m_hObjectFactory = nullptr;
        // A finalizer can release further objects, so collecting and finalizing are repeated.
        for (int i = 0; i < 3; ++i)
        {
            RuntimeGCCollect();
            RuntimeRunFinalizers();
        }
        DestroySingleObject(g_Mono);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        DestroyFileSystem();
        ShutdownObjectModel();
    }
};
// Initialising this variable registers the environment before main; googletest then owns and
// deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GlyphEnvironment);

}  // namespace
}  // namespace glyphtest
