/*
 * Drives the MP3 file handler as a host does: through its two interface tables, its attach and
 * detach calls, and the readers, writers and settings it creates. Both tables share one reference
 * count, so either can keep the handler alive or end it. The tests pin down ownership above all:
 * Attach takes one context reference, Detach gives it back, and created objects borrow the context
 * without counting. A context must therefore outlive the objects that still use it, but not a
 * handler that is merely released. Exports go to memory streams and are read back.
 */
#include "mp3/mp3_file_handler.h"

#include <gtest/gtest.h>

#include <memory>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "apphost/message_receiver.h"
#include "base/identifiers.h"
#include "host/attribute_value.h"
#include "module/module_class.h"
#include "plugin/audio_file_reader.h"
#include "plugin/audio_file_writer.h"
#include "plugin/encoder_settings.h"
#include "tests/module/record_bytes.h"
#include "tests/support/test_signal.h"

namespace {

// The handler as the factory makes it, seen through its first table.
RefPtr<IAudioFileHandler> NewHandler() {
    // The cast adjusts nothing at run time, so it relies on the factory handing out the handler's
    // first table.
    return RefPtr<IAudioFileHandler>::Adopt(static_cast<IAudioFileHandler*>(CreateMP3FileHandler(nullptr)));
}

// The result holds a reference of its own on the shared count, so a handler reached through its
// extras stays alive even when the first pointer is released.
RefPtr<IHandlerExtras> ExtrasOf(IAudioFileHandler* handler) {
    return RefPtr<IHandlerExtras>::Query(handler, kIHandlerExtrasId);
}

// The count as the object reports it, left as it was.
int32_t CountOf(IUnknownBase* object) {
    // AddRef has to come first: a Release on its own could drop the last reference and destroy the
    // object being measured.
    object->AddRef();
    return object->Release();
}

// A host's context that lives as long as its host decides, whatever references were taken: the host ends
// it, and a call after that is a use of freed memory. Its services are those of the substitute host.
class HostOwnedContext final : public IHostContext {
public:
    tresult QueryInterface(const InterfaceId& id, void** object) override {
        // Two ids are answered, both with this same object; the others are refused.
        if (id == kIUnknownBaseId || id == kIHostContextId)
            return AnswerQuery(static_cast<IHostContext*>(this), object);
        return RefuseQuery(object);
    }
    int32_t AddRef() override { return ++references_; }
    // Reaching zero deletes nothing. The unique_ptr in the tests ends the object, which allows a
    // context to disappear while a reference is still outstanding.
    int32_t Release() override { return --references_; }
    tresult CreateInstance(const InterfaceId& id, void** object) override {
        // Services are created by the substitute host, so handing one out does not itself change
        // references_.
        return services_->CreateInstance(id, object);
    }
    // References taken and not given back.
    int32_t References() const { return references_; }

private:
    // Starts at zero, not one, so the count is exactly what others have taken and not returned.
    int32_t references_ = 0;
    RefPtr<apphost::HostContext> services_ = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
};

// Describes an export at 44100 Hz with an ID3v1 tag and a title. The tests use two channels for an
// export that opens and six for one that the writer refuses.
RefPtr<apphost::AttributeList> ExportSettings(int64_t channelCount) {
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
    const AttributeValue values[] = {MakeFloatAttribute(44100.0), MakeIntegerAttribute(channelCount),
                                     MakeFloatAttribute(128000.0), MakeIntegerAttribute(1), MakeText8Attribute("Kept")};
    // Keys and values are paired by index and the loop runs over the keys, so an entry added here
    // needs its value at the same place above.
    const char* keys[] = {"AudioSampleRate", "AudioChannels", "AudioBitRate", "Add ID3v1 Tag", "MediaTrackTitle"};
    for (size_t i = 0; i < std::size(keys); ++i) list->SetValue(keys[i], &values[i], 0);
    return list;
}

TEST(FileHandlerQuery, BothTablesAnswerEveryIdWithTheTableItNames) {
    auto handler = NewHandler();
    auto extras = ExtrasOf(handler.get());
    ASSERT_TRUE(extras);
    void* first = static_cast<IUnknownBase*>(handler.get());
    void* second = static_cast<IUnknownBase*>(extras.get());
    // The two interfaces are separate parts of one object and so have different addresses. Without
    // that, the table comparisons below would prove nothing.
    ASSERT_NE(first, second);

    struct Case {
        InterfaceId id;
        void* table;
    };
    // The base id must lead to the first table from either side, because hosts compare that
    // pointer to tell whether two interfaces belong to one object.
    const Case cases[] = {{kIUnknownBaseId, first},
                          {kIComponentBaseId, first},
                          {kIAudioFileHandlerId, first},
                          {kIHandlerExtrasId, second}};
    for (IUnknownBase* asked : {static_cast<IUnknownBase*>(handler.get()), static_cast<IUnknownBase*>(extras.get())}) {
        for (const Case& c : cases) {
            // The count is read through the table being asked, and the reference gained is
            // released at the end of each pass, so every query starts from the same count.
            const int32_t before = CountOf(asked);
            void* out = nullptr;
            ASSERT_EQ(asked->QueryInterface(c.id, &out), kResultOk);
            EXPECT_EQ(out, c.table);
            EXPECT_EQ(CountOf(asked), before + 1) << "one count for both tables";
            static_cast<IUnknownBase*>(out)->Release();
        }
    }
}

TEST(FileHandlerQuery, RefusesOtherIdsWithNullAndNoReference) {
    // Seven ids are asked through both tables, and the count is compared once after all fourteen
    // refusals, so a single leaked reference would show.
    auto handler = NewHandler();
    auto extras = ExtrasOf(handler.get());
    const int32_t before = CountOf(handler.get());
    for (const InterfaceId& id : {InterfaceId{}, kIPluginFactoryId, kIAudioFileReaderId, kIAudioFileWriterId,
                                  kIChangeReceiverId, kMP3FileHandlerClassId, kIHostContextId}) {
        for (IUnknownBase* asked :
             {static_cast<IUnknownBase*>(handler.get()), static_cast<IUnknownBase*>(extras.get())}) {
            // Starting from a pointer that is not null proves that the refusal itself writes the
            // null.
            void* out = asked;
            EXPECT_EQ(asked->QueryInterface(id, &out), kNoInterface);
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_EQ(CountOf(handler.get()), before);
}

TEST(FileHandlerQuery, TheLastReleaseThroughTheSecondTableDestroysTheHandler) {
    // Plain pointers make the count visible: creation gives 1, the query 2, the first Release 1,
    // AddRef 2, and the last two releases 1 and 0. After that both pointers are dead.
    IAudioFileHandler* handler = static_cast<IAudioFileHandler*>(CreateMP3FileHandler(nullptr));
    void* extras = nullptr;
    ASSERT_EQ(handler->QueryInterface(kIHandlerExtrasId, &extras), kResultOk);
    EXPECT_EQ(handler->Release(), 1);
    EXPECT_EQ(static_cast<IHandlerExtras*>(extras)->AddRef(), 2);
    EXPECT_EQ(static_cast<IHandlerExtras*>(extras)->Release(), 1);
    EXPECT_EQ(static_cast<IHandlerExtras*>(extras)->Release(), 0);  // the sanitizer build sees a leak or a double free
}

TEST(FileHandlerFormat, TheDescriptionIsExactlyItsSeventySixBytes) {
    auto handler = NewHandler();
    FormatDescription description;
    // The record is filled before the call so that a byte the handler leaves unwritten shows up in
    // the comparison, including those behind the two texts.
    Scribble(description);
    ASSERT_EQ(handler->GetFormatDescription(&description), kResultOk);
    const auto expected =
        RecordBytes(76).Raw(0, {0x20, 0x33, 0x70, 0x4D}).Text8(4, "mp3").Text8(12, "MPEG 1 Layer 3 File");
    EXPECT_EQ(BytesOf(description), expected.Bytes());
    // A null record is accepted and reported as success.
    EXPECT_EQ(handler->GetFormatDescription(nullptr), kResultOk);
}

TEST(FileHandlerFormat, FlagsAndEnabledAreConstantAtAnyTime) {
    auto handler = NewHandler();
    auto extras = ExtrasOf(handler.get());
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    // The three rounds check before attaching, while attached and after detaching. The writer flag
    // changes at the end of each round, so the next one sees the answers under a different flag.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(handler->GetHandlerFlags(), 30);
        EXPECT_EQ(extras->IsEnabled(), 1);
        extras->SetWriterFlag(static_cast<uint8_t>(round));
        if (round == 0) handler->Attach(context.get());
        if (round == 1) handler->Detach();
    }
}

TEST(FileHandlerContext, AttachKeepsOneReferenceAndDetachDropsIt) {
    auto handler = NewHandler();
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    EXPECT_EQ(handler->Attach(context.get()), kResultOk);
    // One reference belongs to the test and one to the handler.
    EXPECT_EQ(context->RefCount(), 2);
    EXPECT_EQ(handler->Attach(context.get()), kResultOk) << "attaching again replaces, not adds";
    EXPECT_EQ(context->RefCount(), 2);
    EXPECT_EQ(handler->Detach(), kResultOk);
    EXPECT_EQ(context->RefCount(), 1);
    EXPECT_EQ(handler->Detach(), kResultOk) << "nothing kept, nothing to release";
    EXPECT_EQ(context->RefCount(), 1);
}

TEST(FileHandlerContext, AContextThatIsNoHostContextIsRefusedWithItsCode) {
    auto handler = NewHandler();
    auto notAContext = RefPtr<apphost::MessageReceiver>::Adopt(new apphost::MessageReceiver());
    EXPECT_EQ(handler->Attach(notAContext.get()), kNoInterface);
    // The refused object must come back with the count it had, so a failed Attach keeps no
    // reference. Null is told apart by a code of its own.
    EXPECT_EQ(notAContext->RefCount(), 1);
    EXPECT_EQ(handler->Attach(nullptr), kInvalidArgument);
    EXPECT_EQ(handler->Detach(), kResultOk);
}

// The context is borrowed: only Detach gives back what Attach took, and what the handler makes takes
// nothing, so a host may end its context before it releases a handler it never detached.
TEST(FileHandlerContext, AHandlerReleasedWithoutDetachAfterItsContextEndedTouchesNothing) {
    // The signal has the same two channels and 44100 Hz rate that the export settings announce.
    const std::vector<float> samples = testsignal::Make(6000, 2, 44100);
    auto context = std::make_unique<HostOwnedContext>();
    auto handler = NewHandler();
    ASSERT_EQ(handler->Attach(context.get()), kResultOk);
    EXPECT_EQ(context->References(), 1);
    {
        // The inner block releases the reader, writer and streams before the context ends. The
        // handler alone is left holding a pointer to it.
        auto reader = RefPtr<IAudioFileReader>::Adopt(handler->CreateReader());
        auto writer = RefPtr<IAudioFileWriter>::Adopt(handler->CreateWriter());
        ASSERT_TRUE(reader && writer);
        auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
        ASSERT_EQ(writer->Open(stream.get(), ExportSettings(2).get()), kResultOk);  // with its tag record
        EXPECT_EQ(writer->Write(samples.data(), 6000), 6000);
        EXPECT_EQ(context->References(), 1) << "the writer and its tag record borrow the context";
        EXPECT_EQ(writer->Close(), kResultOk);
        // The written bytes go into a new stream, so reading does not depend on where the writer
        // left its own.
        auto imported = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(stream->Bytes()));
        auto found = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
        ASSERT_EQ(reader->Open(imported.get(), found.get()), kResultOk);
        EXPECT_EQ(context->References(), 1) << "the reader borrows the context";
    }
    // The order is the point of the test: the context ends first, and the handler, still attached,
    // is destroyed after it. A Release from the handler's destructor would reach freed memory.
    context.reset();
    handler.Reset();  // the sanitizer build sees any call on the ended context
}

// Without a refusal reported by a writer there is nothing to deliver, whatever the host offers.
TEST(FileHandlerPendingError, NothingPendingDeliversNothing) {
    auto receiver = RefPtr<apphost::MessageReceiver>::Adopt(new apphost::MessageReceiver());
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    struct Case {
        const char* name;
        bool attach;
        bool withReceiver;
    };
    const Case cases[] = {{"no context", false, true},
                          {"null receiver", true, false},
                          {"context and receiver", true, true},
                          {"neither", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto handler = NewHandler();
        auto extras = ExtrasOf(handler.get());
        if (c.attach) {
            ASSERT_EQ(handler->Attach(context.get()), kResultOk);
        }
        // The second call shows that asking once does not leave something behind for the next
        // time.
        for (int call = 0; call < 2; ++call)
            EXPECT_EQ(extras->ReportPendingError(c.withReceiver ? receiver.get() : nullptr), kResultFalse);
        // Also reached by the cases that attached nothing, where it has nothing to give back. For
        // the attached ones it is needed, since the final context count of 1 depends on it.
        handler->Detach();
    }
    EXPECT_TRUE(receiver->Messages().empty());
    EXPECT_EQ(receiver->RefCount(), 1) << "the receiver is only borrowed";
    EXPECT_EQ(context->RefCount(), 1);
}

// The host may let go of the handler before the objects the handler made, while it keeps its context:
// each of them keeps what it uses, whatever is released first.
TEST(FileHandlerLifetime, ObjectsItMadeOutliveTheHandler) {
    const std::vector<float> samples = testsignal::Make(6000, 2, 44100);
    for (const bool detachFirst : {true, false}) {
        SCOPED_TRACE(detachFirst ? "detached, then released" : "released without Detach");
        // Declared before the objects that borrow it, so it is destroyed after them even if an
        // assertion leaves the loop body early.
        auto context = std::make_unique<HostOwnedContext>();
        auto handler = NewHandler();
        ASSERT_EQ(handler->Attach(context.get()), kResultOk);
        auto surroundWriter = RefPtr<IAudioFileWriter>::Adopt(handler->CreateWriter());
        auto writer = RefPtr<IAudioFileWriter>::Adopt(handler->CreateWriter());
        auto reader = RefPtr<IAudioFileReader>::Adopt(handler->CreateReader());
        auto settings = RefPtr<IEncoderSettings>::Adopt(handler->CreateSettings());
        ASSERT_TRUE(surroundWriter && writer && reader && settings);
        if (detachFirst) handler->Detach();
        handler.Reset();

        auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
        // Six channels are refused after the handler has gone, so a writer with a refusal to
        // report must not depend on the handler still being there.
        EXPECT_EQ(surroundWriter->Open(stream.get(), ExportSettings(6).get()), kResultFalse);
        surroundWriter.Reset();
        // The same stream is used again, which shows that the refused Open does not spoil it for
        // the next writer.
        ASSERT_EQ(writer->Open(stream.get(), ExportSettings(2).get()), kResultOk);
        EXPECT_EQ(writer->Write(samples.data(), 6000), 6000);
        EXPECT_EQ(writer->Close(), kResultOk);
        writer.Reset();

        auto imported = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(stream->Bytes()));
        auto found = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
        ASSERT_EQ(reader->Open(imported.get(), found.get()), kResultOk);
        // A missing title becomes an empty text and fails the comparison, where reading an empty
        // optional would not be defined.
        EXPECT_EQ(found->Text("MediaTrackTitle").value_or(u""), u"Kept");
        reader->Close();
        reader.Reset();
        // The attributes found by the reader are fed to the settings, so there is something loaded
        // when they are released.
        EXPECT_EQ(settings->LoadAttributes(found.get()), kResultOk);
        settings.Reset();  // saves its choices through the context
        // Without Detach the one reference from Attach remains, although the handler and
        // everything it made are gone.
        EXPECT_EQ(context->References(), detachFirst ? 0 : 1) << "what Attach took goes back at Detach only";
    }
}

}  // namespace
