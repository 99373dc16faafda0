#pragma once
// The copies of unsaved edits that the program keeps when it is ended
// without anyone to ask (a signal, or the end of the desktop session that
// lets no program ask): the show's, and the sequence editor's changed
// sequence. Each copy goes to a new file of its own, named after what it
// copies with the time it was kept, which nothing else ever writes: not the
// show's or the sequence's file, not the automatic backup, not an earlier
// copy. Every copy is named to the operator once, at the next start.

#include "core/show.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zel::keptCopy {

// The name of a copy of `stem` kept at `at`: "play (kept 2026-12-16
// 14.20.05).zel"; `n` above 1 for a further copy of the same second:
// "play (kept 2026-12-16 14.20.05, 2).zel". `extension` without its dot.
QString fileName(const QString& stem, const QString& extension, const QDateTime& at, int n = 1);

// Writes `bytes` to a new file in `folder` named as fileName() gives for
// now, never over a file that is there; when that folder cannot take it,
// in the program's folder (the user's data folder). The file is recorded
// for the next start. The path written to, or empty after a failure, which
// is logged with its reason (`what` names what was to be kept).
QString keepBytes(const QString& folder, const QString& stem, const QString& extension, const QByteArray& bytes,
                  const QString& what);

// The show `s` kept: beside its file when it has one (opened or saved),
// else in the program's folder; named after the show's file.
QString keep(const Show& s = show());

// Every copy recorded and not yet named or opened, once: the record goes as
// it is read. A recorded copy no longer there is logged and left out.
QStringList takeRecorded();
// Drops the copies this run recorded: the operator was asked at the end
// after all. Those of earlier runs stay.
void forgetRecorded();
// The start's notice names `paths` to the operator (its title and text):
// it stands until every copy it names is opened.
void tellNamed(const QStringList& paths, const QString& title, const QString& text);
// A copy was opened: it is no news at the next start, and the notice goes
// once this was the last copy it names still unopened.
void opened(const QString& path);

}  // namespace zel::keptCopy
