#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/TaggedAtomicPointer.h"

namespace
{
uintptr_t Word(const AtomicNode* n, int i)
{
    return reinterpret_cast<uintptr_t>(n->GetData(i));
}

void* AsData(uintptr_t v)
{
    return reinterpret_cast<void*>(v);
}
}

TEST(AtomicStack, LastInFirstOutAndRuns)
{
    AtomicStack* stack = CreateAtomicStack();
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stack) % 64);
    AtomicNode nodes[5];
    EXPECT_EQ(nullptr, stack->Pop());
    EXPECT_EQ(nullptr, stack->PopAll());
    stack->Push(&nodes[0]);
    stack->Push(&nodes[1]);
    // A linked run 2 -> 3 -> 4 goes in front as it is.
    nodes[2].next.store(&nodes[3]);
    nodes[3].next.store(&nodes[4]);
    stack->PushAll(&nodes[2], &nodes[4]);
    const int order[] = { 2, 3, 4, 1 };
    for (int expected : order)
        EXPECT_EQ(&nodes[expected], stack->Pop());
    AtomicStackLink* all = stack->PopAll();
    EXPECT_EQ(&nodes[0], all);
    EXPECT_EQ(nullptr, all->next.load());
    EXPECT_TRUE(stack->IsEmpty());
    DestroyAtomicStack(stack);
}

// Threads pop nodes and push them back at once: the pattern that corrupts an
// untagged stack (a node popped and pushed back between another thread's
// read and update).  At the end every node is on the stack exactly once.
TEST(AtomicStack, ConcurrentPopPushKeepsEveryNodeOnce)
{
    const int kNodes = 64;
    const int kThreads = 4;
    const int kRounds = 20000;
    std::vector<AtomicNode> nodes(kNodes);
    AtomicStack* stack = CreateAtomicStack();
    for (auto& n : nodes)
        stack->Push(&n);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<AtomicStackLink*> held;
            std::minstd_rand rng(t + 1);
            for (int i = 0; i < kRounds; ++i)
            {
                if (held.size() < 3 && (rng() & 1))
                {
                    if (AtomicStackLink* n = stack->Pop())
                        held.push_back(n);
                }
                else if (!held.empty())
                {
                    stack->Push(held.back());
                    held.pop_back();
                }
            }
            for (AtomicStackLink* n : held)
                stack->Push(n);
        });
    for (auto& t : threads)
        t.join();
    std::vector<int> seen(kNodes, 0);
    int count = 0;
    while (AtomicStackLink* n = stack->Pop())
    {
        ptrdiff_t index = static_cast<AtomicNode*>(n) - nodes.data();
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kNodes);
        ++seen[index];
        ASSERT_LE(++count, kNodes);
    }
    for (int i = 0; i < kNodes; ++i)
        EXPECT_EQ(1, seen[i]) << i;
    DestroyAtomicStack(stack);
}

TEST(AtomicQueue, FirstInFirstOutCarriesDataOnAnotherNode)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    EXPECT_EQ(nullptr, queue->Dequeue());
    AtomicNode* a = NewAtomicNode(kMemThread);
    AtomicNode* b = NewAtomicNode(kMemThread);
    AtomicNode* c = NewAtomicNode(kMemThread);
    a->SetData(0, AsData(1));
    a->SetData(1, AsData(11));
    a->SetData(2, AsData(111));
    b->SetData(0, AsData(2));
    c->SetData(0, AsData(3));
    queue->Enqueue(a);
    b->next.store(c);
    queue->EnqueueAll(b, c);
    std::vector<AtomicNode*> returned;
    for (uintptr_t expected = 1; expected <= 3; ++expected)
    {
        AtomicNode* n = queue->Dequeue();
        ASSERT_NE(nullptr, n);
        EXPECT_EQ(expected, Word(n, 0));
        returned.push_back(n);
    }
    EXPECT_EQ(11u, Word(returned[0], 1));
    EXPECT_EQ(111u, Word(returned[0], 2));
    // The first entry comes back on the old dummy, not on its own node.
    EXPECT_NE(a, returned[0]);
    EXPECT_EQ(nullptr, queue->Dequeue());
    EXPECT_TRUE(queue->IsEmpty());
    for (AtomicNode* n : returned)
        DeleteAtomicNode(n, kMemThread);
    DestroyAtomicQueue(queue, kMemThread);  // frees the last entry's node, now the dummy
}

// Producers enqueue (producer, sequence) pairs; consumers dequeue and put the
// returned nodes back into circulation as producers of their own.  Every
// entry arrives once, and each consumer sees each producer's entries in order.
TEST(AtomicQueue, ManyProducersManyConsumers)
{
    const int kProducers = 3;
    const int kConsumers = 3;
    const uintptr_t kPerProducer = 5000;
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    AtomicStack* spare = CreateAtomicStack();
    std::vector<AtomicNode*> allocated;
    for (int i = 0; i < 256; ++i)
    {
        allocated.push_back(NewAtomicNode(kMemThread));
        spare->Push(allocated.back());
    }
    std::vector<std::atomic<int>> received(kProducers * kPerProducer);
    std::atomic<int> outOfOrder { 0 };
    std::atomic<uintptr_t> consumed { 0 };
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (uintptr_t s = 0; s < kPerProducer;)
            {
                AtomicNode* n = static_cast<AtomicNode*>(spare->Pop());
                if (n == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                n->SetData(0, AsData(p));
                n->SetData(1, AsData(s));
                queue->Enqueue(n);
                ++s;
            }
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&] {
            std::vector<intptr_t> last(kProducers, -1);
            while (consumed.load() < kProducers * kPerProducer)
            {
                AtomicNode* n = queue->Dequeue();
                if (n == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                uintptr_t p = Word(n, 0);
                uintptr_t s = Word(n, 1);
                spare->Push(n);
                if (p >= kProducers || s >= kPerProducer)
                {
                    outOfOrder.fetch_add(1);
                    consumed.fetch_add(1);
                    continue;
                }
                if (static_cast<intptr_t>(s) <= last[p])
                    outOfOrder.fetch_add(1);
                last[p] = static_cast<intptr_t>(s);
                received[p * kPerProducer + s].fetch_add(1);
                consumed.fetch_add(1);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(0, outOfOrder.load());
    int wrong = 0;
    for (auto& r : received)
        wrong += r.load() != 1;
    EXPECT_EQ(0, wrong);
    // Nodes: the spare stack plus the queue's dummy account for all of them.
    int onStack = 0;
    std::vector<AtomicNode*> toFree;
    while (AtomicNode* n = static_cast<AtomicNode*>(spare->Pop()))
    {
        toFree.push_back(n);
        ++onStack;
    }
    EXPECT_EQ(256, onStack);  // 256 allocated + the first dummy, one of them is the dummy now
    for (AtomicNode* n : toFree)
        DeleteAtomicNode(n, kMemThread);
    DestroyAtomicQueue(queue, kMemThread);
    DestroyAtomicStack(spare);
}

TEST(TaggedAtomicPointer, OperationsKeepPointerAndTagTogether)
{
    int a = 1, b = 2;
    TaggedAtomicPointer<int> p;
    uint64_t tag = 99;
    EXPECT_EQ(p.Load(tag), nullptr);
    EXPECT_EQ(tag, 0u);
    p.Store(&a, 7);
    EXPECT_EQ(p.LoadPointer(), &a);
    EXPECT_EQ(p.LoadTag(), 7u);

    // A stale tag takes nothing and changes nothing.
    EXPECT_EQ(p.TakeIfMatch(&a, 6), nullptr);
    EXPECT_EQ(p.TakeIfMatch(&b, 7), nullptr);
    EXPECT_EQ(p.Load(tag), &a);
    EXPECT_EQ(tag, 7u);
    // The matching pair is taken and the tag moves on.
    EXPECT_EQ(p.TakeIfMatch(&a, 7), &a);
    EXPECT_EQ(p.Load(tag), nullptr);
    EXPECT_EQ(tag, 8u);
    EXPECT_EQ(p.TakeIfMatch(&a, 7), nullptr) << "the old pair no longer matches";

    int* previous = &b;
    EXPECT_FALSE(p.CompareAndSetIfTag(&b, previous, 7));
    EXPECT_EQ(previous, &b) << "untouched when the tag differs";
    EXPECT_TRUE(p.CompareAndSetIfTag(&b, previous, 8));
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(p.Load(tag), &b);
    EXPECT_EQ(tag, 8u) << "installing keeps the tag";

    EXPECT_EQ(p.ResetWithTag(20), &b);
    EXPECT_EQ(p.Load(tag), nullptr);
    EXPECT_EQ(tag, 20u);
    p.Store(&a, 3);
    p.Clear();
    EXPECT_EQ(p.LoadPointer(), nullptr);
    EXPECT_EQ(p.LoadTag(), 0u);
}

namespace
{
struct Token
{
    std::atomic<int> holders{0};
};
}

// Four threads each hold one token and swap it for the one in the slot:
// take by {pointer, tag}, install their own while the tag is the one the take
// left.  Every token must stay held by exactly one place.
TEST(TaggedAtomicPointer, TakeAndReplaceLosesAndDuplicatesNothing)
{
    constexpr int kThreads = 4;
    constexpr int kSwaps = 20000;
    Token tokens[kThreads + 1];
    TaggedAtomicPointer<Token> slot;
    slot.Store(&tokens[kThreads], 0);
    std::atomic<int> duplicates{0}, lostInstalls{0};
    std::vector<Token*> held(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            Token* mine = &tokens[i];
            mine->holders.fetch_add(1);
            for (int n = 0; n < kSwaps;)
            {
                uint64_t tag = 0;
                Token* seen = slot.Load(tag);
                if (seen == nullptr)
                    continue;
                Token* taken = slot.TakeIfMatch(seen, tag);
                if (taken == nullptr)
                    continue;
                if (taken->holders.fetch_add(1) != 0)
                    duplicates.fetch_add(1);
                mine->holders.fetch_sub(1);
                Token* previous = nullptr;
                if (!slot.CompareAndSetIfTag(mine, previous, tag + 1) || previous != nullptr)
                    lostInstalls.fetch_add(1);
                mine = taken;
                ++n;
            }
            held[i] = mine;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(duplicates.load(), 0);
    EXPECT_EQ(lostInstalls.load(), 0);
    uint64_t tag = 0;
    std::vector<Token*> all = held;
    all.push_back(slot.Load(tag));
    EXPECT_EQ(tag, static_cast<uint64_t>(kThreads) * kSwaps) << "each take moved the tag on once";
    std::vector<Token*> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a token is held twice";
    // Held tokens have their one holder; the one in the slot has none.
    for (Token* t : held)
        EXPECT_EQ(t->holders.load(), 1);
    EXPECT_EQ(all.back()->holders.load(), 0);
}
