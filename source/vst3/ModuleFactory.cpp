/*
    The module's factory as hosts see it. JUCE 7.0.5's VST3 layer registers two classes, the audio
    component and its controller; this factory lists those two, forwarded to the framework's
    factory, and adds a third, the compatibility class, answered here.

    The VST3 target compiles the framework's entry point under the name JuceGetPluginFactory, so
    the module exports this file's GetPluginFactory.
*/

#include "CompatibilityObject.h"
#include "RefCountedObject.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

extern "C" Steinberg::IPluginFactory* PLUGIN_API JuceGetPluginFactory();

namespace
{
    using namespace Steinberg;

    // The component's and controller's identifiers are the framework's (0xABCDEF01, 0x9182FAEB
    // and 0xABCDEF01, 0x1234ABCD, each followed by the two four-character codes); this one
    // follows the same pattern, and hosts store it, so it never changes.
    const TUID compatibilityClassId = INLINE_UID (0xABCDEF01, 0xC0DEF00D,
                                                  JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

    const PClassInfo2& compatibilityClassInfo()
    {
        static const PClassInfo2 info (compatibilityClassId,
                                       PClassInfo::kManyInstances,
                                       kPluginCompatibilityClass,
                                       JucePlugin_Name,
                                       0,
                                       "",
                                       JucePlugin_Manufacturer,
                                       JucePlugin_VersionString,
                                       kVstVersionString);
        return info;
    }

    /**
        Classes 0 to frameworkClassCount - 1 are the framework's; index frameworkClassCount is the
        compatibility class. The framework's factory does not check indices, so only indices in
        its own range reach it.
    */
    class ModuleFactory final : public RefCountedObject<IPluginFactory3>
    {
    public:
        /** Takes over the caller's reference to the framework's factory. */
        ModuleFactory (IPluginFactory* frameworkFactory, IPluginFactory3* frameworkFactory3)
            : framework (frameworkFactory),
              framework3 (frameworkFactory3),
              frameworkClassCount (frameworkFactory->countClasses())
        {
        }

        ~ModuleFactory() override
        {
            framework3->release();
            framework->release();
        }

        tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
        {
            if (object == nullptr)
                return kInvalidArgument;

            if (answerIfMatching (requested, IPluginFactory3_iid, this, object)
                || answerIfMatching (requested, IPluginFactory2_iid, this, object)
                || answerIfMatching (requested, IPluginFactory_iid, this, object)
                || answerIfMatching (requested, FUnknown_iid, this, object))
                return kResultOk;

            *object = nullptr;
            return kNoInterface;
        }

        tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
        {
            return framework->getFactoryInfo (info);
        }

        int32 PLUGIN_API countClasses() override
        {
            return frameworkClassCount + 1;
        }

        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
        {
            if (info == nullptr)
                return kInvalidArgument;

            if (isFrameworkClass (index))
                return framework->getClassInfo (index, info);

            if (! isCompatibilityClass (index))
                return kInvalidArgument;

            const auto& full = compatibilityClassInfo();
            *info = PClassInfo (full.cid, full.cardinality, full.category, full.name);
            return kResultOk;
        }

        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
        {
            if (info == nullptr)
                return kInvalidArgument;

            if (isFrameworkClass (index))
                return framework3->getClassInfo2 (index, info);

            if (! isCompatibilityClass (index))
                return kInvalidArgument;

            *info = compatibilityClassInfo();
            return kResultOk;
        }

        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
        {
            if (info == nullptr)
                return kInvalidArgument;

            if (isFrameworkClass (index))
                return framework3->getClassInfoUnicode (index, info);

            if (! isCompatibilityClass (index))
                return kInvalidArgument;

            *info = PClassInfoW();
            info->fromAscii (compatibilityClassInfo());
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (FIDString classId, FIDString interfaceId, void** object) override
        {
            if (classId == nullptr || interfaceId == nullptr || object == nullptr)
                return kInvalidArgument;

            if (std::memcmp (classId, compatibilityClassId, sizeof (TUID)) != 0)
                return framework->createInstance (classId, interfaceId, object);

            auto* compatibility = new CompatibilityObject();
            TUID requested;
            std::memcpy (requested, interfaceId, sizeof (TUID));
            const auto result = compatibility->queryInterface (requested, object);
            compatibility->release();
            return result;
        }

        tresult PLUGIN_API setHostContext (FUnknown* context) override
        {
            return framework3->setHostContext (context);
        }

    private:
        bool isFrameworkClass (int32 index) const noexcept   { return index >= 0 && index < frameworkClassCount; }
        bool isCompatibilityClass (int32 index) const noexcept { return index == frameworkClassCount; }

        IPluginFactory* const framework;
        IPluginFactory3* const framework3;
        const int32 frameworkClassCount;

        // No leak detector: some hosts never release their factory.
        JUCE_DECLARE_NON_COPYABLE (ModuleFactory)
    };
}

// Each call returns a new factory object with one reference; the framework's factory behind it
// lives until the last of them is released.
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* framework = JuceGetPluginFactory();

    if (framework == nullptr)
        return nullptr;

    IPluginFactory3* framework3 = nullptr;

    if (framework->queryInterface (IPluginFactory3_iid, reinterpret_cast<void**> (&framework3)) != kResultOk
        || framework3 == nullptr)
    {
        framework->release();
        return nullptr;
    }

    return new ModuleFactory (framework, framework3);
}
