#pragma once
// A recording log that is the active log for as long as it lives, and is
// taken out however the test ends: a later test must not write to this
// one's log.

#include "platform/recordinglog.h"

namespace zel {

class ActiveLog : public RecordingLog {
public:
    ActiveLog() { setActiveLog(this); }
    ~ActiveLog() override { setActiveLog(nullptr); }
    ActiveLog(const ActiveLog&) = delete;
    ActiveLog& operator=(const ActiveLog&) = delete;
};

}  // namespace zel
