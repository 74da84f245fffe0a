/*
 * Collects UI elements that need rebuilding and processes them in one pass each time the canvases
 * are about to render. Elements enter a layout queue or a graphic queue through static calls on a
 * lazily created registry, whose constructor subscribes the pass to the canvas event. The pass
 * drops destroyed elements, runs the layout phases, applies the registered clippers and then runs
 * the graphic phases. Two flags mark which half is running, and queue changes that would disturb
 * that half's loop are refused with a logged error.
 */
#include "ui/Core/CanvasUpdate.h"

#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"
#include "ui/Core/ObjectCast.h"

namespace ZeruzUI
{
namespace
{
// The element's string form: an engine object's name and type as the engine
// gives them, an element's own text, else its class's full name.
std::string ElementText(ICanvasRebuildElement* element)
{
    System::Object* o = rt::ToObject(element);
    if (o == nullptr)
        return "null";
    auto* engineObject = dynamic_cast<ZeruzEngine::Object*>(o);
    // A destroyed engine object is not asked for its string; it falls through to its own text or
    // class name.
    if (engineObject != nullptr && !engineObject->ScriptingEqualsNull())
        return rt::ToUtf8(engineObject->ToString().Get());
    if (Ref<System::String> own = element->GetRebuildText())
        return rt::ToUtf8(own.Get());
    return o->rt_class->ns.empty() ? o->rt_class->name : o->rt_class->ns + "." + o->rt_class->name;
}

void LogErrorText(const std::string& text) { ZeruzEngine::Debug::LogError(Ref<System::Object>(rt::NewString(text.c_str()))); }

void RunOnWillRender() { CanvasRebuildRegistry::Instance()->RunRebuild(); }

// One phase over a queue; the count is read on every step, so elements the
// pass appends are rebuilt in this loop too.
void RunPhase(RebuildQueue* queue, RebuildPhase phase)
{
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        Ref<ICanvasRebuildElement> element = queue->get_Item(i);
        // Checked again in each phase, because an earlier rebuild may have destroyed the element.
        // A skipped element stays queued until the pass clears the queue.
        if (!CanvasRebuildRegistry::IsValidForRebuild(element.Get()))
            continue;
        // One element's exception must not end the pass: escaping from here, it would leave the
        // registry's in-rebuild flag set and the queue uncleared.
        try
        {
            element->Rebuild(phase);
        }
        catch (System::Exception* e)
        {
            // The transform only gives the log entry a context object. If fetching it throws as
            // well, the original exception is still logged, without one.
            Ref<Transform> context;
            try
            {
                context = element->get_transform();
            }
            catch (System::Exception*)
            {
            }
            ZeruzEngine::Debug::LogException(Ref<System::Exception>(e), Ref<ZeruzEngine::Object>(context));
        }
    }
}

int32_t CompareLayoutDepthThunk(const Ref<ICanvasRebuildElement>& a, const Ref<ICanvasRebuildElement>& b)
{
    return CanvasRebuildRegistry::CompareLayoutDepth(a, b);
}
}  // namespace

void CanvasRebuildRegistry::Ctor()
{
    m_LayoutQueue = rt::New<RebuildQueue>();
    m_GraphicQueue = rt::New<RebuildQueue>();
    // This subscription is what drives RunRebuild. The first queue call creates the registry
    // through Instance(), so the handler is in place before anything is queued.
    ZeruzEngine::Canvas::add_willRenderCanvases(ZeruzEngine::WillRenderCanvases::Bind<&RunOnWillRender>());
}

CanvasRebuildRegistry* CanvasRebuildRegistry::Instance()
{
    static Ref<CanvasRebuildRegistry> s_Instance;
    // The static is assigned only once construction has finished, so Ctor must not call Instance()
    // itself.
    if (s_Instance.Get() == nullptr)
        s_Instance = rt::New<CanvasRebuildRegistry>();
    return s_Instance.Get();
}

bool CanvasRebuildRegistry::TryQueueForLayoutRebuild(ICanvasRebuildElement* element)
{
    // Returns false if the element is already queued; a null element raises. Queuing during the
    // layout pass is allowed, and the running phase's loop reaches the new element, though it
    // misses phases already finished.
    return Instance()->m_LayoutQueue->AddUnique(element);
}

bool CanvasRebuildRegistry::QueueForGraphicRebuild(ICanvasRebuildElement* element)
{
    CanvasRebuildRegistry* self = Instance();
    // Only the graphic pass refuses additions. An element queued while layout is running is still
    // rebuilt in the same frame.
    if (self->m_InGraphicRebuild)
    {
        LogErrorText("Trying to add " + ElementText(element) + " for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported.");
        return false;
    }
    return self->m_GraphicQueue->AddUnique(element);
}

void CanvasRebuildRegistry::RemoveFromRebuild(ICanvasRebuildElement* element)
{
    CanvasRebuildRegistry* self = Instance();
    const std::string refused = "Trying to remove " + std::string(element != nullptr ? ElementText(element) : "null") +
                                " from rebuild list while we are already inside a rebuild loop. This is not supported.";
    // The two queues are handled independently: during the layout pass the layout removal is
    // refused, yet the graphic removal below still goes through. An element that was never queued
    // also gets its done-notifications.
    if (self->m_InLayoutRebuild)
        LogErrorText(refused);
    else
    {
        element->OnLayoutRebuildDone();
        self->m_LayoutQueue->Remove(element);
    }
    if (self->m_InGraphicRebuild)
        LogErrorText(refused);
    else
    {
        element->OnGraphicRebuildDone();
        self->m_GraphicQueue->Remove(element);
    }
}

bool CanvasRebuildRegistry::IsValidForRebuild(ICanvasRebuildElement* element)
{
    if (element == nullptr)
        return false;
    System::Object* o = ObjectAs<System::Object>(element);
    // Only engine objects can be invalid here; any other non-null element passes.
    if (auto* engineObject = ObjectAs<ZeruzEngine::Object>(o))
        return !engineObject->ScriptingEqualsNull();
    return true;
}

int32_t CanvasRebuildRegistry::HierarchyDepth(Transform* transform)
{
    if (transform == nullptr || transform->ScriptingEqualsNull())
        return 0;
    int32_t depth = 0;
    // Counts ancestors, so a root has depth 0 and a grandchild of the root has depth 2. A null or
    // destroyed transform also counts as 0 and sorts with the roots.
    for (Ref<Transform> t = transform->get_parent(); !t.IsNull(); t = t->get_parent())
        ++depth;
    return depth;
}

int32_t CanvasRebuildRegistry::CompareLayoutDepth(const Ref<ICanvasRebuildElement>& a, const Ref<ICanvasRebuildElement>& b)
{
    // Negative when a is nearer the root: depths 1 and 3 give -2, putting a first. Equal depths
    // give 0, and the stable sort keeps their order.
    return HierarchyDepth(a->get_transform().Get()) - HierarchyDepth(b->get_transform().Get());
}

void CanvasRebuildRegistry::PurgeInvalidElements()
{
    // Runs backwards because RemoveAt moves the last item into the freed slot. That item has
    // already been checked, whereas a forward walk would step past it.
    for (int32_t i = m_LayoutQueue->get_Count() - 1; i >= 0; --i)
    {
        Ref<ICanvasRebuildElement> element = m_LayoutQueue->get_Item(i);
        if (element->IsDestroyed())
        {
            m_LayoutQueue->RemoveAt(i);
            // A dropped element still gets its notification, since it will not be in the queue
            // when the pass sends the rest.
            element->OnLayoutRebuildDone();
        }
    }
    for (int32_t i = m_GraphicQueue->get_Count() - 1; i >= 0; --i)
    {
        Ref<ICanvasRebuildElement> element = m_GraphicQueue->get_Item(i);
        if (element->IsDestroyed())
        {
            m_GraphicQueue->RemoveAt(i);
            element->OnGraphicRebuildDone();
        }
    }
}

void CanvasRebuildRegistry::RunRebuild()
{
    typedef ZeruzEngine::UISystemProfilerApi Profiler;
    Profiler::BeginSample(Profiler::SampleType::Layout);
    PurgeInvalidElements();

    m_InLayoutRebuild = true;
    // Sorted after the purge, as the comparison asks every element for its transform. Elements
    // appended during the phases are not sorted in; they run last, in order of arrival.
    m_LayoutQueue->Sort(&CompareLayoutDepthThunk);
    // The phase is the outer loop, so every queued element finishes one phase before any starts
    // the next.
    for (int32_t phase = 0; phase <= static_cast<int32_t>(RebuildPhase::AfterLayout); ++phase)
        RunPhase(m_LayoutQueue.Get(), static_cast<RebuildPhase>(phase));
    // The flag is still set here, so a removal requested from a notification is refused instead of
    // shifting items under this loop.
    for (int32_t i = 0; i < m_LayoutQueue->get_Count(); ++i)
        m_LayoutQueue->get_Item(i)->OnLayoutRebuildDone();
    m_LayoutQueue->Clear();
    m_InLayoutRebuild = false;

    // Layout is final here, so clipping works on final rectangles.
    RectClipperRegistry::Instance()->ApplyAll();

    m_InGraphicRebuild = true;
    // Covers phases 3 and 4, with PhaseCount as the exclusive end. This queue is not sorted by
    // depth.
    for (int32_t phase = static_cast<int32_t>(RebuildPhase::BeforeRender); phase < static_cast<int32_t>(RebuildPhase::PhaseCount); ++phase)
        RunPhase(m_GraphicQueue.Get(), static_cast<RebuildPhase>(phase));
    for (int32_t i = 0; i < m_GraphicQueue->get_Count(); ++i)
        m_GraphicQueue->get_Item(i)->OnGraphicRebuildDone();
    m_GraphicQueue->Clear();
    m_InGraphicRebuild = false;
    Profiler::EndSample(Profiler::SampleType::Layout);
}

// --- clipper registry ------------------------------------------------------------

RectClipperRegistry* RectClipperRegistry::Instance()
{
    static Ref<RectClipperRegistry> s_Instance;
    if (s_Instance.Get() == nullptr)
        s_Instance = rt::New<RectClipperRegistry>();
    return s_Instance.Get();
}

void RectClipperRegistry::Register(IRectClipper* clipper)
{
    // Ignored here because the list raises on a null item. Registering the same clipper twice has
    // no further effect.
    if (clipper == nullptr)
        return;
    Instance()->m_Clippers->AddUnique(clipper);
}

void RectClipperRegistry::Unregister(IRectClipper* clipper)
{
    if (clipper == nullptr)
        return;
    Instance()->m_Clippers->Remove(clipper);
}

void RectClipperRegistry::ApplyAll()
{
    // Clippers run in list order, which is not always registration order: a removal moves the last
    // clipper into the gap.
    for (int32_t i = 0; i < m_Clippers->get_Count(); ++i)
        m_Clippers->get_Item(i)->ApplyClipping();
}
}  // namespace ZeruzUI

// One line for each type that the header describes with a ZERUZ_ENUM, ZERUZ_INTERFACE or
// ZERUZ_CLASS block; a new such type needs its line here.
ZERUZ_REGISTER(ZeruzUI::RebuildPhase)
ZERUZ_REGISTER(ZeruzUI::ICanvasRebuildElement)
ZERUZ_REGISTER(ZeruzUI::CanvasRebuildRegistry)
ZERUZ_REGISTER(ZeruzUI::IRectClipper)
ZERUZ_REGISTER(ZeruzUI::IClipTarget)
ZERUZ_REGISTER(ZeruzUI::RectClipperRegistry)
