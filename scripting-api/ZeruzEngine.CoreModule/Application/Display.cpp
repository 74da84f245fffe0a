/*
 * Holds the display list and the main display, and asks the engine for sizes and mouse positions.
 * Static state is set up on first use, so methods touching it call EnsureClassState first.
 * RecreateDisplayList swaps in a new list without telling anyone; FireDisplaysUpdated tells the
 * listeners without rebuilding, so it belongs after the rebuild.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"

namespace ZeruzEngine
{
namespace
{
typedef void ExtFn(void* display, int32_t* width, int32_t* height);
typedef int32_t RelativeMouseFn(int32_t x, int32_t y, int32_t* rx, int32_t* ry);

// Set by ResetClassState; while it is false, the next EnsureClassState resets the state.
bool g_ClassReady = false;

// The class initialiser runs before the first use of the class's state.
void EnsureClassState()
{
    if (!g_ClassReady)
        Display::ResetClassState();
}

void SystemExt(void* display, int32_t* width, int32_t* height)
{
    ZERUZ_INTERNAL_CALL(ExtFn, "ZeruzEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)")(display, width, height);
}
void RenderingExt(void* display, int32_t* width, int32_t* height)
{
    ZERUZ_INTERNAL_CALL(ExtFn, "ZeruzEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)")(display, width, height);
}
}  // namespace

Ref<rt::Array<Ref<Display>>> Display::s_Displays;
Ref<Display> Display::s_MainDisplay;
Ref<DisplaysUpdatedDelegate> Display::onDisplaysUpdated;

void Display::ResetClassState()
{
    // Set before the allocations, so an EnsureClassState reached during them would not start a
    // second reset.
    g_ClassReady = true;
    Ref<rt::Array<Ref<Display>>> displays = rt::NewArray<Ref<Display>>(1);
    displays->data()[0] = rt::New<Display>();
    s_Displays = displays;
    s_MainDisplay = displays->data()[0];
    onDisplaysUpdated = nullptr;
}

namespace
{
struct Size
{
    int32_t width = 0, height = 0;
};
// Both outputs start at 0, so a display the engine cannot measure reads 0.
Size Measure(void (*query)(void*, int32_t*, int32_t*), void* display)
{
    Size size;
    query(display, &size.width, &size.height);
    return size;
}
}  // namespace

// Sizes are asked for on each read and not cached. The engine reports both measures at once and
// the unused one is dropped.
int32_t Display::get_systemWidth() { return Measure(&SystemExt, nativeDisplay).width; }
int32_t Display::get_systemHeight() { return Measure(&SystemExt, nativeDisplay).height; }
int32_t Display::get_renderingWidth() { return Measure(&RenderingExt, nativeDisplay).width; }
int32_t Display::get_renderingHeight() { return Measure(&RenderingExt, nativeDisplay).height; }

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0, ry = 0;
    // The casts cut towards zero, so 10.9 becomes 10 and -0.5 becomes 0. The input's z is ignored.
    const int32_t x = static_cast<int32_t>(inputMouseCoordinates.x);
    const int32_t y = static_cast<int32_t>(inputMouseCoordinates.y);
    const int32_t index = ZERUZ_INTERNAL_CALL(RelativeMouseFn, "ZeruzEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)")(
        x, y, &rx, &ry);
    return Vector3(static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(index));
}

Ref<Display> Display::get_main()
{
    EnsureClassState();
    return s_MainDisplay;
}

Ref<rt::Array<Ref<Display>>> Display::get_displays()
{
    EnsureClassState();
    return s_Displays;
}

void Display::RecreateDisplayList(Ref<rt::Array<System::IntPtr>> nativeDisplays)
{
    // Needed even though the list is replaced below: without it, the first later use would run the
    // reset and throw the new list away.
    EnsureClassState();
    // A null array is treated like an empty one, and both leave the current list and main display
    // as they are.
    const int32_t count = nativeDisplays.Get() != nullptr ? nativeDisplays->get_Length() : 0;
    if (count == 0)
        return;
    Ref<rt::Array<Ref<Display>>> displays = rt::NewArray<Ref<Display>>(count);
    // Every rebuild makes new Display objects, so a Display obtained earlier keeps its old native
    // pointer.
    for (int32_t i = 0; i < count; ++i)
        displays->data()[i] = rt::New<Display>(nativeDisplays->data()[i]);
    // The array is published only once filled, and its first entry becomes the main display.
    s_Displays = displays;
    s_MainDisplay = displays->data()[0];
}

void Display::FireDisplaysUpdated()
{
    EnsureClassState();
    // A listener may change the subscriptions while this copy is being invoked.
    Ref<DisplaysUpdatedDelegate> listeners = onDisplaysUpdated;
    if (listeners.Get() != nullptr)
        listeners->Invoke();
}

// The class state is set up first, since a later reset would clear the listener just added.
void Display::add_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> value)
{
    EnsureClassState();
    onDisplaysUpdated = static_cast<DisplaysUpdatedDelegate*>(Delegates::Combine(onDisplaysUpdated.Get(), value.Get()));
}

void Display::remove_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> value)
{
    EnsureClassState();
    // The result is null once the last listener is gone, which FireDisplaysUpdated tests for.
    onDisplaysUpdated = static_cast<DisplaysUpdatedDelegate*>(Delegates::Remove(onDisplaysUpdated.Get(), value.Get()));
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Display)
ZERUZ_REGISTER(ZeruzEngine::DisplaysUpdatedDelegate)
