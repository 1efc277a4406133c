// Once loaded, the page plays with no network too. (A service worker is there only on a secure
// origin: HTTPS, or the machine's own.)
(function () {
  'use strict';
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function () {});
  }
})();
