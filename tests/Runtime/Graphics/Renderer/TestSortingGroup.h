// A sorting group that counts its re-sorts and stands at a fixed position.
#pragma once
#include "Runtime/Graphics/Renderer/SortingGroupManager.h"

class TestSortingGroup : public SortingGroupEntry
{
public:
    explicit TestSortingGroup(const Vector3f& position = Vector3f(1, 2, 3)) : m_Position(position) {}
    bool IsActiveAndEnabled() const override { return true; }
    void Resort() override { ++resorts; }
    Vector3f GetWorldPosition() const override { return m_Position; }
    int resorts = 0;

private:
    Vector3f m_Position;
};
