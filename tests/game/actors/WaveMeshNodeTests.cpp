// The wave actor's coloured mesh nodes, made from the scene fixture's quad
// prefab (four vertices, no colours of its own).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"

#include "game/actors/WaveRideActor.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "tests/game/scene/SceneFixture.h"

namespace wavemeshtest
{
using namespace Game;
using scenefixture::SceneUtilFixture;
namespace Z = ZeruzEngine;

using WaveMeshNode = SceneUtilFixture;

// Reads the shared mesh because the filter's mesh property would make an instance of its own, and
// the identity checks below would then compare the wrong objects.
Ref<Z::Mesh> WaveMeshOf(Ref<Z::GameObject> go) { return go->GetComponent<Z::MeshFilter>()->get_sharedMesh(); }

// Reads the flags from the native object behind the wrapper. The pointer is dereferenced
// unchecked, so the object must still be alive on the engine side.
uint32_t WaveHideFlags(Ref<Z::Object> o) { return static_cast<::Object*>(o->GetCachedPtr())->GetHideFlags(); }

TEST_F(WaveMeshNode, ANodeIsAColouredCopyOfTheQuadUnderItsParentAndASunkOneSitsHalfAUnitLower)
{
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(rt::NewString((std::string(SceneUtil::kPrefabFolder) + WaveRideActor::kColouredMeshPrefab).c_str()));
    ASSERT_NE(prefab, nullptr);
    // Taken before any node is made: it is the baseline for each node's vertices and for the
    // prefab check at the end.
    Ref<rt::Array<Z::Vector3>> original = WaveMeshOf(prefab)->get_vertices();
    Ref<Z::GameObject> parent = rt::New<Z::GameObject>(rt::NewString("Parent"));
    parent->get_transform()->set_position(Z::Vector3(10.0f, 0.0f, 0.0f));
    // The parent is moved and turned so that local and world values differ: local (1, 2, 3) lies
    // at world (13, 2, -1), and a node placed in world space would fail the local checks.
    parent->get_transform()->set_rotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Ref<WaveRideActor> actor = rt::New<Z::GameObject>(rt::NewString("Actor"))->AddComponent<WaveRideActor>();
    const Z::Color red(1.0f, 0.0f, 0.0f, 1.0f);
    for (bool sink : {false, true})
    {
        Ref<SceneNode> node = actor->CreateColouredMeshNode(parent, rt::NewString("Marker"), sink, Z::Vector3(1.0f, 2.0f, 3.0f),
                                                            Z::Vector3(2.0f, 2.0f, 2.0f), red);
        ASSERT_NE(node, nullptr) << sink;
        EXPECT_EQ(rt::ToUtf8(node->m_hGameObject->get_name().Get()), "Marker");
        EXPECT_EQ(WaveHideFlags(node->m_hGameObject), static_cast<uint32_t>(Z::HideFlags::DontSaveInEditor));
        Ref<Z::Transform> t = node->m_hTransform;
        EXPECT_EQ(t->get_parent(), parent->get_transform());
        EXPECT_EQ(t->get_localPosition(), Z::Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(t->get_localScale(), Z::Vector3(2.0f, 2.0f, 2.0f));
        // A quaternion and its negative are the same rotation, hence the absolute value. The bound
        // lets through about 0.16 degrees.
        EXPECT_GT(std::fabs(Z::Quaternion::Dot(t->get_localRotation(), Z::Quaternion::get_identity())), 0.999999f);
        Ref<Z::Mesh> mesh = WaveMeshOf(node->m_hGameObject);
        ASSERT_NE(mesh, WaveMeshOf(prefab)) << "its own mesh";
        // Hide flags belong to each object, so the mesh has to carry its own besides the game
        // object's.
        EXPECT_EQ(WaveHideFlags(mesh), static_cast<uint32_t>(Z::HideFlags::DontSaveInEditor));
        Ref<rt::Array<Z::Vector3>> vertices = mesh->get_vertices();
        Ref<rt::Array<Z::Color>> colours = mesh->get_colors();
        ASSERT_EQ(vertices->get_Length(), original->get_Length());
        // Both lengths are asserted first because the loop indexes the original and the colours by
        // the copy's vertex count.
        ASSERT_EQ(colours->get_Length(), original->get_Length());
        for (int32_t i = 0; i < vertices->get_Length(); ++i)
        {
            // The sinking is in the vertices, while the local position stays as given. It is in
            // mesh units, so under the scale of 2 the half unit becomes a whole one.
            const Z::Vector3 want = (*original)[i] + Z::Vector3(0.0f, sink ? -0.5f : 0.0f, 0.0f);
            EXPECT_LT(((*vertices)[i] - want).get_magnitude(), 1e-6f) << sink << " vertex " << i;
            EXPECT_EQ((*colours)[i], red) << i;
        }
    }
    // The prefab's own mesh stays as it was.
    Ref<rt::Array<Z::Vector3>> after = WaveMeshOf(prefab)->get_vertices();
    // Runs after both passes, so a sink written into the shared mesh would show here as y lowered
    // by 0.5. The comparison is exact since nothing should have touched these values.
    for (int32_t i = 0; i < after->get_Length(); ++i)
    {
        EXPECT_EQ((*after)[i], (*original)[i]);
    }
    // Without a parent the node stands at the root.
    Ref<SceneNode> loose = actor->CreateColouredMeshNode(nullptr, rt::NewString("Loose"), false, Z::Vector3(0.0f, 1.0f, 0.0f),
                                                         Z::Vector3(1.0f, 1.0f, 1.0f), red);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->m_hTransform->get_parent(), nullptr);
    // With no parent, the position passed in is also the world position.
    EXPECT_EQ(loose->m_hTransform->get_position(), Z::Vector3(0.0f, 1.0f, 0.0f));
}
}  // namespace wavemeshtest
