#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <string>

/**
    A VST3 module's binary loaded as a host loads it: the shared library opened, its entry
    function called (ModuleEntry on Linux, InitDll on Windows), and the exit function called before
    the library is closed again.
*/
class PluginModule
{
public:
    /** Opens the binary; error() says why when isOpen() is false. */
    explicit PluginModule (const std::string& binaryPath);
    ~PluginModule();

    bool isOpen() const noexcept            { return library != nullptr && entered; }
    const std::string& error() const noexcept { return problem; }

    /** A new reference to the module's factory, or nullptr (error() then says why). */
    Steinberg::IPluginFactory* createFactory();

private:
    void* findSymbol (const char* name) const;

    void* library = nullptr;
    bool entered = false;
    std::string problem;

    PluginModule (const PluginModule&) = delete;
    PluginModule& operator= (const PluginModule&) = delete;
};
