// Seeds of the scene-load fuzz target: the demo's first scene as the data
// builder writes it, the fixture bundles' first scenes, a small scene with a
// deeper hierarchy, a scene holding one object of every serialized class the
// bundles use (with its defaults), the global managers written as a scene,
// and the damaged scene files kept as regression inputs, so every class's
// read is mutated and not only reached.  Usage: zeruz_scene_load_seeds OUTDIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Binary mode keeps each byte, which the damaged scene files copied at the end of main depend on.
// A file that can't be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Objects refer to each other by the number in their object line, and parent names a transform,
// not a game object. Root (transform 2) holds Child (4) and Panel (8), and Child holds Grandchild
// (6), which makes three levels with an inactive object in the middle.
const char kHierarchy[] =
    "file level0\n"
    "external globalgamemanagers\n"
    "object 1 GameObject\nname Root\nactive 1\ncomponent 2\n"
    "object 2 Transform\nposition 1 2 3\n"
    "object 3 GameObject\nname Child\nactive 0\ncomponent 4\n"
    "object 4 Transform\nparent 2\n"
    "object 5 GameObject\nname Grandchild\nactive 1\ncomponent 6\n"
    "object 6 Transform\nparent 4\nscale 2 2 2\n"
    "object 7 GameObject\nname Panel\nactive 1\ncomponent 8\n"
    "object 8 RectTransform\nparent 2\n"
    "object 9 TextAsset\nname notes\ntext scene notes\n";

// Classes the bundles' scenes and assets hold: components each on a game
// object of their own, assets on their own.  A class this build does not
// register is left out.
const char* const kSceneClasses[] = {
    "Camera", "Light", "MeshFilter", "MeshRenderer", "SkinnedMeshRenderer", "SpriteRenderer", "TextMesh", "Canvas", "CanvasRenderer",
    "CanvasGroup", "RectTransform", "ReflectionProbe", "LightProbeGroup", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
    "Rigidbody", "AudioSource", "AudioListener", "AudioLowPassFilter", "AudioHighPassFilter", "AudioEchoFilter", "AudioDistortionFilter",
    "AudioReverbFilter", "AudioChorusFilter", "AudioReverbZone", "Animator", "Animation", "ParticleSystem", "ParticleSystemRenderer",
    "LODGroup", "Projector", "Skybox", "LineRenderer", "TrailRenderer", "RenderSettings", "LightmapSettings", "LightProbes", "Sprite",
    "SpriteAtlas", "Texture2D", "Cubemap", "RenderTexture", "Material", "Mesh", "AnimationClip", "AnimatorController",
    "AnimatorOverrideController", "Avatar", "AudioClip", "AudioMixer", "AudioMixerGroup", "AudioMixerSnapshot", "Font", "TextAsset",
    "PhysicMaterial", "NavMeshSettings", "OcclusionCullingSettings",
};

// Writes a description with one object per usable class and gives no field beyond names and
// component links, so the rest stays at its defaults. Ids count up from 1 without gaps: if the
// first two classes are available, Camera takes 1 to 3 and Light 4 to 6.
std::string EveryClassScene()
{
    std::string text = "file level0\nexternal globalgamemanagers\n";
    int id = 1;
    for (const char* name : kSceneClasses)
    {
        // An unknown or abstract class can't become an object. It is reported and passed over
        // before any id is used, so the remaining seed is still complete.
        const RuntimeTypeRecord* type = FindTypeByName(name);
        if (type == nullptr || type->isAbstract)
        {
            std::fprintf(stderr, "every-class seed: no class %s in this build\n", name);
            continue;
        }
        // A class derived from Transform takes neither branch, as the game object made here
        // already has a Transform. The RectTransform of the hierarchy text is built there instead.
        if (type->IsDerivedFrom(TypeOf<Zeruz::Component>()) && !type->IsDerivedFrom(TypeOf<Transform>()))
        {
            // The declarators are evaluated from left to right, so the game object gets the lowest
            // id and its two components the next two. The component lines below rely on these
            // numbers.
            const int go = id++, transform = id++, component = id++;
            text += "object " + std::to_string(go) + " GameObject\nname " + name + "\nactive 1\ncomponent " + std::to_string(transform) +
                    "\ncomponent " + std::to_string(component) + "\n";
            text += "object " + std::to_string(transform) + " Transform\n";
            text += "object " + std::to_string(component) + " " + name + "\n";
        }
        else if (!type->IsDerivedFrom(TypeOf<Zeruz::Component>()))
            text += "object " + std::to_string(id++) + " " + name + "\n";
    }
    return text;
}

// The managers' description with its file named as the scene.
std::string ManagersAsScene(std::string managers)
{
    // The line break is part of the search text, so a file whose name merely begins the same way
    // does not match.
    const std::string from = "file globalgamemanagers\n";
    const size_t at = managers.find(from);
    // Without that file line there is nothing to rename, and the result is an empty description.
    if (at == std::string::npos)
        return std::string();
    return managers.replace(at, from.size(), "file level0\nexternal globalgamemanagers\n");
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    const fs::path source = ZERUZ_SOURCE_DIR;
    const fs::path work = out / "build.tmp";
    // Creates OUTDIR as well when it does not exist yet, since work lies inside it.
    fs::create_directories(work);
    InitializeDataBuilder();
    std::string error;
    // The added line break keeps the last line of the first file from running into the first line
    // of the second.
    const std::string demo = ReadText(source / "data/descriptions/globalgamemanagers.txt") + "\n" + ReadText(source / "data/descriptions/level0.txt");
    // Scripting is started once, ahead of all builds, and stopped after the last. If the start
    // fails, the build is not tried and error holds the start's message.
    if (!StartDataBuilderScripting(error) || !BuildDataFromDescription(demo, work.string(), error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // All builds share the work directory and the scene is called level0 each time, so it has to
    // be copied out under its own name before the next build.
    fs::copy_file(work / "level0", out / "demo-level0", fs::copy_options::overwrite_existing);
    if (!BuildDataFromDescription(kHierarchy, work.string(), error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    fs::copy_file(work / "level0", out / "hierarchy-level0", fs::copy_options::overwrite_existing);
    const std::string managers = ReadText(source / "data/descriptions/globalgamemanagers.txt");
    struct Seed
    {
        const char* name;
        std::string description;
    };
    // The three fixtures are scenes without managers of their own here, so the managers' text goes
    // in front of each. The last two entries are complete descriptions by themselves.
    const Seed seeds[] = {
        {"baked-lighting-level0", managers + "\n" + ReadText(source / "data/descriptions/baked-lighting-fixture.txt")},
        {"probe-level0", managers + "\n" + ReadText(source / "data/descriptions/probe-fixture.txt")},
        {"text-level0", managers + "\n" + ReadText(source / "data/descriptions/text-fixture.txt")},
        {"every-class-level0", EveryClassScene()},
        {"managers-level0", ManagersAsScene(managers)},
    };
    for (const Seed& seed : seeds)
    {
        if (!BuildDataFromDescription(seed.description, work.string(), error))
        {
            std::fprintf(stderr, "%s: %s\n", seed.name, error.c_str());
            return 1;
        }
        // Without overwrite_existing, copy_file throws when the target exists, and a second run
        // into the same OUTDIR would end here.
        fs::copy_file(work / "level0", out / seed.name, fs::copy_options::overwrite_existing);
    }
    StopDataBuilderScripting();
    // Comes after the last copy, since the built scenes lie in this directory until then. A failed
    // build returns earlier and leaves it in place.
    fs::remove_all(work);
    // rfind with position 0 can match only at the start, so this is a prefix test: "level0-a" is
    // copied, "old-level0-a" is not. No seed built above starts with "level0-", so these copies
    // can't replace one.
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "tests/Classes/regressions"))
        if (entry.path().filename().string().rfind("level0-", 0) == 0)
        {
            std::ofstream copy(out / entry.path().filename(), std::ios::binary | std::ios::trunc);
            copy << ReadText(entry.path());
        }
    return 0;
}
