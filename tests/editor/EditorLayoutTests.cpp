/*
 * Checks the editor's fixed geometry, stacking order and background painting on an editor built
 * without a window. One table pairs each child with its expected parent and rectangle. The
 * stacking test reads child indices, where a higher index paints later and so sits in front, then
 * changes panel and veil visibility by hand and calls refreshZOrder itself. The background test
 * paints the editor into an offscreen image and samples its corners and middle.
 */
#include "EditorFixture.h"

using namespace zevra_test;

using EditorLayoutTest = EditorFixture;

TEST_F (EditorLayoutTest, EveryChildSitsInItsRectangle)
{
    auto& e = *editor;

    // Each rectangle is in its parent's coordinates, so rows under a panel add that panel's
    // origin: the manual button at (56, 152) inside the info panel at (8, 72) lands at (64, 224)
    // in the editor. Each name label shares its exact rectangle with the matching value label.
    const struct { juce::Component* component; juce::Component* parent; juce::Rectangle<int> bounds; } table[] = {
        { &e.panelToggleHitbox,     &e,            { 16, 0, 112, 64 } },
        { &e.previousPresetButton,  &e,            { 136, 15, 32, 34 } },
        { &e.presetDisplay,         &e,            { 168, 15, 176, 34 } },
        { &e.nextPresetButton,      &e,            { 344, 15, 32, 34 } },
        { &e.slotAButton,           &e,            { 382, 15, 34, 34 } },
        { &e.slotBButton,           &e,            { 422, 15, 34, 34 } },
        { &e.extraPanelButton,      &e,            { 462, 15, 34, 34 } },
        { &e.driveKnob,             &e,            { 152, 128, 80, 80 } },
        { &e.levelKnob,             &e,            { 280, 128, 80, 80 } },
        { &e.bypassLed,             &e,            { 216, 288, 80, 80 } },
        { &e.modeSwitch,            &e,            { 232, 200, 48, 48 } },
        { &e.bypassSwitch,          &e,            { 232, 352, 48, 48 } },
        { &e.inputMeter,            &e,            { 64, 176, 8, 176 } },
        { &e.outputMeter,           &e,            { 440, 176, 8, 176 } },
        { &e.inputSlider,           &e,            { 38, 162, 60, 266 } },
        { &e.outputSlider,          &e,            { 414, 162, 60, 266 } },
        { &e.infoPanel,             &e,            { 8, 72, 240, 288 } },
        { &e.extraPanel,            &e,            { 256, 72, 240, 344 } },
        { &e.bypassVeil,            &e,            { 0, 64, 512, 464 } },
        { &e.manualButton,          &e.infoPanel,  { 56, 152, 128, 32 } },
        { &e.websiteButton,         &e.infoPanel,  { 56, 192, 128, 32 } },
        { &e.shortcutsButton,       &e.infoPanel,  { 56, 232, 128, 32 } },
        { &e.channelModeButton,     &e.extraPanel, { 56, 24, 128, 32 } },
        { &e.limiterModeButton,     &e.extraPanel, { 56, 64, 128, 32 } },
        { &e.phaseFlipButton,       &e.extraPanel, { 56, 104, 60, 32 } },
        { &e.delayControl,          &e.extraPanel, { 124, 104, 60, 32 } },
        { &e.filterPlacementButton, &e.extraPanel, { 56, 144, 128, 32 } },
        { &e.hpfKnob,               &e.extraPanel, { 16, 200, 64, 64 } },
        { &e.mixKnob,               &e.extraPanel, { 88, 200, 64, 64 } },
        { &e.lpfKnob,               &e.extraPanel, { 160, 200, 64, 64 } },
        { &e.hpfNameLabel,          &e.extraPanel, { 16, 272, 64, 16 } },
        { &e.mixNameLabel,          &e.extraPanel, { 88, 272, 64, 16 } },
        { &e.lpfNameLabel,          &e.extraPanel, { 160, 272, 64, 16 } },
        { &e.hpfValueLabel,         &e.extraPanel, { 16, 272, 64, 16 } },
        { &e.mixValueLabel,         &e.extraPanel, { 88, 272, 64, 16 } },
        { &e.lpfValueLabel,         &e.extraPanel, { 160, 272, 64, 16 } },
        { &e.versionLabel,          &e.extraPanel, { 16, 304, 208, 16 } },
    };

    for (const auto& row : table)
    {
        // The rectangle is streamed because the component pointers alone would not tell which row
        // failed.
        EXPECT_EQ (row.component->getParentComponent(), row.parent) << row.bounds.toString();
        EXPECT_EQ (row.component->getBounds(), row.bounds);
    }

    // A second layout pass changes nothing.
    std::vector<juce::Component*> orderBefore (e.getChildren().begin(), e.getChildren().end());
    // A second layout pass must neither reorder the children nor move them, so layout has to be
    // repeatable on an editor that is already laid out.
    e.resized();
    EXPECT_EQ (std::vector<juce::Component*> (e.getChildren().begin(), e.getChildren().end()), orderBefore);
    EXPECT_EQ (e.inputSlider.getBounds(), juce::Rectangle<int> (38, 162, 60, 266));
}

TEST_F (EditorLayoutTest, TopBarStaysInFrontOfVeilAndPanels)
{
    auto& e = *editor;

    // A child's index is its place in the stacking order; a larger index paints later and so in
    // front.
    const auto indexOf = [&e] (juce::Component& c) { return e.getIndexOfChildComponent (&c); };
    // The frontmost child is at the last index.
    const auto last = e.getNumChildComponents() - 1;

    // Front to back: hit-box, "+", "B", "A", ">", preset display, "<".
    juce::Component* expectedTop[] = { &e.panelToggleHitbox, &e.extraPanelButton, &e.slotBButton, &e.slotAButton,
                                       &e.nextPresetButton, &e.presetDisplay, &e.previousPresetButton };
    // Walks backward from the front, so expectedTop[i] must sit exactly i places behind the
    // frontmost child.
    for (int i = 0; i < (int) std::size (expectedTop); ++i)
        EXPECT_EQ (e.getChildComponent (last - i), expectedTop[i]) << "position " << i << " from the front";

    // Each meter directly behind its fader.
    EXPECT_EQ (indexOf (e.inputMeter) + 1, indexOf (e.inputSlider));
    EXPECT_EQ (indexOf (e.outputMeter) + 1, indexOf (e.outputSlider));

    // Veil up, both panels open: veil over info panel over extra panel, all under the top bar.
    e.extraPanel.setVisible (true);
    e.infoPanel.setVisible (true);
    e.bypassVeil.setVisible (true);
    // Visibility is set directly here, so the stacking is rebuilt by calling refreshZOrder
    // explicitly.
    e.refreshZOrder();

    EXPECT_LT (indexOf (e.extraPanel), indexOf (e.infoPanel));
    EXPECT_LT (indexOf (e.infoPanel), indexOf (e.bypassVeil));
    EXPECT_LT (indexOf (e.bypassVeil), indexOf (e.previousPresetButton));
    // Even with the veil and both panels shown, the hit-box stays frontmost.
    EXPECT_EQ (e.getChildComponent (last), &e.panelToggleHitbox);

    // A visible flash goes above the top bar.
    e.flashButton (&e.slotAButton, 0.4f);
    EXPECT_EQ (e.getChildComponent (last), &e.buttonFlash);
}

TEST_F (EditorLayoutTest, BackgroundIsStretchedOverTheWindow)
{
    ASSERT_TRUE (editor->backgroundImage.isValid());

    // 512 by 528 is the full editor: the veil runs from y 64 for 464 pixels, ending at 528. The
    // image starts fully transparent, so any pixel the paint misses keeps alpha 0.
    juce::Image snapshot (juce::Image::ARGB, 512, 528, true);
    {
        juce::Graphics g (snapshot);
        editor->paint (g);
    }

    // The picture reaches every corner (edge pixels are resampled, so nearly opaque).
    for (auto [x, y] : { std::pair { 0, 0 }, { 511, 0 }, { 0, 527 }, { 511, 527 }, { 256, 264 } })
        EXPECT_GE (snapshot.getPixelAt (x, y).getAlpha(), 250) << x << "," << y;
}
