// Runs programs composed by the web-service client in the test proof server's page script
// under Node.js, with recording window functions in place of the client's bridge.
// Usage:
//   node pageRunner.js BASE CA run FILE EXPECT   FILE: lines "P <b64 program>" or "G <name> <b64 value>"
//   node pageRunner.js BASE CA get PATH
//   node pageRunner.js BASE CA post PATH JSONFILE
//   node pageRunner.js BASE CA save URL FILE     (a plain GET as the browser makes it; prints the status)
// "run" prints one line per window call: "C <name> <b64 arg>...", then "G <name> <b64 value>"
// for each page global named in FILE.
'use strict';
const fs = require('fs');
const vm = require('vm');
const path = require('path');

const base = process.argv[2];
const ca = fs.readFileSync(process.argv[3]);
const mode = process.argv[4];

const { fetchText, pageWindow } = require(path.join(__dirname, '..', 'support', 'pageRequests.js'))(base, ca);

const b64 = (v) => Buffer.from(String(v), 'utf8').toString('base64');
const unb64 = (t) => Buffer.from(t || '', 'base64').toString('utf8');

const BRIDGE = ['alert', 'webservice_getServerVersion', 'viewer_getProofDataReturned', 'webservice_loadWSDLReturned',
  'webservice_setLoggedInUsername', 'webservice_setLoggedInUserCompany', 'webservice_setServerAdministrator',
  'webservice_setCompanyAdministrator', 'widget_getHostURLReturn', 'webservice_serverPrefsReceived',
  'webservice_getCompaniesCallback', 'webservice_getColorLABValueCallback', 'viewer_profileIDReturned',
  'viewer_profileIDCreated', 'viewer_profileChunkUploaded', 'viewer_colorFileChunkUploaded',
  'viewer_colorFileUploadCompleted', 'viewer_substrateFileChunkUploaded', 'viewer_substrateFileUploadCompleted',
  'viewer_profileUploadFailed', 'viewer_colorFileUploadFailed', 'viewer_substrateFileUploadFailed',
  'viewer_newNoteAddedCallback'];

async function run(file, expect) {
  const lines = fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.length);
  const pageUrl = base + '/spa';
  const window = await pageWindow(pageUrl);
  const seen = [];
  BRIDGE.forEach((n) => {
    window[n] = function () { seen.push({ name: n, args: Array.prototype.slice.call(arguments) }); };
  });
  const globals = [];
  lines.filter((l) => l[0] === 'G').forEach((l) => {
    const parts = l.split(' ');
    globals.push(parts[1]);
    window[parts[1]] = unb64(parts[2]);
  });
  const context = vm.createContext(window);
  vm.runInContext(fs.readFileSync(path.join(__dirname, '..', 'proofserver', 'page', 'proofserver.js'), 'utf8'),
    context);
  lines.filter((l) => l[0] === 'P').forEach((l) => vm.runInContext(unb64(l.substring(2)), context));

  const deadline = Date.now() + 15000;
  while (Date.now() < deadline && seen.length < expect) {
    await new Promise((r) => setTimeout(r, 10));
  }
  // Late calls beyond the expected ones are reported too.
  await new Promise((r) => setTimeout(r, 150));
  seen.forEach((s) => console.log(['C', s.name].concat(s.args.map((a) => '~' + b64(a))).join(' ')));
  globals.forEach((g) => console.log('G ' + g + ' ~' + b64(window[g])));
}

async function main() {
  if (mode === 'run') {
    await run(process.argv[5], parseInt(process.argv[6], 10));
  } else if (mode === 'get') {
    process.stdout.write((await fetchText(base + process.argv[5])).text);
  } else if (mode === 'save') {
    const r = await fetchText(process.argv[5]);
    fs.writeFileSync(process.argv[6], r.body);
    process.stdout.write(String(r.status));
  } else if (mode === 'post') {
    const body = fs.readFileSync(process.argv[6]);
    process.stdout.write((await fetchText(base + process.argv[5],
      { method: 'POST', headers: { 'Content-Type': 'application/json', 'Content-Length': body.length } }, body)).text);
  }
}

main().catch((e) => { console.log('FAILED: ' + (e && e.stack || e)); process.exit(1); });
