#pragma once
// The notice that stands, one per MIDI port, while the port goes nowhere, in
// the same words whatever the cause: its device missing or not yet reachable
// at the opening (the ports' wait, midiwait::ServerWait), or lost mid-show
// (the watch of the ports' devices, in midiin). Whoever finds the port going
// nowhere holds it up; it goes when the port is linked, or once nobody holds
// it any longer (closed, or set to no device). So a port never has two, and
// one that still goes nowhere when it is opened again keeps its notice
// standing without a break. The notice names the device the port waits for,
// where one is known.

#include <QString>

namespace zel::portnotices {

inline const QString kTitle = QStringLiteral("MIDI");

// The port as the operator knows it ("MIDI Out A").
QString key(const QString& shown);
// device: the device as the port waits for it; empty where none is known
// (no name chosen, and nothing at its position).
QString text(const QString& shown, const QString& device);
// holder finds the port going nowhere, waiting for device: the notice goes
// up, again where the operator has dismissed it.
void raise(const QString& shown, const QString& device, const void* holder);
// The port whose notice stands now waits for device (its setting changed
// while it went nowhere): the notice says so, where it named another.
void waitsFor(const QString& shown, const QString& device);
// holder holds the notice too where another already does (a port opened
// again that went nowhere): what stands stays as it is. Whether it did.
bool keep(const QString& shown, const void* holder);
// holder no longer finds the port going nowhere: the notice goes once
// nobody holds it.
void release(const QString& shown, const void* holder);
// The port is linked: it goes somewhere, whoever held its notice.
void linked(const QString& shown);
// holder is going away: it holds no notice any longer (taken down where
// the platform stands and nobody else holds it).
void releaseAll(const void* holder);

}  // namespace zel::portnotices
