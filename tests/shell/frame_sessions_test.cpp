// The frame with several sessions, on the offscreen platform: the Window menu's list, Cascade,
// Close Session, the question before quitting, the recent files' labels and tips, the session
// windows' boxes and the Help menu.
#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <fstream>
#include <functional>
#include <memory>

#include "documents/localisation/text_by_number.h"
#include "session/core/gcode_settings_store.h"
#include "session/window/session_status_bar.h"
#include "session/window/session_window.h"
#include "session/window/ui_text.h"
#include "shell/dialogs/unsaved_sessions_dialog.h"
#include "shell/frame_window.h"
#include "shell/window_arrangement.h"
#include "tests/session/window_test_support.h"

using namespace halvorn;

namespace {

const QString kPhoto = QStringLiteral(HALVORN_TEST_DATA_DIR "/photos/cat.jpg");
const std::string kStage = HALVORN_STAGE_DIR "/";

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

/// Runs `act` on the next modal widget of type T (polled). Whatever modal is still open after
/// 10 seconds is rejected, so that a test cannot hang.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
    auto* poll = new QTimer(qApp);
    auto* waited = new int(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, waited, act] {
        *waited += 20;
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            delete waited;
            act(w);
        } else if (*waited > 10000) {
            poll->stop();
            poll->deleteLater();
            delete waited;
            if (auto* any = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                any->reject();
        }
    });
    poll->start(20);
}

}  // namespace

class FrameSessionsTest : public QObject {
    Q_OBJECT

  public slots:
    /// The system's browser, as the frame asks for it.
    void OpenUrl(const QUrl& url) { opened_.push_back(url); }

  private:
    std::unique_ptr<FrameWindow> MakeFrame(const std::string& appFolder = kStage,
                                           std::vector<std::string> recent = {},
                                           bool dpiQuestion = true) {
        AppSettings settings;
        settings.showDpiMismatch = dpiQuestion;
        settings.dataFolder = (dataDir_.path() + QStringLiteral("/")).toStdString();
        settings.recentFiles = std::move(recent);
        auto frame = std::make_unique<FrameWindow>(settings, appFolder);
        frame->resize(1200, 900);
        frame->show();
        return frame;
    }

    /// A new session of `frame` with the photo open and a change not saved (the split view
    /// turned over); saved once before to `name` in the data folder when `name` is given.
    SessionWindow* ChangedSession(FrameWindow& frame, const QString& name = {}) {
        SessionWindow* session = frame.NewSession();
        session->OpenImage(kPhoto);
        if (!halvorn::testing::Settled(*session))
            return nullptr;
        if (!name.isEmpty()) {
            const std::string path = dataDir_.filePath(name).toStdString();
            if (!session->GetSession().SaveSession(path).ok)
                return nullptr;
        }
        // The split is saved with the session (the tests read it back); the view's layout alone
        // is no change worth asking about, the comments are.
        session->RunCommand(CommandId::SplitWindow);
        session->GetSession().Comments() += "changed";
        return session->GetSession().HasUnsavedChanges() ? session : nullptr;
    }

    /// The session file's split flag as written (the file is UTF-16 with a byte-order mark).
    static bool SavedSplit(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        return text.contains(Text("SPLITTER=\"1\""));
    }

    QTemporaryDir dataDir_;
    QTemporaryDir userDir_;
    std::vector<QUrl> opened_;

  private slots:
    void initTestCase() {
        QVERIFY(dataDir_.isValid() && userDir_.isValid());
        ProcessLocalisation().Start(
            {kStage, (userDir_.path() + QStringLiteral("/")).toStdString()});
        QCOMPARE(UiText(40400), Text("File"));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "OpenUrl");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init() { opened_.clear(); }

    /// G-code settings one session wrote reach the others that have read them, so that their
    /// job estimates are of the machine as it is set up now.
    void gcodeSettingsWrittenReachTheOtherSessions() {
        auto frame = MakeFrame(kStage, {}, false);  // Final Process without its question
        SessionWindow* writer = frame->NewSession();
        SessionWindow* other = frame->NewSession();
        SessionWindow* fresh = frame->NewSession();
        for (SessionWindow* s : {writer, other}) {
            s->OpenImage(kPhoto);
            s->RunCommand(CommandId::FinalProcess);
            QVERIFY(halvorn::testing::Settled(*s));
            QVERIFY(s->GetSession().GcodeSettingsInUse());
        }
        const AppSettings& working = other->GetSession().WorkingSettings();
        GcodeSettings wide = *other->GetSession().GcodeSettingsInUse();
        wide.overscanMm += 7;
        QVERIFY(
            StoreGcodeSettings(working.dataFolder, working.machineName, working.model.name, wide)
                .ok);
        emit writer->gcodeSettingsStored();
        QVERIFY(other->GetSession().GcodeSettingsInUse() == wide);
        QVERIFY2(writer->GetSession().GcodeSettingsInUse() != wide, "its own are set by it");
        QVERIFY2(!fresh->GetSession().GcodeSettingsInUse(), "read at its Final Process");
    }

    void windowMenuListsTheSessions() {
        auto frame = MakeFrame();
        SessionWindow* opened = frame->NewSession();
        opened->OpenImage(kPhoto);
        QVERIFY(halvorn::testing::Settled(*opened));
        frame->NewSession();
        QMenu* menu = frame->MenuOf(TopMenu::Window);
        emit menu->aboutToShow();
        const QList<QAction*> entries = frame->WindowListActions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), Text("&1 HV Session 1"));
        QCOMPARE(entries[1]->text(), Text("&2 HV Session 2 (cat.jpg)"));
        QCOMPARE(entries[2]->text(), Text("&3 HV Session 3"));
        // In the menu after its own commands, the active session checked.
        QCOMPARE(menu->actions().last(), entries[2]);
        QVERIFY(entries[2]->isChecked() && !entries[0]->isChecked());

        // Choosing an entry activates its session; the marks follow when the menu opens again.
        entries[0]->trigger();
        QCOMPARE(frame->ActiveSession(), frame->Sessions()[0]);
        emit menu->aboutToShow();
        QVERIFY(frame->WindowListActions()[0]->isChecked());
        QVERIFY(!frame->WindowListActions()[2]->isChecked());

        // A closed session leaves the list.
        frame->MdiArea()->subWindowList(QMdiArea::CreationOrder)[0]->close();
        QTRY_COMPARE(frame->Sessions().size(), std::size_t{2});
        emit menu->aboutToShow();
        QCOMPARE(frame->WindowListActions().size(), 2);
        QCOMPARE(frame->WindowListActions()[0]->text(), Text("&1 HV Session 2 (cat.jpg)"));
    }

    void cascadeKeepsEverySessionUsable() {
        auto frame = MakeFrame();
        frame->NewSession();
        frame->NewSession();
        QMdiSubWindow* active = frame->MdiArea()->activeSubWindow();
        frame->RunCommand(CommandId::Cascade);
        const QRect area = frame->MdiArea()->viewport()->rect();
        const QList<QMdiSubWindow*> windows =
            frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        QCOMPARE(windows.size(), 3);
        const int step =
            windows[0]->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[0]);
        QVERIFY(step > 10);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!windows[i]->isMaximized());
            // Two thirds of the area (or the floor), never the few hundred pixels of a
            // default cascade.
            QCOMPARE(windows[i]->width(),
                     std::min(area.width(), std::max(area.width() * 2 / 3, kCascadeMinimumWidth)));
            QCOMPARE(
                windows[i]->height(),
                std::min(area.height(), std::max(area.height() * 2 / 3, kCascadeMinimumHeight)));
            QCOMPARE(windows[i]->pos(), QPoint(i * step, i * step));
        }
        // The session that was active stays active and in front.
        QCOMPARE(frame->MdiArea()->activeSubWindow(), active);
        QCOMPARE(windows.last(), active);
    }

    void sessionWindowsHaveNoMinimiseBox() {
        auto frame = MakeFrame();
        QMdiSubWindow* sub = frame->MdiArea()->activeSubWindow();
        QVERIFY(!(sub->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(sub->windowFlags() & Qt::WindowCloseButtonHint);
        // The system menu offers no Minimize either, maximised or not.
        for (const bool maximised : {true, false}) {
            if (!maximised)
                sub->showNormal();
            int minimise = 0;
            for (QAction* action : sub->systemMenu()->actions())
                if (action->text().contains(Text("nimize")) && action->isVisible())
                    ++minimise;
            QCOMPARE(minimise, 0);
        }
    }

    void closeSessionAsksAboutUnsavedWork() {
        auto frame = MakeFrame();
        QCOMPARE(frame->Action(CommandId::CloseSession)->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_W));
        QVERIFY(frame->MenuOf(TopMenu::Session)
                    ->actions()
                    .contains(frame->Action(CommandId::CloseSession)));
        SessionWindow* changed = ChangedSession(*frame);
        QVERIFY(changed);
        QCOMPARE(frame->Sessions().size(), std::size_t{2});

        // Cancel in the session's own question keeps it.
        QString asked;
        WhenModal<QMessageBox>([&asked](QMessageBox* box) {
            asked = box->text();
            box->button(QMessageBox::Cancel) ? box->button(QMessageBox::Cancel)->click()
                                             : box->reject();
        });
        frame->RunCommand(CommandId::CloseSession);
        QVERIFY2(asked.contains(Text("HV Session 2")), qPrintable(asked));
        QCOMPARE(frame->Sessions().size(), std::size_t{2});
        QCOMPARE(frame->ActiveSession(), changed);

        // Discard closes it; an unchanged session closes without a question.
        WhenModal<QMessageBox>([](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::DestructiveRole)
                    b->click();
        });
        frame->RunCommand(CommandId::CloseSession);
        QTRY_COMPARE(frame->Sessions().size(), std::size_t{1});
        frame->RunCommand(CommandId::CloseSession);
        QTRY_VERIFY(frame->Sessions().empty());
        QTRY_VERIFY(!frame->Action(CommandId::CloseSession)->isEnabled());
    }

    void quitting_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Cancel keeps everything open") << "cancel" << false;
        QTest::newRow("Discard All quits without saving") << "discard" << true;
        QTest::newRow("Save All saves each one and quits") << "save" << true;
    }

    void quitting() {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        const QString first = dataDir_.filePath(Text("first.hvs"));
        const QString second = dataDir_.filePath(Text("second.hvs"));
        auto frame = MakeFrame();
        QVERIFY(ChangedSession(*frame, Text("first.hvs")));
        QVERIFY(ChangedSession(*frame, Text("second.hvs")));
        const bool split = !SavedSplit(first);
        QStringList listed;
        WhenModal<UnsavedSessionsDialog>([&](UnsavedSessionsDialog* d) {
            for (int i = 0; i < d->List()->count(); ++i)
                listed.push_back(d->List()->item(i)->text());
            if (answer == Text("cancel"))
                d->CancelButton()->click();
            else if (answer == Text("discard"))
                d->DiscardAllButton()->click();
            else
                d->SaveAllButton()->click();
        });
        QCOMPARE(frame->close(), closes);
        // The unchanged first session is not listed; the two changed ones are, with photos.
        QCOMPARE(listed,
                 (QStringList{Text("HV Session 2 (cat.jpg)"), Text("HV Session 3 (cat.jpg)")}));
        QCOMPARE(frame->Sessions().size(), closes ? std::size_t{0} : std::size_t{3});
        const bool saved = answer == Text("save");
        QCOMPARE(SavedSplit(first), saved ? split : !split);
        QCOMPARE(SavedSplit(second), saved ? split : !split);
    }

    void quittingWithOneUnsavedSessionAsksItAlone() {
        auto frame = MakeFrame();
        QVERIFY(ChangedSession(*frame));
        frame->NewSession();
        bool listDialog = false;
        QString asked;
        QTimer spy;
        connect(&spy, &QTimer::timeout, [&listDialog] {
            listDialog = listDialog ||
                         qobject_cast<UnsavedSessionsDialog*>(QApplication::activeModalWidget());
        });
        spy.start(10);
        WhenModal<QMessageBox>([&asked](QMessageBox* box) {
            asked = box->text();
            box->button(QMessageBox::Cancel) ? box->button(QMessageBox::Cancel)->click()
                                             : box->reject();
        });
        QVERIFY(!frame->close());
        QVERIFY(!listDialog);
        QVERIFY2(asked.contains(Text("HV Session 2")), qPrintable(asked));
        QCOMPARE(frame->ActiveSession(), frame->Sessions()[1]);
    }

    void saveAllStopsAtACancelledSaveDialog() {
        const QString named = dataDir_.filePath(Text("named.hvs"));
        auto frame = MakeFrame();
        QVERIFY(ChangedSession(*frame, Text("named.hvs")));
        QVERIFY(ChangedSession(*frame));  // never saved: Save All asks for its name
        const bool split = !SavedSplit(named);
        WhenModal<UnsavedSessionsDialog>([](UnsavedSessionsDialog* d) {
            WhenModal<QFileDialog>([](QFileDialog* files) { files->reject(); });
            d->SaveAllButton()->click();
        });
        QVERIFY(!frame->close());
        QCOMPARE(frame->Sessions().size(), std::size_t{3});
        // The one saved before the cancelled dialog stays saved.
        QCOMPARE(SavedSplit(named), split);
        QVERIFY(!frame->Sessions()[1]->GetSession().HasUnsavedChanges());
        QVERIFY(frame->Sessions()[2]->GetSession().HasUnsavedChanges());
        frame->CloseWithoutAsking();
    }

    void recentFilesWithTheSameNameShowTheirFolders() {
        const std::vector<std::string> recent = {"/photos/holiday/boats.jpg", "/photos/cat.jpg",
                                                 "/photos/work/boats.jpg"};
        auto frame = MakeFrame(kStage, recent);
        const QList<QAction*> entries = frame->RecentFilesMenu()->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), QString::fromUtf8("&1 boats.jpg \u2013 holiday"));
        QCOMPARE(entries[1]->text(), Text("&2 cat.jpg"));
        QCOMPARE(entries[2]->text(), QString::fromUtf8("&3 boats.jpg \u2013 work"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(entries[i]->statusTip(), QString::fromStdString(recent[i]));
            QCOMPARE(entries[i]->toolTip(), QString::fromStdString(recent[i]));
        }
        QVERIFY(frame->RecentFilesMenu()->toolTipsVisible());

        // A hovered entry's path shows in the active session's status bar, and what stood
        // there comes back afterwards.
        SessionStatusBar* bar = frame->ActiveSession()->StatusBar();
        const QString before = bar->PartText(0);
        entries[2]->showStatusText(frame->menuBar());
        QCOMPARE(bar->PartText(0), Text("/photos/work/boats.jpg"));
        QAction none;
        none.showStatusText(frame->menuBar());
        QCOMPARE(bar->PartText(0), before);
    }

    void gettingStartedOpensTheGuideOfTheLanguage() {
        auto frame = MakeFrame();
        QVERIFY(frame->MenuOf(TopMenu::Help)
                    ->actions()
                    .contains(frame->Action(CommandId::GettingStarted)));
        frame->RunCommand(CommandId::GettingStarted);
        QCOMPARE(opened_.size(), std::size_t{1});
        const QString english =
            QString::fromStdString(kStage) + Text("help/HV_ENU/getting-started.html");
        QCOMPARE(opened_[0], QUrl::fromLocalFile(english));
        QVERIFY(QFileInfo(english).size() > 2000);

        // In German the German page.
        const LanguageList& languages = ProcessLocalisation().Languages();
        int german = 0;
        for (const LanguageEntry& entry : languages)
            if (entry.library == "HV_DEU.lng")
                german = entry.number;
        QVERIFY(german != 0);
        frame->SwitchLanguage(german);
        QCOMPARE(frame->Action(CommandId::GettingStarted)->text(), Text("Erste Schritte"));
        frame->RunCommand(CommandId::GettingStarted);
        QCOMPARE(opened_.size(), std::size_t{2});
        QCOMPARE(opened_[1].toLocalFile(),
                 QString::fromStdString(kStage) + Text("help/HV_DEU/getting-started.html"));
        frame->SwitchLanguage(kFirstLanguageNumber);
        QCOMPARE(UiText(40400), Text("File"));
    }

    void helpMenuWithoutGuideOrVideo() {
        // An application folder with neither the guide nor the video.
        QTemporaryDir app;
        const std::string folder = (app.path() + QStringLiteral("/")).toStdString();
        auto frame = MakeFrame(folder);
        QMenu* help = frame->MenuOf(TopMenu::Help);
        emit help->aboutToShow();
        QVERIFY(!frame->Action(CommandId::IntroVideo)->isVisible());
        QString warned;
        WhenModal<QMessageBox>([&warned](QMessageBox* box) {
            warned = box->windowTitle() + Text("|") + box->text();
            box->accept();
        });
        frame->RunCommand(CommandId::GettingStarted);
        QVERIFY(opened_.empty());
        QVERIFY2(warned.startsWith(UiText(41113) + Text("|") + UiText(41112)), qPrintable(warned));
        QVERIFY(warned.endsWith(Text("help/HV_ENU/getting-started.html")));

        // The video appears in the menu once it is in the folder.
        std::ofstream(folder + "Intro to Halvorn.mp4") << "video";
        emit help->aboutToShow();
        QVERIFY(frame->Action(CommandId::IntroVideo)->isVisible());
        frame->RunCommand(CommandId::IntroVideo);
        QCOMPARE(opened_.size(), std::size_t{1});
        QCOMPARE(opened_[0].fileName(), Text("Intro to Halvorn.mp4"));
    }
};

QTEST_MAIN(FrameSessionsTest)
#include "frame_sessions_test.moc"
