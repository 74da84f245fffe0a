/*
 * Builds a small game data folder from a text description, starts an engine world over it for each
 * test and takes that world down again. The folder is built once per process for each pair of
 * working directory and description, then copied into the test's own folder. SetUp notes which
 * objects already exist before it creates the file services and installs the two managers, and
 * TearDown destroys whatever is not in that note before it drops the services. Instance and
 * LoadMesh go through the resource manager, so they work only between the two, and they return
 * copies that a test may change freely.
 */
#include "tests/game/scene/SceneFixture.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/game/GameTestSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tools/databuilder/DataBuilder.h"

namespace scenefixture
{
namespace
{
// The tests rely on these numbers. A resource entry of 1:40 names object 40 in the external file,
// resources.assets. Tags count from 20000 in the order listed, so 20000 is Obstacle and 20001 is
// Pickup. Level stands at (5, 0, 0) and B at (0, 3, 0) below it, which puts B at (5, 3, 0) in the
// world.
const char kDescription[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
tag Obstacle
tag Pickup
layer 8 Track
layer 9 Effects
layer 10 Walls
object 13 ResourceManager
resource prefabs/level 1:1
resource prefabs/quad 1:40
resource meshes/quad 1:50
resource meshes/six 1:51
resource prefabs/bare 1:60
resource tracks/straight 1:70
resource tracks/bend 1:71
resource levels/globaltexture1 1:45
resource textures/authored 1:46
file resources.assets
object 1 GameObject
name Level
active 1
component 2
object 2 Transform
position 5 0 0
object 3 GameObject
name A
tag 20000
layer 8
active 1
component 4
object 4 Transform
parent 2
object 5 GameObject
name X
layer 9
active 1
component 6
object 6 Transform
parent 4
object 7 GameObject
name X
tag 20000
active 0
component 8
object 8 Transform
parent 2
object 9 GameObject
name B
active 1
component 10
object 10 Transform
parent 2
position 0 3 0
object 11 GameObject
name C
tag 20001
layer 8
active 1
component 12
component 13
object 12 Transform
parent 10
object 13 MeshFilter
mesh 51
object 40 GameObject
name Quad
active 1
component 41
component 42
component 43
object 41 Transform
object 42 MeshFilter
mesh 50
object 43 MeshRenderer
material 44
object 44 Material
name QuadMaterial
texture _MainTex 45
object 45 Texture2D
name Tracked
size 4 2
format 4
mips 0
object 46 Texture2D
name Authored
size 2 2
format 4
mips 0
object 50 Mesh
name Quad
readable 1
vertices 1 2 3 -4 0 0 0 1 0 1 1 0
uv 0 2 0 0 1 0 0 1 1 1
submesh 0 triangles 0 1 2 2 1 3
object 51 Mesh
name Six
readable 1
vertices 0 0 0 1 0 0 0 1 0 1 1 0 2 0 0 2 1 0
uv 0 2 0 0 1 0 0 1 1 1 2 0 2 1
submesh 0 triangles 0 1 2 2 1 3 1 4 3 3 4 5
object 60 GameObject
name Bare
active 1
component 61
component 62
object 61 Transform
object 62 MeshRenderer
object 70 TextAsset
name straight
track straight 10 Ground
object 71 TextAsset
name bend
track ground Bend Ground
track point 0 0 0  0 0 4
track point 3 0 8
track width 4 6 8
track colour 0.5 0.25 1 1
track walls 5
track entries 2
track platform 2 1 0.5 0.25 0.75 3
track detours
track detour 0 0.5 2 1 0.2 0.8 1.5 -1
track detours
track detour 0.5 1 1 0 0.1 0.9 2 0
track detour 0 0.25 1 0 0.1 0.9 -1 -1
)";

// The data folders this process built, by description and the folder the
// build ran in (which its relative paths name): a fixture's cases read the
// same files, built once and copied into each case's own folder.
std::map<std::string, std::unique_ptr<zeruz_test::TempDir>>& BuiltData()
{
    // The map owns the folders and lives until the process ends, so a built folder outlasts the
    // test that first needed it.
    static std::map<std::string, std::unique_ptr<zeruz_test::TempDir>> s_Built;
    return s_Built;
}
}  // namespace

const char* SceneUtilFixture::Description() const
{
    // The text is also part of the key for the built data, so a fixture that overrides this gets a
    // build of its own.
    return kDescription;
}

void JoinModuleAssemblies()
{
    MonoManager& scripts = GetMonoManager();
    // The audio assembly stands for all three, since they are added together. Finding it means an
    // earlier call has done the work, and adding them again would duplicate the entries.
    for (const core::string& name : scripts.m_AssemblyNames)
        if (name == "ZeruzEngine.AudioModule.dll")
            return;
    for (const char* assembly : {"ZeruzEngine.AudioModule.dll", "ZeruzEngine.ParticleSystemModule.dll", "ZeruzEngine.AnimationModule.dll"})
    {
        // Names and types are parallel lists, so each name needs its type pushed in the same step.
        scripts.m_AssemblyNames.push_back(core::string(assembly, kMemString));
        scripts.m_AssemblyTypes.push_back(2);
    }
    scripts.AwakeFromLoad(0);
}

void SceneUtilFixture::SetUp()
{
    m_Before.clear();
    Object::FindInstanceIDsOfType(TypeOf<Object>(), m_Before);
    // TearDown looks ids up with a binary search, which needs sorted input.
    std::sort(m_Before.begin(), m_Before.end());
    CreateFileSystem();
    CreatePersistentManager(m_Dir.Path());
    std::string error;
    const std::string description = Description();
    // The lookup creates an empty slot when the key is new. The slot is filled only after a
    // successful build, so after a failed one the next test tries again and does not copy a
    // half-made folder.
    std::unique_ptr<zeruz_test::TempDir>& built = BuiltData()[std::filesystem::current_path().string() + "\n" + description];
    if (built == nullptr)
    {
        auto made = std::make_unique<zeruz_test::TempDir>();
        ASSERT_TRUE(BuildDataFromDescription(description, made->Path(), error)) << error;
        built = std::move(made);
    }
    std::error_code copied;
    // With an error code the copy reports failure instead of throwing, so the assertion below can
    // name the folder and the reason.
    std::filesystem::copy(built->Path(), m_Dir.Path(), std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, copied);
    ASSERT_FALSE(copied) << "cannot copy the built data into " << m_Dir.Path() << ": " << copied.message();
    PersistentManager& files = GetPersistentManager();
    // 3 and 13 are the ids of the TagManager and ResourceManager objects in the description, so
    // any other description has to keep them.
    SetManagerPtrInContext(kTagManager, InstanceIDToObject(files.GetInstanceIDFromPathAndLocalID("globalgamemanagers", 3)));
    SetManagerPtrInContext(kResourceManager, InstanceIDToObject(files.GetInstanceIDFromPathAndLocalID("globalgamemanagers", 13)));
    ASSERT_NE(GetManagerFromContext(kResourceManager), nullptr);
    m_Util = rt::New<Game::SceneUtil>();
    // The mask is static and outlives a fixture, so it is reset here instead of carrying over a
    // value worked out from another test's layers.
    Game::SceneUtil::s_geometryMask = -1;
}

void SceneUtilFixture::TearDown()
{
    behaviourtest::ResetWorld();
    // Both managers were loaded by this test and are destroyed in the loop below, so the context
    // must let go of them first or it would keep dangling pointers.
    SetManagerPtrInContext(kResourceManager, nullptr);
    SetManagerPtrInContext(kTagManager, nullptr);
    // Everything the test loaded or made goes: the next test's files number
    // their objects from the start again.
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(TypeOf<Object>(), ids);
    // Destroying one object can take others with it, such as a game object's components, so each
    // id is looked up again and skipped if nothing is left behind it.
    for (int32_t id : ids)
        if (!std::binary_search(m_Before.begin(), m_Before.end(), id))
            if (Object* o = Object::IDToPointer(id))
                DestroySingleObject(o);
    // The services go in the reverse order of their creation, and only after the objects loaded
    // through them.
    DestroyAssetReferenceStorage();
    DestroyPersistentManager();
    DestroyFileSystem();
    // The property blocks the test made hand their sheets back.
    m_Util = nullptr;
    gametest::CollectManagedHeap();
}

Ref<Z::GameObject> SceneUtilFixture::Instance(const char* prefab)
{
    Ref<Z::GameObject> original = Z::Resources::Load<Z::GameObject>(Str(prefab));
    // A fatal assertion cannot be used in a function that returns a value, so a missing prefab is
    // recorded as a failure with its path.
    EXPECT_NE(original.Get(), nullptr) << prefab;
    return Z::Object::Instantiate<Z::GameObject>(original.Get());
}

Ref<Z::Mesh> SceneUtilFixture::LoadMesh(const char* path)
{
    Ref<Z::Mesh> mesh = Z::Resources::Load<Z::Mesh>(Str(path));
    EXPECT_NE(mesh.Get(), nullptr) << path;
    // Returns a copy, so moving vertices or destroying the mesh does not reach the loaded asset.
    return Z::Object::Instantiate<Z::Mesh>(mesh.Get());
}
}  // namespace scenefixture
