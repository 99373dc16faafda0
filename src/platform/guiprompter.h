#pragma once
#include "platform/prompter.h"

#include <functional>

class QMessageBox;
class QString;
class QWidget;

namespace zel {

// Shows real Qt dialogs, modal over the window the owner function returns
// (the main window once it exists).
class GuiPrompter : public Prompter {
public:
    explicit GuiPrompter(std::function<QWidget*()> owner = {});

    MsgAnswer messageBox(const QString& title, const QString& text, MsgIcon icon,
                         MsgButtons buttons) override;
    std::optional<QString> inputBox(const QString& title, const QString& prompt,
                                    const QString& defaultText) override;
    std::optional<QString> openFile(const FileDialogRequest& request) override;
    std::optional<QString> saveFile(const FileDialogRequest& request) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override;
    std::optional<QColor> chooseColour(const QColor& initial, const QString& title = QString()) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
    bool printDialog(QPrinter& printer, const QString& title = QString()) override;

private:
    QWidget* owner() const;
    std::function<QWidget*()> owner_;
};

// Widens a message box so that its title bar shows the whole title.
void roomForTitle(QMessageBox& box, const QString& title);

}  // namespace zel
