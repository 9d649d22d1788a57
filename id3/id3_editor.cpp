/*
 * Shows the fields of an ID3v1 record in a host dialog and takes the user's changes back.
 * OpenEditor gets the UI service from the record's host context, loads the dialog's description
 * and runs it with a new controller. The controller's constructor fills parameters from the
 * record; after that, ParameterChanged carries values the other way, one field per call. Nothing
 * collects or confirms the edits, so the record changes as soon as a parameter is reported.
 */
#include "id3/id3_editor.h"

#include <new>

#include "base/identifiers.h"
#include "base/platform/platform.h"
#include "base/text_value.h"
#include "host/host_context.h"
#include "host/ui_service.h"
#include "id3/genre_list.h"
#include "id3/id3_tag.h"

namespace {

constexpr int32_t kTextCapacity = 30;      // code units asked of a text parameter: an ID3v1 field's width
constexpr int32_t kTrackMaximum = 999999;  // wider than the record's 8 bits, which keep the low ones
// WriteV1Tag copies just the first four characters of the printed year, so a larger one would lose
// digits: 12345 would be stored as 1234.
constexpr int32_t kYearMaximum = 9999;
constexpr uint32_t kLowByteMask = 0xFF;

// A wide copy of a record field, leaving the record's own width alone.
TextValue WideCopy(const TextValue& field) {
    TextValue copy;
    copy.Assign(field, -1);
    // Called for its effect, not its result: it widens the text it is called on, which is why it
    // runs on the copy.
    copy.GetText16();
    return copy;
}

}  // namespace

bool OpenEditor(ID3Tag& tag) {
    IHostContext* context = tag.HostContext();
    if (!context) return false;
    RefPtr<IUIService> service = CreateHostObject<IUIService>(context, kIUIServiceId);
    if (!service) return false;
    if (service->LoadSkin(platform::ModuleHandle(), u"id3v1.xml") != kResultOk) return false;
    // Starts with a count of one, which belongs to this function until the Release below.
    auto* controller = new (std::nothrow) ID3EditorController(tag);
    if (!controller) return false;
    // The host keeps its own references to the controller while it needs them.
    service->RunDialog("ID3v1Editor", controller);
    controller->Release();
    return true;
}

ID3EditorController::ID3EditorController(ID3Tag& tag) : record_(&tag) {
    parameters_.reset(new (std::nothrow) ParameterContainer(tag.HostContext(), this));
    if (!parameters_) return;
    struct TextField {
        Tag tag;
        const char* name;
        const TextValue& value;
    };
    const TextField textFields[] = {
        {kTitleTag, "title", tag.Title()},
        {kArtistTag, "artist", tag.Artist()},
        {kAlbumTag, "album", tag.Album()},
        {kCommentTag, "comment", tag.Comment()},
    };
    for (const TextField& field : textFields) {
        TextValue wide = WideCopy(field.value);
        parameters_->AddText(field.tag, field.name, wide.GetText16(), false);
    }
    parameters_->AddInteger(kTrackTag, "track", 0, kTrackMaximum, tag.Track(), false, false);
    parameters_->AddInteger(kYearTag, "year", 0, kYearMaximum, tag.Year(), false, false);

    IParameter* genre = parameters_->AddList(kGenreTag, "genre", nullptr, nullptr, false);
    if (!genre) return;
    auto entries = RefPtr<IParameterEntries>::Query(genre, kIParameterEntriesId);
    if (entries) {
        for (const GenreRow& row : kGenreList) {
            if (!row.name) break;  // the row that ends the list
            entries->AppendEntry(row.name);
        }
    }
    // Chosen by name, after the entries are in, because a row's position in the list is not taken
    // to be its genre byte. A byte without a name gives the empty text.
    genre->SetString(ID3Tag::GenreName(tag.Genre()), false);
}

ID3EditorController::~ID3EditorController() = default;

tresult ID3EditorController::QueryInterface(const InterfaceId& id, void** object) {
    if (id == kIUnknownBaseId || id == kIParameterControllerId)
        return AnswerQuery(static_cast<IParameterController*>(this), object);
    return RefuseQuery(object);
}

int32_t ID3EditorController::AddRef() { return refCount_.fetch_add(1) + 1; }

int32_t ID3EditorController::Release() {
    const int32_t count = refCount_.fetch_sub(1) - 1;
    // The count is in a local because no member may be touched after this.
    if (count == 0) delete this;
    return count;
}

tresult ID3EditorController::FindParameter(const char* name, IParameter** parameter) {
    return FindParameterIn(parameters_.get(), name, parameter);
}

tresult ID3EditorController::ParameterChanged(IParameter*, int32_t tag) {
    if (!parameters_ || tag < kTitleTag || tag > kGenreTag) return kResultOk;
    IParameter* parameter = parameters_->FindByTag(tag);
    if (!parameter) return kResultOk;
    switch (tag) {
        case kTitleTag:
        case kArtistTag:
        case kAlbumTag:
        case kCommentTag: {
            // One unit more than GetString is offered, so a full 30-unit text still ends in 0. The
            // limit counts units, not bytes: 30 letters "é" fit here but take 60 bytes in UTF-8,
            // and EncodeField keeps the first 15.
            char16_t text[kTextCapacity + 1] = {};
            int32_t capacity = kTextCapacity;
            parameter->GetString(text, &capacity);
            text[kTextCapacity] = 0;
            TextValue& field = tag == kTitleTag    ? record_->Title()
                               : tag == kArtistTag ? record_->Artist()
                               : tag == kAlbumTag  ? record_->Album()
                                                   : record_->Comment();
            field.Assign16(text, -1, true);
            break;
        }
        // 300 becomes 44, and 256 becomes 0, which WriteV1Tag treats as no track.
        case kTrackTag: record_->SetTrack(static_cast<uint8_t>(parameter->GetIntValue() & kLowByteMask)); break;
        case kYearTag: record_->SetYear(parameter->GetIntValue()); break;
        case kGenreTag: {
            auto entries = RefPtr<IParameterEntries>::Query(parameter, kIParameterEntriesId);
            if (!entries) {
                record_->SetGenre(0);
                break;
            }
            // An entry that names no genre, or none chosen, gives 255.
            const char16_t* name = entries->GetEntry(parameter->GetIntValue());
            // GenreFromName gives -1 for no match, and its low byte is 255, the record's
            // kUnknownGenre.
            record_->SetGenre(static_cast<uint8_t>(ID3Tag::GenreFromName(name) & kLowByteMask));
            break;
        }
        default: break;
    }
    return kResultOk;
}
