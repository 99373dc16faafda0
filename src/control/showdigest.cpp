#include "control/showdigest.h"

#include "core/show.h"

#include <QCryptographicHash>
#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

namespace zel {

namespace {

// Feeds values into the hash, gathered in a buffer so that a show of
// thousands of small fields is hashed in large blocks. Every value of
// variable length goes with its length, so that no two different contents
// feed the same bytes.
class Digest {
public:
    template <class X>
    requires std::is_arithmetic_v<X>
    void operator()(const X& v) { bytes(&v, sizeof v); }
    void operator()(const QString& v) {
        length(v.size());
        bytes(v.constData(), static_cast<std::size_t>(v.size()) * sizeof(QChar));
    }
    void operator()(FixedTextRef<const QString> t) { (*this)(t.text); }
    template <std::size_t N>
    void operator()(const Reserved<N>& r) {
        bytes(r.data(), N);
    }
    template <class T>
    void operator()(const std::vector<T>& v) {
        length(v.size());
        for (const auto& e : v) (*this)(static_cast<const T&>(e));
    }
    template <class T, std::size_t N>
    void operator()(const std::array<T, N>& a) {
        for (const T& e : a) (*this)(e);
    }
    template <class T>
    void operator()(const Grid<T>& g) {
        (*this)(g.size1()), (*this)(g.size2());
        (*this)(g.elements());
    }
    // Only the elements that differ from the default value, with their
    // place: however a grid stores its elements, the same values give the
    // same bytes.
    template <class T>
    void operator()(const SparseGrid<T>& g) {
        (*this)(g.size1()), (*this)(g.size2());
        g.forEachSet([this](int i, int j, const T& e) { (*this)(i), (*this)(j), (*this)(e); });
        (*this)(-1);
    }
    template <Record R>
    void operator()(const R& r) {
        forEachField(r, *this);
    }
    // The list numbers a cue's row as it draws it, once per cue or with its
    // events under it in the expanded view; an edit of the order shows in
    // the chain.
    void operator()(const CueRecord& c) {
        forEachField(c, [&](const auto& field) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, int16_t>)
                if (&field == &c.listRow) return;
            (*this)(field);
        });
    }

    // Playing a wave event writes its file's measured length into it: the
    // program's own write-back, which a show whose stored lengths differ
    // from its files (a file re-edited since) takes at its first GO.
    void operator()(const WavEvent& e) {
        forEachField(e, [&](const auto& field) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, int16_t>)
                if (&field == &e.lengthSecs || &field == &e.lengthMins) return;
            (*this)(field);
        });
    }

    // The preload writes into a media entry which of the two controls its
    // file was last loaded into: the program's own record of playing. Each
    // opening sets it again, and a later Save still writes it.
    void operator()(const MediaEvent& e) {
        forEachField(e, [&](const auto& field) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, bool>)
                if (&field == &e.inControl1) return;
            (*this)(field);
        });
    }

    QByteArray result() {
        flush();
        return hash_.result();
    }

private:
    void length(std::size_t n) {
        const auto v = static_cast<uint64_t>(n);
        bytes(&v, sizeof v);
    }
    void bytes(const void* from, std::size_t n) {
        if (buffer_.size() + n > kBlock) flush();
        if (n > kBlock) {
            hash_.addData(QByteArrayView(static_cast<const char*>(from), static_cast<qsizetype>(n)));
            return;
        }
        const std::size_t at = buffer_.size();
        buffer_.resize(at + n);
        std::memcpy(buffer_.data() + at, from, n);
    }
    void flush() {
        hash_.addData(QByteArrayView(buffer_.data(), static_cast<qsizetype>(buffer_.size())));
        buffer_.clear();
    }
    static constexpr std::size_t kBlock = 64 * 1024;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    std::vector<char> buffer_;
};

}  // namespace

// A member added to Show changes its size: it must be fed below, or named in
// the header among those left out, before this size is brought up to date.
#if defined(__x86_64__) && defined(__GLIBCXX__)
static_assert(sizeof(Show) == 4120, "a member of Show is missing from the edited-content digest");
#endif

namespace {

void feedAllButBusses(Digest& d, const Show& s) {
    d(s.playerCount), d(s.seqPlayerCount);
    d(s.showPath), d(s.showTitle), d(s.appTitle), d(s.playersShown), d(s.listFontSize);
    d(s.cueList), d(s.freeCues);
    d(s.midiEvents), d(s.freeMidiEvents);
    d(s.mediaEvents), d(s.freeMediaEvents);
    d(s.wavEvents), d(s.freeWavRows);
    d(s.mscEvents), d(s.freeMscEvents);
    d(s.cueSeqPlayers);
    d(s.serialEvents);
    d(s.seqDirectory), d(s.seqData);
    d(s.hotButtons), d(s.hotPages);
    d(s.clockTriggers), d(s.midiTrigMap);
    for (int n = 1; n <= kTrigListCount; ++n) d(s.trigList(n));
    d(s.snapshots);
    d(s.midiOutA), d(s.midiOutB), d(s.midiInDevice), d(s.listenChannel);
    d(s.midiChannelNames), d(s.midiChannelFlags);
    d(s.keyzoneNamesA), d(s.keyzoneNamesB);
    d(s.commPorts), d(s.playerNames);
}

}  // namespace

QByteArray editedContentDigest(const Show& s) {
    Digest d;
    feedAllButBusses(d, s);
    d(s.bussTable), d(s.newBussTable);
    return d.result();
}

QByteArray editedContentDigestBesideBusses(const Show& s) {
    Digest d;
    feedAllButBusses(d, s);
    return d.result();
}

}  // namespace zel
