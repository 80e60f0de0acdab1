// The toolbar button's window: the band's commands, and the program's speed graph.
'use strict';
const api = globalThis.browser ?? globalThis.chrome;
const $ = (id) => document.getElementById(id);
const COLUMNS = 60;
const HEIGHT = 21;
const ZOOM = 4;

// The page the commands act on: the window's active tab, or the one named when this page is opened
// as a tab of its own.
async function targetTab() {
  const named = Number(new URLSearchParams(location.search).get('tab'));
  if (named) return api.tabs.get(named);
  const [tab] = await api.tabs.query({ active: true, lastFocusedWindow: true });
  return tab;
}

function host(message) {
  return api.runtime.sendMessage({ type: 'host', message });
}

async function menu(command) {
  const tab = await targetTab();
  if (!tab) return;
  const answer = await api.runtime.sendMessage({ type: 'menu', command, tabId: tab.id });
  showAnswer(answer);
}

function showAnswer(answer) {
  const status = $('status');
  if (answer?.error) {
    status.textContent = answer.error;
    status.className = 'status off';
  } else if (answer?.count !== undefined) {
    status.textContent = `${answer.count} links handed to Kelvane`;
    status.className = 'status';
  }
}

function showState(state) {
  const on = !!state;
  for (const id of ['add-page', 'download-all', 'integration', 'speed', 'clipboard']) {
    $(id).disabled = !on || !state.installed;
  }
  $('start').disabled = on && !state.installed;
  if (!on) {
    $('status').textContent = 'Kelvane is not reachable';
    $('status').className = 'status off';
    return;
  }
  $('integration').checked = state.integration;
  $('clipboard').checked = state.clipboard;
  $('speed').value = String(state.speedMode);
  $('status').textContent = state.running ? 'Kelvane is running' : 'Kelvane is not running';
  $('status').className = 'status';
  const list = $('history');
  list.replaceChildren(...state.history.map((entry) => Object.assign(document.createElement('option'),
    { value: entry })));
  $('home').dataset.address = state.home;
  $('portal').dataset.address = state.portal;
}

// The graph as the band draws it, four times larger: light lines, the samples as columns from the
// bottom (newest on the left), the full scale in KB/s at the top right.
function drawGraph(scale, samples) {
  const canvas = $('graph');
  const g = canvas.getContext('2d');
  g.setTransform(ZOOM, 0, 0, ZOOM, 0, 0);
  g.fillStyle = 'rgb(198,224,148)';
  g.fillRect(0, 0, COLUMNS, HEIGHT);
  const perPixel = scale / HEIGHT;
  if (perPixel > 0) {
    g.fillStyle = 'rgb(90,110,49)';
    samples.slice(0, COLUMNS).forEach((sample, i) => {
      const height = Math.min(HEIGHT, sample / perPixel);
      g.fillRect(i, HEIGHT - height, 1, height);
    });
  }
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.font = '11px Tahoma, sans-serif';
  g.textAlign = 'right';
  g.textBaseline = 'top';
  const label = `${Math.floor(scale / 1024)} KB/s`;
  g.fillStyle = 'rgb(229,244,199)';
  g.fillText(label, canvas.width - 3, 3);
  g.fillStyle = 'rgb(90,110,49)';
  g.fillText(label, canvas.width - 4, 2);
}

function bind() {
  $('start').onclick = () => host({ type: 'command', command: 'start' });
  $('add-page').onclick = () => menu('add-page');
  $('download-all').onclick = () => menu('download-all');
  for (const id of ['home', 'portal']) {
    $(id).onclick = async () => {
      const tab = await targetTab();
      if ($(id).dataset.address && tab) api.tabs.update(tab.id, { url: $(id).dataset.address });
    };
  }
  $('integration').onchange = () => host({ type: 'command', command: 'integration' });
  $('clipboard').onchange = () => host({ type: 'command', command: 'clipboard' });
  $('speed').onchange = () => host({ type: 'command', command: 'speed', mode: Number($('speed').value) });
  const search = async () => {
    const text = $('search').value;
    if (!text.trim()) return;
    const answer = await host({ type: 'search', text, category: Number($('category').value) });
    const tab = await targetTab();
    if (answer?.address && tab) api.tabs.update(tab.id, { url: answer.address });
  };
  $('run-search').onclick = search;
  $('search').onkeyup = (event) => { if (event.key === 'Enter') search(); };
}

bind();
drawGraph(0, []);
showState(null);
const watcher = api.runtime.connect({ name: 'popup' });
watcher.onMessage.addListener((message) => {
  if (message.type === 'samples') drawGraph(message.scale, message.samples);
  else if (message.type === 'state') showState(message.state);
});
