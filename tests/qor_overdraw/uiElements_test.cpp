// Radio buttons, colour swatches and separation lines without drawing: the data a radio
// button carries, the colour a swatch hands to its action, and where a separation line
// reacts and what its drag queues.
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "panelFixture.h"

#include <gtest/gtest.h>

namespace {

// Elements are built from XML text and fed mouse events directly, without painting. A reaction
// shows in the return value of the mouse call, in the element's public fields and in the actions
// queued on the master. That queue outlives a single element, so it is cleared before a check that
// it stays empty.
class Elements : public panel_test::ElementCase {
protected:
    std::vector<std::string> queued() { return master->queuedActions(); }
};

TEST_F(Elements, RadioButtonDataAndLabel)
{
    struct Case {
        std::string attributes, data, label;
    };
    // An empty data attribute counts as missing: both fall back to the text. The label does not
    // borrow from the data in return, so it stays empty without a text.
    const Case cases[] = {
        {"text='Proof'", "Proof", "Proof"},
        {"text='Proof' data=''", "Proof", "Proof"},
        {"text='Proof' data='p1'", "p1", "Proof"},
        {"data='p2'", "p2", ""},
    };
    for (const Case& c : cases) {
        auto radio = make<qorUIRadioButton>("<radioButton width='100' height='20' " + c.attributes + "/>");
        EXPECT_EQ(radio->mData, c.data) << c.attributes;
        EXPECT_EQ(radio->getLabel(), c.label) << c.attributes;
    }
    auto radio = make<qorUIRadioButton>("<radioButton width='100' height='20' text='A'/>");
    EXPECT_FALSE(radio->mSelected);
    // x 150 lies beyond the width of 100, so the press is not taken.
    EXPECT_FALSE(radio->mousePressed(true, {150, 5}));
    EXPECT_FALSE(radio->mousePressed(false, {5, 5})); // releases select nothing
    EXPECT_TRUE(radio->mousePressed(true, {5, 5}));
    EXPECT_TRUE(radio->mSelected);
}

TEST_F(Elements, SwatchQueuesItsColourAsPercentages)
{
    // The ?* in onSelected gives way to the click parameter, which carries red, green and blue but
    // not the alpha.
    auto swatch = make<qorUIColorSwatch>(
        "<colorSwatch width='20' height='20' color='rgba(100%,25%,0%,100%)' onSelected='noteColorPicked(?*)'/>");
    EXPECT_EQ(swatch->getOnClickParameter(), "100%,25%,0%");
    EXPECT_FALSE(swatch->mousePressed(true, {30, 5}));
    EXPECT_TRUE(swatch->mousePressed(true, {5, 5}));
    EXPECT_TRUE(swatch->isSelected());
    ASSERT_FALSE(queued().empty());
    EXPECT_EQ(queued().back(), "noteColorPicked(100%,25%,0%)");

    // Without this the first swatch's action would still be queued and the emptiness check below
    // would fail.
    master->clearDelayedActions();
    auto silent = make<qorUIColorSwatch>("<colorSwatch width='20' height='20'/>");
    EXPECT_EQ(silent->getOnClickParameter(), "100%,100%,100%");
    EXPECT_TRUE(silent->mousePressed(true, {5, 5}));
    EXPECT_TRUE(silent->isSelected());
    EXPECT_TRUE(queued().empty());
}

TEST_F(Elements, SeparationLineReachAndDrag)
{
    // A line 3 pixels high at y 100..103.
    auto line = make<qorUISeparationLine>("<listItemSeparation x='0' y='100' width='300' height='3' grabbable='true' "
                                          "onMoved='resizePantoneCombo(mousey)' limitOffsetLow='95' "
                                          "limitOffsetHigh='140'/>");
    struct Case {
        float y;
        bool inside;
    };
    // The line reacts 10 pixels beyond its own height on both sides: from 100 - 10 = 90, included,
    // to 103 + 10 = 113, excluded.
    for (const Case& c : {Case{90, true}, Case{89, false}, Case{112.9f, true}, Case{113, false}})
        EXPECT_EQ(line->contains({50, c.y}), c.inside) << c.y;
    EXPECT_EQ(line->mLimitLow, 95);
    EXPECT_EQ(line->mLimitHigh, 140);

    // Moves return false even when they have an effect, here the hover and further down the queued
    // drag action.
    EXPECT_FALSE(line->mouseMoved({50, 101}));
    EXPECT_TRUE(line->mHovered);
    EXPECT_TRUE(line->mousePressed(true, {50, 101}));
    EXPECT_TRUE(line->mDragging);
    EXPECT_FALSE(line->mouseMoved({60, 120}));
    ASSERT_FALSE(queued().empty());
    EXPECT_EQ(queued().back(), "resizePantoneCombo(120)");
    // Beyond 250 pixels across the line nothing happens.
    master->clearDelayedActions();
    // The drag has had no release yet; y 400 is about 300 pixels from the line, so the move queues
    // nothing.
    line->mouseMoved({60, 400});
    EXPECT_TRUE(queued().empty());

    auto plain = make<qorUISeparationLine>("<listItemSeparation x='0' y='100' width='300' height='3'/>");
    EXPECT_FALSE(plain->mousePressed(true, {50, 101})); // not grabbable
    EXPECT_FALSE(plain->mDragging);
}

TEST_F(Elements, BoxObjectsMakeEveryKindFromTheirDescription)
{
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    box->setDefinition("<root><HBox x='0' y='0' width='200' height='100'/>"
                       "<progressBar id='p' width='100' height='10'/>"
                       "<scrollBar id='s' width='12' height='100' orientation='vertical'/>"
                       "<image id='i' width='10' height='10'/><rect id='r' width='5' height='5'/>"
                       "<animatedImage id='a' width='10' height='10'/>"
                       "<listItemSeparation id='l' width='200' height='1'/></root>");
    for (const char* id : {"p", "s", "i", "r", "a", "l"})
        EXPECT_TRUE(box->findByID(id)) << id;
    // The image and the animated image share this list, hence 2.
    EXPECT_EQ(box->mImages.size(), 2u);
    // Parsed again, images, rectangles and lines are kept in place.
    auto image = box->findImage("i");
    box->setUpdateProperties();
    box->onUpdateProperties();
    // Compares the pointers: a rebuilt image with the same id would fail here.
    EXPECT_EQ(box->findImage("i"), image);
    box->term();
}

} // namespace
