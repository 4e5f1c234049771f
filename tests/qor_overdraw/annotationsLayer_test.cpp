// The markup layer: markups by id with selection, highlights, editing and deletion, event
// reports, painting, the making of markups and items, and the markups' XML form.
#include "qor_overdraw/qorAnnotationsLayer.h"

#include "app/qorViewerInstance.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorTooltip.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "markupFixture.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string attr(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char*>(value) : "<none>";
    if (value)
        xmlFree(value);
    return text;
}

// Looks at direct children only and compares the local name, so a prefix does not count: k:note
// has the name "note". A null node gives an empty list, which lets a failed write end in a size
// mismatch or in the exception of at(0) rather than in a crash.
std::vector<xmlNodePtr> children(xmlNodePtr node, const char* name)
{
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(c->name)) == name)
            out.push_back(c);
    return out;
}

// Serialises without indentation, so the text can be compared byte by byte and no white space is
// added that a later reading would take as content. The text belongs to the buffer and is copied
// before the buffer is freed.
std::string dump(xmlNodePtr node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, nullptr, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// An item that counts its paints.
struct CountingShape : qorAnnotationRectangle {
    using qorAnnotationRectangle::qorAnnotationRectangle;
    // The base paint is deliberately not called: the count is all that is needed, and
    // containerPaint can then run over these items without an OpenGL context.
    void onPaintOpenGLContext() override { ++paints; }
    int paints = 0;
};
struct CountingPencil : qorAnnotationPencil {
    using qorAnnotationPencil::qorAnnotationPencil;
    void onPaintOpenGLContext() override { ++paints; }
    int paints = 0;
};

} // namespace

// Each case is a named function run on a fixture of its own, so a case may leave the layer in
// whatever state it likes. Markups are made with node(owner id, id) and items go into the current
// markup through item(type).
TEST(AnnotationsLayer, OperationsById)
{
    struct Case {
        const char* name;
        std::function<void(Markups&)> run;
    };
    const std::vector<Case> cases = {
        {"an owner id wins over a later markup's id",
         [](Markups& m) {
             // The first markup has the owner id 7 and the id 100, the second the id 7. Looking up
             // 7 gives the first through its owner id although the second matches by id, and the
             // first can still be found as 100.
             auto first = m.node("7", std::string("100"));
             auto second = m.node("", std::string("7"));
             EXPECT_EQ(m.layer->getMarkupByID("7"), first);
             EXPECT_EQ(m.layer->getMarkupByID("100"), first);
             EXPECT_EQ(m.layer->getMarkupByID("8"), nullptr);
         }},
        {"selecting the current markup again changes nothing",
         [](Markups& m) {
             auto a = m.node("1", std::nullopt);
             m.item("rect");
             auto b = m.node("2", std::nullopt);
             m.item("rect");
             m.layer->selectMarkupWithID("1", true, true);
             // The flag is set by hand to a state that the selection itself would not leave. If
             // the second select did its work again, it would clear this flag, so its survival
             // shows that the call returned early.
             b->mHighlighted = true; // would be cleared by an unselect of all
             m.layer->selectMarkupWithID("1", true, false);
             EXPECT_TRUE(a->mHighlighted);
             EXPECT_TRUE(b->mHighlighted);
             EXPECT_EQ(m.layer->mCurrentNode.lock(), a);
         }},
        {"an unknown id with select unselects all",
         [](Markups& m) {
             auto a = m.node("1", std::nullopt);
             // Starts from no selection, so the select that follows has to make the markup current
             // and highlighted by itself. Selecting a markup that is already current would change
             // nothing and prove nothing.
             m.layer->unselectAllMarkups();
             m.layer->selectMarkupWithID("1", true, true);
             EXPECT_TRUE(a->mHighlighted);
             m.layer->selectMarkupWithID("99", true, true);
             EXPECT_EQ(m.layer->mCurrentNode.lock(), nullptr);
             EXPECT_FALSE(a->mHighlighted);
         }},
        {"editing on leaves another current markup current with its editing off",
         [](Markups& m) {
             auto a = m.node("1", std::nullopt);
             auto pinA = m.item("rect");
             auto b = m.node("2", std::nullopt);
             auto pinB = m.item("rect");
             m.layer->selectMarkupWithID("1", true, false);
             m.layer->setEnableMarkupEditing("1", true);
             // Enabling 2 while 1 is current moves the editing but not the selection: 1 stays
             // current, and both its own flag and that of its item go off. Callers must therefore
             // not take the current markup for the one being edited.
             m.layer->setEnableMarkupEditing("2", true);
             EXPECT_EQ(m.layer->mCurrentNode.lock(), a);
             EXPECT_FALSE(a->mEditingEnabled);
             EXPECT_FALSE(pinA->mEditable);
             EXPECT_TRUE(b->mEditingEnabled);
             EXPECT_TRUE(pinB->mEditable);
             // With none current, the enabled markup becomes current.
             m.layer->unselectAllMarkups();
             m.layer->setEnableMarkupEditing("2", true);
             EXPECT_EQ(m.layer->mCurrentNode.lock(), b);
         }},
        {"editing off keeps the highlight, on clears it",
         [](Markups& m) {
             auto a = m.node("1", std::nullopt);
             m.item("oval");
             // Switching editing off, even where it may already be off, leaves the highlight
             // alone; switching it on takes the highlight away. The two states thus exclude each
             // other only in one direction.
             m.layer->setEnableMarkupEditing("1", false);
             EXPECT_TRUE(a->mHighlighted);
             m.layer->setEnableMarkupEditing("1", true);
             EXPECT_FALSE(a->mHighlighted);
         }},
        {"highlights need a current markup with items",
         [](Markups& m) {
             auto a = m.node("1", std::nullopt);
             m.layer->unselectAllMarkups();
             m.layer->selectMarkupWithID("1", true, true);
             EXPECT_TRUE(a->mHighlighted);
             // The markup's own flag is already set here, yet the layer reports no highlights
             // because there is no item to show one on. Adding a rectangle is enough to change the
             // answer, without another select.
             EXPECT_FALSE(m.layer->hasHighlights());
             m.item("rect");
             EXPECT_TRUE(m.layer->hasHighlights());
         }},
        {"deleted is sent before the removal, once",
         [](Markups& m) {
             m.node("5", std::nullopt);
             m.events.clear();
             EXPECT_TRUE(m.layer->deleteMarkupWithID("5"));
             // The second call finds no markup, returns false and reports nothing, so the event
             // list holds a single entry. Entries have the form id:event.
             EXPECT_FALSE(m.layer->deleteMarkupWithID("5"));
             EXPECT_EQ(m.events, std::vector<std::string>{"5:deleted"});
             EXPECT_TRUE(m.layer->mNodes.empty());
         }},
        {"the rectangle of a markup without items",
         [](Markups& m) {
             m.node("5", std::nullopt);
             // Markup 5 exists without items and 6 does not exist at all. Both give -1 on all four
             // sides, so a caller cannot tell the two apart from the rectangle.
             for (const char* id : {"5", "6"}) {
                 const qorRect r = m.layer->getMarkupRectWithID(id);
                 EXPECT_EQ(std::vector<double>({r.top, r.left, r.bottom, r.right}),
                           std::vector<double>({-1, -1, -1, -1}))
                     << id;
             }
         }},
        {"shown and hidden are reported",
         [](Markups& m) {
             auto a = m.node("5", std::nullopt);
             auto rect = m.item("rect");
             m.events.clear();
             m.layer->showMarkupWithID("5", false);
             EXPECT_FALSE(rect->mVisible);
             m.layer->showMarkupWithID("5", true);
             // There is no markup 6, so this call adds no event and the list below ends with the
             // report for 5.
             m.layer->showMarkupWithID("6", true);
             EXPECT_EQ(m.events, (std::vector<std::string>{"5:hidden", "5:shown"}));
         }},
        {"an unplaced tool shape is not painted, the pencil in progress is",
         [](Markups& m) {
             auto a = m.node("5", std::nullopt);
             // Three states are compared: waiting and not placed is skipped, waiting but placed is
             // painted, and the pencil, which is waiting and not placed, is painted because the
             // layer names it as the pencil in progress.
             auto waiting = std::make_shared<CountingShape>(m.master, a);
             waiting->mWaitingForPlacement = true;
             auto placed = std::make_shared<CountingShape>(m.master, a);
             placed->mWaitingForPlacement = placed->mPlaced = true;
             auto pencil = std::make_shared<CountingPencil>(m.master, a);
             pencil->mWaitingForPlacement = true;
             // The items are put into the markup directly, past the layer's own way of making
             // them, so that the counting types are what containerPaint meets.
             a->mItems = {waiting, placed, pencil};
             m.layer->mPencilInProgress = pencil;
             m.layer->containerPaint();
             EXPECT_EQ(waiting->paints, 0);
             EXPECT_EQ(placed->paints, 1);
             EXPECT_EQ(pencil->paints, 1);
         }},
        {"an empty markup reference reports nothing",
         [](Markups& m) {
             ::testing::internal::CaptureStderr();
             // The call must tolerate a null markup quietly: it returns false, writes nothing to
             // stderr and reaches no handler.
             EXPECT_FALSE(m.layer->sendEventNotification(nullptr, "selected"));
             EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
             EXPECT_TRUE(m.events.empty());
         }},
        {"an event without a live handler owner is dropped",
         [](Markups& m) {
             auto a = m.node("5", std::nullopt);
             m.events.clear();
             // The fixture's references are let go together, since one left over could keep the
             // handler's owner alive and the event would then be delivered. The markup itself is
             // still valid, so the false below is due to the owner alone.
             m.anchor.reset();
             m.owner.reset();
             m.view.reset();
             EXPECT_FALSE(m.layer->sendEventNotification(a, "selected"));
             EXPECT_TRUE(m.events.empty());
         }},
    };
    // A failed ASSERT inside a case returns from that case's function only, so the remaining cases
    // still run; the trace puts the case's name on each failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Markups m;
        c.run(m);
    }
}

TEST(AnnotationsLayer, CreationOfMarkupsAndItems)
{
    Markups m;
    // A markup for a note takes the note's id; "created" is reported.
    auto note = m.node("12", std::nullopt);
    EXPECT_EQ(note->mID, "12");
    EXPECT_EQ(note->mOwnerID, "12");
    EXPECT_EQ(m.events, std::vector<std::string>{"12:created"});
    // The time depends on the clock, so only its length is compared: 20 characters, from the year
    // to the closing Z.
    EXPECT_EQ(note->mCreated.size(), std::string("2026-01-01T00:00:00Z").size());

    // An existing id or owner id is taken without a new markup or "created".
    m.events.clear();
    for (const char* id : {"12"}) {
        EXPECT_TRUE(m.layer->createAnnotationNode(std::string(id)));
        EXPECT_EQ(m.layer->mCurrentNode.lock(), note);
    }
    auto other = m.node("", std::string("x"));
    m.events.clear();
    // Without this reset the markup might be current already, and the check that
    // createAnnotationNode makes an existing markup current again would show nothing.
    m.layer->mCurrentNode.reset();
    EXPECT_TRUE(m.layer->createAnnotationNode(std::string("x")));
    EXPECT_EQ(m.layer->mCurrentNode.lock(), other);
    EXPECT_TRUE(m.events.empty());
    EXPECT_EQ(m.layer->mNodes.size(), 2u);

    // A pin anchored at the middle of its rectangle.
    m.layer->mDrawOwnerID = "12";
    // New items go to the markup of the drawing owner, so both the owner id and the current markup
    // are set back to the note after the work on the markup x.
    m.layer->mCurrentNode = note;
    // The rectangle is given as top, left, bottom, right. The middle is therefore x = (20 + 60) /
    // 2 = 40 and y = (10 + 30) / 2 = 20. The new pin is also appended to the note and becomes the
    // selected annotation.
    auto pin = m.item("bitmap", {10, 20, 30, 60});
    ASSERT_NE(pin, nullptr) << "the pin pictures are generated into " << buildResources();
    EXPECT_FLOAT_EQ(pin->mPosition.mUnrotated.x, 40);
    EXPECT_FLOAT_EQ(pin->mPosition.mUnrotated.y, 20);
    EXPECT_EQ(note->mItems.back(), pin);
    EXPECT_EQ(m.layer->selectedAnnotation(), pin);

    // The drawing flag only on the tool's kind; one thickness whatever was asked.
    m.layer->mToolType = "rect";
    m.layer->mDrawLineThickness = 9;
    auto oval = std::dynamic_pointer_cast<qorAnnotationShape>(m.item("oval"));
    auto rect = std::dynamic_pointer_cast<qorAnnotationShape>(m.item("rect"));
    ASSERT_TRUE(oval && rect);
    EXPECT_FALSE(oval->mDrawing);
    EXPECT_TRUE(rect->mDrawing);
    EXPECT_FLOAT_EQ(oval->mLineThickness, uiScaler::scaleValue(2.5f));
    EXPECT_FLOAT_EQ(rect->mLineThickness, uiScaler::scaleValue(2.5f));
    // An unknown kind yields null instead of a default shape, so callers have to check what they
    // get.
    EXPECT_EQ(m.item("laser"), nullptr);

    // A second pen replaces the pencil in progress; the first stays in its markup.
    auto pen1 = m.item("pen");
    auto pen2 = m.item("pen");
    ASSERT_TRUE(pen1 && pen2);
    EXPECT_EQ(m.layer->mPencilInProgress, pen2);
    EXPECT_NE(std::find(note->mItems.begin(), note->mItems.end(), pen1), note->mItems.end());

    // The number an item carries, and its delete icon.
    struct Number {
        const char* owner;
        int number;
        bool deleteIcon;
    };
    // The number comes from reading the owner id as an integer: "12" gives 12, and "abc" gives 0
    // but still gets a delete icon. The id tempExclusive is the exception that gets no icon. In
    // each round the current markup ends up with the owner id as its id.
    for (const Number& n : {Number{"tempExclusive", 0, false}, Number{"12", 12, true}, Number{"abc", 0, true}}) {
        SCOPED_TRACE(n.owner);
        m.layer->mDrawOwnerID = n.owner;
        auto made = m.item("measure");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(m.layer->mCurrentNode.lock()->mID, n.owner);
        EXPECT_EQ(made->mNumberID, n.number);
        EXPECT_EQ(made->mDeleteIcon != nullptr, n.deleteIcon);
    }
}

// The next id is one more than the highest number among the existing ids, with 0 as the lowest
// starting point: 1, 7 and abc give 8, while -4 alone gives 1. Leading blanks and trailing letters
// are passed over, so "  42x" counts as 42. At 2147483647 the count stops instead of wrapping
// round to a negative number.
TEST(AnnotationsLayer, GeneratedIdsStayWithinTheIntRange)
{
    struct Case {
        std::vector<std::string> ids;
        const char* next;
    };
    const std::vector<Case> cases = {
        {{}, "1"},
        {{"1", "7", "abc"}, "8"},
        {{"-4"}, "1"},
        {{"2147483646"}, "2147483647"},
        {{"2147483647"}, "2147483647"},
        {{"99999999999999999999"}, "2147483647"},
        {{"  42x"}, "43"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        Markups m;
        for (const auto& id : c.ids)
            m.node("", id);
        EXPECT_EQ(m.layer->generateID(), c.next);
    }
    // Every item's number follows the same reading of the id.
    Markups m;
    // 99999999999 is beyond the int range and is held at INT_MAX, the same limit that generateID
    // keeps, so ids and item numbers agree on such input.
    m.node("", std::string("99999999999"));
    auto rect = m.item("rect");
    EXPECT_EQ(rect->mNumberID, INT_MAX);
}

namespace {

// Reads the text into a fresh layer as the proof model does for a note, then writes the
// markup back.
struct StoredForm {
    explicit StoredForm(const std::string& xml, const std::string& noteId = "")
    {
        // The owner id has to be set before the import, as it is part of the state that the
        // reading finds in the layer.
        m.layer->mDrawOwnerID = noteId;
        m.layer->importMarkupsFromXML(xml);
        // Leaves the markups unselected and out of editing. The case about delete icons depends on
        // this, as it expects the items' editable flag to be off.
        m.layer->unselectAllMarkups();
    }
    // Returns the element made from the markup at the index, or null if there is none. The form
    // owns the element and frees it on the next call, so nodes taken from an earlier write must
    // not be used after a later one.
    xmlNodePtr write(size_t index = 0)
    {
        if (element)
            xmlFreeNode(element);
        element = index < m.layer->mNodes.size() ? m.layer->mNodes[index]->makeXmlNode() : nullptr;
        return element;
    }
    // Frees the last element written. As this is a plain pointer, a form is used in place and not
    // copied: two forms with the same element would free it twice.
    ~StoredForm()
    {
        if (element)
            xmlFreeNode(element);
    }
    // Gives null both for an index out of range and for an item of another type, so a test can
    // assert on the result instead of reading past the end of a list.
    template <class T>
    std::shared_ptr<T> itemAt(size_t node, size_t item)
    {
        if (node >= m.layer->mNodes.size() || item >= m.layer->mNodes[node]->mItems.size())
            return nullptr;
        return std::dynamic_pointer_cast<T>(m.layer->mNodes[node]->mItems[item]);
    }
    Markups m;
    xmlNodePtr element = nullptr;
};

} // namespace

// Each case reads its text through StoredForm and then checks the items in the layer, the element
// written back, or both. What is compared is thus the full way from text to items and back.
TEST(AnnotationsLayer, StoredFormReadAndWritten)
{
    struct Case {
        const char* name;
        const char* xml;
        std::function<void(StoredForm&)> check;
    };
    const std::vector<Case> cases = {
        {"pencil points cut to two decimals",
         R"~(<markup id="1"><shape type="pen" color="rgb(0%,0%,100%)"><line x1="12.345" y1="-3.999" x2="7" y2="1234.5"/></shape></markup>)~",
         [](StoredForm& f) {
             auto lines = children(children(f.write(), "shape").at(0), "line");
             ASSERT_EQ(lines.size(), 1u);
             // The third decimal is dropped, not rounded: 12.345 becomes 12.34 and -3.999 becomes
             // -3.99, where rounding would give -4. Cutting goes towards zero on both sides, and
             // whole numbers such as 7 get no decimals.
             EXPECT_EQ(attr(lines[0], "x1"), "12.34");
             EXPECT_EQ(attr(lines[0], "y1"), "-3.99");
             EXPECT_EQ(attr(lines[0], "x2"), "7");
             EXPECT_EQ(attr(lines[0], "y2"), "1234.5");
         }},
        {"pencil points keep their shortest form on both sides of ten thousand",
         R"~(<markup id="1"><shape type="pen"><line x1="-0.5" y1="0.05" x2="9999.99" y2="10000.5"/></shape>
            <shape type="pen"><line x1="-1234.56" y1="0.1" x2="123456.78" y2="-20"/></shape></markup>)~",
         [](StoredForm& f) {
             auto shapes = children(f.write(), "shape");
             ASSERT_EQ(shapes.size(), 2u);
             auto first = children(shapes[0], "line"), second = children(shapes[1], "line");
             ASSERT_EQ(first.size(), 1u);
             ASSERT_EQ(second.size(), 1u);
             EXPECT_EQ(attr(first[0], "x1"), "-0.5");
             EXPECT_EQ(attr(first[0], "y1"), "0.05");
             EXPECT_EQ(attr(first[0], "x2"), "9999.99");
             EXPECT_EQ(attr(first[0], "y2"), "10000.5");
             EXPECT_EQ(attr(second[0], "x1"), "-1234.56");
             EXPECT_EQ(attr(second[0], "y1"), "0.1");
             // Six significant digits are written. 1234.56 and 10000.5 just fit, while 123456.78
             // has to be rounded to 123457 and loses its decimals.
             EXPECT_EQ(attr(second[0], "x2"), "123457");
             EXPECT_EQ(attr(second[0], "y2"), "-20");
         }},
        {"whole-number starts continue a stroke, fractional ones start new strokes",
         R"~(<markup id="1"><shape type="pen"><line x1="0" y1="0" x2="10" y2="10"/><line x1="10" y1="10" x2="20" y2="5"/></shape>
            <shape type="pen"><line x1="0.5" y1="0.5" x2="10.5" y2="10.5"/><line x1="10.5" y1="10.5" x2="20" y2="5"/></shape></markup>)~",
         [](StoredForm& f) {
             auto whole = f.itemAt<qorAnnotationPencil>(0, 0);
             auto fractional = f.itemAt<qorAnnotationPencil>(0, 1);
             ASSERT_TRUE(whole && fractional);
             // Each pencil read back starts with an empty stroke.
             ASSERT_EQ(whole->mLines.size(), 2u);
             EXPECT_TRUE(whole->mLines[0].empty());
             // The second line starts at 10,10, where the first ended, so the two join into one
             // stroke of three points: 0,0 then 10,10 then 20,5.
             EXPECT_EQ(whole->mLines[1].size(), 3u);
             // Here the second line also starts exactly where the first ended, at 10.5,10.5, yet
             // it opens a new stroke. That gives the empty stroke and two strokes of two points
             // each.
             ASSERT_EQ(fractional->mLines.size(), 3u);
             EXPECT_EQ(fractional->mLines[1].size(), 2u);
             EXPECT_EQ(fractional->mLines[2].size(), 2u);
         }},
        {"items read back into a markup out of editing show no delete icon before the pointer first moves",
         R"~(<markup id="1"><shape type="pen"><line x1="0" y1="0" x2="10" y2="10"/></shape><shape type="rect" left="1" top="2" right="30" bottom="40"/></markup>)~",
         [](StoredForm& f) {
             for (int i = 0; i < 2; ++i) {
                 auto item = f.itemAt<qorAnnotationBase>(0, i);
                 ASSERT_NE(item, nullptr);
                 // The icon object exists from the reading on, so its presence says nothing about
                 // whether it shows; the editable flag is what has to be off.
                 ASSERT_NE(item->mDeleteIcon, nullptr);
                 EXPECT_FALSE(item->mEditable) << item->mType;
             }
         }},
        {"a read and re-written markup keeps its other attributes, its text and its creation time",
         R"~(<markup author="ann" id="3" created="2020-01-02T03:04:05Z" modified=""><text>hello &amp; bye</text><shape type="rect" left="1" top="2" right="30" bottom="40"/></markup>)~",
         [](StoredForm& f) {
             xmlNodePtr out = f.write();
             EXPECT_EQ(attr(out, "author"), "ann");
             EXPECT_EQ(attr(out, "id"), "3");
             EXPECT_EQ(attr(out, "created"), "2020-01-02T03:04:05Z");
             // An empty modified attribute stays empty, so merely reading and writing a markup
             // does not mark it as changed.
             EXPECT_EQ(attr(out, "modified"), "");
             ASSERT_EQ(children(out, "text").size(), 1u);
             // The entity is decoded on reading and escaped again on writing, so the text neither
             // loses its ampersand nor gets it escaped twice.
             EXPECT_EQ(dump(children(out, "text")[0]), "<text>hello &amp; bye</text>");
             auto shapes = children(out, "shape");
             ASSERT_EQ(shapes.size(), 1u);
             EXPECT_EQ(attr(shapes[0], "left"), "1");
             EXPECT_EQ(attr(shapes[0], "bottom"), "40");
             // The shapes come after the other children; the three own attributes last.
             EXPECT_EQ(dump(out).find("<markup author=\"ann\" id=\"3\" created="), 0u) << dump(out);
         }},
        {"a markup without a creation time takes the time it was read", R"~(<markup id="3"/>)~",
         [](StoredForm& f) {
             EXPECT_EQ(attr(f.write(), "created"), f.m.layer->mNodes[0]->mCreated);
             // This looks at the element that the line above wrote, which the form still holds.
             // Without this check, an empty time in both places would pass as equal.
             EXPECT_NE(attr(f.element, "created"), "");
         }},
        {"a pin is placed from x and y; a rectangle without right has no width",
         R"~(<markup id="1"><shape type="bitmap" x="15" y="25"/><shape type="rect" left="5" top="6" bottom="9"/></markup>)~",
         [](StoredForm& f) {
             auto shapes = children(f.write(), "shape");
             ASSERT_EQ(shapes.size(), 2u);
             EXPECT_EQ(attr(shapes[0], "x"), "15");
             EXPECT_EQ(attr(shapes[0], "y"), "25");
             // A pin is stored by its point alone and gets no left or other sides, unlike the
             // rectangle after it.
             EXPECT_EQ(attr(shapes[0], "left"), "<none>");
             EXPECT_EQ(attr(shapes[1], "left"), "5");
             // The missing right side is taken from the left one, 5, so the rectangle reads as one
             // of no width rather than stretching back to 0.
             EXPECT_EQ(attr(shapes[1], "right"), "5");
             EXPECT_EQ(attr(shapes[1], "bottom"), "9");
         }},
        {"measure modes are compared exactly",
         R"~(<markup id="1"><shape type="measure" mode="Diagonal"/><shape type="measure" mode="horizontal"/><shape type="measure" mode="vertical"/></markup>)~",
         [](StoredForm& f) {
             auto shapes = children(f.write(), "shape");
             ASSERT_EQ(shapes.size(), 3u);
             // The capital D is enough to miss a match, and a mode that is not matched comes back
             // as area.
             EXPECT_EQ(attr(shapes[0], "mode"), "area");
             EXPECT_EQ(attr(shapes[1], "mode"), "horizontal");
             EXPECT_EQ(attr(shapes[2], "mode"), "vertical");
         }},
        {"a shape without a type is skipped, the others read",
         R"~(<notes><markup id="1"><shape left="1"/><shape type="star"/><shape type="oval" left="1" top="1" right="4" bottom="4"/></markup><markup id="2"/></notes>)~",
         [](StoredForm& f) {
             ASSERT_EQ(f.m.layer->mNodes.size(), 2u);
             // Two of the three shapes are dropped: the one without a type and the one of the
             // unknown type star. Only the oval is written, and the following markup is read as
             // usual.
             EXPECT_EQ(children(f.write(), "shape").size(), 1u);
             EXPECT_EQ(f.m.layer->mNodes[1]->mID, "2");
         }},
        {"out-of-range integers stop at the ends of the int range",
         R"~(<markup id="1"><shape type="rect" left="-99999999999" top="0" right="99999999999" bottom="2147483648"/></markup>)~",
         [](StoredForm& f) {
             auto shape = children(f.write(), "shape").at(0);
             EXPECT_EQ(attr(shape, "left"), "-2147483648");
             EXPECT_EQ(attr(shape, "right"), "2147483647");
             // 2147483648 is just one above the largest int and is held at 2147483647; a wrap
             // would have turned it into a large negative side.
             EXPECT_EQ(attr(shape, "bottom"), "2147483647");
         }},
        {"a broken text recovered is written as XML that reads back as written",
         "<markup id=\"2\" \xFF\xFF"
         "created=\"2024-05-06T07:08:09Z\"><text>no\x01"
         "te \xC3</text><shape type=\"rect\" "
         "left=\"1\"/></markup>",
         [](StoredForm& f) {
             // The input has stray bytes in a tag, a control character and a cut-off UTF-8
             // sequence. Its literal is split before "created" because the c would otherwise be
             // read as a further digit of the hex escape.
             const std::string written = dump(f.write());
             EXPECT_EQ(uiUtils::xmlCharacters(written), written);
             StoredForm again(written);
             // Whatever the recovery made of the input, it must be stable after one pass: reading
             // the written text and writing it again gives the same bytes.
             EXPECT_EQ(dump(again.write()), written);
         }},
        {"text that is not XML changes nothing", "no markup here <",
         [](StoredForm& f) { EXPECT_TRUE(f.m.layer->mNodes.empty()); }},
        {"a root without markups reads nothing", "<notes><other/></notes>",
         [](StoredForm& f) { EXPECT_TRUE(f.m.layer->mNodes.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredForm f(c.xml);
        c.check(f);
    }
}

TEST(AnnotationsLayer, ReadingKeepsTheOtherChildrenInOrderAndLeavesTheElementAsItWas)
{
    const std::string xml =
        R"~(<markup xmlns:k="urn:k" id="1" created="c">a<shape type="rect" left="1"/>b<k:note k:at="x">n</k:note>)~"
        R"~(<shape type="pen"><line x1="0" y1="0" x2="1" y2="1"/></shape><text>t</text><shape type="oval"/></markup>)~";
    xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    const std::string before = dump(root);
    Markups m;
    // This hands over the caller's own element instead of text. The reader may copy from it but
    // not take nodes out, which the comparison with the earlier dump shows.
    m.layer->readMarkupNode(root, false);
    EXPECT_EQ(dump(root), before);
    // The document goes before the markup is written, so everything the layer kept, including the
    // namespace of k:note, must be its own copy. A pointer left into this document would now
    // dangle.
    xmlFreeDoc(doc);

    ASSERT_EQ(m.layer->mNodes.size(), 1u);
    EXPECT_EQ(m.layer->mNodes[0]->mItems.size(), 3u);
    xmlNodePtr out = m.layer->mNodes[0]->makeXmlNode();
    const std::string written = dump(out);
    xmlFreeNode(out);
    // The creation time "c" is kept as it stands, without being checked as a date. The missing
    // modified attribute is added, so the match stops before its value.
    EXPECT_EQ(written.find(R"~(<markup xmlns:k="urn:k" id="1" created="c" modified=")~"), 0u) << written;
    // The texts a and b stood on either side of a shape and now meet as "ab". The note and the
    // text element follow in their old order, and the shapes are written after them.
    EXPECT_NE(written.find(R"~(">ab<k:note k:at="x">n</k:note><text>t</text><shape type="rect" )~"), std::string::npos)
        << written;
}

TEST(AnnotationsLayer, StoredFormOfDrawnItems)
{
    Markups m;
    auto note = m.node("4", std::nullopt);
    // A measure drawn from upper right to lower left comes back from upper left to lower right.
    auto measure = std::dynamic_pointer_cast<qorAnnotationMeasure>(m.item("measure", {10, 50, 40, 20}));
    ASSERT_NE(measure, nullptr);
    EXPECT_FLOAT_EQ(measure->mStart.mUnrotated.x, 50);
    // Strokes of five points and of one point.
    auto pencil = std::dynamic_pointer_cast<qorAnnotationPencil>(m.item("pen"));
    ASSERT_NE(pencil, nullptr);
    // Each line joins two neighbouring points, so five points give four lines and a single point
    // gives none. The one-point stroke is therefore absent from the stored form.
    pencil->mLines = {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{9, 9}}};
    xmlNodePtr out = note->makeXmlNode();
    auto shapes = children(out, "shape");
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(attr(shapes[0], "left"), "20");
    EXPECT_EQ(attr(shapes[0], "top"), "10");
    EXPECT_EQ(attr(shapes[0], "right"), "50");
    EXPECT_EQ(attr(shapes[0], "bottom"), "40");
    // The thickness is stored as a whole number with its fraction cut off, so a scaled value of
    // 2.5 would be written as 2.
    EXPECT_EQ(attr(shapes[0], "lineThickness"), std::to_string(int(uiScaler::scaleValue(2.5f))));
    EXPECT_EQ(children(shapes[1], "line").size(), 4u);
    const std::string text = dump(out);
    xmlFreeNode(out);

    StoredForm back(text);
    auto read = back.itemAt<qorAnnotationMeasure>(0, 0);
    ASSERT_NE(read, nullptr);
    // The direction of drawing is lost on the way: the measure now starts at 20,10 and ends at
    // 50,40.
    EXPECT_FLOAT_EQ(read->mStart.mUnrotated.x, 20);
    EXPECT_FLOAT_EQ(read->mStart.mUnrotated.y, 10);
    EXPECT_FLOAT_EQ(read->mEnd.mUnrotated.x, 50);
    EXPECT_FLOAT_EQ(read->mEnd.mUnrotated.y, 40);
}

// Every whole percentage is tried, and the output of one trip is the input of the next, so even a
// loss of one percent shows. Cutting instead of rounding is the risk: in doubles, 0.29 * 100 comes
// out slightly below 29.
TEST(AnnotationsLayer, ColoursSurviveRoundTrips)
{
    for (int percent = 0; percent <= 100; ++percent) {
        const std::string p = std::to_string(percent);
        std::string xml =
            "<markup id=\"1\"><shape type=\"rect\" color=\"rgb(" + p + "%," + p + "%," + p + "%)\"/></markup>";
        for (int trip = 0; trip < 3; ++trip) {
            StoredForm f(xml);
            xml = dump(f.write());
        }
        EXPECT_NE(xml.find("color=\"rgb(" + p + "%," + p + "%," + p + "%)\""), std::string::npos) << xml;
    }
}

TEST(AnnotationsLayer, ImportWithAnIdMergesIntoTheMarkup)
{
    Markups m;
    m.layer->mDrawOwnerID = "9";
    m.layer->importMarkupsFromXML(R"~(<markup id="9" a="1"><text>t</text><shape type="rect"/></markup>)~");
    ASSERT_EQ(m.layer->mNodes.size(), 1u);
    auto node = m.layer->mNodes[0];
    EXPECT_TRUE(node->mModified.empty());
    // The id passed along decides the target, and the id in the text, "other", is ignored. The
    // shape is added to the existing one, attribute a is overwritten, b is added, and the text
    // child stays because the new markup brings none of its own.
    m.layer->importMarkupsFromXML(R"~(<markup id="other" a="2" b="3"><shape type="oval"/></markup>)~",
                                  std::string("9"));
    ASSERT_EQ(m.layer->mNodes.size(), 1u);
    EXPECT_EQ(node->mItems.size(), 2u);
    // A first reading leaves the modified time empty, but merging into an existing markup counts
    // as a change and sets it.
    EXPECT_FALSE(node->mModified.empty());
    xmlNodePtr out = node->makeXmlNode();
    EXPECT_EQ(attr(out, "a"), "2");
    EXPECT_EQ(attr(out, "b"), "3");
    EXPECT_EQ(attr(out, "id"), "9");
    EXPECT_EQ(children(out, "text").size(), 1u);
    xmlFreeNode(out);
}

namespace {

// A view transform of the layer's master: zoom, image origin, view offset, rotation.
struct ViewCase {
    const char* name;
    float zoom, originX, originY, offsetX, offsetY;
    qorMatrix4 rotation;
};

} // namespace

TEST(AnnotationsLayer, DensitometerReadsThePixelUnderThePin)
{
    // The shift stands in the last four numbers, so this turns a point x,y into 300 - y, x: a
    // quarter turn moved back into view by the height of 300 used below.
    const qorMatrix4 quarterTurn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 300, 0, 0, 1};
    const std::vector<ViewCase> views = {
        {"zoom 1", 1, 0, 0, 0, 0, kIdentityMatrix4},
        {"zoom 2 scrolled with an offset", 2, 13, 7, 30, 11, kIdentityMatrix4},
        {"zoom 3 turned a quarter", 3, 5, 9, 4, 2, quarterTurn},
        {"zoom 0.5", 0.5f, 0, 0, 0, 0, kIdentityMatrix4},
    };
    for (const ViewCase& v : views) {
        SCOPED_TRACE(v.name);
        Markups m;
        m.master->setViewTransform(100, 50, 400, 300, v.offsetX, v.offsetY, v.originX, v.originY, v.zoom, 72,
                                   v.rotation);
        // The hook the image installs: a view point, read as the stored pixel under it.
        std::vector<std::pair<int, int>> asked;
        // Shares ownership with the fixture's anchor but has the type the hook expects. It serves
        // as a token for lifetime only; there is no view behind it, and the hook leaves its first
        // parameter alone.
        auto view = std::shared_ptr<QORImageViewGL>(m.anchor, reinterpret_cast<QORImageViewGL*>(m.anchor.get()));
        m.layer->mPixelDataHookOwner = view;
        // The hook is stored in the layer, so it refers to the master weakly and does not keep it
        // alive.
        std::weak_ptr<qorLayerMaster> master = m.master;
        m.layer->mPixelDataHook = [&asked, master](std::shared_ptr<QORImageViewGL>, int x, int y, bool tooltip) {
            qorTransformVector p(float(x), float(y), false, false, master);
            p.view2Image();
            // Rounding down gives the pixel that contains the point on both sides of zero, where a
            // plain cast would pull small negative values up to pixel 0.
            asked.emplace_back(int(std::floor(p.mUnrotated.x)), int(std::floor(p.mUnrotated.y)));
            return tooltip ? std::string("<pixelDesc/>") : std::string("Cyan=12\n");
        };
        m.node("1", std::nullopt);
        // Top and bottom are 37, left and right 21, so the pin sits at x = 21, y = 37. Reading for
        // the clipboard and for the tooltip asks the hook once each, which makes the two entries
        // checked below.
        auto densito = std::dynamic_pointer_cast<qorAnnotationDensito>(m.item("densitometer", {37, 21, 37, 21}));
        ASSERT_NE(densito, nullptr);
        EXPECT_EQ(densito->prepareClipboardData(), "Cyan=12\n");
        densito->setPixelDataStringToTooltip();
        ASSERT_EQ(asked.size(), 2u);
        // At zoom 0.5 the image x of 21 falls on 10.5 in the view. The hook takes whole numbers,
        // so 10 would lead back to 20, and the exact pixel cannot be demanded.
        if (v.zoom >= 1) // below 1 a view pixel shows several image pixels
            for (const auto& point : asked)
                EXPECT_EQ(point, std::make_pair(21, 37));
        ASSERT_EQ(densito->mTooltips.size(), 1u);
        EXPECT_EQ(densito->mTooltips[0]->text(), "<pixelDesc/>");
    }
}

TEST(AnnotationsLayer, DensitometerWithoutPixelDataCopiesNothing)
{
    Markups m;
    std::vector<std::string> copied;
    auto view = std::shared_ptr<QORImageViewGL>(m.anchor, reinterpret_cast<QORImageViewGL*>(m.anchor.get()));
    m.layer->mPixelDataHookOwner = view;
    m.layer->mClipboardHookOwner = view;
    // The two kinds of answer differ on purpose: the tooltip gets a message that there is no data,
    // while the clipboard form is empty. The layer has to take the empty text as nothing to copy.
    m.layer->mPixelDataHook = [](std::shared_ptr<QORImageViewGL>, int, int, bool tooltip) {
        return tooltip ? std::string("<pixelDesc boxWidth='130' boxHeight='30'><textField width='140' "
                                     "text='no pixel data'/></pixelDesc>")
                       : std::string();
    };
    m.layer->mClipboardHook = [&copied](std::shared_ptr<QORImageViewGL>, const std::string& text) {
        copied.push_back(text);
    };
    auto node = m.node("1", std::nullopt);
    auto densito = std::dynamic_pointer_cast<qorAnnotationDensito>(m.item("densitometer", {5, 5, 5, 5}));
    ASSERT_NE(densito, nullptr);
    densito->setMouseOverState();
    ASSERT_EQ(densito->mTooltips.size(), 1u);
    EXPECT_NE(densito->mTooltips[0]->text().find("no pixel data"), std::string::npos);
    // No text may reach the clipboard hook here, not even an empty one, since that would replace
    // what the user had copied before.
    node->writeToClipboard();
    EXPECT_TRUE(copied.empty());

    // A plain pin never has a tooltip, not even under the pointer.
    auto pin = std::dynamic_pointer_cast<qorAnnotationBitmap>(m.item("bitmap", {5, 5, 5, 5}));
    ASSERT_NE(pin, nullptr);
    pin->setMouseOverState();
    pin->setMoving(8, 8);
    EXPECT_TRUE(pin->mTooltips.empty());
    // Copying goes by the markup's selected item. With the pin selected there is nothing to read
    // out, even though the densitometer is in the same markup.
    node->mSelectedItem = pin;
    node->writeToClipboard();
    EXPECT_TRUE(copied.empty());

    // With data, the densitometer's read-out is copied.
    m.layer->mPixelDataHook = [](std::shared_ptr<QORImageViewGL>, int, int, bool) { return std::string("Black=3\n"); };
    node->mSelectedItem = densito;
    node->writeToClipboard();
    EXPECT_EQ(copied, std::vector<std::string>{"Black=3\n"});
}

namespace {

// Items that record what their paint would draw.
struct RecordingPin : qorAnnotationBitmap {
    using qorAnnotationBitmap::qorAnnotationBitmap;
    void drawBitmapOnViewport(unsigned&, std::shared_ptr<Bitmap>&, const std::shared_ptr<qorOSBitmapMacOSX>&,
                              qorVector3) override
    {
        // Records the opacity in force at the moment of drawing. The paint changes the value for
        // the duration of the call, so a look at the member afterwards would miss it.
        opacities.push_back(mOpacity);
    }
    std::vector<int> opacities;
};
struct RecordingRect : qorAnnotationRectangle {
    using qorAnnotationRectangle::qorAnnotationRectangle;
    // Takes the item's colour member instead of the colours passed in, so the tests see what the
    // paint had set it to when each line was drawn.
    void drawLine(qorVector2, qorVector2, float, qorVector4, qorVector4) override { colours.push_back(mColor); }
    std::vector<qorVector4> colours;
};

} // namespace

TEST(AnnotationsLayerGL, OpacityFollowsAlphaAndPrintsShowTheOwnColour)
{
    // Declared ahead of the items so that it is destroyed after them, and anything they release
    // still finds its context.
    lumivane_test::EglOffscreenContext context(64, 64);
    if (!context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << context.error();
    Markups m;
    auto node = m.node("1", std::nullopt);
    auto pin = std::make_shared<RecordingPin>(m.master, node);
    ASSERT_TRUE(pin->init({5, 5, 5, 5}, buildResources() + "/assets/pin", std::string("na"), 0));
    pin->setOpacity(100);
    pin->mAlpha = 0.5f;
    pin->onPaintOpenGLContext();
    // Half of 255 is 127.5, cut to 127. The opacity of 100 set before is put back once the paint
    // is over.
    EXPECT_EQ(pin->opacities, std::vector<int>{127});
    EXPECT_EQ(pin->mOpacity, 100) << "the item's own opacity is kept";

    auto rect = std::make_shared<RecordingRect>(m.master, node);
    rect->mType = "rect";
    rect->init(qorRect{0, 0, 10, 10});
    rect->mColor = {1, 0, 0, 1};
    rect->mMouseOver = true;
    rect->onPaintOpenGLContext();
    ASSERT_FALSE(rect->colours.empty());
    // Its own red has a green part of 0, so a green part of 1 is enough to tell white from red.
    EXPECT_FLOAT_EQ(rect->colours.back().y, 1) << "white under the pointer";
    rect->colours.clear();
    // The flag is static and shared by all layer widgets. It has to be switched off straight after
    // the paint, or later tests would paint as for a print.
    qorLayerWidget::sRendering4Print = true;
    rect->onPaintOpenGLContext();
    qorLayerWidget::sRendering4Print = false;
    ASSERT_FALSE(rect->colours.empty());
    EXPECT_FLOAT_EQ(rect->colours.back().y, 0) << "its own red when printed";
    // Painting for a print does more than ignore the pointer: it resets the pointer state and
    // leaves the alpha at 1, so the item does not return to white by itself afterwards.
    EXPECT_FALSE(rect->mMouseOver);
    EXPECT_FLOAT_EQ(rect->mAlpha, 1);
}

// A note's markups read into the layer are drawn where they lie on the image: the
// rectangle's outline in its colour, the pin's picture tinted with its colour.
TEST(AnnotationsLayerGL, ReadMarkupsAreDrawnWhereTheyLie)
{
    const int width = 200, height = 150;
    lumivane_test::EglOffscreenContext context(width, height);
    if (!context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << context.error();
    // Has to come before the overdraw object is created: this is what makes the instance produce a
    // qorLayerMaster, and without it the cast below would give null.
    qorLayerMaster::installInHost();
    auto instance = qorViewerInstance::createInstance("annotationsLayerTest");
    struct View : qorViewerObject {};
    auto view = std::make_shared<View>();
    auto master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORCreateOverdrawObject(view, "view", 1));
    ASSERT_NE(master, nullptr);
    // The order is top, left, bottom, right, so the height comes before the width.
    instance->viewport().mContainer = instance->viewport().mViewport = {0, 0, double(height), double(width)};
    // Zoom 1 without offset, scrolling or rotation makes image coordinates equal to view pixels,
    // so the positions in the markup text can be read back directly.
    master->setViewTransform(0, 0, width, height, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
    master->mResourcesPath = buildResources();
    auto layer = master->createAnnotationLayer(1);
    layer->mDrawOwnerID = "31";
    layer->importMarkupsFromXML(R"~(<markup><shape type="rect" color="rgb(0%,100%,0%)" left="20" top="30" right="120"
        bottom="100"/><shape type="bitmap" color="rgb(0%,0%,100%)" x="160" y="120"/></markup>)~");
    layer->unselectAllMarkups();
    ASSERT_EQ(layer->mNodes.size(), 1u);
    ASSERT_EQ(layer->mNodes[0]->mItems.size(), 2u);

    glViewport(0, 0, width, height);
    // Black ground means that a pixel nobody painted reads as 0, which the checks inside the
    // outline and below the pin rely on.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    master->containerPaint();
    glFinish();
    // OpenGL counts rows from the bottom and the image from the top. With a height of 150, image
    // row 30 is read at 150 - 1 - 30 = 119.
    const auto at = [&](int x, int y) { return lumivane_test::readPixel(x, height - 1 - y); };
    // One point each on the top, left and right edges. The limits of 120 and 60 ask for clearly
    // green without demanding full strength, as smoothing may spread a line over neighbouring
    // pixels.
    for (const auto& [x, y] : {std::pair{70, 30}, std::pair{20, 65}, std::pair{120, 65}}) {
        const auto p = at(x, y);
        EXPECT_GT(p.g, 120) << "outline at " << x << "," << y;
        EXPECT_LT(p.r, 60) << "outline at " << x << "," << y;
    }
    EXPECT_EQ(at(70, 65).g, 0) << "inside the outline";
    // The pin's head is above its tip at (160, 120).
    const auto head = at(160, 102);
    EXPECT_GT(head.b, 120);
    EXPECT_LT(head.r, 60);
    EXPECT_EQ(at(160, 140).b, 0) << "below the tip";

    // The test's own references go first, then the instance gives up the overdraw object, then the
    // instance itself is removed. Clearing the factory last keeps the installation from reaching
    // later tests in the same process.
    layer.reset();
    master.reset();
    instance->QORDestroyOverdrawObject(view.get());
    qorViewerInstance::removeInstanceRef(instance);
    qorLayerMasterCore::setFactory(nullptr);
}
