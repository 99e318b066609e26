// ---- Files: the folder's scenes, recent files, Save As, Ctrl+S; textures with previews --------

const kRecentKey = 'ape-studio-recent';
const kRecentCount = 8;

function recentFiles() {
  try {
    const list = JSON.parse(localStorage.getItem(kRecentKey) || '[]');
    return Array.isArray(list) ? list.filter((name) => typeof name === 'string') : [];
  } catch (error) {
    return [];
  }
}

function rememberFile(name) {
  const list = [name, ...recentFiles().filter((other) => other !== name)].slice(0, kRecentCount);
  try { localStorage.setItem(kRecentKey, JSON.stringify(list)); } catch (error) { /* private mode: no list */ }
}

// The scene list: the folder's scene files, and the recent ones among them first.
async function refreshSceneList() {
  const answer = await api('/api/scenes');
  const scenes = answer.scenes || [];
  const recent = recentFiles().filter((name) => scenes.includes(name));
  const option = (name) => element('option', { value: name, textContent: name });
  $('scene-list').replaceChildren(
    element('option', { value: '', textContent: 'open a scene\u2026' }),
    ...(recent.length ? [element('optgroup', { label: 'recent' }, recent.map(option))] : []),
    element('optgroup', { label: 'in the folder' }, scenes.map(option)));
  $('scene-list').value = '';
}

// Asks for a name in the page's own dialog; resolves to it, or null on Cancel.
function askName(question, name, okLabel) {
  const dialog = $('ask');
  $('ask-text').textContent = question;
  const box = element('input', { id: 'ask-name', value: name, size: 28 });
  return new Promise((resolve) => {
    const done = (value) => { dialog.close(); resolve(value); };
    const ok = element('button', { textContent: okLabel || 'Save' });
    ok.onclick = () => done(box.value.trim() || null);
    // Enter here saves; kept from the button that opened the dialog, which would open it again.
    box.onkeydown = (event) => { if (event.key === 'Enter') { event.preventDefault(); ok.click(); } };
    const cancel = element('button', { textContent: 'Cancel' });
    cancel.onclick = () => done(null);
    $('ask-choices').replaceChildren(box, ok, cancel);
    dialog.oncancel = () => resolve(null);
    dialog.showModal();
    box.select();
  });
}

async function saveAs() {
  const name = await askName('Save the scene as (a file in its folder):', $('save-name').value);
  if (!name) return;
  $('save-name').value = name;
  await save();
}

function setupFiles() {
  $('save-as').onclick = saveAs;
  $('new').onclick = showTemplates;
  $('new-cancel').onclick = () => $('new-dialog').close();
  $('scene-list').onfocus = refreshSceneList;
  $('scene-list').onchange = () => {
    const name = $('scene-list').value;
    if (!name) return;
    $('save-name').value = name;
    open();
  };
  // Ctrl+S saves from anywhere on the page, a box being typed in too.
  document.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 's') {
      event.preventDefault();
      if (event.target.tagName === 'INPUT') event.target.dispatchEvent(new Event('change'));
      save();
    }
  });
  refreshSceneList();
}

// A texture's preview as an object URL (the request carries the token in its header).
const texturePreviews = new Map();
async function texturePreview(name) {
  if (!texturePreviews.has(name)) {
    texturePreviews.set(name, fetch('/api/texture?name=' + encodeURIComponent(name), { headers: { 'X-Studio-Token': token } })
      .then((response) => (response.ok ? response.blob() : null))
      .then((blob) => (blob ? URL.createObjectURL(blob) : null)));
  }
  return texturePreviews.get(name);
}

// A Texture channel's picture, picked among the built-in pictures and the folder's PNGs: the
// choice writes `image` or `file` and drops the other, as one undo step.
function texturePicker(channel) {
  const path = ['channels', channel.name, 'picture'];
  return fieldRow('picture', 'a built-in picture or a PNG file of the folder', path, (inputs) => {
    const grid = element('div', { className: 'textures' });
    inputs.append(grid);
    api('/api/textures').then((answer) => {
      const choices = [...(answer.builtin || []).map((name) => ({ name, key: 'image' })),
                       ...(answer.files || []).map((name) => ({ name, key: 'file' }))];
      grid.replaceChildren(...choices.map(({ name, key }) => {
        const picture = element('img', { width: 40, height: 40, alt: name });
        texturePreview(name).then((url) => { if (url) picture.src = url; });
        const chosen = channel.settings[key] === name;
        const button = element('button', { className: 'texture' + (chosen ? ' picked' : ''), title: name },
                               [picture, element('span', { textContent: name })]);
        button.dataset.texture = name;
        const other = key === 'image' ? 'file' : 'image';
        button.onclick = () => editMany([{ path: ['channels', channel.name, key], value: name },
          ...(other in channel.settings ? [{ path: ['channels', channel.name, other], value: null }] : [])], path);
        return button;
      }));
    });
  });
}

// ---- New: a scene from a template (the example scenes) ---------------------------------------

async function showTemplates() {
  const answer = await api('/api/templates');
  $('template-list').replaceChildren(...(answer.templates || []).map(({ name, description }) => {
    const choose = element('button', { className: 'template', textContent: name });
    choose.dataset.template = name;
    choose.onclick = async () => {
      $('new-dialog').close();
      const made = await replaceScene('/api/new', { template: name }, 'made new');
      if (!made) return;
      if (made.ok) $('save-name').value = studio.state.saveName;
      fileMessage(made.ok ? 'a new scene from ' + name + ': Save writes ' + studio.state.saveName : made.error, !made.ok);
    };
    return element('li', {}, [choose, element('span', { className: 'note', textContent: description || '' })]);
  }));
  $('new-dialog').showModal();
}
