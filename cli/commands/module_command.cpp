/*
 * Reports what a plug-in module says about itself: the factory's vendor data, each class it
 * offers, and the file format its handler describes. RunModuleReport prints this as text or passes
 * to PrintModuleJson, which puts the same records into one JSON object. Both ask the session for
 * its factory and handler, so the session must already have them. Both return kExitSuccess once
 * everything is printed.
 */
#include "cli/commands/module_command.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/fuid.h"
#include "cli/console/json_lines.h"
#include "cli/console/run_options.h"
#include "cli/console/standard_streams.h"

namespace cli {

namespace {

// The fixed-size texts of the records end at their first zero or at their size.
std::string RecordText(const char* text, size_t capacity) { return std::string(text, strnlen(text, capacity)); }

int PrintModuleJson(HostSession& session, const std::string& modulePath) {
    IPluginFactory* factory = session.Factory();
    // The record starts zeroed, so fields that the module does not fill read as empty texts and
    // zero flags. The other records here are set up the same way.
    FactoryRecord factoryRecord{};
    factory->GetFactoryRecord(&factoryRecord);
    nlohmann::ordered_json report = {{"module", modulePath},
                                     {"vendor", RecordText(factoryRecord.vendor, sizeof factoryRecord.vendor)},
                                     {"url", RecordText(factoryRecord.url, sizeof factoryRecord.url)},
                                     {"email", RecordText(factoryRecord.email, sizeof factoryRecord.email)},
                                     {"flags", factoryRecord.flags}};
    nlohmann::ordered_json classes = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < factory->GetClassCount(); ++i) {
        ClassRecord record{};
        factory->GetClassRecord(i, &record);
        // ToRegistryText writes into this buffer without being told its size, so it must have
        // kRegistryTextSize characters.
        char id[FUID::kRegistryTextSize];
        FUID(record.classId).ToRegistryText(id);
        classes.push_back({{"id", id},
                           {"category", RecordText(record.category, sizeof record.category)},
                           {"name", RecordText(record.name, sizeof record.name)}});
    }
    report["classes"] = classes;
    FormatDescription format{};
    session.Handler()->GetFormatDescription(&format);
    const uint32_t code = format.fourCharCode;
    // The code holds its first character in the top byte: 0x57415645 gives "WAVE". Each cast keeps
    // the low eight bits of the shifted value.
    report["format"] = {{"code", std::string{char(code >> 24), char(code >> 16), char(code >> 8), char(code)}},
                        {"extension", RecordText(format.extension, sizeof format.extension)},
                        {"description", RecordText(format.description, sizeof format.description)}};
    report["handler_flags"] = session.Handler()->GetHandlerFlags();
    PrintJsonLine(report);
    return kExitSuccess;
}

}  // namespace

int RunModuleReport(HostSession& session, const std::string& modulePath, bool asJson) {
    if (asJson) return PrintModuleJson(session, modulePath);
    IPluginFactory* factory = session.Factory();
    FactoryRecord factoryRecord{};
    factory->GetFactoryRecord(&factoryRecord);
    // The precisions limit how much is read, since a text that fills its field may have no closing
    // zero. They do here what RecordText does for the JSON, and none may be larger than its field.
    PrintText(stdout, "module   %s\nvendor   %.64s\nurl      %.256s\nemail    %.128s\nflags    %d\n",
              modulePath.c_str(), factoryRecord.vendor, factoryRecord.url, factoryRecord.email, factoryRecord.flags);
    const int32_t count = factory->GetClassCount();
    for (int32_t i = 0; i < count; ++i) {
        ClassRecord record{};
        factory->GetClassRecord(i, &record);
        char id[FUID::kRegistryTextSize];
        FUID(record.classId).ToRegistryText(id);
        // The index printed first is the one that GetClassRecord takes. The JSON gives no index,
        // but its array keeps the same order.
        PrintText(stdout, "class %d  %s  category \"%.32s\"  name \"%.64s\"\n", i, id, record.category, record.name);
    }
    FormatDescription format{};
    session.Handler()->GetFormatDescription(&format);
    const uint32_t code = format.fourCharCode;
    // The four characters are printed from the top byte down, as in the JSON report.
    PrintText(stdout, "format   '%c%c%c%c'  extension \"%.8s\"  \"%.64s\"\nhandler flags %d\n", char(code >> 24),
              char(code >> 16), char(code >> 8), char(code), format.extension, format.description,
              session.Handler()->GetHandlerFlags());
    return kExitSuccess;
}

}  // namespace cli
