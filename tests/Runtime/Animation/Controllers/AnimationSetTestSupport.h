// Shared by the animation set and override controller tests: a user of
// controllers that counts "OnDidModifyAnimatorController", object creation
// and an allocator that counts what it still holds.
#pragma once
#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Utilities/DependentLinks/DependentLinkList.h"

class SetTestUser : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(SetTestUser)
public:
    explicit SetTestUser(MemLabelId label) : Zeruz::Component(label), link(this) {}
    DependentLink link;
    int modified = 0;
};

template<class T>
T* ProduceSetTestObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A heap allocator that counts the blocks it has handed out and not had back.
class SetTestCountingAllocator : public RuntimeBaseAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = m_Heap.Allocate(size, alignment);
        if (p != nullptr)
            ++live;
        return p;
    }
    void Deallocate(void* p) override
    {
        if (p != nullptr)
            --live;
        m_Heap.Deallocate(p);
    }
    int live = 0;

private:
    kinema::memory::HeapAllocator m_Heap{kMemDynamicArray};
};
