// The images of an open proof with their notes (and replies) and sign-offs, the XML
// fragment each note or sign-off keeps, and the page calls that send changes to the server.
#pragma once

#include "foundation/qorGeometry.h"
#include "server/qorPrintProcess.h"
#include "server/qorProofLink.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>


class qorProofNoteBase {
public:
    qorProofNoteBase();
    virtual ~qorProofNoteBase() = default;
    virtual void insertFxData() {}
    virtual bool isFxNote() const { return false; }

    // Content of the first element `tag` after the opening of `section`, unescaped.
    std::string getText(const std::string& tag, const std::string& section) const;
    // Writes the element `tag` with the escaped text in place of the old one (or first in
    // the section), then refreshes the effects snapshot.
    void setText(const std::string& text, const std::string& tag, const std::string& section);
    // Attribute of the root's first child `element`; empty when the fragment does not parse.
    std::string getProperty(const std::string& element, const std::string& attribute) const;
    // Sets that attribute, adding the child when missing; an unparsable fragment stays.
    void setProperty(const std::string& value, const std::string& element, const std::string& attribute);

    // Same item as the server sees it: ids, number, modification, deletion, fragment, status.
    bool operator==(const qorProofNoteBase& other) const;

    int32_t NoteID = 0;
    int32_t ParentNoteID = -1;
    int32_t ObjectID = 0;
    int32_t noteNumber = 0;
    std::string noteType;
    std::string Username;
    int32_t uid = 0;
    std::string firstName, lastName;
    std::string createDate;
    std::string modDate;
    bool deleted = false;
    int32_t pageNumber = 0;
    bool lockObjectForUser = false;
    int32_t fileVersion = 0;
    std::string fileName;
    std::string markupXML;
    std::string markupRoot;
    std::string signoffStatus;
};

class qorProofNote : public qorProofNoteBase {
public:
    // The temporary id of the next note made here, until the server gives it its own.
    static inline int32_t mLastNoteID = 10000;

    qorProofNote();
    void insertFxData() override;
    bool isFxNote() const override { return isFx; }

    std::string getText() const { return qorProofNoteBase::getText("text", "markup"); }
    void setText(const std::string& text) { qorProofNoteBase::setText(text, "text", "markup"); }
    // Reads the effects snapshot from the note's own fragment.
    void parseFxData();

    std::vector<std::shared_ptr<qorProofNote>> replies;
    bool isFx = false;
    std::string environment;
    float zoom = 1.0f;
    float curvature = 0.0f;
    std::array<float, 4> object_rotation{};
    std::array<float, 4> camera_rotation{};
};

class qorProofSignoff : public qorProofNoteBase {
public:
    // The temporary id of the next sign-off made here, until the server gives it its own.
    static inline int32_t mLastSignoffID = 20000;

    qorProofSignoff();

    std::string getStatus() const { return getProperty("status", "name"); }
    void setStatus(const std::string& status);
    // The stored colour; a missing or damaged one gives black.
    qorVector3 getStatusColor() const;
    void setStatusColor(const qorVector3& color);
    std::string getSignee() const { return getProperty("status", "signee"); }
    void setSignee(const std::string& signee) { setProperty(signee, "status", "signee"); }
    std::string getComments() const { return qorProofNoteBase::getText("comments", "signoff"); }
    void setComments(const std::string& text) { qorProofNoteBase::setText(text, "comments", "signoff"); }
    void setVoid();

    // Colour the sign-off panel stores for a status text ("Approved", "Rejected",
    // "OK with Changes"; black for any other).
    static qorVector3 colorForStatus(const std::string& status);

    bool isVoid = false; // the server's "void" flag
};

class qorProofImage;

// The additions of one proof waiting for their server ids, oldest first, whatever image
// each was made on. The page answers an addition with its id and a failed one with nothing
// (an alert, an error page, no answer at all), so an id cannot tell which sending it answers:
// one addition is sent at a time and the next only once the one sent has its id or has been
// given up, so that an id never goes to another addition than the one it answers. An addition
// that waits too long is overdue: it stays on screen and in its place (its late id is still its
// own, not handed to the next addition) for kLateIdSeconds more; once that while has passed
// without an id, the server did not store it (a stalled call, an error page) and it is sent
// again, as often as needed, after those queued meanwhile. Nothing the user made is dropped.
//
// A duplicate is possible only where the server stores the first sending after that whole
// while and the second as well.
class qorPendingAdditions {
public:
    // How long an addition waits for its id before the user is told it is not saved yet, and
    // how long after that its late id is still recognised as its own.
    static constexpr double kIdTimeoutSeconds = 15.0;
    static constexpr double kLateIdSeconds = 15.0;

    // Queues an addition with `script`, the page call that sends it (handed out by nextToSend).
    // `toldUnsaved`: a sending again, of an addition the user was told is not saved yet.
    void addNote(const std::shared_ptr<qorProofNote>& note, std::string script, bool toldUnsaved = false);
    void addSignoff(const std::shared_ptr<qorProofSignoff>& signoff, std::string script, bool toldUnsaved = false);
    // The page call of the oldest addition not sent yet, counted as sent at `now`; nullopt
    // while the one sent still waits for its id (or is in its late while), or none is left.
    // Additions deleted before their turn are not sent.
    std::optional<std::string> nextToSend(double now);

    // What an id from the server answers: a note, a sign-off, or nothing (no addition sent, an
    // item deleted meanwhile). `late`: the user had been told the addition was not saved yet.
    struct Answer {
        std::shared_ptr<qorProofNote> note;
        std::shared_ptr<qorProofSignoff> signoff;
        bool forSignoff = false;
        bool late = false;
        // The note was changed after it was sent: the change is still to be sent, under its id.
        bool changedSinceSent = false;
        // The note was deleted after it was sent: the server has it under the id, which the
        // deletion is still to name.
        bool deleted = false;
    };
    Answer take();
    // A change of a note still waiting for its id, which has no id to be sent under yet: one
    // not sent yet will go as it is now (`script`), one sent is marked to have its change sent
    // once its id comes. False when the note waits for no id.
    bool changedWhileWaiting(const qorProofNoteBase& note, std::string script);
    // A note deleted while it waits for its id, which the server does not know it by yet: one
    // not sent yet (or taken out to be sent again) is never sent; one sent waits on for its
    // id, to be deleted under it (Answer::deleted). False when the note waits for no id.
    bool deletedWhileWaiting(const qorProofNoteBase& note);
    // Whether that note or sign-off is still waiting for its id.
    bool waits(const qorProofNoteBase& item) const;

    // The additions that have waited kIdTimeoutSeconds by `now`: marked overdue; those the
    // user was not told of yet are returned, to tell the user. They stay waiting.
    struct Items {
        std::vector<std::shared_ptr<qorProofNote>> notes;
        std::vector<std::shared_ptr<qorProofSignoff>> signoffs;
        bool empty() const { return notes.empty() && signoffs.empty(); }
    };
    Items overdue(double now);
    // The overdue additions whose late while has passed by `now`: taken out of the queue and
    // returned to be sent again (each sending adds it again).
    Items dueForSending(double now);
    // How many overdue notes and sign-offs got their ids since the last call (the user, told
    // they were not saved yet, is told they are).
    size_t takeSavedLateNotes() { return std::exchange(mSavedLateNotes, 0); }
    size_t takeSavedLateSignoffs() { return std::exchange(mSavedLateSignoffs, 0); }
    // Whether a note or sign-off is still waiting for its id (overdue ones included).
    bool waitingNotes() const;
    bool waitingSignoffs() const;
    // The notes and sign-offs of that image still waiting for their ids.
    std::vector<std::shared_ptr<qorProofNote>> waitingNotes(const qorProofImage& image) const;
    std::vector<std::shared_ptr<qorProofSignoff>> waitingSignoffs(const qorProofImage& image) const;
    bool empty() const { return mEntries.empty() && mToSend.empty(); }
    size_t size() const { return mEntries.size() + mToSend.notes.size() + mToSend.signoffs.size(); }

private:
    struct Entry {
        std::weak_ptr<qorProofNote> note;
        std::weak_ptr<qorProofSignoff> signoff;
        bool forSignoff = false;
        std::string script;
        bool sent = false;
        double sentAt = 0;
        bool overdue = false;
        bool told = false;
        bool changedSinceSent = false;
        bool deleted = false;
    };
    void takeOutPastPlaces(double now);
    std::deque<Entry> mEntries;
    Items mToSend;
    size_t mSavedLateNotes = 0, mSavedLateSignoffs = 0;
};

// The note changes of one proof sent to the page and not yet seen in the server's copy. The
// page answers an update with nothing, and a server that stalls or fails with an error page
// leaves it unsaved without a word: the server's notes, asked for after each update, say
// whether it arrived. Until they do, the change is kept (a notes update that lacks it gets it
// back, so the screen keeps the user's text) and is sent again once it has waited
// kAnswerSeconds, as often as needed.
class qorPendingUpdates {
public:
    static constexpr double kAnswerSeconds = 15.0;

    struct Update {
        int32_t proofImageID = 0;
        int32_t noteID = 0;
        std::string markupXML;
        double sentAt = 0;
        bool toldUnsaved = false; // the user has been told it is not saved yet
    };

    // The change was sent at `now`; it replaces an earlier one of that note still waiting.
    void sent(int32_t proofImageID, const qorProofNoteBase& note, double now);
    // Compares the server's notes of the image with the changes waiting: one the server has
    // is forgotten; one it lacks is written back into its note; one whose note the server no
    // longer has (deleted) is forgotten.
    void reconcile(int32_t proofImageID, const std::vector<std::shared_ptr<qorProofNote>>& serverNotes);
    // The changes that have waited kAnswerSeconds by `now`: each is marked sent again at
    // `now`; the caller sends them and tells the user.
    std::vector<Update> due(double now);
    // How many changes the user was told were not saved have been saved since the last call.
    size_t takeSavedAfterRetry();
    // Forgets the change of a note that is gone.
    void forget(int32_t proofImageID, int32_t noteID);
    const std::vector<Update>& waiting() const { return mUpdates; }
    bool empty() const { return mUpdates.empty(); }

private:
    std::vector<Update> mUpdates;
    size_t mSavedAfterRetry = 0;
};

struct qorCompany {
    std::string name;
    int32_t id = 0;
};

class qorProofImage {
public:
    explicit qorProofImage(std::shared_ptr<qorProofLink> instance);
    qorProofImage(const qorProofImage&) = delete;
    qorProofImage& operator=(const qorProofImage&) = delete;

    void addNewNote(std::shared_ptr<qorProofNote> note);
    void addNewSignoff(std::shared_ptr<qorProofSignoff> signoff);
    // Sends an addition of this image that the server did not store again at `now`, as it is
    // now; it waits for its id again.
    void sendNoteAgain(const std::shared_ptr<qorProofNote>& note, double now);
    void sendSignoffAgain(const std::shared_ptr<qorProofSignoff>& signoff, double now);
    // Files a note by its parent: top level for -1, else under the top-level note with that
    // id; dropped when there is none.
    void addNote(std::shared_ptr<qorProofNote> note);
    void addSignoff(std::shared_ptr<qorProofSignoff> signoff);

    void wsAddNote(const qorProofNoteBase& item);
    // Sends the proof's next addition waiting for its turn, if its turn has come at `now`.
    void sendWaitingAddition(double now);
    // Sends the change of a note or sign-off; a note's is kept until the server's copy shows it
    // (pendingUpdates), and the server's notes are asked for at once to tell.
    void wsUpdateNote(const qorProofNoteBase& item);
    // Sends a kept change again, as it was; false when the image no longer has the note.
    bool wsResendNoteUpdate(const qorPendingUpdates::Update& update);
    // Deletes the note and its replies on the server; those still waiting for their ids are
    // deleted once these come, or never sent.
    void wsDeleteNoteAndReplies(const qorProofNote& note);
    void deleteNoteForID(int32_t id);
    void deleteSignoffForID(int32_t id);
    std::shared_ptr<qorProofNote> getProofNoteForID(int32_t id) const;
    std::shared_ptr<qorProofSignoff> getProofSignoffForID(int32_t id) const;
    // The server's id for the oldest addition of the whole proof still waiting.
    void receivedNewNoteIDFromServer(int32_t id);
    // The proof's queue of additions: the link's when there is one, else this image's own.
    qorPendingAdditions& pendingAdditions();
    // The proof's note changes waiting for the server: the link's when there is one, else this
    // image's own.
    qorPendingUpdates& pendingUpdates();
    // Takes a note off this image without telling the page.
    bool removeNoteLocally(int32_t id);
    void setImageLocked(bool flag) { locked = flag; }
    void wsCheckImageLocked();
    // Hands the update to the page; false when there is no page to take it.
    bool wsUpdateProofImage(const std::string& updateXml);
    void wsUpdatePrintProcess();
    void setImageAsViewed();
    std::string getSignoffStatus() const;

    bool isChannelHidden(const std::string& channel) const { return listHas(hiddenChannels, channel); }
    bool isChannelOpaque(const std::string& channel) const { return listHas(opaqueChannels, channel); }
    bool isChannelFx(const std::string& channel) const { return listHas(fxChannels, channel); }
    void setChannelHide(const std::string& channel, bool flag) { listSet(hiddenChannels, channel, flag); }
    void setChannelOpaque(const std::string& channel, bool flag) { listSet(opaqueChannels, channel, flag); }
    void setChannelFx(const std::string& channel, bool flag) { listSet(fxChannels, channel, flag); }

    // The update document for changed fields: (name, value) pairs in order.
    std::string makeUpdateXML(const std::vector<std::pair<std::string, std::string>>& fields) const;

    std::shared_ptr<qorProofLink> instance;
    int32_t proofID = 0;
    int32_t imageID = 0, proofImageID = 0, parentFileID = 0, parentFileVersion = 0;
    std::string name, description, imageLocation;
    int32_t width = 0, height = 0, dpi = 0, samplesPerPixel = 0, numChannels = 0, bitsPerChannel = 0, pageNumber = 0,
            totalPages = 0;
    int32_t srcProfID = 0, customProfID = 0, simProfID = 0;
    int32_t renderingIntent = 0;
    bool isClone = false;
    int32_t folderID = 0;
    std::string printProcesses;
    std::string substrateName, substrateURL;
    std::string paperColorName, paperColorData;
    std::string hiddenChannels, opaqueChannels, fxChannels;
    // The channel order the user set with the channels panel's arrows in this session, as the
    // image item keeps it (one letter per channel row, "a" for the image's first); empty
    // while the user has moved none. The server does not store it: an image shown again, or
    // read again from a proof update, takes it from here.
    std::string userChannelOrder;
    bool locked = false;
    bool requiresSignoff = false;
    std::string xmlSignoffStatus;
    std::string viewedBy;
    qorPrintProcess printProcess;
    std::vector<std::shared_ptr<qorProofNote>> notes;
    std::vector<std::shared_ptr<qorProofSignoff>> signoffs;
    bool lockCheckPending = false;
    std::string outputIntent;

private:
    void run(const std::string& script);
    std::string appendNoteCall(const qorProofNoteBase& item) const;
    std::string deleteNotesCall(const std::vector<int32_t>& ids) const;
    std::shared_ptr<qorPendingAdditions> mOwnAdditions;
    std::shared_ptr<qorPendingUpdates> mOwnUpdates;
    void sendNoteUpdate(int32_t noteID, int32_t objectID, const std::string& noteType, const std::string& markupXML,
                        const std::string& signoffStatus);
    static bool listHas(const std::string& list, const std::string& channel);
    static void listSet(std::string& list, const std::string& channel, bool flag);
};
