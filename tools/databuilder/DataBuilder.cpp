/*
 * Turns a line-based text description into serialized asset files. BuildDataFromDescription sets
 * up a staging folder and BuildDataIntoFolder reads the lines, making each engine object at once
 * but keeping its field lines as words. Script assets are applied first, then WriteFile takes one
 * file at a time: a Builder applies the fields by the object's class, and the objects are
 * serialized with their references turned from instance IDs into file and local IDs.
 * InitializeDataBuilder has to run before a build, since classes are found by name; script
 * components and game tables also need StartDataBuilderScripting. Build state lives in file-level
 * globals, so one build runs at a time.
 */
#include "tools/databuilder/DataBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <set>
#include <sstream>
#include <vector>
#include <unistd.h>

#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "tools/databuilder/AvatarRigs.h"
#include "tools/databuilder/ClipAssets.h"
#include "tools/databuilder/ControllerFields.h"
#include "tools/databuilder/MeshAssets.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Runtime/Camera/Camera.h"
#include "tools/databuilder/LightingFields.h"
#include "tools/databuilder/LightProbeFields.h"
#include "tools/databuilder/TextFields.h"
#include "tools/databuilder/UIFields.h"
#include "tools/databuilder/ReflectionProbeFields.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "tools/databuilder/AudioAssets.h"
#include "tools/databuilder/AudioMixerAssets.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "platform/managed/ManagedRuntime.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/ProjectSettings/ZeruzConnectSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "tools/databuilder/ParticleSystemFields.h"
#include "tools/databuilder/QualityFields.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Strings/Common/Version.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "tools/databuilder/GUIStyleFields.h"
#include "tools/databuilder/ScriptFields.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/MaterialLifecycle.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "tools/databuilder/TextureFields.h"
#include "tools/databuilder/RenderTextureFields.h"
#include "tools/databuilder/VideoFields.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "tools/databuilder/SpriteFields.h"
#include "tools/databuilder/TrackWriter.h"
#include "tools/shaderpacker/ComputeShaderPacker.h"
#include "tools/shaderpacker/ShaderPacker.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
// The packed program entries of the shaders being built, kept until their
// files are written.
std::vector<std::unique_ptr<ShaderProgramBlobs>> g_ShaderBlobs;
// The resource files of streamed textures begun by the current build.
std::set<std::string> g_StartedTextureResources;

// Reads a shader description, packs its programs and names the shader after the description. The
// packed blobs belong to g_ShaderBlobs and the shader only points at them, so that list must
// outlast both the writing of the shader's file and the shader object.
bool PackBuilderShader(Shader& shader, const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ShaderDescription description;
    // A file that did not open leaves the stream failed, and the parser is then skipped. With
    // error still empty the message ends at the path; otherwise the parser's reason follows it.
    if (!in || !ParseShaderDescription(text.str(), description, error))
    {
        error = "cannot pack shader " + path + (error.empty() ? std::string() : ": " + error);
        return false;
    }
    // The packer gets the folder of the description: "shaders/water.txt" gives "shaders", and a
    // bare "water.txt" gives ".".
    const size_t slash = path.find_last_of('/');
    // Each entry is allocated on its own, so its address stays the same when the vector grows for
    // a later shader. Shaders packed earlier keep pointing at it.
    g_ShaderBlobs.emplace_back(new ShaderProgramBlobs());
    if (!PackShader(description, slash == std::string::npos ? "." : path.substr(0, slash), shader, *g_ShaderBlobs.back(), error))
    {
        error = "cannot pack shader " + path + ": " + error;
        return false;
    }
    shader.SetName(description.name.c_str());
    // A plain pointer without ownership: clearing g_ShaderBlobs while this shader can still be
    // written would leave it dangling.
    shader.SetProgramBlobsForWriting(g_ShaderBlobs.back().get());
    return true;
}

// One "object" line with the field lines under it. The engine object exists as soon as its line is
// read, while the fields wait until the whole description has been read, so a field can name an
// object described further down or in a later file.
struct PendingObject
{
    int64_t localID = 0;
    Object* object = nullptr;
    // The key and the words after it, in the order of the description. The order counts, since a
    // repeated key either overrides the earlier value or appends to a list, depending on the
    // field.
    std::vector<std::pair<std::string, std::vector<std::string>>> fields;
    // The number of the "object" line. Errors met while fields are applied report this line, not
    // that of the field itself.
    int line = 0;
    // Set by the first Apply. Script assets are applied in an early pass over the files, and this
    // flag keeps WriteFile from applying their lines a second time.
    bool applied = false;
};

struct PendingFile
{
    std::string name;
    // The format version used unless a "version" line gives another; the parser takes 7 to 17.
    int version = 17;
    bool bigEndian = false;
    bool typeTrees = true;
    // Paths in the order of the "external" lines. The position is the file ID used in references:
    // file ID 1 is externals[0], and 0 means this file itself.
    std::vector<std::string> externals;
    std::vector<PendingObject> objects;
    // Stand-ins for objects of other files, named "FILEID:LOCALID": never
    // written, only their references are.
    std::vector<Object*> standIns;
    // Maps an instance ID to a file ID and local ID as seen from this file. Find fills it while
    // fields are applied and ToFileReference reads it while writing. It is kept per file because
    // the same object can have another file ID in a file with a different list of externals.
    std::map<int32_t, std::pair<int32_t, int64_t>> externalPlaces;
};

// The file being written: instance IDs of its objects to local IDs.
const std::map<int32_t, int64_t>* s_LocalIDs = nullptr;
// Both pointers aim at data of the running WriteFile call and are set only while it writes
// objects. Outside that span they are null, and ToFileReference then gives the null reference.
const std::map<int32_t, std::pair<int32_t, int64_t>>* s_ExternalPlaces = nullptr;

// Writing side of the hooks: turns an instance ID into the pair stored in the file. An object with
// local ID 5 in this file gives file 0, path 5; one referred to as "2:7" gives file 2, path 7. An
// ID found in neither map stays 0 and 0, a null reference. The external map is looked up second,
// so its place wins if an ID is in both.
void ToFileReference(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    if (s_LocalIDs == nullptr || instanceID == 0)
        return;
    auto it = s_LocalIDs->find(instanceID);
    if (it != s_LocalIDs->end())
        pathID = it->second;
    if (s_ExternalPlaces == nullptr)
        return;
    auto ext = s_ExternalPlaces->find(instanceID);
    if (ext != s_ExternalPlaces->end())
        fileID = ext->second.first, pathID = ext->second.second;
}

// Reading side of the hooks. It resolves every place to the null instance ID, since WriteFile only
// writes while these hooks are installed.
int32_t FromFileReference(int32_t, int64_t) { return 0; }

// Installed by address, so it has to live as long as the hooks are in use; static storage takes
// care of that.
const PersistentReferenceHooks s_Hooks{&ToFileReference, &FromFileReference};

// Reads exactly count numbers. A different number of words fails before out is touched, but a
// malformed word fails midway with the earlier entries already written, so callers use out only
// after a true result.
bool ParseFloats(const std::vector<std::string>& values, float* out, size_t count)
{
    if (values.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(values[i].c_str(), &end);
        // The whole word has to be a number. An end at the start means that nothing was read, and
        // a character left over means trailing text: "1.5" and "1e3" pass, "1.5f" fails.
        if (end == values[i].c_str() || *end != '\0')
            return false;
    }
    return true;
}

// Reads one whole decimal word. The base is fixed at 10, so "010" is ten and "0x10" fails at the
// x. strtoll clamps a number that is too large to the limits of long long, so a caller's range
// test after this call catches overflow as well.
bool ParseInt(const std::string& text, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0';
}

// Puts a text back together from its words with one space between them. The parser splits on white
// space, so a run of several spaces in the description comes out as a single one.
std::string Join(const std::vector<std::string>& values)
{
    std::string s;
    for (size_t i = 0; i < values.size(); ++i)
        s += (i ? " " : "") + values[i];
    return s;
}

// "bytes PATH": the asset holds the file's bytes as they are.
bool SetTextAssetFileBytes(TextAsset& text, const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The form used throughout this code for failures: the comma operator assigns the message
    // first and then returns false. Here it covers a file that could not be opened.
    if (!in)
        return error = "cannot read " + path, false;
    const std::string data = bytes.str();
    // The length is passed along with the pointer because the bytes may contain zeros.
    text.SetScript(data.data(), data.size());
    return true;
}

// The lines of the game tables being described, by asset and kind.
std::map<TextAsset*, std::pair<std::string, std::string>> g_GameTables;

// "game KIND WORDS...": one line of a game data table, which the game's own
// writer (Game.GameDataWriter::Write in the scripting domain) turns into the
// asset's bytes after each line.
bool AddGameTableLine(TextAsset& text, const std::vector<std::string>& values, std::string& error)
{
    // Holds the table's kind and the text of its lines so far. The key is the asset's address,
    // which a later build may get again for another asset, so the map has to be emptied between
    // builds.
    std::pair<std::string, std::string>& table = g_GameTables[&text];
    // The first line fixes the kind, and a later line with another kind is refused before anything
    // is added to the table.
    if (!table.first.empty() && table.first != values[0])
        return error = "one game table kind per asset", false;
    table.first = values[0];
    // Lines pile up as text, each closed by a newline. After "game items sword 3" and "game items
    // bow 1" the kind is "items" and the text holds the two lines "sword 3" and "bow 1".
    table.second += Join(std::vector<std::string>(values.begin() + 1, values.end())) + "\n";
    ScriptingClassPtr writer = GetScriptingClass("Game.dll", "Game", "GameDataWriter");
    ScriptingMethodPtr write = writer != nullptr ? ScriptingClassGetMethodByName(writer, "Write") : nullptr;
    if (write == nullptr)
        return error = "no Game.GameDataWriter::Write (a running scripting domain with the game's classes is needed)", false;
    // The writer gets the whole table each time, not the new line alone, so the call for the last
    // line leaves the complete bytes. The arguments go in as kind first, then text.
    ScriptingInvocation call(write);
    call.AddString(table.first.c_str());
    call.AddString(table.second.c_str());
    ScriptingExceptionPtr exception = nullptr;
    // A managed exception comes back through the out parameter. Either that or a null array makes
    // the line fail, and the exception's class name goes into the message when there is one.
    ScriptingArrayPtr bytes = static_cast<ScriptingArrayPtr>(ScriptingInvocation::InvokeChecked(call, &exception));
    if (exception != nullptr || bytes == nullptr)
        return error = "the game's writer refused the " + table.first + " line '" + Join(values) + "'" +
                       (exception != nullptr ? std::string(" (") + ScriptingClassGetName(ScriptingObjectGetClass(exception)) + ")" : std::string()),
               false;
    // Element 0 does not exist in an empty array, so its address is asked for only when there is
    // at least one byte; otherwise the asset is set to length 0.
    const uintptr_t n = ScriptingArrayLength(bytes);
    text.SetScript(n > 0 ? static_cast<const char*>(ScriptingArrayElementPtr(bytes, 0, 1)) : "", n);
    return true;
}


// Applies the field lines of described objects to the engine objects. Several classes are built up
// over many lines (textures, mixers, controllers, tracks, quality levels), and what has been
// gathered so far is kept here by object, so the lines of one object must all pass through the
// same Builder. WriteFile makes one for each file.
class Builder
{
public:
    // Filled where the reason for a failure is known. If a field returns false and this is still
    // empty, the callers put in the general "unknown or malformed field" message, so code that
    // knows more should set it first.
    std::string error;
    // Every file of the description, for references into other files.
    std::vector<PendingFile>* files = nullptr;
    // Where streamed texture pixels go, and the resource files begun.
    std::string folder;
    // Points at the set shared by the builders of one build. When it is null, Apply gives the
    // texture an empty set of its own.
    std::set<std::string>* startedResources = nullptr;
    // What the mixer and controller lines have described so far. Indexing makes an empty
    // description at the first line of an object, and each later line adds to it.
    std::map<AudioMixer*, MixerDescription> m_Mixers;
    std::map<AnimatorController*, databuilder::ControllerDescription> m_Controllers;

    // Runs the field lines of one object in order and stops at the first that fails. Textures need
    // a closing step after the last line. An object applied before counts as success and is left
    // alone.
    bool Apply(PendingFile& file, PendingObject& pending)
    {
        if (pending.applied)
            return true;
        // Marked before the lines run. A failing line ends the build, so a half-applied object is
        // not tried again.
        pending.applied = true;
        Object* o = pending.object;
        for (auto& [key, values] : pending.fields)
        {
            if (!ApplyField(file, o, key, values))
            {
                if (error.empty())
                    error = "unknown or malformed field '" + key + "' for " + o->GetClassName();
                return false;
            }
        }
        // Texture lines change only the gathered state in m_Textures and not the object. The
        // texture is filled here, once all its lines are known, so the order of size, format and
        // pixel lines is settled in that state.
        if (Texture2D* texture = dynamic_cast<Texture2D*>(o))
        {
            std::set<std::string> local;
            return FinishBuilderTexture(*texture, m_Textures[o], folder, startedResources != nullptr ? *startedResources : local, error);
        }
        if (LayeredTexture* layered = dynamic_cast<LayeredTexture*>(o))
            return FinishBuilderLayeredTexture(*layered, m_Textures[o], error);
        return true;
    }

    // A script component's "script" lines, taken out of its fields.
    bool ApplyScriptLines(PendingFile& file, PendingObject& pending)
    {
        // Objects that are not script components, and those already applied, have nothing to take
        // out. Both count as success, so WriteFile can call this for all objects of a file.
        MonoBehaviour* behaviour = pending.applied ? nullptr : dynamic_cast<MonoBehaviour*>(pending.object);
        if (behaviour == nullptr)
            return true;
        // The first loop only finds out what comes first. With "field speed 3" ahead of "script 4"
        // the function returns true and leaves the lines untouched; Apply then meets the field
        // while there is no instance and reports it.
        auto& fields = pending.fields;
        // A field before the script stays where it is, to be refused.
        for (const auto& [key, values] : fields)
            if (key == "script")
                break;
            else if (key == "field" || key == "style")
                return true;
        // A script line is removed once it has been applied, so that Apply does not set the script
        // again later. erase gives the next element, which is why the iterator moves on by itself
        // only past lines that are kept.
        for (auto it = fields.begin(); it != fields.end();)
        {
            if (it->first != "script")
            {
                ++it;
                continue;
            }
            if (!ApplyField(file, behaviour, it->first, it->second))
            {
                if (error.empty())
                    error = std::string("unknown or malformed field 'script' for ") + behaviour->GetClassName();
                return false;
            }
            it = fields.erase(it);
        }
        return true;
    }

private:
    std::set<std::pair<const Object*, std::string>> m_RegistryReferences;

    // Filled by texture lines and used up by Apply after the last of them.
    std::map<Object*, TextureBuildState> m_Textures;
    // The level each quality settings object's "levelfield" lines change.
    std::map<Object*, int> m_QualityLevels;
    // The track description each text asset's "track" lines build up.
    std::map<Object*, trackwriter::TrackDescription> m_Tracks;
    // Animator: controller REFERENCE, avatar REFERENCE, culling N, update N,
    // and the switches enabled, rootmotion, hierarchy, keepstate (0/1).
    bool ApplyAnimatorField(PendingFile& file, Animator& animator, const std::string& key, const std::vector<std::string>& values)
    {
        if (values.size() != 1)
            return false;
        long long n = 0;
        if (key == "controller")
        {
            Object* c = Find(file, values[0], TypeOf<AnimatorController>());
            if (c == nullptr || !c->IsDerivedFromType(TypeOf<RuntimeAnimatorController>()))
                return false;
            animator.SetRuntimeAnimatorController(static_cast<RuntimeAnimatorController*>(c));
            return true;
        }
        if (key == "avatar")
        {
            Object* a = Find(file, values[0], TypeOf<Avatar>());
            // One chain of tests: a missing object or one of another class gives false, and only
            // an avatar reaches the setter, after which the comma yields true.
            return a != nullptr && a->IsDerivedFromType(TypeOf<Avatar>()) && (animator.SetAvatar(static_cast<Avatar*>(a)), true);
        }
        // Both modes run from 0 to 2. A value such as 5 does not enter here and is then refused by
        // the test for 0 or 1 below.
        if ((key == "culling" || key == "update") && ParseInt(values[0], n) && n >= 0 && n <= 2)
        {
            if (key == "culling")
                animator.SetCullingMode(static_cast<int>(n));
            else
                animator.SetUpdateMode(static_cast<int>(n));
            return true;
        }
        // The switches are strict: a word other than 0 or 1 is an error. Many flags of other
        // classes instead take anything but "1" as off.
        if (values[0] != "0" && values[0] != "1")
            return false;
        const bool on = values[0] == "1";
        if (key == "enabled")
            return animator.SetEnabledFlagFromData(on), true;
        if (key == "rootmotion")
            return animator.SetApplyRootMotion(on), true;
        if (key == "hierarchy")
            return animator.SetHasTransformHierarchy(on), true;
        if (key == "keepstate")
            return animator.SetKeepAnimatorControllerStateOnDisable(on), true;
        return false;
    }

    // Resolves a reference written in the description. "7" is the object with local ID 7 in this
    // file, and "2:7" is object 7 of the file named by the second "external" line. The result may
    // be of any class when the object is described, so callers check it; standInType matters only
    // for an external object that has to be made up. Null means failure.
    Object* Find(PendingFile& file, const std::string& text, const RuntimeTypeRecord* standInType)
    {
        long long id = 0;
        const size_t colon = text.find(':');
        if (colon != std::string::npos)
        {
            long long fileID = 0;
            // File IDs count from 1 up to the number of "external" lines read for this file. Local
            // ID 0 is refused because it stands for the null reference.
            if (!ParseInt(text.substr(0, colon), fileID) || !ParseInt(text.substr(colon + 1), id) || fileID < 1 ||
                fileID > static_cast<long long>(file.externals.size()) || id == 0)
            {
                error = "no external object " + text + " in this file";
                return nullptr;
            }
            // An object of another file of this description is taken itself,
            // so that its class and fields are known.
            if (Object* real = FindInFileNamed(file.externals[static_cast<size_t>(fileID - 1)], id))
            {
                // The real object is not among this file's local IDs, so without this entry
                // ToFileReference would write a null reference for it.
                file.externalPlaces[real->GetInstanceID()] = {static_cast<int32_t>(fileID), id};
                return real;
            }
            Object* standIn = Object::Produce(standInType, standInType, 0, kMemBaseObject, kCreateObjectDefault);
            file.standIns.push_back(standIn);
            file.externalPlaces[standIn->GetInstanceID()] = {static_cast<int32_t>(fileID), id};
            return standIn;
        }
        // A word that is no number returns null without setting error, so the caller's own message
        // or the general one is used.
        if (!ParseInt(text, id))
            return nullptr;
        for (PendingObject& p : file.objects)
            if (p.localID == id)
                return p.object;
        error = "no object with local ID " + text + " in this file";
        return nullptr;
    }

    Object* FindInFileNamed(const std::string& path, long long localID)
    {
        if (files == nullptr)
            return nullptr;
        const size_t slash = path.find_last_of('/');
        // An external may be given with a folder while described files have plain names.
        // "library/shared.assets" is therefore compared both whole and as "shared.assets".
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        for (PendingFile& f : *files)
            if (f.name == name || f.name == path)
                for (PendingObject& p : f.objects)
                    if (p.localID == localID)
                        return p.object;
        return nullptr;
    }

    // AudioSource: clip REFERENCE, enabled, playonawake, loop, mute (0/1),
    // volume, pitch, spatialblend, mindistance, maxdistance, pan, priority.
    bool ApplyAudioSourceField(PendingFile& file, AudioSource& source, const std::string& key, const std::vector<std::string>& values)
    {
        if (values.size() != 1)
            return false;
        const std::string& v = values[0];
        if (key == "clip")
        {
            AudioClip* clip = dynamic_cast<AudioClip*>(Find(file, v, TypeOf<AudioClip>()));
            // The source stores the clip's instance ID, which the hooks turn into a file reference
            // when the source is written. The same holds for the other references set by ID in
            // this class.
            return clip != nullptr && (source.m_AudioClip.m_InstanceID = clip->GetInstanceID(), true);
        }
        if (key == "output")
        {
            AudioMixerGroup* group = dynamic_cast<AudioMixerGroup*>(Find(file, v, TypeOf<AudioMixerGroup>()));
            return group != nullptr && (source.m_OutputAudioMixerGroup.m_InstanceID = group->GetInstanceID(), true);
        }
        const bool flag = v == "1";
        // Flags are tried only for a bare 0 or 1. A number key with such a value matches none of
        // them and goes on: "volume 1" passes this block and is read as a number below.
        if (v == "0" || v == "1")
        {
            if (key == "enabled")
                return source.SetEnabledFlagFromData(flag), true;
            if (key == "playonawake")
                return source.m_PlayOnAwake = flag, true;
            if (key == "loop")
                return source.m_Loop = flag, true;
            if (key == "mute")
                return source.m_Mute = flag, true;
        }
        float f = 0;
        if (!ParseFloats(values, &f, 1))
            return false;
        if (key == "volume")
            return source.m_Volume = f, true;
        if (key == "pitch")
            return source.m_Pitch = f, true;
        if (key == "spatialblend")
            return source.SetSpatialBlend(f), true;
        if (key == "mindistance")
            return source.m_MinDistance = f, true;
        if (key == "maxdistance")
            return source.m_MaxDistance = f, true;
        if (key == "pan")
            return source.m_Pan2D = f, true;
        // The priority goes through the float parser like the other numbers and loses any fraction
        // in the cast: "128.9" becomes 128.
        if (key == "priority")
            return source.m_Priority = static_cast<int32_t>(f), true;
        return false;
    }

    // Handles a script component. Its "script" line makes the managed instance, and "field" and
    // "style" lines then write into that instance, so they fail as long as there is none.
    // WriteFile runs ApplyScriptLines over the whole file first for this reason.
    bool ApplyBehaviourField(PendingFile& file, MonoBehaviour* b, const std::string& key, const std::vector<std::string>& values)
    {
        if (key == "enabled" && values.size() == 1 && (values[0] == "0" || values[0] == "1"))
            return b->SetEnabledFlagFromData(values[0] == "1"), true;
        if (key == "script" && values.size() == 1)
        {
            MonoScript* script = dynamic_cast<MonoScript*>(Find(file, values[0], TypeOf<MonoScript>()));
            if (script == nullptr)
            {
                if (error.empty())
                    error = "no script asset " + values[0];
                return false;
            }
            if (script->GetScriptClassName().empty())
                return error = "the script asset " + values[0] + " must be described in this description, before its users", false;
            // The cache links the asset to its managed class and is built at the first use; the
            // class is asked for only after that.
            if (script->GetScriptCache() == nullptr)
                script->RebuildCache();
            if (script->GetClass() == nullptr)
                return error = std::string("no script class ") + script->GetScriptFullClassName().c_str() + " in " +
                               script->GetAssemblyName().c_str() + " (a running scripting domain with the class is needed)", false;
            b->SetScript(script);
            // Success is judged by whether SetScript left an instance behind, because the later
            // field lines write into it.
            return b->GetInstance() != nullptr || (error = "the script component could not be made", false);
        }
        if (key == "field" && !values.empty())
        {
            if (b->GetInstance() == nullptr)
                return error = "a field before the script", false;
            const std::vector<std::string> words(values.begin() + 1, values.end());
            // Captures by reference, so it must not be kept beyond the SetScriptField call. The
            // class expected by the field chooses what an undescribed external object is made as,
            // and the reason for a failed lookup is handed back through why.
            ObjectResolver resolve = [&](const std::string& reference, ScriptingClassPtr expected, std::string& why) -> Object* {
                // An object of a file this description does not build stands
                // in as the field's own class (a font, a clip), a game
                // object where that class has no concrete native type.
                const RuntimeTypeRecord* type = expected != nullptr ? GetNativeTypeForScriptingClass(expected) : nullptr;
                Object* target = Find(file, reference, type != nullptr && !type->isAbstract ? type : TypeOf<GameObject>());
                if (target == nullptr)
                    why = error.empty() ? "no object " + reference : error;
                return target;
            };
            return SetScriptField(b->GetInstance(), values[0], words, resolve, error);
        }
        if (key == "style" && values.size() >= 2)
        {
            if (b->GetInstance() == nullptr)
                return error = "a style before the script", false;
            ObjectResolver resolve = [&](const std::string& reference, ScriptingClassPtr, std::string& why) -> Object* {
                // References inside a style are looked up as textures, whatever class the caller
                // expected.
                Object* target = Find(file, reference, TypeOf<Texture2D>());
                if (target == nullptr)
                    why = error.empty() ? "no object " + reference : error;
                return target;
            };
            return SetScriptStyleField(b->GetInstance(), values[0], values[1], std::vector<std::string>(values.begin() + 2, values.end()), resolve, error);
        }
        return false;
    }

    // "axis name, type, positive, negative, alt positive, alt negative,
    // gravity, dead, sensitivity, snap, axis, invert, joystick": buttons by
    // key name.  The first axis line of the input manager replaces the
    // default table; the others append.
    bool m_AxesGiven = false;
    // Parses one axis line fully before touching the axis table, so a malformed line leaves the
    // table as it was.
    bool AddAxis(const std::vector<std::string>& values)
    {
        std::vector<std::string> parts;
        std::string part;
        // The words are joined again and split on commas because names may contain spaces: "Move
        // X, 2" gives the parts "Move X" and "2". The extra comma at the end closes the last part,
        // which would otherwise never be stored.
        for (char c : Join(values) + ",")
        {
            if (c != ',')
            {
                part.push_back(c);
                continue;
            }
            // Trims spaces on both sides. A part that is empty or all spaces is kept as an empty
            // string, so the count of 13 still holds and an unused key can be left blank.
            const size_t first = part.find_first_not_of(' ');
            const size_t last = part.find_last_not_of(' ');
            parts.push_back(first == std::string::npos ? std::string() : part.substr(first, last - first + 1));
            part.clear();
        }
        if (parts.size() != 13)
            return false;
        long long type, snap, source, invert, joy;
        float numbers[3];
        if (!ParseInt(parts[1], type) || !ParseFloats({parts[6], parts[7], parts[8]}, numbers, 3) || !ParseInt(parts[9], snap) ||
            !ParseInt(parts[10], source) || !ParseInt(parts[11], invert) || !ParseInt(parts[12], joy))
            return false;
        // Parts 2 to 5 are the four key names. Blank means no key, but a name that StringToKey
        // answers with 0 is treated as unknown and refuses the line.
        for (int i = 2; i <= 5; ++i)
            if (!parts[static_cast<size_t>(i)].empty() && StringToKey(parts[static_cast<size_t>(i)]) == 0)
                return false;
        InputAxis axis(parts[0]);
        axis.type = static_cast<int>(type);
        axis.positiveButton = StringToKey(parts[2]);
        axis.negativeButton = StringToKey(parts[3]);
        axis.altPositiveButton = StringToKey(parts[4]);
        axis.altNegativeButton = StringToKey(parts[5]);
        axis.gravity = numbers[0];
        axis.dead = numbers[1];
        axis.sensitivity = numbers[2];
        axis.snap = snap != 0;
        axis.axis = static_cast<int>(source);
        axis.invert = invert != 0;
        axis.joyNum = static_cast<int>(joy);
        // The table changed is the one of the process's input manager, not a member of the
        // settings object that the line stands under.
        std::vector<InputAxis>& axes = GetInputManager().GetAxes();
        if (!m_AxesGiven)
            axes.clear();
        // The flag belongs to the Builder, and WriteFile makes a new one for each file. The first
        // axis line of each file therefore starts from an empty table, and the lines after it
        // append.
        m_AxesGiven = true;
        axes.push_back(axis);
        return true;
    }

    // Finds the object's class by trying one cast or test after the other; most branches return in
    // any case, so the first match decides. Put a derived class before its base when adding one.
    // False with an empty error means that the key or its values were not understood.
    bool ApplyField(PendingFile& file, Object* o, const std::string& key, const std::vector<std::string>& values)
    {
        long long n = 0;
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(o))
            return ApplyBehaviourField(file, behaviour, key, values);
        if (GameObject* go = dynamic_cast<GameObject*>(o))
        {
            if (key == "name")
                return go->SetName(Join(values).c_str()), true;
            // Layers are bit positions in 32-bit masks, hence 0 to 31.
            if (key == "layer" && values.size() == 1 && ParseInt(values[0], n) && n >= 0 && n < 32)
                return go->SetLayer(static_cast<uint32_t>(n)), true;
            if (key == "tag" && values.size() == 1 && ParseInt(values[0], n) && n >= 0 && n <= 0xFFFF)
                return go->SetTag(static_cast<uint16_t>(n)), true;
            if (key == "active" && values.size() == 1)
                return go->SetSelfActiveFromData(values[0] == "1"), true;
            if (key == "component" && values.size() == 1)
            {
                Zeruz::Component* c = dynamic_cast<Zeruz::Component*>(Find(file, values[0], TypeOf<Zeruz::Component>()));
                if (c == nullptr)
                    return false;
                // The component is attached without being woken. WriteFile wakes the transforms
                // after the game objects of the file have their components, and the components'
                // own fields follow after that.
                go->AppendComponentNoAwake(c);
                return true;
            }
            return false;
        }
        if (Transform* t = dynamic_cast<Transform*>(o))
        {
            float f[4];
            // RectTransform: sizedelta W H, anchoredposition X Y, pivot X Y,
            // anchors MINX MINY MAXX MAXY.
            if (UI::RectTransform* r = dynamic_cast<UI::RectTransform*>(t))
            {
                if (key == "sizedelta" && ParseFloats(values, f, 2))
                    return r->SetSizeDelta(Vector2f(f[0], f[1])), true;
                if (key == "anchoredposition" && ParseFloats(values, f, 2))
                    return r->SetAnchoredPosition(Vector2f(f[0], f[1])), true;
                if (key == "pivot" && ParseFloats(values, f, 2))
                    return r->SetPivot(Vector2f(f[0], f[1])), true;
                if (key == "anchors" && ParseFloats(values, f, 4))
                    return r->SetAnchorMin(Vector2f(f[0], f[1])), r->SetAnchorMax(Vector2f(f[2], f[3])), true;
            }
            // A RectTransform whose key or numbers matched none of the cases above also takes
            // these keys.
            if (key == "position" && ParseFloats(values, f, 3))
                return t->SetLocalPosition(Vector3f(f[0], f[1], f[2])), true;
            if (key == "scale" && ParseFloats(values, f, 3))
                return t->SetLocalScale(Vector3f(f[0], f[1], f[2])), true;
            if (key == "rotation" && ParseFloats(values, f, 4))
                return t->SetLocalRotation(Quaternionf(f[0], f[1], f[2], f[3])), true;
            if (key == "parent" && values.size() == 1)
            {
                Transform* parent = dynamic_cast<Transform*>(Find(file, values[0], TypeOf<Transform>()));
                // The parent change asks to keep local values, so a "position" line means the same
                // before and after a "parent" line. If the transform refuses the parent, the field
                // fails.
                return parent != nullptr && t->SetParent(parent, Transform::kKeepLocal);
            }
            return false;
        }
        // Any other key for this object passes the remaining tests and ends at the final return as
        // unknown.
        if (dynamic_cast<InputManagerSettings*>(o) != nullptr && key == "axis")
            return AddAxis(values);
        if (TimeManagerSettings* time = dynamic_cast<TimeManagerSettings*>(o))
        {
            // fixedtimestep S, maximumtimestep S, timescale X,
            // maximumparticletimestep S.
            float f = 0;
            // Each key of this object takes a single number, so the value is parsed before the key
            // is looked at.
            if (!ParseFloats(values, &f, 1))
                return false;
            if (key == "fixedtimestep")
                return time->m_FixedTimestep = f, true;
            if (key == "maximumtimestep")
                return time->m_MaximumAllowedTimestep = f, true;
            if (key == "timescale")
                return time->m_TimeScale = f, true;
            if (key == "maximumparticletimestep")
                return time->m_MaximumParticleTimestep = f, true;
            return false;
        }
        if (TagManager* tags = dynamic_cast<TagManager*>(o))
        {
            if (key == "tag" && values.size() == 1)
            {
                // The description does not pick the number: the tag gets the first user number
                // that has no name yet. The order of the "tag" lines therefore decides the numbers
                // that game objects have to use.
                uint32_t number = kFirstUserTag;
                while (!tags->TagToString(number).empty() && number < kLastUserTag)
                    ++number;
                tags->RegisterTag(number, core::string(values[0].c_str()));
                return true;
            }
            // Names can be given to layers 8 to 31 only; a lower number makes the line fail. The
            // name is all the words after the number.
            if (key == "layer" && values.size() >= 2 && ParseInt(values[0], n) && n >= 8 && n < 32)
            {
                std::vector<std::string> rest(values.begin() + 1, values.end());
                tags->RegisterLayer(static_cast<uint32_t>(n), core::string(Join(rest).c_str()));
                return true;
            }
            return false;
        }
        if (PhysicsManager* physics = dynamic_cast<PhysicsManager*>(o))
        {
            float f[3];
            if (key == "gravity" && ParseFloats(values, f, 3))
                return physics->m_Gravity = Vector3f(f[0], f[1], f[2]), true;
            if (key == "autosync" && values.size() == 1)
                return physics->m_AutoSyncTransforms = values[0] == "1", true;
            if (key == "reusecollisions" && values.size() == 1)
                return physics->m_ReuseCollisionCallbacks = values[0] == "1", true;
            if (key == "ignorelayers" && values.size() == 2 && ParseInt(values[0], n) && n >= 0 && n < 32)
            {
                long long m = 0;
                if (!ParseInt(values[1], m) || m < 0 || m >= 32)
                    return false;
                // The matrix holds each pair twice, so both rows must change together.
                // "ignorelayers 8 9" clears bit 9 in row 8 and bit 8 in row 9; with the same layer
                // twice, the one bit is cleared two times without harm.
                physics->m_LayerCollisionMatrix[static_cast<size_t>(n)] &= ~(1u << m);
                physics->m_LayerCollisionMatrix[static_cast<size_t>(m)] &= ~(1u << n);
                return true;
            }
            return false;
        }
        if (Rigidbody* body = dynamic_cast<Rigidbody*>(o))
        {
            float f = 0;
            if (key == "mass" && ParseFloats(values, &f, 1))
                return body->m_Mass = f, true;
            if (key == "drag" && ParseFloats(values, &f, 1))
                return body->m_Drag = f, true;
            if (key == "kinematic" && values.size() == 1)
                return body->m_IsKinematic = values[0] == "1", true;
            if (key == "gravity" && values.size() == 1)
                return body->m_UseGravity = values[0] == "1", true;
            if (key == "interpolate" && values.size() == 1 && ParseInt(values[0], n) && n >= 0 && n <= 2)
                return body->m_Interpolate = static_cast<uint8_t>(n), true;
            if (key == "constraints" && values.size() == 1 && ParseInt(values[0], n) && n >= 0 && n <= 126)
                return body->m_Constraints = static_cast<int32_t>(n), true;
            if (key == "collisiondetection" && values.size() == 1 && ParseInt(values[0], n) && n >= 0 && n <= 3)
                return body->m_CollisionDetection = static_cast<int32_t>(n), true;
            return false;
        }
        // Trigger and enabled are shared by the collider classes and come first. Box and sphere
        // follow with their own keys; "center" exists in both and goes to the member of the class
        // at hand.
        if (Collider* collider = dynamic_cast<Collider*>(o))
        {
            float f[3];
            if (key == "trigger" && values.size() == 1)
                return collider->SetIsTriggerFromData(values[0] == "1"), true;
            if (key == "enabled" && values.size() == 1)
                return collider->SetEnabledFromData(values[0] == "1"), true;
            if (BoxCollider* box = dynamic_cast<BoxCollider*>(o))
            {
                if (key == "size" && ParseFloats(values, f, 3))
                    return box->m_Size = Vector3f(f[0], f[1], f[2]), true;
                if (key == "center" && ParseFloats(values, f, 3))
                    return box->m_Center = Vector3f(f[0], f[1], f[2]), true;
            }
            if (SphereCollider* sphere = dynamic_cast<SphereCollider*>(o))
            {
                if (key == "radius" && ParseFloats(values, f, 1))
                    return sphere->m_Radius = f[0], true;
                if (key == "center" && ParseFloats(values, f, 3))
                    return sphere->m_Center = Vector3f(f[0], f[1], f[2]), true;
            }
            return false;
        }
        // Particle systems are recognised by a function instead of a cast. Keys that refer to
        // other objects are resolved here, because ApplyParticleSystemField gets no way to look up
        // references.
        if (IsParticleSystemObject(o))
        {
            if (const char* className = ParticleShapeReferenceClass(key))
            {
                Object* target = values.size() == 1 ? Find(file, values[0], FindTypeByName(className)) : nullptr;
                // Needed because Find returns a described object whatever its class is. A wrong
                // number of words also arrives here, as a null target, and gets the same message.
                if (target == nullptr || !target->IsDerivedFromType(FindTypeByName(className)))
                    return error = "'" + key + "' takes a reference to a " + className, false;
                SetParticleShapeReference(*o, key, target->GetInstanceID());
                return true;
            }
            if (key == "subemitter")
            {
                Object* target = values.size() >= 2 ? Find(file, values[0], FindTypeByName("ParticleSystem")) : nullptr;
                if (target == nullptr || !target->IsDerivedFromType(FindTypeByName("ParticleSystem")))
                    return error = "'subemitter' takes a reference to a ParticleSystem first", false;
                return AddParticleSubEmitter(*o, target->GetInstanceID(), std::vector<std::string>(values.begin() + 1, values.end()), error);
            }
            return ApplyParticleSystemField(*o, key, values, error);
        }
        if (QualitySettings* quality = dynamic_cast<QualitySettings*>(o))
        {
            // Starts at -1 and is kept between lines, so a line that selects a level affects the
            // lines after it. try_emplace leaves an entry that already exists as it is.
            auto selected = m_QualityLevels.try_emplace(o, -1).first;
            return ApplyQualityField(*quality, selected->second, key, values, error);
        }
        if (PlayerSettings* p = dynamic_cast<PlayerSettings*>(o))
        {
            if (key == "company" && !values.empty())
                return p->companyName = Join(values).c_str(), true;
            if (key == "product" && !values.empty())
                return p->productName = Join(values).c_str(), true;
            if (key == "colorspace" && values.size() == 1 && ParseInt(values[0], n))
                return p->m_ActiveColorSpace = static_cast<int>(n), true;
            if (key == "splash" && values.size() == 1)
                return p->m_Splash.m_ShowZeruzSplashScreen = values[0] == "1", true;
            if (key == "cloudprojectid" && values.size() == 1)
                return p->cloudProjectId = values[0].c_str(), true;
            if (key == "gpuskinning" && values.size() == 1)
                return p->gpuSkinning = values[0] == "1", true;
            return false;
        }
        // Crash reports: crashreporting 0/1, reportserviceurl URL,
        // logbuffersize N.
        if (ZeruzConnectSettings* connect = dynamic_cast<ZeruzConnectSettings*>(o))
        {
            CrashReportingSettings& crash = connect->m_CrashReportingSettings;
            if (key == "crashreporting" && values.size() == 1)
                return crash.m_Enabled = values[0] == "1", true;
            if (key == "reportserviceurl" && values.size() == 1)
                return crash.m_ServiceBaseUrl = values[0].c_str(), true;
            if (key == "logbuffersize" && values.size() == 1 && ParseInt(values[0], n) && n >= 0 && n <= UINT32_MAX)
                return crash.m_LogBufferSize = static_cast<uint32_t>(n), true;
            return false;
        }
        if (Mesh* mesh = dynamic_cast<Mesh*>(o))
            return ApplyMeshField(*mesh, key, values, error);
        // Field code in other modules gets a small lookup function instead of the Builder. It
        // works on the current file, so external references are recorded for that file.
        if (Sprite* sprite = dynamic_cast<Sprite*>(o))
            return ApplySpriteField(*sprite, key, values,
                [&](const std::string& reference, const RuntimeTypeRecord* type) { return Find(file, reference, type); }, error);
        if (SpriteAtlas* atlas = dynamic_cast<SpriteAtlas*>(o))
            return ApplySpriteAtlasField(*atlas, key, values,
                [&](const std::string& reference, const RuntimeTypeRecord* type) { return Find(file, reference, type); }, error);
        if (MeshFilter* filter = dynamic_cast<MeshFilter*>(o))
        {
            if (key != "mesh" || values.size() != 1)
                return false;
            Mesh* mesh = dynamic_cast<Mesh*>(Find(file, values[0], TypeOf<Mesh>()));
            return mesh != nullptr && (filter->SetSharedMesh(mesh->GetInstanceID()), true);
        }
        if (MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(o))
            return ApplyMeshRendererField(file, *renderer, key, values);
        if (IsParticleSystemRendererObject(o))
        {
            // The particle settings first, then what every renderer has.
            // mesh, mesh1, mesh2, mesh3 REFERENCE: the meshes of mesh mode.
            if (key.rfind("mesh", 0) == 0 && key.size() <= 5 && values.size() == 1)
            {
                // "mesh" is slot 0, and otherwise the fifth character counts: "mesh2" gives 2. A
                // letter gives a number out of range, such as 72 for "meshx", and is refused by
                // the test below.
                const int slot = key.size() == 4 ? 0 : key[4] - '0';
                Mesh* mesh = dynamic_cast<Mesh*>(Find(file, values[0], TypeOf<Mesh>()));
                if (slot < 0 || slot > 3 || mesh == nullptr)
                    return error = "'" + key + "' takes a mesh reference (mesh, mesh1, mesh2 or mesh3)", false;
                SetParticleSystemRendererMesh(*o, slot, mesh->GetInstanceID());
                return true;
            }
            if (ApplyParticleSystemRendererField(*o, key, values, error))
                return true;
            // A false result above can mean an unknown key or a bad value. Only when no error was
            // set is the key tried as one that renderers share; otherwise the particle code's own
            // message stands.
            return error.empty() && ApplyMeshRendererField(file, static_cast<Renderer&>(*o), key, values);
        }
        if (SkinnedMeshRenderer* skinned = dynamic_cast<SkinnedMeshRenderer*>(o))
            return ApplySkinnedMeshRendererField(file, *skinned, key, values);
        if (Animation* animation = dynamic_cast<Animation*>(o))
            return ApplyAnimationField(file, *animation, key, values);
        if (Avatar* avatar = dynamic_cast<Avatar*>(o))
            return ApplyAvatarField(*avatar, key, values, error);
        if (AnimationClip* clip = dynamic_cast<AnimationClip*>(o))
            return ApplyAnimationClipField(*clip, key, values, error,
                [&](const std::string& reference, const RuntimeTypeRecord* type) { return Find(file, reference, type); });
        if (Animator* animator = dynamic_cast<Animator*>(o))
            return ApplyAnimatorField(file, *animator, key, values);
        if (AnimatorController* controller = dynamic_cast<AnimatorController*>(o))
        {
            // Controllers store clips by instance ID, with 0 for none. When a lookup fails, the
            // reason is left in error by Find.
            const auto resolveClip = [&](const std::string& text) -> int32_t {
                Object* clip = Find(file, text, TypeOf<AnimationClip>());
                return clip != nullptr ? clip->GetInstanceID() : 0;
            };
            const auto resolveBehaviour = [&](const std::string& text) -> int32_t {
                Object* behaviour = Find(file, text, TypeOf<MonoBehaviour>());
                // The cast gives null both for a missing object and for one that is no script
                // component, so both come out as 0.
                return dynamic_cast<MonoBehaviour*>(behaviour) != nullptr ? behaviour->GetInstanceID() : 0;
            };
            return ApplyAnimatorControllerField(*controller, m_Controllers[controller], key, values, resolveClip, resolveBehaviour, error);
        }
        // Sound data goes into a resource file named after the file being written: "level0" uses
        // "level0.resource". Packed video clips use the same name.
        if (AudioClip* clip = dynamic_cast<AudioClip*>(o))
            return ApplyAudioClipField(*clip, file.name + ".resource", key, values, error);
        if (AudioSource* source = dynamic_cast<AudioSource*>(o))
            return ApplyAudioSourceField(file, *source, key, values);
        if (Zeruz::VideoPlayer* player = dynamic_cast<Zeruz::VideoPlayer*>(o))
            return ApplyVideoPlayerField(*player, key, values, [&](const std::string& reference, const RuntimeTypeRecord* type) {
                // The class is checked here, so a described object of another class is reported as
                // 0, just like a missing one.
                Object* target = Find(file, reference, type);
                return target != nullptr && target->IsDerivedFromType(type) ? target->GetInstanceID() : 0;
            });
        if (VideoClip* clip = dynamic_cast<VideoClip*>(o))
        {
            if (key == "pack" && values.size() == 1)
                return PackVideoClip(*clip, file.name + ".resource", values[0], error);
            return ApplyVideoClipField(*clip, key, values);
        }
        if (AudioMixer* mixer = dynamic_cast<AudioMixer*>(o))
        {
            // group REF NAME [PARENT] and snapshot REF NAME name their objects.
            std::vector<std::string> rest = values;
            AudioMixerGroup* group = nullptr;
            AudioMixerSnapshot* snapshot = nullptr;
            if ((key == "group" || key == "snapshot") && !values.empty())
            {
                // The first word names the group or snapshot object and the key decides which
                // class it must have. For other keys both pointers stay null.
                Object* target = Find(file, values[0], key == "group" ? TypeOf<AudioMixerGroup>() : TypeOf<AudioMixerSnapshot>());
                group = dynamic_cast<AudioMixerGroup*>(target);
                snapshot = dynamic_cast<AudioMixerSnapshot*>(target);
                if (key == "group" ? group == nullptr : snapshot == nullptr)
                    return error.empty() ? (error = "'" + values[0] + "' is no " + (key == "group" ? "AudioMixerGroup" : "AudioMixerSnapshot"), false) : false;
                // The reference has been used up, so ApplyMixerField sees the name as its first
                // word.
                rest.erase(rest.begin());
            }
            if (key == "name")
                return mixer->SetName(Join(values).c_str()), true;
            return ApplyMixerField(m_Mixers[mixer], *mixer, key, rest, group, snapshot, error);
        }
        if (AudioLowPassFilter* filter = dynamic_cast<AudioLowPassFilter*>(o))
        {
            float f = 0;
            if (key == "enabled" && values.size() == 1 && (values[0] == "0" || values[0] == "1"))
                return filter->SetEnabledFlagFromData(values[0] == "1"), true;
            if (key == "cutoff" && ParseFloats(values, &f, 1))
                return filter->SetCutoffFrequency(f), true;
            if (key == "resonance" && ParseFloats(values, &f, 1))
                return filter->m_LowpassResonanceQ = f, true;
            return false;
        }
        if (AudioReverbZone* zone = dynamic_cast<AudioReverbZone*>(o))
        {
            float f = 0;
            if (key == "enabled" && values.size() == 1 && (values[0] == "0" || values[0] == "1"))
                return zone->SetEnabledFlagFromData(values[0] == "1"), true;
            if (key == "mindistance" && ParseFloats(values, &f, 1))
                return zone->m_MinDistance = f, true;
            if (key == "maxdistance" && ParseFloats(values, &f, 1))
                return zone->m_MaxDistance = f, true;
            // A preset fills the zone's properties as the engine's table has them.
            long long n = 0;
            if (key == "preset" && values.size() == 1 && ParseInt(values[0], n) && n >= 0 && n < AudioReverbZone::kPresetCount)
                return zone->m_ReverbPreset = static_cast<int32_t>(n), zone->ApplyPreset(), true;
            return false;
        }
        if (Camera* camera = dynamic_cast<Camera*>(o))
        {
            // clear FLAGS, background R G B A, rect X Y W H, cullingmask
            // BITS, depth D, near, far, fov, orthographic 0|1, size S.
            float f[4] = {};
            long long flags = 0;
            if (key == "enabled" && values.size() == 1 && (values[0] == "0" || values[0] == "1"))
                return camera->SetEnabledFlagFromData(values[0] == "1"), true;
            if (key == "clear" && values.size() == 1 && ParseInt(values[0], flags) && flags >= 1 && flags <= 4)
                return camera->SetClearFlags(static_cast<uint32_t>(flags)), true;
            if (key == "background" && values.size() == 4 && ParseFloats(values, f, 4))
                return camera->SetBackgroundColor(GfxColor(f[0], f[1], f[2], f[3])), true;
            if (key == "rect" && values.size() == 4 && ParseFloats(values, f, 4))
                return camera->SetNormalizedViewportRect(CameraRectField{f[0], f[1], f[2], f[3]}), true;
            // The mask is written as a decimal number. 4294967295 sets all 32 layer bits and is
            // the largest value taken.
            if (key == "cullingmask" && values.size() == 1 && ParseInt(values[0], flags) && flags >= 0 && flags <= 0xFFFFFFFFll)
                return camera->SetCullingMask(static_cast<uint32_t>(flags)), true;
            // renderingpath PATH: -1 the tier's, 0 vertex lit, 1 forward, 2 light
            // pre-pass, 3 deferred shading.
            if (key == "renderingpath" && values.size() == 1 && ParseInt(values[0], flags) && flags >= -1 && flags <= 3)
                return camera->SetRenderingPath(static_cast<int>(flags)), true;
            // The keys left take one number each, so it is parsed once here for all of them.
            if (values.size() != 1 || !ParseFloats(values, f, 1))
                return false;
            if (key == "depth")
                return camera->SetDepth(f[0]), true;
            if (key == "near")
                return camera->SetNear(f[0]), true;
            if (key == "far")
                return camera->SetFar(f[0]), true;
            if (key == "fov")
                return camera->SetFieldOfView(f[0]), true;
            // Read as a number, so any value except 0 turns it on.
            if (key == "orthographic")
                return camera->SetOrthographic(f[0] != 0.0f), true;
            if (key == "size")
                return camera->SetOrthographicSize(f[0]), true;
            return false;
        }
        // The render settings' sky material and sun light are references.
        if ((key == "skybox" || key == "sun") && values.size() == 1 && IsRenderSettingsObject(*o))
        {
            // The material class (persistent id 21) and the light class (108).
            Object* target = Find(file, values[0], FindTypeByPersistentTypeID(key == "skybox" ? 21 : 108));
            return target != nullptr && SetRenderSettingsReference(*o, key, *target);
        }
        // The references above have to be taken out first, because ApplyLightingField receives no
        // lookup function.
        if (IsLightingObject(*o))
            return ApplyLightingField(*o, key, values);
        // The lightmap settings' probes (class 258) and lightmaps (2D textures, 28).
        // The realtime GI mapping's renderers (mesh renderers, 23).
        if ((key == "lightprobes" || key == "lightmap" || key == "girenderer") && values.size() == 1 && dynamic_cast<LightmapSettings*>(o) != nullptr)
        {
            Object* target = Find(file, values[0], FindTypeByPersistentTypeID(key == "lightprobes" ? 258 : key == "lightmap" ? 28 : 23));
            return target != nullptr && SetLightmapSettingsReference(*o, key, *target);
        }
        if (IsLightProbeFieldsObject(*o))
            return ApplyLightProbeField(*o, key, values, error);
        if (IsTextObject(*o))
        {
            // ApplyTextField takes a plain function pointer, which cannot capture anything. The
            // builder and the file travel through the context pointer instead, and the pair needs
            // to live only until the call returns.
            std::pair<Builder*, PendingFile*> context{this, &file};
            return ApplyTextField(*o, key, values, &ResolveTextReference, &context, error);
        }
        // A canvas's world camera is a reference (the camera class, persistent id 20).
        if (key == "camera" && values.size() == 1 && IsUIObject(*o))
        {
            Object* target = Find(file, values[0], FindTypeByPersistentTypeID(20));
            return target != nullptr && SetCanvasCameraReference(*o, *target);
        }
        if (IsUIObject(*o))
            return ApplyUIField(*o, key, values);
        if (IsReflectionProbeObject(*o))
        {
            // A probe's baked or custom cubemap (the cubemap class, persistent id 89).
            if ((key == "baked" || key == "custom") && values.size() == 1)
            {
                Object* target = Find(file, values[0], FindTypeByPersistentTypeID(89));
                return target != nullptr && SetReflectionProbeTexture(*o, key, *target);
            }
            return ApplyReflectionProbeField(*o, key, values);
        }
        if (AudioListener* listener = dynamic_cast<AudioListener*>(o))
        {
            if (key == "enabled" && values.size() == 1 && (values[0] == "0" || values[0] == "1"))
                return listener->SetEnabledFlagFromData(values[0] == "1"), true;
            return false;
        }
        if (AudioManager* audio = dynamic_cast<AudioManager*>(o))
        {
            float f = 0;
            if (key == "spatializer" && !values.empty())
                return audio->m_SpatializerPlugin = Join(values).c_str(), true;
            if (key == "ambisonicdecoder" && !values.empty())
                return audio->m_AmbisonicDecoderPlugin = Join(values).c_str(), true;
            if (values.size() != 1)
                return false;
            const std::string& v = values[0];
            // Pairs each key with the member it sets. A key found in the table returns at once, so
            // a bad or oversized number fails here and is not tried under another key.
            struct IntField { const char* key; int* field; } ints[] = {
                {"speakermode", &audio->m_DefaultSpeakerMode}, {"samplerate", &audio->m_SampleRate},
                {"dspbuffer", &audio->m_DSPBufferSize}, {"requesteddspbuffer", &audio->m_RequestedDSPBufferSize},
                {"virtualvoices", &audio->m_VirtualVoiceCount}, {"realvoices", &audio->m_RealVoiceCount}};
            for (const IntField& i : ints)
                if (key == i.key)
                    return ParseInt(v, n) && n >= INT32_MIN && n <= INT32_MAX ? (*i.field = static_cast<int>(n), true) : false;
            struct FloatField { const char* key; float* field; } floats[] = {
                {"volume", &audio->m_Volume}, {"rolloff", &audio->m_RolloffScale}, {"doppler", &audio->m_DopplerFactor}};
            for (const FloatField& i : floats)
                if (key == i.key)
                    return ParseFloats(values, &f, 1) ? (*i.field = f, true) : false;
            if (key == "disable")
                return audio->m_DisableAudio = v == "1", true;
            if (key == "virtualizeeffects")
                return audio->m_VirtualizeEffects = v == "1", true;
            return false;
        }
        if (GraphicsSettings* graphics = dynamic_cast<GraphicsSettings*>(o))
        {
            // tier N path P | tier N hdr 0|1 | tier N cascaded 0|1 (tiers 1..3);
            // lineartensity 0|1.
            long long tier = 0, v = 0;
            if (key == "tier" && values.size() == 3 && ParseInt(values[0], tier) && tier >= 1 && tier <= 3 && ParseInt(values[2], v))
            {
                // Tiers are numbered 1 to 3 in the description and 0 to 2 in the settings: "tier 2
                // hdr 1" changes index 1.
                TierGraphicsSettings& t = graphics->GetTierSettings(static_cast<int>(tier - 1));
                if (values[1] == "path" && v >= 0 && v <= 3)
                    return t.renderingPath = static_cast<int32_t>(v), true;
                if (values[1] == "hdr" && (v == 0 || v == 1))
                    return t.useHDR = v == 1, true;
                if (values[1] == "cascaded" && (v == 0 || v == 1))
                    return t.useCascadedShadowMaps = v == 1, true;
                return false;
            }
            if (key == "linearintensity" && values.size() == 1 && (values[0] == "0" || values[0] == "1"))
                return graphics->SetLightsUseLinearIntensity(values[0] == "1"), true;
            // builtinshader KIND SHADER: the shader of a built-in feature
            // (6: light halos).
            if (key == "builtinshader" && values.size() == 2 && ParseInt(values[0], v) && v >= 0 && v <= 11)
            {
                Shader* shader = dynamic_cast<Shader*>(Find(file, values[1], TypeOf<Shader>()));
                if (shader == nullptr)
                    return false;
                graphics->GetBuiltinShaderSettings(static_cast<int>(v)).m_Shader.m_InstanceID = shader->GetInstanceID();
                return true;
            }
            return false;
        }
        if (BuildSettings* b = dynamic_cast<BuildSettings*>(o))
        {
            if (key == "scene" && values.size() == 1)
                return b->scenes.push_back(core::string(values[0].c_str())), true;
            if (key == "version" && values.size() == 1)
                return b->m_Version = values[0].c_str(), true;
            if (key == "graphicsapi" && values.size() == 1)
            {
                long long n = 0;
                return ParseInt(values[0], n) && n >= 0 && n <= INT32_MAX
                           ? (b->m_GraphicsAPIs.push_back(static_cast<int32_t>(n)), true)
                           : false;
            }
            return false;
        }
        if (MonoScript* script = dynamic_cast<MonoScript*>(o))
            return ApplyScriptField(script, key, values);
        if (ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(o))
        {
            // A shader by reference with the name it is found by (the
            // shader's own name when the reference is to this run's files).
            if (key == "shader" && !values.empty())
            {
                // The registry keeps the first name of a shader; a stand-in
                // is made per mention, so repeats are caught by reference.
                if (!m_RegistryReferences.insert({mapper, values[0]}).second)
                    return true;
                Shader* shader = dynamic_cast<Shader*>(Find(file, values[0], TypeOf<Shader>()));
                if (shader == nullptr)
                    return false;
                std::vector<std::string> rest(values.begin() + 1, values.end());
                const std::string name = rest.empty() ? std::string(shader->GetName()) : Join(rest);
                if (name.empty())
                    return error = "shader " + values[0] + " needs a name", false;
                mapper->AddShader(shader, core::string(name.c_str()));
                return true;
            }
            if (key == "preload" && values.size() == 1)
                return mapper->preloadShaders = values[0] == "1", true;
            return false;
        }
        if (IsMaterialObject(*o))
        {
            std::pair<Builder*, PendingFile*> context{this, &file};
            return ApplyMaterialDescriptionLine(*o, key, values, &ResolveMaterialReference, &context, error);
        }
        if (Shader* shader = dynamic_cast<Shader*>(o))
        {
            if (key == "pack" && values.size() == 1)
                return PackBuilderShader(*shader, values[0], error);
            return false;
        }
        if (ComputeShader* compute = dynamic_cast<ComputeShader*>(o))
        {
            // pack <GLSL 450 source with "#pragma kernel" lines> [name]
            if (key == "pack" && (values.size() == 1 || values.size() == 2))
            {
                // Without a second word the name is the file name: "cs/blur.comp" gives
                // "blur.comp". For a path without a slash npos + 1 wraps to 0 and the whole path
                // is taken.
                compute->SetName(values.size() == 2 ? values[1].c_str() : values[0].substr(values[0].find_last_of('/') + 1).c_str());
                return PackComputeShaderFile(values[0], *compute, error);
            }
            return false;
        }
        if (RenderTexture* renderTexture = dynamic_cast<RenderTexture*>(o))
            return ApplyRenderTextureField(*renderTexture, key, values);
        if (dynamic_cast<Texture2D*>(o) != nullptr || dynamic_cast<LayeredTexture*>(o) != nullptr)
            return ApplyTextureField(m_Textures[o], key, values);
        if (TextAsset* text = dynamic_cast<TextAsset*>(o))
        {
            if (key == "name" && !values.empty())
                return text->SetName(Join(values).c_str()), true;
            if (key == "text")
                return text->SetScript(core::string(Join(values).c_str())), true;
            if (key == "bytes" && values.size() == 1)
                return SetTextAssetFileBytes(*text, values[0], error);
            if (key == "game" && values.size() >= 2)
                return AddGameTableLine(*text, values, error);
            // A track motion file as the asset's bytes, written again after
            // each "track" line of its description.
            if (key == "track")
            {
                // Gathers the track over its lines. The bytes are made anew from the whole
                // description each time, so the last line leaves the full track in the asset.
                trackwriter::TrackDescription& d = m_Tracks[o];
                if (!trackwriter::ApplyTrackLine(d, values, error))
                    return false;
                const std::vector<uint8_t> bytes = trackwriter::WriteTrack(d);
                text->SetScript(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                return true;
            }
            return false;
        }
        if (PreloadData* preload = dynamic_cast<PreloadData*>(o))
        {
            if (key == "asset" && values.size() == 1)
            {
                Object* asset = Find(file, values[0], TypeOf<PreloadData>());
                if (asset == nullptr)
                    return false;
                preload->m_Assets.push_back(PPtr<Object>{asset->GetInstanceID()});
                return true;
            }
            if (key == "dependency" && values.size() == 1)
                return preload->m_Dependencies.push_back(core::string(values[0].c_str())), true;
            return false;
        }
        if (ResourceManager* resources = dynamic_cast<ResourceManager*>(o))
        {
            if (key == "resource" && values.size() == 2)
            {
                Object* asset = Find(file, values[1], TypeOf<PreloadData>());
                return asset != nullptr && (resources->AddResource(values[0], asset->GetInstanceID()), true);
            }
            if (key == "depends" && values.size() >= 2)
            {
                // The first ID is the asset and the rest are what it depends on. All of them are
                // looked up before the manager changes, so one bad reference leaves it untouched.
                std::vector<int32_t> ids;
                for (const std::string& v : values)
                {
                    Object* asset = Find(file, v, TypeOf<PreloadData>());
                    if (asset == nullptr)
                        return false;
                    ids.push_back(asset->GetInstanceID());
                }
                resources->AddDependencies(ids[0], std::vector<int32_t>(ids.begin() + 1, ids.end()));
                return true;
            }
            return false;
        }
        if (MonoManager* m = dynamic_cast<MonoManager*>(o))
        {
            if (key == "assembly" && values.size() == 2 && ParseInt(values[1], n) && n >= INT32_MIN && n <= INT32_MAX)
            {
                // Names and types are parallel lists: the type of an assembly sits at the same
                // index as its name, so the two must always grow together.
                m->m_AssemblyNames.push_back(core::string(values[0].c_str()));
                m->m_AssemblyTypes.push_back(static_cast<int32_t>(n));
                return true;
            }
            if (key == "script" && values.size() == 1)
            {
                MonoScript* script = dynamic_cast<MonoScript*>(Find(file, values[0], TypeOf<MonoScript>()));
                if (script == nullptr)
                    return false;
                // Kept sorted and without duplicates, as the manager keeps it.
                auto& list = m->m_Scripts;
                // lower_bound relies on the list being sorted by instance ID. It gives the place
                // to insert, and an equal ID found there means that the script is already listed.
                auto at = std::lower_bound(list.begin(), list.end(), script->GetInstanceID());
                if (at == list.end() || *at != script->GetInstanceID())
                    list.insert(at, script->GetInstanceID());
                return true;
            }
            return false;
        }
        if (RuntimeInitializeOnLoadManager* m = dynamic_cast<RuntimeInitializeOnLoadManager*>(o))
        {
            if (key == "assembly" && values.size() == 1)
                return m->m_AssemblyNames.push_back(core::string(values[0].c_str())), true;
            if (key == "namespace" && values.size() == 1)
                return m->m_NamespaceNames.push_back(core::string(values[0].c_str())), true;
            return false;
        }
        // Reached when no class matched, or when a branch that tests the key together with the
        // class did not apply.
        return false;
    }

    // Animation: clip REFERENCE (one state each, in order), default REFERENCE
    // (the clip played on waking), wrapmode N, playautomatically 0/1,
    // animatephysics 0/1, culling 0/1, enabled 0/1.
    bool ApplyAnimationField(PendingFile& file, Animation& animation, const std::string& key, const std::vector<std::string>& values)
    {
        if (values.size() != 1)
            return false;
        if (key == "clip" || key == "default")
        {
            Object* clip = Find(file, values[0], TypeOf<AnimationClip>());
            if (clip == nullptr || dynamic_cast<AnimationClip*>(clip) == nullptr)
                return false;
            PPtr<AnimationClip> ref;
            ref.m_InstanceID = clip->GetInstanceID();
            // "clip" appends at each mention while "default" replaces the earlier one. The default
            // clip is not added to the list, so it needs a "clip" line of its own to be in it.
            if (key == "clip")
                animation.m_Animations.push_back(ref);
            else
                animation.m_Animation = ref;
            return true;
        }
        if (key == "enabled")
            return animation.SetEnabledFlagFromData(values[0] == "1"), true;
        if (key == "playautomatically")
            return animation.m_PlayAutomatically = values[0] == "1", true;
        if (key == "animatephysics")
            return animation.m_AnimatePhysics = values[0] == "1", true;
        long long n = 0;
        if (!ParseInt(values[0], n))
            return false;
        // A fixed set of values and not a range: 3, for example, is refused.
        if (key == "wrapmode" && (n == 0 || n == 1 || n == 2 || n == 4 || n == 8))
            return animation.m_WrapMode = static_cast<int32_t>(n), true;
        if (key == "culling" && (n == 0 || n == 1))
            return animation.m_CullingType = static_cast<int32_t>(n), true;
        return false;
    }

    // MeshRenderer (and what a ParticleSystemRenderer shares with it):
    // material REFERENCE (one slot each, in order), enabled 0/1,
    // castshadows 0-3, receiveshadows 0/1, sortinglayer N, sortingorder N,
    // lightmapindex N, lightmapst SX SY OX OY, realtimelightmapindex N,
    // realtimelightmapst SX SY OX OY, lightprobeusage 0-4.
    bool ApplyMeshRendererField(PendingFile& file, Renderer& renderer, const std::string& key, const std::vector<std::string>& values)
    {
        // The baked lightmap's scale and offset: lightmapst SX SY OX OY.
        float st[4];
        // The two scale and offset keys take four numbers, so they have to be handled before the
        // test for a single value below.
        if (key == "lightmapst")
            return ParseFloats(values, st, 4) && (renderer.SetLightmapST(st), true);
        // The realtime GI atlas's: realtimelightmapst SX SY OX OY.
        if (key == "realtimelightmapst")
            return ParseFloats(values, st, 4) && (renderer.SetLightmapSTDynamic(st), true);
        if (values.size() != 1)
            return false;
        long long n = 0;
        if (key == "material")
        {
            // The material class (persistent id 21) stands in for external materials.
            Object* material = Find(file, values[0], FindTypeByPersistentTypeID(21));
            if (material == nullptr || !IsMaterialObject(*material))
                return false;
            // Adds one slot and fills it. With two materials set, the count becomes 3 and the new
            // ID goes to index 2.
            renderer.SetMaterialCount(renderer.GetMaterialCount() + 1);
            renderer.SetMaterialIDAt(renderer.GetMaterialCount() - 1, material->GetInstanceID());
            return true;
        }
        if (key == "enabled")
            return renderer.SetEnabled(values[0] == "1"), true;
        if (key == "receiveshadows")
            return renderer.SetReceiveShadows(values[0] == "1"), true;
        // The keys from here on take a whole number, each with its own range. The ranges match the
        // narrower types in the casts, so no value is cut off.
        if (!ParseInt(values[0], n))
            return false;
        if (key == "reflectionprobes" && n >= 0 && n <= 3)
            return renderer.SetReflectionProbeUsage(static_cast<int>(n)), true;
        if (key == "castshadows" && n >= 0 && n <= 3)
            return renderer.SetCastShadows(static_cast<int>(n)), true;
        if (key == "sortinglayer" && n >= INT16_MIN && n <= INT16_MAX)
            return renderer.SetSortingLayer(static_cast<int16_t>(n)), true;
        if (key == "sortingorder" && n >= INT16_MIN && n <= INT16_MAX)
            return renderer.SetSortingOrder(static_cast<int16_t>(n)), true;
        // How the renderer samples light probes: 0 off, 1 blend probes.
        if (key == "lightprobeusage" && n >= 0 && n <= 4)
            return renderer.SetLightProbeUsage(static_cast<int>(n)), true;
        // The baked lightmap, 65535 for none.
        if (key == "lightmapindex" && n >= 0 && n <= UINT16_MAX)
            return renderer.SetLightmapIndex(static_cast<uint16_t>(n)), true;
        // The realtime GI atlas, 65535 for none.
        if (key == "realtimelightmapindex" && n >= 0 && n <= UINT16_MAX)
            return renderer.SetLightmapIndexDynamic(static_cast<uint16_t>(n)), true;
        return false;
    }

    // SkinnedMeshRenderer: mesh REFERENCE, bones REFERENCE... (transforms, in
    // order), rootbone REFERENCE, bounds (centre and extent, 6 numbers; the
    // bounds are then clean), weights (one per blend-shape channel), quality
    // N, offscreen 0/1, material REFERENCE, enabled 0/1.
    bool ApplySkinnedMeshRendererField(PendingFile& file, SkinnedMeshRenderer& renderer, const std::string& key, const std::vector<std::string>& values)
    {
        long long n = 0;
        if (key == "bones" && !values.empty())
        {
            // The IDs are collected first and set in one go, so a bad reference leaves the old
            // bones in place. A second "bones" line replaces the first instead of adding to it.
            std::vector<int32_t> ids;
            for (const std::string& v : values)
            {
                Object* t = Find(file, v, TypeOf<Transform>());
                if (dynamic_cast<Transform*>(t) == nullptr)
                    return false;
                ids.push_back(t->GetInstanceID());
            }
            renderer.SetBones(ids);
            return true;
        }
        if (key == "bounds")
        {
            float b[6];
            if (values.size() != 6 || !ParseFloats(values, b, 6))
                return false;
            renderer.SetStoredBounds(AABB{Vector3f(b[0], b[1], b[2]), Vector3f(b[3], b[4], b[5])});
            // Marks the stored box as up to date, so that it stands as given and is not taken for
            // one that needs computing.
            renderer.SetDirtyAABB(false);
            return true;
        }
        if (key == "weights" && !values.empty())
        {
            // Sized by the number of words, so the count always fits and only a malformed number
            // can fail. The whole list of weights is replaced.
            std::vector<float> w(values.size());
            if (!ParseFloats(values, w.data(), w.size()))
                return false;
            renderer.GetBlendShapeWeights() = w;
            return true;
        }
        if (values.size() != 1)
            return false;
        if (key == "mesh")
        {
            Mesh* mesh = dynamic_cast<Mesh*>(Find(file, values[0], TypeOf<Mesh>()));
            return mesh != nullptr && (renderer.SetMeshID(mesh->GetInstanceID()), true);
        }
        if (key == "rootbone")
        {
            Transform* t = dynamic_cast<Transform*>(Find(file, values[0], TypeOf<Transform>()));
            return t != nullptr && (renderer.SetRootBone(t->GetInstanceID()), true);
        }
        if (key == "material")
        {
            Object* material = Find(file, values[0], FindTypeByPersistentTypeID(21));
            if (material == nullptr || !IsMaterialObject(*material))
                return false;
            renderer.SetMaterialCount(renderer.GetMaterialCount() + 1);
            renderer.SetMaterialIDAt(renderer.GetMaterialCount() - 1, material->GetInstanceID());
            return true;
        }
        if (key == "enabled")
            return renderer.SetEnabled(values[0] == "1"), true;
        if (key == "offscreen")
            return renderer.SetUpdateWhenOffscreen(values[0] == "1"), true;
        if (key == "quality" && ParseInt(values[0], n) && (n == 0 || n == 1 || n == 2 || n == 4))
            return renderer.SetQuality(static_cast<int32_t>(n)), true;
        return false;
    }

    // Callback for text fields. The context is the pair of builder and file set up in ApplyField,
    // and the types on both sides must stay the same, since the cast from void is not checked.
    static Object* ResolveTextReference(void* context, const std::string& reference, const RuntimeTypeRecord* type)
    {
        auto* self = static_cast<std::pair<Builder*, PendingFile*>*>(context);
        return self->first->Find(*self->second, reference, type);
    }
    // Callback for material lines, using the same pair as context. The flag tells whether an
    // undescribed external object is made as a texture or as a shader.
    static Object* ResolveMaterialReference(void* context, const std::string& reference, bool texture)
    {
        auto* self = static_cast<std::pair<Builder*, PendingFile*>*>(context);
        return self->first->Find(*self->second, reference, texture ? TypeOf<Texture2D>() : TypeOf<Shader>());
    }

    // Applies the lines of a script asset. It uses no references to other objects, so it can run
    // in the early pass, before the fields of other objects.
    static bool ApplyScriptField(MonoScript* s, const std::string& key, const std::vector<std::string>& values)
    {
        long long n = 0;
        if (key == "name" && !values.empty())
            return s->SetName(Join(values).c_str()), true;
        if (key == "order" && values.size() == 1 && ParseInt(values[0], n) && n >= INT32_MIN && n <= INT32_MAX)
            return s->SetExecutionOrder(static_cast<int32_t>(n)), true;
        // The hash is 32 hex digits, two for each of the 16 bytes in order: a text starting with
        // "0a1f" gives the bytes 0x0a and 0x1f. All digits are checked before the conversion,
        // since std::stoul would throw on a pair that is no number.
        if (key == "hash" && values.size() == 1 && values[0].size() == 32)
        {
            Hash128 hash;
            for (char c : values[0])
                if (!std::isxdigit(static_cast<unsigned char>(c)))
                    return false;
            for (size_t i = 0; i < 16; ++i)
                hash.bytes[i] = static_cast<uint8_t>(std::stoul(values[0].substr(i * 2, 2), nullptr, 16));
            s->m_PropertiesHash = hash;
            return true;
        }
        if ((key != "class" && key != "namespace" && key != "assembly") || values.size() != 1)
            return false;
        // Init sets the three names together and clears the hash.
        const Hash128 hash = s->m_PropertiesHash;
        // The two names that the line does not give are read back from the script, so the three
        // lines may come in any order. After "class Door" and then "namespace Rooms", the second
        // call passes both Door and Rooms.
        const std::string className = key == "class" ? values[0] : s->GetScriptClassName().c_str();
        const std::string ns = key == "namespace" ? values[0] : s->GetNamespace().c_str();
        const std::string assembly = key == "assembly" ? values[0] : s->GetAssemblyName().c_str();
        s->Init(s->GetScript(), className.c_str(), ns.c_str(), assembly.c_str());
        // Put back after Init, so a "hash" line also holds when it stands before the name lines.
        s->m_PropertiesHash = hash;
        return true;
    }
};

// A script component's type entry is its script's: each script has its own
// field layout.
struct TypeKey
{
    // For objects other than script components script is 0, which gives one entry for each engine
    // class.
    const RuntimeTypeRecord* type;
    int32_t script;
    // Serves the lookup in the map only. The numbers of the types in the file come from the order
    // in which they are first met, not from this order.
    bool operator<(const TypeKey& o) const { return type != o.type ? type < o.type : script < o.script; }
};

// Applies the fields of one file and writes it. The order is fixed: game objects, waking of
// transforms, script lines, the other fields, and then serialization with the reference hooks in
// place. The objects stay alive afterwards, because later files may refer to them.
bool WriteFile(std::vector<PendingFile>& files, PendingFile& file, const std::string& folder, std::string& error)
{
    // Components join their game objects before their own fields apply, so
    // a transform is awake (has its hierarchy) when it is parented.
    Builder builder;
    builder.files = &files;
    builder.folder = folder;
    builder.startedResources = &g_StartedTextureResources;
    for (PendingObject& p : file.objects)
        if (dynamic_cast<GameObject*>(p.object) != nullptr && !builder.Apply(file, p))
            return error = "line " + std::to_string(p.line) + ": " + builder.error, false;
    for (PendingObject& p : file.objects)
        if (Transform* t = dynamic_cast<Transform*>(p.object))
            t->AwakeFromLoad(0);
    // Every script component has its instance before any field is set, so
    // a field may name a script component described after it.
    for (PendingObject& p : file.objects)
        if (!builder.ApplyScriptLines(file, p))
            return error = "line " + std::to_string(p.line) + ": " + builder.error, false;
    // Takes the rest in the order of the description. Script assets were applied earlier and
    // return at once.
    for (PendingObject& p : file.objects)
        if (dynamic_cast<GameObject*>(p.object) == nullptr && !builder.Apply(file, p))
            return error = "line " + std::to_string(p.line) + ": " + builder.error, false;

    // Holds every object of the file, so that a reference from any of them can be translated. It
    // has to be complete before the first object is written.
    std::map<int32_t, int64_t> localIDs;
    for (PendingObject& p : file.objects)
        localIDs[p.object->GetInstanceID()] = p.localID;
    s_LocalIDs = &localIDs;
    s_ExternalPlaces = &file.externalPlaces;
    // A persistent manager running in the same process gets its hooks back.
    const PersistentReferenceHooks* previousHooks = GetPersistentReferenceHooks();
    // From here until the hooks are put back there must be no early return: s_LocalIDs points at a
    // local map, and other code would go on using these hooks.
    SetPersistentReferenceHooks(&s_Hooks);

    SerializedFileDescription d;
    d.version = file.version;
    d.bigEndian = file.bigEndian;
    d.typeTrees = file.typeTrees;
    for (const std::string& path : file.externals)
        d.externals.push_back({path, GUID(), 0});
    // The type entries keep plain pointers to these trees. Each tree is allocated on its own, so
    // growing the vector does not move it, and all of them must live until WriteSerializedFile is
    // done.
    std::vector<std::unique_ptr<TypeTree>> trees;
    std::map<TypeKey, uint32_t> typeIndex;
    std::vector<PendingObject*> order;
    for (PendingObject& p : file.objects)
        order.push_back(&p);
    // Objects go into the file by rising local ID, however they were ordered in the description.
    // The numbering of types and script types follows from the same order.
    std::sort(order.begin(), order.end(), [](const PendingObject* a, const PendingObject* b) { return a->localID < b->localID; });
    for (PendingObject* p : order)
    {
        const RuntimeTypeRecord* type = p->object->GetType();
        const MonoBehaviour* behaviour = dynamic_cast<const MonoBehaviour*>(p->object);
        // Separates components by script: two components of one script and a third of another give
        // two type entries, although their engine class is the same.
        const int32_t script = behaviour != nullptr ? behaviour->GetScriptReference().GetScriptInstanceID() : 0;
        const TypeKey key{type, script};
        if (typeIndex.find(key) == typeIndex.end())
        {
            trees.push_back(std::make_unique<TypeTree>());
            // The first object met for a type provides the layout that the later ones with the
            // same key share.
            GenerateTypeTree(*p->object, *trees.back(), 0);
            SerializedFileTypeDescription t;
            t.classID = type->persistentTypeID;
            t.tree = trees.back().get();
            if (script != 0)
            {
                int32_t fileID = 0;
                int64_t pathID = 0;
                // The script is recorded as file and local ID like any other reference, so it may
                // lie in an external file. This works only while the two maps are set.
                ToFileReference(script, fileID, pathID);
                // Taken before the push, so it is the zero-based place of the entry added on the
                // next line.
                t.scriptTypeIndex = static_cast<int16_t>(d.scriptTypes.size());
                d.scriptTypes.push_back({fileID, pathID});
            }
            typeIndex[key] = static_cast<uint32_t>(d.types.size());
            d.types.push_back(t);
        }
        SerializedFileObjectDescription o;
        o.pathID = p->localID;
        o.typeIndex = typeIndex[key];
        // Repeats the script index of the type entry. For objects without a script it is the
        // default value of that entry.
        o.scriptTypeIndex = d.types[o.typeIndex].scriptTypeIndex;
        // Non-null only for a mesh in a big-endian file. Its payload is swapped by hand around the
        // write, and the second swap restores the object, which may still be used after this file.
        Mesh* mesh = file.bigEndian ? dynamic_cast<Mesh*>(p->object) : nullptr;
        if (mesh != nullptr)
            SwapMeshPayloadByteOrder(*mesh);
        WriteObjectToVector(*p->object, o.bytes, kReadWriteFromSerializedFile);
        if (mesh != nullptr)
            SwapMeshPayloadByteOrder(*mesh);
        d.objects.push_back(std::move(o));
    }
    // Done before the file is written to disk, so the failures below cannot leave the hooks
    // behind.
    SetPersistentReferenceHooks(previousHooks);
    s_LocalIDs = nullptr;
    s_ExternalPlaces = nullptr;

    const std::vector<uint8_t> bytes = WriteSerializedFile(d);
    const std::string path = folder + "/" + file.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return error = "cannot write " + path, false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test, so the file is closed even after a short write. Its result
    // counts too, because buffered data may reach the disk only then and fail.
    return (std::fclose(f) == 0 && ok) || (error = "cannot write " + path, false);
}

void DestroyObjects(PendingFile& file)
{
    // Components first, then their game objects.
    std::vector<Object*> gameObjects, others;
    for (PendingObject& p : file.objects)
        (dynamic_cast<GameObject*>(p.object) != nullptr ? gameObjects : others).push_back(p.object);
    for (Object* o : others)
        DestroySingleObject(o);
    for (Object* o : file.standIns)
        DestroySingleObject(o);
    file.standIns.clear();
    file.externalPlaces.clear();
    for (Object* o : gameObjects)
        DestroySingleObject(o);
    file.objects.clear();
}
} // namespace

// Registers the engine classes that a description can name. It works once per process and later
// calls return at once. Without it FindTypeByName has no classes to offer and "object" lines fail.
void InitializeDataBuilder()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    RegisterRuntimeInitializeOnLoadManagerClass();
    RegisterZeruzConnectSettingsClass();
    RegisterProjectSettingsClasses();
    RegisterQualitySettingsClass();
    RegisterLightmapSettingsClass();
    RegisterLightProbeClasses();
    RegisterMonoScriptClass();
    RegisterPreloadDataClass();
    RegisterResourceManagerClass();
    RegisterMonoManagerClass();
    RegisterMonoBehaviourClass();
    RegisterDelayedCallManagerClass();
    RegisterAudioClasses();
    RegisterCameraClass();
    RegisterLightingClasses();
    RegisterUIBuilderClasses();
    RegisterReflectionProbeFieldClasses();
    RegisterShaderClass();
    RegisterComputeShaderClass();
    RegisterScriptMapperClass();
    RegisterMaterialClass();
    RegisterTexture2DClass();
    RegisterCubemapClass();
    RegisterTexture3DClass();
    RegisterTexture2DArrayClass();
    RegisterRenderTextureClass();
    RegisterPhysicsClasses();
    RegisterParticleSystemClasses();
    RegisterMeshClass();
    RegisterSpriteClass();
    RegisterSpriteAtlasClass();
    RegisterRendererClasses();
    RegisterAvatarClass();
    RegisterAnimationClipClass();
    RegisterAnimationClass();
    RegisterAnimatorControllerClass();
    // The player registers override controllers too: scenes may hold them.
    RegisterAnimatorOverrideControllerClass();
    RegisterAnimatorClass();
    RegisterTextClasses();
    RegisterVideoClipClass();
    RegisterVideoPlayerClass();
    // Follows the registrations above; the call for a new class belongs before this line.
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    StartParticleSystemAnimationBinding();
}

// Tells a caller whether the description needs StartDataBuilderScripting before it is built. It is
// a quick scan that checks nothing else, but it strips comments and splits words the way the build
// does. Script assets without any component do not count.
bool DescriptionHasScriptComponents(const std::string& description)
{
    std::istringstream in(description);
    for (std::string line; std::getline(in, line);)
    {
        // Without a '#' find gives npos, and the minimum then keeps the full length. "object 5
        // MonoBehaviour # door" is cut before the '#'.
        line.resize(std::min(line.size(), line.find('#')));
        std::istringstream words(line);
        std::string key, id, type;
        // The key keeps its value even when the line has fewer than three words, so the test for
        // "game" below still works after this one fails.
        if (words >> key >> id >> type && key == "object" && type == "MonoBehaviour")
            return true;
        // A game table line needs the game's writer.
        if (key == "game")
            return true;
    }
    return false;
}

namespace
{
// Doubles as the sign that the scripting runtime is up: set by StartDataBuilderScripting and null
// again after the stop.
MonoManager* g_BuilderScripts = nullptr;
}

// Starts the managed runtime and makes the manager that lists the assemblies to search. A second
// call while it is running does nothing and succeeds.
bool StartDataBuilderScripting(std::string& error)
{
    if (g_BuilderScripts != nullptr)
        return true;
    const char* const args[] = {""};
    // On failure g_BuilderScripts stays null, so the stop function has nothing to do.
    if (!InitializeScriptingRuntime(".", ".", 1, args))
        return error = "the scripting runtime did not start", false;
    g_BuilderScripts = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The engine's assemblies are searched for engine classes (2); the
    // game's is a plain script assembly (1).  A script field naming an
    // engine object takes the wrapper of the object's own managed class,
    // found only in an assembly listed here, so every engine module the
    // program links is listed (a particle system's class lives in its own).
    g_BuilderScripts->m_AssemblyNames.push_back(core::string("ZeruzEngine.dll"));
    // Each name pushed is followed by its type, which keeps the two lists in step.
    g_BuilderScripts->m_AssemblyTypes.push_back(2);
    g_BuilderScripts->m_AssemblyNames.push_back(core::string("Game.dll"));
    g_BuilderScripts->m_AssemblyTypes.push_back(1);
    std::vector<std::string> modules;
    for (int32_t i = 0; i < RuntimeGetImageCount(); ++i)
    {
        const std::string name = RuntimeImageGetName(RuntimeGetImage(i));
        // The prefix also matches the main assembly, which was listed above and must not be added
        // twice. Modules with a name between the prefix and the ending are collected.
        if (name.rfind("ZeruzEngine.", 0) == 0 && name != "ZeruzEngine.dll")
            modules.push_back(name);
    }
    // Sorted so that the list does not depend on the order in which the runtime holds its images.
    std::sort(modules.begin(), modules.end());
    for (const std::string& module : modules)
    {
        g_BuilderScripts->m_AssemblyNames.push_back(core::string(module.c_str()));
        g_BuilderScripts->m_AssemblyTypes.push_back(2);
    }
    // Comes last, when both lists are complete.
    g_BuilderScripts->AwakeFromLoad(0);
    return true;
}

// Undoes the start in reverse: first the builder's own tables, then the manager, and the runtime
// last, since the manager works with the runtime's classes. Calling it without a start does
// nothing.
void StopDataBuilderScripting()
{
    if (g_BuilderScripts == nullptr)
        return;
    // The managed objects the build made (the game writers' records, script
    // fields' curves) free their native records when the runtime stops.
    g_GameTables.clear();
    DestroySingleObject(g_BuilderScripts);
    g_BuilderScripts = nullptr;
    CleanupScriptingRuntime();
}

namespace
{
bool BuildDataIntoFolder(const std::string& description, const std::string& outputFolder, std::string& error);

// Moves every file under the staging folder to the same place under the
// output folder, replacing what is there.
bool MoveStagedFiles(const std::filesystem::path& staging, const std::filesystem::path& output, std::string& error)
{
    namespace fs = std::filesystem;
    // The calls below report through this code instead of throwing, so it has to be looked at
    // after each step. An error from opening the staging folder or from stepping on ends the loop
    // and is reported after it.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
    {
        // The path below the staging folder is kept: "audio/a.bin" in staging goes to
        // "audio/a.bin" in the output folder.
        const fs::path target = output / fs::relative(it->path(), staging, ec);
        if (ec)
            break;
        // The iterator gives a folder before its contents, so the target folder exists by the time
        // its files are moved.
        if (it->is_directory(ec))
            fs::create_directories(target, ec);
        else
        {
            if (fs::is_directory(target, ec))
                return error = "cannot replace the folder " + target.string(), false;
            // Asking about a target that does not exist yet may leave an error in ec. That is the
            // ordinary case for a new file, so it must not reach the test below.
            ec.clear();
            // rename replaces an existing file. The staging folder lies inside the output folder,
            // so the files are normally moved within one file system and not copied.
            fs::rename(it->path(), target, ec);
        }
        if (ec)
            return error = "cannot write " + target.string() + ": " + ec.message(), false;
    }
    if (ec)
        return error = "cannot move the files of " + staging.string() + ": " + ec.message(), false;
    return true;
}
}  // namespace

// Builds the files of a description into outputFolder, which must already exist. Returns false
// with the reason in error when the description, a file or the move fails. The staging folder is
// removed and the script handlers are set again in either case.
bool BuildDataFromDescription(const std::string& description, const std::string& outputFolder, std::string& error)
{
    // The files are written into a staging folder beside the outputs and
    // moved into place only once every one of them was written: a failed run
    // leaves the output folder as it was, with no half-written set newer
    // than its descriptions that a later build would take as done.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path output(outputFolder);
    // The process ID in the name keeps two processes that build into the same folder apart.
    const fs::path staging = output / (".databuilder-staging-" + std::to_string(static_cast<long>(getpid())));
    // Clears what an earlier process with the same ID may have left. An error here is dropped,
    // because create_directory reports it if the folder cannot be used.
    fs::remove_all(staging, ec);
    ec.clear();
    fs::create_directory(staging, ec);
    if (ec)
        return error = "cannot make " + staging.string() + ": " + ec.message(), false;
    // Building is not playing: a parent or rect set while a scene is put
    // together must not run its scripts' handlers (the builder binds no
    // component calls, so each one raised and logged an exception).  A
    // process that loads what it built gets them back afterwards.
    MessageHandler::Get().SetScriptDispatch(TypeOf<MonoBehaviour>(), nullptr, nullptr);
    // The move starts only after a successful build. The result is stored and not returned at
    // once, so that the steps below also run after a failure.
    const bool built = BuildDataIntoFolder(description, staging.string(), error) && MoveStagedFiles(staging, output, error);
    MessageHandler::Get().SetScriptDispatch(TypeOf<MonoBehaviour>(), &MonoBehaviour::HandleNativeMessage, &MonoBehaviour::CanHandleNativeMessage);
    // After a failed build this removes the files written so far. Its own error is ignored, so a
    // leftover folder does not turn a good build into a failed one.
    fs::remove_all(staging, ec);
    return built;
}

namespace
{
// Does the build in three steps: reads the lines into files and objects, applies the script assets
// of all files, then writes file by file. Every return after the first line has been read destroys
// the objects made so far.
bool BuildDataIntoFolder(const std::string& description, const std::string& outputFolder, std::string& error)
{
    // A build that failed returns without emptying these, so leftovers of an earlier run are
    // dropped before anything new is added.
    g_ShaderBlobs.clear();
    g_StartedTextureResources.clear();
    g_GameTables.clear();
    // Has to come before any field is applied: an audio field is given only the name of its
    // resource file, not the folder.
    BeginAudioResources(outputFolder);
    SetGIFixtureOutputFolder(outputFolder);
    std::istringstream in(description);
    std::string line;
    int number = 0;
    std::vector<PendingFile> files;
    // For errors in the reading loop: names the current line, frees the objects of all files and
    // returns false, so that callers can return its result directly.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        for (PendingFile& f : files)
            DestroyObjects(f);
        return false;
    };
    while (std::getline(in, line))
    {
        // Counted before blank lines and comments are skipped, so the numbers in messages match
        // the lines of the text.
        ++number;
        // A '#' starts a comment anywhere in the line, even inside a word, so no value can contain
        // one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        std::vector<std::string> values;
        for (std::string w; words >> w;)
            values.push_back(w);
        long long n = 0;
        if (key == "file")
        {
            // A name may hold spaces ("zeruz default resources").
            std::string name;
            for (const std::string& v : values)
                name += (name.empty() ? "" : " ") + v;
            // The name is joined to the output folder as it stands; a slash or ".." would point to
            // another place than a file in that folder.
            if (values.empty() || name.find('/') != std::string::npos || name == "..")
                return fail("a file takes one plain name");
            files.emplace_back();
            files.back().name = name;
            continue;
        }
        if (files.empty())
            return fail("'" + key + "' before any file");
        // Fetched anew for each line, because adding a file can move the elements of the vector.
        PendingFile& file = files.back();
        // File settings are recognised even below an object. "version 17" always sets the file's
        // format, while a value that is no whole number from 7 to 17, such as "version 2.5.1",
        // falls through and becomes a field of the current object.
        if (key == "version" && values.size() == 1 && ParseInt(values[0], n) && n >= 7 && n <= 17)
            file.version = static_cast<int>(n);
        else if (key == "bigendian" && values.size() == 1)
            file.bigEndian = values[0] == "1";
        else if (key == "typetrees" && values.size() == 1)
            file.typeTrees = values[0] == "1";
        else if (key == "external" && !values.empty())
            file.externals.push_back(Join(values));
        else if (key == "object")
        {
            // Local ID 0 is kept for the null reference, so IDs start at 1.
            if (values.size() != 2 || !ParseInt(values[0], n) || n <= 0)
                return fail("an object takes a positive local ID and a class name");
            // IDs must be unique within a file only; references from other files also name the
            // file.
            for (const PendingObject& p : file.objects)
                if (p.localID == n)
                    return fail("local ID " + values[0] + " is used twice");
            const RuntimeTypeRecord* type = FindTypeByName(values[1].c_str());
            // A class without a factory cannot be made on its own, so it is reported like an
            // unknown one.
            if (type == nullptr || type->factory == nullptr)
                return fail("no engine class named " + values[1]);
            PendingObject p;
            p.localID = n;
            p.line = number;
            p.object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
            if (p.object == nullptr)
                return fail("cannot make a " + values[1]);
            // Runs before any field, so the class's starting values are in place and the field
            // lines override them.
            p.object->Reset();
            // Build settings carry the version of the engine that wrote them.
            if (BuildSettings* b = dynamic_cast<BuildSettings*>(p.object))
                b->m_Version = kEngineVersionText;
            // The field lines that follow are stored in this entry without a check. An unknown key
            // is found only when the object is applied.
            file.objects.push_back(std::move(p));
        }
        else if (file.objects.empty())
            return fail("'" + key + "' outside an object");
        else
            file.objects.back().fields.push_back({key, values});
    }
    // Script assets first: script components of any file take their class
    // from them.
    for (PendingFile& file : files)
        for (PendingObject& p : file.objects)
            if (dynamic_cast<MonoScript*>(p.object) != nullptr)
            {
                // A fresh builder is enough here, since script lines share no state between
                // objects and look up nothing in other files. Apply marks the object as done for
                // the later pass.
                Builder builder;
                if (!builder.Apply(file, p))
                {
                    // The fail helper would name the last line read, so the message is put
                    // together here with the line of the object.
                    error = file.name + ": line " + std::to_string(p.line) + ": " + builder.error;
                    for (PendingFile& f : files)
                        DestroyObjects(f);
                    return false;
                }
            }
    // The objects of all files stay alive during this loop, so a file can refer to objects of
    // files written before or after it.
    for (PendingFile& file : files)
    {
        std::string why;
        if (!WriteFile(files, file, outputFolder, why))
        {
            // WriteFile has put the line in front of its reason where it knows it, so the message
            // reads as file name, line and cause.
            error = file.name + ": " + why;
            for (PendingFile& f : files)
                DestroyObjects(f);
            return false;
        }
    }
    for (PendingFile& f : files)
        DestroyObjects(f);
    // Only after the objects are gone, because the shaders among them point into these blobs.
    g_ShaderBlobs.clear();
    return true;
}
}  // namespace
