/*
 * Keeps parsed XML UI descriptions from modules and builds views from their template elements. A
 * description has to be loaded before a view is asked for; BuildView then serves both the dialog
 * path and the plain view path by searching the kept documents. Loading and building clear the
 * last error on entry, so its text belongs to the latest such call. Dialogs are then closed at
 * once, run by the driver or handed to the keeper, in which case they stay open.
 */
#include "apphost/ui_service.h"

#include <pugixml.hpp>

#include <cstring>
#include <new>

#include "apphost/module_resource.h"

namespace apphost {

// Handle and file name together identify a skin. Views copy their texts out of the document, so
// replacing a skin leaves views already built as they are.
struct UIService::Skin {
    void* moduleHandle;
    std::u16string fileName;
    pugi::xml_document document;
};

UIService::UIService() : HostObject(kIUIServiceId) {}

// Defined here because the unique_ptr members need the complete Skin to delete it.
UIService::~UIService() = default;

tresult UIService::LoadSkin(void* moduleHandle, const char16_t* fileName) {
    lastError_.clear();
    if (!fileName) return kInvalidArgument;
    try {
        std::string bytes;
        if (!FindModuleResource(moduleHandle, fileName, bytes)) {
            lastError_ = "the module carries no such UI description";
            return kResultFalse;
        }
        // Parsed in full before skins_ is touched, so a malformed reload leaves the earlier
        // document in place.
        auto skin = std::make_unique<Skin>();
        skin->moduleHandle = moduleHandle;
        skin->fileName = fileName;
        const pugi::xml_parse_result parsed = skin->document.load_buffer(bytes.data(), bytes.size());
        if (!parsed) {
            lastError_ = std::string("the UI description is not well-formed: ") + parsed.description();
            return kResultFalse;
        }
        // Loading again replaces what the module gave before.
        for (auto& loaded : skins_) {
            if (loaded->moduleHandle == moduleHandle && loaded->fileName == skin->fileName) {
                loaded = std::move(skin);
                return kResultOk;
            }
        }
        skins_.push_back(std::move(skin));
        return kResultOk;
    } catch (const std::bad_alloc&) {
        lastError_ = "out of memory";
        return kResultFalse;
    }
}

RefPtr<View> UIService::BuildView(const char* templateName, IParameterController* controller) {
    lastError_.clear();
    if (!templateName) {
        lastError_ = "no template name";
        return {};
    }
    // The most recently loaded description wins when two hold the name.
    for (auto skin = skins_.rbegin(); skin != skins_.rend(); ++skin) {
        // Searches the whole document, so a template may sit at any depth. pugixml gives an empty
        // string for a missing attribute, so strcmp gets no null.
        const pugi::xml_node found = (*skin)->document.find_node([&](const pugi::xml_node& node) {
            return std::strcmp(node.name(), "template") == 0 &&
                   std::strcmp(node.attribute("name").value(), templateName) == 0;
        });
        // The first match decides: if Build refuses it, its reason stays in lastError_ and the
        // remaining skins are not tried.
        if (found) return View::Build(found, controller, lastError_);
    }
    lastError_ = std::string("no loaded UI description has the template \"") + templateName + "\"";
    return {};
}

tresult UIService::RunDialog(const char* templateName, IParameterController* controller) {
    RefPtr<View> dialog = BuildView(templateName, controller);
    if (!dialog) return kResultFalse;
    ++dialogCount_;
    if (driver_) {
        DialogDriver driver = driver_;  // a driver may replace itself while it runs
        driver(*dialog.get());
    } else if (keeper_) {
        DialogKeeper keeper = keeper_;
        // Ownership moves to the keeper, so this branch returns before the Close below, which
        // would need the pointer just given away.
        keeper(std::move(dialog));
        return kResultOk;
    }
    dialog->Close();
    return kResultOk;
}

tresult UIService::CreateViewFromTemplate(const char* templateName, IParameterController* controller,
                                          IUnknownBase** view) {
    if (!view) return kInvalidArgument;
    RefPtr<View> built = BuildView(templateName, controller);
    // On failure `*view` is left untouched; on success Detach hands the reference to the caller,
    // who must release it.
    if (!built) return kResultFalse;
    *view = built.Detach();
    return kResultOk;
}

RefPtr<UIService> SharedUIService(IHostContext* context) {
    RefPtr<IUIService> service = CreateHostObject<IUIService>(context, kIUIServiceId);
    if (!service) return {};
    void* check = nullptr;
    // Only the substitute host's own service is a UIService.
    if (service->QueryInterface(kHostUIServiceId, &check) != kResultOk || !check) return {};
    // QueryMore answers with an IUIService pointer, so the void pointer goes back through that
    // type before the downcast. Adopt takes over the reference the query gave.
    return RefPtr<UIService>::Adopt(static_cast<UIService*>(static_cast<IUIService*>(check)));
}

}  // namespace apphost
