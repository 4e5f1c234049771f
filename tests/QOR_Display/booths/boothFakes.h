// What the booth suites drive the drivers with: a pty pair standing for the serial port,
// a fake FTDI adapter, waits that are only recorded, and a shared-support folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "QOR_Display/booths/boothTransport.h"
#include "QOR_Display/booths/viewBoothDevice.h"
#include "support/testSupport.h"

namespace booth_test {

// The booth's end of a pty pair; the driver opens the other end as its serial port.
class PtyBooth {
public:
    PtyBooth()
    {
        char name[256] = {0};
        if (openpty(&mMaster, &mSlave, name, nullptr, nullptr) != 0)
            ADD_FAILURE() << "openpty failed";
        mName = name;
        termios t{};
        tcgetattr(mMaster, &t);
        cfmakeraw(&t);
        tcsetattr(mMaster, TCSANOW, &t);
    }
    ~PtyBooth()
    {
        close(mMaster);
        close(mSlave);
    }
    const std::string& name() const { return mName; }
    int master() const { return mMaster; }
    // Exactly `count` bytes sent by the driver, waiting for them up to a deadline.
    std::string read(size_t count, int timeoutMilliseconds = 2000)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
        while (got.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0)
                break;
            pollfd p{mMaster, POLLIN, 0};
            if (poll(&p, 1, int(left)) <= 0)
                break;
            char buffer[256];
            const ssize_t n = ::read(mMaster, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        return got;
    }
    // Whatever is pending now, without waiting.
    std::string pending()
    {
        std::string got;
        pollfd p{mMaster, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = ::read(mMaster, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        return got;
    }
    void answer(const std::string& text)
    {
        ASSERT_EQ(::write(mMaster, text.data(), text.size()), ssize_t(text.size()));
    }

private:
    int mMaster = -1, mSlave = -1;
    std::string mName;
};

// An FTDI adapter in memory: what was written, answers queued, writes that fail on demand.
struct FakeAdapterState {
    std::string written;
    std::vector<std::string> answers;
    std::function<std::string(const std::string&)> responder; // answers each command when set
    bool failWrites = false;
    int baud = 0;
    bool framed = false;
};

class FakeAdapter : public boothUsbAdapter {
public:
    explicit FakeAdapter(FakeAdapterState* state) : mState(state) {}
    bool writeAll(const char* bytes, size_t length) override
    {
        if (mState->failWrites)
            return false;
        const std::string command(bytes, length);
        mState->written += command;
        if (mState->responder)
            mState->answers.push_back(mState->responder(command));
        return true;
    }
    bool readLine(char* buffer, size_t capacity, int) override
    {
        if (mState->answers.empty() || capacity == 0)
            return false;
        const std::string answer = mState->answers.front();
        mState->answers.erase(mState->answers.begin());
        const size_t n = std::min(answer.size(), capacity - 1);
        answer.copy(buffer, n);
        buffer[n] = 0;
        return n > 0;
    }
    bool setBaudRate(int baud) override
    {
        mState->baud = baud;
        return true;
    }
    bool setDataCharacteristics() override { return mState->framed = true; }

private:
    FakeAdapterState* mState;
};

// The hooks of one test: no real devices, waits recorded, a shared-support folder of its own.
class BoothFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("LUMIVANE_SHARED_DIR", (mShared.str()).c_str(), 1);
        viewBoothDevice::mResourcesPath = mResources.str();
        viewBoothDevice::mOffset = 0;
        boothLinks& links = boothLinkHooks();
        links.wait = [this](int ms) { waits.push_back(ms); };
        links.listSerialPorts = [this] { return serialPorts; };
        links.openSerial = [this](const std::string& path, int baud,
                                  std::string* error) -> std::unique_ptr<boothTransport> {
            openedPath = path;
            openedBaud = baud;
            if (!pty)
                return nullptr;
            return boothSerialTransport::open(pty->name(), baud, error);
        };
        links.listUsb = [this](const boothAdapterIds& ids, size_t) {
            listedIds = ids;
            boothUsbListing listing;
            listing.descriptions = adapters;
            return listing;
        };
        links.openUsb = [this](const boothAdapterIds&, int) -> std::unique_ptr<boothUsbAdapter> {
            return std::make_unique<FakeAdapter>(&adapter);
        };
    }
    void TearDown() override
    {
        viewBoothDevice::releaseCurrentBooth();
        resetBoothLinkHooks();
        viewBoothDevice::mOffset = 0;
        lumivane_test::unsetFolders({"LUMIVANE_SHARED_DIR"});
    }
    // A simplified light-response text for a model in the resources' lights folder.
    void writeLights(const std::string& name, const std::string& text)
    {
        mResources.write("Lights/" + name + ".txt", text);
    }

    lumivane_test::TempDir mShared, mResources;
    std::vector<int> waits;
    std::vector<std::string> serialPorts;
    std::unique_ptr<PtyBooth> pty;
    std::string openedPath;
    int openedBaud = 0;
    std::vector<std::string> adapters;
    boothAdapterIds listedIds;
    FakeAdapterState adapter;
};

} // namespace booth_test
