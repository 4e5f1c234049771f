// A vendor library that cannot be loaded means no device: the layers over it report an
// error from connect, calibrate and measure, never success with empty data.
#include <gtest/gtest.h>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/instrument.h"
#include "platform/vendorsdk/vendorLibrary.h"

namespace {

// The least layers over a vendor library, as the vendor drivers build them.
class SdkDriver : public instrument {
public:
    explicit SdkDriver(const vendorLibrary& sdk) : mSdk(sdk) {}
    bool connect() override { return requireLibrary(mSdk) && (mConnected = true); }
    bool calibrate() override { return requireLibrary(mSdk); }
    bool isCalibrated() override { return false; }
    bool setAperture() override { return true; }
    bool setMeasurementType(long) override { return true; }
    bool measure(XYZCol* xyz, SPECTRUM* spectrum) override
    {
        return requireLibrary(mSdk) && measureLoop(xyz, spectrum);
    }
    bool checkMeasurement() override
    {
        mReady = true;
        return true;
    }
    bool getMeasurement(XYZCol* xyz, SPECTRUM*) override
    {
        if (xyz)
            *xyz = XYZCol{1, 1, 1};
        return true;
    }
    const vendorLibrary& mSdk;
};

class SdkPlugin : public UUPluginInstrument {
public:
    explicit SdkPlugin(const vendorLibrary& sdk) : mSdk(sdk) {}
    long mConnect() override
    {
        if (const long r = mRequireLibrary(mSdk))
            return r;
        mInstrument->connected = 1;
        return 0;
    }
    long mCalibrate(long, bool) override { return mRequireLibrary(mSdk); }
    long mMeasure(XYZCol* xyz, SPECTRUM*, long) override
    {
        if (xyz)
            *xyz = XYZCol{0, 0, 0};
        return mRequireLibrary(mSdk);
    }
    const vendorLibrary& mSdk;
};

} // namespace

TEST(VendorLibrary, MissingLibraryMeansNoDevice)
{
    const vendorLibrary missing({"liblumivane-no-such-sdk.so.1", "liblumivane-no-such-sdk.so"});
    EXPECT_FALSE(missing.loaded());
    EXPECT_FALSE(missing.loadError().empty());
    EXPECT_EQ(missing.symbol("anything"), nullptr);

    SdkDriver driver(missing);
    driver.init("Test", "Test", {0, 0}, "");
    XYZCol xyz{};
    EXPECT_FALSE(driver.connect());
    EXPECT_EQ(driver.errorCode(), 8003);
    EXPECT_FALSE(driver.connected());
    EXPECT_FALSE(driver.calibrate());
    EXPECT_FALSE(driver.measure(&xyz, nullptr));
    EXPECT_EQ(driver.errorCode(), 8003);

    SdkPlugin plugin(missing);
    EXPECT_EQ(plugin.mConnect(), 8003);
    EXPECT_EQ(plugin.mGetInstrumentRecord()->connected, 0);
    EXPECT_EQ(plugin.mCalibrate(98, false), 8003);
    EXPECT_EQ(plugin.mMeasure(&xyz, nullptr, 0), 8003);
}

TEST(VendorLibrary, LoadedLibraryGivesItsRoutines)
{
    const vendorLibrary libm({"liblumivane-no-such-sdk.so", "libm.so.6"});
    ASSERT_TRUE(libm.loaded());
    EXPECT_TRUE(libm.loadError().empty());
    auto cosine = libm.routine<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    SdkDriver driver(libm);
    driver.init("Test", "Test", {0, 0}, "");
    EXPECT_TRUE(driver.connect());
    XYZCol xyz{};
    EXPECT_TRUE(driver.measure(&xyz, nullptr));
    EXPECT_EQ(xyz.Y, 1.0f);
}
