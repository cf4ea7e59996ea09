#include "cli/report_output.h"

#include <QGuiApplication>
#include <QString>

#include <clocale>
#include <cstdio>

#include "session/window/report_pdf.h"

namespace halvorn::cli {

namespace {

/// The GUI application fonts and painting need, on the off-screen platform so that no
/// display is required. Made once and kept until the process ends.
void StartOffscreenGui() {
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 3;
    static char program[] = "halvorn-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {program, platformOption, platform, nullptr};
    // Qt switches the C library to the user's locale; the rest of the program formats
    // numbers in the "C" locale it started with.
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    // Qt's own notes (a missing runtime folder and the like) are not the user's business;
    // only its errors reach the error stream.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "halvorn-cli: %s\n", text.toLocal8Bit().constData());
    });
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace

std::string WriteReport(const Session& session, const std::string& path) {
    StartOffscreenGui();
    QString error;
    if (!ExportReportPdf(session, QString::fromStdString(path), &error))
        return error.isEmpty() ? std::string("the PDF could not be written") : error.toStdString();
    return {};
}

}  // namespace halvorn::cli
