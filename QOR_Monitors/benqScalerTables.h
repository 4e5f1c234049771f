// The look-up tables and colour matrix of a BenQ SW monitor's scaler: per scaler family,
// the byte buffers of the pre-gamma table, the post-gamma table and the 3x3 matrix, and
// their transfer page by page through the DNA library with the waits the monitor needs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QOR_Monitors/benqIdentification.h"
#include "QOR_Monitors/colorSpaceMatrices.h"
#include "foundation/logz.h"

struct VideoLUT;

// The calibrator's table-transfer progress, called with (object, done, total); set through
// the plug-in's callback record, nothing is called while it is null.
using BenQLutProgressProc = void (*)(void* object, int done, int total);
extern BenQLutProgressProc mBENQLutProgressCallback;
extern void* mBENQLutProgressObj;

// A measured native grey: level, then linear R, G, B on 0..100.
using BenQGrey = std::array<float, 4>;

class BenQScaler {
public:
    // The scaler for a BenQDNA::scalerType, with a snapshot of the monitor's LUT description.
    static std::unique_ptr<BenQScaler> make(int type, const BenQLUTInfo& info);

    BenQScaler();
    virtual ~BenQScaler();

    virtual bool limitedBrightness() { return false; }
    virtual bool slowModel() { return false; }
    virtual bool linearize() = 0;
    // Null tables and matrix mean linear (identity).
    virtual bool sendPreGammaLUT(const uint16_t* table) = 0;
    virtual bool sendPostGammaLUT(const uint16_t* table) = 0;
    virtual bool sendCalibMatrix(const uint8_t* matrix) = 0;
    virtual void getPreGammaSpecs(int& entries, int& maxValue, int& channels) = 0;
    virtual void getPostGammaSpecs(int& entriesIn, int& entriesOut, int& maxValue, int& channels) = 0;
    virtual bool isRealtek() = 0;
    virtual bool isMStar() = 0;
    virtual std::array<int32_t, 9> formatMatrixData(const tMat3x3& m) = 0;
    virtual float getNativeGammaAproximation() { return 2.35f; }
    virtual bool isOldFW() { return oldFirmware; }
    virtual void setOldFW(bool old) { oldFirmware = old; }
    virtual bool linearizeSlow();

    void addDelayIfSlowodel(long milliseconds);
    void waitAfterPreGamma();
    void waitAfterPostGamma();
    void waitAfterCalibMatrix();
    bool linearizeFast();

    // Resamples channels tables of inEntries (largest inMax) to outEntries (largest outMax).
    static std::vector<uint16_t> scaleLUT(std::vector<uint16_t> table, int channels, int inEntries, int outEntries,
                                          int inMax, int outMax);
    // The video table as channels x entries 16-bit values, channel after channel.
    static std::vector<uint16_t> makeLUTFromVideoLUT(const VideoLUT& lut);
    // The post-gamma table (3 x entries, largest maxValue) linearising the measured greys.
    std::vector<uint16_t> createDeGammaLUT(const std::vector<BenQGrey>& greys, int redEnd, int greenEnd, int blueEnd,
                                           int entries, int maxValue);
    bool setDeGammaPostGammaLUT(const std::vector<BenQGrey>& greys, int redEnd, int greenEnd, int blueEnd);
    // The pre-gamma table of a target tone curve (gamma 0: native) with a black offset.
    bool sendGammaCurvePreGamma(float gamma, float contrastFactor);
    bool sendVideoLUTPostGamma(const VideoLUT* lut);

    BenQLUTInfo lutInfo;
    bool oldFirmware = false;
    int calibrationMode = 1;
    bool cancelRequested = false;

protected:
    // Progress of a transfer, when the calibrator installed one.
    static void progress(int done, int total);
    // One page through send (retried once); the page waits follow. False after two failures.
    template <typename Send>
    bool sendPage(const char* retryText, Send send);

    logz mLog{"SCALER"};
};

class RTKScaler : public BenQScaler {
public:
    bool linearize() override { return linearizeFast(); }
    bool sendPreGammaLUT(const uint16_t* table) override;
    bool sendPostGammaLUT(const uint16_t* table) override;
    bool sendCalibMatrix(const uint8_t* matrix) override;
    void getPreGammaSpecs(int& entries, int& maxValue, int& channels) override;
    void getPostGammaSpecs(int& entriesIn, int& entriesOut, int& maxValue, int& channels) override;
    bool isRealtek() override { return true; }
    bool isMStar() override { return false; }
    std::array<int32_t, 9> formatMatrixData(const tMat3x3& m) override;
    bool linearizeSlow() override;

    virtual bool simulateSpeedUp() { return false; }
    // Build the stage's buffer (null: linear) and store it; false when the monitor's
    // description does not fit the form.
    virtual bool preparePreGammaLUT(const uint16_t* table);
    virtual bool preparePostGammaLUT(const uint16_t* table);
    virtual bool prepareCalibMatrix(const uint8_t* matrix);
    virtual bool writePreGammaBuffer();
    virtual bool writePostGammaBuffer();
    virtual bool writeCalibMatrixBuffer();
    void storePostData(const uint8_t* bytes, size_t length) { mPost.assign(bytes, bytes + length); }
    void storePreData(const uint8_t* bytes, size_t length) { mPre.assign(bytes, bytes + length); }
    void storeMatrixData(const uint8_t* bytes, size_t length) { mMatrix.assign(bytes, bytes + length); }

    const std::vector<uint8_t>& preData() const { return mPre; }
    const std::vector<uint8_t>& postData() const { return mPost; }
    const std::vector<uint8_t>& matrixData() const { return mMatrix; }

protected:
    std::vector<uint8_t> mPre;
    std::vector<uint8_t> mPost;
    std::vector<uint8_t> mMatrix;
};

// The 128-entry pre-gamma models, linearised by writing every stage.
class RTKScaler_Slow : public RTKScaler {
public:
    bool linearize() override { return RTKScaler::linearizeSlow(); }
    void getPreGammaSpecs(int& entries, int& maxValue, int& channels) override;
    bool preparePreGammaLUT(const uint16_t* table) override;
    bool writePreGammaBuffer() override;
};

class SW2700_RTKScaler : public RTKScaler_Slow {
public:
    void getPostGammaSpecs(int& entriesIn, int& entriesOut, int& maxValue, int& channels) override;
    bool preparePostGammaLUT(const uint16_t* table) override;
    virtual bool preparePostGammaLUT_2052(const uint16_t* table);
};

class SW271_RTKScaler : public RTKScaler_Slow {};
class SW240_RTKScaler : public RTKScaler_Slow {};

class SW320_RTKScaler : public RTKScaler {
public:
    bool linearize() override { return RTKScaler::linearizeSlow(); }
};

class MSTScaler : public BenQScaler {
public:
    bool linearize() override { return linearizeFast(); }
    bool sendPreGammaLUT(const uint16_t* table) override;
    bool sendPostGammaLUT(const uint16_t* table) override;
    bool sendCalibMatrix(const uint8_t* matrix) override;
    void getPreGammaSpecs(int& entries, int& maxValue, int& channels) override;
    void getPostGammaSpecs(int& entriesIn, int& entriesOut, int& maxValue, int& channels) override;
    bool isRealtek() override { return false; }
    bool isMStar() override { return true; }
    std::array<int32_t, 9> formatMatrixData(const tMat3x3& m) override;

    // The buffer of one stage: three channels of entries big-endian words and the checksum.
    static std::vector<uint8_t> buildTable(const uint16_t* table, int entries, int bits);

protected:
    bool sendTable(bool pre, const uint16_t* table);
};

class P3200_MSTScaler : public MSTScaler {
public:
    bool slowModel() override { return true; }
    bool linearize() override { return BenQScaler::linearizeSlow(); }
    std::array<int32_t, 9> formatMatrixData(const tMat3x3& m) override;
};

class SW270C_MSTScaler : public MSTScaler {
public:
    bool slowModel() override { return calibrationMode == 3; }
};

// The 16-bit complement of the byte sum of data[0..length).
uint16_t benqChecksum(const uint8_t* data, size_t length);
