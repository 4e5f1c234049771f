// The simulated BenQ library and the recorded waits for the BenQ tests.
#include "benqSimSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include "QOR_Monitors/benqIdentification.h"
#include "support/testSupport.h"

namespace benqsim {

namespace {
void recordWait(long milliseconds) { waits().push_back(milliseconds); }

// Clears what one case could pass on to the next through globals: the recorded waits, the open
// handle and both device lists. Both entry points finish with it.
void freshStart()
{
    waits().clear();
    monitorWait = recordWait;
    BenQDNA::mLastBenQHandle = 0;
    BenQDNA::enumerator().devices.clear();
    BenQDNA::enumerator().lastEnumerated.clear();
}
} // namespace

std::vector<long>& waits()
{
    // Built on first use, so it exists whenever recordWait or a test asks for it, whatever the
    // order in which globals are initialised.
    static std::vector<long> recorded;
    return recorded;
}

long totalWait() { return std::accumulate(waits().begin(), waits().end(), 0L); }

simsdk::BenqState& useSimulated()
{
    benqSdk& sdk = benqSdk::shared();
    sdk.setLibraryNames({(lumivane_test::binDir() / "libsimbenq.so").string()});
    const bool loaded = sdk.load();
    EXPECT_TRUE(loaded) << sdk.loadError();
    if (!loaded)
        throw std::runtime_error("simulated BenQ library not loaded: " + sdk.loadError());
    auto find = sdk.library()->routine<simsdk::BenqState* (*)()>("simbenq_state");
    if (!find)
        throw std::runtime_error("no simbenq_state");
    simsdk::BenqState& state = *find();
    // The state is a global inside the library and reset assigns over it in place, so the returned
    // reference stays usable for the whole case.
    state.reset();
    freshStart();
    return state;
}

void useMissing()
{
    benqSdk::shared().setLibraryNames({"liblumivane-no-such-vendor-sdk.so"});
    freshStart();
}

void setLUTInfo(simsdk::BenqState& state, int preBits, int preEntries, int prePage, int preFormat, int postBits,
                int postEntries, int postPage, int postFormat)
{
    // The fixed 1 and 3 are the table counts of the two halves. Entry counts take two bytes, high
    // byte first: 1024 is stored as 4, 0 and 4095 as 15, 255.
    uint8_t* i = state.lutInfo;
    i[0] = 1;
    i[1] = uint8_t(preBits);
    i[2] = uint8_t(preEntries >> 8);
    i[3] = uint8_t(preEntries & 0xFF);
    i[4] = uint8_t(prePage);
    i[5] = uint8_t(preFormat);
    i[6] = 3;
    i[7] = uint8_t(postBits);
    i[8] = uint8_t(postEntries >> 8);
    i[9] = uint8_t(postEntries & 0xFF);
    i[10] = uint8_t(postPage);
    i[11] = uint8_t(postFormat);
}

} // namespace benqsim
