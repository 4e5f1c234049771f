#!/usr/bin/env python3
"""Local test proof server: serves the pages, files and web-service answers a proof
session needs, over HTTPS with a CA made at start-up, and records every call.

    python3 tests/proofserver/server.py --port 0 --data DIR --ready-file F

writes {"url", "https_port", "http_port", "ca", ...} as JSON to F once it listens.
Test-only endpoints live under /__test/ (see README.md).
"""
import argparse
import fnmatch
import http.server
import json
import os
import posixpath
import re
import secrets
import signal
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
from xml.sax.saxutils import escape

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import certs  # noqa: E402
import fixtures  # noqa: E402
import sample  # noqa: E402

COOKIE_NAME = "LVSESSION"
PAGE_KINDS = {
    "/ZevozOdidir/direct.html": "direct",
    "/ZevozOdidir/directWithTicket.html": "directWithTicket",
    "/ZevozOdidir/widget.html": "widget",
    "/spa": "proofList",
    "/spa/": "proofList",
    "/spa/index.html": "proofList",
}
CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "application/javascript; charset=utf-8",
    ".xml": "text/xml; charset=utf-8", ".png": "image/png", ".tif": "image/tiff",
    ".icc": "application/vnd.iccprofile", ".cie": "text/plain; charset=utf-8",
    ".jpg": "image/jpeg", ".txt": "text/plain; charset=utf-8",
}
MAX_BODY = 64 * 1024 * 1024
HTML_404 = ("<html>\n<head><title>404 Not Found</title></head>\n<body>\n"
            "<h1>404 Not Found</h1>\n<p>The requested file was not found on this server.</p>\n"
            "</body>\n</html>\n")
TEXT_404 = "Error 404: the requested file was not found on this server.\n"
HTML_500 = ("<html>\n<head><title>500 Internal Server Error</title></head>\n<body>\n"
            "<h1>Internal Server Error</h1>\n</body>\n</html>\n")
# Settings that make served files fail, and how: held without an answer (any path but the
# test endpoints, while the setting names it, as a server that takes connections and never
# answers), answered as missing (404 in the form the path gets), answered with the first
# half of their bytes only, or dropped (the connection closed without an answer, as a
# server that stopped).
FILE_FAULTS = (("silent_paths", "silent"), ("dropped_files", "dropped"), ("missing_files", "missing"),
               ("truncated_files", "truncated"), ("html_error_files", "html"))
# The longest a silent request is held before its connection is closed.
SILENT_LIMIT = 120


class Recorder:
    """Calls and requests seen by the server, in order, for tests to read."""

    def __init__(self):
        self.lock = threading.Lock()
        self.calls = []
        self.requests = []
        self.cookies = set()

    def add_call(self, kind, name, args, **extra):
        with self.lock:
            entry = dict(seq=len(self.calls) + 1, kind=kind, name=name, args=args,
                         time=time.time(), **extra)
            self.calls.append(entry)
            return entry

    def add_request(self, entry):
        with self.lock:
            self.requests.append(entry)

    def clear(self):
        with self.lock:
            self.calls = []
            self.requests = []


class ProofServerApp:
    """Shared state of the HTTPS and HTTP listeners."""

    def __init__(self, data_dir):
        self.data_dir = data_dir
        self.root = os.path.join(data_dir, "root")
        self.recorder = Recorder()
        self.state = fixtures.ProofState(data_dir)
        self.config_lock = threading.Lock()
        self.info = {}
        self.reset()

    def reset(self):
        # Calls held by a "silent" override are let go (unanswered) by a reset, and the
        # answers held by a "late" one are given.
        if getattr(self, "silence", None) is not None:
            self.silence.set()
        self.silence = threading.Event()
        with self.config_lock:
            for released in getattr(self, "late", {}).values():
                released.set()
            # The page functions whose answers a "late" override holds, each with the event
            # that lets them go (its override cleared).
            self.late = {}
            # launch: what the session pages do on load: "openProof" (ask the client to
            # open the proof), "startViewer" (start the desktop viewer at once) or "none".
            # quit_on_close: the page answers closeProof with quitBrowserAppIfSession().
            self.config = {"launch": "openProof", "missing_tile_status": 404,
                           "quit_on_close": False}
            self.overrides = {}
            # Bridge calls a test asks the page to make (pages poll for them while the
            # "push_calls" setting is on at their load).
            self.pushed = []
        self.recorder.clear()
        self.state.reset()

    def file_fault(self, path):
        """What the file settings make of a request for a served file: "missing",
        "truncated", "dropped" or None. Each setting is a list of shell patterns matched
        against the path (query cut, slashes folded), e.g. "*/SpotDefinitions.CIE"."""
        with self.config_lock:
            settings = [(fault, list(self.config.get(key) or [])) for key, fault in FILE_FAULTS]
        for fault, patterns in settings:
            if any(fnmatch.fnmatchcase(path, pattern) for pattern in patterns):
                return fault
        return None

    def operations(self):
        with self.config_lock:
            missing = {op for op, o in self.overrides.items() if o.get("outcome") == "missing"}
        return [op for op in fixtures.OPERATIONS if op not in missing]

    def take_override(self, op, page_function=False):
        # "missing" takes an operation out of the proxy, but is an answer of a page function.
        with self.config_lock:
            override = self.overrides.get(op)
            if override is None or (override.get("outcome") == "missing" and not page_function):
                return None
            if override.get("times") is not None:
                override["times"] -= 1
                if override["times"] <= 0:
                    del self.overrides[op]
            return override


def page_html(app, kind, ticket):
    with app.config_lock:
        poll = bool(app.config.get("push_calls"))
    config = {"operations": app.operations(), "pageFunctions": fixtures.PAGE_FUNCTIONS,
              "page": kind, "ticket": ticket, "poll": poll}
    config_js = json.dumps(config).replace("<", "\\u003c")
    title = {"direct": "Proof", "directWithTicket": "Proof",
             "proofList": "Proof list", "widget": "Widget"}.get(kind, "Page")
    proof_list = ""
    if kind == "proofList":
        proof_list = ('<ul><li><a href="/ZevozOdidir/direct.html?jobID=%d">Lumivane sample proof'
                      '</a></li></ul>\n' % sample.PROOF_ID)
    return ("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>Lumivane test proof server: %s</title>\n"
            "<script>window.LV_CONFIG = %s;</script>\n"
            "<script src=\"/ZevozOdidir/proofserver.js\"></script>\n</head>\n<body>\n"
            "<h1>%s</h1>\n<p id=\"state\"></p>\n%s<pre id=\"log\"></pre>\n</body>\n</html>\n"
            % (title, config_js, title, proof_list))


def normalise(path):
    """The request path decoded, with repeated slashes folded; None when it tries to
    leave the served folder."""
    path = urllib.parse.unquote(path)
    if "\x00" in path:
        return None
    while "//" in path:
        path = path.replace("//", "/")
    parts = path.split("/")
    if any(p == ".." for p in parts):
        return None
    return path


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "LumivaneTestProofServer/1.0"
    protocol_version = "HTTP/1.1"
    timeout = 30  # an idle keep-alive connection is dropped after this many seconds

    def setup(self):
        # The TLS handshake runs here, in the connection's own thread, so a slow or
        # silent client cannot hold up the accepting thread.
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(self.timeout)
            self.request.do_handshake()
        super().setup()

    @property
    def app(self):
        return self.server.app

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("proofserver: " + (fmt % args) + "\n")

    def base_url(self):
        return "%s://%s" % (self.server.scheme, self.headers.get("Host") or
                            "127.0.0.1:%d" % self.server.server_address[1])

    def session_cookie(self):
        for part in (self.headers.get("Cookie") or "").split(";"):
            name, _, value = part.strip().partition("=")
            if name == COOKIE_NAME:
                return value
        return None

    # ---- answers ----------------------------------------------------------------------

    def send(self, status, body, content_type="text/plain; charset=utf-8", headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self._status = status

    def send_json(self, obj, status=200):
        self.send(status, json.dumps(obj), "application/json")

    def not_found(self, html_form, status=404):
        if html_form:
            self.send(status, HTML_404, "text/html; charset=utf-8")
        else:
            self.send(status, TEXT_404)

    # ---- dispatch -----------------------------------------------------------------------

    def handle_any(self):
        self._status = 0
        self._fault = None
        self._body_read = False
        url = urllib.parse.urlsplit(self.path)
        path = normalise(url.path)
        query = urllib.parse.parse_qs(url.query)
        try:
            if path is not None and not path.startswith("/__test/") and self.app.file_fault(path) == "silent":
                self.hold_silent(path)
                return
            if path is None:
                self.send(403, "Forbidden\n")
            elif path.startswith("/__test/"):
                self.test_endpoint(path, query)
            elif self.command == "POST":
                self.send(405, "Method Not Allowed\n")
            elif path in PAGE_KINDS:
                self.page(PAGE_KINDS[path])
            elif path == "/ZevozOdidir/proofserver.js":
                with open(os.path.join(HERE, "page", "proofserver.js"), "rb") as f:
                    self.send(200, f.read(), CONTENT_TYPES[".js"])
            else:
                self.static_file(path)
            # A body the answer did not need is read all the same: left in the connection, the
            # next request would be parsed from it.
            if self.command == "POST" and not self._body_read:
                self.read_body()
        except BrokenPipeError:
            pass
        except Exception as error:  # a fixture fault must show in the test, not hang it
            if not self._status:
                self.send(500, "Internal Server Error: %s\n" % error)
        finally:
            if getattr(self, "_recorded", False):
                self._recorded = False
                return
            self.app.recorder.add_request({
                "method": self.command, "path": self.path, "status": self._status,
                "cookie": self.session_cookie(), "time": time.time(),
                "scheme": self.server.scheme, "fault": self._fault})

    do_GET = do_POST = do_HEAD = handle_any

    def hold_silent(self, path):
        """Takes the request and never answers it while the setting names the path (at
        most SILENT_LIMIT seconds); recorded at once, with the fault "silent"."""
        self.app.recorder.add_request({
            "method": self.command, "path": self.path, "status": 0,
            "cookie": self.session_cookie(), "time": time.time(),
            "scheme": self.server.scheme, "fault": "silent"})
        self._recorded = True
        deadline = time.time() + SILENT_LIMIT
        while time.time() < deadline and self.app.file_fault(path) == "silent":
            time.sleep(0.2)
        self.close_connection = True

    def read_body(self):
        self._body_read = True
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            raw = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline().strip():
                        pass
                    return raw
                raw += self.rfile.read(size)
                self.rfile.readline()
                if len(raw) > MAX_BODY:
                    raise ValueError("request body too large")
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_BODY:
            raise ValueError("request body too large")
        return self.rfile.read(length) if length else b""

    def read_json(self):
        raw = self.read_body()
        return json.loads(raw.decode("utf-8")) if raw else {}

    def page(self, kind):
        cookie = self.session_cookie()
        headers = []
        if cookie is None or cookie not in self.app.recorder.cookies:
            cookie = secrets.token_hex(16)
            with self.app.recorder.lock:
                self.app.recorder.cookies.add(cookie)
            flags = "; Path=/; HttpOnly" + ("; Secure" if self.server.scheme == "https" else "")
            headers.append(("Set-Cookie", COOKIE_NAME + "=" + cookie + flags))
        self.send(200, page_html(self.app, kind, fixtures.TICKET), CONTENT_TYPES[".html"], headers)

    def with_stored_channel_names(self, path, data):
        # As a proof server keeps them: the names the page stored for the image's channels
        # are the ones its properties list from then on (one name a channel, else unchanged).
        names = self.app.state.stored_channel_names(path)
        text = data.decode("utf-8", "replace")
        match = re.search(r'CHANNELNAMES="([^"]*)"', text)
        if not names or not match or len(match.group(1).split(",")) != len(names) or any("," in n for n in names):
            return data
        listed = ",".join(escape(n, {'"': "&quot;"}) for n in names)
        return (text[:match.start(1)] + listed + text[match.end(1):]).encode("utf-8")

    def with_stored_spot_definitions(self, path, data):
        # As a proof server gives them: a channel the page renamed after a colour of one of
        # the colour libraries (a colour adapted and stored by the viewer, or one dragged
        # from a library) has that colour's definition in the image's spot definitions, made
        # from its Lab on the paper and backgrounds of the file's first spot.
        names = self.app.state.stored_channel_names(path)
        text = data.decode("utf-8", "replace")
        lines = text.split("\n")
        if not names or "BEGIN_DATA" not in lines or "END_DATA" not in lines:
            return data
        fields = next((line.split() for line in lines if line.startswith("CONTROL ")), [])
        if len(fields) != 1 + len(sample.WAVELENGTHS) or fields[1:] != ["R_%d" % w for w in sample.WAVELENGTHS]:
            return data
        rows = []
        for line in lines[lines.index("BEGIN_DATA") + 1:lines.index("END_DATA")]:
            parts = line.split()
            if len(parts) != 2 + len(sample.WAVELENGTHS):
                return data
            rows.append((parts[0], parts[1], [float(v) / 100.0 for v in parts[2:]]))
        if not rows:
            return data

        def background(control):
            return next((v for n, c, v in rows if n == rows[0][0] and c == control), None)
        paper, grey, black = background("PAPER_0"), background("GREY_0"), background("BLACK_0")
        if paper is None or grey is None or black is None:
            return data
        added = []
        for name in names:
            label = name.replace(" ", "^")
            if any(n.lower() == label.lower() for n, _, _ in rows + added):
                continue
            lab = self.app.state.library_colour_lab(name)
            solid = sample.reflectance_for_lab(lab) if lab else None
            if solid:
                added += sample.spot_series(label, solid, paper, grey, black)
        if not added:
            return data
        return sample.spot_definitions("spectral", rows + added).encode("utf-8")

    def static_file(self, path):
        fault = self.app.file_fault(path)
        self._fault = fault
        if fault == "dropped":
            # As a server that went away: the connection closes without an answer.
            self.close_connection = True
            return
        full = os.path.join(self.app.root, path.lstrip("/"))
        # served_files: {path: file} serves a file of the test's own in place of the
        # sample's (e.g. another CMYK profile as the proof's "/Profiles/1.icc").
        with self.app.config_lock:
            replacement = (self.app.config.get("served_files") or {}).get(path)
        if replacement:
            full = replacement
        if fault != "missing" and os.path.isfile(full):
            with open(full, "rb") as f:
                data = f.read()
            if fault == "truncated":
                # A file cut short, announced with its shortened length.
                data = data[:len(data) // 2]
            if fault == "html":
                # An HTML error page in place of the file, with status 200, as a proxy
                # that hides the failure gives it.
                self.send(200, HTML_500, "text/html; charset=utf-8")
                return
            if path.endswith("/ImageProperties.xml"):
                data = self.with_stored_channel_names(path, data)
            if path.endswith("/SpotDefinitions.CIE"):
                data = self.with_stored_spot_definitions(path, data)
            ext = posixpath.splitext(path)[1].lower()
            self.send(200, data, CONTENT_TYPES.get(ext, "application/octet-stream"))
            return
        # A missing tile gets the short HTML error page; any other file the
        # "Error 404" text that fails the client's request itself.
        if "/TIF/" in path:
            with self.app.config_lock:
                status = int(self.app.config.get("missing_tile_status", 404))
            self.not_found(True, status)
        else:
            self.not_found(False)

    # ---- test endpoints ---------------------------------------------------------------------

    def test_endpoint(self, path, query):
        app = self.app
        parts = path.split("/")[2:]
        head = parts[0] if parts else ""
        if head == "calls":
            if self.command == "POST":
                body = self.read_json()
                entry = app.recorder.add_call(str(body.get("kind", "page")), str(body.get("name", "")),
                                              body.get("args", []), bound=body.get("bound"))
                self.send_json({"seq": entry["seq"]})
            else:
                kinds = query.get("kind")
                with app.recorder.lock:
                    calls = [c for c in app.recorder.calls if not kinds or c["kind"] in kinds]
                self.send_json(calls)
        elif head == "requests":
            with app.recorder.lock:
                self.send_json(list(app.recorder.requests))
        elif head == "reset":
            app.reset()
            self.send_json({"reset": True})
        elif head == "ws" and self.command == "POST":
            body = self.read_json()
            op, args = str(body.get("op", "")), body.get("args") or {}
            override = app.take_override(op)
            # A call is recorded once what it does to the proof's state is done: a test that
            # sees the call may read the state at once.
            if override is not None:
                app.recorder.add_call("ws", op, args, flag=body.get("flag"))
            # "silent": recorded and never answered (the request is held until a reset);
            # "html": the failure a broken server gives, an HTML error page with status 500.
            if override is not None and override.get("outcome") == "silent":
                app.silence.wait()
                return
            if override is not None and override.get("outcome") == "html":
                self.send(500, HTML_500, "text/html; charset=utf-8")
                return
            if override is not None:
                outcome, res, text = (override.get("outcome", "success"), override.get("res"),
                                      override.get("text", ""))
            else:
                given = args
                args = dict(args) if isinstance(args, dict) else {}
                args["__base"] = self.base_url()
                try:
                    outcome, res, text = app.state.answer(op, args)
                finally:
                    app.recorder.add_call("ws", op, given, flag=body.get("flag"))
            self.send_json({"outcome": outcome, "res": res, "text": text})
        elif head == "page" and self.command == "POST":
            body = self.read_json()
            name, args = str(body.get("name", "")), body.get("args") or []
            override = app.take_override(name, page_function=True)
            late = override is not None and override.get("outcome") == "late"
            # Recorded once the state holds what the call stores (as the operations above).
            if override is not None and not late:
                app.recorder.add_call("page", name, args)
            if late:
                # "late": carried out at once (what it stores is stored, and recorded), and
                # answered only once the override is cleared (or a reset, at most
                # SILENT_LIMIT seconds), as a slow server's answer. The page's next calls
                # wait behind it.
                with app.config_lock:
                    released = app.late.setdefault(name, threading.Event())
                    launch = app.config.get("launch", "openProof")
                calls = app.state.page_call(name, args, self.base_url(), launch)
                app.recorder.add_call("page", name, args)
                released.wait(SILENT_LIMIT)
                self.send_json({"calls": calls})
                return
            if override is not None and override.get("outcome") == "silent":
                # Recorded, and the page never answers: no callback runs.
                self.send_json({"calls": [], "silent": True})
                return
            # "missing": answered at once, and the page calls nothing back;
            # "failure": the page tells the user in an alert and runs no callback;
            # "html": the server's HTML error page, status 500 (the page runs nothing).
            if override is not None and override.get("outcome") == "missing":
                self.send_json({"calls": [], "missing": True})
                return
            if override is not None and override.get("outcome") == "failure":
                self.send_json({"calls": [], "alert": override.get("text") or name + " has failed"})
                return
            if override is not None and override.get("outcome") == "html":
                self.send(500, HTML_500, "text/html; charset=utf-8")
                return
            with app.config_lock:
                launch = app.config.get("launch", "openProof")
                quit_on_close = bool(app.config.get("quit_on_close"))
            try:
                calls = app.state.page_call(name, args, self.base_url(), launch)
                if name == "closeProof" and quit_on_close:
                    calls.append(["quitBrowserAppIfSession"])
                app.recorder.add_call("page", name, args)
            except Exception as error:  # a malformed call from the client is recorded
                app.recorder.add_call("page", name, args)
                app.recorder.add_call("error", name, args, error=str(error))
                calls = []
            self.send_json({"calls": calls})
        elif head == "push" and self.command == "POST":
            # A test's bridge calls for the page, e.g. a notes update of an image.
            body = self.read_json()
            calls = [list(c) for c in body.get("calls") or []]
            if body.get("notes_update") is not None:
                with app.state.lock:
                    calls.append(["viewer_updateNotesCallback",
                                  app.state.notes_update_xml(int(body["notes_update"]))])
            with app.config_lock:
                app.pushed.extend(calls)
                self.send_json({"pending": len(app.pushed)})
        elif head == "pushed" and self.command == "POST":
            with app.config_lock:
                calls, app.pushed = app.pushed, []
            self.send_json({"calls": calls})
        elif head == "override" and self.command == "POST":
            body = self.read_json()
            with app.config_lock:
                if body.get("outcome") == "clear":
                    app.overrides.pop(str(body.get("op")), None)
                    released = app.late.pop(str(body.get("op")), None)
                    if released is not None:
                        released.set()
                else:
                    app.overrides[str(body.get("op"))] = {
                        k: body.get(k) for k in ("outcome", "res", "text", "times")}
            self.send_json({"overrides": app.overrides})
        elif head == "config":
            if self.command == "POST":
                body = self.read_json()
                with app.config_lock:
                    app.config.update(body)
                if "locked_images" in body:
                    with app.state.lock:
                        for image in app.state.images:
                            locked = image["proofImageID"] in body["locked_images"]
                            image["locked"] = "true" if locked else "false"
                for key in ("server_admin", "company_admin"):
                    if key in body:
                        setattr(app.state, key, bool(body[key]))
                if "list_rgb_image" in body:
                    app.state.list_rgb_image(bool(body["list_rgb_image"]))
                if "list_brochure" in body:
                    app.state.list_brochure(body["list_brochure"])
                if "list_spot_image" in body:
                    app.state.list_spot_image(body["list_spot_image"])
                if "list_photo_image" in body:
                    app.state.list_photo_image(body["list_photo_image"])
                if "note_shapes" in body:
                    app.state.note_shapes(str(body["note_shapes"] or ""))
                if "list_lab_spot_image" in body:
                    app.state.list_lab_spot_image(body["list_lab_spot_image"])
                if "list_portrait_image" in body:
                    app.state.list_portrait_image(body["list_portrait_image"])
                if "view_booth" in body or "booth_connection" in body:
                    app.state.set_booth(body.get("view_booth"), body.get("booth_connection"))
                if "download4print" in body:
                    app.state.download4print = str(body["download4print"] or "")
                # The sign-off settings.
                if "user_password" in body or "signoff_rights" in body:
                    app.state.signoff_settings(body.get("user_password"), body.get("signoff_rights"))
                # The notes panel's settings.
                if "server_build" in body:
                    app.state.server_build(str(body["server_build"] or ""))
                if "note_markups" in body:
                    app.state.note_markups(bool(body["note_markups"]))
                if "fx_note" in body:
                    app.state.fx_note(str(body["fx_note"] or ""))
                # The sample image's rendering intent (e.g. "Absolute Colorimetric").
                if "image_intent" in body:
                    with app.state.lock:
                        for image in app.state.images:
                            image["renderingIntent"] = str(body["image_intent"] or "Relative Colorimetric")
                # The info panel's paper: the sample image's paper as the proof gives it.
                if "image_paper" in body:
                    app.state.image_paper(body["image_paper"] or {})
            with app.config_lock:
                self.send_json(app.config)
        elif head == "state":
            self.send_json(app.state.snapshot())
        elif head == "proof.xml":
            with app.state.lock:
                xml = app.state.description_xml(self.base_url())
            self.send(200, xml, CONTENT_TYPES[".xml"])
        elif head == "info":
            self.send_json(app.info)
        elif head == "status" and len(parts) >= 2 and parts[1].isdigit():
            code = int(parts[1])
            if 200 <= code < 600 and code not in (204, 205, 304):
                self.send(code, "%d %s\n" % (code, self.responses.get(code, ("",))[0]))
            else:
                self.send(400, "Bad Request\n")
        elif head == "notfound" and len(parts) >= 2 and parts[1] in ("html", "text"):
            status = int((query.get("status") or ["404"])[0])
            self.not_found(parts[1] == "html", status)
        elif head == "print4" and len(parts) >= 2 and parts[-1] in fixtures.DOWNLOAD4PRINT_FILES:
            # The files of the download-for-print modes (fixtures.DOWNLOAD4PRINT_FILES).
            content_type, body = fixtures.DOWNLOAD4PRINT_FILES[parts[-1]]
            self.send(200, body, content_type)
        elif head == "cookie":
            cookie = self.session_cookie()
            with app.recorder.lock:
                known = cookie is not None and cookie in app.recorder.cookies
            self.send(200 if known else 403, "cookie ok\n" if known else "Forbidden: no session\n")
        else:
            self.send(404, TEXT_404)


class ThreadingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # Failed handshakes and dropped connections are normal in tests; say so briefly.
        if self.verbose:
            sys.stderr.write("proofserver: connection from %s failed: %s\n"
                             % (client_address[0], sys.exc_info()[1]))


def make_server(app, host, port, scheme, context, verbose):
    server = ThreadingServer((host, port), Handler)
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    server.app = app
    server.scheme = scheme
    server.verbose = verbose
    return server


def write_ready(path, info, form="json"):
    """Writes the ready file whole (tests poll for it): JSON, or key=value lines for
    readers without a JSON parser (nested keys joined with "_")."""
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        if form == "lines":
            for key, value in info.items():
                items = value.items() if isinstance(value, dict) else [(None, value)]
                for sub, v in items:
                    f.write("%s=%s\n" % (key if sub is None else key + "_" + sub,
                                         "" if v is None else v))
        else:
            json.dump(info, f, indent=2)
    os.replace(tmp, path)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Lumivane test proof server")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="HTTPS port; 0 picks a free one")
    parser.add_argument("--http-port", type=int, default=None,
                        help="also serve plain HTTP on this port (0 picks a free one)")
    parser.add_argument("--data", required=True,
                        help="data folder; the sample proof is generated there when missing")
    parser.add_argument("--certs", default=None,
                        help="folder for the generated CA and server certificate "
                             "(default: DATA/certs)")
    parser.add_argument("--ready-file", default=None,
                        help="JSON file written once the server listens")
    parser.add_argument("--ready-format", choices=("json", "lines"), default="json",
                        help="ready file as JSON or as key=value lines")
    parser.add_argument("--lifetime", type=float, default=1800,
                        help="seconds after which the server stops by itself (0: never)")
    parser.add_argument("--list-rgb-image", action="store_true",
                        help="list the RGB-delivered sample in the proof too (two images)")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args(argv)

    data_dir = os.path.abspath(args.data)
    os.makedirs(data_dir, exist_ok=True)
    sample.ensure_sample(data_dir)
    cert_paths = certs.ensure_certificates(os.path.abspath(args.certs or
                                                           os.environ.get(certs.CACHE_VARIABLE) or
                                                           os.path.join(data_dir, "certs")),
                                           args.host)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_paths["cert"], cert_paths["key"])

    app = ProofServerApp(data_dir)
    if args.list_rgb_image:
        app.state.list_rgb_image(True)
    servers = [make_server(app, args.host, args.port, "https", context, args.verbose)]
    if args.http_port is not None:
        servers.append(make_server(app, args.host, args.http_port, "http", None, args.verbose))

    https_port = servers[0].server_address[1]
    http_port = servers[1].server_address[1] if len(servers) > 1 else None
    url = "https://%s:%d" % (args.host, https_port)
    app.info = {
        "url": url, "host": args.host, "https_port": https_port, "http_port": http_port,
        "http_url": "http://%s:%d" % (args.host, http_port) if http_port else None,
        "ca": cert_paths["ca"], "data": data_dir, "pid": os.getpid(),
        "ticket": fixtures.TICKET, "proof_id": sample.PROOF_ID,
        "proof_image_id": app.state.images[0]["proofImageID"],
        "image_location": app.state.images[0]["imageLocation"],
        "rgb_image_location": app.state.rgb_image["imageLocation"],
        "spot_image_location": app.state.spot_image["imageLocation"],
    }
    hostport = "%s:%d" % (args.host, https_port)
    # The three link forms a session can start from, all leading to this server.
    app.info["session_links"] = {
        "parameter": "kxclient:?%s&proofID=%d" % (hostport, sample.PROOF_ID),
        "ticket": "kxclient:?%s&securityTicket=%s&proofID=%d" % (hostport, fixtures.TICKET,
                                                                  sample.PROOF_ID),
        "page": "kxclients://%s/ZevozOdidir/direct.html?jobID=%d" % (hostport, sample.PROOF_ID),
        # The client turns http: into https:, so this one names the HTTPS port too.
        "http_in_link": "kxclient:?http://%s&proofID=%d" % (hostport, sample.PROOF_ID),
    }

    stop = threading.Event()

    def request_stop(*_):
        stop.set()

    signal.signal(signal.SIGTERM, request_stop)
    signal.signal(signal.SIGINT, request_stop)
    threads = [threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
               for s in servers]
    for t in threads:
        t.start()
    if args.ready_file:
        write_ready(args.ready_file, app.info, args.ready_format)
    sys.stderr.write("proofserver: listening on %s%s\n"
                     % (url, " and http port %d" % http_port if http_port else ""))
    sys.stderr.flush()

    stop.wait(args.lifetime if args.lifetime > 0 else None)
    if not stop.is_set():
        sys.stderr.write("proofserver: lifetime of %g s reached, stopping\n" % args.lifetime)
    for s in servers:
        s.shutdown()
        s.server_close()
    if args.ready_file:
        try:
            os.remove(args.ready_file)
        except OSError:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
