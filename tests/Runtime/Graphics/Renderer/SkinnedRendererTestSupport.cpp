/*
 * Builds the meshes, bone nodes and renderers that skinning tests run on, and records log entries
 * while a capture object is alive. A test makes the mesh and the nodes first, because MakeSkinned
 * turns the nodes it is given into transform instance ids. The captured entries sit in one pointer
 * shared by the whole file, since the log callback is a plain function with no object to reach. So
 * only one SkinLogCapture may be alive at a time.
 */
#include "tests/Runtime/Graphics/Renderer/SkinnedRendererTestSupport.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"

namespace skinnedtest
{
namespace
{
std::vector<std::pair<std::string, int>>* s_SkinTestLog = nullptr;

bool SkinTestCaptureLog(const LogEntry& entry)
{
    if (s_SkinTestLog == nullptr)
        return true;
    s_SkinTestLog->emplace_back(entry.message, entry.instanceID);
    return false;
}
}

Mesh* MakeTwoBoneStrip(const char* name, float boneOffset, int boneIndexOfSecond)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName(name);
    std::vector<Vector3f> p, n;
    std::vector<BoneWeights4> w;
    for (int i = 0; i < 4; ++i)
        for (float y : {-0.25f, 0.25f})
        {
            p.push_back(Vector3f(float(i), y, 0));
            n.push_back(Vector3f(0, 0, 1));
            // Each vertex follows a single bone with full weight. With boneOffset 1.5, columns 0
            // and 1 use index 0 and columns 2 and 3 use boneIndexOfSecond; a column exactly at
            // boneOffset goes to the second bone.
            w.push_back(BoneWeights4{{1, 0, 0, 0}, {float(i) < boneOffset ? 0 : boneIndexOfSecond, 0, 0, 0}});
        }
    mesh->SetVertices(p.data(), p.size());
    mesh->SetNormals(n.data(), n.size());
    std::vector<uint32_t> tris;
    // Column i owns vertices 2i (bottom) and 2i + 1 (top), so i = 1 gives the triangles 2, 4, 3
    // and 3, 4, 5.
    for (uint32_t i = 0; i < 3; ++i)
        tris.insert(tris.end(), {2 * i, 2 * i + 2, 2 * i + 1, 2 * i + 1, 2 * i + 2, 2 * i + 3});
    mesh->SetIndices(tris.data(), static_cast<uint32_t>(tris.size()), 0, kPrimitiveTriangles, 0);
    mesh->SetBoneWeights(w.data(), w.size());
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetTranslate(Vector3f(-boneOffset, 0, 0));
    mesh->SetBindPoses(poses, 2);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return mesh;
}

void AddBlendShapeChannels(Mesh& mesh, int channelCount)
{
    BlendShapeData& data = mesh.GetWritableBlendShapeData();
    for (int c = 0; c < channelCount; ++c)
    {
        BlendShapeVertex v;
        v.index = 1;
        v.vertex = Vector3f(0, 1, 0);
        MeshBlendShape shape;
        // Read before the push below, so it is the index the new vertex is about to get.
        shape.firstVertex = static_cast<uint32_t>(data.vertices.size());
        shape.vertexCount = 1;
        data.vertices.push_back(v);
        data.shapes.push_back(shape);
        MeshBlendShapeChannel channel;
        channel.name = core::string("shape");
        // Channel c names frame c, which matches the shape just pushed when the mesh starts
        // without blend shapes.
        channel.frameIndex = c;
        channel.frameCount = 1;
        data.channels.push_back(channel);
        data.fullWeights.push_back(100.0f);
    }
}

GameObject* MakeNode(const char* name, GameObject* parent, const Vector3f& position)
{
    GameObject* go = renderertest::MakeObject(name, {});
    Transform* t = go->QueryComponent<Transform>();
    if (parent != nullptr)
        t->SetParent(parent->QueryComponent<Transform>(), 0);
    // Set after parenting, so the position is relative to the parent.
    t->SetLocalPosition(position);
    return go;
}

SkinnedMeshRenderer* MakeSkinned(const char* name, GameObject* parent, Mesh* mesh, const std::vector<GameObject*>& bones, GameObject* rootBone)
{
    GameObject* go = renderertest::MakeObject(name, {"SkinnedMeshRenderer"});
    if (parent != nullptr)
        go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(), 0);
    SkinnedMeshRenderer* r = go->QueryComponent<SkinnedMeshRenderer>();
    std::vector<int32_t> ids;
    // A null bone keeps its slot as id 0, so the bones after it keep the indices the mesh's
    // weights name.
    for (GameObject* b : bones)
        ids.push_back(b != nullptr ? b->QueryComponent<Transform>()->GetInstanceID() : 0);
    r->SetBones(ids);
    if (rootBone != nullptr)
        r->SetRootBone(rootBone->QueryComponent<Transform>()->GetInstanceID());
    r->SetMesh(mesh);
    return r;
}

SkinLogCapture::SkinLogCapture()
{
    s_SkinTestLog = new std::vector<std::pair<std::string, int>>();
    SetLogEntryCallback(&SkinTestCaptureLog);
}

SkinLogCapture::~SkinLogCapture()
{
    // The callback goes first, so no entry can arrive once the vector is deleted.
    SetLogEntryCallback(nullptr);
    delete s_SkinTestLog;
    s_SkinTestLog = nullptr;
}

int SkinLogCapture::InstanceOf(const std::string& message) const
{
    for (const auto& e : *s_SkinTestLog)
        if (e.first == message)
            return e.second;
    return -1;
}

// The reference is valid only while the capture lives.
const std::vector<std::pair<std::string, int>>& SkinLogCapture::Entries() const
{
    return *s_SkinTestLog;
}
}
