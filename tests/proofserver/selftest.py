#!/usr/bin/env python3
"""Self-test of the test proof server: starts it on free ports in a temporary folder and
checks the pages over HTTPS (trusting only the generated CA), the recorded calls, the
operation answers, the page functions, both missing-file forms, a tile and shutdown."""
import base64
import hashlib
import http.client
import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fixtures  # noqa: E402
import tiff  # noqa: E402

SERVER = os.path.join(HERE, "server.py")


def launch_server(tmp, name, *extra):
    ready = os.path.join(tmp, name + ".json")
    proc = subprocess.Popen([sys.executable, SERVER, "--port", "0", "--data",
                             os.path.join(tmp, "data"), "--ready-file", ready] + list(extra),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return proc, ready


def wait_ready(proc, ready):
    deadline = time.time() + 30
    while not os.path.exists(ready):
        if proc.poll() is not None or time.time() > deadline:
            proc.kill()
            raise RuntimeError("server did not start: " + proc.stderr.read().decode())
        time.sleep(0.05)
    with open(ready) as f:
        text = f.read()
    if text.startswith("{"):
        return proc, json.loads(text), ready
    return proc, dict(line.split("=", 1) for line in text.splitlines()), ready


def start_server(tmp, name, *extra):
    return wait_ready(*launch_server(tmp, name, *extra))


class ProofServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="proofserver-selftest-")
        cls.proc, cls.info, cls.ready = start_server(cls.tmp, "main", "--http-port", "0",
                                                     "--lifetime", "120")
        cls.ctx = ssl.create_default_context(cafile=cls.info["ca"])
        cls.url = cls.info["url"]

    @classmethod
    def tearDownClass(cls):
        if cls.proc.poll() is None:
            cls.proc.kill()
            cls.proc.wait()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.post("/__test/reset", {})

    # ---- helpers ------------------------------------------------------------------

    def get(self, path, headers=None, base=None):
        request = urllib.request.Request((base or self.url) + path, headers=headers or {})
        try:
            with urllib.request.urlopen(request, context=self.ctx, timeout=10) as r:
                return r.status, r.read(), r.headers
        except urllib.error.HTTPError as e:
            return e.code, e.read(), e.headers

    def post(self, path, obj):
        request = urllib.request.Request(self.url + path, data=json.dumps(obj).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, context=self.ctx, timeout=10) as r:
            return json.loads(r.read())

    def library_names(self, path, tag, attribute):
        """The `attribute` of each `tag` element of a library file the server serves."""
        status, body, _ = self.get(urllib.parse.quote(path) + "?cacheDefeat=1")
        self.assertEqual(status, 200, path)
        return [e.get(attribute) for e in ET.fromstring(body) if e.tag == tag]

    def page_answer(self, name, *args):
        """The status and answer of a page function the test page calls (its text when it failed)."""
        request = urllib.request.Request(
            self.url + "/__test/page", data=json.dumps({"name": name, "args": list(args)}).encode(),
            headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, context=self.ctx, timeout=10) as r:
                return r.status, json.loads(r.read())
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    def calls(self, kind=None):
        status, body, _ = self.get("/__test/calls" + ("?kind=" + kind if kind else ""))
        self.assertEqual(status, 200)
        return json.loads(body)

    # ---- tests --------------------------------------------------------------------

    def test_pages_load_over_https_and_set_a_session_cookie(self):
        for path, kind in [("/ZevozOdidir/direct.html?jobID=101", "direct"),
                           ("/ZevozOdidir/directWithTicket.html?securityTicket=T&proofID=101",
                            "directWithTicket"),
                           ("/spa", "proofList"), ("/spa/", "proofList")]:
            with self.subTest(path=path):
                status, body, headers = self.get(path)
                self.assertEqual(status, 200)
                text = body.decode()
                self.assertIn('"page": "%s"' % kind, text)
                self.assertIn("/ZevozOdidir/proofserver.js", text)
                for op in fixtures.CLIENT_OPERATIONS:
                    self.assertIn('"%s"' % op, text)
                self.assertIn("LVSESSION=", headers.get("Set-Cookie", ""))
        status, body, _ = self.get("/ZevozOdidir/proofserver.js")
        self.assertEqual(status, 200)
        self.assertIn(b"window.proxy = proxy", body)
        status, body, headers = self.get("/ZevozOdidir/images/Empty%20Folder.png")
        self.assertEqual((status, body[:8], headers["Content-Type"]),
                         (200, b"\x89PNG\r\n\x1a\n", "image/png"))

    def test_certificate_is_checked_against_the_generated_ca_only(self):
        with self.assertRaises((ssl.SSLError, urllib.error.URLError)):
            urllib.request.urlopen(self.url + "/spa", context=ssl.create_default_context(),
                                   timeout=10)
        # localhost is in the certificate as well as 127.0.0.1.
        status, _, _ = self.get("/spa", base=self.url.replace("127.0.0.1", "localhost"))
        self.assertEqual(status, 200)

    def test_a_silent_connection_does_not_hold_up_others(self):
        idle = socket.create_connection(("127.0.0.1", self.info["https_port"]))
        try:
            time.sleep(0.1)
            status, _, _ = self.get("/__test/info")
            self.assertEqual(status, 200)
        finally:
            idle.close()

    def test_plain_http_port_serves_the_same_files(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.info["http_port"], timeout=10)
        conn.request("GET", "/UsersIcon/default.png")
        answer = conn.getresponse()
        self.assertEqual((answer.status, answer.read()[:4]), (200, b"\x89PNG"))
        conn.close()

    def test_a_post_body_the_answer_does_not_need_leaves_the_connection_clean(self):
        # The page polls for pushed calls with a body on one kept-alive connection: the
        # request after it must be read as a request, not from the body's bytes.
        conn = http.client.HTTPConnection("127.0.0.1", self.info["http_port"], timeout=10)
        try:
            for path in ["/__test/pushed", "/__test/pushed", "/UsersIcon/default.png"]:
                with self.subTest(path=path):
                    conn.request("POST" if path.startswith("/__test/") else "GET", path, body="{}",
                                 headers={"Content-Type": "application/json"})
                    answer = conn.getresponse()
                    body = answer.read()
                    self.assertEqual(answer.status, 200, body)
        finally:
            conn.close()

    def test_state_shows_the_print_processes(self):
        state = json.loads(self.get("/__test/state")[1])
        self.assertIn("<process name='Offset/Gravure'>",
                      base64.b64decode(state["defaultProcessesV6"]).decode())
        image_id = str(state["images"][0]["proofImageID"])
        self.assertEqual(state["printProcesses"][image_id], "null")
        listed = base64.b64encode(b"<processes><process name='Process #1'></process></processes>").decode()
        self.post("/__test/ws", {"op": "S_updateServerPrefs", "args": {
            "newPrefsXML": "<xmlPrefs><defaultProcessesV6>%s</defaultProcessesV6></xmlPrefs>" % listed}})
        state = json.loads(self.get("/__test/state")[1])
        self.assertEqual(state["defaultProcessesV6"], listed)

    def test_operations_are_answered_and_recorded(self):
        a = self.post("/__test/ws", {"op": "version", "args": {}, "flag": True})
        self.assertEqual(a["outcome"], "success")
        self.assertIn("(build 7B123)", a["res"])
        a = self.post("/__test/ws", {"op": "S_APIAuthenticateTicket",
                                     "args": {"securityTicket": "TEST-TICKET-0001"}})
        self.assertIn(">pat</username>", a["text"])
        a = self.post("/__test/ws", {"op": "S_getServerPrefs", "args": {}})
        self.assertTrue(a["res"].endswith("</xmlPrefs>"))
        prefs = ET.fromstring(a["res"])
        self.assertEqual(prefs.findtext("signoffModel"), "6.2")
        self.assertIn("<process name='Offset/Gravure'>",
                      base64.b64decode(prefs.findtext("defaultProcessesV6")).decode())
        a = self.post("/__test/ws", {"op": "S_APIGetColorLAB", "args": {
            "libraryPath": "Sample Spots", "colorName": "Sample Red"}})
        self.assertEqual(a["res"], "48.0|68.0|48.0")
        a = self.post("/__test/ws", {"op": "S_APIGetColorLAB", "args": {
            "libraryPath": "Sample Spots", "colorName": "nope"}})
        self.assertEqual(a["outcome"], "failure")

        recorded = self.calls("ws")
        self.assertEqual([c["name"] for c in recorded],
                         ["version", "S_APIAuthenticateTicket", "S_getServerPrefs",
                          "S_APIGetColorLAB", "S_APIGetColorLAB"])
        self.assertEqual(recorded[1]["args"], {"securityTicket": "TEST-TICKET-0001"})
        self.assertEqual(recorded[0]["flag"], True)
        # Calls the page reports itself (bridge calls) are kept in the same list.
        self.post("/__test/calls", {"kind": "bridge", "name": "viewer_startDesktopViewer",
                                    "args": [1], "bound": False})
        self.assertEqual(self.calls("bridge")[0]["name"], "viewer_startDesktopViewer")
        self.post("/__test/reset", {})
        self.assertEqual(self.calls(), [])

    def test_colour_library_operations_change_the_listed_libraries(self):
        def ws(op, **args):
            return self.post("/__test/ws", {"op": op, "args": args})

        def listed(company):
            answer = ws("S_APIGetSpotColorLibrariesXML", companyId=company, papers=False)
            root = ET.fromstring(base64.b64decode(answer["res"]))
            return {lib.get("name"): lib.get("data") for lib in root.iter("spotlib")}

        self.assertIn("<name>Smith, Inc.</name>", ws("S_APIGetCompanies")["res"])
        self.assertEqual(listed(0), {"Sample Spots": "Sample Spots"})
        self.assertEqual(ws("S_CreateColorLibrary", libraryName="1/Mine__colorLib",
                            isPaper=False)["outcome"], "success")
        # Creating it again keeps it and succeeds; adding to a library that does not exist
        # fails and makes none.
        self.assertEqual(ws("S_CreateColorLibrary", libraryName="1/Mine__colorLib",
                            isPaper=False)["outcome"], "success")
        self.assertEqual(ws("S_APIAddLabColorToLibrary", libraryPath="1/Missing__colorLib",
                            colorDef="Red[50,60,-20]")["outcome"], "failure")
        self.assertNotIn("Missing__colorLib", listed(1))
        ws("S_APIAddLabColorToLibrary", libraryPath="1/Mine__colorLib",
           colorDef="Red, 1~x(y) = 50 60 -20[50,60,-20]")
        data = base64.b64decode(listed(1)["Mine__colorLib"]).decode()
        self.assertIn('n="Red, 1~x(y) = 50 60 -20"', data)
        self.assertEqual(ws("S_APIGetColorLAB", libraryPath="1/Mine__colorLib",
                            colorName="Red, 1~x(y) = 50 60 -20")["res"], "50|60|-20")
        self.assertEqual(ws("S_APIRemoveColorFromColorLibrary", libraryPath="1/Mine__colorLib",
                            colorName="Red, 1~x(y) = 50 60 -20")["outcome"], "success")
        self.assertNotIn("<p", base64.b64decode(listed(1)["Mine__colorLib"]).decode())
        ws("S_CreateColorLibrary", libraryName="Shared__colorLib", isPaper=False)
        ws("S_APIAddColorLibraryToCompany", libraryName="Shared__colorLib", isPaper=False, companyId=2)
        self.assertIn("Shared__colorLib", listed(2))
        ws("S_APIRemoveColorLibrary", libraryPath="1/Mine__colorLib", isPaper=False)
        self.assertNotIn("Mine__colorLib", listed(1))
        state = json.loads(self.get("/__test/state")[1])
        self.assertIn("Shared__colorLib", state["colorLibraries"]["0"])

    def test_profile_upload_chain_stores_the_profile(self):
        def ws(op, **args):
            return self.post("/__test/ws", {"op": op, "args": args})

        data = bytes(range(256)) * 40
        md5 = hashlib.md5(data).hexdigest()
        self.assertEqual(ws("S_APIGetProfileIDV6", MD5Hex=md5)["res"], 0)
        new_id = ws("S_APIAddProfileRecordV6", profileName="upload", MD5Hex=md5,
                    securityTicket="t")["res"]
        self.assertGreater(new_id, 2)
        half = len(data) // 2
        for i, part in enumerate((data[:half], data[half:])):
            a = ws("S_APIUploadProfileChunkV6", profileID=str(new_id),
                   chunk64=base64.b64encode(part).decode(), current=i, total=2,
                   securityTicket="t")
            self.assertEqual((a["outcome"], a["res"]), ("success", i))
        status, body, _ = self.get("/Profiles/%d.icc" % new_id)
        self.assertEqual((status, body), (200, data))
        self.assertEqual(ws("S_APIGetProfileIDV6", MD5Hex=md5)["res"], new_id)
        self.assertEqual(ws("S_APIAddProfileRecordV6", profileName="again", MD5Hex=md5)["res"], -1)

    def test_profile_company_operations_change_the_state(self):
        def ws(op, **args):
            return self.post("/__test/ws", {"op": op, "args": args})

        def companies():
            _, body, _ = self.get("/__test/state")
            return {str(p["id"]): p["companies"] for p in json.loads(body)["profiles"]}

        ids = sorted(companies())
        first, second = ids[0], ids[1]
        ws("S_APIAssignProfiles2Company", companyId=5, profilesId=first + "," + second)
        self.assertEqual(companies()[first], "0,5")
        ws("S_APIUnAssignProfilesFromCompany", companyId=5, profilesId=second)
        ws("S_APIUnAssignProfilesFromCompany", companyId=7, profilesId=second)
        self.assertEqual(companies()[second], "0")
        ws("S_APIRemoveSelectedProfilesFromServer", profilesId=first)
        self.assertNotIn(first, companies())
        listed = base64.b64decode(ws("S_APIGetFavoriteProfilesXML", securityTicket="t")["res"]).decode()
        self.assertNotIn('ProfileID="%s"' % first, listed)

    def test_profile_operations_and_the_upload_chain_take_every_override(self):
        # A failed, broken or unanswered call changes neither the profiles nor their companies.
        def profiles():
            return json.loads(self.get("/__test/state")[1])["profiles"]

        def raw(op, args, timeout):
            request = urllib.request.Request(
                self.url + "/__test/ws", data=json.dumps({"op": op, "args": args}).encode(),
                headers={"Content-Type": "application/json"})
            with urllib.request.urlopen(request, context=self.ctx, timeout=timeout) as r:
                return json.loads(r.read())

        md5 = hashlib.md5(b"override").hexdigest()
        calls = (("S_APIAssignProfiles2Company", {"companyId": 5, "profilesId": "1,2"}),
                 ("S_APIUnAssignProfilesFromCompany", {"companyId": 0, "profilesId": "1"}),
                 ("S_APIRemoveSelectedProfilesFromServer", {"profilesId": "1"}),
                 ("S_APIGetProfileIDV6", {"MD5Hex": md5}),
                 ("S_APIAddProfileRecordV6", {"profileName": "override", "MD5Hex": md5}),
                 ("S_APIUploadProfileChunkV6", {"profileID": "1", "chunk64": "AAAA", "current": 0,
                                                "total": 1}))
        before = profiles()
        for op, args in calls:
            for outcome in ("failure", "html", "silent"):
                with self.subTest(op=op, outcome=outcome):
                    self.post("/__test/override", {"op": op, "outcome": outcome, "times": 1})
                    if outcome == "failure":
                        self.assertEqual(raw(op, args, 10)["outcome"], "failure")
                    elif outcome == "html":
                        with self.assertRaises(urllib.error.HTTPError) as raised:
                            raw(op, args, 10)
                        self.assertEqual(raised.exception.code, 500)
                        self.assertIn(b"<html>", raised.exception.read())
                    else:
                        with self.assertRaises((socket.timeout, urllib.error.URLError)):
                            raw(op, args, 1)
                        self.assertEqual(self.calls("ws")[-1]["name"], op)
                        self.post("/__test/reset", {})
                    self.assertEqual(profiles(), before)

    def test_a_clone_joins_the_proof_after_its_source(self):
        def ws(op, **args):
            return self.post("/__test/ws", {"op": op, "args": args})

        answer = ws("S_cloneProofImage", inProofID=101, inProofImageID=2001,
                    newImageName="sample_cmyk (Clone).tif", securityTicket="t")
        self.assertEqual(answer["outcome"], "success")
        xml = ws("S_APIGetCompleteProofXMLString", inProofID="101", securityTicket="t")["res"]
        self.assertLess(xml.find('"sample_cmyk.tif"'), xml.find('"sample_cmyk (Clone).tif"'))
        self.assertGreater(xml.find('"sample_cmyk.tif"'), 0)
        for wrong in ({"inProofID": 7, "inProofImageID": 2001}, {"inProofID": 101, "inProofImageID": 9}):
            self.assertEqual(ws("S_cloneProofImage", newImageName="x.tif", **wrong)["outcome"], "failure")

    def test_overrides_make_an_operation_fail_or_vanish(self):
        self.post("/__test/override", {"op": "S_APIGetCompleteProofXMLString",
                                       "outcome": "failure", "times": 2})
        args = {"inProofID": "101", "securityTicket": "TEST-TICKET-0001"}
        outcomes = [self.post("/__test/ws", {"op": "S_APIGetCompleteProofXMLString",
                                             "args": args})["outcome"] for _ in range(3)]
        self.assertEqual(outcomes, ["failure", "failure", "success"])
        self.post("/__test/override", {"op": "version", "outcome": "missing"})
        _, body, _ = self.get("/ZevozOdidir/direct.html?jobID=101")
        self.assertNotIn('"version"', body.decode())

    def test_silent_and_html_overrides_leave_a_call_unanswered_or_broken(self):
        op = "S_setChannelVisibility"
        self.post("/__test/override", {"op": op, "outcome": "html", "times": 1})
        request = urllib.request.Request(self.url + "/__test/ws", data=json.dumps({"op": op}).encode(),
                                         headers={"Content-Type": "application/json"})
        with self.assertRaises(urllib.error.HTTPError) as raised:
            urllib.request.urlopen(request, context=self.ctx, timeout=10)
        self.assertEqual(raised.exception.code, 500)
        self.assertIn(b"<html>", raised.exception.read())
        self.post("/__test/override", {"op": op, "outcome": "silent", "times": 1})
        with self.assertRaises((socket.timeout, urllib.error.URLError)):
            urllib.request.urlopen(request, context=self.ctx, timeout=1)
        self.assertEqual([c["name"] for c in self.calls("ws")], [op, op])
        self.post("/__test/reset", {})
        self.assertEqual(self.post("/__test/ws", {"op": op})["outcome"], "success")

    def test_a_late_page_answer_is_stored_at_once_and_answered_once_cleared(self):
        # A slow server: the note is stored and its call recorded while its id is held back;
        # clearing the override lets the answer go.
        record = "<note ParentNoteID='-1' ObjectID='2001' noteType='pageNote' markupXML='' signoffStatus=''/>"
        self.post("/__test/override", {"op": "appendImageNote", "outcome": "late"})
        answers = []
        sender = threading.Thread(target=lambda: answers.append(
            self.page_answer("appendImageNote", 101, base64.b64encode(record.encode()).decode())))
        sender.start()
        deadline = time.time() + 10
        while time.time() < deadline and not self.calls("page"):
            time.sleep(0.05)
        self.assertEqual([c["name"] for c in self.calls("page")], ["appendImageNote"])
        ids = [n.get("NoteID") for n in ET.fromstring(self.page_answer("refreshImageNotes", 2001)[1]["calls"][0][1])
               .iter("note")]
        self.assertEqual(len(ids), 4)
        self.assertEqual(answers, [])
        self.post("/__test/override", {"op": "appendImageNote", "outcome": "clear"})
        sender.join(10)
        self.assertEqual(answers, [(200, {"calls": [["viewer_newNoteAddedCallback", int(ids[-1])]]})])

    def test_proof_description_follows_the_documented_shape(self):
        a = self.post("/__test/ws", {"op": "S_APIGetCompleteProofXMLString",
                                     "args": {"inProofID": "101", "securityTicket": "t"}})
        root = ET.fromstring(a["res"])
        self.assertEqual([c.tag for c in root], ["credentials", "proof", "users", "profiles",
                                                 "images"])
        creds = root.find("credentials")
        self.assertEqual(creds.get("server"), self.url)
        self.assertEqual(creds.get("securityTicket"), fixtures.TICKET)
        permissions = ET.fromstring(creds.get("rolePermissions"))
        self.assertEqual(len(permissions), 52)
        self.assertEqual(permissions.find("CanLimitMagnification").get("maxImageZoom"), "1600")
        self.assertTrue(creds.get("serverPrefs").endswith("</xmlPrefs>"))
        self.assertEqual(root.find("proof").get("id"), "101")
        image = root.find("images/image")
        self.assertEqual(image.get("imageLocation"), self.info["image_location"])
        self.assertIn("status='", image.get("xmlSignoffStatus"))
        notes = image.findall("notes/note")
        self.assertEqual([n.get("ParentNoteID") for n in notes], ["-1", "5001", "-1"])
        self.assertEqual(ET.fromstring(notes[0].get("markupXML")).tag, "markup")
        profile = root.find("profiles/profile")
        status, icc, _ = self.get("/Profiles/%s.icc?cacheDefeat=1f" % profile.get("ProfileID"))
        self.assertEqual(status, 200)
        self.assertEqual(hashlib.md5(icc).hexdigest(), profile.get("Fingerprint"))

    def test_notes_panel_settings_change_the_build_code_and_the_notes_markups(self):
        self.post("/__test/config", {"server_build": "6D188", "note_markups": True})
        a = self.post("/__test/ws", {"op": "version", "args": {}, "flag": True})
        self.assertTrue(a["res"].endswith("(build 6D188)"))
        status, body, _ = self.get("/__test/proof.xml")
        self.assertEqual(status, 200)
        root = ET.fromstring(body)
        self.assertTrue(root.find("credentials").get("serverVersion").endswith("(build 6D188)"))
        notes = root.findall("images/image/notes/note")
        shapes = [[s.get("type") for s in ET.fromstring(n.get("markupXML")).iter("shape")] for n in notes]
        self.assertEqual(shapes, [["rect"], ["oval"], []])
        self.assertEqual(notes[1].get("Username"), "sam")
        # A notes update pushed to the page: handed out once, to the page that polls.
        self.assertEqual(self.post("/__test/push", {"notes_update": 2001})["pending"], 1)
        pushed = self.post("/__test/pushed", {})["calls"]
        self.assertEqual([c[0] for c in pushed], ["viewer_updateNotesCallback"])
        self.assertEqual(len(ET.fromstring(pushed[0][1]).findall("image/notes/note")), 3)
        self.assertEqual(self.post("/__test/pushed", {})["calls"], [])
        self.post("/__test/config", {"server_build": "", "note_markups": False})
        root = ET.fromstring(self.get("/__test/proof.xml")[1])
        self.assertTrue(root.find("credentials").get("serverVersion").endswith("(build 7B123)"))
        self.assertEqual([len(list(ET.fromstring(n.get("markupXML")).iter("shape")))
                          for n in root.findall("images/image/notes/note")], [0, 0, 0])

    def test_the_effects_note_setting_names_its_environment_on_the_five_channel_sample(self):
        def fx_notes():
            root = ET.fromstring(self.get("/__test/proof.xml")[1])
            return [(n.get("Username"), ET.fromstring(n.get("markupXML")).find("snapshot"))
                    for image in root.findall("images/image") if image.get("proofImageID") == "2004"
                    for n in image.findall("notes/note")]

        self.post("/__test/config", {"list_lab_spot_image": "first", "fx_note": 'At"rium <&>'})
        notes = fx_notes()
        self.assertEqual(len(notes), 1)
        user, snapshot = notes[0]
        self.assertEqual(user, "pat")
        self.assertEqual((snapshot.get("type"), snapshot.get("environment"), snapshot.get("object_rotation")),
                         ("fx", 'At"rium <&>', "0,0,0,1"))
        # Given again, it replaces the one before; empty, it goes.
        self.post("/__test/config", {"fx_note": "Atrium"})
        self.assertEqual([s.get("environment") for _, s in fx_notes()], ["Atrium"])
        self.post("/__test/config", {"fx_note": ""})
        self.assertEqual(fx_notes(), [])

    def test_signoff_settings_set_the_password_and_withhold_rights(self):
        def credentials():
            creds = ET.fromstring(self.get("/__test/proof.xml")[1]).find("credentials")
            rights = ET.fromstring(creds.get("rolePermissions"))
            return creds.get("password"), {r: rights.find(r).get("value") for r in
                                           ("CanSignoffAllFiles", "CanBypassPasswordForSignoff")}

        granted = {"CanSignoffAllFiles": "true", "CanBypassPasswordForSignoff": "true"}
        self.assertEqual(credentials(), ("", granted))
        self.post("/__test/config", {"user_password": "s3cret&'",
                                     "signoff_rights": {"CanBypassPasswordForSignoff": False}})
        self.assertEqual(credentials(), ("s3cret&'", dict(granted, CanBypassPasswordForSignoff="false")))
        self.post("/__test/config", {"signoff_rights": {"CanBypassPasswordForSignoff": True,
                                                        "CanSignoffAllFiles": False}})
        self.assertEqual(credentials(), ("s3cret&'", dict(granted, CanSignoffAllFiles="false")))
        self.post("/__test/reset", {})
        self.assertEqual(credentials(), ("", granted))

    def test_page_functions_change_the_proof_and_answer_through_the_bridge(self):
        def page(name, *args):
            return self.post("/__test/page", {"name": name, "args": list(args)})["calls"]

        calls = page("pageLoaded", "direct", {"jobID": "101", "ticket": "T"}, "https://x")
        self.assertEqual(calls, [["viewer_openProof", 101, 2001, "T"]])
        self.assertEqual(page("pageLoaded", "direct", {"jobID": "999"}, "https://x"), [])
        start = page("startDesktopViewerDirectWithTicket", 101, 2001, "T")
        self.assertEqual(start[0][:3], ["viewer_startDesktopViewer", self.url, 2001])
        self.assertEqual(len(start[0]), 6)

        markup = base64.b64encode(b"<markup><text>new note</text></markup>").decode()
        record = "<note ParentNoteID='-1' ObjectID='2001' noteType='comment' " \
                 "markupXML='%s' signoffStatus=''/>" % markup
        added = page("appendImageNote", 101, base64.b64encode(record.encode()).decode())
        self.assertEqual(added[0][0], "viewer_newNoteAddedCallback")
        new_id = added[0][1]
        refreshed = page("refreshImageNotes", 2001)[0]
        self.assertEqual(refreshed[0], "viewer_updateNotesCallback")
        ids = [n.get("NoteID") for n in ET.fromstring(refreshed[1]).iter("note")]
        self.assertIn(str(new_id), ids)
        delete = "<root><id value='%d'/><id value='5002'/></root>" % new_id
        self.assertEqual(page("deleteImageNotes", 101, base64.b64encode(delete.encode()).decode()),
                         [])
        ids = [n.get("NoteID") for n in ET.fromstring(page("refreshImageNotes", 2001)[0][1])
               .iter("note")]
        self.assertEqual(ids, ["5001", "5003"])

        signoff = "<note ParentNoteID='-1' ObjectID='2001' noteType='pageSignoff' markupXML='' " \
                  "signoffStatus='approved'/>"
        page("appendImageNote", 101, base64.b64encode(signoff.encode()).decode())
        status = page("calculateSignoffsAndUpdate", 101)[0]
        self.assertEqual(status, ["viewer_calculateSignoffCallback",
                                  fixtures.status_fragment("approved"), "2001",
                                  fixtures.status_fragment("approved")])
        # The record's type makes a sign-off, not its status: a sign-off without status is
        # still one, and a note with a status stays a note.
        for note_type, status_text in (("pageSignoff", ""), ("comment", "rejected")):
            record = "<note ParentNoteID='-1' ObjectID='2001' noteType='%s' markupXML='' " \
                     "signoffStatus='%s'/>" % (note_type, status_text)
            page("appendImageNote", 101, base64.b64encode(record.encode()).decode())
        state = json.loads(self.get("/__test/state")[1])
        self.assertEqual([s["noteType"] for s in state["signoffs"]["2001"]], ["pageSignoff"] * 2)
        self.assertIn("comment", [n["noteType"] for n in state["notes"]["2001"]])

        update = "<updateProofImage proofID='101' proofImageID='2001'><field name='simProfID' " \
                 "value='2'/><field name='viewedBy' value='pat'/></updateProofImage>"
        answer = page("updateProofImage", base64.b64encode(update.encode()).decode())[0]
        self.assertEqual(answer[0], "viewer_updateProofCallback")
        image = ET.fromstring(answer[1]).find("images/image")
        self.assertEqual((image.get("simProfID"), image.get("viewedBy")), ("2", "pat"))

        self.assertEqual(page("checkImageIsLocked", 2001), [["viewer_setImageLockedCallback", False]])
        self.post("/__test/config", {"locked_images": [2001]})
        self.assertEqual(page("checkImageIsLocked", 2001), [["viewer_setImageLockedCallback", True]])
        self.assertEqual(page("updateSpots4Image", 101, 2001, ""), [["viewer_spotsUpdatedCallback"]])
        # Stored names are what the image's properties list from then on; a revert, or a list
        # of another length, leaves the sample's own.
        loc = self.info["image_location"]

        def listed():
            return ET.fromstring(self.get(loc + "ImageProperties.xml")[1]).get("CHANNELNAMES")

        original = listed()
        names = ["Cyan", "Magenta", "Yellow", "R&D \"Black\""]
        payload = "<root>" + "".join("<channel name64='%s' spotOpacity='1'/>" % base64.b64encode(n.encode()).decode()
                                     for n in names) + "</root>"
        page("updateSpots4Image", 101, 2001, base64.b64encode(payload.encode()).decode())
        self.assertEqual(listed(), ",".join(names))
        page("updateSpots4Image", 101, 2001, base64.b64encode(b"<root><channel name64='QQ=='/></root>").decode())
        self.assertEqual(listed(), original)
        page("revertSpots4Image", 101, 2001)
        self.assertEqual(listed(), original)
        self.assertEqual([c["name"] for c in self.calls("page")][:3],
                         ["pageLoaded", "pageLoaded", "startDesktopViewerDirectWithTicket"])

    def test_a_proof_image_update_and_a_profile_can_fail(self):
        update = base64.b64encode(b"<updateProofImage proofID='101' proofImageID='2001'>"
                                  b"<field name='renderingIntent' value='Perceptual'/>"
                                  b"</updateProofImage>").decode()

        page = self.page_answer

        for outcome, expected in (("silent", {"calls": [], "silent": True}),
                                  ("missing", {"calls": [], "missing": True}),
                                  ("failure", {"calls": [], "alert": "updateProofImage has failed"})):
            self.post("/__test/override", {"op": "updateProofImage", "outcome": outcome, "times": 1})
            self.assertEqual(page("updateProofImage", update), (200, expected))
        self.post("/__test/override", {"op": "updateProofImage", "outcome": "html", "times": 1})
        status, body = page("updateProofImage", update)
        self.assertEqual(status, 500)
        self.assertIn("<html>", body)
        # None of the four changed the image; the next update does.
        image = ET.fromstring(self.get("/__test/proof.xml")[1]).find("images/image")
        self.assertEqual(image.get("renderingIntent"), "Relative Colorimetric")
        status, answer = page("updateProofImage", update)
        self.assertEqual(answer["calls"][0][0], "viewer_updateProofCallback")
        self.assertEqual([c["name"] for c in self.calls("page")], ["updateProofImage"] * 5)

        profile = ET.fromstring(self.get("/__test/proof.xml")[1]).find("profiles/profile").get("ProfileID")
        path = "/Profiles/%s.icc" % profile
        self.post("/__test/config", {"html_error_files": ["/Profiles/*.icc"]})
        status, body, headers = self.get(path)
        self.assertEqual((status, headers.get_content_type()), (200, "text/html"))
        self.assertIn(b"<html>", body)
        self.post("/__test/config", {"html_error_files": [], "missing_files": ["/Profiles/*.icc"]})
        self.assertEqual(self.get(path)[0], 404)
        self.post("/__test/config", {"missing_files": []})
        self.assertEqual(self.get(path)[0], 200)
        requests = json.loads(self.get("/__test/requests")[1])
        faults = [r["fault"] for r in requests if r["path"] == path]
        self.assertEqual(faults, ["html", "missing", None])
    def test_spot_libraries_are_served_in_the_library_form_and_their_answers_can_fail(self):
        names = self.library_names
        self.assertEqual(names("/Spots/manifest_obsolete.xml", "spotlib", "name"), ["Old Spots"])
        self.assertEqual(names("/Spots/manifest_default.xml", "spotlib", "name"), ["Sample Spots"])
        self.assertEqual(names("/Spots/1/manifest.xml", "spotlib", "name"),
                         ["Sample Spots", "Old Spots", "Sample Brand__colorLib"])
        self.assertEqual(names("/Spots/Sample Spots.xml", "p", "n")[0], "Sample Red")
        self.assertEqual(names("/Spots/1/Sample Brand__colorLib.xml", "p", "c"), ["16744448", "32896"])

        page = self.page_answer

        for op, args in (("updateSpots4Image", (101, 2001, "")), ("revertSpots4Image", (101, 2001))):
            with self.subTest(op=op):
                self.assertEqual(page(op, *args), (200, {"calls": [["viewer_spotsUpdatedCallback"]]}))
                self.post("/__test/override", {"op": op, "outcome": "silent", "times": 1})
                self.assertEqual(page(op, *args), (200, {"calls": [], "silent": True}))
                self.post("/__test/override", {"op": op, "outcome": "failure", "times": 1})
                self.assertEqual(page(op, *args), (200, {"calls": [], "alert": op + " has failed"}))
                self.post("/__test/override", {"op": op, "outcome": "html", "times": 1})
                self.assertEqual(page(op, *args)[0], 500)

    def test_paper_libraries_substrates_and_paper_labs_are_served(self):
        names = self.library_names
        self.assertEqual(names("/Spots/paper_manifest_obsolete.xml", "spotlib", "name"), ["Old Papers__paperLib"])
        self.assertEqual(names("/Spots/paper_manifest_default.xml", "spotlib", "name"), ["Sample Papers__paperLib"])
        self.assertEqual(names("/Spots/1/paper_manifest.xml", "spotlib", "name"),
                         ["Sample Papers__paperLib", "Old Papers__paperLib", "Studio Papers__paperLib"])
        self.assertEqual(names("/Spots/Sample Papers__paperLib.xml", "p", "n"),
                         ["Bright White", "Bob's Ivory & Cream"])
        self.assertEqual(names("/Spots/1/Studio Papers__paperLib.xml", "p", "n"), ["Bright White", "Newsprint"])
        self.assertEqual(names("/Substrates/0/manifest.xml", "substrate", "folder"), ["sample_paper"])
        self.assertEqual(names("/Substrates/1/manifest.xml", "substrate", "name"),
                         ["Studio Gloss", "Bob's Matte & Co"])

        def lab(path, name):
            a = self.post("/__test/ws", {"op": "S_APIGetColorLAB", "args": {"libraryPath": path, "colorName": name}})
            return a["outcome"], a["res"]

        self.assertEqual(lab("1/Sample Papers__paperLib", "Bob's Ivory & Cream"), ("success", "92.123456|1.5|9.75"))
        self.assertEqual(lab("1/Studio Papers__paperLib", "Bright White"), ("success", "96|0|-1"))
        self.assertEqual(lab("1/", "None"), ("success", "100|0|0"))
        self.assertEqual(lab("1/Studio Papers__paperLib", "Ivory")[0], "failure")

    def test_booth_settings_reach_the_proof_and_the_local_preferences(self):
        def start():
            return self.post("/__test/page", {"name": "startDesktopViewerDirectWithTicket",
                                              "args": [101, 2001, "T"]})["calls"][0]

        def booth(call):
            return (ET.fromstring(call[3]).find("proof").get("viewBooth"),
                    ET.fromstring(call[5]).find("viewBooth").get("connection"))

        self.assertEqual(booth(start()), ("", ""))
        self.post("/__test/config", {"view_booth": "SmartLightningSystem",
                                     "booth_connection": "LacunaSolutions SmartLightningSystem"})
        self.assertEqual(booth(start()), ("SmartLightningSystem", "LacunaSolutions SmartLightningSystem"))
        self.post("/__test/config", {"booth_connection": "None"})
        self.assertEqual(booth(start()), ("SmartLightningSystem", "None"))
        self.post("/__test/reset", {})
        self.assertEqual(booth(start()), ("", ""))

    def test_missing_files_come_in_both_forms(self):
        loc = self.info["image_location"]
        status, body, headers = self.get(loc + "TIF/L07_Q0_Y00000_X00000.tif?cacheDefeat=9")
        lines = body.decode().splitlines()
        self.assertEqual(status, 404)
        self.assertTrue(lines[0].startswith("<"))
        self.assertLessEqual(len(lines), 20)
        self.assertTrue(any("404 Not Found" in line for line in lines))
        for path in ["/Spots/manifest.xml?cacheDefeat=3", "/Profiles/77.icc",
                     "/__test/notfound/text/x.xml"]:
            with self.subTest(path=path):
                status, body, _ = self.get(path)
                self.assertEqual(status, 404)
                self.assertIn(b"Error 404", body)
                self.assertNotIn(b"404 Not Found", body)
        status, body, _ = self.get("/__test/notfound/html/a.tif?status=200")
        self.assertEqual(status, 200)
        self.assertIn(b"404 Not Found", body)
        for code in (403, 500):
            status, body, _ = self.get("/__test/status/%d/file.bin" % code)
            self.assertEqual(status, code)
        status, _, _ = self.get("/%2e%2e/%2e%2e/etc/passwd")
        self.assertEqual(status, 403)

    def test_file_settings_make_served_files_missing_truncated_or_dropped(self):
        loc = self.info["image_location"].rstrip("/")
        tile = loc + "/TIF/L00_Q0_Y00000_X00000.tif"
        _, whole, _ = self.get(tile)
        self.post("/__test/config", {"missing_files": ["*/SpotDefinitions.CIE"],
                                     "truncated_files": ["*/TIF/L00_Q0_Y00000_X00000.tif"],
                                     "dropped_files": ["*/TIF/L01_*"]})
        status, body, _ = self.get(loc + "/SpotDefinitions.CIE?cacheDefeat=1")
        self.assertEqual(status, 404)
        self.assertIn(b"Error 404", body)
        status, body, headers = self.get(tile + "?cacheDefeat=2")
        self.assertEqual(status, 200)
        self.assertEqual(body, whole[:len(whole) // 2])
        self.assertEqual(int(headers["Content-Length"]), len(whole) // 2)
        with self.assertRaises((urllib.error.URLError, http.client.HTTPException, ConnectionError)):
            self.get(loc + "/TIF/L01_Q0_Y00000_X00000.tif")
        # Files the settings do not name are served as before.
        status, _, _ = self.get(loc + "/ImageProperties.xml")
        self.assertEqual(status, 200)
        faults = [(r["path"].split("/")[-1].split("?")[0], r["fault"])
                  for r in json.loads(self.get("/__test/requests")[1]) if r["fault"]]
        self.assertEqual(faults, [("SpotDefinitions.CIE", "missing"),
                                  ("L00_Q0_Y00000_X00000.tif", "truncated"),
                                  ("L01_Q0_Y00000_X00000.tif", "dropped")])
        # Taken back, the server answers again.
        self.post("/__test/config", {"dropped_files": []})
        status, _, _ = self.get(loc + "/TIF/L01_Q0_Y00000_X00000.tif")
        self.assertEqual(status, 200)

    def test_a_silent_path_is_held_unanswered_until_the_setting_goes(self):
        self.post("/__test/config", {"silent_paths": ["/ZevozOdidir/*"]})
        request = urllib.request.Request(self.url + "/ZevozOdidir/direct.html?jobID=101")
        with self.assertRaises((socket.timeout, urllib.error.URLError)):
            urllib.request.urlopen(request, context=self.ctx, timeout=1)
        silent = [r for r in json.loads(self.get("/__test/requests")[1]) if r["fault"] == "silent"]
        self.assertEqual([r["path"] for r in silent], ["/ZevozOdidir/direct.html?jobID=101"])
        self.post("/__test/config", {"silent_paths": []})
        status, _, _ = self.get("/ZevozOdidir/direct.html?jobID=101")
        self.assertEqual(status, 200)

    def test_tile_folder_serves_properties_and_tiff_tiles(self):
        loc = self.info["image_location"]
        # The client asks with doubled slashes after the folder name; both work.
        status, body, _ = self.get(loc + "/ImageProperties.xml?cacheDefeat=12ab")
        self.assertEqual(status, 200)
        props = ET.fromstring(body)
        self.assertEqual((props.get("WIDTH"), props.get("HEIGHT"), props.get("TILESIZE"),
                          props.get("VERSION"), props.get("SPP"), props.get("ISCMYK")),
                         ("600", "400", "256", "0.999", "4", "1"))
        status, icc, _ = self.get("/Profiles/1.icc")
        for name, size in [("L00_Q0_Y00000_X00000.tif", (256, 256)),
                           ("L00_Q0_Y00256_X00512.tif", (88, 144)),
                           ("L02_Q0_Y00000_X00000.tif", (150, 100)),
                           ("L99_Q0_Y00000_X00000.tif", (150, 100))]:
            with self.subTest(tile=name):
                status, data, headers = self.get(loc + "/TIF/" + name)
                self.assertEqual((status, headers["Content-Type"]), (200, "image/tiff"))
                tags = tiff.decode_header(data)
                self.assertEqual((tags[256][0], tags[257][0]), size)
                self.assertEqual((tags[258], tags[262][0], tags[277][0]), ([8] * 4, 5, 4))
                offset, count = tags[273][0], tags[279][0]
                self.assertEqual(len(data), offset + count)
                self.assertEqual(count, size[0] * size[1] * 4)
                if name.endswith("X00000.tif"):
                    self.assertEqual(tags[34675], icc)
        status, body, _ = self.get(loc + "SpotDefinitions.CIE")
        self.assertEqual(status, 200)
        self.assertIn(b"BEGIN_DATA_FORMAT", body)

    def test_icons_and_the_rgb_sample(self):
        for loc in (self.info["image_location"], self.info["rgb_image_location"]):
            with self.subTest(folder=loc):
                status, body, headers = self.get(loc + "icon.jpg")
                self.assertEqual((status, headers["Content-Type"]), (200, "image/jpeg"))
                self.assertEqual(body[:3], b"\xff\xd8\xff")
        loc = self.info["rgb_image_location"]
        status, body, _ = self.get(loc + "ImageProperties.xml")
        props = ET.fromstring(body)
        self.assertEqual((props.get("SPP"), props.get("ISCMYK"), props.get("CHANNELNAMES")),
                         ("3", "0", ""))
        status, icc, _ = self.get("/Profiles/2.icc")
        for name in ("L00_Q0_Y00000_X00000.tif", "L99_Q0_Y00000_X00000.tif"):
            status, data, _ = self.get(loc + "TIF/" + name)
            tags = tiff.decode_header(data)
            self.assertEqual((tags[258], tags[262][0], tags[277][0]), ([8] * 3, 2, 3))
            self.assertEqual(tags[34675], icc)

    def test_patch_row_is_flat_at_grid_nodes_on_every_level(self):
        loc = self.info["image_location"]
        import sample  # noqa: E402  (the generator's own patch layout)
        tiles = {}

        def pixel(level, x, y):
            tx, ty = x - x % 256, y - y % 256
            key = (level, tx, ty)
            if key not in tiles:
                status, data, _ = self.get(loc + "/TIF/L%02d_Q0_Y%05d_X%05d.tif" % (level, ty, tx))
                self.assertEqual(status, 200)
                tags = tiff.decode_header(data)
                tiles[key] = (tags[256][0], data[tags[273][0]:])
            width, pixels = tiles[key]
            p = ((y - ty) * width + (x - tx)) * 4
            return tuple(pixels[p:p + 4])

        rects = sample.patch_rects()
        self.assertEqual([name for name, _, _ in rects],
                         ["C100", "M100", "Y100", "K100", "C40 M40 Y40", "C20 M60 Y80", "Paper"])
        for level in range(3):
            for name, cmyk, (x, y, w, h) in rects:
                with self.subTest(level=level, patch=name):
                    self.assertTrue(all(v % 17 == 0 for v in cmyk), "a node of the 16-point grid")
                    # Inside the patch, a margin of 2 level pixels from its edges.
                    x0, y0 = (x >> level) + 2, (y >> level) + 2
                    x1, y1 = ((x + w) >> level) - 3, ((y + h) >> level) - 3
                    self.assertGreaterEqual(min(x1 - x0, y1 - y0), 5 if level else 60)
                    for py in (y0, (y0 + y1) // 2, y1):
                        for px in (x0, (x0 + x1) // 2, x1):
                            self.assertEqual(pixel(level, px, py), cmyk)
        # Neighbouring patches are apart: paper between them, the ramps above.
        self.assertEqual(pixel(0, 10 + 76 + 3, 350), (0, 0, 0, 0))
        self.assertEqual(pixel(0, 300, 305), (0, 0, 0, 0))
        self.assertNotEqual(pixel(0, 300, 290), (0, 0, 0, 0))

    def test_spot_sample_is_a_six_channel_separation_listed_on_request(self):
        import sample  # noqa: E402  (the generator's own spot layout)
        loc = self.info["spot_image_location"]
        status, body, _ = self.get(loc + "ImageProperties.xml")
        self.assertEqual(status, 200)
        props = ET.fromstring(body)
        self.assertEqual((props.get("SPP"), props.get("ISCMYK")), ("6", "1"))
        self.assertEqual(props.get("CHANNELNAMES"),
                         "Cyan,Magenta,Yellow,Black,Lumi Orange,Lumi Green")
        self.assertEqual(len(props.get("CHANNELCOLORS").split(",")), 6)
        tiles = {}

        def pixel(x, y):
            tx, ty = x - x % 256, y - y % 256
            if (tx, ty) not in tiles:
                status, data, _ = self.get(loc + "TIF/L00_Q0_Y%05d_X%05d.tif" % (ty, tx))
                self.assertEqual(status, 200)
                tags = tiff.decode_header(data)
                self.assertEqual((tags[258], tags[262][0], tags[277][0]), ([8] * 6, 5, 6))
                tiles[(tx, ty)] = (tags[256][0], data[tags[273][0]:])
            width, pixels = tiles[(tx, ty)]
            p = ((y - ty) * width + (x - tx)) * 6
            return tuple(pixels[p:p + 6])

        # Each spot alone at 100 % on the paper; paper between them.
        for name, channel, (x, y, w, h) in sample.spot_patch_rects():
            with self.subTest(spot=name):
                expected = [0] * 6
                expected[channel] = 255
                self.assertEqual(pixel(x + w // 2, y + h // 2), tuple(expected))
        self.assertEqual(pixel(300, 60), (0,) * 6)

        # The definitions: 33 rows a spot, blanks written as "^", one R_ column a wavelength;
        # the Lab form holds the same rows as CIELAB.
        status, text, _ = self.get(loc + "SpotDefinitions.CIE")
        self.assertEqual(status, 200)
        text = text.decode()
        self.assertIn("CONTROL " + " ".join("R_%d" % w for w in range(400, 701, 10)), text)
        rows = text.split("BEGIN_DATA\n")[1].split("END_DATA")[0].split("\n")[:-1]
        self.assertEqual(len(rows), 66)
        self.assertEqual([r.split()[:2] for r in rows[::11]],
                         [["Lumi^Orange", "PAPER_0"], ["Lumi^Orange", "GREY_0"], ["Lumi^Orange", "BLACK_0"],
                          ["Lumi^Green", "PAPER_0"], ["Lumi^Green", "GREY_0"], ["Lumi^Green", "BLACK_0"]])
        lab_rows = sample.spot_definitions("lab").split("BEGIN_DATA\n")[1].split("\n")
        orange = sample.spot_solid_labs()["Lumi Orange"][0]
        self.assertEqual(lab_rows[10].split()[:2], ["Lumi^Orange", "PAPER_100"])
        for got, want in zip(map(float, lab_rows[10].split()[2:]), orange):
            self.assertAlmostEqual(got, want, places=2)

        # Not among the proof's images unless asked for; "first" puts it before the others.
        def image_ids():
            status, body, _ = self.get("/__test/proof.xml")
            return [i.get("proofImageID") for i in ET.fromstring(body).findall("images/image")]
        self.assertEqual(image_ids(), ["2001"])
        self.post("/__test/config", {"list_spot_image": "first"})
        self.assertEqual(image_ids(), ["2003", "2001"])
        self.post("/__test/config", {"list_spot_image": True})
        self.assertEqual(image_ids(), ["2001", "2003"])
        self.post("/__test/config", {"list_spot_image": False})
        self.assertEqual(image_ids(), ["2001"])

    def test_lab_spot_sample_names_its_spot_by_the_solids_lab(self):
        import sample  # noqa: E402  (the generator's own spot name)
        loc = "/" + sample.LAB_SPOT_IMAGE_FOLDER
        status, body, _ = self.get(loc + "/ImageProperties.xml")
        self.assertEqual(status, 200)
        name = sample.lab_spot_name()
        numbers = [float(v) for v in name.split()[-3:]]
        solid = sample.spot_solid_labs()["Lumi Orange"][0]
        for got, want in zip(numbers, solid):
            self.assertLessEqual(abs(got - want), 0.5)
        self.assertIn(('SPP="5"').encode(), body)
        self.assertIn(("Black," + name).encode(), body)
        status, cie, _ = self.get(loc + "/SpotDefinitions.CIE")
        self.assertEqual(status, 200)
        self.assertIn((name.replace(" ", "^") + " PAPER_100").encode(), cie)
        self.assertNotIn(b"Lumi^Green", cie)
        # Named for this proof, the spot is measured on the press's paper (the KXS profile's
        # media white), not on the two-spot library's paper; the solid is the same.
        rows = {r.split()[1]: [float(v) / 100.0 for v in r.split()[2:]]
                for r in cie.decode().split("BEGIN_DATA\n")[1].split("END_DATA")[0].split("\n")[:-1]}
        for got, want in zip(sample.spectrum_lab(rows["PAPER_0"]), (94.76, 0.33, -1.12)):
            self.assertAlmostEqual(got, want, delta=0.05)
        for got, want in zip(sample.spectrum_lab(rows["PAPER_100"]), solid):
            self.assertAlmostEqual(got, want, places=3)
        library_paper = sample.spot_solid_labs()["Lumi Orange"][1]
        self.assertGreater(abs(library_paper[0] - 94.76), 5.0)
        status, _, _ = self.get(loc + "/TIF/L00_Q0_Y00000_X00000.tif")
        self.assertEqual(status, 200)
        self.post("/__test/config", {"list_lab_spot_image": "first"})
        status, body, _ = self.get("/__test/proof.xml")
        ids = [i.get("proofImageID") for i in ET.fromstring(body).findall("images/image")]
        self.assertEqual(ids, ["2004", "2001"])
        self.post("/__test/config", {"list_lab_spot_image": False})

    def test_a_channel_renamed_after_a_library_colour_has_its_definition(self):
        import sample  # noqa: E402  (the generator's own spot name and colour model)
        loc = "/" + sample.LAB_SPOT_IMAGE_FOLDER + "/SpotDefinitions.CIE"
        self.post("/__test/config", {"list_lab_spot_image": "first"})
        original = self.get(loc)[1]
        label = sample.lab_spot_name().replace(" ", "^")
        for op, args in (("S_CreateColorLibrary", {"libraryName": "1/ADAPTED__colorLib", "isPaper": False}),
                         ("S_APIAddLabColorToLibrary", {"libraryPath": "1/ADAPTED__colorLib",
                                                        "colorDef": label + "_++_(adapted)[56.5,62,61]"})):
            self.assertEqual(self.post("/__test/ws", {"op": op, "args": args})["outcome"], "success")

        def rename(spot):
            names = sample.CHANNEL_NAMES + [spot]
            payload = "<root>" + "".join("<channel name64='%s' spotOpacity='1'/>"
                                         % base64.b64encode(n.encode()).decode() for n in names) + "</root>"
            self.post("/__test/page", {"name": "updateSpots4Image",
                                       "args": [101, 2004, base64.b64encode(payload.encode()).decode()]})

        def rows(cie):
            body = cie.decode().split("BEGIN_DATA\n")[1].split("END_DATA")[0].split("\n")[:-1]
            return {(r.split()[0], r.split()[1]): [float(v) / 100.0 for v in r.split()[2:]] for r in body}

        before = rows(original)
        # (name the page stored, the row its definition is looked for under, its solid's Lab
        # or None where the file stays the sample's own)
        cases = [
            # The adapted colour the viewer stored, its name given back with blanks.
            (sample.lab_spot_name() + "_++_(adapted)", label + "_++_(adapted)", (56.5, 62.0, 61.0)),
            # The company's own library colour, dragged onto the channel.
            ("Sample Red", "Sample^Red", (48.0, 68.0, 48.0)),
            # A name no library holds, and the spot's own name: nothing is added.
            ("Nowhere Blue", None, None),
            (sample.lab_spot_name(), None, None),
        ]
        for name, row, lab in cases:
            with self.subTest(name=name):
                rename(name)
                status, cie, _ = self.get(loc)
                self.assertEqual(status, 200)
                if lab is None:
                    self.assertEqual(cie, original)
                    continue
                got = rows(cie)
                # The sample's own rows stay; the new spot has the three series of eleven
                # tints on the same paper and backgrounds.
                self.assertEqual({k: v for k, v in got.items() if k in before}, before)
                added = sorted(c for n, c in got if n == row)
                self.assertEqual(len(added), 33)
                for series in ("PAPER", "GREY", "BLACK"):
                    self.assertEqual(got[(row, series + "_0")], before[(label, series + "_0")])
                for have, want in zip(sample.spectrum_lab(got[(row, "PAPER_100")]), lab):
                    self.assertAlmostEqual(have, want, delta=0.05)
        self.post("/__test/page", {"name": "revertSpots4Image", "args": [101, 2004]})
        self.assertEqual(self.get(loc)[1], original)

    def test_cookie_from_a_page_is_recognised_on_later_requests(self):
        _, _, headers = self.get("/spa")
        cookie = headers["Set-Cookie"].split(";")[0]
        self.assertEqual(self.get("/__test/cookie", {"Cookie": cookie})[0], 200)
        self.assertEqual(self.get("/__test/cookie")[0], 403)
        self.assertEqual(self.get("/__test/cookie", {"Cookie": "LVSESSION=forged"})[0], 403)
        log = json.loads(self.get("/__test/requests")[1])
        self.assertEqual([r["cookie"] for r in log if r["path"] == "/__test/cookie"],
                         [cookie.split("=", 1)[1], None, "forged"])

    def test_page_script_runs_against_the_server(self):
        node = shutil.which("node") or shutil.which("nodejs")
        if not node:
            self.skipTest("no JavaScript engine on this machine")
        result = subprocess.run([node, os.path.join(HERE, "page_harness.js"), self.url,
                                 self.info["ca"]], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=30)
        self.assertEqual(result.returncode, 0, result.stdout.decode())


class LifetimeTest(unittest.TestCase):
    def test_sigterm_and_lifetime_stop_the_server(self):
        tmp = tempfile.mkdtemp(prefix="proofserver-life-")
        try:
            # Both start at once on one data folder: one makes the CA and the sample,
            # the other waits for it and uses the same set.
            short, short_ready = launch_server(tmp, "short", "--lifetime", "1",
                                               "--ready-format", "lines")
            proc, ready = launch_server(tmp, "term", "--lifetime", "60")
            _, short_info, _ = wait_ready(short, short_ready)
            _, info, _ = wait_ready(proc, ready)
            self.assertEqual(short_info["ca"], info["ca"])
            self.assertEqual(short_info["session_links_page"],
                             info["session_links"]["page"].replace(str(info["https_port"]),
                                                                   short_info["https_port"]))
            ctx = ssl.create_default_context(cafile=info["ca"])
            for i in (short_info, info):
                with urllib.request.urlopen(i["url"] + i["image_location"] + "ImageProperties.xml",
                                            context=ctx, timeout=10) as r:
                    self.assertEqual(r.status, 200)
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(timeout=10), 0)
            self.assertFalse(os.path.exists(ready))
            self.assertEqual(short.wait(timeout=15), 0)
            self.assertFalse(os.path.exists(short_ready))
            self.assertIn(b"lifetime", short.stderr.read())
            proc.stderr.close()
            short.stderr.close()
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
