// ---- Curve editor ----------------------------------------------------------------------------
// An envelope's keys on a plot whose axes fit the curve and what its x and y mean (from the link
// reference's unit, "x: ...; y: ..."), with a labelled grid, zoom (wheel; shift: x only) and pan
// (drag the background); a picked key's x and y are typed exactly below.

const kModes = ['linear', 'step', 'smooth'];
studio.curveViews = new Map();  // a zoomed or panned view of each curve, by the field's path

// The value of an envelope at x, as the emitter reads it: held before the first and after the
// last key; each span linear, step or smooth (zero tangents) by its first key's mode.
function envelopeAt(keys, x) {
  if (!keys.length) return 0;
  if (x <= keys[0][0]) return keys[0][1];
  for (let i = 0; i + 1 < keys.length; ++i) {
    const from = keys[i], to = keys[i + 1];
    if (x >= to[0]) continue;
    const mode = from[2] || 'linear';
    if (mode === 'step') return from[1];
    let t = (x - from[0]) / (to[0] - from[0]);
    if (mode === 'smooth') t = t * t * (3 - 2 * t);
    return from[1] + (to[1] - from[1]) * t;
  }
  return keys[keys.length - 1][1];
}

// The unit's two axes; a range written in one ("0..1", "0..255") is the axis's meant range.
function curveAxes(unit) {
  const match = /^x: ([^;]*); y: (.*)$/.exec(unit || '');
  const axes = match ? { x: match[1], y: match[2] } : { x: 'x', y: unit || 'y' };
  const range = (text) => {
    const found = /(-?\d+(?:\.\d+)?)\.\.(-?\d+(?:\.\d+)?)/.exec(text);
    return found ? [Number(found[1]), Number(found[2])] : null;
  };
  axes.xRange = range(axes.x);
  axes.yRange = range(axes.y);
  return axes;
}

// An axis holding every value (and zero, and the meant range), with a margin; a flat curve of
// 0.00035 gets an axis of about 0..0.0004, not 0..1.
function fitAxis(values, meant) {
  let low = Math.min(0, ...values), high = Math.max(0, ...values);
  if (meant) { low = Math.min(low, meant[0]); high = Math.max(high, meant[1]); }
  if (!(high > low)) high = low + 1;
  const margin = (high - low) * 0.06;
  return [low - margin, high + margin];
}

// Grid lines at 1, 2 or 5 times a power of ten, about five over the span.
function gridSteps(low, high) {
  const rough = (high - low) / 5;
  const power = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough);
  const lines = [];
  for (let v = Math.ceil(low / step) * step; v <= high + step * 1e-9; v += step) lines.push(Number(v.toPrecision(12)));
  return lines;
}
const axisLabel = (v) => (v === 0 ? '0' : Math.abs(v) >= 1e4 || Math.abs(v) < 1e-3 ? v.toExponential(1) : String(Number(v.toPrecision(4))));

function curveEditor(inputs, sendValue, refuse, keysValue, unit, path) {
  let keys = keysValue.map((k) => k.slice());
  const id = pathKey(path);
  const axes = curveAxes(unit);
  const canvas = element('canvas', { className: 'curve', width: 380, height: 170,
    title: 'drag a key to move it, the background to pan; wheel: zoom (shift: x only); ' +
           'double-click: add a key; right-click a key: remove it' });
  const left = 52, right = 8, top = 8, bottom = 30;
  const fitted = () => ({ x: fitAxis(keys.map((k) => k[0]), axes.xRange),
                          y: fitAxis(keys.map((k) => k[1]), axes.yRange) });
  const view = () => studio.curveViews.get(id) || fitted();
  const w = () => canvas.width - left - right, h = () => canvas.height - top - bottom;
  const toScreen = (x, y, v) => [left + (x - v.x[0]) / (v.x[1] - v.x[0]) * w(),
                                 top + h() - (y - v.y[0]) / (v.y[1] - v.y[0]) * h()];
  const fromScreen = (sx, sy, v) => [v.x[0] + (sx - left) / w() * (v.x[1] - v.x[0]),
                                     v.y[0] + (top + h() - sy) / h() * (v.y[1] - v.y[0])];
  // Dragged keys land on a few significant digits of the view's span; typed ones stay exact.
  const snap = (value, span) => {
    const step = 10 ** (Math.floor(Math.log10(span)) - 3);
    return Number((Math.round(value / step) * step).toPrecision(12));
  };
  let picked = Math.min(studio.selectedKeys.get(id) || 0, keys.length - 1);
  let frozen = null;  // the view while dragging, so the axes hold still under the mouse

  const draw = () => {
    const v = frozen || view();
    const g = canvas.getContext('2d');
    g.clearRect(0, 0, canvas.width, canvas.height);
    g.font = '10px sans-serif';
    g.lineWidth = 1;
    g.strokeStyle = '#2b2f3a';
    g.fillStyle = '#889';
    g.textAlign = 'center';
    for (const x of gridSteps(v.x[0], v.x[1])) {
      const [sx] = toScreen(x, 0, v);
      g.beginPath(); g.moveTo(sx, top); g.lineTo(sx, top + h()); g.stroke();
      g.fillText(axisLabel(x), sx, top + h() + 11);
    }
    g.textAlign = 'right';
    for (const y of gridSteps(v.y[0], v.y[1])) {
      const [, sy] = toScreen(0, y, v);
      g.beginPath(); g.moveTo(left, sy); g.lineTo(left + w(), sy); g.stroke();
      g.fillText(axisLabel(y), left - 3, sy + 3);
    }
    g.textAlign = 'center';
    g.fillText(axes.x, left + w() / 2, canvas.height - 3);
    g.save();
    g.translate(9, top + h() / 2);
    g.rotate(-Math.PI / 2);
    g.fillText(axes.y.length > 40 ? axes.y.slice(0, 39) + '\u2026' : axes.y, 0, 0);
    g.restore();
    g.save();
    g.beginPath();
    g.rect(left, top, w(), h());
    g.clip();
    g.strokeStyle = '#6cf';
    g.beginPath();
    const sorted = keys.slice().sort((a, c) => a[0] - c[0]);
    for (let i = 0; i <= 200; ++i) {
      const x = v.x[0] + (v.x[1] - v.x[0]) * i / 200;
      const [sx, sy] = toScreen(x, envelopeAt(sorted, x), v);
      if (i === 0) g.moveTo(sx, sy); else g.lineTo(sx, sy);
    }
    g.stroke();
    keys.forEach((k, i) => {
      const [sx, sy] = toScreen(k[0], k[1], v);
      g.fillStyle = i === picked ? '#fff' : '#fc6';
      g.fillRect(sx - 3.5, sy - 3.5, 7, 7);
    });
    g.restore();
  };
  // Keys go out in increasing x; the picked key stays picked wherever it lands.
  const send = () => {
    if (!keys.length) return refuse('an envelope needs at least one key: unlink it instead');
    const key = keys[picked];
    keys.sort((a, c) => a[0] - c[0]);
    studio.selectedKeys.set(id, Math.max(0, keys.indexOf(key)));
    sendValue(keys.map((k) => k.slice()));
  };
  const nearest = (event) => {
    const v = view();
    let best = -1, bestDistance = 8;
    keys.forEach((k, i) => {
      const [sx, sy] = toScreen(k[0], k[1], v);
      const d = Math.hypot(sx - event.offsetX, sy - event.offsetY);
      if (d < bestDistance) { best = i; bestDistance = d; }
    });
    return best;
  };
  let drag = null;
  canvas.onmousedown = (event) => {
    if (event.button !== 0) return;
    frozen = view();
    const near = nearest(event);
    if (near >= 0) {
      picked = near;
      studio.selectedKeys.set(id, near);
      updatePicked();
    }
    drag = { key: near, x: event.offsetX, y: event.offsetY, view: frozen, moved: false };
    draw();
  };
  canvas.onmousemove = (event) => {
    if (!drag) return;
    drag.moved = true;
    const v = drag.view;
    if (drag.key >= 0) {
      const [x, y] = fromScreen(event.offsetX, event.offsetY, v);
      keys[drag.key][0] = snap(x, v.x[1] - v.x[0]);
      keys[drag.key][1] = snap(y, v.y[1] - v.y[0]);
    } else {
      const dx = (event.offsetX - drag.x) / w() * (v.x[1] - v.x[0]);
      const dy = (event.offsetY - drag.y) / h() * (v.y[1] - v.y[0]);
      frozen = { x: [v.x[0] - dx, v.x[1] - dx], y: [v.y[0] + dy, v.y[1] + dy] };
      studio.curveViews.set(id, frozen);
    }
    draw();
  };
  const release = () => {
    if (drag && drag.key >= 0 && drag.moved) send();
    drag = null;
    frozen = null;
  };
  canvas.onmouseup = release;
  canvas.onmouseleave = release;
  canvas.onwheel = (event) => {
    event.preventDefault();
    const v = view();
    const [cx, cy] = fromScreen(event.offsetX, event.offsetY, v);
    const factor = event.deltaY > 0 ? 1.25 : 0.8;
    const around = (range, c, f) => [c + (range[0] - c) * f, c + (range[1] - c) * f];
    studio.curveViews.set(id, { x: around(v.x, cx, factor), y: event.shiftKey ? v.y : around(v.y, cy, factor) });
    draw();
  };
  canvas.ondblclick = (event) => {
    const v = view();
    const [x, y] = fromScreen(event.offsetX, event.offsetY, v);
    keys.push([snap(x, v.x[1] - v.x[0]), snap(y, v.y[1] - v.y[0])]);
    picked = keys.length - 1;
    send();
  };
  canvas.oncontextmenu = (event) => {
    event.preventDefault();
    const i = nearest(event);
    if (i >= 0 && keys.length > 1) { keys.splice(i, 1); picked = Math.min(picked, keys.length - 1); send(); }
  };

  const table = element('table', { className: 'keys' });
  const rows = keys.map((k, i) => {
    const mode = element('select', {}, kModes.map((m) => element('option', { value: m, textContent: m })));
    mode.value = k[2] || 'linear';
    mode.onchange = () => {
      keys[i] = mode.value === 'linear' ? [keys[i][0], keys[i][1]] : [keys[i][0], keys[i][1], mode.value];
      send();
    };
    const remove = element('button', { textContent: '\u2212', title: 'remove this key' });
    remove.onclick = () => { if (keys.length > 1) { keys.splice(i, 1); picked = Math.min(picked, keys.length - 1); send(); } };
    const typed = (axis) => {
      const input = numberInput(k[axis], (v) => {
        if (!finite(v)) return refuse('expected a finite number');
        keys[i][axis] = v;
        picked = i;
        send();
      });
      input.dataset.key = i;
      input.dataset.axis = axis ? 'y' : 'x';
      input.onfocus = () => { picked = i; studio.selectedKeys.set(id, i); updatePicked(); draw(); };
      return input;
    };
    return element('tr', {}, [element('td', { className: 'note', textContent: String(i + 1) }),
                              element('td', {}, ['x ', typed(0)]), element('td', {}, ['y ', typed(1)]),
                              element('td', {}, [mode]), element('td', {}, [remove])]);
  });
  table.append(...rows);
  function updatePicked() { rows.forEach((row, i) => row.classList.toggle('picked', i === picked)); }
  updatePicked();
  const add = element('button', { textContent: 'add key' });
  add.onclick = () => {
    const last = keys[keys.length - 1];
    const v = view();
    keys.push([snap(last[0] + (v.x[1] - v.x[0]) / 10, v.x[1] - v.x[0]), last[1]]);
    picked = keys.length - 1;
    send();
  };
  const fit = element('button', { className: 'fit', textContent: 'fit', title: 'fit the axes to the curve' });
  fit.onclick = () => { studio.curveViews.delete(id); draw(); };
  inputs.append(element('div', { className: 'curve-editor' }, [canvas, element('div', {}, [add, fit]), table]));
  draw();
}

// ---- Colour gradient -------------------------------------------------------------------------
// The emitter's red, green, blue and alpha envelopes as one gradient over the particle's life: a
// preview strip, the stops (every x any of the four has a key at) below it; pick a stop to set its
// colour and alpha, drag it, double-click the strip to add one. One change is one undo step.

const kGradientLinks = ['Red Color Envelope', 'Green Color Envelope', 'Blue Color Envelope', 'Vertex Alpha Envelope'];

function gradientField(channel) {
  const links = kGradientLinks.map((name) => channel.links.find((l) => l.name === name));
  if (links.some((l) => !l)) return null;
  const path = ['channels', channel.name, 'gradient'];
  return fieldRow('Colour gradient', 'red, green, blue and alpha over the life, 0..255 each', path, (inputs, send, refuse) => {
    if (links.some((l) => l.value !== null && !Array.isArray(l.value))) {
      inputs.append(element('span', { className: 'note', textContent: 'a colour envelope is linked to a channel: edit the envelopes below' }));
      return;
    }
    const curves = links.map((l) => (l.value || []).map((k) => k.slice()));
    const id = pathKey(path);
    const stops = () => [...new Set(curves.flatMap((keys) => keys.map((k) => k[0])))].sort((a, b) => a - b);
    let picked = Math.min(studio.selectedKeys.get(id) || 0, Math.max(0, stops().length - 1));
    const colourAt = (x) => curves.map((keys) => Math.max(0, Math.min(255, envelopeAt(keys, x))));
    const strip = element('canvas', { className: 'gradient', width: 360, height: 34,
      title: 'the colour over the life: click a stop to pick it, drag it to move it, double-click to add one' });
    const toX = (x) => 6 + x * (strip.width - 12);
    const stripX = (event) => event.offsetX * strip.width / (strip.clientWidth || strip.width);  // drawn scaled
    const fromX = (sx) => Math.max(0, Math.min(1, Math.round((sx - 6) / (strip.width - 12) * 1000) / 1000));
    const draw = () => {
      const g = strip.getContext('2d');
      g.clearRect(0, 0, strip.width, strip.height);
      for (let sx = 6; sx < strip.width - 6; ++sx) {
        const [r, gr, b, a] = colourAt(fromX(sx));
        for (let cy = 0; cy < 2; ++cy) {  // a checkerboard behind shows the alpha
          g.fillStyle = ((Math.floor(sx / 6) + cy) % 2) ? '#555' : '#999';
          g.fillRect(sx, cy * 10, 1, 10);
        }
        g.fillStyle = 'rgba(' + [r, gr, b].map(Math.floor).join(',') + ',' + a / 255 + ')';
        g.fillRect(sx, 0, 1, 20);
      }
      stops().forEach((x, i) => {
        g.fillStyle = i === picked ? '#fff' : '#aab';
        g.beginPath();
        g.moveTo(toX(x), 21); g.lineTo(toX(x) + 6, 33); g.lineTo(toX(x) - 6, 33);
        g.fill();
      });
    };
    // Sets the keys at x of the curves named by index (a key there replaced, else added).
    const setAt = (x, values) => {
      for (const [index, value] of values) {
        const keys = curves[index];
        const at = keys.findIndex((k) => k[0] === x);
        if (at >= 0) keys[at][1] = value;
        else { keys.push([x, value]); keys.sort((a, b) => a[0] - b[0]); }
      }
    };
    const commit = (changed) => {
      const x = stops()[picked];
      studio.selectedKeys.set(id, Math.max(0, stops().indexOf(x)));
      editMany(changed.map((i) => ({ path: ['channels', channel.name, 'links', kGradientLinks[i]],
                                     value: curves[i].length ? curves[i] : null })), path);
    };
    let drag = null;
    strip.onmousedown = (event) => {
      const near = stops().findIndex((x) => Math.abs(toX(x) - stripX(event)) < 7);
      if (near < 0) return;
      picked = near;
      drag = { from: stops()[near], moved: false };
      draw();
    };
    strip.onmousemove = (event) => {
      if (!drag) return;
      const list = stops();
      const low = picked > 0 ? list[picked - 1] : -Infinity, high = picked + 1 < list.length ? list[picked + 1] : Infinity;
      const x = fromX(stripX(event));
      if (!(x > low && x < high)) return;  // a stop does not pass its neighbours
      for (const keys of curves) for (const k of keys) if (k[0] === list[picked]) k[0] = x;
      drag.moved = true;
      draw();
    };
    strip.onmouseup = () => {
      if (drag && drag.moved) commit(curves.map((_, i) => i).filter((i) => curves[i].some((k) => k[0] === stops()[picked])));
      drag = null;
    };
    strip.ondblclick = (event) => {
      const x = fromX(stripX(event));
      if (stops().includes(x)) return;
      const colour = curves.map((keys) => envelopeAt(keys, x));
      setAt(x, colour.map((v, i) => [i, Math.round(v * 1000) / 1000]));
      picked = stops().indexOf(x);
      commit([0, 1, 2, 3]);
    };
    const editor = element('div', { className: 'stop-editor' });
    const list = stops();
    if (list.length) {
      const x = list[picked];
      const [r, g, b, a] = colourAt(x);
      const hex = '#' + [r, g, b].map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
      const colour = element('input', { type: 'color', className: 'stop-colour', value: hex });
      colour.onchange = () => {
        const rgb = [1, 3, 5].map((at) => parseInt(colour.value.slice(at, at + 2), 16));
        setAt(x, rgb.map((v, i) => [i, v]));
        commit([0, 1, 2]);
      };
      const alpha = numberInput(Math.round(a * 1000) / 1000, (v) => {
        if (!(finite(v) && v >= 0 && v <= 255)) return refuse('alpha is a number from 0 to 255');
        setAt(x, [[3, v]]);
        commit([3]);
      });
      alpha.className = 'stop-alpha';
      const where = numberInput(x, (v) => {
        if (!(finite(v) && v >= 0 && v <= 1)) return refuse("a stop's place is a fraction of the life, 0..1");
        if (stops().includes(v)) return refuse('a stop is at ' + v + ' already');
        for (const keys of curves) for (const k of keys) if (k[0] === x) k[0] = v;
        for (const keys of curves) keys.sort((p, q) => p[0] - q[0]);
        picked = stops().indexOf(v);
        commit([0, 1, 2, 3].filter((i) => curves[i].some((k) => k[0] === v)));
      });
      where.className = 'stop-x';
      const remove = element('button', { className: 'remove-stop', textContent: 'remove stop' });
      remove.onclick = () => {
        const changed = [0, 1, 2, 3].filter((i) => curves[i].some((k) => k[0] === x));
        if (changed.some((i) => curves[i].length === 1)) return refuse("the only key of a colour envelope stays: unlink the envelope instead");
        for (const i of changed) curves[i] = curves[i].filter((k) => k[0] !== x);
        picked = Math.max(0, picked - 1);
        commit(changed);
      };
      editor.append(element('span', { className: 'note', textContent: 'stop at' }), where,
                    element('span', { className: 'note', textContent: 'colour' }), colour,
                    element('span', { className: 'note', textContent: 'alpha' }), alpha, remove);
    }
    inputs.append(element('div', { className: 'gradient-editor' }, [strip, editor]));
    draw();
  });
}
