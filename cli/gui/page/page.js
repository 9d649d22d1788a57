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
function request(path, options, control, onRefusal, onAnswer) {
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
      const answer = JSON.parse(text);
      apply(answer);
      if (onAnswer) onAnswer(answer);
    } catch (error) {
      if (control) pending.set(control, pending.get(control) - 1);
      addNotice('The program does not answer: ' + error.message);
    }
  });
  return queue;
}
const post = (path, body, control, onRefusal, onAnswer) => request(path, {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body || {}),
}, control, onRefusal, onAnswer);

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
    // The refusal of a typed bit rate comes in the state, beside the box.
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
  byId('dialog-for').textContent = 'The fields you change here go to every sound file in the list.';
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
// Tab stays in a dialog while it is open.
function keepTabIn(box, event) {
  if (event.key !== 'Tab') return;
  const items = focusables(box);
  if (!items.length) return;
  const first = items[0], last = items[items.length - 1];
  if (event.shiftKey && document.activeElement === first) { event.preventDefault(); last.focus(); }
  else if (!event.shiftKey && document.activeElement === last) { event.preventDefault(); first.focus(); }
}
dialog.addEventListener('keydown', (event) => keepTabIn(dialog, event));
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
// What the file will get, in the order a player shows it.
function tagSummary(tag, writes) {
  if (!tag) return '';
  if (writes === false) return 'No tag: Insert ID3 Tag is off';
  const parts = [tag.title, tag.artist, tag.album].filter(Boolean);
  if (tag.albumArtist) parts.push('album artist ' + tag.albumArtist);
  if (tag.date) parts.push(tag.date);
  if (tag.track) parts.push('track ' + tag.track + (tag.trackTotal ? ' of ' + tag.trackTotal : ''));
  if (tag.disc) parts.push('disc ' + tag.disc + (tag.discTotal ? ' of ' + tag.discTotal : ''));
  if (tag.genre) parts.push(tag.genre);
  if (tag.comment) parts.push(tag.comment);
  if (tag.cover) parts.push(tag.cover.width ? `front cover ${tag.cover.width}×${tag.cover.height}` : 'front cover');
  return parts.length ? parts.join(' · ') : 'No tag';
}

function setText(element, text) { if (element.textContent !== text) element.textContent = text; }
function make(tag, className, parent) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (parent) parent.append(element);
  return element;
}

function button(parent, className, text, label, onClick) {
  const element = make('button', className, parent);
  element.type = 'button';
  element.textContent = text;
  element.setAttribute('aria-label', label);
  element.addEventListener('click', onClick);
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
  make('div', 'file-output', row.cells[0]);
  make('div', 'tag-summary', row.cells[1]);
  if (file.kind === 'sound') {
    const edit = button(row.cells[1], 'link edit-tag', 'Edit tag', 'Edit tag of ' + file.name,
      () => openTagEditor(file.id, edit));
  }
  const bar = make('progress', '', row.cells[2]);
  bar.max = 1;
  bar.setAttribute('aria-label', 'Progress of ' + file.name);
  make('div', 'progress-text', row.cells[2]);
  row.cells[3].className = 'result';
  make('div', 'result-text', row.cells[3]).setAttribute('aria-live', 'polite');
  make('div', 'result-actions', row.cells[3]);
  const own = make('div', 'file-actions', row.cells[3]);
  const verb = file.kind === 'sound' ? 'Export' : 'Import';
  button(own, 'convert-one', verb, verb + ' ' + file.name + ' alone', () => {
    const kind = file.kind === 'sound' ? 'export' : 'import';
    post('/api/' + kind, {file: file.id, shown: kind === 'export' ? shownExport() : shownImport()});
  });
  button(own, 'remove', 'Remove', 'Remove ' + file.name + ' from the list', () => {
    // Focus goes to the next file's Remove, else to the file chooser.
    const next = row.nextElementSibling || row.previousElementSibling;
    post('/api/remove', {file: file.id}).then(() => {
      const target = next && next.isConnected ? next.querySelector('.remove') : byId('choose');
      if (target) target.focus();
    });
  });
  return row;
}

let lastState = null;
function showFiles(state) {
  const files = state.files;
  const table = byId('files');
  table.hidden = files.length === 0;
  fileNames = new Map(files.map((file) => [file.id, file.name]));
  const settings = state.settings && state.settings.state.parameters.addtag;
  const writesTag = settings ? settings.value === '1' : undefined;
  const body = table.tBodies[0];
  const rows = new Map([...body.rows].map((row) => [row.dataset.file, row]));
  const wanted = files.map((file) => {
    const row = rows.get(String(file.id)) || newRow(body, file);
    setText(row.querySelector('.tag-summary'), tagSummary(file.tag, file.kind === 'sound' ? writesTag : undefined));
    const output = file.output ? 'MP3: ' + file.output.words : '';
    setText(row.querySelector('.file-output'), output);
    row.dataset.rateHz = file.output ? String(file.output.rateHz) : '';
    row.dataset.tagKey = file.tagKey;
    const bar = row.cells[2].querySelector('progress');
    bar.value = file.progress;
    setText(row.querySelector('.progress-text'), file.status === 'ready' ? '' : file.status === 'waiting' ? 'waiting'
      : progressText(file.progress, file.timing, file.status !== 'running'));
    const failed = file.status === 'failed';
    row.classList.toggle('failed', failed);
    row.cells[3].classList.toggle('failed', failed);
    const stale = file.result && !file.upToDate ? ' (changed since: export again to update it)' : '';
    setText(row.querySelector('.result-text'), failed ? file.error
      : file.result ? `${file.result.format}, ${file.result.frames} frames, ${formatBytes(file.result.bytes)}${
        file.kind === 'mp3' && stale ? ' (other choices now: import again to update it)' : stale}` : '');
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
      button(actions, '', 'Dismiss', 'Dismiss the error of ' + file.name, () => post('/api/dismiss', {file: file.id}));
    } else if (!failed && dismiss) {
      dismiss.remove();
    }
    const working = file.status === 'waiting' || file.status === 'running';
    row.querySelector('.convert-one').disabled = !state.canConvertOne || (file.kind === 'sound' && !state.settings);
    row.querySelector('.remove').disabled = working;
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
// What the page shows, sent with a conversion: the program converts nothing that differs from it.
function shownExport() {
  const view = byId('settings');
  const value = (kind, name) => view.querySelector(`[data-control="${kind}"][data-param="${name}"]`);
  const box = value('valuebox', 'bitrate');
  const files = {}, tags = {};
  for (const row of byId('files').tBodies[0].rows) {
    if (!row.dataset.rateHz) continue;
    files[row.dataset.file] = Number(row.dataset.rateHz);
    tags[row.dataset.file] = row.dataset.tagKey;
  }
  return {
    bitRateKbps: box ? Number(box.value) : null,
    highQuality: Boolean(value('checkbox', 'highquality') && value('checkbox', 'highquality').checked),
    addTag: Boolean(value('checkbox', 'addtag') && value('checkbox', 'addtag').checked),
    mode: encoding.querySelector('input[name=mode]:checked').value,
    quality: Number(byId('quality').value), kbps: Number(byId('average').value),
    rateHz: Number(byId('rate').value), channels: Number(byId('channels').value), id3v2: Number(byId('id3v2').value),
    files, tags,
  };
}
function shownImport() {
  return {importType: byId('import-type').value, importFormat: byId('import-format').value,
    dither: byId('dither').checked, importTags: byId('import-tags').checked};
}
byId('export').addEventListener('click', () => post('/api/export', {shown: shownExport()}));
byId('import').addEventListener('click', () => post('/api/import', {shown: shownImport()}));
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
  // A refusal is shown beside the control, from the state.
  post('/api/encoding', {mode, quality: Number(byId('quality').value), kbps: Number(byId('average').value)},
    encoding);
}
function showEncodingRefusal(text) {
  const note = byId('encoding-refusal');
  note.hidden = !text;
  setText(note, text);
  const mode = encoding.querySelector('input[name=mode]:checked').value;
  for (const [id, own] of [['quality', 'vbr'], ['average', 'abr']]) {
    const field = byId(id);
    const refused = Boolean(text) && mode === own;
    field.setAttribute('aria-invalid', refused ? 'true' : 'false');
    if (refused) field.setAttribute('aria-describedby', note.id);
    else field.removeAttribute('aria-describedby');
  }
}

// ---- the page's own choices beside the module's view

function showRates(rates, busy) {
  const menu = byId('rate');
  const entries = [[0, "Each file's own rate"]];
  const offered = rates.offered.slice();
  if (rates.chosen && !offered.includes(rates.chosen)) offered.push(rates.chosen);
  for (const hz of offered) entries.push([hz, (hz / 1000).toLocaleString('en', {maximumFractionDigits: 3}) + ' kHz']);
  const same = menu.options.length === entries.length &&
    entries.every(([hz, text], i) => menu.options[i].value === String(hz) && menu.options[i].text === text);
  if (!same) menu.replaceChildren(...entries.map(([hz, text]) => new Option(text, String(hz))));
  menu.disabled = busy || !rates.enabled;
  if (pending.get(menu) > 0) return;
  menu.value = String(rates.chosen);
}
byId('rate').addEventListener('change', (event) => post('/api/rate', {hz: Number(event.target.value)}, event.target));

const optionControls = [['channels', 'channels', Number], ['id3v2', 'id3v2', Number],
  ['import-type', 'importType', String], ['import-format', 'importFormat', String]];
for (const [id, key, kind] of optionControls) {
  byId(id).addEventListener('change', (event) => post('/api/options', {[key]: kind(event.target.value)}, event.target));
}
for (const [id, key] of [['dither', 'dither'], ['import-tags', 'importTags']]) {
  byId(id).addEventListener('change', (event) => post('/api/options', {[key]: event.target.checked}, event.target));
}
function showOptions(options, busy) {
  for (const [id, key] of optionControls) {
    const control = byId(id);
    control.disabled = busy;
    if (!(pending.get(control) > 0)) control.value = String(options[key]);
  }
  const dither = byId('dither');
  dither.disabled = busy || options.importFormat === 'float';
  if (!(pending.get(dither) > 0)) dither.checked = options.dither;
  const tags = byId('import-tags');
  tags.disabled = busy;
  if (!(pending.get(tags) > 0)) tags.checked = options.importTags;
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

// ---- the page's tag editor: a sound file's whole tag, as the file will get it

const tagDialog = byId('tag-dialog');
const tagForm = byId('tag-form');
let tagFile = null;  // the file the editor is open for
let tagOpener = null;
function showGenres(genres) {
  const list = byId('genres');
  if (list.options.length !== genres.length) list.replaceChildren(...genres.map((genre) => new Option(genre)));
}
function fieldNote(input) {
  let note = byId(input.id + '-refusal');
  if (!note) {
    note = document.createElement('p');
    note.id = input.id + '-refusal';
    note.className = 'field-error';
    note.setAttribute('role', 'alert');
    (input.closest('.pair') || input).after(note);
  }
  return note;
}
function showFieldRefusal(name, text) {
  for (const input of tagForm.querySelectorAll('input[name], textarea[name]')) {
    const refused = input.name === name;
    input.setAttribute('aria-invalid', refused ? 'true' : 'false');
    const note = byId(input.id + '-refusal');
    if (refused) {
      const shown = fieldNote(input);
      shown.textContent = text.charAt(0).toUpperCase() + text.slice(1) + '.';
      shown.hidden = false;
      input.setAttribute('aria-describedby', shown.id);
    } else {
      if (note) note.hidden = true;
      input.removeAttribute('aria-describedby');
    }
  }
}
function showCover(file) {
  const cover = file && file.tag.cover;
  const image = byId('cover-image');
  image.hidden = !cover || !cover.key;
  const source = cover && cover.key ? withToken('/api/cover/' + file.id) + '&v=' + cover.key : '';
  if (source && image.getAttribute('src') !== source) image.src = source;
  image.alt = cover ? 'The front cover of ' + file.name : '';
  setText(byId('cover-words'), cover ? `${cover.mimeType === 'image/png' ? 'PNG' : 'JPEG'} picture, ${
    cover.width}×${cover.height}, ${formatBytes(cover.bytes)}; a new one replaces it at once.`
    : 'No front cover. A JPEG or PNG picture of up to 16 MB goes into the ID3v2 tag.');
  byId('cover-remove').hidden = !cover;
}
function openTagEditor(fileId, opener) {
  const file = lastState && lastState.files.find((entry) => entry.id === fileId);
  if (!file) return;
  tagFile = fileId;
  tagOpener = opener;
  setText(byId('tag-title'), 'Tag of ' + file.name);
  for (const input of tagForm.querySelectorAll('input[name], textarea[name]')) input.value = file.tag[input.name] || '';
  showFieldRefusal(null, '');
  showCover(file);
  tagDialog.showModal();
  byId('tag-title-field').focus();
}
function followTagEditor(state) {
  if (tagFile === null) return;
  const file = state.files.find((entry) => entry.id === tagFile);
  if (!file) { tagDialog.close(); return; }
  showCover(file);
}
function closeTagEditor() {
  tagFile = null;
  if (tagDialog.open) tagDialog.close();
}
tagDialog.addEventListener('close', () => {
  tagFile = null;
  const opener = tagOpener && tagOpener.isConnected ? tagOpener : byId('choose');
  tagOpener = null;
  opener.focus();
});
tagDialog.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && event.target.tagName === 'INPUT') { event.preventDefault(); saveTag(); }
  keepTabIn(tagDialog, event);
});
function saveTag() {
  if (tagFile === null) return;
  const tag = {};
  for (const input of tagForm.querySelectorAll('input[name], textarea[name]')) tag[input.name] = input.value;
  post('/api/tag/save', {file: tagFile, tag}, tagForm, null, (answer) => {
    if (!answer.tagRefusal) { closeTagEditor(); return; }
    const {field, error} = answer.tagRefusal;
    showFieldRefusal(field, error);
    const input = tagForm.querySelector(`[name="${field}"]`);
    if (input) input.focus();
  });
}
byId('tag-save').addEventListener('click', saveTag);
byId('tag-cancel').addEventListener('click', closeTagEditor);
const coverPicker = byId('cover-picker');
byId('cover-replace').addEventListener('click', () => coverPicker.click());
coverPicker.addEventListener('change', () => {
  const [picture] = coverPicker.files;
  coverPicker.value = '';
  if (!picture || tagFile === null) return;
  if (picture.size > 16 * 1048576) { addNotice(picture.name + ': a cover is at most 16 MB'); return; }
  const refusal = byId('cover-refusal');
  refusal.hidden = true;
  request('/api/cover/' + tagFile, {method: 'POST', body: picture}, null, (response, text) => {
    refusal.textContent = picture.name + ': ' + text.trim();
    refusal.hidden = false;
    return true;
  });
});
byId('cover-remove').addEventListener('click', () => {
  if (tagFile !== null) post('/api/cover/remove', {file: tagFile}).then(() => byId('cover-replace').focus());
});

// ---- the whole state

// Answers and the event stream overtake each other: an older state than the one shown is dropped.
let shownVersion = -1;
function apply(state) {
  if (state.version < shownVersion) return;
  shownVersion = state.version;
  uploadLimit = state.uploadLimitBytes;
  setText(byId('limit'), `Up to ${state.uploadLimitBytes / 1073741824} GiB a file.`);
  lastState = state;
  showFiles(state);
  showBatch(state.batch);
  showView('settings', state.settings).then(() => showBitRateRefusal(state.bitRateRefusal || ''));
  showEncoding(state.encoding, state.busy);
  showEncodingRefusal(state.encodingRefusal || '');
  showRates(state.rates, state.busy || !state.settings);
  showOptions(state.options, state.busy);
  showGenres(state.genres);
  byId('settings-hint').hidden = Boolean(state.settings);
  showDialog(state.editor);
  followTagEditor(state);
  byId('export').disabled = !state.canExport;
  byId('import').disabled = !state.canImport;
  setText(byId('export-why'), state.canExport ? '' : state.exportWhy);
  setText(byId('import-why'), state.canImport ? '' : state.importWhy);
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
