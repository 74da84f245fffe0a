// UI::RectTransform: a transform that also describes a rectangle relative to
// its parent's rectangle (anchors, pivot, anchored position, size delta) and
// keeps the x and y of its local position in step with it.
//
// Main thread only; the re-entrancy counter is a plain global.
#pragma once
#include <cstdint>

#include "Runtime/Transform/Transform.h"

struct Vector2f
{
    float x = 0.0f, y = 0.0f;
    constexpr Vector2f() = default;
    constexpr Vector2f(float ax, float ay) : x(ax), y(ay) {}
    constexpr bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2f& o) const { return !(*this == o); }
};
inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }

struct Rectf
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    constexpr bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    constexpr bool operator!=(const Rectf& o) const { return !(*this == o); }
};

namespace UI
{
class RectTransform : public Transform
{
    ZERUZ_OBJECT_TYPE(RectTransform)
    ZERUZ_DECLARE_TRANSFER(RectTransform)
public:
    explicit RectTransform(MemLabelId label);
    ~RectTransform() override;

    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    void Deactivate(int operation) override;
    void ResetClassFields() override;
    // The reset run after the component is added: nothing of this system's
    // sprite classes is there to adapt to.
    void ResetAfterAdd() {}

    bool SetAnchoredPosition(const Vector2f& v);
    bool SetSizeDelta(const Vector2f& v);
    bool SetPivot(const Vector2f& v);
    bool SetAnchorMin(const Vector2f& v);
    bool SetAnchorMax(const Vector2f& v);
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    // Stores the anchored position without any recomputation (transform
    // replacement keeps the old local x and y this way).
    void SetAnchoredPositionWithoutNotification(const Vector2f& v) { m_AnchoredPosition = v; }
    bool IsRectDirty() const { return m_RectDirty; }

    Rectf GetRect();
    enum : int { kLocalPositionChanged = 1, kRectChanged = 2 };
    int UpdateRect();
    void UpdateRectAndPropagate(bool sendMessage);
    void ApplyPendingMoves();
    static void ProcessAllPendingMoves();
    void UpdateAnchoredPositionFromLocalPosition(bool apply);

    struct WorldRectState
    {
        Vector3f position;
        Vector2f size;
    };
    WorldRectState GetWorldRectState();
    void RestoreWorldRectState(const WorldRectState& state, bool sendMessage);
    void SendReapplyDrivenProperties();

    // Canvas operations that have no effect here.
    void SetDrivenBy(Object*) {}
    void SetDrivenProperties(int) {}
    Object* GetDrivenByObject() const { return nullptr; }

private:
    Rectf ParentRect();
    void AnchorFrame(const Rectf& parent, Vector2f& reference, Vector2f& span) const;
    bool SetField(Vector2f& field, const Vector2f& v);
    bool IsClearOfPendingMoves(const TransformHierarchy* h) const;

    Rectf m_Rect;
    Vector2f m_AnchorMin{0.5f, 0.5f};
    Vector2f m_AnchorMax{0.5f, 0.5f};
    Vector2f m_AnchoredPosition{0.0f, 0.0f};
    Vector2f m_SizeDelta{100.0f, 100.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    bool m_ApplyAnchorsOnAwake = false;
    bool m_RectDirty = true;
};

}
namespace UI
{
void RegisterRectTransformClass();
}
// The player-loop step "PostLateUpdate/UpdateRectTransform".
void UpdateRectTransformStep();
// The managed call behind SendReapplyDrivenProperties, installed by the
// scripting host; without it the call does nothing.
typedef void (*RectTransformReapplyHook)(UI::RectTransform* transform);
void SetRectTransformReapplyHook(RectTransformReapplyHook hook);
// The class's animation binding, made when the class starts and freed at its
// clean-up; the animation side installs the two (nothing without them).
typedef void (*RectTransformBindingHook)();
void SetRectTransformAnimationBindingHooks(RectTransformBindingHook create, RectTransformBindingHook destroy);
// Index of "gRectTransformGlobalTChangeSystem" (-1 before registration).
int GetRectTransformChangeSystem();
// Sign-aware distance in units in the last place within tolerance.
bool FloatsEqualWithinUlps(float a, float b, int32_t ulps);

