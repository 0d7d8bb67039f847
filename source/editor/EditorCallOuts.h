#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/**
    Opens one of the editor's call-out boxes (the preset browser, a slot's state menu)
    on the given parent: JUCE's CallOutBox::launchAsynchronously, which owns the content
    and deletes box and content once the box is dismissed.

    JUCE's box also dismisses itself whenever a 200 ms timer finds the process not in the
    foreground. On Linux a process is in the foreground while one of its windows has the
    keyboard focus: in a host, the click that opens the box gives the plug-in's window
    the focus, and the box stays until the user closes it or leaves the window.
*/
juce::CallOutBox& launchEditorCallOut (std::unique_ptr<juce::Component> content,
                                       juce::Rectangle<int> targetArea,
                                       juce::Component* parent);

//==============================================================================
/**
    While one lives, launchEditorCallOut opens boxes that behave as in the foreground
    process, owning their content and closing on dismissal but never for want of the
    focus.

    For test programs that paint the editor offscreen: they have no focused window, so
    JUCE's boxes would close themselves once 200 ms of real time had passed with the
    message loop running, which only a busy machine's slowness lets happen. Overrides
    nest; meant for the message thread.
*/
class ScopedEditorCallOutsInTheForeground
{
public:
    ScopedEditorCallOutsInTheForeground();
    ~ScopedEditorCallOutsInTheForeground();

private:
    bool previouslyInTheForeground = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedEditorCallOutsInTheForeground)
};
