/*
 * Finds the object whose layout must be redone after a change, and redoes it by calculating sizes
 * from the children up and applying them from the parents down. MarkLayoutRootDirty climbs to the
 * topmost enclosing group and queues a pooled LayoutRootRebuilder for it; Rebuild then runs the
 * passes, and OnLayoutRebuildDone gives the rebuilder back. RebuildLayoutNow does the same without
 * the queue. LayoutQueries answers size questions by letting an object's components compete by
 * priority. Component lists are borrowed from a shared pool, so each path out of a function that
 * took one has to release it or hand it on.
 */
#include "ui/Layout/LayoutCore.h"

#include <climits>

#include "ui/Core/Graphic.h"

namespace ZeruzUI
{
namespace
{
typedef SharedListPool<Ref<Component>> ComponentPool;

// The object's components of interface I that take part, in component
// order, in a pooled list the caller gives back.
template<class I>
Ref<ComponentScratch> Taking(RectTransform* rect)
{
    Ref<ComponentScratch> list = ComponentPool::Get();
    rect->GetComponents<Component>(list.Get());
    // Runs backwards because RemoveAt shifts the later items down; a forward loop would skip the
    // item after each removal.
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
    {
        Component* c = list->get_Item(i).Get();
        if (ComponentAs<I>(c) == nullptr || !ComponentCounts(c))
            list->RemoveAt(i);
    }
    return list;
}

// Stops at the first match and releases its own list. With activeOnly set, a match counts if it is
// an enabled Behaviour on an active object; a match that is no Behaviour does not count, and the
// search goes on.
template<class I>
bool HasAny(RectTransform* rect, bool activeOnly)
{
    Ref<ComponentScratch> list = ComponentPool::Get();
    rect->GetComponents<Component>(list.Get());
    bool found = false;
    for (int32_t i = 0; i < list->get_Count() && !found; ++i)
    {
        Component* c = list->get_Item(i).Get();
        if (ComponentAs<I>(c) == nullptr)
            continue;
        if (!activeOnly)
            found = true;
        else if (auto* behaviour = ComponentAs<ZeruzEngine::Behaviour>(c))
            found = behaviour->get_isActiveAndEnabled();
    }
    ComponentPool::Release(list);
    return found;
}

// Gives null for a missing transform and for one that is not a RectTransform, which is where the
// walks up and down the hierarchy end.
RectTransform* AsRect(const Ref<Transform>& t) { return t.IsNull() ? nullptr : ObjectAs<RectTransform, Transform>(t.Get()); }

enum class Pass
{
    CalculateHorizontal,
    SetHorizontal,
    CalculateVertical,
    SetVertical,
};

// Children before parents.
void CalculateSubtree(RectTransform* rect, Pass pass)
{
    // The second test catches an object whose pointer is still set but whose engine side has been
    // destroyed.
    if (rect == nullptr || rect->ScriptingEqualsNull())
        return;
    Ref<ComponentScratch> list = Taking<ILayoutSizeSource>(rect);
    // An object with no size source taking part and no group ends the descent, so nothing below it
    // is calculated. A disabled group still lets the walk through, since activeOnly is false.
    if (list->get_Count() == 0 && !HasAny<ILayoutGroupDriver>(rect, false))
    {
        ComponentPool::Release(list);
        return;
    }
    // Children finish first, so their sizes for this pass are current when this object's elements
    // calculate. Each level of the recursion holds its own pooled list meanwhile.
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        CalculateSubtree(AsRect(rect->GetChild(i)), pass);
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        auto* element = ComponentAs<ILayoutSizeSource>(list->get_Item(i).Get());
        if (pass == Pass::CalculateHorizontal)
            element->CalculateHorizontalSizes();
        else
            element->CalculateVerticalSizes();
    }
    ComponentPool::Release(list);
}

// Parents before children; on one object fitters before groups.
void ControlSubtree(RectTransform* rect, Pass pass)
{
    if (rect == nullptr || rect->ScriptingEqualsNull())
        return;
    Ref<ComponentScratch> list = Taking<ILayoutDriver>(rect);
    // Without a driver taking part, nothing here sets sizes, and the descent ends even if objects
    // further down have drivers.
    if (list->get_Count() == 0)
    {
        ComponentPool::Release(list);
        return;
    }
    // Two sweeps over the same list: with a group listed before a fitter, the first sweep runs the
    // fitter and the second the group, so the group works with the size the fitter has set.
    for (int selfFirst = 1; selfFirst >= 0; --selfFirst)
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            Component* c = list->get_Item(i).Get();
            if ((ComponentAs<ISelfLayoutDriver>(c) != nullptr) != (selfFirst == 1))
                continue;
            auto* driver = ComponentAs<ILayoutDriver>(c);
            if (pass == Pass::SetHorizontal)
                driver->SetLayoutHorizontal();
            else
                driver->SetLayoutVertical();
        }
    // Comes after both sweeps, because the children's drivers depend on the rects this object's
    // drivers have just set.
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        ControlSubtree(AsRect(rect->GetChild(i)), pass);
    ComponentPool::Release(list);
}

void ClearRebuilder(Ref<LayoutRootRebuilder> rebuilder) { rebuilder->Clear(); }

ObjectStackPool<LayoutRootRebuilder>* RebuilderPool()
{
    static Ref<ObjectStackPool<LayoutRootRebuilder>> s_RebuilderPool;
    if (s_RebuilderPool.Get() == nullptr)
    {
        // Created on first use; subscribing here ties the reapply handler to the moment rebuilders
        // are first needed.
        s_RebuilderPool = rt::New<ObjectStackPool<LayoutRootRebuilder>>(nullptr, &ClearRebuilder);
        LayoutRootRebuilder::EnsureSubscribed();
    }
    return s_RebuilderPool.Get();
}

// Plain functions, so that their addresses can be passed as a LayoutProperty.
float MinWidthOf(ILayoutSizeSource* e) { return e->get_minWidth(); }
float MinHeightOf(ILayoutSizeSource* e) { return e->get_minHeight(); }
float PreferredWidthOf(ILayoutSizeSource* e) { return e->get_preferredWidth(); }
float PreferredHeightOf(ILayoutSizeSource* e) { return e->get_preferredHeight(); }
float FlexibleWidthOf(ILayoutSizeSource* e) { return e->get_flexibleWidth(); }
float FlexibleHeightOf(ILayoutSizeSource* e) { return e->get_flexibleHeight(); }
}  // namespace

// --- queries ----------------------------------------------------------------------

namespace
{
// The highest priority wins, and among equals the largest value. With values 50 and 80 at priority
// 0 and 30 at priority 1, best goes 50, 80, 30: the higher priority wins although its value is
// smaller.
float PropertyOver(ComponentScratch* list, LayoutProperty property, float defaultValue, ILayoutSizeSource** source)
{
    float best = defaultValue;
    int32_t bestPriority = INT32_MIN;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Component* c = list->get_Item(i).Get();
        auto* element = ComponentAs<ILayoutSizeSource>(c);
        if (element == nullptr || !ComponentCounts(c))
            continue;
        const int32_t priority = element->get_layoutPriority();
        if (priority < bestPriority)
            continue;
        const float value = property(element);
        // A negative value means the element has no say. It is skipped before bestPriority rises,
        // so elements of lower priority still count.
        if (value < 0.0f)
            continue;
        if (priority > bestPriority)
        {
            best = value;
            bestPriority = priority;
            if (source != nullptr)
                *source = element;
        }
        else if (value > best)
        {
            best = value;
            if (source != nullptr)
                *source = element;
        }
    }
    return best;
}
}  // namespace

float LayoutQueries::GetLayoutProperty(Ref<RectTransform> rect, LayoutProperty property, float defaultValue, ILayoutSizeSource** source)
{
    // Cleared first, so the caller reads null when no element supplied the value.
    if (source != nullptr)
        *source = nullptr;
    // A null rect gives 0, not defaultValue.
    if (rect.IsNull())
        return 0.0f;
    Ref<ComponentScratch> list = ComponentPool::Get();
    rect->GetComponents<Component>(list.Get());
    const float best = PropertyOver(list.Get(), property, defaultValue, source);
    ComponentPool::Release(list);
    return best;
}

void LayoutQueries::GetSizes(Ref<RectTransform> rect, int32_t axis, float* min, float* preferred, float* flexible)
{
    if (rect.IsNull())
    {
        *min = *preferred = *flexible = 0.0f;
        return;
    }
    // One list serves all three lookups, which saves fetching the components again for each.
    Ref<ComponentScratch> list = ComponentPool::Get();
    rect->GetComponents<Component>(list.Get());
    *min = PropertyOver(list.Get(), axis == 0 ? &MinWidthOf : &MinHeightOf, 0.0f, nullptr);
    // Preferred is raised to the minimum where it is lower: a minimum of 100 and a preferred size
    // of 60 give 100.
    const float preferredValue = PropertyOver(list.Get(), axis == 0 ? &PreferredWidthOf : &PreferredHeightOf, 0.0f, nullptr);
    *preferred = preferredValue > *min ? preferredValue : *min;
    *flexible = PropertyOver(list.Get(), axis == 0 ? &FlexibleWidthOf : &FlexibleHeightOf, 0.0f, nullptr);
    ComponentPool::Release(list);
}

float LayoutQueries::GetMinWidth(Ref<RectTransform> rect) { return GetLayoutProperty(rect, &MinWidthOf, 0.0f); }
float LayoutQueries::GetMinHeight(Ref<RectTransform> rect) { return GetLayoutProperty(rect, &MinHeightOf, 0.0f); }
float LayoutQueries::GetPreferredWidth(Ref<RectTransform> rect)
{
    const float minimum = GetLayoutProperty(rect, &MinWidthOf, 0.0f);
    const float preferred = GetLayoutProperty(rect, &PreferredWidthOf, 0.0f);
    return preferred > minimum ? preferred : minimum;
}
float LayoutQueries::GetPreferredHeight(Ref<RectTransform> rect)
{
    const float minimum = GetLayoutProperty(rect, &MinHeightOf, 0.0f);
    const float preferred = GetLayoutProperty(rect, &PreferredHeightOf, 0.0f);
    return preferred > minimum ? preferred : minimum;
}
float LayoutQueries::GetFlexibleWidth(Ref<RectTransform> rect) { return GetLayoutProperty(rect, &FlexibleWidthOf, 0.0f); }
float LayoutQueries::GetFlexibleHeight(Ref<RectTransform> rect) { return GetLayoutProperty(rect, &FlexibleHeightOf, 0.0f); }

// --- rebuilder ---------------------------------------------------------------------

void LayoutRootRebuilder::EnsureSubscribed()
{
    static bool s_Subscribed = false;
    if (s_Subscribed)
        return;
    // Set so that later calls return early; a second subscription would run the handler twice for
    // each event.
    s_Subscribed = true;
    RectTransform::add_reapplyDrivenProperties(ZeruzEngine::RectTransformReapplyDrivenProperties::Bind<&LayoutRootRebuilder::OnDrivenPropertiesReapply>());
}

void LayoutRootRebuilder::Initialize(Ref<RectTransform> root)
{
    m_Root = root;
    // Taken once here, so the hash stays the same while this rebuilder stands for this root. A
    // null root gives 0.
    m_CachedHashCode = root.Get() != nullptr ? root->GetHashCode() : 0;
}

void LayoutRootRebuilder::Clear()
{
    // Drops the reference, so a rebuilder waiting in the pool does not hold on to a RectTransform.
    m_Root = nullptr;
    m_CachedHashCode = 0;
}

bool LayoutRootRebuilder::HasActiveController(Ref<RectTransform> rect)
{
    if (rect.IsNull() || rect->get_gameObject().IsNull())
        return false;
    return HasAny<ILayoutDriver>(rect.Get(), true);
}

void LayoutRootRebuilder::MarkLayoutRootDirty(Ref<RectTransform> rect)
{
    // Called for its side effect: the pool and the subscription exist even if this call then
    // returns early.
    RebuilderPool();
    if (rect.IsNull() || rect->get_gameObject().IsNull())
        return;
    Ref<RectTransform> root = rect;
    RectTransform* candidate = AsRect(rect->get_parent());
    // Climbs while each parent has an active group. If C changed inside groups B and A, and A's
    // parent has none, root ends as A. A parent without a group breaks the chain, even if there
    // are groups above it.
    while (candidate != nullptr && !candidate->get_gameObject().IsNull() && HasAny<ILayoutGroupDriver>(candidate, true))
    {
        root = candidate;
        candidate = AsRect(candidate->get_parent());
    }
    // No group encloses the object and it has no active driver itself, so there is nothing to lay
    // out.
    if (root.Get() == rect.Get() && !HasActiveController(rect))
        return;
    QueueLayoutRoot(root);
}

void LayoutRootRebuilder::QueueLayoutRoot(Ref<RectTransform> root)
{
    if (root.Get() == nullptr)
        return;
    Ref<LayoutRootRebuilder> rebuilder = RebuilderPool()->Get();
    rebuilder->Initialize(root);
    // If the registry does not take the rebuilder, it goes straight back to the pool. If it does,
    // the rebuilder must stay out until OnLayoutRebuildDone releases it; releasing it here too
    // would let it be reused while queued.
    if (!CanvasRebuildRegistry::TryQueueForLayoutRebuild(rebuilder.Get()))
        RebuilderPool()->Release(rebuilder);
}

void LayoutRootRebuilder::RebuildLayoutNow(Ref<RectTransform> root)
{
    Ref<LayoutRootRebuilder> rebuilder = RebuilderPool()->Get();
    rebuilder->Initialize(root);
    rebuilder->Rebuild(RebuildPhase::Layout);
    // Rebuild has finished by now, so the rebuilder is released directly. OnLayoutRebuildDone is
    // not called on this path, as that would release it twice.
    RebuilderPool()->Release(rebuilder);
}

void LayoutRootRebuilder::Rebuild(RebuildPhase phase)
{
    if (phase != RebuildPhase::Layout)
        return;
    // The order matters: widths are set before heights are calculated, because a height can depend
    // on the final width, as with wrapped text.
    CalculateSubtree(m_Root.Get(), Pass::CalculateHorizontal);
    ControlSubtree(m_Root.Get(), Pass::SetHorizontal);
    CalculateSubtree(m_Root.Get(), Pass::CalculateVertical);
    ControlSubtree(m_Root.Get(), Pass::SetVertical);
}

// After this the pool may hand the object out again for another root, so the caller should not use
// it any more.
void LayoutRootRebuilder::OnLayoutRebuildDone() { RebuilderPool()->Release(this); }

Ref<System::String> LayoutRootRebuilder::ToString()
{
    std::string text = "(Layout Rebuilder for) ";
    text += m_Root.IsNull() ? std::string("null") : rt::ToUtf8(m_Root->ToString().Get());
    return rt::NewString(text.c_str());
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::ILayoutSizeSource)
ZERUZ_REGISTER(ZeruzUI::ILayoutDriver)
ZERUZ_REGISTER(ZeruzUI::ILayoutGroupDriver)
ZERUZ_REGISTER(ZeruzUI::ISelfLayoutDriver)
ZERUZ_REGISTER(ZeruzUI::ILayoutIgnoreFlag)
ZERUZ_REGISTER(ZeruzUI::LayoutRootRebuilder)
