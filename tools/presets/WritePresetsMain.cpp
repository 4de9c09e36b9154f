/*
    hollowmere-write-presets: turns the factory preset list into the files hosts read. It loads
    the built VST3 bundle as a DAW does, sets each preset's values (every other parameter at its
    default) and writes what the plug-in itself saves:
      - VST3_DIR/<Name>.vstpreset, for the VST3 preset folders that hosts scan;
      - LV2_BUNDLE/presets.ttl with each preset's label, description and whole state, and one
        entry per preset appended to LV2_BUNDLE/manifest.ttl, so LV2 hosts list them.

    Usage: hollowmere-write-presets --plugin VST3_BUNDLE --lv2-uri URI PRESETS.txt VST3_DIR LV2_BUNDLE
*/

#include "PresetList.h"
#include "render/PluginSession.h"
#include "render/RenderFailure.h"

#include <iostream>

namespace
{
    // Everything of manifest.ttl from this line on is rewritten by every run; JUCE's manifest
    // generator writes what comes before it.
    const char* const manifestMarker = "# Factory presets, written by hollowmere-write-presets";

    /** The property under which JUCE's LV2 wrapper keeps the plug-in's state block, as text. */
    juce::String stateProperty (const juce::String& pluginUri)
    {
        return pluginUri + ":StateString";
    }

    juce::String presetUri (const juce::String& pluginUri, const FactoryPreset& preset)
    {
        return pluginUri + "/presets/" + preset.slug();
    }

    juce::String turtleString (const juce::String& text)
    {
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }

    const char* const turtlePrefixes =
        "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

    void writeText (const juce::File& file, const juce::String& text)
    {
        const juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);

        if (! temp.getFile().replaceWithText (text, false, false, "\n") || ! temp.overwriteTargetFileWithTemporary())
            throw RenderFailure ("cannot write '" + file.getFullPathName().toStdString() + "'");
    }

    void writeVst3Presets (const std::vector<FactoryPreset>& presets,
                           const std::vector<juce::MemoryBlock>& vst3Data, const juce::File& directory)
    {
        if (! directory.createDirectory())
            throw RenderFailure ("cannot create '" + directory.getFullPathName().toStdString() + "'");

        // Presets renamed or removed from the list must not linger.
        for (const auto& stale : directory.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
            stale.deleteFile();

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto file = directory.getChildFile (presets[i].name + ".vstpreset");

            if (! file.replaceWithData (vst3Data[i].getData(), vst3Data[i].getSize()))
                throw RenderFailure ("cannot write '" + file.getFullPathName().toStdString() + "'");
        }
    }

    void writeLv2Presets (const std::vector<FactoryPreset>& presets, const std::vector<juce::MemoryBlock>& states,
                          const juce::String& pluginUri, const juce::File& bundle)
    {
        const auto manifestFile = bundle.getChildFile ("manifest.ttl");

        if (! manifestFile.existsAsFile())
            throw RenderFailure ("no manifest.ttl in '" + bundle.getFullPathName().toStdString() + "'");

        juce::String data (turtlePrefixes);
        auto manifest = manifestFile.loadFileAsString().upToFirstOccurrenceOf (manifestMarker, false, false).trimEnd();
        manifest << "\n\n" << manifestMarker << "\n" << turtlePrefixes;

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto& preset = presets[i];
            const auto uri = "<" + presetUri (pluginUri, preset) + ">";

            manifest << "\n" << uri << "\n"
                     << "\ta pset:Preset ;\n"
                     << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                     << "\trdfs:label " << turtleString (preset.name) << " ;\n"
                     << "\trdfs:seeAlso <presets.ttl> .\n";

            // JUCE's wrapper reads the state block back from this property, in JUCE's base-64 form.
            data << "\n" << uri << "\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << "\trdfs:label " << turtleString (preset.name) << " ;\n"
                 << "\trdfs:comment " << turtleString (preset.description) << " ;\n"
                 << "\tstate:state [\n"
                 << "\t\t<" << stateProperty (pluginUri) << "> " << turtleString (states[i].toBase64Encoding()) << "\n"
                 << "\t] .\n";
        }

        writeText (bundle.getChildFile ("presets.ttl"), data);
        writeText (manifestFile, manifest);
    }

    int run (const juce::StringArray& args)
    {
        if (args.size() != 7 || args[0] != "--plugin" || args[2] != "--lv2-uri")
        {
            std::cerr << "usage: hollowmere-write-presets --plugin VST3_BUNDLE --lv2-uri URI PRESETS.txt VST3_DIR LV2_BUNDLE\n";
            return usageExitCode;
        }

        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const auto presets = readFactoryPresets (cwd.getChildFile (args[4]));

        PluginSession session (cwd.getChildFile (args[1]), 48000.0, 512);
        std::vector<juce::MemoryBlock> vst3Data, states;

        for (const auto& preset : presets)
        {
            session.resetToDefaults();

            for (const auto& [id, value] : preset.values)
            {
                try
                {
                    session.set (id, value);
                }
                catch (const RenderFailure& failure)
                {
                    throw RenderFailure ("preset '" + preset.name.toStdString() + "': " + failure.what());
                }
            }

            vst3Data.push_back (session.getVst3Preset());
            states.push_back (session.getStateBlock());
        }

        writeVst3Presets (presets, vst3Data, cwd.getChildFile (args[5]));
        writeLv2Presets (presets, states, args[3], cwd.getChildFile (args[6]));

        std::cout << "wrote " << presets.size() << " presets" << std::endl;
        return 0;
    }
}

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (args);
    }
    catch (const std::exception& failure)
    {
        std::cerr << "hollowmere-write-presets: " << failure.what() << std::endl;
        return 1;
    }
}
