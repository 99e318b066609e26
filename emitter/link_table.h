// The emitter's 54 child links: their indices, and the table the constructor declares. The one
// place their names and accepted channel types are written: the scene library's link reference
// takes them from here and adds units and meanings, so the table is data in this header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/type_guids.h"
#include "platform/windows_types.h"

// The channel type whose links these are, as the emitter names itself to the host.
inline constexpr char kEmitterChannelName[] = "AdvancedParticleEmitter";

// Each enumerator equals the entry's position in kEmitterLinks and the index passed to Link, so
// the enum, the table order and the literal indices in the table must move together when a link is
// added or reordered. The values run without gaps from 0, which is what lets kEmitterLinkCount
// size the table.
enum EmitterLink : int {
  kLinkEmitter = 0,
  kLinkEmitterMotion = 1,
  kLinkEmitterActive = 2,
  kLinkParticleCount = 3,
  kLinkHardwareParticles = 4,
  kLinkLogicUpdatesPerSecond = 5,
  kLinkBirthsPerSecond = 6,
  kLinkReplaceOldParticles = 7,
  kLinkLifespanMin = 8,
  kLinkLifespanMax = 9,
  kLinkLookAt = 10,
  kLinkLookAtLocal = 11,
  kLinkVertexEmissions = 12,
  kLinkInitialForceStrength = 13,
  kLinkInitialForceAlongNormal = 14,
  kLinkInitialForceOverride = 15,
  kLinkGlobalForce = 16,
  kLinkMaximumSpeed = 17,
  kLinkSizeEnvelope = 18,
  kLinkSizeOffsetMax = 19,
  kLinkUseVertexAlphaFading = 20,
  kLinkVertexAlphaEnvelope = 21,
  kLinkRedColorEnvelope = 22,
  kLinkGreenColorEnvelope = 23,
  kLinkBlueColorEnvelope = 24,
  kLinkMultiCollisionManager = 25,
  kLinkBounceRate = 26,
  kLinkAttachRate = 27,
  kLinkAttachedLifespan = 28,
  kLinkAlignToNormals = 29,
  kLinkAttachedSizeOffsetEnvelope = 30,
  kLinkAttachedSizeOffsetAdditive = 31,
  kLinkAttachedAlphaOffsetEnvelope = 32,
  kLinkAttachedRedOffsetEnvelope = 33,
  kLinkAttachedGreenOffsetEnvelope = 34,
  kLinkAttachedBlueOffsetEnvelope = 35,
  kLinkAttachedSlideRate = 36,
  kLinkAttachedSlidingHeight = 37,
  kLinkSlidingSizeOffsetEnvelope = 38,
  kLinkSlidingAttractorImmunity = 39,
  kLinkCollisionReportRate = 40,
  kLinkOutCollisionId = 41,
  kLinkOutCollisionPosition = 42,
  kLinkOutCollisionNormal = 43,
  kLinkBouncingReportCollisions = 44,
  kLinkSpinSpeedMin = 45,
  kLinkSpinSpeedMax = 46,
  kLinkSpinStart = 47,
  kLinkSmoke = 48,
  kLinkSmokeSettings = 49,
  kLinkSimulationScaler = 50,
  kLinkParticleTexture = 51,
  kLinkAttachedTexture = 52,
  kLinkAttractors = 53,
};
// One past kLinkAttractors, the last enumerator; it is written as a literal, so adding a link
// means raising it by hand, and the table's size follows it.
constexpr int kEmitterLinkCount = 54;

// One table entry as the constructor declares it; in the table both name pointers point at string
// literals, so they stay valid for the program's life.
struct EmitterLinkSpec {
  const char* LinkName;
  const char* TypeName;
  GUID TypeGuid;
  // Equals the link index for every entry except Attractors, which holds -1 (see Link).
  std::int32_t LinkPosition;
  // Taken unchanged from the last argument of Link; in the table it is always 0 or 1.
  std::uint8_t LinkFlag;
};

namespace emitter_links {

// A channel type a link accepts: its name and GUID.
struct AcceptedType {
  // Points at a string literal and becomes the entry's TypeName.
  const char* Name;
  GUID Guid;
};

// Each type's name and GUID are paired once here; a Link call names only the type, so one entry
// cannot carry the name of one type and the GUID of another.
inline constexpr AcceptedType kObjectData{"3D ObjectData", kObjectDataGuid};
inline constexpr AcceptedType kMatrix{"Matrix", kMatrixGuid};
inline constexpr AcceptedType kValue{"Value", kValueGuid};
inline constexpr AcceptedType kVector{"Value Vector", kValueVectorGuid};
inline constexpr AcceptedType kEnvelope{"EnvelopeStorage", kEnvelopeStorageGuid};
inline constexpr AcceptedType kCollision{"MultiCollisionManager", kMultiCollisionManagerGuid};
inline constexpr AcceptedType kSmoke{"AdvPE_SmokeSettings", kSmokeSettingsGuid};
inline constexpr AcceptedType kTexture{"Texture", kTextureGuid};
inline constexpr AcceptedType kAttractor{"AdvPE_Attractor", kAttractorGuid};

// Link position = the index, except -1 for the one link that takes any number of channels.
constexpr EmitterLinkSpec Link(int index, const char* name, const AcceptedType& type,
                               std::uint8_t flag) {
  // LinkPosition comes from the index argument, not from the entry's slot in the array, so entries
  // must be listed with indices matching their positions. Worked: Link(10, "LookAt", kVector, 0)
  // gives {"LookAt", "Value Vector", kValueVectorGuid, 10, 0}; Link(53, "Attractors", kAttractor,
  // 0) gives LinkPosition -1.
  return {name, type.Name, type.Guid, index == kLinkAttractors ? -1 : index, flag};
}

}  // namespace emitter_links

// The table in link order.
inline constexpr std::array<EmitterLinkSpec, kEmitterLinkCount> kEmitterLinks = [] {
  using namespace emitter_links;
  // The immediately invoked lambda keeps the using-directive local while the whole table is still
  // built at compile time; as an inline variable, kEmitterLinks is one object across every
  // translation unit that includes this header. Listing fewer than kEmitterLinkCount entries would
  // value-initialize the rest with null names; listing more fails to compile.
  return std::array<EmitterLinkSpec, kEmitterLinkCount>{{
      Link(0, "Emitter", kObjectData, 0),
      Link(1, "Emitter Motion", kMatrix, 0),
      Link(2, "Emitter_Active?", kValue, 0),
      Link(3, "ParticleCount", kValue, 1),
      Link(4, "Hardware Particles?", kValue, 0),
      Link(5, "Logic Updates Per Second", kValue, 1),
      Link(6, "Births Per Second", kValue, 1),
      Link(7, "ReplaceOldParticles?", kValue, 0),
      Link(8, "Lifespan_Min", kValue, 1),
      Link(9, "Lifespan_Max", kValue, 1),
      Link(10, "LookAt", kVector, 0),
      Link(11, "LookAt_Local", kValue, 0),
      Link(12, "Vertex_Emissions?", kValue, 0),
      Link(13, "InitialForce_Strength", kValue, 0),
      Link(14, "InitialForce_AlongNormal?", kValue, 0),
      Link(15, "InitialForce_Override", kVector, 1),
      Link(16, "GlobalForce", kVector, 1),
      Link(17, "Maximum Speed", kValue, 0),
      Link(18, "Size Envelope", kEnvelope, 1),
      Link(19, "Mulitplicative Size Offset Max (a multiplier between 1 and this is generated)",
           kValue, 0),
      Link(20, "Use Vertex Alpha Fading?", kValue, 0),
      Link(21, "Vertex Alpha Envelope", kEnvelope, 0),
      Link(22, "Red Color Envelope", kEnvelope, 1),
      Link(23, "Green Color Envelope", kEnvelope, 1),
      Link(24, "Blue Color Envelope", kEnvelope, 1),
      Link(25, "MultiCollisionManager", kCollision, 0),
      Link(26, "Bounce Rate", kValue, 0),
      Link(27, "Attach Rate", kValue, 0),
      Link(28, "Attached Lifespan", kValue, 0),
      Link(29, "Attached Particles Align to Normals?", kValue, 0),
      Link(30, "Attached Size Offset Envelope", kEnvelope, 0),
      Link(31, "Attached Size Offset Additive?", kValue, 0),
      Link(32, "Attached Alpha Offset Envelope", kEnvelope, 0),
      Link(33, "Attached Red Offset Envelope", kEnvelope, 0),
      Link(34, "Attached Green Offset Envelope", kEnvelope, 0),
      Link(35, "Attached Blue Offset Envelope", kEnvelope, 0),
      Link(36, "Attached_SlideRate", kValue, 0),
      Link(37, "Attached_SlidingHeight", kValue, 0),
      Link(38, "Sliding Size Offset Envelope", kEnvelope, 0),
      Link(39, "Sliding Particles Attractor Immunity?", kValue, 0),
      Link(40, "Collision Report Rate", kValue, 0),
      Link(41, "Out: Collision ID (0 for no collision)", kValue, 0),
      Link(42, "Out: Collision Position", kVector, 0),
      Link(43, "Out: Collision Normal", kVector, 0),
      Link(44, "Bouncing Particles Report Collisions?", kValue, 0),
      Link(45, "SpinSpeed_Min", kValue, 0),
      Link(46, "SpinSpeed_Max", kValue, 0),
      Link(47, "SpinStart", kValue, 0),
      Link(48, "Smoke?", kValue, 0),
      Link(49, "SmokeSettings", kSmoke, 0),
      Link(50, "Simulation Scaler", kValue, 0),
      Link(51, "Particle Texture", kTexture, 0),
      Link(52, "Attached Texture", kTexture, 0),
      Link(53, "Attractors", kAttractor, 0),
  }};
}();

// Returns a reference into kEmitterLinks with no bounds check: index must be one of the
// EmitterLink values, 0 to kEmitterLinkCount - 1.
inline const EmitterLinkSpec& GetEmitterLinkSpec(int index) {
  return kEmitterLinks[static_cast<std::size_t>(index)];
}
