#pragma once
#include "plugin/plugin_factory.h"

// The module's factory record and the record of its one class, the MP3 file
// handler, built once per process on first use.
FactoryRecord ModuleFactoryRecord();
const ClassRecordEx& MP3FileHandlerClassRecord();

// The class's creator: a new MP3FileHandler holding one reference, or null.
IUnknownBase* CreateMP3FileHandler(void* context);
