// The camera depth pass: every opaque object of a node queue drawn with its
// shader's shadow-caster pass into the target already made current, sorted
// by one key so objects sharing mesh and material batch together, in
// chunks of at least 256 items.  Main thread.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"

class Shader;
struct RenderNodeQueue;
struct RenderObjectData;

// Draws the prepared nodes of the queue under the view already set on the
// device (worldToCamera gives the items' depths).  With a replacement shader
// each slot draws the caster pass of the replacement's subshader that the
// tag (a shader tag id) picks, and slots it picks none for are left out.
void RenderDepthPassForNodes(RenderNodeQueue& nodes, const Matrix4x4f& worldToCamera, int shadowProjection, bool dynamicBatching,
                             const Shader* replacementShader = nullptr, int32_t replacementTag = 0);
// Draws every material slot of the prepared nodes whose render type (the
// value of the tag in its shader) a subshader of the replacement shader
// carries, with every pass of that subshader, object by object.
// The same over a render object list's entries, their sort distances as
// depths (no shadows-only skip: the list holds what is drawn).
void RenderDepthPassForList(RenderNodeQueue& nodes, const std::vector<RenderObjectData>& objects, int shadowProjection, bool dynamicBatching);
void RenderReplacementPassForList(RenderNodeQueue& nodes, const std::vector<RenderObjectData>& objects, int32_t replacementShaderID,
                                  const char* tagName);
void RenderReplacementPassForNodes(RenderNodeQueue& nodes, int32_t replacementShaderID, const char* tagName, const Matrix4x4f& worldToCamera);
// "SOFTPARTICLES_ON" on the default pass context.
void SetCameraSoftParticlesKeyword(bool on);
