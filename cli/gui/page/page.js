'use strict';
// The page follows the program's state (a stream of it, and the answer to every
// request) and sends what the user does; the views come as HTML from the host.

const token = document.body.dataset.token;
const withToken = (path) => path + (path.includes('?') ? '&' : '?') + 'token=' + encodeURIComponent(token);
const byId = (id) => document.getElementById(id);

// ---- errors, which stay until the user dismisses them

function addNotice(text) {
  const notice = document.createElement('div');
  notice.className = 'notice';
  notice.setAttribute('role', 'alert');
  const words = document.createElement('p');
  words.textContent = text;
  const dismiss = document.createElement('button');
  dismiss.type = 'button';
  dismiss.textContent = 'Dismiss';
  dismiss.setAttribute('aria-label', 'Dismiss: ' + text.split('\n')[0]);
  dismiss.addEventListener('click', () => {
    const next = notice.nextElementSibling || notice.previousElementSibling;
    notice.remove();
    (next ? next.querySelector('button') : byId('choose')).focus();
  });
  notice.append(words, dismiss);
  byId('notices').append(notice);
}

// Refusals come as 200 with their status in a header, so that the browser's console does not count them as errors.
function withRefusalsInBody(options) {
  return Object.assign({}, options, {headers: Object.assign({'X-Mp3host-Refusals': 'in-body'}, (options || {}).headers)});
}
function refusedStatus(response) {
  return Number(response.headers.get('X-Mp3host-Refused')) || (response.ok ? 0 : response.status);
}

// Requests go one after another, so the program sees the user's actions in their order.
// A control keeps what the user did to it until the program has answered every action on it.
let queue = Promise.resolve();
const pending = new Map();  // control -> actions not yet answered
function request(path, options, control, onRefusal) {
  if (control) pending.set(control, (pending.get(control) || 0) + 1);
  queue = queue.then(async () => {
    try {
      const response = await fetch(withToken(path), withRefusalsInBody(options));
      const text = await response.text();
      if (control) pending.set(control, pending.get(control) - 1);
      const status = refusedStatus(response);
      if (status) {
        if (!onRefusal || !onRefusal({status}, text)) addNotice((text || response.statusText).trim());
        request('/api/state');
        return;
      }
      apply(JSON.parse(text));
    } catch (error) {
      if (control) pending.set(control, pending.get(control) - 1);
      addNotice('The program does not answer: ' + error.message);
    }
  });
  return queue;
}
const post = (path, body, control, onRefusal) => request(path, {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body || {}),
}, control, onRefusal);

// ---- views

const slots = {};  // container id -> {id, state} of the view it shows
function showView(containerId, view) {
  const box = byId(containerId);
  const slot = slots[containerId] || (slots[containerId] = {});
  if (!view) {
    if (slot.id) { box.replaceChildren(); slot.id = null; delete box.dataset.view; }
    return Promise.resolve();
  }
  slot.state = view.state;
  // A view still loading is shown once it has come, with the latest state.
  if (slot.id === view.id) return slot.loaded.then(() => { if (slot.id === view.id) followState(box, slot.state); });
  slot.id = view.id;
  slot.loaded = fetch(withToken('/api/view/' + encodeURIComponent(view.id)), withRefusalsInBody()).then(async (response) => {
    if (refusedStatus(response) || slot.id !== view.id) return;
    const html = await response.text();
    if (slot.id !== view.id) return;
    box.innerHTML = html;
    box.dataset.view = view.id;
    nameControls(box);
    followState(box, slot.state);
  });
  return slot.loaded;
}

// A control the template gives no title takes the caption beside it in its row, so that
// every control has a name to be announced by ("Bit Rate"); a unit after it describes it.
let describedCount = 0;
function nameControls(box) {
  for (const control of box.querySelectorAll('input[data-control], select[data-control]')) {
    const field = control.closest('.field');
    const caption = field && field.querySelector('.caption');
    if (control.type === 'checkbox' || (caption && caption.textContent.trim())) continue;
    let before = field ? field.previousElementSibling : null;
    while (before && !before.classList.contains('label')) before = before.previousElementSibling;
    const name = before ? before.textContent.trim() : control.dataset.param;
    control.setAttribute('aria-label', name);
    const after = field ? field.nextElementSibling : null;
    if (after && after.classList.contains('label') && after.textContent.trim()) {
      if (!after.id) after.id = 'view-unit-' + (++describedCount);
      control.setAttribute('aria-describedby', after.id);
    }
  }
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

// The answer to a bit rate the slider does not offer, beside the box, until one is taken.
function showBitRateRefusal(text) {
  const box = byId('settings').querySelector('[data-control="valuebox"][data-param="bitrate"]');
  let note = byId('bitrate-refusal');
  if (!box) return;
  if (!note) {
    note = document.createElement('p');
    note.id = 'bitrate-refusal';
    note.className = 'field-error';
    note.setAttribute('role', 'alert');
  }
  const row = box.closest('.el-row') || box.parentElement;
  if (note.parentElement !== row) row.append(note);
  note.hidden = !text;
  if (note.textContent !== text) note.textContent = text;
  const described = (box.getAttribute('aria-describedby') || '').split(' ').filter((id) => id && id !== note.id);
  if (text) described.push(note.id);
  box.setAttribute('aria-describedby', described.join(' '));
  box.setAttribute('aria-invalid', text ? 'true' : 'false');
}

let dialogOpener = null;
function bindView(containerId) {
  const box = byId(containerId);
  const act = (control, value) => {
    if (!box.dataset.view) return;
    post('/api/action', {view: box.dataset.view, control: control.dataset.control, name: control.dataset.param, value},
      control, (response, text) => {
        // The refusal of a typed bit rate is shown beside the box, from the state.
        return control.dataset.control === 'valuebox' && control.dataset.param === 'bitrate' && response.status === 409;
      });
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
  box.addEventListener('keydown', (event) => {
    // Enter in a box commits it, as leaving it does.
    const control = event.target;
    if (event.key === 'Enter' && ['text', 'number', 'valuebox'].includes(control.dataset.control)) {
      event.preventDefault();
      act(control, control.value);
    }
  });
  box.addEventListener('click', (event) => {
    const control = event.target.closest('[data-control=button]');
    if (!control || !box.contains(control)) return;
    dialogOpener = control;
    act(control, '');
  });
}

// ---- the editor dialog

const dialog = byId('dialog');
const closedDialogs = new Set();  // a state sent before the close may still arrive
let fileNames = new Map();
function showDialog(view) {
  if (!view || closedDialogs.has(view.id)) {
    showView('dialog-view', null);
    if (dialog.open) dialog.close();
    return;
  }
  byId('dialog-title').textContent = view.state.title;
  byId('dialog-for').textContent = view.file ? 'The tag of ' + (fileNames.get(view.file) || 'this file')
    : 'Fields you change here go to every file in the list.';
  const fresh = !slots['dialog-view'] || slots['dialog-view'].id !== view.id;
  showView('dialog-view', view).then(() => {
    if (slots['dialog-view'].id !== view.id || closedDialogs.has(view.id)) return;
    if (!dialog.open) {
      if (!dialogOpener) dialogOpener = document.activeElement;
      dialog.showModal();
    }
    if (fresh) {
      const first = focusables(byId('dialog-view'))[0] || focusables(dialog)[0];
      if (first) first.focus();
    }
  });
}
function focusables(root) {
  return [...root.querySelectorAll('button, input, select, textarea, a[href], [tabindex]:not([tabindex="-1"])')]
    .filter((element) => !element.disabled && !element.closest('[hidden]') && element.getClientRects().length);
}
// Tab stays in the dialog while it is open.
dialog.addEventListener('keydown', (event) => {
  if (event.key !== 'Tab') return;
  const items = focusables(dialog);
  if (!items.length) return;
  const first = items[0], last = items[items.length - 1];
  if (event.shiftKey && document.activeElement === first) { event.preventDefault(); last.focus(); }
  else if (!event.shiftKey && document.activeElement === last) { event.preventDefault(); first.focus(); }
});
dialog.addEventListener('close', () => {
  const id = slots['dialog-view'] && slots['dialog-view'].id;
  // Focus goes back where the user opened the dialog.
  const opener = dialogOpener && dialogOpener.isConnected ? dialogOpener : byId('choose');
  dialogOpener = null;
  opener.focus();
  if (!id) return;
  closedDialogs.add(id);
  showView('dialog-view', null);
  post('/api/dialog/close', {view: id});
});
byId('dialog-close').addEventListener('click', () => {
  // A field being typed in commits first (its change event), then the dialog closes.
  if (document.activeElement) document.activeElement.blur();
  dialog.close();
});

// ---- files

function formatBytes(count) {
  return count >= 1048576 ? (count / 1048576).toFixed(1) + ' MB' : count >= 1024 ? (count / 1024).toFixed(1) + ' kB'
    : count + ' bytes';
}
function formatSeconds(seconds) {
  const whole = Math.round(seconds);
  const minutes = Math.floor(whole / 60), rest = String(whole % 60).padStart(2, '0');
  return minutes >= 60 ? `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')}:${rest}`
    : `${minutes}:${rest}`;
}
// "42 % · 12.5× realtime · 0:07 left"
function progressText(fraction, timing, over) {
  const parts = [Math.floor(fraction * 100) + ' %'];
  if (timing && timing.speed !== null) parts.push(timing.speed.toFixed(1) + '× realtime');
  if (timing && timing.secondsLeft !== null && !over) parts.push(formatSeconds(timing.secondsLeft) + ' left');
  return parts.join(' · ');
}
function tagSummary(tag) {
  if (!tag) return '';
  const parts = [tag.title, tag.artist, tag.album].filter(Boolean);
  if (tag.year) parts.push(String(tag.year));
  if (tag.track) parts.push('track ' + tag.track);
  if (tag.genre) parts.push(tag.genre);
  if (tag.comment) parts.push(tag.comment);
  return parts.length ? parts.join(' · ') : 'No tag';
}

function setText(element, text) { if (element.textContent !== text) element.textContent = text; }
function make(tag, className, parent) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (parent) parent.append(element);
  return element;
}

// Rows are updated in place, so a link or a button stays where the user is about to use it.
function newRow(body, file) {
  const row = body.insertRow();
  row.dataset.file = String(file.id);
  row.className = file.kind;
  const labels = ['File', 'Tag', 'Progress', 'Result'];
  for (const label of labels) row.insertCell().dataset.label = label;
  make('div', 'file-name', row.cells[0]).textContent = file.name;
  make('div', 'file-format', row.cells[0]).textContent = file.format;
  make('div', 'tag-summary', row.cells[1]);
  if (file.kind === 'sound') {
    const edit = make('button', 'link edit-tag', row.cells[1]);
    edit.type = 'button';
    edit.textContent = 'Edit tag';
    edit.setAttribute('aria-label', 'Edit tag of ' + file.name);
    edit.addEventListener('click', () => { dialogOpener = edit; post('/api/tag/edit', {file: file.id}); });
  }
  const bar = make('progress', '', row.cells[2]);
  bar.max = 1;
  bar.setAttribute('aria-label', 'Progress of ' + file.name);
  make('div', 'progress-text', row.cells[2]);
  row.cells[3].className = 'result';
  make('div', 'result-text', row.cells[3]).setAttribute('aria-live', 'polite');
  make('div', 'result-actions', row.cells[3]);
  return row;
}

function showFiles(files) {
  const table = byId('files');
  table.hidden = files.length === 0;
  fileNames = new Map(files.map((file) => [file.id, file.name]));
  const body = table.tBodies[0];
  const rows = new Map([...body.rows].map((row) => [row.dataset.file, row]));
  const wanted = files.map((file) => {
    const row = rows.get(String(file.id)) || newRow(body, file);
    if (file.kind === 'sound') setText(row.querySelector('.tag-summary'), tagSummary(file.tag));
    const bar = row.cells[2].querySelector('progress');
    bar.value = file.progress;
    setText(row.querySelector('.progress-text'), file.status === 'ready' ? '' : file.status === 'waiting' ? 'waiting'
      : progressText(file.progress, file.timing, file.status !== 'running'));
    const failed = file.status === 'failed';
    row.classList.toggle('failed', failed);
    row.cells[3].classList.toggle('failed', failed);
    setText(row.querySelector('.result-text'), failed ? file.error
      : file.result ? `${file.result.format}, ${file.result.frames} frames, ${formatBytes(file.result.bytes)}` : '');
    const actions = row.querySelector('.result-actions');
    const link = actions.querySelector('a');
    const href = file.download ? withToken(file.download) : null;
    if (!href && link) link.remove();
    if (href && (!link || link.getAttribute('href') !== href)) {
      const fresh = document.createElement('a');
      fresh.className = 'download';
      fresh.href = href;
      fresh.textContent = file.result.name;
      fresh.setAttribute('download', file.result.name);
      fresh.setAttribute('aria-label', 'Download ' + file.result.name);
      actions.replaceChildren(fresh);
    }
    const dismiss = actions.querySelector('button');
    if (failed && !dismiss) {
      const button = make('button', '', actions);
      button.type = 'button';
      button.textContent = 'Dismiss';
      button.setAttribute('aria-label', 'Dismiss the error of ' + file.name);
      button.addEventListener('click', () => post('/api/dismiss', {file: file.id}));
    } else if (!failed && dismiss) {
      dismiss.remove();
    }
    return row;
  });
  for (const row of [...body.rows]) if (!wanted.includes(row)) row.remove();
}

function showBatch(batch) {
  byId('batch').hidden = !batch;
  if (!batch) return;
  byId('batch-progress').value = batch.progress;
  setText(byId('batch-text'), progressText(batch.progress, batch, !batch.running));
}

// One request a file, its bytes as the body: a large file is sent as it is read, and refused alone.
let uploadLimit = 0;
function upload(fileList) {
  for (const file of fileList) {
    if (uploadLimit && file.size > uploadLimit) {
      addNotice(`${file.name}: larger than the ${uploadLimit / 1073741824} GiB this page takes for one file`);
      continue;
    }
    request('/api/files?name=' + encodeURIComponent(file.name), {method: 'POST', body: file});
  }
}

const picker = byId('picker');
byId('choose').addEventListener('click', () => picker.click());
picker.addEventListener('change', () => {
  upload([...picker.files]);
  picker.value = '';
});
const drop = byId('drop');
drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  upload([...event.dataTransfer.files]);
});
byId('export').addEventListener('click', () => post('/api/export'));
byId('import').addEventListener('click', () => post('/api/import'));
byId('clear').addEventListener('click', () => post('/api/clear'));
byId('download-all').addEventListener('click', () => {
  const link = document.createElement('a');
  link.href = withToken('/api/download/all');
  link.download = 'mp3host.zip';
  document.body.append(link);
  link.click();
  link.remove();
});

// ---- the encoding mode: the page's own control beside the module's view

const encoding = byId('encoding');
function sendEncoding() {
  const mode = encoding.querySelector('input[name=mode]:checked').value;
  post('/api/encoding', {mode, quality: Number(byId('quality').value), kbps: Number(byId('average').value)},
    encoding);
}
encoding.addEventListener('change', sendEncoding);
function showEncoding(state, busy) {
  encoding.disabled = busy;
  if (pending.get(encoding) > 0) return;
  for (const radio of encoding.querySelectorAll('input[name=mode]')) radio.checked = radio.value === state.mode;
  for (const [id, value] of [['quality', state.quality], ['average', state.kbps]]) {
    const field = byId(id);
    if (document.activeElement !== field) field.value = String(value);
  }
}

// ---- the whole state

// Answers and the event stream overtake each other: an older state than the one shown is dropped.
let shownVersion = -1;
function apply(state) {
  if (state.version < shownVersion) return;
  shownVersion = state.version;
  uploadLimit = state.uploadLimitBytes;
  setText(byId('limit'), `Up to ${state.uploadLimitBytes / 1073741824} GiB a file.`);
  showFiles(state.files);
  showBatch(state.batch);
  showView('settings', state.settings).then(() => showBitRateRefusal(state.bitRateRefusal || ''));
  showEncoding(state.encoding, state.busy);
  byId('settings-hint').hidden = Boolean(state.settings);
  showDialog(state.editor);
  byId('export').disabled = !state.canExport;
  byId('import').disabled = !state.canImport;
  byId('clear').disabled = state.busy || state.files.length === 0;
  byId('download-all').disabled = !state.canDownloadAll;
  document.body.dataset.busy = state.busy ? '1' : '0';
}

bindView('settings');
bindView('dialog-view');
request('/api/state');

// The stream of states; when the program follows too many pages already, the state is asked for now and then.
let events = null;
function follow() {
  events = new EventSource(withToken('/api/events'));
  events.addEventListener('message', (event) => apply(JSON.parse(event.data)));
  events.addEventListener('error', () => {
    if (events.readyState !== EventSource.CLOSED) return;
    const poll = setInterval(() => request('/api/state'), 1000);
    setTimeout(() => { clearInterval(poll); follow(); }, 5000);
  });
}
follow();
