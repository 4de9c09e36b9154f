/*
 * Loads a VST3 module binary the way a host does and hands out its plug-in factory. The
 * constructor opens the library and then calls the platform's entry function if the binary exports
 * one, recording in problem why either step failed; isOpen() is true only when both succeeded.
 * createFactory finds GetPluginFactory through findSymbol. The destructor calls the exit function
 * only after a successful or absent entry, then closes the library.
 */
#include "PluginModule.h"

#ifdef _WIN32
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
   #ifdef _WIN32
    using EntryFunction = bool (*)();
    constexpr const char* entryName = "InitDll";
    constexpr const char* exitName = "ExitDll";

    // Converts in two passes: the first call asks for the UTF-16 length including the terminator,
    // and the second fills a buffer of that size. On a zero length the buffer holds a single null.
    std::wstring widen (const std::string& utf8)
    {
        const auto length = MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
        std::wstring wide (static_cast<size_t> (length > 0 ? length : 1), L'\0');
        MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, wide.data(), length);
        return wide;
    }
   #else
    using EntryFunction = bool (*) (void*);
    constexpr const char* entryName = "ModuleEntry";
    constexpr const char* exitName = "ModuleExit";
   #endif

    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();
}

PluginModule::PluginModule (const std::string& binaryPath)
{
   #ifdef _WIN32
    library = LoadLibraryW (widen (binaryPath).c_str());

    if (library == nullptr)
    {
        problem = "cannot load " + binaryPath + " (Windows error " + std::to_string (GetLastError()) + ")";
        return;
    }
   #else
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency makes dlopen fail here
    // rather than at a later call. RTLD_LOCAL keeps the module's symbols out of the global
    // namespace.
    library = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        const auto* reason = dlerror();
        problem = reason != nullptr ? reason : "cannot load " + binaryPath;
        return;
    }
   #endif

    // A module without an entry function needs none; one whose entry function fails is unusable.
    if (auto* entry = reinterpret_cast<EntryFunction> (findSymbol (entryName)))
    {
       #ifdef _WIN32
        entered = entry();
       #else
        entered = entry (library);
       #endif

        if (! entered)
            problem = std::string (entryName) + " of " + binaryPath + " failed";
    }
    else
    {
        entered = true;
    }
}

PluginModule::~PluginModule()
{
    if (library == nullptr)
        return;

    // A module whose entry function returned false is closed without its exit function.
    if (entered)
        if (auto* exit = reinterpret_cast<ExitFunction> (findSymbol (exitName)))
            exit();

   #ifdef _WIN32
    FreeLibrary (static_cast<HMODULE> (library));
   #else
    dlclose (library);
   #endif
}

Steinberg::IPluginFactory* PluginModule::createFactory()
{
    if (! isOpen())
        return nullptr;

    auto* function = reinterpret_cast<FactoryFunction> (findSymbol ("GetPluginFactory"));

    if (function == nullptr)
    {
        problem = "the module exports no GetPluginFactory";
        return nullptr;
    }

    auto* factory = function();

    if (factory == nullptr)
        problem = "GetPluginFactory returned no factory";

    return factory;
}

void* PluginModule::findSymbol (const char* name) const
{
   #ifdef _WIN32
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
   #else
    return dlsym (library, name);
   #endif
}
