// Where the page may fetch a replay named in its address from: a table of names, each taken to
// the file it reaches or refused, for a page in a folder of its site.
//
// Usage: node replay_address_test.mjs REPLAY_ADDRESS_JS

import {readFileSync} from 'node:fs';
import vm from 'node:vm';

const [source] = process.argv.slice(2);
if (!source) {
  console.error('usage: node replay_address_test.mjs REPLAY_ADDRESS_JS');
  process.exit(2);
}
const Module = {};
vm.runInNewContext(readFileSync(source, 'utf8'), {Module, URL});

const kPage = 'http://127.0.0.1:8080/games/gravelsprint.html?replay=x';
// [the name, the address fetched, or null when it is refused]
const kCases = [
  ['race.rec', 'http://127.0.0.1:8080/games/race.rec'],
  ['sessions/race.rec', 'http://127.0.0.1:8080/games/sessions/race.rec'],
  ['my race.rec', 'http://127.0.0.1:8080/games/my%20race.rec'],
  ['../secret/x.rec', null],
  ['/secret/x.rec', null],
  ['/games/race.rec', null],
  ['sessions/../../secret/x.rec', null],
  ['sessions/../race.rec', null],
  ['./race.rec', null],
  ['%2e%2e/secret/x.rec', null],
  ['.%2E/secret/x.rec', null],
  ['sessions%2f..%2f..%2fsecret.rec', null],
  ['//example.invalid/x.rec', null],
  ['\\\\example.invalid\\x.rec', null],
  ['sessions\\..\\..\\x.rec', null],
  ['http://127.0.0.1:8080/games/race.rec', null],
  ['javascript:alert(1)', null],
  ['data:application/octet-stream;base64,R1NSRUMNChoB', null],
  ['race.rec?other=1', null],
  ['race.rec#part', null],
  ['sessions//race.rec', null],
  ['sessions/', null],
  ['', null],
  ['.', null],
  ['..', null],
  ['race\n.rec', null],
  ['\trace.rec', null],
];

let failed = 0;
for (const [name, want] of kCases) {
  const url = Module.gsReplayAddress(name, kPage);
  const got = url ? url.href : null;
  const ok = got === want;
  if (!ok) ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${JSON.stringify(name)} -> ${got}${ok ? '' : ` (want ${want})`}`);
}
// A page at the site's root: its folder is the whole site, and still no step up or root path.
for (const [name, want] of [['race.rec', 'http://127.0.0.1:8080/race.rec'], ['../race.rec', null]]) {
  const url = Module.gsReplayAddress(name, 'http://127.0.0.1:8080/gravelsprint.html');
  const got = url ? url.href : null;
  if (got !== want) ++failed;
  console.log(`${got === want ? 'ok  ' : 'FAIL'} at the root: ${JSON.stringify(name)} -> ${got}`);
}
process.exit(failed === 0 ? 0 : 1);
