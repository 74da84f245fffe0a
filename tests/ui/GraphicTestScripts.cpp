#include "tests/ui/GraphicTestScripts.h"

namespace uitest
{
std::vector<ProbeState>& Probes()
{
    static std::vector<ProbeState> probes;
    return probes;
}

void RebuildProbe::Record(const std::string& entry) { behaviourtest::Record(entry); }

void RebuildProbe::Rebuild(RebuildPhase phase)
{
    static const char* const kNames[] = {"BeforeLayout", "Layout", "AfterLayout", "BeforeRender", "LateBeforeRender"};
    Record(State().name + "." + kNames[static_cast<int>(phase)]);
    if (State().during)
        State().during(phase);
    if (State().throwInLayout && phase == RebuildPhase::Layout)
        rt::RaiseNamed("System", "InvalidOperationException", "layout failed on purpose");
}

Ref<RebuildProbe> MakeProbe(const std::string& name, Ref<ZeruzEngine::Transform> transform)
{
    Probes().push_back({name, transform, false, false, nullptr});
    return rt::New<RebuildProbe>(static_cast<int32_t>(Probes().size() - 1));
}

std::vector<std::function<void()>>& ClipperActions()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}

void CountingClipper::ApplyClipping()
{
    behaviourtest::Record("clip" + std::to_string(m_Index));
    if (static_cast<size_t>(m_Index) < ClipperActions().size() && ClipperActions()[static_cast<size_t>(m_Index)])
        ClipperActions()[static_cast<size_t>(m_Index)]();
}
}  // namespace uitest

ZERUZ_REGISTER(uitest::QuadGraphic)
ZERUZ_REGISTER(uitest::RebuildProbe)
ZERUZ_REGISTER(uitest::CountingClipper)
ZERUZ_REGISTER(uitest::SizeSource)
ZERUZ_REGISTER(uitest::GroupDriver)
ZERUZ_REGISTER(uitest::SelfDriver)
ZERUZ_REGISTER(uitest::PlainClipTarget)
