/*
 * Connects the host to the spectral engine. The constructor binds each parameter's atomic once.
 * Each block then gathers those values, the host tempo and the bus layout and passes them to the
 * engine. Saving writes the parameters plus the held sound's text, which is empty unless Freeze is
 * on. Restoring reads the parameters back and hands any held sound that parses to the engine. The
 * layout check allows a mono or stereo main bus with a matching input and an optional mono or
 * stereo sidechain.
 */
#include "PluginProcessor.h"

#include "ParameterIDs.h"
#include "StatePersistence.h"
#include "editor/PluginEditor.h"

namespace
{
    float load (const std::atomic<float>* value) noexcept
    {
        // Relaxed order is enough because each parameter is read on its own, with no ordering
        // against other data.
        return value->load (std::memory_order_relaxed);
    }
}

juce::AudioProcessor::BusesProperties HollowmereProcessor::makeBuses()
{
    // The main input is bus 0 and the sidechain bus 1; readBusLayout counts on this order.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

HollowmereProcessor::HollowmereProcessor()
    : juce::AudioProcessor (makeBuses()),
      apvts (*this, nullptr, "Parameters", createParameterLayout())
{
    namespace id = ParameterIDs;
    // These pointers are looked up once here, so the audio thread reads the values without a
    // lookup by ID.
    hauntValue        = apvts.getRawParameterValue (id::haunt);
    driftValue        = apvts.getRawParameterValue (id::drift);
    warpValue         = apvts.getRawParameterValue (id::warp);
    whisperValue      = apvts.getRawParameterValue (id::whisper);
    sourceValue       = apvts.getRawParameterValue (id::source);
    seanceValue       = apvts.getRawParameterValue (id::seance);
    releaseValue      = apvts.getRawParameterValue (id::release);
    wobbleShapeValue  = apvts.getRawParameterValue (id::wobbleShape);
    wobbleModeValue   = apvts.getRawParameterValue (id::wobbleMode);
    wobbleFreeMsValue = apvts.getRawParameterValue (id::wobbleFreeMs);
    inputGainValue    = apvts.getRawParameterValue (id::inputGain);
    outputGainValue   = apvts.getRawParameterValue (id::outputGain);
    dryWetValue       = apvts.getRawParameterValue (id::dryWet);
    scGainValue       = apvts.getRawParameterValue (id::scGain);
}

HollowmereProcessor::~HollowmereProcessor() = default;

const juce::String HollowmereProcessor::getName() const
{
    return "Hollowmere";
}

void HollowmereProcessor::prepareToPlay (double sampleRate, int)
{
    // The rate is stored first because readParameters copies it into the settings handed to
    // prepare.
    currentSampleRate.store (sampleRate);
    // With a sidechain, the buffer holds more channels than the outputs (for example 4 inputs for
    // 2 outputs), so the engine is told both counts.
    const auto bufferChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
    engine.prepare (getTotalNumOutputChannels(), bufferChannels, readParameters());
    setLatencySamples (EngineConstants::latencySamples);
}

void HollowmereProcessor::releaseResources()
{
}

BlockSettings HollowmereProcessor::readBlockSettings()
{
    // The tempo is read first so this block's settings carry the current bpm. readParameters
    // alone, used by prepare and save, takes the last stored value.
    readHostTempo();
    return readParameters();
}

BlockSettings HollowmereProcessor::readParameters() const
{
    BlockSettings s;
    s.haunt = load (hauntValue);
    s.drift = load (driftValue);
    s.warp = load (warpValue);
    s.whisper = load (whisperValue);
    s.source = load (sourceValue);
    s.seance = load (seanceValue);
    s.release = load (releaseValue);
    s.wobbleShape = load (wobbleShapeValue);
    s.wobbleMode = load (wobbleModeValue);
    s.wobbleFreeMs = load (wobbleFreeMsValue);
    s.inputGainDb = load (inputGainValue);
    s.outputGainDb = load (outputGainValue);
    s.scGainDb = load (scGainValue);
    s.dryWet = load (dryWetValue);
    s.hostBpm = hostBpm.load();
    s.sampleRate = static_cast<float> (currentSampleRate.load());
    return s;
}

void HollowmereProcessor::readHostTempo()
{
    // If the play head, the position or the bpm is missing, hostBpm keeps its last value, which
    // starts at 120.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                hostBpm.store (static_cast<float> (*bpm));
}

BusLayoutInfo HollowmereProcessor::readBusLayout() const
{
    BusLayoutInfo layout;
    layout.totalOutputChannels = getTotalNumOutputChannels();
    // A count of zero stands for a bus the processor does not have.
    layout.mainInputChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    layout.sidechainChannels = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;
    return layout;
}

void HollowmereProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Denormals are flushed for the whole block.
    const juce::ScopedNoDenormals noDenormals;
    engine.process (buffer, readBusLayout(), readBlockSettings(), feeds);
}

void HollowmereProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    // Bypass still runs through the engine with the same layout and settings, but without the
    // display feeds.
    engine.processBypassed (buffer, readBusLayout(), readBlockSettings());
}

double HollowmereProcessor::getTailLengthSeconds() const { return 0.0; }
bool HollowmereProcessor::acceptsMidi() const { return false; }
bool HollowmereProcessor::producesMidi() const { return false; }
bool HollowmereProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* HollowmereProcessor::createEditor()
{
    // JUCE takes ownership of the returned editor.
    return new HollowmereEditor (*this);
}

bool HollowmereProcessor::hasEditor() const { return true; }

int HollowmereProcessor::getNumPrograms() { return 1; }
int HollowmereProcessor::getCurrentProgram() { return 0; }
void HollowmereProcessor::setCurrentProgram (int) {}

const juce::String HollowmereProcessor::getProgramName (int index)
{
    // The one program is named: VST3 validators report a nameless program as an error.
    return index == 0 ? juce::String ("Default") : juce::String();
}

void HollowmereProcessor::changeProgramName (int, const juce::String&) {}

void HollowmereProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // A block saved while frozen keeps the held sound: the frozen moment is part of the project.
    const auto frozen = ScrubSettings::fromBlock (readParameters()).frozen;
    // textForSave never returns null: it returns either the shared empty string or the cached
    // text.
    StatePersistence::save (apvts, destination, *heldSound.textForSave (frozen));
}

void HollowmereProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The parameters restore whatever the held sound holds; a bad sound is ignored and the
    // history stays as it was, as with a block that carries none.
    std::unique_ptr<juce::XmlElement> heldElement;

    // A failed restore, or a block without a held element, returns here and leaves the history
    // untouched.
    if (! StatePersistence::restore (apvts, data, sizeInBytes, HeldSoundState::tag, &heldElement) || heldElement == nullptr)
        return;

    HeldMaterial material;

    // A held element that fails to parse is dropped, and the engine keeps its current material.
    if (HeldSoundState::parse (*heldElement, material))
        engine.restoreHeldMaterial (std::move (material));
}

bool HollowmereProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto output = layouts.getMainOutputChannelSet();

    if (output != mono && output != stereo)
        return false;

    // The main input must match the output, so mono in with stereo out is rejected.
    if (layouts.getMainInputChannelSet() != output)
        return false;

    // The sidechain is checked only when the host offers a second input bus, and a disabled
    // sidechain is accepted.
    if (layouts.inputBuses.size() > 1)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);

        if (! sidechain.isDisabled() && sidechain != mono && sidechain != stereo)
            return false;
    }

    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HollowmereProcessor();
}
