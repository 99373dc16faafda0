#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// Sequence players window.
class ImidiSeq {
public:
    virtual ~ImidiSeq() = default;
    virtual void cuePlay() = 0;
    virtual void updateSeqView() = 0;
    virtual void stopAllSeq() = 0;
    virtual void killcue(int16_t& block) = 0;
    virtual void cueDelete(const QString& player) = 0;
};

template <>
inline constexpr WindowId kWindowOf<ImidiSeq> = WindowId::midiSeq;

}  // namespace zel
