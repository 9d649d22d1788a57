#pragma once
#include "base/unknown.h"

class IAttributeList;

class IEncoderSettings : public IUnknownBase {
public:
    virtual tresult StoreAttributes(IAttributeList* list) = 0;  // slot 3
    virtual tresult LoadAttributes(IAttributeList* list) = 0;   // slot 4

protected:
    ~IEncoderSettings() = default;
};

class IViewFactory : public IUnknownBase {
public:
    // The view comes with one reference for the caller; untouched on failure.
    virtual tresult CreateView(const char* name, void* reserved, IUnknownBase** view) = 0;  // slot 3

protected:
    ~IViewFactory() = default;
};
