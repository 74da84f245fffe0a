// The object model with transforms, meshes and the renderer classes over
// the null device, a component that records visibility messages, and
// helpers that build game objects with mesh renderers.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Transform/Transform.h"

namespace renderertest
{
// "<game object>:<message>" for every visibility message a recorder got.
std::vector<std::string>& VisibilityMessages();

class VisibilityRecorder : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(VisibilityRecorder)
public:
    explicit VisibilityRecorder(MemLabelId label) : Zeruz::Component(label) {}
};

// An active game object with a transform and the named components.
GameObject* MakeObject(const char* name, const std::vector<const char*>& components);
void DestroyObjectTree(GameObject* go);
// A mesh with one triangle sub-mesh per centre, each spanning x = c-1..c+1.
Mesh* MakeStripMesh(const char* name, const std::vector<float>& centres);
}
