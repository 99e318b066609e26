// The studio page: the viewport (a multipart JPEG stream drawn on a canvas), transport, camera,
// inspector with a field per link, the curve editor, live plots and the console. Every request
// carries the token the page was opened with.
'use strict';

const token = document.querySelector('meta[name="studio-token"]').content;
const $ = (id) => document.getElementById(id);

// What the tests and a curious user can look at from the browser's console.
const studio = {
  state: null,
  inspector: null,
  selected: null,
  frames: 0,        // pictures drawn
  lastStats: null,
  history: [],      // stats of the frames drawn, the last kPlotFrames
  charts: {},
};
window.studio = studio;
studio.api = (path, body) => api(path, body);
const kPlotFrames = 150;

async function api(path, body) {
  const options = { headers: { 'X-Studio-Token': token } };
  if (body !== undefined) {
    options.method = 'POST';
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  const sent = ++requestsSent;
  const response = await fetch(path, options);
  const answer = await response.json();
  // Answers may arrive out of order: a state older than one shown already is not shown.
  const state = path === '/api/state' ? answer : answer.state;
  if (state && sent > stateShown) {
    stateShown = sent;
    applyState(state);
  }
  return answer;
}
let requestsSent = 0;
let stateShown = 0;

// ---- Viewport stream -------------------------------------------------------------------------

function indexOf(bytes, pattern, from) {
  outer: for (let i = from; i <= bytes.length - pattern.length; ++i) {
    for (let j = 0; j < pattern.length; ++j) if (bytes[i + j] !== pattern[j]) continue outer;
    return i;
  }
  return -1;
}

async function readStream() {
  const blankLine = new TextEncoder().encode('\r\n\r\n');
  for (;;) {
    try {
      const response = await fetch('/api/stream', { headers: { 'X-Studio-Token': token } });
      if (!response.ok) throw new Error('stream refused: ' + response.status);
      const reader = response.body.getReader();
      let buffer = new Uint8Array(0);
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        const joined = new Uint8Array(buffer.length + value.length);
        joined.set(buffer);
        joined.set(value, buffer.length);
        buffer = joined;
        for (;;) {
          const headEnd = indexOf(buffer, blankLine, 0);
          if (headEnd < 0) break;
          const head = new TextDecoder().decode(buffer.subarray(0, headEnd));
          const length = Number((/Content-Length: (\d+)/i.exec(head) || [])[1]);
          const stats = (/X-Stats: (.*)/i.exec(head) || [])[1];
          const start = headEnd + 4;
          if (!(length >= 0) || buffer.length < start + length + 2) break;
          const jpeg = buffer.slice(start, start + length);
          buffer = buffer.slice(start + length + 2);
          drawing = true;
          try {
            await showFrame(jpeg, stats ? JSON.parse(stats) : null);
          } finally {
            drawing = false;
            for (const work of afterDrawn.splice(0)) work();
          }
        }
      }
    } catch (error) {
      console.warn(error);
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}

// Whether a picture is being decoded and drawn, and the work waiting for the next one drawn.
let drawing = false;
const afterDrawn = [];
const kPictureWaitMs = 250;

// Runs `work` once the picture now on its way is drawn, so that an edit shows before the page
// refreshes around it: decoding the picture while the inspector and the overlays are fetched and
// drawn again took the page 20 to 40 ms more. Paused, the edit's picture may also arrive after its
// answer. Never waits longer than kPictureWaitMs; playing, with no picture being drawn, nothing
// waits.
function afterPicture(work) {
  const expected = drawing || (studio.state && !studio.state.playing && studio.state.device !== 'null');
  if (!expected) return work();
  let done = false;
  const once = () => { if (!done) { done = true; work(); } };
  afterDrawn.push(once);
  setTimeout(once, kPictureWaitMs);
}

// A frame's picture, decoded in the page's own process where the browser can (WebCodecs): a Blob
// for createImageBitmap goes through the browser's blob registry first.
async function decodeJpeg(jpeg) {
  if (typeof ImageDecoder !== 'function') {
    const bitmap = await createImageBitmap(new Blob([jpeg], { type: 'image/jpeg' }));
    return { image: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() };
  }
  const decoder = new ImageDecoder({ data: jpeg, type: 'image/jpeg' });
  try {
    const { image } = await decoder.decode();
    return { image, width: image.displayWidth, height: image.displayHeight, close: () => image.close() };
  } finally {
    decoder.close();
  }
}

async function showFrame(jpeg, stats) {
  const picture = await decodeJpeg(jpeg);
  const canvas = $('viewport');
  if (canvas.width !== picture.width || canvas.height !== picture.height) {
    canvas.width = picture.width;
    canvas.height = picture.height;
  }
  // A canvas kept in main memory: an accelerated one loses its picture when the browser's GPU
  // process restarts, and the page (and its tests) read the pixels back.
  canvas.getContext('2d', { willReadFrequently: true }).drawImage(picture.image, 0, 0);
  picture.close();
  studio.frames += 1;
  if (stats) {
    addStats(stats);
    showReadout(stats);
  }
  refreshOverlays();
}

// ---- Plots -----------------------------------------------------------------------------------

const kPlotColours = ['#6cf', '#fc6', '#f79', '#9e7', '#c9f', '#fa8'];

function makeChart(id, title, series) {
  return new Chart($(id), {
    type: 'line',
    data: {
      labels: [],
      datasets: series.map((name, i) => ({
        label: name, data: [], borderColor: kPlotColours[i % kPlotColours.length], pointRadius: 0,
        borderWidth: 1.5,
      })),
    },
    options: {
      animation: false, responsive: true, maintainAspectRatio: false,
      plugins: { title: { display: true, text: title, color: '#ccd' },
                 legend: { labels: { color: '#ccd', boxWidth: 10 } } },
      scales: { x: { ticks: { color: '#889', maxTicksLimit: 6 } },
                y: { ticks: { color: '#889' }, beginAtZero: true } },
    },
  });
}

function setupCharts() {
  if (typeof Chart === 'undefined') return;
  studio.charts.live = makeChart('plot-live', 'Live particles', ['live']);
  studio.charts.births = makeChart('plot-births', 'Births per frame', ['births']);
  studio.charts.attached = makeChart('plot-attached', 'Attached and sliding', ['attached', 'sliding']);
  studio.charts.cpu = makeChart('plot-cpu', 'Channel time per frame (ms)', []);
}

function cpuChannels() {
  const names = (studio.state && studio.state.channelNames) || [];
  const shown = [];
  names.forEach((name, i) => { if (name && name !== 'camera.eye') shown.push([name, i]); });
  return shown;
}

function addStats(stats) {
  studio.lastStats = stats;
  // A frame at or before the last one plotted belongs to a run made again (an edit, a seek, the
  // loop's start): the frames from it on are the new run's.
  const kept = studio.history.findIndex((s) => s.frame >= stats.frame);
  if (kept >= 0) studio.history.length = kept;
  studio.history.push(stats);
  if (studio.history.length > kPlotFrames) studio.history.shift();
  $('frame-label').textContent = stats.frame + ' / ' + stats.frames;
  if (!scrubbing) $('scrub').value = stats.frame;
  $('scrub').max = stats.frames;
  if (stats.messages !== (studio.state && studio.state.messageTotal)) refreshStateSoon();
  if (studio.charts.live) plotSoon();
}

// The plots are drawn at most every kPlotIntervalMs, the last frame's stats always among them:
// drawing the four for every frame took the page about 20 ms a frame, as long as a paused edit's
// re-simulation early in a run.
const kPlotIntervalMs = 250;
let plotTimer = null;
let plottedAt = -Infinity;

function plotSoon() {
  if (plotTimer) return;
  const wait = Math.max(0, plottedAt + kPlotIntervalMs - performance.now());
  plotTimer = setTimeout(() => {
    plotTimer = null;
    plottedAt = performance.now();
    drawPlots();
  }, wait);
}

function drawPlots() {
  const labels = studio.history.map((s) => s.frame);
  const set = (chart, series) => {
    chart.data.labels = labels;
    series.forEach((pick, i) => { chart.data.datasets[i].data = studio.history.map(pick); });
    chart.update('none');
  };
  set(studio.charts.live, [(s) => s.live]);
  set(studio.charts.births, [(s) => s.births]);
  set(studio.charts.attached, [(s) => s.attached, (s) => s.sliding]);
  const cpu = studio.charts.cpu;
  const channels = cpuChannels();
  if (cpu.data.datasets.length !== channels.length ||
      cpu.data.datasets.some((d, i) => d.label !== channels[i][0])) {
    cpu.data.datasets = channels.map(([name], i) => ({
      label: name, data: [], borderColor: kPlotColours[i % kPlotColours.length], pointRadius: 0,
      borderWidth: 1.5,
    }));
  }
  set(cpu, channels.map(([, index]) => (s) => (s.channelMs || [])[index] || 0));
}

// ---- State, transport, files -----------------------------------------------------------------

let scrubbing = false;
let stateTimer = null;

function refreshStateSoon() {
  if (stateTimer) return;
  stateTimer = setTimeout(async () => { stateTimer = null; await api('/api/state'); }, 300);
}

function applyState(state) {
  const previous = studio.state;
  studio.state = state;
  $('scene-name').textContent = state.scene + (state.device === 'null' ? ' (no pictures)' : '');
  $('play').textContent = state.playing ? 'Pause' : 'Play';
  $('undo').disabled = state.undo === 0;
  $('redo').disabled = state.redo === 0;
  // The box follows the scene's save name when that changes, never while the user types in it.
  if (!previous || previous.saveName !== state.saveName) $('save-name').value = state.saveName;
  if (state.frames) $('scrub').max = state.frames;
  if (state.width) $('resolution').value = state.width + 'x' + state.height;
  $('message-total').textContent = state.messageTotal ? state.messageTotal + ' messages' : '';
  if (state.background !== undefined)
    $('background').value = '#' + state.background.toString(16).padStart(6, '0');
  renderConsole(state);
  const changed = !previous || previous.revision !== state.revision;
  if (changed) afterPicture(() => {
    loadInspector();
    refreshOverlays(true);
  });
}

// The scene's warnings and the emitter's messages. Every answer carries them, mostly unchanged:
// the list is drawn again only when they change, as drawing it costs the page a layout.
let consoleShown = null;
function renderConsole(state) {
  const warnings = state.warnings || [];
  const messages = state.messages || [];
  const shown = JSON.stringify([warnings, messages]);
  if (shown === consoleShown) return;
  consoleShown = shown;
  $('console').replaceChildren(
    ...warnings.map((w) => element('li', { className: 'warning', textContent: 'scene warning: ' + w })),
    ...messages.map((m) => element('li', {
      textContent: m.text + (m.count > 1 ? '  \u00d7' + m.count : ''),
    })));
}

function setupTransport() {
  $('play').onclick = () => api('/api/play', { playing: !studio.state.playing });
  $('step').onclick = () => api('/api/step', {});
  $('restart').onclick = () => api('/api/restart', {});
  $('undo').onclick = () => api('/api/undo', {});
  $('redo').onclick = () => api('/api/redo', {});
  const scrub = $('scrub');
  scrub.oninput = () => { scrubbing = true; $('frame-label').textContent = scrub.value + ' / ' + scrub.max; };
  scrub.onchange = async () => {
    await api('/api/play', { playing: false });
    await api('/api/seek', { frame: Number(scrub.value) });
    scrubbing = false;
  };
  $('resolution').onchange = () => {
    const [w, h] = $('resolution').value.split('x').map(Number);
    edit(['resolution'], [w, h], $('view-message'));
  };
  $('background').onchange = () => edit(['background'], $('background').value.toUpperCase(),
                                        $('view-message'));
  $('reset-view').onclick = () => api('/api/view', { reset: true });
  $('save').onclick = save;
  $('open').onclick = open;
  $('export').onclick = exportFrames;
  document.addEventListener('keydown', (event) => {
    if (event.target.tagName === 'INPUT' || event.target.tagName === 'SELECT') return;
    if (event.ctrlKey && event.key === 'z') api('/api/undo', {});
    if (event.ctrlKey && event.key === 'y') api('/api/redo', {});
    if (event.key === ' ') { event.preventDefault(); $('play').click(); }
  });
}

function fileMessage(text, error) {
  $('file-message').textContent = text;
  $('file-message').className = error ? 'error' : 'note';
}

// Asks the user, in the page's own dialog; resolves to the choice's label (Cancel on Escape).
function ask(question, choices) {
  const dialog = $('ask');
  $('ask-text').textContent = question;
  return new Promise((resolve) => {
    $('ask-choices').replaceChildren(...choices.map((choice) => {
      const button = element('button', { textContent: choice });
      button.onclick = () => { dialog.close(); resolve(choice); };
      return button;
    }));
    dialog.oncancel = () => resolve('Cancel');
    dialog.showModal();
  });
}

// Saves under the name in the box; a file the studio did not open is replaced only when the user
// says so. Resolves to whether it was saved.
async function save() {
  await Promise.allSettled([...pendingEdits]);
  const name = $('save-name').value;
  let answer = await api('/api/save', { name });
  if (answer.confirm === 'overwrite' &&
      await ask(answer.error, ['Replace', 'Cancel']) === 'Replace') {
    answer = await api('/api/save', { name, overwrite: true });
  }
  fileMessage(answer.ok ? answer.message : answer.error, !answer.ok);
  if (answer.ok) {
    rememberFile(name);
    refreshSceneList();
  }
  return answer.ok;
}

// Replaces the scene (open, new); unsaved changes are saved or discarded first, as the user says.
// Resolves to the answer, or null when the user kept the changes.
async function replaceScene(path, body, what) {
  let answer = await api(path, body);
  if (answer.confirm === 'discard') {
    const choice = await ask(answer.error, ['Save', 'Discard', 'Cancel']);
    if (choice === 'Cancel') {
      fileMessage('not ' + what + ': the changes are kept', false);
      return null;
    }
    if (choice === 'Save') {
      const typed = $('save-name').value;
      $('save-name').value = studio.state.saveName;
      if (!await save()) return null;
      $('save-name').value = typed;
    }
    answer = await api(path, Object.assign({}, body, { discard: true }));
  }
  if (answer.ok) {
    fieldMessages.clear();
    studio.linking.clear();
  }
  return answer;
}

// Opens the file named in the box.
async function open() {
  const name = $('save-name').value;
  const answer = await replaceScene('/api/open', { name }, 'opened');
  if (!answer) return;
  if (answer.ok) rememberFile(name);
  fileMessage(answer.ok ? 'opened ' + name : answer.error, !answer.ok);
}

// Exports into a new or empty folder; into another one the studio offers a free name.
async function exportFrames() {
  const request = { folder: $('export-folder').value, camera: $('export-camera').value, video: $('export-video').value };
  let answer = await api('/api/export', request);
  if (answer.suggestion &&
      await ask(answer.error + '. Export into ' + answer.suggestion + '?', ['Export there', 'Cancel']) !== 'Cancel') {
    $('export-folder').value = answer.suggestion;
    answer = await api('/api/export', Object.assign(request, { folder: answer.suggestion }));
  }
  if (!answer.ok) return fileMessage(answer.error, true);
  watchExport();
}

async function watchExport() {
  const bar = $('export-progress');
  bar.hidden = false;
  for (;;) {
    const progress = await api('/api/export');
    bar.max = Math.max(progress.total, 1);
    bar.value = progress.done;
    const waiting = progress.queuedEdits ? ' (' + progress.queuedEdits + ' edits wait for it)' : '';
    fileMessage(progress.error ? progress.error :
      progress.running ? 'exporting ' + progress.done + ' / ' + progress.total + waiting :
      'exported ' + progress.done + ' frames to ' + progress.folder, Boolean(progress.error));
    if (!progress.running) {
      // The edits that waited are made now: those refused say so beside their fields.
      for (const refused of progress.refusedEdits || []) noteAnswer(refused.path, { ok: false, error: refused.error });
      for (const [key, note] of fieldMessages) if (note.text === 'waits for the export') fieldMessages.delete(key);
      await api('/api/state');
      if (studio.inspector) renderInspector();
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  bar.hidden = true;
}

// ---- Camera: orbit, pan, zoom ----------------------------------------------------------------

const vec = {
  sub: (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]],
  add: (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]],
  scale: (a, s) => [a[0] * s, a[1] * s, a[2] * s],
  length: (a) => Math.hypot(a[0], a[1], a[2]),
  cross: (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]],
  normal: (a) => { const l = Math.hypot(a[0], a[1], a[2]) || 1; return [a[0] / l, a[1] / l, a[2] / l]; },
};
let viewInFlight = false;
let viewPending = null;

async function sendView(view) {
  viewPending = view;
  if (viewInFlight) return;
  viewInFlight = true;
  while (viewPending) {
    const next = viewPending;
    viewPending = null;
    const answer = await api('/api/view', next);
    $('view-message').textContent = answer.ok ? '' : answer.error;
  }
  viewInFlight = false;
}

function setupCamera() {
  const canvas = $('viewport');
  let drag = null;
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('mousedown', (event) => {
    if (!studio.state || !studio.state.view) return;
    drag = { x: event.clientX, y: event.clientY, pan: event.shiftKey || event.button === 2,
             eye: studio.state.view.eye, target: studio.state.view.target };
  });
  window.addEventListener('mouseup', () => { drag = null; });
  window.addEventListener('mousemove', (event) => {
    if (!drag) return;
    const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
    const offset = vec.sub(drag.eye, drag.target);
    const distance = vec.length(offset);
    let eye, target;
    if (drag.pan) {
      const forward = vec.normal(vec.scale(offset, -1));
      const right = vec.normal(vec.cross([0, 1, 0], forward));
      const up = vec.cross(forward, right);
      const move = vec.add(vec.scale(right, -dx * distance * 0.002), vec.scale(up, dy * distance * 0.002));
      eye = vec.add(drag.eye, move);
      target = vec.add(drag.target, move);
    } else {
      const yaw = Math.atan2(offset[0], offset[2]) - dx * 0.01;
      const pitch = Math.max(-1.5, Math.min(1.5, Math.asin(offset[1] / distance) + dy * 0.01));
      target = drag.target;
      eye = vec.add(target, [distance * Math.cos(pitch) * Math.sin(yaw), distance * Math.sin(pitch),
                             distance * Math.cos(pitch) * Math.cos(yaw)]);
    }
    sendView({ eye, target });
  });
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    if (!studio.state || !studio.state.view) return;
    const { eye, target } = studio.state.view;
    const factor = event.deltaY > 0 ? 1.1 : 1 / 1.1;
    sendView({ eye: vec.add(target, vec.scale(vec.sub(eye, target), factor)), target });
  }, { passive: false });
}

// ---- Inspector -------------------------------------------------------------------------------

// The last answer to an edit of each field, by the field's path, so that the inspector drawn
// afresh (by another change, an undo, a refresh) still shows it beside the field.
const fieldMessages = new Map();
const pathKey = (path) => JSON.stringify(path);
studio.linking = new Set();       // unlinked fields the user asked to give a value
studio.selectedKeys = new Map();  // the key picked in each keyframe strip

function showFieldMessage(row) {
  const note = fieldMessages.get(row.dataset.path);
  const message = row.querySelector('.message');
  if (!message) return;
  message.textContent = note ? note.text : '';
  message.className = 'message' + (note ? (note.error ? ' error' : ' note') : '');
}

// Edits on their way: a save waits for them, so it writes what the user just typed.
const pendingEdits = new Set();
async function sendEdit(path, body) {
  const sent = api(path, body);
  pendingEdits.add(sent);
  try {
    return await sent;
  } finally {
    pendingEdits.delete(sent);
  }
}

async function edit(path, value, messageElement) {
  const answer = await sendEdit('/api/edit', { path, value });
  if (messageElement) {
    messageElement.textContent = answer.ok ? '' : answer.error;
    messageElement.classList.toggle('error', !answer.ok);
    return answer;
  }
  noteAnswer(path, answer);
  return answer;
}

// Keeps an edit's answer beside its field; a refusal leaves the document as it was, so the fields
// are drawn again from it (a refused value does not stay in its box to spoil the next edit).
function noteAnswer(path, answer) {
  const key = pathKey(path);
  if (answer.ok && answer.queued) fieldMessages.set(key, { text: 'waits for the export', error: false });
  else if (answer.ok) fieldMessages.delete(key);
  else fieldMessages.set(key, { text: answer.error, error: true });
  if (answer.ok) studio.linking.delete(key);
  if (!answer.ok && studio.inspector) renderInspector(key);
  for (const row of document.querySelectorAll('#inspector .field')) {
    if (row.dataset.path === key) showFieldMessage(row);
  }
}

// Several edits as one undo step, all or none; the answer shows beside the field at `path`.
async function editMany(edits, path) {
  const answer = await sendEdit('/api/edits', { edits });
  noteAnswer(path, answer);
  return answer;
}

// A refusal made in the page, in words, before anything is sent.
function refuseHere(path, text) {
  noteAnswer(path, { ok: false, error: text });
}

async function loadInspector() {
  const revision = studio.state.revision;
  studio.inspector = await (await fetch('/api/inspector', { headers: { 'X-Studio-Token': token } })).json();
  studio.inspectorRevision = revision;  // the document's revision the inspector shows
  const channels = studio.inspector.channels;
  if (!channels.some((c) => c.name === studio.selected)) {
    const emitter = channels.find((c) => c.type === 'AdvancedParticleEmitter');
    studio.selected = (emitter || channels[0] || {}).name || null;
  }
  renderChannelList();
  renderInspector();
}
studio.redraw = () => renderInspector();

// Drawn again only when the channels or the one selected change (an edit of a value changes
// neither).
let channelListShown = null;
function renderChannelList() {
  const shown = JSON.stringify([studio.selected, studio.inspector.channels.map((c) => [c.name, c.type])]);
  if (shown === channelListShown) return;
  channelListShown = shown;
  $('channel-list').replaceChildren(...studio.inspector.channels.map((channel) => {
    const item = document.createElement('li');
    item.textContent = channel.name + ' (' + channel.type + ')';
    item.dataset.channel = channel.name;
    if (channel.name === studio.selected) item.classList.add('selected');
    item.onclick = () => { studio.selected = channel.name; renderChannelList(); renderInspector(); };
    return item;
  }));
}

function element(tag, properties, children) {
  const made = Object.assign(document.createElement(tag), properties || {});
  for (const child of children || []) made.append(child);
  return made;
}

function numberInput(value, onChange, placeholder) {
  const input = element('input', { type: 'number', step: 'any', value: value === null ? '' : value,
                                   placeholder: placeholder || '' });
  // An emptied box is no edit (and a box the browser cannot read as a number reads empty).
  input.onchange = () => { if (input.value !== '') onChange(Number(input.value), input); };
  return input;
}

// A row: the name, the inputs and the message place beside them. `build(inputs, send, refuse)`
// fills the inputs; `send(value)` edits the row's path, `refuse(text)` says why not.
function fieldRow(label, title, path, build) {
  const message = element('span', { className: 'message' });
  const inputs = element('span', { className: 'inputs' });
  const row = element('div', { className: 'field' }, [element('label', { textContent: label, title: title || label }), inputs]);
  row.dataset.path = pathKey(path);
  build(inputs, (value) => edit(path, value), (text) => refuseHere(path, text));
  inputs.append(message);
  showFieldMessage(row);
  return row;
}

const isAnimated = (value) => value !== null && typeof value === 'object' && !Array.isArray(value) &&
                              Array.isArray(value.keys);
const isTransform = (value) => value !== null && typeof value === 'object' && !Array.isArray(value) &&
                               !('keys' in value);
const isKeyList = (value) => Array.isArray(value) && value.length > 0 &&
                            value.every((k) => Array.isArray(k) && finite(k[0]) && finite(k[1]));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const clone = (value) => JSON.parse(JSON.stringify(value));

function sliderRange(value) {
  const magnitude = Math.max(1, Math.abs(value) * 4);
  return value < 0 ? [-magnitude, magnitude] : [0, magnitude];
}

// Editors of one value; each calls `change` with the whole new value, or `refuse` with why not.
function numberEditor(value, change, refuse, slider) {
  const number = numberInput(value, (v) => (finite(v) ? change(v) : refuse('expected a finite number')));
  if (!slider) return [number];
  const [low, high] = sliderRange(finite(value) ? value : 0);
  const range = element('input', { type: 'range', min: low, max: high, step: (high - low) / 500,
                                   value: finite(value) ? value : 0 });
  range.oninput = () => { number.value = range.value; };
  range.onchange = () => change(Number(range.value));
  return [range, number];
}

function vectorEditor(value, change, refuse) {
  const parts = Array.isArray(value) && value.length === 3 ? value.slice() : [0, 0, 0];
  return ['x', 'y', 'z'].flatMap((axis, i) => {
    const input = numberInput(parts[i], (v) => {
      if (!finite(v)) return refuse('expected a finite number for ' + axis);
      parts[i] = v;
      change(parts.slice());
    });
    input.dataset.axis = axis;
    return [axis, input];
  });
}

function yesNoEditor(value, change) {
  const box = element('input', { type: 'checkbox', checked: typeof value === 'number' && value > 0 });
  box.onchange = () => change(box.checked ? 1 : 0);
  return [box];
}

function transformEditor(value, change, refuse) {
  const transform = Object.assign({}, value || {});
  const rows = [['translation', [0, 0, 0]], ['rotation', [0, 0, 0]], ['scale', [1, 1, 1]]];
  const made = [];
  for (const [part, fallback] of rows) {
    let current = transform[part];
    if (part === 'scale' && typeof current === 'number') current = [current, current, current];
    if (part === 'rotation' && current && !Array.isArray(current)) current = [current.pitch || 0, current.yaw || 0, current.roll || 0];
    const parts = Array.isArray(current) ? current.slice() : fallback.slice();
    made.push(element('span', { className: 'note', textContent: part }));
    ['x', 'y', 'z'].forEach((axis, i) => made.push(numberInput(parts[i], (v) => {
      if (!finite(v)) return refuse('expected a finite number for the ' + part + "'s " + axis);
      parts[i] = v;
      transform[part] = parts.slice();
      change(Object.assign({}, transform));
    })));
  }
  return made;
}

// Any value as JSON text, for what has no editor of its own; bad text is refused in words.
function jsonEditor(value, change, refuse) {
  const text = element('input', { className: 'wide', value: value === null ? '' : JSON.stringify(value) });
  text.onchange = () => {
    let parsed;
    try {
      parsed = text.value.trim() === '' ? null : JSON.parse(text.value);
    } catch (error) {
      return refuse('this is not a value the scene can hold: ' + error.message);
    }
    change(parsed);
  };
  return [text];
}

function valueEditor(kind, value, change, refuse, slider) {
  if (kind === 'yesno') return yesNoEditor(value, change);
  if (kind === 'vector') return vectorEditor(value, change, refuse);
  if (kind === 'matrix') return isTransform(value) ? transformEditor(value, change, refuse) : jsonEditor(value, change, refuse);
  if (kind === 'number') return numberEditor(value, change, refuse, slider);
  return jsonEditor(value, change, refuse);
}

// What a field starts from when the user links a value to an unlinked link.
function neutralValue(kind) {
  return { vector: [0, 0, 0], matrix: {}, envelope: [[0, 0], [1, 0]] }[kind] ?? 0;
}

// A link value's form: per logic step as the emitter reads it (written plainly), or per second.
function splitForm(value) {
  if (value !== null && typeof value === 'object' && !Array.isArray(value)) {
    for (const form of ['per_second', 'per_second_squared']) {
      if (form in value) return { form, inner: value[form] };
    }
  }
  return { form: 'step', inner: value };
}
const joinForm = (form, inner) => (form === 'step' ? inner : { [form]: inner });

// Numbers, vectors and animated keys' values times `factor`, in 12 significant digits.
function scaled(value, factor) {
  const scale = (v) => (typeof v === 'number' ? Number((v * factor).toPrecision(12)) :
                        Array.isArray(v) ? v.map(scale) : v);
  if (isAnimated(value)) return Object.assign({}, value, { keys: value.keys.map(([t, v]) => [t, scale(v)]) });
  return scale(value);
}

// The switch between per logic step and per second: the value converts with the emitter's rate,
// so the effect stays as it was.
function formSwitch(link, channel, form, inner, send, refuse) {
  const select = element('select', { className: 'form', title: 'how the value is written' }, [
    element('option', { value: 'step', textContent: 'per logic step' }),
    element('option', { value: link.perSecond, textContent: link.perSecond === 'per_second' ? 'per second' : 'per second\u00b2' }),
  ]);
  select.value = form;
  select.onchange = () => {
    const rate = channel.logicRate;
    if (!(rate > 0)) {
      select.value = form;
      return refuse('converting needs the emitter\'s "Logic Updates Per Second" as a number above 0');
    }
    const factor = rate ** (link.perSecond === 'per_second_squared' ? 2 : 1);
    send(joinForm(select.value, scaled(inner, select.value === 'step' ? 1 / factor : factor)));
  };
  return select;
}

function channelSelect(link, send) {
  const select = element('select', {}, [element('option', { value: '', textContent: '(unlinked)' })]);
  for (const choice of link.choices) select.append(element('option', { value: choice, textContent: choice }));
  if (link.value !== null && typeof link.value !== 'string') {
    select.append(element('option', { value: '(inline)', textContent: '(written inline)' }));
    select.value = '(inline)';
  } else {
    select.value = typeof link.value === 'string' ? link.value : '';
  }
  select.onchange = () => {
    if (select.value !== '(inline)') send(select.value === '' ? null : select.value);
  };
  return select;
}

// "unlinked" and what holds then, from the link reference; never a value that looks like one.
function unlinkedNote(link) {
  return [element('span', { className: 'unlinked', textContent: 'unlinked' }),
          element('span', { className: 'note', textContent: link.default ? '\u2014 ' + link.default : '' })];
}

function linkField(channel, link) {
  const path = ['channels', channel.name, 'links', link.key];
  const title = link.name + ' (' + link.type + (link.unit ? ', ' + link.unit : '') + ')' +
                (link.help ? ': ' + link.help : '') + (link.default ? ' Unlinked: ' + link.default : '');
  const row = fieldRow(link.name, title, path, (inputs, send, refuse) => {
    const written = link.value;
    const linking = studio.linking.has(pathKey(path));
    if (link.kind === 'channel' || link.many || typeof written === 'string' ||
        (link.kind === 'envelope' && written === null && !linking)) {
      if (link.many) inputs.append(...linkListEditor(link, send));
      else inputs.append(channelSelect(link, send));
      if (link.kind === 'envelope' && written === null) {
        const add = element('button', { textContent: 'add keys', className: 'link-value' });
        add.onclick = () => { studio.linking.add(pathKey(path)); renderInspector(); };
        inputs.append(add);
      }
      if (written === null) inputs.append(...unlinkedNote(link).slice(link.many ? 0 : 1));
      return;
    }
    if (written === null && !linking) {
      const add = element('button', { textContent: 'give it a value', className: 'link-value' });
      add.onclick = () => { studio.linking.add(pathKey(path)); renderInspector(); };
      inputs.append(...unlinkedNote(link), add);
      return;
    }
    const { form, inner } = splitForm(written === null ? neutralValue(link.kind) : written);
    const sendForm = (value) => send(joinForm(form, value));
    if (link.kind === 'envelope') {
      if (Array.isArray(inner)) curveEditor(inputs, sendForm, refuse, inner, link.unit, path);
      else inputs.append(...jsonEditor(inner, sendForm, refuse));
    } else if (isAnimated(inner)) {
      keyframeStrip(inputs, sendForm, refuse, inner, link.kind, path);
    } else {
      inputs.append(...valueEditor(link.kind, inner, sendForm, refuse, true));
    }
    const unit = form === 'step' ? link.unit : link.perSecondUnit;
    if (unit) inputs.append(element('span', { className: 'note unit', textContent: unit }));
    if (link.perSecond) inputs.append(formSwitch(link, channel, form, inner, send, refuse));
    if (written !== null) {
      const unlink = element('button', { textContent: '\u00d7', className: 'unlink',
                                         title: 'unlink' + (link.default ? ': ' + link.default : '') });
      unlink.onclick = () => send(null);
      inputs.append(unlink);
    }
  });
  row.dataset.link = link.name;
  return row;
}

// Own settings of a channel (colliders, attractor, mesh...): numbers, x/y/z, text, nested.
function settingFields(container, path, value, label) {
  if (Array.isArray(value) && value.length && value.every((v) => v && typeof v === 'object' && !Array.isArray(v))) {
    value.forEach((item, i) => {
      const group = element('fieldset', {}, [element('legend', { textContent: label + ' ' + (i + 1) })]);
      for (const [key, inner] of Object.entries(item)) settingFields(group, path.concat([i, key]), inner, key);
      container.append(group);
    });
    return;
  }
  const kindOf = (v) => (typeof v === 'number' ? 'number' : typeof v === 'boolean' ? 'boolean' :
                         Array.isArray(v) && v.length === 3 && v.every(finite) ? 'vector' : 'json');
  container.append(fieldRow(label, label, path, (inputs, send, refuse) => {
    if (isAnimated(value)) return keyframeStrip(inputs, send, refuse, value, kindOf((value.keys[0] || [])[1]), path);
    if (label === 'keys' && isKeyList(value)) return curveEditor(inputs, send, refuse, value, '', path);
    const kind = kindOf(value);
    if (kind === 'boolean') {
      const box = element('input', { type: 'checkbox', checked: value });
      box.onchange = () => send(box.checked);
      return inputs.append(box);
    }
    inputs.append(...valueEditor(kind, value, send, refuse, true));
  }));
}

// What the inspector shows, so that a change redraws only the rows it touches: drawing every row
// afresh after each edit cost the page more than the studio's re-simulation of a paused edit
// early in a run, and a row whose inputs are unchanged keeps its canvases and its focus.
// `layout`: all but the links' rows (the channel, its settings, the links' order and groups);
// `rows`: each link's row by name, with what it was drawn from; `gradient` likewise.
let drawn = { layout: null, rows: new Map(), gradient: null };

// All a link's row is drawn from: the link, the emitter's rate (per-second switches), whether it
// is being given a value, the key picked, the curve's view, the message beside it, and for keys
// over the scene's time the frame shown and the scene's length.
function rowInputs(channel, link) {
  const key = pathKey(['channels', channel.name, 'links', link.key]);
  const written = JSON.stringify(link);
  const state = studio.state || {};
  const timed = written.includes('"keys":') ? [studio.lastStats && studio.lastStats.frame, state.frames, state.fps] : null;
  return JSON.stringify([key, written, channel.logicRate, studio.linking.has(key), studio.selectedKeys.get(key),
                         studio.curveViews.get(key), fieldMessages.get(key), timed]);
}

function gradientInputs(channel) {
  const key = pathKey(['channels', channel.name, 'gradient']);
  return JSON.stringify([key, kGradientLinks.map((name) => channel.links.find((l) => l.name === name)),
                         studio.selectedKeys.get(key), fieldMessages.get(key)]);
}

// The settings' rows show their messages too; a texture's picker asks the folder each time.
function layoutOf(channel) {
  if (channel.type === 'Texture') return null;
  const own = pathKey(['channels', channel.name]).slice(0, -1) + ',';
  const links = own + '"links"';
  const messages = [...fieldMessages].filter(([key]) => key.startsWith(own) && !key.startsWith(links));
  return JSON.stringify([channel.name, channel.type, channel.settings, messages,
                         channel.links.map((link) => [link.name, link.group || 'links'])]);
}

// `fresh`: the path of a row drawn again even if its inputs are the same (after a refusal, so that
// the refused value does not stay in its box).
function renderInspector(fresh) {
  const panel = $('inspector');
  const channel = studio.inspector.channels.find((c) => c.name === studio.selected);
  if (!channel) {
    drawn = { layout: null, rows: new Map(), gradient: null };
    return panel.replaceChildren();
  }
  const keep = (before, inputs, make) =>
    (before && before.inputs === inputs && before.row && before.row.dataset.path !== fresh
      ? before : { inputs, row: make() });
  const rows = new Map(channel.links.map((link) => [link.name,
    keep(drawn.rows.get(link.name), rowInputs(channel, link), () => linkField(channel, link))]));
  const colours = channel.type === 'AdvancedParticleEmitter' &&
                  channel.links.some((link) => link.group === 'size and colour');
  const gradient = colours ? keep(drawn.gradient, gradientInputs(channel), () => gradientField(channel)) : null;
  const layout = layoutOf(channel);
  const before = drawn;
  drawn = { layout, rows, gradient };
  // A refused setting is drawn again with the rest of the layout.
  const place = fresh ? JSON.parse(fresh) : null;
  const rowsOnly = !place || (place[1] === channel.name && (place[2] === 'links' || place[2] === 'gradient'));
  if (layout !== null && layout === before.layout && rowsOnly) {
    for (const [name, { row }] of rows) {
      const old = before.rows.get(name).row;
      if (old !== row) old.replaceWith(row);
    }
    if (gradient && before.gradient.row !== gradient.row) before.gradient.row.replaceWith(gradient.row);
    return;
  }
  const parts = [element('h3', { textContent: channel.name + ' \u2014 ' + channel.type })];
  const settings = Object.entries(channel.settings);
  if (settings.length) {
    const group = element('fieldset', {}, [element('legend', { textContent: 'settings' })]);
    if (channel.type === 'Texture') group.append(texturePicker(channel));
    for (const [key, value] of settings) {
      if (key === 'colliders' && channel.type === 'MultiCollisionManager' && Array.isArray(value)) colliderFields(group, channel, value);
      else settingFields(group, ['channels', channel.name, key], value, key);
    }
    parts.push(group);
  }
  const groups = new Map();
  for (const link of channel.links) {
    const name = link.group || 'links';
    if (!groups.has(name)) groups.set(name, element('fieldset', {}, [element('legend', { textContent: name })]));
    groups.get(name).append(rows.get(link.name).row);
  }
  if (gradient && gradient.row) groups.get('size and colour').insertBefore(gradient.row, groups.get('size and colour').children[1]);
  parts.push(...groups.values());
  panel.replaceChildren(...parts);
}

// ---- Keyframe strip --------------------------------------------------------------------------

// An animated value over the scene's time: its keys as marks on a strip with the frame shown as a
// line; pick a key (click it or its number), drag it to move it, double-click to add one; the
// picked key's time and value, delete, add at the frame shown, and hold or linear below.
function keyframeStrip(inputs, send, refuse, track, kind, path) {
  const keys = track.keys.map((k) => [k[0], clone(k[1])]);
  const id = pathKey(path);
  const state = studio.state || {};
  const seconds = state.frames && state.fps ? state.frames / state.fps : 4;
  const end = Math.max(seconds, ...keys.map((k) => (finite(k[0]) ? k[0] : 0)));
  let picked = Math.min(studio.selectedKeys.get(id) || 0, keys.length - 1);
  const canvas = element('canvas', { className: 'strip', width: 320, height: 30,
    title: "the scene's time: click a key to pick it, drag it to move it, double-click to add one" });
  const toX = (t) => 8 + (t / end) * (canvas.width - 16);
  const toTime = (x) => Math.max(0, Math.round(((x - 8) / (canvas.width - 16)) * end * 100) / 100);
  const now = () => (studio.lastStats && state.fps ? (studio.lastStats.frame - 1) / state.fps : 0);
  const draw = () => {
    const g = canvas.getContext('2d');
    g.clearRect(0, 0, canvas.width, canvas.height);
    g.strokeStyle = '#556';
    g.beginPath();
    g.moveTo(8, 15);
    g.lineTo(canvas.width - 8, 15);
    for (let s = 0; s <= end; s += 1) { g.moveTo(toX(s), 11); g.lineTo(toX(s), 19); }
    g.stroke();
    g.strokeStyle = '#6cf';
    g.beginPath();
    g.moveTo(toX(now()), 2);
    g.lineTo(toX(now()), 28);
    g.stroke();
    keys.forEach((k, i) => {
      g.fillStyle = i === picked ? '#fc6' : '#ccd';
      g.beginPath();
      g.moveTo(toX(k[0]), 8); g.lineTo(toX(k[0]) + 6, 15); g.lineTo(toX(k[0]), 22); g.lineTo(toX(k[0]) - 6, 15);
      g.fill();
    });
  };
  // Sends the keys in time order, or refuses in words what the scene could not take.
  const commit = (interpolation) => {
    if (!keys.length) return refuse('an animated value needs at least one key: unlink it instead');
    if (!keys.every((k) => finite(k[0]) && k[0] >= 0)) return refuse("a key's time is a number of seconds from 0");
    const key = keys[picked];
    const sorted = keys.slice().sort((a, b) => a[0] - b[0]);
    for (let i = 1; i < sorted.length; ++i) {
      if (sorted[i][0] === sorted[i - 1][0]) return refuse('two keys at ' + sorted[i][0] + ' s: move one of them');
    }
    studio.selectedKeys.set(id, Math.max(0, sorted.indexOf(key)));
    send(Object.assign({}, track, { keys: sorted, interpolation: interpolation || track.interpolation || 'linear' }));
  };
  const addAt = (time) => {
    const before = keys.filter((k) => k[0] <= time).pop() || keys[0];
    keys.push([time, clone(before ? before[1] : neutralValue(kind))]);
    picked = keys.length - 1;
    commit();
  };
  let dragging = false;
  canvas.onmousedown = (event) => {
    const near = keys.findIndex((k) => Math.abs(toX(k[0]) - event.offsetX) < 7);
    if (near < 0) return;
    picked = near;
    dragging = true;
    studio.selectedKeys.set(id, near);
    draw();
  };
  canvas.onmousemove = (event) => {
    if (!dragging) return;
    keys[picked][0] = toTime(event.offsetX);
    draw();
  };
  canvas.onmouseup = () => { if (dragging) commit(); dragging = false; };
  canvas.ondblclick = (event) => addAt(toTime(event.offsetX));

  const picks = keys.map((k, i) => {
    const pick = element('button', { className: 'key-pick' + (i === picked ? ' picked' : ''), textContent: String(i + 1),
                                     title: 'key at ' + k[0] + ' s' });
    pick.dataset.index = i;
    pick.onclick = () => { studio.selectedKeys.set(id, i); renderInspector(); };
    return pick;
  });
  const editor = element('div', { className: 'key-editor' });
  if (keys.length) {
    const time = numberInput(keys[picked][0], (v) => { keys[picked][0] = v; commit(); });
    time.className = 'key-time';
    const remove = element('button', { className: 'delete-key', textContent: 'delete key' });
    remove.onclick = () => { keys.splice(picked, 1); picked = Math.max(0, picked - 1); commit(); };
    editor.append(element('span', { className: 'note', textContent: 'key ' + (picked + 1) + ' at' }), time,
                  element('span', { className: 'note', textContent: 's, value' }),
                  ...valueEditor(kind, keys[picked][1], (v) => { keys[picked][1] = v; commit(); }, refuse, false),
                  remove);
  }
  const add = element('button', { className: 'add-key', textContent: 'add key at the frame shown' });
  add.onclick = () => addAt(Math.round(now() * 100) / 100);
  const mode = element('select', { className: 'interpolation' }, ['linear', 'hold'].map(
    (m) => element('option', { value: m, textContent: m === 'hold' ? 'hold until the next key' : 'linear' })));
  mode.value = track.interpolation || 'linear';
  mode.onchange = () => commit(mode.value);
  inputs.append(element('div', { className: 'keyframes' }, [
    canvas, element('div', {}, [...picks, add, mode]), editor]));
  draw();
}

