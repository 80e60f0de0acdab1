// The page's side: which keys were held when a link was clicked (the program's Alt override and the
// browser's own Ctrl download), and what the toolbar button and the context menu read of the page.
'use strict';
(() => {
  const api = globalThis.browser ?? globalThis.chrome;

  function reportClick(event) {
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (!link) return;
    api.runtime.sendMessage({ type: 'click', href: link.href, alt: event.altKey, ctrl: event.ctrlKey })
      .catch(() => {});
  }
  addEventListener('click', reportClick, true);
  addEventListener('auxclick', reportClick, true);

  // The selection is the link's description only when this page holds the link.
  function selectionFor(href) {
    const text = String(getSelection() ?? '').trim();
    if (!text) return '';
    return Array.from(document.links).some((a) => a.href === href) ? text : '';
  }

  api.runtime.onMessage.addListener((message, sender, reply) => {
    if (sender.id !== api.runtime.id) return false;
    if (message.type === 'links') {
      if (window !== window.top) return false;
      reply(Array.from(document.getElementsByTagName('a'))
        .filter((a) => a.href)
        .map((a) => ({ href: a.href, text: a.innerText })));
    } else if (message.type === 'selection') {
      const text = selectionFor(message.href);
      if (!text && window !== window.top) return false;
      reply(text);
    } else {
      return false;
    }
    return false;
  });
})();
