// The viewing-booth entry points reach the booth driver through the installed booth link:
// selecting a model connects it, "on" falls back to 160 cd/m², illuminants and "off" reach
// the booth's port.
#include "QOR_Display/booths/boothFakes.h"

#include "QOR_Display/booths/viewBoothJUST.h"
#include "app/coreFunctions.h"
#include "app/kxBoothWiring.h"
#include "app/kxShellLinks.h"

using namespace booth_test;

namespace {

class BoothWiring : public BoothFixture {
protected:
    void SetUp() override
    {
        BoothFixture::SetUp();
        kxInstallBoothLink();
    }
    void TearDown() override
    {
        kxResetLinks();
        BoothFixture::TearDown();
    }
};

} // namespace

TEST_F(BoothWiring, EntryPointsDriveTheCurrentBooth)
{
    pty = std::make_unique<PtyBooth>();
    serialPorts = {"/dev/ttyUSB0"};
    writeLights("JUST Color Communicator", "0:0\n10:32\n100:315\n"); // code n gives n cd/m² from code 10 up
    EXPECT_FALSE(isSelectedViewboothSameAs("JUST Color Communicator"));
    EXPECT_TRUE(isSelectedViewboothSameAs("None"));

    ASSERT_TRUE(selectViewBoothModel("JUST Color Communicator", true));
    EXPECT_TRUE(isSelectedViewboothSameAs("JUST Color Communicator"));
    EXPECT_EQ(pty->read(8), "<R>\n<1>\n");

    // Nothing stored yet: "on" uses 160 cd/m², beyond this table's top, so code 1 (sent as 0).
    turnViewBoothOn();
    EXPECT_EQ(kxLinks().booth->getLightLum(), 160.0f);
    EXPECT_EQ(pty->read(11), "<1>\n<H000>\n");

    selectViewBoothIlluminant("D65");
    EXPECT_EQ(pty->read(6), "<M65>\n");

    kxLinks().booth->storeLightLum(50.0f);
    kxLinks().booth->setLightLumForceUpdate();
    EXPECT_EQ(pty->read(11), "<1>\n<H050>\n");

    turnViewBoothOff();
    EXPECT_EQ(pty->read(11), "<1>\n<H000>\n");
    EXPECT_EQ(pty->pending(), "");

    // An unknown model leaves no booth behind the link.
    EXPECT_FALSE(selectViewBoothModel("Lightbox 3000", true));
    EXPECT_FALSE(kxLinks().booth->hasCurrentBooth());
}
