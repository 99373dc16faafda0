// The print sink on a real printer (Qt Print Support), apart from the
// sink's interface and the recording sink, which need no printer.
#include "platform/printing/printsink.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace zel {

// Only a reference is kept, so the printer must outlive the sink: even the destructor may still
// abort a job on it.
PrinterSink::PrinterSink(QPrinter& printer) : printer_(printer) {}

PrinterSink::~PrinterSink() {
    // A job neither ended nor aborted is dropped, never left half open.
    if (painter_ && !ended_) abort();
    delete painter_;
}

// The four setters only store values. font() reads them at the next measurement or piece of text,
// so pieces already drawn keep their look.
void PrinterSink::setFontName(const QString& face) { face_ = face; }
void PrinterSink::setFontSize(double points) { points_ = points; }
void PrinterSink::setBold(bool on) { bold_ = on; }
void PrinterSink::setUnderline(bool on) { underline_ = on; }

// Starts the job once; later calls return at once. Measuring a width also comes through here, so
// the printer's settings must be settled before the first width is asked for.
void PrinterSink::begin() {
    if (painter_) return;
    painter_ = new QPainter;
    if (!painter_->begin(&printer_)) throw PrintError("the printer could not start the document");
    // With no face chosen, the painter's own family is taken over, so that measuring and drawing
    // name the same font.
    if (face_.isEmpty()) face_ = painter_->font().family();
}

QFont PrinterSink::font() const {
    QFont f(face_);
    f.setPointSizeF(points_);
    f.setBold(bold_);
    f.setUnderline(underline_);
    return f;
}

// Metrics are taken for the printer as device, which gives pixels at its resolution, the unit y_
// counts in.
int PrinterSink::lineHeight() const { return QFontMetrics(font(), &printer_).lineSpacing(); }

int PrinterSink::pageWidthTwips() {
    begin();
    // An inch is 1440 twips: 4800 pixels at 600 dpi give 4800 * 1440 / 600 = 11520. The product is
    // formed in 64 bits, since in 32 it would overflow from about 1.5 million pixels.
    return static_cast<int>(static_cast<qint64>(printer_.width()) * 1440 / printer_.logicalDpiX());
}

int PrinterSink::textWidthTwips(const QString& text) {
    begin();
    const int pixels = QFontMetrics(font(), &printer_).horizontalAdvance(text);
    return static_cast<int>(static_cast<qint64>(pixels) * 1440 / printer_.logicalDpiX());
}

void PrinterSink::text(int xTwips, const QString& text) {
    begin();
    const QFont f = font();
    painter_->setFont(f);
    const QFontMetrics metrics(f, &printer_);
    // Raised before the page check, so the check uses the tallest font placed on the line so far,
    // this piece included.
    tallest_ = std::max(tallest_, metrics.lineSpacing());
    // With a page 6000 pixels high, a 150-pixel line at y_ 5900 would end at 6050 and moves to a
    // new page; one ending exactly at 6000 stays. At the top of a page no break is made, as a line
    // taller than the page would gain nothing from it.
    if (y_ > 0 && y_ + tallest_ > printer_.height()) {
        if (!printer_.newPage()) throw PrintError("the printer could not start a new page");
        y_ = 0;
    }
    // The reverse conversion: 720 twips at 600 dpi are 300 pixels.
    const int x = static_cast<int>(static_cast<qint64>(xTwips) * printer_.logicalDpiX() / 1440);
    // drawText takes the baseline, while y_ is the top of the line, hence the added ascent.
    painter_->drawText(x, y_ + metrics.ascent(), text);
}

void PrinterSink::endLine() {
    begin();
    // A line without text has no tallest font and advances by the height of the current one.
    const int h = tallest_ > 0 ? tallest_ : lineHeight();
    y_ += h;
    tallest_ = 0;
    if (y_ >= printer_.height()) {
        if (!printer_.newPage()) throw PrintError("the printer could not start a new page");
        y_ = 0;
    }
}

void PrinterSink::endDoc() {
    // Starts the job if nothing was printed, so that there is an active painter to end.
    begin();
    // Set before end() can throw: from here on the destructor no longer aborts, and cleaning up
    // after a failure is left to the caller's abort().
    ended_ = true;
    if (!painter_->end()) throw PrintError("the printer could not finish the document");
}

void PrinterSink::abort() {
    ended_ = true;
    if (painter_ && painter_->isActive()) {
        // The printer is aborted while the painter is still active; ending the painter first would
        // complete the job.
        printer_.abort();
        painter_->end();
    }
    // A PDF printer has written what it had; an aborted job leaves no file.
    if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty())
        QFile::remove(printer_.outputFileName());
}

}  // namespace zel
