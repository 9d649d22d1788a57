#pragma once
#include "base/result.h"

// A slot of a host interface that the module never calls. It keeps the listed
// operations at their slot numbers; hosts may leave it as it is.
#define HOST_RESERVED_SLOT(n) \
    virtual tresult ReservedSlot##n() { return kNotImplemented; }
