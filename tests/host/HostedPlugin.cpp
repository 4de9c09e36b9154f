/*
 * Loads a VST3 bundle through JUCE's own VST3 hosting, finds its parameters by the plug-in's
 * string IDs, and plays buffers through an instance block by block. The HostedPluginTest fixture
 * builds on these helpers. SetUp loads a fresh instance at the fixture's rate and block size. A
 * test sets parameters, then calls prepare, which waits on the message loop for the latency,
 * before it processes anything. TearDown releases resources before the instance is destroyed.
 */
#include "HostedPlugin.h"

namespace HostedPlugin
{
    juce::File builtBundle()
    {
        // A non-empty environment variable wins; otherwise the path compiled in as
        // HOLLOWMERE_VST3_BUNDLE is used.
        const auto installed = juce::SystemStats::getEnvironmentVariable ("HOLLOWMERE_TEST_VST3_BUNDLE", {});
        return juce::File (installed.isNotEmpty() ? installed : juce::String (HOLLOWMERE_VST3_BUNDLE));
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate,
                                                     int blockSize, juce::String& error)
    {
        if (! bundle.exists())
        {
            error = "no VST3 bundle at " + bundle.getFullPathName();
            return {};
        }

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, bundle.getFullPathName());

        if (descriptions.isEmpty())
        {
            error = "no plug-in class found in " + bundle.getFullPathName();
            return {};
        }

        // Only the first class found is instantiated; any further classes in the bundle are
        // ignored.
        auto instance = format.createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, error);

        // The format can fail without filling `error`, so a fallback reason guarantees that
        // callers always have something to print.
        if (instance == nullptr && error.isEmpty())
            error = "the plug-in in " + bundle.getFullPathName() + " could not be instantiated";

        return instance;
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
    {
        // JUCE's VST3 wrapper keeps the top bit clear for hosts that reject negative IDs.
        const auto vstId = static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu;

        // Only hosted parameters carry a string ID, so others are skipped; the masked hash is
        // compared as its decimal text, so a hash of 0x80000005 would match "5".
        for (auto* parameter : plugin.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getParameterID() == juce::String (vstId))
                    return parameter;

        return nullptr;
    }

    juce::AudioBuffer<float> process (juce::AudioPluginInstance& plugin,
                                      const juce::AudioBuffer<float>& input, int blockSize, bool bypassed)
    {
        const auto numSamples = input.getNumSamples();
        const auto mainIn = plugin.getMainBusNumInputChannels();
        const auto mainOut = plugin.getMainBusNumOutputChannels();
        // The buffer spans every bus, sidechain included, as processBlock expects; because it is
        // cleared, channels beyond the main input stay silent.
        const auto width = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());

        juce::AudioBuffer<float> io (width, numSamples);
        io.clear();

        // Input channels beyond the main bus's count are dropped.
        for (int c = 0; c < juce::jmin (mainIn, input.getNumChannels()); ++c)
            io.copyFrom (c, 0, input, c, 0, numSamples);

        juce::MidiBuffer midi;

        // The last block may be shorter: 1000 samples in blocks of 512 give 512 then 488.
        // blockSize must be above zero, or start never advances.
        for (int start = 0; start < numSamples; start += blockSize)
        {
            // This buffer refers into io's channels at offset start, so processing happens in
            // place in io.
            juce::AudioBuffer<float> block (io.getArrayOfWritePointers(), width, start,
                                            juce::jmin (blockSize, numSamples - start));

            if (bypassed)
                plugin.processBlockBypassed (block, midi);
            else
                plugin.processBlock (block, midi);
        }

        // Only the main output bus is returned; any other output channels are discarded.
        juce::AudioBuffer<float> output (mainOut, numSamples);

        for (int c = 0; c < mainOut; ++c)
            output.copyFrom (c, 0, io, c, 0, numSamples);

        return output;
    }
}

void HostedPluginTest::SetUp()
{
    juce::String error;
    plugin = HostedPlugin::load (HostedPlugin::builtBundle(), sampleRate, blockSize, error);
    // A fatal failure here skips the test body, so tests can assume a loaded plugin.
    ASSERT_NE (plugin, nullptr) << error;
}

void HostedPluginTest::TearDown()
{
    // Null when SetUp's load failed.
    if (plugin != nullptr)
        plugin->releaseResources();

    plugin.reset();
}

void HostedPluginTest::prepare (double rate, int maximumBlockSize)
{
    plugin->prepareToPlay (rate, maximumBlockSize);

    // The latency arrives through the message loop; give it up to two seconds.
    for (int waited = 0; waited < 2000 && plugin->getLatencySamples() == 0; waited += 20)
        HostedPlugin::pumpMessages (20);
}

void HostedPluginTest::setParameterText (const juce::String& id, const juce::String& text)
{
    auto* parameter = HostedPlugin::findParameter (*plugin, id);
    ASSERT_NE (parameter, nullptr) << "no hosted parameter with ID " << id;
    // getValueForText turns the real-unit text into the normalised 0..1 value that the host side
    // sets.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
}
