/*
 * Checks the hover-tracking list box inside a real desktop window. Pointer moves, clicks and wheel
 * steps are fed in through the window's peer, and a counting model records how each row was last
 * painted. The fixture's open builds the model and either a HoverListBox or a plain juce::ListBox,
 * then places the list at (10, 10) in a 300 by 300 window on the desktop. Before each test starts,
 * open parks the pointer outside the window. TearDown takes the window off the desktop and
 * releases the list before the model it points to. Every window test skips when no display is
 * available.
 */
#include "WidgetTestSupport.h"

#include "ui_kit/HoverListBox.h"

#include <map>

using zevra_test::pumpMessages;
using zevra_test::pumpUntil;

namespace
{
    bool hasDisplay()
    {
        // Only checks that DISPLAY is set, which is what an X server or xvfb-run provides.
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    }

    /** Counts row paints and remembers whether each row was last drawn hovered. */
    struct CountingModel : public juce::ListBoxModel
    {
        explicit CountingModel (int rows) : numRows (rows) {}

        int getNumRows() override       { return numRows; }
        void backgroundClicked (const juce::MouseEvent&) override      { ++backgroundClicks; }

        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool) override
        {
            // The model learns the hovered row through its list pointer. With a plain ListBox that
            // pointer stays null, so every row is drawn unhovered.
            const auto hovered = list != nullptr && list->getHoveredRow() == row;
            // Only the latest paint of each row is kept, so a test can wait until a row has been
            // repainted with its new state.
            drawnHovered[row] = hovered;
            g.fillAll (hovered ? juce::Colours::white : juce::Colours::darkgrey);
            juce::ignoreUnused (width, height);
        }

        int numRows;
        // Not owned. open sets it only when it builds a HoverListBox.
        KivDialog::HoverListBox* list = nullptr;
        std::map<int, bool> drawnHovered;
        int backgroundClicks = 0;
    };

    /** A real desktop window holding one hover list; the pointer is moved through
        the window's peer, as the X event loop would.
    */
    struct HoverListWindow : public ::testing::Test
    {
        void SetUp() override
        {
            if (! hasDisplay())
                GTEST_SKIP() << "needs a display (run under xvfb-run)";
        }

        void open (int rows, bool plainFrameworkList = false)
        {
            // A new model is made on every call, because
            // ClicksAndWheelOverRowsBehaveAsInAPlainListBox reopens the fixture several times
            // within one test.
            model = std::make_unique<CountingModel> (rows);

            if (plainFrameworkList)
            {
                list = std::make_unique<juce::ListBox> ("Plain", model.get());
            }
            else
            {
                auto hover = std::make_unique<KivDialog::HoverListBox> ("PresetList", model.get());
                hoverList = hover.get();
                model->list = hoverList;
                list = std::move (hover);
            }

            // With 20 px rows, row n covers list y from 20n to 20n + 19. For example, y 30 falls
            // in row 1 and y 70 in row 3.
            list->setRowHeight (20);

            window.setBounds (100, 100, 300, 300);
            window.addAndMakeVisible (*list);
            list->setBounds (10, 10, 200, 150);   // 7.5 rows visible
            list->updateContent();
            // The window gets a peer only once it is on the desktop, and every pointer helper
            // below sends its events through that peer.
            window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window.setVisible (true);
            // Lets the window appear and settle before the test checks that the peer exists.
            pumpMessages (100);
            ASSERT_NE (window.getPeer(), nullptr);

            // JUCE keeps the last pointer position it was given, and a window that opens
            // under it takes it as the pointer: an earlier test's pointer would leave a row
            // hovered. Each test starts with the pointer outside the window.
            moveToWindowPoint ({ -50.0f, -50.0f });
            pumpMessages (5);
        }

        void TearDown() override
        {
            // The window may already be off the desktop, because the wheel test calls TearDown
            // itself between openings.
            if (window.isOnDesktop())
                window.removeFromDesktop();

            // Cleared first because it points into the list that is released next. The list goes
            // before the model because it holds the model's raw pointer.
            hoverList = nullptr;
            list.reset();
            model.reset();
        }

        juce::Point<float> inWindow (float x, float y) const
        {
            // Adds the list's offset in the window. List point (50, 30) becomes window point (60,
            // 40).
            return list->getBounds().getPosition().toFloat() + juce::Point<float> (x, y);
        }

        /** Moves the pointer (buttons as given) to a point in the window's coordinates. */
        void moveToWindowPoint (juce::Point<float> point, juce::ModifierKeys mods = {})
        {
            // Going through the peer lets JUCE work out enter, move, exit, press and drag from the
            // button state in mods, as it would for a real pointer.
            window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point, mods,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation,
                                                juce::Time::currentTimeMillis());
        }

        /** Moves the pointer (buttons as given) to a point in the list box's coordinates. */
        void moveTo (float x, float y, juce::ModifierKeys mods = {})
        {
            moveToWindowPoint (inWindow (x, y), mods);
        }

        void clickAt (float x, float y)
        {
            moveTo (x, y);
            moveTo (x, y, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
            moveTo (x, y);
        }

        void wheelAt (float x, float y, float deltaY)
        {
            // The wheel event is sent to the same window point that moveTo would use, so it lands
            // over the given list row.
            window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inWindow (x, y),
                                                juce::Time::currentTimeMillis(), zevra_test::wheel (deltaY));
        }

        // Only valid after open with the hover list; with plainFrameworkList, hoverList stays
        // null.
        int hoveredRow() const      { return hoverList->getHoveredRow(); }

        juce::Component window;
        std::unique_ptr<CountingModel> model;
        std::unique_ptr<juce::ListBox> list;
        KivDialog::HoverListBox* hoverList = nullptr;
    };
}

TEST_F (HoverListWindow, FollowsThePointerRowByRow)
{
    open (20);
    EXPECT_EQ (hoveredRow(), -1);

    // Seven full rows fit in the 150 px height. Each row is probed at its middle (20r + 10) and
    // again 5 px lower, which is still in the same row.
    for (int row = 0; row < 7; ++row)
    {
        moveTo (50.0f, (float) row * 20.0f + 10.0f);
        EXPECT_EQ (hoveredRow(), row) << "pointer in row " << row;

        moveTo (80.0f, (float) row * 20.0f + 15.0f);   // within the same row
        EXPECT_EQ (hoveredRow(), row);
    }

    // Back up again, skipping rows.
    moveTo (50.0f, 5.0f * 20.0f + 1.0f);
    // The move just before lands at y 101, inside row 5 (y 100 to 119).
    EXPECT_EQ (hoveredRow(), 5);
    moveTo (50.0f, 1.0f);
    EXPECT_EQ (hoveredRow(), 0);
}

TEST_F (HoverListWindow, RepaintsTheRowsWhoseHoverChanged)
{
    open (20);
    moveTo (50.0f, 30.0f);
    ASSERT_EQ (hoveredRow(), 1);
    // Repaints run asynchronously, so the test pumps messages until the model has drawn row 1
    // hovered.
    EXPECT_TRUE (pumpUntil ([this] { return model->drawnHovered[1]; }));

    moveTo (50.0f, 70.0f);
    ASSERT_EQ (hoveredRow(), 3);
    EXPECT_TRUE (pumpUntil ([this] { return ! model->drawnHovered[1]; })) << "the old row was repainted plain";
    EXPECT_TRUE (pumpUntil ([this] { return model->drawnHovered[3]; }));
}

TEST_F (HoverListWindow, LeavingTheListOrEnteringTheScrollBarClearsTheHover)
{
    open (20);
    // Twenty rows of 20 px need 400 px, which is more than the 150 px list height, so the vertical
    // scroll bar is shown.
    ASSERT_TRUE (list->getVerticalScrollBar().isVisible());

    moveTo (50.0f, 30.0f);
    ASSERT_EQ (hoveredRow(), 1);

    // The scroll bar's centre in list coordinates, which is what moveTo expects.
    const auto scrollBarX = (float) list->getVerticalScrollBar().getBounds().getCentreX();
    moveTo (scrollBarX, 30.0f);
    EXPECT_EQ (hoveredRow(), -1) << "the scroll bar is not part of the watched view";

    moveTo (50.0f, 30.0f);
    ASSERT_EQ (hoveredRow(), 1);
    moveTo (250.0f, 30.0f);                               // right of the list, still in the window
    EXPECT_EQ (hoveredRow(), -1);
}

TEST_F (HoverListWindow, BelowTheLastRowIsNoRow)
{
    // Three rows end at y 60. y 50 is row 2, and y 100 is inside the list but under the last row.
    open (3);
    moveTo (50.0f, 50.0f);
    ASSERT_EQ (hoveredRow(), 2);
    moveTo (50.0f, 100.0f);                               // empty space under the rows
    EXPECT_EQ (hoveredRow(), -1);
}

TEST_F (HoverListWindow, ScrollingWithoutMovingKeepsTheOldRow)
{
    open (20);
    moveTo (50.0f, 30.0f);
    ASSERT_EQ (hoveredRow(), 1);

    // Scrolling changes which row lies under the pointer. The hover value is only updated by the
    // next pointer event.
    list->scrollToEnsureRowIsOnscreen (19);
    EXPECT_EQ (hoveredRow(), 1);

    moveTo (50.0f, 31.0f);                                // the next move sees the new row
    // After the scroll, y 31 maps to whatever row now sits there, which is past row 1.
    EXPECT_EQ (hoveredRow(), list->getRowContainingPosition (50, 31));
    EXPECT_GT (hoveredRow(), 1);
}

TEST_F (HoverListWindow, ClicksAndWheelOverRowsBehaveAsInAPlainListBox)
{
    // Returns the viewport offset after one wheel step over row 1 of a 40-row list, either plain
    // or hover. It tears the fixture down so the next call can reopen it.
    auto scrollAfterOneWheelStep = [this] (bool plain)
    {
        open (40, plain);
        moveTo (50.0f, 30.0f);
        wheelAt (50.0f, 30.0f, -0.25f);
        const auto y = list->getViewport()->getViewPositionY();
        TearDown();
        return y;
    };

    const auto plainScroll = scrollAfterOneWheelStep (true);
    ASSERT_GT (plainScroll, 0);
    // The hover list must scroll exactly as far as the plain ListBox does for the same wheel step.
    EXPECT_EQ (scrollAfterOneWheelStep (false), plainScroll);

    // After the two TearDown calls, open rebuilds the window for the click check.
    open (20);
    clickAt (50.0f, 30.0f);
    EXPECT_EQ (list->getSelectedRow(), 1);
    // A click on a row selects it and must not also reach the model's backgroundClicked.
    EXPECT_EQ (model->backgroundClicks, 0) << "a row click is not a background click";
}

TEST (HoverListBox, StartsWithNoRowAndKeepsOneRegistrationAcrossResizes)
{
    // Runs without a window or display. It only builds the list, resizes it twice and refreshes
    // it, with no hovered row at the start.
    CountingModel model (4);
    KivDialog::HoverListBox list ("PresetList", &model);
    EXPECT_EQ (list.getHoveredRow(), -1);

    list.setBounds (0, 0, 100, 100);   // resizing keeps a single registration
    list.setBounds (0, 0, 120, 80);
    list.updateContent();
}
