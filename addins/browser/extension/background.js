// The extension's core: catches the browser's downloads for the program, runs the context-menu
// commands and keeps the port to the program's host, whose speed samples and state feed the toolbar
// button's window. Which download is the program's is decided by the host, with the program's rules.
'use strict';
const api = globalThis.browser ?? globalThis.chrome;
const HOST = 'kelvane.host';
const CLICK_MEMORY_MS = 15000;
const SAMPLE_COUNT = 60;

let port = null;
let nextId = 1;
const waiting = new Map();
const samples = [];
let scale = 0;
let state = null;
const watchers = new Set();
// The last click on a link per address, with its keys; the last POST body per address.
const clicks = new Map();
const posts = new Map();

function tell(message) {
  for (const watcher of watchers) watcher.postMessage(message);
}

function onHostMessage(message) {
  if (message.id != null && waiting.has(message.id)) {
    waiting.get(message.id)(message);
    waiting.delete(message.id);
  }
  if (message.type === 'sample') {
    scale = message.scale;
    samples.unshift(message.value);
    samples.length = Math.min(samples.length, SAMPLE_COUNT);
    tell({ type: 'samples', scale, samples });
  } else if (message.type === 'state' || message.type === 'search') {
    state = message;
    tell({ type: 'state', state });
  }
}

function connect() {
  if (port) return port;
  port = api.runtime.connectNative(HOST);
  port.onMessage.addListener(onHostMessage);
  port.onDisconnect.addListener(() => {
    port = null;
    for (const answer of waiting.values()) answer({ error: 'the program\'s host is not there' });
    waiting.clear();
    state = null;
    tell({ type: 'state', state: null });
  });
  return port;
}

// One question to the host; a host that cannot be reached answers an error.
function ask(message) {
  return new Promise((resolve) => {
    const id = nextId++;
    waiting.set(id, resolve);
    try {
      connect().postMessage({ ...message, id });
    } catch (error) {
      waiting.delete(id);
      resolve({ error: String(error) });
    }
  });
}

async function cookiesFor(url) {
  try {
    const cookies = await api.cookies.getAll({ url });
    return cookies.map((c) => `${c.name}=${c.value}`).join('; ');
  } catch {
    return '';
  }
}

function keysFor(url) {
  const click = clicks.get(url);
  if (!click || Date.now() - click.time > CLICK_MEMORY_MS) return { alt: false, ctrl: false };
  clicks.delete(url);
  return click;
}

// The program's answer for one download the browser is about to make: true when the program took it.
async function takenByProgram(item) {
  const url = item.finalUrl || item.url;
  if (!/^(https?|ftp):/i.test(url)) return false;
  const keys = keysFor(item.url);
  const post = posts.get(item.url) ?? '';
  posts.delete(item.url);
  const answer = await ask({
    type: 'download', url, referer: item.referrer ?? '', cookies: await cookiesFor(url), post,
    alt: keys.alt, ctrl: keys.ctrl,
  });
  if (answer.action === 'features' && answer.url) api.tabs.create({ url: answer.url });
  return answer.action === 'catch' && answer.taken === true;
}

async function forget(id) {
  try { await api.downloads.cancel(id); } catch {}
  try { await api.downloads.erase({ id }); } catch {}
}

// Chromium holds a download until every listener named its file: the program's answer comes first,
// and a download the program took never reaches the disk.
if (api.downloads.onDeterminingFilename) {
  api.downloads.onDeterminingFilename.addListener((item, suggest) => {
    takenByProgram(item).then((taken) => {
      if (taken) forget(item.id);
      else suggest();
    });
    return true;
  });
} else {
  // Elsewhere the download is held while the program answers, and goes on when it refuses.
  api.downloads.onCreated.addListener(async (item) => {
    if (item.state !== 'in_progress') return;
    try { await api.downloads.pause(item.id); } catch {}
    if (await takenByProgram(item)) forget(item.id);
    else api.downloads.resume(item.id).catch(() => {});
  });
}

api.webRequest.onBeforeRequest.addListener((details) => {
  if (details.method !== 'POST' || !details.requestBody) return;
  const body = details.requestBody;
  let text = '';
  if (body.formData) {
    text = new URLSearchParams(Object.entries(body.formData).flatMap(([k, vs]) => vs.map((v) => [k, v])))
      .toString();
  } else if (body.raw) {
    text = body.raw.map((part) => (part.bytes ? new TextDecoder().decode(part.bytes) : '')).join('');
  }
  posts.set(details.url, text);
  if (posts.size > 50) posts.delete(posts.keys().next().value);
}, { urls: ['<all_urls>'], types: ['main_frame', 'sub_frame'] }, ['requestBody']);

async function pageLinks(tab) {
  try {
    return (await api.tabs.sendMessage(tab.id, { type: 'links' }, { frameId: 0 })) ?? [];
  } catch {
    return [];
  }
}

async function selectionFor(tab, href) {
  try {
    return (await api.tabs.sendMessage(tab.id, { type: 'selection', href })) ?? '';
  } catch {
    return '';
  }
}

// The commands of the context menu and of the toolbar button's window.
const commands = {
  async 'download-link'(tab, info) {
    const url = info.linkUrl;
    return ask({
      type: 'link', url, referer: info.pageUrl ?? tab.url, cookies: await cookiesFor(url),
      description: info.selectionText || await selectionFor(tab, url),
    });
  },
  async 'download-all'(tab) {
    const links = await pageLinks(tab);
    if (!links.length) return { taken: false, count: 0 };
    return ask({ type: 'links', links, referer: tab.url });
  },
  async 'add-page'(tab) {
    return ask({ type: 'link', url: tab.url, referer: tab.url, cookies: await cookiesFor(tab.url) });
  },
};

function createMenus() {
  api.contextMenus.removeAll(() => {
    api.contextMenus.create({ id: 'download-link', title: 'Download with Kelvane', contexts: ['link'] });
    api.contextMenus.create({
      id: 'download-all', title: 'Download all links with Kelvane', contexts: ['page', 'link', 'selection'],
    });
  });
}
createMenus();

api.contextMenus.onClicked.addListener((info, tab) => {
  const command = commands[info.menuItemId];
  if (command && tab) command(tab, info);
});

// Only the extension's own pages run commands; pages report their clicks.
function fromOwnPage(sender) {
  return sender.id === api.runtime.id && !sender.tab?.url?.match(/^(https?|ftp|file):/i) &&
    String(sender.url ?? '').startsWith(api.runtime.getURL(''));
}

api.runtime.onMessage.addListener((message, sender, reply) => {
  if (sender.id !== api.runtime.id) return false;
  if (message.type === 'click') {
    clicks.set(message.href, { alt: !!message.alt, ctrl: !!message.ctrl, time: Date.now() });
    if (clicks.size > 50) clicks.delete(clicks.keys().next().value);
    return false;
  }
  if (!fromOwnPage(sender)) return false;
  const run = async () => {
    if (message.type === 'menu') {
      const tab = await api.tabs.get(message.tabId);
      return commands[message.command]?.(tab, message.info ?? {}) ?? { error: 'unknown command' };
    }
    if (message.type === 'host') return ask(message.message);
    return { error: 'unknown message' };
  };
  run().then(reply, (error) => reply({ error: String(error) }));
  return true;
});

api.runtime.onConnect.addListener((watcher) => {
  if (watcher.sender?.id !== api.runtime.id || watcher.name !== 'popup') return;
  watchers.add(watcher);
  watcher.onDisconnect.addListener(() => watchers.delete(watcher));
  watcher.postMessage({ type: 'samples', scale, samples });
  ask({ type: 'state' });
});

// The host is started with the browser, so that the program's samples and state arrive from the start.
connect();
