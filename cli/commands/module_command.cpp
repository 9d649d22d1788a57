#include "cli/commands/module_command.h"

#include <cstdio>

#include "base/fuid.h"
#include "cli/run_options.h"

namespace cli {

int RunModuleReport(HostSession& session, const std::string& modulePath) {
    IPluginFactory* factory = session.Factory();
    FactoryRecord factoryRecord{};
    factory->GetFactoryRecord(&factoryRecord);
    std::printf("module   %s\nvendor   %.64s\nurl      %.256s\nemail    %.128s\nflags    %d\n", modulePath.c_str(),
                factoryRecord.vendor, factoryRecord.url, factoryRecord.email, factoryRecord.flags);
    const int32_t count = factory->GetClassCount();
    for (int32_t i = 0; i < count; ++i) {
        ClassRecord record{};
        factory->GetClassRecord(i, &record);
        char id[FUID::kRegistryTextSize];
        FUID(record.classId).ToRegistryText(id);
        std::printf("class %d  %s  category \"%.32s\"  name \"%.64s\"\n", i, id, record.category, record.name);
    }
    FormatDescription format{};
    session.Handler()->GetFormatDescription(&format);
    const uint32_t code = format.fourCharCode;
    std::printf("format   '%c%c%c%c'  extension \"%.8s\"  \"%.64s\"\nhandler flags %d\n", char(code >> 24),
                char(code >> 16), char(code >> 8), char(code), format.extension, format.description,
                session.Handler()->GetHandlerFlags());
    return kExitSuccess;
}

}  // namespace cli
