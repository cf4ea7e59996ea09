#include "cli/report_output.h"

#include <QGuiApplication>
#include <QString>

#include <clocale>
#include <cstdio>
#include <optional>

#include "session/report/report_pdf.h"

namespace halvorn::cli {

namespace {

int argc = 3;
char program[] = "halvorn-cli";
char platformOption[] = "-platform";
char platform[] = "offscreen";
char* argv[] = {program, platformOption, platform, nullptr};

/// The GUI application that fonts and painting need, on the off-screen platform so that no
/// display is required, for as long as it lives; nothing when one exists already.
class OffscreenGui {
  public:
    OffscreenGui() {
        if (QCoreApplication::instance() != nullptr)
            return;
        // Qt's own notes (a missing runtime folder and the like) are not the user's business;
        // only its errors reach the error stream.
        previousHandler_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtCriticalMsg || type == QtFatalMsg)
                    std::fprintf(stderr, "halvorn-cli: %s\n", text.toLocal8Bit().constData());
            });
        // Qt switches the C library to the user's locale; the rest of the program formats
        // numbers in the locale it started with.
        const char* current = std::setlocale(LC_ALL, nullptr);
        const std::string saved = current != nullptr ? current : "C";
        application_.emplace(argc, argv);
        std::setlocale(LC_ALL, saved.c_str());
    }
    ~OffscreenGui() {
        if (application_) {
            application_.reset();
            qInstallMessageHandler(previousHandler_);
        }
    }
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;

  private:
    std::optional<QGuiApplication> application_;
    QtMessageHandler previousHandler_ = nullptr;
};

}  // namespace

std::string WriteReport(const Session& session, const std::string& path) {
    const OffscreenGui gui;
    const ImagingResult written = ExportReportPdf(session, QString::fromStdString(path));
    if (written.error == ImagingError::NotRegularFile)
        return "is not a regular file";
    if (!written)
        return written.systemReason.empty() ? written.reason : written.systemReason;
    return {};
}

}  // namespace halvorn::cli
