// The parameter form: every change asks the server for the form's state; the rules live there.
'use strict';

let token = new URLSearchParams(location.search).get('t') || '';
let session = null;  // {office, user, token, print, number, import, roles}
let databaseId = '';
const $ = (id) => document.getElementById(id);
const FIELDS = ['from', 'to', 'layout', 'terms', 'partnerSigns', 'accountantSigns',
  'accountantCode', 'fiscalYearEnd', 'updateNumbering', 'establishments'];

let establishments = [];
let started = false;
let formRequest = 0;
let busy = false;
let previewPages = 0;
let previewPage = 1;
const MAX_UPLOAD_BYTES = 64 * 1024 * 1024;
const RUNS_REFRESH_MS = 5000;

async function api(method, path, body, raw) {
  const options = { method, headers: { 'X-Livro-Token': token }, credentials: 'same-origin' };
  if (raw) {
    options.body = raw;
  } else if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, options);
  } catch (e) {
    return { status: 0, data: { error: 'O servidor não responde (ele foi encerrado?).' } };
  }
  let data = {};
  try { data = await response.json(); } catch (e) { data = {}; }
  if (response.status === 401 && session && session.office && path !== '/api/login') {
    showLogin('A sessão terminou; entre de novo.');
  }
  return { status: response.status, data };
}

/// A GET address of the chosen database.
function withDb(path) {
  return path + (path.includes('?') ? '&' : '?') + 'db=' + encodeURIComponent(databaseId);
}

function chosenEstablishments() {
  return Array.from(document.querySelectorAll('#est-list input:checked')).map((i) => i.value);
}

function choices() {
  return {
    database: databaseId,
    establishments: chosenEstablishments(),
    from: $('from').value.trim(),
    to: $('to').value.trim(),
    layout: $('layout-text').checked ? 'text' : 'graphic',
    terms: $('terms').checked,
    partnerSigns: $('partnerSigns').checked,
    accountantSigns: $('accountantSigns').checked,
    accountantCode: $('accountantCode').value,
    fiscalYearEnd: $('fiscalYearEnd').value.trim(),
    updateNumbering: $('updateNumbering').checked,
  };
}

function showErrors(errors) {
  for (const field of FIELDS) {
    const message = (errors && errors[field]) || '';
    const slot = $('err-' + field);
    if (slot) slot.textContent = message;
    const input = field === 'layout' ? $('layout') : (field === 'establishments' ? $('est-list') : $(field));
    if (input) input.classList.toggle('invalid', message !== '');
  }
}

function showEditors(editors) {
  for (const [field, editor] of Object.entries(editors || {})) {
    const input = field === 'layout' ? null : $(field);
    if (input) {
      input.disabled = !editor.enabled;
      const label = input.closest('label');
      if (label) label.classList.toggle('disabled', !editor.enabled);
    }
    const why = $('why-' + field);
    if (why) why.textContent = editor.enabled ? '' : (editor.reason || 'Indisponível.');
  }
  applyPermissions();
}

function showList(id, items, cls, keep) {
  const list = $(id);
  if (!keep) list.replaceChildren();
  for (const text of items || []) {
    const li = document.createElement('li');
    li.textContent = text;
    if (cls) li.className = cls;
    list.appendChild(li);
  }
}

function hideResults() {
  $('check-result').hidden = true;
  $('import-result').hidden = true;
  showList('messages', []);
}

async function refreshForm() {
  const ticket = ++formRequest;
  const r = await api('POST', '/api/form', choices());
  if (ticket !== formRequest) return null;  // a later change answers for the form
  if (r.status !== 200) {
    showErrors(r.data.errors || {});
    setState(r.data.error || 'Erro ao consultar o formulário.', true);
    return null;
  }
  showEditors(r.data.editors);
  showErrors(r.data.errors);
  document.body.dataset.formState = String(ticket);
  return r.data;
}

function setState(text, failed) {
  $('run-state').textContent = text;
  $('run-state').classList.toggle('failed', !!failed);
}

function setBusy(on) {
  busy = on;
  for (const id of ['btn-check', 'btn-preview', 'btn-print', 'btn-import']) $(id).disabled = on;
  if (!on) applyPermissions();
}

function applyPermissions() {
  if (!session) return;
  $('btn-print').disabled = busy || !session.print;
  $('btn-print').title = session.print ? '' : 'Sua conta só pode pré-visualizar e verificar.';
  if (!session.number) {
    $('updateNumbering').checked = false;
    $('updateNumbering').disabled = true;
    $('why-updateNumbering').textContent = 'Sua conta não pode atualizar a numeração.';
  }
  $('import').hidden = !session.import;
}

function renderEstablishments() {
  const query = $('est-search').value.trim().toLowerCase();
  for (const li of $('est-list').children) {
    const text = li.dataset.search;
    li.hidden = query !== '' && !text.includes(query);
  }
  const n = chosenEstablishments().length;
  const total = establishments.length;
  $('est-count').textContent = n === 0 ? 'nenhum marcado: todos' : n + ' marcado(s)';
  $('selection-summary').textContent = n === 0
    ? 'Nenhum marcado: todos os ' + total + ' estabelecimentos'
    : n + ' de ' + total + ' estabelecimento' + (total === 1 ? '' : 's') + ' marcado' + (n === 1 ? '' : 's');
  $('confirm-all').hidden = true;
}

function fillEstablishments(list) {
  const checked = new Set(chosenEstablishments());
  establishments = list;
  const ul = $('est-list');
  ul.replaceChildren();
  for (const e of list) {
    const li = document.createElement('li');
    li.dataset.search = (e.code + ' ' + e.company + ' ' + e.establishment + ' ' + e.name).toLowerCase();
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.value = e.code;
    box.id = 'est-' + e.code.replace(':', '-');
    box.checked = checked.has(e.code);
    box.addEventListener('change', () => { renderEstablishments(); refreshForm(); });
    const code = document.createElement('span');
    code.className = 'code';
    code.textContent = e.code;
    label.append(box, code, document.createTextNode(e.name));
    li.appendChild(label);
    ul.appendChild(li);
  }
  renderEstablishments();
}

function fillAccountants(list) {
  const select = $('accountantCode');
  const chosen = select.value;
  while (select.options.length > 1) select.remove(1);
  for (const a of list) {
    const option = document.createElement('option');
    option.value = a.code;
    option.textContent = a.code + ' – ' + a.name + (a.crc ? ' (CRC ' + a.crc + ')' : '');
    select.appendChild(option);
  }
  select.value = chosen;
  if (select.value !== chosen) select.value = '';
}

function showQuestion(question) {
  const box = $('question');
  if (!question) { box.hidden = true; return; }
  if (!box.hidden && $('question-text').textContent === question.text) return;
  $('question-text').textContent = question.text;
  const buttons = $('question-buttons');
  buttons.replaceChildren();
  question.buttons.forEach((caption, index) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = caption;
    b.className = 'answer';
    b.dataset.index = String(index);
    b.addEventListener('click', async () => {
      box.hidden = true;
      const r = await api('POST', '/api/print/answer', { button: index, database: databaseId });
      if (r.status !== 200) setState(r.data.error || 'A resposta não foi aceita.', true);
    });
    buttons.appendChild(b);
  });
  box.hidden = false;
}

function showProgress(s) {
  $('progress').hidden = false;
  $('progress-bar').max = Math.max(s.total, 1);
  $('progress-bar').value = s.done;
  $('progress-text').textContent = 'Estabelecimento ' + s.done + ' de ' + s.total + ' — ' +
    s.pages + ' página(s) até agora';
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const RUN_STATES = { waiting: 'aguardando a vez', running: 'imprimindo', asking: 'esperando resposta' };

/// The server's prints in progress, whoever asked for them.
function showRuns(runs, operation) {
  const items = (runs || []).map((r) => r.what + ' — banco ' + r.database + ' — ' +
    (RUN_STATES[r.state] || r.state) + (r.pages ? ' (' + r.pages + ' página(s))' : ''));
  if (operation) items.push(operation);
  showList('runs', items.length ? items : ['Nenhuma impressão em andamento.']);
  document.body.dataset.runs = String((runs || []).length);
}

async function loadRuns() {
  if (!session) return;
  const r = await api('GET', withDb('/api/print/status'));
  if (r.status === 200) showRuns(r.data.runs, r.data.operation);
}

async function followPrint() {
  for (;;) {
    const r = await api('GET', withDb('/api/print/status'));
    const s = r.data;
    if (r.status !== 200) { setState(s.error || 'Erro ao acompanhar a impressão.', true); return; }
    showList('messages', s.messages);
    showQuestion(s.question);
    showRuns(s.runs, s.operation);
    if (s.state === 'waiting') {
      $('progress').hidden = true;
      setState('A impressão aguarda ' + (s.waitingFor || 'a sua vez') + '.');
      await sleep(500);
      continue;
    }
    if (s.state === 'running' || s.state === 'asking') {
      showProgress(s);
      setState(s.state === 'asking' ? 'A impressão espera a sua resposta.'
        : 'Imprimindo' + (session && session.office ? ' (' + s.user + ')' : '') + '…');
      await sleep(300);
      continue;
    }
    $('progress').hidden = true;
    if (s.state === 'done') {
      const files = s.files || [];
      const link = $('download');
      link.href = bookAddress(s.database, files[0]);
      link.download = s.file;
      link.textContent = 'Baixar ' + s.file + ' (' + s.pageCount + ' página(s) no total)';
      link.hidden = false;
      const list = $('downloads');
      list.replaceChildren();
      for (const f of files.slice(1)) list.appendChild(bookItem(s.database, f));
      setState('Livro impresso: ' + s.pageCount + ' página(s), ' + files.length +
        ' arquivo(s) gravado(s) na pasta dos livros.');
      loadBooks();
      loadAudit();
    } else if (s.state === 'cancelled') {
      setState('Impressão cancelada.', true);
    } else if (s.state === 'empty') {
      setState('Nenhuma página foi impressa.', true);
    } else if (s.state === 'failed') {
      setState('A impressão falhou: ' + (s.error || ''), true);
    }
    if (s.state !== 'done') loadAudit();
    document.body.dataset.printState = s.state;
    return;
  }
}

function bookAddress(db, path) {
  return '/api/books/file?db=' + encodeURIComponent(db) + '&path=' + encodeURIComponent(path);
}

function bookItem(db, path, detail) {
  const li = document.createElement('li');
  const a = document.createElement('a');
  a.href = bookAddress(db, path);
  a.download = path.split('/').pop();
  a.textContent = path;
  li.appendChild(a);
  if (detail) li.appendChild(document.createTextNode(' ' + detail));
  return li;
}

async function loadBooks() {
  const r = await api('GET', withDb('/api/books'));
  const list = $('books');
  list.replaceChildren();
  if (r.status !== 200) return;
  for (const b of r.data.books) {
    list.appendChild(bookItem(databaseId, b.path, '(' + Math.ceil(b.size / 1024) + ' KB, ' +
      b.modified.replace('T', ' ').replace('Z', ' UTC') + ')'));
  }
  if (r.data.books.length === 0) showList('books', ['Nenhum livro gravado deste banco.'], '', true);
  document.body.dataset.books = String(r.data.books.length);
}

async function loadAudit() {
  const r = await api('GET', withDb('/api/audit'));
  const body = $('audit').querySelector('tbody');
  body.replaceChildren();
  if (r.status !== 200) return;
  for (const e of r.data.entries) {
    const tr = document.createElement('tr');
    for (const text of [e.when.replace('T', ' ').replace('Z', ''), e.user, e.action, e.what, e.result]) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.appendChild(td);
    }
    body.appendChild(tr);
  }
  document.body.dataset.audit = String(r.data.entries.length);
}

async function print() {
  if (busy) return;
  if (chosenEstablishments().length === 0 && establishments.length > 1 && $('confirm-all').hidden) {
    $('confirm-all-text').textContent = 'Nenhum estabelecimento marcado: imprimir os livros de todos os ' +
      establishments.length + ' estabelecimentos?';
    $('confirm-all').hidden = false;
    return;
  }
  $('confirm-all').hidden = true;
  setBusy(true);
  hideResults();
  $('download').hidden = true;
  $('preview').hidden = true;
  document.body.dataset.printState = 'running';
  showList('messages', []);
  try {
    const r = await api('POST', '/api/print', choices());
    if (r.status === 400) {
      showErrors(r.data.errors || {});
      setState(r.data.error || 'Corrija os campos marcados.', true);
      document.body.dataset.printState = 'refused';
      return;
    }
    if (r.status !== 202) {
      setState(r.data.error || 'A impressão não começou.', true);
      document.body.dataset.printState = 'refused';
      return;
    }
    setState('Imprimindo…');
    await followPrint();
  } finally {
    setBusy(false);
  }
}

let previewEnded = true;

async function showPreviewPage(n) {
  previewPage = Math.min(Math.max(n, 1), previewPages);
  showPreviewLabel();
  $('preview-img').src = '/api/preview/page?n=' + previewPage + '&v=' + Date.now();
  $('prev-page').disabled = previewPage <= 1;
  $('next-page').disabled = previewPage >= previewPages;
}

function showPreviewLabel() {
  $('preview-label').textContent = 'Página ' + previewPage + ' de ' +
    (previewEnded ? previewPages : previewPages + ' até agora…');
  $('next-page').disabled = previewPage >= previewPages;
}

/// The preview answers at once: its first page shows while the rest are laid out.
async function preview() {
  if (busy) return;
  setBusy(true);
  hideResults();
  $('preview').hidden = true;
  setState('Preparando a pré-visualização…');
  document.body.dataset.previewState = 'running';
  try {
    const r = await api('POST', '/api/preview/start', choices());
    showErrors((r.data && r.data.errors) || {});
    if (r.status !== 202) {
      setState(r.data.error || 'A pré-visualização falhou.', true);
      document.body.dataset.previewState = 'failed';
      return;
    }
    previewEnded = false;
    previewPages = 0;
    let s = r.data;
    for (;;) {
      previewEnded = s.state !== 'running';
      const before = previewPages;
      previewPages = s.pages;
      if (before === 0 && previewPages > 0) {
        $('preview').hidden = false;
        await showPreviewPage(1);
      } else if (previewPages > 0) {
        showPreviewLabel();
      }
      if (previewEnded) break;
      setState('Pré-visualização: diagramando a página ' + (s.laidOut + 1) + ' de …' +
        (s.total ? ' (estabelecimento ' + s.done + ' de ' + s.total + ')' : ''));
      await sleep(300);
      const next = await api('GET', '/api/preview/status');
      if (next.status !== 200) { setState(next.data.error || 'A pré-visualização falhou.', true); return; }
      s = next.data;
    }
    showList('messages', s.messages);
    document.body.dataset.previewState = s.state;
    if (s.state === 'failed') { setState('A pré-visualização falhou: ' + (s.error || ''), true); return; }
    if (previewPages === 0) { $('preview').hidden = true; setState('Nenhuma página para mostrar.', true); return; }
    setState('Pré-visualização: ' + previewPages + ' página(s).');
  } finally {
    setBusy(false);
  }
}

async function check() {
  if (busy) return;
  setBusy(true);
  hideResults();
  document.body.dataset.checkState = 'running';
  setState('Verificando os dados…');
  try {
    const r = await api('POST', '/api/check', choices());
    showErrors((r.data && r.data.errors) || {});
    if (r.status !== 200) {
      setState(r.data.error || 'A verificação falhou.', true);
      document.body.dataset.checkState = 'failed';
      return;
    }
    const list = $('findings');
    list.replaceChildren();
    for (const f of r.data.findings) showList('findings', [f.text], 'finding-' + f.severity, true);
    if (r.data.findings.length === 0) showList('findings', ['Nenhum problema encontrado.']);
    $('check-summary').textContent = r.data.summary;
    $('check-summary').classList.toggle('failed', r.data.stopsPrint);
    $('check-result').hidden = false;
    setState(r.data.stopsPrint ? 'A verificação encontrou erros.' : 'Verificação concluída.',
      r.data.stopsPrint);
    document.body.dataset.checkState = 'done';
  } finally {
    setBusy(false);
  }
}

async function reloadLists() {
  const r = await api('GET', withDb('/api/info'));
  if (r.status !== 200) return;
  fillEstablishments(r.data.establishments);
  fillAccountants(r.data.accountants);
}

async function importEfd() {
  if (busy) return;
  const files = Array.from($('efd-files').files);
  if (files.length === 0) { setState('Escolha um ou mais arquivos da EFD.', true); return; }
  const size = files.reduce((sum, f) => sum + f.size, 0);
  if (size > MAX_UPLOAD_BYTES) {
    setState('Os arquivos escolhidos passam do limite de 64 MB por envio; importe-os em partes.', true);
    return;
  }
  setBusy(true);
  hideResults();
  document.body.dataset.importState = 'running';
  setState('Importando ' + files.length + ' arquivo(s) da EFD…');
  try {
    const form = new FormData();
    form.append('reductionColumn', $('reductionColumn').value);
    form.append('regime', $('regime').value.trim());
    form.append('regimeFrom', $('regimeFrom').value.trim());
    for (const f of files) form.append('files', f, f.name);
    const r = await api('POST', withDb('/api/import'), undefined, form);
    const fieldErrors = r.status === 400 && r.data.errors && !Array.isArray(r.data.errors) ? r.data.errors : {};
    for (const field of ['reductionColumn', 'regime', 'regimeFrom']) {
      $('err-' + field).textContent = fieldErrors[field] || '';
      $(field).classList.toggle('invalid', !!fieldErrors[field]);
    }
    const known = r.status === 200 || r.status === 422;
    showList('import-months', known ? r.data.months.map((m) => m.text) : []);
    showList('import-findings', known ? r.data.errors : [], 'import-erro');
    showList('import-findings', known ? r.data.warnings : [], 'import-aviso', true);
    const summary = known ? r.data.summary : (r.data.error || 'A importação falhou.');
    $('import-summary').textContent = summary;
    $('import-summary').classList.toggle('failed', r.status !== 200);
    $('import-result').hidden = false;
    setState(summary, r.status !== 200);
    document.body.dataset.importState = r.status === 200 ? 'done' : 'failed';
    if (r.status === 200) {
      $('efd-files').value = '';
      await reloadLists();
      await refreshForm();
    }
  } finally {
    setBusy(false);
  }
}

function formatDateInput(input) {
  input.addEventListener('input', (event) => {
    if (event.inputType && !event.inputType.startsWith('insert')) return;  // erasing: as typed
    const digits = input.value.replace(/\D/g, '').slice(0, 8);
    if (/^\d{4}-/.test(input.value)) return;  // aaaa-mm-dd as typed
    let text = digits.slice(0, 2);
    if (digits.length > 2) text += '/' + digits.slice(2, 4);
    if (digits.length > 4) text += '/' + digits.slice(4);
    if (input.value !== text) input.value = text;
  });
}

function fillDatabases(list) {
  const select = $('database-select');
  select.replaceChildren();
  for (const d of list) {
    const option = document.createElement('option');
    option.value = d.id;
    option.textContent = d.label;
    select.appendChild(option);
  }
  select.value = databaseId;
  select.hidden = list.length < 2;
  $('database').hidden = list.length >= 2;
  document.querySelector('.db-label').hidden = list.length < 2;
}

async function loadDatabase() {
  const r = await api('GET', withDb('/api/info'));
  if (r.status !== 200) { setState(r.data.error || 'Não foi possível ler o banco de dados.', true); return false; }
  databaseId = r.data.databaseId;
  $('database').textContent = 'Banco: ' + r.data.database;
  fillDatabases(r.data.databases);
  for (const box of document.querySelectorAll('#est-list input')) box.checked = false;
  fillEstablishments(r.data.establishments);
  fillAccountants(r.data.accountants);
  $('books-folder').textContent = 'Pasta dos livros: ' + r.data.outputFolder;
  await loadBooks();
  await loadAudit();
  loadRuns();
  return true;
}

function showLogin(message) {
  $('main').hidden = true;
  $('login').hidden = false;
  $('btn-logout').hidden = true;
  $('account').textContent = '';
  $('login-error').textContent = message || '';
  document.body.dataset.login = 'shown';
  $('login-user').focus();
}

async function login(event) {
  event.preventDefault();
  $('btn-login').disabled = true;
  try {
    const r = await api('POST', '/api/login', { user: $('login-user').value.trim(), password: $('login-password').value });
    $('login-password').value = '';
    if (r.status !== 200) {
      $('login-error').textContent = r.data.error || 'Não foi possível entrar.';
      document.body.dataset.login = r.status === 429 ? 'wait' : 'refused';
      return;
    }
    await begin(r.data);
  } finally {
    $('btn-login').disabled = false;
  }
}

async function logout() {
  await api('POST', '/api/logout', {});
  session = null;
  token = '';
  showLogin('');
}

async function begin(s) {
  session = s;
  token = s.token;
  $('login').hidden = true;
  $('main').hidden = false;
  $('account').textContent = s.office ? s.user + ' (' + s.roles + ')' : '';
  $('btn-logout').hidden = !s.office;
  document.body.dataset.login = 'done';
  if (!(await loadDatabase())) return;
  if (!started) {
    started = true;
    wire();
    renderEstablishments();  // a search typed while the lists were loading
    setInterval(loadRuns, RUNS_REFRESH_MS);
  }
  setBusy(false);
  await refreshForm();
}

function wire() {
  formatDateInput($('regimeFrom'));
  for (const id of ['from', 'to', 'fiscalYearEnd']) {
    formatDateInput($(id));
    $(id).addEventListener('change', refreshForm);
  }
  for (const id of ['layout-graphic', 'layout-text', 'terms', 'partnerSigns', 'accountantSigns',
    'accountantCode', 'updateNumbering']) {
    $(id).addEventListener('change', refreshForm);
  }
  $('est-search').addEventListener('input', renderEstablishments);
  $('est-all').addEventListener('click', () => {
    for (const li of $('est-list').children) if (!li.hidden) li.querySelector('input').checked = true;
    renderEstablishments();
    refreshForm();
  });
  $('est-none').addEventListener('click', () => {
    for (const box of document.querySelectorAll('#est-list input')) box.checked = false;
    renderEstablishments();
    refreshForm();
  });
  $('database-select').addEventListener('change', async () => {
    databaseId = $('database-select').value;
    hideResults();
    $('download').hidden = true;
    $('preview').hidden = true;
    await loadDatabase();
    await refreshForm();
  });
  $('btn-print').addEventListener('click', print);
  $('confirm-all-yes').addEventListener('click', print);
  $('confirm-all-no').addEventListener('click', () => { $('confirm-all').hidden = true; });
  $('btn-preview').addEventListener('click', preview);
  $('btn-check').addEventListener('click', check);
  $('btn-import').addEventListener('click', importEfd);
  $('btn-audit').addEventListener('click', loadAudit);
  $('btn-runs').addEventListener('click', loadRuns);
  $('prev-page').addEventListener('click', () => showPreviewPage(previewPage - 1));
  $('next-page').addEventListener('click', () => showPreviewPage(previewPage + 1));
}

async function start() {
  $('login-form').addEventListener('submit', login);
  $('btn-logout').addEventListener('click', logout);
  setBusy(true);
  const r = await api('GET', '/api/session');
  if (r.status === 401 && r.data.office) { showLogin(''); return; }
  if (r.status !== 200) {
    $('main').hidden = false;
    setState(r.data.error || 'O servidor não respondeu.', true);
    return;
  }
  await begin(r.data);
}

start();
