// The argument of the collision messages: one kit contact pair, turned into
// the script-side Collision for each receiver.
#pragma once
#include <cstdint>

#include "Runtime/Math/Vector3.h"

class Collider;
class Rigidbody;

struct ContactPointRecord
{
    ContactPointRecord* previous = nullptr;
    ContactPointRecord* next = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f point;
    Vector3f normal;
    float separation = 0;
};

struct CollisionMessageRecord
{
    uint32_t events = 0;
    uint8_t swapped = 0;
    Rigidbody* rigidbody0 = nullptr;
    Rigidbody* rigidbody1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f impulse;
    Vector3f relativeVelocity;
    // Runs from the last extracted contact to the first.
    ContactPointRecord* firstContact = nullptr;
    uint64_t contactCount = 0;
};
