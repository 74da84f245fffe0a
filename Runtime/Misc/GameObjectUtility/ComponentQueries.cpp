// Component lookups up and down the transform tree, object descriptions and
// hierarchy paths.
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"

#include "Runtime/Strings/Format.h"
#include "Runtime/Transform/Transform.h"

// The walk starts at the object's own Transform, so a match on the object itself wins over one on
// a parent. Without a Transform the result is null, whatever other components the object has.
Zeruz::Component* QueryComponentInParents(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    for (Transform* t = gameObject.QueryComponent<Transform>(); t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        // continue still runs the loop's step to the parent, so a Transform without a game object
        // is passed over and does not end the search.
        if (go == nullptr)
            continue;
        if (Zeruz::Component* c = go->QueryComponentByType(type))
            return c;
    }
    return nullptr;
}

// Visits the object before its children, depth first, and appends to out without clearing it. An
// inactive object loses only its own components when includeInactive is false; its children are
// still visited and judged by their own IsActive.
void CollectComponentsInChildren(const GameObject& gameObject, bool includeInactive, const RuntimeTypeRecord* type,
    std::vector<Zeruz::Component*>& out)
{
    if (includeInactive || gameObject.IsActive())
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            if (gameObject.ComponentAt(i)->IsDerivedFromType(type))
                out.push_back(gameObject.ComponentAt(i));
    Transform* t = gameObject.QueryComponent<Transform>();
    if (t == nullptr)
        return;
    for (Transform* child : t->GetChildren())
        if (child->GetGameObjectPtr() != nullptr)
            CollectComponentsInChildren(*child->GetGameObjectPtr(), includeInactive, type, out);
}

// A component, even a Transform, is resolved through its game object, so a detached one gives
// null.
Transform* GetTransformOfObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object)->QueryComponent<Transform>();
    if (object->Is<Zeruz::Component>())
    {
        GameObject* go = static_cast<Zeruz::Component*>(object)->GetGameObjectPtr();
        return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    }
    return nullptr;
}

std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    // Script classes are described by the scripting layer; engine classes by name.
    const core::string typeName = Format("ZeruzEngine.%s", object->GetClassName());
    // The std::string result copies the characters before Format's temporary dies. An object Lamp
    // of class Light gives "Lamp (ZeruzEngine.Light)".
    return Format("%s (%s)", object->GetName(), typeName.c_str()).c_str();
}

std::string GetHierarchyPath(Object* object)
{
    Transform* t = GetTransformOfObject(object);
    if (t == nullptr)
        return std::string();
    std::string path;
    // Builds from the leaf upwards: "C", then "B/C", then "A/B/C". The first flag, rather than a
    // test for an empty path, keeps the slash after an unnamed leaf, so "" under "A" gives "A/".
    for (bool first = true; t != nullptr; t = t->GetParent(), first = false)
    {
        const std::string name = t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetName() : "";
        path = first ? name : name + "/" + path;
    }
    return path;
}

std::string GetHierarchyPathForMessage(Object* object)
{
    const std::string path = GetHierarchyPath(object);
    // An empty path gets no label, so a caller can append the result without testing it.
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}
