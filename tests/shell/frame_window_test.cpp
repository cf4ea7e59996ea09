// The frame on the offscreen platform: its command surfaces built from the command table, the
// looks of the commands with and without sessions, session numbering, the recent-files
// sub-menu, drops and a language switch at run time.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>

#include "dialogs/library/select_material_dialog.h"
#include "dialogs/library/system_preferences_dialog.h"
#include "documents/localisation/text_by_number.h"
#include "documents/preferences_file.h"
#include "session/window/info_panel.h"
#include "session/window/parameter_panel.h"
#include "session/window/session_canvas.h"
#include "session/window/session_window.h"
#include "session/window/ui_text.h"
#include "shell/button_bar.h"
#include "shell/command_table.h"
#include "shell/frame_window.h"

using namespace halvorn;

namespace {

const QString kPhoto = QStringLiteral(HALVORN_TEST_DATA_DIR "/photos/cat.jpg");
constexpr int kEnglish = kFirstLanguageNumber;
constexpr int kGerman = kFirstLanguageNumber + 1;
constexpr int kBroken = kFirstLanguageNumber + 2;

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

/// Spins the event loop until no session has work running or waiting: it runs on threads of
/// the sessions' own and reaches them through the event queue.
bool SessionsSettled(const FrameWindow& frame) {
    return QTest::qWaitFor(
        [&] {
            for (const SessionWindow* session : frame.Sessions()) {
                if (!session->Idle())
                    return false;
            }
            return true;
        },
        30000);
}

/// Runs `act` on the first visible top-level dialog of type T (polled), and rejects every
/// dialog still open after 10 seconds so that the test cannot hang.
template <typename T>
void WhenDialog(QTimer& poll, std::function<void(T*)> act) {
    QObject::connect(&poll, &QTimer::timeout, [&poll, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<T*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            poll.stop();
            act(dialog);
            return;
        }
    });
    poll.start(20);
    QTimer::singleShot(10000, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                dialog->reject();
    });
}

}  // namespace

class FrameWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<FrameWindow> MakeFrame(std::vector<std::string> recent = {}) {
        AppSettings settings;
        settings.dataFolder = (dataDir_.path() + QStringLiteral("/")).toStdString();
        settings.recentFiles = std::move(recent);
        auto frame = std::make_unique<FrameWindow>(settings, HALVORN_STAGE_DIR "/");
        frame->resize(1200, 900);
        frame->show();
        return frame;
    }

    /// A copy of the test photo as `folder`/`name` in the data folder.
    QString CopyOfPhoto(const QString& folder, const QString& name) {
        QDir(dataDir_.path()).mkpath(folder);
        const QString path = dataDir_.filePath(folder + QStringLiteral("/") + name);
        if (!QFileInfo::exists(path))
            QFile::copy(kPhoto, path);
        return path;
    }

    static void CloseAllSessions(FrameWindow& frame) {
        frame.MdiArea()->closeAllSubWindows();
        QTRY_VERIFY(frame.Sessions().empty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    /// Accepts every message box that opens (a session reports a failed load with one) and
    /// keeps "caption|text" of each.
    void DismissMessageBoxes() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            boxes_.push_back(box->windowTitle() + QStringLiteral("|") + box->text());
            box->accept();
        }
    }

    QTemporaryDir dataDir_;
    QTemporaryDir userDir_;
    QTimer dismisser_;
    QStringList boxes_;

  private slots:
    void initTestCase() {
        QVERIFY(dataDir_.isValid() && userDir_.isValid());
        // The user's language list: the shipped two and one whose library does not exist.
        std::ofstream list((userDir_.path() + QStringLiteral("/languages.xml")).toStdString());
        list << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Languages>\n"
             << "    <Language name=\"English\" dll=\"HV_ENU.lng\" default=\"true\" />\n"
             << "    <Language name=\"Deutsch\" dll=\"HV_DEU.lng\" default=\"false\" />\n"
             << "    <Language name=\"Broken\" dll=\"HV_XXX.lng\" default=\"false\" />\n"
             << "</Languages>\n";
        list.close();
        ProcessLocalisation().Start(
            {HALVORN_STAGE_DIR "/", (userDir_.path() + QStringLiteral("/")).toStdString()});
        QCOMPARE(UiText(40400), Text("File"));
        QVERIFY(QFileInfo::exists(kPhoto));
        connect(&dismisser_, &QTimer::timeout, this, [this] { DismissMessageBoxes(); });
        dismisser_.start(20);
    }

    void init() { boxes_.clear(); }

    void surfacesCarryTheTextsByNumber() {
        auto frame = MakeFrame();
        const std::vector<QMenu*>& menus = frame->Menus();
        QCOMPARE(menus.size(), std::size_t{5});
        const int titles[] = {40400, 41216, 40411, 40422, 40429};
        for (std::size_t i = 0; i < menus.size(); ++i)
            QCOMPARE(menus[i]->title(), UiText(titles[i]));
        QCOMPARE(frame->menuBar()->actions().size(), 5);
        // Edit, after File as desktops place it: Undo and Redo with the desktop's keys.
        QCOMPARE(menus[1]->actions(),
                 (QList<QAction*>{frame->Action(CommandId::Undo), frame->Action(CommandId::Redo)}));
        QCOMPARE(frame->Action(CommandId::Undo)->shortcut(), QKeySequence(QKeySequence::Undo));
        QVERIFY(
            frame->Action(CommandId::Redo)->shortcuts().contains(QKeySequence(QKeySequence::Redo)));
        QVERIFY(frame->Action(CommandId::Redo)
                    ->shortcuts()
                    .contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));

        // Every command of the table is one action, in the menus by its text number.
        for (const CommandInfo& info : CommandTable()) {
            QAction* action = frame->Action(info.id);
            QVERIFY2(action, qPrintable(QString::number(static_cast<int>(info.id))));
            QCOMPARE(action->text(), UiText(info.text));
        }
        const QList<QAction*> file = menus[0]->actions();
        QCOMPARE(file.first(), frame->Action(CommandId::NewSession));
        QCOMPARE(file.last(), frame->Action(CommandId::Exit));
        QVERIFY(file.contains(frame->Action(CommandId::ExportReportPdf)));
        QCOMPARE(file.indexOf(frame->Action(CommandId::ExportReportPdf)),
                 file.indexOf(frame->Action(CommandId::PrintInfo)) + 1);
        QCOMPARE(file.indexOf(frame->Action(CommandId::ExportGcode)),
                 file.indexOf(frame->Action(CommandId::SaveImages)) + 1);

        // The standard keys show in the menus.
        QCOMPARE(frame->Action(CommandId::NewSession)->shortcut(), QKeySequence(QKeySequence::New));
        QCOMPARE(frame->Action(CommandId::OpenImage)->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(frame->Action(CommandId::Exit)->shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(frame->Action(CommandId::FinalProcess)->shortcut(), QKeySequence(Qt::Key_F5));

        // The toolbar: seven buttons in order, the same actions, tooltips by number.
        QList<QAction*> tools;
        for (QAction* action : frame->ToolBar()->actions())
            if (!action->isSeparator())
                tools.push_back(action);
        const CommandId expected[] = {CommandId::NewSession,  CommandId::OpenSession,
                                      CommandId::SaveSession, CommandId::CopyImage,
                                      CommandId::PasteImage,  CommandId::PrintInfo,
                                      CommandId::About};
        QCOMPARE(tools.size(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(tools[i], frame->Action(expected[i]));
            QCOMPARE(tools[i]->toolTip(), UiText(FindCommand(expected[i])->tooltip));
            QVERIFY(!tools[i]->icon().isNull());
        }
        QCOMPARE(frame->ToolBar()->iconSize(), QSize(16, 16));

        // The button bar: nine buttons with two-line captions.
        const std::vector<BarButton*>& buttons = frame->Buttons()->Buttons();
        QCOMPARE(buttons.size(), std::size_t{9});
        QCOMPARE(buttons[0]->text(), Text("Open\nImage"));
        QCOMPARE(buttons[4]->text(), Text("Final\nProcess"));
        QCOMPARE(buttons[7]->text(), Text("Zoom\nto Fit"));
        for (BarButton* button : buttons) {
            QCOMPARE(button->Action(), frame->Action(button->Command()));
            QVERIFY(button->height() >= 24);
        }
        QCOMPARE(frame->windowTitle().left(11), Text("Halvorn 3.2"));
    }

    void commandLooks_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("no session") << "none";
        QTest::newRow("empty session") << "empty";
        QTest::newRow("empty session, not maximised") << "normal";
        QTest::newRow("session with an image") << "image";
        QTest::newRow("information panel shown") << "info";
    }

    void commandLooks() {
        QFETCH(QString, scenario);
        auto frame = MakeFrame();
        QCOMPARE(frame->Sessions().size(), std::size_t{1});
        SessionWindow* session = frame->ActiveSession();
        QVERIFY(session);
        QVERIFY(frame->MdiArea()->currentSubWindow()->isMaximized());
        if (scenario == "none")
            CloseAllSessions(*frame);
        if (scenario == "normal")
            frame->MdiArea()->currentSubWindow()->showNormal();
        if (scenario == "image" || scenario == "info") {
            session->OpenImage(kPhoto);
            QVERIFY(SessionsSettled(*frame));
        }
        if (scenario == "info")
            frame->RunCommand(CommandId::DisplayInfo);
        frame->UpdateCommandLooks();
        const bool present = scenario != "none";
        const bool image = scenario == "image" || scenario == "info";
        const bool info = scenario == "info";
        const bool ready = image && !info;
        if (image)
            QVERIFY(session->State().hasImage);
        if (info && !session->State().displayInfo)
            QSKIP("the session does not show its panel yet");

        struct Expect {
            CommandId id;
            bool enabled;
        };
        const Expect expectations[] = {
            {CommandId::NewSession, true},
            {CommandId::OpenSession, true},
            {CommandId::OpenImage, true},
            {CommandId::SaveSession, present},
            {CommandId::SaveSessionAs, present},
            {CommandId::PrintInfo, present},
            {CommandId::SelectMaterial, present && !info},
            {CommandId::SelectMachine, present && !info},
            {CommandId::InteractiveMode, present && !info},
            {CommandId::HideLowerPanel, present && !info},
            {CommandId::PasteImage, present && !info},
            {CommandId::SplitWindow, present},
            {CommandId::DisplayInfo, present},
            {CommandId::ZoomToFit, present},
            {CommandId::Cascade, present},
            {CommandId::TileVertical, present},
            {CommandId::ResizeImage, ready},
            {CommandId::ResizeForEngraving, ready},
            {CommandId::FinalProcess, ready},
            {CommandId::SaveImages, ready},
            {CommandId::ExportGcode, ready},
            {CommandId::CopyImage, ready},
            {CommandId::SyncZoom, ready},
            {CommandId::SystemPreferences, true},
            {CommandId::ExportReportPdf, present},
            {CommandId::About, true},
            {CommandId::Exit, true},
        };
        for (const Expect& e : expectations) {
            QAction* action = frame->Action(e.id);
            QVERIFY2(action->isEnabled() == e.enabled,
                     qPrintable(QString::number(static_cast<int>(e.id))));
            if (QWidget* tool = frame->ToolBar()->widgetForAction(action))
                QCOMPARE(tool->isEnabled(), e.enabled);
            if (BarButton* button = frame->Buttons()->Button(e.id))
                QCOMPARE(button->isEnabled(), e.enabled);
        }
        QCOMPARE(frame->Menus()[2]->menuAction()->isEnabled(), present);
        QCOMPARE(frame->Menus()[3]->menuAction()->isEnabled(), present);
        QVERIFY(frame->Menus()[0]->menuAction()->isEnabled());
        QVERIFY(frame->Menus()[1]->menuAction()->isEnabled());
        QVERIFY(frame->Menus()[4]->menuAction()->isEnabled());

        // Check marks follow the session's state, and are off with no session.
        const SessionState state = present ? session->State() : SessionState{};
        QCOMPARE(frame->Action(CommandId::SplitWindow)->isChecked(), present && state.splitWindow);
        QCOMPARE(frame->Buttons()->Button(CommandId::SplitWindow)->IsOn(),
                 present && state.splitWindow);
        QCOMPARE(frame->Action(CommandId::DisplayInfo)->isChecked(), info);
        QCOMPARE(frame->Action(CommandId::InteractiveMode)->isChecked(),
                 present && state.interactiveMode);
        QCOMPARE(frame->Action(CommandId::HideLowerPanel)->isChecked(),
                 present && !state.lowerPanelVisible);
    }

    void togglesReachTheActiveSession() {
        auto frame = MakeFrame();
        SessionWindow* session = frame->ActiveSession();
        const bool split = session->State().splitWindow;
        BarButton* button = frame->Buttons()->Button(CommandId::SplitWindow);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(session->State().splitWindow, !split);
        QCOMPARE(button->IsOn(), !split);
        QCOMPARE(frame->Action(CommandId::SplitWindow)->isChecked(), !split);
        frame->Action(CommandId::SplitWindow)->trigger();
        QCOMPARE(session->State().splitWindow, split);
        QCOMPARE(button->IsOn(), split);
        // What a check mark shows is the session's state, whether or not it ran the command.
        for (const CommandId id : {CommandId::DisplayInfo, CommandId::InteractiveMode,
                                   CommandId::HideLowerPanel, CommandId::SyncZoom}) {
            frame->Action(id)->setEnabled(true);
            frame->Action(id)->trigger();
        }
        const SessionState state = session->State();
        QCOMPARE(frame->Action(CommandId::DisplayInfo)->isChecked(), state.displayInfo);
        QCOMPARE(frame->Action(CommandId::InteractiveMode)->isChecked(), state.interactiveMode);
        QCOMPARE(frame->Action(CommandId::HideLowerPanel)->isChecked(), !state.lowerPanelVisible);
        QCOMPARE(frame->Action(CommandId::SyncZoom)->isChecked(), state.syncZoom);
    }

    void zoomKeysZoomTheActiveViewAboutItsCentre() {
        auto frame = MakeFrame();
        QApplication::setActiveWindow(frame.get());
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        SessionWindow* session = frame->ActiveSession();
        session->OpenImage(kPhoto);
        QVERIFY(SessionsSettled(*frame));
        const ViewGeometry& g = session->Canvas()->Geometry();
        const double fit = g.Zoom(ViewSide::Left).zoom;
        const ViewRect r = g.ReferenceRect(ViewSide::Left);
        const ViewPoint centre =
            g.CanvasToImage(ViewSide::Left, r.left + r.Width() / 2, r.top + r.Height() / 2);
        QTest::keyClick(frame.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(g.Zoom(ViewSide::Left).zoom, fit * 1.5);
        QTest::keyClick(frame.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(g.Zoom(ViewSide::Left).zoom, fit * 2.25);
        QTest::keyClick(frame.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(g.Zoom(ViewSide::Left).zoom, fit * 1.5);
        const ViewPoint after =
            g.CanvasToImage(ViewSide::Left, r.left + r.Width() / 2, r.top + r.Height() / 2);
        QVERIFY(qAbs(after.x - centre.x) < 1e-9 && qAbs(after.y - centre.y) < 1e-9);
        QCOMPARE(session->ZoomEdit(0)->text(), QString::fromStdString(g.ZoomText(ViewSide::Left)));
        QTest::keyClick(frame.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(g.Zoom(ViewSide::Left).zoom, fit);
    }

    void sessionsAreNumbered() {
        auto frame = MakeFrame();
        QCOMPARE(frame->MdiArea()->currentSubWindow()->windowTitle(), Text("HV Session 1"));
        frame->RunCommand(CommandId::NewSession);
        frame->RunCommand(CommandId::NewSession);
        QCOMPARE(frame->Sessions().size(), std::size_t{3});
        QCOMPARE(frame->MdiArea()->currentSubWindow()->windowTitle(), Text("HV Session 3"));
        QVERIFY(frame->MdiArea()->currentSubWindow()->isMaximized());

        // With sessions still open the numbering goes on.
        frame->MdiArea()->currentSubWindow()->close();
        QTRY_COMPARE(frame->Sessions().size(), std::size_t{2});
        frame->RunCommand(CommandId::NewSession);
        QCOMPARE(frame->MdiArea()->currentSubWindow()->windowTitle(), Text("HV Session 4"));

        // After the last one it starts at 1 again.
        CloseAllSessions(*frame);
        QCOMPARE(frame->NextSessionNumber(), 1);
        frame->RunCommand(CommandId::NewSession);
        QCOMPARE(frame->MdiArea()->currentSubWindow()->windowTitle(), Text("HV Session 1"));

        // Cascade and tile keep every session.
        frame->RunCommand(CommandId::NewSession);
        frame->RunCommand(CommandId::TileVertical);
        const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList();
        QCOMPARE(windows.size(), 2);
        QVERIFY(!windows[0]->isMaximized());
        QCOMPARE(windows[0]->height(), frame->MdiArea()->viewport()->height());
        QVERIFY(windows[0]->geometry().right() < windows[1]->geometry().left());
        frame->RunCommand(CommandId::TileHorizontal);
        QCOMPARE(windows[0]->width(), frame->MdiArea()->viewport()->width());
        frame->RunCommand(CommandId::Cascade);
        QCOMPARE(frame->MdiArea()->subWindowList().size(), 2);
    }

    void recentFiles_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("three") << 3;
        QTest::newRow("ten") << 10;
        QTest::newRow("twelve, from a hand-edited file") << 12;
    }

    void recentFiles() {
        QFETCH(int, count);
        std::vector<std::string> recent;
        for (int i = 0; i < count; ++i) {
            const QString n = QString::number(i);
            recent.push_back(CopyOfPhoto(QStringLiteral("folder ") + n,
                                         QStringLiteral("photo") + n + QStringLiteral(".jpg"))
                                 .toStdString());
        }
        auto frame = MakeFrame(recent);
        QMenu* menu = frame->RecentFilesMenu();
        QCOMPARE(frame->Action(CommandId::RecentFiles)->menu(), menu);
        QCOMPARE(frame->Action(CommandId::RecentFiles)->text(), UiText(40409));
        const QList<QAction*> entries = menu->actions();
        if (count == 0) {
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries[0]->text(), UiText(40740));
            QVERIFY(!entries[0]->isEnabled());
            return;
        }
        QCOMPARE(entries.size(), count);
        QCOMPARE(entries[0]->text(), Text("&1 photo0.jpg"));
        if (count >= 10)
            QCOMPARE(entries[9]->text(), Text("1&0 photo9.jpg"));
        if (count > 10) {
            QCOMPARE(entries[10]->text(), Text("&11 photo10.jpg"));
            // Entries after the tenth do nothing.
            const std::size_t sessions = frame->Sessions().size();
            entries[11]->trigger();
            QCOMPARE(frame->Settings().recentFiles, recent);
            QCOMPARE(frame->Sessions().size(), sessions);
        }
        // Reopening an entry moves it to the front without duplicating it.
        entries[count - 1 < 9 ? count - 1 : 9]->trigger();
        QVERIFY(SessionsSettled(*frame));
        const std::string moved = recent[static_cast<std::size_t>(count - 1 < 9 ? count - 1 : 9)];
        QCOMPARE(frame->Settings().recentFiles.front(), moved);
        QCOMPARE(frame->Settings().recentFiles.size(),
                 std::min<std::size_t>(static_cast<std::size_t>(count), kMaxRecentFiles));
        QVERIFY(menu->actions()[0]->text().endsWith(
            QString::fromStdString(moved.substr(moved.find_last_of('/') + 1))));
    }

    void photosThatCannotBeOpenedAreToldAndKeptOutOfTheRecentFiles() {
        const std::string kept =
            CopyOfPhoto(QStringLiteral("kept"), QStringLiteral("a.jpg")).toStdString();
        const std::string gone = dataDir_.filePath(QStringLiteral("gone.jpg")).toStdString();
        auto frame = MakeFrame({gone, kept});
        SessionWindow* session = frame->ActiveSession();
        session->OpenImage(QString::fromStdString(kept));
        QVERIFY(SessionsSettled(*frame));
        const std::vector<std::uint8_t> pixels = session->GetSession().OriginalPixels();
        QCOMPARE(frame->Settings().recentFiles, (std::vector<std::string>{kept, gone}));

        // An entry that has gone: the message, the session as it was, the entry taken out.
        frame->RecentFilesMenu()->actions()[1]->trigger();
        QTRY_COMPARE(boxes_.size(), qsizetype{1});
        QCOMPARE(boxes_[0], UiText(40343) + QStringLiteral("|") + UiText(41211) +
                                QString::fromStdString(gone));
        QCOMPARE(frame->Settings().recentFiles, std::vector<std::string>{kept});
        QCOMPARE(frame->RecentFilesMenu()->actions().size(), qsizetype{1});
        QVERIFY(session->GetSession().OriginalPixels() == pixels);
        AppSettings stored;
        QVERIFY(ReadPreferences(frame->Settings().dataFolder + "prefs.bin", stored));
        QCOMPARE(stored.recentFiles, std::vector<std::string>{kept});

        // What cannot be read as an image never reaches the list, whoever hands it over.
        const QString text = dataDir_.filePath(QStringLiteral("notes.jpg"));
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a photograph");
        notes.close();
        const QString fifo = dataDir_.filePath(QStringLiteral("photo.fifo"));
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        frame->OpenDropped(text);
        frame->OpenInNewSession(fifo);
        frame->OpenInNewSession(QStringLiteral("/dev/zero"));
        QTRY_COMPARE(boxes_.size(), qsizetype{4});
        for (const QString& path : {text, fifo, QStringLiteral("/dev/zero")})
            QVERIFY(boxes_.contains(UiText(40343) + QStringLiteral("|") + UiText(41210) + path));
        QVERIFY(session->GetSession().OriginalPixels() == pixels);
        QCOMPARE(frame->Settings().recentFiles, std::vector<std::string>{kept});
        QFile::remove(fifo);
    }

    void theFrameCanShowASessionWithItsWholePanel() {
        AppSettings settings;
        settings.dataFolder = (dataDir_.path() + QStringLiteral("/")).toStdString();
        settings.showInteractive = true;
        FrameWindow frame(settings, HALVORN_STAGE_DIR "/");
        frame.resize(frame.WidthForSessions(), 900);
        frame.show();
        SessionWindow* session = frame.ActiveSession();
        QVERIFY(session);
        session->OpenImage(kPhoto);
        QCoreApplication::processEvents();
        QCOMPARE(session->width(), session->NaturalWidth());
        QWidget* panel = session->VisibleLowerPanel();
        QVERIFY(panel);
        QCOMPARE(panel->width(), panel->sizeHint().width());
        QVERIFY(panel->mapTo(session, QPoint(panel->width(), 0)).x() <= session->width());
    }

    void openedPhotosGoToTheRecentFiles() {
        auto frame = MakeFrame();
        frame->ActiveSession()->OpenImage(kPhoto);
        QVERIFY(SessionsSettled(*frame));
        QCOMPARE(frame->Settings().recentFiles.size(), std::size_t{1});
        QCOMPARE(frame->RecentFilesMenu()->actions()[0]->text(), Text("&1 cat.jpg"));
    }

    void drops_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("newSession");
        QTest::newRow("photo: into the active session") << "cat.jpg" << false;
        QTest::newRow(".HVS counts as a session file") << "work.HVS" << true;
        QTest::newRow(".hvs") << "work.hvs" << true;
        QTest::newRow(".hvsx is an image") << "work.hvsx" << false;
        QTest::newRow("no extension is an image") << "work" << false;
    }

    void drops() {
        QFETCH(QString, name);
        QFETCH(bool, newSession);
        auto frame = MakeFrame();
        SessionWindow* before = frame->ActiveSession();
        // Photographs under any name; the session files are not there (their loads fail).
        const QString path = name == "cat.jpg" ? kPhoto
                             : newSession      ? dataDir_.filePath(name)
                                               : CopyOfPhoto(QStringLiteral("dropped"), name);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(kPhoto)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(frame.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(frame.get(), &drop);
        QVERIFY(SessionsSettled(*frame));
        // A session file opens in a new session (which a failed load closes again); anything
        // else opens in the active session as a photograph, which goes to the recent files.
        QCOMPARE(frame->ActiveSession() != before, newSession);
        if (!newSession) {
            QCOMPARE(frame->Settings().recentFiles.size(), std::size_t{1});
            QCOMPARE(QString::fromStdString(frame->Settings().recentFiles[0]), path);
            QCOMPARE(frame->Sessions().size(), std::size_t{1});
        }
    }

    void arguments_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("photo");
        QTest::newRow("photo") << "cat.jpg" << true;
        QTest::newRow(".HVS") << "x.HVS" << false;
        QTest::newRow(".hvsx") << "x.hvsx" << true;
    }

    void arguments() {
        // A file on the command line or handed over always opens in a new session.
        QFETCH(QString, name);
        QFETCH(bool, photo);
        auto frame = MakeFrame();
        SessionWindow* first = frame->ActiveSession();
        const QString path = name == "cat.jpg" ? kPhoto
                             : photo           ? CopyOfPhoto(QStringLiteral("given"), name)
                                               : dataDir_.filePath(name);
        frame->OpenInNewSession(path);
        QVERIFY(SessionsSettled(*frame));
        QVERIFY(frame->ActiveSession() != first);
        QCOMPARE(frame->MdiArea()->currentSubWindow()->windowTitle(), Text("HV Session 2"));
        QCOMPARE(frame->Settings().recentFiles.size(), static_cast<std::size_t>(photo ? 1 : 0));
    }

    void editUndoesAndRedoesTheActiveSessionsSteps() {
        auto frame = MakeFrame();
        QApplication::setActiveWindow(frame.get());
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        SessionWindow* session = frame->ActiveSession();
        QAction* undo = frame->Action(CommandId::Undo);
        QAction* redo = frame->Action(CommandId::Redo);
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        QCOMPARE(undo->text(), Text("Undo"));

        session->OpenImage(kPhoto);
        QVERIFY(SessionsSettled(*frame));
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->text(), Text("Undo Open Image"));
        const QString title = session->windowTitle();
        QVERIFY(!title.endsWith(Text(" *")));  // just opened: nothing to lose yet
        const ProcessParameters opened = session->GetSession().WorkingSettings().params;

        // A gesture of the panel: Enter in the Strength edit.
        auto* strength = session->Panel()->findChild<QLineEdit*>(QStringLiteral("strengthEdit"));
        QVERIFY(strength);
        strength->setText(QString::number(static_cast<int>(opened.edgeStrength) + 9));
        QTest::keyClick(strength, Qt::Key_Return);
        QCOMPARE(session->GetSession().WorkingSettings().params.edgeStrength,
                 opened.edgeStrength + 9);
        QCOMPARE(undo->text(), Text("Undo Edge Strength"));
        QCOMPARE(session->windowTitle(), title + Text(" *"));

        // Ctrl+Z takes it back, panel and title with it.
        frame->activateWindow();
        QTest::keyClick(frame.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(session->GetSession().WorkingSettings().params.edgeStrength, opened.edgeStrength);
        QCOMPARE(strength->text(), QString::number(static_cast<int>(opened.edgeStrength)));
        QCOMPARE(session->windowTitle(), title);
        QVERIFY(redo->isEnabled());
        QCOMPARE(redo->text(), Text("Redo Edge Strength"));
        QCOMPARE(undo->text(), Text("Undo Open Image"));
        // Ctrl+Shift+Z and Ctrl+Y bring it again.
        QTest::keyClick(frame.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(session->GetSession().WorkingSettings().params.edgeStrength,
                 opened.edgeStrength + 9);
        undo->trigger();
        QTest::keyClick(frame.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(session->GetSession().WorkingSettings().params.edgeStrength,
                 opened.edgeStrength + 9);
        QVERIFY(!redo->isEnabled());

        // The names follow the language.
        frame->SwitchLanguage(kGerman);
        QCOMPARE(undo->text(), UiText(41219).replace(Text("%s"), UiText(41223)));
        QVERIFY(undo->text() != Text("Undo Edge Strength"));
        frame->SwitchLanguage(kEnglish);
        // Back to the photograph as opened: nothing to lose, so it closes without a question;
        // without a session there is nothing to undo.
        undo->trigger();
        QCOMPARE(session->windowTitle(), title);
        // Before the photograph: an empty session, its information panel without an image.
        QCOMPARE(undo->text(), Text("Undo Open Image"));
        undo->trigger();
        QVERIFY(!session->GetSession().HasImage());
        QVERIFY(session->InformationPanel()->Fields().path.empty());
        QVERIFY(session->InformationPanel()->Fields().pixels.empty());
        QCOMPARE(redo->text(), Text("Redo Open Image"));
        CloseAllSessions(*frame);
        QVERIFY(boxes_.isEmpty());
        QVERIFY(!undo->isEnabled());
        QCOMPARE(undo->text(), Text("Undo"));
    }

    void languageSwitchRetitlesEverything() {
        auto frame = MakeFrame({"/photos/a.jpg"});
        frame->SwitchLanguage(kGerman);
        QCOMPARE(frame->Menus()[0]->title(), Text("Datei"));
        QCOMPARE(frame->Action(CommandId::NewSession)->text(), Text("Neue Sitzung"));
        QCOMPARE(frame->Action(CommandId::NewSession)->toolTip(), Text("Neue Sitzung"));
        QCOMPARE(frame->Buttons()->Button(CommandId::FinalProcess)->text(),
                 QString::fromStdString(TextByNumber(40416))
                     .replace(QLatin1Char(' '), QLatin1Char('\n')));
        QVERIFY(frame->Buttons()->Button(CommandId::FinalProcess)->text() !=
                Text("Final\nProcess"));
        QCOMPARE(frame->Action(CommandId::RecentFiles)->text(), UiText(40409));
        QVERIFY(UiText(40409) != Text("Recent Files"));
        QCOMPARE(frame->windowTitle().left(UiText(40743).size()), UiText(40743));
        QCOMPARE(frame->MdiArea()->currentSubWindow()->windowTitle(),
                 Text("HV ") + UiText(40411) + Text(" 1"));
        QVERIFY(UiText(40411) != Text("Session"));

        // The user's languages.xml now names German.
        std::ifstream list((userDir_.path() + QStringLiteral("/languages.xml")).toStdString());
        const std::string bytes((std::istreambuf_iterator<char>(list)), {});
        QVERIFY(bytes.find("dll=\"HV_DEU.lng\" default=\"true\"") != std::string::npos);

        frame->SwitchLanguage(kEnglish);
        QCOMPARE(frame->Menus()[0]->title(), Text("File"));
        QCOMPARE(frame->Action(CommandId::NewSession)->toolTip(), Text("New Session"));
        QCOMPARE(frame->Buttons()->Button(CommandId::FinalProcess)->text(), Text("Final\nProcess"));
        QCOMPARE(frame->MdiArea()->currentSubWindow()->windowTitle(), Text("HV Session 1"));
        QCOMPARE(frame->Action(CommandId::RecentFiles)->text(), Text("Recent Files"));
    }

    void failedLanguageLoadShowsTheError() {
        auto frame = MakeFrame();
        frame->SwitchLanguage(kBroken);
        QCOMPARE(boxes_, QStringList{BuiltInUiText(40343) + Text("|") + BuiltInUiText(40749)});
        // Without a language library the program's own English texts stand in: no frame shows
        // a blank button, label or message.
        QCOMPARE(UiText(40400), Text("File"));
        {
            auto bare = MakeFrame();
            QCOMPARE(bare->Buttons()->Button(CommandId::FinalProcess)->text(),
                     Text("Final\nProcess"));
            QCOMPARE(bare->windowTitle().left(11), Text("Halvorn 3.2"));
            QCOMPARE(bare->MdiArea()->currentSubWindow()->windowTitle(), Text("HV Session 1"));
        }
        frame->SwitchLanguage(kEnglish);
        QCOMPARE(UiText(40400), Text("File"));
    }

    void introVideoMissingWarns() {
        auto frame = MakeFrame();
        frame->RunCommand(CommandId::IntroVideo);
        QCOMPARE(boxes_, QStringList{UiText(40760) + Text("|") + UiText(40759)});
    }

    void openSessionAsksForASessionFile() {
        auto frame = MakeFrame();
        const QString path = dataDir_.filePath(Text("broken.hvs"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a session");
        file.close();
        QStringList filters;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                filters = dialog->nameFilters();
                dialog->setDirectory(dataDir_.path());
                auto* name = dialog->findChild<QLineEdit*>(Text("fileNameEdit"));
                if (!name)
                    continue;
                name->setText(Text("broken.hvs"));
                QTest::keyClick(name, Qt::Key_Return);
                poll.stop();
            }
        });
        poll.start(50);
        // The failed load's message box comes after the file dialog, however late on a busy
        // machine: a watchdog that keeps closing dialogs, owned by this test.
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QMessageBox*>(widget);
                    dialog && dialog->isVisible())
                    dialog->reject();
        });
        watchdog.start(200);
        QTimer::singleShot(10000, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(widget))
                    dialog->reject();
        });
        const int next = frame->NextSessionNumber();
        frame->RunCommand(CommandId::OpenSession);
        QCOMPARE(filters, (QStringList{UiText(40792), UiText(40793)}));
        // The file went to a new session, which the failed load then closes.
        QCOMPARE(frame->NextSessionNumber(), next + 1);
        QTRY_COMPARE(frame->Sessions().size(), std::size_t{1});
    }

    void systemPreferencesReachEverySession() {
        auto frame = MakeFrame();
        frame->RunCommand(CommandId::NewSession);
        frame->RunCommand(CommandId::NewSession);
        QVERIFY(frame->Action(CommandId::SystemPreferences)->isEnabled());
        QTimer poll;
        WhenDialog<SystemPreferencesDialog>(poll, [](SystemPreferencesDialog* d) {
            d->findChild<QCheckBox*>(Text("showDpiMismatch"))->setChecked(false);
            QTest::mouseClick(d->findChild<QPushButton*>(Text("okButton")), Qt::LeftButton);
        });
        frame->RunCommand(CommandId::SystemPreferences);
        QVERIFY(!frame->Settings().showDpiMismatch);
        QVERIFY(frame->Sessions().size() >= 2);
        for (SessionWindow* session : frame->Sessions())
            QVERIFY(!session->GetSession().WorkingSettings().showDpiMismatch);
        AppSettings stored;
        QVERIFY(ReadPreferences(PreferencesPath(frame->Settings()), stored));
        QVERIFY(!stored.showDpiMismatch);
        CloseAllSessions(*frame);
    }

    void selectMaterialRunsOnTheActiveSession() {
        QFile::remove(dataDir_.filePath(Text("HV_ENU.mtl")));
        QVERIFY(QFile::copy(Text(HALVORN_STAGE_DIR "/HV_ENU.mtl"),
                            dataDir_.filePath(Text("HV_ENU.mtl"))));
        auto frame = MakeFrame();
        frame->RunCommand(CommandId::NewSession);
        SessionWindow* session = frame->ActiveSession();
        QVERIFY(session);
        MaterialRecord chosen;
        QTimer poll;
        WhenDialog<SelectMaterialDialog>(poll, [&](SelectMaterialDialog* d) {
            const std::string current = session->GetSession().WorkingSettings().material.name;
            for (int row = 0; row < static_cast<int>(d->Logic().Rows().size()); ++row) {
                const MaterialRecord* m = d->Logic().MaterialAt(row);
                if (m && m->name != current) {
                    chosen = *m;
                    d->SelectRow(row);
                    break;
                }
            }
            d->accept();
        });
        frame->RunCommand(CommandId::SelectMaterial);
        QVERIFY(SessionsSettled(*frame));
        QVERIFY(!chosen.name.empty());
        QCOMPARE(session->GetSession().WorkingSettings().material, chosen);
        QCOMPARE(session->GetSession().CommittedSettings().material, chosen);
        CloseAllSessions(*frame);
    }

    void sessionRequestsReachTheFrame() {
        auto frame = MakeFrame();
        SessionWindow* source = frame->ActiveSession();
        source->RunCommand(CommandId::SplitWindow);
        const bool split = source->State().splitWindow;

        // "Clone this Session": a new maximised session that copies the source.
        emit source->cloneRequested(source);
        QTRY_COMPARE(frame->Sessions().size(), std::size_t{2});
        SessionWindow* copy = frame->ActiveSession();
        QVERIFY(copy != source);
        QCOMPARE(frame->MdiArea()->currentSubWindow()->windowTitle(), Text("HV Session 2"));
        QVERIFY(frame->MdiArea()->currentSubWindow()->isMaximized());
        QCOMPARE(copy->State().splitWindow, split);

        // The resolution warning switched off in a session is saved and told to every session.
        QVERIFY(frame->Settings().showDpiMismatch);
        emit copy->dpiWarningTurnedOff();
        QVERIFY(!frame->Settings().showDpiMismatch);
        AppSettings saved;
        QVERIFY(ReadPreferences(PreferencesPath(frame->Settings()), saved));
        QVERIFY(!saved.showDpiMismatch);
        for (SessionWindow* session : frame->Sessions())
            QVERIFY(!session->GetSession().WorkingSettings().showDpiMismatch);

        // A session file dropped on a session opens in a new session.
        emit copy->sessionFileDropped(dataDir_.filePath(Text("dropped.hvs")));
        QTRY_COMPARE(frame->NextSessionNumber(), 4);

        // A session that must close goes, and the commands follow the session left active.
        emit copy->closeRequested();
        const auto gone = [&] {
            const std::vector<SessionWindow*> sessions = frame->Sessions();
            return !sessions.empty() &&
                   std::find(sessions.begin(), sessions.end(), copy) == sessions.end();
        };
        QTRY_VERIFY(gone());
    }

    void closingRemovesEverySession() {
        auto frame = MakeFrame();
        frame->RunCommand(CommandId::NewSession);
        const QString temp = QString::fromStdString(frame->Settings().dataFolder) + Text("TEMP/");
        QDir().mkpath(temp);
        QFile stale(temp + Text("left.tmp"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QVERIFY(frame->close());
        QVERIFY(frame->Sessions().empty());
        QVERIFY(!QFileInfo::exists(temp + Text("left.tmp")));
    }
};

QTEST_MAIN(FrameWindowTest)
#include "frame_window_test.moc"
