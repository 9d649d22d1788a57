/*
 * Describes the module to the host: the factory record, the record of the MP3 handler class and
 * the function that makes a handler. The factory singleton passes all three to a PluginFactory,
 * which copies the records and calls the creator when a handler is requested.
 */
#include "module/module_class.h"

#include <cstring>
#include <new>

#include "base/bounded_copy.h"
#include "base/identifiers.h"
#include "mp3/mp3_file_handler.h"

namespace {
constexpr int32_t kFactoryFlags = 16;                            // the host's meaning; the value is fixed
constexpr uint32_t kClassFlags = MP3FileHandler::kHandlerFlags;  // the class record and the handler agree
constexpr int32_t kAnyNumberOfInstances = 0x7FFFFFFF;
}  // namespace

FactoryRecord ModuleFactoryRecord() {
    FactoryRecord record;
    std::memset(&record, 0, sizeof record);
    BoundedCopy(record.vendor, "Valdoreth Media Technologies");
    BoundedCopy(record.url, "http:");
    BoundedCopy(record.email, "mp3handler@valdoreth-media.example");
    record.flags = kFactoryFlags;
    return record;
}

const ClassRecordEx& MP3FileHandlerClassRecord() {
    // The lambda runs once, on the first call, and later calls return the same object. Fields it
    // does not set, such as vendor, stay zero from the memset.
    static const ClassRecordEx record = [] {
        ClassRecordEx r;
        std::memset(&r, 0, sizeof r);
        r.classId = kMP3FileHandlerClassId;
        r.cardinality = kAnyNumberOfInstances;
        BoundedCopy(r.category, "AudioFileHandler");
        BoundedCopy(r.name, "MPEG 1 Layer 3 (Harwendale)");
        r.classFlags = kClassFlags;
        BoundedCopy(r.version, "2.5.0.164");
        BoundedCopy(r.sdkVersion, "1.0");
        return r;
    }();
    return record;
}

IUnknownBase* CreateMP3FileHandler(void*) {
    MP3FileHandler* handler = new (std::nothrow) MP3FileHandler();
    return handler ? static_cast<IAudioFileHandler*>(handler) : nullptr;
}
