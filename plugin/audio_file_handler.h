#pragma once
#include <cstddef>
#include <cstdint>

#include "base/unknown.h"

class IAudioFileReader;
class IAudioFileWriter;
class IEncoderSettings;
class IMessageReceiver;

// The file format a handler serves; fixed layout shared with the host.
struct FormatDescription {
    uint32_t fourCharCode;  // 'Mp3 ' with 'M' in the most significant byte
    char extension[8];
    char description[64];
};
static_assert(sizeof(FormatDescription) == 76);
static_assert(offsetof(FormatDescription, extension) == 4);
static_assert(offsetof(FormatDescription, description) == 12);

class IComponentBase : public IUnknownBase {
public:
    virtual tresult Attach(IUnknownBase* context) = 0;  // slot 3
    virtual tresult Detach() = 0;                       // slot 4

protected:
    ~IComponentBase() = default;
};

// Objects returned by the creation slots carry one reference for the caller.
class IAudioFileHandler : public IComponentBase {
public:
    virtual tresult GetFormatDescription(FormatDescription* description) = 0;  // slot 5
    virtual IAudioFileWriter* CreateWriter() = 0;                              // slot 6
    virtual IAudioFileReader* CreateReader() = 0;                              // slot 7
    virtual IEncoderSettings* CreateSettings() = 0;                            // slot 8
    virtual int32_t GetHandlerFlags() = 0;                                     // slot 9

protected:
    ~IAudioFileHandler() = default;
};

class IHandlerExtras : public IUnknownBase {
public:
    virtual void SetWriterFlag(uint8_t flag) = 0;                        // slot 3
    virtual int32_t IsEnabled() = 0;                                     // slot 4
    virtual tresult ReportPendingError(IMessageReceiver* receiver) = 0;  // slot 5: 0 delivered, 1 nothing

protected:
    ~IHandlerExtras() = default;
};
