#include "HostedPlugin.h"
#include "../support/SignalMeasures.h"

#include <array>

/*
    A project saved while frozen and opened again, as a DAW does it: the new instance gets the
    host's state before its first prepare, and haunting noise toward the frozen chord makes the
    chord's partials stand out of the noise as they did before the project was closed.
*/
namespace
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    constexpr std::array<double, 3> chord { 261.63, 329.63, 392.0 };

    juce::AudioBuffer<float> chordSound (int numSamples)
    {
        juce::AudioBuffer<float> sound (2, numSamples);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                double sum = 0.0;

                for (auto f : chord)
                    sum += 0.2 * std::sin (juce::MathConstants<double>::twoPi * f * i / rate);

                sound.setSample (c, i, (float) sum);
            }

        return sound;
    }

    juce::AudioBuffer<float> noise (int numSamples)
    {
        juce::AudioBuffer<float> sound (2, numSamples);
        juce::Random random (21);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                sound.setSample (c, i, random.nextFloat() * 0.6f - 0.3f);

        return sound;
    }

    /** How far each partial of the chord stands out of the noise in the last three seconds of
        `output`, left channel, in dB. */
    std::array<double, 3> partialsOverNoise (const juce::AudioBuffer<float>& output)
    {
        const auto length = (int) (3.0 * rate);
        std::array<double, 3> result {};

        for (size_t k = 0; k < chord.size(); ++k)
            result[k] = SignalMeasures::toneOverNoiseDb (output.getReadPointer (0), output.getNumSamples() - length,
                                                         length, chord[k], rate);

        return result;
    }

    using Loader = std::unique_ptr<juce::AudioPluginInstance> (*)();

    std::unique_ptr<juce::AudioPluginInstance> loadVst3()
    {
        juce::String error;
        auto instance = HostedPlugin::load (HostedPlugin::builtBundle(), rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

   #if defined (HOLLOWMERE_LV2_BUNDLE) && JUCE_PLUGINHOST_LV2
    /** The built LV2 bundle through the framework's LV2 hosting, which keeps state with lilv. */
    std::unique_ptr<juce::AudioPluginInstance> loadLv2()
    {
        static juce::LV2PluginFormat format;
        static const auto found = format.searchPathsForPlugins (juce::FileSearchPath (juce::File (HOLLOWMERE_LV2_BUNDLE)
                                                                                         .getParentDirectory().getFullPathName()),
                                                                false, false);
        EXPECT_TRUE (found.contains (HOLLOWMERE_LV2_URI)) << found.joinIntoString (", ");

        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, HOLLOWMERE_LV2_URI);

        if (descriptions.isEmpty())
            return {};

        juce::String error;
        auto instance = format.createInstanceFromDescription (*descriptions.getFirst(), rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
   #endif

    /** Sets a parameter by its name, as the host shows it (the formats number them differently). */
    void setText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (64) == name)
                return parameter->setValueNotifyingHost (parameter->getValueForText (text));

        ADD_FAILURE() << "no parameter named " << name;
    }
}

class HostedHeldSound : public ::testing::TestWithParam<std::pair<const char*, Loader>> {};

TEST_P (HostedHeldSound, AReopenedProjectHauntsNoiseTowardTheFrozenChordAsBefore)
{
    const auto loadInstance = GetParam().second;
    const auto after = noise ((int) (5.0 * rate));

    // The session: a chord recorded, Freeze at haunt 0.9, noise after it; then the project is saved.
    auto original = loadInstance();
    ASSERT_NE (original, nullptr);
    original->prepareToPlay (rate, block);
    setText (*original, "Haunt", "0.9");
    // The chord lasts a whole number of blocks and hops, so the reopened project cuts the noise into
    // the same frames as the session did.
    HostedPlugin::process (*original, chordSound (130 * block), block);
    setText (*original, "Freeze", "0.5");
    const auto played = partialsOverNoise (HostedPlugin::process (*original, after, block));

    juce::MemoryBlock project;
    original->getStateInformation (project);
    original->releaseResources();

    // The project opened again: the state arrives before the first prepare.
    auto reopened = loadInstance();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (project.getData(), (int) project.getSize());
    reopened->prepareToPlay (rate, block);
    const auto replayed = partialsOverNoise (HostedPlugin::process (*reopened, after, block));
    reopened->releaseResources();

    // The same parameters without the sound: nothing was recorded, so nothing stands out.
    auto empty = loadInstance();
    ASSERT_NE (empty, nullptr);
    empty->prepareToPlay (rate, block);
    setText (*empty, "Haunt", "0.9");
    setText (*empty, "Freeze", "0.5");
    const auto unhaunted = partialsOverNoise (HostedPlugin::process (*empty, after, block));
    empty->releaseResources();

    for (size_t k = 0; k < chord.size(); ++k)
    {
        ::testing::Test::RecordProperty ("partial" + std::to_string (k) + "Db",
                                         juce::String (played[k], 2).toStdString() + " / " + juce::String (replayed[k], 2).toStdString()
                                         + " / " + juce::String (unhaunted[k], 2).toStdString());
        EXPECT_GT (played[k], 10.0) << chord[k] << " Hz";
        EXPECT_NEAR (replayed[k], played[k], 1.0) << chord[k] << " Hz";
        EXPECT_LT (unhaunted[k], 3.0) << chord[k] << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedHeldSound, ::testing::Values (
    std::make_pair ("VST3", &loadVst3)
   #if defined (HOLLOWMERE_LV2_BUNDLE) && JUCE_PLUGINHOST_LV2
  , std::make_pair ("LV2", &loadLv2)
   #endif
    ), [] (const auto& info) { return std::string (info.param.first); });
