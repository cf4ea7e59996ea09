// The engraving advice in the session window on the offscreen platform: the bar above the
// views, "Resize for Engraving..." through the resize dialog, the resolution question's
// "Resize...", the information panel's engraving field and the report's lines.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "documents/initialise_settings.h"
#include "documents/localisation/text_by_number.h"
#include "session/report/report_layout.h"
#include "session/window/advice_bar.h"
#include "session/window/dialogs/dpi_mismatch_dialog.h"
#include "session/window/dialogs/resize_dialog.h"
#include "session/window/info_panel.h"
#include "session/window/session_window.h"
#include "tests/session/window_test_support.h"

using namespace halvorn;
using halvorn::testing::Settled;

namespace {

/// Runs `act` on the first modal dialog of type T that opens while it lives; gives up after
/// 10 s, so that a dialog nobody answers cannot hang the test.
template <typename T>
class ModalHandler {
  public:
    explicit ModalHandler(std::function<void(T*)> act) : act_(std::move(act)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                timer_.stop();
                done = true;
                QPointer<T> open(dialog);
                act_(dialog);
                // A check that failed inside returned before closing the dialog: closed here,
                // so that the test reports its failure instead of waiting for ever.
                if (open && open->isVisible())
                    open->reject();
            } else if (++ticks_ > 500) {
                timer_.stop();
            }
        });
        timer_.start();
    }
    bool done = false;

  private:
    std::function<void(T*)> act_;
    QTimer timer_;
    int ticks_ = 0;
};

bool HasText(const std::vector<ReportItem>& items, const std::string& text) {
    for (const ReportItem& item : items) {
        if (item.kind == ReportItem::Kind::Text && item.text == text)
            return true;
    }
    return false;
}

}  // namespace

class AdviceWindowTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    AppSettings settings_;

    /// A photo-like JPEG of w × h at `dpi`.
    QString Photo(const QString& name, int w, int h, double dpi) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x / 16 + y / 16) % 2 * 200));
        const int dotsPerMetre = static_cast<int>(dpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        const QString path = dir_.filePath(name);
        image.save(path, "JPEG", 90);
        return path;
    }

    std::unique_ptr<SessionWindow> NewWindow() {
        auto window = std::make_unique<SessionWindow>(settings_, HALVORN_STAGE_DIR "/", 1);
        window->resize(1400, 900);
        window->show();
        return window;
    }

    static QString BarText(const SessionWindow& w) { return w.Advice()->TextLabel()->text(); }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        LocalisationFolders languages;
        languages.applicationFolder = HALVORN_STAGE_DIR "/";
        languages.userDataFolder = dir_.filePath(QStringLiteral("user/")).toStdString();
        QDir().mkpath(QString::fromStdString(languages.userDataFolder));
        ProcessLocalisation().Start(languages);
        // A first start: the default engraver and material, lengths in millimetres.
        SettingsFolders folders;
        folders.applicationFolder = HALVORN_STAGE_DIR "/";
        folders.userDataFolder = dir_.filePath(QStringLiteral("data/")).toStdString();
        QVERIFY(InitialiseSettings(settings_, "HV_ENU", folders).ok);
        QCOMPARE(settings_.model.dpi, 500);
        settings_.units = "mm";
    }

    void thePortraitIsResizedForEngravingAt100mm() {
        auto w = NewWindow();
        QVERIFY(!w->Advice()->isVisible());  // no image, no advice
        w->OpenImage(Photo(QStringLiteral("portrait.jpg"), 2449, 2449, 96));
        QVERIFY(Settled(*w));
        QVERIFY(w->Advice()->isVisible());
        QVERIFY2(BarText(*w).startsWith(QStringLiteral("5.21 engraved lines per image pixel")),
                 qPrintable(BarText(*w)));
        QVERIFY(BarText(*w).contains(QStringLiteral("Recommended: resample to 2449 x 2449")));
        QCOMPARE(w->InformationPanel()->Fields().engraving,
                 std::string("648.0 x 648.0 mm, 5.21 lines per pixel"));

        bool typed = false;
        ModalHandler<ResizeDialog> resize([&](ResizeDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Resize for Engraving"));
            QVERIFY(dialog->EngravingHint()->isVisible());
            QCOMPARE(dialog->DpiXEdit()->text(), QStringLiteral("500"));
            QCOMPARE(dialog->WidthEdit()->text(), QStringLiteral("124.409"));
            // The width is typed over at once.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog->WidthEdit()));
            QCOMPARE(dialog->WidthEdit()->selectedText(), dialog->WidthEdit()->text());
            QTest::keyClicks(dialog->WidthEdit(), QStringLiteral("100"));
            QCOMPARE(dialog->Calculator().NewPixelsText(), std::string("1969 x 1969 px"));
            typed = true;
            dialog->accept();
        });
        QTest::mouseClick(w->Advice()->ResizeButton(), Qt::LeftButton);
        QVERIFY(Settled(*w));
        QVERIFY(typed);

        const Session& session = w->GetSession();
        QCOMPARE(session.ImageWidth(), 1969);
        QCOMPARE(session.ImageHeight(), 1969);
        QCOMPARE(session.WorkingSettings().params.imageDpiX, 500.0f);
        // One line per pixel: only the spot's notice is left.
        QVERIFY2(BarText(*w).startsWith(QStringLiteral("Spot ÷ line pitch 2.00")),
                 qPrintable(BarText(*w)));
        QVERIFY(!BarText(*w).contains(QStringLiteral("Recommended")));
        QCOMPARE(w->InformationPanel()->Fields().engraving,
                 std::string("100.0 x 100.0 mm, 1.00 lines per pixel"));
        const auto page = LayoutReportPage(CollectReportValues(session, ""), ReportMode::Print);
        QVERIFY(HasText(page, "Engraving Size: 100.0 x 100.0 mm"));
        QVERIFY(HasText(page, "Lines per Pixel: 1.00"));
    }

    void theResolutionQuestionLeadsToTheSameResize() {
        auto w = NewWindow();
        w->OpenImage(Photo(QStringLiteral("question.jpg"), 400, 300, 300));
        QVERIFY(Settled(*w));
        bool asked = false;
        ModalHandler<DpiMismatchDialog> question([&](DpiMismatchDialog* dialog) {
            asked = true;
            dialog->findChild<QPushButton*>(QStringLiteral("resize"))->click();
        });
        ModalHandler<ResizeDialog> resize([&](ResizeDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Resize for Engraving"));
            dialog->WidthEdit()->setText(QStringLiteral("20"));
            dialog->accept();
        });
        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*w));
        QVERIFY(asked && resize.done);
        QCOMPARE(w->GetSession().ImageWidth(), 394);  // 20 mm at 500 dpi: 393.7 lines
        QCOMPARE(w->GetSession().WorkingSettings().params.imageDpiX, 500.0f);
        QVERIFY(!QFile::exists(QString::fromStdString(w->GetSession().TempFilePath())));
    }

    void theAdviceFollowsTheSessionAndHidesUntilItChanges() {
        auto w = NewWindow();
        w->OpenImage(Photo(QStringLiteral("small.jpg"), 480, 320, 96));
        QVERIFY(Settled(*w));
        QVERIFY(w->Advice()->isVisible());
        QTest::mouseClick(w->Advice()->HideButton(), Qt::LeftButton);
        QVERIFY(!w->Advice()->isVisible());
        // A slider moves: the same advice stays hidden.
        ParameterUpdate update = UpdateFromParameters(w->GetSession().WorkingSettings().params);
        update.gamma = 1.7;
        w->ApplyParameterUpdate(update);
        QVERIFY(Settled(*w));
        QVERIFY(!w->Advice()->isVisible());
        w->SelectMaterial(settings_.material);
        QVERIFY(Settled(*w));
        QVERIFY(!w->Advice()->isVisible());
        // Another machine changes it: shown again, with its figures.
        MachineModel coarse = settings_.model;
        coarse.dpi = 250;
        w->SelectMachine(settings_.machineName, coarse);
        QVERIFY(Settled(*w));
        QVERIFY(w->Advice()->isVisible());
        QVERIFY2(BarText(*w).startsWith(QStringLiteral("2.60 engraved lines per image pixel")),
                 qPrintable(BarText(*w)));
        QCOMPARE(w->InformationPanel()->Fields().engraving,
                 std::string("127.0 x 84.7 mm, 2.60 lines per pixel"));
        // While the report page is shown the image is not resized, as with Resize Image...
        QVERIFY(w->Advice()->ResizeButton()->isEnabled());
        w->RunCommand(CommandId::DisplayInfo);
        QVERIFY(w->Advice()->isVisible());
        QVERIFY(!w->Advice()->ResizeButton()->isEnabled());
        w->RunCommand(CommandId::DisplayInfo);
        QVERIFY(w->Advice()->ResizeButton()->isEnabled());
        // The Session menu's command opens the same dialog.
        ModalHandler<ResizeDialog> resize([](ResizeDialog* dialog) {
            QCOMPARE(dialog->DpiXEdit()->text(), QStringLiteral("250"));
            dialog->reject();
        });
        w->RunCommand(CommandId::ResizeForEngraving);
        QVERIFY(Settled(*w));
        QVERIFY(resize.done);
        QCOMPARE(w->GetSession().ImageWidth(), 480);
    }

    void theAdviceSpeaksTheUsersLanguage() {
        auto w = NewWindow();
        w->OpenImage(Photo(QStringLiteral("language.jpg"), 480, 320, 96));
        QVERIFY(Settled(*w));
        const LanguageList& languages = ProcessLocalisation().Languages();
        QCOMPARE(languages.size(), std::size_t{2});
        QCOMPARE(ProcessLocalisation().SelectLanguage(languages[1].number, {}).outcome,
                 SelectLanguageOutcome::Loaded);
        w->RetranslateUi();
        QCOMPARE(w->Advice()->ResizeButton()->text(),
                 QStringLiteral("Größe für die Gravur anpassen..."));
        QVERIFY2(BarText(*w).contains(QStringLiteral("gravierte Zeilen je Bildpixel")),
                 qPrintable(BarText(*w)));
        QVERIFY(QString::fromStdString(w->InformationPanel()->Fields().engraving)
                    .endsWith(QStringLiteral("Zeilen je Pixel")));
        DpiMismatchDialog question({250, 500, false}, w.get());
        QCOMPARE(question.findChild<QPushButton*>(QStringLiteral("resize"))->text(),
                 QStringLiteral("Größe ändern..."));
        // The longer German paragraphs get the lines they wrap to.
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        for (QLabel* label : question.findChildren<QLabel*>()) {
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(label->text()));
        }
        question.hide();
        QCOMPARE(ProcessLocalisation().SelectLanguage(languages[0].number, {}).outcome,
                 SelectLanguageOutcome::Loaded);
        w->RetranslateUi();
        QCOMPARE(w->Advice()->ResizeButton()->text(), QStringLiteral("Resize for Engraving..."));
        QVERIFY(BarText(*w).contains(QStringLiteral("engraved lines per image pixel")));
    }
};

QTEST_MAIN(AdviceWindowTest)
#include "advice_window_test.moc"
