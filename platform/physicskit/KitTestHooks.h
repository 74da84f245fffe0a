#pragma once
// Observation points of the kit for its tests.

namespace physicskit
{
// Called as a shape's replaced Bullet shape is freed, with whether the
// actor's body (or its compound) still held it at that moment.
typedef void (*RetiredShapeObserver)(bool stillHeldByBody);
void SetRetiredShapeObserver(RetiredShapeObserver observer);
}  // namespace physicskit
