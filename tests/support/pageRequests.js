// The requests and the window of a test page run under Node.js instead of a browser: HTTPS
// fetches that trust the test server's CA, the XMLHttpRequest the page's script calls (its
// relative URLs resolved against the server's address), and the bare window it runs in.
'use strict';
const https = require('https');

// fetchText(url, options, body) resolves to { status, text, body } (body the raw bytes).
module.exports = function pageRequests(base, ca) {
  function fetchText(url, options, body) {
    return new Promise((resolve, reject) => {
      const req = https.request(new URL(url), Object.assign({ ca: ca }, options || {}), (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const bytes = Buffer.concat(chunks);
          resolve({ status: res.statusCode, text: bytes.toString(), body: bytes });
        });
      });
      req.on('error', reject);
      if (body) { req.write(body); }
      req.end();
    });
  }

  class XMLHttpRequest {
    open(method, url) { this.method = method; this.url = new URL(url, base).toString(); this.headers = {}; }
    setRequestHeader(name, value) { this.headers[name] = value; }
    send(body) {
      fetchText(this.url, { method: this.method, headers: this.headers }, body).then((r) => {
        this.status = r.status;
        this.responseText = r.text;
        if (this.onload) { this.onload(); }
      }, () => { if (this.onerror) { this.onerror(); } });
    }
  }

  // The bare window the test page's script runs in: the configuration the page at pageUrl
  // holds, the request object above, the page's location, and a document that is loaded
  // and finds no element.
  async function pageWindow(pageUrl) {
    const page = await fetchText(pageUrl);
    const match = /window\.LV_CONFIG = (.*);<\/script>/.exec(page.text);
    if (!match) { throw new Error('page holds no LV_CONFIG'); }
    const url = new URL(pageUrl);
    const window = {
      LV_CONFIG: JSON.parse(match[1]),
      XMLHttpRequest: XMLHttpRequest,
      location: { href: url.href, search: url.search, hash: url.hash, protocol: url.protocol, host: url.host },
      document: { readyState: 'complete', getElementById: () => null },
      setTimeout: setTimeout,
      console: console,
    };
    window.window = window;
    return window;
  }

  return { fetchText: fetchText, XMLHttpRequest: XMLHttpRequest, pageWindow: pageWindow };
};
