/*
 * Builds data files from short text descriptions in a temporary folder and reads them back with
 * the engine's own readers, comparing the loaded fields with what the description said. A typical
 * case calls BuildDataFromDescription, opens the result as a SerializedFile, produces an empty
 * object of the stored type, fills it by ReadObject under its local ID, checks it, then destroys
 * the object and releases the file. References between objects pass through global hooks that a
 * test installs around its reads and clears straight after; s_Loaded is the map behind one of the
 * two hook sets and is shared by the tests, so its users empty it before they end. Descriptions
 * with script components also need the builder's scripting domain, started before the build and
 * stopped after it. Many cases finish with descriptions that must be refused, some by their exact
 * message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/kinema/controllerconstant.h"
#include "tools/databuilder/ControllerAssets.h"
#include "tools/databuilder/MeshAssets.h"
#include "tools/databuilder/TextureFields.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/TempDir.h"
#include "platform/managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "tools/databuilder/DataBuilder.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace
{
// The objects read back, by path ID: references resolve through this map
// the way the persistent manager resolves them.
std::map<int64_t, Object*> s_Loaded;
// A reference resolves when it is local (file ID 0) and its path ID has an entry in s_Loaded;
// otherwise the result is 0, the null reference. With object 5 in the map, (0, 5) gives that
// object's instance ID while (1, 5) and (0, 6) give 0. A referenced object must therefore be in
// the map before the object that points at it is read.
int32_t ToInstanceID(int32_t fileID, int64_t pathID)
{
    auto it = s_Loaded.find(pathID);
    return fileID == 0 && it != s_Loaded.end() ? it->second->GetInstanceID() : 0;
}
// The writing direction of the pair: whatever the instance ID, the null reference (0, 0) comes
// out. The tests install the hooks for reading, so what counts is the other function.
void ToFileID(int32_t, int32_t& fileID, int64_t& pathID) { fileID = 0, pathID = 0; }
// The members are filled by position, the function towards file IDs first and the one towards
// instance IDs second. The object has static lifetime, so the address given to
// SetPersistentReferenceHooks stays valid while the hooks are installed.
const PersistentReferenceHooks s_Hooks{&ToFileID, &ToInstanceID};

// GoogleTest makes a new fixture object for each test, so m_Dir is a fresh folder each time and
// files of one test are not seen by the next. Global state is outside the fixture: a test that
// changes s_Loaded, the reference hooks, the graphics device, the current directory or the input
// manager has to put it back itself.
class DataBuilderTest : public testing::Test
{
protected:
    // This runs before each test in the same process, so InitializeDataBuilder is called many
    // times over and has no counterpart in TearDown. The file system does have one: it is created
    // here and destroyed there, which gives each test a new one.
    void SetUp() override
    {
        InitializeDataBuilder();
        CreateFileSystem();
    }
    void TearDown() override { DestroyFileSystem(); }
    // Object 3 of the level the description builds, read into a new
    // system; null (with the failure reported) when that does not work.
    ParticleSystem* BuildParticleSystem(const char* description)
    {
        std::string error;
        // ADD_FAILURE joined to nullptr by the comma operator reports the failure and still
        // returns a value. The ASSERT macros cannot be used here, because they return without a
        // value and this function returns a pointer. Callers check for null with ASSERT_NE before
        // they touch the system.
        if (!BuildDataFromDescription(description, m_Dir.Path(), error))
            return ADD_FAILURE() << error, nullptr;
        SerializedFile* level = new SerializedFile();
        if (level->InitializeRead(core::string(m_Dir.File("level0").c_str())) != kSerializedFileOK)
            return level->Release(), ADD_FAILURE() << "level0 unreadable", nullptr;
        ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(TypeOf<ParticleSystem>(), TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
        system->Reset();
        // The local ID is fixed, so a description given to this helper must put its ParticleSystem
        // under ID 3; other objects may take any other ID, before or after it. No reference hooks
        // are installed here.
        const bool read = level->ReadObject(3, *system, kReadWriteFromSerializedFile);
        // The file is released before the result is looked at, so the good path and the failing
        // path both have just the system left to deal with.
        level->Release();
        if (!read)
            return DestroySingleObject(system), ADD_FAILURE() << "object 3 unreadable", nullptr;
        // The caller takes over the system and ends it with DestroySingleObject; neither the
        // fixture nor s_Loaded keeps a pointer to it.
        return system;
    }
    zeruz_test::TempDir m_Dir;
};

// Takes one description with two files through the whole path: game objects and transforms that
// refer to each other in level0, and a big-endian manager file of an older version number. The
// description states each link from one side, and the checks look at both sides.
TEST_F(DataBuilderTest, WritesFilesTheEngineReadsBack)
{
    const char* description = R"(
file level0
external sharedassets0.assets
object 1 GameObject
name Player One
layer 8
component 2
component 3
object 2 Transform
position 1 2 3
object 3 Component
object 4 GameObject
name Child
component 5
object 5 Transform
parent 2
scale 2 2 2
file globalgamemanagers   # managers
version 15
bigendian 1
object 3 TagManager
tag Enemy
layer 9 Glass Panes
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;

    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level0").c_str())), kSerializedFileOK);
    // The count covers the five object blocks of level0 alone. The TagManager, although it also
    // uses local ID 3, belongs to the second file, since a file line closes the one before it and
    // local IDs are counted per file.
    ASSERT_EQ(level->GetObjects().size(), 5u);
    ASSERT_EQ(level->GetExternals().size(), 1u);
    EXPECT_STREQ(level->GetExternals()[0].path.c_str(), "sharedassets0.assets");
    // First of two passes: all objects are produced and entered in the map before any is read.
    // Object 1 refers to 2 and 3, and 2 and 5 refer to each other, so reading while producing
    // would leave links to the later ones null whatever the order.
    for (const FileObjectEntry& e : level->GetObjects())
    {
        // An entry does not carry its type itself but an index into the file's type table.
        // Producing from that record makes the test follow what the file declares and not what the
        // description says.
        const RuntimeTypeRecord* type = level->GetTypes()[e.typeIndex].type;
        s_Loaded[e.pathID] = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    }
    // Installed just for the second pass and cleared right after it, so that no later read in this
    // process resolves through this test's map.
    SetPersistentReferenceHooks(&s_Hooks);
    for (const FileObjectEntry& e : level->GetObjects())
        EXPECT_TRUE(level->ReadObject(e.pathID, *s_Loaded[e.pathID], kReadWriteFromSerializedFile)) << e.pathID;
    SetPersistentReferenceHooks(nullptr);

    GameObject* player = static_cast<GameObject*>(s_Loaded[1]);
    EXPECT_STREQ(player->GetName(), "Player One");
    EXPECT_EQ(player->GetLayer(), 8u);
    ASSERT_EQ(player->GetComponentCount(), 2u);
    EXPECT_EQ(player->ComponentAt(0), s_Loaded[2]);
    EXPECT_EQ(player->ComponentAt(1), s_Loaded[3]);
    Transform* root = static_cast<Transform*>(s_Loaded[2]);
    Transform* child = static_cast<Transform*>(s_Loaded[5]);
    // The description never names the owner in object 2; it lists component 2 under object 1. The
    // back link from a component to its game object is filled in by the builder.
    EXPECT_EQ(root->GetGameObjectPtr(), player);
    EXPECT_EQ(root->GetLocalPosition().z, 3.0f);
    // The child list comes from the other side as well: object 5 says parent 2, and nothing under
    // object 2 mentions a child. One such line must give the parent one child and the child its
    // parent.
    ASSERT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(root->GetChild(0), child);
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(child->GetLocalScale().y, 2.0f);
    level->Release();

    SerializedFile* managers = new SerializedFile();
    ASSERT_EQ(managers->InitializeRead(core::string(m_Dir.File("globalgamemanagers").c_str())), kSerializedFileOK);
    // The version and bigendian lines belong to the file they stand under. ShouldSwapEndian is
    // true because this file's byte order differs from that of the little-endian machine the test
    // runs on.
    EXPECT_EQ(managers->GetVersion(), 15);
    EXPECT_TRUE(managers->ShouldSwapEndian());
    TagManager* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(managers->ReadObject(3, *tags, kReadWriteFromSerializedFile));
    // Enemy is the first tag line, so it gets the first number after the built-in tags. The layer
    // below shows the other form: a number given outright, followed by a name that may contain
    // blanks.
    EXPECT_EQ(tags->StringToTag("Enemy"), static_cast<int>(kFirstUserTag));
    EXPECT_STREQ(tags->LayerToString(9).c_str(), "Glass Panes");
    DestroySingleObject(tags);
    managers->Release();

    // Loaded copies hold plain links (no hierarchy): drop them before the
    // objects go.
    for (auto& [id, object] : s_Loaded)
        if (id != 1 && id != 4)
            DestroySingleObject(object);
    // Objects 1 and 4 are the game objects, left to the end because the loop above destroyed their
    // components first.
    DestroySingleObject(s_Loaded[1]);
    DestroySingleObject(s_Loaded[4]);
    s_Loaded.clear();
}

// Checks that a mesh reference and the renderer's small integer fields survive the file, and that
// values outside their range or references of the wrong class stop the build.
TEST_F(DataBuilderTest, WritesMeshFiltersAndMeshRenderers)
{
    const char* description = R"(
file level0
object 1 GameObject
name Box
component 2
component 3
component 4
object 2 Transform
object 3 MeshFilter
mesh 5
object 4 MeshRenderer
castshadows 2
receiveshadows 0
reflectionprobes 3
sortinglayer -5
sortingorder 300
object 5 Mesh
name Cube
primitive cube
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    // The refused descriptions also name level0 and run after the good one, yet the file opened
    // below must still be the good one with its five objects. So these lines rely on a failed
    // build leaving earlier output alone. Refused here are a sorting order of 40000 (300 is
    // taken), a probe usage of 4 (3 is taken) and a mesh reference to a Transform.
    EXPECT_FALSE(BuildDataFromDescription("file level0\nobject 1 MeshRenderer\nsortingorder 40000\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file level0\nobject 1 MeshRenderer\nreflectionprobes 4\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file level0\nobject 1 MeshFilter\nmesh 2\nobject 2 Transform\n", m_Dir.Path(), error));

    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level0").c_str())), kSerializedFileOK);
    ASSERT_EQ(level->GetObjects().size(), 5u);
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(TypeOf<MeshFilter>(), TypeOf<MeshFilter>(), 0, kMemBaseObject, kCreateObjectDefault));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(Object::Produce(TypeOf<MeshRenderer>(), TypeOf<MeshRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Just the mesh goes into the map, because the filter's link to it is the one under test. Any
    // other reference these objects hold resolves to 0.
    s_Loaded[5] = mesh;
    SetPersistentReferenceHooks(&s_Hooks);
    EXPECT_TRUE(level->ReadObject(3, *filter, kReadWriteFromSerializedFile));
    EXPECT_TRUE(level->ReadObject(4, *renderer, kReadWriteFromSerializedFile));
    EXPECT_TRUE(level->ReadObject(5, *mesh, kReadWriteFromSerializedFile));
    SetPersistentReferenceHooks(nullptr);
    EXPECT_EQ(filter->GetSharedMeshID(), mesh->GetInstanceID());
    // Six faces with four vertices of their own give 24; the eight corners are not shared between
    // faces, which lets each face keep its own normals.
    EXPECT_EQ(mesh->GetVertexCount(), 24u);
    EXPECT_EQ(renderer->GetCastShadows(), 2);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetReflectionProbeUsage(), 3);
    EXPECT_EQ(renderer->GetSortingLayer(), -5);
    EXPECT_EQ(renderer->GetSortingOrder(), 300);
    // No material line was given, so the list must come back empty and not with a default entry.
    EXPECT_EQ(renderer->GetMaterialCount(), 0u);
    level->Release();
    DestroySingleObject(filter);
    DestroySingleObject(renderer);
    DestroySingleObject(mesh);
    s_Loaded.clear();
}

// Each line sets one field of the manager, and a field without a line keeps its default.
TEST_F(DataBuilderTest, WritesTheAudioSettings)
{
    const char* description = R"(
file globalgamemanagers
object 4 AudioManager
volume 0.75
doppler 2
speakermode 5
samplerate 44100
requesteddspbuffer 512
virtualvoices 256
realvoices 24
spatializer Room Spatializer
disable 1
virtualizeeffects 0
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* managers = new SerializedFile();
    ASSERT_EQ(managers->InitializeRead(core::string(m_Dir.File("globalgamemanagers").c_str())), kSerializedFileOK);
    AudioManager* audio = static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(managers->ReadObject(4, *audio, kReadWriteFromSerializedFile));
    EXPECT_EQ(audio->m_Volume, 0.75f);
    // The description has no line for the rolloff scale, so this is the default surviving next to
    // fields that were set.
    EXPECT_EQ(audio->m_RolloffScale, 1.0f);
    EXPECT_EQ(audio->m_DopplerFactor, 2.0f);
    EXPECT_EQ(audio->m_DefaultSpeakerMode, 5);
    EXPECT_EQ(audio->m_SampleRate, 44100);
    EXPECT_EQ(audio->m_RequestedDSPBufferSize, 512);
    EXPECT_EQ(audio->m_VirtualVoiceCount, 256);
    EXPECT_EQ(audio->m_RealVoiceCount, 24);
    EXPECT_STREQ(audio->m_SpatializerPlugin.c_str(), "Room Spatializer");
    EXPECT_TRUE(audio->m_DisableAudio);
    EXPECT_FALSE(audio->m_VirtualizeEffects);
    DestroySingleObject(audio);
    managers->Release();

    // A word where a number belongs stops the build; it is not read as 0.
    EXPECT_FALSE(BuildDataFromDescription("file g\nobject 4 AudioManager\nrealvoices many\n", m_Dir.Path(), error));
}

// A level line selects a quality level by name. High is the built-in level at index 3 and is
// changed in place; Handheld Low matches none and is appended at index 6, so six levels become
// seven. The levelfield lines apply to the level selected last, and current 6 points at the new
// one.
TEST_F(DataBuilderTest, WritesQualityLevelsByNameWithTheirOverrides)
{
    const char* description = R"(
file globalgamemanagers
object 12 QualitySettings
level High
levelfield antiAliasing 4
levelfield lodBias 1.25
levelfield softParticles 1
level Handheld Low
levelfield textureQuality 2
current 6
strippedlod 1
object 20 QualitySettings
file level1
object 23 LightmapSettings
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* managers = new SerializedFile();
    ASSERT_EQ(managers->InitializeRead(core::string(m_Dir.File("globalgamemanagers").c_str())), kSerializedFileOK);
    // Object 20 has no lines and serves as the yardstick: what it holds are the untouched built-in
    // levels, to be told apart from the overrides of object 12 in the same file.
    for (const int64_t id : {12, 20})
    {
        auto* q = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(managers->ReadObject(id, *q, kReadWriteFromSerializedFile));
        if (id == 20)
        {
            ASSERT_EQ(q->m_QualitySettings.size(), 6u) << "untouched: the six built-in levels";
            EXPECT_EQ(q->m_CurrentQuality, 5);
            EXPECT_STREQ(q->m_QualitySettings[3].name.c_str(), "High");
            // Object 12 set antiAliasing to 4 on its own level High before object 20 was built.
            // The 0 here shows that the override stayed with that one object and did not reach the
            // built-in table.
            EXPECT_EQ(q->m_QualitySettings[3].antiAliasing, 0);
            DestroySingleObject(q);
            continue;
        }
        ASSERT_EQ(q->m_QualitySettings.size(), 7u);
        const QualitySetting& high = q->m_QualitySettings[3];
        EXPECT_EQ(high.antiAliasing, 4);
        EXPECT_EQ(high.lodBias, 1.25f);
        EXPECT_TRUE(high.softParticles);
        EXPECT_EQ(high.shadowDistance, 40.0f) << "other fields keep the built-in level's";
        EXPECT_STREQ(q->m_QualitySettings[6].name.c_str(), "Handheld Low");
        EXPECT_EQ(q->m_QualitySettings[6].textureQuality, 2);
        EXPECT_EQ(q->m_QualitySettings[6].pixelLightCount, 0) << "a new level starts as the default record";
        EXPECT_EQ(q->m_CurrentQuality, 6);
        EXPECT_EQ(q->m_StrippedMaximumLODLevel, 1);
        DestroySingleObject(q);
    }
    managers->Release();
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level1").c_str())), kSerializedFileOK);
    auto* lightmaps = static_cast<LightmapSettings*>(Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The LightmapSettings object has no field lines, so this checks that a default object is
    // written completely enough to be read back.
    EXPECT_TRUE(level->ReadObject(23, *lightmaps, kReadWriteFromSerializedFile));
    DestroySingleObject(lightmaps);
    level->Release();

    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"file g\nobject 12 QualitySettings\nlevelfield antiAliasing 2\n", "g: line 2: 'levelfield' before any 'level'"},
        {"file g\nobject 12 QualitySettings\nlevel A\nlevelfield shine 2\n", "g: line 2: no quality level field 'shine'"},
        {"file g\nobject 12 QualitySettings\nlevel A\nlevelfield lodBias high\n", "g: line 2: 'high' is no number"},
        {"file g\nobject 12 QualitySettings\nlevel A\nlevelfield softParticles 2\n", "g: line 2: '2' is no 0 or 1"},
        {"file g\nobject 12 QualitySettings\ncurrent\n", "g: line 2: unknown or malformed field 'current' for QualitySettings"},
    };
    for (const auto& c : bad)
    {
        EXPECT_FALSE(BuildDataFromDescription(c.text, m_Dir.Path(), error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A zone's preset line brings its whole set of reverb properties with it, so that the file holds
// the values themselves beside the preset number.
TEST_F(DataBuilderTest, WritesReverbZonesWithTheirPresetProperties)
{
    const char* description = R"(
file level
object 1 AudioReverbZone
enabled 0
mindistance 4
maxdistance 30
preset 17
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);
    AudioReverbZone* zone = static_cast<AudioReverbZone*>(Object::Produce(TypeOf<AudioReverbZone>(), TypeOf<AudioReverbZone>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(level->ReadObject(1, *zone, kReadWriteFromSerializedFile));
    EXPECT_FALSE(zone->GetEnabled());
    EXPECT_EQ(zone->m_MinDistance, 4.0f);
    EXPECT_EQ(zone->m_MaxDistance, 30.0f);
    EXPECT_EQ(zone->m_ReverbPreset, 17);
    // Preset 17's own properties (not the default preset's), stored with the zone.
    EXPECT_EQ(zone->m_RoomHF, -800);
    EXPECT_EQ(zone->m_DecayHFRatio, 0.67f);
    EXPECT_EQ(zone->m_Reflections, -2273);
    DestroySingleObject(zone);
    level->Release();

    // The preset must be a known one, as there would be no properties to store for 99.
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 AudioReverbZone\npreset 99\n", m_Dir.Path(), error));
}

// Names, class data and text come back as written, including values with blanks in them such as
// the credits text. The full class name is put together from two lines, Game.Enemies and Boss,
// joined by a dot.
TEST_F(DataBuilderTest, WritesScriptAndTextAssets)
{
    const char* description = R"(
file sharedassets0.assets
object 1 MonoScript
name Boss
hash 000102030405060708090a0b0c0d0eFF
class Boss
namespace Game.Enemies
assembly Assembly-CSharp.dll
order -40
object 2 TextAsset
name credits
text Made by the team
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets0.assets").c_str())), kSerializedFileOK);
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(TypeOf<MonoScript>(), TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(file->ReadObject(1, *script, kReadWriteFromSerializedFile));
    EXPECT_STREQ(script->GetName(), "Boss");
    EXPECT_STREQ(script->GetScriptFullClassName().c_str(), "Game.Enemies.Boss");
    EXPECT_STREQ(script->GetAssemblyName().c_str(), "Assembly-CSharp.dll");
    EXPECT_EQ(script->GetExecutionOrder(), -40);
    // The 32 hex digits are read in pairs from the left into 16 bytes: 00, 01 and so on, so byte 1
    // is 1 and byte 15 is 0xFF. The last pair is in capitals where the others are in small
    // letters, so both are taken.
    EXPECT_EQ(script->m_PropertiesHash.bytes[1], 1);
    EXPECT_EQ(script->m_PropertiesHash.bytes[15], 0xFF) << "the hash set before the names is kept";
    TextAsset* text = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(file->ReadObject(2, *text, kReadWriteFromSerializedFile));
    EXPECT_STREQ(text->GetName(), "credits");
    EXPECT_STREQ(text->GetScript().c_str(), "Made by the team");
    DestroySingleObject(script);
    DestroySingleObject(text);
    file->Release();
}

// Meshes of both byte orders read back alike: the big-endian file's indices
// and vertex floats are swapped by the reader, and the compressed mesh is
// rebuilt from its packed form.
TEST_F(DataBuilderTest, WritesMeshesThatReadBackInBothByteOrders)
{
    // A skin line holds eight numbers for each vertex, four weights and then four bone indices,
    // here full weight on bone 3. The 24 groups match the 24 vertices of the cube made two lines
    // earlier in the description.
    std::string skinLine = "skin";
    for (int v = 0; v < 24; ++v)
        skinLine += " 1 0 0 0 3 0 0 0";
    // Both files are built from this one text. The ball is generated again after its indexformat
    // line, so the 32-bit format must outlast a later primitive line, and the compression line
    // comes once the shape is there.
    std::string body = R"(
object 1 Mesh
name Crate
primitive cube
submesh 1 lines 0 1 1 2
)" + skinLine + R"(
blendshape dent 0 0 -0.25 0
readable 0
object 2 Mesh
name Ball
primitive sphere 8
indexformat 32
primitive sphere 8
compression 2
)";
    std::string error;
    // The two copies use the same local IDs 1 and 2, which is allowed because IDs need to be
    // unique within one file. The bigendian line must stand between the second file line and its
    // objects.
    ASSERT_TRUE(BuildDataFromDescription(std::string("file little\n") + body + "file big\nbigendian 1\n" + body, m_Dir.Path(), error))
        << error;
    std::vector<Mesh*> meshes;
    for (const char* name : {"little", "big"})
    {
        SerializedFile* file = new SerializedFile();
        ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File(name).c_str())), kSerializedFileOK);
        // The meshes are collected as little 1, little 2, big 1, big 2, so index i and index i + 2
        // hold the same mesh in the two byte orders. The comparison below depends on that order.
        for (int64_t id : {1, 2})
        {
            Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
            EXPECT_TRUE(file->ReadObject(id, *mesh, kReadWriteFromSerializedFile)) << name << " " << id;
            meshes.push_back(mesh);
        }
        file->Release();
    }
    Mesh& crate = *meshes[0];
    EXPECT_STREQ(crate.GetName(), "Crate");
    ASSERT_EQ(crate.GetVertexCount(), 24u);
    // The cube brings its own triangle submesh 0, and the submesh line adds number 1 with its
    // lines beside it.
    ASSERT_EQ(crate.GetSubMeshCount(), 2u);
    EXPECT_EQ(crate.GetSubMesh(1).topology, kPrimitiveLines);
    EXPECT_FALSE(crate.GetReadable());
    ASSERT_EQ(crate.GetBlendShapeData().channels.size(), 1u);
    EXPECT_EQ(crate.GetBlendShapeData().channels[0].name, core::string("dent"));
    const BoneWeights4* skin = static_cast<const BoneWeights4*>(crate.GetBoneWeights(4));
    ASSERT_NE(skin, nullptr);
    // The last vertex is looked at, so a skin that was cut short or shifted by one field would
    // show.
    EXPECT_EQ(skin[23].boneIndex[0], 3);
    for (int i : {0, 1})
    {
        Mesh& a = *meshes[size_t(i)];
        Mesh& b = *meshes[size_t(i) + 2];
        ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount()) << i;
        ASSERT_GT(a.GetVertexCount(), 0u);
        std::vector<Vector3f> pa(a.GetVertexCount()), pb(b.GetVertexCount());
        a.GetVertices(pa.data());
        b.GetVertices(pb.data());
        // The positions are compared bit by bit, without a tolerance. For the compressed ball that
        // is still right: both files hold the same packed integers, so unpacking them must give
        // the same floats.
        EXPECT_EQ(std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(Vector3f)), 0) << i;
        ASSERT_EQ(a.GetSubMeshCount(), b.GetSubMeshCount());
        for (uint32_t sub = 0; sub < a.GetSubMeshCount(); ++sub)
        {
            dynamic_array<uint32_t> ia, ib;
            a.GetIndices(ia, sub);
            b.GetIndices(ib, sub);
            ASSERT_FALSE(ia.empty());
            // The form of std::equal with both ends also compares the lengths, so a list that is a
            // mere prefix of the other fails.
            EXPECT_TRUE(std::equal(ia.begin(), ia.end(), ib.begin(), ib.end())) << i << " " << sub;
        }
        EXPECT_EQ(a.GetIndexFormat(), b.GetIndexFormat());
    }
    Mesh& ball = *meshes[1];
    EXPECT_EQ(ball.GetIndexFormat(), kMeshIndexFormat32);
    EXPECT_EQ(ball.GetMeshCompression(), 2u);
    std::vector<Vector3f> p(ball.GetVertexCount());
    ball.GetVertices(p.data());
    // The sphere has a radius of 0.5. Its positions went through the packed form, so they are
    // allowed to miss by two steps of 1/65535, about 0.00003, and no more.
    for (const Vector3f& v : p)
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.5f, 1.0f / 65535 * 2) << v.x << " " << v.y << " " << v.z;
    for (Mesh* m : meshes)
        DestroySingleObject(m);
}

// Every generated primitive winds its triangles the same way: clockwise as
// seen from outside (the quad from -z, the closed shapes around the origin
// from their centre outwards), so that back-face culling keeps the outside.
TEST_F(DataBuilderTest, PrimitivesWindEveryTriangleClockwiseFromOutside)
{
    // One primitive line and how to find its outside. An open shape such as the quad has no inner
    // point, so its viewer is fixed at -z and the point is not used; closed shapes are judged from
    // the point inside them.
    struct Case
    {
        std::vector<std::string> primitive;
        bool flatFacingMinusZ;
        Vector3f inside;  // a point within the closed shape
    };
    const Vector3f origin(0, 0, 0);
    // The pyramid needs a point of its own because its apex is at the origin and its base at z =
    // 1. Seen from the origin, the side faces would have their plane right through the point and
    // no inside or outside; (0, 0, 0.75) lies well within.
    const Case cases[] = {{{"quad"}, true, origin}, {{"cube"}, false, origin}, {{"sphere", "8"}, false, origin},
        {{"capsule", "8"}, false, origin}, {{"icosahedron"}, false, origin}, {{"icosphere"}, false, origin},
        {{"pyramid"}, false, Vector3f(0, 0, 0.75f)}};
    for (const Case& c : cases)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        std::string error;
        // The field is applied straight to the mesh, without a description or a file, so a failure
        // here is one of the generator and not of writing or reading.
        ASSERT_TRUE(ApplyMeshField(*mesh, "primitive", c.primitive, error)) << error;
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->GetVertices(positions.data());
        dynamic_array<uint32_t> indices;
        mesh->GetIndices(indices, 0);
        ASSERT_FALSE(indices.empty()) << c.primitive[0];
        int wrong = 0, checked = 0;
        // The indices are taken three at a time, and t + 2 must still be in range, so a list whose
        // length is not a multiple of three would not be read past its end.
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
        {
            const Vector3f& a = positions[indices[t]];
            const Vector3f& b = positions[indices[t + 1]];
            const Vector3f& d = positions[indices[t + 2]];
            const Vector3f ab = b - a, ad = d - a;
            // The cross product (b - a) x (d - a). Take a quad triangle with a = (0, 0, 0), b =
            // (0, 1, 0), d = (1, 0, 0): it comes out as (0, 0, -1). Seen from -z that is up, then
            // right, which is clockwise, and the vector points at the viewer, so its product with
            // the outward direction is 1.
            const Vector3f cross(ab.y * ad.z - ab.z * ad.y, ab.z * ad.x - ab.x * ad.z, ab.x * ad.y - ab.y * ad.x);
            if (SqrMagnitude(cross) < 1e-12f)
                continue;  // the collapsed triangles at the poles
            // Seen from outside, a clockwise triangle of this left-handed
            // space has (b - a) x (d - a) pointing out, towards the viewer.
            const Vector3f outward = c.flatFacingMinusZ ? Vector3f(0, 0, -1) : (a + b + d) * (1.0f / 3.0f) - c.inside;
            // The collapsed triangles skipped above do not count, so the totals in the message are
            // those of triangles that really have a side.
            ++checked;
            // Zero counts as wrong too: a face seen exactly edge-on from the inner point does not
            // enclose it.
            if (Dot(cross, outward) <= 0.0f)
                ++wrong;
        }
        // Without this a mesh made of collapsed triangles would pass with nothing checked. For the
        // 12 triangles of a cube at least 7 must have been examined.
        EXPECT_GT(checked * 2, static_cast<int>(indices.size() / 3)) << c.primitive[0];
        EXPECT_EQ(wrong, 0) << c.primitive[0] << ": " << wrong << " of " << checked << " triangles face inwards";
        DestroySingleObject(mesh);
    }
}

// The light volumes hold what they light: every face plane of the two
// spheres stands at least 1 from the centre (a light of range 1) and not
// far beyond, the fine one closer; the pyramid's five corners are the apex
// and the base (+-1, +-1, 1) of a cotangent-1 spot of range 1.
TEST_F(DataBuilderTest, LightVolumesEncloseTheLightsTheyDraw)
{
    // farthestPlane is the greatest distance a face plane may have from the centre. A 0 there
    // marks the pyramid, which is no sphere and is checked by its corners instead.
    struct Case
    {
        const char* primitive;
        size_t triangles;
        float farthestPlane;
    };
    // The fine sphere is the coarse one with its triangles split in four twice, 20 x 4 x 4 = 320.
    // The pyramid has four sides and two triangles for the base.
    const Case cases[] = {{"icosahedron", 20, 1.001f}, {"icosphere", 320, 1.005f}, {"pyramid", 6, 0}};
    float coarseVertex = 0, fineVertex = 0;
    for (const Case& c : cases)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        std::string error;
        ASSERT_TRUE(ApplyMeshField(*mesh, "primitive", {c.primitive}, error)) << error;
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->GetVertices(positions.data());
        dynamic_array<uint32_t> indices;
        mesh->GetIndices(indices, 0);
        ASSERT_EQ(indices.size(), c.triangles * 3) << c.primitive;
        float farthestVertex = 0;
        for (const Vector3f& p : positions)
            farthestVertex = std::max(farthestVertex, std::sqrt(SqrMagnitude(p)));
        if (c.farthestPlane > 0)
        {
            for (size_t t = 0; t + 2 < indices.size(); t += 3)
            {
                const Vector3f& a = positions[indices[t]];
                const Vector3f ab = positions[indices[t + 1]] - a, ad = positions[indices[t + 2]] - a;
                Vector3f n(ab.y * ad.z - ab.z * ad.y, ab.z * ad.x - ab.x * ad.z, ab.x * ad.y - ab.y * ad.x);
                n = n * (1.0f / std::sqrt(SqrMagnitude(n)));
                // With a unit normal n, the product with any corner of the triangle is the
                // distance of its plane from the origin, positive when the normal points outwards.
                // So the lower bound of 1 catches both a plane that cuts into the light and a
                // triangle wound the wrong way.
                const float plane = Dot(n, a);
                EXPECT_GE(plane, 1.0f) << c.primitive << " triangle " << t / 3;
                EXPECT_LE(plane, c.farthestPlane) << c.primitive << " triangle " << t / 3;
            }
            (c.triangles == 20 ? coarseVertex : fineVertex) = farthestVertex;
        }
        else
        {
            for (const Vector3f& p : positions)
            {
                // Exact comparison is right here, since 0, 1 and -1 are represented exactly in a
                // float. Any vertex that is neither the apex nor one of the four base corners
                // fails.
                const bool apex = SqrMagnitude(p) == 0.0f;
                const bool corner = std::fabs(p.x) == 1.0f && std::fabs(p.y) == 1.0f && p.z == 1.0f;
                EXPECT_TRUE(apex || corner) << p.x << " " << p.y << " " << p.z;
            }
        }
        DestroySingleObject(mesh);
    }
    // The icosahedron's corners stand 1.258 out (its in-radius is 0.795 of
    // its circumradius); the subdivided sphere hugs the unit sphere closer.
    EXPECT_NEAR(coarseVertex, 1.2584f, 0.001f);
    EXPECT_LT(fineVertex, 1.02f);
}

// A ribbon along points of x = 0.1 (t - 10)^2, z = 5 t: each point's two
// vertices stand the half width to either side along the horizontal normal
// of the parabola's own direction (0.2 (t - 10), 0, 5), the ends included;
// normals are up and every triangle is clockwise seen from above.  Lines it
// cannot make are refused.
TEST_F(DataBuilderTest, RibbonsFollowTheirCentreLineFacingUp)
{
    // half must agree with the first entry of values, which is the half width of the ribbon; the
    // points follow it as x, y, z triples. With 21 points the line has 1 + 63 = 64 values.
    const float half = 3.0f;
    const int first = 0, count = 21;
    std::vector<std::string> values = {"3"};
    for (int i = 0; i < count; ++i)
    {
        // t runs from 0 to 20, so the bend at t = 10 lies in the middle of the line. The values
        // pass through decimal text with six digits after the point, which is why the positions
        // below are compared with a tolerance.
        const float t = float(first + i);
        for (float v : {0.1f * (t - 10) * (t - 10), 0.0f, 5.0f * t})
            values.push_back(std::to_string(v));
    }
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::string error;
    ASSERT_TRUE(ApplyMeshField(*mesh, "ribbon", values, error)) << error;
    ASSERT_EQ(mesh->GetVertexCount(), size_t(2 * count));
    std::vector<Vector3f> positions(mesh->GetVertexCount());
    mesh->GetVertices(positions.data());
    StrideIterator<Vector3f> normals = mesh->GetChannelBegin<Vector3f>(kVertexChannelNormal, kVertexFormatFloat, 3);
    ASSERT_TRUE(bool(normals));
    for (int i = 0; i < count; ++i)
    {
        const float t = float(first + i), dx = 0.2f * (t - 10), dz = 5.0f, m = std::sqrt(dx * dx + dz * dz);
        // right is the unit vector across the path, the direction (dx, 0, dz) turned by a quarter
        // and divided by its length m. At t = 10 dx is 0, so right is (1, 0, 0), the centre is (0,
        // 0, 50), and the two vertices must be at x = -3 and x = 3.
        const Vector3f centre(0.1f * (t - 10) * (t - 10), 0, 5 * t), right(dz / m, 0, -dx / m);
        for (int side = 0; side < 2; ++side)
        {
            const Vector3f want = centre + right * (side == 0 ? -half : half);
            // The vertices of point i are neighbours in the list, the left one at 2i and the right
            // one at 2i + 1.
            const Vector3f& got = positions[2 * i + side];
            EXPECT_NEAR(got.x, want.x, 1e-4f) << i << " " << side;
            EXPECT_NEAR(got.y, want.y, 1e-6f) << i << " " << side;
            EXPECT_NEAR(got.z, want.z, 1e-4f) << i << " " << side;
            EXPECT_EQ(normals[2 * i + side].y, 1.0f) << i;
        }
    }
    dynamic_array<uint32_t> indices;
    mesh->GetIndices(indices, 0);
    // Two triangles join each pair of neighbouring points: 20 gaps with 6 indices each are 120.
    ASSERT_EQ(indices.size(), size_t(6 * (count - 1)));
    for (size_t k = 0; k + 2 < indices.size(); k += 3)
    {
        const Vector3f ab = positions[indices[k + 1]] - positions[indices[k]], ad = positions[indices[k + 2]] - positions[indices[k]];
        // This is the y part of the cross product of two edges. It is enough for a flat ribbon:
        // positive means that the triangle faces up and is clockwise from above.
        EXPECT_GT(ab.z * ad.x - ab.x * ad.z, 0.0f) << "triangle " << k / 3 << " faces down";
    }
    DestroySingleObject(mesh);

    // In order: a single point, a half width of 0, two points straight above each other with no
    // horizontal direction between them, a second point short of one coordinate, and a word for a
    // number.
    const std::vector<std::vector<std::string>> bad = {
        {"3", "0", "0", "0"}, {"0", "0", "0", "0", "0", "0", "1"}, {"3", "0", "0", "0", "0", "1", "0"}, {"3", "0", "0", "0", "1", "0"}, {"3", "a", "0", "0", "0", "0", "1"}};
    for (const std::vector<std::string>& v : bad)
    {
        Mesh* other = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_FALSE(ApplyMeshField(*other, "ribbon", v, error)) << v.size();
        EXPECT_FALSE(error.empty());
        DestroySingleObject(other);
    }
}

// Makes an empty manager apart from any scripting domain. The caller owns it and frees it with
// DestroySingleObject.
MonoManager* MakeMonoManager()
{
    return static_cast<MonoManager*>(Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The scripting manager written by the builder reads back from a little- and
// a big-endian file: its script set sorted without the duplicate, its
// assemblies with their types in build order.
TEST_F(DataBuilderTest, WritesTheScriptingManager)
{
    // The script lines name 4, 2 and 4 again, neither in order nor unique, to see them turned into
    // a set. Each assembly line ends in the number that is later found in m_AssemblyTypes at the
    // same index.
    const char* body = R"(
object 2 MonoScript
class Boss
object 4 MonoScript
class Runner
object 6 MonoManager
script 4
script 2
script 4
assembly ZeruzEngine.dll 2
assembly Game.dll 1
assembly ZeruzEngine.PhysicsModule.dll 2
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(std::string("file little\n") + body + "file big\nbigendian 1\n" + body, m_Dir.Path(), error))
        << error;
    for (const char* name : {"little", "big"})
    {
        SerializedFile* file = new SerializedFile();
        ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File(name).c_str())), kSerializedFileOK);
        for (const FileObjectEntry& e : file->GetObjects())
        {
            const RuntimeTypeRecord* type = file->GetTypes()[e.typeIndex].type;
            // The map is filled for all objects first, as the manager refers to the scripts 2 and
            // 4. It is emptied at the end of each round, because the big-endian file uses the same
            // local IDs for other objects.
            s_Loaded[e.pathID] = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        }
        SetPersistentReferenceHooks(&s_Hooks);
        for (const FileObjectEntry& e : file->GetObjects())
            EXPECT_TRUE(file->ReadObject(e.pathID, *s_Loaded[e.pathID], kReadWriteFromSerializedFile)) << name << " " << e.pathID;
        SetPersistentReferenceHooks(nullptr);
        MonoManager* m = dynamic_cast<MonoManager*>(s_Loaded[6]);
        ASSERT_NE(m, nullptr) << name;
        // The stored set is in order of instance ID, not of local ID. Which of the two scripts got
        // the lower instance ID depends on how they were produced, so the expected list is sorted
        // here and not written out.
        std::vector<int32_t> scripts{s_Loaded[2]->GetInstanceID(), s_Loaded[4]->GetInstanceID()};
        std::sort(scripts.begin(), scripts.end());
        EXPECT_EQ(std::vector<int32_t>(m->m_Scripts.begin(), m->m_Scripts.end()), scripts) << name;
        ASSERT_EQ(m->m_AssemblyNames.size(), 3u) << name;
        EXPECT_STREQ(m->m_AssemblyNames[0].c_str(), "ZeruzEngine.dll");
        EXPECT_STREQ(m->m_AssemblyNames[1].c_str(), "Game.dll");
        EXPECT_STREQ(m->m_AssemblyNames[2].c_str(), "ZeruzEngine.PhysicsModule.dll");
        EXPECT_EQ(std::vector<int32_t>(m->m_AssemblyTypes.begin(), m->m_AssemblyTypes.end()), (std::vector<int32_t>{2, 1, 2})) << name;
        for (auto& [id, object] : s_Loaded)
            DestroySingleObject(object);
        // The pointers are dead after the loop above, so the map is emptied before the next file
        // is loaded into it.
        s_Loaded.clear();
        file->Release();
    }

    // An assembly needs a name and a number, so the first two fail on the field's form. The last
    // two differ: a script that does not exist is reported by its ID, while an existing object of
    // another class, here a TextAsset, makes the field itself malformed.
    const struct
    {
        const char* text;
        const char* error;
    } faults[] = {
        {"file a\nobject 1 MonoManager\nassembly A.dll\n", "a: line 2: unknown or malformed field 'assembly' for MonoManager"},
        {"file a\nobject 1 MonoManager\nassembly A.dll two\n", "a: line 2: unknown or malformed field 'assembly' for MonoManager"},
        {"file a\nobject 1 MonoManager\nscript 7\n", "a: line 2: no object with local ID 7 in this file"},
        {"file a\nobject 1 TextAsset\nobject 2 MonoManager\nscript 1\n", "a: line 3: unknown or malformed field 'script' for MonoManager"},
    };
    for (const auto& c : faults)
    {
        EXPECT_FALSE(BuildDataFromDescription(c.text, m_Dir.Path(), error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The stored form: its tree, and the same bytes again after a read through
// the streamed reader or the by-name reader.
TEST_F(DataBuilderTest, ScriptingManagerStoredFormRoundTripsByteExact)
{
    // No reference hooks are installed in this test, so the script entries are plain instance IDs
    // that must come back as the numbers they were written as.
    MonoManager* m = MakeMonoManager();
    m->m_Scripts = {11, 40, 90000};
    m->m_AssemblyNames = {core::string("ZeruzEngine.dll"), core::string("Game.dll"), core::string("")};
    m->m_AssemblyTypes = {2, 1, 6};
    std::vector<uint8_t> bytes;
    // ZeruzEngine.dll has 15 letters and is padded to 16, Game.dll has 8 and needs none, and the
    // empty name is just its length word. In all 40 bytes of scripts, 40 of names and 16 of types
    // make 96.
    WriteObjectToVector(*m, bytes, kReadWriteFromSerializedFile);
    // Three scripts of (file ID, path ID); 16 + 8 + 0 name bytes each padded
    // to 4; three types.
    EXPECT_EQ(bytes.size(), (4 + 3 * 12) + (4 + (4 + 16) + (4 + 8) + 4) + (4 + 3 * 4)) << "names padded, then the types";

    // The tree describes the layout of those bytes by name. It is checked here by itself and then
    // used below to drive the by-name reader.
    TypeTree tree;
    GenerateTypeTree(*m, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "MonoManager");
    EXPECT_EQ(root.GetNode()->m_Version, 3);
    // The paths are looked up from the root, and a container has an inner node called Array with
    // data for its element. Files declare their layout through such names, so a renamed or retyped
    // node would break the match with stored data.
    const struct
    {
        const char* path;
        const char* type;
    } nodes[] = {{"m_Scripts", "set"},          {"m_Scripts.Array", "Array"},         {"m_Scripts.Array.data", "PPtr<MonoScript>"},
                 {"m_AssemblyNames", "vector"}, {"m_AssemblyNames.Array.data", "string"}, {"m_AssemblyTypes", "vector"},
                 {"m_AssemblyTypes.Array.data", "int"}};
    for (const auto& n : nodes)
    {
        TypeTreeIterator it = root.FindChildByPath(n.path);
        ASSERT_TRUE(static_cast<bool>(it)) << n.path;
        EXPECT_STREQ(it.TypeName(), n.type) << n.path;
    }
    // The align flag tells a reader to move on to the next multiple of 4 after the vector, as the
    // writer did. Without it in the tree a by-name read would start the following field at the
    // wrong place.
    EXPECT_NE(root.FindChildByPath("m_AssemblyNames").GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_NE(root.FindChildByPath("m_AssemblyTypes").GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);

    MonoManager* streamed = MakeMonoManager();
    ReadObjectFromVector(*streamed, bytes, kReadWriteFromSerializedFile);
    MonoManager* byName = MakeMonoManager();
    {
        // The reader works on the cache, so the cache is declared first and outlives it. The
        // bounds check afterwards shows that the read stayed inside the 96 bytes.
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(kReadWriteFromSerializedFile);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        byName->VirtualRedirectTransfer(reader);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    }
    for (MonoManager* back : {streamed, byName})
    {
        EXPECT_EQ(std::vector<int32_t>(back->m_Scripts.begin(), back->m_Scripts.end()), (std::vector<int32_t>{11, 40, 90000}));
        std::vector<uint8_t> again;
        WriteObjectToVector(*back, again, kReadWriteFromSerializedFile);
        // Comparing the rewritten bytes covers all stored fields at once, including the names and
        // types that are not compared one by one.
        EXPECT_EQ(again, bytes);
        DestroySingleObject(back);
    }

    // A stored set out of order or with a repeat is kept as a set.
    m->m_Scripts = {40, 11, 40};
    bytes.clear();
    WriteObjectToVector(*m, bytes, kReadWriteFromSerializedFile);
    // The loop above has destroyed the object this pointer held, so it can be used again for a new
    // one.
    streamed = MakeMonoManager();
    ReadObjectFromVector(*streamed, bytes, kReadWriteFromSerializedFile);
    EXPECT_EQ(std::vector<int32_t>(streamed->m_Scripts.begin(), streamed->m_Scripts.end()), (std::vector<int32_t>{11, 40}));
    DestroySingleObject(streamed);
    DestroySingleObject(m);
}

// The input manager's axes: the default table without axis lines, the
// listed table with them, read back as key codes.
TEST_F(DataBuilderTest, WritesTheInputAxes)
{
    // An axis line has 13 values between commas. In the first line the tenth, 1, is snap; in the
    // second the last three are the axis 5, the invert switch 1 and the joystick 2. A place left
    // empty between commas is a key that is not set and reads as 0.
    const char* description = R"(
file globalgamemanagers
object 2 InputManager
axis Steer, 0, right, left, , , 3, 0.001, 3, 1, 0, 0, 0
axis Throttle, 2, , , , , 0, 0.19, 1, 0, 5, 1, 2
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    // A later build without axis lines writes the default table again.
    ASSERT_TRUE(BuildDataFromDescription("file defaults\nobject 2 InputManager\n", m_Dir.Path(), error)) << error;
    for (const char* file : {"globalgamemanagers", "defaults"})
    {
        SerializedFile* managers = new SerializedFile();
        ASSERT_EQ(managers->InitializeRead(core::string(m_Dir.File(file).c_str())), kSerializedFileOK);
        const RuntimeTypeRecord* type = FindTypeByName("InputManager");
        ASSERT_NE(type, nullptr);
        // Reading an InputManager object fills the one global input manager, so its axes are
        // cleared before the read. What is found afterwards then comes from the file and not from
        // the build or from the round before.
        GetInputManager().GetAxes().clear();
        Object* input = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_TRUE(managers->ReadObject(2, *input, kReadWriteFromSerializedFile));
        const std::vector<InputAxis>& axes = GetInputManager().GetAxes();
        if (std::string(file) == "defaults")
        {
            // A file whose object has no axis lines still stores a complete table of 18 axes,
            // although the build before it had replaced them with two.
            ASSERT_EQ(axes.size(), 18u);
            EXPECT_EQ(axes[17].GetName(), "Cancel");
        }
        else
        {
            ASSERT_EQ(axes.size(), 2u);
            EXPECT_EQ(axes[0].GetName(), "Steer");
            EXPECT_EQ(axes[0].positiveButton, StringToKey("right"));
            EXPECT_EQ(axes[0].altPositiveButton, 0);
            EXPECT_TRUE(axes[0].snap);
            EXPECT_EQ(axes[1].type, 2);
            EXPECT_EQ(axes[1].axis, 5);
            EXPECT_EQ(axes[1].joyNum, 2);
            EXPECT_TRUE(axes[1].invert);
            EXPECT_FLOAT_EQ(axes[1].dead, 0.19f);
        }
        DestroySingleObject(input);
        managers->Release();
    }
    // The global manager is reset before the failing builds and again after them, so that neither
    // the axes loaded here nor anything the refused lines set remains for later tests. Those lines
    // have a misspelt key name and too few values.
    GetInputManager() = InputManager();
    EXPECT_FALSE(BuildDataFromDescription("file g\nobject 2 InputManager\naxis Bad, 0, rigth, , , , 1, 1, 1, 0, 0, 0, 0\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file g\nobject 2 InputManager\naxis Short, 0\n", m_Dir.Path(), error));
    GetInputManager() = InputManager();
}

// Pins down the message of each kind of mistake, so that the author of a description is led to the
// right line.
TEST_F(DataBuilderTest, FaultsNameTheirLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"object 1 GameObject\n", "line 1: 'object' before any file"},
        {"file a\nobject 1 NoSuchClass\n", "line 2: no engine class named NoSuchClass"},
        {"file a\nobject 1 TagManager\nobject 1 TagManager\n", "line 3: local ID 1 is used twice"},
        {"file a\nobject 1 GameObject\ncomponent 9\n", "a: line 2: no object with local ID 9 in this file"},
        {"file a\nobject 1 Transform\nposition 1 2\n", "a: line 2: unknown or malformed field 'position' for Transform"},
        {"file ../a\n", "line 1: a file takes one plain name"},
        {"file a\nobject 1 MonoScript\nhash 00112233\n", "a: line 2: unknown or malformed field 'hash' for MonoScript"},
        {"file a\nobject 1 MonoScript\nhash 0011223344556677889900112233445g\n", "a: line 2: unknown or malformed field 'hash' for MonoScript"},
        {"file a\nobject 1 MonoScript\nclass A B\n", "a: line 2: unknown or malformed field 'class' for MonoScript"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(BuildDataFromDescription(c.text, m_Dir.Path(), error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// One description sets nearly the whole main, emission and shape part of a particle system. Many
// fields take one or more numbers, and how many are given decides what is stored.
TEST_F(DataBuilderTest, WritesParticleSystemsFromDescriptions)
{
    const char* description = R"(
file level0
object 1 GameObject
name Sparks
component 2
component 3
object 2 Transform
object 3 ParticleSystem
duration 2.5
looping 0
playonawake 0
autorandomseed 0
randomseed 99
stopaction 3
ringbuffermode 1
ringbufferloop 0.25 0.75
userigidbody 0
simulationspace 1
simulationspeed 250
startdelay 0.5 1.5
startlifetime 3
startspeed 1 4
gravitymodifier 1
maxparticles 64
rate 20
burst 0.25 12
burst 0.5 8 3 0.2 0.5
startrotation 1 2
randomizerotation 0.5
startcolor 0 0 0 1 1 0.5 0.25 1
shapetype 12
shaperadius 2.5 3 0.25
shapearc 90 1 0
shapeangle 30
shapelength 4
shapethickness 0.5
shapedonut 0.3
shapeboxthickness 0.1 0.2 0.3
shapeposition 1 2 3
shaperotation 0 90 0
shapescale 2 2 2
shaperandomdirection 0.5
shapesphericaldirection 0.25
shaperandomposition 0.75
shapealign 1
shapeplacement 2
shapemeshspawn 2 0.25
shapeusemeshcolors 0
shapematerialindex 1
shapenormaloffset -1
shapetexture 4
shapemesh 5
object 4 Texture2D
name Tint
size 2 2
format 4
pattern solid 255 0 0 255
object 5 Mesh
name Triangle
vertices 0 0 0 1 0 0 0 1 0
submesh 0 triangles 0 1 2
)";
    std::string error;
    ParticleSystem* system = BuildParticleSystem(description);
    // The helper returns null after reporting a failure, so the test must stop here before it uses
    // the pointer.
    ASSERT_NE(system, nullptr);
    const ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
    EXPECT_EQ(ro.lengthInSec, 2.5f);
    EXPECT_FALSE(ro.looping);
    EXPECT_FALSE(ro.playOnAwake);
    EXPECT_EQ(ro.randomSeed, 99u);
    EXPECT_EQ(ro.stopAction, 3);
    EXPECT_EQ(ro.ringBufferMode, 1);
    EXPECT_EQ(ro.ringBufferLoopStart, 0.25f);
    EXPECT_EQ(ro.ringBufferLoopEnd, 0.75f);
    EXPECT_FALSE(ro.useRigidbodyForVelocity);
    EXPECT_EQ(ro.moveWithTransform, 1);
    // 250 is not refused but held at the upper limit of 100. Other fields treat a value out of
    // range as an error, such as shapetype 21 in the list below.
    EXPECT_EQ(ro.simulationSpeed, 100.0f) << "kept within range";
    // Two numbers make a random range between two constants, the lower one first; a single number,
    // as for startlifetime, makes a constant read by GetScalar.
    EXPECT_EQ(ro.startDelay.GetState(), kMinMaxCurveTwoConstants);
    EXPECT_EQ(ro.startDelay.GetMinScalar(), 0.5f);
    EXPECT_EQ(ro.startDelay.GetScalar(), 1.5f);
    const ParticleSystemModules& modules = system->GetModules();
    EXPECT_TRUE(modules.m_InitialModule.enabled);
    EXPECT_EQ(modules.m_InitialModule.startLifetime.GetScalar(), 3.0f);
    EXPECT_EQ(modules.m_InitialModule.startSpeed.GetMinScalar(), 1.0f);
    EXPECT_EQ(modules.m_InitialModule.gravityModifier.GetScalar(), 1.0f);
    EXPECT_EQ(modules.m_InitialModule.maxNumParticles, 64);
    EXPECT_EQ(modules.m_EmissionModule.rateOverTime.GetScalar(), 20.0f);
    // A burst line is time, count, cycles, interval, probability. The first burst gives two values
    // and the second all five, and the bursts are kept in the order of their lines.
    ASSERT_EQ(modules.m_EmissionModule.bursts.size(), 2u);
    EXPECT_EQ(modules.m_EmissionModule.bursts[0].time, 0.25f);
    EXPECT_EQ(modules.m_EmissionModule.bursts[0].countCurve.GetScalar(), 12.0f);
    EXPECT_EQ(modules.m_EmissionModule.bursts[1].cycleCount, 3);
    EXPECT_EQ(modules.m_EmissionModule.bursts[1].repeatInterval, 0.2f);
    EXPECT_EQ(modules.m_EmissionModule.bursts[1].probability, 0.5f);
    EXPECT_EQ(modules.m_InitialModule.startRotation.GetMinScalar(), 1.0f);
    EXPECT_EQ(modules.m_InitialModule.randomizeRotationDirection, 0.5f);
    // Eight numbers are two colours of four channels, the minimum first: black, then (1, 0.5,
    // 0.25, 1). That is why startcolor 1 1 1, which completes no colour, is refused below.
    EXPECT_EQ(modules.m_InitialModule.startColor.GetState(), kMinMaxGradientTwoColors);
    EXPECT_EQ(modules.m_InitialModule.startColor.maxColor.g, 0.5f);
    EXPECT_EQ(modules.m_InitialModule.startColor.minColor.r, 0.0f);
    const ShapeModule& shape = modules.m_ShapeModule;
    EXPECT_TRUE(shape.enabled);
    EXPECT_EQ(shape.type, kShapeEdge);
    // The three values of shaperadius go to the value 2.5, the mode 3 and the spread 0.25. The arc
    // line has the same three places.
    EXPECT_EQ(shape.radius.value, 2.5f);
    EXPECT_EQ(shape.radius.mode, kMultiModeBurstSpread);
    EXPECT_EQ(shape.radius.spread, 0.25f);
    EXPECT_EQ(shape.arc.value, 90.0f);
    EXPECT_EQ(shape.arc.mode, kMultiModeLoop);
    EXPECT_EQ(shape.angle, 30.0f);
    EXPECT_EQ(shape.length, 4.0f);
    EXPECT_EQ(shape.radiusThickness, 0.5f);
    EXPECT_EQ(shape.donutRadius, 0.3f);
    EXPECT_EQ(shape.boxThickness.z, 0.3f);
    EXPECT_EQ(shape.m_Position.y, 2.0f);
    EXPECT_EQ(shape.m_Rotation.y, 90.0f);
    EXPECT_EQ(shape.m_Scale.x, 2.0f);
    EXPECT_EQ(shape.randomDirectionAmount, 0.5f);
    EXPECT_EQ(shape.sphericalDirectionAmount, 0.25f);
    EXPECT_EQ(shape.randomPositionAmount, 0.75f);
    EXPECT_TRUE(shape.alignToDirection);
    EXPECT_EQ(shape.placementMode, kMeshTriangle);
    EXPECT_EQ(shape.m_MeshSpawn.mode, kMultiModePingPong);
    EXPECT_EQ(shape.m_MeshSpawn.spread, 0.25f);
    EXPECT_FALSE(shape.m_UseMeshColors);
    // Giving a material index also switches its use on; the description has no separate line for
    // the switch.
    EXPECT_TRUE(shape.m_UseMeshMaterialIndex);
    EXPECT_EQ(shape.m_MeshMaterialIndex, 1);
    EXPECT_EQ(shape.m_MeshNormalOffset, -1.0f);
    // (The references resolved in the builder; one to a missing object is
    // refused below.  Read back here without a loaded file they stay 0.)
    EXPECT_EQ(shape.m_MeshRenderer.m_InstanceID, 0);
    DestroySingleObject(system);

    // Each string is one field line that must fail by itself: too few or too many values, words
    // for numbers, numbers out of range, names that are no field, and a shapemesh reference to an
    // object that does not exist.
    for (const char* bad : {"burst 1", "maxparticles -1", "looping yes", "startspeed a b", "colour red", "startcolor 1 1 1", "ringbufferloop 0.5",
                            "shapetype 21", "shapearc 90 4 0", "shapescale 1 2", "shapemesh 9", "shape 2", "shapemeshspawn 4",
                            "shapemeshspawn 1 0.5 2", "shapeusemeshcolors 2", "shapematerialindex -2"})
    {
        const std::string broken = std::string("file level0\nobject 3 ParticleSystem\n") + bad + "\n";
        EXPECT_FALSE(BuildDataFromDescription(broken, m_Dir.Path(), error)) << bad;
    }
}

// The fields of the motion modules are written as module.field. A module takes part only when its
// enabled line says so, which is a field like the others.
TEST_F(DataBuilderTest, WritesParticleMotionModulesFromDescriptions)
{
    const char* description = R"(
file level0
object 3 ParticleSystem
velocity.enabled 1
velocity.y 2
velocity.x 1 3
velocity.z curve 2 0 0 0.5 1 1 0
velocity.orbitalz 3.14159
velocity.speedmodifier 0.5
velocity.worldspace 1
force.enabled 1
force.y -10
force.randomizeperframe 1
limitvelocity.enabled 1
limitvelocity.magnitude 4
limitvelocity.dampen 0.5
limitvelocity.drag 0.1
limitvelocity.dragbysize 0
inheritvelocity.enabled 1
inheritvelocity.mode 1
inheritvelocity.curve 0.5
size.enabled 1
size.x curve 1 0 1 1 0
sizebyspeed.enabled 1
sizebyspeed.range 1 5
rotation.enabled 1
rotation.z 2
rotationbyspeed.separateaxes 1
)";
    std::string error;
    ParticleSystem* system = BuildParticleSystem(description);
    ASSERT_NE(system, nullptr);
    const ParticleSystemModules& m = system->GetModules();
    EXPECT_TRUE(m.m_VelocityModule.enabled && m.m_VelocityModule.inWorldSpace);
    EXPECT_EQ(m.m_VelocityModule.y.GetScalar(), 2.0f);
    // The lines for x, y and z take different forms in one module: a range, a constant and a
    // curve. Each axis keeps its own state.
    EXPECT_EQ(m.m_VelocityModule.x.GetState(), kMinMaxCurveTwoConstants);
    EXPECT_EQ(m.m_VelocityModule.x.GetMinScalar(), 1.0f);
    EXPECT_EQ(m.m_VelocityModule.x.GetScalar(), 3.0f);
    // Keys (0, 0), (0.5, 1), (1, 0) joined by straight lines, times 2.
    ASSERT_EQ(m.m_VelocityModule.z.GetState(), kMinMaxCurveCurve);
    EXPECT_TRUE(m.m_VelocityModule.z.IsOptimized());
    // After the word curve comes the multiplier, here 2, and then the keys as pairs of time and
    // value. At 0.25, halfway up the first line, the bare curve gives 0.5; the evaluation leaves
    // the multiplier out, so it is applied here and 0.5 x 2 = 1.
    EXPECT_NEAR(m.m_VelocityModule.z.GetMaxCurve()->EvaluateWithoutCache(0.25f) * m.m_VelocityModule.z.GetScalar(), 1.0f, 1e-5f);
    EXPECT_NEAR(m.m_VelocityModule.orbitalZ.GetScalar(), 3.14159f, 1e-6f);
    EXPECT_EQ(m.m_VelocityModule.speedModifier.GetScalar(), 0.5f);
    EXPECT_TRUE(m.m_ForceModule.enabled && m.m_ForceModule.randomizePerFrame);
    EXPECT_EQ(m.m_ForceModule.y.GetScalar(), -10.0f);
    EXPECT_TRUE(m.m_ClampVelocityModule.enabled);
    EXPECT_EQ(m.m_ClampVelocityModule.magnitude.GetScalar(), 4.0f);
    EXPECT_EQ(m.m_ClampVelocityModule.dampen, 0.5f);
    EXPECT_FLOAT_EQ(m.m_ClampVelocityModule.drag.GetScalar(), 0.1f);
    EXPECT_FALSE(m.m_ClampVelocityModule.multiplyDragByParticleSize);
    EXPECT_TRUE(m.m_InheritVelocityModule.enabled);
    EXPECT_EQ(m.m_InheritVelocityModule.m_Mode, 1);
    EXPECT_EQ(m.m_InheritVelocityModule.m_Curve.GetScalar(), 0.5f);
    EXPECT_TRUE(m.m_SizeModule.enabled);
    // The keys (0, 1) and (1, 0) fall in a straight line, so at 0.75 a quarter is left. The
    // multiplier is 1 and can be left out.
    EXPECT_NEAR(m.m_SizeModule.curve.GetMaxCurve()->EvaluateWithoutCache(0.75f), 0.25f, 1e-5f);
    EXPECT_EQ(m.m_SizeBySpeedModule.range.x, 1.0f);
    EXPECT_EQ(m.m_SizeBySpeedModule.range.y, 5.0f);
    EXPECT_EQ(m.m_RotationModule.curve.GetScalar(), 2.0f);
    EXPECT_TRUE(m.m_RotationBySpeedModule.separateAxes);
    DestroySingleObject(system);

    // Among these are two curves: one has two keys at the same time 0, though times must increase,
    // and the other ends after a time without its value. The dampen of 1.5 lies above 1, where 0.5
    // is taken.
    for (const char* bad : {"velocity.y", "velocity.w 1", "force.enabled 2", "limitvelocity.dampen 1.5", "inheritvelocity.mode 2",
                            "size.x curve 1 0 1 0 1", "size.x curve 1 0", "sizebyspeed.range 1", "rotation.z a"})
    {
        const std::string broken = std::string("file level0\nobject 3 ParticleSystem\n") + bad + "\n";
        EXPECT_FALSE(BuildDataFromDescription(broken, m_Dir.Path(), error)) << bad;
    }
}

// The external forces module's settings through the written level and back.
TEST_F(DataBuilderTest, WritesTheCollisionModuleFromDescriptions)
{
    // The plane refers to object 4, which is described after the system. References are looked up
    // in the finished file, so the order of the objects does not matter.
    const char* description = R"(
file level0
object 3 ParticleSystem
collision.enabled 1
collision.type 1
collision.mode 0
collision.quality 2
collision.bounce 0.25 0.75
collision.dampen 0.5
collision.lifetimeloss 0.1
collision.minkillspeed 1.5
collision.maxkillspeed 20
collision.radiusscale 0.5
collision.voxelsize 2
collision.colliderforce 3
collision.forcebyangle 0
collision.forcebyspeed 1
collision.forcebysize 1
collision.dynamic 0
collision.messages 1
collision.maxshapes 12
collision.collideswith 0x30
collision.plane0 4
object 4 Transform
position 0 -1 0
)";
    ParticleSystem* system = BuildParticleSystem(description);
    ASSERT_NE(system, nullptr);
    const CollisionModule& c = system->GetModules().m_CollisionModule;
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.type, CollisionModule::kWorld);
    EXPECT_EQ(c.quality, CollisionModule::kQualityLow);
    // The pair of numbers for bounce becomes a range, while dampen and the lifetime loss, with one
    // number each, are constants.
    EXPECT_EQ(c.bounce.GetState(), kMinMaxCurveTwoConstants);
    EXPECT_EQ(c.bounce.GetMinScalar(), 0.25f);
    EXPECT_EQ(c.bounce.GetScalar(), 0.75f);
    EXPECT_EQ(c.dampen.GetScalar(), 0.5f);
    EXPECT_EQ(c.energyLossOnCollision.GetScalar(), 0.1f);
    EXPECT_EQ(c.minKillSpeed, 1.5f);
    EXPECT_EQ(c.maxKillSpeed, 20.0f);
    EXPECT_EQ(c.radiusScale, 0.5f);
    EXPECT_EQ(c.voxelSize, 2.0f);
    EXPECT_EQ(c.colliderForce, 3.0f);
    EXPECT_FALSE(c.multiplyColliderForceByCollisionAngle);
    EXPECT_TRUE(c.multiplyColliderForceByParticleSpeed);
    EXPECT_TRUE(c.multiplyColliderForceByParticleSize);
    EXPECT_FALSE(c.collidesWithDynamic);
    EXPECT_TRUE(c.collisionMessages);
    EXPECT_EQ(c.maxCollisionShapes, 12);
    // The layer mask may be written in hexadecimal; 0x30 has bits 4 and 5 set.
    EXPECT_EQ(c.collidesWith.m_Bits, 0x30u);
    DestroySingleObject(system);
    std::string error;
    // A radius scale of 0 is refused, so the value must be positive. The mask must not be
    // negative, and plane 9 names an object that the text does not contain.
    for (const char* bad : {"collision.type 2", "collision.quality 3", "collision.radiusscale 0", "collision.bounce x", "collision.plane0 9",
                            "collision.collideswith -1", "collision.messages 2"})
    {
        const std::string broken = std::string("file level0\nobject 3 ParticleSystem\n") + bad + "\n";
        EXPECT_FALSE(BuildDataFromDescription(broken, m_Dir.Path(), error)) << bad;
    }
}

// The trigger module's settings through the written level and back; its
// colliders are references to a collider's component.
TEST_F(DataBuilderTest, WritesTheTriggerModuleFromDescriptions)
{
    // Two of the collider slots are filled, the first and the last, with the same collider; the
    // slots between them stay empty.
    const char* description = R"(
file level0
object 3 ParticleSystem
trigger.enabled 1
trigger.radiusscale 2.5
trigger.inside 0
trigger.outside 1
trigger.enter 2
trigger.exit 1
trigger.collider0 4
trigger.collider5 4
object 4 BoxCollider
)";
    ParticleSystem* system = BuildParticleSystem(description);
    ASSERT_NE(system, nullptr);
    const TriggerModule& t = system->GetModules().m_TriggerModule;
    EXPECT_TRUE(t.enabled);
    EXPECT_EQ(t.radiusScale, 2.5f);
    EXPECT_EQ(t.inside, TriggerModule::kIgnore);
    EXPECT_EQ(t.outside, TriggerModule::kKill);
    EXPECT_EQ(t.enter, TriggerModule::kCallback);
    EXPECT_EQ(t.exit, TriggerModule::kKill);
    DestroySingleObject(system);
    std::string error;
    // The slots run from 0 to 5, so trigger.collider6 is refused. It names the existing object 4,
    // which shows that the slot number is at fault and not the reference.
    for (const char* bad : {"trigger.radiusscale 0", "trigger.inside 3", "trigger.exit -1", "trigger.enabled 2", "trigger.collider0 9", "trigger.collider6 4"})
    {
        // The collider is part of the broken text on purpose: without it the line for slot 6 would
        // fail for want of object 4 and prove nothing about the slot.
        const std::string broken = std::string("file level0\nobject 3 ParticleSystem\n") + bad + "\nobject 4 BoxCollider\n";
        EXPECT_FALSE(BuildDataFromDescription(broken, m_Dir.Path(), error)) << bad;
    }
}

// Each "sheet.sprite" line adds a frame to the texture sheet's sprites, the
// first in place of the module's empty default; a reference to anything
// but a sprite is refused.
TEST_F(DataBuilderTest, WritesTheSheetsSpritesInLineOrder)
{
    // The system has ID 3 but stands last in the text, and the sprites 6, 5, 6 are neither in
    // order nor unique. A frame list keeps repeats, unlike a set.
    ParticleSystem* system = BuildParticleSystem("file level0\nobject 5 Sprite\nobject 6 Sprite\nobject 3 ParticleSystem\nsheet.enabled 1\n"
                                                 "sheet.mode 1\nsheet.sprite 6\nsheet.sprite 5\nsheet.sprite 6\n");
    ASSERT_NE(system, nullptr);
    const UVModule& sheet = system->GetModules().m_UVModule;
    EXPECT_EQ(sheet.mode, UVModule::kModeSprites);
    // Only the number of frames can be checked, since the references come back as 0 with no hooks
    // installed. Had the empty default stayed, there would be four.
    EXPECT_EQ(sheet.sprites.size(), 3u) << "three frames, the empty default gone";
    DestroySingleObject(system);
    std::string error;
    for (const char* bad : {"sheet.sprite 4", "sheet.sprite 9", "sheet.sprite", "sheet.sprite 5 5"})
    {
        // Object 4 is a mesh, so sheet.sprite 4 fails on the class while sheet.sprite 9 fails
        // because there is no such object.
        const std::string broken = std::string("file level0\nobject 5 Sprite\nobject 4 Mesh\nobject 3 ParticleSystem\n") + bad + "\n";
        EXPECT_FALSE(BuildDataFromDescription(broken, m_Dir.Path(), error)) << bad;
    }
}

// A subemitter line names the system to emit and the type, then optionally the inherited
// properties and the probability. Each line adds one entry.
TEST_F(DataBuilderTest, WritesSubEmittersFromDescriptions)
{
    ParticleSystem* system = BuildParticleSystem("file level0\nobject 5 ParticleSystem\nobject 3 ParticleSystem\nsubemitter 5 2\n"
                                                 "subemitter 5 1 3 0.5\n");
    ASSERT_NE(system, nullptr);
    const SubModule& sub = system->GetModules().m_SubModule;
    // There is no line for enabled in the text; adding a sub-emitter switches the module on.
    EXPECT_TRUE(sub.enabled);
    ASSERT_EQ(sub.subEmitters.size(), 2u);
    EXPECT_EQ(sub.subEmitters[0].type, 2);
    // The first line stops after the type, so the defaults apply: no inherited properties and a
    // probability of 1.
    EXPECT_EQ(sub.subEmitters[0].properties, 0);
    EXPECT_EQ(sub.subEmitters[0].emitProbability, 1.0f);
    EXPECT_EQ(sub.subEmitters[1].type, 1);
    EXPECT_EQ(sub.subEmitters[1].properties, 3);
    EXPECT_EQ(sub.subEmitters[1].emitProbability, 0.5f);
    DestroySingleObject(system);
    std::string error;
    // In order: no type, a type out of range, property bits out of range, a probability above 1, a
    // missing object, an object that is a Transform, and one value too many.
    for (const char* bad : {"subemitter 5", "subemitter 5 5", "subemitter 5 0 32", "subemitter 5 0 0 1.5", "subemitter 9 0", "subemitter 4 0",
                            "subemitter 5 0 0 1 1"})
    {
        const std::string broken = std::string("file level0\nobject 4 Transform\nobject 5 ParticleSystem\nobject 3 ParticleSystem\n") + bad + "\n";
        EXPECT_FALSE(BuildDataFromDescription(broken, m_Dir.Path(), error)) << bad;
    }
}

// Four settings of the module go through the file, the layer mask again in hexadecimal.
TEST_F(DataBuilderTest, WritesTheExternalForcesModuleFromDescriptions)
{
    ParticleSystem* system = BuildParticleSystem("file level0\nobject 3 ParticleSystem\nexternalforces.enabled 1\nexternalforces.multiplier 2.5\n"
                                                 "externalforces.filter 2\nexternalforces.mask 0x30\n");
    ASSERT_NE(system, nullptr);
    const ExternalForcesModule& forces = system->GetModules().m_ExternalForcesModule;
    EXPECT_TRUE(forces.enabled);
    EXPECT_EQ(forces.multiplier, 2.5f);
    EXPECT_EQ(forces.influenceFilter, 2);
    EXPECT_EQ(forces.influenceMask.m_Bits, 0x30u);
    DestroySingleObject(system);
    std::string error;
    // The mask has 32 bits: 0x100000000 needs a 33rd and is refused, not cut down to 0. A filter
    // of 3 is refused where 2 is taken.
    for (const char* bad : {"externalforces.filter 3", "externalforces.mask -1", "externalforces.mask 0x100000000", "externalforces.mask x",
                            "externalforces.enabled 2"})
    {
        const std::string broken = std::string("file level0\nobject 3 ParticleSystem\n") + bad + "\n";
        EXPECT_FALSE(BuildDataFromDescription(broken, m_Dir.Path(), error)) << bad;
    }
}

// Three modules share one description here, each with its own prefix. The numbers inside a name,
// as in customdata.vector0_1, select the stream and then the component.
TEST_F(DataBuilderTest, WritesTheNoiseCustomDataAndSheetModulesFromDescriptions)
{
    const char* description = R"(
file level0
object 3 ParticleSystem
noise.enabled 1
noise.strength 0.5 2
noise.strengthy 3
noise.frequency 1.5
noise.separateaxes 1
noise.damping 0
noise.octaves 3
noise.octavemultiplier 0.25
noise.octavescale 3
noise.quality 1
noise.scrollspeed 0.75
noise.remapenabled 1
noise.remap curve 1 0 1 1 -1
noise.positionamount 2
noise.rotationamount 0.5
noise.sizeamount 0.25
customdata.enabled 1
customdata.mode0 1
customdata.components0 2
customdata.vector0_1 1 3
customdata.mode1 2
customdata.color1 0 0 0 1 1 0.5 0.25 1
sheet.enabled 1
sheet.timemode 2
sheet.fps 12
sheet.tilesx 4
sheet.tilesy 2
sheet.animation 1
sheet.row 1
sheet.randomrow 0
sheet.startframe 0.25
sheet.cycles 2
sheet.speedrange 1 4
)";
    std::string error;
    ParticleSystem* system = BuildParticleSystem(description);
    ASSERT_NE(system, nullptr);
    const NoiseModule& n = system->GetModules().m_NoiseModule;
    EXPECT_TRUE(n.enabled && n.separateAxes && n.remapEnabled);
    EXPECT_FALSE(n.damping);
    EXPECT_EQ(n.strength.GetState(), kMinMaxCurveTwoConstants);
    EXPECT_EQ(n.strength.GetMinScalar(), 0.5f);
    EXPECT_EQ(n.strengthY.GetScalar(), 3.0f);
    EXPECT_EQ(n.frequency, 1.5f);
    EXPECT_EQ(n.octaves, 3);
    EXPECT_EQ(n.octaveMultiplier, 0.25f);
    EXPECT_EQ(n.octaveScale, 3.0f);
    EXPECT_EQ(n.quality, 1);
    EXPECT_EQ(n.scrollSpeed.GetScalar(), 0.75f);
    ASSERT_EQ(n.remap.GetState(), kMinMaxCurveCurve);
    // The remap keys are (0, 1) and (1, -1), so the straight line between them passes through 0 at
    // the middle.
    EXPECT_NEAR(n.remap.GetMaxCurve()->EvaluateWithoutCache(0.5f), 0.0f, 1e-5f);
    EXPECT_EQ(n.positionAmount.GetScalar(), 2.0f);
    EXPECT_EQ(n.rotationAmount.GetScalar(), 0.5f);
    EXPECT_EQ(n.sizeAmount.GetScalar(), 0.25f);
    const CustomDataModule& c = system->GetModules().m_CustomDataModule;
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.mode[0], 1);
    EXPECT_EQ(c.vectorComponentCount[0], 2);
    // vector0_1 is component 1 of stream 0. It lies within the two components that components0
    // asks for.
    EXPECT_EQ(c.vector[0][1].GetMinScalar(), 1.0f);
    EXPECT_EQ(c.mode[1], 2);
    // Stream 1 has mode 2 and holds colours; its eight numbers are a minimum and a maximum, as for
    // the start colour.
    EXPECT_EQ(c.color[1].GetState(), kMinMaxGradientTwoColors);
    EXPECT_EQ(c.color[1].maxColor.g, 0.5f);
    const UVModule& sheet = system->GetModules().m_UVModule;
    EXPECT_TRUE(sheet.enabled);
    EXPECT_FALSE(sheet.randomRow);
    EXPECT_EQ(sheet.timeMode, 2);
    EXPECT_EQ(sheet.fps, 12.0f);
    EXPECT_EQ(sheet.tilesX, 4);
    EXPECT_EQ(sheet.tilesY, 2);
    EXPECT_EQ(sheet.animationType, 1);
    EXPECT_EQ(sheet.rowIndex, 1);
    EXPECT_EQ(sheet.startFrame.GetScalar(), 0.25f);
    EXPECT_EQ(sheet.cycles, 2.0f);
    EXPECT_EQ(sheet.speedRange.y, 4.0f);
    DestroySingleObject(system);

    // Counts must be whole and in range, so both 5 and 1.5 octaves are refused where 3 is taken.
    // There are two custom data streams, 0 and 1, so vector2_0 names one that does not exist.
    for (const char* bad : {"noise.octaves 5", "noise.octaves 1.5", "noise.quality 3", "noise.frequency 0", "noise.octavescale 0.5",
                            "noise.damping 2", "noise.remap a", "customdata.mode0 3",
                            "customdata.color0 1 1 1", "customdata.vector2_0 1",
                            "sheet.tilesx 0", "sheet.timemode 3", "sheet.speedrange 1"})
    {
        const std::string broken = std::string("file level0\nobject 3 ParticleSystem\n") + bad + "\n";
        EXPECT_FALSE(BuildDataFromDescription(broken, m_Dir.Path(), error)) << bad;
    }
}

// A plain test without the fixture: the function looks at the text alone and builds nothing. Its
// answer tells a caller whether the scripting domain has to be started before the build.
TEST(DataBuilderScripts, DescriptionsWithScriptComponentsAreFound)
{
    // Blanks and tabs between the words and a comment after them do not hide an object line. The
    // word MonoBehaviour as a value of another field, in a comment, or as the start of a longer
    // class name does not count.
    const struct
    {
        const char* text;
        bool scripts;
    } cases[] = {
        {"file a\nobject 3 MonoBehaviour\nscript 1\n", true},
        {"file a\n  object   7\tMonoBehaviour   # the logger\n", true},
        {"file a\nobject 1 MonoScript\nclass MonoBehaviour\n", false},
        {"file a\n# object 3 MonoBehaviour\n", false},
        {"file a\nobject 3 MonoBehaviourX\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescriptionHasScriptComponents(c.text), c.scripts) << c.text;
}

// The builder's own scripting domain finds the game's classes linked into
// the program; without it a script component is refused.
TEST_F(DataBuilderTest, OwnScriptingDomainBuildsTheGamesScriptComponents)
{
    // The script object finds its class through the MonoScript, object 1, by assembly, namespace
    // and class together. The message checked below names all three.
    const std::string description = "file scripts\nobject 1 MonoScript\nname DemoLifecycleLogger\nclass DemoLifecycleLogger\n"
                                    "namespace Game\nassembly Game.dll\n"
                                    "object 2 GameObject\nname Logger\nactive 1\ncomponent 3\n"
                                    "object 3 MonoBehaviour\nscript 1\nenabled 1\n";
    std::string error;
    // This build must come before the domain is started, as it shows the refusal without one.
    EXPECT_FALSE(BuildDataFromDescription(description, m_Dir.Path(), error));
    EXPECT_NE(error.find("no script class Game.DemoLifecycleLogger in Game.dll"), std::string::npos) << error;

    ASSERT_TRUE(StartDataBuilderScripting(error)) << error;
    // error still holds the text of the refusal, which would otherwise be printed as the reason if
    // the second build failed.
    error.clear();
    const bool built = BuildDataFromDescription(description, m_Dir.Path(), error);
    // The result is kept in a variable and checked only after the domain is stopped. An ASSERT
    // that failed in between would return from the test and leave the domain running for the tests
    // that follow.
    StopDataBuilderScripting();
    EXPECT_TRUE(built) << error;
    // The file was written, with the script asset the component names.
    EXPECT_NE(zeruz_test::ReadFile(m_Dir.File("scripts")).find("DemoLifecycleLogger"), std::string::npos);
}

// A script field's reference into a file the description does not build
// takes the field's own class: the localization source lists fonts of the
// built-in resources, written as references to that file.
TEST_F(DataBuilderTest, ScriptFieldReferencesIntoAnotherFileTakeTheFieldsClass)
{
    // The external line makes the other file number 1, so 1:10102 in the field below means the
    // object with local ID 10102 in that file. Number 0 is the file itself, which is what a bare
    // ID refers to.
    const std::string head = "file source\nversion 17\nexternal zeruz default resources\n"
                             "object 1 MonoScript\nname LocalizationSource\nclass LocalizationSource\nnamespace Game\nassembly Game.dll\n"
                             "object 2 GameObject\nname Source\nactive 1\ncomponent 3\n"
                             "object 3 MonoBehaviour\nscript 1\nenabled 1\n";
    std::string error;
    ASSERT_TRUE(StartDataBuilderScripting(error)) << error;
    // Nothing is known here of the objects 10102 and 7 in the other file, not even that 7 exists,
    // so their class cannot be checked; it is taken from the element class of the field.
    const bool built = BuildDataFromDescription(head + "field m_hFonts 1:10102 1:7\n", m_Dir.Path(), error);
    // A local object of another class is still refused.
    std::string refusal;
    // Object 2 is a GameObject in the file being built, so its class is known and the mismatch
    // with Font can be reported.
    const bool wrong = BuildDataFromDescription(head + "field m_hFonts 2\n", m_Dir.Path(), refusal);
    StopDataBuilderScripting();
    ASSERT_TRUE(built) << error;
    EXPECT_FALSE(wrong);
    EXPECT_NE(refusal.find("object 2 is no Font"), std::string::npos) << refusal;
    // The list: two elements, each a file index 1 and the object's local ID.
    const std::string bytes = zeruz_test::ReadFile(m_Dir.File("source"));
    std::string list;
    // Appends the low n bytes of v, lowest byte first, the order of a file without a bigendian
    // line. For 10102 in 8 bytes that is 76 27 in hexadecimal, followed by six zeros.
    auto put = [&list](uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            list += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The count takes 4 bytes and each reference 4 + 8, so 28 bytes in a row are searched for.
    // Finding them together shows that the two references are stored one after the other with
    // nothing between.
    put(2, 4);
    put(1, 4);
    put(10102, 8);
    put(1, 4);
    put(7, 8);
    EXPECT_NE(bytes.find(list), std::string::npos);
}

// A script field's nested record is set field by field through its path
// and written inside its holder: the presentation record's pickup streak
// (enabled, 3 to 8 within 0.5 s) and, two records on, the laser streak's
// minimum 2; an unknown field of the record is refused by name.
TEST_F(DataBuilderTest, NestedRecordsOfAScriptComponentAreWrittenFieldByField)
{
    // Nested fields are addressed by a path with dots. Several lines with the same first part must
    // fill one record and not replace it each time.
    const std::string head = "file tunables\nversion 17\n"
                             "object 1 MonoScript\nname PresentationTunables\nclass PresentationTunables\nnamespace Game\nassembly Game.dll\n"
                             "object 2 GameObject\nname Presentation\nactive 1\ncomponent 3\n"
                             "object 3 MonoBehaviour\nscript 1\nenabled 1\n";
    const std::string fields = "field m_pickupStreakThreshold.m_enabled 1\nfield m_pickupStreakThreshold.m_min 3\n"
                               "field m_pickupStreakThreshold.m_max 8\nfield m_pickupStreakThreshold.m_fWindow 0.5\n"
                               "field m_laserStreakThreshold.m_min 2\nfield m_laserStreakThreshold.m_fWindow 0.25\n";
    std::string error;
    ASSERT_TRUE(StartDataBuilderScripting(error)) << error;
    const bool built = BuildDataFromDescription(head + fields, m_Dir.Path(), error);
    std::string refusal;
    // The path leads to an existing record but to none of its fields. The message names the
    // record's class, not the field that holds it.
    const bool wrong = BuildDataFromDescription(head + "field m_pickupStreakThreshold.m_nothing 1\n", m_Dir.Path(), refusal);
    StopDataBuilderScripting();
    ASSERT_TRUE(built) << error;
    EXPECT_FALSE(wrong);
    EXPECT_NE(refusal.find("no field 'm_nothing' in StreakThreshold"), std::string::npos) << refusal;
    const std::string bytes = zeruz_test::ReadFile(m_Dir.File("tunables"));
    std::string pickup, laser;
    // Copies the bytes as they lie in memory, so the patterns match the file on a little-endian
    // machine.
    auto put = [](std::string& into, const void* v, int n) { into.append(static_cast<const char*>(v), size_t(n)); };
    const int32_t three = 3, eight = 8, two = 2, zero = 0;
    const float half = 0.5f, quarter = 0.25f;
    put(pickup, &three, 4), put(pickup, &eight, 4), put(pickup, &half, 4);
    // The laser record has no line for its maximum, so the 0 between the minimum and the window is
    // the default.
    put(laser, &two, 4), put(laser, &zero, 4), put(laser, &quarter, 4);
    // The pattern starts at the minimum and leaves out the switch before it, whose one byte is
    // checked separately below. The test for at least 4 bytes before the match keeps that index
    // inside the string.
    const size_t at = bytes.find(pickup);
    ASSERT_NE(at, std::string::npos) << "the pickup streak's bounds and window";
    ASSERT_GE(at, 4u);
    EXPECT_EQ(bytes[at - 4], 1) << "its switch, aligned before them";
    // Both positions point at a record's minimum, past its switch. From one to the other there are
    // 12 bytes left of the first record, 32 for the two records between them and 4 for the switch
    // of the last, 48 in all.
    const size_t later = bytes.find(laser, at);
    ASSERT_NE(later, std::string::npos) << "the laser streak after it";
    // Two default records (four words each) stand between them.
    EXPECT_EQ(later - at, size_t(12 + 2 * 16 + 4));
}

namespace buildertest
{
using rt::Ref;
// Two records a script component holds: the game loads the kept one's
// class (serializable) and not the loose one's.
struct LooseRecord : System::Object
{
    int32_t m_iValue;
    // The class is declared without flags, which is what makes the builder refuse to write into
    // it.
    ZERUZ_CLASS(LooseRecord, System::Object, "Game.dll", "BuilderTest", "LooseRecord") { b.Field("m_iValue", &LooseRecord::m_iValue); }
};
// Has the same single field as LooseRecord; the serializable flag in its declaration is the one
// difference that matters to the test.
struct KeptRecord : System::Object
{
    int32_t m_iValue;
    ZERUZ_CLASS(KeptRecord, System::Object, "Game.dll", "BuilderTest", "KeptRecord")
    {
        b.Flags(rt::kClassSerializable).Field("m_iValue", &KeptRecord::m_iValue);
    }
};
// Holds one record directly and the other kind in a list, so the test covers both ways to reach a
// nested field. The assembly, namespace and class names given here must be the ones the
// description uses, because the script is looked up by them.
struct RecordHolder : ZeruzEngine::MonoBehaviour
{
    Ref<LooseRecord> m_hLoose;
    Ref<System::Collections::Generic::List<Ref<KeptRecord>>> m_hKept;
    ZERUZ_CLASS(RecordHolder, ZeruzEngine::MonoBehaviour, "Game.dll", "BuilderTest", "RecordHolder")
    {
        b.Field("m_hLoose", &RecordHolder::m_hLoose).Field("m_hKept", &RecordHolder::m_hKept);
    }
};
}  // namespace buildertest

// A nested record is written only into a class the game loads: into a
// serializable one, as a list's element too, it is built; into another the
// field is refused by its class's name, since the game would drop it.
TEST_F(DataBuilderTest, NestedRecordsAreWrittenOnlyIntoClassesTheGameLoads)
{
    const std::string head = "file records\nversion 17\n"
                             "object 1 MonoScript\nname RecordHolder\nclass RecordHolder\nnamespace BuilderTest\nassembly Game.dll\n"
                             "object 2 GameObject\nname Holder\nactive 1\ncomponent 3\n"
                             "object 3 MonoBehaviour\nscript 1\nenabled 1\n";
    std::string error, refusal;
    ASSERT_TRUE(StartDataBuilderScripting(error)) << error;
    // The index names the second element of a list that has none yet, so the list must grow to
    // hold it.
    const bool built = BuildDataFromDescription(head + "field m_hKept[1].m_iValue 424242\n", m_Dir.Path(), error);
    const bool wrong = BuildDataFromDescription(head + "field m_hLoose.m_iValue 7\n", m_Dir.Path(), refusal);
    StopDataBuilderScripting();
    ASSERT_TRUE(built) << error;
    const int32_t value = 424242;
    // The four bytes are 32 79 06 00 in hexadecimal, which would hardly turn up in the file by
    // chance. Finding them shows that the value itself was written.
    EXPECT_NE(zeruz_test::ReadFile(m_Dir.File("records")).find(std::string(reinterpret_cast<const char*>(&value), 4)), std::string::npos);
    EXPECT_FALSE(wrong);
    EXPECT_NE(refusal.find("LooseRecord is not serializable"), std::string::npos) << refusal;
}

// A build that fails in a later file writes none of its files: the
// folder keeps what an earlier build left there, and no staging folder.
TEST_F(DataBuilderTest, AFailedBuildLeavesTheOutputFolderAsItWas)
{
    // The good build leaves two files, whose bytes are kept for the comparison after the failed
    // one.
    const std::string good = "file first\nobject 1 Mesh\nname Box\nprimitive cube\nfile second\nobject 1 Mesh\nname Other\nprimitive cube\n";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(good, m_Dir.Path(), error)) << error;
    const std::string first = zeruz_test::ReadFile(m_Dir.File("first"));
    const std::string second = zeruz_test::ReadFile(m_Dir.File("second"));
    ASSERT_FALSE(first.empty());
    // The first file changes, the second fails, a third would be new.
    const std::string bad = "file first\nobject 1 Mesh\nname Renamed\nprimitive cube\nfile second\nobject 1 Mesh\nname Other\nprimitive nosuchshape\n"
                            "file third\nobject 1 Mesh\nname Third\nprimitive cube\n";
    EXPECT_FALSE(BuildDataFromDescription(bad, m_Dir.Path(), error));
    // This is the file that tells: its description was valid and renamed the mesh, so a builder
    // that wrote each file when it was ready would have changed it before the second file failed.
    EXPECT_EQ(zeruz_test::ReadFile(m_Dir.File("first")), first);
    EXPECT_EQ(zeruz_test::ReadFile(m_Dir.File("second")), second);
    // The whole folder is listed, so both the third file and any staging folder left behind would
    // show. The names are sorted because the directory iterator gives them in no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    // A folder that does not exist is not made.
    EXPECT_FALSE(BuildDataFromDescription(good, m_Dir.File("none"), error));
    EXPECT_FALSE(std::filesystem::exists(m_Dir.File("none")));
}

// A script field naming an engine component of a module's own assembly
// (the rig's trail particle systems) takes the component's wrapper of its
// own class; before the builder listed that module the wrapper was of the
// base class and the field was refused ("object 4 is no ParticleSystem").
TEST_F(DataBuilderTest, ScriptFieldsTakeParticleSystemsOfTheirOwnModule)
{
    // The two trail fields refer to objects 4 and 6 on both sides of the script's own ID 5, so one
    // reference points back and the other forward.
    const std::string description = "file rig\nversion 17\n"
                                    "object 1 MonoScript\nname CharacterRig\nclass CharacterRig\nnamespace Game\nassembly Game.dll\n"
                                    "object 2 GameObject\nname Bike\nactive 1\ncomponent 3\ncomponent 4\ncomponent 5\ncomponent 6\n"
                                    "object 3 Transform\nobject 4 ParticleSystem\nobject 6 ParticleSystem\n"
                                    "object 5 MonoBehaviour\nscript 1\nenabled 1\nfield m_hTrailLeft 4\nfield m_hTrailRight 6\n";
    std::string error;
    ASSERT_TRUE(StartDataBuilderScripting(error)) << error;
    const bool built = BuildDataFromDescription(description, m_Dir.Path(), error);
    // A transform is still no particle system.
    std::string refusal;
    std::string wrong = description;
    // The 15 is the length of the text being replaced, m_hTrailRight 6, and has to change with it.
    // Object 3 is the Transform of the same game object.
    wrong.replace(wrong.find("m_hTrailRight 6"), 15, "m_hTrailRight 3");
    const bool refused = !BuildDataFromDescription(wrong, m_Dir.Path(), refusal);
    StopDataBuilderScripting();
    ASSERT_TRUE(built) << error;
    EXPECT_TRUE(refused);
    EXPECT_NE(refusal.find("object 3 is no ParticleSystem"), std::string::npos) << refusal;
    // The two fields follow each other: local references to objects 4 and 6.
    std::string pair;
    // Writes numbers lowest byte first, as the file stores them.
    auto put = [&pair](uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            pair += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Each reference is a file number of 4 bytes, 0 for the file itself, and a local ID of 8
    // bytes; the pair is 24 bytes in a row.
    put(0, 4);
    put(4, 8);
    put(0, 4);
    put(6, 8);
    EXPECT_NE(zeruz_test::ReadFile(m_Dir.File("rig")).find(pair), std::string::npos);
}

// Every engine object kind whose managed class some linked engine assembly
// declares maps to that class in the builder's scripting manager, so a
// script field of that class accepts it (particle systems, video players and
// the UI's components live in module assemblies of their own).
TEST_F(DataBuilderTest, TheBuildersScriptingManagerKnowsEveryLinkedEngineClass)
{
    std::string error;
    ASSERT_TRUE(StartDataBuilderScripting(error)) << error;
    MonoManager* manager = GetMonoManagerPtr();
    ASSERT_NE(manager, nullptr);
    std::vector<const RuntimeTypeRecord*> types;
    // Starts from Object and gathers the types derived from it, so an engine class added later is
    // covered without a change here.
    CollectDerivedTypes(TypeOf<Object>(), types, 0);
    std::set<std::string> modules;
    int checked = 0;
    for (const RuntimeTypeRecord* t : types)
    {
        // A type without a managed class name has nothing a script field could name.
        if (t->className == nullptr)
            continue;
        // The 12 is the length of the prefix with its dot. A type in a nested namespace is looked
        // up there, and all others in ZeruzEngine itself.
        const bool ownNamespace = t->classNamespace != nullptr && std::strncmp(t->classNamespace, "ZeruzEngine.", 12) == 0;
        const char* ns = ownNamespace ? t->classNamespace : "ZeruzEngine";
        ScriptingClassPtr own = nullptr;
        std::string module;
        // The loop ends as soon as a class is found, before the next name is read, so module still
        // names the assembly that declares it.
        for (int32_t i = 0; own == nullptr && i < RuntimeGetImageCount(); ++i)
        {
            RuntimeImage* image = RuntimeGetImage(i);
            module = RuntimeImageGetName(image);
            // Finding the prefix at position 0 is a test for a name that starts with it. It keeps
            // out assemblies such as Game.dll, which could have a class of the same name.
            if (module.rfind("ZeruzEngine.", 0) == 0)
                own = RuntimeClassFromName(image, ns, t->className);
        }
        // No linked assembly declares this class, so there is nothing the manager could be
        // expected to know.
        if (own == nullptr)
            continue;
        ++checked;
        modules.insert(module);
        EXPECT_EQ(manager->TypeToClass(t), own) << t->className << " of " << module;
    }
    // Stopped after the last use of the manager and of the class pointers, which come from the
    // domain.
    StopDataBuilderScripting();
    // Guards against a loop that skipped everything and so passed without a comparison. The
    // modules below must each have contributed at least one class for the same reason.
    EXPECT_GT(checked, 20);
    for (const char* module : {"ZeruzEngine.ParticleSystemModule.dll", "ZeruzEngine.AudioModule.dll", "ZeruzEngine.CoreModule.dll"})
        EXPECT_EQ(modules.count(module), 1u) << module;
}
} // namespace

namespace
{
// Answers the renderer query for the shader test, which runs without a graphics device. It is a
// free function because the query takes a function pointer.
int GLES3Renderer()
{
    return 11;
}

// The built-in resources' description as the build runs it, with its shader
// paths taken from the source tree: the engine shaders at their local IDs,
// each with its program entries.
TEST_F(DataBuilderTest, WritesTheBuiltinShadersAtTheirLocalIDs)
{
    const std::string source = std::getenv("ZERUZ_SOURCE_DIR");
    std::ifstream in(source + "/data/descriptions/zeruz-default-resources.txt");
    std::ostringstream text;
    text << in.rdbuf();
    std::string description = text.str();
    // The description has paths that hold for a run from the root of the source tree. Only the
    // five characters of the word pack with its blank are replaced, so pack data/x becomes pack,
    // the root, a slash and data/x. The search goes on one character later, past the place just
    // changed.
    for (size_t at = description.find("pack data/"); at != std::string::npos; at = description.find("pack data/", at + 1))
        description.replace(at, 5, "pack " + source + "/");
    std::string error;
    // The default skin is a script object: built in a scripting domain, as
    // the build's own run of the builder does.
    ASSERT_TRUE(DescriptionHasScriptComponents(description)) << "the default skin";
    ASSERT_TRUE(StartDataBuilderScripting(error)) << error;
    const bool built = BuildDataFromDescription(description, m_Dir.Path(), error);
    StopDataBuilderScripting();
    ASSERT_TRUE(built) << error;

    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("zeruz default resources").c_str())), kSerializedFileOK);
    // The built-in shaders, the soft cookie texture and the splash screen's
    // logo (class 28) and the default font with its material (class 21)
    // and glyph texture: one object a description entry.
    size_t described = 0;
    // Counts the object lines of the text itself, so a new built-in resource does not need a new
    // number here. Searching with the line break in front keeps the word from being found inside
    // another line.
    for (size_t at = description.find("\nobject "); at != std::string::npos; at = description.find("\nobject ", at + 1))
        ++described;
    ASSERT_EQ(file->GetObjects().size(), described);
    ASSERT_GE(described, 39u);
    // The default skin's 26 textures, and the skin itself, a script object.
    for (int64_t texture = 11001; texture <= 11026; ++texture)
    {
        // The file's index is enough to check the class, so the textures are not loaded.
        const FileObjectEntry* entry = file->FindObject(texture);
        ASSERT_NE(entry, nullptr) << texture;
        EXPECT_EQ(file->GetTypes()[entry->typeIndex].classID, 28) << texture;
    }
    const FileObjectEntry* skin = file->FindObject(11000);
    ASSERT_NE(skin, nullptr);
    // The skin is a script object, so its class in the file is that of MonoBehaviour and not one
    // of its own.
    EXPECT_EQ(file->GetTypes()[skin->typeIndex].classID, TypeOf<MonoBehaviour>()->persistentTypeID);
    for (const int64_t texture : {10001, 10403})
    {
        const FileObjectEntry* entry = file->FindObject(texture);
        ASSERT_NE(entry, nullptr) << texture;
        EXPECT_EQ(file->GetTypes()[entry->typeIndex].classID, 28) << texture;
    }
    const std::pair<int64_t, int> fontObjects[] = {{10100, 21}, {10102, 128}, {10103, 28}};
    for (const auto& f : fontObjects)
    {
        const FileObjectEntry* entry = file->FindObject(f.first);
        ASSERT_NE(entry, nullptr) << f.first;
        EXPECT_EQ(file->GetTypes()[entry->typeIndex].classID, f.second) << f.first;
    }
    // The query must be in place before the first shader is read, so that the programs for this
    // renderer are there when they are asked for. It is taken away again at the end of the test.
    SetRealGfxDeviceRendererQuery(&GLES3Renderer);
    const std::pair<int64_t, const char*> expected[] = {
        {17, "Hidden/InternalErrorShader"}, {68, "Hidden/Internal-Clear"}, {69, "Hidden/Internal-Colored"}, {20000, "Standard"},
        {20001, "Unlit/Color"}, {20002, "Unlit/Transparent"}, {20003, "Unlit/ForwardPasses"}, {20004, "Lit/Lambert"},
        {20005, "Sky/Six Faces"}, {20006, "Hidden/Internal-ScreenSpaceShadows"}, {20007, "Hidden/Internal-DepthNormalsTexture"}, {20008, "Hidden/Internal-ODSWorldTexture"}, {10101, "GUI/Text Shader"}, {20110, "UI/Default"}, {20111, "UI/DefaultETC1"}, {20096, "Hidden/CubeBlend"}, {20097, "Hidden/CubeBlur"}, {20098, "Hidden/CubeCopy"},
        {20099, "Reflective/Mirror"}, {20120, "Hidden/VideoDecode"}, {20009, "Particles/Unlit"}};
    for (const auto& e : expected)
    {
        const FileObjectEntry* entry = file->FindObject(e.first);
        ASSERT_NE(entry, nullptr) << e.first;
        EXPECT_EQ(file->GetTypes()[entry->typeIndex].classID, 48);
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(file->ReadObject(e.first, *shader, kReadWriteFromSerializedFile));
        EXPECT_STREQ(shader->GetName(), e.second);
        const uint8_t* piece = nullptr;
        uint32_t size = 0;
        // A shader can have the right name and still hold no program, so the first compiled piece
        // is asked for as well.
        EXPECT_TRUE(shader->GetCompiledProgramPiece(0, piece, size)) << e.second;
        ASSERT_EQ(shader->GetParsedForm()->m_SubShaders.size(), 1u);
        DestroySingleObject(shader);
    }

    // The player's shader registry: each name it lists is the name of the
    // built-in shader it points at, and every shader the engine looks up by
    // name is listed (a missing one silently turned the probes' convolution
    // off in the player).
    std::ifstream managers(source + "/data/descriptions/globalgamemanagers.txt");
    std::map<std::string, int64_t> registry;
    // The registry is read from the text of the manager file and not from a build. Shader lines
    // count just within a ScriptMapper object, so each object line switches this on or off.
    bool inMapper = false;
    for (std::string line; std::getline(managers, line);)
    {
        if (line.rfind("object ", 0) == 0)
            inMapper = line.find(" ScriptMapper") != std::string::npos;
        else if (inMapper && line.rfind("shader 1:", 0) == 0)
        {
            // The 9 is the length of the text up to and including the colon. In shader 1:17
            // Hidden/InternalErrorShader the next blank is at 11, so the ID is the two characters
            // from 9 and the name is all that follows the blank.
            const size_t space = line.find(' ', 9);
            ASSERT_NE(space, std::string::npos) << line;
            registry[line.substr(space + 1)] = std::stoll(line.substr(9, space - 9));
        }
    }
    // Each entry is followed to the shader it points at in the file built above. A wrong ID shows
    // up either as a missing object or as a shader with another name.
    for (const auto& [name, id] : registry)
    {
        const FileObjectEntry* entry = file->FindObject(id);
        ASSERT_NE(entry, nullptr) << name;
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(file->ReadObject(id, *shader, kReadWriteFromSerializedFile));
        EXPECT_EQ(std::string(shader->GetName()), name) << id;
        DestroySingleObject(shader);
    }
    for (const char* name : {"Hidden/InternalErrorShader", "Hidden/BlitCopy", "Hidden/ConvertTexture", "Hidden/CubeBlend", "Hidden/CubeBlur",
                             "Hidden/CubeCopy", "Hidden/Internal-ODSWorldTexture", "Hidden/Internal-GUITexture", "UI/Default"})
        EXPECT_EQ(registry.count(name), 1u) << name;
    SetRealGfxDeviceRendererQuery(nullptr);
    file->Release();
}
} // namespace

namespace
{
// References into the registry's external file come back as (file, path)
// pairs encoded in the instance id.
int32_t EncodeReference(int32_t fileID, int64_t pathID)
{
    // Packs both parts into one number that can be read off again: file 1, path 17 gives 1017, and
    // a local reference gives its plain ID. It works as long as the path IDs in the test are below
    // 1000.
    return fileID * 1000 + static_cast<int32_t>(pathID);
}
// Resolves references without any loaded object behind them, for tests that want to see which
// reference was stored. The writing direction is the same null function as in the other set.
const PersistentReferenceHooks s_EncodingHooks{&ToFileID, &EncodeReference};
}  // namespace

TEST_F(DataBuilderTest, WritesTheShaderNameRegistry)
{
    // Shader 17 is listed twice under different names, so the three lines must end as two pairs.
    const char* description = R"(
file globalgamemanagers
external zeruz default resources
object 5 ScriptMapper
shader 1:17 Hidden/InternalErrorShader
shader 1:68 Hidden/Internal-Clear
shader 1:17 Another Name
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* managers = new SerializedFile();
    ASSERT_EQ(managers->InitializeRead(core::string(m_Dir.File("globalgamemanagers").c_str())), kSerializedFileOK);
    ASSERT_EQ(1u, managers->GetExternals().size());
    EXPECT_STREQ("zeruz default resources", managers->GetExternals()[0].path.c_str());
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetPersistentReferenceHooks(&s_EncodingHooks);
    ASSERT_TRUE(managers->ReadObject(5, *mapper, kReadWriteFromSerializedFile));
    SetPersistentReferenceHooks(nullptr);
    std::map<int32_t, std::string> pairs;
    // The pairs are copied into a map, which makes the comparison independent of the order in
    // which the mapper holds them.
    for (const auto& p : mapper->GetObjectToName())
        pairs[p.first.m_InstanceID] = p.second.c_str();
    const std::map<int32_t, std::string> expected{{1017, "Hidden/InternalErrorShader"}, {1068, "Hidden/Internal-Clear"}};
    EXPECT_EQ(expected, pairs) << "one pair per shader, the first name kept";
    EXPECT_FALSE(mapper->preloadShaders);
    DestroySingleObject(mapper);
    managers->Release();

    EXPECT_FALSE(BuildDataFromDescription("file g\nexternal x\nobject 5 ScriptMapper\nshader 1:3\n", m_Dir.Path(), error))
        << "a stand-in shader has no name of its own";
}

namespace
{
// What `sox --i` reports of a file: rate, channels and sample frames.
struct SoxInfo
{
    int rate = 0, channels = 0;
    unsigned long frames = 0;
};

// Asks the installed sox program, so the expected values come from outside the engine. The result
// is false if a command fails or if its output does not hold three numbers.
bool SoxReport(const zeruz_test::TempDir& dir, const std::string& path, SoxInfo& info)
{
    const std::string out = dir.File("soxinfo.txt");
    // The first query starts the file anew and the two after it append, joined so that one failure
    // stops the rest. The order of the queries is the order in which the numbers are read below.
    const std::string command = "sox --i -r '" + path + "' > '" + out + "' && sox --i -c '" + path + "' >> '" + out + "' && sox --i -s '" + path + "' >> '" + out + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    std::istringstream in(zeruz_test::ReadFile(out));
    return static_cast<bool>(in >> info.rate >> info.channels >> info.frames);
}
}

// Clips made by the system's tools are packed into the scene's resource file
// and describe themselves as sox reads them; the data lies where the clip says.
TEST_F(DataBuilderTest, PackedClipsReportWhatSoxReads)
{
    // The sounds are made on the spot by sox, oggenc and espeak-ng, which must be installed. The
    // Ogg file is encoded from the first WAV, so that one has to be made before it.
    const std::string pcm = m_Dir.File("tone.wav"), adpcm = m_Dir.File("tone-adpcm.wav"), ogg = m_Dir.File("tone.ogg"), speech = m_Dir.File("speech.wav");
    const std::string tone = "sox -n -r 44100 -c 2 -b 16 '" + pcm + "' synth 1.5 sine 440";
    ASSERT_EQ(std::system(tone.c_str()), 0);
    ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -e ima-adpcm '" + adpcm + "' synth 0.75 sine 300").c_str()), 0);
    ASSERT_EQ(std::system(("oggenc -Q -o '" + ogg + "' '" + pcm + "'").c_str()), 0);
    ASSERT_EQ(std::system(("espeak-ng -w '" + speech + "' 'one two three four' > /dev/null 2>&1").c_str()), 0);
    // The clips get the local IDs 1 to 4 in this order. The same list is gone through again below,
    // with id counting along.
    std::string description = "file level0\n";
    int id = 1;
    for (const std::string& path : {pcm, adpcm, ogg, speech})
        description += "object " + std::to_string(id++) + " AudioClip\nname clip\npack " + path + "\n";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;

    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level0").c_str())), kSerializedFileOK);
    const std::string resource = zeruz_test::ReadFile(m_Dir.File("level0.resource"));
    id = 1;
    // The expected compression format of each clip by its place in the list: uncompressed WAV 0,
    // ADPCM 2, Ogg Vorbis 1, and the spoken WAV again 0.
    const int formats[] = {0, 2, 1, 0};
    for (const std::string& path : {pcm, adpcm, ogg, speech})
    {
        SCOPED_TRACE(path);
        SoxInfo sox;
        ASSERT_TRUE(SoxReport(m_Dir, path, sox));
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(level->ReadObject(id, *clip, kReadWriteFromSerializedFile));
        EXPECT_EQ(clip->m_Frequency, sox.rate);
        EXPECT_EQ(clip->m_Channels, sox.channels);
        if (formats[id - 1] == 2)
        {
            // sox counts ADPCM in whole blocks; the clip plays the frames the
            // file's fact chunk names, which lie within its last block.
            const std::string bytes = zeruz_test::ReadFile(path);
            // A WAV chunk starts with a name of four letters and a size of four bytes, so the
            // frame count in the fact chunk lies 8 bytes after the start of its name.
            const size_t fact = bytes.find("fact");
            ASSERT_NE(fact, std::string::npos);
            uint32_t frames = 0;
            std::memcpy(&frames, bytes.data() + fact + 8, 4);
            EXPECT_EQ(clip->GetSampleCount(), frames);
            // The subtraction is unsigned: if the clip had more frames than sox counts, the
            // difference would wrap round to a huge number and fail as well.
            EXPECT_LT(sox.frames - clip->GetSampleCount(), 505u);
        }
        else
            EXPECT_EQ(clip->GetSampleCount(), sox.frames);
        EXPECT_EQ(clip->m_CompressionFormat, formats[id - 1]);
        EXPECT_STREQ(clip->m_Resource.m_Source.c_str(), "level0.resource");
        // Offset and size must lie within the resource file, or the substr below would cut the
        // data short without a word.
        ASSERT_LE(clip->m_Resource.m_Offset + clip->m_Resource.m_Size, resource.size());
        // The bytes are those of the source file unchanged: packing copies a sound as it is,
        // header included, and does not encode it again.
        EXPECT_EQ(resource.substr(clip->m_Resource.m_Offset, clip->m_Resource.m_Size), zeruz_test::ReadFile(path));
        DestroySingleObject(clip);
        ++id;
    }
    level->Release();
}

namespace
{
// A device without graphics that records what the engine uploads, so that a test can look at the
// pixels which reach the device.
class BuilderTextureDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                         uint32_t uploadFlags) override
    {
        // The upload still goes through the base class, so the texture is known to the device as
        // usual. The pixels are copied because the caller's buffer need not last beyond this call.
        GfxDeviceNull::UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
        uploads.push_back({width, height, mipCount, std::vector<uint8_t>(data, data + dataSize)});
    }
    struct Upload
    {
        int width, height, mips;
        std::vector<uint8_t> bytes;
    };
    std::vector<Upload> uploads;
};

TEST_F(DataBuilderTest, WritesTexturesInlineAndStreamedThatLoadThroughTheUploadService)
{
    // One texture keeps its pixels in the object and the other has them in a separate stream file.
    // The rest of the lines differ between the two, so a setting that slipped from one to the
    // other would show.
    const char* description = R"(
file sharedassets1.assets
object 1 Texture2D
name inline
size 4 2
format 4
pattern gradient
wrap 1 2 0
aniso 3
object 2 Texture2D
name streamed
size 8 8
format 4
mips 1
readable 0
pattern checker 2
stream sharedassets1.assets.resS
streamingmips 1 -7
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    BuilderTextureDevice device;
    // The engine keeps a real and a current device, and both are pointed at the recorder. It is a
    // local variable, so both pointers are cleared before the test ends.
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    // The stream file is stored as a bare name, sharedassets1.assets.resS, and is found relative
    // to the current directory.
    GetFileSystem()->SetCurrentDirectory(m_Dir.Path().c_str());
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets1.assets").c_str())), kSerializedFileOK);
    Texture2D* inlined = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    Texture2D* streamed = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(file->ReadObject(1, *inlined, kReadWriteFromSerializedFile));
    ASSERT_TRUE(file->ReadObject(2, *streamed, kReadWriteFromSerializedFile));
    EXPECT_STREQ(inlined->GetName(), "inline");
    EXPECT_EQ(inlined->GetSettings().m_WrapV, 2);
    EXPECT_EQ(inlined->GetSettings().m_Aniso, 3);
    const uint8_t* p = inlined->GetTextureData()->GetData();
    // Pixels have four bytes and rows of 4 texels. This is texel 3 of row 0 in its first channel;
    // the line after it looks at texel 0 of row 1 in its second.
    EXPECT_EQ(p[3 * 4 + 0], 255) << "the gradient's right end";
    EXPECT_EQ(p[(4 + 0) * 4 + 1], 255) << "the gradient's bottom row";
    EXPECT_EQ(streamed->GetTextureData()->GetData(), nullptr) << "streamed pixels are not in the object";
    EXPECT_EQ(streamed->GetStreamData().path, "sharedassets1.assets.resS");
    EXPECT_TRUE(streamed->GetStreamingMipmaps());
    EXPECT_EQ(streamed->GetStreamingMipmapsPriority(), -7);
    EXPECT_FALSE(inlined->GetStreamingMipmaps());

    // The two parts of the load run in the engine's order, the threaded one first. Only the
    // streamed texture is taken through them, so exactly one upload is expected.
    streamed->AwakeFromLoadThreaded();
    streamed->AwakeFromLoad(0);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 8);
    // A side of 8 gives levels of 8, 4, 2 and 1 texels.
    EXPECT_EQ(device.uploads[0].mips, 4);
    const std::vector<uint8_t>& u = device.uploads[0].bytes;
    ASSERT_GE(u.size(), size_t(8 * 8 * 4));
    EXPECT_EQ(u[0], 255) << "checker cell (0, 0) is white";
    // The cells are 2 texels wide, so texel (2, 0) is the start of cell (1, 0), and the texel (2,
    // 2) checked next is the start of cell (1, 1).
    EXPECT_EQ(u[2 * 4], 0) << "cell (1, 0) is black";
    EXPECT_EQ(u[(2 * 8 + 2) * 4], 255) << "cell (1, 1) is white";
    EXPECT_TRUE(streamed->IsUploadedToDevice());

    DestroySingleObject(inlined);
    DestroySingleObject(streamed);
    file->Release();
    GetFileSystem()->SetCurrentDirectory("");
    // The device is about to go out of scope, so the global pointers to it must be cleared first,
    // after the textures that may use it are gone.
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}
// A cube map asset: six square faces of the pattern and its source list.
// The drawn patterns: "levels" gives every mip level below the top its own
// colour over a one-texel checker; "logo" is the cube seen corner-on, its
// faces told apart by alpha, clear between and around them.
TEST_F(DataBuilderTest, LevelAndLogoPatternsDrawWhatTheirDescriptionSays)
{
    const char* description = R"(
file sharedassets1.assets
object 1 Texture2D
name levels
size 16 8
format 4
mips 1
pattern levels
object 2 Texture2D
name logo
size 64 64
format 4
pattern logo
object 3 Texture2D
name ramp
size 5 1
format 4
mips 0
pattern ramp
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets1.assets").c_str())), kSerializedFileOK);
    Texture2D* levels = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    Texture2D* logo = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(file->ReadObject(1, *levels, kReadWriteFromSerializedFile));
    ASSERT_TRUE(file->ReadObject(2, *logo, kReadWriteFromSerializedFile));
    // "ramp": white, its alpha rising evenly across the columns.
    Texture2D* ramp = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(file->ReadObject(3, *ramp, kReadWriteFromSerializedFile));
    const uint8_t* rampTexels = ramp->GetTextureData()->GetData();
    // The alpha is x * 255 / 4 in whole numbers: 0, 63, 127, 191, 255. Both ends are reached
    // exactly.
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(std::vector<int>(rampTexels + x * 4, rampTexels + x * 4 + 4), (std::vector<int>{255, 255, 255, x * 255 / 4})) << "ramp texel " << x;

    const SharedTextureData* data = levels->GetTextureData();
    // 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1: the shorter side stays at 1 until the longer one gets
    // there.
    ASSERT_EQ(data->GetMipCount(), 5);
    const uint8_t* top = data->GetData();
    EXPECT_EQ(std::vector<int>(top, top + 4), (std::vector<int>{255, 255, 255, 255})) << "texel (0, 0) of the checker";
    EXPECT_EQ(std::vector<int>(top + 4, top + 8), (std::vector<int>{0, 0, 0, 255})) << "texel (1, 0)";
    EXPECT_EQ(std::vector<int>(top + 16 * 4, top + 16 * 4 + 4), (std::vector<int>{0, 0, 0, 255})) << "texel (0, 1)";
    // Levels of 8 x 4, 4 x 2, 2 x 1 and 1 x 1 texels follow the top one.
    size_t offset = 16 * 8 * 4;
    // The offset is moved on before w and h are halved, so it grows by the size of the level just
    // checked. The levels start at bytes 512, 640, 672 and 680.
    for (int level = 1, w = 8, h = 4; level < 5; offset += size_t(w) * size_t(h) * 4, ++level, w = std::max(1, w / 2), h = std::max(1, h / 2))
    {
        // The table begins with the first level below the top, since the top level shows the
        // checker; hence the 1 taken off.
        const uint8_t* want = kLevelColors[level - 1];
        for (int t = 0; t < w * h; ++t)
        {
            const uint8_t* p = top + offset + size_t(t) * 4;
            EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{want[0], want[1], want[2], 255})) << "level " << level << " texel " << t;
        }
    }

    // Texels by their centre's place about the middle, in texture units,
    // rows running up: each face's middle, its gaps, and outside.
    const uint8_t* pixels = logo->GetTextureData()->GetData();
    // u and v run from -0.5 to 0.5 with 0 in the middle. For (0, 0.005) both give texel 32, just
    // above the centre, where the three faces meet.
    const auto alphaAt = [&](float u, float v) {
        const int x = int((u + 0.5f) * 64), y = int((v + 0.5f) * 64);
        return int(pixels[(size_t(y) * 64 + size_t(x)) * 4 + 3]);
    };
    // half is the distance halfway between the gap at the centre and the corners, so it falls well
    // inside a face. The right and left faces have their middles 30 degrees below the horizontal,
    // which gives the factors cos 30 and one half.
    const float half = (kLogoRadius + kLogoGap) / 2, c30 = 0.8660254f;
    EXPECT_EQ(alphaAt(0, half), 255) << "top face";
    EXPECT_EQ(alphaAt(half * c30, -half / 2), 190) << "right face";
    EXPECT_EQ(alphaAt(-half * c30, -half / 2), 125) << "left face";
    EXPECT_EQ(alphaAt(0, 0.005f), 0) << "the gap where the faces meet";
    EXPECT_EQ(alphaAt(0.48f, 0.48f), 0) << "a corner outside the cube";
    EXPECT_EQ(alphaAt(0, -0.49f), 0) << "below the bottom corner";
    EXPECT_EQ(pixels[(32 * 64 + 48) * 4], 255) << "white everywhere, the shape in alpha";

    DestroySingleObject(levels);
    DestroySingleObject(logo);
    DestroySingleObject(ramp);
    file->Release();
}

// "soft" is a white spot in alpha, 1 at the middle easing (3t^2 - 2t^3 of
// t = 1 - r) to 0 at the edge circle; "vignette" is its colour with the
// given alpha times what the spot leaves, so clear in the middle and full
// in the corners.  A wrong colour count is refused.
TEST_F(DataBuilderTest, SoftAndVignettePatternsAreASpotAndTheFrameRoundIt)
{
    const char* description = R"(
file sharedassets1.assets
object 1 Texture2D
name spot
size 4 4
format 4
pattern soft
object 2 Texture2D
name frame
size 4 4
format 4
pattern vignette 20 30 40 200
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets1.assets").c_str())), kSerializedFileOK);
    Texture2D* spot = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    Texture2D* frame = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(file->ReadObject(1, *spot, kReadWriteFromSerializedFile));
    ASSERT_TRUE(file->ReadObject(2, *frame, kReadWriteFromSerializedFile));
    const uint8_t* a = spot->GetTextureData()->GetData();
    const uint8_t* b = frame->GetTextureData()->GetData();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Coordinates of the texel's centre, from -1 to 1. The corner texel has u = v = -0.75,
            // so r is about 1.06, t is 0 and the spot is clear there.
            const double u = (x + 0.5) / 2.0 - 1.0, v = (y + 0.5) / 2.0 - 1.0, r = std::sqrt(u * u + v * v);
            // The easing curve. For texel (1, 1) r is 0.354 and t 0.646, so s is about 0.713: the
            // spot has alpha 182 there and the vignette 200 x 0.287, which rounds to 57.
            const double t = r >= 1.0 ? 0.0 : 1.0 - r, s = t * t * (3.0 - 2.0 * t);
            const size_t i = (size_t(y) * 4 + size_t(x)) * 4;
            EXPECT_EQ(std::vector<int>(a + i, a + i + 4), (std::vector<int>{255, 255, 255, int(std::lround(255.0 * s))})) << x << "," << y;
            EXPECT_EQ(std::vector<int>(b + i, b + i + 4), (std::vector<int>{20, 30, 40, int(std::lround(200.0 * (1.0 - s)))})) << x << "," << y;
        }
    EXPECT_EQ(b[3], 200) << "a corner lies outside the spot";
    DestroySingleObject(spot);
    DestroySingleObject(frame);
    file->Release();
    // The vignette needs four numbers, and the alpha is missing here.
    EXPECT_FALSE(BuildDataFromDescription("file s\nobject 1 Texture2D\nsize 4 4\npattern vignette 20 30 40\n", m_Dir.Path(), error));
}

// An open ring: white, opaque between the outer circle and the inner one
// of the given hundredths, except over the first sixth of a turn from +x;
// a wrong inner radius is refused.
TEST_F(DataBuilderTest, WritesRingTexturesOpenOverASixthOfATurn)
{
    // The number after ring is the inner radius in hundredths of the outer one, so 50 makes the
    // band run from 0.5 to 1.
    const char* description = "file sharedassets1.assets\nobject 1 Texture2D\nname ring\nsize 16 16\nformat 4\nmips 0\npattern ring 50\n";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets1.assets").c_str())), kSerializedFileOK);
    Texture2D* ring = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(file->ReadObject(1, *ring, kReadWriteFromSerializedFile));
    const uint8_t* a = ring->GetTextureData()->GetData();
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // atan2 gives an angle counted from +x towards +v, and rows run up, so the opening
            // covers the angles from 0 up to 60 degrees. Negative angles belong to the lower half,
            // which stays closed.
            const double u = (x + 0.5) / 8.0 - 1.0, v = (y + 0.5) / 8.0 - 1.0, r = std::sqrt(u * u + v * v), angle = std::atan2(v, u);
            const bool on = r <= 1.0 && r >= 0.5 && !(angle >= 0.0 && angle < 3.14159265358979 / 3.0);
            const size_t i = (size_t(y) * 16 + size_t(x)) * 4;
            EXPECT_EQ(std::vector<int>(a + i, a + i + 4), (std::vector<int>{255, 255, 255, on ? 255 : 0})) << x << "," << y;
            opaque += on ? 1 : 0;
        }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(a[(8 * 16 + 8) * 4 + 3], 0) << "the middle is open";
    // Texel (14, 8) has its centre at u = 0.81, v = 0.06. That is inside the band by its radius
    // but at about 4 degrees, within the opening.
    EXPECT_EQ(a[(8 * 16 + 14) * 4 + 3], 0) << "the gap at +x";
    EXPECT_EQ(a[(1 * 16 + 8) * 4 + 3], 255) << "the band below the middle";
    DestroySingleObject(ring);
    file->Release();
    for (const char* bad : {"pattern ring 101\n", "pattern ring -1\n", "pattern ring\n"})
        EXPECT_FALSE(BuildDataFromDescription(std::string("file s\nobject 1 Texture2D\nsize 4 4\n") + bad, m_Dir.Path(), error)) << bad;
}

// A countdown sheet of 4 x 2 frames of 16 texels, read from the top left:
// frame k's ring lit over (k + 1) / 8 of a turn clockwise from the top, the
// rest of it at a quarter alpha, a dot in each middle; bad counts refused.
TEST_F(DataBuilderTest, WritesCountdownSheetsFrameByFrameFromTheTopLeft)
{
    // The three numbers are the columns, the rows and the inner radius in hundredths. A sheet of
    // 64 x 32 texels in 4 x 2 frames makes each frame 16 texels square.
    const char* description = "file sharedassets1.assets\nobject 1 Texture2D\nsize 64 32\nformat 4\nmips 0\npattern countdown 4 2 60\n";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets1.assets").c_str())), kSerializedFileOK);
    Texture2D* sheet = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(file->ReadObject(1, *sheet, kReadWriteFromSerializedFile));
    const uint8_t* a = sheet->GetTextureData()->GetData();
    const auto alpha = [&](int x, int y) { return int(a[(size_t(y) * 64 + size_t(x)) * 4 + 3]); };
    for (int k = 0; k < 8; ++k)
    {
        // Frame k's cell: rows run up, so the first row of frames is the top.
        const int x0 = (k % 4) * 16, y0 = (k < 4 ? 16 : 0);
        EXPECT_EQ(alpha(x0 + 8, y0 + 8), 255) << "the dot of frame " << k;
        int lit = 0, dim = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const double u = (x + 0.5) / 8.0 - 1.0, v = (y + 0.5) / 8.0 - 1.0, r = std::sqrt(u * u + v * v);
                if (r > 1.0 || r < 0.6)
                {
                    // Off the ring a frame is clear except for its dot, which reaches out to half
                    // the inner radius, 0.3 here.
                    EXPECT_EQ(alpha(x0 + x, y0 + y), r <= 0.3 ? 255 : 0) << k << ": " << x << "," << y;
                    continue;
                }
                // With u and v in this order atan2 starts at the top and grows clockwise. A point
                // to the right is at 0.25 of a turn; one to the left comes out as -0.25 and is
                // moved to 0.75 by the line below.
                double turn = std::atan2(u, v) / (2.0 * 3.14159265358979);
                turn += turn < 0.0 ? 1.0 : 0.0;
                EXPECT_EQ(alpha(x0 + x, y0 + y), turn < (k + 1) / 8.0 ? 255 : 64) << k << ": " << x << "," << y;
                (turn < (k + 1) / 8.0 ? lit : dim) += 1;
            }
        EXPECT_GT(lit, 0);
        // Frame 7 is lit over 8/8 of a turn, so it is the one frame with nothing dim. All others
        // must still have a dim part.
        EXPECT_EQ(dim == 0, k == 7) << k;
    }
    // Just right of the top of frame 0's ring is lit, just left of it not.
    EXPECT_EQ(alpha(9, 16 + 14), 255);
    // Texel (6, 30) lies about 13 degrees to the left of the top, at 0.96 of a turn. Frame 0 is
    // lit up to 0.125, so this is the far end of its dim part.
    EXPECT_EQ(alpha(6, 16 + 14), 64);
    DestroySingleObject(sheet);
    file->Release();
    for (const char* bad : {"pattern countdown 0 2 50\n", "pattern countdown 8 2 101\n", "pattern countdown 8 2\n"})
        EXPECT_FALSE(BuildDataFromDescription(std::string("file s\nobject 1 Texture2D\nsize 4 4\n") + bad, m_Dir.Path(), error)) << bad;
}

// A sprite sheet of 4 x 2 cells of 16 x 8 texels, read from the top left,
// each cell one flat opaque colour of kSheetColors; bad counts refused.
TEST_F(DataBuilderTest, WritesSpriteSheetsOneFlatColourPerCellFromTheTopLeft)
{
    // The columns come first and then the rows; 64 x 16 texels in 4 x 2 cells make cells of 16 x
    // 8.
    const char* description = "file sharedassets1.assets\nobject 1 Texture2D\nsize 64 16\nformat 4\nmips 0\npattern sheet 4 2\n";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets1.assets").c_str())), kSerializedFileOK);
    Texture2D* sheet = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(file->ReadObject(1, *sheet, kReadWriteFromSerializedFile));
    const uint8_t* a = sheet->GetTextureData()->GetData();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // Rows of texels run up while cells are counted from the top, so the lower half holds
            // cells 4 to 7. Texel (20, 12) is in cell 1 and texel (20, 3) in cell 5.
            const int cell = (y < 8 ? 4 : 0) + x / 16;
            const uint8_t* texel = a + (size_t(y) * 64 + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_EQ(texel[c], kSheetColors[cell][c]) << cell << ": " << x << "," << y;
            }
            EXPECT_EQ(texel[3], 255);
        }
    DestroySingleObject(sheet);
    file->Release();
    for (const char* bad : {"pattern sheet 0 2\n", "pattern sheet 4 -1\n", "pattern sheet 4\n"})
        EXPECT_FALSE(BuildDataFromDescription(std::string("file s\nobject 1 Texture2D\nsize 4 4\n") + bad, m_Dir.Path(), error)) << bad;
}

// A cube map has one size and one pattern line in the text, and the builder repeats the pattern
// for all six faces.
TEST_F(DataBuilderTest, WritesCubeMapsWithSixFaces)
{
    const char* description = R"(
file sharedassets1.assets
object 1 Cubemap
name sky
size 4 4
format 4
pattern solid 10 20 30 40
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets1.assets").c_str())), kSerializedFileOK);
    // The object is made step by step: the bare object, its instance ID, its reset, and then the
    // read that fills it.
    Cubemap* cube = static_cast<Cubemap*>(ProduceObjectOfClass<Cubemap>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(cube);
    cube->Reset();
    ASSERT_TRUE(file->ReadObject(1, *cube, kReadWriteFromSerializedFile));
    EXPECT_STREQ(cube->GetName(), "sky");
    ASSERT_NE(cube->GetTextureData(), nullptr);
    EXPECT_EQ(cube->GetTextureData()->GetImageCount(), 6);
    // The list of source textures has an entry for each face although the description names none.
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u);
    // The faces lie one after the other, so the sixth starts after five image sizes. Looking at
    // the last one shows that the pattern was not drawn into the first alone.
    const uint8_t* last = cube->GetTextureData()->GetData() + cube->GetTextureData()->GetImageSize() * 5;
    EXPECT_EQ(last[0], 10);
    EXPECT_EQ(last[3], 40);
    DestroySingleObject(cube);
    file->Release();
}

// Volume and array textures: every slice and mip of the pattern, read back
// with the engine's own reader; a 2D texture with a depth and a volume with
// an image are refused.
TEST_F(DataBuilderTest, WritesVolumeAndArrayTexturesThatReadBack)
{
    // The third number of size is the depth of the volume and the number of layers of the array.
    // The two have different pixel formats, so the blue channel lies at a different byte in each.
    const char* description = R"(
file sharedassets1.assets
object 1 Texture3D
name fog
size 4 4 4
format 4
mips 1
wrap 1
pattern gradient
object 2 Texture2DArray
name layers
size 4 2 3
format 5
mips 1
colorspace 1
pattern gradient
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets1.assets").c_str())), kSerializedFileOK);
    Texture3D* volume = static_cast<Texture3D*>(ProduceObjectOfClass<Texture3D>(kMemBaseObject, ObjectCreationMode(0)));
    Texture2DArray* array = static_cast<Texture2DArray*>(ProduceObjectOfClass<Texture2DArray>(kMemBaseObject, ObjectCreationMode(0)));
    for (Texture* t : {static_cast<Texture*>(volume), static_cast<Texture*>(array)})
    {
        Object::AllocateAndAssignInstanceID(t);
        t->Reset();
    }
    ASSERT_TRUE(file->ReadObject(1, *volume, kReadWriteFromSerializedFile));
    ASSERT_TRUE(file->ReadObject(2, *array, kReadWriteFromSerializedFile));

    EXPECT_STREQ(volume->GetName(), "fog");
    EXPECT_EQ(volume->GetDataDepth(), 4);
    EXPECT_EQ(volume->GetMipmapCount(), 3);
    EXPECT_EQ(volume->GetSettings().m_WrapW, 1);
    // A volume is halved in all three directions: 64, 8 and 1 pixels of four bytes, 292 in all.
    ASSERT_EQ(volume->GetDataSize(), uint64_t(64 + 8 + 1) * 4);
    const uint8_t* v = volume->GetPixelData();
    // Slice z of level 0 starts at z x 16 pixels; its blue is z / 3 of 255.
    for (int z = 0; z < 4; ++z)
        EXPECT_EQ(v[size_t(z) * 16 * 4 + 2], z * 255 / 3) << "slice " << z;
    // Pixel 15 is the last of slice 0, row 3 and column 3, where the gradient's first channel is
    // full.
    EXPECT_EQ(v[(15 + 0) * 4 + 0], 255) << "the gradient's right end in slice 0";
    // Level 1 (2 x 2 x 2) follows level 0; its second slice is the last one.
    EXPECT_EQ(v[size_t(64 + 4) * 4 + 2], 255);

    EXPECT_STREQ(array->GetName(), "layers");
    EXPECT_EQ(array->GetDataDepth(), 3);
    EXPECT_EQ(array->GetMipmapCount(), 3);
    EXPECT_EQ(array->GetColorSpace(), 1);
    // An array keeps its three layers at all levels, so one layer has its own chain of 8 + 2 + 1
    // pixels, 44 bytes, before the next begins. In the volume a level holds all of its slices
    // before the next level starts.
    ASSERT_EQ(array->GetSliceSize(), uint64_t(8 + 2 + 1) * 4);
    const uint8_t* a = array->GetPixelData();
    // ARGB32: blue is the last byte of a pixel; each slice carries its mips.
    for (int slice = 0; slice < 3; ++slice)
    {
        // The blue of a layer is its number x 255 / 2 in whole numbers, so 0, 127 and 255. Byte 10
        // x 4 + 3 is the same channel in the layer's last pixel, its smallest mip.
        EXPECT_EQ(a[array->GetSliceSize() * slice + 3], slice * 255 / 2) << "slice " << slice;
        EXPECT_EQ(a[array->GetSliceSize() * slice + 10 * 4 + 3], slice * 255 / 2) << "last mip of slice " << slice;
    }
    DestroySingleObject(volume);
    DestroySingleObject(array);
    file->Release();

    // A depth on a flat texture, an image for a volume, and a volume in format 10 are refused in
    // turn.
    EXPECT_FALSE(BuildDataFromDescription("file a.assets\nobject 1 Texture2D\nsize 4 4 2\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file a.assets\nobject 1 Texture3D\nsize 4 4 2\nimage x.png\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file a.assets\nobject 1 Texture3D\nsize 4 4 2\nformat 10\n", m_Dir.Path(), error));
}

// Textures from PNG and JPEG files the engine's own encoders wrote: the
// texture takes the image's size and format; a file that is no image is
// refused.
TEST_F(DataBuilderTest, TexturesTakeTheirPixelsFromPngAndJpegImages)
{
    Texture2D* source = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(source->InitTexture(6, 3, kTexFormatRGB24, 0));
    uint8_t* px = source->GetTextureData()->GetData();
    // The values wrap at 256: byte 20 is 260 and becomes 4. Neighbouring bytes differ, so channels
    // or texels that were swapped would be noticed.
    for (int i = 0; i < 6 * 3 * 3; ++i)
        px[i] = uint8_t(i * 13);
    std::vector<uint8_t> png, jpeg;
    ASSERT_TRUE(EncodeTo(*source, png, kTextureEncodePNG, 0));
    ASSERT_TRUE(EncodeTo(*source, jpeg, kTextureEncodeJPG, 95));
    // Copied before the source texture is destroyed, since px points into its memory.
    const std::vector<uint8_t> expected(px, px + 6 * 3 * 3);
    DestroySingleObject(source);
    // Besides the two images a text file of two letters is written, for the refusal at the end.
    for (const auto& [name, bytes] : {std::pair<std::string, std::vector<uint8_t>>{"in.png", png}, {"in.jpg", jpeg}, {"in.txt", {'h', 'i'}}})
    {
        std::ofstream out(m_Dir.File(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string description = "file sharedassets1.assets\nobject 1 Texture2D\nname fromPng\nimage " + m_Dir.File("in.png") +
                                    "\nfilter 0\nobject 2 Texture2D\nname fromJpeg\nmips 1\nimage " + m_Dir.File("in.jpg") + "\n";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets1.assets").c_str())), kSerializedFileOK);
    Texture2D* fromPng = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    Texture2D* fromJpeg = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ASSERT_TRUE(file->ReadObject(1, *fromPng, kReadWriteFromSerializedFile));
    ASSERT_TRUE(file->ReadObject(2, *fromJpeg, kReadWriteFromSerializedFile));
    ASSERT_NE(fromPng->GetTextureData(), nullptr);
    EXPECT_EQ(fromPng->GetDataWidth(), 6);
    EXPECT_EQ(fromPng->GetDataHeight(), 3);
    // The source had three channels, but the PNG is stored with four and alpha first. The checks
    // below therefore find alpha 255 at byte 0 and the source's red and blue at bytes 1 and 3.
    EXPECT_EQ(fromPng->GetTextureData()->GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(fromPng->GetSettings().m_FilterMode, 0);
    const uint8_t* argb = fromPng->GetTextureData()->GetData();
    for (int i = 0; i < 6 * 3; ++i)
    {
        EXPECT_EQ(argb[i * 4], 255) << i;
        EXPECT_EQ(argb[i * 4 + 1], expected[size_t(i) * 3]) << i;
        EXPECT_EQ(argb[i * 4 + 3], expected[size_t(i) * 3 + 2]) << i;
    }
    ASSERT_NE(fromJpeg->GetTextureData(), nullptr);
    // A JPEG changes its pixels slightly when it is encoded, so its format and size are compared
    // but not its values.
    EXPECT_EQ(fromJpeg->GetTextureData()->GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(fromJpeg->GetDataWidth(), 6);
    EXPECT_GT(fromJpeg->GetTextureData()->GetMipCount(), 1) << "the description's mip chain";
    DestroySingleObject(fromPng);
    DestroySingleObject(fromJpeg);
    file->Release();

    const std::string refused = "file sharedassets2.assets\nobject 1 Texture2D\nimage " + m_Dir.File("in.txt") + "\n";
    EXPECT_FALSE(BuildDataFromDescription(refused, m_Dir.Path(), error));
    EXPECT_EQ(error.find("is not a PNG or JPEG image") != std::string::npos, true) << error;
}
} // namespace

// Render textures have no pixels in the file, just their settings and a descriptor. The second one
// asks for a volume depth of 0, to see how loading deals with it.
TEST_F(DataBuilderTest, WritesRenderTexturesThatLoadWithTheirDescriptor)
{
    const char* description = R"(
file sharedassets2.assets
object 1 RenderTexture
name target
size 320 200
antiAliasing 2
depth 1
format 2
mips 1
srgb 1
wrap 0 2
object 2 RenderTexture
name hostile
size 64 64
dimension 4
volumeDepth 0
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets2.assets").c_str())), kSerializedFileOK);
    RenderTexture* target = RenderTexture::CreateFromCode(kMemBaseObject);
    RenderTexture* cube = RenderTexture::CreateFromCode(kMemBaseObject);
    ASSERT_TRUE(file->ReadObject(1, *target, kReadWriteFromSerializedFile));
    ASSERT_TRUE(file->ReadObject(2, *cube, kReadWriteFromSerializedFile));
    // The descriptor is looked at after AwakeFromLoad, so the values below are those the engine
    // would work with and not simply those that were stored.
    target->AwakeFromLoad(0);
    cube->AwakeFromLoad(0);
    EXPECT_STREQ(target->GetName(), "target");
    const RenderTextureDesc& d = target->GetRenderTextureDesc();
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.height, 200);
    EXPECT_EQ(d.antiAliasing, 2);
    EXPECT_EQ(d.depthBufferFormat, 1);
    EXPECT_EQ(d.colorFormat, 2);
    // The lines mips and srgb have no field of their own in the descriptor; each becomes a bit in
    // its flags. The mask leaves any other flags out of the comparison.
    EXPECT_EQ(d.flags & (kRTFlagMipMap | kRTFlagSRGB), kRTFlagMipMap | kRTFlagSRGB);
    EXPECT_EQ(target->GetSettings().m_WrapV, 2);
    // The loaded cube is square and its volume depth raised to 1.
    EXPECT_EQ(cube->GetRenderTextureDesc().dimension, 4);
    EXPECT_EQ(cube->GetRenderTextureDesc().volumeDepth, 1);
    EXPECT_FALSE(target->IsCreated()) << "surfaces are never stored";
    DestroySingleObject(target);
    DestroySingleObject(cube);
    file->Release();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}

// The builder must turn the lines into the constant that the animator runs from, with states and
// parameters as indices and name IDs and no longer as text.
TEST_F(DataBuilderTest, WritesAnimatorControllersWithTheirConstant)
{
    // The shape of the demo's timeline controller: one looping state on one
    // clip; a second state reached by a trigger.
    const std::string description = R"(file controllers
object 1 AnimationClip
name Timeline
range 0 4
float - AudioSource m_Volume 0:0 4:1
object 2 AnimationClip
name Outro
float - AudioSource m_Volume 0:1 1:0
object 3 AnimatorController
name Level
parameter End trigger
state Play 1 loop
state Outro 2 speed 2
transition Play Outro 0.5 fixed when End 1 0
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    // The state's clip 9 is not in the file, and the transition names two states that were never
    // declared.
    EXPECT_FALSE(BuildDataFromDescription("file bad\nobject 1 AnimatorController\nstate A 9\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file bad\nobject 1 AnimatorController\ntransition A B 0\n", m_Dir.Path(), error));

    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("controllers").c_str())), kSerializedFileOK);
    AnimatorController* c =
        static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(file->ReadObject(3, *c, kReadWriteFromSerializedFile));
    file->Release();

    EXPECT_STREQ(c->GetName(), "Level");
    EXPECT_GT(c->GetControllerSize(), 0u);
    const kinema::ControllerConstant* k = c->GetControllerConstant();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->m_LayerCount, 1u);
    EXPECT_EQ(k->m_LayerArray[0]->m_DefaultWeight, 1.0f);
    // The constant holds numbers for names, and the controller keeps the table that leads back to
    // the text. Without a layer line the one layer is called Base Layer.
    EXPECT_EQ(c->StringFromID(k->m_LayerArray[0]->m_Binding), "Base Layer");
    const kinema::StateMachineConstant& sm = *k->m_StateMachineArray[0];
    ASSERT_EQ(sm.m_StateConstantCount, 2u);
    EXPECT_EQ(sm.m_DefaultState, 0u);
    EXPECT_TRUE(sm.m_StateConstantArray[0]->m_Loop);
    EXPECT_EQ(sm.m_StateConstantArray[1]->m_Speed, 2.0f);
    // From the line for Play to Outro: destination 1 is the index of the state Outro, 0.5 is the
    // duration, and the word fixed makes it count in seconds and not as a share of the state.
    const kinema::TransitionConstant& t = *sm.m_StateConstantArray[0]->m_TransitionConstantArray[0];
    EXPECT_EQ(t.m_DestinationState, 1u);
    EXPECT_TRUE(t.m_HasFixedDuration);
    EXPECT_EQ(t.m_TransitionDuration, 0.5f);
    ASSERT_EQ(t.m_ConditionConstantCount, 1u);
    EXPECT_EQ(c->StringFromID(t.m_ConditionConstantArray[0]->m_EventID), "End");
    // The references are read without hooks here, so the number of clips is checked but not which
    // ones they are.
    ASSERT_EQ(c->GetAnimationClips().size(), 2u);
    DestroySingleObject(c);
}

// The older animation component lists its clips itself. Clip lines add to the list in order, and
// the default clip is a separate reference to one of them.
TEST_F(DataBuilderTest, WritesLegacyAnimationComponentsWithTheirClips)
{
    const char* description = R"(
file level0
object 1 GameObject
name Door
component 2
component 3
object 2 Transform
object 3 Animation
clip 4
clip 5
default 5
wrapmode 2
playautomatically 0
animatephysics 1
culling 1
object 4 AnimationClip
name Open
legacy 1
wrapmode 1
position - 0:0,0,0 1:0,2,0
object 5 AnimationClip
name Closed
legacy 1
position - 0:0,0,0 1:0,0,0
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    // A clip that does not exist, and a wrap mode and a culling type just outside what is taken.
    for (const char* bad : {"file a\nobject 1 Animation\nclip 9\n", "file a\nobject 1 Animation\nwrapmode 3\n", "file a\nobject 1 Animation\nculling 2\n"})
        EXPECT_FALSE(BuildDataFromDescription(bad, m_Dir.Path(), error)) << bad;

    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level0").c_str())), kSerializedFileOK);
    for (int64_t id : {3, 4, 5})
    {
        // The component and its two clips are all produced before the first read, because object 3
        // is read first and already refers to 4 and 5.
        const RuntimeTypeRecord* type = id == 3 ? TypeOf<Animation>() : TypeOf<AnimationClip>();
        s_Loaded[id] = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    }
    SetPersistentReferenceHooks(&s_Hooks);
    for (int64_t id : {3, 4, 5})
        EXPECT_TRUE(level->ReadObject(id, *s_Loaded[id], kReadWriteFromSerializedFile)) << id;
    SetPersistentReferenceHooks(nullptr);
    level->Release();

    Animation* animation = static_cast<Animation*>(s_Loaded[3]);
    ASSERT_EQ(animation->m_Animations.size(), 2u);
    EXPECT_EQ(animation->m_Animations[0].m_InstanceID, s_Loaded[4]->GetInstanceID());
    EXPECT_EQ(animation->m_Animations[1].m_InstanceID, s_Loaded[5]->GetInstanceID());
    // The default is clip 5, the second in the list, so it is not simply the first one taken.
    EXPECT_EQ(animation->m_Animation.m_InstanceID, s_Loaded[5]->GetInstanceID());
    EXPECT_EQ(animation->m_WrapMode, 2);
    EXPECT_FALSE(animation->m_PlayAutomatically);
    EXPECT_TRUE(animation->m_AnimatePhysics);
    EXPECT_EQ(animation->m_CullingType, 1);
    AnimationClip* open = static_cast<AnimationClip*>(s_Loaded[4]);
    EXPECT_TRUE(open->IsLegacy());
    EXPECT_EQ(open->GetWrapMode(), 1);
    ASSERT_EQ(open->GetPositionCurves().size(), 1u);
    for (auto& [id, object] : s_Loaded)
        DestroySingleObject(object);
    s_Loaded.clear();
}

// Clips mark the curves of the custom bindings as the player reads them,
// though the builder runs without the animation module: renderer material
// slots (object-reference curves), material properties and fields, blend
// shapes, lights and particle settings.
TEST_F(DataBuilderTest, ClipCurvesOfCustomBindingsKeepTheirBinding)
{
    const std::string description = R"(file clips
object 1 GameObject
name Target
object 2 AnimationClip
name Custom
float - MeshRenderer material._Color.r 0:0 1:1
float - MeshRenderer m_SortingOrder 0:0 1:3
float - SkinnedMeshRenderer blendShape.Smile 0:0 1:100
float - Light m_Intensity 0:1 1:2
float - ParticleSystem InitialModule.startSpeed.scalar 0:1 1:2
pptr - MeshRenderer m_Materials.Array.data[0] 0:0
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("clips").c_str())), kSerializedFileOK);
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(file->ReadObject(2, *clip, kReadWriteFromSerializedFile));
    file->Release();
    // A multiset keeps repeats but no order, so the six curves are compared by how many there are
    // of each kind, in whatever order the bindings were stored.
    std::multiset<int> kinds;
    for (const GenericBinding& b : clip->GetBindingConstant().genericBindings)
        kinds.insert(b.customType);
    // Blend shapes 20, material slots 21, material properties 22, lights
    // 25, renderer fields 26, particle settings 27.
    EXPECT_EQ(kinds, (std::multiset<int>{20, 21, 22, 25, 26, 27}));
    DestroySingleObject(clip);
}

// The behaviour lines: each state's run of behaviours under its full path
// and the layer owning its machine, the runs sorted as the animator looks
// them up, a second line for a state appending to its run.
TEST_F(DataBuilderTest, WritesTheBehavioursOfAControllersStates)
{
    // The first controller has its behaviour on a state of the second layer; the second has no
    // layer lines, gives its behaviours out of order and comes back to Run with one more line.
    const std::string description = R"(file behaviours
object 1 MonoBehaviour
object 2 MonoBehaviour
object 3 MonoBehaviour
object 4 AnimatorController
name Walker
state Idle -
state Run -
layer Base 1
layer Upper 1
state Wave -
behaviour Wave 3
object 5 AnimatorController
state Idle -
state Run -
behaviour Run 1 2
behaviour Idle 3
behaviour Run 3
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    const struct
    {
        const char* line;
        const char* why;
    } refused[] = {
        {"behaviour Walk 1", "no state 'Walk'"},
        {"behaviour Idle 9", "'9' is no script object"},
        {"behaviour Idle 2", "'2' is no script object"},
    };
    // Each line is put at the end of the same small controller. Object 2 is a clip, so naming it
    // gives the same message as the missing object 9.
    for (const auto& r : refused)
    {
        std::string why;
        EXPECT_FALSE(BuildDataFromDescription(std::string("file bad\nobject 1 MonoBehaviour\nobject 2 AnimationClip\nobject 3 AnimatorController\nstate Idle -\n") +
                                                  r.line + "\n",
                                              m_Dir.Path(), why))
            << r.line;
        EXPECT_NE(why.find(r.why), std::string::npos) << why;
    }

    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("behaviours").c_str())), kSerializedFileOK);
    // The behaviours are produced but not read, because all that is needed of them is an instance
    // ID for the references to resolve to.
    for (int32_t id : {1, 2, 3})
        s_Loaded[id] = Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault);
    AnimatorController* controllers[2];
    for (AnimatorController*& c : controllers)
        c = static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetPersistentReferenceHooks(&s_Hooks);
    EXPECT_TRUE(file->ReadObject(4, *controllers[0], kReadWriteFromSerializedFile));
    EXPECT_TRUE(file->ReadObject(5, *controllers[1], kReadWriteFromSerializedFile));
    SetPersistentReferenceHooks(nullptr);
    file->Release();

    // The layer's own machine: Upper's Wave on layer 1.
    const StateMachineBehaviourVectorDescription& upper = controllers[0]->GetBehaviourDescription();
    ASSERT_EQ(upper.m_StateMachineBehaviourRanges.size(), 1u);
    // The key is the ID of the full path, layer name and state name with a dot between.
    EXPECT_EQ(upper.m_StateMachineBehaviourRanges[0].first.m_StateID, databuilder::ControllerNameID("Upper.Wave"));
    EXPECT_EQ(upper.m_StateMachineBehaviourRanges[0].first.m_LayerIndex, 1);
    ASSERT_EQ(controllers[0]->GetStateMachineBehaviours().size(), 1u);
    EXPECT_EQ(controllers[0]->GetStateMachineBehaviours()[0].m_InstanceID, s_Loaded[3]->GetInstanceID());

    // Without layer lines the machine is the base layer's.
    const StateMachineBehaviourVectorDescription& base = controllers[1]->GetBehaviourDescription();
    // The order of the two IDs does not follow from the names, so the test works with the smaller
    // and the larger one and finds out afterwards which belongs to Run.
    const uint32_t run = databuilder::ControllerNameID("Base Layer.Run"), idle = databuilder::ControllerNameID("Base Layer.Idle");
    ASSERT_EQ(base.m_StateMachineBehaviourRanges.size(), 2u);
    const StateBehaviourRange& low = base.m_StateMachineBehaviourRanges[0];
    const StateBehaviourRange& high = base.m_StateMachineBehaviourRanges[1];
    EXPECT_EQ(low.first.m_StateID, std::min(run, idle)) << "sorted by state id";
    EXPECT_EQ(high.first.m_StateID, std::max(run, idle));
    const StateBehaviourRange& runRange = low.first.m_StateID == run ? low : high;
    const StateBehaviourRange& idleRange = low.first.m_StateID == run ? high : low;
    EXPECT_EQ(runRange.first.m_LayerIndex, 0);
    const dynamic_array<StateMachineBehaviourRef>& refs = controllers[1]->GetStateMachineBehaviours();
    // Follows the stored form in its steps: a range gives a start and a count in the index list,
    // and each index there picks a reference from the controller's list of behaviours.
    auto idsOf = [&](const StateBehaviourRange& r) {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < r.second.m_Count; ++i)
            ids.push_back(refs[base.m_StateMachineBehaviourIndices[r.second.m_StartIndex + i]].m_InstanceID);
        return ids;
    };
    // Run had two lines, 1 2 and later 3, with Idle's line in between. Its range must still be one
    // piece with the three in order.
    EXPECT_EQ(idsOf(runRange), (std::vector<int32_t>{s_Loaded[1]->GetInstanceID(), s_Loaded[2]->GetInstanceID(), s_Loaded[3]->GetInstanceID()}));
    EXPECT_EQ(idsOf(idleRange), (std::vector<int32_t>{s_Loaded[3]->GetInstanceID()}));
    for (AnimatorController* c : controllers)
        DestroySingleObject(c);
    for (int32_t id : {1, 2, 3})
        DestroySingleObject(s_Loaded[id]);
    s_Loaded.clear();
}

// Checks the switches of the component and its link to a controller in the same file.
TEST_F(DataBuilderTest, WritesAnimatorsWithTheirControllerAndSwitches)
{
    const std::string description = R"(file level0
object 1 AnimationClip
name Timeline
range 0 4
float - AudioSource m_Volume 0:0 4:1
object 2 AnimatorController
name Level
state Play 1 loop
object 3 Animator
controller 2
culling 1
update 2
rootmotion 1
keepstate 1
enabled 0
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    // Two values out of range, a controller reference to a clip, a switch that is neither 0 nor 1,
    // and a field the component does not have.
    const char* bad[] = {"update 3", "culling -1", "controller 1", "rootmotion 2", "speed 1"};
    for (const char* field : bad)
        EXPECT_FALSE(BuildDataFromDescription(std::string("file bad\nobject 1 AnimationClip\nobject 2 Animator\n") + field + "\n", m_Dir.Path(), error))
            << field;

    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level0").c_str())), kSerializedFileOK);
    Animator* a = static_cast<Animator*>(Object::Produce(TypeOf<Animator>(), TypeOf<Animator>(), 0, kMemBaseObject, kCreateObjectDefault));
    AnimatorController* c =
        static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The controller is entered without being read: the link is resolved by instance ID, so an
    // empty object is enough. Other references of the animator come back as null.
    s_Loaded[2] = c;
    SetPersistentReferenceHooks(&s_Hooks);
    EXPECT_TRUE(level->ReadObject(3, *a, kReadWriteFromSerializedFile));
    SetPersistentReferenceHooks(nullptr);
    level->Release();
    EXPECT_EQ(a->GetRuntimeAnimatorController(), c);
    EXPECT_EQ(a->GetCullingMode(), 1);
    EXPECT_EQ(a->GetUpdateMode(), 2);
    EXPECT_TRUE(a->GetApplyRootMotion());
    EXPECT_TRUE(a->GetKeepAnimatorControllerStateOnDisable());
    // The description has no line for this one, so it is the default.
    EXPECT_TRUE(a->GetHasTransformHierarchy());
    EXPECT_FALSE(a->GetEnabled());
    // Taken out of the map before the object is destroyed, so the map never holds a dead pointer.
    s_Loaded.erase(2);
    DestroySingleObject(a);
    DestroySingleObject(c);
}

TEST_F(DataBuilderTest, WritesLayeredControllersWithBlendTreesAndNestedMachines)
{
    // Ends with the header of the controller, so whatever text is added becomes lines of object 4.
    // The good description and the faulty ones below share it in this way.
    const std::string clips = R"(object 1 AnimationClip
name Walk
float - AudioSource m_Volume 0:0 1:1
object 2 AnimationClip
name Run
float - AudioSource m_Volume 0:1 1:0
object 3 AnimationClip
name Wave
float - AudioSource m_Volume 0:0 1:0
object 4 AnimatorController
)";
    const std::string description = "file layered\n" + clips + R"(name Hero
parameter Speed float 0.5
parameter Jump trigger
parameter AimX float
parameter AimY float
layer Base 1
state Idle 1 loop
state Move - mirror cycle 0.25 tag Ground speedparam Speed
blend Move Speed 1 0 2 1
state Air.Rise 3
state Air.Fall 3 nowrite
transition Idle Move 0.25 interrupt 3 unordered self when Speed 3 0.1
transition Move Air 0.1 when Jump 1 0
transition Air.Rise Fall 0.1 exit 0.8
transition Air.Fall Exit 0
exit Air Idle
layer Upper 0.5 additive noik body 1 2 0x80000000 bone Spine/Arm 0.75
state Wave 3
state Aim -
blend2d Aim AimX AimY 1 0 0 2 1 0 3 0 1
state Mix -
direct Mix 1 Speed 2 - normalized
layer Shadow 1 synced 0 timing
motion Move 3
motion Idle -
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;

    // Each of these lines is a fault of the description and stops the build.
    const char* faulty[] = {
        "state Idle 1\nblend Idle Speed 1 0\n",           // a blend tree for a state with a clip
        "state Idle 1\nexit Air Idle\n",                  // no such nested machine
        "layer A 1 synced 0\n",                           // synced with a layer not declared before it
        "state Idle 1\ntransition Idle Idle 0 interrupt 5\n",  // no such interruption source
        "state Idle 1\nstate Idle 2\n",                   // a state named twice
        "state Idle 1\ndefault Nope\n",                   // a default that is no state
        "state Air.Rise 1\ntransition Air.Rise Nowhere 0\n",   // a destination that is no state
        "state Idle 1\nlayer B 1\nmotion Idle 2\n",         // a motion for a layer not synchronized
        "state Aim -\nblend2d Aim X Y 1 0 0 2 1\n",         // a child without its whole position
        "state Mix -\ndirect Mix 1\n",                      // a child without its parameter
        "state Idle 1\nlayer B 1\nlayer C 1 synced 0\nmotion Walk 2\n",  // a motion for no state
    };
    for (const char* lines : faulty)
        EXPECT_FALSE(BuildDataFromDescription("file bad\n" + clips + lines, m_Dir.Path(), error)) << lines;

    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("layered").c_str())), kSerializedFileOK);
    AnimatorController* c =
        static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(file->ReadObject(4, *c, kReadWriteFromSerializedFile));
    file->Release();
    const kinema::ControllerConstant* k = c->GetControllerConstant();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->m_LayerCount, 3u);
    // Two machines serve three layers, since a synchronized layer has none of its own.
    ASSERT_EQ(k->m_StateMachineCount, 2u);

    // The synchronized layer runs the base layer's machine as its second
    // synchronized layer; the upper layer owns the second machine.
    const kinema::LayerConstant& base = *k->m_LayerArray[0];
    const kinema::LayerConstant& upper = *k->m_LayerArray[1];
    const kinema::LayerConstant& shadow = *k->m_LayerArray[2];
    EXPECT_EQ(base.m_StateMachineIndex, 0u);
    EXPECT_EQ(shadow.m_StateMachineIndex, 0u);
    EXPECT_EQ(shadow.m_StateMachineSynchronizedLayerIndex, 1u);
    EXPECT_TRUE(shadow.m_SyncedLayerAffectsTiming);
    EXPECT_EQ(upper.m_StateMachineIndex, 1u);
    EXPECT_EQ(upper.m_LayerBlendingMode, kinema::kLayerBlendingAdditive);
    EXPECT_FALSE(upper.m_IKPass);
    EXPECT_EQ(upper.m_BodyMask.word0, 1u);
    EXPECT_EQ(upper.m_BodyMask.word1, 2u);
    EXPECT_EQ(upper.m_BodyMask.word2, 0x80000000u);
    ASSERT_EQ(upper.m_SkeletonMask->m_Count, 1u);
    // The mask stores the bone by the ID of its path, with the weight beside it.
    EXPECT_EQ(upper.m_SkeletonMask->m_Data[0].m_PathHash, databuilder::ControllerNameID("Spine/Arm"));
    EXPECT_EQ(upper.m_SkeletonMask->m_Data[0].m_Weight, 0.75f);
    EXPECT_EQ(c->StringFromID(upper.m_Binding), "Upper");

    const kinema::StateMachineConstant& sm = *k->m_StateMachineArray[0];
    EXPECT_EQ(sm.m_SynchronizedLayerCount, 2u);
    ASSERT_EQ(sm.m_StateConstantCount, 4u);
    // The nested machine Air, which comes from the dots in the state names, has no constant of its
    // own. Its states join those of the layer, and an entry and an exit node stand for its
    // boundary.
    ASSERT_EQ(sm.m_SelectorStateConstantCount, 2u);
    const kinema::StateConstant& idle = *sm.m_StateConstantArray[0];
    const kinema::StateConstant& move = *sm.m_StateConstantArray[1];
    const kinema::StateConstant& rise = *sm.m_StateConstantArray[2];
    const kinema::StateConstant& fall = *sm.m_StateConstantArray[3];
    EXPECT_TRUE(move.m_Mirror);
    EXPECT_EQ(move.m_CycleOffset, 0.25f);
    EXPECT_EQ(c->StringFromID(move.m_TagID), "Ground");
    EXPECT_EQ(c->StringFromID(move.m_SpeedParamID), "Speed");
    EXPECT_FALSE(fall.m_WriteDefaultValues);
    EXPECT_EQ(c->StringFromID(rise.m_PathID), "Base.Air.Rise");

    // The blend tree's leaves index the clip list, which holds each clip once.
    ASSERT_EQ(c->GetAnimationClips().size(), 3u);
    // The synchronized layer plays its own clip in one state and nothing in
    // another; the base layer plays the states' own motions.
    ASSERT_EQ(move.m_BlendTreeConstantIndexCount, 2u);
    EXPECT_EQ(move.m_BlendTreeConstantIndexArray[0], 0);
    ASSERT_EQ(move.m_BlendTreeConstantIndexArray[1], 1);
    ASSERT_EQ(move.m_BlendTreeCount, 2u);
    // Clip 2 is Wave, the third in the list of clips, taken from the line motion Move 3.
    EXPECT_EQ(move.m_BlendTreeConstantArray[1]->m_NodeArray[0]->m_ClipID, 2u);
    ASSERT_EQ(idle.m_BlendTreeConstantIndexCount, 2u);
    EXPECT_EQ(idle.m_BlendTreeConstantIndexArray[0], 0);
    EXPECT_EQ(idle.m_BlendTreeConstantIndexArray[1], -1);
    const kinema::BlendTreeConstant& tree = *move.m_BlendTreeConstantArray[0];
    // A root and one leaf for each of the two children. The line gives pairs of clip and
    // threshold, clip 1 at 0 and clip 2 at 1, and the leaves hold the clips as indices 0 and 1.
    ASSERT_EQ(tree.m_NodeCount, 3u);
    const kinema::BlendTreeNodeConstant& root = *tree.m_NodeArray[0];
    EXPECT_EQ(root.m_BlendType, uint32_t(kinema::kBlendSimple1D));
    EXPECT_EQ(c->StringFromID(root.m_BlendEventID), "Speed");
    ASSERT_EQ(root.m_Blend1dData->m_ChildThresholdCount, 2u);
    EXPECT_EQ(root.m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
    EXPECT_EQ(tree.m_NodeArray[1]->m_ClipID, 0u);
    EXPECT_EQ(tree.m_NodeArray[2]->m_ClipID, 1u);
    EXPECT_EQ(rise.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID, 2u);

    const kinema::TransitionConstant& toMove = *idle.m_TransitionConstantArray[0];
    EXPECT_EQ(toMove.m_DestinationState, 1u);
    EXPECT_EQ(toMove.m_InterruptionSource, kinema::kInterruptionSourceSourceThenDestination);
    // The words unordered and self on the transition line set these two, next to the interruption
    // source 3.
    EXPECT_FALSE(toMove.m_OrderedInterruption);
    EXPECT_TRUE(toMove.m_CanTransitionToSelf);
    EXPECT_EQ(toMove.m_ConditionConstantArray[0]->m_ConditionMode, 3u);
    EXPECT_EQ(toMove.m_ConditionConstantArray[0]->m_EventThreshold, 0.1f);
    // Into the nested machine through its entry node, inside it by local
    // names, and out through its exit node back to the parent's state.
    EXPECT_EQ(move.m_TransitionConstantArray[0]->m_DestinationState, kinema::kSelectorStateEncoding + 0);
    // Fall is given by its short name, which is looked up inside the machine of the state that the
    // transition leaves. It is state 3 of the layer.
    EXPECT_EQ(rise.m_TransitionConstantArray[0]->m_DestinationState, 3u);
    EXPECT_TRUE(rise.m_TransitionConstantArray[0]->m_HasExitTime);
    // Destinations from kSelectorStateEncoding upwards mean entry and exit nodes, not states: plus
    // 0 is the entry of Air and plus 1 its exit.
    EXPECT_EQ(fall.m_TransitionConstantArray[0]->m_DestinationState, kinema::kSelectorStateEncoding + 1);
    const kinema::SelectorStateConstant& entry = *sm.m_SelectorStateConstantArray[0];
    const kinema::SelectorStateConstant& exit = *sm.m_SelectorStateConstantArray[1];
    EXPECT_TRUE(entry.m_IsEntry);
    // Entering the machine leads to state 2, Air.Rise, the first one declared in it.
    EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_Destination, 2u);
    EXPECT_FALSE(exit.m_IsEntry);
    // The line exit Air Idle sends what leaves the machine to state 0 of the parent.
    EXPECT_EQ(exit.m_TransitionConstantArray[0]->m_Destination, 0u);

    const kinema::StateMachineConstant& second = *k->m_StateMachineArray[1];
    ASSERT_EQ(second.m_StateConstantCount, 3u);
    EXPECT_EQ(c->StringFromID(second.m_StateConstantArray[0]->m_PathID), "Upper.Wave");
    // A simple directional tree on two parameters, with the children's
    // positions; a direct one with a parameter per child, or none.
    const kinema::BlendTreeNodeConstant& aim = *second.m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
    EXPECT_EQ(aim.m_BlendType, uint32_t(kinema::kBlendSimpleDirectional2D));
    EXPECT_EQ(c->StringFromID(aim.m_BlendEventID), "AimX");
    EXPECT_EQ(c->StringFromID(aim.m_BlendEventYID), "AimY");
    // The children are written as clip, x, y, so the second is at (1, 0) and the third at (0, 1).
    ASSERT_EQ(aim.m_Blend2dData->m_ChildPositionCount, 3u);
    EXPECT_EQ(aim.m_Blend2dData->m_ChildPositionArray[1].x, 1.0f);
    EXPECT_EQ(aim.m_Blend2dData->m_ChildPositionArray[2].y, 1.0f);
    EXPECT_EQ(aim.m_Blend1dData->m_ChildThresholdCount, 0u);
    const kinema::BlendTreeNodeConstant& mix = *second.m_StateConstantArray[2]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
    EXPECT_EQ(mix.m_BlendType, uint32_t(kinema::kBlendDirect));
    // A direct tree has no parameter for the whole; the weights come from the children, each with
    // its own parameter or, where the line has a dash, none.
    EXPECT_EQ(mix.m_BlendEventID, kinema::kBlendTreeNoIndex);
    ASSERT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDCount, 2u);
    EXPECT_EQ(c->StringFromID(mix.m_BlendDirectData->m_ChildBlendEventIDArray[0]), "Speed");
    EXPECT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDArray[1], kinema::kBlendTreeNoIndex);
    EXPECT_TRUE(mix.m_BlendDirectData->m_NormalizedBlendValues);
    DestroySingleObject(c);
}

// One clip with all kinds of curves, two events and an explicit range. The curves are sorted into
// streamed and constant ones, which the counts below can show.
TEST_F(DataBuilderTest, WritesAnimationClipsWithTheirRuntimeConstant)
{
    const std::string description = R"(file clips
object 2 MonoScript
name Mover
class Mover
object 3 TextAsset
name frame
text x
object 1 AnimationClip
name Timeline
loop 1
range 0 10
float - AudioSource m_Volume 0:0 10:1
position Arm 0:1,2,3 1:1,2,3
rotation - 0:0,0,0,1 2:0,0.7071068,0,0.7071068
event 0.5 Beat int=4 string=drop
float Body MonoBehaviour speed script=2 0:0 1:1
pptr Body MonoBehaviour frame script=2 0:3 0.5:0
event 0.25 Look object=3 options=1
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    // A class the engine does not have, and keys whose times run backwards.
    EXPECT_FALSE(BuildDataFromDescription("file bad\nobject 1 AnimationClip\nfloat - NoSuchClass m_X 0:0\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file bad\nobject 1 AnimationClip\nposition - 1:0,0,0 0:1,1,1\n", m_Dir.Path(), error));
    // Curve scripts and object keys must name objects of the description.
    EXPECT_FALSE(BuildDataFromDescription("file bad\nobject 1 AnimationClip\nfloat - MonoBehaviour speed script=7 0:0\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file bad\nobject 1 AnimationClip\npptr - MonoBehaviour frame 0:9\n", m_Dir.Path(), error));

    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("clips").c_str())), kSerializedFileOK);
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    // With these hooks a local reference comes back as its local ID, so the script and the object
    // keys can be checked without loading the objects they name.
    SetPersistentReferenceHooks(&s_EncodingHooks);
    EXPECT_TRUE(file->ReadObject(1, *clip, kReadWriteFromSerializedFile));
    SetPersistentReferenceHooks(nullptr);
    file->Release();

    EXPECT_STREQ(clip->GetName(), "Timeline");
    ASSERT_NE(clip->GetRuntimeConstant(), nullptr);
    EXPECT_GT(clip->GetRuntimeConstantSize(), 0u);
    EXPECT_TRUE(clip->IsLooping());
    EXPECT_FLOAT_EQ(clip->GetLength(), 10.0f);
    const kinema::Clip& data = *clip->GetRuntimeConstant()->m_Clip;
    // One curve for the volume, four for the rotation's components, one for the script field and
    // one for the object curve make 7. The arm's position has equal keys, so its three components
    // are stored once as constants.
    EXPECT_EQ(data.m_StreamedClip.curveCount, 7u) << "the volume, the root rotation, the script field and the object curve";
    EXPECT_EQ(data.m_ConstantClip.curveCount, 3u) << "the flat arm position";
    // Bindings are counted by line and not by component: volume, position, rotation, script field
    // and object curve.
    EXPECT_EQ(clip->GetBindingConstant().genericBindings.size(), 5u);
    ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
    // References read back as their local IDs.
    EXPECT_EQ(clip->GetFloatCurves()[1].script.m_InstanceID, 2);
    EXPECT_EQ(clip->GetFloatCurves()[0].script.m_InstanceID, 0);
    // The mapping holds the objects of the two keys in order: object 3 and, for the key 0.5:0, no
    // object.
    EXPECT_EQ(clip->GetBindingConstant().pptrCurveMapping.size(), 2u);
    EXPECT_EQ(clip->GetBindingConstant().pptrCurveMapping[0].m_InstanceID, 3);
    EXPECT_EQ(clip->GetBindingConstant().pptrCurveMapping[1].m_InstanceID, 0);
    ASSERT_EQ(clip->GetEvents().size(), 2u);
    // The event at 0.25 was written after the one at 0.5 but comes first, as events are stored in
    // order of time.
    EXPECT_EQ(clip->GetEvents()[0].functionName, "Look");
    EXPECT_EQ(clip->GetEvents()[0].objectReferenceParameter.m_InstanceID, 3);
    EXPECT_EQ(clip->GetEvents()[0].messageOptions, 1);
    EXPECT_EQ(clip->GetEvents()[1].intParameter, 4);
    EXPECT_EQ(clip->GetEvents()[1].data, "drop");
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 10.0f));
    DestroySingleObject(clip);
}

// One avatar is the ready-made human rig and the other is built from the bones in its line, each
// given as name, parent index and position.
TEST_F(DataBuilderTest, WritesAvatarRigsThatReadBack)
{
    const std::string description = R"(file rigs
object 1 Avatar
name Biped
rig humanoid
object 2 Avatar
name Crane
rig generic Base:-1:0,0,0 Arm:0:0,1,0 Hook:1:0.5,0,0
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    // Bone B has index 1 and names 1 as its parent, which is itself. A parent must be a bone that
    // came before; -1 marks the root.
    EXPECT_FALSE(BuildDataFromDescription("file bad\nobject 1 Avatar\nrig generic A:-1:0,0,0 B:1:0,0,0\n", m_Dir.Path(), error));
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("rigs").c_str())), kSerializedFileOK);
    Avatar* biped = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    Avatar* crane = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(file->ReadObject(1, *biped, kReadWriteFromSerializedFile));
    EXPECT_TRUE(file->ReadObject(2, *crane, kReadWriteFromSerializedFile));
    file->Release();

    ASSERT_TRUE(biped->IsHuman());
    const kinema::AvatarConstant& h = *biped->GetAsset();
    EXPECT_EQ(kinema::FindAvatarConstantFault(h), nullptr);
    ASSERT_EQ(h.m_AvatarSkeleton->m_Count, 26u);
    EXPECT_EQ(h.m_Human->m_HumanBoneIndex[10], 11) << "Neck";
    // The masses are shares of the whole body, so together they must make 1.
    float mass = 0.0f;
    for (float m : h.m_Human->m_HumanBoneMass)
        mass += m;
    EXPECT_NEAR(mass, 1.0f, 1e-5f);
    // The skeleton stores an ID for each bone, and the table leads from it to the path of the
    // names down to that bone.
    EXPECT_STREQ(biped->GetTOS()[h.m_AvatarSkeleton->m_ID[11]].c_str(), "Hips/Spine/Chest/UpperChest/Neck");

    EXPECT_FALSE(crane->IsHuman());
    const kinema::AvatarConstant& g = *crane->GetAsset();
    ASSERT_EQ(g.m_AvatarSkeleton->m_Count, 3u);
    EXPECT_EQ(g.m_AvatarSkeleton->m_Node[2].m_ParentId, 1);
    EXPECT_EQ(g.m_DefaultPose->m_X[2].t.x, 0.5f);
    // The path leaves out the root, so Hook under Arm under Base is Arm/Hook.
    EXPECT_STREQ(crane->GetTOS()[g.m_AvatarSkeleton->m_ID[2]].c_str(), "Arm/Hook");
    DestroySingleObject(biped);
    DestroySingleObject(crane);
}

// The source is written by the test itself, and the packing turns it into code for several
// graphics interfaces. The text after the path on the pack line is the shader's name.
TEST_F(DataBuilderTest, PacksComputeShadersWithTheirGlesAndMetalVariants)
{
    const std::string source = m_Dir.File("Fill.compute");
    FILE* f = std::fopen(source.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("#version 450\n#pragma kernel FillMain\nlayout(local_size_x = 16) in;\n"
               "layout(std430, binding = 0) buffer Result { uint values[]; };\n"
               "void main() { values[gl_GlobalInvocationID.x] = 5u; }\n",
               f);
    std::fclose(f);
    const std::string description = "file sharedassets0.assets\nobject 126000 ComputeShader\npack " + source + " Fill\n";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description.c_str(), m_Dir.Path(), error)) << error;
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("sharedassets0.assets").c_str())), kSerializedFileOK);
    ComputeShader* shader =
        static_cast<ComputeShader*>(Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(file->ReadObject(126000, *shader, kReadWriteFromSerializedFile));
    file->Release();
    EXPECT_STREQ(shader->GetName(), "Fill");
    // The variants have a fixed order; the first and the last are looked at, each known by the
    // renderer it is meant for.
    ASSERT_EQ(shader->GetVariants().size(), 3u);
    EXPECT_EQ(shader->GetVariants()[0].targetRenderer, 11);
    const ComputeShaderVariant& metal = shader->GetVariants()[2];
    EXPECT_EQ(metal.targetRenderer, 16);
    ASSERT_EQ(metal.kernels.size(), 1u);
    EXPECT_EQ(metal.kernels[0].name, FastPropertyName("FillMain"));
    EXPECT_EQ(metal.kernels[0].threadGroupSize[0], 16u);
    // The Metal blob ends in the threadgroup size.
    const std::vector<uint8_t>& code = metal.kernels[0].code;
    // Makes sure that the subtraction of 12 below stays inside the code.
    ASSERT_GT(code.size(), 12u);
    uint32_t x = 0;
    // The blob ends in three numbers of four bytes, so the first of them, the size in x, starts 12
    // bytes before the end. It must match local_size_x = 16 in the source.
    std::memcpy(&x, code.data() + code.size() - 12, 4);
    EXPECT_EQ(x, 16u);
    EXPECT_NE(std::string(code.begin(), code.end()).find("kernel void computeMain("), std::string::npos);
    DestroySingleObject(shader);

    EXPECT_FALSE(BuildDataFromDescription("file a.assets\nobject 126001 ComputeShader\npack /nonexistent.compute\n", m_Dir.Path(), error));
}

// Adds the three test classes to those linked into the program, where the script named in the
// description is looked up by assembly, namespace and class.
ZERUZ_REGISTER(buildertest::LooseRecord)
ZERUZ_REGISTER(buildertest::KeptRecord)
ZERUZ_REGISTER(buildertest::RecordHolder)
