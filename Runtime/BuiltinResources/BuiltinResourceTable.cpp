/*
 * Holds the constant list of built-in resources and feeds it to a BuiltinResourceManager.
 * Registration hands every row to the manager, turning its class name into a runtime type, then
 * sorts the entries, marks the manager ready and last raises one process-wide flag. Unregistering
 * empties the manager and lowers the flag again. The flag lives here, not in the manager, so it
 * tells that a registration took place but not for which manager.
 */
#include "Runtime/BuiltinResources/BuiltinResourceTable.h"

#include <atomic>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"

namespace
{
// Registration order; some names appear once per class.
const BuiltinResourceDescription kBuiltinResources[] = {
    {17, "Internal-ErrorShader.shader", "Shader", 0},
    {68, "Internal-Clear.shader", "Shader", 0},
    {69, "Internal-Colored.shader", "Shader", 0},
    {300, "Internal-Skinning.compute", "ComputeShader", 0},
    {301, "Internal-BlendShape.compute", "ComputeShader", 0},
    {10001, "Soft.psd", "Texture2D", 0},
    {10100, "Arial.ttf", "Material", 0},
    {10101, "Font.shader", "Shader", 1},
    {10102, "Arial.ttf", "Font", 1},
    {10103, "Arial.ttf", "Texture2D", 0},
    {10202, "Cube.fbx", "Mesh", 1},
    {10206, "New-Cylinder.fbx", "Mesh", 1},
    {10207, "New-Sphere.fbx", "Mesh", 1},
    {10208, "New-Capsule.fbx", "Mesh", 1},
    {10209, "New-Plane.fbx", "Mesh", 1},
    {10210, "Quad.fbx", "Mesh", 1},
    {10211, "icosphere.fbx", "Mesh", 0},
    {10212, "icosahedron.fbx", "Mesh", 0},
    {10213, "pyramid.fbx", "Mesh", 0},
    {10200, "Sphere.fbx", "Mesh", 0},
    {10203, "Cylinder.fbx", "Mesh", 0},
    {10204, "Plane.fbx", "Mesh", 0},
    {10205, "Capsule.fbx", "Mesh", 0},
    {10400, "ZeruzWaterMark-small.png", "Texture2D", 0},
    {10401, "EscToExit_back.png", "Texture2D", 0},
    {10402, "EscToExit_text.png", "Texture2D", 0},
    {10406, "ZeruzWaterMark-trial-big.png", "Texture2D", 0},
    {10407, "ZeruzWaterMark-trial.png", "Texture2D", 0},
    {10408, "ZeruzWaterMark-beta.png", "Texture2D", 0},
    {10409, "ZeruzWaterMark-edu.png", "Texture2D", 0},
    {10410, "ZeruzWaterMark-dev.png", "Texture2D", 0},
    {10411, "WarningSign.psd", "Texture2D", 0},
    {10413, "ZeruzWaterMark-proto.png", "Texture2D", 0},
    {10414, "ZeruzWaterMarkPlugin-beta.png", "Texture2D", 0},
    {10403, "ZeruzSplash-cube.png", "Texture2D", 0},
    {10404, "ZeruzSplash-cube.png", "Sprite", 0},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour", 0},
    {11001, "GameSkin/box.png", "Texture2D", 0},
    {11002, "GameSkin/button active.png", "Texture2D", 0},
    {11003, "GameSkin/button hover.png", "Texture2D", 0},
    {11004, "GameSkin/button on hover.png", "Texture2D", 0},
    {11005, "GameSkin/button on.png", "Texture2D", 0},
    {11006, "GameSkin/button.png", "Texture2D", 0},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D", 0},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D", 0},
    {11009, "GameSkin/horizontalslider.png", "Texture2D", 0},
    {11010, "GameSkin/slider thumb active.png", "Texture2D", 0},
    {11011, "GameSkin/slider thumb.png", "Texture2D", 0},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D", 0},
    {11013, "GameSkin/toggle active.png", "Texture2D", 0},
    {11014, "GameSkin/toggle hover.png", "Texture2D", 0},
    {11015, "GameSkin/toggle on hover.png", "Texture2D", 0},
    {11016, "GameSkin/toggle on.png", "Texture2D", 0},
    {11017, "GameSkin/toggle on active.png", "Texture2D", 0},
    {11018, "GameSkin/toggle.png", "Texture2D", 0},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D", 0},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D", 0},
    {11021, "GameSkin/verticalslider.png", "Texture2D", 0},
    {11022, "GameSkin/window on.png", "Texture2D", 0},
    {11023, "GameSkin/window.png", "Texture2D", 0},
    {11024, "GameSkin/textfield.png", "Texture2D", 0},
    {11025, "GameSkin/textfield on.png", "Texture2D", 0},
    {11026, "GameSkin/textfield hover.png", "Texture2D", 0},
    {11994, "TemplateAsset", "MonoScript", 0},
    {11996, "VisualTreeAsset", "MonoScript", 0},
    {11997, "StyleSheet", "MonoScript", 0},
    {12001, "GUISkin", "MonoScript", 0},
    {15000, "VR/ZeruzSplash-HolographicTrackingLoss.png", "Texture2D", 0},
    {13312, "Tile", "MonoScript", 0},
    {13313, "TileBase", "MonoScript", 0},
};

// Written with release stores and read with acquire loads, so a thread that reads true also sees
// the writes registration made before raising it.
std::atomic<bool> g_Registered{false};
}

// Gives read access to the rows in registration order, which is not sorted by ID: 10200 comes
// after 10213. The array is static, so the pointer stays valid and must not be freed.
const BuiltinResourceDescription* GetBuiltinResourceTable(size_t& count)
{
    // Worked out from the array itself, so a row added to the table is counted without another
    // edit.
    count = sizeof(kBuiltinResources) / sizeof(kBuiltinResources[0]);
    return kBuiltinResources;
}

// Expects a manager that holds no entries: registering appends and g_Registered is not consulted
// here, so a second call without UnregisterBuiltinResources in between adds every row again.
void RegisterBuiltinResources(BuiltinResourceManager& manager)
{
    manager.SetResourcePath("Library/zeruz default resources");
    manager.SetPathValue(63);
    // The row for local ID 10102 registers "Arial.ttf" with the type found for "Font" and flag 1.
    // Two more rows share that name under Material and Texture2D, so a name alone does not
    // identify an entry. The manager keeps the name pointer without owning it, which works because
    // the names are string literals.
    for (const BuiltinResourceDescription& d : kBuiltinResources)
        manager.RegisterResource(d.localID, d.name, FindTypeByName(d.className), d.flag);
    // Has to follow the loop and come before SetReady, so that the full table is in order by the
    // time lookups may use it.
    manager.SortEntries();
    manager.SetReady(true);
    g_Registered.store(true, std::memory_order_release);
}

bool AreBuiltinResourcesRegistered()
{
    return g_Registered.load(std::memory_order_acquire);
}

// Once this returns, the same manager can be filled again with RegisterBuiltinResources.
void UnregisterBuiltinResources(BuiltinResourceManager& manager)
{
    manager.Release();
    g_Registered.store(false, std::memory_order_release);
}
