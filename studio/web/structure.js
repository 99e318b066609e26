// ---- Structure: add, duplicate, rename and remove channels; collider shapes; link lists; copy
// and paste of a channel's settings. Each change is one undo step (/api/edits, all or none; a
// rename through /api/rename).

// What a new channel of each kind starts as: something that shows at once.
const kNewChannels = [
  ['emitter', 'AdvancedParticleEmitter', () => ({
    type: 'AdvancedParticleEmitter',
    links: {
      'Emitter': { type: '3D ObjectData', shape: 'disc', radius: 0.1, segments: 16 },
      'Emitter Motion': { translation: [0, 0.5, 0] },
      'Emitter_Active?': 1, 'ParticleCount': 2000, 'Logic Updates Per Second': 60,
      'Births Per Second': 200, 'Lifespan_Min': 1.5, 'Lifespan_Max': 2.5,
      'InitialForce_Strength': 0.06, 'GlobalForce': [0, -0.0015, 0], 'LookAt': 'camera.eye',
      'Size Envelope': [[0, 0.08], [1, 0.04]], 'Use Vertex Alpha Fading?': 1,
      'Vertex Alpha Envelope': [[0, 255], [1, 0]], 'Red Color Envelope': [[0, 255], [1, 255]],
      'Green Color Envelope': [[0, 220], [1, 120]], 'Blue Color Envelope': [[0, 140], [1, 40]],
      'Bounce Rate': 0.6, 'Particle Texture': { type: 'Texture', image: 'dot', size: 64 },
    },
  })],
  ['collider', 'MultiCollisionManager', () => ({
    type: 'MultiCollisionManager', colliders: [{ shape: 'plane', point: [0, 0, 0], normal: [0, 1, 0] }] })],
  ['attractor', 'AdvPE_Attractor', () => ({
    type: 'AdvPE_Attractor', position: [0, 1.5, 0], strength: 0.001, falloff: 'linear', radius: 2,
    vortex_strength: 0, vortex_axis: [0, 1, 0] })],
  ['smoke', 'AdvPE_SmokeSettings', () => ({ type: 'AdvPE_SmokeSettings', links: {} })],
  ['mesh', '3D ObjectData', () => ({ type: '3D ObjectData', shape: 'sphere', radius: 0.5, draw: true })],
  ['texture', 'Texture', () => ({ type: 'Texture', image: 'dot', size: 64 })],
  ['envelope', 'EnvelopeStorage', () => ({ type: 'EnvelopeStorage', keys: [[0, 1], [1, 0]] })],
  ['value', 'Value', () => ({ type: 'Value', value: 0 })],
];
// The emitter link a new channel of a type joins, when an emitter is selected.
const kJoinsEmitter = { MultiCollisionManager: ['MultiCollisionManager', false], AdvPE_Attractor: ['Attractors', true],
                        AdvPE_SmokeSettings: ['SmokeSettings', false] };

async function sceneDocument() {
  return (await fetch('/api/document', { headers: { 'X-Studio-Token': token } })).json();
}

function structureMessage(text, error) {
  $('structure-message').textContent = text;
  $('structure-message').className = error ? 'error' : 'note';
}

// A name no channel has: `base`, else `base_2`, `base_3`, ...
function freeName(channels, base) {
  if (!(base in channels)) return base;
  for (let i = 2; ; ++i) if (!((base + '_' + i) in channels)) return base + '_' + i;
}

async function structureEdit(edits, done) {
  const answer = await sendEdit('/api/edits', { edits });
  structureMessage(answer.ok ? done : answer.error, !answer.ok);
  return answer.ok;
}

// Every place that names `name`: links (one channel, or an entry of a list) and mesh colliders.
// Each comes with the edit that unlinks it (a list loses the entry, a mesh collider goes).
function referencesTo(channels, name) {
  const found = [];
  for (const [owner, definition] of Object.entries(channels)) {
    if (owner === name || !definition || typeof definition !== 'object') continue;
    for (const [key, value] of Object.entries(definition.links || {})) {
      const path = ['channels', owner, 'links', key];
      if (value === name) found.push({ where: owner + ' \u203a ' + key, path, value: null });
      if (Array.isArray(value) && value.includes(name)) {
        const list = value.filter((v) => v !== name);
        found.push({ where: owner + ' \u203a ' + key, path, value: list.length ? list : null });
      }
    }
    if (Array.isArray(definition.colliders) && definition.colliders.some((c) => c && c.mesh === name)) {
      const colliders = definition.colliders.filter((c) => !c || c.mesh !== name);
      found.push({ where: owner + ' \u203a colliders', path: ['channels', owner, 'colliders'], value: colliders });
    }
  }
  return found;
}

async function addChannel(kind) {
  const [base, type, make] = kNewChannels.find((row) => row[0] === kind);
  const channels = (await sceneDocument()).channels || {};
  const name = freeName(channels, base);
  const edits = [{ path: ['channels', name], value: make() }];
  const emitter = channels[studio.selected] && channels[studio.selected].type === 'AdvancedParticleEmitter' ? studio.selected : null;
  const joins = kJoinsEmitter[type];
  let note = '';
  if (emitter && joins) {
    const [link, many] = joins;
    const current = (channels[emitter].links || {})[link];
    if (many) {
      edits.push({ path: ['channels', emitter, 'links', link], value: (Array.isArray(current) ? current : []).concat([name]) });
      note = ', in ' + emitter + "'s " + link;
    } else if (current === undefined || current === null) {
      edits.push({ path: ['channels', emitter, 'links', link], value: name });
      note = ', linked as ' + emitter + "'s " + link;
    } else {
      note = '; not linked: ' + emitter + "'s " + link + ' is ' + JSON.stringify(current) + ' already';
    }
  }
  if (await structureEdit(edits, 'added ' + name + note)) studio.selected = name;
}

async function duplicateChannel() {
  const channels = (await sceneDocument()).channels || {};
  const name = studio.selected;
  if (!channels[name]) return structureMessage('pick a channel to duplicate', true);
  const copy = freeName(channels, name + '_copy');
  if (await structureEdit([{ path: ['channels', copy], value: channels[name] }], 'duplicated ' + name + ' as ' + copy)) {
    studio.selected = copy;
  }
}

// The engine renames the channel where it stands and rewrites every link naming it, in one step.
async function renameChannel() {
  const name = studio.selected;
  if (!((await sceneDocument()).channels || {})[name]) return structureMessage('pick a channel to rename', true);
  const renamed = await askName('Rename ' + name + ' to:', name, 'Rename');
  if (!renamed || renamed === name) return;
  const answer = await sendEdit('/api/rename', { from: name, to: renamed });
  const links = answer.links || 0;
  const also = links ? ' and ' + links + ' link' + (links > 1 ? 's' : '') + ' naming it' : '';
  structureMessage(answer.ok ? 'renamed ' + name + ' to ' + renamed + also : answer.error, !answer.ok);
  if (answer.ok) studio.selected = renamed;
}

async function removeChannel() {
  const channels = (await sceneDocument()).channels || {};
  const name = studio.selected;
  if (!channels[name]) return structureMessage('pick a channel to remove', true);
  const references = referencesTo(channels, name);
  const question = 'Remove ' + name + '?' + (references.length ?
    ' These name it and are unlinked with it: ' + references.map((r) => r.where).join(', ') + '.' : '');
  if (await ask(question, ['Remove', 'Cancel']) !== 'Remove') return;
  await structureEdit([{ path: ['channels', name], value: null }, ...references.map(({ path, value }) => ({ path, value }))],
                      'removed ' + name + (references.length ? ', unlinked ' + references.map((r) => r.where).join(', ') : ''));
}

// Copy keeps a channel's definition in the page; paste gives another channel of the same type its
// settings, keeping only the links to channels that exist.
async function copyChannel() {
  const channels = (await sceneDocument()).channels || {};
  const definition = channels[studio.selected];
  if (!definition) return structureMessage('pick a channel to copy', true);
  studio.clipboard = { from: studio.selected, definition: clone(definition) };
  structureMessage('copied the settings of ' + studio.selected, false);
  $('paste-channel').disabled = false;
}

function pasteEdits(channels, target, copied) {
  const dropped = [];
  const exists = (name) => name in channels || name === 'camera.eye';
  const kept = (key, value) => {
    if (typeof value === 'string' && !exists(value)) { dropped.push(key + ' (' + value + ')'); return undefined; }
    if (Array.isArray(value) && value.some((v) => typeof v === 'string' && !exists(v))) {
      value.filter((v) => typeof v === 'string' && !exists(v)).forEach((v) => dropped.push(key + ' (' + v + ')'));
      return value.filter((v) => typeof v !== 'string' || exists(v));
    }
    return value;
  };
  const current = channels[target];
  const edits = [];
  for (const key of new Set([...Object.keys(copied), ...Object.keys(current)])) {
    if (key === 'type') continue;
    if (key !== 'links') {
      if (JSON.stringify(copied[key]) !== JSON.stringify(current[key])) edits.push({ path: ['channels', target, key], value: copied[key] ?? null });
      continue;
    }
    const from = copied.links || {}, to = current.links || {};
    for (const link of new Set([...Object.keys(from), ...Object.keys(to)])) {
      const value = link in from ? kept(link, from[link]) : null;
      if (value === undefined) continue;  // names a channel this scene lacks: the target's own stays
      if (JSON.stringify(value) !== JSON.stringify(to[link] ?? null)) edits.push({ path: ['channels', target, 'links', link], value });
    }
  }
  return { edits, dropped };
}

async function pasteChannel() {
  const channels = (await sceneDocument()).channels || {};
  const target = studio.selected, copied = studio.clipboard;
  if (!copied || !channels[target]) return structureMessage('copy a channel first, then pick the one to paste into', true);
  if (copied.definition.type !== channels[target].type) {
    return structureMessage('the settings of a ' + copied.definition.type + ' go only into a ' + copied.definition.type, true);
  }
  const { edits, dropped } = pasteEdits(channels, target, copied.definition);
  if (!edits.length) return structureMessage(target + ' has these settings already', false);
  await structureEdit(edits, 'pasted the settings of ' + copied.from + ' into ' + target +
                      (dropped.length ? '; not linked, no such channel here: ' + dropped.join(', ') : ''));
}

function setupStructure() {
  const menu = $('add-channel');
  menu.replaceChildren(element('option', { value: '', textContent: 'add\u2026' }),
                       ...kNewChannels.map(([kind, type]) => element('option', { value: kind, textContent: kind + ' (' + type + ')' })));
  menu.onchange = () => { const kind = menu.value; menu.value = ''; if (kind) addChannel(kind); };
  $('duplicate-channel').onclick = duplicateChannel;
  $('rename-channel').onclick = renameChannel;
  $('remove-channel').onclick = removeChannel;
  $('copy-channel').onclick = copyChannel;
  $('paste-channel').onclick = pasteChannel;
  $('paste-channel').disabled = true;
}

// ---- Colliders: a shape picked from a list; colliders added and removed -----------------------

// A collider of another shape, kept where it was (a plane's point is a sphere's centre, a box's
// translation).
function colliderOfShape(collider, shape) {
  const at = collider.point || collider.centre || (collider.transform && collider.transform.translation) || [0, 0, 0];
  if (shape === 'plane') return { shape, point: at.slice(), normal: [0, 1, 0] };
  if (shape === 'sphere') return { shape, centre: at.slice(), radius: 1 };
  if (shape === 'box') return { shape, half_extents: [0.5, 0.5, 0.5], transform: { translation: at.slice() } };
  return { shape, mesh: collider.mesh || '' };
}
const kColliderShapes = ['plane', 'sphere', 'box', 'mesh'];

function colliderFields(container, channel, colliders) {
  const path = ['channels', channel.name, 'colliders'];
  colliders.forEach((collider, i) => {
    const group = element('fieldset', { className: 'collider' }, [element('legend', { textContent: 'collider ' + (i + 1) })]);
    group.append(fieldRow('shape', 'what the collider is; a new shape starts where the old one was', path.concat([i]), (inputs, send) => {
      const shape = element('select', { className: 'collider-shape' }, kColliderShapes.map((s) => element('option', { value: s, textContent: s })));
      shape.value = collider.shape;
      shape.onchange = () => send(colliderOfShape(collider, shape.value));
      inputs.append(shape);
    }));
    for (const [key, value] of Object.entries(collider)) {
      if (key === 'shape') continue;
      if (key === 'mesh') group.append(meshChoice(path.concat([i, 'mesh']), value));
      else settingFields(group, path.concat([i, key]), value, key);
    }
    container.append(group);
  });
  // The list as a whole: a collider added or removed (the message of either shows here).
  container.append(fieldRow('colliders', 'the list of colliders', path, (inputs, send, refuse) => {
    const add = element('button', { className: 'add-collider', textContent: 'add collider' });
    add.onclick = () => send(colliders.concat([{ shape: 'plane', point: [0, 0, 0], normal: [0, 1, 0] }]));
    const which = element('select', { className: 'remove-which' }, colliders.map((c, i) =>
      element('option', { value: i, textContent: 'collider ' + (i + 1) + ' (' + c.shape + ')' })));
    const remove = element('button', { className: 'remove-collider', textContent: 'remove' });
    remove.onclick = () => {
      if (colliders.length === 1) return refuse('the last collider stays: remove the channel instead');
      send(colliders.filter((_, j) => j !== Number(which.value)));
    };
    inputs.append(add, which, remove);
  }));
}

function meshChoice(path, value) {
  return fieldRow('mesh', 'the mesh channel the collider is', path, (inputs, send) => {
    const meshes = studio.inspector.channels.filter((c) => c.type === '3D ObjectData').map((c) => c.name);
    const select = element('select', {}, [element('option', { value: '', textContent: '(pick a mesh)' }),
                                           ...meshes.map((m) => element('option', { value: m, textContent: m }))]);
    select.value = meshes.includes(value) ? value : '';
    select.onchange = () => { if (select.value) send(select.value); };
    inputs.append(select);
  });
}

// ---- Link lists ("Collision Objects", "Attractors"): add, remove, reorder ---------------------

function linkListEditor(link, send) {
  const list = Array.isArray(link.value) ? link.value.slice() : [];
  const commit = (next) => send(next.length ? next : null);
  const rows = list.map((item, i) => {
    const move = (by) => {
      const next = list.slice();
      [next[i], next[i + by]] = [next[i + by], next[i]];
      commit(next);
    };
    const up = element('button', { className: 'list-up', textContent: '\u2191', title: 'earlier', disabled: i === 0 });
    up.onclick = () => move(-1);
    const down = element('button', { className: 'list-down', textContent: '\u2193', title: 'later', disabled: i === list.length - 1 });
    down.onclick = () => move(1);
    const remove = element('button', { className: 'list-remove', textContent: '\u00d7', title: 'take it out of the list' });
    remove.onclick = () => commit(list.filter((_, j) => j !== i));
    const name = typeof item === 'string' ? item : JSON.stringify(item);
    const row = element('li', {}, [element('span', { className: 'list-name', textContent: name }), up, down, remove]);
    row.dataset.item = name;
    return row;
  });
  const choices = link.choices.filter((c) => !list.includes(c));
  const add = element('select', { className: 'list-add' }, [element('option', { value: '', textContent: choices.length ? 'add\u2026' : 'nothing to add' }),
                                                          ...choices.map((c) => element('option', { value: c, textContent: c }))]);
  add.onchange = () => { if (add.value) commit(list.concat([add.value])); };
  return [element('ol', { className: 'link-list' }, rows), add];
}
