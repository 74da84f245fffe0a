// Intrusive doubly linked lists: the nodes live in the listed objects, so
// linking and unlinking allocate nothing and cost constant time.
#pragma once
#include <cstddef>

template<class T>
class AudioList;

template<class T>
class AudioListNode
{
public:
    explicit AudioListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~AudioListNode() { RemoveFromList(); }
    AudioListNode(const AudioListNode&) = delete;
    AudioListNode& operator=(const AudioListNode&) = delete;

    void SetOwner(T* owner) { m_Owner = owner; }
    T* GetOwner() const { return m_Owner; }
    bool IsInList() const { return m_List != nullptr; }
    AudioList<T>* GetList() const { return m_List; }
    AudioListNode* Next() const { return m_Next; }
    AudioListNode* Prev() const { return m_Prev; }
    void RemoveFromList();

private:
    friend class AudioList<T>;
    AudioListNode* m_Prev = nullptr;
    AudioListNode* m_Next = nullptr;
    AudioList<T>* m_List = nullptr;
    T* m_Owner;
};

template<class T>
class AudioList
{
public:
    AudioList() = default;
    ~AudioList() { Clear(); }
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;

    bool empty() const { return m_Head == nullptr; }
    size_t size() const { return m_Size; }
    AudioListNode<T>* First() const { return m_Head; }
    AudioListNode<T>* Last() const { return m_Tail; }

    // Appends the node, taking it out of any list it was in first.
    void PushBack(AudioListNode<T>& node)
    {
        node.RemoveFromList();
        node.m_List = this;
        node.m_Prev = m_Tail;
        node.m_Next = nullptr;
        if (m_Tail)
            m_Tail->m_Next = &node;
        else
            m_Head = &node;
        m_Tail = &node;
        ++m_Size;
    }
    void Remove(AudioListNode<T>& node)
    {
        if (node.m_List != this)
            return;
        if (node.m_Prev)
            node.m_Prev->m_Next = node.m_Next;
        else
            m_Head = node.m_Next;
        if (node.m_Next)
            node.m_Next->m_Prev = node.m_Prev;
        else
            m_Tail = node.m_Prev;
        node.m_Prev = node.m_Next = nullptr;
        node.m_List = nullptr;
        --m_Size;
    }
    // Unlinks every node; the listed objects stay.
    void Clear()
    {
        while (m_Head)
            Remove(*m_Head);
    }
    // Calls f(owner) for each node in order; the next node is fetched before
    // f runs, so f may unlink the current one.
    template<class F>
    void ForEach(F&& f)
    {
        for (AudioListNode<T>* n = m_Head; n;)
        {
            AudioListNode<T>* next = n->m_Next;
            f(n->GetOwner());
            n = next;
        }
    }

private:
    AudioListNode<T>* m_Head = nullptr;
    AudioListNode<T>* m_Tail = nullptr;
    size_t m_Size = 0;
};

template<class T>
void AudioListNode<T>::RemoveFromList()
{
    if (m_List)
        m_List->Remove(*this);
}
