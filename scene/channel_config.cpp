// Per-type settings of a channel definition: values, envelopes, textures, meshes, collision
// objects and attractors. Types without settings of their own take only links.
#include <algorithm>
#include <cstdio>

#include "channels/attractor/attractor.h"
#include "channels/collision/multi_collision_manager.h"
#include "channels/envelope/envelope_storage.h"
#include "channels/object_data/object_data_channel.h"
#include "host/link_channels.h"
#include "host/type_guids.h"
#include "scene/image_texture.h"
#include "scene/link_reference.h"
#include "scene/mesh_building.h"
#include "scene/png_io.h"
#include "scene/procedural_images.h"
#include "scene/scene_builder.h"
#include "scene/scene_error.h"
#include "scene/scene_maker.h"

namespace apescene {
namespace {

// ReadTrack takes a std::function, and template deduction ignores conversions, so passing
// ReadNumber itself would not deduce T; these ready-made wrappers let ReadTrack deduce float,
// D3DXVECTOR3 or MatrixValue.
const std::function<float(const Json&, const DocPath&)> kNumber = ReadNumber;
const std::function<D3DXVECTOR3(const Json&, const DocPath&)> kVector = ReadVector3;
const std::function<MatrixValue(const Json&, const DocPath&)> kMatrix = ReadMatrixValue;

float ReadPositive(const Json& value, const DocPath& path) {
  const float number = ReadNumber(value, path);
  // Written as !(number > 0) so that NaN, which fails every comparison, is rejected along with 0
  // and negatives: -0.5 and 0 throw, 0.001 passes.
  if (!(number > 0.0f)) throw SceneError(path, "expected a number above 0, got " + value.dump());
  return number;
}

// The member if present, else `fallback`.
float NumberOr(const Json& object, const char* key, const DocPath& path, float fallback,
               bool positive) {
  const Json* member = Find(object, key);
  if (member == nullptr) return fallback;
  // `positive` picks ReadPositive or ReadNumber; the member path is built only when the key is
  // present, and the fallback is returned unchecked, so callers pass a valid one.
  return positive ? ReadPositive(*member, path.Key(key)) : ReadNumber(*member, path.Key(key));
}

// Like NumberOr for whole numbers: a present member must lie in [minimum, maximum], while the
// fallback is returned as given, e.g. 8 cells for a grid with no "cells".
int IntegerOr(const Json& object, const char* key, const DocPath& path, int fallback, int minimum,
              int maximum) {
  const Json* member = Find(object, key);
  return member == nullptr ? fallback : ReadInteger(*member, path.Key(key), minimum, maximum);
}

// [a, b] with both above 0.
void ReadSize2(const Json& value, const DocPath& path, float* a, float* b) {
  // Anything but a two-element array is rejected before value[0] and value[1] are indexed; each
  // element error points at its own index, e.g. size[1] for [2, 0].
  if (!value.is_array() || value.size() != 2) ThrowExpected(path, "[width, depth]", value);
  *a = ReadPositive(value[0], path.Index(0));
  *b = ReadPositive(value[1], path.Index(1));
}

// Maps the three scene names onto the envelope's interpolation modes; any other string, including
// a differently cased "Linear", throws with the text it got.
Tev_EnvelopeStorage::Interpolation ReadMode(const Json& value, const DocPath& path) {
  const std::string text = ReadString(value, path);
  if (text == "linear") return Tev_EnvelopeStorage::Interpolation::Linear;
  if (text == "step") return Tev_EnvelopeStorage::Interpolation::Step;
  if (text == "smooth") return Tev_EnvelopeStorage::Interpolation::Smooth;
  throw SceneError(path, "expected \"linear\", \"step\" or \"smooth\", got \"" + text + "\"");
}

// Formats with %g for warning text: six significant digits and no trailing zeros, so 0.5f prints
// "0.5" and 2.0f prints "2".
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Keys out of order are used sorted, as the envelope channel sorts whatever it is given; two keys
// at one x make a jump, but a third one there is never read and a repeated key says nothing.
void NoteKeyMistakes(const std::vector<Tev_EnvelopeStorage::Key>& keys, const DocPath& path,
                     std::vector<SceneWarning>* warnings) {
  // Only the first descent is reported before the loop breaks, naming the later key of that pair:
  // for x values 0, 2, 1, 3 the warning points at keys[2].
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].X < keys[i - 1].X) {
      warnings->push_back({path.Index(i), 0,
                           "key x = " + Number(keys[i].X) +
                               " comes after x = " + Number(keys[i - 1].X) +
                               ": envelope keys are used sorted by x, so this curve is not the "
                               "one written; write the keys in increasing x"});
      break;
    }
  }
  // Every pair with equal x is examined, and the function returns at its first finding, so at most
  // one warning of this kind is given; equal x with different y is accepted unless a third key
  // shares that x.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      if (keys[j].X != keys[i].X) continue;
      if (keys[j].Y == keys[i].Y) {
        warnings->push_back(
            {path.Index(j), 0,
             "the key [" + Number(keys[j].X) + ", " + Number(keys[j].Y) + "] is given twice"});
        return;
      }
      // Traced: keys [1,0], [1,2], [1,3] give i = 0, j = 1 with different y, then k = 2 at the
      // same x, so the warning points at keys[1].
      for (std::size_t k = j + 1; k < keys.size(); ++k) {
        if (keys[k].X != keys[i].X) continue;
        warnings->push_back({path.Index(j), 0,
                             "three keys at x = " + Number(keys[i].X) +
                                 ": two keys at one x make a jump, but the middle one is never "
                                 "read"});
        return;
      }
    }
  }
}

}  // namespace

// Dispatches on the channel's type GUID to a configurer that checks the whole definition itself;
// any other type accepts only "type" and optional "links", and CheckObject rejects other keys.
void SceneBuilder::Configure(Qen_Channel* channel, const Json& definition, const DocPath& path) {
  const GUID type = TypeGuidOf(channel);
  // The value, vector, matrix, envelope and texture configurers do not list "links" among their
  // keys, so links written on those types fail the key check.
  if (type == kValueGuid) return ConfigureValue(channel, definition, path);
  if (type == kValueVectorGuid) return ConfigureVector(channel, definition, path);
  if (type == kMatrixGuid) return ConfigureMatrix(channel, definition, path);
  if (type == kEnvelopeStorageGuid) return ConfigureEnvelope(channel, definition, path);
  if (type == kTextureGuid) return ConfigureTexture(channel, definition, path);
  if (type == kObjectDataGuid) return ConfigureMesh(channel, definition, path);
  if (type == kMultiCollisionManagerGuid) return ConfigureCollision(channel, definition, path);
  if (type == kAttractorGuid) return ConfigureAttractor(channel, definition, path);
  CheckObject(definition, path, {"type", "links"});
  if (const Json* links = Find(definition, "links"))
    ConfigureLinks(channel, *links, path.Key("links"));
}

void SceneBuilder::ConfigureValue(Qen_Channel* channel, const Json& definition,
                                  const DocPath& path) {
  CheckObject(definition, path, {"type", "value"});
  // This static_cast, like those in the other configurers, relies on Configure having matched the
  // channel's type GUID first.
  auto* value = static_cast<Qen_ValueChannel*>(channel);
  const Track<float> track =
      ReadTrack(Require(definition, path, "value"), path.Key("value"), kNumber);
  // The channel gets the track sampled at time 0, so it holds a start value even when not
  // animated; only an animated track adds an animator, whose lambda keeps its own copy of the
  // track.
  value->SetValue(track.Sample(0.0));
  RememberRange(channel, track);
  if (track.IsAnimated())
    scene_->Animators.push_back([value, track](double t) { value->SetValue(track.Sample(t)); });
}

void SceneBuilder::ConfigureVector(Qen_Channel* channel, const Json& definition,
                                   const DocPath& path) {
  CheckObject(definition, path, {"type", "value"});
  auto* vector = static_cast<Qen_ValueVectorChannel*>(channel);
  const Track<D3DXVECTOR3> track =
      ReadTrack(Require(definition, path, "value"), path.Key("value"), kVector);
  vector->SetVector(track.Sample(0.0));
  if (track.IsAnimated())
    scene_->Animators.push_back([vector, track](double t) { vector->SetVector(track.Sample(t)); });
}

void SceneBuilder::ConfigureMatrix(Qen_Channel* channel, const Json& definition,
                                   const DocPath& path) {
  CheckObject(definition, path, {"type", "value"});
  auto* matrix = static_cast<Qen_MatrixChannel*>(channel);
  const Track<MatrixValue> track =
      ReadTrack(Require(definition, path, "value"), path.Key("value"), kMatrix);
  matrix->SetMatrix(track.Sample(0.0).Matrix);
  if (track.IsAnimated())
    scene_->Animators.push_back(
        [matrix, track](double t) { matrix->SetMatrix(track.Sample(t).Matrix); });
}

void SceneBuilder::ConfigureEnvelope(Qen_Channel* channel, const Json& definition,
                                     const DocPath& path) {
  CheckObject(definition, path, {"type", "keys", "interpolation"});
  std::string mode = "linear";
  // Interpolation defaults to linear. ReadMode runs only to reject an unknown name at
  // "interpolation"; its result is dropped and the raw string is parsed again in SetEnvelopeKeys.
  if (const Json* interpolation = Find(definition, "interpolation")) {
    ReadMode(*interpolation, path.Key("interpolation"));
    mode = interpolation->get<std::string>();
  }
  SetEnvelopeKeys(channel, Require(definition, path, "keys"), path.Key("keys"), mode);
}

void SceneBuilder::SetEnvelopeKeys(Qen_Channel* channel, const Json& keys, const DocPath& path,
                                   const std::string& default_mode) {
  // An empty list is rejected as well as a non-array, so the envelope always gets at least one
  // key.
  if (!keys.is_array() || keys.empty()) ThrowExpected(path, "a list of keys [[x, y], ...]", keys);
  // The default mode arrives as a string and is parsed once here; a bad one would be reported at
  // the keys path.
  const Tev_EnvelopeStorage::Interpolation fallback = ReadMode(Json(default_mode), path);
  std::vector<Tev_EnvelopeStorage::Key> list;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const DocPath at = path.Index(i);
    const Json& key = keys[i];
    // Each key is [x, y] or [x, y, mode]: with default "linear", [[0, 0], [1, 1, "step"]] gives a
    // linear key at 0 and a step key at 1.
    if (!key.is_array() || (key.size() != 2 && key.size() != 3))
      ThrowExpected(at, "a key [x, y] or [x, y, \"linear\" | \"step\" | \"smooth\"]", key);
    list.push_back({ReadNumber(key[0], at.Index(0)), ReadNumber(key[1], at.Index(1)),
                    key.size() == 3 ? ReadMode(key[2], at.Index(2)) : fallback});
  }
  // Ordering and duplicate problems only add load warnings; loading goes on and SetEnvelope
  // receives the keys in the order written.
  NoteKeyMistakes(list, path, &scene_->LoadWarnings);
  SetEnvelope(channel, list);
}

void SceneBuilder::ConfigureTexture(Qen_Channel* channel, const Json& definition,
                                    const DocPath& path) {
  CheckObject(definition, path, {"type", "image", "size", "file"});
  Image image;
  const Json* file = Find(definition, "file");
  const Json* name = Find(definition, "image");
  // True both when neither key is given and when both are, so exactly one source is required.
  if ((file == nullptr) == (name == nullptr))
    throw SceneError(path, "give either \"image\" (a built-in picture) or \"file\" (a PNG)");
  if (file != nullptr) {
    if (Find(definition, "size") != nullptr)
      throw SceneError(path.Key("size"), "a PNG file has its own size");
    std::string error;
    if (!ReadPng(ResolveFile(ReadString(*file, path.Key("file")), path.Key("file")), &image,
                 &error))
      throw SceneError(path.Key("file"), error);
    // A PNG's size is known only after decoding, so the limit is checked here; built-in pictures
    // are held to it by IntegerOr's range.
    if (image.Width > kMaximumTextureSize || image.Height > kMaximumTextureSize)
      throw SceneError(path.Key("file"), "the picture is " + std::to_string(image.Width) + "x" +
                                             std::to_string(image.Height) + ", more than " +
                                             std::to_string(kMaximumTextureSize) + " a side");
  } else {
    const std::string shape = ReadString(*name, path.Key("image"));
    // Built-in pictures are 64 a side unless "size" gives 1 to kMaximumTextureSize.
    const int size = IntegerOr(definition, "size", path, 64, 1, kMaximumTextureSize);
    if (!MakeProceduralImage(shape, size, &image)) {
      std::string known;
      for (const std::string& n : ProceduralImageNames()) known += (known.empty() ? "" : ", ") + n;
      throw SceneError(path.Key("image"),
                       "unknown built-in image \"" + shape + "\" (known: " + known + ")");
    }
  }
  if (!FillTexture(static_cast<Qen_TextureChannel*>(channel), image))
    throw SceneError(path, "the device could not make a " + std::to_string(image.Width) + "x" +
                               std::to_string(image.Height) + " texture");
}

void SceneBuilder::ConfigureMesh(Qen_Channel* channel, const Json& definition,
                                 const DocPath& path) {
  CheckObject(definition, path,
              {"type", "links", "shape", "size", "half_extents", "radius", "slices", "stacks",
               "segments", "cells", "obj", "transform", "draw", "color", "color2", "shade"});
  auto* mesh = static_cast<Tev_DX8_ObjectDataChannel*>(channel);
  const Json* shape_json = Find(definition, "shape");
  const Json* obj = Find(definition, "obj");
  // Exactly one of "shape" and "obj" must be present, tested as for textures.
  if ((shape_json == nullptr) == (obj == nullptr))
    throw SceneError(path, "give either \"shape\" (a built-in shape) or \"obj\" (an OBJ file)");

  // Which keys each shape takes; the rest must be absent.
  struct ShapeKeys {
    const char* Shape;
    std::vector<std::string> Keys;
  };
  // E.g. "radius" on a box fails with "does not apply to a box". The "obj" entry has no keys, so a
  // mesh from a file rejects every shape parameter; keys every shape accepts are not checked
  // against this table.
  static const ShapeKeys kShapeKeys[] = {{"quad", {"size"}},
                                         {"grid", {"size", "cells", "color2"}},
                                         {"box", {"half_extents"}},
                                         {"sphere", {"radius", "slices", "stacks"}},
                                         {"disc", {"radius", "segments"}},
                                         {"obj", {}}};
  const std::string shape = obj != nullptr ? "obj" : ReadString(*shape_json, path.Key("shape"));
  const ShapeKeys* keys = nullptr;
  for (const ShapeKeys& candidate : kShapeKeys)
    if (shape == candidate.Shape) keys = &candidate;
  // A hand-written "shape": "obj" matches the obj entry but names no file, so it is reported as an
  // unknown shape.
  if (keys == nullptr || (shape == "obj" && obj == nullptr))
    throw SceneError(path.Key("shape"),
                     "unknown shape \"" + shape + "\" (known: quad, grid, box, sphere, disc)");
  for (const char* parameter :
       {"size", "half_extents", "radius", "slices", "stacks", "segments", "cells", "color2"}) {
    if (Find(definition, parameter) != nullptr &&
        std::find(keys->Keys.begin(), keys->Keys.end(), parameter) == keys->Keys.end())
      throw SceneError(path.Key(parameter), "does not apply to a " + shape);
  }

  // Read before the branches because grids use it while building and every other shape is painted
  // with it afterwards.
  const D3DCOLOR color = Find(definition, "color") != nullptr
                             ? ReadColor(definition["color"], path.Key("color"))
                             : kMeshColor;
  if (shape == "obj") {
    std::string error;
    if (!LoadObjMesh(ResolveFile(ReadString(*obj, path.Key("obj")), path.Key("obj")), mesh, &error))
      throw SceneError(path.Key("obj"), error);
  } else if (shape == "quad" || shape == "grid") {
    float width = 1.0f, depth = 1.0f;
    if (const Json* size = Find(definition, "size"))
      ReadSize2(*size, path.Key("size"), &width, &depth);
    if (shape == "quad") {
      mesh->BuildQuad(width, depth);
    } else {
      // A grid takes both colours at build time, color2 defaulting to kGridSecondColor, with 8
      // cells unless "cells" gives 1 to kMaximumGridCells.
      const D3DCOLOR second = Find(definition, "color2") != nullptr
                                  ? ReadColor(definition["color2"], path.Key("color2"))
                                  : kGridSecondColor;
      BuildGrid(mesh, width, depth, IntegerOr(definition, "cells", path, 8, 1, kMaximumGridCells),
                color, second);
    }
  } else if (shape == "box") {
    // Without half_extents a box is a unit cube (0.5 each way); given ones must all be above 0, so
    // a flat [1, 0, 1] is rejected.
    D3DXVECTOR3 half{0.5f, 0.5f, 0.5f};
    if (const Json* h = Find(definition, "half_extents")) {
      half = ReadVector3(*h, path.Key("half_extents"));
      if (!(half.x > 0 && half.y > 0 && half.z > 0))
        throw SceneError(path.Key("half_extents"), "expected half extents above 0");
    }
    mesh->BuildBox(half);
  } else if (shape == "sphere") {
    // Defaults: radius 0.5, 16 slices (3 to 1024), 12 stacks (2 to 1024).
    mesh->BuildUvSphere(NumberOr(definition, "radius", path, 0.5f, true),
                        IntegerOr(definition, "slices", path, 16, 3, 1024),
                        IntegerOr(definition, "stacks", path, 12, 2, 1024));
  } else {
    // Only a disc reaches here, since the table check rejected every other name; defaults are
    // radius 0.5 and 24 segments (3 to 4096).
    mesh->BuildDisc(NumberOr(definition, "radius", path, 0.5f, true),
                    IntegerOr(definition, "segments", path, 24, 3, 4096));
  }
  // Grids keep the two colours BuildGrid gave them; every other shape, OBJ meshes included, is
  // painted one colour.
  if (shape != "grid") PaintMesh(mesh, color);
  // Shading is on by default except for grids and quads; a written "shade" overrides either way.
  const bool shade = Find(definition, "shade") != nullptr
                         ? ReadBool(definition["shade"], path.Key("shade"))
                         : shape != "grid" && shape != "quad";
  if (shade) ShadeMesh(mesh);

  if (const Json* transform = Find(definition, "transform")) {
    // Only an animated transform adds an animator and marks the scene's geometry as moving; a
    // static one is applied once.
    const Track<MatrixValue> track = ReadTrack(*transform, path.Key("transform"), kMatrix);
    mesh->SetWorldMatrix(track.Sample(0.0).Matrix);
    if (track.IsAnimated()) {
      scene_->Animators.push_back(
          [mesh, track](double t) { mesh->SetWorldMatrix(track.Sample(t).Matrix); });
      scene_->MovingGeometry = true;
    }
  }
  // "draw" absent or false leaves the mesh out of DrawnMeshes.
  if (Find(definition, "draw") != nullptr && ReadBool(definition["draw"], path.Key("draw")))
    scene_->DrawnMeshes.push_back(mesh);
  if (const Json* links = Find(definition, "links"))
    ConfigureLinks(channel, *links, path.Key("links"));
}

void SceneBuilder::ConfigureCollision(Qen_Channel* channel, const Json& definition,
                                      const DocPath& path) {
  CheckObject(definition, path, {"type", "links", "colliders"});
  auto* manager = static_cast<Tev_MultiCollisionManager*>(channel);
  scene_->CollisionManagers.push_back(manager);
  if (const Json* colliders = Find(definition, "colliders")) {
    const DocPath list_path = path.Key("colliders");
    if (!colliders->is_array()) ThrowExpected(list_path, "a list of colliders", *colliders);
    // The index i stored with each collider is what the collider face check names as
    // "colliders[i]" in its warnings, so it follows the written order.
    for (std::size_t i = 0; i < colliders->size(); ++i) {
      const DocPath at = list_path.Index(i);
      const Json& collider = (*colliders)[i];
      const std::string shape = ReadString(Require(collider, at, "shape"), at.Key("shape"));
      if (shape == "plane") {
        CheckObject(collider, at, {"shape", "point", "normal"});
        // The normal is checked before the point is read, so a zero normal is reported first; only
        // an exactly zero length fails, a very short normal passes.
        const D3DXVECTOR3 normal = ReadVector3(Require(collider, at, "normal"), at.Key("normal"));
        if (D3DXVec3Length(&normal) == 0.0f)
          throw SceneError(at.Key("normal"), "a plane's normal must not be zero");
        const D3DXVECTOR3 point = ReadVector3(Require(collider, at, "point"), at.Key("point"));
        manager->AddPlane(point, normal);
        scene_->Colliders.push_back({manager, i, nullptr, point, normal});
      } else if (shape == "sphere") {
        CheckObject(collider, at, {"shape", "centre", "radius"});
        const D3DXVECTOR3 centre = ReadVector3(Require(collider, at, "centre"), at.Key("centre"));
        const float radius = ReadPositive(Require(collider, at, "radius"), at.Key("radius"));
        manager->AddSphere(centre, radius);
        Scene::Collider sphere{manager, i, nullptr, centre};
        sphere.Kind = Scene::Collider::Shape::Sphere;
        sphere.Radius = radius;
        scene_->Colliders.push_back(sphere);
      } else if (shape == "box") {
        CheckObject(collider, at, {"shape", "transform", "half_extents"});
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        if (const Json* transform = Find(collider, "transform"))
          world = ReadMatrix(*transform, at.Key("transform"));
        const D3DXVECTOR3 half =
            ReadVector3(Require(collider, at, "half_extents"), at.Key("half_extents"));
        if (!(half.x > 0 && half.y > 0 && half.z > 0))
          throw SceneError(at.Key("half_extents"), "expected half extents above 0");
        manager->AddBox(world, half);
        Scene::Collider box{manager, i, nullptr};
        box.Kind = Scene::Collider::Shape::Box;
        box.HalfExtents = half;
        box.World = world;
        scene_->Colliders.push_back(box);
      } else if (shape == "mesh") {
        CheckObject(collider, at, {"shape", "mesh"});
        // The reference must resolve to a 3D ObjectData channel; the same pointer goes to the
        // manager and to Scene::Collider, where the face check reads its triangles.
        Qen_Channel* mesh = ResolveChannel(Require(collider, at, "mesh"), at.Key("mesh"),
                                           kObjectDataGuid, "3D ObjectData");
        manager->AddMesh(static_cast<Tev_DX8_ObjectDataChannel*>(mesh));
        Scene::Collider surface{manager, i, static_cast<Tev_DX8_ObjectDataChannel*>(mesh)};
        surface.Kind = Scene::Collider::Shape::Mesh;
        scene_->Colliders.push_back(surface);
      } else {
        throw SceneError(at.Key("shape"), "unknown collider shape \"" + shape +
                                              "\" (known: plane, sphere, box, mesh)");
      }
    }
  }
  if (const Json* links = Find(definition, "links"))
    ConfigureLinks(channel, *links, path.Key("links"));
}

void SceneBuilder::ConfigureAttractor(Qen_Channel* channel, const Json& definition,
                                      const DocPath& path) {
  CheckObject(definition, path,
              {"type", "links", "position", "strength", "falloff", "minimum_radius", "radius",
               "vortex_strength", "vortex_axis"});
  auto* attractor = static_cast<Tev_AdvPE_Attractor*>(channel);
  if (const Json* position = Find(definition, "position")) {
    const Track<D3DXVECTOR3> track = ReadTrack(*position, path.Key("position"), kVector);
    attractor->Position = track.Sample(0.0);
    if (track.IsAnimated())
      scene_->Animators.push_back(
          [attractor, track](double t) { attractor->Position = track.Sample(t); });
  }
  // The two forces take the units of the attractor's links of them.
  const auto links = LinkReferences(TypeNameOf(channel));
  // Both strengths go through ReadSetting with their link references and are stored by the lambda
  // setters.
  if (const Json* strength = Find(definition, "strength"))
    ReadSetting(channel, *strength, path.Key("strength"), links[Tev_AdvPE_Attractor::kLinkStrength],
                [attractor](float v) { attractor->Strength = v; });
  if (const Json* vortex = Find(definition, "vortex_strength"))
    ReadSetting(channel, *vortex, path.Key("vortex_strength"),
                links[Tev_AdvPE_Attractor::kLinkVortexStrength],
                [attractor](float v) { attractor->VortexStrength = v; });
  if (const Json* falloff = Find(definition, "falloff")) {
    const std::string text = ReadString(*falloff, path.Key("falloff"));
    if (text == "inverse-square") {
      attractor->FalloffMode = Tev_AdvPE_Attractor::Falloff::InverseSquare;
    } else if (text == "linear") {
      attractor->FalloffMode = Tev_AdvPE_Attractor::Falloff::Linear;
    } else {
      throw SceneError(path.Key("falloff"),
                       "expected \"inverse-square\" or \"linear\", got \"" + text + "\"");
    }
  }
  // The attractor's current values are the fallbacks, so absent keys keep them; written radii must
  // be above 0.
  attractor->MinimumRadius =
      NumberOr(definition, "minimum_radius", path, attractor->MinimumRadius, true);
  attractor->Radius = NumberOr(definition, "radius", path, attractor->Radius, true);
  if (const Json* axis = Find(definition, "vortex_axis"))
    attractor->VortexAxis = ReadVector3(*axis, path.Key("vortex_axis"));
  if (const Json* links = Find(definition, "links"))
    ConfigureLinks(channel, *links, path.Key("links"));
}

}  // namespace apescene
