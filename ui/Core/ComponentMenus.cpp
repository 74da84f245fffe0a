// Where each component of the package sits in the add-component menu.
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "ui/Core/Image.h"
#include "ui/Core/Masking.h"
#include "ui/Core/MeshEffects.h"
#include "ui/Core/Text.h"
#include "ui/EventSystem/EventSystem.h"
#include "ui/EventSystem/EventTrigger.h"
#include "ui/EventSystem/GraphicRaycaster.h"
#include "ui/EventSystem/InputModules.h"
#include "ui/EventSystem/Raycasters.h"
#include "ui/Layout/CanvasScaler.h"
#include "ui/Layout/LayoutGroups.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Dropdown.h"
#include "ui/Widgets/InputField.h"
#include "ui/Widgets/ScrollRect.h"
#include "ui/Widgets/Scrollbar.h"
#include "ui/Widgets/Selectable.h"
#include "ui/Widgets/Slider.h"
#include "ui/Widgets/Toggle.h"

namespace
{
// A new attribute object each time reflection asks for the class's menu.
template<const char* Path>
rt::Ref<ZeruzEngine::AddComponentMenu> Menu()
{
    // Path is a template argument, so each menu path gets its own function with no parameters, and
    // the attribute table can store a plain function pointer without carrying the string beside
    // it. The text is converted to a managed string on each call, and nothing is cached between
    // calls.
    return rt::New<ZeruzEngine::AddComponentMenu>(rt::Ref<System::String>(rt::NewString(Path)));
}

// The path goes into a named array first because a string literal cannot be a template argument,
// while the address of a constexpr array at namespace scope can. Name therefore has to be unique
// among the entries; reusing one is a compile error. Class is written fully qualified, since the
// table lies outside the ZeruzUI namespace.
#define ZERUZ_UI_MENU(Class, Name, Path)    \
    constexpr char Name[] = Path;           \
    ZERUZ_CLASS_ATTRIBUTE(Class, &Menu<Name>)

// Slashes separate menu levels, so "UI/Effects/Outline" places Outline in an Effects submenu under
// UI. The top levels in use are Event, UI and Layout, and a misspelt one would open a separate
// group instead of failing to build. A new component needs its header included above and one line
// here with an unused array name. The TouchInputModule line is wrapped in the deprecated-use
// macros because it names that class; keep the pair around it if entries are reordered.
ZERUZ_UI_MENU(ZeruzUI::EventSystem, kEventSystemMenu, "Event/Event System")
ZERUZ_UI_MENU(ZeruzUI::EventTrigger, kEventTriggerMenu, "Event/Event Trigger")
ZERUZ_UI_MENU(ZeruzUI::StandaloneInputModule, kStandaloneInputModuleMenu, "Event/Standalone Input Module")
ZERUZ_UI_USES_DEPRECATED_BEGIN
ZERUZ_UI_MENU(ZeruzUI::TouchInputModule, kTouchInputModuleMenu, "Event/Touch Input Module")
ZERUZ_UI_USES_DEPRECATED_END
ZERUZ_UI_MENU(ZeruzUI::Physics2DRaycaster, kPhysics2DRaycasterMenu, "Event/Physics 2D Raycaster")
ZERUZ_UI_MENU(ZeruzUI::PhysicsRaycaster, kPhysicsRaycasterMenu, "Event/Physics Raycaster")
ZERUZ_UI_MENU(ZeruzUI::GraphicRaycaster, kGraphicRaycasterMenu, "Event/Graphic Raycaster")
ZERUZ_UI_MENU(ZeruzUI::Button, kButtonMenu, "UI/Button")
ZERUZ_UI_MENU(ZeruzUI::Dropdown, kDropdownMenu, "UI/Dropdown")
ZERUZ_UI_MENU(ZeruzUI::Image, kImageMenu, "UI/Image")
ZERUZ_UI_MENU(ZeruzUI::InputField, kInputFieldMenu, "UI/Input Field")
ZERUZ_UI_MENU(ZeruzUI::Mask, kMaskMenu, "UI/Mask")
ZERUZ_UI_MENU(ZeruzUI::RawImage, kRawImageMenu, "UI/Raw Image")
ZERUZ_UI_MENU(ZeruzUI::RectMask2D, kRectMask2DMenu, "UI/Rect Mask 2D")
ZERUZ_UI_MENU(ZeruzUI::ScrollRect, kScrollRectMenu, "UI/Scroll Rect")
ZERUZ_UI_MENU(ZeruzUI::Scrollbar, kScrollbarMenu, "UI/Scrollbar")
ZERUZ_UI_MENU(ZeruzUI::Selectable, kSelectableMenu, "UI/Selectable")
ZERUZ_UI_MENU(ZeruzUI::Slider, kSliderMenu, "UI/Slider")
ZERUZ_UI_MENU(ZeruzUI::Text, kTextMenu, "UI/Text")
ZERUZ_UI_MENU(ZeruzUI::Toggle, kToggleMenu, "UI/Toggle")
ZERUZ_UI_MENU(ZeruzUI::ToggleGroup, kToggleGroupMenu, "UI/Toggle Group")
ZERUZ_UI_MENU(ZeruzUI::Outline, kOutlineMenu, "UI/Effects/Outline")
ZERUZ_UI_MENU(ZeruzUI::PositionAsUV1, kPositionAsUV1Menu, "UI/Effects/Position As UV1")
ZERUZ_UI_MENU(ZeruzUI::Shadow, kShadowMenu, "UI/Effects/Shadow")
ZERUZ_UI_MENU(ZeruzUI::AspectRatioFitter, kAspectRatioFitterMenu, "Layout/Aspect Ratio Fitter")
ZERUZ_UI_MENU(ZeruzUI::CanvasScaler, kCanvasScalerMenu, "Layout/Canvas Scaler")
ZERUZ_UI_MENU(ZeruzUI::ContentSizeFitter, kContentSizeFitterMenu, "Layout/Content Size Fitter")
ZERUZ_UI_MENU(ZeruzUI::GridLayoutGroup, kGridLayoutGroupMenu, "Layout/Grid Layout Group")
ZERUZ_UI_MENU(ZeruzUI::HorizontalLayoutGroup, kHorizontalLayoutGroupMenu, "Layout/Horizontal Layout Group")
ZERUZ_UI_MENU(ZeruzUI::LayoutElement, kLayoutElementMenu, "Layout/Layout Element")
ZERUZ_UI_MENU(ZeruzUI::VerticalLayoutGroup, kVerticalLayoutGroupMenu, "Layout/Vertical Layout Group")
}  // namespace
