#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** One factory preset as the preset list gives it. */
struct FactoryPreset
{
    juce::String name;
    juce::String description;

    /** Parameter IDs and values in real units (a choice by its name), in the order written. */
    std::vector<std::pair<juce::String, juce::String>> values;

    /** The value given for `id`, or an empty string. */
    juce::String valueOf (const juce::String& id) const;

    /** A name fit for file names and URIs: lower case, words joined by '-'. */
    juce::String slug() const;
};

/**
    Reads the factory preset list: a "[Name]" line opens a preset, "description: ..." gives its
    one-line description, "ID = value" lines give its parameters; '#' starts a comment line.
    Throws std::runtime_error naming the line for anything else, a preset without a description,
    a parameter given twice, or two presets of one name.
*/
std::vector<FactoryPreset> readFactoryPresets (const juce::File& file);
