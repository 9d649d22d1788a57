'use strict';
// The page follows the program's state (a stream of it, and the answer to every
// request) and sends what the user does; the views come as HTML from the host.

const token = document.body.dataset.token;
const withToken = (path) => path + (path.includes('?') ? '&' : '?') + 'token=' + encodeURIComponent(token);

// Requests go one after another, so the program sees the user's actions in their order.
// A control keeps what the user did to it until the program has answered every action on it.
let queue = Promise.resolve();
const pending = new Map();  // control -> actions not yet answered
function request(path, options, control) {
  if (control) pending.set(control, (pending.get(control) || 0) + 1);
  queue = queue.then(async () => {
    try {
      const response = await fetch(withToken(path), options);
      const text = await response.text();
      if (control) pending.set(control, pending.get(control) - 1);
      if (!response.ok) { showMessage(text || response.statusText); request('/api/state'); return; }
      showMessage('');
      apply(JSON.parse(text));
    } catch (error) {
      if (control) pending.set(control, pending.get(control) - 1);
      showMessage('The program does not answer: ' + error.message);
    }
  });
  return queue;
}
const post = (path, body, control) => request(path, {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body || {}),
}, control);

function showMessage(text) { document.getElementById('message').textContent = text; }

// ---- views

const slots = {};  // container id -> {id, state} of the view it shows
function showView(containerId, view) {
  const box = document.getElementById(containerId);
  const slot = slots[containerId] || (slots[containerId] = {});
  if (!view) {
    if (slot.id) { box.replaceChildren(); slot.id = null; }
    return Promise.resolve();
  }
  slot.state = view.state;
  if (slot.id === view.id) { followState(box, view.state); return Promise.resolve(); }
  slot.id = view.id;
  return fetch(withToken('/api/view/' + encodeURIComponent(view.id))).then(async (response) => {
    if (!response.ok || slot.id !== view.id) return;
    box.innerHTML = await response.text();
    box.dataset.view = view.id;
    followState(box, slot.state);
  });
}

function sameEntries(select, entries) {
  if (select.options.length !== entries.length) return false;
  return entries.every((entry, i) => select.options[i].text === entry);
}

function followState(box, state) {
  for (const control of box.querySelectorAll('[data-param]')) {
    const parameter = state.parameters[control.dataset.param];
    if (!parameter || pending.get(control) > 0) continue;
    const kind = control.dataset.control;
    if (kind === 'alternative') {
      for (const choice of control.querySelectorAll(':scope > .choice')) {
        choice.hidden = choice.dataset.choice !== parameter.value;
      }
      continue;
    }
    control.disabled = control.hasAttribute('data-unbound') || !parameter.enabled;
    const entries = parameter.entries || [];
    switch (kind) {
      case 'slider':
        control.max = String(Math.max(0, entries.length - 1));
        control.value = String(Math.max(0, parameter.selection));
        control.setAttribute('aria-valuetext', parameter.value);
        break;
      case 'menu':
        if (!sameEntries(control, entries)) {
          control.replaceChildren(...entries.map((entry) => new Option(entry)));
        }
        control.selectedIndex = parameter.selection;
        break;
      case 'checkbox':
        control.checked = parameter.value === '1';
        break;
      case 'button':
        break;
      default:
        // What the user is typing stays until it is committed.
        if (document.activeElement !== control) control.value = parameter.value;
    }
  }
}

function bindView(containerId) {
  const box = document.getElementById(containerId);
  const act = (control, value) => {
    if (!box.dataset.view) return;
    post('/api/action', {view: box.dataset.view, control: control.dataset.control, name: control.dataset.param, value},
      control);
  };
  box.addEventListener('input', (event) => {
    const control = event.target;
    if (control.dataset.control === 'slider') act(control, control.value);
  });
  box.addEventListener('change', (event) => {
    const control = event.target;
    switch (control.dataset.control) {
      case 'menu': act(control, control.selectedIndex >= 0 ? control.options[control.selectedIndex].text : ''); break;
      case 'checkbox': act(control, control.checked ? '1' : '0'); break;
      case 'text': case 'number': case 'valuebox': act(control, control.value); break;
    }
  });
  box.addEventListener('click', (event) => {
    const control = event.target.closest('[data-control=button]');
    if (control && box.contains(control)) act(control, '');
  });
}

// ---- the editor dialog

const dialog = document.getElementById('dialog');
const closedDialogs = new Set();  // a state sent before the close may still arrive
function showDialog(view) {
  if (!view || closedDialogs.has(view.id)) {
    showView('dialog-view', null);
    if (dialog.open) dialog.close();
    return;
  }
  document.getElementById('dialog-title').textContent = view.state.title;
  showView('dialog-view', view).then(() => { if (!dialog.open) dialog.showModal(); });
}
dialog.addEventListener('close', () => {
  const id = slots['dialog-view'] && slots['dialog-view'].id;
  if (!id) return;
  closedDialogs.add(id);
  showView('dialog-view', null);
  post('/api/dialog/close', {view: id});
});
document.getElementById('dialog-close').addEventListener('click', () => {
  // A field being typed in commits first (its change event), then the dialog closes.
  if (document.activeElement) document.activeElement.blur();
  dialog.close();
});

// ---- files

function formatBytes(count) {
  return count >= 1048576 ? (count / 1048576).toFixed(1) + ' MB' : count >= 1024 ? (count / 1024).toFixed(1) + ' kB'
    : count + ' bytes';
}

// Rows are updated in place, so a link stays where the user is about to click it.
function showFiles(files) {
  const table = document.getElementById('files');
  table.hidden = files.length === 0;
  const body = table.tBodies[0];
  const rows = new Map([...body.rows].map((row) => [row.dataset.file, row]));
  const wanted = files.map((file) => {
    let row = rows.get(String(file.id));
    if (!row) {
      row = body.insertRow();
      row.dataset.file = String(file.id);
      row.className = file.kind;
      for (let i = 0; i < 5; ++i) row.insertCell();
      row.cells[0].textContent = file.name;
      row.cells[1].textContent = file.format;
      const bar = document.createElement('progress');
      bar.max = 1;
      row.cells[2].append(bar);
      row.cells[3].className = 'result';
    }
    row.cells[2].firstChild.value = file.progress;
    const result = file.status === 'failed' ? file.error
      : file.result ? `${file.result.format}, ${file.result.frames} frames, ${formatBytes(file.result.bytes)}`
      : file.status === 'waiting' ? 'waiting' : file.status === 'running' ? 'working' : '';
    if (row.cells[3].textContent !== result) row.cells[3].textContent = result;
    row.cells[3].classList.toggle('failed', file.status === 'failed');
    const link = row.cells[4].querySelector('a');
    const href = file.download ? withToken(file.download) : null;
    if (!href && link) link.remove();
    if (href && (!link || link.getAttribute('href') !== href)) {
      const fresh = document.createElement('a');
      fresh.href = href;
      fresh.textContent = file.result.name;
      fresh.setAttribute('download', file.result.name);
      row.cells[4].replaceChildren(fresh);
    }
    return row;
  });
  for (const row of [...body.rows]) if (!wanted.includes(row)) row.remove();
}

function upload(fileList) {
  if (!fileList.length) return;
  const form = new FormData();
  for (const file of fileList) form.append('file', file, file.name);
  return request('/api/files', {method: 'POST', body: form});
}

document.getElementById('picker').addEventListener('change', (event) => {
  upload(event.target.files);
  event.target.value = '';
});
const drop = document.getElementById('drop');
drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  upload(event.dataTransfer.files);
});
document.getElementById('export').addEventListener('click', () => post('/api/export'));
document.getElementById('import').addEventListener('click', () => post('/api/import'));
document.getElementById('clear').addEventListener('click', () => post('/api/clear'));

// ---- the encoding mode: the page's own control beside the module's view

const encoding = document.getElementById('encoding');
function sendEncoding() {
  const mode = encoding.querySelector('input[name=mode]:checked').value;
  post('/api/encoding', {mode, quality: Number(document.getElementById('quality').value),
    kbps: Number(document.getElementById('average').value)}, encoding);
}
encoding.addEventListener('change', sendEncoding);
function showEncoding(state, busy) {
  encoding.disabled = busy;
  if (pending.get(encoding) > 0) return;
  for (const radio of encoding.querySelectorAll('input[name=mode]')) radio.checked = radio.value === state.mode;
  for (const [id, value] of [['quality', state.quality], ['average', state.kbps]]) {
    const field = document.getElementById(id);
    if (document.activeElement !== field) field.value = String(value);
  }
}

// ---- the whole state

// Answers and the event stream overtake each other: an older state than the one shown is dropped.
let shownVersion = -1;
function apply(state) {
  if (state.version < shownVersion) return;
  shownVersion = state.version;
  showFiles(state.files);
  showView('settings', state.settings);
  showEncoding(state.encoding, state.busy);
  document.getElementById('settings-hint').hidden = Boolean(state.settings);
  showDialog(state.editor);
  document.getElementById('export').disabled = !state.canExport;
  document.getElementById('import').disabled = !state.canImport;
  document.getElementById('clear').disabled = state.busy || state.files.length === 0;
  document.body.dataset.busy = state.busy ? '1' : '0';
}

bindView('settings');
bindView('dialog-view');
request('/api/state');
const events = new EventSource(withToken('/api/events'));
events.addEventListener('message', (event) => apply(JSON.parse(event.data)));
