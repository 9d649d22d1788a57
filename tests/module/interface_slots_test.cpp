// Every operation of the declared interfaces sits at its slot number. A missing or extra
// placeholder in a declaration would move all later operations; the host would then call
// the wrong function.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/fobject.h"
#include "host/attribute_list.h"
#include "host/host_context.h"
#include "host/host_stream.h"
#include "host/host_text.h"
#include "host/media_date.h"
#include "host/parameter.h"
#include "host/preference_store.h"
#include "host/ui_service.h"
#include "plugin/audio_file_handler.h"
#include "plugin/audio_file_reader.h"
#include "plugin/audio_file_writer.h"
#include "plugin/encoder_settings.h"
#include "plugin/plugin_factory.h"

namespace {

// The table slot of a virtual function: on this ABI a pointer to a virtual member holds
// 1 + the byte offset of its entry in the table.
template <class MemberFunction>
int SlotOf(MemberFunction function) {
    // Mirrors the two words of a member function pointer on this ABI. The size check stops the
    // build where such a pointer is laid out in a different size.
    struct {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof raw == sizeof function);
    // The language has no cast from a member function pointer to an integer, and reading it
    // through another pointer type would break the aliasing rules, so the bytes are copied.
    std::memcpy(&raw, &function, sizeof raw);
    // Code addresses are even here, so the low bit marks a table offset. No expected slot is
    // negative, which makes an operation that lost its virtual fail its case.
    if ((raw.pointer & 1) == 0) return -1;  // not virtual
    // With 8-byte pointers the third entry lies at offset 16 and is held as 17, and (17 - 1) / 8
    // gives slot 2, the place of Release.
    return static_cast<int>((raw.pointer - 1) / sizeof(void*));
}

// Pairs the slot the compiler assigned with the one the host relies on. The name is there for the
// failure message.
struct SlotCase {
    const char* operation;
    int slot;
    int expected;
};

// The function must be written with its class, since the same text serves as the message and as
// the operand of &. An overloaded name would not compile, because SlotOf could not tell which one
// is meant.
#define SLOT(function, expected) \
    SlotCase { #function, SlotOf(&function), expected }

TEST(InterfaceSlots, HostInterfacesKeepEveryOperationAtItsSlot) {
    // Slots 0 to 2 belong to the common base, so an interface's own operations start at 3. Numbers
    // left out are not checked by name, but the next listed operation covers them: if one
    // placeholder between RunDialog at 7 and CreateViewFromTemplate at 10 were dropped, the latter
    // would report 9.
    const SlotCase cases[] = {
        SLOT(IUnknownBase::QueryInterface, 0),
        SLOT(IUnknownBase::AddRef, 1),
        SLOT(IUnknownBase::Release, 2),
        SLOT(IHostContext::CreateInstance, 3),
        SLOT(IHostStream::Read, 3),
        SLOT(IHostStream::Write, 4),
        SLOT(IHostStream::Seek, 5),
        SLOT(IHostStream::Tell, 6),
        SLOT(IAttributeList::GetValue, 4),
        SLOT(IAttributeList::SetValue, 5),
        SLOT(IUIService::LoadSkin, 4),
        SLOT(IUIService::RunDialog, 7),
        SLOT(IUIService::CreateViewFromTemplate, 10),
        SLOT(IHostText::AssignText8, 7),
        SLOT(IMessageReceiver::ReceiveMessage, 4),
        SLOT(IPreferenceStore::WriteInt, 3),
        SLOT(IPreferenceStore::ReadInt, 4),
        SLOT(IPreferenceStore::WriteFloat, 5),
        SLOT(IPreferenceStore::ReadFloat, 6),
        SLOT(IPreferenceTextStore::WriteText, 13),
        SLOT(IPreferenceTextStore::ReadText, 14),
        SLOT(IMediaDate::SetDay, 8),
        SLOT(IMediaDate::SetMonth, 9),
        SLOT(IMediaDate::SetYear, 10),
        SLOT(IMediaDateFields::GetYear, 5),
        SLOT(IParameter::GetValueText, 3),
        SLOT(IParameter::SetValueText, 4),
        SLOT(IParameter::GetIntValue, 5),
        SLOT(IParameter::SetIntValue, 6),
        SLOT(IParameter::Connect, 9),
        SLOT(IParameter::GetValueType, 10),
        SLOT(IParameter::GetTag, 11),
        SLOT(IParameter::SetEnabled, 13),
        SLOT(IParameter::GetString, 17),
        SLOT(IParameter::SetString, 18),
        SLOT(IParameter::SetInt, 19),
        SLOT(IParameter::SetMinimum, 20),
        SLOT(IParameter::SetMaximum, 21),
        SLOT(IParameter::GetFloat, 22),
        SLOT(IParameter::SetFloat, 23),
        SLOT(IParameterOptions::SetDefaultValue, 32),
        SLOT(IParameterOptions::SetFlag, 35),
        SLOT(IParameterEntries::AppendEntry, 3),
        SLOT(IParameterEntries::SetEntries, 4),
        SLOT(IParameterEntries::GetEntry, 6),
        SLOT(IParameterEntries::ClearEntries, 7),
    };
    // The loop goes on after a mismatch, so a shifted table lists its later operations too. The
    // first one reported for an interface shows where the shift begins.
    for (const SlotCase& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
}

TEST(InterfaceSlots, ModuleInterfacesKeepEveryOperationAtItsSlot) {
    // IHandlerExtras starts again at 3 because it is a table of its own, not a continuation of
    // IAudioFileHandler. Reader and writer look alike but must not be mixed up: Close is at 7 in
    // the reader, which has a Seek before it, and at 6 in the writer.
    const SlotCase cases[] = {
        SLOT(IPluginFactory3::GetFactoryRecord, 3),
        SLOT(IPluginFactory3::GetClassCount, 4),
        SLOT(IPluginFactory3::GetClassRecord, 5),
        SLOT(IPluginFactory3::CreateObject, 6),
        SLOT(IPluginFactory3::GetClassRecordEx, 7),
        SLOT(IPluginFactory3::GetClassRecordWide, 8),
        SLOT(IPluginFactory3::ReservedOperation, 9),
        SLOT(IAudioFileHandler::Attach, 3),
        SLOT(IAudioFileHandler::Detach, 4),
        SLOT(IAudioFileHandler::GetFormatDescription, 5),
        SLOT(IAudioFileHandler::CreateWriter, 6),
        SLOT(IAudioFileHandler::CreateReader, 7),
        SLOT(IAudioFileHandler::CreateSettings, 8),
        SLOT(IAudioFileHandler::GetHandlerFlags, 9),
        SLOT(IHandlerExtras::SetWriterFlag, 3),
        SLOT(IHandlerExtras::IsEnabled, 4),
        SLOT(IHandlerExtras::ReportPendingError, 5),
        SLOT(IAudioFileReader::Open, 3),
        SLOT(IAudioFileReader::Reserved, 4),
        SLOT(IAudioFileReader::Read, 5),
        SLOT(IAudioFileReader::Seek, 6),
        SLOT(IAudioFileReader::Close, 7),
        SLOT(IAudioFileWriter::Open, 3),
        SLOT(IAudioFileWriter::UpdateTag, 4),
        SLOT(IAudioFileWriter::Write, 5),
        SLOT(IAudioFileWriter::Close, 6),
        SLOT(IEncoderSettings::StoreAttributes, 3),
        SLOT(IEncoderSettings::LoadAttributes, 4),
        SLOT(IViewFactory::CreateView, 3),
        SLOT(IParameterController::FindParameter, 3),
        SLOT(IParameterController::ParameterChanged, 4),
    };
    for (const SlotCase& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
}

TEST(InterfaceSlots, FObjectHasItsFourteenSlotsInOrder) {
    // The fourteen FObject entries run from 0 to 13 without a gap, so a virtual function inserted
    // or moved among them shifts a listed slot. One appended after IsSameObject would not be
    // noticed here. IChangeDispatcher is a separate table and counts from 3 again.
    const SlotCase cases[] = {
        SLOT(FObject::QueryInterface, 0),
        SLOT(FObject::AddRef, 1),
        SLOT(FObject::Release, 2),
        SLOT(FObject::ReceiveChange, 3),
        SLOT(FObject::Destroy, 4),
        SLOT(FObject::IsClass, 5),
        SLOT(FObject::GetClassName, 6),
        SLOT(FObject::IsClassOrBase, 7),
        SLOT(FObject::AttachObserver, 8),
        SLOT(FObject::DetachObserver, 9),
        SLOT(FObject::SignalChange, 10),
        SLOT(FObject::QueueChange, 11),
        SLOT(FObject::ChangeSignalled, 12),
        SLOT(FObject::IsSameObject, 13),
        SLOT(IChangeDispatcher::AddObserver, 3),
        SLOT(IChangeDispatcher::RemoveObserver, 4),
        SLOT(IChangeDispatcher::Signal, 5),
        SLOT(IChangeDispatcher::Queue, 6),
    };
    for (const SlotCase& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
}

}  // namespace
