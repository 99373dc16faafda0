#pragma once
// A printer that takes text lines: a font (face, size, bold, underline),
// pieces of text each placed at a horizontal position in twips from the left
// edge of the printable area, line ends, and the end of the document. It
// breaks pages by itself. A failure while printing throws PrintError; the
// caller then aborts the job, so no half-written document is left.

#include <QString>
#include <stdexcept>
#include <vector>

class QFont;
class QPainter;
class QPrinter;

namespace zel {

class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PrintSink {
public:
    virtual ~PrintSink();
    virtual void setFontName(const QString& face) = 0;
    virtual void setFontSize(double points) = 0;
    virtual void setBold(bool on) = 0;
    virtual void setUnderline(bool on) = 0;
    // Text at `xTwips` on the current line; the line is not ended.
    virtual void text(int xTwips, const QString& text) = 0;
    // Ends the current line (an empty line when nothing was placed on it).
    virtual void endLine() = 0;
    // Ends the document and sends it to the printer.
    virtual void endDoc() = 0;
    // Drops the document; nothing is printed and no output file stays.
    virtual void abort() = 0;
    // The width of the printable area, and the width `text` takes in the
    // current font, both in twips: what a caller needs to keep a line on
    // the page.
    virtual int pageWidthTwips() = 0;
    virtual int textWidthTwips(const QString& text) = 0;

    // One whole line of text at the left edge.
    void line(const QString& text = QString()) {
        if (!text.isEmpty()) this->text(0, text);
        endLine();
    }
};

// Paints on a QPrinter: a y cursor moved down by the line spacing of the
// tallest font used on the line, and a new page when the next line would
// not fit. The painter starts on the first piece of text.
class PrinterSink final : public PrintSink {
public:
    explicit PrinterSink(QPrinter& printer);
    ~PrinterSink() override;
    void setFontName(const QString& face) override;
    void setFontSize(double points) override;
    void setBold(bool on) override;
    void setUnderline(bool on) override;
    void text(int xTwips, const QString& text) override;
    void endLine() override;
    void endDoc() override;
    void abort() override;
    int pageWidthTwips() override;
    int textWidthTwips(const QString& text) override;

private:
    void begin();
    int lineHeight() const;
    QFont font() const;
    QPrinter& printer_;
    QPainter* painter_ = nullptr;
    QString face_;
    double points_ = 10;
    bool bold_ = false;
    bool underline_ = false;
    int y_ = 0;           // top of the current line, in device pixels
    int tallest_ = 0;     // line spacing of the tallest font on the current line
    bool ended_ = false;
};

// Records what is printed, for tests.
class RecordingPrintSink final : public PrintSink {
public:
    struct Piece {
        int x = 0;
        QString text;
        QString face;
        double points = 0;
        bool bold = false;
        bool underline = false;
    };
    using Line = std::vector<Piece>;

    void setFontName(const QString& face) override { face_ = face; }
    void setFontSize(double points) override { points_ = points; }
    void setBold(bool on) override { bold_ = on; }
    void setUnderline(bool on) override { underline_ = on; }
    void text(int xTwips, const QString& text) override;
    void endLine() override;
    void endDoc() override { ended = true; }
    void abort() override { aborted = true; }
    int pageWidthTwips() override { return pageWidth; }
    // Every character half as wide as the font is high.
    int textWidthTwips(const QString& text) override;

    // The text of each finished line, its pieces joined by a tab.
    std::vector<QString> texts() const;

    std::vector<Line> lines;
    bool ended = false;
    bool aborted = false;
    // Throws PrintError when this many pieces of text have been placed.
    int failAfter = -1;
    // The printable width; by default no line reaches its edge.
    int pageWidth = 1 << 30;

private:
    Line current_;
    QString face_;
    double points_ = 10;
    bool bold_ = false;
    bool underline_ = false;
    int placed_ = 0;
};

}  // namespace zel
