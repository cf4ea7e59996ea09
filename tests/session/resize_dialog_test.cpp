#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "session/window/dialogs/resize_dialog.h"

using halvorn::ResizeDialog;
using halvorn::SizeUnit;

class ResizeDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void typingAPerCentFollowsInTheOtherFields() {
        ResizeDialog dialog(3000, 2000, 300, SizeUnit::Pixels);
        dialog.show();
        dialog.WidthPercentEdit()->setFocus();
        dialog.WidthPercentEdit()->selectAll();
        QTest::keyClicks(dialog.WidthPercentEdit(), "50");
        QCOMPARE(dialog.Sizes().newWidth, 1500u);
        QCOMPARE(dialog.Sizes().newHeight, 1000u);
        QCOMPARE(dialog.WidthEdit()->text(), QStringLiteral("1500"));
        QCOMPARE(dialog.HeightPercentEdit()->text(), QStringLiteral("50"));
        QCOMPARE(dialog.NewMemory(0)->text(), QStringLiteral("5.72 MB"));
        // The edit being typed in keeps what the user typed.
        QCOMPARE(dialog.WidthPercentEdit()->text(), QStringLiteral("50"));
    }

    void resolutionEditsChangeTogetherAndKeepThePrintedSize() {
        ResizeDialog dialog(3000, 2000, 300, SizeUnit::Millimetres);
        dialog.show();
        QCOMPARE(dialog.WidthEdit()->text(), QStringLiteral("254.000"));
        dialog.DpiXEdit()->setFocus();
        dialog.DpiXEdit()->selectAll();
        QTest::keyClicks(dialog.DpiXEdit(), "150");
        QCOMPARE(dialog.DpiYEdit()->text(), QStringLiteral("150"));
        QCOMPARE(dialog.Sizes().newWidth, 1500u);
        QCOMPARE(dialog.WidthEdit()->text(), QStringLiteral("254.000"));
        // Cleared or 0: nothing changes.
        dialog.DpiXEdit()->selectAll();
        QTest::keyClick(dialog.DpiXEdit(), Qt::Key_Delete);
        QTest::keyClicks(dialog.DpiXEdit(), "0");
        QCOMPARE(dialog.Sizes().newDpiX, 150.0);
        QCOMPARE(dialog.Sizes().newWidth, 1500u);
    }

    void originalSizeKeepsThePixels() {
        ResizeDialog dialog(3000, 2000, 300, SizeUnit::Inches);
        dialog.show();
        dialog.OriginalSizeBox()->click();
        dialog.DpiXEdit()->setFocus();
        dialog.DpiXEdit()->selectAll();
        QTest::keyClicks(dialog.DpiXEdit(), "150");
        QCOMPARE(dialog.Sizes().newWidth, 3000u);
        QCOMPARE(dialog.WidthEdit()->text(), QStringLiteral("20.000"));
        QVERIFY(dialog.Sizes().Changed());
    }

    void unitListSwitchesTheShownLengths() {
        ResizeDialog dialog(3000, 2000, 300, SizeUnit::Inches);
        dialog.show();
        dialog.UnitList()->setCurrentIndex(static_cast<int>(SizeUnit::Centimetres));
        QCOMPARE(dialog.WidthEdit()->text(), QStringLiteral("25.400"));
        QVERIFY(!dialog.Sizes().Changed());
    }
};

QTEST_MAIN(ResizeDialogTest)
#include "resize_dialog_test.moc"
