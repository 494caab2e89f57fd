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

function showList(id, items, cls) {
  const list = $(id);
  list.replaceChildren();
  for (const text of items || []) {
    const li = document.createElement('li');
    li.textContent = text;
    if (cls) li.className = cls;
    list.appendChild(li);
  }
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
  for (const a of list) {
    const option = document.createElement('option');
    option.value = a.code;
    option.textContent = a.code + ' – ' + a.name + (a.crc ? ' (CRC ' + a.crc + ')' : '');
    select.appendChild(option);
  }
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
  $('prev-page').addEventListener('click', () => showPreviewPage(previewPage - 1));
  $('next-page').addEventListener('click', () => showPreviewPage(previewPage + 1));
  setBusy(false);
  await refreshForm();
}

start();
