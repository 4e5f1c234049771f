// Page side of the test proof server: the web-service proxy, the page functions that
// native code calls, and the calls back into the client through functions on window.
// Every call is reported to the server under /__test/ so tests can read it back.
// LV_CONFIG (operations, page kind, default ticket) is written into the page by the server.
(function () {
  'use strict';
  var config = window.LV_CONFIG || { operations: [], pageFunctions: [], page: 'other', ticket: '' };

  function post(path, body, onAnswer) {
    var xhr = new XMLHttpRequest();
    xhr.open('POST', path, true);
    xhr.setRequestHeader('Content-Type', 'application/json');
    xhr.onload = function () {
      var answer = null;
      try { answer = JSON.parse(xhr.responseText); } catch (e) { answer = null; }
      if (onAnswer) { onAnswer(xhr.status, answer); }
    };
    xhr.onerror = function () { if (onAnswer) { onAnswer(0, null); } };
    xhr.send(JSON.stringify(body));
  }

  function log(line) {
    var box = document.getElementById('log');
    if (box) { box.appendChild(document.createTextNode(line + '\n')); }
  }

  // Calls a bridge function bound on window by the client; in a plain browser it is
  // absent and the call is only recorded.
  function bridge(name, args) {
    var fn = window[name];
    var bound = typeof fn === 'function';
    post('/__test/calls', { kind: 'bridge', name: name, args: args, bound: bound });
    log('bridge ' + name + (bound ? '' : ' (not bound)'));
    if (bound) { fn.apply(window, args); }
  }

  function runBridgeCalls(calls) {
    (calls || []).forEach(function (call) { bridge(call[0], call.slice(1)); });
  }

  // A page function: the server carries it out and says which bridge calls answer it.
  // Page functions are answered one at a time, in the order they were called, as the
  // real page does: the next request leaves only once the previous answer has been run.
  var pageCalls = [];
  var pageCallBusy = false;
  function pageCall(name, args, after) {
    pageCalls.push({ name: name, args: args, after: after });
    if (!pageCallBusy) { nextPageCall(); }
  }

  function nextPageCall() {
    var call = pageCalls.shift();
    if (!call) { pageCallBusy = false; return; }
    pageCallBusy = true;
    post('/__test/page', { name: call.name, args: call.args }, function (status, answer) {
      try {
        answerPageCall(call, answer);
      } finally {
        nextPageCall();
      }
    });
  }

  function answerPageCall(call, answer) {
    if (answer && (answer.silent || answer.missing)) { return; }
    if (answer && answer.alert) {
      post('/__test/calls', { kind: 'alert', name: call.name, args: [answer.alert] });
      window.alert(answer.alert);
      return;
    }
    runBridgeCalls(answer && answer.calls);
    if (call.after) { call.after(answer); }
  }

  function parseXML(text) {
    if (typeof text !== 'string' || typeof DOMParser === 'undefined') { return null; }
    try { return new DOMParser().parseFromString(text, 'text/xml'); } catch (e) { return null; }
  }

  var proxy = {};
  config.operations.forEach(function (op) {
    proxy[op] = function (args, flag, success, failure) {
      post('/__test/ws', { op: op, args: args || {}, flag: flag }, function (status, answer) {
        if (answer && answer.outcome === 'silent') { return; }
        if (answer && answer.outcome === 'success') {
          if (success) { success(answer.res, parseXML(answer.text), answer.text, proxy); }
        } else if (failure) {
          var text = answer ? answer.text : 'no answer (HTTP ' + status + ')';
          failure(answer ? answer.res : null, parseXML(text), text, proxy);
        }
      });
    };
  });
  window.proxy = proxy;

  window.loadWSDLFile = function (callback) {
    pageCall('loadWSDLFile', [], function () {
      if (typeof callback === 'function') { callback(); }
    });
  };

  config.pageFunctions.forEach(function (name) {
    window[name] = function () {
      pageCall(name, Array.prototype.slice.call(arguments));
    };
  });

  function params() {
    var out = {};
    var query = window.location.search.replace(/^\?/, '');
    var hash = window.location.hash;
    var q = hash.indexOf('?');
    if (q >= 0) { query += (query ? '&' : '') + hash.substring(q + 1); }
    query.split('&').forEach(function (pair) {
      if (!pair) { return; }
      var eq = pair.indexOf('=');
      var key = decodeURIComponent(eq < 0 ? pair : pair.substring(0, eq));
      out[key] = eq < 0 ? '' : decodeURIComponent(pair.substring(eq + 1).replace(/\+/g, ' '));
    });
    return out;
  }

  var p = params();
  // The page variable the client's programs use when it holds no ticket of its own.
  window.ticket = p.securityTicket || p.ticket || config.ticket;
  p.ticket = window.ticket;

  function loaded() {
    var title = document.getElementById('state');
    if (title) { title.textContent = config.page + ' page, ticket ' + window.ticket; }
    pageCall('pageLoaded', [config.page, p, window.location.href]);
    // The widget page opens the widget it names, once.
    if (config.page === 'widget' && p.name) { bridge('viewer_openWidget', [p.name, window.ticket]); }
  }
  // The bridge calls a test pushes to the page, made as the page would make them.
  function pollPushed() {
    post('/__test/pushed', {}, function (status, answer) {
      runBridgeCalls(answer && answer.calls);
      setTimeout(pollPushed, 250);
    });
  }
  if (config.poll) { setTimeout(pollPushed, 250); }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', loaded);
  } else {
    loaded();
  }
})();
