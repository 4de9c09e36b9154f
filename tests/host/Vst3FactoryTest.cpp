/*
 * Checks the plug-in's VST3 factory the way a Linux host meets it. OpenModule loads the built
 * bundle's shared library, calls its entry point and later its exit point, and hands out
 * factories. The Vst3Factory fixture takes one factory and its IPluginFactory2 and IPluginFactory3
 * interfaces for each test, and releases all three before the module unloads. The tests compare
 * the reported factory and class info with fixed expectations, probe out-of-range and null
 * arguments, create the compatibility object, and check that the bundle's moduleinfo.json matches
 * what the factory reports at run time.
 */
#include "HostedPlugin.h"

#include "moduleinfo/StringStream.h"
#include "vst3/PluginCompatibility.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <array>
#include <string>

namespace
{
    using Steinberg::IPluginFactory;
    using Steinberg::IPluginFactory2;
    using Steinberg::IPluginFactory3;

    /** The bundle's module opened as a host opens it on Linux: dlopen, then ModuleEntry. */
    class OpenModule
    {
    public:
        // Builds the library path from the bundle's own name, so a bundle X.vst3 must hold
        // Contents/x86_64-linux/X.so; if dlopen fails, handle stays null and entered stays false.
        explicit OpenModule (const juce::File& bundle)
        {
            const auto library = bundle.getChildFile ("Contents/x86_64-linux")
                                       .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
            // RTLD_NOW resolves every symbol at load time, so a missing dependency shows up here
            // as a null handle rather than as a failure in a later call.
            handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

            if (handle == nullptr)
                return;

            using EntryFunction = bool (*) (void*);

            // A module without ModuleEntry stays loaded but never counts as entered, which makes
            // SetUp fail and keeps the destructor from calling ModuleExit.
            if (auto* entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry")))
                entered = entry (handle);
        }

        // Calls ModuleExit only when ModuleEntry succeeded, and always calls it before dlclose,
        // because the exit function lives in the library being closed.
        ~OpenModule()
        {
            if (handle == nullptr)
                return;

            using ExitFunction = bool (*)();

            if (entered)
                if (auto* exit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit")))
                    exit();

            dlclose (handle);
        }

        // Each call asks the module's GetPluginFactory for a factory and returns it as is; the
        // caller owns that reference and must release it. Returns null when the symbol is absent.
        IPluginFactory* createFactory() const
        {
            using FactoryFunction = IPluginFactory* (PLUGIN_API*)();
            auto* function = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
            return function != nullptr ? function() : nullptr;
        }

        void* handle = nullptr;
        bool entered = false;

        JUCE_DECLARE_NON_COPYABLE (OpenModule)
    };

    using IdBytes = std::array<unsigned char, 16>;

    // Copies the 16 raw bytes of a TUID into a std::array, so that class IDs compare with == and
    // gtest can print them when they differ.
    IdBytes idBytes (const Steinberg::TUID id)
    {
        IdBytes bytes {};
        std::memcpy (bytes.data(), id, bytes.size());
        return bytes;
    }

    // The caller gives the first eight bytes and the last eight are always the characters of
    // codes, so all expected IDs share the same second half.
    IdBytes expectedId (std::initializer_list<unsigned char> firstEight)
    {
        IdBytes bytes {};
        std::copy (firstEight.begin(), firstEight.end(), bytes.begin());
        // The literal has nine chars including its terminator; only the first eight are copied.
        const char codes[] = "BkfdHlmr";
        std::copy (codes, codes + 8, bytes.begin() + 8);
        return bytes;
    }

    // Formats all 16 bytes as 32 uppercase hex digits with no separators (group size 0), the form
    // the CID field of moduleinfo.json is compared against.
    juce::String hexId (const Steinberg::TUID id)
    {
        return juce::String::toHexString (id, 16, 0).toUpperCase();
    }

    // Reads the UTF-16 text up to its terminating zero, so it depends on the SDK's fixed-size
    // char16 fields being zero-terminated.
    juce::String fromUtf16 (const Steinberg::char16* text)
    {
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }

    // One row of what a class index must report; subCategories is the raw '|'-joined string, and
    // it is empty for a class with no subcategory.
    struct ExpectedClass
    {
        IdBytes id;
        const char* category;
        const char* subCategories;
    };

    // Hosts store projects and presets by these identifiers: they never change.
    const ExpectedClass expectedClasses[] = {
        { expectedId ({ 0xab, 0xcd, 0xef, 0x01, 0x91, 0x82, 0xfa, 0xeb }), "Audio Module Class", "Fx" },
        { expectedId ({ 0xab, 0xcd, 0xef, 0x01, 0x12, 0x34, 0xab, 0xcd }), "Component Controller Class", "Fx" },
        { expectedId ({ 0xab, 0xcd, 0xef, 0x01, 0xc0, 0xde, 0xf0, 0x0d }), "Plugin Compatibility Class", "" },
    };

    /** The built module, opened, and one factory from it with all three of its interfaces. */
    class Vst3Factory : public ::testing::Test
    {
    protected:
        // Each ASSERT returns from SetUp on failure, which leaves the later pointers null;
        // TearDown skips those null pointers when it releases.
        void SetUp() override
        {
            // dlerror gives the loader's reason when dlopen returned null.
            ASSERT_NE (module.handle, nullptr) << dlerror();
            ASSERT_TRUE (module.entered);

            factory = module.createFactory();
            ASSERT_NE (factory, nullptr);
            // Each successful queryInterface adds its own reference, which is why TearDown
            // releases three pointers and not one.
            ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);
            ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory3_iid, reinterpret_cast<void**> (&factory3)), Steinberg::kResultOk);
        }

        // Releases in the reverse order of acquisition; this runs before the module member is
        // destroyed, so every release reaches code that is still loaded.
        void TearDown() override
        {
            for (auto* reference : { static_cast<Steinberg::FUnknown*> (factory3),
                                     static_cast<Steinberg::FUnknown*> (factory2),
                                     static_cast<Steinberg::FUnknown*> (factory) })
                if (reference != nullptr)
                    reference->release();
        }

        // Declared first, so it is constructed before the factory pointers are used and destroyed
        // only after TearDown has released them.
        OpenModule module { HostedPlugin::builtBundle() };
        IPluginFactory* factory = nullptr;
        IPluginFactory2* factory2 = nullptr;
        IPluginFactory3* factory3 = nullptr;
    };
}

// Checks all three ways a host reads class info, because a host may use any one of them and each
// must give the same ID, category and strings.
TEST_F (Vst3Factory, CarriesTheIdentityHostsStoreProjectsBy)
{
    Steinberg::PFactoryInfo factoryInfo {};
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Brackenfold");
    EXPECT_STREQ (factoryInfo.url, "");
    EXPECT_STREQ (factoryInfo.email, "");
    // 16 is PFactoryInfo::kUnicode alone; no discardable or license-check bit may be set.
    EXPECT_EQ (factoryInfo.flags, 16);

    ASSERT_EQ (factory->countClasses(), 3);

    for (int index = 0; index < 3; ++index)
    {
        SCOPED_TRACE ("class " + std::to_string (index));
        const auto& expected = expectedClasses[index];

        Steinberg::PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (index, &info), Steinberg::kResultOk);
        EXPECT_EQ (idBytes (info.cid), expected.id);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.subCategories, expected.subCategories);
        // 0x7fffffff is the SDK's kManyInstances.
        EXPECT_EQ (info.cardinality, 0x7fffffff);
        EXPECT_STREQ (info.name, "Hollowmere");
        // The classic PClassInfo has no subCategories field, so only the ID, category, name and
        // cardinality can be compared on it.
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.vendor, "Brackenfold");
        EXPECT_STREQ (info.version, "1.0.0");
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.2");

        Steinberg::PClassInfo basic {};
        ASSERT_EQ (factory->getClassInfo (index, &basic), Steinberg::kResultOk);
        EXPECT_EQ (idBytes (basic.cid), expected.id);
        EXPECT_STREQ (basic.category, expected.category);
        EXPECT_STREQ (basic.name, "Hollowmere");
        EXPECT_EQ (basic.cardinality, 0x7fffffff);

        Steinberg::PClassInfoW wide {};
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &wide), Steinberg::kResultOk);
        EXPECT_EQ (idBytes (wide.cid), expected.id);
        EXPECT_STREQ (wide.category, expected.category);
        EXPECT_STREQ (wide.subCategories, expected.subCategories);
        EXPECT_EQ (fromUtf16 (wide.name), "Hollowmere");
        EXPECT_EQ (fromUtf16 (wide.vendor), "Brackenfold");
        EXPECT_EQ (fromUtf16 (wide.version), "1.0.0");
        EXPECT_EQ (fromUtf16 (wide.sdkVersion), "VST 3.7.2");
    }
}

// Covers a negative index, the first index past the end (3), the next one, and a large value, for
// each of the three info calls.
TEST_F (Vst3Factory, RefusesClassIndicesOutsideItsList)
{
    for (const int index : { -1, 3, 4, 1 << 20 })
    {
        SCOPED_TRACE ("index " + std::to_string (index));
        Steinberg::PClassInfo basic {};
        Steinberg::PClassInfo2 info {};
        Steinberg::PClassInfoW wide {};
        EXPECT_NE (factory->getClassInfo (index, &basic), Steinberg::kResultOk);
        EXPECT_NE (factory2->getClassInfo2 (index, &info), Steinberg::kResultOk);
        EXPECT_NE (factory3->getClassInfoUnicode (index, &wide), Steinberg::kResultOk);
    }

    // Index 2 is valid, so this isolates the null-pointer check from the range check.
    EXPECT_EQ (factory2->getClassInfo2 (2, nullptr), Steinberg::kInvalidArgument);
}

TEST_F (Vst3Factory, CompatibilityObjectReplacesNoOlderPlugIn)
{
    void* object = nullptr;
    const auto& classId = expectedClasses[2].id;
    // FIDString is a char pointer, so the 16 ID bytes and the interface IID are both passed as raw
    // byte pointers.
    ASSERT_EQ (factory->createInstance (reinterpret_cast<Steinberg::FIDString> (classId.data()),
                                        reinterpret_cast<Steinberg::FIDString> (Steinberg::IPluginCompatibility_iid),
                                        &object),
               Steinberg::kResultOk);
    ASSERT_NE (object, nullptr);

    auto* compatibility = static_cast<Steinberg::IPluginCompatibility*> (object);
    StringStream stream;
    EXPECT_EQ (compatibility->getCompatibilityJSON (&stream), Steinberg::kResultOk);
    EXPECT_EQ (stream.text, "[]");
    EXPECT_EQ (compatibility->getCompatibilityJSON (nullptr), Steinberg::kInvalidArgument);
    compatibility->release();

    // The compatibility object is nothing else, and the factory creates nothing from unknown IDs.
    object = reinterpret_cast<void*> (1);
    EXPECT_EQ (factory->createInstance (reinterpret_cast<Steinberg::FIDString> (classId.data()),
                                        reinterpret_cast<Steinberg::FIDString> (Steinberg::IPluginFactory_iid), &object),
               Steinberg::kNoInterface);
    EXPECT_EQ (object, nullptr);

    // Shares the common first four bytes and the common second half with the real IDs but matches
    // none of them.
    const auto unknown = expectedId ({ 0xab, 0xcd, 0xef, 0x01, 0, 0, 0, 0 });
    EXPECT_NE (factory->createInstance (reinterpret_cast<Steinberg::FIDString> (unknown.data()),
                                        reinterpret_cast<Steinberg::FIDString> (Steinberg::FUnknown_iid), &object),
               Steinberg::kResultOk);
}

// Each factory returned must be a distinct object that is released on its own; the fixture's
// factory must still answer after the second one goes.
TEST_F (Vst3Factory, EveryCallReturnsAFactoryOfItsOwn)
{
    auto* second = module.createFactory();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, factory);
    EXPECT_EQ (second->countClasses(), 3);

    // Releasing one leaves the other whole.
    second->release();
    EXPECT_EQ (factory->countClasses(), 3);
    Steinberg::PClassInfo2 info {};
    EXPECT_EQ (factory2->getClassInfo2 (0, &info), Steinberg::kResultOk);
}

TEST_F (Vst3Factory, ModuleInfoJsonListsWhatTheFactoryReports)
{
    // The file is read from the same built bundle that the fixture loads, so both sides describe
    // one build.
    const auto file = HostedPlugin::builtBundle().getChildFile ("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    juce::var json;
    const auto parsed = juce::JSON::parse (file.loadFileAsString(), json);
    ASSERT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();

    EXPECT_EQ (json["Name"].toString(), "Hollowmere");
    EXPECT_EQ (json["Version"].toString(), "1.0.0");
    // The key is expected to be absent, not an empty array, when no older classes are replaced.
    EXPECT_FALSE (json.hasProperty ("Compatibility")) << "the list of replaced classes is empty";

    Steinberg::PFactoryInfo factoryInfo {};
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    const auto& factoryJson = json["Factory Info"];
    EXPECT_EQ (factoryJson["Vendor"].toString(), juce::String (factoryInfo.vendor));
    EXPECT_EQ (factoryJson["URL"].toString(), juce::String (factoryInfo.url));
    EXPECT_EQ (factoryJson["E-Mail"].toString(), juce::String (factoryInfo.email));
    EXPECT_TRUE (factoryJson["Flags"]["Unicode"].isBool());
    // Each JSON flag must match its bit in the factory flags, so a change on either side alone
    // makes this fail.
    EXPECT_EQ (static_cast<bool> (factoryJson["Flags"]["Unicode"]), (factoryInfo.flags & Steinberg::PFactoryInfo::kUnicode) != 0);
    EXPECT_EQ (static_cast<bool> (factoryJson["Flags"]["Classes Discardable"]),
               (factoryInfo.flags & Steinberg::PFactoryInfo::kClassesDiscardable) != 0);
    EXPECT_EQ (static_cast<bool> (factoryJson["Flags"]["Component Non Discardable"]),
               (factoryInfo.flags & Steinberg::PFactoryInfo::kComponentNonDiscardable) != 0);

    const auto* classes = json["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    // Equal sizes also make the loop below cover every class the factory reports.
    ASSERT_EQ (classes->size(), factory->countClasses());

    for (int index = 0; index < classes->size(); ++index)
    {
        SCOPED_TRACE ("class " + std::to_string (index));
        const auto& entry = classes->getReference (index);
        Steinberg::PClassInfoW info {};
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &info), Steinberg::kResultOk);

        EXPECT_EQ (entry["CID"].toString(), hexId (info.cid));
        EXPECT_EQ (entry["Category"].toString(), juce::String (info.category));
        EXPECT_EQ (entry["Name"].toString(), fromUtf16 (info.name));
        EXPECT_EQ (entry["Vendor"].toString(), fromUtf16 (info.vendor));
        EXPECT_EQ (entry["Version"].toString(), fromUtf16 (info.version));
        EXPECT_EQ (entry["SDKVersion"].toString(), fromUtf16 (info.sdkVersion));
        // Both sides are widened to int64 so the unsigned class flags compare without sign
        // trouble.
        EXPECT_EQ (static_cast<juce::int64> (entry["Class Flags"]), static_cast<juce::int64> (info.classFlags));
        EXPECT_EQ (static_cast<int> (entry["Cardinality"]), info.cardinality);

        const auto* subCategories = entry["Sub Categories"].getArray();
        ASSERT_NE (subCategories, nullptr);
        juce::StringArray joined;

        for (const auto& subCategory : *subCategories)
            joined.add (subCategory.toString());

        // The JSON holds subcategories as an array while the SDK holds one '|'-separated string;
        // joining the array with '|' makes the two comparable, and an empty array gives the empty
        // string the compatibility class reports.
        EXPECT_EQ (joined.joinIntoString ("|"), juce::String (info.subCategories));
    }
}
