// The reader of the proof description (credentials, proof, users, profiles, images with
// their notes and sign-offs), of its companion documents, and of the notes-only update.
#pragma once

#include "server/qorViewerParams.h"

#include <libxml/tree.h>

#include <string>
#include <vector>

// Largest numbers of images and profiles taken from one description.
constexpr size_t kMaxProofImages = 5000;
constexpr size_t kMaxProofProfiles = 20000;
// Largest number of notes (replies included) and sign-offs read for one image.
constexpr size_t kMaxImageNotes = 20000;

// Fills a freshly made record from the description; the permissions document and the local
// preferences may be absent (null). False when the description cannot be read, and the
// record then keeps its constructed values. `problem`, when given, says what was wrong with
// the description: why it could not be read, or, when only part of it could, why not all.
bool parseViewerParms(qorViewerParams& params, const std::string& description, const std::string* permissions = nullptr,
                      const std::string* localPrefs = nullptr, std::string* problem = nullptr);

// Whether the text is a document holding at least one of the elements a description is read
// from (credentials, proof, users, profiles, images). An error page the server gives in place
// of a description is a document too, but holds none of them: read as a description it
// would name no images and no rights.
bool holdsProofDescription(const std::string& description);

// Reads a proof update's description as parseViewerParms does without companion documents,
// telling an error page apart in the same reading: false, with nothing written (record or
// session), when the text cannot be read or holds none of the elements above.
bool parseProofUpdate(qorViewerParams& params, const std::string& description, std::string* problem = nullptr);

// Appends the `profile` children of a `profiles` element, renaming same-named profiles with
// one fingerprint ("Name#2" …) and dropping those with another fingerprint. Always true.
bool parseProfilesNodeXML(xmlNodePtr profilesNode, std::vector<std::shared_ptr<qorProfile>>& profiles);

// Replaces the notes of the image a notes-only update names when they differ from what the
// image holds; true when it replaced them.
bool parseNotes(qorViewerParams& params, const std::string& xml);

// Largest markup (a note's or sign-off's `markupXML` as written) read from a description or
// an update; a longer one is left out of its item, which is read without it, and named. Its
// drawing (a million pen strokes and more) would cost the viewer more than the image itself.
constexpr size_t kMaxMarkupBytes = 10u * 1000u * 1000u;

// The text with the value of every `note` or `signoff` element's `markupXML` attribute longer
// than kMaxMarkupBytes made empty, so that the rest of it reads; `leftOut` takes those items'
// NoteIDs as written. The text itself, unchanged and not copied, when there is none.
const std::string& withoutOversizedMarkups(const std::string& text, std::string& trimmed,
                                           std::vector<std::string>& leftOut);
// What the user is told of those: "the markup of note 7 is larger than 10 MB and was left out".
std::string oversizedMarkupsProblem(const std::vector<std::string>& leftOut);

// Reads the `notes` and `signoffs` children of an `image` element into the image.
void parseImageNotesAndSignoffs(xmlNodePtr imageNode, qorProofImage& image);

// One diagnostic line of the proof model on the error stream, while diagnostics are on.
void myPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern bool gProofModelDiagnostics; // on unless a caller turns the lines off
// On: the images' attributes are taken straight from the parser and a proof with distinct
// sort keys is sorted at once. Off: they are built into the tree and read there, and every
// proof goes through the exchange pass, the plain reading the quick one is checked against.
extern bool gProofImagesReadFromParser;
