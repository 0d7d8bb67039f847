/*
 * Exercises opening and closing of the info and extra panels. Button clicks go through
 * triggerClick followed by a message pump. Outside clicks skip hit-testing: pressAt hands a
 * mouse-down straight to the editor's outside-click listener, with the target component picked by
 * the test. The tests cover the hit area toggle, which clicks close the info panel, the "+" button
 * and command message keeping the extra panel in step, and the stacking of panels opened while
 * bypassed.
 */
#include "EditorFixture.h"
#include "../ui_kit_widgets/WidgetTestSupport.h"

using namespace zevra_test;

using EditorPanelTest = EditorFixture;

namespace
{
    /** A click as the outside-click listener sees it: on `target`, at a point of the editor. */
    void pressAt (PedalsZevraAudioProcessorEditor& e, juce::Component& target, juce::Point<int> inEditor)
    {
        // Converts the editor point into the target's own coordinates. For example, the level knob
        // sits at (280, 128), so editor point (320, 170) becomes local (40, 42).
        const auto local = target.getLocalPoint (&e, inEditor).toFloat();
        // The event names the target as its component, so the listener judges the click by the
        // component it is handed rather than by any hit-test.
        e.outsideClickListener->mouseDown (mouseEventAt (target, local, leftButton(), local));
    }

    void click (juce::Button& button)
    {
        // triggerClick delivers the click through the message queue, so the pump is what actually
        // runs the button's handler.
        button.triggerClick();
        pumpMessages (10);
    }
}

TEST_F (EditorPanelTest, HitAreaTogglesTheInfoPanelAndItsFirstOpeningIsImmediate)
{
    auto& e = *editor;
    ASSERT_FALSE (e.infoPanel.isVisible());
    ASSERT_FALSE (e.extraPanel.isVisible());

    // The first opening is expected to be immediate: full alpha and no running fade.
    click (e.panelToggleHitbox);
    EXPECT_TRUE (e.infoPanel.isVisible());
    EXPECT_EQ (e.infoPanel.getAlpha(), 1.0f);
    EXPECT_FALSE (e.componentAnimator.isAnimating (&e.infoPanel));

    click (e.panelToggleHitbox);
    EXPECT_FALSE (e.infoPanel.isVisible());
}

TEST_F (EditorPanelTest, AClickOutsideClosesTheInfoPanelItsOwnButtonsAndTheHitAreaDoNot)
{
    auto& e = *editor;

    // Clicks on the info panel itself, on its buttons or on the hit area leave it open. Clicks on
    // any other control, on the top bar, on the extra panel or on the bare background close it.
    const struct { const char* what; juce::Component* target; juce::Point<int> at; bool closes; } clicks[] = {
        { "info panel button", &e.manualButton,       { 100, 170 }, false },
        { "empty panel spot",  &e.infoPanel,          { 20, 340 },  false },
        { "hit area",          &e.panelToggleHitbox,  { 60, 30 },   false },
        { "level knob",        &e.levelKnob,          { 320, 170 }, true },
        { "top bar",           &e.slotAButton,        { 398, 30 },  true },
        { "extra panel",       &e.extraPanel,         { 300, 400 }, true },
        { "background",        &e,                    { 300, 500 }, true },
    };

    for (const auto& c : clicks)
    {
        // A closing row leaves the panel shut, so it is reopened here and every row starts from an
        // open panel.
        if (! e.infoPanel.isVisible())
            e.toggleInfoPanel();

        ASSERT_TRUE (e.infoPanel.isVisible());
        pressAt (e, *c.target, c.at);
        EXPECT_EQ (e.infoPanel.isVisible(), ! c.closes) << c.what;
    }
}

TEST_F (EditorPanelTest, PlusOpensTheExtraPanelWithFreshTextsAndOnlyPlusClosesIt)
{
    auto& e = *editor;

    // Changed while the panel was closed, with no refresh tick since.
    parameter ("limiterButton").setValueNotifyingHost (1.0f);
    parameter ("wetPolarity").setValueNotifyingHost (1.0f);

    click (e.extraPanelButton);
    EXPECT_TRUE (e.extraPanel.isVisible());
    EXPECT_EQ (e.extraPanelButton.getButtonText(), "-");
    EXPECT_EQ (e.limiterModeButton.getButtonText(), "AGGRO");
    EXPECT_EQ (e.phaseFlipButton.getButtonText(), "PH 180");

    // Both panels open at once; clicks elsewhere leave the extra panel alone.
    e.toggleInfoPanel();
    // Both clicks are outside the info panel: they close it, but the extra panel is closed only by
    // its own button.
    pressAt (e, e.levelKnob, { 320, 170 });
    pressAt (e, e, { 300, 500 });
    EXPECT_FALSE (e.infoPanel.isVisible());
    EXPECT_TRUE (e.extraPanel.isVisible());

    click (e.extraPanelButton);
    EXPECT_FALSE (e.extraPanel.isVisible());
    EXPECT_EQ (e.extraPanelButton.getButtonText(), "+");
}

TEST_F (EditorPanelTest, ExtraPanelCommandMovesThePlusButtonWithIt)
{
    auto& e = *editor;

    // The command sets the button's toggle state and text as well as the panel's visibility.
    e.handleCommandMessage (PedalsZevraAudioProcessorEditor::commandExtraPanel);
    EXPECT_TRUE (e.extraPanelButton.getToggleState());
    EXPECT_TRUE (e.extraPanel.isVisible());
    EXPECT_EQ (e.extraPanelButton.getButtonText(), "-");

    // The button and the command stay in step whichever closes the panel.
    click (e.extraPanelButton);
    EXPECT_FALSE (e.extraPanel.isVisible());
    // After the button has closed the panel, the command toggles from the current state: it opens
    // the panel first, then closes it.
    e.handleCommandMessage (PedalsZevraAudioProcessorEditor::commandExtraPanel);
    EXPECT_TRUE (e.extraPanel.isVisible());
    e.handleCommandMessage (PedalsZevraAudioProcessorEditor::commandExtraPanel);
    EXPECT_FALSE (e.extraPanel.isVisible());
    EXPECT_FALSE (e.extraPanelButton.getToggleState());
}

TEST_F (EditorPanelTest, PanelsOpenedWhileBypassedSitBehindTheVeilAndTheTopBar)
{
    auto& e = *editor;
    // The bypass change comes from another thread, and the tick delivers it so the veil is up
    // before the panels open.
    setFromOtherThread ("bypassOn", 1.0f);
    tick();

    e.toggleInfoPanel();
    e.setExtraPanelVisible (true);

    const auto indexOf = [&e] (juce::Component& c) { return e.getIndexOfChildComponent (&c); };
    EXPECT_LT (indexOf (e.extraPanel), indexOf (e.infoPanel));
    EXPECT_LT (indexOf (e.infoPanel), indexOf (e.bypassVeil));
    EXPECT_LT (indexOf (e.bypassVeil), indexOf (e.slotAButton));
    // The info panel also stays behind the hit area.
    EXPECT_LT (indexOf (e.infoPanel), indexOf (e.panelToggleHitbox));
}
