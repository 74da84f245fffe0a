// Skinned renderers over the null device: a strip mesh bound to two bones,
// bone hierarchies on game objects, the player settings skinning reads and
// a log capture.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "tests/Runtime/Graphics/Renderer/RendererTestSupport.h"

namespace skinnedtest
{
// A strip from x = 0 to 3, y = -0.25 to 0.25 (two vertices per column, 0.5
// wide): columns left of x = boneOffset follow bone 0 at the origin, the
// others bone 1 at (boneOffset, 0, 0); bind poses are the bones' inverse
// bind matrices.  With boneIndexOfSecond the second bone's vertices name
// that index instead.
Mesh* MakeTwoBoneStrip(const char* name, float boneOffset = 1.5f, int boneIndexOfSecond = 1);
// Adds channelCount blend-shape channels of one frame (full weight 100),
// each moving vertex 1 by (0, 1, 0).
void AddBlendShapeChannels(Mesh& mesh, int channelCount);

// A game object with a transform under parent (null: a root), at position.
GameObject* MakeNode(const char* name, GameObject* parent, const Vector3f& position);
// A skinned renderer on a new game object under parent.
SkinnedMeshRenderer* MakeSkinned(const char* name, GameObject* parent, Mesh* mesh, const std::vector<GameObject*>& bones, GameObject* rootBone);

// The player settings' skinning switches, for the test's lifetime.
void InstallPlayerSettings(bool gpuSkinning, bool legacyClampBlendShapeWeights);
void RemovePlayerSettings();

class SkinLogCapture
{
public:
    SkinLogCapture();
    ~SkinLogCapture();
    // The instance id of the first entry with the message; -1 when none.
    int InstanceOf(const std::string& message) const;
    bool Has(const std::string& message) const { return InstanceOf(message) != -1; }
    const std::vector<std::pair<std::string, int>>& Entries() const;
};
}
