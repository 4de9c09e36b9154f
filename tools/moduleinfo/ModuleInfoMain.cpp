/*
    hollowmere-moduleinfo: writes a VST3 bundle's Contents/Resources/moduleinfo.json, with which
    hosts list the module's classes without loading it. Everything in the file is read from the
    built module's own factory, so the two cannot disagree.

    Usage: hollowmere-moduleinfo MODULE_BINARY NAME VERSION OUTPUT.json
*/

#include "PluginModule.h"
#include "StringStream.h"
#include "vst3/PluginCompatibility.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace Steinberg;

    // One factory class as it goes into the JSON. id keeps the raw TUID for createInstance, and
    // cid keeps its printed form. A class read only through plain PClassInfo leaves
    // sub-categories, vendor, version and SDK version empty and the class flags zero.
    struct ClassRecord
    {
        TUID id {};
        std::string cid, category, name, vendor, version, sdkVersion;
        std::vector<std::string> subCategories;
        uint32 classFlags = 0;
        int32 cardinality = 0;
    };

    // Everything read from the factory before anything is written. compatibilityJson stays empty
    // unless a class of the compatibility category answers.
    struct ModuleRecord
    {
        std::string vendor, url, email;
        int32 flags = 0;
        std::vector<ClassRecord> classes;
        std::string compatibilityJson;
    };

    // Class IDs as hosts print them: the four 32-bit words of the ID, most significant digit
    // first, whatever the byte layout of the platform's TUID (Windows keeps the first eight bytes
    // in GUID order).
    std::string hexClassId (const TUID id)
    {
       #ifdef _WIN32
        // On Windows the first four bytes are printed reversed. For example, memory bytes 0x78
        // 0x56 0x34 0x12 print as "12345678". Bytes 4–5 and 6–7 are swapped likewise, and the last
        // eight print as stored.
        const int order[16] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
       #else
        // Elsewhere the TUID is printed byte by byte in memory order.
        const int order[16] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
       #endif
        static const char digits[] = "0123456789ABCDEF";
        std::string text;

        for (auto index : order)
        {
            const auto byte = static_cast<unsigned char> (id[index]);
            // Each byte gives two uppercase digits, high nibble first, so the result is always 32
            // characters.
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }

        return text;
    }

    // Converts at most capacity UTF-16 units, stopping earlier at a zero, so a field that fills
    // its whole array without a terminator is still bounded.
    std::string utf8 (const char16* text, size_t capacity)
    {
        std::string result;

        for (size_t i = 0; i < capacity && text[i] != 0; ++i)
        {
            auto code = static_cast<uint32> (text[i]);

            // A high surrogate followed by a low one is combined, and i skips the low half. For
            // example, 0xd83d 0xde00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600. An unpaired
            // surrogate of either half becomes U+FFFD.
            if (code >= 0xd800 && code < 0xdc00 && i + 1 < capacity
                && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000)
                code = 0x10000 + ((code - 0xd800) << 10) + (static_cast<uint32> (text[++i]) - 0xdc00);
            else if (code >= 0xd800 && code < 0xe000)
                code = 0xfffd;

            // UTF-8 in one to four bytes by range. For example, 0xe9 becomes 0xc3 0xa9.
            if (code < 0x80)
                result += static_cast<char> (code);
            else if (code < 0x800)
                result += { static_cast<char> (0xc0 | (code >> 6)), static_cast<char> (0x80 | (code & 0x3f)) };
            else if (code < 0x10000)
                result += { static_cast<char> (0xe0 | (code >> 12)), static_cast<char> (0x80 | ((code >> 6) & 0x3f)),
                            static_cast<char> (0x80 | (code & 0x3f)) };
            else
                result += { static_cast<char> (0xf0 | (code >> 18)), static_cast<char> (0x80 | ((code >> 12) & 0x3f)),
                            static_cast<char> (0x80 | ((code >> 6) & 0x3f)), static_cast<char> (0x80 | (code & 0x3f)) };
        }

        return result;
    }

    /** A fixed-size string field of the SDK's structures as UTF-8: the 8-bit fields are ASCII. */
    template <size_t capacity>
    std::string text (const char8 (&field)[capacity])
    {
        // The length is bounded by capacity because the field may have no terminator.
        size_t length = 0;

        while (length < capacity && field[length] != 0)
            ++length;

        return std::string (field, length);
    }

    template <size_t capacity>
    std::string text (const char16 (&field)[capacity])
    {
        // The overload for PClassInfoW's 16-bit fields.
        return utf8 (field, capacity);
    }

    /** Sub-categories are one string, joined by '|'; an empty string means none. */
    std::vector<std::string> splitSubCategories (const std::string& joined)
    {
        std::vector<std::string> parts;
        std::istringstream stream (joined);

        // "Fx|Reverb" gives {"Fx", "Reverb"}. Empty pieces, such as those from "Fx||" or a leading
        // '|', are dropped, so "" gives an empty list.
        for (std::string part; std::getline (stream, part, '|');)
            if (! part.empty())
                parts.push_back (part);

        return parts;
    }

    // Fields that all three info structures share with the same types. The category is 8-bit in
    // each of them, including PClassInfoW.
    void copyIdentity (const TUID id, const char8 (&category)[PClassInfo::kCategorySize], int32 cardinality,
                       ClassRecord& record)
    {
        std::memcpy (record.id, id, sizeof (TUID));
        record.cid = hexClassId (id);
        record.category = text (category);
        record.cardinality = cardinality;
    }

    // Serves PClassInfo2 and PClassInfoW alike. For each field, text picks the char8 or char16
    // overload, so both yield UTF-8.
    template <typename Info>
    void copyCommonFields (const Info& info, ClassRecord& record)
    {
        copyIdentity (info.cid, info.category, info.cardinality, record);
        record.subCategories = splitSubCategories (text (info.subCategories));
        record.classFlags = info.classFlags;
        record.name = text (info.name);
        record.vendor = text (info.vendor);
        record.version = text (info.version);
        record.sdkVersion = text (info.sdkVersion);
    }

    /** The class's record from the richest interface the factory offers. */
    bool readClass (IPluginFactory& factory, IPluginFactory2* factory2, IPluginFactory3* factory3,
                    int32 index, ClassRecord& record)
    {
        // Tries the Unicode info first, then PClassInfo2, then the basic info. A failure at one
        // level falls through to the next rather than ending the read.
        if (factory3 != nullptr)
        {
            PClassInfoW info;

            if (factory3->getClassInfoUnicode (index, &info) == kResultOk)
            {
                copyCommonFields (info, record);
                return true;
            }
        }

        if (factory2 != nullptr)
        {
            PClassInfo2 info;

            if (factory2->getClassInfo2 (index, &info) == kResultOk)
            {
                copyCommonFields (info, record);
                return true;
            }
        }

        // The basic structure carries only identity and name.
        PClassInfo info;

        if (factory.getClassInfo (index, &info) != kResultOk)
            return false;

        copyIdentity (info.cid, info.category, info.cardinality, record);
        record.name = text (info.name);
        return true;
    }

    /** The compatibility object's JSON, or an empty string when it has none to give. */
    std::string readCompatibility (IPluginFactory& factory, const TUID classId)
    {
        void* object = nullptr;

        // The TUID's bytes are passed as FIDStrings. A failing call or a null object gives an
        // empty string, which toJson leaves out.
        if (factory.createInstance (reinterpret_cast<FIDString> (classId),
                                    reinterpret_cast<FIDString> (IPluginCompatibility_iid), &object) != kResultOk
            || object == nullptr)
            return {};

        auto* compatibility = static_cast<IPluginCompatibility*> (object);
        StringStream stream;
        const auto answered = compatibility->getCompatibilityJSON (&stream) == kResultOk;
        // Drops the reference createInstance handed over. The answer is already in the local
        // stream, so reading stream.text afterwards is unaffected.
        compatibility->release();
        return answered ? stream.text : std::string();
    }

    template <typename Interface>
    Interface* queryFactory (IPluginFactory& factory, const TUID iid)
    {
        void* result = nullptr;
        // On success queryInterface hands back a counted reference, which readModule releases at
        // its end.
        return factory.queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
    }

    bool readModule (IPluginFactory& factory, ModuleRecord& module, std::string& problem)
    {
        PFactoryInfo factoryInfo;

        // Without factory information nothing further is read and module.classes stays empty.
        if (factory.getFactoryInfo (&factoryInfo) != kResultOk)
        {
            problem = "the factory gives no factory information";
            return false;
        }

        module.vendor = text (factoryInfo.vendor);
        module.url = text (factoryInfo.url);
        module.email = text (factoryInfo.email);
        module.flags = factoryInfo.flags;

        auto* factory2 = queryFactory<IPluginFactory2> (factory, IPluginFactory2_iid);
        auto* factory3 = queryFactory<IPluginFactory3> (factory, IPluginFactory3_iid);
        bool complete = true;

        // Reading stops at the first class that gives no information; problem names its index, and
        // classes keeps only the records before it.
        for (int32 index = 0; index < factory.countClasses() && complete; ++index)
        {
            ClassRecord record;
            complete = readClass (factory, factory2, factory3, index, record);

            if (! complete)
            {
                problem = "the factory gives no information for class " + std::to_string (index);
                break;
            }

            // If several classes have this category, each overwrites the previous answer, even
            // with an empty one.
            if (record.category == kPluginCompatibilityClass)
                module.compatibilityJson = readCompatibility (factory, record.id);

            module.classes.push_back (record);
        }

        // Released on failure as well, so neither reference from queryFactory is kept.
        if (factory3 != nullptr)
            factory3->release();

        if (factory2 != nullptr)
            factory2->release();

        return complete;
    }

    std::string quoted (const std::string& text)
    {
        std::string result = "\"";

        for (auto c : text)
        {
            const auto byte = static_cast<unsigned char> (c);

            if (c == '"' || c == '\\')
            {
                result += '\\';
                result += c;
            }
            else if (byte < 0x20)
            {
                char escape[8];
                std::snprintf (escape, sizeof (escape), "\\u%04x", byte);
                result += escape;
            }
            else
            {
                result += c;
            }
        }

        return result + "\"";
    }

    std::string trimmed (const std::string& text)
    {
        // Yields "" for all-whitespace text; otherwise it cuts both ends, so " [] \n" becomes
        // "[]".
        const auto first = text.find_first_not_of (" \t\r\n");
        return first == std::string::npos ? std::string() : text.substr (first, text.find_last_not_of (" \t\r\n") - first + 1);
    }

    std::string toJson (const ModuleRecord& module, const std::string& name, const std::string& version)
    {
        // Gives the literal true or false for one bit of the factory flags.
        const auto flag = [&module] (int32 bit) { return (module.flags & bit) != 0 ? "true" : "false"; };
        std::ostringstream json;

        json << "{\n"
             << "  \"Name\": " << quoted (name) << ",\n"
             << "  \"Version\": " << quoted (version) << ",\n"
             << "  \"Factory Info\": {\n"
             << "    \"Vendor\": " << quoted (module.vendor) << ",\n"
             << "    \"URL\": " << quoted (module.url) << ",\n"
             << "    \"E-Mail\": " << quoted (module.email) << ",\n"
             << "    \"Flags\": {\n"
             << "      \"Unicode\": " << flag (PFactoryInfo::kUnicode) << ",\n"
             << "      \"Classes Discardable\": " << flag (PFactoryInfo::kClassesDiscardable) << ",\n"
             << "      \"Component Non Discardable\": " << flag (PFactoryInfo::kComponentNonDiscardable) << "\n"
             << "    }\n"
             << "  },\n";

        // An empty list of replaced classes is left out, as hosts expect.
        const auto compatibility = trimmed (module.compatibilityJson);

        // The text is inserted as is, neither quoted nor checked, since it is meant to be JSON
        // already.
        if (! compatibility.empty() && compatibility != "[]")
            json << "  \"Compatibility\": " << compatibility << ",\n";

        json << "  \"Classes\": [";

        for (size_t i = 0; i < module.classes.size(); ++i)
        {
            const auto& c = module.classes[i];
            // A comma goes before every class but the first, so there is no trailing comma;
            // sub-categories are joined the same way.
            json << (i == 0 ? "\n" : ",\n")
                 << "    {\n"
                 << "      \"CID\": " << quoted (c.cid) << ",\n"
                 << "      \"Category\": " << quoted (c.category) << ",\n"
                 << "      \"Name\": " << quoted (c.name) << ",\n"
                 << "      \"Vendor\": " << quoted (c.vendor) << ",\n"
                 << "      \"Version\": " << quoted (c.version) << ",\n"
                 << "      \"SDKVersion\": " << quoted (c.sdkVersion) << ",\n"
                 << "      \"Sub Categories\": [";

            for (size_t s = 0; s < c.subCategories.size(); ++s)
                json << (s == 0 ? "" : ", ") << quoted (c.subCategories[s]);

            json << "],\n"
                 << "      \"Class Flags\": " << c.classFlags << ",\n"
                 << "      \"Cardinality\": " << c.cardinality << "\n"
                 << "    }";
        }

        // With no classes the bracket closes on the same line, giving "Classes": []; otherwise it
        // goes on its own line.
        json << (module.classes.empty() ? "]\n" : "\n  ]\n") << "}\n";
        return json.str();
    }

    /** Writes next to the target and renames, so a failed run leaves no half-written file. */
    bool writeFile (const std::string& path, const std::string& text)
    {
        const auto partial = path + ".partial";

        {
            // trunc overwrites any existing .partial file.
            std::ofstream out (partial, std::ios::binary | std::ios::trunc);
            out << text;

            if (! out.flush())
            {
                std::remove (partial.c_str());
                return false;
            }
        }

        // The target is removed first because std::rename may fail when the destination exists.
        // Between removal and rename, neither file exists.
        std::remove (path.c_str());

        if (std::rename (partial.c_str(), path.c_str()) != 0)
        {
            std::remove (partial.c_str());
            return false;
        }

        return true;
    }
}

int main (int argc, char* argv[])
{
    // Exit codes are 2 for wrong usage, 1 for a failure to load, read or write, and 0 on success.
    if (argc != 5)
    {
        std::cerr << "usage: hollowmere-moduleinfo MODULE_BINARY NAME VERSION OUTPUT.json\n";
        return 2;
    }

    const std::string binary = argv[1], name = argv[2], version = argv[3], output = argv[4];
    ModuleRecord module;
    std::string problem;

    {
        // The factory is released inside this block, before plugin is destroyed at its end. The
        // records hold std::string copies, so they outlive the module.
        PluginModule plugin (binary);
        auto* factory = plugin.createFactory();

        if (factory == nullptr)
        {
            std::cerr << "hollowmere-moduleinfo: " << plugin.error() << "\n";
            return 1;
        }

        // The factory is released whether or not reading succeeded; only then is the result acted
        // on.
        const auto read = readModule (*factory, module, problem);
        factory->release();

        if (! read)
        {
            std::cerr << "hollowmere-moduleinfo: " << problem << "\n";
            return 1;
        }
    }

    if (! writeFile (output, toJson (module, name, version)))
    {
        std::cerr << "hollowmere-moduleinfo: cannot write " << output << "\n";
        return 1;
    }

    return 0;
}
