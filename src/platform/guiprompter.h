#pragma once
#include "platform/prompter.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QMessageBox;
class QString;
class QWidget;

namespace zel {

// Shows real Qt dialogs, modal and in front of the window they were asked
// from: an open dialog of the program, else the window the owner function
// returns (the main window once it exists). Notices go in a corner of that
// window and are no dialogs: nothing on them takes the focus.
class GuiPrompter : public Prompter {
public:
    explicit GuiPrompter(std::function<QWidget*()> owner = {});

protected:
    MsgAnswer showMessageBox(const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons,
                             MsgAnswer defaultButton) override;
    std::optional<QString> showInputBox(const QString& title, const QString& prompt,
                                        const QString& defaultText) override;
    std::optional<QString> showOpenFile(const FileDialogRequest& request) override;
    std::optional<QString> showSaveFile(const FileDialogRequest& request) override;
    std::optional<QString> showChooseFolder(const QString& title, const QString& startFolder) override;
    std::optional<QColor> showChooseColour(const QColor& initial, const QString& title) override;
    std::optional<QFont> showChooseFont(const QFont& initial) override;
    bool showPrintDialog(QPrinter& printer, const QString& title) override;
    // In a corner of the main window (the owner), never taking the focus.
    void showNotice(const QString& key, const QString& title, const QString& text) override;
    void changeNotice(const QString& key, const QString& title, const QString& text) override;
    void hideNotice(const QString& key) override;
    void closeBox(const QString& key) override;

private:
    QWidget* owner() const;
    std::function<QWidget*()> owner_;
    QPointer<QWidget> notices_;
    // The withdrawable boxes open, by key.
    std::map<QString, QPointer<QMessageBox>> keyedBoxes_;
    // Told to a notice that outlives this prompter, so its dismissal does
    // not reach a prompter that is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Widens a message box so that its title bar shows the whole title.
void roomForTitle(QMessageBox& box, const QString& title);

}  // namespace zel
