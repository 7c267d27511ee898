// The vantrel extension's background: Chromium runs it as the service worker, Firefox as the
// background script. It hands the address of a Drive / Docs page (toolbar button, keyboard
// shortcut, context menu) or of a link (context menu) to vantrel-browser-host by native
// messaging and shows the host's answer as a notification. It never reads page contents: the
// tab's address comes with the click (activeTab), the link's with the context menu.
//
// The handlers are named functions on globalThis, so that they can be called directly, as the
// browser tests do.
'use strict';

// The host's name and how a missing host shows: host.js, which Firefox loads before this script.
globalThis.importScripts?.('host.js');

// Firefox offers promise-based APIs as `browser`; Chromium's `chrome` returns promises too.
const api = globalThis.browser ?? globalThis.chrome;

const DRIVE_HOSTS = ['drive.google.com', 'docs.google.com'];
const DRIVE_PATTERNS = DRIVE_HOSTS.flatMap((host) => [`https://${host}/*`, `http://${host}/*`]);
const MENU_LINK = 'vantrel-open-link';
const MENU_PAGE = 'vantrel-open-page';
const MENU_TITLE = 'ローカルで開く';
const NOTIFICATION_TITLE = 'Vantrel';
const OPEN_MODES = ['files', 'terminal', 'both'];
const DEFAULT_SETTINGS = { open: 'files', promo: true };

const PARENT_FALLBACK_PREFIX = '未同期のため親を開きました: ';
const NOT_DRIVE_MESSAGE = 'このページは Google Drive / Docs ではありません。';
const HOST_MISSING_MESSAGE =
  'vantrel-browser-host がインストールされていません。今回は vantrel: リンクで開きます。' +
  'この通知をクリックすると、インストールの手順を表示します。';
// The notification that says the host is missing; a click on it opens the help.
const HOST_MISSING_NOTIFICATION = 'vantrel-host-missing';
const HELP_PAGE = 'options.html#help';
const HOST_FAILED_PREFIX = 'vantrel-browser-host から応答がありません: ';
const BAD_ANSWER_MESSAGE = 'vantrel-browser-host の応答を読めませんでした。';

function isDriveAddress(address) {
  if (typeof address !== 'string') return false;
  let url;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  return (url.protocol === 'https:' || url.protocol === 'http:') &&
    DRIVE_HOSTS.includes(url.hostname.toLowerCase());
}

// The "vantrel:" link, built exactly as the bookmarklet builds it.
function protocolLink(address) {
  return 'vantrel://open?url=' + encodeURIComponent(address);
}

async function loadSettings() {
  const stored = await api.storage.local.get(DEFAULT_SETTINGS);
  return {
    open: OPEN_MODES.includes(stored.open) ? stored.open : DEFAULT_SETTINGS.open,
    promo: typeof stored.promo === 'boolean' ? stored.promo : DEFAULT_SETTINGS.promo,
  };
}

// The notification text for one answer of the host.
function describeAnswer(answer) {
  if (answer && answer.ok === true && typeof answer.path === 'string') {
    const lines = [answer.source === 'parent_fallback'
      ? PARENT_FALLBACK_PREFIX + answer.path : answer.path];
    if (typeof answer.note === 'string' && answer.note !== '') lines.push(answer.note);
    return lines.join('\n');
  }
  if (answer && answer.ok === false && typeof answer.code === 'string') {
    return `[${answer.code}] ${answer.message ?? ''}`;
  }
  return BAD_ANSWER_MESSAGE;
}

// Shows one notification; `id` (optional) names it, for the click handler.
async function notify(message, id) {
  const options = {
    type: 'basic',
    iconUrl: api.runtime.getURL('icons/vantrel-128.png'),
    title: NOTIFICATION_TITLE,
    message,
  };
  await (id ? api.notifications.create(id, options) : api.notifications.create(options));
}

// A click on the notification that says the host is missing opens the help in a tab.
async function onNotificationClicked(id) {
  if (id !== HOST_MISSING_NOTIFICATION) return undefined;
  await api.notifications.clear(id);
  const url = api.runtime.getURL(HELP_PAGE);
  await api.tabs.create({ url });
  return url;
}

// Without the host the "vantrel:" link still reaches the command where it is registered: the
// tab goes to it, as with the bookmarklet.
async function openThroughLink(address, tabId) {
  const link = protocolLink(address);
  if (typeof tabId === 'number' && tabId >= 0) {
    await api.tabs.update(tabId, { url: link });
  } else {
    await api.tabs.create({ url: link });
  }
  return link;
}

// Hands one address to the host with the options' settings and shows what came back. Resolves
// to what it did, for the caller to inspect: the request, the answer or the error, the text
// shown, and the "vantrel:" link when it fell back to it.
async function openAddress(address, tabId) {
  if (!isDriveAddress(address)) {
    await notify(NOT_DRIVE_MESSAGE);
    return { address, message: NOT_DRIVE_MESSAGE };
  }
  const settings = await loadSettings();
  const request = { url: address, open: settings.open, promo: settings.promo };
  let answer;
  try {
    answer = await api.runtime.sendNativeMessage(vantrelHost.NAME, request);
  } catch (error) {
    const text = String(error?.message ?? error);
    if (vantrelHost.isMissing(text)) {
      await notify(HOST_MISSING_MESSAGE, HOST_MISSING_NOTIFICATION);
      const link = await openThroughLink(address, tabId);
      return { address, request, error: text, message: HOST_MISSING_MESSAGE, link };
    }
    const message = HOST_FAILED_PREFIX + text;
    await notify(message);
    return { address, request, error: text, message };
  }
  const message = describeAnswer(answer);
  await notify(message);
  return { address, request, answer, message };
}

// The toolbar button and its keyboard shortcut. The click grants the tab's address
// (activeTab); Firefox shows the button everywhere, so another page gets a short message.
async function onActionClicked(tab) {
  return openAddress(tab?.url, tab?.id);
}

// The context-menu entry: the link's address on a link, the page's address on a page.
async function onMenuClicked(info, tab) {
  const address = info.menuItemId === MENU_LINK ? info.linkUrl : (info.pageUrl ?? tab?.url);
  return openAddress(address, tab?.id);
}

async function createMenus() {
  await api.contextMenus.removeAll();
  api.contextMenus.create({
    id: MENU_LINK, title: MENU_TITLE, contexts: ['link'], targetUrlPatterns: DRIVE_PATTERNS,
  });
  api.contextMenus.create({
    id: MENU_PAGE, title: MENU_TITLE, contexts: ['page'], documentUrlPatterns: DRIVE_PATTERNS,
  });
}

// Chromium: the button is greyed out except on Drive and Docs pages. declarativeContent
// decides that from the address inside the browser and grants the extension nothing. Firefox
// has no declarativeContent.
async function restrictActionToDrive() {
  const rules = api.declarativeContent;
  if (!rules) return;
  await api.action.disable();
  await new Promise((resolve) => rules.onPageChanged.removeRules(undefined, resolve));
  await new Promise((resolve) => rules.onPageChanged.addRules([{
    conditions: DRIVE_HOSTS.map((host) => new rules.PageStateMatcher({
      pageUrl: { hostEquals: host, schemes: ['https', 'http'] },
    })),
    actions: [new rules.ShowAction()],
  }], resolve));
}

async function onInstalled() {
  await Promise.all([createMenus(), restrictActionToDrive()]);
}

Object.assign(globalThis, {
  vantrel: {
    onActionClicked, onMenuClicked, onInstalled, onNotificationClicked, openAddress,
    describeAnswer, protocolLink, isDriveAddress, loadSettings,
  },
});

api.action.onClicked.addListener(onActionClicked);
api.contextMenus.onClicked.addListener(onMenuClicked);
api.notifications.onClicked.addListener(onNotificationClicked);
api.runtime.onInstalled.addListener(onInstalled);
api.runtime.onStartup?.addListener(() => restrictActionToDrive());
