// The connected displays with their system and rendering sizes.  The
// engine rebuilds the list by name at start-up and when the platform
// reports a change of displays, then tells the listeners.  Main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Display;

struct DisplaysUpdatedDelegate : System::MulticastDelegate
{
    void Invoke()
    {
        void* slots[1] = {nullptr};
        Delegates::Invoke(this, slots);
    }
    template<auto F>
    static DisplaysUpdatedDelegate* Bind(Ref<System::Object> target = nullptr)
    {
        return static_cast<DisplaysUpdatedDelegate*>(
            Delegates::Create(rt::ClassOf<DisplaysUpdatedDelegate>(), {}, target.GetObject(), Delegates::MethodOf<F>()));
    }
    ZERUZ_NESTED_CLASS(DisplaysUpdatedDelegate, System::MulticastDelegate, Display, ZERUZ_CORE_MODULE, "DisplaysUpdatedDelegate") {}
};

struct Display : System::Object
{
    // The native display; zero for the placeholder display.
    void* nativeDisplay;

    // The placeholder display.
    void Ctor() { nativeDisplay = nullptr; }
    void Ctor(System::IntPtr display) { nativeDisplay = display.m_value; }

    int32_t get_systemWidth();
    int32_t get_systemHeight();
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();

    // (x, y) relative to the display under the position and, as z, that
    // display's index; (0, 0, 0) where the platform does not say.
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    static Ref<Display> get_main();
    static Ref<rt::Array<Ref<Display>>> get_displays();

    // Engine-called: the displays in the engine's order; an empty list
    // leaves everything unchanged.
    static void RecreateDisplayList(Ref<rt::Array<System::IntPtr>> nativeDisplays);
    // Engine-called: every listener, in subscription order.
    static void FireDisplaysUpdated();

    static void add_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> value);
    static void remove_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> value);

    // The class initialiser's state: one placeholder display, no listener.
    static void ResetClassState();

    static Ref<rt::Array<Ref<Display>>> s_Displays;
    static Ref<Display> s_MainDisplay;
    static Ref<DisplaysUpdatedDelegate> onDisplaysUpdated;

    ZERUZ_CLASS(Display, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Display")
    {
        b.Field("nativeDisplay", &Display::nativeDisplay, rt::kFieldPrivate)
            .Ctor<static_cast<void (Display::*)()>(&Display::Ctor)>()
            .Ctor<static_cast<void (Display::*)(System::IntPtr)>(&Display::Ctor)>()
            .Method<&Display::get_systemWidth>("get_systemWidth")
            .Method<&Display::get_systemHeight>("get_systemHeight")
            .Method<&Display::get_renderingWidth>("get_renderingWidth")
            .Method<&Display::get_renderingHeight>("get_renderingHeight")
            .Method<&Display::RelativeMouseAt>("RelativeMouseAt")
            .Method<&Display::get_main>("get_main")
            .Method<&Display::RecreateDisplayList>("RecreateDisplayList")
            .Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated");
    }
};
}  // namespace ZeruzEngine
