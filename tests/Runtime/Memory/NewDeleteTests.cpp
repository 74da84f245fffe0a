// This binary links the global operator new/delete routed through the memory
// manager, so every C++ allocation of the process, the test framework's own
// included, goes through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/MemoryManager.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"
#include "tests/support/DeathTest.h"

namespace
{
// Allocated by a static constructor, before anything set the manager up.
std::string* g_EarlyString = new std::string(100, 'e');

// False when the manager runs on plain malloc. Checks on which allocator owns a block make sense
// only when this is true, so the tests guard them with it.
bool Labelled() { return !GetMemoryManager().IsMallocOnly(); }

std::string OwnerName(const void* p)
{
    BaseAllocator* owner = GetMemoryManager().FindOwner(p);
    return owner != nullptr ? owner->GetName() : "<none>";
}

class NewDelete : public ::testing::Test
{
protected:
    // Runs before each test on the one process-wide manager, so initialization has to tolerate
    // being repeated.
    void SetUp() override { GetMemoryManager().InitializeMainThread(); }
};
}

TEST_F(NewDelete, EveryFormIsServedUnderTheNewDeleteLabel)
{
    MemoryManager& m = GetMemoryManager();
    ASSERT_TRUE(m.IsActive());
    // The alignment is above what plain operator new promises, so new Wide[3] goes to the overload
    // taking std::align_val_t without naming it.
    struct alignas(128) Wide
    {
        char bytes[128];
    };
    std::vector<std::pair<void*, size_t>> blocks;
    void* plain = ::operator new(24);
    void* array = ::operator new[](24);
    // A request for 0 bytes must still yield a real block: the loop below checks it for null and
    // alignment like the others.
    void* zero = ::operator new(0);
    void* nothrowZero = ::operator new(0, std::nothrow);
    void* aligned = ::operator new(64, std::align_val_t(256));
    void* alignedArray = ::operator new[](64, std::align_val_t(512));
    void* nothrowAligned = ::operator new(64, std::align_val_t(1024), std::nothrow);
    Wide* wide = new Wide[3];
    std::unique_ptr<int> object = std::make_unique<int>(5);
    struct Case
    {
        void* p;
        size_t alignment;
    };
    // Pairs each pointer with the alignment it must honour: the requested one for the aligned
    // forms, 128 from the type for Wide, and 16 where nothing was asked for.
    for (const Case c : {Case{plain, 16}, Case{array, 16}, Case{zero, 16}, Case{nothrowZero, 16}, Case{aligned, 256}, Case{alignedArray, 512},
                         Case{nothrowAligned, 1024}, Case{wide, 128}, Case{object.get(), 16}})
    {
        ASSERT_NE(c.p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(c.p) % c.alignment, 0u);
        if (Labelled())
        {
            EXPECT_EQ(m.FindOwner(c.p), m.GetAllocator(kMemNewDelete));
        }
    }
    // Size 0 asks for 4 usable bytes.
    volatile size_t four = 4;
    // The length is read from a volatile, so the compiler cannot see a 4-byte write into a block
    // requested with size 0 and act on that.
    memset(zero, 1, four);
#if defined(__cpp_sized_deallocation)
    ::operator delete(plain, 24);
#else
    ::operator delete(plain);
#endif
    ::operator delete[](array);
    ::operator delete(zero);
    ::operator delete(nothrowZero, std::nothrow);
#if defined(__cpp_sized_deallocation)
    ::operator delete(aligned, 64, std::align_val_t(256));
#else
    ::operator delete(aligned, std::align_val_t(256));
#endif
    ::operator delete[](alignedArray, std::align_val_t(512));
    ::operator delete(nothrowAligned, std::align_val_t(1024), std::nothrow);
    delete[] wide;
    if (Labelled())
    {
        // The block is already freed; its pointer serves only as an address to ask whether the
        // allocator still claims it.
        EXPECT_FALSE(m.GetAllocator(kMemNewDelete)->Contains(plain));
    }
}

TEST_F(NewDelete, StaticConstructorBlocksComeFromTheBootstrapAllocator)
{
    ASSERT_NE(g_EarlyString, nullptr);
    // The text written before set-up must survive initialization, which may not move or reset
    // bootstrap blocks.
    EXPECT_EQ(*g_EarlyString, std::string(100, 'e'));
    if (!Labelled())
        GTEST_SKIP() << "every label is plain malloc in this build";
    MemoryManager& m = GetMemoryManager();
    // At 100 characters the text does not fit inside the string object, so object and buffer are
    // two blocks. The owner check looks at the object; the delete below has to release both.
    EXPECT_EQ(m.FindOwner(g_EarlyString), m.GetBootstrapAllocator());
    // Freed under the new/delete label after set-up: found by owner search.
    delete g_EarlyString;
    EXPECT_FALSE(m.GetBootstrapAllocator()->Contains(g_EarlyString));
    // The global is pointed at a live block again, and this one must come from the regular
    // new/delete allocator.
    g_EarlyString = new std::string("late");
    EXPECT_EQ(OwnerName(g_EarlyString), "IOS new_delete");
    EXPECT_NE(m.FindOwner(g_EarlyString), m.GetBootstrapAllocator());
}

TEST_F(NewDelete, StandardLibraryAllocationsRoundTrip)
{
    // Containers, streams and the library's temporary buffers all allocate
    // through the global operators.
    std::vector<std::string> words;
    // Lengths run from 0 to 39, mixing strings kept inside the object with ones that need a
    // buffer. For i = 45 the word is 5 letters of 't', since 45 % 26 = 19.
    for (int i = 0; i < 200; ++i)
        words.push_back(std::string(i % 40, static_cast<char>('a' + i % 26)));
    std::stable_sort(words.begin(), words.end());
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    std::ostringstream out;
    out << 12345 << std::string(500, 'x');
    // 5 digits plus 500 fill characters.
    EXPECT_EQ(out.str().size(), 505u);
    if (Labelled())
    {
        // Looks at the vector's own element storage, which was reallocated repeatedly while
        // growing.
        EXPECT_EQ(OwnerName(words.data()), "IOS new_delete");
    }
}

// The nothrow forms report failure as null. The throwing forms end the process with a message
// instead of raising std::bad_alloc, so they need death tests.
TEST_F(NewDelete, NothrowAnswersNullAndThrowingFormsStop)
{
    EXPECT_EQ(::operator new(memory_test::kHugeSize, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](memory_test::kHugeSize, std::nothrow), nullptr);
    EXPECT_EQ(::operator new(memory_test::kHugeSize, std::align_val_t(64), std::nothrow), nullptr);
    // The byte count is matched loosely, while the default alignment of 16, the label and the
    // operator's name are fixed text. The array form must identify itself with its own brackets.
    ZERUZ_EXPECT_DEATH((void)::operator new(memory_test::kHugeSize), "Could not allocate memory: System out of memory!\nTrying to allocate: [0-9]+B with 16 alignment\\. MemoryLabel: NewDelete\nAllocation happened at: Line:0 in Overloaded New\n");
    ZERUZ_EXPECT_DEATH((void)::operator new[](memory_test::kHugeSize), "MemoryLabel: NewDelete\nAllocation happened at: Line:0 in Overloaded New\\[\\]");
}

TEST_F(NewDelete, ThreadsTheEngineDidNotStartAllocate)
{
    MemoryManager& m = GetMemoryManager();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 3; ++t)
    {
        // The thread number is captured by value because the loop changes it while threads run.
        // The references stay valid because all threads are joined before the locals go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
            {
                // At least 64 characters long, so index 63 read below exists and the text lies in
                // a heap buffer.
                auto* text = new std::string(64 + i, static_cast<char>('a' + t));
                void* temp = ZERUZ_MALLOC(kMemTempAlloc, 32 + i);
                void* job = ZERUZ_MALLOC(kMemTempJobAlloc, 48);
                // On these threads the temp label must be served by the default allocator.
                // Problems are counted in an atomic and asserted once by the main thread after the
                // joins.
                if (temp == nullptr || job == nullptr || (Labelled() && OwnerName(temp) != "ALLOC_DEFAULT"))
                    failures.fetch_add(1);
                // The old size is 32 to 231 bytes, so 300 makes the block grow each time.
                temp = ZERUZ_REALLOC(kMemTempAlloc, temp, 300);
                ZERUZ_FREE(kMemTempAlloc, temp);
                ZERUZ_FREE(kMemTempJobAlloc, job);
                // Checked after the other blocks were resized and freed, so memory handed out
                // twice would show up as a wrong letter.
                if ((*text)[63] != 'a' + t)
                    failures.fetch_add(1);
                delete text;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(m.IsActive());
}

TEST_F(NewDelete, LabelledMacrosAndObjects)
{
    struct Tracked
    {
        explicit Tracked(int v) : value(v) {}
        int value;
    };
    Tracked* t = ZERUZ_NEW(Tracked, kMemString, 42);
    EXPECT_EQ(t->value, 42);
    if (Labelled())
    {
        EXPECT_EQ(OwnerName(t), "ALLOC_DEFAULT");
    }
    ZERUZ_DELETE(t, kMemString);
    void* p = ZERUZ_MALLOC_ALIGNED(kMemTexture, 100, 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
    if (Labelled())
    {
        EXPECT_EQ(OwnerName(p), "ALLOC_GFX");
    }
    // Growing from 100 to 1000 bytes may move the block, and the new address must keep the 128
    // alignment.
    p = ZERUZ_REALLOC_ALIGNED(kMemTexture, p, 1000, 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
    ZERUZ_FREE(kMemTexture, p);
    // This form answers null for a size that cannot be served, where the throwing operator new
    // stops the process.
    EXPECT_EQ(ZERUZ_MALLOC_NULL(kMemString, memory_test::kHugeSize, 16), nullptr);
}

// Static destructors of other libraries run after the engine cleaned up:
// their frees must still work, and release the memory.
TEST_F(NewDelete, FreesAfterCleanupStillWork)
{
    // Cleans up the process-wide manager and ends by calling exit, so it needs a process of its
    // own. Exit codes tell failures apart: 5 for a block still owned after its free, 6 for a
    // manager still active, 7 for a wrong allocator after clean-up.
    ZERUZ_EXPECT_EXIT(
        {
            struct LateOwner
            {
                // Deleting this frees the vector object, its element array and 50 text buffers, as
                // 80 characters do not fit inside a string object.
                std::vector<std::string>* strings = nullptr;
                void* labelled = nullptr;
                // Looked up before clean-up and left null in malloc-only mode, which skips the
                // release check.
                BaseAllocator* owner = nullptr;
                // Runs inside exit(0), after the manager was cleaned up, because the object is a
                // function-local static. A failure is reported through _exit, since exit must not
                // be called again from here.
                ~LateOwner()
                {
                    delete strings;
                    ZERUZ_FREE(kMemString, labelled);
                    if (owner != nullptr && owner->Contains(labelled))
                        _exit(5);
                }
            };
            static LateOwner late;
            late.strings = new std::vector<std::string>(50, std::string(80, 's'));
            late.labelled = ZERUZ_MALLOC(kMemString, 256);
            if (Labelled())
                late.owner = GetMemoryManager().FindOwner(late.labelled);
            GetMemoryManager().FrameMaintenance(true);
            GetMemoryManager().ThreadCleanup();
            if (GetMemoryManager().IsActive())
                _exit(6);
            // After clean-up the bootstrap allocator serves every request.
            auto* after = new std::string(300, 'z');
            if (Labelled() && GetMemoryManager().FindOwner(after) != GetMemoryManager().GetBootstrapAllocator())
                _exit(7);
            delete after;
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
