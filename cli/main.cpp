// mp3host: loads the MP3 module as a host application does and reports on it.
#include <dlfcn.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "apphost/host_context.h"
#include "apphost/loaded_module.h"
#include "base/fuid.h"

namespace {

// The module built beside this program, unless MP3HANDLER_MODULE names another.
std::string DefaultModulePath() {
    if (const char* fromEnvironment = std::getenv("MP3HANDLER_MODULE")) return fromEnvironment;
    Dl_info info{};
    std::string dir = ".";
    if (dladdr(reinterpret_cast<void*>(&DefaultModulePath), &info) && info.dli_fname) {
        const std::string self = info.dli_fname;
        const auto slash = self.rfind('/');
        if (slash != std::string::npos) dir = self.substr(0, slash);
    }
    return dir + "/" MP3HOST_DEFAULT_MODULE;
}

int ReportModule(const std::string& path) {
    std::string error;
    auto module = apphost::LoadedModule::Load(path, error);
    if (!module) {
        std::fprintf(stderr, "mp3host: %s\n", error.c_str());
        return 1;
    }
    FactoryRecord factoryRecord{};
    module->Factory()->GetFactoryRecord(&factoryRecord);
    std::printf("module   %s\nvendor   %.64s\nurl      %.256s\nemail    %.128s\nflags    %d\n", path.c_str(),
                factoryRecord.vendor, factoryRecord.url, factoryRecord.email, factoryRecord.flags);
    const int32_t count = module->Factory()->GetClassCount();
    for (int32_t i = 0; i < count; ++i) {
        ClassRecord record{};
        module->Factory()->GetClassRecord(i, &record);
        char id[FUID::kRegistryTextSize];
        FUID(record.classId).ToRegistryText(id);
        std::printf("class %d  %s  category \"%.32s\"  name \"%.64s\"\n", i, id, record.category, record.name);
    }
    auto handler = module->CreateHandler("AudioFileHandler", error);
    if (!handler) {
        std::fprintf(stderr, "mp3host: %s\n", error.c_str());
        return 1;
    }
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    handler->Attach(context.get());
    FormatDescription format{};
    handler->GetFormatDescription(&format);
    const uint32_t code = format.fourCharCode;
    std::printf("format   '%c%c%c%c'  extension \"%.8s\"  \"%.64s\"\nhandler flags %d\n", char(code >> 24),
                char(code >> 16), char(code >> 8), char(code), format.extension, format.description,
                handler->GetHandlerFlags());
    handler->Detach();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"mp3host: converts, tags and inspects MP3 files through the MP3 module"};
    app.require_subcommand(1);
    std::string modulePath = DefaultModulePath();
    app.add_option("--module", modulePath, "the module file to load")->capture_default_str();

    CLI::App* moduleCommand = app.add_subcommand("module", "show what the module's factory and handler report");
    moduleCommand->callback([&] { std::exit(ReportModule(modulePath)); });

    CLI11_PARSE(app, argc, argv);
    return 0;
}
