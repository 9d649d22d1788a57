#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "host/parameter.h"
#include "params/parameter_container.h"

class ID3Tag;

// Runs the host's dialog "ID3v1Editor" on `tag`. True when the dialog's UI
// description could be loaded and the dialog was run; every change the user
// made is in the record by then.
bool OpenEditor(ID3Tag& tag);

// The editor dialog's controller: seven parameters that show the record's
// fields, each change written straight into the record. The record is
// borrowed and must outlive the dialog.
class ID3EditorController final : public IParameterController {
public:
    enum Tag : int32_t {
        kTitleTag = 0,
        kArtistTag = 1,
        kAlbumTag = 2,
        kCommentTag = 3,
        kTrackTag = 4,
        kYearTag = 5,
        kGenreTag = 6,
    };

    explicit ID3EditorController(ID3Tag& tag);
    ID3EditorController(const ID3EditorController&) = delete;
    ID3EditorController& operator=(const ID3EditorController&) = delete;

    tresult QueryInterface(const InterfaceId& id, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;
    tresult FindParameter(const char* name, IParameter** parameter) override;
    tresult ParameterChanged(IParameter* parameter, int32_t tag) override;
    virtual ~ID3EditorController();

private:
    std::atomic<int32_t> refCount_{1};
    std::unique_ptr<ParameterContainer> parameters_;  // null when it could not be made
    ID3Tag* record_;
};
