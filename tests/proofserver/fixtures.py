"""What the test proof server answers: the sample proof's description, permissions,
preferences and notes as XML, the web-service operations, and the page functions
that native code calls. Everything lives in one ProofState so tests can change it.
"""
import base64
import copy
import datetime
import os
import threading
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

import photos
import sample

TICKET = "TEST-TICKET-0001"
SERVER_VERSION = "Lumivane Test Proof Server 6.2.1 (build 7B123)"
COMPANY_ID = 1
COMPANY_NAME = "Sample Print Co"
USERNAME = "pat"

# Operations the client itself composes (with "version"), then those of the panels
# and widgets. The page's proxy gets one method per name.
CLIENT_OPERATIONS = [
    "S_APIGetCompanies", "S_APIGetCompleteProofXMLString", "S_IsValidServerAdminTicket",
    "S_IsValidCompanyAdminTicket", "S_APIAuthenticateTicket", "S_APIGetCompanyIdFromTicket",
    "version", "S_getServerPrefs", "S_updateServerPrefs", "S_APIGetColorLAB",
    "S_APISendArbitraryEmailEx", "S_APIGetProfileIDV6", "S_APIAddProfileRecordV6",
    "S_APIUploadProfileChunkV6", "S_APIUploadColorFileChunk", "S_APIImportColorLibrary",
    "S_APIUploadSubstrateFileChunk", "S_APIImportSubstrate",
]
PANEL_OPERATIONS = [
    "S_setChannelVisibility", "S_setChannelOpacity", "S_setChannelFx", "S_cloneProofImage",
    "S_APIAddLabColorToLibrary", "S_CreateColorLibrary", "S_APIGetSpotColorLibrariesXML",
    "S_APIGetSubstratesXML", "S_APIGetFavoriteProfilesXML", "S_APIRemoveColorFromColorLibrary",
    "S_APIRemoveColorLibrary", "S_APIAddColorLibraryToCompany", "S_APIRemoveSubstrateFromCompany",
    "S_APIAssignProfiles2Company", "S_APIUnAssignProfilesFromCompany",
    "S_APIRemoveSelectedProfilesFromServer",
]
OPERATIONS = CLIENT_OPERATIONS + PANEL_OPERATIONS
# The profiles widget's operations that change the profiles' companies or the profile list.
PROFILE_COMPANY_OPERATIONS = ("S_APIAssignProfiles2Company", "S_APIUnAssignProfilesFromCompany",
                              "S_APIRemoveSelectedProfilesFromServer")

# Page functions that native code runs in the page.
PAGE_FUNCTIONS = [
    "startDesktopViewerDirectWithTicket", "closeProof", "appendImageNote", "updateImageNote",
    "deleteImageNotes", "updateProofImage", "checkImageIsLocked", "calculateSignoffsAndUpdate",
    "refreshImageNotes", "updateSpots4Image", "revertSpots4Image", "download4Print3",
    "checkDownload4PrintCompleted",
]

# The files the download-for-print modes hand out, by the last part of their address
# under /__test/print4/, and the addresses themselves.
DOWNLOAD4PRINT_FILES = {
    "p.jpg": ("text/html; charset=utf-8", b"<!DOCTYPE html><html><body>Error 500</body></html>\n"),
    "a.exe": ("application/octet-stream", b"MZ\x90\x00 not a picture\n"),
    "x.tif": ("image/tiff", b"II*\x00" + bytes(60)),
}
DOWNLOAD4PRINT_ADDRESSES = {
    "html_error": "/__test/print4/p.jpg",
    "unsafe_type": "/__test/print4/a.exe",
    "dotdot": "/__test/print4/../print4/x.tif",
}

RIGHTS = [
    "InkvaneMode", "CanAdministerAccount", "CanOpenFiles", "CanAddFiles", "CanDeleteFiles",
    "CanApproveFiles", "CanDownloadFiles", "CanSendEmail", "CanEditProof", "CanDeleteProof",
    "CanEditOtherUserProof", "CanDeleteOtherUserProof", "CanAddViewer", "CanDeleteViewer",
    "CanEditViewer", "CanCompareFile", "CanViewFileDetails", "CanViewGamutWarning",
    "CanViewTICWarning", "CanViewFileChannels", "CanCalibrateMonitor", "CanConnectViewbooth",
    "CanBypassCalibration", "CanEditTICLimit", "CanEditCalibrationTarget",
    "CanEditSourceProfile", "CanAssignSimProfile", "CanAddProofNote", "CanEditProofNote",
    "CanDeleteProofNote", "CanAddFileNote", "CanEditFileNote", "CanDeleteFileNote",
    "CanViewOtherUserNote", "CanEditOtherUserNote", "CanReturnToProofList", "CanReturnToHome",
    "CanDeleteOtherUserNote", "CanViewOtherUserApprovals", "CanViewCustomFields",
    "CanViewReports", "CanViewNoteID", "CanIgnoreSourceProfile", "CanPrintReports",
    "CanAddColorLibraries", "CanDeleteColorLibraries", "CanMakePrivateFileNote",
    "CanEditFileDetails", "CanSignoffAllFiles", "CanBypassPasswordForSignoff",
    "CanLimitMagnification", "CanUseFx",
]

LAB_COLORS = {("Sample Spots", "Sample Red"): "48.0|68.0|48.0"}

# The effects note a test may put on the five-channel sample (setting "fx_note").
FX_NOTE_ID = 5101

NOTE_FIELDS = ["NoteID", "ParentNoteID", "ObjectID", "noteNumber", "noteType", "Username",
               "uid", "firstName", "lastName", "createDate", "modDate", "markupXML", "deleted",
               "pageNumber", "lockObjectForUser", "fileVersion", "fileName"]
SIGNOFF_FIELDS = (NOTE_FIELDS[:5] + ["signoffStatus"] + NOTE_FIELDS[5:] + ["void"])


def paper_lab(a):
    """The Lab of a sample paper asked for as "<company>/<library>" (the info panel's form):
    the library's own papers; "None" (no library) is the plain white."""
    company, sep, library = str(a.get("libraryPath", "")).partition("/")
    name = str(a.get("colorName", ""))
    if not sep or not company.isdigit():
        return None
    if name == "None" and library == "":
        return "100|0|0"
    return sample.PAPER_LABS.get((library, name))


def attr(value):
    """An XML attribute value in double quotes, escaped."""
    return '"%s"' % escape(str(value), {'"': "&quot;", "\n": "&#10;", "\r": "&#13;",
                                        "\t": "&#9;"})


def element(name, attrs, children=None):
    head = "<" + name + "".join(" %s=%s" % (k, attr(v)) for k, v in attrs)
    if not children:
        return head + "/>"
    return head + ">" + "".join(children) + "</" + name + ">"


def b64(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")


def unb64(text):
    return base64.b64decode(text.encode("ascii"), validate=False).decode("utf-8", "replace")


def now_text():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S")


def identity_curve():
    nodes = [1, 2, 3, 4, 5, 7, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 98, 100]
    return "".join("%d|%d|" % (n, n) for n in nodes)


def flexo_inkjet_curve():
    nodes = [(1, 0), (2, 11), (3, 13), (4, 19), (5, 22), (7, 26), (10, 30), (20, 41), (30, 49),
             (40, 59), (50, 69), (60, 77), (70, 84), (80, 89), (90, 96), (95, 100), (98, 100),
             (100, 100)]
    return "".join("%d|%d|" % node for node in nodes)


def print_processes_b64():
    """The company's processes: the two built-ins with their own curves, and one company
    process with a whole-image curve, its own cyan and black and a curve for spots."""
    xml = ("<root><process name='Offset/Gravure'><channel id='All' curve='%s' opacity='1'/>"
           "</process><process name='Flexo/InkJet'><channel id='All' curve='%s' opacity='1'/>"
           "</process><process name='Newsprint'>"
           "<channel id='All' curve='50|60|100|100|' opacity='1'/>"
           "<channel id='C' curve='50|70|100|100|' opacity='1'/>"
           "<channel id='K' curve='50|75|100|100|' opacity='0.8'/>"
           "<channel id='Spots' curve='50|55|100|100|' opacity='1'/>"
           "</process></root>") % (identity_curve(), flexo_inkjet_curve())
    return b64(xml)


def status_fragment(status):
    """A sign-off status text; the client looks for status=' and statusV62=' in it."""
    value = escape(status, {"'": "&apos;"})
    return "<totalSignoffStatus status='%s' statusV62='%s'/>" % (value, value)


def soap(operation, inner):
    """A SOAP answer as the page's proxy hands it over as `text`."""
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/">'
            '<soapenv:Body><%sResponse>%s</%sResponse></soapenv:Body></soapenv:Envelope>'
            % (operation, inner, operation))


class ProofState:
    """The server's one sample proof and everything the tests may change about it."""

    def __init__(self, data_dir):
        self.data_dir = data_dir
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        profiles = sample.profile_records(self.data_dir)
        self.profiles = [dict(p, favorite=True, companies="0") for p in profiles]
        self.next_id = 7000
        self.server_admin = True
        self.company_admin = True
        self.download_checks = 0
        self.download4print = ""
        # The sign-off settings: the user's password in the description and the rights
        # withheld from the role (by name).
        self.user_password = ""
        self.withheld_rights = set()
        self.uploads = {}
        self.uploaded_files = {}
        self.server_prefs = self._default_server_prefs()
        # The account's viewing-booth choice in the local preferences ("", "None" or a model).
        self.booth_connection = ""
        self.proof = {
            "id": sample.PROOF_ID, "name": "Lumivane sample proof", "requireCalibration": "false",
            "inkCoverage": 320, "viewBooth": "", "created": "2026-12-01 09:00:00",
            "dueDate": "2026-12-31 17:00:00", "illuminantCode": 4, "useMaxLum": "false",
            "lumValue": 160, "contentOnly": "false", "companyId": COMPANY_ID,
            "defaultPrintProcess": "_ServerDefault_", "folders": "12=Cover|13=Inside pages",
        }
        self.images = [{
            "imageID": 3001, "proofImageID": 2001, "parentFileID": 4001, "parentFileVersion": 1,
            "name": "sample_cmyk.tif", "description": "Generated CMYK ramps",
            "imageLocation": "/" + sample.IMAGE_FOLDER + "/",
            "width": sample.IMAGE_WIDTH, "height": sample.IMAGE_HEIGHT, "dpi": sample.IMAGE_DPI,
            "samplesPerPixel": 4, "numChannels": 4, "bitsPerChannel": 8, "pageNumber": 1,
            "totalPages": 1, "locked": "false", "srcProfID": 1, "customProfID": 0,
            "simProfID": 0, "folderID": 12, "isClone": "false",
            "renderingIntent": "Relative Colorimetric", "printProcesses": "null",
            "paperColorName": "", "paperColorData": "", "hiddenChannels": "",
            "opaqueChannels": "", "fxChannels": "", "requiresSignoff": "true",
            "viewedBy": "", "outputIntent": "n/a", "substrateName": "", "substrateURL": "",
            "spots": "",
        }]
        # The record the generated pages of other files start from.
        self.images_template = dict(self.images[0])
        # The RGB-delivered sample, shown through the CMYK profile: scan (custom) profile
        # RGB, source profile CMYK. Not in the proof's image list, so a test adds it.
        self.rgb_image = dict(
            self.images[0], imageID=3002, proofImageID=2002, parentFileID=4002,
            name="sample_rgb.tif", description="Generated ramps delivered as RGB",
            imageLocation="/" + sample.RGB_IMAGE_FOLDER + "/", samplesPerPixel=3,
            numChannels=3, srcProfID=1, customProfID=2)
        # The six-channel separation with two spot inks: CMYK profile, spot definitions
        # beside its tiles. Listed only when a test asks for it.
        self.spot_image = dict(
            self.images[0], imageID=3003, proofImageID=2003, parentFileID=4003,
            name="sample_spots.tif", description="Generated separation with two spot inks",
            imageLocation="/" + sample.SPOT_IMAGE_FOLDER + "/", samplesPerPixel=6,
            numChannels=6)
        # The five-channel separation whose spot name ends in its Lab. Listed only when a
        # test asks for it.
        self.lab_spot_image = dict(
            self.images[0], imageID=3004, proofImageID=2004, parentFileID=4004,
            name="sample_labspot.tif", description="Generated separation with one Lab-named spot ink",
            imageLocation="/" + sample.LAB_SPOT_IMAGE_FOLDER + "/", samplesPerPixel=5,
            numChannels=5)
        # The portrait page (CMYK, taller than wide). Listed only when a test asks for it.
        self.portrait_image = dict(
            self.images[0], imageID=3007, proofImageID=2007, parentFileID=4007,
            name="sample_portrait.tif", description="Generated portrait page",
            imageLocation="/" + sample.PORTRAIT_IMAGE_FOLDER + "/", width=sample.PORTRAIT_WIDTH,
            height=sample.PORTRAIT_HEIGHT)
        # Proofs made by other programs, each shown through its own profile: a CMYK chart
        # for Ghostscript's version 4 perceptual-only press profile (its source profile), an
        # RGB JPEG with its sRGB profile as the data's own (scanner and output-intent
        # profile, no source profile). Listed, first, with their profile only when a test asks.
        self.photo_images = {
            "pscmyk": dict(
                self.images[0], imageID=3005, proofImageID=2005, parentFileID=4005, name="photo_pscmyk.tif",
                description="CMYK chart for a version 4 perceptual-only profile",
                imageLocation="/" + photos.CMYK_FOLDER + "/", srcProfID=photos.CMYK_PROFILE_ID),
            "srgb": dict(
                self.images[0], imageID=3006, proofImageID=2006, parentFileID=4006, name="photo_srgb.jpg",
                description="RGB JPEG with its sRGB profile", imageLocation="/" + photos.RGB_FOLDER + "/",
                samplesPerPixel=3, numChannels=3, srcProfID=0, customProfID=photos.RGB_PROFILE_ID,
                outputIntent=photos.RGB_PROFILE_NAME),
        }
        self.photo_profiles = {
            "pscmyk": {"id": photos.CMYK_PROFILE_ID, "name": photos.CMYK_PROFILE_NAME},
            "srgb": {"id": photos.RGB_PROFILE_ID, "name": photos.RGB_PROFILE_NAME},
        }
        note_common = {"ObjectID": 2001, "Username": USERNAME, "uid": 11, "firstName": "Pat",
                       "lastName": "Prepress", "deleted": 0, "pageNumber": 1,
                       "lockObjectForUser": 0, "fileVersion": 1, "fileName": "sample_cmyk.tif"}
        self.notes = {2001: [
            dict(note_common, NoteID=5001, ParentNoteID=-1, noteNumber=1, noteType="comment",
                 createDate="2026-12-02 10:00:00", modDate="2026-12-02 10:00:00",
                 markupXML="<markup><text>Please check the cyan ramp.</text></markup>"),
            dict(note_common, NoteID=5002, ParentNoteID=5001, noteNumber=2, noteType="comment",
                 Username="sam", uid=12, firstName="Sam", lastName="Studio",
                 createDate="2026-12-02 11:30:00", modDate="2026-12-02 11:30:00",
                 markupXML="<markup><text>Looks right on the calibrated display.</text>"
                           "</markup>"),
            dict(note_common, NoteID=5003, ParentNoteID=-1, noteNumber=3, noteType="comment",
                 createDate="2026-12-03 08:15:00", modDate="2026-12-03 08:15:00",
                 markupXML="<markup><text>Black frame must stay 100 K.</text></markup>"),
        ]}
        self.signoffs = {2001: []}
        self.server_version = SERVER_VERSION
        self.color_libraries = ColorLibraries()
        self.substrates = Substrates(self.data_dir)

    # ---- documents -------------------------------------------------------------

    def _default_server_prefs(self):
        cmyk = self.profiles[0]
        rgb = self.profiles[1]
        fields = [
            ("defaultProfileName", cmyk["name"]), ("defaultProfileFingerprint", cmyk["fingerprint"]),
            ("defaultRGBProfileName", rgb["name"]),
            ("defaultRGBProfileFingerprint", rgb["fingerprint"]),
            ("defaultRenderingIntent", "Relative Colorimetric"), ("revisionLabel", "Revision"),
            ("spotChannelWarnings", "true"), ("workflowStatusLabel", "Status"),
            ("inkWarning", "300"), ("calibrationIntervalInDays", "7"), ("signoffModel", "6.2"),
            ("defaultPrintProcess", "Offset/Gravure"),
            ("defaultProcessesV6", print_processes_b64()), ("colorSortMap", ""),
        ]
        return "<xmlPrefs>" + "".join("<%s>%s</%s>" % (k, escape(v), k) for k, v in fields) \
            + "</xmlPrefs>"

    def permissions_xml(self):
        children = []
        for right in RIGHTS:
            extra = [("maxImageZoom", 1600)] if right == "CanLimitMagnification" else []
            value = ("false" if right in ("InkvaneMode", "CanLimitMagnification")
                     or right in self.withheld_rights else "true")
            children.append(element(right, [("value", value)] + extra))
        return "<permissions>" + "".join(children) + "</permissions>"

    @staticmethod
    def stored_prefs_xml():
        return "<prefs>" + element("viewer", [("dateFormat", "%Y-%m-%d"), ("language", "english"),
                                             ("magnification", "Best Fit"),
                                             ("imagePosition", "")]) + "</prefs>"

    def set_booth(self, view_booth=None, connection=None):
        """The viewing booth the proof names and the one the account's preferences choose;
        None leaves a value as it is."""
        with self.lock:
            if view_booth is not None:
                self.proof["viewBooth"] = str(view_booth)
            if connection is not None:
                self.booth_connection = str(connection)

    def local_prefs_xml(self):
        return ("<localPrefs>"
                + element("versions", [("server", self.server_version), ("viewer", "5.0.8"),
                                       ("calibrator", "1B94")])
                + element("local", [("language", "english"), ("dateFormat", "%Y-%m-%d")])
                + element("viewBooth", [("connection", self.booth_connection), ("offset", 0)])
                + element("image", [("magnification", "Best Fit"), ("imagePosition", "")])
                + "</localPrefs>")

    def _note_xml(self, note, signoff=False):
        fields = SIGNOFF_FIELDS if signoff else NOTE_FIELDS
        return element("signoff" if signoff else "note",
                       [(f, note.get(f, "")) for f in fields if f in note or f == "markupXML"])

    def list_rgb_image(self, listed):
        """Puts the RGB-delivered sample in the proof's image list (after the CMYK one), or
        takes it out."""
        with self.lock:
            self.images = [i for i in self.images if i["proofImageID"] != self.rgb_image["proofImageID"]]
            if listed:
                self.images.append(dict(self.rgb_image))

    def _list_image(self, image, where):
        """Puts the image in the proof's image list: "first" before the other images, any
        other true value after them; a false value takes it out."""
        with self.lock:
            self.images = [i for i in self.images if i["proofImageID"] != image["proofImageID"]]
            if where == "first":
                self.images.insert(0, dict(image))
            elif where:
                self.images.append(dict(image))

    def list_brochure(self, where):
        """Puts a three-page file in the proof's image list (see _list_image), its pages one
        after another; each page shows the CMYK sample's tiles."""
        pages = [dict(self.images_template, imageID=3011 + n, proofImageID=2011 + n, parentFileID=4011,
                      name="sample_brochure.pdf", description="Generated three-page brochure",
                      pageNumber=n + 1, totalPages=3) for n in range(3)]
        ids = [p["proofImageID"] for p in pages]
        with self.lock:
            self.images = [i for i in self.images if i["proofImageID"] not in ids]
            if where == "first":
                self.images[0:0] = pages
            elif where:
                self.images.extend(pages)

    def list_spot_image(self, where):
        """Puts the six-channel spot sample in the proof's image list (see _list_image)."""
        self._list_image(self.spot_image, where)

    def note_shapes(self, shapes):
        """Puts markup shapes (their XML text) on the sample's last note, in place of any put
        there before; an empty text leaves the note's text alone."""
        with self.lock:
            note = self.notes[2001][-1]
            text = note.get("base_markupXML", note["markupXML"])
            note["base_markupXML"] = text
            note["markupXML"] = text.replace("</markup>", (shapes or "") + "</markup>")

    # ---- sign-off settings -------------------------------------------------------------

    def signoff_settings(self, password=None, rights=None):
        """The user's password in the description; rights (name: granted) of the role."""
        with self.lock:
            if password is not None:
                self.user_password = str(password)
            for name, granted in (rights or {}).items():
                if granted:
                    self.withheld_rights.discard(name)
                else:
                    self.withheld_rights.add(name)

    # ---- notes panel settings ----------------------------------------------------------

    def server_build(self, code):
        """The build code the server's version text ends in ("6D188" …); empty: the default."""
        with self.lock:
            self.server_version = (SERVER_VERSION.rsplit("(build ", 1)[0] + "(build %s)" % code
                                   if code else SERVER_VERSION)

    NOTE_MARKUPS = {5001: '<shape type="rect" left="40" top="30" right="200" bottom="120" '
                          'color="rgb(100%,0%,0%)"/>',
                    5002: '<shape type="oval" left="250" top="60" right="330" bottom="140" '
                          'color="rgb(0%,60%,100%)"/>'}

    def image_paper(self, paper):
        """The sample image's paperColorName and paperColorData ({"name", "data"}; {} clears)."""
        with self.lock:
            image = self.image(2001)
            image["paperColorName"] = str(paper.get("name", ""))
            image["paperColorData"] = str(paper.get("data", ""))

    def note_markups(self, on):
        """Markups on the first note and on the second user's reply to it (on), or none."""
        with self.lock:
            for note in self.notes[2001]:
                shape = self.NOTE_MARKUPS.get(note["NoteID"])
                if not shape:
                    continue
                base = note.setdefault("plain_markupXML", note["markupXML"])
                note["markupXML"] = base.replace("</markup>", shape + "</markup>") if on else base

    def fx_note(self, environment):
        """An effects note of the user's on the five-channel sample, its snapshot naming
        `environment` (unturned, at the preview's own zoom); an empty text takes it out."""
        with self.lock:
            pid = self.lab_spot_image["proofImageID"]
            kept = [n for n in self.notes.get(pid, []) if n["NoteID"] != FX_NOTE_ID]
            if environment:
                markup = ('<markup><text>Seen in the effects view</text><snapshot type="fx" '
                          'environment="%s" zoom="1" curvature="0" object_rotation="0,0,0,1" '
                          'camera_rotation="0,0,0,1"></snapshot></markup>'
                          % escape(str(environment), {'"': "&quot;"}))
                kept.append({"ObjectID": pid, "Username": USERNAME, "uid": 11, "firstName": "Pat",
                             "lastName": "Prepress", "deleted": 0, "pageNumber": 1,
                             "lockObjectForUser": 0, "fileVersion": 1,
                             "fileName": self.lab_spot_image["name"], "NoteID": FX_NOTE_ID,
                             "ParentNoteID": -1, "noteNumber": 4, "noteType": "pageNote",
                             "createDate": "2026-12-04 09:00:00", "modDate": "2026-12-04 09:00:00",
                             "markupXML": markup})
            self.notes[pid] = kept

    def list_lab_spot_image(self, where):
        """Puts the five-channel sample with the Lab-named spot in the proof's image list, as
        list_spot_image does for the six-channel one."""
        self._list_image(self.lab_spot_image, where)

    def list_portrait_image(self, where):
        """Puts the portrait page in the proof's image list, as list_spot_image does for the
        six-channel sample."""
        self._list_image(self.portrait_image, where)
    def list_photo_image(self, which):
        """Puts the photo named `which` ("pscmyk" or "srgb") first in the proof's image list
        and its profile in the proof's profiles; any other value takes both photos out."""
        ids = [i["proofImageID"] for i in self.photo_images.values()]
        profile_ids = [p["id"] for p in self.photo_profiles.values()]
        with self.lock:
            self.images = [i for i in self.images if i["proofImageID"] not in ids]
            self.profiles = [p for p in self.profiles if p["id"] not in profile_ids]
            if which in self.photo_images:
                self.images.insert(0, dict(self.photo_images[which]))
                record = self.photo_profiles[which]
                path = os.path.join(self.data_dir, "root", "Profiles", "%d.icc" % record["id"])
                self.profiles.append(dict(record, fingerprint=sample.md5_file(path), favorite=True,
                                          companies="0"))

    def _notes_xml(self, proof_image_id):
        return "<notes>" + "".join(self._note_xml(n) for n in self.notes.get(proof_image_id, [])) \
            + "</notes>"

    def image_status(self, proof_image_id):
        live = [s for s in self.signoffs.get(proof_image_id, []) if str(s.get("void")) != "true"]
        status = live[-1]["signoffStatus"] if live else "pending"
        return status_fragment(status)

    def proof_status(self):
        statuses = [self.image_status(i["proofImageID"]) for i in self.images]
        approved = statuses and all(s == status_fragment("approved") for s in statuses)
        return status_fragment("approved" if approved else "pending")

    def description_xml(self, base_url):
        """The proof description for the signed-in sample user."""
        creds = element("credentials", [
            ("server", base_url), ("serverVersion", self.server_version), ("securityTicket", TICKET),
            ("supportsCompanies", "true"), ("role", "Production Manager"), ("workgroups", "Prepress"),
            ("companyId", COMPANY_ID), ("companyName", COMPANY_NAME),
            ("rolePermissions", self.permissions_xml()), ("username", USERNAME),
            ("firstName", "Pat"), ("lastName", "Prepress"), ("password", self.user_password),
            ("xmlPrefs", self.stored_prefs_xml()), ("isServerAdministrator", "true"),
            ("isCompanyAdministrator", "true"), ("serverPrefs", self.server_prefs)])
        proof_attrs = list(self.proof.items())
        proof_attrs.insert(6, ("xmlSignoffStatus", self.proof_status()))
        proof = element("proof", proof_attrs)
        users = element("users", [], [element("user", [("username", u), ("iconURL", "/UsersIcon/default.png")])
                                      for u in (USERNAME, "sam")])
        profiles = element("profiles", [], [element("profile", [
            ("ProfileID", p["id"]), ("Name", p["name"]), ("Fingerprint", p["fingerprint"]),
            ("Favorite", "true" if p["favorite"] else "false"), ("companies", p["companies"])])
            for p in self.profiles])
        images = []
        image_attr_order = ["imageID", "proofImageID", "parentFileID", "parentFileVersion", "name",
                            "description", "imageLocation", "width", "height", "dpi",
                            "samplesPerPixel", "numChannels", "bitsPerChannel", "pageNumber",
                            "totalPages", "locked", "srcProfID", "customProfID", "simProfID",
                            "folderID", "isClone", "renderingIntent", "printProcesses",
                            "paperColorName", "paperColorData", "hiddenChannels", "opaqueChannels",
                            "fxChannels", "requiresSignoff", "xmlSignoffStatus", "viewedBy",
                            "outputIntent"]
        for image in self.images:
            pid = image["proofImageID"]
            values = dict(image, xmlSignoffStatus=self.image_status(pid))
            children = [self._notes_xml(pid),
                        "<signoffs>" + "".join(self._note_xml(s, True)
                                               for s in self.signoffs.get(pid, [])) + "</signoffs>"]
            images.append(element("image", [(k, values[k]) for k in image_attr_order], children))
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<proofDescription>'
                + creds + proof + users + profiles + "<images>" + "".join(images) + "</images>"
                + "</proofDescription>")

    def notes_update_xml(self, proof_image_id):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<root>'
                + element("image", [("proofImageID", proof_image_id)], [self._notes_xml(proof_image_id)])
                + "</root>")

    def image(self, proof_image_id):
        for image in self.images:
            if str(image["proofImageID"]) == str(proof_image_id):
                return image
        return None

    def stored_channel_names(self, path):
        """The channel names "updateSpots4Image" stored for the image whose folder holds
        `path`, in the order sent; None where none are stored."""
        with self.lock:
            for image in self.images:
                folder = image.get("imageLocation", "")
                if folder and path.startswith(folder) and image.get("spots"):
                    try:
                        root = ET.fromstring(image["spots"])
                    except ET.ParseError:
                        return None
                    return [unb64(c.get("name64", "")) for c in root.iter("channel")]
        return None

    def library_colour_lab(self, name):
        """The Lab of the colour called `name` (blanks and "^" alike) in any company's colour
        library, the last one added first; None where no library holds it."""
        wanted = str(name).replace("^", " ")
        with self.lock:
            for libs in self.color_libraries.companies.values():
                for lib_name, lib in libs.items():
                    if lib_name.endswith("__paperLib"):
                        continue
                    for colour in reversed(lib["colors"]):
                        if str(colour[0]).replace("^", " ") == wanted and len(colour) >= 4:
                            return tuple(float(v) for v in colour[1:4])
        return None

    def _new_id(self):
        self.next_id += 1
        return self.next_id

    # ---- web-service operations --------------------------------------------------

    def answer(self, op, args):
        """Answers one operation: (outcome, res, text). outcome is "success" or "failure"."""
        with self.lock:
            return self._answer(op, args or {})

    def _answer(self, op, a):
        ok = "success"
        handled = self.color_libraries.answer(op, a)
        if handled is None:
            handled = self.substrates.answer(op, a, self.uploaded_files)
        if handled is not None:
            return handled
        if op == "version":
            return ok, self.server_version, self.server_version
        if op == "S_APIGetCompanies":
            companies = "".join("<multiRef><id>%d</id><name>%s</name></multiRef>" % (i, escape(n))
                                for i, n in ((COMPANY_ID, COMPANY_NAME), (2, "Second Studio"),
                                             COLOR_LIBRARY_COMPANY))
            text = ('<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope '
                    'xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><Body>%s</Body>'
                    '</soapenv:Envelope>' % companies)
            return ok, text, text
        if op == "S_APIGetCompleteProofXMLString":
            if str(a.get("inProofID")) != str(self.proof["id"]):
                return "failure", None, "unknown proof"
            xml = self.description_xml(a.get("__base", ""))
            return ok, xml, soap(op, escape(xml))
        if op == "S_IsValidServerAdminTicket":
            return ("success" if self.server_admin else "failure"), "true", soap(op, "true")
        if op == "S_IsValidCompanyAdminTicket":
            return ("success" if self.company_admin else "failure"), "true", soap(op, "true")
        if op == "S_APIAuthenticateTicket":
            inner = '<username type="xsd:string">%s</username>' % USERNAME
            return ok, USERNAME, soap(op, inner)
        if op == "S_APIGetCompanyIdFromTicket":
            return ok, COMPANY_ID, soap(op, str(COMPANY_ID))
        if op == "S_getServerPrefs":
            return ok, self.server_prefs, soap(op, escape(self.server_prefs))
        if op == "S_updateServerPrefs":
            self.server_prefs = str(a.get("newPrefsXML", ""))
            return ok, "true", soap(op, "true")
        if op == "S_APIGetColorLAB":
            value = LAB_COLORS.get((a.get("libraryPath"), a.get("colorName"))) or paper_lab(a)
            if value is None:
                return "failure", None, "unknown colour"
            return ok, value, soap(op, value)
        if op == "S_APIGetProfileIDV6":
            for p in self.profiles:
                if p["fingerprint"] == a.get("MD5Hex"):
                    return ok, p["id"], soap(op, str(p["id"]))
            return ok, 0, soap(op, "0")
        if op == "S_APIAddProfileRecordV6":
            if any(p["fingerprint"] == a.get("MD5Hex") for p in self.profiles):
                return ok, -1, soap(op, "-1")
            new = {"id": max(p["id"] for p in self.profiles) + 1, "name": str(a.get("profileName")),
                   "fingerprint": str(a.get("MD5Hex")), "favorite": False, "companies": ""}
            self.profiles.append(new)
            return ok, new["id"], soap(op, str(new["id"]))
        if op in ("S_APIUploadProfileChunkV6", "S_APIUploadColorFileChunk",
                  "S_APIUploadSubstrateFileChunk"):
            key = (op, str(a.get("profileID", a.get("filename"))))
            chunks = self.uploads.setdefault(key, {})
            chunks[int(a.get("current", 0))] = str(a.get("chunk64", ""))
            if len(chunks) >= int(a.get("total", 1)):
                data = b"".join(base64.b64decode(chunks[k]) for k in sorted(chunks))
                self.uploaded_files[key[1]] = data
                if op == "S_APIUploadProfileChunkV6" and key[1].isdigit():
                    # An uploaded profile is served like the sample ones.
                    target = os.path.join(self.data_dir, "root", "Profiles", key[1] + ".icc")
                    with open(target, "wb") as f:
                        f.write(data)
            return ok, int(a.get("current", 0)), soap(op, str(a.get("current", 0)))
        if op in ("S_APIImportColorLibrary", "S_APIImportSubstrate"):
            if str(a.get("filePath")) not in self.uploaded_files:
                return "failure", None, "no such uploaded file"
            if op == "S_APIImportColorLibrary":
                self.color_libraries.imported(a.get("filePath"), a.get("libraryName"))
            return ok, "true", soap(op, "true")
        if op == "S_APIGetSpotColorLibrariesXML":
            xml = ("<root><manifest><spotlibs><spotlib name='Sample Spots' data='Sample Spots'/>"
                   "</spotlibs></manifest></root>")
            return ok, b64(xml), soap(op, b64(xml))
        if op == "S_APIGetFavoriteProfilesXML":
            xml = "<root>" + element("profiles", [], [element("profile", [
                ("ProfileID", p["id"]), ("Name", p["name"]), ("Fingerprint", p["fingerprint"]),
                ("Favorite", "true" if p["favorite"] else "false"), ("companies", p["companies"])])
                for p in self.profiles]) + "</root>"
            return ok, b64(xml), soap(op, b64(xml))
        if op == "S_cloneProofImage":
            return self._clone_image(op, a)
        if op in PROFILE_COMPANY_OPERATIONS:
            self._change_profile_companies(op, a)
            return ok, "true", soap(op, "true")
        if op in OPERATIONS:
            return ok, "true", soap(op, "true")
        return "failure", None, "unknown operation " + op

    # ---- image clones ---------------------------------------------------------------

    def _clone_image(self, op, a):
        """The named clone of a proof image joins the proof after its source, showing the
        same files, so that the next proof fetch lists it."""
        if str(a.get("inProofID")) != str(self.proof["id"]):
            return "failure", None, "unknown proof"
        source = next((i for i in self.images
                       if str(i["proofImageID"]) == str(a.get("inProofImageID"))), None)
        if source is None or not str(a.get("newImageName", "")):
            return "failure", None, "unknown proof image"
        clone = dict(source, proofImageID=self._new_id(), imageID=self._new_id(),
                     name=str(a["newImageName"]), isClone="true")
        self.images.insert(self.images.index(source) + 1, clone)
        self.notes.setdefault(clone["proofImageID"], [])
        self.signoffs.setdefault(clone["proofImageID"], [])
        return "success", clone["proofImageID"], soap(op, str(clone["proofImageID"]))

    # ---- the profiles widget's company operations ---------------------------------

    def _change_profile_companies(self, op, a):
        """Assigns, unassigns or removes the profiles named in "profilesId" (ids joined
        with ","); a profile's companies are kept as the ids joined with ","."""
        ids = {i.strip() for i in str(a.get("profilesId", "")).split(",") if i.strip()}
        company = str(a.get("companyId", ""))
        if op == "S_APIRemoveSelectedProfilesFromServer":
            self.profiles = [p for p in self.profiles if str(p["id"]) not in ids]
            return
        for p in self.profiles:
            if str(p["id"]) not in ids:
                continue
            companies = [c for c in str(p.get("companies", "")).split(",") if c]
            if op == "S_APIAssignProfiles2Company" and company not in companies:
                companies.append(company)
            if op == "S_APIUnAssignProfilesFromCompany" and company in companies:
                companies.remove(company)
            p["companies"] = ",".join(companies)

    # ---- page functions ------------------------------------------------------------

    def page_call(self, name, args, base_url, launch="openProof"):
        """Carries out a page function; returns the bridge calls the page makes in answer,
        each a list [window function name, arguments...]."""
        with self.lock:
            return self._page_call(name, list(args or []), base_url, launch)

    def _start_viewer(self, proof_id, proof_image_id, base_url):
        if str(proof_id) != str(self.proof["id"]):
            return []
        image = self.image(proof_image_id) or self.images[0]
        return [["viewer_startDesktopViewer", base_url, image["proofImageID"],
                 self.description_xml(base_url), self.permissions_xml(), self.local_prefs_xml()]]

    def _page_call(self, name, args, base_url, launch):
        arg = (args + [None] * 12)
        if name == "pageLoaded":
            params = arg[1] or {}
            proof_id = params.get("jobID", params.get("proofID"))
            if arg[0] not in ("direct", "directWithTicket") or proof_id is None or launch == "none":
                return []
            if str(proof_id) != str(self.proof["id"]):
                return []
            image_id = params.get("proofImageID", self.images[0]["proofImageID"])
            if launch == "startViewer":
                return self._start_viewer(proof_id, image_id, base_url)
            return [["viewer_openProof", int(proof_id), int(image_id), params.get("ticket", TICKET)]]
        if name == "startDesktopViewerDirectWithTicket":
            return self._start_viewer(arg[0], arg[1], base_url)
        if name in ("appendImageNote", "updateImageNote"):
            record = ET.fromstring(unb64(str(arg[1])))
            return self._store_note(record, name == "updateImageNote")
        if name == "deleteImageNotes":
            ids = {c.get("value") for c in ET.fromstring(unb64(str(arg[1]))).iter("id")}
            for pid in self.notes:
                self.notes[pid] = [n for n in self.notes[pid] if str(n["NoteID"]) not in ids]
            return []
        if name == "calculateSignoffsAndUpdate":
            ids = [str(i["proofImageID"]) for i in self.images]
            return [["viewer_calculateSignoffCallback", self.proof_status(), "|".join(ids)]
                    + [self.image_status(i["proofImageID"]) for i in self.images]]
        if name == "checkImageIsLocked":
            image = self.image(arg[0])
            return [["viewer_setImageLockedCallback", bool(image) and image["locked"] == "true"]]
        if name == "refreshImageNotes":
            return [["viewer_updateNotesCallback", self.notes_update_xml(int(arg[0]))]]
        if name == "updateProofImage":
            record = ET.fromstring(unb64(str(arg[0])))
            image = self.image(record.get("proofImageID"))
            if image is None:
                return []
            for field in record.iter("field"):
                name_ = field.get("name")
                if name_ == "viewedBy":
                    seen = [v for v in image["viewedBy"].split(",") if v]
                    if field.get("value") not in seen:
                        seen.append(field.get("value"))
                    image["viewedBy"] = ",".join(seen)
                elif name_ in image:
                    image[name_] = field.get("value", "")
            return [["viewer_updateProofCallback", self.description_xml(base_url)]]
        if name == "updateSpots4Image":
            image = self.image(arg[1])
            if image is not None:
                image["spots"] = unb64(str(arg[2]))
            return [["viewer_spotsUpdatedCallback"]]
        if name == "revertSpots4Image":
            image = self.image(arg[1])
            if image is not None:
                image["spots"] = ""
            return [["viewer_spotsUpdatedCallback"]]
        if name in ("download4Print3", "checkDownload4PrintCompleted"):
            return self._download4print(name, arg, base_url)
        return []

    # ---- download for print (setting "download4print") ----
    # "" (default): not ready at the request nor at the first check, ready at the second
    # with a TIFF tile; "never": never ready; "failure": the page alerts instead of
    # answering; "html_error", "dotdot", "unsafe_type": ready at the second check with an
    # address of /__test/print4/ (DOWNLOAD4PRINT_FILES).
    def _download4print(self, name, arg, base_url):
        mode = self.download4print
        if mode == "failure":
            return [["alert", name + " failed"]]
        if name == "download4Print3":
            self.download_checks = 0
            return [["viewer_download4PrintURLReady", ""]]
        self.download_checks += 1
        if mode == "never" or self.download_checks < 2:
            return [["viewer_download4PrintURLReady", ""]]
        if mode in DOWNLOAD4PRINT_ADDRESSES:
            return [["viewer_download4PrintURLReady", base_url + DOWNLOAD4PRINT_ADDRESSES[mode]]]
        image = self.image(arg[1]) or self.images[0]
        return [["viewer_download4PrintURLReady", base_url + image["imageLocation"]
                 + "TIF/L00_Q0_Y00000_X00000.tif"]]

    def _store_note(self, record, update):
        markup = unb64(record.get("markupXML", "")) if record.get("markupXML") else ""
        is_signoff = record.get("noteType") == "pageSignoff"
        stamp = now_text()
        if update:
            note_id = record.get("NoteID")
            for bucket in list(self.notes.values()) + list(self.signoffs.values()):
                for n in bucket:
                    if str(n["NoteID"]) == str(note_id):
                        n.update(markupXML=markup, modDate=stamp,
                                 noteType=record.get("noteType", n.get("noteType", "")))
                        if is_signoff:
                            n["signoffStatus"] = record.get("signoffStatus", "")
            return []
        object_id = int(record.get("ObjectID") or self.images[0]["proofImageID"])
        new_id = self._new_id()
        parent = record.get("ParentNoteID") or "-1"
        note = {"NoteID": new_id, "ParentNoteID": parent, "ObjectID": object_id,
                "noteNumber": new_id - 7000 + 3, "noteType": record.get("noteType", ""),
                "Username": USERNAME, "uid": 11, "firstName": "Pat", "lastName": "Prepress",
                "createDate": stamp, "modDate": stamp, "markupXML": markup, "deleted": 0,
                "pageNumber": 1, "lockObjectForUser": 0, "fileVersion": 1,
                "fileName": (self.image(object_id) or self.images[0])["name"]}
        if is_signoff:
            note["signoffStatus"] = record.get("signoffStatus", "")
            note["void"] = "false"
            self.signoffs.setdefault(object_id, []).append(note)
        else:
            self.notes.setdefault(object_id, []).append(note)
        return [["viewer_newNoteAddedCallback", new_id]]

    def snapshot(self):
        with self.lock:
            state = copy.deepcopy({"notes": self.notes, "signoffs": self.signoffs,
                                   "images": self.images, "serverPrefs": self.server_prefs,
                                   "colorLibraries": self.color_libraries.snapshot(),
                                   "substrates": self.substrates.snapshot(),
                                   "profiles": self.profiles})
            state.update(self.print_process_state())
            return state

    # Print processes: the company list as the preferences store it and each image's own
    # "printProcesses" field, keyed by proof image id (both Base64 texts as sent).
    def print_process_state(self):
        try:
            stored = ET.fromstring(self.server_prefs).findtext(".//defaultProcessesV6") or ""
        except ET.ParseError:
            stored = ""
        return {"defaultProcessesV6": stored,
                "printProcesses": {str(i["proofImageID"]): i.get("printProcesses", "") for i in self.images}}


# ---- colour libraries ---------------------------------------------------------------
# The libraries the colour-library widget lists and changes, per company (0 = shared).
# Each library is a list of colours (name, L, a, b) and the colour files imported into
# it. The shared sample library keeps the data text the other panels read as a file name.

COLOR_LIBRARY_COMPANY = (3, "Smith, Inc.")
LEGACY_SHARED_LIBRARY = "Sample Spots"


class ColorLibraries:
    def __init__(self):
        self.companies = {
            0: {LEGACY_SHARED_LIBRARY: {"colors": [], "imports": []}},
            COMPANY_ID: {"Sample Company Spots__colorLib": {
                "colors": [["Sample Red", 48.0, 68.0, 48.0]], "imports": []}},
        }

    @staticmethod
    def split_path(path):
        """'<company>/<name>' or '<name>' (company 0)."""
        path = str(path or "")
        head, sep, tail = path.partition("/")
        if sep and head.isdigit():
            return int(head), tail
        return 0, path

    def library(self, path):
        company, name = self.split_path(path)
        return self.companies.get(company, {}).get(name)

    @staticmethod
    def data_text(name, lib):
        if name == LEGACY_SHARED_LIBRARY:
            return LEGACY_SHARED_LIBRARY
        rows = "".join("<p n=%s c='%d' o='1'/>" % (attr(c[0]), max(0, min(255, int(c[1] * 2.55))) * 65793)
                       for c in lib["colors"])
        return b64("<list>%s</list>" % rows)

    def list_xml(self, company, papers):
        libs = self.companies.get(company, {})
        items = "".join("<spotlib name=%s data=%s/>" % (attr(n), attr(self.data_text(n, lib)))
                        for n, lib in sorted(libs.items())
                        if n.endswith("__paperLib") == papers)
        return "<root><manifest><spotlibs>%s</spotlibs></manifest></root>" % items

    def answer(self, op, a):
        """(outcome, res, text) for the library operations; None for any other."""
        ok = "success"
        if op == "S_APIGetSpotColorLibrariesXML":
            xml = self.list_xml(int(a.get("companyId", 0) or 0), str(a.get("papers")).lower() == "true")
            return ok, b64(xml), soap(op, b64(xml))
        if op == "S_CreateColorLibrary":
            company, name = self.split_path(a.get("libraryName"))
            libs = self.companies.setdefault(company, {})
            if not name:
                return "failure", None, "no library name"
            # Creating a library that exists already leaves it as it is and succeeds.
            libs.setdefault(name, {"colors": [], "imports": []})
            return ok, "true", soap(op, "true")
        if op == "S_APIAddLabColorToLibrary":
            definition = str(a.get("colorDef", ""))
            name, sep, values = definition.rpartition("[")
            try:
                lab = [float(v) for v in values.rstrip("]").split(",")]
            except ValueError:
                lab = []
            if not sep or len(lab) != 3:
                return "failure", None, "bad colour definition"
            lib = self.library(a.get("libraryPath"))
            if lib is None:
                return "failure", None, "unknown library"
            lib["colors"].append([name] + lab)
            return ok, "true", soap(op, "true")
        if op == "S_APIRemoveColorFromColorLibrary":
            lib = self.library(a.get("libraryPath"))
            names = [c[0] for c in lib["colors"]] if lib else []
            if str(a.get("colorName")) not in names:
                return "failure", None, "unknown colour"
            lib["colors"] = [c for c in lib["colors"] if c[0] != str(a.get("colorName"))]
            return ok, "true", soap(op, "true")
        if op == "S_APIRemoveColorLibrary":
            company, name = self.split_path(a.get("libraryPath"))
            if name not in self.companies.get(company, {}):
                return "failure", None, "unknown library"
            del self.companies[company][name]
            return ok, "true", soap(op, "true")
        if op == "S_APIAddColorLibraryToCompany":
            name = str(a.get("libraryName", ""))
            lib = self.companies.get(0, {}).get(name)
            if lib is None:
                return "failure", None, "unknown library"
            company = int(a.get("companyId", 0) or 0)
            self.companies.setdefault(company, {})[name] = copy.deepcopy(lib)
            return ok, "true", soap(op, "true")
        if op == "S_APIGetColorLAB":
            lib = self.library(a.get("libraryPath"))
            for c in (lib or {}).get("colors", []):
                if c[0] == str(a.get("colorName")):
                    value = "%g|%g|%g" % (c[1], c[2], c[3])
                    return ok, value, soap(op, value)
            return None
        return None

    def imported(self, file_path, library_path):
        lib = self.library(library_path)
        if lib is not None:
            lib["imports"].append(str(file_path))

    def snapshot(self):
        return {str(company): libs for company, libs in self.companies.items()}


class Substrates:
    """The substrates each company keeps (company 0: the shared ones), with their icons
    served as "/Substrates/<company>/<folder>/icon.jpg". The icon of "lost_icon" is the
    HTML error page a server without the file answers with (and still reports success)."""

    ERROR_PAGE = b"<html><head><title>404 Not Found</title></head><body>Not Found</body></html>"

    def __init__(self, data_dir):
        self.data_dir = data_dir
        self.companies = {
            0: [{"name": "Sample Paper", "url": "sample_paper", "shared": True}],
            COMPANY_ID: [{"name": "Studio Gloss", "url": "gloss", "shared": False},
                         {"name": "Lost Icon", "url": "lost_icon", "shared": False}],
        }
        self.removed = []
        self._icons_written = False

    def _write_icons(self):
        if self._icons_written:
            return
        self._icons_written = True
        shared = self.companies.get(0, [])
        for company, own in self.companies.items():
            for s in own + (shared if company else []):
                folder = os.path.join(self.data_dir, "root", "Substrates", str(company), s["url"])
                os.makedirs(folder, exist_ok=True)
                data = self.ERROR_PAGE if s["url"] == "lost_icon" else \
                    sample.jpeg_bytes(8, 8, bytes([200, 190, 170]) * 64)
                with open(os.path.join(folder, "icon.jpg"), "wb") as f:
                    f.write(data)

    def list_xml(self, company):
        rows = [(s, True) for s in self.companies.get(0, [])]
        if company:
            rows += [(s, False) for s in self.companies.get(company, [])]
        items = "".join("<substrate name=%s url=%s shared='%s'/>" % (
            attr(s["name"]), attr(s["url"]), "true" if shared else "false") for s, shared in rows)
        return "<root><manifest><substrates>%s</substrates></manifest></root>" % items

    def answer(self, op, a, uploaded_files):
        """(outcome, res, text) for the substrate operations; None for any other."""
        company = int(a.get("companyId", 0) or 0)
        if op == "S_APIGetSubstratesXML":
            self._write_icons()
            xml = self.list_xml(company)
            return "success", b64(xml), soap(op, b64(xml))
        if op == "S_APIRemoveSubstrateFromCompany":
            own = self.companies.get(company, [])
            kept = [s for s in own if s["url"] != str(a.get("substrateFolder"))]
            if len(kept) == len(own):
                return "failure", None, "unknown substrate"
            self.companies[company] = kept
            self.removed.append([company, str(a.get("substrateName")), str(a.get("substrateFolder"))])
            return "success", "true", soap(op, "true")
        if op == "S_APIImportSubstrate" and str(a.get("filePath")) in uploaded_files:
            name = str(a.get("substrateName", ""))
            self.companies.setdefault(company, []).append(
                {"name": name, "url": name, "shared": company == 0})
            return "success", "true", soap(op, "true")
        return None

    def snapshot(self):
        return {"companies": {str(c): list(v) for c, v in self.companies.items()}, "removed": list(self.removed)}
