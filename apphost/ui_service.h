#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apphost/host_object.h"
#include "apphost/view.h"
#include "host/host_context.h"
#include "host/ui_service.h"

namespace apphost {

// The substitute host's own identifier: its UI service answers it.
inline constexpr InterfaceId kHostUIServiceId = MakeInterfaceId(0x91E4C0A2, 0x5D374B18, 0xA6F2093B, 0x7C15E48D);

// The host's UI engine over pugixml. LoadSkin reads a UI description that a
// module carries (found from the module's handle); views and dialogs are built
// from its templates. One service serves a whole host context, so skins and
// the dialog driver are shared by everyone who asks the context for it.
class UIService final : public HostObject<IUIService> {
public:
    // Receives each dialog while it runs; the dialog closes when it returns.
    using DialogDriver = std::function<void(View& dialog)>;
    // Takes each dialog, which stays open after RunDialog has returned until
    // the keeper closes it (a dialog that the user works in on a page).
    using DialogKeeper = std::function<void(RefPtr<View> dialog)>;

    UIService();
    ~UIService() override;

    tresult LoadSkin(void* moduleHandle, const char16_t* fileName) override;
    // 0 when the dialog was built and run, 1 when the template is unknown.
    tresult RunDialog(const char* templateName, IParameterController* controller) override;
    tresult CreateViewFromTemplate(const char* templateName, IParameterController* controller,
                                   IUnknownBase** view) override;

    // Without a driver a dialog is built and closed at once.
    void SetDialogDriver(DialogDriver driver) { driver_ = std::move(driver); }
    // A driver, while one is set, runs the dialog in the keeper's place.
    void SetDialogKeeper(DialogKeeper keeper) { keeper_ = std::move(keeper); }
    int32_t DialogCount() const { return dialogCount_; }
    // Why the last failed call failed.
    const std::string& LastError() const { return lastError_; }

private:
    struct Skin;

    tresult QueryMore(const InterfaceId& id, void** object) override {
        if (id == kHostUIServiceId) return AnswerQuery(static_cast<IUIService*>(this), object);
        return RefuseQuery(object);
    }
    RefPtr<View> BuildView(const char* templateName, IParameterController* controller);

    std::vector<std::unique_ptr<Skin>> skins_;
    DialogDriver driver_;
    DialogKeeper keeper_;
    int32_t dialogCount_ = 0;
    std::string lastError_;
};

// The context's UI service when the substitute host made it; null otherwise.
RefPtr<UIService> SharedUIService(IHostContext* context);

}  // namespace apphost
