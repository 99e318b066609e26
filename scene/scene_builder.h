// Internal to the scene library. The workings of the scene loader, shared by its source files:
// settings and channels (scene_loader.cpp), per-type channel settings (channel_config.cpp) and
// links (link_config.cpp). Every fault throws SceneError at its path.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/channel_records.h"
#include "scene/animation.h"
#include "scene/json_values.h"
#include "scene/link_reference.h"
#include "scene/plugin_types.h"
#include "scene/scene.h"

class PluginLoader;
class Qen_Channel;

namespace apescene {

class SceneBuilder {
 public:
  // `loader` may be null when only the settings are read. With `confine_files`, files named in
  // the scene are read only inside `base_directory`.
  SceneBuilder(Scene* scene, PluginLoader* loader, std::string base_directory,
               bool confine_files = false);
  void Build(const Json& root);
  void BuildSettings(const Json& root);

 private:
  // scene_loader.cpp
  void ReadSettings(const Json& root);
  void ReadCamera(const Json& camera, const DocPath& path);
  void ReadChannels(const Json& channels, const DocPath& path);
  // A new channel owned by the scene; `type_path` is blamed when the type is unknown.
  Qen_Channel* CreateByName(const std::string& type_name, const DocPath& type_path);
  Qen_Channel* CreateByGuid(const GUID& type, const std::string& type_name, const DocPath& path);
  // The file a scene names at `path`, relative to the scene's folder; refused at `path` when
  // files are confined and it lies outside.
  std::string ResolveFile(const std::string& relative, const DocPath& path) const;
  // Notes where a channel was written (a named one with its name), for later messages.
  void Remember(const Qen_Channel* channel, const std::string& name, const DocPath& path);
  // Notes a Value channel's range over the shot.
  void RememberRange(const Qen_Channel* channel, const Track<float>& track);
  // A new "Value" or "Value Vector" channel set from the track now and at every animated time.
  Qen_Channel* MakeValueChannel(const Track<float>& track, const GUID& type,
                                const std::string& type_name, const DocPath& path);
  Qen_Channel* MakeVectorChannel(const Track<D3DXVECTOR3>& track, const GUID& type,
                                 const std::string& type_name, const DocPath& path);
  // The two halves of those: a new channel written inline in a link, and its values.
  Qen_Channel* CreateLinkValue(const GUID& type, const std::string& type_name, const DocPath& path);
  void FillValue(Qen_Channel* channel, const Track<float>& track);
  void FillVector(Qen_Channel* channel, const Track<D3DXVECTOR3>& track);

  // channel_config.cpp: fills a channel from its definition object.
  void Configure(Qen_Channel* channel, const Json& definition, const DocPath& path);
  void ConfigureValue(Qen_Channel* channel, const Json& definition, const DocPath& path);
  void ConfigureVector(Qen_Channel* channel, const Json& definition, const DocPath& path);
  void ConfigureMatrix(Qen_Channel* channel, const Json& definition, const DocPath& path);
  void ConfigureEnvelope(Qen_Channel* channel, const Json& definition, const DocPath& path);
  void SetEnvelopeKeys(Qen_Channel* channel, const Json& keys, const DocPath& path,
                       const std::string& default_mode);
  void ConfigureTexture(Qen_Channel* channel, const Json& definition, const DocPath& path);
  void ConfigureMesh(Qen_Channel* channel, const Json& definition, const DocPath& path);
  void ConfigureCollision(Qen_Channel* channel, const Json& definition, const DocPath& path);
  void ConfigureAttractor(Qen_Channel* channel, const Json& definition, const DocPath& path);

  // link_config.cpp
  void ConfigureLinks(Qen_Channel* channel, const Json& links, const DocPath& path);
  // The channel a link value stands for: a named channel, an inline value or an inline channel
  // definition; null for JSON null (no link).
  Qen_Channel* ResolveLinkValue(const Json& value, const DocPath& path, const GUID& type,
                                const std::string& type_name);
  // A named channel of the given type, or an inline definition of one.
  Qen_Channel* ResolveChannel(const Json& value, const DocPath& path, const GUID& type,
                              const std::string& type_name);
  // `expected` names the value kind a string stood in for ("a number"), empty for a channel
  // link; `type` and `link_type` are the type the link takes, for hints.
  Qen_Channel* NamedChannel(const std::string& name, const DocPath& path,
                            const std::string& expected, const GUID& type,
                            const std::string& link_type);
  void Link(Qen_Channel* owner, int index, Qen_Channel* child, bool many, const DocPath& path);

  // per_second_links.cpp
  // A number, vector or envelope link of a per-logic-step unit written per second
  // ({"per_second": ...} or {"per_second_squared": ...}): the channel, read now and converted by
  // FinishPerSecond. Null when `value` is not written per second.
  Qen_Channel* ResolvePerSecond(Qen_Channel* owner, int index, const Json& value,
                                const DocPath& path);
  // A channel's own number setting in the unit of its link `like`: plain, animated or per
  // second; `set` is given its value now and at every animated time.
  void ReadSetting(Qen_Channel* owner, const Json& value, const DocPath& path,
                   const LinkReference& like, const std::function<void(float)>& set);
  void FollowTrack(const Track<float>& track, const std::function<void(float)>& set);
  // Converts every value written per second with the logic rate of the emitter that owns it or
  // uses its channel; once every link is made.
  void FinishPerSecond();
  float LogicRateFor(Qen_Channel* owner, const DocPath& path) const;
  std::optional<float> FixedLogicRate(Qen_Channel* emitter, std::string* why) const;
  // "\"sparks\"", or where an unnamed channel was written.
  std::string Describe(const Qen_Channel* channel) const;
  static std::string ShowRate(float rate);

  struct PendingPerSecond {
    Qen_Channel* Owner;                // the channel whose link or setting it is
    int StepPower;                     // divided by the rate this often
    DocPath Path;                      // the value, blamed when no rate is known
    DocPath At;                        // the number, blamed when it leaves a float's range
    std::function<bool(float)> Apply;  // scales and sets; false when out of range
  };
  std::vector<PendingPerSecond> pending_;

  Scene* scene_;
  PluginLoader* loader_;
  std::string base_directory_;
  bool confine_files_;
  PluginTypeReport types_;
};

}  // namespace apescene
