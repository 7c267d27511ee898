// The options page: the host's status (asked with the version request, which opens nothing),
// the open mode and the terminal's promo lines, kept in storage.local under the names the
// background reads ("open", "promo"), and the help.
'use strict';

const api = globalThis.browser ?? globalThis.chrome;
const DEFAULT_SETTINGS = { open: 'files', promo: true };
const form = document.getElementById('settings');
const saved = document.getElementById('saved');
const hostBox = document.getElementById('host');
const hostText = document.getElementById('host-text');
const hostSteps = document.getElementById('host-steps');

// runtime.getPlatformInfo's names of the systems the help has install steps for.
const SYSTEM_NAMES = { linux: 'Linux', mac: 'macOS', win: 'Windows' };

async function show() {
  const settings = await api.storage.local.get(DEFAULT_SETTINGS);
  const radio = form.querySelector(`input[name="open"][value="${settings.open}"]`) ??
    form.querySelector(`input[name="open"][value="${DEFAULT_SETTINGS.open}"]`);
  radio.checked = true;
  form.elements.promo.checked = settings.promo !== false;
  // Set last: the tests wait for it before reading the form.
  form.dataset.shown = 'true';
}

async function save() {
  await api.storage.local.set({
    open: form.elements.open.value,
    promo: form.elements.promo.checked,
  });
  saved.textContent = '保存しました';
}

// The help's install steps for `os`, or null for a system without a host.
function stepsFor(os) {
  return document.querySelector(`.steps[data-os="${os}"]`);
}

// The status line for one answer of vantrelHost.askVersion.
function describeHost(status) {
  switch (status.state) {
    case 'ok': {
      const own = api.runtime.getManifest().version;
      return `vantrel-browser-host はインストール済みで、応答しています（バージョン ${status.version}）。` +
        (status.version === own ? '' : `拡張機能のバージョン ${own} とは異なります。`);
    }
    case 'old':
      return 'vantrel-browser-host が古く、バージョンを答えられません。新しいバージョンをインストールしてください。';
    case 'failed':
      return `vantrel-browser-host は登録されていますが、正しく応答しません（${status.error}）。インストールし直してください。`;
    default:
      return 'vantrel-browser-host が見つかりません。インストールしてください。';
  }
}

// Asks the host and shows the result; without a working host, the steps for this system.
async function checkHost() {
  hostBox.dataset.state = 'checking';
  hostText.textContent = 'vantrel-browser-host を確認しています…';
  hostSteps.replaceChildren();
  const [{ os }, status] = await Promise.all([
    api.runtime.getPlatformInfo(), vantrelHost.askVersion(api),
  ]);
  const steps = stepsFor(os);
  steps?.querySelector('.this-system')?.replaceChildren('（このパソコン）');
  hostBox.dataset.os = os;
  hostText.textContent = describeHost(status);
  if (status.state !== 'ok') {
    const intro = document.createElement('p');
    intro.textContent = steps ? `このパソコン（${SYSTEM_NAMES[os]}）での手順:` :
      `この OS（${os}）用のブラウザホストはありません。vantrel: リンクかブックマークレットを使ってください。`;
    hostSteps.append(intro);
    if (steps) hostSteps.append(steps.querySelector('ol').cloneNode(true));
  }
  // Set last: the tests wait for the state to leave "checking".
  hostBox.dataset.state = status.state;
}

form.addEventListener('change', save);
document.getElementById('recheck').addEventListener('click', checkHost);
show();
checkHost();
