// zevra_artgen: draws the plug-in's six pictures into source/resources/images.
//
// Regenerate the artwork (the next build embeds it):
//     cmake --build <build-dir> --target zevra_artwork
// or run the tool yourself:
//     <build-dir>/tools/artgen/zevra_artgen [--fonts <dir>] [--out <dir>] [--preview <file.png>]
// --fonts defaults to the fonts copied into the build tree at configure time,
// --out to source/resources/images; --preview also writes the composed window in two
// states (not for committing) to check that the pictures line up.

#include "ArtworkPainter.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    juce::File folderArgument (const juce::StringArray& args, const juce::String& option, const char* fallback)
    {
        const int index = args.indexOf (option);
        const auto value = (index >= 0 && index + 1 < args.size()) ? args[index + 1] : juce::String (fallback);
        return juce::File::getCurrentWorkingDirectory().getChildFile (value);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << "usage: zevra_artgen [--fonts <dir>] [--out <dir>] [--preview <file.png>]\n";
        return 0;
    }

    const auto fontFolder = folderArgument (args, "--fonts", ZEVRA_ARTGEN_FONT_DIR);
    const auto outFolder = folderArgument (args, "--out", ZEVRA_ARTGEN_IMAGE_DIR);
    const auto fonts = zevra::artwork::loadTypefaces (fontFolder);

    if (! fonts.isComplete())
    {
        std::cerr << "zevra_artgen: JostBlack.ttf, MontserratBold.ttf and MontserratMedium.ttf are needed in "
                  << fontFolder.getFullPathName() << "\n";
        return 1;
    }

    const auto artwork = zevra::artwork::renderAll (fonts);

    for (const auto& art : artwork)
    {
        const auto file = outFolder.getChildFile (art.fileName);

        if (! zevra::artwork::writePng (art.image, file))
        {
            std::cerr << "zevra_artgen: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << " (" << art.image.getWidth() << " x " << art.image.getHeight() << ")\n";
    }

    if (const int index = args.indexOf ("--preview"); index >= 0 && index + 1 < args.size())
    {
        // Two states: mode "ZEVRA" with the footswitch up, mode "DERIVUR" with it held down.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[index + 1]);
        const auto heldFile = file.getSiblingFile (file.getFileNameWithoutExtension() + "_held.png");

        if (! zevra::artwork::writePng (zevra::artwork::composePreview (artwork, 0.62f, 0.5f, true, false), file)
            || ! zevra::artwork::writePng (zevra::artwork::composePreview (artwork, 0.0f, 1.0f, false, true), heldFile))
        {
            std::cerr << "zevra_artgen: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
