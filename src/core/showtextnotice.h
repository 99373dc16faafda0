#pragma once
// A notice beside a field whose text is stored in the show: as soon as the
// operator types a character that the show file cannot keep (it holds one
// Windows-1252 byte per character, anything else is saved as "?"), a small
// note under the field names those characters, before the text is stored.
// The note never takes the focus or a key, so typing and the show's keys go
// on; it updates in place as more such characters come and goes when the
// field loses the focus, is hidden, or holds none of them any more. A
// character the field has already named is not named again.

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QTextEdit;
class QPlainTextEdit;
class QAbstractItemView;
class QComboBox;
class QWidget;

namespace zel {

class ShowTextNotice : public QObject {
public:
    // The notice lives as long as its field.
    static ShowTextNotice* watch(QLineEdit* field);
    static ShowTextNotice* watch(QTextEdit* field);
    static ShowTextNotice* watch(QPlainTextEdit* field);
    // An editable list whose typed text is stored.
    static ShowTextNotice* watch(QComboBox* field);
    // Every in-place editor of a list whose edited texts are stored.
    static void watchEditors(QAbstractItemView* view);

    // The note's text for these characters.
    static QString text(const QString& characters);
    // The note shown under `field`, or nullptr when none is shown.
    static QLabel* shownFor(const QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ShowTextNotice(QWidget* field);
    void textChanged(const QString& typed);
    void hideNote();

    QWidget* field_;
    QPointer<QLabel> note_;
    QString named_;  // every character this field has named so far
};

}  // namespace zel
