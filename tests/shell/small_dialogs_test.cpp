// The About box and the language list on the offscreen platform (a 1920 x 1080 screen).
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "documents/localisation/text_by_number.h"
#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"
#include "shell/dialogs/about_dialog.h"
#include "shell/dialogs/select_language_dialog.h"

using namespace halvorn;

namespace {

LanguageList FourLanguages(int defaultIndex) {
    LanguageList list;
    const char* names[] = {"English", "Deutsch", "Français", "Español"};
    for (int i = 0; i < 4; ++i)
        list.push_back({names[i], "HV_" + std::to_string(i) + ".lng", kFirstLanguageNumber + i,
                        i == defaultIndex});
    return list;
}

}  // namespace

class SmallDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QTemporaryDir user;
        ProcessLocalisation().Start(
            {HALVORN_STAGE_DIR "/", (user.path() + QStringLiteral("/")).toStdString()});
    }

    void languageListShowsEveryEntryWithTheDefaultSelected() {
        SelectLanguageDialog dialog(FourLanguages(2));
        QCOMPARE(dialog.List()->count(), 4);
        QCOMPARE(dialog.List()->item(0)->text(), QStringLiteral("English"));
        QCOMPARE(dialog.List()->item(3)->text(), QStringLiteral("Español"));
        QCOMPARE(dialog.List()->currentRow(), 2);
        QCOMPARE(dialog.SelectedNumber(), kFirstLanguageNumber + 2);
        QCOMPARE(dialog.windowTitle(), BuiltInUiText(40791));
        QCOMPARE(InitialLanguageRow(FourLanguages(-1)), 0);
        QCOMPARE(InitialLanguageRow({}), -1);
    }

    void languageListAnswers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        QTest::newRow("OK") << "ok" << kFirstLanguageNumber + 1;
        QTest::newRow("double click") << "double" << kFirstLanguageNumber + 3;
        QTest::newRow("Cancel") << "cancel" << 0;
        QTest::newRow("Escape") << "escape" << 0;
    }

    void languageListAnswers() {
        QFETCH(QString, how);
        QFETCH(int, expected);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        watchdog.start(10000);
        QTimer::singleShot(50, [how] {
            auto* dialog = qobject_cast<SelectLanguageDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QListWidget* list = dialog->List();
            if (how == "ok") {
                list->setCurrentRow(1);
                auto* box = dialog->findChild<QDialogButtonBox*>();
                box->buttons().constFirst()->click();
            } else if (how == "double") {
                QListWidgetItem* item = list->item(3);
                list->setCurrentItem(item);
                emit list->itemDoubleClicked(item);
            } else if (how == "cancel") {
                dialog->findChild<QDialogButtonBox*>()->buttons().constLast()->click();
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        QCOMPARE(SelectLanguageDialog::Choose(FourLanguages(0), nullptr), expected);
    }

    void aboutBoxTextsAndAnimation() {
        AboutDialog dialog(HALVORN_STAGE_DIR "/");
        QCOMPARE(dialog.windowTitle(), UiText(40440));
        QVERIFY(dialog.windowTitle().startsWith(QStringLiteral("About Halvorn - ")));
        bool version = false;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            version = version || label->text() == UiText(40442);
        QVERIFY(version);
        QPushButton* exit = dialog.findChild<QPushButton*>();
        QCOMPARE(exit->text(), QStringLiteral("Close"));
        QVERIFY(exit->isDefault());

        // The notices the program ships, as the build staged them beside it.
        QFile staged(QStringLiteral(HALVORN_STAGE_DIR "/THIRD-PARTY-NOTICES.txt"));
        QVERIFY(staged.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(dialog.NoticesText(), QString::fromUtf8(staged.readAll()));
        QVERIFY(dialog.NoticesText().contains(QStringLiteral("Apache License")));

        dialog.show();
        AboutPicture* picture = dialog.Picture();
        QCOMPARE(picture->size(), QSize(260, 389));
        QTRY_VERIFY(picture->Animation().ScanY() >= 3);
        QTest::mouseClick(picture, Qt::LeftButton);  // pause
        QVERIFY(!picture->Animation().Running());
        const int paused = picture->Animation().ScanY();
        QTest::qWait(120);
        QCOMPARE(picture->Animation().ScanY(), paused);
        QTest::mouseClick(picture, Qt::RightButton);  // resume
        QTRY_VERIFY(picture->Animation().ScanY() > paused);

        // The picture paints the engraving so far over the wood, with the head on top.
        const QImage frame = picture->grab().toImage();
        QCOMPARE(frame.size(), QSize(260, 389));
        QVERIFY(frame.pixelColor(130, 380) != QColor(Qt::black));
        exit->click();
        QVERIFY(!dialog.isVisible());
    }

    void aboutBoxSaysWhenTheNoticesAreMissing() {
        QTemporaryDir empty;
        AboutDialog dialog((empty.path() + QStringLiteral("/")).toStdString());
        QCOMPARE(dialog.NoticesText(), UiText(41133));
    }

    void dialogsOpenCentredOnTheirParentInsideTheScreen() {
        // A parent partly off the right edge of the 1920 x 1080 screen.
        QWidget parent;
        parent.setGeometry(1700, 200, 800, 600);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        SelectLanguageDialog dialog(FourLanguages(0), &parent);
        dialog.resize(300, 250);
        QTimer::singleShot(50, &dialog, &QDialog::reject);
        QTimer::singleShot(10000, &dialog, &QDialog::reject);
        dialog.exec();
        const QRect frame = dialog.frameGeometry();
        const QRect work = dialog.screen()->availableGeometry();
        QVERIFY2(frame.right() <= work.right(), qPrintable(QString::number(frame.right())));
        QCOMPARE(frame.left(), work.right() + 1 - frame.width());
        const QRect parentFrame = parent.frameGeometry();
        QCOMPARE(frame.top(), parentFrame.top() + (parentFrame.height() - frame.height()) / 2);
    }
};

QTEST_MAIN(SmallDialogsTest)
#include "small_dialogs_test.moc"
