// The library's entry points: GetType, InitDLL and the load-time attach.
#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_table.h"
#include "host/plugin_exports.h"
#include "host/type_guids.h"

APE_CHANNEL_PLUGIN(Tev_AdvancedParticleEmitter, kEmitterChannelName, kAdvancedParticleEmitterGuid,
                   kObjectDataGuid, 1)
