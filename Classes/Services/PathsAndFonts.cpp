#include "Classes/Services/PathsAndFonts.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "Classes/Services/DeviceInfo.h"
#include "Runtime/File/ShellPaths.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
std::atomic<const char*> g_Documents{nullptr}, g_Library{nullptr}, g_Caches{nullptr};

const char* RememberFolder(std::atomic<const char*>& cache, core::string (*ask)())
{
    if (const char* known = cache.load(std::memory_order_acquire))
        return known;
    core::string path = ask();
    if (path.empty())
        return nullptr;  // asked again next time
    char* copy = static_cast<char*>(ZERUZ_MALLOC(kMemString, path.size() + 1));
    std::memcpy(copy, path.c_str(), path.size() + 1);
    const char* expected = nullptr;
    if (!cache.compare_exchange_strong(expected, copy, std::memory_order_acq_rel))
    {
        ZERUZ_FREE(kMemString, copy);
        return expected;
    }
    return copy;
}

// The three possible orders are fixed tables, so choosing one is a single
// pointer store that two first callers may both make with the same value.
const char* const kInitialOrder[] = {
    "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI", "AppleGothic",
    "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari", "Kohinoor Bangla",
    "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback", ".LastResort", nullptr};
const char* const kKoreanOrder[] = {
    "Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", ".Sukhumvit Set UI", "AppleGothic",
    "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari", "Kohinoor Bangla",
    "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback", ".LastResort", nullptr};
const char* const kChineseOrder[] = {
    "Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo", ".Sukhumvit Set UI", "AppleGothic",
    "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari", "Kohinoor Bangla",
    "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback", ".LastResort", nullptr};
static_assert(sizeof(kInitialOrder) == sizeof(kKoreanOrder) && sizeof(kInitialOrder) == sizeof(kChineseOrder));

std::atomic<const char* const*> g_FontOrder{nullptr};
}

extern "C" const char* GetDocumentsPath() { return RememberFolder(g_Documents, ShellDocumentsPath); }
extern "C" const char* GetLibraryPath() { return RememberFolder(g_Library, ShellLibraryPath); }
extern "C" const char* GetCachesPath() { return RememberFolder(g_Caches, ShellCachesPath); }

extern "C" const char* const* GetCJKFontFallbackOrder()
{
    if (const char* const* known = g_FontOrder.load(std::memory_order_acquire))
        return known;
    const char* language = GetPreferredLanguage();
    const char* const* order = kInitialOrder;
    if (language != nullptr && std::strncmp(language, "ko", 2) == 0)
        order = kKoreanOrder;
    else if (language != nullptr && std::strncmp(language, "zh", 2) == 0)
        order = kChineseOrder;
    g_FontOrder.store(order, std::memory_order_release);
    return order;
}

extern "C" bool AbortOnManagedException()
{
    return true;
}

void ResetPathAndFontCaches()
{
    // Earlier folder answers stay allocated: callers may still hold them.
    static std::mutex retiredLock;
    static std::vector<const char*>* retired = new std::vector<const char*>();
    std::lock_guard<std::mutex> guard(retiredLock);
    for (std::atomic<const char*>* c : {&g_Documents, &g_Library, &g_Caches})
        if (const char* old = c->exchange(nullptr, std::memory_order_acq_rel))
            retired->push_back(old);
    g_FontOrder.store(nullptr, std::memory_order_release);
}
