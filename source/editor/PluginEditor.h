#pragma once

#include "AboutOverlay.h"
#include "FocusMark.h"
#include "IconPanel.h"
#include "KeyboardButton.h"
#include "MeterStrip.h"
#include "NimbreLookAndFeel.h"
#include "NimbreReleaseLookAndFeel.h"
#include "ParameterSlider.h"
#include "SpectrumView.h"

#include "engine/EngineConstants.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

class HollowmereProcessor;

/**
    The plug-in window. Everything is laid out and painted on a fixed canvas of 640 x 540 logical
    units; at other window sizes each child gets one uniform scale transform (`uiScale`), so the
    whole interface scales as one picture.

    Arrays of five follow the icon order haunt, whisper, seance (Freeze), drift (Blur), warp
    (Drive); arrays of six meter values follow input L/R, sidechain L/R, output L/R; arrays of
    three follow input, sidechain, output.

    What moves is drawn by three layers laid over the whole canvas, each repainting only what it
    changed: the meters (`MeterStrip`), the spectrum display (`SpectrumView`) and the lower panel
    with the icons (`IconPanel`). The editor itself paints the still background from an image
    rendered once per size, and the wobble trail over the children. One 33 ms timer steps every
    animation and hands each layer its feeds; when nothing moves, nothing is repainted.

    Every control works from the keyboard and speaks to screen readers (EditorAccessibility.cpp):
    Tab visits them in reading order, and a focus mark (`FocusMark`) shows which has the keyboard
    while the keyboard is in use.

    Member order matters for destruction: each attachment is declared after its slider, the
    look-and-feels before the knobs that use them, and the focus mark after every control.
*/
class HollowmereEditor final : public juce::AudioProcessorEditor,
                               private juce::Timer
{
public:
    explicit HollowmereEditor (HollowmereProcessor& p);
    ~HollowmereEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** With the window itself focused, Tab and Shift+Tab enter the controls; every other key
        goes on to the host. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Keeps the window within `usableArea` (a screen's area without its task bars), at the
        fixed aspect ratio; a window already larger shrinks to fit. Called whenever the editor
        goes onto a screen. */
    void limitToScreenArea (juce::Rectangle<int> usableArea);

    /** Polls the processor's feeds, steps the ballistics and animations, and repaints what they
        changed. */
    void timerCallback() override;

    /** Whether the refresh timer runs, and its period in milliseconds. */
    using juce::Timer::isTimerRunning;
    using juce::Timer::getTimerInterval;

    static constexpr int numIcons = 5;
    static constexpr int numMeters = 3;

    /** Rectangles on the 640 x 540 canvas, set when the editor is laid out. The layers are
        handed their parts (meter rows, sidechain lamp, spectrum strip, icon squares); the editor
        paints the logo, and clicks and hovers are tested against the lamps, the sidechain
        caption and the whole sidechain row. */
    struct CanvasLayout
    {
        juce::Rectangle<int> logo, spectrum;
        std::array<juce::Rectangle<int>, numMeters> meters, clipLamps;
        juce::Rectangle<int> sidechainLamp, sidechainCaption, sidechainRow;
        std::array<juce::Rectangle<int>, numIcons> icons;
    };

    const CanvasLayout& getLayout() const noexcept { return layout; }

    /** How many ticks of wobble the trail around the Freeze dial shows. */
    static constexpr int trailLength = 30;

    /** The wobble positions the trail shows, oldest first: one a tick, 0 for a tick while Freeze
        was off. */
    std::array<float, trailLength> getWobbleTrail() const;

    /** Decodes a PNG and recolours it: every pixel becomes `colour` with the decoded pixel's
        alpha. Gives an invalid image when the data does not decode. */
    static juce::Image makeTintedIcon (juce::Colour colour, const void* data, int size);

    /** Transparent click target over the logo; for the keyboard, the button that opens the
        about panel. */
    class LogoClickArea : public KeyboardButton
    {
    public:
        LogoClickArea() : KeyboardButton (juce::AccessibilityRole::button) {}
        ~LogoClickArea() override = default;

        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics&) override;

        std::function<void()> onClick;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoClickArea)
    };

    /** The wave button on the wobble-rate knob; it cycles the wobble shape. */
    class WobbleShapeButton : public KeyboardButton
    {
    public:
        explicit WobbleShapeButton (HollowmereProcessor& p);
        ~WobbleShapeButton() override = default;

        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        /** Names of the wobble shapes, by index of the shape parameter. */
        static const std::array<const char*, 3> shapeNames;

        /** The editor's help line; not owned, null until the editor sets it. */
        juce::Label* helpLabel = nullptr;

        /** The help text naming the current shape. */
        juce::String currentHelpText() const;

    private:
        /** Names the current shape on the help line, while the wobble runs. */
        void showHelp();

        /** Steps the shape on, 0 -> 1 -> 2 -> 0, while the wobble runs. */
        void cycleShape();

        HollowmereProcessor& processorRef;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WobbleShapeButton)
    };

    /** The padlock on the wobble-rate knob; it switches the wobble between sync and free. */
    class WobbleSyncFreeButton : public KeyboardButton
    {
    public:
        explicit WobbleSyncFreeButton (HollowmereProcessor& p);
        ~WobbleSyncFreeButton() override = default;

        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        /** The editor's help line; not owned, null until the editor sets it. */
        juce::Label* helpLabel = nullptr;

        /** The help text describing the current mode. */
        juce::String currentHelpText() const;

    private:
        /** Describes the current mode on the help line. */
        void showHelp();

        /** Switches between sync and free. */
        void switchMode();

        HollowmereProcessor& processorRef;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WobbleSyncFreeButton)
    };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    /** What the wobble trail draws; its area is repainted when this changes. */
    struct TrailPicture
    {
        bool shown = false;
        float freeze = 0.0f;
        std::array<float, trailLength> oldestFirst {};

        bool operator== (const TrailPicture& other) const noexcept;
    };

    static std::array<juce::Image, numIcons> makeIconSources();

    void layOutIcons();
    void followSidechain (bool sidechainActive);
    void updateWobbleControls();
    void advanceTrail (float wobbleDisplay);
    void setSidechainEnabled (bool enabled);

    /** The sidechain switch: flips the source between the input and the sidechain, as one
        change gesture. */
    void toggleSidechain();

    /** Titles, descriptions, values, the Tab order and the focus mark of every control. */
    void setUpKeyboardAndScreenReaders();

    TrailPicture trailPicture() const;

    /** Where the wobble trail draws `picture` around the Freeze dial, in pixels. */
    juce::Rectangle<int> trailArea (const TrailPicture& picture) const;

    /** The still part of the picture: backdrop, header, logo, upper panel and resize grip. */
    void paintBackground (juce::Graphics& g) const;

    HollowmereProcessor& processorRef;

    juce::Image logoImage;
    LogoClickArea logoArea;

    NimbreLookAndFeel mainLook;
    NimbreReleaseLookAndFeel releaseKnobLook;
    NimbreReleaseLookAndFeel freeRateKnobLook;
    NimbreReleaseLookAndFeel dryWetKnobLook;

    AboutOverlay aboutOverlay;

    ParameterSlider seanceKnob;
    ParameterSlider releaseKnob;
    ParameterSlider wobbleFreeKnob;
    ParameterSlider hauntKnob;
    ParameterSlider driftKnob;
    ParameterSlider warpKnob;
    ParameterSlider whisperKnob;
    ParameterSlider dryWetKnob;

    juce::Label hauntLabel { {}, "Haunt" };
    juce::Label whisperLabel { {}, "Whisper" };
    juce::Label freezeLabel { {}, "Freeze" };
    juce::Label blurLabel { {}, "Blur" };
    juce::Label driveLabel { {}, "Drive" };

    std::array<std::unique_ptr<SliderAttachment>, 8> knobAttachments;

    /** The processor's `sidechainActive` as seen at the previous tick (or at opening). */
    bool lastSidechainActive = false;

    /** Invisible sliders over the meters; the meters under them are drawn by `meterStrip`. */
    ParameterSlider inputGainSlider;
    ParameterSlider scGainSlider;
    ParameterSlider outputGainSlider;

    std::array<std::unique_ptr<SliderAttachment>, 3> gainAttachments;

    MeterStrip meterStrip { inputGainSlider, scGainSlider, outputGainSlider };
    SpectrumView spectrumView;
    IconPanel iconPanel { makeIconSources() };

    /** Ring of recent wobble display values; `wobbleTrailPos` is the next (oldest) slot. */
    std::array<float, trailLength> wobbleTrail {};
    int wobbleTrailPos = 0;
    TrailPicture drawnTrail;

    /** The wobble buttons' drawing depends on these parameters: rate step, shape, free mode. */
    std::array<int, 3> drawnButtonLook { -1, -1, -1 };

    CanvasLayout layout;

    float smoothedMix = 0.0f;

    /** The background at the size in physical pixels it was last painted at. */
    juce::Image background;

    juce::Label helpLabel;

    juce::ComponentBoundsConstrainer sizeConstrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;

    /** Window width / 640. */
    float uiScale = 1.0f;

    WobbleShapeButton shapeButton;
    WobbleSyncFreeButton syncFreeButton;

    /** The sidechain lamp and its caption for the keyboard and screen readers. It draws nothing
        and takes no clicks: the meters draw the lamp, and the editor takes its clicks. */
    KeyboardButton sidechainSwitch { juce::AccessibilityRole::toggleButton };

    FocusMark focusMark;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HollowmereEditor)
};
