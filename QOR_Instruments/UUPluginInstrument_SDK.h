// What the instrument plug-ins over a vendor library share: the two-button prompt, the
// host calls of the measuring loop, bounded copies of the library's texts into the
// instrument record, and the settling loop of emissive readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "foundation/Plugins/UUPluginNamed.h"

class vendorSdk;

// Emissive readings are repeated until two consecutive ones differ by less than this
// (CIE 1976 colour difference of their Lab against D50).
constexpr float kSettleDeltaE = 0.2f;
// Further readings a settling loop takes at most before it keeps the last one.
constexpr int kSettleMaxRepeats = 10;

// The pauses the vendor libraries need between calls (milliseconds). Tests replace it to
// run without waiting; it is shared by the plug-ins and the direct drivers.
extern void (*instrumentWait)(long milliseconds);

class UUPluginInstrument_SDK : public UUPluginInstrument {
public:
    // The set-up of a plug-in class: level 0 first initialises the instrument base (whose
    // result is answered); every level then gives the object its class name again and sets
    // the features.
    long mInit(short level) override;
    // Sets the plug-in's features, given when it was made; lists them all when the record
    // asks for debug output, unless made quiet.
    long mInitFeatures() override;

    // The answers of the plug-ins that have no button to read, no measurement type to
    // choose (only the mCheckConnected guard) and keep no spectrum (the stored colour
    // alone, through mGetStoredMeasurement); the others answer their own.
    bool mButtonWasPressed() override;
    long mSetMeasurementType(long type) override;
    long mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;

    // Fills the message block with a two-button question (message kind 3), asks the host
    // (callback kind 1) and returns its answer: 2 means the first button. Without a
    // record, or without a host callback, the answer is 0.
    long mPrompt(const char* title, const char* text, const char* firstButton, const char* secondButton);
    // The black calibration the user starts from a prompt with text: the calibration sound,
    // the prompt (Cancel: a user cancel through mError), the start sound, then
    // calibrateBlack, whose answer it gives.
    long mPromptedBlackCalibration(const char* text, const std::function<long()>& calibrateBlack);
    // Tells the host a poll was made (callback kind 101); true when it answers 1, that is
    // when the measurement is to be interrupted.
    bool mPollHost();
    // Tells the host the result has been fetched (callback kind 102).
    void mMeasuredHost();
    // The rest of a started measuring loop: checks until a result is ready, asking the
    // host after each check (an answer of 1 interrupts with 7084 through mError), then
    // fetches the result (kind 102 on success). A check that fails without a result ends
    // the loop with its code, and so does the abort flag (8014): neither would change by
    // polling.
    long mFinishMeasure(XYZCol* xyz, SPECTRUM* spectrum);
    // 0 when the layer's library is loaded with all its routines (loading it now when
    // needed), or the layer answers from colord's instrument in its place; otherwise there
    // is no device: logs why, clears the connected flag and answers 8003 through mError.
    long mRequireSdk(vendorSdk& sdk);
    // mIsConnected of the plug-ins that learn about the device by connecting: false
    // without a record, true when connected, false while aborting; otherwise connects,
    // disconnects again and keeps whether the connection succeeded.
    bool mProbeByConnecting();
    // mIsConnected of the plug-ins that keep their device open process-wide: false without
    // a record, true when connected, false while aborting; otherwise connects when
    // deviceOpen() finds no device open, and the connected flag becomes whether one is
    // open now, which is answered.
    bool mConnectOnDemand(const std::function<bool()>& deviceOpen);
    // A library text into one of the record's fixed areas, cut to fit and terminated.
    static void mSetText(char* area, size_t areaSize, const std::string& text);

    // The steps the plug-ins' own operations share.
    // mGetInfo of the colorimeters that read nothing from the device: 8014 while aborting;
    // without a record 7004 (through mError) when recordRequired, else 0; otherwise clears
    // the whole information area (serial number to the rest), writes the two fixed dates
    // "Feb 10, 2006" and "Feb 11, 2006" and answers 0.
    long mGetColorimeterInfo(bool recordRequired);
    // mInstrumentTest1 of the colorimeters the host's test reaches: sets the record's test
    // value to 17.5 (when there is a record) and answers 0.
    long mMarkTestValue();
    // mIsConnected of the plug-ins that hold their device open: false without a record,
    // true while aborting; otherwise the connected flag becomes deviceOpen, which is
    // answered.
    bool mKeepConnected(bool deviceOpen);
    // False, with the answer in answer, without a record (7004 through mError) or while
    // aborting (8014); true otherwise.
    bool mRecordUsable(long& answer);
    // The opening of mStartMeasurement of the plug-ins that read only when checked: false
    // when the start ends here, with its answer in answer (7004 through mError without a
    // record, 8014 while aborting); otherwise clears the ready flag, plays the start sound
    // and answers true.
    bool mOpenStart(long& answer);
    // mMeasure of the plug-ins whose measure call is the ambient reading: 8014 while
    // aborting (the outputs untouched), then the opening of every measuring loop; asks the
    // user to put the ambient head on (7006 through mError unless confirmed), starts with
    // ambientFlag set to 1 (0 again once started) and finishes the loop.
    long mMeasureWithAmbientHead(XYZCol* xyz, SPECTRUM* spectrum, long number, int& ambientFlag);

    // The settling loop: takes up to maxRepeats further readings through readNext until
    // one differs from the one before by less than kSettleDeltaE; reading ends as the
    // last reading taken. readNext answers 0 or an error code, which ends the loop and is
    // returned; the abort flag ends it with 8014. Returns 0 when settled or at the bound.
    // repeats, when given, receives the number of further readings taken.
    long mSettle(XYZCol& reading, const std::function<long(XYZCol&)>& readNext, int maxRepeats = kSettleMaxRepeats,
                 int* repeats = nullptr);
    // The settling loop of the Spyder plug-ins, which keeps reading through failures:
    // from the first reading in current, takes up to kSettleMaxRepeats further readings
    // through readNext, each after the end-of-measurement sound, until one differs from
    // the one before by less than kSettleDeltaE, logging each difference that is not
    // (prefixed with name). A failed reading's code goes to result and the loop goes on;
    // current ends as the last reading. Returns 8014 when the abort flag ended it, else 0.
    long mSettleReadings(XYZCol& current, long& result, const std::function<long(XYZCol&)>& readNext, const char* name);
    // mCheckMeasurement of the Spyder plug-ins: the mCheckRunning guard, a first reading
    // through readOnce(xyz, true), the mSettleReadings loop over readOnce(xyz, false),
    // then the last reading stored as the result; answers the last failed reading's code
    // (0 when none failed), or 8014 when the abort flag ended the loop.
    long mCheckSettledReading(const std::function<long(XYZCol&, bool)>& readOnce, const char* name);
    // measureAmbient of the colorimeters that read the ambient level while connecting:
    // clears level, connects again, and gives the level read as lux; 1 when it is still 0.
    long mReconnectForAmbient(double& lux, uint16_t& level);
    // mStartMeasurement of the colorimeters that read when checked: the mResetForStart
    // opening, then unless a measurement runs already, the start sound, a wait of
    // settleMilliseconds (none when 0) and the measurement marked as running.
    long mStartOnDemand(long settleMilliseconds);
    // mStartMeasurement of the plug-ins that trigger one reading: the mResetForStart
    // opening, the start sound, then for an emissive or ambient reading (ambient when
    // ambientHead), or a single reflective one, calls trigger, marks the measurement as
    // running and answers trigger's result; a reflective scan is 7091 and any other type
    // 8005 (both through mError).
    long mStartTriggered(bool ambientHead, const std::function<long()>& trigger);
    // The opening of mCheckMeasurement of the plug-ins that read a triggered reading: the
    // mCheckRunning guard, 8009 (through mError) while availableSamples() finds none, then
    // 7091 for a reflective type and 8005 for any other than emissive and ambient (both
    // through mError); 0 when the reading is to be fetched.
    long mCheckTriggeredReady(const std::function<long()>& availableSamples);
    // Ends the running measurement with a reading in x, y, Y: as a colour, divided twice by
    // 3.14 for an ambient reading, after the end-of-measurement sound (listed when the
    // record asks for debug output); answers 0.
    long mFinishxyY(float x, float y, float Y);
    // The opening of mConnect of the plug-ins that connect once: false, with the answer in
    // answer, without a record (7004 through mError), while aborting (8014) or when already
    // connected (0); true when the device is to be connected.
    bool mConnectNeeded(long& answer);
    // The reading of measureAmbient of the plug-ins over a triggered library, once the
    // ambient options are set: triggers the reading on device, waits a second for it and
    // gives its Y as lux. 1 when the trigger or the reading fails (failed is told each
    // library result and answers whether it failed) or no sample is there; otherwise 0.
    template <class Sdk, class Device, class Failed>
    static long mTriggeredAmbientReading(Sdk& sdk, Device device, Failed failed, double& lux)
    {
        if (failed(sdk.TriggerMeasurement(device)))
            return 1;
        instrumentWait(1000);
        if (sdk.GetNumberOfAvailableSamples(device) <= 0)
            return 1;
        float v[3];
        if (failed(sdk.GetTriStimulus(device, v, 0)))
            return 1;
        lux = v[2];
        return 0;
    }
    // The guard of the operations that need the connected device to have a feature: false,
    // with the answer in answer, without a record (7004 through mError), while aborting
    // (8014), when not connected (8003) or without the feature (8001); the last two pass
    // through mError and, with show, are shown.
    bool mConnectedWith(long feature, bool show, long& answer);
    // The opening of the ambient operations that connect first: false without a record or
    // when connecting leaves the instrument unconnected.
    bool mConnectForAmbient();
    // The opening of mIsConnected that asks the device nothing: false without a record,
    // true when connected, false while aborting; nothing when the device is to be asked.
    std::optional<bool> mConnectionKnown();
    // The colour difference the settling loop uses.
    static float mSettleDifference(const XYZCol& first, const XYZCol& second);

protected:
    // Names the object className, the name each set-up gives it again, with the features
    // each set-up sets (none for a plug-in that sets its own); listFeatures false makes
    // their setting quiet.
    UUPluginInstrument_SDK(const char* className, std::initializer_list<long> features, bool listFeatures = true);

private:
    const char* mOwnClassName;
    std::vector<long> mOwnFeatures;
    bool mListFeatures;
};
