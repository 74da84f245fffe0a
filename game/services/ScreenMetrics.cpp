/*
 * Measures the screen once per size change and derives the layout values from it, then keeps a
 * list of resolutions that is never shorter than five entries. Construction measures and builds
 * the list; after that Refresh or TakeChange measures again only when the width or height differs
 * from the stored one. Each measurement raises m_iChangeCount, which lets several consumers follow
 * the same object independently. The list does not depend on the measurement and changes only
 * through BuildResolutionList.
 */
#include "game/services/ScreenMetrics.h"

#include <algorithm>
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Width, separator, height: the text of a found resolution.
Ref<System::String> ResolutionName(int32_t width, int32_t height)
{
    return Z::Api::Str(std::to_string(width) + " x " + std::to_string(height));
}

// Offered when the platform lists no usable resolution.
const int32_t kDefaultResolutions[5][2] = {{1024, 576}, {1024, 768}, {1280, 720}, {1280, 960}, {1920, 1080}};
}  // namespace

void ScreenResolution::Ctor()
{
    // A record made without values names nothing: only the list the
    // metrics build names its entries.
    Ctor(1920, 1080, rt::NewString(""));
}

void ScreenResolution::Ctor(int32_t width, int32_t height, Ref<System::String> name)
{
    m_iWidth = width;
    m_iHeight = height;
    m_hName = name;
}

// The list object has to exist before BuildResolutionList, which clears it first.
void ScreenMetrics::Ctor()
{
    m_hResolutions = rt::New<List<Ref<ScreenResolution>>>();
    m_iPostEffectMode = 0;
    Recompute();
    BuildResolutionList();
}

bool ScreenMetrics::Refresh()
{
    if (Z::Screen::get_width() == m_iScreenWidth && Z::Screen::get_height() == m_iScreenHeight)
        return false;
    Recompute();
    return true;
}

// Refresh's own result is ignored on purpose: another consumer may have measured already. With the
// count at 4 after a resize, a consumer still holding 3 gets true and then holds 4, though Refresh
// returned false for it.
bool ScreenMetrics::TakeChange(int32_t& seen)
{
    Refresh();
    if (seen == m_iChangeCount)
        return false;
    seen = m_iChangeCount;
    return true;
}

void ScreenMetrics::Recompute()
{
    ++m_iChangeCount;
    m_iScreenWidth = Z::Screen::get_width();
    m_iScreenHeight = Z::Screen::get_height();
    const float w = static_cast<float>(m_iScreenWidth), h = static_cast<float>(m_iScreenHeight);
    m_iViewWidth = m_iScreenWidth;
    // The view keeps the full width and is cut only in height: 1920 x 1200 gives min(1080, 1200) =
    // 1080, while 2560 x 1080 keeps 1080 and gets an aspect factor of about 1.33.
    m_iViewHeight = static_cast<int32_t>(std::min(w / kAspect, h) + 0.5f);
    m_fUiScale = static_cast<float>(m_iViewHeight) / kReferenceHeight;
    m_fAspectFactor = static_cast<float>(m_iViewWidth) / static_cast<float>(m_iViewHeight) / kAspect;
    // The screen is read again for the reference extents, as the layouts do.
    // A screen without a size yet (0 x 0) stretches nothing, rather than
    // turning its 0 / 0 ratios into extents.
    const float w2 = static_cast<float>(Z::Screen::get_width()), h2 = static_cast<float>(Z::Screen::get_height());
    const bool sized = w2 > 0.0f && h2 > 0.0f;
    // Only a screen taller than 16:9 stretches the height and only a wider one the width, since
    // each ratio is held at 1 or more. At 1920 x 1200 the stretch is 1.11 and the half height
    // about 600, while the half width stays 960.
    m_fHeightStretch = sized ? std::max(h2 / (w2 / kAspect), 1.0f) : 1.0f;
    m_fRefHalfHeight = m_fHeightStretch * (kReferenceHeight * 0.5f);
    m_iRefHalfWidth = static_cast<int32_t>((sized ? std::max(w2 / h2 / kAspect, 1.0f) : 1.0f) * (kReferenceWidth * 0.5f));
    m_iRefHalfHeight = static_cast<int32_t>((sized ? std::max(h2 / w2 / kInverseAspect, 1.0f) : 1.0f) * (kReferenceHeight * 0.5f));
    // Half of the height left over, rounded to a whole pixel: (1200 - 1080) / 2 = 60.
    m_fLetterboxOffset = static_cast<float>(static_cast<int32_t>((h2 - static_cast<float>(m_iViewHeight)) * 0.5f + 0.5f));
}

void ScreenMetrics::BuildResolutionList()
{
    m_hResolutions->Clear();
    Ref<rt::Array<Z::Resolution>> platform = Z::Screen::get_resolutions();
    const int32_t n = platform.Get() != nullptr ? platform->get_Length() : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const Z::Resolution& r = (*platform)[i];
        // The search covers the entries added so far, so a size the platform lists more than once
        // is taken once.
        if (!IsAllowedAspect(r.m_Width, r.m_Height) || FindResolution(r.m_Width, r.m_Height) >= 0)
            continue;
        m_hResolutions->Add(rt::New<ScreenResolution>(r.m_Width, r.m_Height, ResolutionName(r.m_Width, r.m_Height)));
    }
    if (m_hResolutions->get_Count() == 0)
        for (const auto& d : kDefaultResolutions)
            m_hResolutions->Add(rt::New<ScreenResolution>(d[0], d[1], ResolutionName(d[0], d[1])));
    // Fewer than five repeat from the start, so the carousel always fills.
    for (int32_t i = 0; m_hResolutions->get_Count() < kMinOffered; ++i)
    {
        // The count is at least 1 here because the defaults came first, so the remainder is valid.
        // Three entries A B C become A B C A B; FindResolution returns the first of such twins.
        Ref<ScreenResolution> from = m_hResolutions->get_Item(i % m_hResolutions->get_Count());
        m_hResolutions->Add(rt::New<ScreenResolution>(from->m_iWidth, from->m_iHeight, from->m_hName));
    }
}

int32_t ScreenMetrics::FindResolution(int32_t width, int32_t height)
{
    for (int32_t i = 0; i < m_hResolutions->get_Count(); ++i)
    {
        Ref<ScreenResolution> r = m_hResolutions->get_Item(i);
        if (r->m_iWidth == width && r->m_iHeight == height)
            return i;
    }
    return -1;
}

Ref<ScreenResolution> ScreenMetrics::GetResolution(int32_t index)
{
    const int32_t count = m_hResolutions->get_Count();
    if (count == 0)
        return nullptr;
    // The same entry as adding the count until the index is not negative.
    const int32_t wrapped = index % count;
    // The remainder keeps the index's sign: with five entries, -1 stays -1 and becomes 4, and 7
    // becomes 2.
    return m_hResolutions->get_Item(wrapped < 0 ? wrapped + count : wrapped);
}

bool ScreenMetrics::IsAllowedAspect(int32_t width, int32_t height)
{
    // 2560 x 1080 is about 2.37 and is refused. A height of 0 gives infinity or NaN, and both fail
    // the comparison.
    return static_cast<float>(width) / static_cast<float>(height) < kMaxOfferedAspect;
}

// Takes an offset from the screen's centre, so (0, 0) gives (0.5, 0.5). The vertical part is also
// scaled by the view's share of the screen: at 1920 x 1200, y = 600 gives 0.5 * 0.9 + 0.5 = 0.95.
Z::Vector2 ScreenMetrics::OffsetToViewport(float x, float y)
{
    const float w = static_cast<float>(m_iScreenWidth), h = static_cast<float>(m_iScreenHeight);
    return Z::Vector2(x / w + 0.5f, y / h * (static_cast<float>(m_iViewHeight) / h) + 0.5f);
}

Z::Vector2 ScreenMetrics::PixelsToViewport(float x, float y)
{
    return Z::Vector2(x / static_cast<float>(m_iScreenWidth), y / static_cast<float>(m_iScreenHeight));
}

Z::Vector2 ScreenMetrics::ReferencePixelsToViewport(float x, float y)
{
    return Z::Vector2(x / kReferenceWidth, y / kReferenceHeight);
}
}  // namespace Game

ZERUZ_REGISTER(Game::ScreenResolution)
ZERUZ_REGISTER(Game::ScreenMetrics)
