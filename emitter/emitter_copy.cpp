// Copying an emitter. The copy gets its own pool; the drawing resources stay with the source
// (both would give them back otherwise), so the copy starts uninitialized and its first frame
// rebuilds them.
#include "emitter/advanced_particle_emitter.h"

// The base part is copied by its own copy constructor first, so the settings copied next sit on a
// fully built base.
Tev_AdvancedParticleEmitter::Tev_AdvancedParticleEmitter(const Tev_AdvancedParticleEmitter& other)
    : Tev_DX8_ObjectDataChannel(other) {
  CopySettingsFrom(other);
}

Tev_AdvancedParticleEmitter& Tev_AdvancedParticleEmitter::operator=(
    const Tev_AdvancedParticleEmitter& other) {
  // Self-assignment returns at once: going on would release this emitter's own drawing resources
  // and leave it uninitialized with nothing to copy back.
  if (this == &other) return *this;
  // This emitter's vertex arrays, point-sprite buffer and composite texture are given back before
  // copying, because the copied settings never touch those pointers and they would otherwise still
  // hold resources built for the old pool.
  ReleaseDrawingResources();
  Tev_DX8_ObjectDataChannel::operator=(other);
  CopySettingsFrom(other);
  return *this;
}

// Every member in declaration order, except the owned drawing resources, which stay null, and
// Initialized, which stays false.
void Tev_AdvancedParticleEmitter::CopySettingsFrom(const Tev_AdvancedParticleEmitter& o) {
  // The records and their count are copied together, so ParticleCount still matches the size of
  // the copied pool.
  Particles = o.Particles;
  ParticleCount = o.ParticleCount;
  RequestedParticleCount = o.RequestedParticleCount;
  HardwareParticles = o.HardwareParticles;
  // Cleared rather than copied because CompositeTexture stays with the source; Initialize sets it
  // again when both texture links are present.
  HasCompositeTexture = false;
  DeviceChannel = o.DeviceChannel;
  VerticesDirty = o.VerticesDirty;
  VerticesOwed = o.VerticesOwed;

  // Initialize releases and rebuilds the drawing resources, so the copy is in working order again
  // only after it runs.
  Initialized = false;
  LastFrameCounter = o.LastFrameCounter;
  NewFrame = o.NewFrame;
  CounterFrequency = o.CounterFrequency;
  LastCounter = o.LastCounter;
  SimulationScaler = o.SimulationScaler;
  Paused = o.Paused;
  BirthsPerSecond = o.BirthsPerSecond;
  BirthInterval = o.BirthInterval;
  BirthAccumulator = o.BirthAccumulator;
  LogicUpdatesPerSecond = o.LogicUpdatesPerSecond;
  LogicInterval = o.LogicInterval;
  LogicAccumulator = o.LogicAccumulator;
  ActiveTimerOn = o.ActiveTimerOn;
  ActiveTimerDuration = o.ActiveTimerDuration;
  ActiveTimerElapsed = o.ActiveTimerElapsed;

  ReplaceOldParticles = o.ReplaceOldParticles;
  LifespanMin = o.LifespanMin;
  LifespanMax = o.LifespanMax;
  VertexEmissions = o.VertexEmissions;
  EmitterMotion = o.EmitterMotion;
  HasInitialForceOverride = o.HasInitialForceOverride;
  InitialForceOverride = o.InitialForceOverride;
  InitialForceStrength = o.InitialForceStrength;
  InitialForceAlongNormal = o.InitialForceAlongNormal;
  SizeOffsetMax = o.SizeOffsetMax;
  SpinEnabled = o.SpinEnabled;
  SpinSpeedMin = o.SpinSpeedMin;
  SpinSpeedMax = o.SpinSpeedMax;
  SpinStart = o.SpinStart;

  GlobalForce = o.GlobalForce;
  MaximumSpeed = o.MaximumSpeed;
  HasMaximumSpeed = o.HasMaximumSpeed;
  LookAt = o.LookAt;
  LookAtLocal = o.LookAtLocal;
  SmokeEnabled = o.SmokeEnabled;
  PlacedBySmokeCollision = o.PlacedBySmokeCollision;

  SizeEnvelope = o.SizeEnvelope;
  AlphaEnvelope = o.AlphaEnvelope;
  RedEnvelope = o.RedEnvelope;
  GreenEnvelope = o.GreenEnvelope;
  BlueEnvelope = o.BlueEnvelope;
  UseVertexAlphaFading = o.UseVertexAlphaFading;

  CollisionResponse = o.CollisionResponse;
  AttachRate = o.AttachRate;
  BounceRate = o.BounceRate;
  AttachedLifespan = o.AttachedLifespan;
  AttachedSlideRate = o.AttachedSlideRate;
  AttachedSlidingHeight = o.AttachedSlidingHeight;
  AlignToNormals = o.AlignToNormals;
  AttachedSizeOffsetAdditive = o.AttachedSizeOffsetAdditive;
  CollisionReportRate = o.CollisionReportRate;
  ReportCollisions = o.ReportCollisions;
  BouncingReportCollisions = o.BouncingReportCollisions;
  SlidingAttractorImmunity = o.SlidingAttractorImmunity;

  Frame = o.Frame;
}
