#!/usr/bin/env python3
"""Small page server on 127.0.0.1 for the shell's tests.

Prints its port on the first line of standard output, then serves:
  /            a page with some colour and the title "Fixture page"
  /dlpage      a page with a link (id "d") to /file
  /file        an attachment whose suggested name is given by ?name= (default report.pdf)
  /bridge      a page with an iframe of another origin (localhost, same port) that posts
               the names of its window's own properties to the page (window.frameGlobals,
               the read-only ones in window.frameReadOnly)
  /frame       that iframe's page
Every request's path and User-Agent are appended to the file named by the first argument.
With a certificate and key file as second and third arguments it serves HTTPS.
"""
import http.server
import socketserver
import ssl
import os
import sys
import threading
import time
import urllib.parse

LOG = sys.argv[1]

PAGE = b"""<!DOCTYPE html><html><head><title>Fixture page</title></head>
<body style="background:#204060;color:#fff"><h1>Fixture page</h1></body></html>"""

BRIDGE_PAGE = b"""<!DOCTYPE html><html><head><title>Bridge page</title></head><body>
<script>
window.order = [];
window.frameGlobals = null;
window.frameReadOnly = null;
window.addEventListener("message", function (e) {
  window.frameReadOnly = e.data.readOnly;
  window.frameGlobals = e.data.names;
});
var f = document.createElement("iframe");
f.src = "http://localhost:" + location.port + "/frame";
document.body.appendChild(f);
</script></body></html>"""

FRAME_PAGE = b"""<!DOCTYPE html><html><head><title>Foreign frame</title></head><body>
<script>
var names = Object.getOwnPropertyNames(window);
var readOnly = names.filter(function (n) {
  var d = Object.getOwnPropertyDescriptor(window, n);
  return d && d.writable === false;
});
parent.postMessage({names: names.join(","), readOnly: readOnly.join(",")}, "*");
</script>
</body></html>"""


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(LOG, "a") as f:
            f.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/":
            self.answer(200, "text/html", PAGE)
        elif url.path == "/dlpage":
            target = "/file?" + url.query
            body = ('<!DOCTYPE html><html><head><title>Downloads</title></head><body>'
                    '<a id="d" href="%s">file</a></body></html>' % target).encode()
            self.answer(200, "text/html", body)
        elif url.path == "/cacheable":
            # A page a server lets caches keep for an hour, as a session page may be sent.
            self.answer(200, "text/html", PAGE, {"Cache-Control": "max-age=3600", "Last-Modified":
                                                 "Mon, 01 Jan 2024 00:00:00 GMT"})
        elif url.path == "/bridge":
            self.answer(200, "text/html", BRIDGE_PAGE)
        elif url.path == "/frame":
            self.answer(200, "text/html", FRAME_PAGE)
        elif url.path == "/file":
            name = query.get("name", ["report.pdf"])[0]
            self.answer(200, "application/octet-stream", b"%PDF-1.4 fixture\n",
                        {"Content-Disposition": 'attachment; filename="%s"' % name})
        else:
            self.answer(404, "text/plain", b"not found")

    def answer(self, status, ctype, body, extra=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def end_with_parent():
    # A test that crashes leaves no server behind.
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=end_with_parent, daemon=True).start()

with Server(("127.0.0.1", 0), Handler) as httpd:
    if len(sys.argv) > 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    print(httpd.server_address[1], flush=True)
    httpd.serve_forever()
