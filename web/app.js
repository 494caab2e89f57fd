// The parameter form: every change asks the server for the form's state; the rules live there.
'use strict';

const token = new URLSearchParams(location.search).get('t') || '';
const $ = (id) => document.getElementById(id);
const FIELDS = ['from', 'to', 'layout', 'terms', 'partnerSigns', 'accountantSigns',
  'accountantCode', 'fiscalYearEnd', 'updateNumbering', 'establishments'];

let establishments = [];
let formRequest = 0;
let busy = false;
let previewPages = 0;
let previewPage = 1;
const MAX_UPLOAD_BYTES = 64 * 1024 * 1024;

async function api(method, path, body, raw) {
  const options = { method, headers: { 'X-Livro-Token': token } };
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
  return { status: response.status, data };
}

function chosenEstablishments() {
  return Array.from(document.querySelectorAll('#est-list input:checked')).map((i) => i.value);
}

function choices() {
  return {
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
}

function renderEstablishments() {
  const query = $('est-search').value.trim().toLowerCase();
  for (const li of $('est-list').children) {
    const text = li.dataset.search;
    li.hidden = query !== '' && !text.includes(query);
  }
  const n = chosenEstablishments().length;
  $('est-count').textContent = n === 0 ? 'nenhum marcado: todos' : n + ' marcado(s)';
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
      const r = await api('POST', '/api/print/answer', { button: index });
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

async function followPrint() {
  for (;;) {
    const r = await api('GET', '/api/print/status');
    const s = r.data;
    if (r.status !== 200) { setState(s.error || 'Erro ao acompanhar a impressão.', true); return; }
    showList('messages', s.messages);
    showQuestion(s.question);
    if (s.state === 'running' || s.state === 'asking') {
      showProgress(s);
      setState(s.state === 'asking' ? 'A impressão espera a sua resposta.' : 'Imprimindo…');
      await sleep(300);
      continue;
    }
    $('progress').hidden = true;
    if (s.state === 'done') {
      const link = $('download');
      link.href = '/api/print/file?t=' + encodeURIComponent(token) + '&n=' + Date.now();
      link.download = s.file;
      link.textContent = 'Baixar ' + s.file + ' (' + s.pageCount + ' página(s))';
      link.hidden = false;
      setState('Livro impresso: ' + s.pageCount + ' página(s).');
    } else if (s.state === 'cancelled') {
      setState('Impressão cancelada.', true);
    } else if (s.state === 'empty') {
      setState('Nenhuma página foi impressa.', true);
    } else if (s.state === 'failed') {
      setState('A impressão falhou: ' + (s.error || ''), true);
    }
    document.body.dataset.printState = s.state;
    return;
  }
}

async function print() {
  if (busy) return;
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

async function showPreviewPage(n) {
  previewPage = Math.min(Math.max(n, 1), previewPages);
  $('preview-label').textContent = 'Página ' + previewPage + ' de ' + previewPages;
  $('preview-img').src = '/api/preview/page?n=' + previewPage + '&t=' + encodeURIComponent(token) +
    '&v=' + Date.now();
  $('prev-page').disabled = previewPage <= 1;
  $('next-page').disabled = previewPage >= previewPages;
}

async function preview() {
  if (busy) return;
  setBusy(true);
  hideResults();
  $('preview').hidden = true;
  setState('Preparando a pré-visualização…');
  try {
    const r = await api('POST', '/api/preview', choices());
    showErrors((r.data && r.data.errors) || {});
    if (r.status !== 200) { setState(r.data.error || 'A pré-visualização falhou.', true); return; }
    showList('messages', r.data.messages);
    previewPages = r.data.pages;
    if (previewPages === 0) { setState('Nenhuma página para mostrar.', true); return; }
    setState('Pré-visualização: ' + previewPages + ' página(s).');
    $('preview').hidden = false;
    await showPreviewPage(1);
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
  const r = await api('GET', '/api/info');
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
    const r = await api('POST', '/api/import', undefined, form);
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

async function start() {
  setBusy(true);
  const r = await api('GET', '/api/info');
  if (r.status !== 200) { setState(r.data.error || 'Não foi possível ler o banco de dados.', true); return; }
  $('database').textContent = 'Banco: ' + r.data.database;
  fillEstablishments(r.data.establishments);
  fillAccountants(r.data.accountants);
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
  $('btn-print').addEventListener('click', print);
  $('btn-preview').addEventListener('click', preview);
  $('btn-check').addEventListener('click', check);
  $('btn-import').addEventListener('click', importEfd);
  $('prev-page').addEventListener('click', () => showPreviewPage(previewPage - 1));
  $('next-page').addEventListener('click', () => showPreviewPage(previewPage + 1));
  setBusy(false);
  await refreshForm();
}

start();
