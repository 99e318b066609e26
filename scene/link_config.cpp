// A channel's "links": each link found by its own name (or index), and each value turned into
// the channel it stands for.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/link_channels.h"
#include "host/qen_channel.h"
#include "host/type_guids.h"
#include "scene/link_reference.h"
#include "scene/name_suggestions.h"
#include "scene/procedural_images.h"
#include "scene/scene_builder.h"
#include "scene/scene_error.h"

namespace apescene {
namespace {

// The readers are wrapped once in std::function, so that ReadTrack can take them as its per-value
// reader for numbers, vectors and matrices.
const std::function<float(const Json&, const DocPath&)> kNumber = ReadNumber;
const std::function<D3DXVECTOR3(const Json&, const DocPath&)> kVector = ReadVector3;
const std::function<MatrixValue(const Json&, const DocPath&)> kMatrix = ReadMatrixValue;

// LinkName is a fixed-size array that need not end in a null. strnlen stops at the array's end, so
// a name that fills the whole array is read without running past it.
std::string LinkName(const ChildCreation& link) {
  return std::string(link.LinkName, strnlen(link.LinkName, sizeof link.LinkName));
}

// The same bounded read is done for the link's type name.
std::string TypeName(const ChildCreation& link) {
  return std::string(link.Type.TypeName, strnlen(link.Type.TypeName, sizeof link.Type.TypeName));
}

// The index of the link a key names: its name, or its index written in digits.
int FindLink(Qen_Channel* channel, const std::string& key, const DocPath& path) {
  // Only one to five digits count as an index, which keeps std::stoi within int range; "007" reads
  // as index 7. Any other key, including one with a sign, is looked up as a name.
  const bool digits =
      !key.empty() && key.size() < 6 &&
      std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  if (digits) {
    const int index = std::stoi(key);
    // GetChildCreation's null result is taken as "no such link". The message gives the valid
    // range, so a channel with 4 links reports "links 0 to 3".
    if (channel->GetChildCreation(index) == nullptr)
      throw SceneError(path, "no link at index " + key + " (" + TypeNameOf(channel) +
                                 " has links 0 to " +
                                 std::to_string(channel->GetChildCreationCount() - 1) + ")");
    return index;
  }
  const int index = channel->FindChildLinkByName(key);
  if (index >= 0) return index;
  // For an unknown name, the closest of all this channel's link names may be suggested. The
  // pointer to --list-links is added only for channel types that LinkReferences documents, which
  // are the ones it returns a non-empty table for.
  std::string message = "unknown link name for " + TypeNameOf(channel);
  std::vector<std::string> names;
  for (int i = 0; i < channel->GetChildCreationCount(); ++i)
    if (const ChildCreation* link = channel->GetChildCreation(i)) names.push_back(LinkName(*link));
  const std::string suggestion = SuggestName(key, names);
  if (!suggestion.empty()) message += " (did you mean \"" + suggestion + "\"?)";
  if (!LinkReferences(TypeNameOf(channel)).empty())
    message += "; ape-render --list-links " + TypeNameOf(channel) + " lists them all";
  throw SceneError(path, message);
}

}  // namespace

// Links are handled in the order they were written, since Json keeps key order. A link with
// LinkPosition -1 takes many channels. Any other link first offers its value to ResolvePerSecond,
// and only if that returns null is the value resolved against the link's own type.
void SceneBuilder::ConfigureLinks(Qen_Channel* channel, const Json& links, const DocPath& path) {
  if (!links.is_object()) ThrowExpected(path, "an object of links by name", links);
  for (const auto& item : links.items()) {
    const DocPath at = path.Key(item.key());
    const int index = FindLink(channel, item.key(), at);
    const ChildCreation& link = *channel->GetChildCreation(index);
    const bool many = link.LinkPosition == -1;
    if (many) {
      // The list is cleared before adding, so the scene's list replaces whatever the link held,
      // and writing [] leaves it empty.
      channel->ClearChild(index);
      // One channel may stand alone; several come as a list.
      if (!item.value().is_array()) {
        Link(channel, index, ResolveLinkValue(item.value(), at, link.Type.TypeGuid, TypeName(link)),
             true, at);
        continue;
      }
      // Each element is resolved and linked at its own index path, so an error names the element,
      // for example the second attractor at index 1.
      for (std::size_t i = 0; i < item.value().size(); ++i)
        Link(channel, index,
             ResolveLinkValue(item.value()[i], at.Index(i), link.Type.TypeGuid, TypeName(link)),
             true, at.Index(i));
    } else if (Qen_Channel* converted = ResolvePerSecond(channel, index, item.value(), at)) {
      Link(channel, index, converted, false, at);
    } else {
      Link(channel, index, ResolveLinkValue(item.value(), at, link.Type.TypeGuid, TypeName(link)),
           false, at);
    }
  }
}

// A null child clears a single link, so writing null unlinks it, while a null inside a many-link
// list is skipped. Successful links are recorded with their path in LinkSources. A false result
// from AddChild or SetChild is reported as a type mismatch.
void SceneBuilder::Link(Qen_Channel* owner, int index, Qen_Channel* child, bool many,
                        const DocPath& path) {
  if (child == nullptr) {
    if (!many) owner->SetChild(index, nullptr);
    return;
  }
  if (many ? owner->AddChild(index, child) : owner->SetChild(index, child)) {
    scene_->LinkSources.push_back({owner, index, child, path});
    return;
  }
  const ChildCreation& link = *owner->GetChildCreation(index);
  std::string what = "a channel (" + TypeNameOf(child) + ")";
  // The child is named by its scene name when it has one; if it was registered under several
  // names, the last one found in Named is used.
  for (const Scene::NamedChannel& named : scene_->Named)
    if (named.Channel == child) what = "channel \"" + named.Name + "\" (" + TypeNameOf(child) + ")";
  throw SceneError(path,
                   what + " cannot be linked here: the link takes " + TypeName(link) + " channels");
}

Qen_Channel* SceneBuilder::NamedChannel(const std::string& name, const DocPath& path,
                                        const std::string& expected, const GUID& type,
                                        const std::string& link_type) {
  // A channel found under the name is returned. Otherwise the message depends on `expected`: a
  // link that wanted a literal such as a number reports the string as the wrong kind of value, and
  // any other link reports an unknown name.
  if (Qen_Channel* channel = scene_->Find(name)) return channel;
  std::string message = expected.empty() ? "no channel is named \"" + name + "\""
                                         : "expected " + expected + ", got a string (\"" + name +
                                               "\" names no channel)";
  // Only names the link could take are offered.
  std::vector<std::string> names;
  // Only channels of the link's type are offered as suggestions, so a near-miss of the wrong type
  // is not proposed.
  for (const Scene::NamedChannel& named : scene_->Named)
    if (IsOfType(named.Channel, type)) names.push_back(named.Name);
  const std::vector<std::string>& images = ProceduralImageNames();
  // A name that matches a built-in procedural image gets a hint on wrapping it in a Texture
  // channel. A link of type "Texture" also gets the shorter inline form.
  if (std::find(images.begin(), images.end(), name) != images.end()) {
    message += "; \"" + name + "\" is a built-in image: make a Texture channel of it, e.g. \"" +
               name + "\": {\"type\": \"Texture\", \"image\": \"" + name + "\"}";
    if (link_type == "Texture") message += ", or write {\"image\": \"" + name + "\"} here";
  } else if (const std::string suggestion = SuggestName(name, names); !suggestion.empty()) {
    message += " (did you mean \"" + suggestion + "\"?)";
  }
  throw SceneError(path, message);
}

// A channel made from a literal value is registered with an empty name.
Qen_Channel* SceneBuilder::CreateLinkValue(const GUID& type, const std::string& type_name,
                                           const DocPath& path) {
  Qen_Channel* channel = CreateByGuid(type, type_name, path);
  Remember(channel, "", path);
  return channel;
}

// The value is set to the track's sample at time 0, so the scene is right before any animator
// runs. Only animated tracks add an animator, and the lambda holds its own copy of the track.
// RememberRange is called only for number tracks.
void SceneBuilder::FillValue(Qen_Channel* channel, const Track<float>& track) {
  auto* value = static_cast<Qen_ValueChannel*>(channel);
  RememberRange(channel, track);
  value->SetValue(track.Sample(0.0));
  if (track.IsAnimated())
    scene_->Animators.push_back([value, track](double t) { value->SetValue(track.Sample(t)); });
}

void SceneBuilder::FillVector(Qen_Channel* channel, const Track<D3DXVECTOR3>& track) {
  auto* vector = static_cast<Qen_ValueVectorChannel*>(channel);
  vector->SetVector(track.Sample(0.0));
  if (track.IsAnimated())
    scene_->Animators.push_back([vector, track](double t) { vector->SetVector(track.Sample(t)); });
}

Qen_Channel* SceneBuilder::MakeValueChannel(const Track<float>& track, const GUID& type,
                                            const std::string& type_name, const DocPath& path) {
  Qen_Channel* channel = CreateLinkValue(type, type_name, path);
  FillValue(channel, track);
  return channel;
}

Qen_Channel* SceneBuilder::MakeVectorChannel(const Track<D3DXVECTOR3>& track, const GUID& type,
                                             const std::string& type_name, const DocPath& path) {
  Qen_Channel* channel = CreateLinkValue(type, type_name, path);
  FillVector(channel, track);
  return channel;
}

// Null means no channel, which Link turns into unlinking a single link. For Value, Value Vector
// and Matrix links, any value that is neither a string nor an object with "type" is read as a
// literal or a track and wrapped in a new channel of the link's type. An EnvelopeStorage link
// reads an array as keys with the mode "linear". A string names a channel, and anything left goes
// to ResolveChannel.
Qen_Channel* SceneBuilder::ResolveLinkValue(const Json& value, const DocPath& path,
                                            const GUID& type, const std::string& type_name) {
  if (value.is_null()) return nullptr;
  const bool inline_definition = value.is_object() && value.contains("type");
  if (type == kValueGuid && !value.is_string() && !inline_definition) {
    return MakeValueChannel(ReadTrack(value, path, kNumber), type, type_name, path);
  }
  if (type == kValueVectorGuid && !value.is_string() && !inline_definition) {
    return MakeVectorChannel(ReadTrack(value, path, kVector), type, type_name, path);
  }
  if (type == kMatrixGuid && !value.is_string() && !inline_definition) {
    const Track<MatrixValue> track = ReadTrack(value, path, kMatrix);
    auto* channel = static_cast<Qen_MatrixChannel*>(CreateByGuid(type, type_name, path));
    Remember(channel, "", path);
    // Only each sample's composed Matrix reaches the channel, at time 0 and then from the
    // animator.
    channel->SetMatrix(track.Sample(0.0).Matrix);
    if (track.IsAnimated())
      scene_->Animators.push_back(
          [channel, track](double t) { channel->SetMatrix(track.Sample(t).Matrix); });
    return channel;
  }
  if (type == kEnvelopeStorageGuid && value.is_array()) {
    Qen_Channel* channel = CreateByGuid(type, type_name, path);
    Remember(channel, "", path);
    SetEnvelopeKeys(channel, value, path, "linear");
    return channel;
  }
  if (value.is_string()) {
    // Types not listed give an empty `expected`, so NamedChannel reports a plain unknown name for
    // them.
    const char* expected = type == kValueGuid             ? "a number"
                           : type == kValueVectorGuid     ? "a 3-vector [x, y, z]"
                           : type == kMatrixGuid          ? "a 4x4 matrix or a transform object"
                           : type == kEnvelopeStorageGuid ? "a list of keys [[x, y], ...]"
                                                          : "";
    return NamedChannel(value.get<std::string>(), path, expected, type, type_name);
  }
  return ResolveChannel(value, path, type, type_name);
}

// A string must name an existing channel of the link's type. An object with "type" is created from
// that type name, which may differ from the link's type; Link checks whether it fits when it is
// linked. An object without "type" is created as the link's own type, then registered and
// configured from the same object.
Qen_Channel* SceneBuilder::ResolveChannel(const Json& value, const DocPath& path, const GUID& type,
                                          const std::string& type_name) {
  if (value.is_string()) {
    Qen_Channel* channel = NamedChannel(value.get<std::string>(), path, "", type, type_name);
    if (!IsOfType(channel, type))
      throw SceneError(path, "channel \"" + value.get<std::string>() + "\" (" +
                                 TypeNameOf(channel) + ") is not a " + type_name + " channel");
    return channel;
  }
  if (!value.is_object())
    ThrowExpected(path, "the name of a " + type_name + " channel or a " + type_name + " definition",
                  value);
  Qen_Channel* channel;
  if (const Json* written = Find(value, "type")) {
    channel = CreateByName(ReadString(*written, path.Key("type")), path.Key("type"));
  } else {
    channel = CreateByGuid(type, type_name, path);
  }
  Remember(channel, "", path);
  Configure(channel, value, path);
  return channel;
}

}  // namespace apescene
