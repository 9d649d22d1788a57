#pragma once
#include "apphost/attribute_list.h"
#include "base/ref_ptr.h"
#include "bench/music_pcm.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"

namespace benchpcm {

// What a host hands the writer's Open for the benchmarks' PCM: its format, and whatever a benchmark adds.
struct WriterAttributes {
    RefPtr<apphost::AttributeList> list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);

    WriterAttributes() {
        Set(attribute_keys::kAudioSampleRate, MakeFloatAttribute(kSampleRate));
        Set(attribute_keys::kAudioChannels, MakeIntegerAttribute(kChannels));
    }
    void Set(const char* key, const AttributeValue& value) { list->SetValue(key, &value, 0); }
};

}  // namespace benchpcm
