// The script messages of the collision and trigger modules, sent on the main
// thread after a system's update has completed.
#pragma once

class ParticleSystem;
class ParticleSystemParticles;

// One pair of "OnParticleCollision" per receiver of the (sorted) event list:
// to the system's game object with the receiver's as argument, then to the
// receiver's with the system's.  Receivers no longer in memory, or without
// a game object, are passed over.
void SendCollisionMessages(ParticleSystemParticles& ps, ParticleSystem& system);
// "OnParticleTrigger" to the system's game object; ages the callback set
// beyond 100.00001 come back to it.
void SendTriggerMessage(ParticleSystem& system, ParticleSystemParticles& ps);
// Empties the four trigger lists, keeping their storage.
void ClearTriggerLists(ParticleSystemParticles& ps);
