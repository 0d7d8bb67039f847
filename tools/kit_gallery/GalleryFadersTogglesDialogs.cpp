/*
 * Builds the right-hand column of the gallery: two dB faders with meters, two phase delay
 * controls, image toggles, a flashed button, a hit box, an info panel, a hover list, and two
 * dialogs, each opened over its own editor-like backdrop. Every widget is created through the
 * gallery, which owns it. Widgets are placed by cutting rectangles off the area passed in.
 * Presses, hover glides and fades are started first. Only the later advanceTime calls move them
 * on, so each must be started before the step it is meant to show in.
 */
#include "KitGallery.h"

#include <BinaryData.h>

#include "ui_kit/BarButton.h"
#include "ui_kit/HoverListBox.h"
#include "ui_kit/IOVerticalSlider.h"
#include "ui_kit/KitWidgets.h"
#include "ui_kit/KivDialog.h"
#include "ui_kit/KivFonts.h"
#include "ui_kit/KnobLookAndFeels.h"
#include "ui_kit/MsDelayForPhaseControl.h"
#include "ui_kit/SimpleVUMeter.h"

namespace
{
    // Returns an empty image when the named resource is absent, so callers must cope with a null
    // image.
    juce::Image embeddedImage (const char* resourceName)
    {
        // Filled in by getNamedResource with the resource's byte count.
        int size = 0;

        if (const auto* data = BinaryData::getNamedResource (resourceName, size))
            return juce::ImageCache::getFromMemory (data, size);

        return {};   // the artwork is not in this build: the widget shows nothing
    }

    /** A stand-in for the editor window that dialogs are shown over. */
    class DialogStage : public juce::Component,
                        public KivDialogHostOwner
    {
    public:
        // Ownership of the dialog host passes to the stack, which was built on this component; the
        // pointer the stack returns is passed straight back.
        juce::Component* adoptDialogHost (std::unique_ptr<juce::Component> host) override
        {
            return stack.adopt (std::move (host));
        }

        std::unique_ptr<juce::Component> removeDialogHost (juce::Component* host) override
        {
            return stack.remove (host);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff3a3a40));
            g.setColour (juce::Colour (0xff9a9aa2));
            g.setFont (makeMontserratFont (13.0f));
            g.drawText ("editor behind the veil", getLocalBounds().reduced (8), juce::Justification::topLeft, false);
        }

    private:
        // Built with a reference to this component, which is already constructed as a base by the
        // time members are initialised.
        KivDialogHostStack stack { *this };
    };

    /** Rows for the hover list, drawn the way a browser row would be. */
    class GalleryListModel : public juce::ListBoxModel
    {
    public:
        // Row indices run 0 to 5, so the labels read "Preset 1" to "Preset 6".
        int getNumRows() override       { return 6; }

        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
        {
            // Until the list pointer is set, no row counts as hovered and only selection lights a
            // row.
            const auto hovered = list != nullptr && list->getHoveredRow() == row;
            g.fillAll (hovered || selected ? juce::Colour (0xffd368ac) : juce::Colour (0xff383838));
            g.setColour (juce::Colours::white);
            g.setFont (makeMontserratFont (14.0f));
            g.drawText ("Preset " + juce::String (row + 1), 8, 0, width - 16, height, juce::Justification::centredLeft, true);
        }

        // Non-owning and set by GalleryHoverList's constructor; null before that.
        KivDialog::HoverListBox* list = nullptr;
    };

    /** Keeps the list's model alive as long as the list. */
    class GalleryHoverList : public juce::Component
    {
    public:
        GalleryHoverList()
        {
            model.list = &list;
            list.setRowHeight (24);
            list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff2d2d2d));
            addAndMakeVisible (list);
        }

        void resized() override     { list.setBounds (getLocalBounds()); }

        // Declared before the list so it is constructed first and destroyed last, since the list
        // keeps a pointer to it from construction.
        GalleryListModel model;
        KivDialog::HoverListBox list { "PresetList", &model };
    };
}

// Consumes the area from the top: a caption, a 220-pixel row of small widgets, then the dialogs in
// whatever height is left.
void addFaderToggleAndDialogSamples (KitGallery& gallery, juce::Rectangle<int> area)
{
    gallery.addCaption ("Gain faders, meters, phase delay", area.removeFromTop (18));
    auto row = area.removeFromTop (220);

    // Faders with their meters: IN at rest with its label, OUT just dragged, showing its value.
    auto addFader = [&gallery] (juce::Rectangle<int> bounds, const juce::String& label, double value)
        -> IOVerticalSlider&
    {
        auto& fader = gallery.addWidget<IOVerticalSlider> (bounds, label);
        // A range of -30 to +30 with 0.01 steps holds both start values, -6 and 2.5, exactly.
        fader.setRange (-30.0, 30.0, 0.01);
        fader.setTextValueSuffix (" dB");
        fader.setThumbHeight (16);
        // Set without notification, so no listener fires while the gallery is being built.
        fader.setValue (value, juce::dontSendNotification);
        return fader;
    };

    auto addMeter = [&gallery] (juce::Rectangle<int> bounds, float level) -> SimpleVUMeter&
    {
        auto& meter = gallery.addWidget<SimpleVUMeter> (bounds);
        // The level lambda captures a copy of the level, so each meter keeps reading its fixed
        // value.
        meter.setSources ([level] { return level; }, [] { return true; });
        return meter;
    };

    // Horizontal layout: IN at 0 to 64, its meter at 66 to 74, OUT at 84 to 148, its meter at 150
    // to 158. All of it stays left of the 176 pixels the later groups trim off.
    addFader ({ row.getX(), row.getY(), 64, 200 }, "IN", -6.0);
    auto& inMeter = addMeter ({ row.getX() + 66, row.getY() + 10, 8, 120 }, 0.55f);
    auto& outFader = addFader ({ row.getX() + 84, row.getY(), 64, 200 }, "OUT", 2.5);
    auto& outMeter = addMeter ({ row.getX() + 150, row.getY() + 10, 8, 120 }, 0.97f);

    // Given in the fader's own coordinates: x 32 is the middle of the 64-pixel width.
    const auto centre = juce::Point<float> (32.0f, 60.0f);
    const auto now = juce::Time::getCurrentTime();
    // A synthetic left-button press with Shift held, pressure 1 and a click count of 1; the OUT
    // fader is both the event and the originating component.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                  juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier),
                                  1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &outFader, &outFader, now, centre, now, 1, false);
    outFader.mouseDown (press);   // a fine (Shift) press keeps the value and shows it: "2.50 dB"

    // Twelve 33 ms steps move the clock on by 396 ms. Each step also pumps the message loop, and
    // the meters are ticked by hand after every step.
    for (int i = 0; i < 12; ++i)
    {
        gallery.advanceTime (33);
        inMeter.tick();
        outMeter.tick();
    }

    // Phase delay: at zero (dark) and at a value (light).
    auto delayArea = row.withTrimmedLeft (176).removeFromTop (40);
    // Each delay control gets a 90-pixel cell trimmed by 4 pixels top and bottom, leaving it 32
    // pixels high.
    auto& delayZero = gallery.addWidget<MsDelayForPhaseControl> (delayArea.removeFromLeft (90).reduced (0, 4));
    delayArea.removeFromLeft (12);
    auto& delaySet = gallery.addWidget<MsDelayForPhaseControl> (delayArea.removeFromLeft (90).reduced (0, 4));
    // Each getter returns a fixed value and the setter discards its input; the last two callbacks
    // stay empty.
    delayZero.setCallbacks ([] { return 0.0f; }, [] (float) {}, {}, {});
    delaySet.setCallbacks ([] { return 1.25f; }, [] (float) {}, {}, {});

    // Toggles with the pedal artwork, an overlay flash and the hit box.
    auto toggles = row.withTrimmedLeft (176).withTrimmedTop (52).removeFromTop (72);
    auto& modeSwitch = gallery.addWidget<ToggleImageButton> (toggles.removeFromLeft (72), "zevraSwitch");
    // Only the off image is given; if the resource is missing it is a null image.
    modeSwitch.offImage = embeddedImage ("KON_PEDALS_OD_SWITCH_png");
    modeSwitch.noImageFallback = true;
    toggles.removeFromLeft (12);

    auto& bypassSwitch = gallery.addWidget<ToggleImageButton> (toggles.removeFromLeft (72), "bypassOn");
    // Both states get the same image, so the state shows only through the off text.
    bypassSwitch.onImage = bypassSwitch.offImage = embeddedImage ("KON_PEDALS_CMP_TOGGLE_png");
    bypassSwitch.offText = "BYPASS";
    toggles.removeFromLeft (12);

    // From the 72-pixel toggle row this leaves a 120 by 40 cell.
    auto flashTarget = toggles.removeFromLeft (120).reduced (0, 16);
    auto& flashedButton = gallery.addWidget<BarButton> (flashTarget, "PRESET", makeMontserratFont (14.0f));
    flashedButton.filledStyle = true;
    flashedButton.lightText = true;
    // Added after the button with the same bounds, so the overlay is in front of it.
    auto& flash = gallery.addWidget<EphemeralOverlay> (flashTarget);
    flash.fadeInAndHold (50, 0.6f);

    // Trimming 136 from the top starts this group 12 pixels below the toggles, which end at 52 +
    // 72 = 124.
    auto hitboxArea = row.withTrimmedLeft (176).withTrimmedTop (136).removeFromTop (64);
    // The gallery keeps this look-and-feel, and its destructor detaches every widget before
    // freeing look-and-feels.
    auto& hitboxLnf = gallery.addLookAndFeel (std::make_unique<KivDSPHitboxLNF>());
    auto& hitbox = gallery.addWidget<KivDSPPanelToggleHitboxButton> (hitboxArea.removeFromLeft (64), "kivDSPPanelToggleHitbox");
    hitbox.setLookAndFeel (&hitboxLnf);
    // The glide only moves during the four steps below.
    hitbox.animateHoverTo (1.0f);
    hitboxArea.removeFromLeft (12);
    gallery.addWidget<InfoPanel> (hitboxArea.removeFromLeft (140));
    hitboxArea.removeFromLeft (12);
    gallery.addWidget<GalleryHoverList> (hitboxArea.removeFromLeft (150).withHeight (64));

    // Four 50 ms steps give the flash and the hover glide 200 ms of clock time.
    for (int i = 0; i < 4; ++i)
        gallery.advanceTime (50);

    // The two dialogs, each open over its own stand-in editor.
    area.removeFromTop (8);
    gallery.addCaption ("Dialogs", area.removeFromTop (18));
    // Two stages plus an 8-pixel gap must fit, capped at 250 each. With a 748-pixel column, 484
    // remain, so each stage gets (484 - 8) / 2 = 238.
    const auto stageHeight = juce::jmin (250, (area.getHeight() - 8) / 2);

    // Width is capped at 512 pixels on wider columns.
    auto& confirmStage = gallery.addWidget<DialogStage> (area.removeFromTop (stageHeight).withWidth (juce::jmin (area.getWidth(), 512)));
    KivDialog::showConfirmDialog (&confirmStage, "Overwrite Preset", "A preset named \"Lead\" exists. Replace it?",
                                  "Overwrite", "Cancel", nullptr);

    area.removeFromTop (8);
    auto& nameStage = gallery.addWidget<DialogStage> (area.removeFromTop (stageHeight).withWidth (juce::jmin (area.getWidth(), 512)));
    KivDialog::showPresetNameDialog (&nameStage, "Save Preset", "Name the preset", "Lead Crunch", nullptr);

    // A final 50 ms step lets the dialogs opened above progress before the picture is taken.
    gallery.advanceTime (50);
}
