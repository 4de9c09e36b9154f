/*
 * Parses the factory preset text file line by line into FactoryPreset records; slug() and
 * valueOf() serve both the parser's duplicate checks and its callers. Every line is trimmed. A
 * bracketed header opens a preset, and description and parameter lines attach to the most recent
 * one. checkComplete runs before each new header and once at the end, so each preset is checked
 * for a description when it closes. Any error throws with the file name and line number.
 */
#include "PresetList.h"

#include <stdexcept>

juce::String FactoryPreset::slug() const
{
    juce::String result;

    // Lower-cased ASCII letters and digits are kept, and any run of other characters, non-ASCII
    // letters included, becomes one '-'. None is added before the first kept character. Example:
    // "Ghost (v2)!" builds "ghost-v2-", which the trim turns into "ghost-v2".
    for (auto c : name.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            result += c;
        else if (result.isNotEmpty() && ! result.endsWithChar ('-'))
            result += '-';
    }

    return result.trimCharactersAtEnd ("-");
}

juce::String FactoryPreset::valueOf (const juce::String& id) const
{
    // Scans in written order and returns the first match. An empty result can stand for absent
    // because the parser refuses empty values.
    for (const auto& [key, value] : values)
        if (key == id)
            return value;

    return {};
}

std::vector<FactoryPreset> readFactoryPresets (const juce::File& file)
{
    if (! file.existsAsFile())
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

    juce::StringArray lines;
    file.readLines (lines);

    std::vector<FactoryPreset> presets;

    const auto fail = [&file] (int lineNumber, const juce::String& message)
    {
        throw std::runtime_error ((file.getFileName() + ":" + juce::String (lineNumber) + ": " + message).toStdString());
    };

    const auto checkComplete = [&] (int lineNumber)
    {
        if (! presets.empty() && presets.back().description.isEmpty())
            fail (lineNumber, "preset '" + presets.back().name + "' has no description line");
    };

    for (int index = 0; index < lines.size(); ++index)
    {
        const auto lineNumber = index + 1;
        const auto line = lines[index].trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        if (line.startsWithChar ('[') && line.endsWithChar (']'))
        {
            checkComplete (lineNumber);
            const auto name = line.substring (1, line.length() - 1).trim();

            if (name.isEmpty())
                fail (lineNumber, "a preset needs a name");

            // Slugs are compared as well because they become file names and URIs. "Dark Room" and
            // "dark-room" share a slug, so the second one is refused.
            for (const auto& preset : presets)
                if (preset.name == name || preset.slug() == FactoryPreset { name, {}, {} }.slug())
                    fail (lineNumber, "a second preset named '" + name + "'");

            presets.push_back ({ name, {}, {} });
            continue;
        }

        if (presets.empty())
            fail (lineNumber, "expected a preset name in brackets");

        auto& preset = presets.back();

        // Tested before the '=' check, so a description may itself contain '='.
        if (line.startsWith ("description:"))
        {
            if (preset.description.isNotEmpty())
                fail (lineNumber, "a second description for '" + preset.name + "'");

            preset.description = line.fromFirstOccurrenceOf (":", false, false).trim();

            if (preset.description.isEmpty())
                fail (lineNumber, "an empty description");

            continue;
        }

        if (! line.containsChar ('='))
            fail (lineNumber, "expected 'ID = value', 'description: ...' or '[Name]'");

        // Split at the first '=', so a value may contain further '=' characters.
        const auto id = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();

        if (id.isEmpty() || value.isEmpty())
            fail (lineNumber, "expected 'ID = value'");

        if (preset.valueOf (id).isNotEmpty())
            fail (lineNumber, "'" + id + "' given twice in '" + preset.name + "'");

        preset.values.emplace_back (id, value);
    }

    // A preset still lacking a description at the end is reported against the last line's number.
    checkComplete (lines.size());

    if (presets.empty())
        throw std::runtime_error (file.getFileName().toStdString() + " holds no preset");

    return presets;
}
