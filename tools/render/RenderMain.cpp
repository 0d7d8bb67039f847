// zevra_render: runs a WAV file through the ZEVRA processor offline, with
// parameters given on the command line, and writes a 24-bit WAV. A developer
// tool for listening checks and for tests; not part of the plug-in.

#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
    // Renders a WAV file offline through PedalsZevraAudioProcessor. main turns argv into an
    // Options record, and render opens the input and builds the processor with a matching mono or
    // stereo bus layout. It then resolves and applies the parameterId=value settings, prepares the
    // processor and streams the file block by block through processBlock into a 24-bit WAV writer.
    // Parameters are applied before prepareToPlay. A read or write error deletes the partial
    // output and makes the exit code 1.
    constexpr int defaultBlockSize = 512;
    // Upper bound for --block; it also caps the sample count of the single processing buffer.
    constexpr int maxBlockSize = 65536;

    void printUsage (std::ostream& out)
    {
        out << "usage: zevra_render [--block N] <input.wav> <output.wav> [parameterId=value ...]\n"
               "\n"
               "Runs a mono or stereo WAV file through the ZEVRA processor and writes the\n"
               "result as a 24-bit WAV at the input's sample rate.\n"
               "\n"
               "  --block N   process in blocks of N samples (1 to 65536, default 512)\n"
               "  --help      show this text\n"
               "\n"
               "Parameters are set in plain units: dB, Hz, ms, percent, 0/1 for switches\n"
               "and the item index for choices, e.g.\n"
               "  zevraDrive=7 zevraSwitch=1 limiterButton=2 globalMix=50\n"
               "\n"
               "Parameter IDs:";

        // Prints the id of every kParameterTable entry on one space-separated line.
        for (const auto& spec : kParameterTable)
            out << ' ' << spec.id;

        out << '\n';
    }

    // Returns 1 so callers can write "return fail (...)" and pass it straight on as the exit code.
    int fail (const juce::String& message)
    {
        std::cerr << "zevra_render: " << message << '\n';
        return 1;
    }

    /** Parses a whole string as a finite number; anything else is refused. */
    bool parseNumber (const juce::String& text, double& result)
    {
        const auto utf8 = text.trim().toStdString();

        if (utf8.empty())
            return false;

        // strtod only sets errno on error, so it is cleared first to keep a stale ERANGE from
        // refusing a good number.
        errno = 0;
        char* end = nullptr;
        const auto value = std::strtod (utf8.c_str(), &end);

        // Every character must be consumed: "7dB" stops at 'd' and is refused, "1e400" overflows
        // with ERANGE, and "inf" or "nan" parse but fail isfinite.
        if (end != utf8.c_str() + utf8.size() || errno == ERANGE || ! std::isfinite (value))
            return false;

        result = value;
        return true;
    }

    // The value stays in the parameter's plain units and is only converted to the normalised 0..1
    // form when it is applied.
    struct ParameterSetting
    {
        juce::RangedAudioParameter* parameter;
        float value;
    };

    struct Options
    {
        int blockSize = defaultBlockSize;
        juce::String inputPath, outputPath;
        juce::StringArray assignments;
    };

    /** Returns an empty string on success, otherwise the error. */
    juce::String parseArguments (const juce::StringArray& args, Options& options)
    {
        juce::StringArray positional;

        for (int i = 0; i < args.size(); ++i)
        {
            const auto& arg = args[i];

            if (arg == "--block")
            {
                double size = 0.0;

                // parseNumber accepts exponents, so "1e3" gives 1000, while "256.5" fails the
                // floor check and "0" fails the lower bound.
                if (i + 1 >= args.size() || ! parseNumber (args[i + 1], size)
                    || size < 1.0 || size > (double) maxBlockSize || size != std::floor (size))
                    return "--block needs a whole number from 1 to " + juce::String (maxBlockSize);

                options.blockSize = (int) size;
                // Skips the value just consumed so it is not taken as a path.
                ++i;
            }
            else if (arg.startsWith ("--"))
            {
                return "unknown option \"" + arg + "\" (see --help)";
            }
            else if (positional.size() < 2)
            {
                positional.add (arg);
            }
            else
            {
                options.assignments.add (arg);
            }
        }

        if (positional.size() < 2)
            return "an input and an output file are needed (see --help)";

        options.inputPath = positional[0];
        options.outputPath = positional[1];
        return {};
    }

    // Stops at the first bad assignment and returns its message. A repeated ID is pushed twice and
    // applied in order, so the later value wins.
    juce::String resolveSettings (juce::AudioProcessorValueTreeState& state, const juce::StringArray& assignments,
                                  std::vector<ParameterSetting>& settings)
    {
        for (const auto& assignment : assignments)
        {
            const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            // Only the first '=' splits, so "a=b=c" yields the value "b=c", which parseNumber then
            // refuses.
            const auto text = assignment.fromFirstOccurrenceOf ("=", false, false);

            // The explicit '=' check is needed because upToFirstOccurrenceOf returns the whole
            // string when there is no '='.
            if (! assignment.containsChar ('=') || id.isEmpty())
                return "expected parameterId=value, got \"" + assignment + "\"";

            auto* parameter = state.getParameter (id);

            if (parameter == nullptr)
                return "unknown parameter ID \"" + id + "\" (see --help)";

            double value = 0.0;

            if (! parseNumber (text, value))
                return "value of " + id + " is not a finite number: \"" + text + "\"";

            const auto& range = parameter->getNormalisableRange();

            // The bounds are the normalisable range's start and end in plain units, checked before
            // conversion so an out-of-range value is reported rather than clamped.
            if (value < (double) range.start || value > (double) range.end)
                return "value of " + id + " is outside " + juce::String (range.start) + " .. " + juce::String (range.end);

            settings.push_back ({ parameter, (float) value });
        }

        return {};
    }

    int render (const Options& options)
    {
        // Relative paths resolve against the working directory; absolute paths are used as given.
        const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.inputPath);
        const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath);

        if (! inputFile.existsAsFile())
            return fail ("cannot find input file " + inputFile.getFullPathName());

        // This must be checked before the deleteFile call further down, which would otherwise
        // erase the input.
        if (inputFile == outputFile)
            return fail ("the output must not overwrite the input");

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inputFile));

        if (reader == nullptr)
            return fail ("cannot read " + inputFile.getFullPathName() + " as audio");

        const auto channels = (int) reader->numChannels;
        const auto sampleRate = reader->sampleRate;

        if (channels < 1 || channels > 2)
            return fail ("only mono or stereo files can be rendered (this one has " + juce::String (channels) + " channels)");

        if (! std::isfinite (sampleRate) || sampleRate < 8000.0 || sampleRate > 768000.0)
            return fail ("unsupported sample rate " + juce::String (sampleRate));

        PedalsZevraAudioProcessor processor;

        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);

        // The processor can reject a layout, for example one it does not support for this channel
        // count.
        if (! processor.setBusesLayout (layout))
            return fail ("the processor refused a " + set.getDescription() + " layout");

        std::vector<ParameterSetting> settings;
        const auto error = resolveSettings (processor.apvts, options.assignments, settings);

        if (error.isNotEmpty())
            return fail (error);

        // convertTo0to1 maps the plain value into the parameter's normalised range, which
        // setValueNotifyingHost expects.
        for (const auto& s : settings)
            s.parameter->setValueNotifyingHost (s.parameter->convertTo0to1 (s.value));

        // A JUCE file output stream opens an existing file positioned at its end, so the old file
        // is removed first.
        outputFile.deleteFile();
        auto stream = outputFile.createOutputStream();

        if (stream == nullptr)
            return fail ("cannot write " + outputFile.getFullPathName());

        juce::WavAudioFormat wav;
        // The arguments are 24 bits per sample, no metadata and quality index 0.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels,
                                                                             24, {}, 0));

        if (writer == nullptr)
            return fail ("cannot create a 24-bit WAV writer for " + outputFile.getFullPathName());

        // Ownership passes only after a writer exists. On the failure path above, the unique_ptr
        // still deletes the stream.
        stream.release();   // the writer owns the stream now

        // The channel counts and block size are set before prepareToPlay so the processor is
        // prepared with this configuration.
        processor.setPlayConfigDetails (channels, channels, sampleRate, options.blockSize);
        processor.prepareToPlay (sampleRate, options.blockSize);

        juce::AudioBuffer<float> buffer (channels, options.blockSize);
        juce::MidiBuffer midi;
        const auto length = reader->lengthInSamples;

        // The final block may be shorter: 1000 samples in blocks of 512 give blocks of 512 and
        // 488.
        for (juce::int64 position = 0; position < length; position += options.blockSize)
        {
            const auto count = (int) juce::jmin ((juce::int64) options.blockSize, length - position);
            // Sets avoidReallocating to true, so shrinking the buffer for the last block reuses
            // the existing memory.
            buffer.setSize (channels, count, false, false, true);

            // Reads count samples starting at position into the buffer from sample 0, using both
            // the reader's left and right channels.
            const auto readOk = reader->read (&buffer, 0, count, position, true, true);

            // The processor only sees blocks that were read without error.
            if (readOk)
                processor.processBlock (buffer, midi);

            if (! readOk || ! writer->writeFromAudioSampleBuffer (buffer, 0, count))
            {
                // Leave no half-written file behind that looks like a result.
                writer.reset();
                outputFile.deleteFile();
                // The message names the input file for a read error and the output file for a
                // write error.
                return fail ((readOk ? "write error in " : "read error in ")
                             + (readOk ? outputFile : inputFile).getFullPathName());
            }
        }

        processor.releaseResources();

        writer.reset();   // flushes the header
        return 0;
    }
}

// Collects every argument after the program name as UTF-8 JUCE strings.
int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Help is checked anywhere in the list before parsing, so it wins even when other arguments
    // are invalid.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        printUsage (std::cout);
        return 0;
    }

    Options options;
    const auto error = parseArguments (args, options);

    if (error.isNotEmpty())
        return fail (error);

    // The processor's parameter tree and timers expect a message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return render (options);
}
