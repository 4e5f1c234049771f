// The requests of a test page run under Node.js instead of a browser: HTTPS fetches that
// trust the test server's CA, and the XMLHttpRequest the page's script calls, with its
// relative URLs resolved against the server's address.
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

  return { fetchText: fetchText, XMLHttpRequest: XMLHttpRequest };
};
