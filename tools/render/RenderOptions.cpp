/*
 * Turns the renderer's command line into a RenderOptions and holds its usage text.
 * parseRenderOptions walks the arguments once: it takes option values through valueAfter, checks
 * numbers with parseInteger and parseDecimal, and collects the other words as file names. Then it
 * checks the whole combination: two files, or none when only listing or saving a preset; a .png
 * spectrogram; and no output written over an input. When no --plugin is given, it fills in
 * findDefaultPlugin's choice. Every problem throws RenderFailure with usageExitCode.
 */
#include "RenderOptions.h"
#include "RenderFailure.h"

// Where the plug-in is installed for every host to find: the user's or the system's VST3 folders
// on Linux (a package installs into /usr/lib/vst3), the system's on Windows.
#if JUCE_WINDOWS
 #define HOLLOWMERE_INSTALLED_VST3 "C:\\Program Files\\Common Files\\VST3\\Hollowmere.vst3"
#else
 // Used only in the usage text; findDefaultPlugin does the actual search.
 #define HOLLOWMERE_INSTALLED_VST3 "Hollowmere.vst3 in ~/.vst3, /usr/lib/vst3 or /usr/local/lib/vst3"
#endif

// The macro is joined into the literal at compile time, so the text names the default bundle for
// the platform it was built on.
const char* const renderUsage =
    "usage: hollowmere-render [options] INPUT OUTPUT.wav\n"
    "       hollowmere-render --list-params | --save-preset FILE [options]\n"
    "  Plays a WAV or AIFF file through the Hollowmere VST3 plug-in and writes a WAV\n"
    "  (32-bit float, same channel count and sample rate), lined up with the input.\n"
    "options:\n"
    "  --set ID=VALUE       set a parameter in real units (haunt=0.7, inputGain=-6, wobbleShape=2);\n"
    "                       a choice also takes its name (wobbleShape=\"Saw Down\"); repeatable\n"
    "  --sidechain FILE     feed FILE (mono or stereo, the input's sample rate) to the sidechain;\n"
    "                       add --set source=Sidechain to morph toward it\n"
    "  --bpm N              the tempo the host reports, 20 to 999 (default 120)\n"
    "  --automate FILE      parameter changes over time, one 'SECONDS ID VALUE' a line,\n"
    "                       applied at the first block starting at or after SECONDS\n"
    "  --bypass             render with the host's bypass on\n"
    "  --preset FILE        load a state block (from --save-preset, or a .vstpreset) first\n"
    "  --save-preset FILE   write the plug-in's state after --preset and --set (a .vstpreset\n"
    "                       when FILE ends so, else the plug-in's own state block)\n"
    "  --save-state-after FILE  write the plug-in's state once the render is done, as\n"
    "                       --save-preset writes it: frozen at the end, it keeps the held sound\n"
    "  --spectrogram FILE.png  write a before/after spectrogram (1280 x 900 pixels)\n"
    "  --list-params        list the parameters: ID, name, range, default, value (after\n"
    "                       --preset and --set)\n"
    "  --block N            block size in samples, 1 to 65536 (default 512)\n"
    "  --tail N             samples rendered past the end of the input (default 2048)\n"
    "  --keep-latency       keep the plug-in's delay instead of lining the output up with the input\n"
    "  --plugin PATH        the .vst3 bundle (default: this build's, else " HOLLOWMERE_INSTALLED_VST3 ")\n"
    "  --version            show the renderer's version (the plug-in's release)\n"
    "  --help               show this text\n";

namespace
{
    // usageExitCode lets main exit with a distinct code when the command line itself is malformed.
    [[noreturn]] void usageError (const juce::String& message)
    {
        throw RenderFailure (message.toStdString(), usageExitCode);
    }

    /** The whole text as an integer within [low, high], or nothing. */
    bool parseInteger (const juce::String& text, int low, int high, int& result)
    {
        const auto s = text.trim();

        // Digits only, so signs are refused: "-5" and "+5" both fail. At most nine digits keeps
        // the value under 1000000000, so getIntValue cannot overflow an int.
        if (s.isEmpty() || s.length() > 9 || ! s.containsOnly ("0123456789"))
            return false;

        const auto value = s.getIntValue();

        if (value < low || value > high)
            return false;

        result = value;
        return true;
    }

    /** The whole text as a decimal number within [low, high], or nothing. */
    bool parseDecimal (const juce::String& text, double low, double high, double& result)
    {
        const auto s = text.trim();

        // Digits with at most one dot, neither first nor last: "120" and "92.5" pass, while ".5",
        // "5.", "1.2.3" and "1e3" fail.
        if (s.isEmpty() || s.length() > 12 || ! s.containsOnly ("0123456789.") || s.indexOfChar ('.') != s.lastIndexOfChar ('.')
            || s.startsWithChar ('.') || s.endsWithChar ('.'))
            return false;

        const auto value = s.getDoubleValue();

        if (value < low || value > high)
            return false;

        result = value;
        return true;
    }

    // A relative path is resolved against the working directory; an absolute one is returned as
    // given.
    juce::File fileAt (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // Returns a reference into the arguments and moves i onto the value, so the main loop skips
    // it. "--bpm" given as the last argument fails with "--bpm needs a value".
    const juce::String& valueAfter (const juce::StringArray& arguments, int& i)
    {
        if (i + 1 >= arguments.size())
            usageError (arguments[i] + " needs a value");

        return arguments.getReference (++i);
    }
}

RenderOptions parseRenderOptions (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray files;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments.getReference (i);

        // Help and version return at once: later arguments go unchecked, while earlier ones have
        // already passed.
        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
            return options;
        }

        if (argument == "--version")
        {
            options.showVersion = true;
            return options;
        }

        if (argument == "--keep-latency")
        {
            options.keepLatency = true;
        }
        else if (argument == "--bypass")
        {
            options.bypass = true;
        }
        else if (argument == "--list-params")
        {
            options.listParams = true;
        }
        else if (argument == "--bpm")
        {
            const auto& text = valueAfter (arguments, i);

            if (! parseDecimal (text, 20.0, 999.0, options.bpm))
                usageError ("bad tempo '" + text + "': give beats per minute from 20 to 999");
        }
        else if (argument == "--sidechain" || argument == "--automate" || argument == "--preset"
                 || argument == "--save-preset" || argument == "--save-state-after" || argument == "--spectrogram")
        {
            const auto& text = valueAfter (arguments, i);

            // An empty name such as --preset "" is refused because fileAt would resolve it to the
            // working directory.
            if (text.isEmpty())
                usageError (argument + " needs a file name");

            const auto file = fileAt (text);

            if (argument == "--sidechain")          options.sidechain = file;
            else if (argument == "--automate")      options.automation = file;
            else if (argument == "--preset")        options.preset = file;
            else if (argument == "--save-preset")   options.savePreset = file;
            else if (argument == "--save-state-after") options.saveStateAfter = file;
            else                                    options.spectrogram = file;
        }
        else if (argument == "--block")
        {
            const auto& text = valueAfter (arguments, i);

            if (! parseInteger (text, 1, 65536, options.blockSize))
                usageError ("bad block size '" + text + "': give a whole number from 1 to 65536");
        }
        else if (argument == "--tail")
        {
            const auto& text = valueAfter (arguments, i);

            // A tail is at most 100000000 samples, and 0 renders nothing past the input.
            if (! parseInteger (text, 0, 100000000, options.tailSamples))
                usageError ("bad tail length '" + text + "': give a whole number of samples, 0 or more");
        }
        else if (argument == "--plugin")
        {
            // Resolved like the other paths, with no check here that the bundle exists.
            options.plugin = fileAt (valueAfter (arguments, i));
        }
        else if (argument == "--set")
        {
            const auto& text = valueAfter (arguments, i);
            // The ID is the text before the first '=', and the value is everything after it, so
            // "a=b=c" gives ID "a" and value "b=c".
            const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();

            // Catches both a missing '=' and an empty ID, as in "=3".
            if (! text.contains ("=") || id.isEmpty())
                usageError ("bad setting '" + text + "': write --set ID=VALUE");

            // The value stays text until the parameter is known: a choice may be given by name.
            options.settings.emplace_back (id, text.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (argument.startsWith ("-") && argument.length() > 1)
        {
            // A lone "-" has length 1, so it falls through and counts as a file name.
            usageError ("unknown option '" + argument + "' (see --help)");
        }
        else
        {
            files.add (argument);
        }
    }

    // Listing the parameters or saving a preset needs no audio; otherwise both files are needed.
    const auto audioOptional = options.listParams || options.savePreset != juce::File();

    // Exactly two files are needed, or none when only listing or saving; a single file always
    // fails.
    if (files.size() != 2 && ! (audioOptional && files.isEmpty()))
        usageError ("give one input file and one output file (see --help)");

    if (files.size() == 2)
    {
        options.input = fileAt (files[0]);
        options.output = fileAt (files[1]);
    }
    else
    {
        // These options act on the rendered audio, so without files they are refused instead of
        // being ignored.
        const auto needsAudio = options.sidechain != juce::File() || options.automation != juce::File()
                             || options.spectrogram != juce::File() || options.saveStateAfter != juce::File();

        if (needsAudio)
            usageError ("--sidechain, --automate, --spectrogram and --save-state-after need an input and an output file");
    }

    if (options.spectrogram != juce::File() && ! options.spectrogram.hasFileExtension ("png"))
        usageError ("the spectrogram is a PNG: give a file name ending in .png");

    // Compares the resolved Files, so "out.wav" and "./out.wav" count as the same file.
    for (const auto& written : { options.output, options.spectrogram, options.savePreset })
        if (written != juce::File() && (written == options.input || written == options.sidechain))
            usageError ("'" + written.getFileName() + "' would overwrite an input");

    if (options.plugin == juce::File())
        options.plugin = findDefaultPlugin();

    return options;
}

juce::File findDefaultPlugin()
{
    // Run from its build tree, the renderer plays that tree's bundle; an installed copy never
    // reaches into the tree it was built in.
    const juce::File built (HOLLOWMERE_BUILT_VST3);
    // True only when the executable sits in the build's tools directory, the one the build
    // configured.
    const auto runsFromBuildTree = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                       .getParentDirectory() == juce::File (HOLLOWMERE_BUILD_TOOLS_DIR);

    if (runsFromBuildTree && built.isDirectory())
        return built;

   #if JUCE_WINDOWS
    // The framework's global applications directory, with the shared VST3 folder beneath it.
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
               .getChildFile ("Common Files/VST3/Hollowmere.vst3");
   #else
    // The order Linux hosts scan in: the user's folder first, then the system's.
    const auto user = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Hollowmere.vst3");

    for (const auto& installed : { user, juce::File ("/usr/lib/vst3/Hollowmere.vst3"),
                                   juce::File ("/usr/local/lib/vst3/Hollowmere.vst3") })
        if (installed.isDirectory())
            return installed;

    // When no copy is found, the user's path is returned anyway, with no existence check here.
    return user;
   #endif
}
