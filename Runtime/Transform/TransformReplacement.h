// The transform side of a game object's repair and of replacing its
// Transform-kind component: merging one transform into another and moving
// a transform's place in the tree and its hierarchy slot to a new one.
// Main thread only.
#pragma once
#include <cstddef>

class GameObject;
class Transform;

// Moves src's parent, children and scene membership to dst; with copyPose
// dst takes src's local pose.  Hierarchy storage of both trees is rebuilt.
void MergeTransformInto(Transform* src, Transform* dst, bool copyPose);

// Replaces the Transform-kind component at index 0 of the game object by
// newTransform (not yet on any game object): the new one takes the old
// one's parent, children, scene-root place and hierarchy slot, is attached
// with its awake call, and the old one is destroyed.
void SubstituteTransform(GameObject& gameObject, Transform* newTransform);

// Component-list edits the repair needs that only the game object's own
// code and the add rules can make; installed by them.  Without it the
// repair leaves the list alone.
struct GameObjectComponentListEditor
{
    // Takes the entry out of the list without any message.
    void (*removeEntryQuietly)(GameObject& gameObject, size_t index) = nullptr;
    // Moves the entry to index 0; the others keep their order.
    void (*moveEntryToFront)(GameObject& gameObject, size_t index) = nullptr;
    // Sets every entry's cached type index from its component's class.
    void (*refreshEntryTypes)(GameObject& gameObject) = nullptr;
    // Adds a Transform through the add rules; answers it.
    Transform* (*addTransform)(GameObject& gameObject) = nullptr;
};
void SetGameObjectComponentListEditor(const GameObjectComponentListEditor* editor);

// True when the game object ends with exactly one Transform-kind component
// at index 0 that needed no merging.
bool EnsureSingleTransform(GameObject& gameObject);
// The repair a game object's consistency check runs on its component list.
void RepairGameObjectComponents(GameObject& gameObject);

