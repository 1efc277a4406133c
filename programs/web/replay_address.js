// Which address a replay named in the page's own address (`?replay=FILE`) may be fetched from:
// a file in the page's folder or a folder below it, named by a plain relative path. Not an
// address of its own (no scheme, no other host), not a path from the site's root, no step up
// and nothing a browser could read two ways (backslashes, escapes, a query of its own): the page
// fetches nothing else of its site.
Module.gsReplayAddress = function (file, pageHref) {
  'use strict';
  if (typeof file !== 'string' || file === '' || file.length > 1000) return null;
  if (/[\\:?#%\u0000-\u001f\u007f]/.test(file)) return null;
  if (file.split('/').some((part) => part === '' || part === '.' || part === '..')) return null;
  try {
    const folder = new URL('./', pageHref);
    const url = new URL(file, folder);
    const below = url.origin === folder.origin && /^https?:$/.test(url.protocol) &&
        url.pathname.startsWith(folder.pathname) && url.pathname !== folder.pathname;
    return below ? url : null;
  } catch {
    return null;
  }
};
