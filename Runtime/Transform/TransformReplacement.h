// The transform side of a game object's repair and of replacing its
// Transform-kind component: merging one transform into another and moving
// a transform's place in the tree and its hierarchy slot to a new one.
// Main thread only.
#pragma once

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
