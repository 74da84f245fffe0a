// The blend shapes a shape-weight event names on a slot's rig prefab,
// which the data builder writes under the rig prefix: the index of the
// named shape; none for a slot without its prefab, a prefab without the
// model component or a model whose skin has no shapes.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using namespace Game;

// The player's rig has a skin with two shapes; the first rival's rig has
// the model component without a skin, the second's a skin without shapes,
// the third's no model component at all.
const char kRigShapes[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
object 13 ResourceManager
resource prefabs/rigs/PlayerRig 1:1
resource prefabs/rigs/Rival1Rig 1:10
resource prefabs/rigs/Rival2Rig 1:20
resource prefabs/rigs/Rival3Rig 1:30
object 1600 MonoScript
name CharacterModel
class CharacterModel
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
object 1 GameObject
name PlayerRig
active 1
component 2
component 3
component 4
object 2 Transform
object 3 SkinnedMeshRenderer
mesh 5
bounds 1 1 0 1 2 0
object 4 MonoBehaviour
script 1:1600
enabled 1
field m_hSkin 3
object 5 Mesh
name RigFaces
vertices 0 0 0 2 0 0 0 1 0 2 1 0
normals 0 0 1 0 0 1 0 0 1 0 0 1
submesh 0 triangles 0 1 2 2 1 3
blendshape Smile 2 0 2 0 3 0 2 0
blendshape Frown 2 0 -2 0 3 0 -2 0
bounds
object 10 GameObject
name Rival1Rig
active 1
component 11
component 12
object 11 Transform
object 12 MonoBehaviour
script 1:1600
enabled 1
object 20 GameObject
name Rival2Rig
active 1
component 21
component 22
component 23
object 21 Transform
object 22 SkinnedMeshRenderer
mesh 24
bounds 1 1 0 1 2 0
object 23 MonoBehaviour
script 1:1600
enabled 1
field m_hSkin 22
object 24 Mesh
name PlainFaces
vertices 0 0 0 2 0 0 0 1 0
normals 0 0 1 0 0 1 0 0 1
submesh 0 triangles 0 1 2
bounds
object 30 GameObject
name Rival3Rig
active 1
component 31
component 32
object 31 Transform
object 32 SkinnedMeshRenderer
mesh 5
bounds 1 1 0 1 2 0
)";

class RunnerRigShapes : public SceneUtilFixture
{
protected:
    const char* Description() const override { return kRigShapes; }
    // The model's script loads with the managers, before the prefabs.
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 1600)), nullptr);
    }
};

TEST_F(RunnerRigShapes, AnEventsShapeIsNamedOnItsSlotsRigPrefab)
{
    const struct
    {
        int32_t slot;
        const char* name;
        int32_t index;
    } cases[] = {
        {0, "Smile", 0},
        {0, "Frown", 1},
        {0, "Wink", 0},  // an unknown name is the first shape
        {0, "", 0},
        {1, "Smile", -1},  // the model has no skin
        {2, "Smile", -1},  // its skin has no shapes
        {3, "Smile", -1},  // no model component
        {4, "Smile", -1},  // no prefab
        {-1, "Smile", -1},
        {LevelRunner::kPlayerSlots, "Smile", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelRunner::FindRigBlendShape(c.slot, Str(c.name)), c.index) << c.slot << " " << c.name;
    EXPECT_EQ(LevelRunner::FindRigBlendShape(0, nullptr), 0);
}
// A shape-weight request the runner queued, stepped by the runner's timed
// lists on the slot's model: 0 before its start, the curve within it, and
// the curve's last value past its end time until the runner clears it.
TEST_F(RunnerRigShapes, TheRunnersShapeWeightRequestHoldsItsCurvesLastValueOnTheModelPastItsEnd)
{
    Ref<Z::GameObject> rig = Z::Resources::Load<Z::GameObject>(Str("prefabs/rigs/PlayerRig"));
    ASSERT_NE(rig.Get(), nullptr);
    Ref<CharacterModel> model = rig->GetComponent<CharacterModel>();
    ASSERT_NE(model.Get(), nullptr);
    Ref<GameFlowController> saved = Services::m_hSession;
    Ref<GameFlowController> session = rt::New<GameFlowController>();
    Services::m_hSession = session;
    Ref<Character> player = rt::New<Character>();
    player->SetModel(model);
    session->SetPlayerRaw(player);
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(Str("Runner"))->AddComponent<LevelRunner>();
    // The second shape rises to full weight over half a second from 2 s.
    runner->PlayModelWeight(0, 1, Z::AnimationCurve::Linear(0.0f, 0.0f, 0.5f, 1.0f), 2.0f, 2.5f);
    model->SetBlendShapeWeight(1, 30.0f);
    const struct
    {
        float t, weight;
    } steps[] = {{1.9f, 0.0f}, {2.25f, 50.0f}, {2.5f, 100.0f}, {3.0f, 100.0f}, {9.0f, 100.0f}, {2.1f, 20.0f}};
    for (const auto& c : steps)
    {
        runner->StepTimedLists(1.0f / 60.0f, c.t);
        EXPECT_NEAR(model->GetBlendShapeWeight(1), c.weight, 1e-3f) << c.t;
        EXPECT_EQ(model->GetBlendShapeWeight(0), 0.0f) << "the other shape stays at rest, " << c.t;
    }
    model->SetBlendShapeWeight(1, 0.0f);
    Services::m_hSession = saved;
}
}  // namespace
}  // namespace scenefixture
