/*
 * Checks the shipped factory presets against the preset list by running the command-line renderer
 * in a temporary directory. Each VST3 preset file and each LV2 preset's decoded state is loaded
 * into the renderer, its parameter listing is parsed, and every value is compared with the list's
 * value or the default. A last test renders a generated demo through every preset and requires
 * output that is finite, audible and measurably different from the default render. Frozen presets
 * get automation that records first, and sidechain presets get a synthesised voice on the
 * sidechain input.
 */
#include "RenderRun.h"
#include "presets/PresetList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
    /** One row of `hollowmere-render --list-params`: the columns are fixed in width. */
    struct ListedParameter
    {
        // Both keep the listing's text form, so they are compared through sameValue rather than as
        // numbers.
        juce::String defaultText, valueText;
    };

    std::map<juce::String, ListedParameter> listParameters (const juce::String& listing)
    {
        juce::StringArray lines;
        // trimEnd drops trailing newlines, so no empty last line becomes an entry with an empty
        // ID.
        lines.addLines (listing.trimEnd());
        std::map<juce::String, ListedParameter> parameters;

        for (int i = 1; i < lines.size(); ++i)
            parameters[lines[i].upToFirstOccurrenceOf (" ", false, false)] = { lines[i].substring (66, 80).trim(),
                                                                              lines[i].substring (80).trim() };

        return parameters;
    }

    /** Numbers compare as numbers (the listing shows a fixed count of decimals), names as text. */
    bool sameValue (const juce::String& listed, const juce::String& written)
    {
        // Any character outside digits, '-' and '.' makes the value a name such as "Sidechain",
        // which must match exactly.
        if (! listed.containsOnly ("-.0123456789"))
            return listed == written;

        const auto a = listed.getDoubleValue(), b = written.getDoubleValue();
        // The tolerance is relative, with a floor of 1: for 4000 ms a difference up to 4 passes,
        // and for 0.6 one up to 0.001, which covers the listing's rounding to a fixed number of
        // decimals.
        return std::abs (a - b) <= 1.0e-3 * juce::jmax (1.0, std::abs (b));
    }

    double rms (const juce::AudioBuffer<float>& audio)
    {
        double sum = 0.0;

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                sum += (double) audio.getSample (c, i) * audio.getSample (c, i);

        // jmax keeps an empty buffer from dividing by zero; its RMS is then 0.
        return std::sqrt (sum / juce::jmax (1, audio.getNumChannels() * audio.getNumSamples()));
    }

    bool allFinite (const juce::AudioBuffer<float>& audio)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (c, i)))
                    return false;

        return true;
    }

    /** Loads `presetFile` into the renderer's plug-in and checks every parameter against the list:
        the preset's value where it names one, the default everywhere else. */
    void expectValuesOfTheList (const juce::File& workingDirectory, const FactoryPreset& preset, const juce::File& presetFile)
    {
        // The renderer is run once per preset with --list-params, so what gets checked is the
        // state after loading, as the plug-in itself reports it.
        const auto result = runRenderer (workingDirectory, { "--preset", presetFile.getFullPathName(), "--list-params" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto listed = listParameters (result.output);
        ASSERT_EQ (listed.size(), 14u) << result.output;

        // Catches preset values written under an ID the plug-in does not have, which the loop
        // below would never visit.
        for (const auto& [id, value] : preset.values)
            EXPECT_EQ (listed.count (id), 1u) << "unknown parameter " << id;

        for (const auto& [id, parameter] : listed)
        {
            const auto written = preset.valueOf (id);
            // An empty value from valueOf counts as the preset leaving the parameter out, so the
            // default must show.
            const auto expected = written.isNotEmpty() ? written : parameter.defaultText;
            EXPECT_TRUE (sameValue (parameter.valueText, expected))
                << id << " is " << parameter.valueText << ", the list says " << expected;
        }
    }

    /** A sung vowel, roughly: a 150 Hz sawtooth with vibrato through two formant resonances. */
    juce::AudioBuffer<float> makeVoice (int numSamples, double rate)
    {
        // Mono, at the rate and length passed in, so it lines up sample for sample with the demo
        // input.
        juce::AudioBuffer<float> voice (1, numSamples);
        double phase = 0.0, low1 = 0.0, low2 = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / rate;
            // The phase advances by the instantaneous frequency over the rate: 150 Hz plus or
            // minus 4 Hz, swung at 5 Hz.
            phase += (150.0 + 4.0 * std::sin (juce::MathConstants<double>::twoPi * 5.0 * t)) / rate;
            const auto saw = 2.0 * (phase - std::floor (phase)) - 1.0;
            // Two one-pole low-pass filters with coefficients 0.12 and 0.35 smooth the saw; the
            // mix keeps the peak at or below 0.25 × 1.5 = 0.375.
            low1 += 0.12 * (saw - low1);
            low2 += 0.35 * (saw - low2);
            voice.setSample (0, i, (float) (0.25 * (low1 + 0.5 * low2)));
        }

        return voice;
    }

    class FactoryPresets : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // createTempFile returns an unused path without creating anything, so the directory is
            // made on the next line.
            directory = juce::File::createTempFile ("hollowmere-presets-test");
            ASSERT_TRUE (directory.createDirectory());
            presets = readFactoryPresets (juce::File (HOLLOWMERE_PRESET_LIST));
        }

        void TearDown() override
        {
            directory.deleteRecursively();
        }

        static juce::File vst3PresetOf (const FactoryPreset& preset)
        {
            return juce::File (HOLLOWMERE_VST3_PRESETS).getChildFile (preset.name + ".vstpreset");
        }

        juce::File directory;
        std::vector<FactoryPreset> presets;
    };
}

// The file count check fails on both a missing preset file and an extra file not named in the
// list.
TEST_F (FactoryPresets, EachVst3PresetSetsExactlyTheValuesOfTheList)
{
    ASSERT_GE (presets.size(), 12u);
    EXPECT_EQ (juce::File (HOLLOWMERE_VST3_PRESETS).getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"),
               (int) presets.size()) << "one .vstpreset file per preset, no other";

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name.toStdString());
        EXPECT_TRUE (preset.description.isNotEmpty());
        expectValuesOfTheList (directory, preset, vst3PresetOf (preset));
    }
}

TEST_F (FactoryPresets, EachLv2PresetCarriesTheSameState)
{
    const juce::File bundle (HOLLOWMERE_LV2_BUNDLE);
    const auto data = bundle.getChildFile ("presets.ttl").loadFileAsString();
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    const juce::String pluginUri (HOLLOWMERE_LV2_URI);

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name.toStdString());
        // Every preset must use the subject URI built from the plugin URI and the preset's slug,
        // in the manifest as well as in the data file.
        const auto subject = "<" + pluginUri + "/presets/" + preset.slug() + ">";

        // The manifest names the preset and where its data is; the data file holds its state.
        const auto entry = manifest.fromFirstOccurrenceOf (subject, false, false).upToFirstOccurrenceOf (" .\n", false, false);
        EXPECT_TRUE (entry.contains ("a pset:Preset")) << "no manifest entry " << subject;
        EXPECT_TRUE (entry.contains ("rdfs:seeAlso <presets.ttl>"));

        // fromFirstOccurrenceOf gives an empty string when the subject is missing, which the
        // ASSERT below turns into a clear failure.
        const auto body = data.fromFirstOccurrenceOf (subject, false, false).upToFirstOccurrenceOf ("] .", false, false);
        ASSERT_TRUE (body.isNotEmpty()) << "no preset " << subject << " in presets.ttl";
        EXPECT_TRUE (body.contains ("lv2:appliesTo <" + pluginUri + ">"));
        EXPECT_TRUE (body.contains ("rdfs:label \"" + preset.name + "\""));
        EXPECT_TRUE (body.contains ("rdfs:comment \"" + preset.description + "\""));

        // JUCE's LV2 wrapper restores the plug-in's state block from this property.
        const auto encoded = body.fromFirstOccurrenceOf ("<" + pluginUri + ":StateString> \"", false, false)
                                 .upToFirstOccurrenceOf ("\"", false, false);
        juce::MemoryBlock block;
        // Fails if the property is missing, since the empty string between the quotes is then not
        // the state.
        ASSERT_TRUE (block.fromBase64Encoding (encoded));
        const auto stateFile = directory.getChildFile ("lv2.state");
        ASSERT_TRUE (stateFile.replaceWithData (block.getData(), block.getSize()));
        // Hands the decoded block to the renderer as a preset file, so the LV2 state passes the
        // same checks as the VST3 file.
        expectValuesOfTheList (directory, preset, stateFile);
    }
}

TEST_F (FactoryPresets, EachPresetRendersTheDemoAudiblyAndUnlikeTheDefault)
{
    juce::ChildProcess demo;
    const auto input = directory.getChildFile ("demo.wav");
    ASSERT_TRUE (demo.start (juce::StringArray { HOLLOWMERE_MAKE_DEMO, input.getFullPathName() }));
    // Waits up to 60 seconds; the existence check below catches a run that failed or timed out.
    demo.waitForProcessToFinish (60000);
    ASSERT_TRUE (input.existsAsFile());

    const auto demoInput = readWav (input);
    writeAudio (directory.getChildFile ("voice.wav"), makeVoice (demoInput.audio.getNumSamples(), demoInput.sampleRate),
                demoInput.sampleRate);

    ASSERT_EQ (runRenderer (directory, { "demo.wav", "default.wav" }).exitCode, 0);
    const auto reference = readWav (directory.getChildFile ("default.wav")).audio;
    ASSERT_GT (reference.getNumSamples(), 0);

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name.toStdString());
        juce::StringArray arguments { "--preset", vst3PresetOf (preset).getFullPathName() };

        // A preset that freezes holds what was recorded before it: as in a session where it is
        // loaded while the track plays, the chord is recorded first, then the preset's Freeze.
        const auto freeze = preset.valueOf ("seance");

        // Values of 0.01 or less count as not frozen and get no automation.
        if (freeze.getDoubleValue() > 0.01)
        {
            // The first row holds seance at 0 so the chord gets recorded, and the second row
            // switches it to the preset's value.
            directory.getChildFile ("record-first.txt").replaceWithText ("0 seance 0\n1.8 seance " + freeze + "\n");
            arguments.addArray ({ "--automate", "record-first.txt" });
        }

        // A preset that morphs toward the sidechain gets a voice there.
        if (preset.valueOf ("source") == "Sidechain")
            arguments.addArray ({ "--sidechain", "voice.wav" });

        arguments.addArray ({ "demo.wav", "preset.wav" });
        const auto result = runRenderer (directory, arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto output = readWav (directory.getChildFile ("preset.wav")).audio;
        ASSERT_EQ (output.getNumSamples(), reference.getNumSamples());
        ASSERT_TRUE (allFinite (output));

        auto difference = output;

        // Subtracts the default render channel by channel, so the difference holds only what the
        // preset changed.
        for (int c = 0; c < difference.getNumChannels(); ++c)
            difference.addFrom (c, 0, reference, c, 0, reference.getNumSamples(), -1.0f);

        const auto level = rms (output);
        // 0.01 RMS is 40 dB below full scale.
        EXPECT_GT (level, 0.01) << "silent";
        // Subtle presets differ by little on purpose: 30 dB below the signal is still plainly heard.
        EXPECT_GT (rms (difference), 0.03 * rms (reference)) << "sounds like the default";
        std::cout << "  " << preset.name << ": RMS " << juce::Decibels::gainToDecibels (level)
                  << " dB, difference from the default " << juce::Decibels::gainToDecibels (rms (difference) / rms (reference))
                  << " dB" << std::endl;
    }
}
