#pragma once
#include <vector>

#include "host/parameter.h"

// A controller that finds nothing and records the tags of the changes it is told of.
class ChangeLog final : public IParameterController {
public:
    tresult QueryInterface(const InterfaceId&, void** object) override { return RefuseQuery(object); }
    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    tresult FindParameter(const char*, IParameter** parameter) override {
        *parameter = nullptr;
        return kResultFalse;
    }
    tresult ParameterChanged(IParameter*, int32_t tag) override {
        tags.push_back(tag);
        return kResultOk;
    }
    std::vector<int32_t> tags;
};
