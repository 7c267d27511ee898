// The options page: the open mode and the terminal's promo lines, kept in storage.local under
// the names the background reads ("open", "promo").
'use strict';

const api = globalThis.browser ?? globalThis.chrome;
const DEFAULT_SETTINGS = { open: 'files', promo: true };
const form = document.getElementById('settings');
const status = document.getElementById('status');

async function show() {
  const settings = await api.storage.local.get(DEFAULT_SETTINGS);
  const radio = form.querySelector(`input[name="open"][value="${settings.open}"]`) ??
    form.querySelector(`input[name="open"][value="${DEFAULT_SETTINGS.open}"]`);
  radio.checked = true;
  form.elements.promo.checked = settings.promo !== false;
}

async function save() {
  await api.storage.local.set({
    open: form.elements.open.value,
    promo: form.elements.promo.checked,
  });
  status.textContent = '保存しました';
}

form.addEventListener('change', save);
show();
