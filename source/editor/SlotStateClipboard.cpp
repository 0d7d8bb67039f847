/*
 * Built once on first call; every caller gets the same object.
 */
#include "editor/SlotStateClipboard.h"

SlotStateClipboard& getSlotStateClipboard()
{
    static SlotStateClipboard clipboard;
    return clipboard;
}
