#pragma once
#include "host/reserved_slot.h"
#include "base/unknown.h"

class IParameterController;

// The host's UI engine: builds views and dialogs from a module's UI templates.
class IUIService : public IUnknownBase {
public:
    HOST_RESERVED_SLOT(3)
    // Makes the templates of `fileName` in the module of `moduleHandle` available.
    virtual tresult LoadSkin(void* moduleHandle, const char16_t* fileName) = 0;  // slot 4
    HOST_RESERVED_SLOT(5)
    HOST_RESERVED_SLOT(6)
    virtual tresult RunDialog(const char* templateName, IParameterController* controller) = 0;  // slot 7
    HOST_RESERVED_SLOT(8)
    HOST_RESERVED_SLOT(9)
    // The view comes with one reference for the caller.
    virtual tresult CreateViewFromTemplate(const char* templateName, IParameterController* controller,
                                           IUnknownBase** view) = 0;  // slot 10

protected:
    ~IUIService() = default;
};
