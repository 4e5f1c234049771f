// Runs the test page's script outside a browser: a bare window with XMLHttpRequest over
// HTTPS (trusting the given CA), bridge functions that stand in for the client, and
// programs composed the way the client composes them. Exits 0 when all answers arrive.
// Usage: node page_harness.js https://127.0.0.1:PORT CA.pem
'use strict';
const fs = require('fs');
const vm = require('vm');
const path = require('path');

const base = process.argv[2];
const ca = fs.readFileSync(process.argv[3]);
const pageUrl = base + '/ZevozOdidir/direct.html?jobID=101';

const { fetchText, pageWindow } = require(path.join(__dirname, '..', 'support', 'pageRequests.js'))(base, ca);

const seen = [];
function record(name) {
  return function () { seen.push({ name: name, args: Array.prototype.slice.call(arguments) }); };
}

async function main() {
  const window = await pageWindow(pageUrl);
  const names = ['viewer_startDesktopViewer', 'webservice_getServerVersion', 'viewer_getProofDataReturned',
    'webservice_loadWSDLReturned', 'viewer_newNoteAddedCallback', 'webservice_setLoggedInUsername',
    'alert'];
  names.forEach((n) => { window[n] = record(n); });
  // As the client does: viewer_openProof makes the page start the desktop viewer.
  window.viewer_openProof = function (proofId, proofImageId, text) {
    record('viewer_openProof').apply(null, arguments);
    vm.runInContext('startDesktopViewerDirectWithTicket(' + proofId + ',' + proofImageId + ",'" +
      String(text).replace(/\\/g, '\\\\').replace(/'/g, "\\'") + "');", context);
  };
  const context = vm.createContext(window);
  vm.runInContext(fs.readFileSync(path.join(__dirname, 'page', 'proofserver.js'), 'utf8'), context);

  const note = Buffer.from("<note ParentNoteID='-1' ObjectID='2001' noteType='comment' markupXML='" +
    Buffer.from('<markup><text>from the harness</text></markup>').toString('base64') +
    "' signoffStatus=''/>").toString('base64');
  const programs = [
    'function version_success(res, xml, text, _proxy) { \nwindow.webservice_getServerVersion(res);\n}\n' +
    'function version_failure(res, xml, text, _proxy) { \nwindow.webservice_getServerVersion(0);\n}\n' +
    'if (proxy.version==undefined) {\nwindow.webservice_getServerVersion(0);\n}\n' +
    'proxy.version({},true,version_success,version_failure);\n',
    'function S_APIGetCompleteProofXMLString_success(res, xml, text, _proxy) { \nwindow.viewer_getProofDataReturned(res);\n}\n' +
    'function S_APIGetCompleteProofXMLString_failure(res, xml, text, _proxy) { \nwindow.viewer_getProofDataReturned(0);\n}\n' +
    'if (proxy.S_APIGetCompleteProofXMLString==undefined) {\nwindow.viewer_getProofDataReturned(0);\n}\n' +
    "proxy.S_APIGetCompleteProofXMLString({inProofID:'101',securityTicket:ticket},true," +
    'S_APIGetCompleteProofXMLString_success,S_APIGetCompleteProofXMLString_failure);\n',
    'function S_APIAuthenticateTicket_success(res, xml, text, _proxy) { \nwindow.webservice_setLoggedInUsername(text);\n}\n' +
    'if (proxy.S_APIAuthenticateTicket==undefined) {\n;\n}\n' +
    "proxy.S_APIAuthenticateTicket({securityTicket:'TEST-TICKET-0001'},true,S_APIAuthenticateTicket_success,null);\n",
    'if (proxy.S_NoSuchOperation==undefined) {\nalert(\'S_NoSuchOperation failed\');\n}\n',
    'loadWSDLFile(window.webservice_loadWSDLReturned)\n',
    "appendImageNote(101,'" + note + "');\n",
  ];
  programs.forEach((p) => vm.runInContext(p, context));

  const wanted = ['viewer_openProof', 'viewer_startDesktopViewer', 'webservice_getServerVersion',
    'viewer_getProofDataReturned', 'webservice_setLoggedInUsername', 'alert',
    'webservice_loadWSDLReturned', 'viewer_newNoteAddedCallback'];
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline && !wanted.every((n) => seen.some((s) => s.name === n))) {
    await new Promise((r) => setTimeout(r, 20));
  }
  const get = (n) => (seen.find((s) => s.name === n) || { args: [] }).args;
  const failures = [];
  const expect = (ok, what) => { if (!ok) { failures.push(what); } };
  wanted.forEach((n) => expect(seen.some((s) => s.name === n), 'no call of ' + n));
  expect(get('viewer_openProof').join(',') === '101,2001,TEST-TICKET-0001', 'viewer_openProof arguments');
  const start = get('viewer_startDesktopViewer');
  expect(start.length === 5 && start[0] === base && start[1] === 2001 &&
    String(start[2]).indexOf('<proofDescription>') >= 0, 'viewer_startDesktopViewer arguments');
  expect(/\(build 7B123\)$/.test(get('webservice_getServerVersion')[0]), 'server version');
  expect(String(get('viewer_getProofDataReturned')[0]).indexOf('<proofDescription>') >= 0, 'proof XML');
  expect(/<username[^>]*>pat<\/username>/.test(get('webservice_setLoggedInUsername')[0]), 'user name XML');
  expect(get('alert')[0] === 'S_NoSuchOperation failed', 'missing operation guard');
  expect(get('viewer_newNoteAddedCallback')[0] > 7000, 'new note id');
  // Give the page's own reports of its bridge calls time to land, then read them back.
  await new Promise((r) => setTimeout(r, 200));
  const calls = JSON.parse((await fetchText(base + '/__test/calls?kind=bridge')).text);
  expect(calls.some((c) => c.name === 'viewer_startDesktopViewer' && c.bound === true), 'bridge calls recorded');
  const ws = JSON.parse((await fetchText(base + '/__test/calls?kind=ws')).text);
  const proofCall = ws.find((c) => c.name === 'S_APIGetCompleteProofXMLString');
  expect(proofCall && proofCall.args.securityTicket === 'TEST-TICKET-0001' && proofCall.flag === true,
    'operation recorded with the page ticket');
  if (failures.length) {
    console.log('FAILED: ' + failures.join('; '));
    console.log(JSON.stringify(seen.map((s) => s.name)));
    process.exit(1);
  }
  console.log('page script ok');
}

main().catch((e) => { console.log('FAILED: ' + (e && e.stack || e)); process.exit(1); });
