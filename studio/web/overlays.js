// ---- Overlays: colliders, attractors and emitters drawn over the viewport, in the page only (the
// pictures streamed, exported and rendered never hold them); a move gizmo drags what can move.

studio.overlays = null;  // the last /api/overlays answer
studio.showOverlay = { colliders: true, attractors: true, emitters: true };
const kGizmoPixels = 55;  // length of a gizmo arrow on screen
const kOverlayColours = { colliders: '#4fd1c5', attractors: '#f6ad55', emitters: '#9f7aea' };
let overlayFetch = null;
let overlayFetchedAt = 0;
let moving = null;  // the gizmo drag under way: { item, axis, start, delta }

function refreshOverlays(force) {
  if (!Object.values(studio.showOverlay).some(Boolean)) return null;
  if (overlayFetch || (!force && performance.now() - overlayFetchedAt < 120)) return overlayFetch;
  overlayFetch = api('/api/overlays').then((answer) => {
    if (answer && answer.view) studio.overlays = answer;
    overlayFetchedAt = performance.now();
    overlayFetch = null;
    drawOverlays();
  }, () => { overlayFetch = null; });
  return overlayFetch;
}

// World point to overlay pixels through the view's projection (column-major), or null behind
// the eye.
function screenOf(point) {
  const m = studio.overlays.view.viewProjection;
  const canvas = $('overlay');
  const [x, y, z] = point;
  const cx = m[0] * x + m[4] * y + m[8] * z + m[12];
  const cy = m[1] * x + m[5] * y + m[9] * z + m[13];
  const cw = m[3] * x + m[7] * y + m[11] * z + m[15];
  if (!(cw > 1e-6)) return null;
  return [(cx / cw + 1) / 2 * canvas.width, (1 - cy / cw) / 2 * canvas.height];
}
studio.screenOf = (point) => (studio.overlays ? screenOf(point) : null);

function polyline(g, points, closed) {
  const shown = points.map(screenOf);
  g.beginPath();
  let pen = false;
  shown.forEach((p) => {
    if (!p) { pen = false; return; }
    if (pen) g.lineTo(p[0], p[1]); else g.moveTo(p[0], p[1]);
    pen = true;
  });
  if (closed && shown[0] && shown[shown.length - 1]) g.lineTo(shown[0][0], shown[0][1]);
  g.stroke();
}

// Two unit vectors across `normal`.
function across(normal) {
  const n = vec.normal(normal);
  const a = vec.normal(vec.cross(n, Math.abs(n[1]) < 0.9 ? [0, 1, 0] : [1, 0, 0]));
  return [a, vec.cross(n, a)];
}

function circle(g, centre, radius, normal) {
  const [a, b] = across(normal);
  const points = [];
  for (let i = 0; i < 48; ++i) {
    const t = i / 48 * 2 * Math.PI;
    points.push(vec.add(centre, vec.add(vec.scale(a, radius * Math.cos(t)), vec.scale(b, radius * Math.sin(t)))));
  }
  polyline(g, points, true);
}

function arrow(g, from, direction, length) {
  polyline(g, [from, vec.add(from, vec.scale(vec.normal(direction), length))]);
}

// Triangles as [[a, b, c], ...] of points or a flat list of 9 numbers each.
function triangleList(triangles) {
  if (!Array.isArray(triangles) || !triangles.length) return [];
  if (typeof triangles[0] === 'number') {
    const list = [];
    for (let i = 0; i + 8 < triangles.length; i += 9) list.push([0, 3, 6].map((j) => triangles.slice(i + j, i + j + 3)));
    return list;
  }
  return triangles;
}

function boxCorners(collider) {
  if (Array.isArray(collider.corners)) return collider.corners;
  const c = collider.centre || [0, 0, 0], axes = collider.axes || [[0.5, 0, 0], [0, 0.5, 0], [0, 0, 0.5]];
  return [0, 1, 2, 3, 4, 5, 6, 7].map((i) => [0, 1, 2].reduce((p, k) => vec.add(p, vec.scale(axes[k], (i >> k) & 1 ? 1 : -1)), c));
}

function drawCollider(g, collider) {
  if (collider.shape === 'plane') {
    const [a, b] = across(collider.normal);
    for (let i = -4; i <= 4; ++i) {
      polyline(g, [vec.add(collider.point, vec.add(vec.scale(a, i * 0.5), vec.scale(b, -2))),
                   vec.add(collider.point, vec.add(vec.scale(a, i * 0.5), vec.scale(b, 2)))]);
      polyline(g, [vec.add(collider.point, vec.add(vec.scale(b, i * 0.5), vec.scale(a, -2))),
                   vec.add(collider.point, vec.add(vec.scale(b, i * 0.5), vec.scale(a, 2)))]);
    }
    arrow(g, collider.point, collider.normal, 0.5);
  } else if (collider.shape === 'sphere') {
    for (const normal of [[1, 0, 0], [0, 1, 0], [0, 0, 1]]) circle(g, collider.centre, collider.radius, normal);
  } else if (collider.shape === 'box') {
    const corners = boxCorners(collider);
    for (let i = 0; i < 8; ++i) for (const bit of [1, 2, 4]) if (!(i & bit)) polyline(g, [corners[i], corners[i | bit]]);
  } else if (collider.shape === 'mesh') {
    for (const t of triangleList(collider.triangles)) polyline(g, t, true);
  }
}

// An item as it shows while the gizmo drags it by `delta`.
function shiftedItem(item, delta) {
  const move = (point) => vec.add(point, delta);
  const triangles = (list) => triangleList(list).map((t) => t.map(move));
  const shifted = Object.assign({}, item);
  for (const key of ['point', 'centre', 'position']) if (item[key]) shifted[key] = move(item[key]);
  if (item.corners) shifted.corners = item.corners.map(move);
  if (item.triangles) shifted.triangles = triangles(item.triangles);
  if (item.birthMesh) shifted.birthMesh = triangles(item.birthMesh);
  return shifted;
}

// Where the gizmo of an item sits.
function anchorOf(item) {
  if (item.position || item.point || item.centre) return item.position || item.point || item.centre;
  const points = triangleList(item.triangles).flat();
  return points.length ? vec.scale(points.reduce(vec.add, [0, 0, 0]), 1 / points.length) : null;
}

function movableItems() {
  if (!studio.overlays) return [];
  const items = [];
  for (const kind of ['colliders', 'attractors', 'emitters']) {
    if (!studio.showOverlay[kind]) continue;
    for (const item of studio.overlays[kind] || []) if (item.movePath && anchorOf(item)) items.push([kind, item]);
  }
  return items;
}

// The screen step of one world unit along `direction` at `point`.
function screenStep(point, direction) {
  const a = screenOf(point), b = screenOf(vec.add(point, direction));
  return a && b ? [b[0] - a[0], b[1] - a[1]] : null;
}

// The gizmo's arrows: world axis and its end on screen, scaled to kGizmoPixels.
function gizmoArrows(point) {
  const origin = screenOf(point);
  if (!origin) return [];
  return [[1, 0, 0], [0, 1, 0], [0, 0, 1]].map((axis) => {
    const step = screenStep(point, axis);
    const length = step ? Math.hypot(step[0], step[1]) : 0;
    if (!(length > 1e-3)) return null;
    return { axis, end: [origin[0] + step[0] / length * kGizmoPixels, origin[1] + step[1] / length * kGizmoPixels] };
  }).filter(Boolean);
}

function drawOverlays() {
  const canvas = $('overlay'), viewport = $('viewport');
  if (canvas.width !== viewport.width || canvas.height !== viewport.height) {
    canvas.width = viewport.width;
    canvas.height = viewport.height;
  }
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  const data = studio.overlays;
  if (!data || !data.view) return;
  const isMoving = (kind, item) => moving && moving.kind === kind && moving.item.channel === item.channel &&
                                   moving.item.index === item.index && moving.item.linkPosition === item.linkPosition;
  g.lineWidth = 1;
  g.font = '11px sans-serif';
  for (const kind of ['colliders', 'attractors', 'emitters']) {
    if (!studio.showOverlay[kind]) continue;
    g.strokeStyle = kOverlayColours[kind];
    g.fillStyle = kOverlayColours[kind];
    for (const item of data[kind] || []) {
      const placed = isMoving(kind, item) ? shiftedItem(item, moving.delta) : item;
      if (kind === 'colliders') drawCollider(g, placed);
      if (kind === 'attractors') {
        if (placed.radius > 0) circle(g, placed.position, placed.radius, placed.swirlAxis || [0, 1, 0]);
        if (placed.swirls && vec.length(placed.swirlAxis || [0, 0, 0]) > 0) arrow(g, placed.position, placed.swirlAxis, 0.6);
      }
      if (kind === 'emitters') for (const t of triangleList(placed.birthMesh)) polyline(g, t, true);
      const at = anchorOf(placed);
      const p = at && screenOf(at);
      if (p) {
        g.fillRect(p[0] - 3, p[1] - 3, 6, 6);
        g.fillText(item.channel, p[0] + 6, p[1] - 6);
      }
    }
  }
  for (const [kind, item] of movableItems()) {
    const point = isMoving(kind, item) ? vec.add(anchorOf(item), moving.delta) : anchorOf(item);
    for (const { axis, end } of gizmoArrows(point)) {
      const origin = screenOf(point);
      g.strokeStyle = axis[0] ? '#f55' : axis[1] ? '#5e5' : '#59f';
      g.lineWidth = 2;
      g.beginPath(); g.moveTo(origin[0], origin[1]); g.lineTo(end[0], end[1]); g.stroke();
      g.lineWidth = 1;
    }
  }
}

// The canvas pixel under a mouse event (the viewport may be drawn scaled).
function canvasPoint(event) {
  const box = $('overlay').getBoundingClientRect();
  return [(event.clientX - box.left) / box.width * $('overlay').width, (event.clientY - box.top) / box.height * $('overlay').height];
}

// The gizmo part under the mouse: an arrow's end (move along its axis) or the centre (move
// across the view).
function gizmoAt(mouse) {
  for (const [kind, item] of movableItems()) {
    const point = anchorOf(item);
    const origin = screenOf(point);
    if (!origin) continue;
    for (const { axis, end } of gizmoArrows(point)) {
      if (Math.hypot(end[0] - mouse[0], end[1] - mouse[1]) < 9) return { kind, item, axis, point };
    }
    if (Math.hypot(origin[0] - mouse[0], origin[1] - mouse[1]) < 8) return { kind, item, axis: null, point };
  }
  return null;
}

// The world move for a mouse move: along the axis, or in the plane facing the eye.
function worldDelta(hit, mouseStep) {
  const { point, axis } = hit;
  if (axis) {
    const s = screenStep(point, axis);
    const along = (mouseStep[0] * s[0] + mouseStep[1] * s[1]) / (s[0] * s[0] + s[1] * s[1]);
    return vec.scale(axis, along);
  }
  const view = studio.state.view;
  const forward = vec.normal(vec.sub(view.target, view.eye));
  let right = vec.cross([0, 1, 0], forward);
  right = vec.length(right) > 1e-6 ? vec.normal(right) : [1, 0, 0];
  const up = vec.cross(forward, right);
  const a = screenStep(point, right), b = screenStep(point, up);
  const det = a && b ? a[0] * b[1] - a[1] * b[0] : 0;
  if (Math.abs(det) < 1e-9) return [0, 0, 0];
  const u = (mouseStep[0] * b[1] - mouseStep[1] * b[0]) / det;
  const v = (a[0] * mouseStep[1] - a[1] * mouseStep[0]) / det;
  return vec.add(vec.scale(right, u), vec.scale(up, v));
}

const valueAt = (documentValue, path) => path.reduce((v, step) => (v == null ? v : v[step]), documentValue);
const rounded = (v) => Math.round(v * 1e4) / 1e4;

function setupOverlays() {
  const viewport = $('viewport');
  for (const kind of Object.keys(studio.showOverlay)) {
    const box = $('show-' + kind);
    box.checked = studio.showOverlay[kind];
    box.onchange = () => { studio.showOverlay[kind] = box.checked; refreshOverlays(true); drawOverlays(); };
  }
  // Before the camera's own handler: a press on the gizmo moves the item, not the view.
  viewport.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !studio.overlays) return;
    const mouse = canvasPoint(event);
    const hit = gizmoAt(mouse);
    if (!hit) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    moving = Object.assign({ mouse, delta: [0, 0, 0] }, hit);
  }, true);
  window.addEventListener('mousemove', (event) => {
    if (!moving) return;
    const mouse = canvasPoint(event);
    moving.delta = worldDelta(moving, [mouse[0] - moving.mouse[0], mouse[1] - moving.mouse[1]]);
    drawOverlays();
  });
  window.addEventListener('mouseup', async () => {
    if (!moving) return;
    const done = moving;
    if (vec.length(done.delta) > 0) {
      const written = valueAt(await sceneDocument(), done.item.movePath);
      // A translation not written yet is the origin (/api/edit creates it).
      const base = Array.isArray(written) && written.length === 3 && written.every(finite) ? written : [0, 0, 0];
      const answer = await api('/api/edit', { path: done.item.movePath, value: base.map((v, i) => rounded(v + done.delta[i])) });
      $('view-message').textContent = answer.ok ? '' : done.item.channel + ' not moved: ' + answer.error;
      await refreshOverlays(true);
    }
    moving = null;
    drawOverlays();
  }, true);
}

// ---- Viewport readouts, the scene camera from the view, the export dialog ---------------------

let framesCounted = [];  // when the page drew its last frames, for its own frames per second

function showReadout(stats) {
  const now = performance.now();
  framesCounted.push(now);
  while (framesCounted.length && framesCounted[0] < now - 2000) framesCounted.shift();
  const run = studio.state && studio.state.stats;
  const playing = studio.state && studio.state.playing;
  const fps = run && finite(run.fps) && run.fps > 0 ? run.fps : (framesCounted.length - 1) / 2;
  $('readout').textContent = 'live ' + stats.live + ' \u00b7 births ' + stats.births + ' \u00b7 ' +
                             (playing ? fps.toFixed(1) + ' fps' : 'paused');
}

async function cameraFromView() {
  const answer = await api('/api/camera', { fromView: true });
  $('view-message').textContent = answer.ok ? '' : answer.error;
  fileMessage(answer.ok ? "the scene's camera is this view now (Undo takes it back)" : answer.error, !answer.ok);
}

function setupViewport() {
  $('camera-from-view').onclick = cameraFromView;
  $('export').onclick = () => $('export-dialog').showModal();
  $('export-cancel').onclick = () => $('export-dialog').close();
  $('export-go').onclick = () => { $('export-dialog').close(); exportFrames(); };
  // The run's own frames per second, and the readout's source between frames.
  setInterval(() => { if (studio.state && studio.state.playing) api('/api/state'); }, 1000);
}
